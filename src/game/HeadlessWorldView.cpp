/*
 * Answers the objects' requests for visuals with model instances and registers itself as the
 * handle manager's visual service. A display type's number leads through the game's object types
 * to a model file, and both creating and swapping a visual start from that lookup. The game owns
 * the view while the handle manager gets a plain pointer to it, which the destructor withdraws.
 */
#include "game/HeadlessWorldView.h"

#include <algorithm>

#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/ModelVisual.h"
#include "objects/ProjectCatalog.h"
#include "objects/VisualProxy.h"
#include "world/TerrainGround.h"

CHeadlessWorldView::CHeadlessWorldView(CGameEngine& game, IModelService& models) : m_Game(game), m_Models(models) {}

CHeadlessWorldView::~CHeadlessWorldView()
{
    // Another service may have taken this view's place by now; that one stays registered.
    if (CHandleManager* handles = m_Game.GetHandleManager())
        if (handles->Visuals().GetVisualServices() == this)
            handles->Visuals().SetVisualServices(nullptr);
}

std::unique_ptr<CTerrainGround> CHeadlessWorldView::MakeTerrain(bool layered)
{
    return std::make_unique<CTerrainGround>(layered);
}

const std::string* CHeadlessWorldView::FindModelFile(int32_t guid)
{
    const auto it = m_ModelFiles.find(guid);
    if (it != m_ModelFiles.end())
        return &it->second;
    // An unknown type is not remembered, so a later call asks the game again.
    const ProjectObjectEntry* entry = m_Game.FindObjectType(GUID(guid));
    if (!entry)
        return nullptr;
    std::string name = entry->m_FileName;
    std::replace(name.begin(), name.end(), '\\', '/');
    // Map entries keep their address when others are added, so pointers handed out earlier stay
    // valid.
    return &m_ModelFiles.emplace(guid, std::move(name)).first->second;
}

std::unique_ptr<IVisualProxy> CHeadlessWorldView::CreateVisual(CHandle& owner, int32_t guid, IModelInstance* object,
                                                               bool building, bool sharedModel)
{
    auto made = std::make_unique<CModelVisual>(&owner, m_Models, FindModelFile(guid), building, sharedModel);
    if (object)
        made->SetObject(CModelInstanceRef::Borrowed(object), false);
    return made;
}

std::unique_ptr<IVisualProxy> CHeadlessWorldView::CreateModelVisual(CHandle& owner, const std::string& model)
{
    auto made = std::make_unique<CModelVisual>(&owner, m_Models, &model, false, false);
    // A model that gives no object yields null, not an empty visual.
    if (!made->HasObject())
        return nullptr;
    return made;
}

bool CHeadlessWorldView::SwapVisual(IVisualProxy& current, CHandle& owner, int32_t guid, bool building,
                                    bool sharedModel)
{
    const std::string* file = FindModelFile(guid);
    // A throwaway visual shows whether the new type has a model and under which mesh name; on
    // failure the current one is left untouched.
    const CModelVisual made(&owner, m_Models, file, building, sharedModel);
    auto* visual = dynamic_cast<CModelVisual*>(&current);
    if (!made.HasObject() || !visual)
        return false;
    visual->SetMeshName(made.GetMeshFilename(), true, false);
    if (file)
        visual->LoadLodMeshes(*file);
    return true;
}

bool CHeadlessWorldView::IsInView(CHandle& handle)
{
    // No camera: nothing is culled.
    handle.SetVisible(true);
    return true;
}

void AttachHeadlessWorldView(CGameEngine& game, IModelService& models)
{
    auto view = std::make_unique<CHeadlessWorldView>(game, models);
    // Taken before the move, which leaves view empty. The handle manager must already exist here,
    // as it is used without a check.
    CHeadlessWorldView* raw = view.get();
    game.SetWorldView(std::move(view));
    // No passes: nothing is drawn or picked.
    game.GetHandleManager()->Visuals().SetHandleDrawing(nullptr);
    game.GetHandleManager()->Visuals().SetVisualServices(raw);
}
