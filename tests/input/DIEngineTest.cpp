// The input engine: held keys and bindings, chords of key presses, mouse events with double
// clicks, the wheel step, and the binding file's bad lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "input/DIEngine.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace {

// Key states and time come from the fixture's own set and counter, so no test depends on a real
// keyboard or clock.
class InputEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Engine.SetKeyStateQuery([this](uint32_t vk) { return m_Down.count(vk) != 0; });
        m_Engine.SetClock([this] { return m_Now; });
        m_Engine.SetScreenSize(800, 600);
        m_Engine.LoadKeyMapText("KD_SHIFT_A = SHIFT A\nKD_CAMERASWITCH = F9\nKD_CAM_MOVE_LEFT = LEFT\n", "test");
    }
    // The key enters the set before the message is sent, because the engine may ask for the held
    // keys while handling it.
    void Press(uint32_t vk)
    {
        m_Down.insert(vk);
        m_Engine.OnKeyMessage(vk, 0, 0);
    }
    // No message announces the release. The engine has to notice it in Poll, by asking for the
    // key's state.
    void Release(uint32_t vk)
    {
        m_Down.erase(vk);
        m_Engine.Poll();
    }
    // Empties the queue, oldest event first, and keeps only the codes. A second call returns just
    // what came in since.
    std::vector<int32_t> Events()
    {
        std::vector<int32_t> codes;
        int32_t type = 0, x = 0, y = 0;
        while (m_Engine.PopMouseEvent(&type, &x, &y))
            codes.push_back(type);
        return codes;
    }

    CDIEngine m_Engine;
    std::set<uint32_t> m_Down;
    uint32_t m_Now = 1000;
};

TEST_F(InputEngine, BindingIsHeldWhileAllItsKeysAre)
{
    EXPECT_FALSE(m_Engine.IsKeyActive("KD_SHIFT_A"));
    Press(65);
    EXPECT_FALSE(m_Engine.IsKeyActive("KD_SHIFT_A")) << "A alone";
    Press(16);
    EXPECT_TRUE(m_Engine.IsKeyActive("KD_SHIFT_A"));
    Press(17);
    EXPECT_TRUE(m_Engine.IsKeyActive("KD_SHIFT_A")) << "a further key held";
    Release(16);
    EXPECT_FALSE(m_Engine.IsKeyActive("KD_SHIFT_A")) << "shift came up before the next poll";
    EXPECT_FALSE(m_Engine.IsKeyActive("KD_NOT_BOUND"));
}

TEST_F(InputEngine, ConsoleBlocksUnforcedQueries)
{
    Press(0x78); // F9
    Press(0x25); // LEFT
    m_Engine.SetInputBlock(CDIEngine::BLOCK_CONSOLE, true);
    EXPECT_FALSE(m_Engine.IsKeyActive("KD_CAM_MOVE_LEFT"));
    EXPECT_TRUE(m_Engine.IsKeyActive("KD_CAMERASWITCH", true));
    // LEFT was held throughout and is not pressed again: the block hides held keys from a query
    // but does not forget them.
    m_Engine.SetInputBlock(CDIEngine::BLOCK_CONSOLE, false);
    EXPECT_TRUE(m_Engine.IsKeyActive("KD_CAM_MOVE_LEFT"));
}

TEST_F(InputEngine, EachKeyPressQueuesTheChordOfAllHeldKeys)
{
    Press(17);
    // The message comes before the key is in the set, so the chord must take '1' from the message
    // itself and CONTROL from the held keys.
    m_Engine.OnKeyMessage(49, 0, 0); // '1' while CONTROL is held
    m_Down.insert(49);
    std::unique_ptr<CKeyChord> first = m_Engine.PopKeyChord();
    std::unique_ptr<CKeyChord> second = m_Engine.PopKeyChord();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetText(), "CONTROL");
    // Buckets by (code >> 4) % 17: CONTROL in 1, '1' in 3.
    EXPECT_EQ(second->GetText(), "CONTROL 1");
    // Two presses queued exactly two chords; an empty queue gives null.
    EXPECT_EQ(m_Engine.PopKeyChord(), nullptr);
    Press(65);
    m_Engine.ClearKeyChords();
    EXPECT_EQ(m_Engine.PopKeyChord(), nullptr);
}

TEST_F(InputEngine, DoubleClicksWithinOneAndAHalfTimeouts)
{
    // One and a half timeouts are 250 * 1.5 = 375. A gap of 100 lies within that and adds the
    // double-click code 19 after the second release, while 400 lies outside and leaves two single
    // clicks.
    m_Engine.SetDoubleClickTimeout(250);
    const struct {
        uint32_t gap;
        std::vector<int32_t> codes;
    } cases[] = {{100, {3, 2, 3, 2, 19}}, {400, {3, 2, 3, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        // The long jump keeps the last click of one case from pairing with the first click of the
        // next.
        m_Now += 10000;
        m_Engine.OnMouseMessage(0x201, 10, 10);
        m_Engine.OnMouseMessage(0x202, 10, 10);
        m_Now += c.gap;
        m_Engine.OnMouseMessage(0x201, 10, 10);
        m_Engine.OnMouseMessage(0x202, 10, 10);
        std::vector<int32_t> codes = Events();
        // Moves are taken out so that only the button codes and their order are compared.
        codes.erase(std::remove(codes.begin(), codes.end(), CDIEngine::MOUSE_MOVE), codes.end());
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(InputEngine, MouseStaysOnTheScreenAndButtonsAreHeldKeys)
{
    m_Engine.OnMouseMessage(0x200, 5000, -20);
    // Positions are held within 0 to size minus one: on 800 by 600, x 5000 becomes 799 and y -20
    // becomes 0.
    EXPECT_EQ(m_Engine.GetMouseX(), 799);
    EXPECT_EQ(m_Engine.GetMouseY(), 0);
    m_Engine.OnMouseMessage(0x204, 10, 10);
    // The key query never reports 2 as down, yet the button must survive both polls. Its state
    // comes from the mouse messages and lasts until the one for its release.
    m_Engine.Poll();
    m_Engine.Poll();
    PressedKeyList held = m_Engine.PressedKeys();
    EXPECT_NE(std::find(held.begin(), held.end(), 2u), held.end()) << "right button as virtual key 2";
    m_Engine.OnMouseMessage(0x205, 10, 10);
    m_Engine.Poll();
    held = m_Engine.PressedKeys();
    EXPECT_EQ(std::find(held.begin(), held.end(), 2u), held.end());
}

TEST_F(InputEngine, WheelStepIsReportedOnce)
{
    m_Engine.OnWheel(120);
    EXPECT_EQ(Events(), (std::vector<int32_t>{CDIEngine::MOUSE_WHEEL_UP}));
    EXPECT_EQ(m_Engine.GetWheelStep(), 1);
    // Reading the step uses it up, so the second reading gives 0.
    EXPECT_EQ(m_Engine.GetWheelStep(), 0);
    m_Engine.OnWheel(-240);
    m_Engine.OnWheel(0);
    EXPECT_EQ(m_Engine.GetWheelStep(), 0) << "a reading of 0 resets the last wheel value";
    m_Engine.OnWheel(-240);
    // Only the direction counts: -240 gives -1, not -2.
    EXPECT_EQ(m_Engine.GetWheelStep(), -1);
}

TEST_F(InputEngine, BadBindingLinesAreRefusedWithALogLine)
{
    LogCapture log;
    // Five of these lines are refused: no equals sign, no name, an unknown key, five keys in one
    // chord, and unreadable bytes. The comment line is skipped without a warning, and the good
    // line after the bad ones is still read.
    m_Engine.LoadKeyMapText("; a comment\n"
                            "KD_GOOD = CONTROL A\n"
                            "garbage without equals\n"
                            "= LEFT\n"
                            "KD_UNKNOWN = CONTROL BANANA\n"
                            "KD_TOO_MANY = SHIFT CONTROL ALT A B\n"
                            "\xFF\xFE\x01=\x02\n"
                            "KD_GOOD2=RIGHT\n",
                            "keymap");
    // The three bindings from SetUp are gone as well: loading a text replaces the whole table.
    EXPECT_EQ(m_Engine.GetBindingCount(), 2u);
    EXPECT_EQ(m_Engine.GetChordForKey("KD_GOOD").GetText(), "CONTROL A");
    EXPECT_EQ(m_Engine.GetChordForKey("KD_GOOD2").GetText(), "RIGHT");
    EXPECT_TRUE(m_Engine.GetChordForKey("KD_TOO_MANY").IsEmpty());
    EXPECT_TRUE(m_Engine.GetChordForKey("KD_UNKNOWN").IsEmpty());
    EXPECT_EQ(log.Count(LOG_WARNING), 5u) << log.All();
    EXPECT_TRUE(log.Contains("zu viele")) << log.All();
    EXPECT_TRUE(log.Contains("unbekannte Taste")) << log.All();
}

TEST_F(InputEngine, DemoBindingFileBindsTheCameraKeys)
{
    // The binding file's path is relative, so the source folder is made the working folder for
    // this test.
    ScopedWorkingFolder inSource{std::filesystem::path(KORVANTH_SOURCE_DIR)};
    ASSERT_TRUE(m_Engine.LoadKeyMap(CDIEngine::KEYMAP_FILE));
    // This asks only that each name has some chord, so the keys in the file can be changed freely,
    // but not the names.
    for (const char* name : {"KD_CAM_MOVE_FORWARD", "KD_CAM_MOVE_BACKWARD", "KD_CAM_MOVE_LEFT", "KD_CAM_MOVE_RIGHT",
                             "KD_CAM_YROT_CLOCKWISE", "KD_CAM_YROT_ANTICLOCKWISE", "KD_CAM_ZOOM_IN",
                             "KD_CAM_ZOOM_OUT", "KD_SHIFT_BUTTON", "KD_CONTROL_BUTTON", "KD_HARDCOPY"})
        EXPECT_FALSE(m_Engine.GetChordForKey(name).IsEmpty()) << name;
    EXPECT_FALSE(m_Engine.LoadKeyMap("no/such/keymap.ini"));
    // A failed load does not keep the old table: the bindings read above are dropped too.
    EXPECT_EQ(m_Engine.GetBindingCount(), 0u);
}

}  // namespace
