// The demo level with its effects, on OpenGL as a player sees it: a burning house with smoke,
// dust and footprints behind walking soldiers (on grass, none on rock), and the selection ring
// under a selected unit. The checks compare the frame with and without effects where the
// effects must show; the whole frame is compared with a reference too
// (KORVANTH_UPDATE_REFERENCES=1 writes it).
#include <gtest/gtest.h>

#include "app/GameFrameSteps.h"
#include "render/world/GameView.h"
#include "render/world/GameWorldView.h"
#include "app/RenderPasses.h"
#include "engine/ReferencePicture.h"
#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"
#include "engine/maths/MathsUtil.h"
#include "game/GameEngine.h"
#include "game/LevelTestSupport.h"
#include "input/KVTCamera.h"
#include "objects/FindToMsg.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "platform/MessageBox.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "render/effects/EffectParticle.h"
#include "render/effects/EffectWalkPresentation.h"
#include "render/effects/FootprintParticle.h"
#include "objects/ObjectEffects.h"
#include "render/effects/WorldEffects.h"
#include "render/terrain/Terrain.h"
#include "render/world/WorldRender.h"
#include "support/GameFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

// A namespace of its own: the picture tests of this folder share a unity build.
namespace effect_scene {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int32_t kPlayer = 0;
constexpr GUID kFootSoldier = 5101;
constexpr int32_t kCellShift = 12;
constexpr int32_t kTileSize = 128;

class EffectPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        if (!m_Window.Create("Korvanth", kWidth, kHeight, false))
            GTEST_SKIP() << "no display";
        m_Device = std::make_unique<CRenderDevice>(CreateOpenGLGraphicsSystem());
        ASSERT_TRUE(m_Device->Init(&m_Window, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, false, 1));
        m_Device->m_AspectFactor = float(kHeight) / float(kWidth);
        m_Device->m_NearPlane = 50.0f;
        m_Device->m_FarPlane = 40000.0f;
        CRenderPasses::Define(*m_Device, false);
        SeedEffectRand(12345);
        AttachEffectPresentation();
    }
    void TearDown() override
    {
        DetachEffectPresentation();
        m_Device.reset();
        m_Window.Destroy();
    }
    bool Start(CGameEngine& engine)
    {
        engine.SetCamera(std::make_unique<CKVTCamera>());
        engine.SetDrawingQuality(0, 0);
        AttachGameWorldView(engine, m_Device.get());
        bool opened = false;
        LoadWholeLevel(engine, "data/levels/multiplayer/riverford.lvl", &opened);
        if (!opened || engine.HasLevelFailed())
            return false;
        engine.StartLevel(false, true);
        engine.GetHandleManager()->GetFog().SetDebugShowMode(0);
        SetRealTimeAnimation(false);
        SetAnimationClock(0);
        return true;
    }
    refpic::Picture Frame(CGameEngine& engine, bool effects)
    {
        CWorldRender* world = CGameView(engine).GetWorldRender();
        if (effects)
            world->m_RenderMask |= RENDERMASK_EFFECTS;
        else
            world->m_RenderMask &= ~uint32_t(RENDERMASK_EFFECTS);
        engine.FrameUpdate(2 * GAME_STEP_MS);
        RunGameShadowPasses(engine, *m_Device, 0, true);
        m_Device->GetD3DDevice()->BeginScene();
        m_Device->Clear(0xFF000000u, 1.0f);
        CGameView::Render(engine, *m_Device);
        m_Device->GetD3DDevice()->EndScene();
        refpic::Picture p;
        EXPECT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        m_Device->Present();
        world->m_RenderMask |= RENDERMASK_EFFECTS;
        return p;
    }
    // Pixels that differ clearly within a box around a screen point.
    static int Differing(const refpic::Picture& a, const refpic::Picture& b, const Vector3& at, int half)
    {
        int n = 0;
        for (int y = std::max(0, int(at.y) - half); y < std::min(kHeight, int(at.y) + half); ++y)
            for (int x = std::max(0, int(at.x) - half); x < std::min(kWidth, int(at.x) + half); ++x)
                n += refpic::Near(a.At(x, y), b.At(x, y), 24) ? 0 : 1;
        return n;
    }
    Vector3 Screen(const Vector3& world)
    {
        Matrix4 identity;
        return m_Device->ProjectToScreen(world, Mat4Identity(identity));
    }
    // Against the reference (KORVANTH_UPDATE_REFERENCES=1 writes it); effects draw from their
    // own generator, seeded by the fixture, so the picture repeats.
    static void ComparePicture(const refpic::Picture& p, const std::string& name)
    {
        const std::string path = std::string(KORVANTH_TEST_DATA) + "/render/" + name;
        if (refpic::UpdateReferences()) {
            refpic::WritePpm(path, p);
            return;
        }
        refpic::Picture expected;
        ASSERT_TRUE(refpic::ReadPpm(path, expected)) << "missing reference " << path;
        ASSERT_EQ(expected.argb.size(), p.argb.size());
        int differing = 0;
        for (size_t i = 0; i < p.argb.size(); ++i)
            differing += refpic::Near(p.argb[i], expected.argb[i], 8) ? 0 : 1;
        EXPECT_LE(differing, int(p.argb.size() / 50)) << differing << " pixels differ in " << name;
    }
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
};

std::vector<CHandle*> FootSoldiers(CHandleManager& hm)
{
    std::vector<CHandle*> out;
    for (HID hid = hm.GetFirstHIDOfList(kPlayer); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* h = hm.GetHandle(hid, false))
            if (h->GetTypeGUID() == kFootSoldier)
                out.push_back(h);
    return out;
}

CHandle* FirstBuildingWithHitZones(CHandleManager& hm)
{
    for (HID hid = hm.GetFirstHIDOfList(kPlayer); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        if (CHandle* h = hm.GetHandle(hid, false))
            if (h->HasProperty(PROPERTY_BUILDING, true) && h->GetHitZoneCount() > 0)
                return h;
    return nullptr;
}

void Order(CHandleManager& hm, const std::vector<CHandle*>& units, int32_t x, int32_t z)
{
    CGroupCommandMsg order;
    order.Create(int32_t(units.size()), (x << kCellShift) + (1 << (kCellShift - 1)), (z << kCellShift) + (1 << (kCellShift - 1)),
                 0, 0, DIRECTION_NONE, 0, 0);
    for (CHandle* unit : units)
        order.AddUnit(unit->GetHID());
    EXPECT_TRUE(hm.Commands().ExecuteCommand(*order.GetBlock(), true, true));
}

KORVANTH_GL_SUITE(EffectPictures);
TEST_F(EffectPictures, BurningHouseWalkingDustFootprintsAndSelectionRing)
{
    GameFolder folder("effect_pictures_gl");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(Start(engine));
    CHandleManager& hm = *engine.GetHandleManager();
    CWorldEffects* effects = GetWorldEffects();
    ASSERT_NE(effects, nullptr);
    const std::vector<CHandle*> soldiers = FootSoldiers(hm);
    ASSERT_GE(soldiers.size(), 2u);
    CHandle* house = FirstBuildingWithHitZones(hm);
    ASSERT_NE(house, nullptr);

    // The soldiers walk towards the ford; the house burns.
    Order(hm, soldiers, 40, 66);
    house->SetFireStatus(60);
    uint32_t clock = 0;
    for (int step = 0; step < 80; ++step) {
        engine.GameTick();
        clock += GAME_STEP_MS;
        SetAnimationClock(clock);
        if (step % 2 == 1)
            Frame(engine, true);
    }
    // The soldier at the front of the group as the camera below will see it (least z): the
    // others walk close behind and would hide the ring under one further back.
    CHandle* front = soldiers[0];
    for (CHandle* soldier : soldiers)
        if (soldier->GetPosition().z < front->GetPosition().z)
            front = soldier;
    hm.GetSelection().SelectHandle(front, false);

    // Footprints on grass only: every one lies on ground that takes footprints (rock does not).
    int footprints = 0, steps = 0, chimneys = 0;
    for (size_t i = 0; i < effects->GetList().GetCount(); ++i) {
        CWorldEffect* e = effects->GetList().Get(i);
        if (e->GetType() == 12) {
            const Vector3& at = static_cast<CFootprintParticle*>(e)->GetMarkPosition(0);
            EXPECT_NE(engine.GetTextureFlagsAt(int32_t(at.x) / kTileSize, int32_t(at.z) / kTileSize) & 1, 0);
            ++footprints;
        }
        steps += e->GetType() == 9 ? 1 : 0;
        if (e->GetType() == 9) {
            const CEffect* effect = static_cast<CEffectParticle*>(e)->GetEffect();
            chimneys += effect && effect->GetTemplate()->m_Name == "data/effects/chimney_smoke.pef" ? 1 : 0;
        }
    }
    EXPECT_GT(footprints, 0);
    EXPECT_GT(steps, 0);
    // The demo models carry no dummies of the level's effect list.
    EXPECT_EQ(chimneys, 0);

    const refpic::Picture with = Frame(engine, true);
    // Fire at the hit zones, riding on the house.
    const std::vector<CEffectParticle*> fires = effects->GetFires(house->GetHID());
    ASSERT_FALSE(fires.empty());
    EXPECT_NE(fires[0], nullptr);
    const refpic::Picture without = Frame(engine, false);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/effects_fire_gl.ppm", with);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/effects_fire_off_gl.ppm", without);
    // Flames and smoke above the house.
    const Vector3 zone = house->GetHitZoneWorldPos(0);
    const Vector3 above = Screen(Vector3(zone.x, zone.y + 150.0f, zone.z));
    EXPECT_GT(Differing(with, without, above, 12), 30);
    ComparePicture(with, "effects_fire_gl.ppm");

    // Close to the walkers: dust where their feet land, prints on the grass, and the ring under
    // the selected soldier (drawn with the object markers): compare with the soldier unselected.
    const Vector3 feet = front->GetPosition();
    engine.GetCamera()->SetView(Vector3(feet.x - 200.0f, feet.y + 550.0f, feet.z - 650.0f), feet);
    engine.OnCameraChanged();
    // The named effects other code plays by name and position: a hit spark, an arrow's trail.
    ASSERT_NE(effects->PlaceEffect(EFFECT_HIT_SPARK, Vector3(feet.x + 120.0f, feet.y + 90.0f, feet.z)), nullptr);
    ASSERT_NE(effects->PlaceEffect(EFFECT_STEP_DUST, Vector3(feet.x - 60.0f, feet.y + 90.0f, feet.z)), nullptr);
    CEffectParticle* trail = effects->PlaceEffect(EFFECT_ARROW_TRAIL, Vector3(feet.x - 200.0f, feet.y + 120.0f, feet.z + 100.0f));
    ASSERT_NE(trail, nullptr);
    for (int i = 0; i < 3; ++i) {
        clock += 100;
        SetAnimationClock(clock);
        trail->SetPositionVector(Vector3(feet.x - 200.0f + 60.0f * float(i), feet.y + 120.0f, feet.z + 100.0f));
        Frame(engine, true);
    }
    const refpic::Picture walk = Frame(engine, true);
    hm.GetSelection().ClearSelection();
    const refpic::Picture unselected = Frame(engine, true);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/effects_walk_unselected_gl.ppm", unselected);
    EXPECT_GT(Differing(walk, unselected, Screen(feet), 30), 20);
    ComparePicture(walk, "effects_walk_gl.ppm");
}

// The building code calls for the collapse dust by the object; it rises at every hit zone, once.
TEST_F(EffectPictures, CollapseDustRisesAtTheHitZones)
{
    GameFolder folder("effect_collapse_gl");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    CGameEngine engine;
    ASSERT_TRUE(Start(engine));
    CHandleManager& hm = *engine.GetHandleManager();
    CWorldEffects* effects = GetWorldEffects();
    ASSERT_NE(effects, nullptr);
    ASSERT_EQ(GetObjectEffects(), effects);
    CHandle* house = FirstBuildingWithHitZones(hm);
    ASSERT_NE(house, nullptr);
    // The effects' clock runs on from where it stands (an earlier test may have moved it).
    uint32_t clock = 1000000;
    SetAnimationClock(clock);
    Frame(engine, true);

    // A fallen soldier raises no cloud: it has no hit zones and is no building (a cloud at each
    // dead soldier's feet covered a whole fight).
    const std::vector<CHandle*> soldiers = FootSoldiers(hm);
    ASSERT_FALSE(soldiers.empty());
    GetObjectEffects()->StartCollapseDust(soldiers.front()->GetHID());
    EXPECT_TRUE(effects->GetCollapseDust(soldiers.front()->GetHID()).empty());

    GetObjectEffects()->StartCollapseDust(house->GetHID());
    GetObjectEffects()->StartCollapseDust(house->GetHID());
    const std::vector<CEffectParticle*> dust = effects->GetCollapseDust(house->GetHID());
    ASSERT_EQ(int32_t(dust.size()), house->GetHitZoneCount());
    for (CEffectParticle* cloud : dust) {
        ASSERT_NE(cloud, nullptr);
        ASSERT_NE(cloud->GetEffect(), nullptr);
        EXPECT_EQ(cloud->GetEffect()->GetTemplate()->m_Name, EFFECT_COLLAPSE_DUST);
    }
    std::vector<Vector3> where;
    for (CEffectParticle* cloud : dust)
        where.push_back(cloud->GetPosition());
    for (int i = 0; i < 8; ++i) {
        clock += 2 * GAME_STEP_MS;
        SetAnimationClock(clock);
        Frame(engine, true);
    }
    EXPECT_EQ(effects->GetCollapseDust(house->GetHID()).size(), dust.size()) << "still running";
    // The collapsing house sinks into the ground; its cloud stays where it stood. (Its drawn
    // position only, and it is put back for the picture.)
    const Vector3 stood = house->GetPosition();
    house->StorePosition({stood.x, stood.y - 800.0f, stood.z});
    Frame(engine, true);
    house->StorePosition({stood.x, stood.y - 800.0f + 800.0f, stood.z});
    for (size_t i = 0; i < dust.size(); ++i)
        EXPECT_FLOAT_EQ(dust[i]->GetPosition().y, where[i].y) << i;
    const refpic::Picture with = Frame(engine, true);
    const refpic::Picture without = Frame(engine, false);
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/effects_collapse_gl.ppm", with);
    // The cloud hides most of the house up to its roof.
    const Vector3 at = house->GetPosition();
    EXPECT_GT(Differing(with, without, Screen(Vector3(at.x, at.y + 150.0f, at.z)), 30), 2000);
    ComparePicture(with, "effects_collapse_gl.ppm");
}

}  // namespace
}  // namespace effect_scene
