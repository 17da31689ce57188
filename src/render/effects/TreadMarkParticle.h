#pragma once
// CTreadMarkParticle: the track a wheel or tread leaves on the ground. Its owner feeds it a
// point each time the wheel moves, or a gap where the track breaks; it draws a grey band along
// the points that follows the ground, fades with age and with distance from the newest point,
// and drops points once they are too old.
#include "world/TreadMark.h"
#include "render/effects/WorldEffect.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <list>
#include <vector>

class CHandleManager;
class CTerrain;
struct TreadMarkMembers;

class CTreadMarkParticle : public CWorldEffect {
public:
    // ParticlesQuality below 2 halves the points' life and their number.
    static int32_t s_ParticlesQuality;
    static constexpr float kHalfWidth = 4.0f;
    static constexpr uint32_t kColour = 0xFF606060u;

    CTreadMarkParticle(CHandleManager* handles, CTerrain* terrain, CRenderDevice* device);

    void AddPoint(const Vector3& position);
    void AddGap();
    // The track ends once fewer than two points remain.
    void SetDeleteWhenEmpty(bool on) { m_DeleteWhenEmpty = on; }
    // Shows a track the game keeps: its points and bounds at the game time now. The copy ends
    // once it is empty.
    void ShowKept(const TreadMarkMembers& kept, int32_t now);

    int32_t GetType() const override { return 15; }
    int32_t GetRenderPasses() const override { return WORLDEFFECT_PASS_GROUND; }
    bool IsVisible() override;
    void Render() override;
    int32_t TickFlags() override;
    bool Serialize(CTextArchive& archive) override;

    // The band Render draws, four vertices per drawn pair in strip order; drops points that
    // outlived LIFETIME as Render does (tests read it).
    const std::vector<ColouredVertex>& BuildBand();
    // The alpha of a band end: k newer points behind it, its age in ms.
    int32_t EndAlpha(int32_t k, int32_t age) const;

    const std::list<TreadMark>& GetPoints() const { return m_TreadMarkList; }
    int32_t GetLifetime() const { return LIFETIME; }
    int32_t GetMaxPoints() const { return m_MaxPoints; }
    const Vector3& GetMinVector() const { return m_MinVector; }
    const Vector3& GetMaxVector() const { return m_MaxVector; }
    // The track's own clock in ms, stepped with the effect list; points are stamped with it.
    int32_t GetNow() const { return m_Now; }
    void SetNow(int32_t ms) { m_Now = ms; }

private:
    CHandleManager* m_Handles;
    CTerrain* m_Terrain;
    CRenderDevice* m_Device;
    std::list<TreadMark> m_TreadMarkList;
    bool m_DeleteWhenEmpty = false;
    Vector3 m_MinVector, m_MaxVector;
    int32_t LIFETIME;
    int32_t m_MaxPoints;
    int32_t m_Now = 0;
    std::vector<ColouredVertex> m_Band;
};
