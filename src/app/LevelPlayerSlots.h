#pragma once
// The player slots a level offers a skirmish: one record per "[PLAYER]" section of its level
// file, all free until the set-up page fills them.
#include <string>
#include <vector>

#include "gui/MenuHost.h"

class CDataLines;

// Netcom ids from -1 in section order, name "EMPTY", kind free, team = netcom id + 1; nation
// ("PLAYER_PLAYER" with the nation's number in quotes) and colour ("PLAYER_COLOR") as the
// section gives them, else those of the section before. A nation or colour outside the lists
// of the set-up page is logged and not taken.
std::vector<LobbyPlayerRecord> ReadLevelPlayerSlots(CDataLines& lines);
