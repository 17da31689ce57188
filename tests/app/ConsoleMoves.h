#pragma once
// Script steps that put the selected object at a place through the game console, as the
// developer's command does, and wait until the game reports it there.
#include <string>

#include "support/RealGame.h"

// x and z are 20.12 cell numbers.
inline void MoveSelectedWithConsole(StepScript& steps, int fixedX, int fixedZ)
{
    steps.After(2, "key F12");
    steps.Typed(1, "game/hm/setselectedhandlepos(" + std::to_string(fixedX) + "," + std::to_string(fixedZ) + ")");
    steps.Typed(1, "game/hm/showselectedhandleinfo");
    steps.After(2, "keydown Left Ctrl");
    steps.After(1, "key F12");
    steps.After(1, "keyup Left Ctrl");
    steps.After(1, "waitlog 60 Pos.x              " + std::to_string(fixedX));
}
