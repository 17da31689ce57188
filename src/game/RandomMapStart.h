#pragma once
// The start of a game on a random map: the level description's choices (the seed text in its
// name, size, players, the three options) make a map, written as level files beside the
// savegames and opened as the game's level. A savegame or a command record of a random map
// carries the same description, so the same map is made again for it.
#include <cstdint>
#include <string>

#include "world/randommap/RandomMapLevel.h"

class CGameEngine;
class CRandomMapTypes;
class IRandomMapProgress;
struct LevelInfo;

// Named by the map's hash: every map played keeps its own files.
inline constexpr const char* RANDOM_MAP_LEVEL_BASE = "savegame/zufallskarte_";

// The seed of a seed text: the sum of each 16-bit code times its position (from 1); 0 for
// none. Every machine of a network game reads the same number from the same text.
int32_t RandomMapSeedOfText(const char16_t* text, size_t length);
// Script, defines and seed of a random map's level description (each logged); the options come
// from the set-up's lists.
RandomMapRequest RandomMapRequestOf(const LevelInfo& level, const CRandomMapTypes& types);

// Generates the map and opens it as the game's level. A new game then reads the level's
// sections as any level's (LoadNextWldSection); restoring reads it whole without its objects,
// which the savegame brings. levelFile gets the level's name. False, logged, when the map
// cannot be made or written or its level is refused.
bool StartRandomMap(CGameEngine& game, const RandomMapRequest& request, bool restoring, std::string& levelFile,
                    IRandomMapProgress* progress = nullptr);
