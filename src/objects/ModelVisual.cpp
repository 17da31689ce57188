/*
 * Keeps a model instance for an object that is never drawn, so that the simulation can still ask
 * it about geometry and animation. The constructor picks either a shared instance or one of the
 * look's own, and SetMeshName passes a freshly created instance on to SetObject. A model that
 * cannot be created yet leaves its name behind with m_MeshLoaded false, and EnsureMeshLoaded uses
 * that pair to try again on later questions.
 */
#include "objects/ModelVisual.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/models/ModelService.h"
#include "engine/models/ModelShape.h"
#include "engine/object3d/ModelInstance.h"

namespace {

CModelInstanceRef LoadModel(IModelService& models, const std::string& name, bool log)
{
    if (name.empty())
        return {};
    CModelInstanceRef object = models.CreateObject(name, 0, 0);
    if (!object && log)
        Logger().Info("Modell %s noch nicht geladen\n", name.c_str());
    return object;
}

}  // namespace

CModelVisual::CModelVisual(CHandle* owner, IModelService& models, const std::string* modelFile, bool building,
                           bool sharedModel)
    : m_pOwner(owner), m_Models(models)
{
    // Set before the early return below, so a look without a model also has a usable matrix.
    Mat4Identity(m_World);
    if (!modelFile) {
        Logger().Warning("Object NULL: RenderHandle kann nicht initialisiert werden.\n");
        return;
    }
    // A game that draws nothing stays at the near stage, as a drawn one does before its camera.
    const std::string& model = *modelFile;
    if (sharedModel) {
        ReplaceObject(model, building);
    } else if (LoadLodMeshes(model)) {
        m_LODLevels[0] = model;
        SetMeshName(model, false, false);
    } else {
        SetMeshName(model, building, false);
    }
}

void CModelVisual::SetMeshName(const std::string& name, bool carryState, bool log)
{
    // Stored before the attempt, so the name survives a failure for the next try. The instance
    // held until then stays in place and keeps answering.
    m_MeshFilename = name;
    CModelInstanceRef object = LoadModel(m_Models, name, log);
    if (!object) {
        m_MeshLoaded = false;
        return;
    }
    SetObject(std::move(object), carryState);
    m_MeshLoaded = true;
}

void CModelVisual::SetObject(CModelInstanceRef object, bool carryState)
{
    if (!object)
        return;
    // Must come before the move below, which replaces the instance the animation is read from.
    if (carryState)
        CarryAnimation(m_Object.Get(), *object.Get());
    m_Object = std::move(object);
    // The model's own name replaces the requested one, so this is the name that gets saved.
    if (const IModelShape* model = m_Object->GetModel())
        m_MeshFilename = model->GetName();
    m_Object->LoadAllAnimations();
}

void CModelVisual::ReplaceObject(const std::string& name, bool log)
{
    m_MeshFilename.clear();
    m_StaticMeshFilename.clear();
    IModelInstance* shared = name.empty() ? nullptr : m_Models.GetSharedObject(name, 0, 0);
    if (!shared) {
        if (log)
            Logger().Info("Modell %s wird sp\xE4ter geladen\n", name.c_str());
        m_StaticMeshFilename = name;
        return;
    }
    // m_MeshFilename stays empty here, which keeps EnsureMeshLoaded from loading an own instance
    // over the borrowed one.
    m_Object = CModelInstanceRef::Borrowed(shared);
}

void CModelVisual::EnsureMeshLoaded(bool log)
{
    if (!m_StaticMeshFilename.empty()) {
        ReplaceObject(m_StaticMeshFilename, false);
        return;
    }
    // Once loaded, this costs only the test. A late model takes over the animation of the instance
    // it replaces.
    if (!m_MeshFilename.empty() && !m_MeshLoaded)
        SetMeshName(m_MeshFilename, true, log);
}

bool CModelVisual::LoadLodMeshes(const std::string& meshFile)
{
    m_LODLevels[0] = meshFile;
    const std::string lod = LodMeshName(meshFile);
    if (!FileExists(lod))
        return false;
    m_LODLevels[1] = lod;
    // Loaded as the drawn game loads it, so that both read their models in one order.
    (void)LoadModel(m_Models, lod, false);
    // The file's existence decides the result, not whether the model could be created just now.
    return true;
}

void CModelVisual::SetAttachment(const std::string& dummy, const std::string& subObject)
{
    // An attachment is only drawn.
    (void)dummy, (void)subObject;
}

void CModelVisual::SetOwnsObject(bool owns)
{
    if (owns)
        m_Object.Claim();
    else
        m_Object.Disown();
}

// Keeps alpha alone and leaves the stored colour channels as they are; SetPackedColor does the
// reverse.
void CModelVisual::SetColor(float r, float g, float b, float alpha)
{
    (void)r, (void)g, (void)b;
    SetAlpha(alpha);
}

void CModelVisual::SetPackedColor(uint32_t argb)
{
    StorePackedColor(argb);
}
