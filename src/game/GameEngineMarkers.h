#pragma once
// CGameEngineMarkers: the markers the game shows on the world (GameEngineMarkers.cpp): the
// direction arrow, outlines on the ground, the screen flash, and the looks and frame lists the
// world view lends the objects. What is drawn goes through the game's services; nothing here
// draws by itself.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

#include <memory>
#include <string>
#include <vector>

class CHandle;
class IGroundLines;
class IVisualProxy;

class CGameEngineMarkers : public CGameEnginePart<CGameEngineMarkers> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineQueries;
    friend class CGameEngineQuests;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // ---- world markers (GameEngineMarkers.cpp) ----
    // The direction arrow at a world position, turned by rotation (radians about the vertical)
    // and factor x 128 long; not while the first selected object is a siege engine on a wall.
    void SetArrow(const Vector3& position, float rotation, float factor);
    void ClearArrow() { m_ShowArrow = false; }
    bool IsArrowShown() const { return m_ShowArrow; }
    const Vector3& GetArrowPosition() const { return m_ArrowPosition; }
    float GetArrowRotation() const { return m_ArrowRotation; }
    float GetArrowFactor() const { return m_ArrowFaktor; }
    // The arrow a right drag on the ground shows while the button is held: from the point the
    // drag began, turned towards the pointer and as long as the formation will spread.
    void SetDragPreview(const Vector3& point, float angle, float scale) { SetArrow(point, angle, scale); }
    void ClearDragPreview() { ClearArrow(); }
    // The arrow's outline through DrawGroundPolygon, in white, when it is shown.
    void RenderArrow();
    // The outline's points, taken through the world matrix and lifted 20 above the ground (or
    // the water where that lies higher); false without ground or with fewer than two points.
    bool GetGroundPolygon(const Vector3* points, int32_t count, const Matrix4& world, std::vector<Vector3>& out) const;
    // Draws the closed outline on the ground through the ground lines of this frame.
    void DrawGroundPolygon(const Vector3* points, int32_t count, const Matrix4& world, uint32_t colour);
    // The renderer that draws ground lines; null: nothing is drawn.
    void SetGroundLines(IGroundLines* lines) { m_GroundLines = lines; }
    // Whether a map cell lies in one of the level's "noshadow" areas.
    bool IsInNoShadowArea(int32_t cellX, int32_t cellZ) const;
    // The white flash of the world's screen fade; false while one runs or nothing is drawn.
    bool StartThunderbolt();
    // The handle manager's per-frame object lists, unless the camera is locked.
    void UpdateHandleFrameLists();
    // The render targets the world lends its render handles, long-lived and per frame; 0 and 0
    // while nothing is drawn.
    void GetTexturePoolSizes(int32_t& statics, int32_t& frames) const;
    // A new look for the owner holding its own instance of the named model; null when the
    // model cannot be made or the game has no looks.
    std::unique_ptr<IVisualProxy> CreateMeshHandle(const std::string& model, CHandle& owner);

protected:
    bool m_ShowArrow = false;
    Vector3 m_ArrowPosition;
    float m_ArrowRotation = 0.0f;
    float m_ArrowFaktor = 0.0f;
    IGroundLines* m_GroundLines = nullptr;
};
