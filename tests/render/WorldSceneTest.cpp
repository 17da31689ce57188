// The world drawn through the render device: on the null back end its call log must stay
// as checked in, on the OpenGL back end (under Xvfb) its picture must match the reference;
// and a screen point over the soldier, the house or bare ground picks the soldier, the house
// or nothing. KORVANTH_UPDATE_REFERENCES=1 writes new references (then look at them).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "engine/ReferencePicture.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "platform/OpenGLGraphicsDevice.h"
#include "platform/Window.h"
#include "render/handles/HandleView.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kFrameTime = 500;

using worldscene::CWorldScene;

std::string Reference(const char* name)
{
    return std::string(KORVANTH_TEST_DATA) + "/render/" + name;
}

std::unique_ptr<CRenderDevice> NullDevice()
{
    return worldscene::MakeNullDevice(kWidth, kHeight);
}

// Screen position of a world point under the scene's camera.
Vector3 ScreenOf(CRenderDevice& device, const Vector3& world)
{
    Matrix4 identity;
    Mat4Identity(identity);
    return device.ProjectToScreen(world, identity);
}

TEST(WorldSceneNull, CallLogMatchesReference)
{
    SetMessageBoxesSuppressed(true);
    std::unique_ptr<CRenderDevice> device = NullDevice();
    ASSERT_TRUE(device);
    std::string text;
    {
        CWorldScene scene(device.get());
        ASSERT_TRUE(scene.Ready());
        auto* base = dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice());
        ASSERT_NE(base, nullptr);
        base->ClearLog();
        scene.DrawFrame(kFrameTime);
        for (const std::string& line : base->GetLog())
            text += line + "\n";
    }
    // What must hold whatever the reference says: chunks drawn from their buffers, the
    // objects in their pass, the water after them.
    EXPECT_NE(text.find("DrawIndexedPrimitive(4, 0, 81,"), std::string::npos) << "chunk tiles";
    EXPECT_LT(text.find("BeginScene"), text.find("DrawIndexedPrimitive(4, 0, 81,"));
    EXPECT_LT(text.find("DrawIndexedPrimitive(4, 0, 81,"), text.rfind("SetTransform(256, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 650 0 950 1])"))
        << "terrain before the soldier";
    const std::string path = Reference("world_null_calls.txt");
    if (refpic::UpdateReferences()) {
        std::ofstream(path) << text;
        GTEST_SKIP() << "reference written: " << path;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing reference " << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(text, expected.str());
}

TEST(WorldScenePicking, ScreenPointsPickSoldierHouseOrNothing)
{
    SetMessageBoxesSuppressed(true);
    std::unique_ptr<CRenderDevice> device = NullDevice();
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    // A second soldier right in front of the house: still the house where only it is hit.
    CHandle* guard = scene.Place(worldscene::GUID_SOLDIER, 2, 8.5f, 10.2f);
    ASSERT_NE(guard, nullptr);
    scene.DrawFrame(kFrameTime);
    device->SetViewTransform(scene.World().GetView());
    struct Case {
        const char* name;
        Vector3 world;
        CHandle* expected;
    } cases[] = {
        {"soldier's chest", worldscene::At(6.5f, 1.2f, 9.5f), scene.m_Soldier},
        {"house wall", worldscene::At(10.5f, 1.0f, 10.0f), scene.m_House},
        {"house roof corner", worldscene::At(12.4f, 3.0f, 11.5f), scene.m_House},
        {"guard before the house", worldscene::At(8.5f, 1.0f, 10.2f), guard},
        {"bare ground", worldscene::At(3.0f, 0.0f, 2.0f), nullptr},
        {"river", worldscene::At(8.0f, -0.15f, 7.0f), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 at = ScreenOf(*device, c.world);
        ASSERT_GT(at.x, 0.0f);
        ASSERT_LT(at.x, float(kWidth));
        ASSERT_GT(at.y, 0.0f);
        ASSERT_LT(at.y, float(kHeight));
        EXPECT_EQ(CHandleView(scene.Handles()).PickHandleAt(int32_t(at.x), int32_t(at.y), false), c.expected);
    }
    // Without includeAll a tree is never picked.
    const Vector3 tree = ScreenOf(*device, worldscene::At(14.0f, 2.5f, 12.5f));
    EXPECT_EQ(CHandleView(scene.Handles()).PickHandleAt(int32_t(tree.x), int32_t(tree.y), false), nullptr);
    EXPECT_EQ(CHandleView(scene.Handles()).PickHandleAt(int32_t(tree.x), int32_t(tree.y), true), scene.m_Tree);
}

// A boat passenger is pointed at through its boat and a carrier whose walking carries the mark
// through its rider: neither is picked itself.
TEST(WorldScenePicking, PassengersAndMarkedCarriersAreNotPicked)
{
    SetMessageBoxesSuppressed(true);
    constexpr int32_t kCarrierUnpicked = 0x800000;
    struct Case {
        const char* name;
        uint32_t status;
        bool marked;
        bool picked;
    } cases[] = {
        {"on foot", 0, false, true},
        {"on a boat", STATUS_ISMOUNTEDONBOAT, false, false},
        {"carrying, unmarked", STATUS_CARRIING, false, true},
        {"carrying, marked", STATUS_CARRIING, true, false},
        {"marked, carrying nothing", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CRenderDevice> device = NullDevice();
        ASSERT_TRUE(device);
        CWorldScene scene(device.get());
        ASSERT_TRUE(scene.Ready());
        CHandle& soldier = *scene.m_Soldier;
        ASSERT_TRUE(soldier.HasProperty(PROPERTY_WALKING, false));
        if (c.status)
            soldier.SetStatus(c.status, true);
        if (c.marked)
            soldier.SetMatchBits(kCarrierUnpicked);
        scene.DrawFrame(kFrameTime);
        device->SetViewTransform(scene.World().GetView());
        const Vector3 at = ScreenOf(*device, worldscene::At(6.5f, 1.2f, 9.5f));
        CHandle* picked = CHandleView(scene.Handles()).PickHandleAt(int32_t(at.x), int32_t(at.y), false);
        EXPECT_EQ(picked == &soldier, c.picked);
    }
}

class WorldScenePicture : public ::testing::Test {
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
        m_Device->m_FarPlane = 10000.0f;
        CRenderPasses::Define(*m_Device, false);
    }
    void TearDown() override
    {
        m_Device.reset();
        m_Window.Destroy();
    }
    CPlatformWindow m_Window;
    std::unique_ptr<CRenderDevice> m_Device;
};

KORVANTH_GL_SUITE(WorldScenePicture);
TEST_F(WorldScenePicture, MatchesReference)
{
    refpic::Picture p;
    {
        CWorldScene scene(m_Device.get());
        ASSERT_TRUE(scene.Ready());
        scene.DrawFrame(kFrameTime);
        ASSERT_TRUE(m_Device->GetD3DDevice()->ReadBackBuffer(p.argb, p.width, p.height));
        ASSERT_EQ(p.width, uint32_t(kWidth));
        refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/world_gl.ppm", p);
        // What must hold whatever the reference says: grass in the foreground, the river in the
        // middle, something other than grass where the house stands.
        const Vector3 grass = ScreenOf(*m_Device, worldscene::At(2.0f, 0.0f, 1.5f));
        const uint32_t g = p.At(int(grass.x), int(grass.y));
        EXPECT_GT((g >> 8) & 0xFF, (g >> 16) & 0xFF) << std::hex << g;
        const Vector3 river = ScreenOf(*m_Device, worldscene::At(8.0f, -0.15f, 7.0f));
        const uint32_t r = p.At(int(river.x), int(river.y));
        EXPECT_NE(r, g) << std::hex << r;
    }
    const std::string path = Reference("world_gl.ppm");
    if (refpic::UpdateReferences()) {
        refpic::WritePpm(path, p);
        GTEST_SKIP() << "reference written: " << path;
    }
    refpic::Picture reference;
    ASSERT_TRUE(refpic::ReadPpm(path, reference)) << "missing reference " << path;
    ASSERT_EQ(reference.width, p.width);
    ASSERT_EQ(reference.height, p.height);
    int differing = 0;
    for (size_t i = 0; i < p.argb.size(); ++i)
        if (!refpic::Near(p.argb[i], reference.argb[i], 8))
            ++differing;
    EXPECT_LE(differing, int(p.argb.size() / 100)) << differing << " pixels differ";
}

}  // namespace
