#pragma once
// The engine's cache of loaded models and animation resources and the factory of every
// drawable instance. Callers ask by file name; the first request loads the model, later
// ones share it. It also owns the thirteen skinning vertex shaders and the two background
// loader threads.
//
// Names are lower-cased (A-Z and the umlauts) and otherwise taken as given: "a.qmo" and
// "./a.qmo" are two keys even when they lead to one file.
//
// Threads: LoadModel, FindOrLoadModel and what they call also run on the model preloader
// thread, LoadAnimationResource on the animation loader thread. Each cache has its own lock;
// inserts happen only in RegisterModel / RegisterAnimation, which keep the first entry of a
// name (a racing loser is deleted). The instance lists, m_bLoadInBackground and the shaders
// are main-thread only.
//
// Attached models are loaded through the configuration readers, nested on the calling
// thread at most MODEL_MAX_ATTACHMENT_DEPTH levels deep (deeper ones are left out with a log
// line). A model file that is there is read once (racing loads aside), also when it is
// refused; a missing one is tried again at the next request.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class AnimationResource;
class C3DObject;
class CAnimationLoader;
class CModel;
class CModelPreloader;
class CRenderDevice;
class IModelDevice;

constexpr int MODEL_SHADER_COUNT = 13;

class CModelManager {
public:
    // Models on the render device (null: none yet); defined with the drawing, which knows the
    // device (engine/drawing/ModelManagerDevice.cpp).
    explicit CModelManager(CRenderDevice* device);
    // Models without a device: geometry, animations and dummies, no textures or buffers.
    CModelManager() : CModelManager(nullptr, nullptr) {}
    ~CModelManager();
    CModelManager(const CModelManager&) = delete;
    CModelManager& operator=(const CModelManager&) = delete;

    // Creates the skinning shaders from data/shader; false while the device has no device yet.
    bool CreateShaders();

    C3DObject* CreateObject(const std::string& name, int32_t mipShift, int32_t textureLevels);
    C3DObject* GetSharedObject(const std::string& name, int32_t mipShift, int32_t textureLevels);
    // A private instance of the model; it unlinks itself from the manager when it goes.
    std::unique_ptr<C3DObject> NewObject(CModel* model);

    CModel* LoadModel(const std::string& name, int32_t mipShift, int32_t textureLevels);
    CModel* FindModel(const std::string& name);
    CModel* FindOrLoadModel(const std::string& name, int32_t mipShift, int32_t textureLevels);
    CModel* RegisterModel(std::unique_ptr<CModel> model);
    // A model file that exists but was refused (malformed geometry or configuration) is not
    // read again while the manager lives: crafted files referenced many times cost one read.
    bool IsRefusedModel(const std::string& name);

    AnimationResource* LoadAnimationResource(const std::string& name, CModel* model, int32_t slot);
    AnimationResource* FindAnimation(const std::string& name);
    AnimationResource* RegisterAnimation(std::unique_ptr<AnimationResource> resource);

    int DrainPreloadedModels();
    void SetInterpolation(bool on) { m_bInterpolate = on ? 1 : 0; }
    bool IsInterpolating() const { return m_bInterpolate != 0; }
    void SetDepthRange(float nearValue, float farValue)
    {
        m_fDepthNear = nearValue;
        m_fDepthFar = farValue;
    }

    void AddPrivateObject(C3DObject* object);
    void RemovePrivateObject(C3DObject* object);
    void RemoveSharedObject(C3DObject* object);
    void ReleaseAll();
    void ReleaseObjects();
    void ReleaseModels();
    void ReleaseAnimations();

    CModelPreloader* GetPreloader() const { return m_pPreloader.get(); }
    CAnimationLoader* GetAnimationLoader() const { return m_pAnimationLoader.get(); }
    const std::vector<C3DObject*>& GetSharedObjects() const { return m_SharedObjects; }
    const std::vector<C3DObject*>& GetPrivateObjects() const { return m_PrivateObjects; }
    size_t GetModelCount();
    size_t GetAnimationCount();
    // Model files read successfully (races included); statistics and tests.
    int32_t GetGeometryReadCount() const { return m_nGeometryReads.load(); }
    // Attempts to read a model file, refused ones included; statistics and tests.
    int32_t GetModelFileReadCount() const { return m_nModelFileReads.load(); }

    // What the models ask of the device; the drawing code keeps the device itself.
    IModelDevice* GetModelDevice() const { return m_pModelDevice; }

    CRenderDevice* m_pDevice = nullptr;
    std::string m_ShaderFiles[MODEL_SHADER_COUNT];
    uint32_t m_hShaders[MODEL_SHADER_COUNT] = {};
    int m_bSoftwareSkinning = 0;
    // A skinning program that reads the face normal needs every face's own corners: the
    // indexed batches (engine/models/SkinIndexing.h) are not drawn then.
    bool m_bSkinShadersReadFaceNormal = false;
    uint32_t m_nSkinBufferUsage = 8;
    int m_nSkinBufferPool = 1;
    uint8_t m_bInterpolate = 1;
    float m_fDepthNear = 0.0f;
    float m_fDepthFar = 0.0f;
    uint8_t m_bLoadInBackground = 0;

private:
    CModelManager(IModelDevice* models, CRenderDevice* device);
    // ProgramModels() follows g_pModelManager once any manager was made.
    static void InstallAsProgramModels();

    std::map<std::string, std::unique_ptr<AnimationResource>> m_AnimationCache;
    std::map<std::string, std::unique_ptr<CModel>> m_ModelCache;
    std::set<std::string> m_RefusedModels;  // under m_ModelCacheLock
    std::vector<C3DObject*> m_SharedObjects;
    std::vector<C3DObject*> m_PrivateObjects;
    std::mutex m_ModelCacheLock;
    std::mutex m_AnimationCacheLock;
    std::unique_ptr<CModelPreloader> m_pPreloader;
    std::unique_ptr<CAnimationLoader> m_pAnimationLoader;
    std::atomic<int32_t> m_nGeometryReads{0};
    std::atomic<int32_t> m_nModelFileReads{0};
    IModelDevice* m_pModelDevice = nullptr;

    void RememberRefusedModel(const std::string& name);
};

// The manager of the running game (null while none exists).
extern CModelManager* g_pModelManager;

// The input registers and vertex size of each shader's declaration (index as m_hShaders).
void GetSkinShaderDeclaration(int index, std::vector<uint32_t>& declaration, uint32_t& vertexSize);
