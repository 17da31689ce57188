// CGameEngine: the player's own steering of the camera, once per frame. Camera maths is
// presentation: floats here never reach the simulation.
#include "game/GameEngine.h"

#include <algorithm>

namespace {
// Pixels from the screen edge within which the mouse scrolls.
constexpr int kEdge = 4;
constexpr float kScrollAcceleration = 0.0003f;
constexpr float kScrollMax = 0.1f;
constexpr float kYawPerMs = 0.001f;
constexpr float kTiltStep = 0.031415928f;
constexpr float kZoomPerMs = 5.0f;
constexpr int32_t kNoCameraGameType = -2;
constexpr int32_t kWheelMoveMs = 250;
constexpr float kMouseLookStep = 0.010471975f;
// The pointer shape shown while the mouse turns the view.
constexpr int kMouseLookPointer = 9;

enum : int32_t { SCROLL_IDLE = 0, SCROLL_FIRST = 1, SCROLL_SECOND = 2 };

// One scroll axis: state 1 runs towards +max while its wish holds, state 2 towards -max; a
// released axis runs down to 0 before the other direction may start. Answers the move.
float StepAxis(int32_t& state, float& speed, float& factor, bool first, bool second, bool firstByKey,
               bool secondByKey, float keyboardFactor, float mouseFactor, float ms)
{
    float move = 0.0f;
    if (state == SCROLL_FIRST) {
        if (first) {
            speed = std::min(speed + ms * kScrollAcceleration, kScrollMax);
        } else {
            speed -= ms * kScrollAcceleration;
            if (speed < 0.0f) {
                state = SCROLL_IDLE;
                speed = 0.0f;
            }
        }
        move = ms * factor * speed;
    } else if (state == SCROLL_SECOND) {
        if (second) {
            speed = std::max(speed - ms * kScrollAcceleration, -kScrollMax);
        } else {
            speed += ms * kScrollAcceleration;
            if (speed > 0.0f) {
                state = SCROLL_IDLE;
                speed = 0.0f;
            }
        }
        move = ms * factor * speed;
    } else {
        if (second) {
            state = SCROLL_SECOND;
            factor = secondByKey ? keyboardFactor : mouseFactor;
        }
        if (first) {
            state = SCROLL_FIRST;
            factor = firstByKey ? keyboardFactor : mouseFactor;
        }
    }
    return move;
}
}  // namespace

void CGameEngineCamera::ControlCamera(int32_t frameMs)
{
    if (!Game().GetCamera() || !Game().GetFrontEnd() || Game().IsScreenSaverActive() || Game().GetGameType() == kNoCameraGameType ||
        Game().GetFrontEnd()->IsKeyHeld("KD_CHECK_LBUTTON"))
        return;
    const float a = float(std::max(frameMs, 0));
    const float mouseFactor = float(m_CameraControl.mouseScroll + 1) * 0.1f;
    const float keyboardFactor = float(m_CameraControl.keyboardScroll + 1) * 0.1f;
    int mouseX = 0, mouseY = 0, width = 1, height = 1;
    Game().GetFrontEnd()->GetMouse(mouseX, mouseY, width, height);
    // A locked view takes no scroll wish, from the keys or from the screen edges.
    const bool scroll = !m_IsCameraLocked;
    const bool edges = scroll && m_CameraControl.enableMouseScroll;
    const bool leftKey = scroll && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_MOVE_LEFT");
    const bool rightKey = scroll && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_MOVE_RIGHT");
    const bool forwardKey = scroll && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_MOVE_FORWARD");
    const bool backwardKey = scroll && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_MOVE_BACKWARD");
    const bool left = leftKey || (edges && mouseX < kEdge);
    const bool right = rightKey || (edges && mouseX >= width - kEdge);
    const bool forward = forwardKey || (edges && mouseY < kEdge);
    const bool backward = backwardKey || (edges && mouseY >= height - kEdge);

    bool changed = false;
    float forwardMove = 0.0f;
    if (m_IsEgoShooterCam) {
        // Sitting in the followed object: the keys (not the screen edges) fly along the view.
        const float step = a * 0.1f * keyboardFactor;
        if (forwardKey)
            Game().GetCamera()->MoveAlongView(step);
        if (backwardKey)
            Game().GetCamera()->MoveAlongView(-step);
        changed = forwardKey || backwardKey;
    } else {
        forwardMove = StepAxis(m_ForwardScrollState, m_ForwardScrollSpeed, m_ForwardScrollFactor, forward, backward,
                               forwardKey, backwardKey, keyboardFactor, mouseFactor, a);
    }
    const float sideMove = StepAxis(m_SideScrollState, m_SideScrollSpeed, m_SideScrollFactor, left, right, leftKey,
                                    rightKey, keyboardFactor, mouseFactor, a);
    if (forwardMove != 0.0f || sideMove != 0.0f) {
        Game().GetCamera()->Pan(sideMove, forwardMove);
        changed = true;
    }
    if (Game().GetFrontEnd()->IsKeyHeld("KD_CAM_YROT_CLOCKWISE")) {
        Game().GetCamera()->RotateY(-(a * kYawPerMs));
        changed = true;
    }
    if (Game().GetFrontEnd()->IsKeyHeld("KD_CAM_YROT_ANTICLOCKWISE")) {
        Game().GetCamera()->RotateY(a * kYawPerMs);
        changed = true;
    }
    if (m_IsCamKeys && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_XROT_DOWN")) {
        Game().GetCamera()->Pitch(-kTiltStep);
        changed = true;
    }
    if (m_IsCamKeys && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_XROT_UP")) {
        Game().GetCamera()->Pitch(kTiltStep);
        changed = true;
    }
    // The camera's key zoom comes closer for a positive amount: zooming in is the positive step.
    if (m_IsCamKeys && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_ZOOM_IN")) {
        Game().GetCamera()->ZoomStep(a * kZoomPerMs);
        changed = true;
    }
    if (m_IsCamKeys && Game().GetFrontEnd()->IsKeyHeld("KD_CAM_ZOOM_OUT")) {
        Game().GetCamera()->ZoomStep(-(a * kZoomPerMs));
        changed = true;
    }
    if (Game().GetFrontEnd()->IsKeyHeld("KD_CAM_FREEHAND")) {
        // Mouse look: the view turns with the mouse, which is put back where it was.
        const float factor = kMouseLookStep * Game().GetCamera()->GetMouseSpeedFactor();
        Game().GetCamera()->RotateY(float(m_LastMouseX - mouseX) * factor);
        if (m_CameraControl.lockCamera)
            Game().GetCamera()->Pitch(float(mouseY - m_LastMouseY) * factor);
        Game().GetFrontEnd()->SetMousePosition(m_LastMouseX, m_LastMouseY);
        Game().GetFrontEnd()->SetMousePointer(kMouseLookPointer);
        changed = true;
        int width2 = 0, height2 = 0;
        Game().GetFrontEnd()->GetMouse(mouseX, mouseY, width2, height2);
    }
    m_LastMouseX = mouseX;
    m_LastMouseY = mouseY;
    const int wheel = Game().GetFrontEnd()->TakeWheelStep();
    if (wheel != 0 && m_CameraTime < 1 && m_CameraControl.enableZoom) {
        // The camera's distance limits hold for the destination as for any move; the flight
        // then runs between two views that both keep them.
        Vector3 eye;
        const Vector3 from = Game().GetCamera()->GetEye();
        const Vector3 at = Game().GetCamera()->GetLookAt();
        Game().GetCamera()->Zoom(float(wheel), eye);
        Game().GetCamera()->SetEye(eye);
        const Vector3 to = Game().GetCamera()->GetEye();
        if (!Game().IsPaused()) {
            Game().GetCamera()->SetView(from, at);
            AddCameraKey(to, at, kWheelMoveMs);
        }
        changed = true;
    }
    if (changed)
        Game().OnCameraChanged();
}
