// The mouse pointer: its picture file, which picture a pointer id and colour show, when a
// change loads a picture and logs, the drawn cursor, and the system cursor's calls.
#include "gui/MousePointer.h"

#include "gui/GuiDraw.h"
#include "gui/GuiTestSupport.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// The system cursor's calls, one line each.
class RecordingCursor : public IHardwareCursor {
public:
    // The call is recorded before the result is given, so a test that clears loads still sees
    // which picture was asked for.
    bool SetCursorImage(const std::string& file, int hotX, int hotY) override
    {
        calls.push_back("image " + file + " " + std::to_string(hotX) + " " + std::to_string(hotY));
        return loads;
    }
    void SetCursorPosition(int x, int y) override { calls.push_back("move " + std::to_string(x) + " " + std::to_string(y)); }
    // The two words are compared literally by the tests, so changing them here means changing the
    // expected lists too.
    void ShowCursor(bool show) override { calls.push_back(show ? "show" : "hide"); }
    bool loads = true;
    std::vector<std::string> calls;
};

// The order of the lines matters, as a picture or offset line belongs to the last MOUSEPOINTERID
// above it. Odd lines are mixed in on purpose: a picture before any id, a second NORMAL for
// pointer 3, a lower-case keyword, an OFFSET with one number and the id 40, which is past the
// table.
const char* const kPointerFile =
    "NORMAL data/before_any_id.tga\n"
    "MOUSEPOINTERID 3\n"
    "NORMAL data/sword.tga\n"
    "NORMAL data/second.tga\n"
    "RED data/sword_red.tga\n"
    "GREEN data/sword_green.tga\n"
    "OFFSET 5 7\n"
    "MOUSEPOINTERID 4\n"
    "NORMAL data/axe.tga // the comment belongs to the name\n"
    "normal data/lower.tga\n"
    "OFFSET 9\n"
    "MOUSEPOINTERID 40\n"
    "NORMAL data/outside.tga\n"
    "OFFSET 1 1\n"
    "MOUSEPOINTERID 7\n"
    "NORMAL data/arrow.tga\n";

// Starts each test with a pointer that has already read kPointerFile. No device or working folder
// is set up, as these tests only ask for names and hot spots.
class MousePointerFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ASSERT leaves SetUp at the first failure, so the load is not tried on a file that was
        // never written.
        ASSERT_TRUE(scratch.Write("data/gifcon/mousepointer.ini", kPointerFile));
        ASSERT_TRUE(pointer.LoadPointerFile(scratch.File("data/gifcon/mousepointer.ini")));
    }
    ScratchFolder scratch{"mouse_pointer_file"};
    CMousePointer pointer;
};

TEST_F(MousePointerFile, LinesFillTheListsOfTheirPointerIdAndColour)
{
    // An empty image stands for "no picture". The rows with ids or colours outside the table
    // expect the same empty name as an id without lines, so a caller need not check the range
    // first.
    struct Row {
        const char* name;
        int id, colour;
        std::string image;
    };
    const Row rows[] = {
        {"first of two names", 3, 0, "data/sword.tga"},
        {"red", 3, 1, "data/sword_red.tga"},
        {"green", 3, 2, "data/sword_green.tga"},
        {"trailing comment kept", 4, 0, "data/axe.tga // the comment belongs to the name"},
        {"lower-case keyword ignored", 4, 1, ""},
        {"standard pointer", 7, 0, "data/arrow.tga"},
        {"line before any id ignored", 0, 0, ""},
        {"no line for the id", 5, 0, ""},
        {"id past the table", 40, 0, ""},
        {"negative id", -1, 0, ""},
        {"colour past the table", 3, 3, ""},
    };
    // EXPECT, not ASSERT, lets the remaining rows run after a mismatch, and the row's name tells
    // which one failed.
    for (const Row& r : rows)
        EXPECT_EQ(pointer.GetImageName(r.id, r.colour), r.image) << r.name;
}

TEST_F(MousePointerFile, OffsetNeedsTwoNumbers)
{
    EXPECT_EQ(pointer.GetHotSpot(3).x, 5);
    EXPECT_EQ(pointer.GetHotSpot(3).y, 7);
    // "OFFSET 9" is dropped as a whole: x stays 0 and does not become 9.
    EXPECT_EQ(pointer.GetHotSpot(4).x, 0);
    EXPECT_EQ(pointer.GetHotSpot(4).y, 0);
}

TEST_F(MousePointerFile, AMissingFileEmptiesEveryList)
{
    // SetUp has already filled this pointer with data/sword.tga and the offset 5 7 for id 3. The
    // failed load must throw both away, so the old lists do not live on behind a false result.
    EXPECT_FALSE(pointer.LoadPointerFile(scratch.File("data/gifcon/missing.ini")));
    EXPECT_EQ(pointer.GetImageName(3, 0), "");
    EXPECT_EQ(pointer.GetHotSpot(3).x, 0);
}

TEST(MousePointerChanges, OnlyAChangeOrAReloadLoadsAndLogs)
{
    CMousePointer pointer;
    LogCapture log;
    // No pointer file has been loaded here, so the log line reports the change of id and does not
    // depend on a picture being found.
    pointer.SetPointer(3);
    EXPECT_TRUE(log.Contains("Setze MausZeiger 3"));
    log.Clear();
    // The same id again must return early. The log was cleared just before, so a count of 0 proves
    // that nothing was set a second time.
    pointer.SetPointer(3);
    EXPECT_EQ(log.Count(), 0u) << log.All();
    // A reload skips the comparison with the current id, which is why the line appears again for
    // the unchanged pointer 3.
    pointer.ReloadPointer();
    EXPECT_TRUE(log.Contains("Setze MausZeiger 3"));
    log.Clear();
    // Showing the pointer sets its picture again too, and the id stays 3.
    pointer.Show(true);
    EXPECT_TRUE(log.Contains("Setze MausZeiger 3"));
    EXPECT_EQ(pointer.GetPointer(), 3);
}

TEST(MousePointerChanges, ColourIsComparedBeforeItIsClamped)
{
    CMousePointer pointer;
    LogCapture log;
    pointer.SetColor(2);
    EXPECT_TRUE(log.Contains("MausColorID: 2"));
    log.Clear();
    pointer.SetColor(2);
    EXPECT_EQ(log.Count(), 0u);
    // The raw 5 differs from the stored 2, so the call goes through, is clamped to 2 and logs 2
    // although the colour stays the same. Clamping first would make it equal to 2 and log nothing.
    pointer.SetColor(5);
    EXPECT_TRUE(log.Contains("MausColorID: 2")) << log.All();
    EXPECT_EQ(pointer.GetColor(), 2);
    // The lower end is clamped as well: -3 becomes 0, so the colour stays within 0 to 2.
    pointer.SetColor(-3);
    EXPECT_EQ(pointer.GetColor(), 0);
}

// Gives the drawing tests a device, real picture files and a list of the quads drawn. Pointers are
// made in the tests themselves, after SetUp has changed the working folder.
class MousePointerDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 32 x 32 picture: the cursor is still drawn 64 x 64.
        auto opaque = [](int, int) { return 0xFFFFFFFFu; };
        ASSERT_TRUE(scratch.Write("data/icons/readme.txt", "pointer pictures"));
        ASSERT_TRUE(guitest::WriteTga(scratch.File("data/icons/arrow.tga"), 32, 32, opaque));
        ASSERT_TRUE(guitest::WriteTga(scratch.File("data/icons/arrow_red.tga"), 32, 32, opaque));
        // Pointer 7 has a normal and a red picture but no green one. Pointer 8 names a file that
        // is not written, which is a different case from an id with no line at all.
        ASSERT_TRUE(scratch.Write("data/gifcon/mousepointer.ini",
                                  "MOUSEPOINTERID 7\nNORMAL data/icons/arrow.tga\nRED data/icons/arrow_red.tga\n"
                                  "OFFSET 12 14\nMOUSEPOINTERID 8\nNORMAL data/icons/missing.tga\n"));
        // The pointer reads its file and pictures by their names inside the game's folder.
        folder = std::make_unique<ScopedWorkingFolder>(scratch.Absolute());
        // The observer keeps a pointer to this fixture, so it has to be taken away again before
        // the fixture is destroyed.
        SetGuiQuadObserver([this](const GuiQuad& q, uint32_t colour, const std::string& block) {
            quads.push_back(Quad{q, colour, block});
        });
    }
    void TearDown() override
    {
        // Removing the observer first means that no later draw can reach quads once the fixture is
        // gone.
        SetGuiQuadObserver(nullptr);
        folder.reset();
    }

    struct Quad {
        GuiQuad quad;
        uint32_t colour;
        std::string stateBlock;
    };
    // Members are destroyed from last to first, so the scratch folder outlives the working-folder
    // scope and the device declared after it.
    ScratchFolder scratch{"mouse_pointer_pictures"};
    std::unique_ptr<ScopedWorkingFolder> folder;
    guitest::DeviceScope device;
    std::vector<Quad> quads;
};

TEST_F(MousePointerDrawing, TheDrawnCursorIsA64PixelQuadAtThePointerWithoutTheHotSpot)
{
    CMousePointer pointer;
    // Reads the pointer file by its name in the working folder and selects the standard pointer,
    // so the test needs no SetPointer call.
    pointer.EnsureLoaded();
    EXPECT_EQ(pointer.GetPointer(), CMousePointer::STANDARD_POINTER);
    pointer.SetPosition(PointerPos{100, 200}, false);
    pointer.DrawSoftwareCursor();
    ASSERT_EQ(quads.size(), 1u);
    const Quad& q = quads[0];
    // Pointer 7 has the offset 12 14, but the quad starts at 100, 200 and not at 88, 186. The
    // other corner is 100 + 64 = 164 and 200 + 64 = 264.
    EXPECT_EQ(q.quad.left, 100.0f);
    EXPECT_EQ(q.quad.top, 200.0f);
    EXPECT_EQ(q.quad.right, 164.0f);
    EXPECT_EQ(q.quad.bottom, 264.0f);
    EXPECT_EQ(q.quad.u0, 0.0f);
    EXPECT_EQ(q.quad.v1, 1.0f);
    EXPECT_EQ(q.colour, 0xFFFFFFFFu);
    EXPECT_EQ(q.stateBlock, "3dicons-point");
    // The quad itself was drawn under "3dicons-point", so the draw has to switch the state block
    // afterwards. Code that draws next finds "Objects" set.
    EXPECT_EQ(device.Device().GetCurrentStateBlock(), "Objects");
}

TEST_F(MousePointerDrawing, NothingIsDrawnHiddenWithTheSystemCursorOrWithoutAPicture)
{
    struct Row {
        const char* name;
        bool shown, hardware;
        int id;
    };
    // Each row has one reason for not drawing and leaves the other conditions met, so a failing
    // row points at the check that broke.
    const Row rows[] = {
        {"hidden", false, false, 7},
        {"system cursor", true, true, 7},
        {"picture missing", true, false, 8},
        {"no picture listed", true, false, 2},
    };
    for (const Row& r : rows) {
        CMousePointer pointer;
        pointer.EnsureLoaded();
        RecordingCursor cursor;
        pointer.SetHardwareCursor(&cursor);
        pointer.EnableHardwareCursor(r.hardware);
        pointer.SetPointer(r.id);
        pointer.Show(r.shown);
        // Only quads from the draw below may count for this row.
        quads.clear();
        pointer.DrawSoftwareCursor();
        EXPECT_TRUE(quads.empty()) << r.name;
    }
}

TEST_F(MousePointerDrawing, TheColourChoosesTheDrawnPicture)
{
    CMousePointer pointer;
    pointer.EnsureLoaded();
    // Colour 1 takes the RED list, where pointer 7 has a picture, so there is one quad.
    pointer.SetColor(1);
    pointer.DrawSoftwareCursor();
    EXPECT_EQ(quads.size(), 1u);
    // Pointer 7 has no green picture: nothing is drawn in green.
    pointer.SetColor(2);
    quads.clear();
    pointer.DrawSoftwareCursor();
    EXPECT_TRUE(quads.empty());
}

TEST_F(MousePointerDrawing, TheSystemCursorGetsThePictureWithItsHotSpotAndThePosition)
{
    CMousePointer pointer;
    pointer.EnsureLoaded();
    RecordingCursor cursor;
    pointer.SetHardwareCursor(&cursor);
    pointer.SetPosition(PointerPos{10, 20}, false);
    pointer.EnableHardwareCursor(true);
    // Switching the system cursor on sends the picture, the position and the show call in this
    // order. The position was set before that and made no call of its own, so it has to be sent
    // now. Here the hot spot is handed on, unlike for the drawn cursor.
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"image data/icons/arrow.tga 12 14", "move 10 20", "show"}));

    cursor.calls.clear();
    pointer.SetPosition(PointerPos{10, 20}, false);
    EXPECT_TRUE(cursor.calls.empty()) << "an unchanged position makes no call";
    pointer.SetPosition(PointerPos{11, 20}, false);
    // A move is followed by a show call, even though the cursor is already shown.
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"move 11 20", "show"}));

    // A colour change does not move the cursor.
    cursor.calls.clear();
    pointer.SetColor(1);
    // The red picture comes with the same hot spot 12 14, as the offset belongs to the pointer id
    // and not to a colour.
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"image data/icons/arrow_red.tga 12 14"}));

    LogCapture log;
    cursor.calls.clear();
    pointer.EnableHardwareCursor(false);
    EXPECT_EQ(cursor.calls, (std::vector<std::string>{"hide"}));
    EXPECT_TRUE(log.Contains("Deaktiviere HardwareCursor"));
}

TEST_F(MousePointerDrawing, ASystemCursorPictureThatDoesNotLoadIsLoggedByAPointerChangeOnly)
{
    CMousePointer pointer;
    pointer.EnsureLoaded();
    RecordingCursor cursor;
    // Set before the cursor is switched on, so the very first picture fails as well.
    cursor.loads = false;
    pointer.SetHardwareCursor(&cursor);
    pointer.EnableHardwareCursor(true);
    LogCapture log;
    pointer.SetPointer(8);
    EXPECT_TRUE(log.Contains("Konnte Mauszeiger data/icons/missing.tga nicht laden")) << log.All();
    // The calls were not cleared since the start, so this covers both switching on and the pointer
    // change: after a picture that fails, the position is not sent.
    EXPECT_EQ(std::count(cursor.calls.begin(), cursor.calls.end(), "move 0 0"), 0);
    log.Clear();
    // Pointer 8 has no red picture either, yet the colour change must not repeat the message.
    pointer.SetColor(1);
    EXPECT_FALSE(log.Contains("nicht laden"));
}

}  // namespace
