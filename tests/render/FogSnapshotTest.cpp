// What the local player sees of the scene's objects under the fog: drawn live, drawn from the
// remembered snapshot, or not at all; the snapshot's image after its object moved or died; the
// objects the camera's view keeps, and walkers hidden behind a building.
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "core/Fixed.h"
#include "core/Point3D.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "render/handles/HandleDrawing.h"
#include "render/handles/HandleView.h"
#include "render/handles/RenderHandle.h"
#include "objects/TargetDefinitions.h"
#include "world/Area.h"
#include "support/ScratchFolder.h"
#include "support/TypeDefaults.h"
#include "support/TestPaths.h"
#include "world/ByteGrid.h"
#include "world/DiscoveredHandle.h"
#include "world/DiscoveredHandleList.h"

namespace fog_snapshot_test {

using worldscene::At;
using worldscene::CWorldScene;
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int32_t kLocal = 0;
constexpr int32_t kEnemy = 1;
enum Knowledge { Unknown, Fogged, Seen };

std::unique_ptr<CRenderDevice> NullDevice()
{
    return worldscene::MakeNullDevice(kWidth, kHeight);
}

class FogScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        scene.reset();
        device = NullDevice();
        ASSERT_TRUE(device);
        scene = std::make_unique<CWorldScene>(device.get());
        ASSERT_TRUE(scene->Ready());
        hm().SetLocalPlayer(kLocal);
        hm().GetFog().SetDebugShowMode(1);  // the normal fog display
        enemyHouse = scene->Place(worldscene::GUID_HOUSE, kEnemy, 4.5f, 11.5f);
        ASSERT_NE(enemyHouse, nullptr);
    }
    CHandleManager& hm() { return scene->Handles(); }
    // The local player's knowledge of every cell.
    void Know(Knowledge k)
    {
        CByteGrid& visible = *hm().World().GetFOGVisible();
        CByteGrid& discovered = *hm().World().GetFOGDiscovered();
        for (int32_t z = 0; z < worldscene::kMapTiles; ++z)
            for (int32_t x = 0; x < worldscene::kMapTiles; ++x) {
                visible.Set(x, z, k == Seen ? 1u << kLocal : 0);
                discovered.Set(x, z, k == Unknown ? 0 : 1u << kLocal);
            }
    }
    void Frame() { scene->DrawFrame(500); }
    CDiscoveredHandle* Memory(HID hid) { return hm().World().GetDiscoveredList()->Find(hid); }
    bool Live(CHandle* h) { return (h->GetShowStatus() & RENDERPASS_MAIN) != 0; }
    // Listed for this frame and with an image to draw (a snapshot never taken draws nothing).
    bool Remembered(CDiscoveredHandle* memory)
    {
        const auto& shown = hm().World().GetHiddenNow();
        const bool listed = std::find(shown.begin(), shown.end(), memory) != shown.end();
        EXPECT_EQ(listed, memory->IsShown());
        return listed && (memory->GetShowStatus() & RENDERPASS_MAIN);
    }

    std::unique_ptr<CRenderDevice> device;
    std::unique_ptr<CWorldScene> scene;
    CHandle* enemyHouse = nullptr;
};

TEST_F(FogScene, ObjectsAreDrawnLiveRememberedOrNotAtAllByWhatThePlayerKnows)
{
    struct Case {
        const char* name;
        int32_t fogMode;  // console argument: 1 normal display, 0 fog shown off
        bool seenBefore;
        Knowledge now;
        bool soldierLive, houseLive, houseRemembered;
    };
    const Case cases[] = {
        {"never seen", 1, false, Unknown, false, false, false},
        {"seen, now under fog", 1, true, Fogged, false, false, true},
        {"discovered but never seen", 1, false, Fogged, false, false, false},
        {"in sight", 1, true, Seen, true, true, false},
        {"fog shown off", 0, false, Unknown, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        hm().GetFog().SetDebugShowMode(c.fogMode);
        if (c.seenBefore) {
            Know(Seen);
            Frame();
        }
        Know(c.now);
        Frame();
        CDiscoveredHandle* memory = Memory(enemyHouse->GetHID());
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(Live(scene->m_Soldier), c.soldierLive);
        EXPECT_EQ(Live(enemyHouse), c.houseLive);
        EXPECT_EQ(Remembered(memory), c.houseRemembered);
    }
}

TEST_F(FogScene, TheRememberedImageStaysWhereItWasSeenAfterTheObjectMovedOrDied)
{
    Know(Seen);
    Frame();
    const HID hid = enemyHouse->GetHID();
    CDiscoveredHandle* memory = Memory(hid);
    ASSERT_NE(memory, nullptr);
    ASSERT_TRUE(memory->HasSnapshot());
    const Matrix4 seenAt = enemyHouse->GetWorldMatrix();
    IVisualProxy* image = enemyHouse->GetRenderHandle();
    ASSERT_EQ(memory->GetRenderHandle(), image);

    // Moved under the fog: the player still sees it where it stood.
    Know(Fogged);
    enemyHouse->SetPosition(CPoint3D(CPoint2D(IntToFixed(7) + 2048, IntToFixed(13) + 2048), 0), false, false);
    Frame();
    ASSERT_TRUE(Remembered(memory));
    EXPECT_NE(enemyHouse->GetWorldMatrix(), seenAt);
    EXPECT_EQ(image->GetWorldMatrix(), seenAt);

    // Died under the fog: the snapshot keeps the render handle and still draws it.
    hm().DeleteHandle(hid);
    Frame();
    ASSERT_EQ(hm().GetHandle(hid, false), nullptr);
    ASSERT_EQ(Memory(hid), memory);
    EXPECT_TRUE(memory->OwnsRenderHandle());
    EXPECT_EQ(memory->GetRenderHandle(), image);
    EXPECT_EQ(dynamic_cast<CRenderHandle&>(*image).GetOwner(), nullptr);
    EXPECT_TRUE(Remembered(memory));
    EXPECT_EQ(image->GetWorldMatrix(), seenAt);

    // Seen again: queued in this frame, gone with its image in the next.
    Know(Seen);
    Frame();
    Frame();
    EXPECT_EQ(Memory(hid), nullptr);
    EXPECT_TRUE(hm().World().GetHiddenNow().empty());
}

TEST_F(FogScene, TheCameraKeepsOnlyTheObjectsInItsView)
{
    hm().GetFog().SetDebugShowMode(0);
    // Before the first drawn frame there is no view to test against: nothing is culled.
    EXPECT_TRUE(IsHandleInView(*scene->m_Soldier, true));
    struct Case {
        const char* name;
        Vector3 eye, at;
        bool soldier, house, tree;
        bool mapRectEmpty;
    };
    const Case cases[] = {
        {"over the whole scene", At(8.0f, 11.0f, -5.0f), At(8.0f, 0.0f, 7.0f), true, true, true, false},
        // The house is big: its bounds reach into the edge of the view.
        {"close to the tree", At(14.0f, 3.0f, 9.0f), At(14.0f, 0.0f, 14.0f), false, true, true, false},
        {"turned away from the map", At(8.0f, 11.0f, -5.0f), At(8.0f, 0.0f, -40.0f), false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scene->SetCamera(c.eye, c.at);
        Frame();
        Frame();
        EXPECT_EQ(IsHandleInView(*scene->m_Soldier, true), c.soldier);
        EXPECT_EQ(IsHandleInView(*scene->m_House, true), c.house);
        EXPECT_EQ(IsHandleInView(*scene->m_Tree, true), c.tree);
        CellRect rect;
        hm().World().GetVisibleMapRect(rect);
        EXPECT_EQ(rect.left > rect.right || rect.top > rect.bottom, c.mapRectEmpty);
        EXPECT_GE(rect.left, 0);
        EXPECT_GE(rect.top, 0);
        EXPECT_LE(rect.right, worldscene::kMapTiles);
        EXPECT_LE(rect.bottom, worldscene::kMapTiles);
        const auto& dynamic = hm().Frame().GetDynamicRenderList();
        EXPECT_EQ(std::find(dynamic.begin(), dynamic.end(), scene->m_Soldier) != dynamic.end(), c.soldier);
    }
}

TEST_F(FogScene, OnlyWalkersHiddenBehindABuildingKeepTheirSilhouette)
{
    hm().GetFog().SetDebugShowMode(0);
    hm().Frame().SetStatusDisplayMode(1);
    // The camera looks over the house towards +z: one soldier stands behind it, one in the open.
    CHandle* behind = scene->Place(worldscene::GUID_SOLDIER, kLocal, 10.5f, 13.2f);
    CHandle* open = scene->Place(worldscene::GUID_SOLDIER, kLocal, 12.0f, 7.0f);
    ASSERT_TRUE(behind && open);
    scene->SetCamera(At(10.5f, 2.0f, 2.0f), At(10.5f, 1.0f, 13.0f));
    Frame();
    Frame();
    const auto& occluded = hm().Frame().GetOccludedWalkerList();
    const auto& plain = hm().Frame().GetPlainWalkerList();
    EXPECT_NE(std::find(occluded.begin(), occluded.end(), behind), occluded.end());
    EXPECT_EQ(std::find(plain.begin(), plain.end(), behind), plain.end());
    EXPECT_EQ(std::find(occluded.begin(), occluded.end(), open), occluded.end());
}

// Rules where an own fighter takes any enemy, in sight or not: what decides is what the player
// can point at.
void WriteAnyEnemyRules(const std::filesystem::path& folder)
{
    const std::filesystem::path source = std::filesystem::path(KORVANTH_SOURCE_DIR) / "data" / "gifcon";
    for (const char* name : {"targetdefines.ini", "flowcontroltragets.ini", "priorities.ini"})
        std::filesystem::copy_file(source / name, folder / name);
    std::ofstream(folder / "targets.ini") << "BEGIN\nBUTTONMSG 411\nMAUSICONID 3\nMY_MM\nMM_MODE MM_HL_MYLIST\n"
                                             "MM_MODE MM_ANDALL\nMM_MODE MM_CHECKPROPERTY\nMM_PROPID PROP_ATTACK\n"
                                             "MM_END\nTARGET_MM\nMM_MODE MM_HL_ENEMYLIST\nMM_MODE MM_ANDALL\n"
                                             "MM_END\nEND\n";
}

// The demo's own rules: an enemy in sight, or an enemy building.
void WriteDemoRules(const std::filesystem::path& folder)
{
    const std::filesystem::path source = std::filesystem::path(KORVANTH_SOURCE_DIR) / "data" / "gifcon";
    for (const char* name : {"targetdefines.ini", "flowcontroltragets.ini", "priorities.ini", "targets.ini"})
        std::filesystem::copy_file(source / name, folder / name);
}

TEST_F(FogScene, ARememberedEnemyHouseIsAnOrderTargetThroughItsSnapshot)
{
    for (const bool demoRules : {false, true}) {
        SCOPED_TRACE(demoRules ? "the demo's rules" : "any enemy");
        ScratchFolder rules(demoRules ? "fog_snapshot_demo_rules" : "fog_snapshot_rules");
        if (demoRules)
            WriteDemoRules(rules.Absolute());
        else
            WriteAnyEnemyRules(rules.Absolute());
        struct Case {
            const char* name;
            bool seenBefore;
            Knowledge now;
            bool onHouse;      // the target is the house
            bool fromMemory;   // ... through its snapshot
        };
        const Case cases[] = {
            {"in sight: the house itself", true, Seen, true, false},
            {"seen, now under fog: the remembered house", true, Fogged, true, true},
            {"discovered but never seen: nothing there", false, Fogged, false, false},
            {"never seen: nothing there", false, Unknown, false, false},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SetUp();
            {
                // Rule files are read by names relative to the game's folder.
                const ScopedWorkingFolder inRules(rules.Absolute());
                ASSERT_TRUE(hm().GetTargets().ReadRuleFiles(""));
            }
            // Hit points: the rules take no object without them.
            SetTypeDefaults(hm(), worldscene::GUID_SOLDIER, {{14, 120}});
            enemyHouse->GetValues().AddModifier(14, 800, false, 1);
            enemyHouse->GetValues().Fill(14);
            ASSERT_GT(enemyHouse->GetValues().GetCurrent(14), 0);
            // The player's soldier is chosen while its own cell is in sight; the selection outlasts
            // the fog. The house is seen then only when the case says so.
            CHandle* own = scene->Place(worldscene::GUID_SOLDIER, kLocal, 1.5f, 1.5f);
            ASSERT_NE(own, nullptr);
            Know(c.seenBefore ? Seen : Unknown);
            hm().World().GetFOGVisible()->Set(1, 1, 1u << kLocal);
            hm().World().GetFOGDiscovered()->Set(1, 1, 1u << kLocal);
            Frame();
            hm().GetSelection().SelectHandle(own, false);
            hm().Services().UpdateActiveTargets();
            ASSERT_EQ(hm().GetSelection().GetSelected().size(), 1u);
            ASSERT_FALSE(hm().GetTargets().GetActiveTargets().empty());
            Know(c.now);
            Frame();
            device->SetViewTransform(scene->World().GetView());
            Matrix4 identity;
            Mat4Identity(identity);
            const Vector3 wall = device->ProjectToScreen(At(4.5f, 1.0f, 10.0f), identity);
            MouseTarget target;
            const bool found = CHandleView(hm()).FindMouseTarget(target, int32_t(wall.x), int32_t(wall.y), kLocal);
            const bool onHouse = found && target.hid == enemyHouse->GetHID();
            EXPECT_EQ(onHouse, c.onHouse) << "kind " << target.kind << " HID " << target.hid;
            if (onHouse) {
                EXPECT_EQ(target.kind, MOUSE_TARGET_OBJECT);
                EXPECT_EQ(target.snapshot, c.fromMemory);
                EXPECT_EQ(target.buttonMsg, 411) << "an attack";
            }
        }
    }
}

}  // namespace fog_snapshot_test
