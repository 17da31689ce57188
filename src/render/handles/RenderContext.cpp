#include "render/handles/RenderContext.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "render/shadows/RenderTexturePool.h"
#include "render/shadows/ShadowProjector.h"

CRenderContext::CRenderContext(CModelManager* models, CRenderDevice* device) : m_pModels(models), m_pDevice(device) {}

CRenderContext::~CRenderContext() = default;

void CRenderContext::SetDevice(CRenderDevice* device)
{
    // The pool's targets live on the device they were made on.
    if (device != m_pDevice)
        m_RenderTextures.reset();
    m_pDevice = device;
}

CRenderTexturePool* CRenderContext::GetRenderTextures()
{
    if (!m_pDevice)
        return nullptr;
    if (!m_RenderTextures)
        m_RenderTextures = std::make_unique<CRenderTexturePool>(m_pDevice);
    return m_RenderTextures.get();
}

std::unique_ptr<C3DObject> CRenderContext::LoadModel(const std::string& name, bool log) const
{
    if (!m_pModels || name.empty())
        return nullptr;
    std::unique_ptr<C3DObject> object(m_pModels->CreateObject(name, 0, 0));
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
    m_HasCamera = true;
}

std::unique_ptr<CShadowProjector> CRenderContext::CreateBlobShadow(const std::string& model) const
{
    C3DObject* shared = m_pTerrain ? LoadSharedModel(model) : nullptr;
    if (!shared)
        return nullptr;
    auto projector = std::make_unique<CShadowProjector>(m_pTerrain);
    projector->SetBlobModel(shared);
    return projector;
}

std::unique_ptr<CShadowProjector> CRenderContext::CreateGroundPlaneShadow(const std::string& model) const
{
    std::unique_ptr<C3DObject> object = m_pTerrain ? LoadModel(model, false) : nullptr;
    if (!object)
        return nullptr;
    auto projector = std::make_unique<CShadowProjector>(m_pTerrain);
    projector->SetGroundPlaneModel(std::move(object));
    return projector;
}
