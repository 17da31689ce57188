#pragma once
// The drawable side of one game object: its 3D representation, world matrix, tint and
// visibility, drawn in the render passes of a frame. A CHandle owns exactly one and reaches it
// only through these operations; the mesh render handle (CMeshHandle) is the one kind built so
// far. TODO: the pattern render handle of castle-pattern objects (GUIDs 6000..6999).
//
// Queries (bounds, dummies, animation labels) answer from the model geometry, so a headless
// game gets the same answers as one on screen; without a 3D object they answer zeros, false
// or none.
//
// Threads: main thread only.
#include <cstdint>
#include <string>

#include "core/Serializable.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

class C3DObject;
class CHandle;
class CRenderContext;
struct SShadowCaster;

// Pass bits handed to Draw by the world render and the marker passes.
enum ERenderPass : uint32_t {
    RENDERPASS_MAIN = 0x1,
    RENDERPASS_SHADOW = 0x2,
    RENDERPASS_CONSTRUCTION = 0x4,
    RENDERPASS_LINKED_EFFECTS = 0x8,
    RENDERPASS_DIRECTION_LINES = 0x10,
    RENDERPASS_FIRE = 0x20,
    RENDERPASS_SCAFFOLD = 0x40,
    RENDERPASS_MOVING_COPY = 0x80,
    RENDERPASS_OCCLUDED = 0x100,
    RENDERPASS_GREY = 0x200,
    RENDERPASS_ATTACHMENT = 0x400,
    RENDERPASS_HEIGHTMAP = 0x800,
    RENDERPASS_FRAME_UPDATE = 0x1000,
    RENDERPASS_TOWERS = 0x400000,
    RENDERPASS_WALL_DECAL = 0x800000,
    RENDERPASS_DEBUG_BOXES = 0x1000000,
    RENDERPASS_DEBUG_AI = 0x2000000,
    RENDERPASS_STATUS_MARKER = 0x4000000,
    RENDERPASS_SELECTION = 0x8000000,
};

// Pick flags of PickAtScreenPoint.
enum EPickFlags : int32_t {
    PICK_BY_DISTANCE = 0x1,  // solid objects: nearest triangle hit wins
    PICK_HITBOX_ONLY = 0x4,  // a miss of the "hitbox" dummy is a miss of the object
};
// IntersectRay flags.
enum ERayFlags : int32_t {
    RAY_TRIANGLES = 0x1,
    RAY_SPHERES_ONLY = 0x2,
};

// Both best distances of a new pick or ray test start here.
inline constexpr float RENDER_PICK_FAR = 10000000.0f;

class CRenderHandle : public CSerializable {
public:
    CRenderHandle(CHandle* owner, CRenderContext* context);
    ~CRenderHandle() override = default;
    CRenderHandle(const CRenderHandle&) = delete;
    CRenderHandle& operator=(const CRenderHandle&) = delete;

    virtual void InitShadow(bool suppressTextures) { (void)suppressTextures; }
    // The handle's visibility, set by every frame update: whether its object is in view. The
    // mesh handle holds a static shadow texture only while it is.
    virtual void EnableShadowTexture(bool inView) { (void)inView; }
    // What another object's shadow texture needs to draw this one with it: world matrix,
    // animated box corners and the object. False without a 3D object.
    virtual bool GetShadowCasterInfo(SShadowCaster& out) { (void)out; return false; }
    virtual void UpdateLevelOfDetail() {}
    virtual bool LoadLodMeshes(const std::string& meshFile) { (void)meshFile; return false; }
    virtual bool UpdateShadowVisibility() { return false; }
    // Drawn even when its bounds lie outside the view.
    virtual bool IsAlwaysVisible() const { return false; }
    virtual void UpdateFrame() = 0;
    virtual void Draw(uint32_t passBits) = 0;

    virtual Vector3 GetBoundingCenter(Vector3& out, bool animated) = 0;
    virtual Vector3 GetBoundingHalfExtents(Vector3& out, bool animated) = 0;
    virtual float GetBoundingRadius(bool animated) = 0;
    virtual void GetBoundingCorners(Vector3 out[8], bool animated) = 0;
    virtual bool GetDummyPosition(const std::string& name, Vector3& out) = 0;
    virtual int32_t GetAnimationTimeLabel(int32_t animation, int32_t label) = 0;
    virtual bool IntersectRay(const Vector3& origin, const Vector3& direction, float& best, Vector3& hit,
                              int32_t flags) = 0;
    virtual bool PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                                   const Vector3& position, int32_t flags) = 0;

    virtual void SetPackedColor(uint32_t argb) { (void)argb; }
    void SetFogColor(float brightness) { m_FogColor = brightness; }
    void SetColor(float r, float g, float b, float alpha);
    virtual int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime);
    virtual void SetAlpha(float alpha) { (void)alpha; }
    virtual void SetBrightness(float brightness) { (void)brightness; }
    virtual bool ShowSubObject(const std::string& name, bool visible);
    virtual void SetMeshName(const std::string& name, bool carryState, bool log);
    virtual C3DObject* GetObject(const std::string* subObject) { (void)subObject; return nullptr; }
    virtual void SetAnimationSpeed(float speed) { (void)speed; }
    Matrix4 GetWorldMatrix() const { return m_World; }
    virtual void SetWorldMatrix(const Matrix4& world) { m_World = world; }
    virtual void SetAttachment(const std::string& dummy, const std::string& subObject);
    virtual void SetOwnsObject(bool owns) { m_OwnsObject = owns; }
    bool OwnsObject() const { return m_OwnsObject; }

    float GetFogColor() const { return m_FogColor; }
    CHandle* GetOwner() const { return m_pOwner; }
    // A fog snapshot that outlives its object keeps the handle without an owner.
    void SetOwner(CHandle* owner) { m_pOwner = owner; }
    CRenderContext* GetContext() const { return m_pContext; }

protected:
    CRenderContext* m_pContext;
    CHandle* m_pOwner;
    Matrix4 m_World;
    float m_FogColor = 1.0f;
    float m_renderR = 1.0f;
    float m_renderG = 1.0f;
    float m_renderB = 1.0f;
    bool m_OwnsObject = true;
};
