#include <gtest/gtest.h>

#include <vector>

#include "app/MessagePump.h"

namespace {

struct KeyCall {
    uint32_t wParam;
    int character;
};

// Records what reaches the window and the input engine. The platform window serves posted
// messages without being opened.
class MessagePumpTest : public ::testing::Test, public CMessagePump::CSink {
protected:
    void DispatchMessage(const WindowMessage& m) override { dispatched.push_back(m.message); }
    void OnKeyMessage(uint32_t wParam, int32_t, int character) override
    {
        keys.push_back({wParam, character});
    }
    void Post(uint32_t message, uint32_t wParam = 0)
    {
        WindowMessage m;
        m.message = message;
        m.wParam = wParam;
        window.PostMessage(m);
    }
    bool Pump(bool altF4 = true) { return pump.PumpAll(altF4); }

    CPlatformWindow window;
    CMessagePump pump{window, *this};
    std::vector<uint32_t> dispatched;
    std::vector<KeyCall> keys;
};

TEST_F(MessagePumpTest, CharacterTravelsWithItsKeyDown)
{
    Post(WM_KEYDOWN, 'A');
    Post(WM_CHAR, 'a');
    Post(WM_KEYUP, 'A');
    Post(WM_CHAR, 'x');  // a character on its own is dropped
    Post(WM_KEYDOWN, VK_SNAPSHOT);
    Post(WM_KEYUP, VK_SNAPSHOT);
    EXPECT_FALSE(Pump());
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN, WM_KEYUP}));
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].wParam, (uint32_t)'A');
    EXPECT_EQ(keys[0].character, 'a');
    EXPECT_EQ(keys[1].wParam, (uint32_t)VK_SNAPSHOT);
    EXPECT_EQ(keys[1].character, 0);
    // Of the key-ups only that of the print key reaches the input engine.
    EXPECT_EQ(keys[2].wParam, (uint32_t)VK_SNAPSHOT);
}

TEST_F(MessagePumpTest, UntranslatedKeyPassesAWaitingCharacterOn)
{
    // The character waiting behind VK_OEM_5 reaches the input engine with it.
    Post(WM_KEYDOWN, VK_OEM_5);
    Post(WM_CHAR, '^');
    Post(WM_KEYDOWN, 'B');
    Post(WM_CHAR, 'b');
    // Without one waiting it gets none, and the next key keeps its own.
    Post(WM_KEYDOWN, VK_OEM_5);
    Post(WM_KEYDOWN, 'C');
    Post(WM_CHAR, 'c');
    Pump();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys[0].wParam, (uint32_t)VK_OEM_5);
    EXPECT_EQ(keys[0].character, '^');
    EXPECT_EQ(keys[1].character, 'b');
    EXPECT_EQ(keys[2].wParam, (uint32_t)VK_OEM_5);
    EXPECT_EQ(keys[2].character, 0);
    EXPECT_EQ(keys[3].character, 'c');
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN}));
}

TEST_F(MessagePumpTest, MessageReadAheadIsNotLost)
{
    Post(WM_KEYDOWN, VK_LEFT);  // no character follows
    Post(WM_MOUSEMOVE);
    Post(0x4D);                 // never dispatched
    Post(WM_CLOSE);
    EXPECT_TRUE(Pump());
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_KEYDOWN, WM_MOUSEMOVE}));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].character, 0);
}

TEST_F(MessagePumpTest, CloseAndQuitEndTheLoopWithoutDispatch)
{
    for (uint32_t message : {WM_CLOSE, WM_QUIT}) {
        SCOPED_TRACE(testing::Message() << "message " << message);
        dispatched.clear();
        Post(message);
        Post(WM_KEYDOWN, 'C');
        EXPECT_TRUE(Pump()) << message;
        EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_KEYDOWN})) << "the rest of the queue is still handled";
    }
    EXPECT_FALSE(Pump());
}

TEST_F(MessagePumpTest, AltF4IsSwallowedOnlyWhenSwitchedOff)
{
    pump.SetAcceleratorTable(true);
    Post(WM_SYSKEYDOWN, VK_F4);
    Pump(true);
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_SYSKEYDOWN}));

    dispatched.clear();
    keys.clear();
    Post(WM_SYSKEYDOWN, VK_F4);
    Post(WM_SYSKEYDOWN, VK_F5);
    Pump(false);
    // Translated by the table: not dispatched, still seen by the input engine with no character.
    EXPECT_EQ(dispatched, (std::vector<uint32_t>{WM_SYSKEYDOWN}));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, (uint32_t)VK_F4);
    EXPECT_EQ(keys[0].character, 0);
}

}  // namespace
