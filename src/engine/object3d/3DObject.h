#pragma once
// A drawable instance of a loaded model. The model holds what all instances share (geometry,
// buffers, materials, configuration); the instance holds what differs per object in the
// world: the animation that plays and its clock (CAnimationClock), its pose (CPose),
// vertices made for it on the processor (CObjectVertices), attached instances
// (CAttachmentTable), hidden sub-objects, upgrades and cached bounds.
//
// Its sections live in files of their own: 3DObject.cpp (life cycle, attachments,
// visibility), 3DObjectAnimation.cpp (starting and advancing animations),
// 3DObjectPose.cpp (evaluation and dummies), 3DObjectDraw.cpp (drawing, with CObjectDrawer
// for one call's passes), 3DObjectPicking.cpp (bounds and picking).
//
// The simulation sees an instance only as IModelInstance (bounds, dummies, animation clock and
// labels, texture variant); everything else here is the presentation's.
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
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/models/MaterialRun.h"
#include "engine/models/Model.h"
#include "engine/object3d/AnimationClock.h"
#include "engine/object3d/AttachmentTable.h"
#include "engine/object3d/ModelInstance.h"
#include "engine/object3d/ObjectVertices.h"
#include "engine/object3d/Pose.h"
#include "platform/GraphicsDevice.h"

class AnimationResource;
class CModel;
class CModelManager;
class CRenderDevice;
class IModelDevice;
struct SubObject;
struct BoundsBlock;

struct RayHitInfo {
    int32_t m_SubObject = -1;
    int32_t m_Face = -1;
    C3DObject* m_pObject = nullptr;
    Vector3 m_Point;
};

// Triangles drawn since the overlay last reset it.
extern int32_t g_nTriangleCount;

// Drawing modes.
constexpr int32_t DRAW_NORMAL = 1;
constexpr int32_t DRAW_COLOR = 2;
constexpr int32_t DRAW_CLIPPED = 4;

class C3DObject final : public IModelInstance {
public:
    // Appends itself to the manager's private instances.
    explicit C3DObject(CModelManager* manager);
    ~C3DObject() override;
    C3DObject(const C3DObject&) = delete;
    C3DObject& operator=(const C3DObject&) = delete;
    // The drawable behind an instance the simulation holds; null for one that is not drawn.
    static C3DObject* Of(IModelInstance* instance) { return dynamic_cast<C3DObject*>(instance); }

    // ---- Life cycle and structure ----
    void SetModel(CModel* model) { m_pModel = model; }
    CModel* GetModel() const override { return m_pModel; }
    bool Init();
    bool CreateAttachmentTable();
    void CreateAttachments(int32_t index);
    C3DObject* FindAttachedObject(CModel* model) const;
    int32_t GetAlwaysAttachmentCount() const;
    // The list of an animation; the always-list for -1 or past the last list; null without a table.
    std::vector<AttachmentNode>* GetAttachmentList(int32_t index) const;
    CAttachmentTable* GetAttachmentTable() const { return m_pAttachments.get(); }
    // Moves the instance between the manager's private and shared lists.
    void SetShared(bool shared);
    bool IsShared() const override { return m_bShared; }
    // Attached instances belong to their parent's table, not to the manager.
    bool IsOwnedByParent() const { return m_bOwnedByParent; }
    bool IsEnabled() const { return m_bEnabled; }

    // ---- Upgrades and visibility ----
    void SetUpgrade(int32_t id);
    void SetUpgrades(const std::vector<int32_t>& ids);
    // The texture variant drawn in place of every textured material (the model's variant of
    // that id; none: the materials' own textures).
    void SetTextureVariant(int32_t id) override { m_nTextureVariant = id; }
    int32_t GetTextureVariant() const { return m_nTextureVariant; }
    // The list of variants becomes the one entry value at index.
    void SetTextureVariants(int32_t index, int32_t value) override;
    const std::vector<int32_t>& GetTextureVariants() const { return m_TextureVariants; }
    void UpdateAttachmentVisibility(int32_t index);
    bool IsAttachmentEnabled(const AttachmentNode& node) const;
    bool SetSubObjectVisible(const std::string& name, bool visible) override;
    void SetAllSubObjectsVisible(bool visible);
    void SetAttachedSubObjectsVisible(bool visible);
    bool IsSubObjectHidden(int32_t index) const;
    // A new private instance of the model that has the sub-object (own or attached).
    std::unique_ptr<C3DObject> CreateObjectWithSubObject(const std::string& name);

    // ---- Animation clock ----
    int32_t StartAnimation(int32_t id, float speed, bool blend, int32_t elapsed) override;
    int32_t StartAnimationDirect(int32_t id, float speed, int32_t elapsed, uint32_t now);
    int32_t StartAnimationBlended(int32_t id, float speed, uint32_t now, int32_t elapsed);
    void StopAnimation();
    int32_t MapAnimationId(int32_t id) const override;
    int32_t GetAnimationIdOfIndex(int32_t index) const;
    bool SetSpeed(float speed) override;
    uint32_t GetAnimationLength(int32_t index) const override;
    AnimationResource* GetAnimation(int32_t index) const;
    bool LoadAnimation(int32_t index) override;
    // Every named slot is loaded now or queued; count of slots still missing afterwards.
    int LoadAllAnimations() override;
    void SetFrozen(bool frozen);
    void GetAnimationState(AnimationState& out) const override;
    int32_t SetAnimationState(const AnimationState& state, bool blend) override;
    int32_t GetTimeLabel(int32_t labelId, int32_t animationId) const override;
    void AdvanceTime(uint32_t now);
    void StartAttachedAnimations(float speed, int32_t elapsed, uint32_t now);
    void StartAttachedAnimationsBlended(float speed, uint32_t now, int32_t elapsed);
    // Cross-fade weight of the current animation at `now`; 1 when no fade runs.
    float GetBlendWeight(uint32_t now) const { return m_Clock.GetBlendWeight(now); }
    bool IsBlending(uint32_t now) const { return m_Clock.IsBlending(now); }
    const CAnimationClock& GetClock() const { return m_Clock; }
    bool IsAnimating() const { return m_Clock.IsAnimating(); }

    // ---- Pose evaluation ----
    void Evaluate(int32_t mode, float clipFraction, uint32_t now);
    void Update(int32_t interval, bool force);
    bool IsEvaluated() const { return m_bEvaluated; }
    const Matrix4& GetWorldMatrix() const { return m_matWorld; }
    void SetWorldMatrix(const Matrix4& world) { m_matWorld = world; }

    // ---- Vertex generation ----
    static std::vector<GeneratedVertex> BuildFaceVertices(const SubObject& sub, const CVector3* positions,
                                                          const CVector3* normals);
    static std::unique_ptr<SubObject> CopyDeformedMesh(const SubObject& sub, const CVector3* positions,
                                                       const CVector3* normals);
    std::vector<GeneratedVertex> ClipBelowHeight(int32_t index, const SubObject& sub, float fraction, const BoundsBlock& box,
                                                 bool toModelSpace);
    void BuildClipBuffers(float fraction, bool rebuild);
    void CreateSkinBuffer();
    void ReleaseSkinBuffer();
    // Skinned positions and normals of the first skinned mesh with the current bone matrices.
    bool SkinVertices(std::vector<CVector3>& positions, std::vector<CVector3>& normals) const;
    float GetClipFraction() const { return m_Vertices.GetClipFraction(); }
    bool IsCpuSkinning() const { return m_Vertices.IsCpuSkinning(); }
    IGfxVertexBuffer* GetSkinBuffer() const { return m_Vertices.GetSkinBuffer(); }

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
    Vector3 GetBoundingCenter(bool animated) override;
    float GetBoundingRadius(bool animated) override;
    Vector3 GetBoundingHalfExtents(bool animated) override;
    bool GetBoundingCorners(bool animated, Vector3 out[8]) override;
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
    // A spot on the instance's triangles (world matrix m_matWorld) found along the axis through
    // the point, moved sideways by a random distance of radius/2 .. radius in a random
    // direction; the point itself when nothing is hit. Draws two numbers from EffectRand.
    Vector3 RandomSurfacePoint(const Vector3& point, const Vector3& axis, float radius);
    bool GetDummyPosition(const std::string& name, Vector3& out) override;
    bool GetAttachedDummyPosition(const std::string& name, Vector3& out);
    bool GetDummyBox(const std::string& name, Vector3 out[8]) override;

    // ---- Read access for game code and tests ----
    int32_t GetSubObjectCount() const;
    int32_t GetBoneCount() const;
    const Matrix4& GetSubObjectMatrix(int32_t index) const { return m_Pose.SubObjectMatrix(size_t(index)); }
    const Matrix4& GetBoneMatrix(int32_t index) const { return m_Pose.BoneMatrices()[size_t(index)]; }
    // Puts a bone where a test wants it, as an evaluation would.
    void SetBoneMatrix(int32_t index, const Matrix4& m) { m_Pose.SetBoneMatrix(size_t(index), m); }
    const std::vector<GeneratedVertex>* GetGeneratedVertices(int32_t index) const
    {
        return m_Vertices.GetGeneratedVertices(index);
    }
    const std::vector<MaterialRun>* GetClipRuns(int32_t index) const { return m_Vertices.GetClipRuns(index); }

private:
    // Drawing reads the pose, vertices and materials of the object it draws.
    friend class CObjectDrawer;

    // A new instance of `model`: through the manager when there is one, as its NewObject.
    std::unique_ptr<C3DObject> MakeInstance(CModel* model) const;
    SubObject* SubObjectAt(int32_t index) const;
    bool ValidAnimationIndex(int32_t index) const;
    // The nodes of the current list (animation list while animating, else the non-empty always-list).
    std::vector<AttachmentNode>* CurrentList() const;
    PoseSettings Settings() const;
    void StartCursors(int32_t index);
    void EvaluateSkeleton(int32_t subObject, float w, bool blending);
    void EvaluateVertexAnimation(int32_t subObject, int32_t mode, float w, bool blending);
    void SetRestMatrix(int32_t subObject);
    void EvaluateAttachments(int32_t mode, float clipFraction, uint32_t now);
    void DrawStep(int32_t mode, float r, float g, float b, float fraction, float opacity, bool evaluate, bool checkTime);
    // The device's world transform, as the object draws and evaluates with it.
    void TakeWorldTransform();

    CModel* m_pModel = nullptr;
    bool m_bShared = false;
    CRenderDevice* m_pDevice = nullptr;  // drawing only
    IModelDevice* m_pModelDevice = nullptr;
    CModelManager* m_pManager = nullptr;
    std::unique_ptr<CAttachmentTable> m_pAttachments;
    int32_t m_bInterpolateBoneKeys = 1;
    Matrix4 m_matWorld;
    std::vector<uint8_t> m_pHidden;
    CAnimationClock m_Clock;
    CPose m_Pose;
    CObjectVertices m_Vertices;
    bool m_bEvaluated = false;
    std::vector<int32_t> m_Upgrades;
    int32_t m_nTextureVariant = -1;
    std::vector<int32_t> m_TextureVariants;
    bool m_bShadowCaster = false;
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
};
