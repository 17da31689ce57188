#pragma once
// A drawable instance of a loaded model. The model holds what all instances share (geometry,
// buffers, materials, configuration); the instance holds what differs per object in the
// world: its pose, the animation that plays and its clock, vertices made for it on the
// processor, attached instances, hidden sub-objects, upgrades and cached bounds.
//
// Instances are made only by the model manager and are main-thread only. Every time value is
// animation time in milliseconds (GetAnimationTime); tests drive it through the game clock.
// Positions, bounds and dummies come back in the model's space; drawing happens where the
// caller put the device's world transform.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/maths/KeyTrack.h"
#include "engine/models/MaterialRun.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "platform/GfxPtr.h"
#include "platform/GraphicsDevice.h"

class AnimationResource;
class CModel;
class CModelManager;
class CRenderDevice;
class C3DObject;
struct SubObject;
struct BoundsBlock;
struct AttachmentRecord;

// One node of an instance's attachment lists: the attached instance (owned by the table) and
// the values copied from the model's record. Start, zero and loop are carried, never used.
struct AttachmentNode {
    C3DObject* m_pObject = nullptr;
    int32_t m_AnimationIndex = -1;
    int32_t m_Start = 0;
    int32_t m_Zero = 0;
    int32_t m_Loop = 1;
    // True when the node has no instance.
    bool IsEnabled() const;
};

class CAttachmentTable {
public:
    CAttachmentTable() = default;
    virtual ~CAttachmentTable();
    CAttachmentTable(const CAttachmentTable&) = delete;
    CAttachmentTable& operator=(const CAttachmentTable&) = delete;

    std::vector<AttachmentNode> m_AlwaysList;
    std::vector<std::vector<AttachmentNode>> m_AnimationLists;
    std::vector<std::unique_ptr<C3DObject>> m_OwnedObjects;
};

// Three channels (position, rotation, scale); a channel without keys holds index -1.
struct ChannelCursors {
    KeyCursor m_Channels[3] = {KeyCursor{-1, 0xFFFFFFFFu}, KeyCursor{-1, 0xFFFFFFFFu}, KeyCursor{-1, 0xFFFFFFFFu}};
};
constexpr KeyCursor NO_KEY_CURSOR{-1, 0xFFFFFFFFu};

struct AnimationState {
    int32_t m_AnimationId = -1;
    bool m_bAnimating = false;
    bool m_bFrozen = false;
    int32_t m_Elapsed = 0;
    float m_Speed = 128.0f;
    int32_t m_Tick = 0;
    int32_t m_Zero = 0;
};

struct RayHitInfo {
    int32_t m_SubObject = -1;
    int32_t m_Face = -1;
    C3DObject* m_pObject = nullptr;
    Vector3 m_Point;
};

// Vertex of the lists made on the processor: position, normal, u, v (32 bytes).
struct GeneratedVertex {
    float x, y, z, nx, ny, nz, u, v;
};
static_assert(sizeof(GeneratedVertex) == 32);

// Cross-fade length in ms.
extern int32_t g_nAnimationBlendTime;
// Triangles drawn since the overlay last reset it.
extern int32_t g_nTriangleCount;

// Drawing modes.
constexpr int32_t DRAW_NORMAL = 1;
constexpr int32_t DRAW_COLOR = 2;
constexpr int32_t DRAW_CLIPPED = 4;

class C3DObject {
public:
    // Appends itself to the manager's private instances.
    explicit C3DObject(CModelManager* manager);
    ~C3DObject();
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;

    // ---- Life cycle and structure ----
    void SetModel(CModel* model) { m_pModel = model; }
    CModel* GetModel() const { return m_pModel; }
    bool Init();
    bool CreateAttachmentTable();
    void CreateAttachments(int32_t index);
    C3DObject* FindAttachedObject(CModel* model) const;
    int32_t GetAlwaysAttachmentCount() const;
    // The list of an animation; the always-list for -1 or past the last list; null without a table.
    std::vector<AttachmentNode>* GetAttachmentList(int32_t index) const;
    // Moves the instance between the manager's private and shared lists.
    void SetShared(bool shared);
    bool IsShared() const { return m_bShared; }

    // ---- Upgrades and visibility ----
    void SetUpgrade(int32_t id);
    void SetUpgrades(const std::vector<int32_t>& ids);
    void UpdateAttachmentVisibility(int32_t index);
    bool IsAttachmentEnabled(const AttachmentNode& node) const;
    bool SetSubObjectVisible(const std::string& name, bool visible);
    void SetAllSubObjectsVisible(bool visible);
    void SetAttachedSubObjectsVisible(bool visible);
    bool IsSubObjectHidden(int32_t index) const;
    // A new private instance of the model that has the sub-object (own or attached); the caller owns it.
    std::unique_ptr<C3DObject> CreateObjectWithSubObject(const std::string& name);

    // ---- Animation clock ----
    int32_t StartAnimation(int32_t id, float speed, bool blend, int32_t elapsed);
    int32_t StartAnimationDirect(int32_t id, float speed, int32_t elapsed, uint32_t now);
    int32_t StartAnimationBlended(int32_t id, float speed, uint32_t now, int32_t elapsed);
    void StopAnimation();
    int32_t MapAnimationId(int32_t id) const;
    int32_t GetAnimationIdOfIndex(int32_t index) const;
    bool SetSpeed(float speed);
    uint32_t GetAnimationLength(int32_t index) const;
    AnimationResource* GetAnimation(int32_t index) const;
    bool LoadAnimation(int32_t index);
    // Every named slot is loaded now or queued; count of slots still missing afterwards.
    int LoadAllAnimations();
    void SetFrozen(bool frozen);
    void GetAnimationState(AnimationState& out) const;
    int32_t SetAnimationState(const AnimationState& state, bool blend);
    int32_t GetTimeLabel(int32_t labelId, int32_t animationId) const;
    void AdvanceTime(uint32_t now);
    void StartAttachedAnimations(float speed, int32_t elapsed, uint32_t now);
    void StartAttachedAnimationsBlended(float speed, uint32_t now, int32_t elapsed);
    // Scaled tick of an animation after `elapsed` ms; a looping animation wraps elapsed.
    int32_t ComputeTick(int32_t index, float scale, int32_t duration, int32_t& elapsed) const;
    // Cross-fade weight of the current animation at `now`; 1 when no fade runs.
    float GetBlendWeight(uint32_t now) const;
    bool IsBlending(uint32_t now) const;

    // ---- Pose evaluation ----
    void Evaluate(int32_t mode, float clipFraction, uint32_t now);
    void Update(int32_t interval, bool force);
    void EvaluateSkeleton(int32_t subObject, float w, bool blending);
    void EvaluateSubObjectTransform(int32_t subObject, float w, bool blending);
    void EvaluateVertexAnimation(int32_t subObject, int32_t mode, float w, bool blending);
    void SetRestMatrix(int32_t subObject);
    void EvaluateAttachments(int32_t mode, float clipFraction, uint32_t now);
    CVector3 EvaluateBonePosition(int32_t index, uint32_t tick, float scale, KeyCursor& cursor, const BoneTrack& track) const;
    Quaternion EvaluateBoneRotation(int32_t index, uint32_t tick, float scale, KeyCursor& cursor, const BoneTrack& track) const;
    CVector3 EvaluateSubObjectPosition(int32_t index, uint32_t tick, float scale, KeyCursor& cursor, const ObjectTrack& track) const;
    Quaternion EvaluateSubObjectRotation(int32_t index, uint32_t tick, float scale, KeyCursor& cursor, const ObjectTrack& track) const;
    CVector3 EvaluateSubObjectScale(int32_t index, uint32_t tick, float scale, KeyCursor& cursor, const ObjectTrack& track) const;

    // ---- Vertex generation ----
    std::vector<GeneratedVertex> BuildFaceVertices(const SubObject& sub, const CVector3* positions, const CVector3* normals) const;
    std::unique_ptr<SubObject> CopyDeformedMesh(const SubObject& sub, const CVector3* positions, const CVector3* normals) const;
    std::vector<GeneratedVertex> ClipBelowHeight(int32_t index, const SubObject& sub, float fraction, const BoundsBlock& box,
                                                 bool toModelSpace);
    void BuildClipBuffers(float fraction, bool rebuild);
    void FreeClipBuffers();
    void FreeDeformedMeshes();
    void CreateSkinBuffer();
    void ReleaseSkinBuffer();
    void SkinOnCpu();
    // Skinned positions and normals of the first skinned mesh with the current bone matrices.
    bool SkinVertices(std::vector<CVector3>& positions, std::vector<CVector3>& normals) const;

    // ---- Drawing ----
    void Render(float opacity, bool shadowCaster);
    void RenderTinted(float r, float g, float b, float opacity, bool shadowCaster);
    void UpdateAndRender(float opacity, bool shadowCaster);
    void UpdateAndRenderTinted(float r, float g, float b, float opacity, bool shadowCaster);
    void RenderClipped(float fraction, float opacity, bool shadowCaster);
    void RenderClippedTinted(float fraction, float r, float g, float b, float opacity, bool shadowCaster);
    void RenderSubObjects(int32_t mode, float r, float g, float b, float fraction, float opacity);
    void SetEffectMaterialColor(float r, float g, float b);
    void DrawDebugBoxes();
    static GfxMaterial MakeColorMaterial(float r, float g, float b);

    // ---- Bounds, picking and dummies ----
    void InvalidateBounds() { m_bBoundsValid = false; }
    void ComputeAnimatedBounds();
    Vector3 GetBoundingCenter(bool animated);
    float GetBoundingRadius(bool animated);
    Vector3 GetBoundingHalfExtents(bool animated);
    bool GetBoundingCorners(bool animated, Vector3 out[8]);
    void GetSubObjectCorners(int32_t index, bool animated, Vector3 out[8]) const;
    bool PickAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance, Vector3& point,
                           RayHitInfo* info, const std::string& filter);
    bool PickSpheresAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                  Vector3& point, bool perSubObject, const std::string& filter, bool animated);
    bool PickBoxesAtScreenPoint(float x, float y, const Vector3& eye, const Matrix4& world, float& distance,
                                Vector3& point, bool perSubObject, const std::string& filter, bool animated);
    bool IntersectRayTriangles(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                               Vector3& point, RayHitInfo* info, const std::string& filter);
    bool IntersectRaySpheres(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                             Vector3& point, bool perSubObject, const std::string& filter);
    bool IntersectRayBoxes(const Vector3& start, const Vector3& end, const Matrix4& world, float& distance,
                           Vector3& point, bool perSubObject, const std::string& filter);
    bool TestRayTriangles(const Vector3& start, const Vector3& end, float& distance, Vector3& point, RayHitInfo* info,
                          const std::string& filter);
    bool TestRaySpheres(const Vector3& start, const Vector3& end, float& distance, Vector3& point, bool perSubObject,
                        const std::string& filter, bool animated);
    bool TestRayBoxes(const Vector3& start, const Vector3& end, float& distance, Vector3& point, bool perSubObject,
                      const std::string& filter, bool animated);
    bool GetDummyPosition(const std::string& name, Vector3& out);
    bool GetAttachedDummyPosition(const std::string& name, Vector3& out);
    bool GetDummyBox(const std::string& name, Vector3 out[8]);

    // ---- Read access for game code and tests ----
    int32_t GetSubObjectCount() const;
    int32_t GetBoneCount() const;
    const Matrix4& GetSubObjectMatrix(int32_t index) const { return m_pSubObjectMatrices[size_t(index)]; }
    const Matrix4& GetBoneMatrix(int32_t index) const { return m_pBoneMatrices[size_t(index)]; }
    const std::vector<GeneratedVertex>* GetGeneratedVertices(int32_t index) const;
    const std::vector<MaterialRun>* GetClipRuns(int32_t index) const;
    CAttachmentTable* GetAttachmentTable() const { return m_pAttachments.get(); }

    // Members in their documented order.
    CModel* m_pModel = nullptr;
    bool m_bShared = false;
    std::vector<std::unique_ptr<std::vector<GeneratedVertex>>> m_ppGeneratedVertices;
    std::vector<std::unique_ptr<std::vector<MaterialRun>>> m_ppClipBatches;
    std::vector<std::unique_ptr<SubObject>> m_ppDeformedMeshes;
    CRenderDevice* m_pDevice = nullptr;
    CModelManager* m_pManager = nullptr;
    std::unique_ptr<CAttachmentTable> m_pAttachments;
    int32_t m_bInterpolateBoneKeys = 1;
    bool m_bAnimating = false;
    Matrix4 m_matWorld;
    std::vector<uint8_t> m_pHidden;
    std::vector<ChannelCursors> m_pBoneCursors;
    std::vector<ChannelCursors> m_pSubObjectCursors;
    int32_t m_nAnimation = -1;
    int32_t m_nAnimationId = -1;
    int32_t m_nTick = 0;
    int32_t m_nStartTime = 0;
    int32_t m_nDuration = 0;
    float m_fTimeScale = 1.0f;
    int32_t m_nElapsed = 0;
    float m_fSpeed = 128.0f;
    std::vector<Matrix4> m_pSubObjectMatrices;
    std::vector<Matrix4> m_pBoneMatrices;
    int32_t m_nLastTime = 0;
    int32_t m_nBlendStart = 0;
    std::vector<ChannelCursors> m_pPrevBoneCursors;
    std::vector<ChannelCursors> m_pPrevSubObjectCursors;
    int32_t m_nPrevAnimation = -1;
    int32_t m_nPrevTick = 0;
    int32_t m_nPrevStartTime = 0;
    int32_t m_nPrevDuration = 0;
    float m_fPrevTimeScale = 1.0f;
    int32_t m_nPrevElapsed = 0;
    float m_fClipFraction = -1.0f;
    bool m_bEvaluated = false;
    bool m_bFrozen = false;
    std::vector<int32_t> m_Upgrades;
    int32_t m_nTextureVariant = -1;
    uint32_t m_nSavedFogVertexMode = 0;
    bool m_bShadowCaster = false;
    int32_t m_nUpdateCounter = 0;
    bool m_bCpuSkinning = false;
    CGfxPtr<IGfxVertexBuffer> m_pSkinBuffer;
    bool m_bAttachmentsOn = true;
    bool m_bBoundsValid = false;
    Vector3 m_vBoundsCenter;
    float m_fBoundsRadius = 0.0f;
    Vector3 m_vBoundsHalfExtents;
    Vector3 m_vBoundsCorners[8];
    Vector3 m_vBoundsMin;
    Vector3 m_vBoundsMax;
    bool m_bOwnedByParent = false;
    bool m_bEnabled = true;

private:
    // A new instance of `model`: through the manager when there is one, as its NewObject.
    std::unique_ptr<C3DObject> MakeInstance(CModel* model) const;
    SubObject* SubObjectAt(int32_t index) const;
    bool ValidAnimationIndex(int32_t index) const;
    // The nodes of the current list (animation list while animating, else the non-empty always-list).
    std::vector<AttachmentNode>* CurrentList() const;
    void InitBoneCursors(int32_t index);
    void InitSubObjectCursors(int32_t index);
    void SampleObjectTrack(const ObjectTrack& track, int32_t index, uint32_t tick, float scale, ChannelCursors& cursors,
                           CVector3& pivot, CVector3& position, Quaternion& rotation, CVector3* scaleOut) const;
    bool IsInterpolating() const;
    void RenderBatch(int32_t j, int32_t k, int32_t mode, float r, float g, float b, float opacity, bool blended);
    void DrawBufferBatch(IGfxVertexBuffer* buffer, const MaterialRun& run, bool fromStart);
    void DrawGeneratedBatch(const std::vector<GeneratedVertex>* list, const MaterialRun& run);
    void DrawSkinnedGroup(int32_t g, IGfxVertexBuffer* buffer, const MaterialRun& run, const GfxMaterial& material);
    void BeginShaderSkinning();
    void EndShaderSkinning();
    void SetSkinningConstants();
    void DrawBoxEdges(const Vector3 corners[8], uint32_t colour);
    void DrawStep(int32_t mode, float r, float g, float b, float fraction, float opacity, bool evaluate, bool checkTime);
};
