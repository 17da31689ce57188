/*
 * Keeps a time-stamped list of ground points, oldest first, and turns neighbouring pairs into
 * quads laid on the terrain. Points arrive one by one through AddPoint and AddGap, or ShowKept
 * replaces the whole list at once. TickFlags moves the clock that ages are measured against.
 * Render calls BuildBand, which also drops expired points, so the list can shrink while drawing,
 * and EndAlpha fades each quad end by its place in the list and by its age.
 */
#include "render/effects/TreadMarkParticle.h"

#include "core/TextArchive.h"
#include "objects/HandleManager.h"
#include "render/effects/WorldEffects.h"
#include "render/terrain/Terrain.h"
#include "world/WorldEffectKinds.h"

#include <algorithm>
#include <cmath>

int32_t CTreadMarkParticle::s_ParticlesQuality = 2;

namespace {
constexpr int32_t kFullAlpha = 96;
// Points newer than this many stay at full alpha; older ones fade with their index.
constexpr int32_t kUnfadedPoints = 31;
constexpr int32_t kAgeFadeStart = 3000;
constexpr int32_t kAgeFadeLength = 3000;
// The band's ends are looked for from well above the ground.
constexpr float kHeightSearch = 100000.0f;

} // namespace

CTreadMarkParticle::CTreadMarkParticle(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device)
    : m_Handles(handles), m_Terrain(terrain), m_Device(device)
{
    // The quality is read once here, so changing it later affects only tracks made afterwards.
    LIFETIME = s_ParticlesQuality < 2 ? 10000 : 20000;
    m_MaxPoints = s_ParticlesQuality < 2 ? 50 : 100;
}

void CTreadMarkParticle::AddPoint(const Vector3& position)
{
    if (m_TreadMarkList.empty()) {
        // The first point also sets the height of both corners; later points widen x and z only.
        m_MinVector = m_MaxVector = position;
    } else {
        m_MinVector.x = std::min(m_MinVector.x, position.x), m_MinVector.z = std::min(m_MinVector.z, position.z);
        m_MaxVector.x = std::max(m_MaxVector.x, position.x), m_MaxVector.z = std::max(m_MaxVector.z, position.z);
    }
    m_TreadMarkList.push_back(TreadMark{m_Now, false, position});
    // Gap entries count towards the limit as well.
    if (int32_t(m_TreadMarkList.size()) > m_MaxPoints)
        m_TreadMarkList.pop_front();
}

void CTreadMarkParticle::ShowKept(const TreadMarkMembers& kept, int32_t now)
{
    m_TreadMarkList = kept.m_TreadMarkList;
    m_MinVector = kept.m_MinVector;
    m_MaxVector = kept.m_MaxVector;
    LIFETIME = kept.LIFETIME;
    m_Now = now;
    m_DeleteWhenEmpty = true;
}

void CTreadMarkParticle::AddGap()
{
    // A gap follows at least two entries and never another gap, so a long stretch without marks
    // costs a single entry.
    if (m_TreadMarkList.size() >= 2 && !m_TreadMarkList.back().IsGap)
        m_TreadMarkList.push_back(TreadMark{m_Now, true, Vector3()});
}

bool CTreadMarkParticle::IsVisible()
{
    if (m_TreadMarkList.size() < 2)
        return false;
    const float d = m_MaxVector.x - m_MinVector.x;
    if (d < 0.01f)
        return false;
    if (!m_Device)
        return true;
    const float radius = std::sqrt(3.0f * d * d) / 2.0f;
    return m_Device->SphereInFrustum(m_MinVector.x + d / 2, m_MinVector.y + d / 2, m_MinVector.z + d / 2, radius) != 0;
}

int32_t CTreadMarkParticle::TickFlags()
{
    m_Now += WORLD_EFFECT_STEP_MS;
    // BuildBand never drops the newest entry, so a finished track shows as fewer than two entries
    // and not as an empty list.
    if (m_TreadMarkList.size() < 2 && m_DeleteWhenEmpty)
        return WORLDEFFECT_REMOVE;
    return IsVisible() ? WORLDEFFECT_DRAW : WORLDEFFECT_KEEP;
}

int32_t CTreadMarkParticle::EndAlpha(int32_t k, int32_t age) const
{
    // With m_MaxPoints at 100, k = 65 gives 35 * 96 / 70 = 48, half of the full alpha.
    const int32_t byIndex =
        k < kUnfadedPoints ? kFullAlpha : (m_MaxPoints - k) * kFullAlpha / std::max(1, m_MaxPoints - (kUnfadedPoints - 1));
    // With a LIFETIME of 20000 the quotient stays above 96 until age 17000, and the minimum below
    // caps it. The visible fade therefore fills the last 3000 ms of life: age 18500 gives 48.
    const int32_t byAge = age <= kAgeFadeStart ? kFullAlpha : (LIFETIME - age) * kFullAlpha / kAgeFadeLength;
    return std::clamp(std::min(byIndex, byAge), 0, kFullAlpha);
}

const std::vector<ColouredVertex>& CTreadMarkParticle::BuildBand()
{
    m_Band.clear();
    if (m_TreadMarkList.size() < 2)
        return m_Band;
    // Without a terrain grid the point's own height serves as the ground.
    auto groundAt = [&](float x, float y, float z) {
        return m_Terrain && m_Terrain->HasGrid() ? m_Terrain->GetHeight(x, y + kHeightSearch, z) : y;
    };
    bool continuing = false;
    Vector3 lastPlus, lastMinus;
    // Newer points behind the current one.
    int32_t k = int32_t(m_TreadMarkList.size()) - 1;
    auto previous = m_TreadMarkList.begin();
    for (auto current = std::next(previous); current != m_TreadMarkList.end(); previous = current++) {
        --k;
        if (m_Now - previous->birthtime > LIFETIME) {
            // Points are in age order: the one before this pair is the oldest left.
            m_TreadMarkList.pop_front();
            // The pop leaves previous pointing at a removed entry; the loop step assigns it from
            // current before it is read again.
            continuing = false;
            continue;
        }
        if (previous->IsGap || current->IsGap) {
            continuing = false;
            continue;
        }
        const Vector3& p = previous->v;
        const Vector3& c = current->v;
        if (m_Handles && !m_Handles->FogQueries().IsPositionVisible(Vector3(p.x, p.y, c.z), -1, false)) {
            continuing = false;
            continue;
        }
        const float dx = p.x - c.x, dz = p.z - c.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        // Two points on one spot give the band no direction.
        if (length < 1e-4f) {
            // continuing keeps its value here, so the next pair can still join the corners drawn
            // last.
            continue;
        }
        m_MinVector.x = std::min(m_MinVector.x, c.x), m_MinVector.z = std::min(m_MinVector.z, c.z);
        m_MaxVector.x = std::max(m_MaxVector.x, c.x), m_MaxVector.z = std::max(m_MaxVector.z, c.z);
        // The direction to the previous point crossed with up.
        const float sx = -dz / length * kHalfWidth, sz = dx / length * kHalfWidth;
        // For a track running along x, sx is 0 and sz is 4 or -4, so the corners lie 4 to each
        // side and the band is 8 wide.
        Vector3 prevPlus(p.x + sx, 0, p.z + sz), prevMinus(p.x - sx, 0, p.z - sz);
        if (continuing) {
            // Taking over the last corners closes the band at a bend, where corners computed from
            // the new direction would leave a crack.
            prevPlus = lastPlus, prevMinus = lastMinus;
        } else {
            prevPlus.y = groundAt(prevPlus.x, p.y, prevPlus.z);
            prevMinus.y = groundAt(prevMinus.x, p.y, prevMinus.z);
        }
        Vector3 curPlus(c.x + sx, 0, c.z + sz), curMinus(c.x - sx, 0, c.z - sz);
        curPlus.y = groundAt(curPlus.x, c.y, curPlus.z);
        curMinus.y = groundAt(curMinus.x, c.y, curMinus.z);
        const uint32_t rgb = kColour & 0xFFFFFFu;
        // Both ends use the same k and differ only by age. The alpha goes into the top byte in
        // place of the one in kColour: 96 gives 0x60606060.
        const uint32_t a0 = uint32_t(EndAlpha(k, m_Now - previous->birthtime)) << 24;
        const uint32_t a1 = uint32_t(EndAlpha(k, m_Now - current->birthtime)) << 24;
        m_Band.push_back({prevPlus.x, prevPlus.y, prevPlus.z, a0 | rgb, 0, 0, 0});
        m_Band.push_back({prevMinus.x, prevMinus.y, prevMinus.z, a0 | rgb, 0, 1, 0});
        m_Band.push_back({curPlus.x, curPlus.y, curPlus.z, a1 | rgb, 0, 0, 1});
        m_Band.push_back({curMinus.x, curMinus.y, curMinus.z, a1 | rgb, 0, 1, 1});
        lastPlus = curPlus, lastMinus = curMinus;
        continuing = true;
    }
    return m_Band;
}

void CTreadMarkParticle::Render()
{
    if (m_TreadMarkList.size() < 2 || !m_Device)
        return;
    const std::vector<ColouredVertex>& band = BuildBand();
    if (band.empty())
        return;
    if (IGfxDevice* d = m_Device->GetD3DDevice())
        d->SetTexture(0, nullptr);
    m_Device->ApplyStateBlock("Footprint");
    Matrix4 identity;
    m_Device->SetWorldTransform(Mat4Identity(identity));
    // Each quad is a strip of its own, so no triangle bridges a gap in the track.
    for (size_t i = 0; i + 4 <= band.size(); i += 4)
        m_Device->DrawTriangleStrip(&band[i], 4);
}

bool CTreadMarkParticle::Serialize(CTextArchive& archive)
{
    archive.MemberInt("LIFETIME", LIFETIME, 0);
    archive.MemberBool("m_DeleteWhenEmpty", m_DeleteWhenEmpty, 0);
    archive.MemberVector3("m_MinVector", m_MinVector, 0);
    archive.MemberVector3("m_MaxVector", m_MaxVector, 0);
    archive.MemberList("m_TreadMarkList", m_TreadMarkList, 0);
    return true;
}
