#pragma once
// IVisualProxy: how a game object looks, as the simulation holds it: opaque, owned by the object
// (or by its fog snapshot once the object is gone), made and drawn by the presentation. The
// render handles implement it; the simulation includes no renderer to hold one.
//
// What the simulation may ask: animation starts and their time labels, dummies and bounds, and
// tell: the world matrix, the tint. Bounds and dummies answer from the model geometry, so a game
// without a window gets the answers of one on screen; without a 3D object the answers are
// zeros, false or none. The drawing operations are for the presentation's passes only.
//
// Threads: main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Serializable.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

class IModelInstance;
class CHandle;
struct CPoint3D;
struct MouseTarget;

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

class IVisualProxy : public CSerializable {
public:
    ~IVisualProxy() override = default;

    // ---- the simulation's questions and orders ----
    // Non-zero when the animation started.
    virtual int32_t StartAnimation(int32_t animation, float speed, bool blend, int32_t startTime) = 0;
    virtual int32_t GetAnimationTimeLabel(int32_t animation, int32_t label) = 0;
    virtual void SetAnimationSpeed(float speed) = 0;
    virtual bool GetDummyPosition(const std::string& name, Vector3& out) = 0;
    virtual Vector3 GetBoundingCenter(Vector3& out, bool animated) = 0;
    virtual Vector3 GetBoundingHalfExtents(Vector3& out, bool animated) = 0;
    virtual float GetBoundingRadius(bool animated) = 0;
    virtual void GetBoundingCorners(Vector3 out[8], bool animated) = 0;
    virtual bool ShowSubObject(const std::string& name, bool visible) = 0;
    virtual void SetMeshName(const std::string& name, bool carryState, bool log) = 0;
    virtual void SetAttachment(const std::string& dummy, const std::string& subObject) = 0;
    // The model instance (or one sub-object's), loading it first when it is still pending.
    virtual IModelInstance* GetObject(const std::string* subObject) = 0;
    // Not owning: the 3D object stays when the proxy goes (a pattern's or a caller's instance).
    virtual void SetOwnsObject(bool owns) = 0;
    virtual void SetWorldMatrix(const Matrix4& world) = 0;
    virtual Matrix4 GetWorldMatrix() const = 0;
    virtual void SetColor(float r, float g, float b, float alpha) = 0;
    virtual void SetPackedColor(uint32_t argb) = 0;
    virtual void SetAlpha(float alpha) = 0;
    virtual void SetBrightness(float brightness) = 0;
    // A fog snapshot that outlives its object keeps the proxy without an owner.
    virtual void SetOwner(CHandle* owner) = 0;

    // ---- the presentation's frame update, passes and picking ----
    virtual void SetFogColor(float brightness) = 0;
    virtual void InitShadow(bool suppressTextures) = 0;
    // An object in one of the level's no-shadow areas casts none.
    virtual void SetNoShadow(bool on) = 0;
    // Whether the object is in view; set by every frame update.
    virtual void EnableShadowTexture(bool inView) = 0;
    virtual void UpdateLevelOfDetail() = 0;
    virtual bool LoadLodMeshes(const std::string& meshFile) = 0;
    virtual bool UpdateShadowVisibility() = 0;
    // Drawn even when its bounds lie outside the view.
    virtual bool IsAlwaysVisible() const = 0;
    virtual void UpdateFrame() = 0;
    virtual void Draw(uint32_t passBits) = 0;
    virtual bool IntersectRay(const Vector3& origin, const Vector3& direction, float& best, Vector3& hit,
                              int32_t flags) = 0;
    virtual bool PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                                   const Vector3& position, int32_t flags) = 0;
};

// What the camera sees of the map, in cells.
enum class EViewCells {
    WholeMap,  // no camera or device yet: nothing is culled
    None,      // the view does not reach the ground (a camera looking at the sky)
    Rect,      // the cells under the view, right and bottom included, not yet clamped to the map
};

// IVisualServices: makes the look of objects and tells what the camera sees; the presentation
// fills it in (the handle manager holds it). Without it objects have no visual proxy, every
// question about their look answers zeros, false or none, and the whole map counts as seen.
class IVisualServices {
public:
    virtual ~IVisualServices() = default;
    // The look of an object of a display type, holding the given 3D object (not owned) or else
    // the type's model.
    virtual std::unique_ptr<IVisualProxy> CreateVisual(CHandle& owner, int32_t guid, IModelInstance* object, bool building,
                                                       bool sharedModel) = 0;
    // The model of another display type on the object's proxy, which keeps its running
    // animation; false when that type has no model loaded.
    virtual bool SwapVisual(IVisualProxy& current, CHandle& owner, int32_t guid, bool building, bool sharedModel) = 0;
    // A look holding a new instance of the named model, for the owner; null when the model
    // cannot be loaded.
    virtual std::unique_ptr<IVisualProxy> CreateModelVisual(CHandle& owner, const std::string& model) = 0;
    // The look of a castle-pattern object: the placed pattern whose m_HID is the owner's, drawn
    // piece by piece. Null where nothing is drawn (a headless game).
    virtual std::unique_ptr<IVisualProxy> CreatePatternVisual(CHandle& owner)
    {
        (void)owner;
        return nullptr;
    }
    // Cells of tileX by tileZ world units under the view, between two ground heights.
    virtual EViewCells GetViewCells(int32_t tileX, int32_t tileZ, float low, float high, int32_t& left, int32_t& top,
                                    int32_t& right, int32_t& bottom) const = 0;
    // Whether the object lies in the camera's view now (its display state m_IsVisible follows).
    virtual bool IsInView(CHandle& handle) = 0;
    // Whether the ray from the camera to the object meets one of the objects first.
    virtual bool IsHiddenBehind(CHandle& handle, const std::vector<CHandle*>& objects) = 0;
};

// IHandleDrawing: the presentation's passes over the handle manager's per-frame lists, the
// markers and the screen-point picks. The handle manager owns it once the presentation attaches
// one and forwards its methods of the same names; without one nothing is drawn and nothing is
// picked. What the passes draw with (render context, icons, where the pointer is) stays with
// the presentation.
class IHandleDrawing {
public:
    virtual ~IHandleDrawing() = default;
    virtual void RefreshRenderLists() = 0;
    virtual void RefreshRenderedHandles() = 0;
    virtual void RenderHandles(uint32_t flags) = 0;
    virtual void DrawHandleMarkers(uint32_t flags) = 0;
    virtual void DrawMarkerModel(const CPoint3D& point, int32_t colorIndex) = 0;
    virtual CHandle* PickHandleAt(int32_t x, int32_t y, bool includeAll) = 0;
    virtual bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player) = 0;
    virtual bool IsHandleInScreenRect(CHandle& handle, int32_t left, int32_t top, int32_t right,
                                      int32_t bottom) const = 0;
};
