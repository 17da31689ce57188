#pragma once
// CHandleConsoleSwitches: the handle manager's developer switches that the console's "HM"
// group sets — debug points, checks, the stop time and the clip radius. They belong to one
// machine, are never saved, and change nothing the game decides, but for the collision switch,
// which a command record therefore holds (CHandleManagerRecording::SwitchCollisions).
#include <algorithm>
#include <cstdint>

#include "objects/HandleDebugPoints.h"

struct CHandleConsoleSwitches {
    static constexpr float CLIP_RADIUS_STEP = 128.0f;
    static constexpr float CLIP_RADIUS_MAX = 4000.0f;
    static constexpr int32_t DEBUG_POINT_SETS = 9;

    // Mode 1..9 adds set mode - 1, 10 and more the last set; 0 or less clears them all.
    void SetShowDebugPoints(int32_t mode)
    {
        if (mode <= 0)
            m_DebugPointMask = 0;
        else
            m_DebugPointMask |= 1u << (std::min(mode, DEBUG_POINT_SETS) - 1);
    }
    uint32_t GetDebugPointMask() const { return m_DebugPointMask; }
    void AddClipRadius() { m_ClipRadius = std::min(m_ClipRadius + CLIP_RADIUS_STEP, CLIP_RADIUS_MAX); }
    void SubClipRadius() { m_ClipRadius = std::max(m_ClipRadius - CLIP_RADIUS_STEP, 0.0f); }
    float GetClipRadius() const { return m_ClipRadius; }
    void SetClipRadius(float radius) { m_ClipRadius = std::clamp(radius, 0.0f, CLIP_RADIUS_MAX); }

    bool m_IsHandleAssert = false;
    bool m_IsVisibleCheck = false;
    bool m_IsVisibilityTest = false;
    bool m_IsCollisionManager = true;
    int32_t m_StopTime = 0;
    CHandleDebugPoints m_DebugPoints;

private:
    uint32_t m_DebugPointMask = 0;
    float m_ClipRadius = CLIP_RADIUS_MAX;
};
