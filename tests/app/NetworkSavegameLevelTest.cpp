// A saved network game as the level of a session: its description, and whether a joining
// machine has the save the host names.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/MainControl.h"
#include "app/Settings.h"
#include "net/GameDescriptor.h"
#include "support/ScratchFolder.h"

namespace {

// Checks a saved game used as a network level in two steps: DescribeSavegameLevel fills a
// LevelInfo from a path, and CMainControl, asked through CNetComSink, tells whether this machine
// has the file a GameDescriptor names. The first test needs no files, the second writes its own
// into a scratch working folder. NameOf narrows the char16_t name up to its ending zero, so names
// compare as Latin-1 bytes.
std::string NameOf(const LevelInfo& level)
{
    std::string name;
    for (const char16_t* c = level.LevelName; *c; ++c)
        name += char(*c);
    return name;
}

TEST(NetworkSavegameLevel, ASavedGameIsDescribedByItsFileNameWithoutFolderAndLastExtension)
{
    struct Row {
        std::string path, name;
    };
    const Row rows[] = {
        {"savegame/multiplayer/duel.sav", "duel"},
        {"savegame/multiplayer/Schnellspeicherung", "Schnellspeicherung"},
        {"savegame/multiplayer/a.b.c", "a.b"},
        {"duel", "duel"},
        // Bytes above 0x7F widen as Latin-1, not as negative numbers.
        {"savegame/multiplayer/K\xE4se.sav", "K\xE4se"},
    };
    for (const Row& r : rows) {
        LevelInfo level;
        // Set to a value other than 0, so the 0 expected below shows that the call reset it.
        level.SpielerCount = 5;
        DescribeSavegameLevel(r.path, level);
        EXPECT_EQ(level.LevelType, LEVELTYPE_SAVEGAME) << r.path;
        EXPECT_EQ(level.GetPath(), r.path);
        EXPECT_EQ(NameOf(level), r.name) << r.path;
        EXPECT_EQ(level.SpielerCount, 0) << "the rest of the description is new";
    }
    // Too long for the arrays: cut, and still ended.
    LevelInfo level;
    DescribeSavegameLevel("savegame/multiplayer/" + std::string(300, 'x'), level);
    // One element of each array is kept for the ending zero, which also stops NameOf's loop.
    EXPECT_EQ(level.GetPath().size(), size_t(LEVELINFO_PATH_LENGTH - 1));
    EXPECT_EQ(NameOf(level), std::string(LEVELINFO_NAME_LENGTH - 1, 'x'));
}

TEST(NetworkSavegameLevel, AHostsSavedGameIsThereOnlyAsAFileOfThisMachinesNetworkSaves)
{
    ScratchFolder folder("net_savegame_level");
    ScopedWorkingFolder inFolder{folder.Absolute()};
    folder.Write("savegame/multiplayer/duel", "save");
    // These two files exist, so their rows below are refused for their folder, not for being
    // missing.
    folder.Write("savegame/duel", "save");
    folder.Write("data/levels/duel", "save");
    CSettings settings;
    g_pSettings = &settings;
    auto control = std::make_unique<CMainControl>();
    CNetComSink& sink = *control;
    struct Row {
        std::string path;
        bool available;
    };
    // "savegame/multiplayer/../duel" starts with the right folder but resolves to the existing
    // savegame/duel, so neither the prefix nor the file's existence is enough.
    const Row rows[] = {
        {"savegame/multiplayer/duel", true},
        {"savegame/multiplayer/missing", false},
        {"savegame/duel", false},
        {"data/levels/duel", false},
        {"savegame/multiplayer/../duel", false},
        {"savegame/multiplayer/../../etc/passwd", false},
        {"/tmp/duel", false},
        {"savegame/multiplayer/", false},
        {"savegame/multiplayer", false},
    };
    for (const Row& r : rows) {
        GameDescriptor d;
        d.levelSourceKind = LEVELTYPE_SAVEGAME;
        d.levelFile = r.path;
        EXPECT_EQ(sink.IsLevelAvailable(d), r.available) << r.path;
    }
    // The control goes before the global is cleared, so g_pSettings stays valid for its whole
    // life.
    control.reset();
    g_pSettings = nullptr;
}

}  // namespace
