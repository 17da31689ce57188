#pragma once
// CBuildingPlacementLayer: while the player places a building, this full-screen layer lies over
// the 3D view and takes every mouse event. It reports the pointer and the clicks to the in-game
// GUI (220 moved, 230 placed, 240 cancelled), which tests the site, tints the preview green or
// red and posts the placement; the layer draws the preview model at the pointer, snapped to the
// building grid, and the building's footprint in blue.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <cstdint>
#include <memory>
#include <string>

class C3DObject;
class CGameEngine;
class CGroundDecal;

enum BuildingPlacementNotifyId : int32_t {
    PLACEMENT_MOVED = 220,
    PLACEMENT_ROTATE = 221,
    PLACEMENT_CLICKED = 230,
    PLACEMENT_CANCELLED = 240,
};

class CBuildingPlacementLayer : public CWidget {
public:
    // 20.12 fixed point: a quarter turn and a whole turn, each truncated.
    static constexpr int32_t QUARTER_TURN = 6433;
    static constexpr int32_t WHOLE_TURN = 25735;
    static constexpr uint32_t FOOTPRINT_COLOUR = 0x800000FF;

    CBuildingPlacementLayer(CGameEngine* engine, std::unique_ptr<CGroundDecal> footprint);
    ~CBuildingPlacementLayer() override;

    bool OnRButtonDblClk(const GuiPoint& pos) override;
    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnKey(const CKeyChord* chord, char16_t character) override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;

    void SetBuilding(int32_t guid);
    void Leave();
    void Rotate();
    int32_t GetGuid() const { return m_Guid; }
    int32_t GetRotation() const { return m_Rotation; }
    bool ShowsFootprint() const { return m_ShowFootprint; }
    // The model the preview loads; empty for a site without one.
    const std::string& GetModelName() const { return m_ModelName; }

private:
    bool LoadPreview();
    int Notify4(int32_t id, int32_t x, int32_t y);

    C3DObject* m_Model = nullptr;
    int32_t m_Guid = -1;
    int32_t m_Rotation = 0;
    std::unique_ptr<CGroundDecal> m_Footprint;
    bool m_ShowFootprint = false;
    float m_HalfTileX = 0.0f, m_HalfTileZ = 0.0f;
    CGameEngine* m_Engine;
    std::string m_ModelName;
};
