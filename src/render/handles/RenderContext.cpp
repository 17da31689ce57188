/*
 * Ties the render handles to the model manager, device, terrain and camera, and builds the
 * objects' visuals and their blob or ground-plane shadows from them. Display entries and the
 * texture pool are made on first request and then kept. The terrain has to be set before a shadow
 * is asked for, and device and camera before view cells are; until then those calls answer null or
 * the whole map. The handles hold a raw pointer to this context, so it has to outlive them.
 */
#include "render/handles/RenderContext.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "engine/device/RenderDevice.h"
#include "render/handles/HandleDrawing.h"
#include "render/handles/MeshHandle.h"
#include "render/handles/PatternHandle.h"
#include "render/handles/ViewVolume.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/shadows/ShadowProjector.h"

CRenderContext::CRenderContext(CModelManager* models, CRenderDevice* device) : m_pModels(models), m_pDevice(device) {}

CRenderContext::~CRenderContext() = default;

// Setting the same device again keeps the pool; another one, or null, drops it, and the next
// GetRenderTextures call builds a new one.
void CRenderContext::SetDevice(CRenderDevice* device)
{
    // The pool's targets live on the device they were made on.
    if (device != m_pDevice)
        m_RenderTextures.reset();
    m_pDevice = device;
}

// The pool stays with the context, so a pointer from here must not be kept across a change of
// device.
CRenderTexturePool* CRenderContext::GetRenderTextures()
{
    if (!m_pDevice)
        return nullptr;
    if (!m_RenderTextures)
        m_RenderTextures = std::make_unique<CRenderTexturePool>(m_pDevice);
    return m_RenderTextures.get();
}

CModelRef CRenderContext::LoadModel(const std::string& name, bool log) const
{
    if (!m_pModels || name.empty())
        return CModelRef();
    CModelRef object = CModelRef::Owned(m_pModels->CreateObject(name, 0, 0));
    // CreateGroundPlaneShadow passes log as false, so an object without such a model leaves no
    // line in the log.
    if (!object && log)
        Logger().Info("Modell %s noch nicht geladen\n", name.c_str());
    return object;
}

C3DObject* CRenderContext::LoadSharedModel(const std::string& name) const
{
    if (!m_pModels || name.empty())
        return nullptr;
    return m_pModels->GetSharedObject(name, 0, 0);
}

bool CRenderContext::ModelFileExists(const std::string& name) const
{
    return FileExists(name);
}

// A stored entry wins over the lookup. A failed lookup is not stored, so the same GUID is asked
// again next time. Map nodes do not move, so the returned pointer survives later insertions, but
// SetObjectEntry for the same GUID overwrites the entry behind it.
const SRenderObjectEntry* CRenderContext::FindObjectEntry(int32_t guid)
{
    const auto it = m_Entries.find(guid);
    if (it != m_Entries.end())
        return &it->second;
    SRenderObjectEntry entry;
    if (!m_EntryLookup || !m_EntryLookup(guid, entry))
        return nullptr;
    return &m_Entries.emplace(guid, std::move(entry)).first->second;
}

void CRenderContext::SetCamera(const Vector3& eye, const Vector3& at, const Matrix4& view)
{
    m_CameraEye = eye;
    m_CameraAt = at;
    m_View = view;
    // Nothing sets this back, so after the first call the last camera stays in force until the
    // next one.
    m_HasCamera = true;
}

std::unique_ptr<CShadowProjector> CRenderContext::CreateBlobShadow(const std::string& model) const
{
    // The terrain is tested first, so no model is loaded when there is nothing to lay a shadow on.
    C3DObject* shared = m_pTerrain ? LoadSharedModel(model) : nullptr;
    if (!shared)
        return nullptr;
    auto projector = std::make_unique<CShadowProjector>(m_pTerrain);
    projector->SetBlobModel(shared);
    return projector;
}

std::unique_ptr<CShadowProjector> CRenderContext::CreateGroundPlaneShadow(const std::string& model) const
{
    CModelRef object = m_pTerrain ? LoadModel(model, false) : CModelRef();
    if (!object)
        return nullptr;
    auto projector = std::make_unique<CShadowProjector>(m_pTerrain);
    projector->SetGroundPlaneModel(std::move(object));
    return projector;
}

std::unique_ptr<IVisualProxy> CRenderContext::CreateVisual(CHandle& owner, int32_t guid, IModelInstance* object,
                                                           bool building, bool sharedModel)
{
    auto made = std::make_unique<CMeshHandle>(&owner, this, FindObjectEntry(guid), building, sharedModel);
    // The caller's instance is only borrowed, whereas CreateModelVisual moves in a reference to an
    // instance it loaded itself.
    if (C3DObject* drawn = C3DObject::Of(object))
        made->SetObject(CModelRef::Borrowed(drawn), false, false);
    return made;
}

std::unique_ptr<IVisualProxy> CRenderContext::CreateModelVisual(CHandle& owner, const std::string& model)
{
    CModelRef object = LoadModel(model, true);
    if (!object)
        return nullptr;
    auto made = std::make_unique<CMeshHandle>(&owner, this, nullptr);
    made->SetObject(std::move(object), false, false);
    return made;
}

std::unique_ptr<IVisualProxy> CRenderContext::CreatePatternVisual(CHandle& owner)
{
    return std::make_unique<CPatternHandle>(&owner, this);
}

bool CRenderContext::SwapVisual(IVisualProxy& current, CHandle& owner, int32_t guid, bool building, bool sharedModel)
{
    const SRenderObjectEntry* entry = FindObjectEntry(guid);
    // A temporary handle is built just to learn which mesh the new type picks. The current handle
    // then takes over that file name, so pointers to it stay valid.
    const CMeshHandle made(&owner, this, entry, building, sharedModel);
    CMeshHandle* mesh = dynamic_cast<CMeshHandle*>(&current);
    // Both refusals come before the current handle is touched; a pattern handle, for example,
    // fails the cast and stays as it was.
    if (!made.GetMainMesh() || !mesh)
        return false;
    mesh->SetMeshName(made.GetMeshFilename(), true, false);
    if (entry)
        mesh->LoadLodMeshes(entry->m_ModelFile);
    return true;
}

EViewCells CRenderContext::GetViewCells(int32_t tileX, int32_t tileZ, float low, float high, int32_t& left,
                                        int32_t& top, int32_t& right, int32_t& bottom) const
{
    // The four rectangle values are left unwritten here, so callers may read them only when the
    // answer is Rect.
    if (!m_pDevice || !m_HasCamera)
        return EViewCells::WholeMap;
    const CViewVolume volume(m_CameraEye, m_CameraAt, m_pDevice->m_NearPlane, m_pDevice->m_FarPlane,
                             m_pDevice->m_FieldOfView, m_pDevice->m_AspectFactor);
    return volume.GetMapRect(tileX, tileZ, low, high, left, top, right, bottom) ? EViewCells::Rect : EViewCells::None;
}

bool CRenderContext::IsInView(CHandle& handle)
{
    return IsHandleInView(handle, true);
}

bool CRenderContext::IsHiddenBehind(CHandle& handle, const std::vector<CHandle*>& objects)
{
    return IsHandleHiddenBehind(handle, objects);
}
