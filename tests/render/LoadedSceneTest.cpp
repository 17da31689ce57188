// A game loaded from a savegame on screen: its objects get their render handles and fog
// snapshots again and the frame draws them as before the save.
#include "objects/HandleManagerWorld.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "game/Player.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "support/ArchiveText.h"
#include "world/DiscoveredHandle.h"
#include "world/DiscoveredHandleList.h"

namespace loaded_scene_test {

using worldscene::CWorldScene;

// The device calls of one frame.
std::vector<std::string> FrameCalls(CWorldScene& scene, CRenderDevice& device)
{
    auto* base = dynamic_cast<CGfxDeviceBase*>(device.GetD3DDevice());
    if (!base)
        return {};
    base->ClearLog();
    scene.DrawFrame(500);
    // The render-texture pool keeps the shadow textures it made for an earlier frame.
    std::vector<std::string> calls;
    for (const std::string& line : base->GetLog())
        if (line.rfind("CreateTexture(", 0) != 0)
            calls.push_back(line);
    return calls;
}

TEST(LoadedScene, ObjectsComeBackWithRenderHandlesAndSnapshotsAndAreDrawnAsBefore)
{
    SetMessageBoxesSuppressed(true);
    std::unique_ptr<CRenderDevice> device = worldscene::MakeNullDevice(320, 240);
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    CHandleManager& hm = scene.Handles();
    const HID house = scene.m_House->GetHID(), tree = scene.m_Tree->GetHID(), soldier = scene.m_Soldier->GetHID();
    CPlayer* owner = hm.GetGameEngine() ? hm.GetGameEngine()->GetPlayer(0) : nullptr;
    const int32_t livingSpace = owner ? owner->GetResource(RESOURCE_LIVINGSPACE) : 0;
    const std::vector<std::string> before = FrameCalls(scene, *device);
    ASSERT_FALSE(before.empty());

    const std::string text = SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", hm, 0); });
    hm.DeleteAllHandlesNow();
    // As a level load: fresh grids, then the objects.
    hm.InitWorldGrids(worldscene::kMapTiles, worldscene::kMapTiles, nullptr);
    const std::vector<std::string> empty = FrameCalls(scene, *device);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", hm, 0); }));

    for (HID hid : {house, tree, soldier}) {
        SCOPED_TRACE(hid);
        CHandle* h = hm.GetHandle(hid, false);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h->GetRenderHandle(), nullptr);
    }
    // Buildings and trees are remembered under the fog, walkers are not.
    ASSERT_NE(hm.World().GetDiscoveredList(), nullptr);
    EXPECT_NE(hm.World().GetDiscoveredList()->Find(house), nullptr);
    EXPECT_NE(hm.World().GetDiscoveredList()->Find(tree), nullptr);
    EXPECT_EQ(hm.World().GetDiscoveredList()->Find(soldier), nullptr);
    if (owner) {
        EXPECT_EQ(owner->GetResource(RESOURCE_LIVINGSPACE), livingSpace);
    }

    // A loaded game starts with a new camera, which makes the frame look for every object.
    scene.SetCamera(worldscene::At(8.0f, 11.0f, -5.0f), worldscene::At(8.0f, 0.0f, 7.0f));
    // The soldier's bow is display state the savegame does not keep.
    hm.GetHandle(soldier, false)->GetRenderHandle()->StartAnimation(worldscene::kBowAnimation, 128.0f, false, 0);
    std::vector<std::string> after = FrameCalls(scene, *device);
    EXPECT_NE(after, empty);
    // The tree sways a step every frame: its world matrix is not the one drawn before.
    const Vector3& at = hm.GetHandle(tree, false)->GetPosition();
    std::ostringstream place;
    place << " | " << at.x << " " << at.y << " " << at.z << " 1])";
    const auto isTree = [&](const std::string& call) {
        return call.rfind("SetTransform(256", 0) == 0 && call.find(place.str()) != std::string::npos;
    };
    std::vector<std::string> shown = before;
    EXPECT_GT(std::count_if(shown.begin(), shown.end(), isTree), 0);
    shown.erase(std::remove_if(shown.begin(), shown.end(), isTree), shown.end());
    after.erase(std::remove_if(after.begin(), after.end(), isTree), after.end());
    EXPECT_EQ(after, shown);
}

}  // namespace loaded_scene_test
