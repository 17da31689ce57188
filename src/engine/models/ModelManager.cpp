/*
 * Turns a model file name into a drawable instance. CreateObject lower-cases the name and looks in
 * the model cache; on a miss it either queues the name for the preloader or runs LoadModel, which
 * reads geometry and configuration and passes the result to RegisterModel. NewObject then wraps
 * the cached CModel in a fresh C3DObject. Two maps, each behind its own mutex, own the models and
 * animations, while instances are raw pointers in two unlocked lists. Teardown order matters:
 * loader threads first, then instances, which point at models, then models, which have animations
 * attached.
 */
#include "engine/models/ModelManager.h"

#include <algorithm>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/object3d/3DObject.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelConfig.h"
#include "engine/models/ModelLoader.h"
#include "engine/models/ModelDevice.h"
#include "engine/models/SkinIndexing.h"
#include "platform/GraphicsDevice.h"

CModelManager* g_pModelManager = nullptr;

namespace {

const char* const kShaderFiles[MODEL_SHADER_COUNT] = {
    "./Data/Shader/Blending1.vsh",        "./Data/Shader/Blending2.vsh",        "./Data/Shader/Blending3.vsh",
    "./Data/Shader/Blending4.vsh",        "./Data/Shader/Blending1_shd.vsh",    "./Data/Shader/Blending2_shd.vsh",
    "./Data/Shader/Blending3_shd.vsh",    "./Data/Shader/Blending4_shd.vsh",    "./Data/Shader/no_blend_shd.vsh",
    "./Data/Shader/Blending1_texshd.vsh", "./Data/Shader/Blending2_texshd.vsh", "./Data/Shader/Blending3_texshd.vsh",
    "./Data/Shader/Blending4_texshd.vsh",
};

}  // namespace

// Register sizes add up to the vertex size, so both outputs always describe the same layout. Index
// 0 gives 12 + 4 + 12 + 8 + 12 = 48 bytes, index 3 adds three weights for 60, and index 8 has just
// three FLOAT3 registers, 36 bytes.
void GetSkinShaderDeclaration(int index, std::vector<uint32_t>& declaration, uint32_t& vertexSize)
{
    declaration.clear();
    declaration.push_back(D3DVSD_STREAM(0));
    vertexSize = 0;
    // An index out of range still yields a terminated declaration, with vertex size 0.
    if (index < 0 || index >= MODEL_SHADER_COUNT) {
        declaration.push_back(D3DVSD_END());
        return;
    }
    auto add = [&](uint32_t reg, uint32_t type, uint32_t size) {
        declaration.push_back(D3DVSD_REG(reg, type));
        vertexSize += size;
    };
    add(0, D3DVSDT_FLOAT3, 12);
    if (index == 8) {
        add(3, D3DVSDT_FLOAT3, 12);
        add(5, D3DVSDT_FLOAT3, 12);
    } else {
        // The weight count runs 0 to 3 within each group of four: index 6 gives 6 % 4 = 2, index
        // 11 gives 11 - 9 = 2.
        const int weights = (index < 8 ? index % 4 : (index - 9));  // blend weights before the indices
        // FLOAT1 to FLOAT3 are consecutive type codes, so two weights select FLOAT2 and 8 bytes.
        // With no weights, register 1 must be left out, since weights - 1 would wrap.
        if (weights > 0)
            add(1, D3DVSDT_FLOAT1 + uint32_t(weights - 1), 4 * uint32_t(weights));
        add(2, D3DVSDT_D3DCOLOR, 4);
        add(3, D3DVSDT_FLOAT3, 12);
        add(4, D3DVSDT_FLOAT2, 8);
        add(5, D3DVSDT_FLOAT3, 12);
    }
    declaration.push_back(D3DVSD_END());
}

// g_pModelManager is not set here; while it is null, the service installed at the end reports no
// models. Both loaders receive this manager and reach back into its caches.
CModelManager::CModelManager(IModelDevice* models, CRenderDevice* device) : m_pDevice(device)
{
    m_pModelDevice = models;
    for (int i = 0; i < MODEL_SHADER_COUNT; ++i)
        m_ShaderFiles[i] = kShaderFiles[i];
    m_pPreloader = std::make_unique<CModelPreloader>(this);
    m_pAnimationLoader = std::make_unique<CAnimationLoader>(this);
    InstallAsProgramModels();
}

CModelManager::~CModelManager()
{
    // The loader threads stop before the caches they fill go.
    m_pPreloader.reset();
    m_pAnimationLoader.reset();
    ReleaseAll();
    IGfxDevice* d3d = m_pModelDevice ? m_pModelDevice->GetModelGfxDevice() : nullptr;
    for (uint32_t& handle : m_hShaders) {
        if (handle && d3d)
            d3d->DeleteVertexShader(handle);
        handle = 0;
    }
    // Only the current manager clears the global, so destroying another one leaves the running
    // game's pointer intact.
    if (g_pModelManager == this)
        g_pModelManager = nullptr;
}

// Can be called again: slots that already have a handle are skipped, so a later call retries just
// the failed ones. True means that a device was there, not that every shader was made; a failed
// one keeps handle 0.
bool CModelManager::CreateShaders()
{
    IGfxDevice* d3d = m_pModelDevice ? m_pModelDevice->GetModelGfxDevice() : nullptr;
    if (!d3d)
        return false;
    GfxCaps caps;
    d3d->GetDeviceCaps(&caps);
    // Without vertex shader 1.1 hardware the skinning runs on the CPU, and buffer usage, buffer
    // pool and the shader creation flag below must all agree on that.
    if (caps.VertexShaderVersion >= D3DVS_VERSION(1, 1)) {
        m_bSoftwareSkinning = 0;
        m_nSkinBufferUsage = D3DUSAGE_WRITEONLY;
        m_nSkinBufferPool = D3DPOOL_MANAGED;
    } else {
        m_bSoftwareSkinning = 1;
        m_nSkinBufferUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING;
        m_nSkinBufferPool = D3DPOOL_SYSTEMMEM;
    }
    for (int i = 0; i < MODEL_SHADER_COUNT; ++i) {
        if (m_hShaders[i])
            continue;
        CEngineFile file;
        if (!file.Open(NormaliseResourceName(m_ShaderFiles[i], true))) {
            Logger().Warning("Vertex-Shader %s nicht gefunden\n", m_ShaderFiles[i].c_str());
            continue;
        }
        std::vector<uint8_t> bytes;
        std::string text;
        if (file.ReadAll(bytes))
            text.assign(bytes.begin(), bytes.end());
        file.Close();
        std::vector<uint32_t> declaration;
        uint32_t size = 0;
        GetSkinShaderDeclaration(i, declaration, size);
        uint32_t handle = 0;
        // An unreadable or empty file ends here too, because text is then still empty.
        if (text.empty() ||
            GfxFailed(d3d->CreateVertexShader(declaration.data(), text.c_str(),
                                              m_bSoftwareSkinning ? uint32_t(D3DUSAGE_SOFTWAREPROCESSING) : 0u,
                                              &handle))) {
            Logger().Warning("Vertex-Shader %s konnte nicht erzeugt werden\n", m_ShaderFiles[i].c_str());
            continue;
        }
        m_hShaders[i] = handle;
        // Sticky across the loop and across calls: one program that reads the face normal is
        // enough to set it.
        m_bSkinShadersReadFaceNormal = m_bSkinShadersReadFaceNormal || VertexProgramReadsFaceNormal(text);
    }
    return true;
}

// Null means either that the model failed to load or, with background loading on, that it was only
// queued; the caller has to ask again later.
C3DObject* CModelManager::CreateObject(const std::string& name, int32_t mipShift, int32_t textureLevels)
{
    const std::string lower = ToLowerUmlaut(name);
    // The caller takes the instance; what is left at ReleaseAll the manager frees.
    if (CModel* model = FindModel(lower))
        return NewObject(model).release();
    if (m_bLoadInBackground) {
        if (m_pPreloader)
            m_pPreloader->Queue(lower, mipShift, textureLevels);
        return nullptr;
    }
    CModel* model = LoadModel(lower, mipShift, textureLevels);
    return model ? NewObject(model).release() : nullptr;
}

// A null from CreateObject is not stored, so the next request tries again. The search is linear
// and compares lower-cased model names.
C3DObject* CModelManager::GetSharedObject(const std::string& name, int32_t mipShift, int32_t textureLevels)
{
    const std::string lower = ToLowerUmlaut(name);
    for (C3DObject* object : m_SharedObjects)
        if (object->GetModel() && object->GetModel()->GetName() == lower)
            return object;
    C3DObject* object = CreateObject(lower, mipShift, textureLevels);
    if (object) {
        // SetShared takes the object off the private list but does not put it on the shared one;
        // the push below completes the move.
        object->SetShared(true);
        m_SharedObjects.push_back(object);
    }
    return object;
}

// The order is fixed: Init sizes the pose and builds attachments from the model, and returns early
// without one. The object's constructor has already listed it as private.
std::unique_ptr<C3DObject> CModelManager::NewObject(CModel* model)
{
    auto object = std::make_unique<C3DObject>(this);
    object->SetModel(model);
    object->Init();
    return object;
}

namespace {
// Models being loaded on this thread, outermost first: a configuration that attaches a model
// to itself, or two models that attach each other, would otherwise recurse without end, and
// a long chain of attachments would run out of stack.
thread_local std::vector<std::string> t_LoadingModels;
}  // namespace

// Expects a name already lower-cased, as it is compared and stored unchanged. It does not look in
// the model cache; FindOrLoadModel does that first.
CModel* CModelManager::LoadModel(const std::string& name, int32_t mipShift, int32_t textureLevels)
{
    if (IsRefusedModel(name))
        return nullptr;
    // This must be tested before the file is read. If A attaches B and B attaches A, the stack
    // holds A and B when A comes up again, and that inner load returns null.
    if (std::find(t_LoadingModels.begin(), t_LoadingModels.end(), name) != t_LoadingModels.end()) {
        Logger().Error("Modell %s h\xE4ngt sich selbst an\n", name.c_str());
        return nullptr;
    }
    // Not remembered as refused: loaded from nearer the top of a chain it is fine.
    if (t_LoadingModels.size() > size_t(MODEL_MAX_ATTACHMENT_DEPTH)) {
        Logger().Error("Modell %s: mehr als %d Stufen angeh\xE4ngter Modelle, nicht geladen\n", name.c_str(),
                       MODEL_MAX_ATTACHMENT_DEPTH);
        return nullptr;
    }
    auto model = std::make_unique<CModel>(this);
    // Counted before the attempt, so refused files show up here but not in m_nGeometryReads.
    m_nModelFileReads.fetch_add(1);
    if (!model->LoadGeometry(name, mipShift, textureLevels)) {
        // A missing file may still appear; a file that is there but refused stays refused.
        if (FileExists(name))
            RememberRefusedModel(name);
        return nullptr;
    }
    m_nGeometryReads.fetch_add(1);
    model->ResetAnimationSlots();
    // The name is on the stack just while the configuration is read, since that is where attached
    // models load recursively. Push and pop must stay paired, or later loads on this thread would
    // see a false cycle.
    t_LoadingModels.push_back(name);
    bool malformed = false;
    LoadModelConfig(this, model.get(), &malformed);
    t_LoadingModels.pop_back();
    if (malformed) {
        Logger().Error("Modell %s wegen fehlerhafter Konfiguration nicht geladen\n", name.c_str());
        // Textures are released explicitly before the model goes, as in RegisterModel and
        // ReleaseModels.
        model->ReleaseTextures();
        RememberRefusedModel(name);
        return nullptr;
    }
    model->LoadVariantTextures(mipShift);
    // The pointer returned may belong to another thread's copy, so the local model must not be
    // used after this.
    return RegisterModel(std::move(model));
}

bool CModelManager::IsRefusedModel(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_ModelCacheLock);
    return m_RefusedModels.count(name) != 0;
}

void CModelManager::RememberRefusedModel(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_ModelCacheLock);
    m_RefusedModels.insert(name);
}

// The pointer outlives the lock; it stays valid until ReleaseModels, as single entries are never
// erased.
CModel* CModelManager::FindModel(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_ModelCacheLock);
    auto it = m_ModelCache.find(name);
    return it == m_ModelCache.end() ? nullptr : it->second.get();
}

CModel* CModelManager::FindOrLoadModel(const std::string& name, int32_t mipShift, int32_t textureLevels)
{
    CModel* model = FindModel(name);
    return model ? model : LoadModel(name, mipShift, textureLevels);
}

CModel* CModelManager::RegisterModel(std::unique_ptr<CModel> model)
{
    CModel* registered = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_ModelCacheLock);
        // try_emplace first makes an empty entry, which is filled under the same lock, so
        // FindModel cannot meet a null model under a known name. If the name was taken, model is
        // not moved from, and the test after the lock sees it.
        auto [it, inserted] = m_ModelCache.try_emplace(model->GetName());
        if (inserted)
            it->second = std::move(model);
        registered = it->second.get();
    }
    // Another thread registered the same model first: this copy goes again, with its textures.
    if (model)
        model->ReleaseTextures();
    return registered;
}

// Reads the file even when the animation is cached; callers wanting to avoid that ask
// FindAnimation first, with a lower-cased name.
AnimationResource* CModelManager::LoadAnimationResource(const std::string& name, CModel* model, int32_t slot)
{
    const std::string lower = ToLowerUmlaut(name);
    auto resource = std::make_unique<AnimationResource>();
    if (!resource->Load(lower))
        return nullptr;
    // The model gets the registered resource, not the one just read, which is gone if the path was
    // already cached.
    AnimationResource* registered = RegisterAnimation(std::move(resource));
    if (model)
        model->AttachAnimationAt(registered, slot);
    return registered;
}

AnimationResource* CModelManager::FindAnimation(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_AnimationCacheLock);
    auto it = m_AnimationCache.find(name);
    return it == m_AnimationCache.end() ? nullptr : it->second.get();
}

AnimationResource* CModelManager::RegisterAnimation(std::unique_ptr<AnimationResource> resource)
{
    std::lock_guard<std::mutex> lock(m_AnimationCacheLock);
    auto [it, inserted] = m_AnimationCache.try_emplace(resource->m_Path);
    if (inserted)
        it->second = std::move(resource);
    return it->second.get();
}

int CModelManager::DrainPreloadedModels() { return m_pPreloader ? m_pPreloader->Drain() : 0; }

void CModelManager::AddPrivateObject(C3DObject* object) { m_PrivateObjects.push_back(object); }

// An object that is not listed is ignored. Destructors rely on this, because ReleaseObjects may
// have dropped an attached instance from the list before its parent deletes it.
void CModelManager::RemovePrivateObject(C3DObject* object)
{
    auto it = std::find(m_PrivateObjects.begin(), m_PrivateObjects.end(), object);
    if (it != m_PrivateObjects.end())
        m_PrivateObjects.erase(it);
}

void CModelManager::RemoveSharedObject(C3DObject* object)
{
    auto it = std::find(m_SharedObjects.begin(), m_SharedObjects.end(), object);
    if (it != m_SharedObjects.end())
        m_SharedObjects.erase(it);
}

void CModelManager::ReleaseAll()
{
    ReleaseObjects();
    ReleaseModels();
    ReleaseAnimations();
}

// Deleting one object can remove several entries, since its attached instances unlink as well. The
// loop therefore starts from the front each time instead of holding an iterator.
void CModelManager::ReleaseObjects()
{
    for (std::vector<C3DObject*>* list : {&m_PrivateObjects, &m_SharedObjects}) {
        while (!list->empty()) {
            C3DObject* object = list->front();
            const size_t before = list->size();
            // An attached instance belongs to its parent's table; deleting it here would free it
            // twice. It only leaves the list.
            if (!object->IsOwnedByParent())
                delete object;  // unlinks itself
            // An unchanged size means that nothing unlinked itself, so the entry is dropped by
            // hand and the loop is sure to end.
            if (list->size() == before)
                list->erase(list->begin());
        }
    }
}

// Clears the refused names too, so a file refused earlier is read again after this. No instance
// may still use a model at this point.
void CModelManager::ReleaseModels()
{
    std::lock_guard<std::mutex> lock(m_ModelCacheLock);
    for (auto& [name, model] : m_ModelCache)
        model->ReleaseTextures();
    m_ModelCache.clear();
    m_RefusedModels.clear();
}

void CModelManager::ReleaseAnimations()
{
    std::lock_guard<std::mutex> lock(m_AnimationCacheLock);
    m_AnimationCache.clear();
}

size_t CModelManager::GetModelCount()
{
    std::lock_guard<std::mutex> lock(m_ModelCacheLock);
    return m_ModelCache.size();
}

size_t CModelManager::GetAnimationCount()
{
    std::lock_guard<std::mutex> lock(m_AnimationCacheLock);
    return m_AnimationCache.size();
}
