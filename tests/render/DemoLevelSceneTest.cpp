// The demo level drawn as a player sees it at the start, from its "start" camera, its models on
// the stage the settings' default threshold gives them: through the
// null back end (its call log must stay as checked in) and on OpenGL (its picture must match
// the reference), at step 0 and after 200 game steps. KORVANTH_UPDATE_REFERENCES=1 writes new
// references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/GameFrameSteps.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"
#include "engine/maths/KeyTrack.h"
#include "engine/ReferencePicture.h"
#include "game/GameEngine.h"
#include "game/LevelTestSupport.h"
#include "input/KVTCamera.h"
#include "objects/FindToMsg.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/CreateHandleRequest.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "behaviours/buildings/PropertyTextureUpgrade.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "render/handles/MeshHandle.h"
#include "render/handles/RenderContext.h"
#include "render/terrain/Terrain.h"
#include "render/world/WorldRender.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr const char* kDemoLevel = "data/levels/multiplayer/riverford.lvl";
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kSteps = 200;
// The settings' defaults: layered ground, texture shadows.
constexpr int32_t kTerrainQuality = 0;
constexpr int32_t kShadowQuality = 2;
// The walk of the picture after 200 steps: the foot soldiers of player 0 (they stand beside
// their house in the start camera's view) towards the ford, on the order path a player uses.
constexpr int32_t kWalkingPlayer = 0;
constexpr GUID kFootSoldier = 5101;
constexpr int32_t kCellShift = 12;
constexpr int32_t kWalkTargetX = 40;
constexpr int32_t kWalkTargetZ = 66;
// The fight picture: enemy soldiers of player 1 set beside player 0's, the picture taken after
// the first blows.
constexpr int32_t kEnemyPlayer = 1;
constexpr float kEnemyCellsEast = 2.0f;
constexpr float kCellWorld = 128.0f;
constexpr int kFightSteps = 60;
// Level of detail: an oak, the house and its stone walls (upgrade 9010 makes variant 2).
constexpr GUID kOak = 5301;
constexpr GUID kHouse = 5201;
constexpr GUID kStoneUpgrade = 9010;
constexpr int32_t kStoneVariant = 2;
constexpr int32_t kLodDistance = 1500;
constexpr int32_t kSettingsLodMinLevel = 0;
constexpr int32_t kSettingsLodThreshold = 1000;
constexpr int32_t kLastHandleList = 10;
// Objects this near the start camera are in or around its view; a camera this far above the
// view sees every one of them beyond any threshold taken between them.
constexpr float kStartViewReach = 6000.0f;
constexpr float kFarAbove = 20000.0f;

void Configure(CRenderDevice& device)
{
    device.m_AspectFactor = float(kHeight) / float(kWidth);
    device.m_NearPlane = 50.0f;
    device.m_FarPlane = 40000.0f;
    CRenderPasses::Define(device, false);
}

// Loads and starts the demo level with the device; false when the archive is missing.
bool StartDemoLevel(CGameEngine& engine, CRenderDevice* device)
{
    engine.SetCamera(std::make_unique<CKVTCamera>());
    engine.SetDrawingQuality(kTerrainQuality, kShadowQuality);
    AttachGameWorldView(engine, device);
    bool opened = false;
    LoadWholeLevel(engine, kDemoLevel, &opened);
    if (!opened || engine.HasLevelFailed())
        return false;
    engine.StartLevel(false, true);
    // The level of detail a started game takes from the settings' defaults.
    CRenderContext& context = *CGameView(engine).GetRenderContext();
    context.m_LodLevel = kSettingsLodMinLevel;
    context.m_LodDistance = kSettingsLodThreshold;
    // The whole map shown: no fog of war in a picture test.
    engine.GetHandleManager()->GetFog().SetDebugShowMode(0);
    SetRealTimeAnimation(false);
    SetAnimationClock(0);
    return true;
}

// The frame as the program's frame step draws it.
void DrawFrame(CGameEngine& engine, CRenderDevice& device)
{
    engine.FrameUpdate(0);
    RunGameShadowPasses(engine, device, kShadowQuality, true);
    device.GetD3DDevice()->BeginScene();
    device.Clear(0xFF000000u, 1.0f);
    CGameView::Render(engine, device);
    device.GetD3DDevice()->EndScene();
    device.Present();
}

// One group order for all foot soldiers of the walking player, run the way a player's command
// runs; the soldiers ordered.
std::vector<CHandle*> OrderFootSoldiersToTheFord(CGameEngine& engine)
{
    CHandleManager& hm = *engine.GetHandleManager();
    std::vector<CHandle*> soldiers;
    for (HID hid = hm.GetFirstHIDOfList(kWalkingPlayer); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* handle = hm.GetHandle(hid, false))
            if (handle->GetTypeGUID() == kFootSoldier)
                soldiers.push_back(handle);
    CGroupCommandMsg order;
    order.Create(int32_t(soldiers.size()), (kWalkTargetX << kCellShift) + (1 << (kCellShift - 1)),
                 (kWalkTargetZ << kCellShift) + (1 << (kCellShift - 1)), 0, 0, DIRECTION_NONE, 0, 0);
    for (CHandle* soldier : soldiers)
        order.AddUnit(soldier->GetHID());
    EXPECT_TRUE(hm.Commands().ExecuteCommand(*order.GetBlock(), true, true));
    return soldiers;
}

// Each foot soldier of the walking player meets an enemy soldier two cells east of it and is
// ordered to strike it; the pairs (own, enemy).
std::vector<std::pair<CHandle*, CHandle*>> SetFootSoldiersOnEnemies(CGameEngine& engine)
{
    CHandleManager& hm = *engine.GetHandleManager();
    std::vector<CHandle*> soldiers;
    for (HID hid = hm.GetFirstHIDOfList(kWalkingPlayer); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* handle = hm.GetHandle(hid, false))
            if (handle->GetTypeGUID() == kFootSoldier)
                soldiers.push_back(handle);
    std::vector<std::pair<CHandle*, CHandle*>> pairs;
    for (CHandle* soldier : soldiers) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION;
        request.guid = kFootSoldier;
        request.handleList = kEnemyPlayer;
        request.color = kEnemyPlayer;
        // Positions are in cells, a request's in world units.
        request.position = Vector3((FixedToFloat(soldier->GetPosX()) + kEnemyCellsEast) * kCellWorld, 0.0f,
                                   FixedToFloat(soldier->GetPosZ()) * kCellWorld);
        CHandle* enemy = hm.CreateHandle(request, "");
        if (!enemy)
            continue;
        soldier->IssueOrder(COrder(CMessageBlock(PMSG_ATTACK, {enemy->GetHID(), 0})));
        pairs.emplace_back(soldier, enemy);
    }
    return pairs;
}

std::string Reference(const std::string& name)
{
    return std::string(KORVANTH_TEST_DATA) + "/render/" + name;
}

void CompareText(const std::string& text, const std::string& name)
{
    const std::string path = Reference(name);
    if (refpic::UpdateReferences()) {
        std::ofstream(path) << text;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing reference " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
}

void ComparePicture(const refpic::Picture& p, const std::string& name)
{
    const std::string path = Reference(name);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/" + name, p);
    if (refpic::UpdateReferences()) {
        refpic::WritePpm(path, p);
        return;
    }
    refpic::Picture reference;
    ASSERT_TRUE(refpic::ReadPpm(path, reference)) << "missing reference " << path;
    ASSERT_EQ(reference.argb.size(), p.argb.size());
    int differing = 0;
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (!refpic::Near(p.argb[i], reference.argb[i], 8))
            ++differing;
    EXPECT_LE(differing, int(p.argb.size() / 100)) << differing << " pixels differ";
}

// "TerrainQuality" below 2 draws the layered ground; a terrain that holds a level keeps the
// quality it was loaded with.
TEST(DemoLevelNull, TerrainQualityIsTakenBeforeTheLevelOnly)
{
    const struct {
        int32_t quality;
        bool layered;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quality);
        CGameEngine engine;
        engine.SetDrawingQuality(c.quality, kShadowQuality);
        EXPECT_EQ(engine.GetGround()->IsLayered(), c.layered);
        EXPECT_EQ(engine.IsTerrainLayered(), c.layered);
    }
    SetMessageBoxesSuppressed(true);
    GameFolder folder("demo_level_quality");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(StartDemoLevel(engine, nullptr));
    const CTerrain* loaded = CGameView(engine).GetTerrain();
    engine.SetDrawingQuality(2, kShadowQuality);
    EXPECT_EQ(CGameView(engine).GetTerrain(), loaded);
    EXPECT_TRUE(CGameView(engine).GetTerrain()->IsLayered());
    EXPECT_TRUE(CGameView(engine).GetTerrain()->HasGrid());
}

TEST(DemoLevelNull, CallLogOfTheFirstFrameIsStable)
{
    SetMessageBoxesSuppressed(true);
    GameFolder folder("demo_level_null");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    NullGfxConfig config;
    config.displayMode = GfxDisplayMode{kWidth, kHeight, 60, D3DFMT_X8R8G8B8};
    CRenderDevice device(std::make_unique<CNullGfxSystem>(config));
    ASSERT_TRUE(device.Init(nullptr, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, true, 1));
    Configure(device);
    std::string text;
    {
        CGameEngine engine;
        ASSERT_TRUE(StartDemoLevel(engine, &device));
        // The game starts where the level's camera block puts the camera.
        const auto start = engine.GetCameras().find("start");
        ASSERT_NE(start, engine.GetCameras().end());
        EXPECT_EQ(engine.GetCamera()->GetEye(), start->second.m_From);
        EXPECT_EQ(engine.GetCamera()->GetLookAt(), start->second.m_At);
        auto* base = dynamic_cast<CGfxDeviceBase*>(device.GetD3DDevice());
        ASSERT_NE(base, nullptr);
        base->ClearLog();
        DrawFrame(engine, device);
        for (const std::string& line : base->GetLog())
            text += line + "\n";
    }
    EXPECT_NE(text.find("DrawIndexedPrimitive"), std::string::npos) << "terrain chunks";
    CompareText(text, "demo_level_null_calls.txt");
}

// The first object of a type on the demo level, in any list.
CHandle* FirstOfType(CGameEngine& engine, GUID guid)
{
    CHandleManager& hm = *engine.GetHandleManager();
    for (int32_t list = 0; list <= kLastHandleList; ++list)
        for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
            if (CHandle* handle = hm.GetHandle(hid, false); handle && handle->GetTypeGUID() == guid)
                return handle;
    return nullptr;
}

// From afar the cheaper stage of the demo's trees and buildings is drawn (trees are no shared
// models: they carry their stage too); a house walled in stone by its upgrade stays stone on
// either stage.
TEST(DemoLevelNull, TreesAndTheStoneHouseTakeTheirDistantStageAndKeepTheirLook)
{
    SetMessageBoxesSuppressed(true);
    GameFolder folder("demo_level_detail");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(StartDemoLevel(engine, nullptr));
    CHandle* tree = FirstOfType(engine, kOak);
    CHandle* house = FirstOfType(engine, kHouse);
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(house, nullptr);
    auto* upgrade = dynamic_cast<CPropertyTextureUpgrade*>(house->GetProperty(PROPERTY_TEXTURE_UPGRADE));
    ASSERT_NE(upgrade, nullptr);
    upgrade->ApplyUpgrades({kStoneUpgrade});
    ASSERT_EQ(upgrade->GetVariant(), kStoneVariant);

    CRenderContext& context = *CGameView(engine).GetRenderContext();
    context.m_LodLevel = 0;
    context.m_LodDistance = kLodDistance;
    Matrix4 view;
    Mat4Identity(view);
    struct Stage {
        float cameraDistance;
        int32_t lod;
    } stages[] = {{kLodDistance * 4.0f, 1}, {kLodDistance / 4.0f, 0}, {kLodDistance * 4.0f, 1}};
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.cameraDistance);
        for (const auto& [handle, model] : {std::pair{tree, "baum.qmo"}, std::pair{house, "huette.qmo"}}) {
            SCOPED_TRACE(model);
            auto* mesh = dynamic_cast<CMeshHandle*>(handle->GetRenderHandle());
            ASSERT_NE(mesh, nullptr);
            const Matrix4 world = handle->GetWorldMatrix();
            const Vector3 at(world.m[3][0], world.m[3][1], world.m[3][2]);
            context.SetCamera(Vector3(at.x, at.y + stage.cameraDistance, at.z), at, view);
            mesh->UpdateLevelOfDetail();
            EXPECT_EQ(mesh->GetCurrentLod(), stage.lod);
            const std::string expected = stage.lod ? std::string("lod_") + model : std::string(model);
            const std::string& drawn = mesh->GetMeshFilename();
            EXPECT_EQ(drawn.substr(drawn.size() - std::min(drawn.size(), expected.size())), expected);
        }
        auto* houseMesh = dynamic_cast<CMeshHandle*>(house->GetRenderHandle());
        ASSERT_NE(houseMesh->GetMainMesh(), nullptr);
        EXPECT_EQ(houseMesh->GetMainMesh()->GetTextureVariant(), kStoneVariant);
        EXPECT_EQ(houseMesh->GetMainMesh()->GetTextureVariants(), std::vector<int32_t>{kStoneVariant});
    }
}

// The object's frame step picks the stage each frame by the camera's distance: with the
// threshold between the nearer and the farther objects of the start view, the nearer draw
// their near model and the farther their "lod_" one; the camera lifted far above the view turns
// them all distant, and set down again near. The render handle follows the object's placement.
TEST(DemoLevelNull, EachFrameTheCameraDistanceChoosesAnObjectsStage)
{
    SetMessageBoxesSuppressed(true);
    GameFolder folder("demo_level_frame_detail");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(StartDemoLevel(engine, nullptr));
    CHandleManager& hm = *engine.GetHandleManager();
    CRenderContext& context = *CGameView(engine).GetRenderContext();
    context.m_LodLevel = 0;
    Matrix4 view;
    Mat4Identity(view);
    const Vector3 eye = engine.GetCamera()->GetEye();
    const Vector3 at = engine.GetCamera()->GetLookAt();
    auto distance = [](const CHandle& handle, const Vector3& from) {
        const Matrix4& world = handle.GetWorldMatrix();
        const float dx = world.m[3][0] - from.x, dy = world.m[3][1] - from.y, dz = world.m[3][2] - from.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    // Objects with two stages within a few thousand units of the start camera.
    std::vector<std::pair<CHandle*, float>> staged;
    for (int32_t list = 0; list <= kLastHandleList; ++list)
        for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid)) {
            CHandle* handle = hm.GetHandle(hid, false);
            auto* mesh = handle ? dynamic_cast<CMeshHandle*>(handle->GetRenderHandle()) : nullptr;
            if (mesh && !mesh->GetLodLevels()[1].empty() && distance(*handle, eye) < kStartViewReach)
                staged.emplace_back(handle, distance(*handle, eye));
        }
    ASSERT_GE(staged.size(), 4u);
    std::sort(staged.begin(), staged.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    const size_t half = staged.size() / 2;
    // Halfway between two neighbours, so that no object stands on the threshold.
    context.m_LodDistance = int32_t((staged[half - 1].second + staged[half].second) / 2.0f);
    ASSERT_LT(float(context.m_LodDistance), staged[half].second);
    ASSERT_GT(float(context.m_LodDistance), staged[half - 1].second);

    const struct {
        const char* name;
        Vector3 eye;
        bool split;  // the nearer objects near, the farther distant
        int32_t lod; // otherwise every object's stage
    } frames[] = {{"start view", eye, true, 0},
                  {"lifted far above", Vector3(at.x, at.y + kFarAbove, at.z), false, 1},
                  {"start view again", eye, true, 0}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.name);
        context.SetCamera(frame.eye, at, view);
        engine.FrameUpdate(0);
        for (size_t i = 0; i < staged.size(); ++i) {
            CHandle& handle = *staged[i].first;
            SCOPED_TRACE(staged[i].second);
            auto* mesh = dynamic_cast<CMeshHandle*>(handle.GetRenderHandle());
            const int32_t lod = frame.split ? (i < half ? 0 : 1) : frame.lod;
            EXPECT_EQ(mesh->GetCurrentLod(), lod);
            const std::string& drawn = mesh->GetMeshFilename();
            EXPECT_EQ(drawn, mesh->GetLodLevels()[size_t(lod)]);
            const Matrix4 world = mesh->GetWorldMatrix();
            EXPECT_EQ(std::memcmp(&world, &handle.GetWorldMatrix(), sizeof world), 0) << "placement";
        }
    }
}

// A cut scene draws every model near, whatever the distance, unless the quality settings hold
// the distant stage; when it ends the game's level of detail comes back.
TEST(DemoLevelNull, TheCinemaScopeDrawsModelsNearAndGivesTheLevelOfDetailBack)
{
    SetMessageBoxesSuppressed(true);
    GameFolder folder("demo_level_cinema_detail");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(StartDemoLevel(engine, nullptr));
    CRenderContext& context = *CGameView(engine).GetRenderContext();
    const struct {
        const char* name;
        bool fixed;
        int32_t level;
        int32_t duringLevel;
    } rows[] = {{"the settings' lowest level 1", false, 1, 0},
                {"the settings' lowest level 0", false, 0, 0},
                {"high texture quality holds the distant stage", true, 1, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        context.m_LodLevelFixed = row.fixed;
        context.m_LodLevel = row.level;
        context.m_LodDistance = kLodDistance;
        engine.SetCinemaScope(true);
        EXPECT_EQ(context.m_LodLevel, row.duringLevel);
        EXPECT_EQ(context.m_LodDistance, 1000000);
        engine.SetCinemaScope(true);  // no change: nothing saved over
        engine.SetCinemaScope(false);
        EXPECT_EQ(context.m_LodLevel, row.level);
        EXPECT_EQ(context.m_LodDistance, kLodDistance);
    }
}

class DemoLevelPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Window.Create("Korvanth", kWidth, kHeight, false))
            GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1));
        Configure(*m_Device);
    }
    void TearDown() override
    {
        m_Device.reset();
        m_Window.Destroy();
    }
    refpic::Picture Read()
    {
        refpic::Picture p;
        EXPECT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        return p;
    }
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
};

KORVANTH_GL_SUITE(DemoLevelPicture);
TEST_F(DemoLevelPicture, AtTheStartAndAfter200Steps)
{
    GameFolder folder("demo_level_gl");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    {
        CGameEngine engine;
        ASSERT_TRUE(StartDemoLevel(engine, m_Device.get()));
        DrawFrame(engine, *m_Device);
        const refpic::Picture start = Read();
        // Whatever the reference says: the level is on screen, not the clear colour.
        int black = 0;
        for (uint32_t c : start.argb)
            black += (c & 0xFFFFFFu) == 0 ? 1 : 0;
        EXPECT_LT(black, int(start.argb.size() / 4));
        ComparePicture(start, "demo_level_step0_gl.ppm");
        const std::vector<CHandle*> soldiers = OrderFootSoldiersToTheFord(engine);
        ASSERT_FALSE(soldiers.empty());
        std::vector<CPoint3D> before;
        for (CHandle* soldier : soldiers)
            before.push_back(soldier->GetPos());
        for (int i = 0; i < kSteps; ++i)
            engine.GameTick();
        int moved = 0;
        for (size_t i = 0; i < soldiers.size(); ++i)
            moved += soldiers[i]->GetPos().m_x != before[i].m_x || soldiers[i]->GetPos().m_z != before[i].m_z ? 1 : 0;
        EXPECT_EQ(moved, int(soldiers.size())) << "every ordered soldier walks";
        SetAnimationClock(uint32_t(kSteps * GAME_STEP_MS));
        DrawFrame(engine, *m_Device);
        ComparePicture(Read(), "demo_level_step200_gl.ppm");
    }
}

// The same view during a fight: soldiers in their attack and hit animations, the first blows
// struck.
TEST_F(DemoLevelPicture, DuringAFight)
{
    GameFolder folder("demo_level_fight_gl");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(StartDemoLevel(engine, m_Device.get()));
    CHandleManager& hm = *engine.GetHandleManager();
    const auto pairs = SetFootSoldiersOnEnemies(engine);
    ASSERT_FALSE(pairs.empty());
    std::vector<int32_t> full;
    std::vector<HID> enemies;
    for (const auto& pair : pairs) {
        full.push_back(pair.second->GetValues().GetCurrent(VALUE_HITPOINTS));
        enemies.push_back(pair.second->GetHID());
    }
    for (int i = 0; i < kFightSteps; ++i)
        engine.GameTick();
    int struck = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const CHandle* enemy = hm.GetHandle(enemies[i], false);
        struck += !enemy || enemy->GetValues().GetCurrent(VALUE_HITPOINTS) < full[i] ? 1 : 0;
    }
    EXPECT_GT(struck, 0) << "no blow landed in " << kFightSteps << " steps";
    SetAnimationClock(uint32_t(kFightSteps * GAME_STEP_MS));
    DrawFrame(engine, *m_Device);
    ComparePicture(Read(), "demo_level_fight_gl.ppm");
}

}  // namespace
