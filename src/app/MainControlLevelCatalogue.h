#pragma once
// CMainControlLevelCatalogue: what the application knows of a level before it is played: the
// description read from its level file and its .wld (player slots, checksum, map size) and the
// chosen level's texts for the menu pages (MainControlLevelInfos.cpp). A part of CMainControl,
// which is a CMainControlLevelCatalogue; the chosen level itself is the control's.
//
// Threads: main thread only.
#include "game/LevelInfo.h"

#include <cstdint>
#include <string>

class CMainControl;

class CMainControlLevelCatalogue {
public:
    // The chosen game in lines of label and value (map, size, players, for a random map its
    // terrain, landscape and daytime, start resources, game type), as the markup's level-infos
    // tag inserts it.
    std::u16string BuildCurLevelInfos() const;
    // The level's description from its level file and its .wld: the player sections (taken as
    // the lobby's slots with registerPlayers), the checksum that tells peers they have the same
    // level, and the map size. False when either file cannot be read (out then partly filled).
    bool FillLevelInfos(const std::string& path, LevelInfo& out, bool registerPlayers);
    // The byte sum of a line, each byte signed.
    static int32_t LineChecksum(const std::string& line);
    // The size and player-count texts of the chosen level.
    std::u16string GetCurLevelSize() const;
    std::u16string GetCurLevelPlayers() const;

protected:
    CMainControlLevelCatalogue() = default;
    ~CMainControlLevelCatalogue() = default;

private:
    CMainControl& Main();
    const CMainControl& Main() const;
};
