/*
 * Checks how display modes are stored per adapter and queried, and how a full-screen refresh rate
 * is picked from them. Apart from the last test, the cases feed a hand-made list to Enumerate, so
 * their results do not depend on the machine; the last one asks the running display and is skipped
 * without one. The queries read what the latest Enumerate left behind, so that call has to come
 * first. Choosing a rate also writes a log line, which is captured and compared.
 */
#include "engine/device/AdapterEnumerator.h"

#include "core/Logger.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr uint32_t X8 = DISPLAYFMT_X8R8G8B8;
constexpr uint32_t R565 = DISPLAYFMT_R5G6B5;

// Adapter 0: 1024x768 at 60/75/85 in 16 bit, 60 in 32 bit, 800x600 at 60 in both.
std::vector<std::vector<DisplayMode>> TwoAdapters()
{
    // The outer index is the adapter number. For 1024x768 in 16 bit the 85 stands between 60 and
    // 75, so neither taking the first match nor taking the last one would give the right best
    // rate.
    return {
        {{1024, 768, 60, R565}, {1024, 768, 85, R565}, {1024, 768, 75, R565}, {1024, 768, 60, X8},
         {800, 600, 60, R565}, {800, 600, 60, X8}},
        {{1920, 1080, 144, X8}},
    };
}

} // namespace

TEST(AdapterModes, AtMostTwoAdaptersAreKept)
{
    CAdapterEnumerator modes;
    auto three = TwoAdapters();
    three.push_back({{640, 480, 60, X8}});
    EXPECT_TRUE(modes.Enumerate(three));
    EXPECT_EQ(modes.GetAdapterCount(), 2);
    EXPECT_EQ(modes.BestRefreshRate(2, 640, 480, X8), -1);
    EXPECT_FALSE(modes.HasMode(2, 640, 480, 60, X8));
    EXPECT_EQ(modes.BestRefreshRate(1, 1920, 1080, X8), 144);

    // A second enumeration replaces the first.
    EXPECT_TRUE(modes.Enumerate({{{640, 480, 60, X8}}}));
    EXPECT_EQ(modes.GetAdapterCount(), 1);
    // Index 1 held 144 Hz before; with one adapter left it is out of range and gives -1, not the
    // old rate.
    EXPECT_EQ(modes.BestRefreshRate(1, 1920, 1080, X8), -1);
}

TEST(AdapterModes, BestRefreshRateIsTheHighestOfExactlyMatchingModes)
{
    CAdapterEnumerator modes;
    modes.Enumerate(TwoAdapters());
    struct Case {
        int adapter;
        uint32_t w, h, format;
        int rate;
    };
    // Two kinds of miss are kept apart: 0 means the adapter exists but has no mode of that size
    // and format, -1 means the adapter number itself is out of range.
    const Case cases[] = {
        {0, 1024, 768, R565, 85}, {0, 1024, 768, X8, 60}, {0, 800, 600, R565, 60}, {0, 1024, 600, R565, 0},
        {0, 1024, 768, DISPLAYFMT_A8R8G8B8, 0}, {1, 1920, 1080, X8, 144}, {1, 1024, 768, R565, 0},
        {-1, 1024, 768, R565, -1}, {2, 1024, 768, R565, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " " << c.w << "x" << c.h << " format " << c.format);
        EXPECT_EQ(modes.BestRefreshRate(c.adapter, c.w, c.h, c.format), c.rate)
            << c.adapter << " " << c.w << "x" << c.h << " " << c.format;
    }

    CAdapterEnumerator empty;
    // One adapter with an empty mode list, so index 0 is valid and the answer is 0 rather than -1.
    empty.Enumerate({{}});
    EXPECT_EQ(empty.BestRefreshRate(0, 1024, 768, R565), 0);
}

TEST(AdapterModes, HasModeNeedsAllFourValues)
{
    CAdapterEnumerator modes;
    modes.Enumerate(TwoAdapters());
    struct Case {
        int adapter;
        uint32_t w, h, rate, format;
        bool has;
    };
    // The first four misses each change one value of the mode in the first row: format, rate,
    // height, then width. The remaining ones ask a different or nonexistent adapter for it.
    const Case cases[] = {
        {0, 1024, 768, 75, R565, true}, {0, 1024, 768, 75, X8, false}, {0, 1024, 768, 70, R565, false},
        {0, 1024, 700, 75, R565, false}, {0, 1000, 768, 75, R565, false}, {1, 1920, 1080, 144, X8, true},
        {1, 1024, 768, 75, R565, false}, {2, 1024, 768, 75, R565, false}, {-1, 1024, 768, 75, R565, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "adapter " << c.adapter << " " << c.w << "x" << c.h << "@" << c.rate << " format " << c.format);
        EXPECT_EQ(modes.HasMode(c.adapter, c.w, c.h, c.rate, c.format), c.has)
            << c.adapter << " " << c.w << "x" << c.h << "@" << c.rate << " " << c.format;
    }
}

TEST(AdapterModes, RefreshRateChoiceForFullScreen)
{
    LogCapture log;

    CAdapterEnumerator modes;
    modes.Enumerate(TwoAdapters());
    CAdapterEnumerator none;
    none.Enumerate({});
    struct Case {
        const CAdapterEnumerator* modes;
        int w, h, depth, wish;
        int rate;
        bool usedWish;
        const char* line;
    };
    // A wish of 75 is listed at 16 bit and is taken. A wish of 70 is not, so the best rate, 85, is
    // used; at 32 bit only 60 is listed, so 75 falls back to 60.
    const Case cases[] = {
        {&modes, 1024, 768, 16, 75, 75, true, "setze refreshrate auf 75Hz\n"},
        {&modes, 1024, 768, 16, 70, 85, false, "setze bestrefreshrate auf 85Hz\n"},
        {&modes, 1024, 768, 32, 75, 60, false, "setze bestrefreshrate auf 60Hz\n"},
        {&modes, 1024, 768, 24, 85, 85, true, "setze refreshrate auf 85Hz\n"}, // not 32 bits: 16-bit format
        {&modes, 640, 480, 32, 60, 0, false, "setze bestrefreshrate auf 0Hz\n"},
        {&none, 1024, 768, 16, 75, 0, false, "setze bestrefreshrate auf 0Hz\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        log.Clear();
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the check.
        bool usedWish = !c.usedWish;
        EXPECT_EQ(c.modes->ChooseRefreshRate(c.w, c.h, c.depth, c.wish, &usedWish), c.rate);
        EXPECT_EQ(usedWish, c.usedWish);
        const std::vector<std::string> lines = log.Texts(LOG_INFO);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.line);
    }
}

TEST(AdapterModesLive, EnumeratesTheRunningDisplay)
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    if ((!x11 || !*x11) && (!wayland || !*wayland))
        GTEST_SKIP() << "no display";
    // Without a session bus (Xvfb) libdbus leaks what SDL's video start-up asks of it; the
    // display queries need no bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    CAdapterEnumerator modes;
    ASSERT_TRUE(modes.Enumerate());
    ASSERT_GE(modes.GetAdapterCount(), 1);
    // Must be an ASSERT: the next line takes a reference to element 0.
    ASSERT_FALSE(modes.GetModes(0).empty());
    const DisplayMode& first = modes.GetModes(0)[0];
    EXPECT_EQ(modes.BestRefreshRate(0, first.Width, first.Height, first.Format),
              static_cast<int>(first.RefreshRate)); // SDL lists the highest rate of a size first
    EXPECT_TRUE(modes.HasMode(0, first.Width, first.Height, first.RefreshRate, X8));
    EXPECT_TRUE(modes.HasMode(0, first.Width, first.Height, first.RefreshRate, R565));
}
