// The icons drawn over the objects in the main pass: experience ranks for own and visible enemy
// objects, and health bars while the handle-info key is held.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "world/ByteGrid.h"

namespace overhead_icons_test {

using worldscene::CWorldScene;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr const char* kQuad = "DrawPrimitiveUP(5, 2, stride 28)";

std::unique_ptr<CRenderDevice> NullDevice()
{
    return worldscene::MakeNullDevice(kWidth, kHeight);
}

class HeldKeys : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return {}; }
    bool IsKeyHeld(const char* command) const override
    {
        return showInfo && std::strcmp(command, "KD_SHOWHANDLEINFO") == 0;
    }
    bool showInfo = false;
};

struct Frame {
    std::string log;
    int quads = 0;
};

class OverheadIcons : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        scene.reset();
        device = NullDevice();
        ASSERT_TRUE(device);
        scene = std::make_unique<CWorldScene>(device.get());
        ASSERT_TRUE(scene->Ready());
        hm().GetGameEngine()->SetFrontEnd(&keys);
        keys.showInfo = false;
    }
    void TearDown() override
    {
        if (scene)
            hm().GetGameEngine()->SetFrontEnd(nullptr);
    }
    CHandleManager& hm() { return scene->Handles(); }
    static void Wound(CHandle* object)
    {
        CHandleValues& values = object->GetValues();
        values.SetUsed(VALUE_HITPOINTS, true);
        values.SetHasCur(VALUE_HITPOINTS, true);
        values.AddModifier(VALUE_HITPOINTS, 100, false, 0);
        values.SetCurrent(VALUE_HITPOINTS, 60);
    }
    void SeeEverything(bool seen)
    {
        for (int32_t z = 0; z < worldscene::kMapTiles; ++z)
            for (int32_t x = 0; x < worldscene::kMapTiles; ++x) {
                hm().GetFOGVisible()->Set(x, z, seen ? 0xFF : 0);
                hm().GetFOGDiscovered()->Set(x, z, 0xFF);
            }
    }
    // The main pass alone, after a frame has placed the camera and built the render lists.
    Frame MainPass()
    {
        scene->DrawFrame(500);
        auto* base = dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice());
        EXPECT_NE(base, nullptr);
        Frame frame;
        if (!base)
            return frame;
        base->ClearLog();
        hm().RenderHandles(RENDERPASS_MAIN);
        for (const std::string& line : base->GetLog()) {
            frame.log += line + "\n";
            frame.quads += line.rfind(kQuad, 0) == 0;
        }
        return frame;
    }

    HeldKeys keys;
    std::unique_ptr<CRenderDevice> device;
    std::unique_ptr<CWorldScene> scene;
};

TEST_F(OverheadIcons, RankIconsAndHeldKeyDisplayGoToTheRightObjects)
{
    enum Who { Soldier, House };
    struct Case {
        const char* name;
        Who who;
        bool own;
        int32_t rank;
        uint32_t status;
        bool cellVisible;
        bool keyHeld;
        int rankIcons;
        int healthBars;  // two quads each: background and fill
    };
    const Case cases[] = {
        {"own, no rank", Soldier, true, 0, 0, true, false, 0, 0},
        {"own, rank 3", Soldier, true, 3, 0, true, false, 1, 0},
        {"own, rank 8, key held", Soldier, true, 8, 0, true, true, 1, 1},
        {"own, no rank, key held", Soldier, true, 0, 0, true, true, 0, 1},
        {"own, rank 2, under fog", Soldier, true, 2, 0, false, false, 1, 0},
        {"own, rank 2, masked", Soldier, true, 2, STATUS_MASKED, true, false, 1, 0},
        {"own, rank 2, dead, key held", Soldier, true, 2, STATUS_DIED, true, true, 0, 1},
        {"enemy, rank 2, in sight", Soldier, false, 2, 0, true, false, 1, 0},
        {"enemy, rank 2, under fog", Soldier, false, 2, 0, false, false, 0, 0},
        {"enemy, rank 2, masked", Soldier, false, 2, STATUS_MASKED, true, false, 0, 0},
        {"enemy, rank 2, key held", Soldier, false, 2, 0, true, true, 1, 1},
        {"own house, rank 1, key held", House, true, 1, 0, true, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        CHandle* object = c.who == Soldier ? scene->m_Soldier : scene->m_House;
        ASSERT_NE(object, nullptr);
        const int32_t owner = object->GetHandleList();
        hm().SetLocalPlayer(c.own ? owner : (owner + 1) % 8);
        hm().SetFogDebugMode(1);
        SeeEverything(c.cellVisible);
        Wound(object);
        object->m_LastExperienceRank = c.rank;
        if (c.status)
            object->SetStatus(c.status, true);
        keys.showInfo = c.keyHeld;
        const Frame frame = MainPass();
        EXPECT_EQ(frame.quads, c.rankIcons + 2 * c.healthBars) << frame.log;
    }
}

TEST_F(OverheadIcons, RankIconAndHealthBarDrawInTheirOwnStates)
{
    Wound(scene->m_Soldier);
    scene->m_Soldier->m_LastExperienceRank = 4;
    hm().SetLocalPlayer(scene->m_Soldier->GetHandleList());
    hm().SetFogDebugMode(1);
    SeeEverything(true);
    keys.showInfo = true;
    const Frame frame = MainPass();
    ASSERT_EQ(frame.quads, 3) << frame.log;
    // The rank icon comes first in the icon state, then the bar in the font state.
    const size_t icon = frame.log.find(kQuad);
    const size_t bar = frame.log.find(kQuad, icon + 1);
    ASSERT_NE(bar, std::string::npos);
    auto blockBefore = [&](size_t at) {
        const size_t b = frame.log.rfind("ApplyStateBlock(", at);
        return b == std::string::npos ? std::string() : frame.log.substr(b, frame.log.find('\n', b) - b);
    };
    EXPECT_FALSE(blockBefore(icon).empty()) << frame.log;
    EXPECT_FALSE(blockBefore(bar).empty()) << frame.log;
    EXPECT_NE(blockBefore(icon), blockBefore(bar)) << frame.log;
    EXPECT_EQ(frame.log.find(kQuad, frame.log.find(kQuad, bar + 1) + 1), std::string::npos) << frame.log;
}

}  // namespace overhead_icons_test
