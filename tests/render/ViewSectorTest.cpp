// An object that watches a sector lays it on the ground with its shadow, in the local player's
// view only while the object itself is shown; a narrow sector has fewer segments than a full
// turn, and no other pass draws it.
#include "objects/HandleManagerWorld.h"
#include <gtest/gtest.h>

#include <string>

#include "WorldScene.h"
#include "objects/HandleValues.h"
#include "platform/GfxDeviceBase.h"
#include "render/handles/HandleView.h"
#include "world/ByteGrid.h"
#include "support/HandleProbe.h"

namespace view_sector_test {

using worldscene::CWorldScene;

constexpr int32_t kViewRange = 18;
// Sixteen quarter cells: four rings of one cell.
constexpr int32_t kSixteenQuarters = 16;

// Strips of the range colour's vertex layout, by their triangle count.
std::vector<std::string> SectorStrips(CRenderDevice& device, CHandleManager& hm, uint32_t pass)
{
    auto* base = dynamic_cast<CGfxDeviceBase*>(device.GetD3DDevice());
    if (!base)
        return {};
    base->ClearLog();
    CHandleView(hm).RenderHandles(pass);
    std::vector<std::string> strips;
    for (const std::string& line : base->GetLog())
        if (line.rfind("DrawPrimitiveUP(5, ", 0) == 0 && line.find("stride 28") != std::string::npos)
            strips.push_back(line);
    return strips;
}

TEST(ViewSector, AWatchingObjectLaysItsSectorOnTheGroundWithItsShadow)
{
    auto device = worldscene::MakeNullDevice(320, 240);
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    CHandleManager& hm = scene.Handles();
    CHandle* soldier = scene.m_Soldier;
    ASSERT_NE(soldier, nullptr);
    CHandleValues& values = soldier->GetValues();
    values.SetUsed(kViewRange, true);
    values.SetHasCur(kViewRange, true);
    values.AddModifier(kViewRange, kSixteenQuarters, false, 0);
    values.SetCurrent(kViewRange, kSixteenQuarters);
    ASSERT_EQ(values.GetCurrent(kViewRange), kSixteenQuarters);
    scene.DrawFrame(500);

    // With the fog of war; the rows say what the local player sees.
    hm.GetFog().SetDebugShowMode(1);
    auto see = [&](bool seen) {
        for (int32_t z = 0; z < worldscene::kMapTiles; ++z)
            for (int32_t x = 0; x < worldscene::kMapTiles; ++x) {
                hm.World().GetFOGVisible()->Set(x, z, seen ? 0xFF : 0);
                hm.World().GetFOGDiscovered()->Set(x, z, 0xFF);
            }
    };
    // Without a cone the shadow pass draws the blob shadows alone: the baseline.
    HandleProbe(*soldier).m_VisionConeAngle = -1;
    hm.SetLocalPlayer(soldier->GetHandleList());
    see(true);
    const size_t plain = SectorStrips(*device, hm, RENDERPASS_SHADOW).size();

    struct Row {
        const char* name;
        int32_t cone;
        bool own;
        bool fogged;
        uint32_t pass;
        size_t rings;
        const char* strip;  // the draw of each ring, as the device's log begins it
    };
    // 90 degrees: 12 segments, 24 triangles; a full turn 48 segments.
    const Row rows[] = {
        {"a quarter sector", 90, true, false, RENDERPASS_SHADOW, 4, "DrawPrimitiveUP(5, 24, stride 28)"},
        {"all round", 360, true, false, RENDERPASS_SHADOW, 4, "DrawPrimitiveUP(5, 96, stride 28)"},
        {"no cone", -1, true, false, RENDERPASS_SHADOW, 0, ""},
        {"an enemy in sight", 90, false, false, RENDERPASS_SHADOW, 4, "DrawPrimitiveUP(5, 24, stride 28)"},
        {"an enemy under the fog", 90, false, true, RENDERPASS_SHADOW, 0, ""},
        {"the main pass", 90, true, false, RENDERPASS_MAIN, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        HandleProbe(*soldier).m_VisionConeAngle = r.cone;
        hm.SetLocalPlayer(r.own ? soldier->GetHandleList() : (soldier->GetHandleList() + 1) % 8);
        see(!r.fogged);
        const std::vector<std::string> strips = SectorStrips(*device, hm, r.pass);
        size_t sector = 0;
        for (const std::string& s : strips)
            if (*r.strip && s.rfind(r.strip, 0) == 0)
                ++sector;
        EXPECT_EQ(sector, r.rings);
        if (r.pass == RENDERPASS_SHADOW && !r.fogged) {
            EXPECT_EQ(strips.size(), plain + r.rings) << "the blob shadows and the rings";
        }
    }
}

}  // namespace view_sector_test
