// CGameEngine: the small markers the running game draws on the ground itself (the direction
// arrow, ground outlines), the level's no-shadow areas, the thunderbolt's flash, and what the
// world lends of its drawing (render-target pools, looks of single models). The engine computes
// where the lines lie; the world's renderer draws them (IGroundLines).
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/GroundOutline.h"

#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "world/TerrainHeights.h"

#include <algorithm>
#include <iterator>

namespace {

// Lines float this far above the ground so that the terrain does not swallow them.
constexpr float kGroundLineLift = 20.0f;
constexpr float kArrowUnit = 128.0f;
constexpr uint32_t kArrowColour = 0xFFFFFFFFu;

}  // namespace

void CGameEngineMarkers::SetArrow(const Vector3& position, float rotation, float factor)
{
    // A siege engine standing on a wall shows no arrow.
    if (Game().GetHandleManager()) {
        const std::vector<CHandle*>& selected = Game().GetHandleManager()->GetSelection().GetSelected();
        const CHandle* first = selected.empty() ? nullptr : selected.front();
        if (first && first->HasProperty(PROPERTY_SIEGE_ENGINE, true) && first->HasStatus(STATUS_ONWALL))
            return;
    }
    m_ShowArrow = true;
    m_ArrowPosition = position;
    m_ArrowRotation = rotation;
    m_ArrowFaktor = factor;
}

void GetArrowOutline(float factor, Vector3 (&out)[ARROW_OUTLINE_POINTS])
{
    const float l = factor * kArrowUnit;
    const Vector3 outline[ARROW_OUTLINE_POINTS] = {{-32.0f, 0.0f, 0.0f}, {-32.0f, 0.0f, l}, {-64.0f, 0.0f, l},
                                                   {0.0f, 0.0f, l + 64.0f}, {64.0f, 0.0f, l},  {32.0f, 0.0f, l},
                                                   {32.0f, 0.0f, 0.0f}};
    std::copy(std::begin(outline), std::end(outline), out);
}

Matrix4 GetArrowWorld(const Vector3& position, float rotation)
{
    Matrix4 turn, move, world;
    Mat4RotationY(turn, rotation);
    Mat4TranslationVec(move, position);
    // Turned first, then moved.
    Mat4Multiply(world, move, turn);
    return world;
}

bool LiftOntoGround(const ITerrainGround* ground, const Vector3* points, int32_t count, const Matrix4& world,
                    std::vector<Vector3>& out)
{
    out.clear();
    if (!ground || !points || count < 2)
        return false;
    out.reserve(size_t(count));
    const float water = ground->GetWaterHeight();
    for (int32_t i = 0; i < count; ++i) {
        Vector3 p;
        Vec3TransformCoord(p, points[i], world);
        p.y = std::max(ground->GetGroundHeight(p.x, p.y, p.z), water) + kGroundLineLift;
        out.push_back(p);
    }
    return true;
}

void CGameEngineMarkers::GetTexturePoolSizes(int32_t& statics, int32_t& frames) const
{
    statics = frames = 0;
    if (Game().GetWorldView())
        Game().GetWorldView()->GetTexturePoolSizes(statics, frames);
}

std::unique_ptr<IVisualProxy> CGameEngineMarkers::CreateMeshHandle(const std::string& model, CHandle& owner)
{
    IVisualServices* looks = Game().GetHandleManager() ? Game().GetHandleManager()->Visuals().GetVisualServices() : nullptr;
    return looks ? looks->CreateModelVisual(owner, model) : nullptr;
}

void CGameEngineMarkers::RenderArrow()
{
    if (!m_ShowArrow)
        return;
    Vector3 outline[ARROW_OUTLINE_POINTS];
    GetArrowOutline(m_ArrowFaktor, outline);
    DrawGroundPolygon(outline, ARROW_OUTLINE_POINTS, GetArrowWorld(m_ArrowPosition, m_ArrowRotation), kArrowColour);
}

bool CGameEngineMarkers::GetGroundPolygon(const Vector3* points, int32_t count, const Matrix4& world,
                                   std::vector<Vector3>& out) const
{
    return LiftOntoGround(Game().GetTerrainGround(), points, count, world, out);
}

void CGameEngineMarkers::DrawGroundPolygon(const Vector3* points, int32_t count, const Matrix4& world, uint32_t colour)
{
    if (!m_GroundLines)
        return;
    std::vector<Vector3> loop;
    if (GetGroundPolygon(points, count, world, loop))
        m_GroundLines->DrawLineLoop(loop.data(), int32_t(loop.size()), colour);
}

bool CGameEngineMarkers::IsInNoShadowArea(int32_t cellX, int32_t cellZ) const
{
    // The rectangles are kept one past their last cell.
    return std::any_of(Game().m_NoShadowRects.begin(), Game().m_NoShadowRects.end(), [&](const SArea& a) {
        return cellX >= a.left && cellX < a.right && cellZ >= a.top && cellZ < a.bottom;
    });
}
