/*
 * Saves a running game to a compressed text archive and builds a game back from one. Writing puts
 * the header members first, then the caller's extra members, then the engine. Reading follows the
 * same sequence but has to prepare the level between header and engine, because the engine's saved
 * state is loaded into a game whose level already exists. Failures are logged and come back as
 * false or a null pointer.
 */
#include "game/GameSavegame.h"

#include "core/Clock.h"
#include "core/CompressedFile.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/RandomMapStart.h"
#include "world/RandomMapTypes.h"
#include "objects/HandleManager.h"

namespace {
const char* const kBuildCounter = "V 1.1";
} // namespace

const char* CGameSavegame::BuildCounter()
{
    return kBuildCounter;
}

// The header has to come before the engine: ReadRoot picks the level to prepare from it. A member
// added here needs its counterpart there.
void CGameSavegame::WriteRoot(CTextArchive& a, SavegameRoot& root, CGameEngine& game, const Members& extra)
{
    // A local copy, because the archive takes its strings by non-const reference for both
    // directions.
    std::string build = kBuildCounter;
    a.SerializeString("m_BuildCounter", build, 0);
    a.SerializeString("m_curLevelfile", root.levelFile, 0);
    a.Member("m_CurLevel", root.level, 0);
    a.MemberBool("m_EnableFog", root.enableFog, 0);
    if (extra)
        extra(a);
    a.MemberObject("m_GameEngine", game, 0);
}

bool CGameSavegame::Write(const std::string& path, SavegameRoot& root, CGameEngine& game, const Members& extra)
{
    // Declared before the archive, so the file is destroyed after the archive attached to it.
    CCompressedFile file;
    if (!file.Open(path, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite)) {
        Logger().Warning("Spielstand \"%s\" kann nicht angelegt werden.\n", path.c_str());
        return false;
    }
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.WriteInBlocks();
    WriteRoot(archive, root, game, extra);
    // Write errors are collected by the archive and asked for once, after the whole tree is out.
    // Abort takes the place of Close here, so a half-written save is not finished as a good one.
    if (archive.HasWriteFailed()) {
        file.Abort();
        Logger().Warning("Spielstand \"%s\" konnte nicht geschrieben werden, der alte bleibt.\n", path.c_str());
        return false;
    }
    // Closing can fail as well, so success is reported only after it.
    if (!file.Close()) {
        Logger().Warning("Spielstand \"%s\" konnte nicht geschrieben werden, der alte bleibt.\n", path.c_str());
        return false;
    }
    return true;
}

// Builds the engine that the saved state is then read into. Null means that the level could not be
// made; the partly built engine is freed with its unique_ptr.
std::unique_ptr<CGameEngine> CGameSavegame::PrepareLevel(const SavegameRoot& root, const GameSetup& setup)
{
    auto game = std::make_unique<CGameEngine>();
    // Runs before any level is loaded, so whatever it sets on the engine is in place during
    // loading.
    if (setup)
        setup(*game);
    if (root.level.LevelType == LEVELTYPE_RANDOM) {
        // The map is made again from its description; its objects come from the savegame.
        CRandomMapTypes types;
        // A failed load of the types only warns; whether the map can still be made is decided by
        // StartRandomMap below.
        if (!types.Load())
            Logger().Warning("Zufallskarte: data/gifcon/randommaptypes.ini fehlt\n");
        std::string level;
        if (!StartRandomMap(*game, RandomMapRequestOf(root.level, types), true, level)) {
            Logger().Warning("Spielstand: die Zufallskarte kann nicht erzeugt werden.\n");
            return nullptr;
        }
        return game;
    }
    if (root.level.LevelType != LEVELTYPE_FILE) {
        Logger().Warning("Spielstand: Leveltyp %d kann nicht vorbereitet werden.\n", root.level.LevelType);
        return nullptr;
    }
    if (!game->LoadLevel(root.levelFile)) {
        Logger().Warning("Spielstand: Level \"%s\" kann nicht geladen werden.\n", root.levelFile.c_str());
        return nullptr;
    }
    return game;
}

// Fills root even when it later returns null, so a caller must not take a filled root as a sign of
// success.
std::unique_ptr<CGameEngine> CGameSavegame::ReadRoot(CTextArchive& a, SavegameRoot& root, const Members& extra,
                                                     const RootRead& rootRead, const GameSetup& setup)
{
    // A savegame of another build is accepted, but said so: what it lacks fails the load later.
    std::string build;
    if (!a.SerializeString("m_BuildCounter", build, 0) || build != kBuildCounter)
        Logger().Warning("Spielstand der Version \"%s\" statt \"%s\".\n", build.c_str(), kBuildCounter);
    a.SerializeString("m_curLevelfile", root.levelFile, 0);
    a.Member("m_CurLevel", root.level, 0);
    a.MemberBool("m_EnableFog", root.enableFog, 0);
    // Stops before the costly level loading when the header is broken or there is no engine to
    // read.
    if (a.HasLoadFailed() || !a.HasMember("m_GameEngine")) {
        // The literal is split after \xE4 because a hex escape takes every hex digit that follows,
        // and the "d" of "digt" is one.
        Logger().Warning("Spielstand ohne Spiel oder besch\xE4" "digt.\n");
        return nullptr;
    }
    // Called once the header is known but before the level is prepared, so the caller can react to
    // root first.
    if (rootRead)
        rootRead(root);
    std::unique_ptr<CGameEngine> game = PrepareLevel(root, setup);
    if (!game)
        return nullptr;
    // Gives code that reads from this archive access to the new game, and so must precede both
    // extra and the engine member.
    a.SetContext<CGameEngine>(game.get());
    if (extra)
        extra(a);
    a.MemberObject("m_GameEngine", *game, 0);
    // The archive outlives this function while the game may be freed on the failure path below, so
    // the raw pointer is taken back first.
    a.SetContext<CGameEngine>(nullptr);
    if (a.HasLoadFailed())
        return nullptr;
    return game;
}

std::unique_ptr<CGameEngine> CGameSavegame::Read(const std::string& path, SavegameRoot& root,
                                                 CLoadProgressTarget* progress, const Members& extra,
                                                 const RootRead& rootRead, const GameSetup& setup)
{
    const uint32_t start = CClock::GetTickCount();
    CCompressedFile file;
    if (!file.Open(path, 0)) {
        Logger().Warning("Spielstand \"%s\" kann nicht ge\xF6" "ffnet werden.\n", path.c_str());
        return nullptr;
    }
    CTextArchive archive;
    // The whole file is parsed and checked before anything is built from it.
    if (!archive.Attach(&file, true) || archive.HasLoadFailed() || file.Failed()) {
        Logger().Warning("Spielstand \"%s\" ist besch\xE4" "digt und wird nicht geladen.\n", path.c_str());
        return nullptr;
    }
    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms. This time covers opening and parsing; the later one includes building the game.
    Logger().Info("Ladezeit: %d ms\n", static_cast<int>(CClock::GetTickCount() - start));
    if (progress)
        archive.BeginProgress(progress);
    std::unique_ptr<CGameEngine> game = ReadRoot(archive, root, extra, rootRead, setup);
    if (!game) {
        Logger().Warning("Spielstand \"%s\" konnte nicht vollst\xE4ndig geladen werden.\n", path.c_str());
        return nullptr;
    }
    Logger().Info("Gesamt Ladezeit: %d ms\n", static_cast<int>(CClock::GetTickCount() - start));
    return game;
}

bool CGameSavegame::ReadText(const std::string& path, std::string& text)
{
    CCompressedFile file;
    text.clear();
    if (!file.Open(path, 0))
        return false;
    char buffer[CCompressedFile::PIECE_SIZE];
    // A count of 0 ends the loop at the end of the data or on an error, which is why Failed is
    // asked afterwards. On a false result text may hold the part read so far.
    for (uint32_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    return !file.Failed() && file.Close();
}
