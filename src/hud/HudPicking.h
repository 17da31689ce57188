#pragma once
// What the in-game GUI asks of the 3D view at a screen point: the object under it, the order
// target there, the objects inside a frame and the ground point. CGameHudPicking answers with
// the game camera's transforms on the render device (put in place for each question and
// taken back after, so the GUI's own drawing is untouched); tests put their own answers in.
//
// Threads: main thread only.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "gui/GuiTypes.h"

#include <cstdint>
#include <functional>

class CGameEngine;
class CHandle;
class CRenderContext;
class CRenderDevice;
struct MouseTarget;
struct CButtonMouseMode;

class IHudPicking {
public:
    virtual ~IHudPicking() = default;
    virtual CHandle* PickHandleAt(int32_t x, int32_t y, bool includeAll) = 0;
    virtual bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player) = 0;
    // The object under the point that the definition's target chain takes for the player; -1
    // (HID_INVALID) when none does.
    virtual int32_t PickTargetForDefinition(const CButtonMouseMode& definition, int32_t x, int32_t y, int32_t player) = 0;
    // The list's objects inside the frame join the selection.
    virtual void SelectInScreenRect(const GuiRect& rect, int32_t list) = 0;
    // False when the ray under the point meets no ground of the map (sky, past the edge).
    virtual bool GroundPointAt(int32_t x, int32_t y, Vector3& world) = 0;
};

class CGameHudPicking : public IHudPicking {
public:
    explicit CGameHudPicking(CGameEngine* engine) : m_GameEngine(engine) {}
    CHandle* PickHandleAt(int32_t x, int32_t y, bool includeAll) override;
    bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player) override;
    int32_t PickTargetForDefinition(const CButtonMouseMode& definition, int32_t x, int32_t y, int32_t player) override;
    void SelectInScreenRect(const GuiRect& rect, int32_t list) override;
    bool GroundPointAt(int32_t x, int32_t y, Vector3& world) override;

private:
    CGameEngine* m_GameEngine;
};

// Runs draw with the game camera's view and projection on the render device and puts the GUI's
// pair back after; false (draw not run) without a device or camera.
bool WithCameraTransforms(CGameEngine* engine, const std::function<void()>& draw);
// The game camera's view and projection on the render device for the length of one question
// or one drawing from the HUD; the device's own transforms come back when it goes. Device()
// is null without a device or camera.
class CHudCameraScope {
public:
    explicit CHudCameraScope(CGameEngine* engine);
    ~CHudCameraScope();
    CHudCameraScope(const CHudCameraScope&) = delete;
    CHudCameraScope& operator=(const CHudCameraScope&) = delete;
    CRenderDevice* Device() const { return m_Device; }
    CRenderContext* Context() const { return m_Context; }

private:
    CRenderDevice* m_Device = nullptr;
    CRenderContext* m_Context = nullptr;
    Matrix4 m_View;
    Matrix4 m_Projection;
};
