#pragma once
// CPatternPlacementLayer: while the castle build mode runs, this full-screen layer lies over the
// 3D view and takes every mouse event. A pointer move asks the in-game GUI where the wall tool
// stands (190: the GUI writes the castle cell's middle and whether the tool may take it back
// into the block), a left click is a step of the tool (180), a right click leaves the chosen
// tool or, without one, takes the line back (170). The layer draws a square marker on that cell,
// green or red, and the lot's planned walls and the line being drawn as squares of their own;
// a chosen tool object (a gate) shows its model at the pointer instead of the marker.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <cstdint>
#include <memory>

class CGameEngine;
class CGroundDecal;

enum PatternPlacementNotifyId : int32_t {
    PATTERN_RIGHT_CLICK = 170,
    PATTERN_CLICK = 180,
    PATTERN_CLICK_DONE = 181,
    PATTERN_MOVED = 190,
};

class CPatternPlacementLayer : public CWidget {
public:
    static constexpr uint32_t ALLOWED_COLOUR = 0x8000FF00;
    static constexpr uint32_t REFUSED_COLOUR = 0x80FF0000;
    static constexpr uint32_t PLANNED_COLOUR = 0x800060FF;
    static constexpr uint32_t LINE_COLOUR = 0x80FFFF00;
    static constexpr float MARKER_HALF_SIZE = 196.0f;
    // Where a parked marker waits: off the map.
    static constexpr float PARKED = -100.0f;

    CPatternPlacementLayer(CGameEngine* engine, std::unique_ptr<CGroundDecal> marker);
    ~CPatternPlacementLayer() override;

    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    void DrawContent(const GuiRect& clip) override;

    // A tool object's button message, or -1 for the line tool and its marker.
    void SetPattern(int32_t message, CGameEngine* engine);
    int32_t GetPattern() const { return m_PatternMsg; }
    void ParkMarker();
    const float* GetMarkerPos() const { return m_MarkerPos; }
    bool IsAllowed() const { return m_Allowed; }

private:
    void DrawPlan();

    float m_MarkerPos[3] = {PARKED, 0.0f, PARKED};
    int32_t m_PatternMsg = -1;
    std::unique_ptr<CGroundDecal> m_Marker;
    bool m_Allowed = false;
    CGameEngine* m_Engine;
};
