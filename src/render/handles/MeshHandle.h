#pragma once
// The render handle of units, buildings, trees, resources, towers and siege engines: one 3D
// object (private, or the model manager's shared instance), the scaffold and fire meshes of
// buildings, two levels of detail switched by camera distance, the player colour as tint,
// and the passes of Draw (MeshHandleDraw.cpp). Bounds, dummies, animation and the saved members
// are the headless look's (TModelLook); picking is in MeshHandleQueries.cpp.
//
// A model that is not loaded yet (the loader threads are busy) leaves its name pending;
// EnsureMeshLoaded tries again before every draw and query.
//
// Shadows (MeshHandleShadow.cpp): blob and ground-plane shadows on the terrain cells, and
// shadow textures rendered from the light (static: kept while in view and re-rendered on
// change; dynamic: every frame into the frame pool) projected onto the cells. A carrier and what
// it carries, or a multi-head object and its trailing part, share one dynamic texture.
// The selection is a ring decal on the ground (the world's effects draw it) or, without its
// texture, the bounding rectangle.
// The debug texts (attack state, the AI's selection flags) are handed to the render context;
// the HUD writes them in the info font.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/object3d/ModelRef.h"
#include "objects/ModelLook.h"
#include "render/handles/RenderContext.h"
#include "render/handles/RenderHandle.h"

class C3DObject;
class CShadowProjector;
struct RenderTarget;
struct SShadowCaster;

// How an object casts its shadow.
enum EShadowMode : int32_t {
    SHADOWMODE_NONE = 0,
    SHADOWMODE_BLOB = 1,           // blob or ground-plane model laid on the cells
    SHADOWMODE_STATIC_TEXTURE = 2, // rendered from the light when it changes
    SHADOWMODE_DYNAMIC_TEXTURE = 3 // rendered from the light every frame
};

class CMeshHandle : public TModelLook<CRenderHandle> {
public:
    // Without an entry the handle stays empty (logged) and every call is a no-op.
    CMeshHandle(CHandle* owner, CRenderContext* context, const SRenderObjectEntry* entry, bool building = false,
                bool sharedModel = false);
    ~CMeshHandle() override;

    bool Serialize(CTextArchive& archive) override;

    // ---- loading, level of detail, colour (MeshHandle.cpp) ----
    void UpdateLevelOfDetail() override;
    bool LoadLodMeshes(const std::string& meshFile) override;
    void SetPackedColor(uint32_t argb) override;
    void SetMeshName(const std::string& name, bool carryState, bool log) override;
    void SetObject(CModelRef object, bool freeOld, bool carryState);
    // A new instance holding the sub-object, owned by the caller.
    std::unique_ptr<C3DObject> CreateSubObjectInstance(const std::string& subObject);
    void SetAttachment(const std::string& dummy, const std::string& subObject) override;
    void ReplaceObject(const std::string& name, bool log) override;
    // Not owning: the object stays when the handle goes (a pattern's or a caller's instance).
    void SetOwnsObject(bool owns) override;
    void SetSubMeshes(const std::string& scaffold);
    void EnsureMeshLoaded(bool log) override;

    // ---- shadows (MeshHandleShadow.cpp) ----
    void InitShadow(bool suppressTextures) override;
    void EnableShadowTexture(bool inView) override;
    bool UpdateShadowVisibility() override;
    bool GetShadowCasterInfo(SShadowCaster& out) override;
    // The objects of the last shadow texture drawn from several objects.
    const std::vector<SShadowCaster>& GetShadowCasters() const { return m_ShadowCasters; }
    RenderTarget* GetShadowTexture() const { return m_ShadowTexture; }
    int32_t GetStaticTextureSlot() const { return m_StaticTextureSlot; }
    bool IsShadowTextureEnabled() const { return m_ShadowTextureEnabled; }
    bool IsShadowTextureDirty() const { return m_ShadowTextureDirty; }
    int32_t GetShadowMode() const { return m_ShadowMode; }
    int32_t GetShadowTextureSize() const { return m_ShadowTextureSize; }
    bool HasInlineShadow() const { return m_InlineShadow; }
    bool HasGroundPlaneShadow() const { return m_HasGroundPlane; }
    int32_t GetShadowOnWater() const { return m_ShadowOnWater; }
    CShadowProjector* GetShadowProjector() const { return m_ShadowProjector.get(); }
    CShadowProjector* GetGroundPlaneProjector() const { return m_GroundPlaneProjector.get(); }

    // ---- drawing (MeshHandleDraw.cpp) ----
    void UpdateFrame() override;
    void Draw(uint32_t passBits) override;

    // ---- picking (MeshHandleQueries.cpp) ----
    bool IntersectRay(const Vector3& origin, const Vector3& direction, float& best, Vector3& hit,
                      int32_t flags) override;
    bool PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                           const Vector3& position, int32_t flags) override;

    // ---- state for the owner and tests ----
    C3DObject* GetMainMesh() const { return m_Object.Get(); }
    C3DObject* GetScaffold() const { return m_Scaffold.Get(); }
    C3DObject* GetFireMesh() const { return m_Fire.Get(); }
    uint32_t GetPackedColor() const { return m_Color; }
    float GetAlpha() const { return m_Alpha; }
    float GetBrightness() const { return m_Brightness; }
    int32_t GetCurrentLod() const { return m_curLOD; }
    const std::array<std::string, 2>& GetLodLevels() const { return m_LODLevels; }
    int32_t GetAnimationInterval() const { return m_AnimationInterval; }
    const std::string& GetMeshFilename() const { return m_MeshFilename; }
    bool IsMeshLoaded() const { return m_MeshLoaded; }
    // The whole-object tint of the normal pass: r, g, b, opacity.
    void GetPassTint(uint32_t passBits, float out[4]) const;

private:
    IModelInstance* Instance() const override;
    void ApplyMaterialColour() const;
    void DrawMainPass(uint32_t passBits);
    void AddAttackStateText();
    void AddAISelectionText();
    void DrawConstruction(uint32_t passBits);
    void DrawSelectionRectangle();
    void DrawShadow(uint32_t passBits);
    void DrawShadowAt(const Vector3& position, float yaw, uint32_t status, uint32_t colour);
    void UpdateShadowTexture();
    // A carrier with what it carries, a multi-head with its trailing part; false for other owners.
    bool CollectShadowCasters();
    void ReleaseShadowTexture();
    float BuildProgress() const;
    uint32_t OwnerStatus() const;
    bool OwnerIsTower() const;

    const SRenderObjectEntry* m_pEntry;
    [[maybe_unused]] bool m_Building;
    CModelRef m_Object;
    // The model the console's attachment switch was last applied to, and what it got.
    const C3DObject* m_AttachmentsAppliedTo = nullptr;
    bool m_AttachmentsShown = true;
    CModelRef m_Scaffold;
    CModelRef m_Fire;
    std::string m_AttachmentDummy;
    std::string m_AttachmentSubObject;
    std::unique_ptr<C3DObject> m_Attachment;
    std::string m_PendingScaffold;
    std::string m_PendingFire;
    int32_t m_AnimationInterval = 0;
    int32_t m_ShadowMode = SHADOWMODE_NONE;
    int32_t m_ShadowTextureSize = 64;
    std::unique_ptr<CShadowProjector> m_ShadowProjector;
    std::unique_ptr<CShadowProjector> m_GroundPlaneProjector;
    bool m_HasGroundPlane = false;
    int32_t m_ShadowOnWater = 0;
    bool m_InlineShadow = false;
    RenderTarget* m_ShadowTexture = nullptr;  // static slot's target, or this frame's pool target
    int32_t m_StaticTextureSlot = -1;
    bool m_ShadowTextureEnabled = false;
    bool m_ShadowTextureDirty = false;
    std::vector<SShadowCaster> m_ShadowCasters;  // keeps the matrices last rendered
};
