/*
 * Splits a console line into a command and one argument, checks the game and then the number, and
 * passes the group to the local player. An unknown command is recognised before the game is looked
 * at, so it gives nothing even when no game runs; a known one gives a German reply, also when it
 * is refused.
 */
#include "app/GroupCommands.h"

#include "game/GameEngine.h"
#include "game/Player.h"

#include <sstream>
#include <strings.h>

namespace {
constexpr const char* kGroupNoGame = "Kein Spiel vorhanden.";
constexpr const char* kGroupBadNumber = "Gruppe 0 bis 9 erwartet.";
constexpr int kLastGroup = 9;

// The group number of the line's argument, or -1.
int GroupNumber(const std::string& argument)
{
    // The length is tested first, so argument[0] exists when it is read: "7" gives 7, while "07",
    // "10" and a missing argument give -1.
    if (argument.size() != 1 || argument[0] < '0' || argument[0] > '0' + kLastGroup)
        return -1;
    return argument[0] - '0';
}
}  // namespace

std::optional<std::string> RunGroupCommand(CGameEngine* game, const std::string& line)
{
    std::istringstream in(line);
    std::string command, argument;
    in >> command >> argument;
    const bool store = strcasecmp(command.c_str(), "Game.HM.SetGroup") == 0;
    if (!store && strcasecmp(command.c_str(), "Game.HM.SelectGroup") != 0)
        return std::nullopt;
    CPlayer* player = game ? game->GetAktPlayer() : nullptr;
    if (!player)
        return kGroupNoGame;
    const int group = GroupNumber(argument);
    if (group < 0)
        return kGroupBadNumber;
    if (store) {
        player->StoreGroup(group);
        return "Gruppe " + argument + " gesetzt";
    }
    player->SelectGroup(group);
    return "Gruppe " + argument + " gew\xE4hlt";
}
