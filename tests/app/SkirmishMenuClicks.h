#pragma once
// The menu clicks a player makes from the start page to a skirmish on the demo map, and a
// demo folder whose skirmish the player loses at once.
#include <filesystem>
#include <string>

#include "support/RealGame.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

// From the start page at pass p: a new profile of that name, a new skirmish on the demo map and
// the second slot given to a computer player; the last click is at p + 200, and the test then
// makes its own choices and clicks Start (220, 834).
inline void ChooseSkirmishAgainstTheComputer(MenuInputScript& s, int p, const std::string& name)
{
    s.Click(p + 5, 640, 384);                      // single player: no profile yet
    s.Type(p + 40, name).Click(p + 46, 640, 326);   // name, create
    s.Click(p + 62, 533, 664);                     // ok
    s.Click(p + 102, 640, 364);                    // new skirmish
    s.Click(p + 142, 800, 214);                    // the demo map
    s.Click(p + 146, 215, 834);                    // next
    s.Click(p + 188, 218, 498);                    // the second slot's list
    s.Click(p + 200, 218, 562);                    // a computer player
}

// The demo data, with a defeat rule file of the test's own in place of the demo set's: in a
// skirmish a player loses when it holds none of two types nobody has.
inline void WriteQuickDefeatFolder(const ScratchFolder& folder)
{
    LinkDemoData(folder.Absolute());
    std::filesystem::remove(folder.Absolute() / "data");
    const std::filesystem::path source = std::filesystem::path(KORVANTH_SOURCE_DIR) / "data";
    std::filesystem::create_directory(folder.Absolute() / "data");
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.path().filename() != "gifcon")
            std::filesystem::create_directory_symlink(entry.path(), folder.Absolute() / "data" / entry.path().filename());
    std::filesystem::create_directory(folder.Absolute() / "data" / "gifcon");
    for (const auto& entry : std::filesystem::directory_iterator(source / "gifcon"))
        if (entry.path().filename() != "gametypedefeat.ini")
            std::filesystem::create_symlink(entry.path(), folder.Absolute() / "data" / "gifcon" / entry.path().filename());
    folder.Write("data/gifcon/gametypedefeat.ini", "GAMETYPE 0\nNATION 0\nAND\nMATCHLOWERTHAN 9998 1\n"
                                                   "MATCHLOWERTHAN 9999 1\n/AND\n/NATION\n/GAMETYPE\n");
}
