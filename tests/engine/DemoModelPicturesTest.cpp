// The demo set's models as a player sees them, drawn from the packed archive on the OpenGL
// back end: every figure in the middle frame of each of its animations (one sheet per figure,
// its animations in configuration order) and every still model (one sheet), compared with
// the reference pictures. KORVANTH_UPDATE_REFERENCES=1 writes new references.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/RenderPasses.h"
#include "engine/device/RenderDevice.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "engine/maths/KeyTrack.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "ReferencePicture.h"
#include "support/GameFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace {

// A figure's cell and a still's cell are both cut from one window of kStillCell x kCellHeight (80
// x 96) pixels. The window must be at least as wide and as high as either kind of cell, or the
// crop offsets in DrawInto turn negative.
constexpr int kCellWidth = 64;
constexpr int kCellHeight = 96;
constexpr int kStillCell = 80;
constexpr int kStillColumns = 6;
// The alpha byte has to stay FF, because the coverage count compares this value with pixels whose
// alpha is forced to FF.
constexpr uint32_t kBackground = 0xFF506070u;
constexpr int kStartMs = 1000;

const char* const kFigures[] = {"arbeiter", "soldat", "bogenschuetze", "hirsch"};
// The position in this list fixes a model's cell in the sheet: index 7 lands in column 1 of row 1.
// A name inserted in the middle moves all later cells, so the reference must be written again.
const char* const kStills[] = {
    "burg",         "burg_geruest",   "burg_ruine",   "huette",         "huette_geruest", "huette_ruine",
    "kaserne",      "kaserne_geruest", "kaserne_ruine", "mauer",         "fahne",          "pfeil",
    "baum",         "baum_gefaellt",  "baum_stumpf",  "tanne",          "tanne_gefaellt", "tanne_stumpf",
    "gold",         "gold_2",         "gold_3",       "fels",           "fels_klein",     "ufer_schilf",
    "ufer_steine",  "burg_feuer",     "huette_feuer", "kaserne_feuer",
};

std::string ModelPath(const std::string& name) { return "data/q3d/demo/" + name + ".qmo"; }

// The window and device are shared by the whole suite, while the game folder and model manager are
// made anew for each test.
class DemoModelPictures : public ::testing::Test {
protected:
    // A failure here fails no test: s_Device stays or becomes null, and SetUp takes that as the
    // sign to skip.
    static void SetUpTestSuite()
    {
        SetMessageBoxesSuppressed(true);
        s_Window = std::make_unique<CPlatformWindow>();
        if (!s_Window->Create("Modelle", kStillCell, kCellHeight, false))
            return;
        SetGraphicsBackend(EGfxBackend::OpenGL);
        s_Device = std::make_unique<CRenderDevice>();
        if (!s_Device->Init(s_Window.get(), 0, D3DDEVTYPE_HAL, kStillCell, kCellHeight, false, false, false, 1))
            s_Device.reset();
        else
            CRenderPasses::Define(*s_Device, false);
    }
    static void TearDownTestSuite()
    {
        // The device is shut down and released before the window, whose pointer it was given in
        // Init. It is null here when set-up failed.
        if (s_Device)
            s_Device->Shutdown();
        s_Device.reset();
        s_Window.reset();
    }
    void SetUp() override
    {
        // After a skip googletest still calls TearDown, which therefore has to cope with a folder
        // and manager that were never made.
        if (!s_Device)
            GTEST_SKIP() << "no display";
        m_Folder = std::make_unique<GameFolder>("demo_model_pictures", false);
        ASSERT_TRUE(m_Folder->HasArchive()) << "the demo_data target was not built";
        m_Manager = std::make_unique<CModelManager>(s_Device.get());
        // With real time off, the pose depends on SetAnimationClock alone, so each run draws the
        // same frame. TearDown switches it back on for the tests that follow.
        SetRealTimeAnimation(false);
    }
    void TearDown() override
    {
        // The manager goes before the folder that its models came from. The objects are locals of
        // the test bodies and are already gone by now.
        m_Manager.reset();
        m_Folder.reset();
        SetRealTimeAnimation(true);
    }

    // Draws the object with the camera at eye looking at `at` and pastes the window's
    // top-left w x h pixels into the sheet at (x, y).
    void DrawInto(C3DObject& object, const Vector3& eye, const Vector3& at, int w, int h, refpic::Picture& sheet, int x,
                  int y)
    {
        // A failed ASSERT leaves only this function, not the calling loop. The cell then keeps its
        // background colour and the caller goes on to the next one.
        CRenderDevice& device = *s_Device;
        Matrix4 view, projection, world;
        device.SetViewTransform(Mat4LookAt(view, eye, at, Vector3(0, 1, 0), 0.0f));
        // The aspect is height over width of the whole window (96 / 80 = 1.2), not of the cell, so
        // cropping to a narrower or lower cell does not distort the model.
        device.SetProjectionTransform(Mat4PerspectiveFov(projection, 10.0f, 20000.0f, 0.6f, float(kCellHeight) / float(kStillCell)));
        device.SetDirectionalLight(0, 0.36f, 0.36f, 0.4f, 1, 0.68f, 0.66f, 0.6f, 1, 0, 0, 0, 1, 0.45f, -0.7f, -0.55f);
        device.GetD3DDevice()->LightEnable(0, true);
        device.Clear(kBackground, 1.0f);
        ASSERT_EQ(device.GetD3DDevice()->BeginScene(), D3D_OK);
        ASSERT_TRUE(device.ApplyStateBlock("Objects"));
        // With an identity world matrix the model stays in its own coordinates, which is why
        // callers can derive eye and target straight from its bounds.
        device.SetWorldTransform(Mat4Identity(world));
        // Update has to come before Render, as it brings the pose to the animation clock the
        // caller has set.
        object.Update(1, false);
        object.Render(1.0f, false);
        device.GetD3DDevice()->EndScene();
        std::vector<uint32_t> frame;
        uint32_t fw = 0, fh = 0;
        // The size is checked before any pixel is copied, since the indices below rely on it.
        ASSERT_TRUE(device.GetD3DDevice()->ReadBackBuffer(frame, fw, fh));
        ASSERT_EQ(uint32_t(kStillCell), fw);
        ASSERT_EQ(uint32_t(kCellHeight), fh);
        // The still cells are square: the middle of the window.
        const int top = (int(fh) - h) / 2, left = (int(fw) - w) / 2;
        // A 64 x 96 figure cell starts at left 8, top 0, and an 80 x 80 still cell at left 0, top
        // 8. Alpha is forced to FF so that whatever the back buffer holds there cannot count as a
        // difference. The sheet is not bounds-checked: the caller must have sized it for the cell.
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col)
                sheet.argb[size_t(y + row) * sheet.width + size_t(x + col)] =
                    frame[size_t(top + row) * fw + size_t(left + col)] | 0xFF000000u;
    }

    // The drawn picture goes to the build folder first, so it can be looked at even when the
    // reference is missing or differs.
    void Compare(const refpic::Picture& p, const std::string& name)
    {
        const std::string path = std::string(KORVANTH_TEST_DATA) + "/models/demo/" + name + ".ppm";
        refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/demo_model_" + name + ".ppm", p);
        // In update mode the picture becomes the reference and nothing is compared.
        if (refpic::UpdateReferences()) {
            refpic::WritePpm(path, p);
            return;
        }
        refpic::Picture reference;
        ASSERT_TRUE(refpic::ReadPpm(path, reference)) << "missing reference " << path;
        // Equal sizes let one index address the same pixel in both pictures. A figure that gains
        // an animation gets a sheet 64 pixels wider and stops here until its reference is
        // rewritten.
        ASSERT_EQ(reference.width, p.width);
        ASSERT_EQ(reference.height, p.height);
        int differing = 0;
        for (size_t i = 0; i < p.argb.size(); ++i)
            if (!refpic::Near(p.argb[i], reference.argb[i], 8))
                ++differing;
        // One percent of the whole sheet may differ, not of each cell: for the 480 x 400 sheet of
        // stills that is 1920 pixels.
        EXPECT_LE(differing, int(p.argb.size() / 100)) << name << ": " << differing << " pixels differ";
    }

    static std::unique_ptr<CPlatformWindow> s_Window;
    static std::unique_ptr<CRenderDevice> s_Device;
    std::unique_ptr<GameFolder> m_Folder;
    std::unique_ptr<CModelManager> m_Manager;
};
std::unique_ptr<CPlatformWindow> DemoModelPictures::s_Window;
std::unique_ptr<CRenderDevice> DemoModelPictures::s_Device;

KORVANTH_GL_SUITE(DemoModelPictures);
TEST_F(DemoModelPictures, EveryFigureInTheMiddleOfEachAnimation)
{
    for (const char* name : kFigures) {
        SCOPED_TRACE(name);
        std::unique_ptr<C3DObject> object(m_Manager->CreateObject(ModelPath(name), 0, 1));
        ASSERT_NE(object, nullptr);
        const CModel& model = *object->GetModel();
        ASSERT_EQ(0, object->LoadAllAnimations());
        const int32_t count = model.GetAnimationCount();
        ASSERT_GE(count, 6) << "walk, run, attack, hit, death and idle at least";
        refpic::Picture sheet;
        sheet.width = uint32_t(kCellWidth * count);
        sheet.height = kCellHeight;
        sheet.argb.assign(size_t(sheet.width) * sheet.height, kBackground);
        // Humans are seen from the front, the deer from its side.
        const bool deer = std::string(name) == "hirsch";
        const Vector3 eye = deer ? Vector3(470, 170, 170) : Vector3(160, 150, 440);
        const Vector3 at(0, 95, 0);
        for (int32_t slot = 0; slot < count; ++slot) {
            const AnimationResource* animation = model.GetAnimation(slot);
            ASSERT_NE(animation, nullptr);
            // Both values are divisors in the calculation of the middle below, so neither may be
            // zero.
            ASSERT_GT(animation->m_TicksPerFrame, 0u);
            ASSERT_GT(animation->m_FramesPerSecond, 0);
            // Ticks per frame times frames per second gives ticks per second. With 160 and 30 that
            // is 4800, so a length of 4800 ticks lasts 1000 ms and its middle is at 500. The
            // 64-bit product keeps length * 1000 from overflowing.
            const int middleMs =
                int(uint64_t(animation->GetLength()) * 1000 / (uint64_t(animation->m_TicksPerFrame) * uint64_t(animation->m_FramesPerSecond)) / 2);
            // The clock is set back for every animation, so each one starts at the same time and
            // middleMs counts from its own beginning.
            SetAnimationClock(kStartMs);
            // The animation is started by its configured id, not by its slot, and the call returns
            // the clock time at which it began.
            ASSERT_EQ(kStartMs, object->StartAnimation(model.GetAnimationId(slot), 128, false, 0));
            SetAnimationClock(kStartMs + middleMs);
            DrawInto(*object, eye, at, kCellWidth, kCellHeight, sheet, kCellWidth * slot, 0);
        }
        // The figure stands out from the ground colour in every cell.
        for (int32_t slot = 0; slot < count; ++slot) {
            int covered = 0;
            for (int y = 0; y < kCellHeight; ++y)
                for (int x = 0; x < kCellWidth; ++x)
                    covered += (sheet.argb[size_t(y) * sheet.width + size_t(slot * kCellWidth + x)] | 0xFF000000u) != kBackground;
            // More than 245 of the 6144 pixels must be drawn. This check does not depend on the
            // references, so it also reports an empty cell while new ones are being written.
            EXPECT_GT(covered, kCellWidth * kCellHeight / 25) << model.GetAnimationName(slot);
        }
        Compare(sheet, name);
    }
}

TEST_F(DemoModelPictures, EveryStillModel)
{
    const int count = int(std::size(kStills));
    // Rounds up: 28 models in 6 columns give (28 + 5) / 6 = 5 rows, and the last two cells stay
    // background.
    const int rows = (count + kStillColumns - 1) / kStillColumns;
    refpic::Picture sheet;
    sheet.width = uint32_t(kStillCell * kStillColumns);
    sheet.height = uint32_t(kStillCell * rows);
    sheet.argb.assign(size_t(sheet.width) * sheet.height, kBackground);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(kStills[i]);
        std::unique_ptr<C3DObject> object(m_Manager->CreateObject(ModelPath(kStills[i]), 0, 1));
        ASSERT_NE(object, nullptr);
        const BoundsBlock& bounds = object->GetModel()->GetGeometry()->m_Bounds;
        const Vector3 centre(bounds.m_Point.x, bounds.m_Point.y, bounds.m_Point.z);
        // The camera stands about three radii away, so small and large models fill a similar share
        // of their cells. A radius of 100 gives d = 300 and an offset of (165, 150, 204). The
        // lower limit of 1 keeps the eye apart from the centre when the radius is zero.
        const float d = std::max(bounds.m_Radius, 1.0f) * 3.0f;
        const Vector3 eye(centre.x + d * 0.55f, centre.y + d * 0.5f, centre.z + d * 0.68f);
        DrawInto(*object, eye, centre, kStillCell, kStillCell, sheet, kStillCell * (i % kStillColumns),
                 kStillCell * (i / kStillColumns));
    }
    Compare(sheet, "stills");
}

TEST_F(DemoModelPictures, TheHousesUpgradeVariantWallsItInStone)
{
    std::unique_ptr<C3DObject> object(m_Manager->CreateObject(ModelPath("huette"), 0, 1));
    ASSERT_NE(object, nullptr);
    const TextureVariant* stone = object->GetModel()->FindTextureVariant(2);
    ASSERT_NE(stone, nullptr) << "the house's configuration names variant 2";
    ASSERT_NE(stone->m_pTexture, nullptr) << "and its texture is loaded";
    const BoundsBlock& bounds = object->GetModel()->GetGeometry()->m_Bounds;
    const Vector3 centre(bounds.m_Point.x, bounds.m_Point.y, bounds.m_Point.z);
    const float d = std::max(bounds.m_Radius, 1.0f) * 3.0f;
    const Vector3 eye(centre.x + d * 0.55f, centre.y + d * 0.5f, centre.z + d * 0.68f);
    // Side by side: no variant, variant 1 (the house has none of that id), variant 2.
    const int32_t variants[] = {-1, 1, 2};
    refpic::Picture sheet;
    sheet.width = uint32_t(kStillCell * 3);
    sheet.height = kStillCell;
    sheet.argb.assign(size_t(sheet.width) * sheet.height, kBackground);
    // Eye, target and object are the same for all three cells, so a difference between them comes
    // from the variant alone.
    for (int i = 0; i < 3; ++i) {
        object->SetTextureVariant(variants[i]);
        object->SetTextureVariants(0, variants[i]);
        DrawInto(*object, eye, centre, kStillCell, kStillCell, sheet, kStillCell * i, 0);
    }
    // Written only for looking at. This test compares the cells with each other and needs no
    // reference picture.
    refpic::WritePpm(std::string(KORVANTH_BINARY_DIR) + "/demo_model_huette_variants.ppm", sheet);
    // Counts the pixels at equal positions in cells a and b that differ beyond the tolerance of 8.
    auto differing = [&](int a, int b) {
        int n = 0;
        for (int y = 0; y < kStillCell; ++y)
            for (int x = 0; x < kStillCell; ++x)
                n += !refpic::Near(sheet.argb[size_t(y) * sheet.width + size_t(a * kStillCell + x)],
                                   sheet.argb[size_t(y) * sheet.width + size_t(b * kStillCell + x)], 8);
        return n;
    };
    EXPECT_EQ(differing(0, 1), 0) << "an id without a variant keeps the model's own textures";
    // More than 640 of the cell's 6400 pixels have to change.
    EXPECT_GT(differing(0, 2), kStillCell * kStillCell / 10) << "the stone variant changes the walls and roof";
    // Three ids were set in turn and only the last remains, so setting a variant replaces the
    // earlier one instead of adding to it.
    EXPECT_EQ(object->GetTextureVariants(), std::vector<int32_t>{2});
}

}  // namespace
