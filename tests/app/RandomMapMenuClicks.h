#pragma once
// The menu clicks a player makes from the start page to a skirmish on a random map against the
// computer.
#include <string>

#include "support/RealGame.h"

// From the start page at pass p, on a screen of width x height: a new profile of that name, a
// new skirmish, the level type "Zufallskarte", the landscape of that row and the seed text on
// the random-map page (shot as setup.bmp when the script draws), next, the second slot given to
// a computer player and Start; the last click is at p + 338.
inline void ChooseRandomMapAgainstTheComputer(MenuInputScript& s, int p, const std::string& name, int landscape,
                                              const std::string& seed, int width, int height)
{
    s.Click(p + 5, 640, 384);                      // single player: no profile yet
    s.Type(p + 40, name).Click(p + 46, 640, 326);   // name, create
    s.Click(p + 62, 533, 664);                     // ok
    s.Click(p + 102, 640, 364);                    // new skirmish
    s.Click(p + 142, 440, 216);                    // the level type's list
    s.Click(p + 156, 440, 290);                    // "Zufallskarte": the random-map page
    // The pointer comes to the landscape list before it clicks, as a player's does.
    s.At(p + 210, "mousemove " + std::to_string(1040 * width / 1280) + " " + std::to_string(336 * height / 1024));
    s.Click(p + 216, 1040, 336);                   // its landscape list
    s.Click(p + 230, 1040, 375 + 35 * landscape);  // the landscape
    s.Click(p + 244, 1040, 516);                   // the seed
    s.Type(p + 250, seed);
    s.At(p + 264, "screenshot setup.bmp");
    s.Click(p + 270, 215, 834);                    // next
    s.Click(p + 312, 218, 498);                    // the second slot's list
    s.Click(p + 324, 218, 562);                    // a computer player
    s.Click(p + 338, 220, 834);                    // start
}
