#pragma once
// One loaded model, shared by all of its instances: the geometry of its model file, the
// vertices that drawing needs, its materials with textures, and what its configuration
// adds (animation slots with names, ids, boxes and attachment lists, always-attached
// models, upgrade ids, texture variants, two flags).
//
// Loading keeps file reading apart from the device: LoadGeometry reads the file and builds
// every vertex as CPU bytes, so bounds, dummies and vertices exist without any graphics
// device (servers, tools, tests). CreateDeviceBuffers then copies those bytes into device
// vertex buffers; it runs on the loading thread under the device's texture lock, which the
// platform device allows (buffers may be created and filled from loader threads, the
// device serialises those calls and uploads on the main thread).
//
// The simulation reads a model only as IModelShape: name, animation slots, geometry.
//
// Threads: a model is built on one thread and published by the manager's cache. Later only
// animation binding changes it: under the model's lock, AttachAnimationAt fills a slot's
// track tables once and then publishes the resource with release order; readers take it
// through GetAnimation and never lock.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/maths/Matrix4.h"
#include "engine/models/ModelGeometry.h"
#include "engine/models/ModelShape.h"
#include "platform/GfxPtr.h"

class AnimationResource;
class CModelManager;
class IGfxVertexBuffer;
class IGfxIndexBuffer;
struct TextureEntry;

constexpr int32_t MODEL_ATTACHMENT_LISTS = MODEL_MAX_ANIMATIONS + 1;
constexpr int32_t MODEL_ALWAYS_ATTACHED = MODEL_MAX_ANIMATIONS;  // list 500
constexpr uint32_t STATIC_VERTEX_SIZE = 32;
constexpr uint32_t SKIN_VERTEX_SIZES[4] = {48, 52, 56, 60};

// Bounds of what one instance may pull in through attached models: levels below it, and
// instances it makes (itself included). Beyond them an attachment is left out.
constexpr int32_t MODEL_MAX_ATTACHMENT_DEPTH = 16;
constexpr int32_t MODEL_MAX_ATTACHED_INSTANCES = 1024;

struct MaterialEntry {
    std::string m_Name;  // upper case
    float m_Ambient[4] = {0, 0, 0, 1};
    float m_Diffuse[4] = {0, 0, 0, 1};
    float m_Specular[4] = {0, 0, 0, 1};
    float m_Transparency = 0.0f;
    std::string m_TexturePath;
    TextureEntry* m_pTexture = nullptr;  // one reference of the texture cache
};

struct TextureVariant {
    int32_t m_Id = -1;
    std::string m_FileName;
    TextureEntry* m_pTexture = nullptr;
};

struct AttachmentRecord {
    class CModel* m_pModel = nullptr;
    void* m_pUnused = nullptr;
    int32_t m_AnimationIndex = -1;
    int32_t m_Start = 0;
    int32_t m_Zero = 0;
    int32_t m_Loop = 1;
};

// Bytes of vertex buffers made for models, and milliseconds spent loading materials.
extern std::atomic<int32_t> g_nObjectMemory;
extern std::atomic<float> g_fTextureLoadTime;

class CModel final : public IModelShape {
public:
    explicit CModel(CModelManager* manager);
    ~CModel();
    CModel(const CModel&) = delete;
    CModel& operator=(const CModel&) = delete;

    // Reads the model file, builds rest matrices, materials and the CPU vertices, then the
    // device buffers when the manager has a usable device. False when the file cannot be read.
    bool LoadGeometry(const std::string& path, int32_t mipShift, int32_t textureLevels);
    void LoadMaterials(const std::string& directory, int32_t mipShift, int32_t textureLevels, bool compressed);
    // Device buffers from the CPU vertices; nothing without a device. Safe to call again.
    void CreateDeviceBuffers();
    void LoadVariantTextures(int32_t mipShift);
    void ReleaseTextures();

    void AddTextureVariant(int32_t id, const std::string& fileName);
    TextureVariant* FindTextureVariant(int32_t id);
    TextureEntry* GetMaterialTexture(int32_t index) const;
    void SetEffectMaterialColor(float r, float g, float b);

    void ResetAnimationSlots();
    void SetAnimationName(int32_t slot, const std::string& name);
    std::string GetAnimationName(int32_t slot) const;
    void SetAnimationId(int32_t slot, int32_t id);
    int32_t GetAnimationId(int32_t slot) const;
    void SetAnimationBounds(int32_t slot, const float box[6]);
    // Zeros outside 0..499.
    void GetAnimationBounds(int32_t slot, float box[6]) const;

    // Lists 0..500; other list indexes are refused (false), and so is a model that would make
    // the attachments deeper than MODEL_MAX_ATTACHMENT_DEPTH or an instance's attached
    // instances more than MODEL_MAX_ATTACHED_INSTANCES (with a log line).
    bool AddAttachment(int32_t list, CModel* model, int32_t animationIndex, int32_t start, int32_t zero, int32_t loop);
    bool HasAttachments() const;
    const std::vector<AttachmentRecord>& GetAttachments(int32_t list) const;
    // Levels of attached models below this one (0 without attachments).
    int32_t GetAttachmentDepth() const { return m_nAttachmentDepth; }
    // Instances one instance of this model makes, itself and every attached one included.
    int32_t GetInstanceCount() const { return m_nInstanceCount; }

    AnimationResource* FindLoadedAnimation(const std::string& name) const;
    bool AttachAnimation(AnimationResource* resource);
    // Binds a resource to a slot once; false when the slot was already bound (it keeps its
    // resource) or cannot be. Safe from the loader thread and the main thread at once.
    bool AttachAnimationAt(AnimationResource* resource, int32_t slot);
    // The resource bound to a slot, or null (acquire: its track tables are complete).
    AnimationResource* GetAnimation(int32_t slot) const;
    int32_t GetAnimationCount() const override;
    void SetAnimationCount(int32_t count);

    SubObject* FindFirstSkinnedSubObject() const;
    int32_t GetSkinnedVertexCount() const;

    const std::string& GetName() const override;
    ModelGeometry* GetGeometry() const override { return m_pGeometry.get(); }
    CModelManager* GetManager() const { return m_pManager; }
    const std::vector<uint8_t>& GetStaticVertices() const { return m_StaticVertices; }
    const std::vector<uint8_t>& GetSkinVertices(int influences) const { return m_SkinVertices[influences - 1]; }
    // The skin vertices with each batch's shared corners once, and the batches' indices into
    // them (engine/models/SkinIndexing.h).
    const std::vector<uint8_t>& GetIndexedSkinVertices(int influences) const
    {
        return m_IndexedSkinVertices[influences - 1];
    }
    const std::vector<uint16_t>& GetSkinIndices(int influences) const { return m_SkinIndices[influences - 1]; }

    std::unique_ptr<ModelGeometry> m_pGeometry;
    int32_t m_bLodEnabled = 0;
    std::vector<Matrix4> m_pRestMatrices;
    CGfxPtr<IGfxVertexBuffer> m_pStaticBuffer;
    CGfxPtr<IGfxVertexBuffer> m_pSkinBuffers[4];
    CGfxPtr<IGfxVertexBuffer> m_pIndexedSkinBuffers[4];
    CGfxPtr<IGfxIndexBuffer> m_pSkinIndexBuffers[4];
    std::vector<MaterialEntry> m_Materials;
    std::vector<std::vector<AttachmentRecord>> m_Attachments;
    CModelManager* m_pManager = nullptr;
    int32_t m_AnimationIds[MODEL_MAX_ANIMATIONS];
    std::vector<std::string> m_AnimationNames;
    float m_AnimationBounds[MODEL_MAX_ANIMATIONS][6] = {};
    std::set<int32_t> m_UpgradeIds;
    std::map<int32_t, std::unique_ptr<TextureVariant>> m_TextureVariants;
    int32_t m_bCastShadow = 0;

private:
    // Under m_AttachLock: fills an unbound slot's track tables and publishes the resource.
    bool BindSlot(AnimationResource* resource, int32_t slot);
    void BuildStaticVertices();
    void BuildSkinVertices();
    void BuildIndexedSkinVertices();
    CGfxPtr<IGfxVertexBuffer> MakeBuffer(const std::vector<uint8_t>& bytes, uint32_t usage, uint32_t pool);
    CGfxPtr<IGfxIndexBuffer> MakeIndexBuffer(const std::vector<uint16_t>& indices, uint32_t usage, uint32_t pool);

    std::vector<uint8_t> m_StaticVertices;
    std::vector<uint8_t> m_SkinVertices[4];
    std::vector<uint8_t> m_IndexedSkinVertices[4];
    std::vector<uint16_t> m_SkinIndices[4];
    std::mutex m_AttachLock;
    int32_t m_nAttachmentDepth = 0;
    int32_t m_nInstanceCount = 1;
    std::set<const CModel*> m_AttachedModels;  // membership only: each makes one instance
};
