#pragma once
// The menu clicks a player makes from the start page to a skirmish on the demo map.
#include <string>

#include "support/RealGame.h"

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
