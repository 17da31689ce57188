// fire.ini and effectlist.ini: keys matched at the start of a line, values read one character
// after the key, unknown lines logged and skipped, missing files leave what was there.
#include "objects/ObjectTestWorld.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include "objects/HandleManager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

// These three are positions in kDefaults, whose values there are 70, 20 and 100. They must follow
// the order of the settings.
constexpr int32_t kThreshold = 6;
constexpr int32_t kMinBackdraft = 7;
constexpr int32_t kMaxBackdraft = 8;
const int32_t kDefaults[FIRE_SETTING_COUNT] = {20, 4, 150, 300, 0, 50, 70, 20, 100, 5, 100, 100};

// Reads a list's settings in index order, so the result can be compared with kDefaults directly.
std::vector<int32_t> Settings(const CHandleManager& hm, int32_t list)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < FIRE_SETTING_COUNT; ++i)
        values.push_back(hm.Fire().GetFireSetting(list, i));
    return values;
}

TEST(FireIni, LinesAndTheirValues)
{
    // The field is read back after the file was parsed, and warnings is the number of lines
    // expected in the log.
    struct Case {
        const char* name;
        std::string text;
        int32_t field;
        int32_t value;
        size_t warnings;
    };
    // The one character after the key is skipped whatever it is. In MIN_BACKDRAFT_TIMEX=5 that is
    // the X, and the remaining =5 reads as 0. Since the default is 20, the 0 shows that the line
    // was taken and not ignored.
    const Case cases[] = {
        {"equals sign, blanks around the line", "   THRESHOLD_FOR_BACKDRAFT=80  \n", kThreshold, 80, 0},
        {"blank between key and value", "THRESHOLD_FOR_BACKDRAFT 75\n", kThreshold, 75, 0},
        {"a comment line is skipped even with a key", "#THRESHOLD_FOR_BACKDRAFT=1\n", kThreshold, 70, 0},
        {"one more letter after the key: the value starts at '='", "MIN_BACKDRAFT_TIMEX=5\n", kMinBackdraft, 0, 0},
        {"the key alone reads 0", "MAX_BACKDRAFT_TIME\n", kMaxBackdraft, 0, 0},
        {"an unknown key is logged", "FIRE_IS_HOT=1\nMAX_BACKDRAFT_TIME=9\n", kMaxBackdraft, 9, 1},
        {"the last of two lines wins", "MAX_BACKDRAFT_TIME=9\nMAX_BACKDRAFT_TIME=11\r\n", kMaxBackdraft, 11, 0},
        {"empty file: defaults", "", kThreshold, 70, 0},
    };
    ScratchFolder folder("fireini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world brings the defaults back, so a value from the previous row cannot pass for
        // this one's.
        ObjectTestWorld world;
        LogCapture log;
        ASSERT_TRUE(folder.Write("fire.ini", c.text));
        ASSERT_TRUE(world.hm().Fire().ReadFireIni(folder.File("fire.ini")));
        // The file names no player; its values go to all of them.
        for (int32_t player = 0; player < HANDLE_LIST_PLAYER_COUNT; ++player)
            EXPECT_EQ(world.hm().Fire().GetFireSetting(player, c.field), c.value) << player;
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << log.All();
        if (c.warnings) {
            EXPECT_TRUE(log.Contains("Konnte in Fire.ini folgende Zeile nicht parsen:\nFIRE_IS_HOT=1\n"));
        }
    }
}

TEST(FireIni, MissingFileKeepsTheValuesAndNeutralListsUsePlayerZero)
{
    ObjectTestWorld world;
    CHandleManager& hm = world.hm();
    EXPECT_EQ(Settings(hm, 3), std::vector<int32_t>(std::begin(kDefaults), std::end(kDefaults)));
    // Two different values, so the lookups below show whose setting a list without a player gets.
    hm.Fire().SetFireSetting(0, kThreshold, 42);
    hm.Fire().SetFireSetting(5, kThreshold, 43);
    LogCapture log;
    EXPECT_FALSE(hm.Fire().ReadFireIni("no/such/fire.ini"));
    // A missing file is reported by the return value alone, with nothing in the log.
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(hm.Fire().GetFireSetting(5, kThreshold), 43);
    for (int32_t list : {HANDLE_LIST_NEUTRAL, HANDLE_LIST_TREES, HANDLE_LIST_RESOURCES, -1})
        EXPECT_EQ(hm.Fire().GetFireSetting(list, kThreshold), 42) << list;
    // An index just past the end or below 0 answers 0 instead of reading outside the settings.
    EXPECT_EQ(hm.Fire().GetFireSetting(0, FIRE_SETTING_COUNT), 0);
    EXPECT_EQ(hm.Fire().GetFireSetting(0, -1), 0);
}

TEST(FireIni, DemoFileGivesTheDefaults)
{
    // The path of the demo file is relative to the source folder.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    ObjectTestWorld world;
    ASSERT_TRUE(world.hm().Fire().ReadFireIni("data/gifcon/fire.ini"));
    EXPECT_EQ(Settings(world.hm(), 7), std::vector<int32_t>(std::begin(kDefaults), std::end(kDefaults)));
}

TEST(EffectList, EntriesTakeTheCurrentDummyPrefix)
{
    ScratchFolder folder("effectlist");
    // The first entry comes before any DUMMYOBJECT and has an empty prefix, and a DUMMYOBJECT
    // without a name empties it again for bare.pef. Text after the file name is dropped. The
    // indented line is passed over without a warning, unlike in fire.ini, where blanks before the
    // key do not matter.
    ASSERT_TRUE(folder.Write("effectlist.ini", "EFFECT 2.0 before.pef\n"
                                               "DUMMYOBJECT smoke\n"
                                               "EFFECT 1.5 chimney.pef and more\n"
                                               "  EFFECT 1.0 indented.pef\n"
                                               "EFFECT x nonumber.pef\n"
                                               "EFFECT 3\n"
                                               "DUMMYOBJECT\n"
                                               "EFFECT -1 bare.pef\n"
                                               "EFFECT\n"));
    ObjectTestWorld world;
    LogCapture log;
    // The level start has read the demo list already; the file's entries come after it.
    const std::vector<EffectListEntry> demo = world.hm().Fire().GetEffectList();
    ASSERT_TRUE(world.hm().Fire().ReadEffectList(folder.File("effectlist.ini")));
    // Skips what the level start had read. The older entries were copied into demo, because the
    // list itself grows with each read.
    const std::vector<EffectListEntry> list(world.hm().Fire().GetEffectList().begin() + static_cast<ptrdiff_t>(demo.size()),
                                                            world.hm().Fire().GetEffectList().end());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].dummyPrefix, "");
    EXPECT_EQ(list[0].effectFile, "before.pef");
    EXPECT_FLOAT_EQ(list[0].number, 2.0f);
    EXPECT_EQ(list[1].dummyPrefix, "smoke");
    EXPECT_EQ(list[1].effectFile, "chimney.pef");
    EXPECT_FLOAT_EQ(list[1].number, 1.5f);
    EXPECT_EQ(list[2].dummyPrefix, "");
    EXPECT_EQ(list[2].effectFile, "bare.pef");
    // The lines without a number and a file are logged and skipped.
    EXPECT_EQ(log.Count(LOG_WARNING), 3u) << log.All();

    // The list is not emptied by a second read; a missing file reads nothing.
    ASSERT_TRUE(world.hm().Fire().ReadEffectList(folder.File("effectlist.ini")));
    // Two reads of three entries each are added to the demo entries, duplicates included.
    EXPECT_EQ(world.hm().Fire().GetEffectList().size(), demo.size() + 6);
    EXPECT_FALSE(world.hm().Fire().ReadEffectList(folder.File("missing.ini")));
    EXPECT_EQ(world.hm().Fire().GetEffectList().size(), demo.size() + 6);
}

TEST(EffectList, LongFileNamesStopAt255Characters)
{
    ScratchFolder folder("effectlong");
    ASSERT_TRUE(folder.Write("effectlist.ini", "DUMMYOBJECT fire\nEFFECT 1 " + std::string(400, 'e') + "\n"));
    ObjectTestWorld world;
    // The level start may already have filled the list, so the test counts from here.
    const size_t before = world.hm().Fire().GetEffectList().size();
    ASSERT_TRUE(world.hm().Fire().ReadEffectList(folder.File("effectlist.ini")));
    ASSERT_EQ(world.hm().Fire().GetEffectList().size(), before + 1);
    // An overlong name is cut and its entry kept, not refused.
    EXPECT_EQ(world.hm().Fire().GetEffectList().back().effectFile, std::string(255, 'e'));
}

TEST(EffectList, TheLevelStartReadsTheDemoFile)
{
    // Must come before the world, whose start reads the list relative to the working folder.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    ObjectTestWorld world;
    const auto& list = world.hm().Fire().GetEffectList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].dummyPrefix, "fire");
    EXPECT_EQ(list[2].effectFile, "effects/sparks.pef");
}

} // namespace
