// The animated test model drawn through the OpenGL back end at three animation times (the
// last one in the middle of a cross-fade), compared with stored reference pictures.
// Needs a display (CI runs it under Xvfb); skips without one.
#include <cstdlib>
#include <fstream>

#include "3DObjectTestSupport.h"
#include "app/RenderPasses.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "ReferencePicture.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

// Window, device and reference pictures share this edge length. Check rejects a reference of
// another size, so changing it means writing every reference again.
constexpr int kSize = 192;

using refpic::ReadTga;
using refpic::WriteTga;

// The window and device are static, while the model and its instances belong to one test.
// MakeDevice replaces both statics each time a fixture is constructed, and the suite teardown
// releases the last pair.
class ObjectPictures : public ObjectFixture {
protected:
    // MakeDevice runs before the base is constructed, so the model manager gets its device, or
    // null, from the start.
    ObjectPictures() : ObjectFixture(MakeDevice()) {}

    // Null means that the window or the device failed. s_Device is then empty too, and SetUp turns
    // that into a skip.
    static CRenderDevice* MakeDevice()
    {
        SetMessageBoxesSuppressed(true);
        // The old device was initialised with the old window's pointer, so it has to go before
        // that window is replaced.
        s_Device.reset();
        s_Window = std::make_unique<CPlatformWindow>();
        if (!s_Window->Create("Objekttest", kSize, kSize, false))
            return nullptr;
        SetGraphicsBackend(EGfxBackend::OpenGL);
        s_Device = std::make_unique<CRenderDevice>();
        if (!s_Device->Init(s_Window.get(), 0, D3DDEVTYPE_HAL, kSize, kSize, false, false, false, 1)) {
            s_Device.reset();
            return nullptr;
        }
        return s_Device.get();
    }
    void SetUp() override
    {
        if (!s_Device)
            GTEST_SKIP() << "no display";
        ObjectFixture::SetUp();
        CRenderPasses::Define(*s_Device, false);
    }
    void TearDown() override
    {
        // The base clears the instances first, so none is left when the model they were made from
        // goes. GoogleTest calls this after a skip in SetUp as well, so it must cope with a null
        // model.
        ObjectFixture::TearDown();
        m_Model.reset();
    }
    static void TearDownTestSuite()
    {
        if (s_Device)
            s_Device->Shutdown();
        s_Device.reset();
        s_Window.reset();
    }

    // A failed ASSERT leaves only this helper, and the calling test goes on to its next picture.
    void Check(C3DObject& o, const std::string& name)
    {
        CRenderDevice& device = *s_Device;
        Matrix4 view, projection, world;
        // The view is centred on x = 1.5, half-way between the dummy at 0 and the box centre at 3.
        device.SetViewTransform(Mat4LookAt(view, Vector3(1.5f, 3.0f, -11.0f), Vector3(1.5f, 2.0f, 0), Vector3(0, 1, 0), 0.0f));
        device.SetProjectionTransform(Mat4PerspectiveFov(projection, 1.0f, 100.0f, 0.8f, 1.0f));
        device.SetDirectionalLight(0, 0.3f, 0.3f, 0.3f, 1, 0.8f, 0.8f, 0.8f, 1, 0, 0, 0, 1, 0.4f, -0.5f, 1.0f);
        device.GetD3DDevice()->LightEnable(0, true);
        device.Clear(0xFF203040u, 1.0f);
        ASSERT_EQ(device.GetD3DDevice()->BeginScene(), D3D_OK);
        ASSERT_TRUE(device.ApplyStateBlock("Objects"));
        device.SetWorldTransform(Mat4Identity(world));
        o.Update(1, false);  // processor skinning: no shader files needed
        o.SetEffectMaterialColor(0.9f, 0.5f, 0.1f);
        o.Render(1.0f, false);
        device.GetD3DDevice()->EndScene();

        std::vector<uint32_t> frame;
        uint32_t width = 0, height = 0;
        ASSERT_TRUE(device.GetD3DDevice()->ReadBackBuffer(frame, width, height));
        ASSERT_EQ(uint32_t(kSize), width);
        ASSERT_EQ(uint32_t(kSize), height);
        const std::string reference = std::string(KORVANTH_TEST_DATA) + "/objects3d/" + name + ".tga";
        const std::string actual = std::string(KORVANTH_BINARY_DIR) + "/objects3d_" + name + "_actual.tga";
        // Written before any comparison, so a failing run leaves its picture behind.
        WriteTga(actual, frame, kSize, kSize);
        // Being set is enough, whatever the value. The reference is then overwritten and read
        // straight back, so such a run compares the frame with itself.
        if (std::getenv("KORVANTH_WRITE_OBJECT_REFERENCE"))
            WriteTga(reference, frame, kSize, kSize);
        std::vector<uint32_t> expected;
        int rw = 0, rh = 0;
        ASSERT_TRUE(ReadTga(reference, expected, rw, rh)) << reference;
        ASSERT_EQ(kSize, rw);
        ASSERT_EQ(kSize, rh);
        // Rasterisers may differ by a shade along edges; shapes and colours may not.
        int64_t total = 0;
        int far = 0;
        // Shifts 0, 8 and 16 compare the three low bytes; the top byte is ignored.
        for (size_t i = 0; i < frame.size(); ++i)
            for (int shift = 0; shift < 24; shift += 8) {
                const int d = std::abs(int((frame[i] >> shift) & 255) - int((expected[i] >> shift) & 255));
                total += d;
                // Counts channels, not pixels: one pixel can add up to three.
                if (d > 64)
                    ++far;
            }
        // 192 * 192 * 3 gives 110592 channels, so the summed difference must stay below 165888.
        EXPECT_LT(double(total) / double(frame.size() * 3), 1.5) << "see " << actual;
        EXPECT_LT(far, 80) << "see " << actual;
    }

    static std::unique_ptr<CPlatformWindow> s_Window;
    static std::unique_ptr<CRenderDevice> s_Device;
};
std::unique_ptr<CPlatformWindow> ObjectPictures::s_Window;
std::unique_ptr<CRenderDevice> ObjectPictures::s_Device;

KORVANTH_GL_SUITE(ObjectPictures);
TEST_F(ObjectPictures, ArmAndBoxAtThreeTimesWithACrossFade)
{
    // Material 0 is the arm's. Under this name it takes the colour Check passes to
    // SetEffectMaterialColor, while the box keeps its own.
    m_Model->m_Materials[0].m_Name = "EF-MATERIAL";
    C3DObject& o = *NewObject();
    SetAnimationClock(1000);
    ASSERT_EQ(1000, o.StartAnimation(0, 128, false, 0));
    Check(o, "arm_0000");
    SetAnimationClock(1250);  // the middle key: the arm bent furthest, the box half risen
    Check(o, "arm_0250");
    SetAnimationClock(1400);
    // Slot 0 has run 400 of its 500 ms, so the box has risen by 1.6 of 2 when the turn starts.
    ASSERT_EQ(1400, o.StartAnimation(1, 128, true, 0));
    SetAnimationClock(1500);  // half-way from the risen box to the turning one
    Check(o, "arm_0500");
}

}  // namespace
