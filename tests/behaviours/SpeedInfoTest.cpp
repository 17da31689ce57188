/*
 * Exercises the speed record of a walker by itself: a current speed held between a minimum and
 * running at twice cruising, a turn rate that also sets the spin rate, and a turn radius cached
 * from speed and turn rate. A newly set speed empties that cache, marked by -1, while an unchanged
 * turn rate keeps it. The setters' answers are checked as well as the fields they leave behind.
 * The last test takes a running record through its saved text and back.
 */
#include "path/SpeedInfo.h"
#include "objects/ObjectTestWorld.h"

#include <gtest/gtest.h>

namespace {
constexpr Fixed kCruise = 1000;

CSpeedInfo Walker(Fixed minSpeed, Fixed current)
{
    CSpeedInfo s;
    // The minimum must be in place before SetCurSpeed, which limits the request against it.
    s.m_MinSpeed = minSpeed;
    s.SetCruisingSpeed(kCruise);
    s.SetCurSpeed(current);
    return s;
}
} // namespace

TEST(WalkSpeedRecord, CurrentSpeedStaysBetweenMinimumAndRunning)
{
    struct Case {
        const char* name;
        Fixed minSpeed;
        Fixed asked;
        Fixed expected;
        bool running;
    };
    const Case cases[] = {
        {"five times cruising is capped at running", 0, 5 * kCruise, 2 * kCruise, true},
        {"zero on a walker that cannot stand", 10, 0, 10, false},
        {"zero on a walker that can stand", 0, 0, 0, false},
        {"exactly cruising is not running", 0, kCruise, kCruise, false},
        {"one above cruising is running", 0, kCruise + 1, kCruise + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpeedInfo s = Walker(c.minSpeed, kCruise);
        // Asking for the radius first gives the record a cached value to lose; otherwise the -1
        // checked below could be left from the start.
        s.GetTurnRadiusFwd();
        s.SetCurSpeed(c.asked);
        EXPECT_EQ(s.m_CurSpeed, c.expected);
        EXPECT_EQ(s.m_IsRunning, c.running);
        EXPECT_EQ(s.m_TurnRadiusFwd, IntToFixed(-1)) << "a new speed must drop the cached turn radius";
    }
}

TEST(WalkSpeedRecord, TurnRateLimitsAndSpin)
{
    struct Case {
        const char* name;
        Fixed asked;
        Fixed turn;
        bool answer;
    };
    const Case cases[] = {
        {"zero becomes one raw unit", 0, 1, false},
        {"negative becomes one raw unit", -4096, 1, false},
        {"200 degrees becomes 180", 200 * 4096, 180 * 4096, true},
        {"10 degrees stays", 10 * 4096, 10 * 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSpeedInfo s;
        s.m_TurnSpeed = 5 * 4096;
        EXPECT_EQ(s.SetTurnSpeed(c.asked), c.answer);
        EXPECT_EQ(s.m_TurnSpeed, c.turn);
        // Spin follows the limited rate, not the requested one: 200 degrees is cut to 180 and
        // spins at 360.
        EXPECT_EQ(s.m_SpinSpeed, 2 * c.turn);
    }
    CSpeedInfo same;
    same.m_CurSpeed = 410;
    same.SetTurnSpeed(40960);
    const Fixed radius = same.GetTurnRadiusFwd();
    // A mark that no calculation gave: were the cache emptied by the repeated rate, 1234 would
    // become -1.
    same.m_TurnRadiusFwd = 1234;
    EXPECT_TRUE(same.SetTurnSpeed(40960));
    EXPECT_EQ(same.m_TurnRadiusFwd, 1234) << "an unchanged rate keeps the cache";
    EXPECT_EQ(radius, 2349) << "0.1 cell per tick at 10 degrees per tick turns on about 0.57 cells";
}

TEST(WalkSpeedRecord, CruisingDefaultRunningAndStopping)
{
    CSpeedInfo s;
    // Five is raised to the least cruising speed of 10 and the answer is false; the default speed
    // follows the raised value.
    EXPECT_FALSE(s.SetCruisingSpeed(5));
    EXPECT_EQ(s.m_CruisingSpeed, 10);
    EXPECT_EQ(s.m_DefaultSpeed, 10);
    EXPECT_TRUE(s.SetCruisingSpeed(kCruise));
    EXPECT_EQ(s.m_CurSpeed, 0) << "the cruising speed leaves the current speed alone";

    EXPECT_TRUE(s.StopRunning()) << "a standing unit takes its default speed";
    EXPECT_EQ(s.m_CurSpeed, kCruise);
    EXPECT_FALSE(s.StartMoving()) << "it moves already";
    EXPECT_FALSE(s.StopRunning()) << "walking at the default speed is not running";
    EXPECT_TRUE(s.StartRunning());
    EXPECT_EQ(s.m_CurSpeed, 2 * kCruise);
    EXPECT_FALSE(s.StartRunning());
    EXPECT_TRUE(s.StopRunning());
    EXPECT_EQ(s.m_CurSpeed, kCruise);

    // The default may lie between 0 and running speed: 2001 and -1 are refused, 2000 is taken.
    EXPECT_FALSE(s.SetDefaultSpeed(2 * kCruise + 1));
    EXPECT_FALSE(s.SetDefaultSpeed(-1));
    EXPECT_TRUE(s.SetDefaultSpeed(2 * kCruise));
    EXPECT_EQ(s.m_DefaultSpeed, 2 * kCruise);

    EXPECT_TRUE(s.Stop());
    EXPECT_EQ(s.m_CurSpeed, 0);
    EXPECT_FALSE(s.Stop());
}

TEST(WalkSpeedRecord, SavedByNameAndReadBack)
{
    CSpeedInfo s;
    s.m_MinSpeed = 10;
    s.SetCruisingSpeed(kCruise);
    s.SetTurnSpeed(7 * 4096);
    s.StartRunning();
    const std::string text = SaveObject(s);
    for (const char* name : {"m_MinSpeed", "m_CruisingSpeed", "m_DefaultSpeed", "m_TurnSpeed", "m_TurnRadiusFwd",
                             "m_SpinSpeed", "m_CurSpeed", "m_IsRunning"})
        EXPECT_NE(text.find(std::string("<") + name + ">"), std::string::npos) << name;
    EXPECT_LT(text.find("<m_MinSpeed>"), text.find("<m_CruisingSpeed>"));
    EXPECT_LT(text.find("<m_CurSpeed>"), text.find("<m_IsRunning>"));
    CSpeedInfo back;
    ASSERT_TRUE(LoadObject(text, back));
    EXPECT_EQ(back.m_CurSpeed, 2 * kCruise);
    EXPECT_EQ(back.m_SpinSpeed, 14 * 4096);
    EXPECT_TRUE(back.m_IsRunning);
}
