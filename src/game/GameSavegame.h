#pragma once
// The savegame file around a game: a compressed stream of the named-member text with the root
// members "m_BuildCounter" (save only), "m_curLevelfile", "m_CurLevel", "m_EnableFog", the
// caller's own members (the main control's campaign and accounting), then "m_GameEngine".
// The main control and the simulation tool write and read savegames through it.
//
// Writing goes to a temporary file that replaces the old savegame only when complete. Reading
// parses the whole file first, then prepares the saved level in a new game and reads the game
// into it; a file that is damaged anywhere gives no game, so a caller never replaces a running
// game with a half-read one.
#include "game/LevelInfo.h"

#include <functional>
#include <memory>
#include <string>

class CGameEngine;
class CLoadProgressTarget;
class CTextArchive;

struct SavegameRoot {
    std::string levelFile;
    LevelInfo level;
    bool enableFog = true;
};

class CGameSavegame {
public:
    // The program's build text, written at the head of savegames and checksum dumps.
    static const char* BuildCounter();
    using Members = std::function<void(CTextArchive&)>;
    // Told the root before the level is prepared (the main control shows the loading screen).
    using RootRead = std::function<void(const SavegameRoot&)>;
    // Given the new game before its level loads (the main control attaches its drawing, so
    // that the objects get their render handles as they are read).
    using GameSetup = std::function<void(CGameEngine&)>;

    static bool Write(const std::string& path, SavegameRoot& root, CGameEngine& game, const Members& extra = {});
    static void WriteRoot(CTextArchive& archive, SavegameRoot& root, CGameEngine& game, const Members& extra = {});
    // Null (logged) when the file cannot be read, is damaged, or its level cannot be prepared.
    static std::unique_ptr<CGameEngine> Read(const std::string& path, SavegameRoot& root,
                                             CLoadProgressTarget* progress = nullptr, const Members& extra = {},
                                             const RootRead& rootRead = {}, const GameSetup& setup = {});
    static std::unique_ptr<CGameEngine> ReadRoot(CTextArchive& archive, SavegameRoot& root, const Members& extra = {},
                                                 const RootRead& rootRead = {}, const GameSetup& setup = {});
    // A new game with the saved level loaded (objects come from the savegame); null when the
    // level cannot be prepared.
    static std::unique_ptr<CGameEngine> PrepareLevel(const SavegameRoot& root, const GameSetup& setup = {});
    // The named-member text of a savegame file, compressed or plain; false when it cannot be
    // read whole.
    static bool ReadText(const std::string& path, std::string& text);
};
