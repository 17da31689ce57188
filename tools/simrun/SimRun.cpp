/*
 * Runs a game without a display, step by step, from a level, a generated map, a record or a
 * savegame, and compares an uninterrupted run with one loaded from its save. Start builds the
 * models and the game and hooks up accounts, playback or recording; Step then drives the
 * simulation in one fixed order. The comparisons keep the runs in lockstep, look at list checksums
 * and player resources on the way and at the whole savegame text at the end. They rest on
 * determinism: random commands draw from the run's own generator state, which is handed over with
 * the save.
 */
#include "SimRun.h"
#include "engine/models/ModelManager.h"
#include "engine/models/ModelService.h"
#include "game/HeadlessWorldView.h"

#include "ai/KIControl.h"
#include "core/File.h"
#include "core/Logger.h"
#include "core/MemFile.h"
#include "core/ArchiveDifference.h"
#include "core/TextArchive.h"
#include "game/GameEnd.h"
#include "game/GameEngine.h"
#include "objects/CommandRecorder.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/FindToMsg.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"
#include "game/Player.h"
#include "game/ProductionQueue.h"
#include "game/RandomMapStart.h"
#include "world/RandomMapTypes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {
const char* const kLevelFolder = "data/levels/multiplayer/";
const char* const kLevelExtension = ".lvl";
// One step in this many gets a random command; one random command in this many is a walk
// order, the others are economy commands.
constexpr uint32_t kRandomCommandChance = 6;
constexpr uint32_t kRandomWalkShare = 2;
// Demo object types the economy commands produce: the soldier and the worker.
constexpr GUID kRandomProducts[] = {5101, 5102};
// Resources the resource command adds to (gold .. living space) and at most how much.
constexpr uint32_t kRandomResourceKinds = 7;
constexpr uint32_t kRandomResourceMax = 100;
constexpr uint32_t kPercentRange = 101;
constexpr int32_t kRandomUnitsMax = 3;
// Positions have 12 fraction bits, 4096 to a cell, so this is half a cell.
constexpr int32_t kFixedHalfCell = 2048;
constexpr int32_t kFixedShift = 12;

// Accepts the text only if strtoll consumes it to the end and the value lies in min..max;
// otherwise out is left alone. The empty text is refused first because strtoll would give 0 for it
// with nothing left over. "12x" fails on its rest.
bool ParseNumber(const std::string& text, long long min, long long max, long long& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

// Collects what a debug dump writes to the log.
class DumpCapture : public CLogListener {
public:
    // The listeners get the dump even where no log output is switched on.
    DumpCapture() : m_OldFlags(Logger().GetOutputFlags())
    {
        Logger().SetOutputFlags(LOGOUT_LISTENERS, 0);
        Logger().AddListener(this);
    }
    // Detaches before the text dies, then restores the flags saved at construction. Keep the
    // object's scope tight around the dump, since it collects whatever else is sent to the
    // listeners meanwhile.
    ~DumpCapture() override
    {
        Logger().RemoveListener(this);
        Logger().SetOutputFlags(m_OldFlags, ~m_OldFlags);
    }
    void OnLogMessage(const char* text, int, int, int) override { m_Text += text; }
    std::string m_Text;

private:
    uint32_t m_OldFlags;
};
} // namespace

namespace {
constexpr int32_t kHandicapMax = 5;

// "0,1": numbers lo..hi, at least one.
bool ParseNumberList(const std::string& text, long long lo, long long hi, std::vector<int32_t>& numbers)
{
    numbers.clear();
    size_t start = 0;
    while (start <= text.size()) {
        // Without a further comma the piece runs to the end of the text, and start then lands past
        // it: for "0,1" start goes 0, 2, 4. A trailing comma leaves start equal to the size, so an
        // empty piece is parsed and refused.
        const size_t comma = std::min(text.find(',', start), text.size());
        long long number = 0;
        if (!ParseNumber(text.substr(start, comma - start), lo, hi, number))
            return false;
        numbers.push_back(static_cast<int32_t>(number));
        start = comma + 1;
    }
    return !numbers.empty();
}

// Players 0..7, each once.
bool ParseSimRunPlayers(const std::string& text, std::vector<int32_t>& players)
{
    if (!ParseNumberList(text, 0, MAX_PLAYERS - 1, players))
        return false;
    // Duplicates are looked for in a sorted copy because the given order must stay: handicaps are
    // matched to these players by position.
    std::vector<int32_t> sorted = players;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}
} // namespace

// Works through the arguments once, each option moving i past its own values, and checks
// combinations afterwards, as the options may come in any order. On false, error holds the reason
// and options may be half filled. error must come in empty, since a message already in it is kept.
bool ParseSimRunOptions(const std::vector<std::string>& args, SimRunOptions& options, std::string& error)
{
    options = SimRunOptions{};
    bool haveSteps = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tests that n values follow the option. It must stand first in each condition, since the
        // reads of args[i + 1] and beyond rely on it.
        auto need = [&](size_t n) {
            if (i + n < args.size())
                return true;
            error = a + " needs " + std::to_string(n) + " value" + (n > 1 ? "s" : "");
            return false;
        };
        long long number = 0;
        if (a == "--level") {
            if (!need(1))
                return false;
            options.level = args[++i];
        } else if (a == "--record") {
            if (!need(1))
                return false;
            options.record = args[++i];
        } else if (a == "--steps") {
            if (!need(1) || !ParseNumber(args[i + 1], 0, 0x7FFFFFF, number)) {
                error = error.empty() ? "--steps needs a step count" : error;
                return false;
            }
            options.steps = static_cast<int32_t>(number);
            haveSteps = true;
            ++i;
        } else if (a == "--save-at") {
            if (!need(2) || !ParseNumber(args[i + 1], 0, 0x7FFFFFF, number)) {
                error = error.empty() ? "--save-at needs a step and a file" : error;
                return false;
            }
            options.saveAt = static_cast<int32_t>(number);
            options.saveFile = args[i + 2];
            i += 2;
        } else if (a == "--load") {
            if (!need(1))
                return false;
            options.load = args[++i];
        } else if (a == "--compare-load") {
            std::vector<int32_t> steps;
            if (!need(1) || !ParseNumberList(args[i + 1], 0, 0x7FFFFFF, steps)) {
                error = error.empty() ? "--compare-load needs a step or steps a,b,..." : error;
                return false;
            }
            // RunCompareLoads saves while one game runs forward, so it needs the steps ascending
            // and without repeats: "300,100,300" becomes 100 and 300. compareLoad takes the first
            // and so marks the mode as chosen for the checks at the end.
            std::sort(steps.begin(), steps.end());
            steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
            options.compareLoads = steps;
            options.compareLoad = steps.front();
            ++i;
        } else if (a == "--random-commands") {
            if (!need(2) || !ParseNumber(args[i + 1], 0, 0xFFFFFFFFll, number)) {
                error = error.empty() ? "--random-commands needs a seed and a file" : error;
                return false;
            }
            options.randomCommands = true;
            options.seed = static_cast<uint32_t>(number);
            options.randomFile = args[i + 2];
            i += 2;
        } else if (a == "--ai") {
            if (!need(1) || !ParseSimRunPlayers(args[i + 1], options.aiPlayers)) {
                error = error.empty() ? "--ai needs a comma list of players 0..7" : error;
                return false;
            }
            ++i;
        } else if (a == "--handicap") {
            if (!need(1) || !ParseNumberList(args[i + 1], 0, kHandicapMax, options.handicaps)) {
                error = error.empty() ? "--handicap needs a comma list of handicaps 0..5" : error;
                return false;
            }
            ++i;
        } else if (a == "--seed") {
            if (!need(1) || !ParseNumber(args[i + 1], 0, 0xFFFFFFFFll, number)) {
                error = error.empty() ? "--seed needs a number" : error;
                return false;
            }
            options.haveGameSeed = true;
            options.gameSeed = static_cast<uint32_t>(number);
            ++i;
        } else if (a == "--report-every") {
            if (!need(1) || !ParseNumber(args[i + 1], 0, 0x7FFFFFF, number)) {
                error = error.empty() ? "--report-every needs a step count (0: none)" : error;
                return false;
            }
            options.reportEvery = static_cast<int32_t>(number);
            ++i;
        } else if (a == "--random-map") {
            std::vector<int32_t> rows;
            // The name needs room for its terminator, hence size plus one. The rows are exactly
            // three: terrain, landscape and daytime. The player count is parsed apart so that a
            // wrong one gets its own message.
            if (!need(4) || !ParseNumber(args[i + 2], 0, 2, number) ||
                !ParseNumberList(args[i + 4], 0, CRandomMapTypes::kMaxEntries - 1, rows) || rows.size() != 3 ||
                args[i + 1].size() + 1 > size_t(LEVELINFO_NAME_LENGTH)) {
                error = error.empty() ? "--random-map needs a seed text, a size 0..2, players and three option rows"
                                      : error;
                return false;
            }
            long long players = 0;
            if (!ParseNumber(args[i + 3], 2, MAX_PLAYERS, players)) {
                error = "--random-map needs 2..8 players";
                return false;
            }
            LevelInfo& level = options.randomLevel;
            level.LevelType = LEVELTYPE_RANDOM;
            for (size_t k = 0; k < args[i + 1].size(); ++k)
                level.LevelName[k] = static_cast<char16_t>(static_cast<unsigned char>(args[i + 1][k]));
            level.MapSize = static_cast<int32_t>(number);
            level.SpielerCount = static_cast<int32_t>(players);
            level.RandomTerrain = rows[0];
            level.RandomLandscape = rows[1];
            level.RandomDaytime = rows[2];
            options.randomMap = true;
            i += 4;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (!haveSteps) {
        error = "--steps is missing";
        return false;
    }
    // A record alone is enough here, because one made on a random map describes that map itself.
    // Start refuses a record of another kind when no level is given.
    if (options.level.empty() && options.load.empty() && !options.randomMap && options.record.empty()) {
        error = "--level or --load is missing";
        return false;
    }
    if (!options.handicaps.empty() && options.handicaps.size() != options.aiPlayers.size()) {
        error = "--handicap needs one handicap for each --ai player";
        return false;
    }
    if (options.randomCommands && !options.record.empty()) {
        error = "--random-commands and --record exclude each other";
        return false;
    }
    if (options.compareLoad >= 0 && (!options.load.empty() || options.saveAt >= 0)) {
        error = "--compare-load starts from a level and saves by itself (no --load, no --save-at)";
        return false;
    }
    return true;
}

// A name that ends in the extension is taken as a path as it stands; "foo" becomes
// data/levels/multiplayer/foo.lvl.
std::string SimRunLevelFile(const std::string& name)
{
    const size_t n = std::strlen(kLevelExtension);
    if (name.size() > n && name.compare(name.size() - n, n, kLevelExtension) == 0)
        return name;
    return kLevelFolder + name + kLevelExtension;
}

CommandRecordHeader SimRunRecordHeader(const LevelInfo& level)
{
    return MakeCommandRecordHeader(level);
}

bool ReadRecordHeader(const std::string& path, RecordedGame& game)
{
    CFile in;
    if (!in.Open(path, CFile::modeRead | CFile::typeBinary)) {
        Logger().Warning("Recordfile \"%s\" kann nicht ge\xF6" "ffnet werden.\n", path.c_str());
        return false;
    }
    CommandRecordHeader header;
    return header.Read(in) && ReadRecordedGame(header, game);
}


CSimRun::CSimRun() = default;

// The order matters: the game's objects use the models, and the service was given a plain pointer
// to the manager, so each goes before what it depends on.
void CSimRun::MakeModels()
{
    m_Game.reset();
    m_ModelService.reset();
    m_Models = std::make_unique<CModelManager>();
    m_ModelService = std::make_unique<CModelManagerService>(m_Models.get());
}

CSimRun::~CSimRun()
{
    // The game goes before the accounts its events fill and the models its objects hold.
    m_Game.reset();
}

// Prepares a run from a savegame or from scratch, then does for both what they share: accounts,
// playback and recording. On false the run may be half set up and must not be stepped. The options
// are kept because Step, Run and StartLoaded read them later.
bool CSimRun::Start(const SimRunOptions& options)
{
    m_Options = options;
    m_RandomState = options.seed;
    m_Accounting.Reset();
    if (!options.load.empty()) {
        // The models must exist before the read, whose callback attaches the view to the model
        // service.
        MakeModels();
        m_Game = CGameSavegame::Read(options.load, m_Root, nullptr, AccountingMember(), {},
                                     [this](CGameEngine& game) { AttachHeadlessWorldView(game, *m_ModelService); });
        if (!m_Game)
            return false;
        m_Game->StartLevel(true, true);
        // A saved skirmish keeps its computer players and is decided by its rules as before.
        m_EndRules = !options.aiPlayers.empty() || HasComputerPlayer();
    } else {
        m_Root = SavegameRoot{};
        if (options.randomMap) {
            m_Root.level = options.randomLevel;
        } else {
            m_Root.levelFile = SimRunLevelFile(options.level);
            m_Root.level.SetPath(m_Root.levelFile);
            m_Root.level.LevelType = LEVELTYPE_FILE;
        }
        MakeModels();
        m_Game = std::make_unique<CGameEngine>();
        AttachHeadlessWorldView(*m_Game, *m_ModelService);
        bool recordedComputers = false;
        GameStartSettings start;
        // Computer players on a generated map play a skirmish: its start markers make that game
        // type's start objects as the level is read.
        if (!options.aiPlayers.empty() && m_Root.level.LevelType == LEVELTYPE_RANDOM)
            start.gameType = GAMETYPE_SKIRMISH;
        if (!options.record.empty()) {
            RecordedGame recorded;
            // The header is read before the level, as it may supply the map, the game type and the
            // lobby. The commands are attached further down, once the level has started.
            if (!ReadRecordHeader(options.record, recorded))
                return false;
            // A record of a random map makes its map again from the description it carries.
            if (recorded.level.LevelType == LEVELTYPE_RANDOM) {
                m_Root.level = recorded.level;
                m_Root.levelFile.clear();
                // Its start objects are those of the game type it was played as.
                start.gameType = recorded.rules.GameType;
            } else if (options.level.empty()) {
                Logger().Warning("simrun: der Record nennt kein Level, --level fehlt.\n");
                return false;
            }
            // A record of a lobby game starts that game again: its rules and its players, the
            // computer players among them, whose commands the record does not hold.
            if (!recorded.lobby.empty()) {
                start.gameType = recorded.rules.GameType;
                start.gameSpeed = recorded.rules.GameSpeed;
                start.checkSumTime = recorded.rules.CheckSumEnabled;
                m_Game->ApplyStartSettings(start);
                m_Game->SetLobbyRecords(recorded.lobby);
                for (const SLobbyRecord& player : recorded.lobby)
                    recordedComputers = recordedComputers || (player.m_Kind >= LOBBY_KIND_COMPUTER_FIRST &&
                                                              player.m_Kind <= LOBBY_KIND_COMPUTER_LAST);
            }
        }
        if (m_Root.level.LevelType == LEVELTYPE_RANDOM) {
            CRandomMapTypes types;
            if (!types.Load())
                Logger().Warning("simrun: data/gifcon/randommaptypes.ini fehlt\n");
            // The start settings mark the generated map: its players get the configured resources.
            start.randomMap = true;
            // Applies the same settings object again with the map flag added, so that what a
            // recorded lobby set above is kept.
            m_Game->ApplyStartSettings(start);
            if (!options.aiPlayers.empty() && options.record.empty()) {
                // The set-up's lobby: every player of the map plays, each in a team of its own,
                // so that its start marker gets its start objects.
                std::vector<SLobbyRecord> lobby;
                for (int32_t p = 0; p < m_Root.level.SpielerCount && p < MAX_PLAYERS; ++p) {
                    SLobbyRecord record;
                    record.m_NetId = p - 1;
                    const bool computer =
                        std::find(options.aiPlayers.begin(), options.aiPlayers.end(), p) != options.aiPlayers.end();
                    record.m_Kind = computer ? LOBBY_KIND_COMPUTER_FIRST : LOBBY_KIND_HUMAN;
                    record.m_Team = p;
                    record.m_Color = p;
                    lobby.push_back(record);
                }
                m_Game->SetLobbyRecords(lobby);
            }
            if (!StartRandomMap(*m_Game, RandomMapRequestOf(m_Root.level, types), false, m_Root.levelFile))
                return false;
        } else if (!m_Game->StartLoadingLevel(m_Root.levelFile, false)) {
            Logger().Warning("simrun: Level \"%s\" kann nicht ge\xF6" "ffnet werden.\n", m_Root.levelFile.c_str());
            return false;
        }
        // The loop stops on a negative result whatever its cause; HasLevelFailed then decides
        // whether the level can be played.
        while (m_Game->LoadNextWldSection(false) >= 0) {
        }
        if (m_Game->HasLevelFailed())
            return false;
        const bool ai = !options.aiPlayers.empty() || recordedComputers;
        if (!options.aiPlayers.empty()) {
            // A skirmish of computer players: the named players are run by the AI, the rules of
            // the skirmish game type decide the end.
            m_Game->SetGameType(GAMETYPE_SKIRMISH);
            for (size_t i = 0; i < options.aiPlayers.size(); ++i) {
                const int32_t index = options.aiPlayers[i];
                CPlayer* player = m_Game->GetPlayer(index);
                if (!player || !player->IsPlayerActive()) {
                    Logger().Warning("simrun: Spieler %d spielt in diesem Level nicht mit.\n", index);
                    return false;
                }
                player->SetType(PLAYER_TYPE_COMPUTER);
                player->SetGameEndStatus(GAMEEND_PLAYING);
                if (!options.handicaps.empty())
                    player->SetHandicap(options.handicaps[i]);
            }
        }
        // With a table of N entries, seeds n and n + N start the walk at the same place. The AI
        // engine still gets the whole number, so such games may part through the AI.
        if (options.haveGameSeed) {
            // The game's chance walks a table: the seed moves the walk's start along it.
            for (uint32_t i = 0; i < options.gameSeed % GAME_RANDOM_TABLE_SIZE; ++i)
                m_Game->NextRandom();
            m_Game->GetKIEngine()->SetRandomSeed(static_cast<int32_t>(options.gameSeed));
        }
        m_Game->StartLevel(false, !ai);
        m_EndRules = ai;
        // The statistics of every player taking part, as a lobby game opens them.
        for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
            // Only a fresh start opens accounts; a loaded game gets them out of the savegame
            // through AccountingMember.
            const CPlayer* player = m_Game->GetPlayer(index);
            if (player && player->IsPlayerActive())
                m_Accounting.OpenAccount(index, player->GetName(), player->GetColor(), player->GetNationID(),
                                         player->GetTeam());
        }
    }
    CHandleManager& hm = *m_Game->GetHandleManager();
    // From here on the economy works on this run's accounts, so the game must be gone before they
    // are; the destructor sees to it.
    hm.GetEconomy().SetAccounting(&m_Accounting);
    if (!options.record.empty()) {
        // A fresh start has already read the header above, so it is checked here only with a
        // savegame. Playback is then continued rather than started, since the loaded game stands
        // in the middle of the commands.
        RecordedGame recorded;
        if (!options.load.empty() && !ReadRecordHeader(options.record, recorded))
            return false;
        const int64_t offset = CommandRecordHeader::FirstCommandOffset(options.record);
        const bool started = options.load.empty() ? hm.Recording().StartPlayback(options.record, offset)
                                                  : hm.Recording().ContinuePlayback(options.record, offset);
        if (offset < 0 || !started)
            return false;
    }
    if (options.randomCommands && !options.randomFile.empty() &&
        !hm.Recording().StartRecording(options.randomFile, 1, SimRunRecordHeader(m_Root.level)))
        return false;
    return true;
}

// Starts a second run from the save that whole has just written, with otherwise the same game
// options. Call it before whole steps again: the generator state copied below is whole's present
// one and must belong to the step of the save.
bool CSimRun::StartLoaded(const CSimRun& whole, const std::string& saveFile)
{
    SimRunOptions options = whole.m_Options;
    options.level.clear();
    options.load = saveFile;
    options.compareLoad = -1;
    // The uninterrupted run records the commands; this one draws the same from the generator.
    options.randomFile.clear();
    if (!Start(options))
        return false;
    // Start has set the state back to the seed; without this line the loaded run would draw its
    // commands from the beginning of the sequence and part from the other.
    m_RandomState = whole.m_RandomState;
    return true;
}

// Derived from the game's own clock, so a loaded game goes on from the step of its save. 0 without
// a game.
int32_t CSimRun::GetStep() const
{
    return m_Game ? m_Game->GetTimeElapsed() / GAME_STEP_MS : 0;
}

// Looks one draw ahead without touching the state. The formula and the test must stay the same as
// in NextRandom and at the top of IssueRandomCommands, or the answer no longer fits the next step.
bool CSimRun::IssuesRandomCommandNext() const
{
    const uint32_t next = m_RandomState * 214013u + 2531011u;
    return m_Options.randomCommands && ((next >> 16) & 0x7FFFu) % kRandomCommandChance == 0;
}

uint32_t CSimRun::NextRandom()
{
    // The game's generator formula, with a state of its own: the commands must not draw from
    // the simulation's chance.
    m_RandomState = m_RandomState * 214013u + 2531011u;
    return (m_RandomState >> 16) & 0x7FFFu;
}

// Used for writing and reading alike, so the accounts have the same name and place in both. The
// function captures this and must not outlive the run.
CGameSavegame::Members CSimRun::AccountingMember()
{
    return [this](CTextArchive& a) { a.MemberObject("m_Accounting", m_Accounting, 0); };
}

// The first draw decides whether this step has a command at all. How many draws follow depends on
// the command and on the game, such as an empty unit list, so two runs stay together only while
// both generator state and game agree.
void CSimRun::IssueRandomCommands()
{
    if (NextRandom() % kRandomCommandChance != 0)
        return;
    const int32_t list = static_cast<int32_t>(NextRandom() % HANDLE_LIST_PLAYER_COUNT);
    if (NextRandom() % kRandomWalkShare == 0)
        IssueRandomWalk(list);
    else
        IssueRandomEconomyCommand(list);
}

void CSimRun::IssueRandomEconomyCommand(int32_t player)
{
    // KINDS counts the entries before it and bounds the draw; ADD_RESOURCE has no case of its own
    // and is handled by default.
    enum : uint32_t { PRODUCE, CANCEL, WORKER_RATIO, WORKER_RATES, TAX, ADD_RESOURCE, KINDS };
    CMessageBlock block;
    switch (NextRandom() % KINDS) {
    // Both kinds lead here, and a new draw picks between them. Cancelling happens only if the
    // player's queue holds something: an even draw on an empty queue still produces.
    case PRODUCE:
    case CANCEL: {
        const GUID product = kRandomProducts[NextRandom() % std::size(kRandomProducts)];
        // Without a building: the player's production queue.
        const bool produce = (NextRandom() & 1) != 0 || m_Game->GetHandleManager()->GetEconomy().ProductionQueue().GetQueue(player).empty();
        block = CMessageBlock(produce ? PCMD_PRODUCE : PCMD_CANCEL_PRODUCTION, {0, product, player});
        break;
    }
    case WORKER_RATIO:
        block = CMessageBlock(PCMD_SET_WORKER_RATIO, {static_cast<int32_t>(NextRandom() % kPercentRange), player});
        break;
    case WORKER_RATES: {
        const int32_t lumbering = static_cast<int32_t>(NextRandom() % kPercentRange);
        // Drawn from what lumbering leaves, so the two never exceed 100 together: lumbering 70
        // leaves 0..30 for stone. At 100 the divisor is 1 and stone is 0.
        const int32_t stone = static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(kPercentRange - lumbering));
        block = CMessageBlock(PCMD_SET_WORKER_RATES, {lumbering, stone, 0, player});
        break;
    }
    case TAX:
        block = CMessageBlock(PCMD_SET_TAX, {player, static_cast<int32_t>(NextRandom() % kPercentRange)});
        break;
    default: {
        // The demo players start short of living space, so half of these commands add some:
        // without it no production would ever start.
        const int32_t kind = (NextRandom() & 1) != 0 ? RESOURCE_LIVINGSPACE
                                                     : static_cast<int32_t>(NextRandom() % kRandomResourceKinds);
        block = CMessageBlock(PCMD_ADD_RESOURCE, {player, kind, 1 + static_cast<int32_t>(NextRandom() % kRandomResourceMax)});
        break;
    }
    }
    m_Game->GetHandleManager()->Commands().ExecuteCommand(block, true, true);
}

void CSimRun::IssueRandomWalk(int32_t list)
{
    CHandleManager& hm = *m_Game->GetHandleManager();
    std::vector<HID> units;
    for (HID hid = hm.GetFirstHIDOfList(list); !IsNoHID(hid); hid = hm.Registry().NextHID(hid))
        units.push_back(hid);
    if (units.empty())
        return;
    // One to three picks with repetition: the same unit may come up twice, and a list of a single
    // unit works with any count.
    const int32_t count = 1 + static_cast<int32_t>(NextRandom() % kRandomUnitsMax);
    std::vector<HID> chosen;
    for (int32_t i = 0; i < count; ++i)
        chosen.push_back(units[NextRandom() % units.size()]);
    // Kept at 1 or more, as a size of 0 would make the remainder below divide by zero.
    const int32_t xSize = std::max(hm.GetLevelXSize(), 1);
    const int32_t zSize = std::max(hm.GetLevelZSize(), 1);
    // The middle of a random cell in fixed point: cell 3 gives 3 * 4096 + 2048 = 14336.
    const int32_t x = (static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(xSize)) << kFixedShift) + kFixedHalfCell;
    const int32_t z = (static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(zSize)) << kFixedShift) + kFixedHalfCell;
    CGroupCommandMsg group;
    group.Create(static_cast<int32_t>(chosen.size()), x, z, 0, 0, DIRECTION_NONE, 0, 0);
    for (HID hid : chosen)
        group.AddUnit(hid);
    hm.Commands().ExecuteCommand(*group.GetBlock(), true, true);
}

// Advances the game by one step. Commands go in before the tick and the end check comes right
// after it. Compared runs must both pass through here, since another order would change what a
// step contains.
void CSimRun::Step()
{
    if (m_Options.randomCommands)
        IssueRandomCommands();
    m_Game->GameTick();
    // The frame driver asks the rules after every step; a run of computer players does too.
    if (m_EndRules)
        m_Game->CheckEndGameStatus();
    // The level scripts step as the frame driver steps them; their dialogue lines and info
    // texts go by in game time, since no frame gives them real time here.
    if (!m_Game->IsPaused())
        m_Game->TickTriggerEngines(GAME_STEP_MS);
    m_Game->TickSpeaking(GAME_STEP_MS);
    m_Game->TickInfoTexts(GAME_STEP_MS);
}

// Tells whether a loaded game is run under the end rules although no --ai was given. Only a
// skirmish counts; an active computer player in another game type does not.
bool CSimRun::HasComputerPlayer() const
{
    if (m_Game->GetGameType() != GAMETYPE_SKIRMISH)
        return false;
    for (int32_t index = 0; index < MAX_PLAYERS; ++index) {
        const CPlayer* player = m_Game->GetPlayer(index);
        if (player && player->IsPlayerActive() && player->GetType() == PLAYER_TYPE_COMPUTER)
            return true;
    }
    return false;
}

// Without the end rules a run is never decided, whatever status its players have, so it can go on
// to the last step.
bool CSimRun::IsDecided() const
{
    return m_EndRules && GetWinner() >= 0;
}

// The lowest numbered player with the won status, or -1 for none. Where several have won, the
// first of them stands for all.
int32_t CSimRun::GetWinner() const
{
    for (int32_t index = 0; index < MAX_PLAYERS; ++index)
        if (m_Game->GetPlayer(index)->GetGameEndStatus() == GAMEEND_WON)
            return index;
    return -1;
}

std::vector<int32_t> CSimRun::ListChecksums() const
{
    std::vector<int32_t> sums;
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l)
        sums.push_back(m_Game->GetHandleManager()->GetListChecksum(l));
    return sums;
}

std::string CSimRun::ChecksumLines() const
{
    std::string text;
    const std::vector<int32_t> sums = ListChecksums();
    char line[64];
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l) {
        std::snprintf(line, sizeof line, "step %d list %d checksum %08X\n", GetStep(), l,
                      static_cast<unsigned>(sums[static_cast<size_t>(l)]));
        text += line;
    }
    return text;
}

bool CSimRun::Save(const std::string& file)
{
    return CGameSavegame::Write(file, m_Root, *m_Game, AccountingMember());
}

bool CSimRun::Run(std::ostream& out)
{
    bool ok = true;
    // A save at the step the run starts from, such as 0, has to be written here, because the loop
    // looks only after a step.
    if (m_Options.saveAt == GetStep() && !m_Options.saveFile.empty())
        ok = Save(m_Options.saveFile) && ok;
    // steps is an absolute step, not a number to add: a game loaded at step 500 with --steps 800
    // plays 300 more.
    while (GetStep() < m_Options.steps) {
        const int32_t before = GetStep();
        Step();
        if (GetStep() == before)
            break; // a game that does not advance (halted) ends the run
        if (m_Options.reportEvery > 0 && GetStep() % m_Options.reportEvery == 0)
            out << ChecksumLines();
        // The save comes before the test for the end, so it is written even at the deciding step.
        // Save stands left of ok, so an earlier failure does not keep it from being tried.
        if (GetStep() == m_Options.saveAt && !m_Options.saveFile.empty())
            ok = Save(m_Options.saveFile) && ok;
        if (IsDecided())
            break;
    }
    if (m_EndRules) {
        const int32_t winner = GetWinner();
        out << "end step " << GetStep() << " winner " << (winner >= 0 ? std::to_string(winner) : std::string("none"))
            << "\n";
    }
    out.flush();
    if (m_Options.randomCommands)
        m_Game->GetHandleManager()->GetRecorder().StopRecording();
    return ok;
}

std::string CSimRun::SavegameText()
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    CGameSavegame::WriteRoot(archive, m_Root, *m_Game, AccountingMember());
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

namespace {
// The checksum record of an object as text.
std::string ChecksumText(CHandle& handle)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    handle.SerializeForChecksum(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}
} // namespace

// One line for the report, with the id in hex when no object name is set: "diverged step 120 list
// 2 object 0x00010005 member exists whole 1 loaded 0".
std::string SimRunDivergence::Line() const
{
    char head[96];
    std::snprintf(head, sizeof head, "diverged step %d list %d object ", step, list);
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", static_cast<unsigned>(hid));
    return head + (object.empty() ? std::string(id) : object) + " member " + member + " whole " + valueA + " loaded " +
           valueB;
}

SimRunDivergence CSimRun::Compare(CSimRun& a, CSimRun& b, bool players)
{
    return CompareWith(a.ListChecksums(), a, b, players);
}

// sa must hold the checksums of a at its present step; they are passed in so that one set can
// serve several comparisons. Reports the first difference only: lists by number, then, if asked,
// the players' resources. A negative step in the result means that none was found.
SimRunDivergence CSimRun::CompareWith(const std::vector<int32_t>& sa, CSimRun& a, CSimRun& b, bool players)
{
    SimRunDivergence found;
    const std::vector<int32_t> sb = b.ListChecksums();
    for (int32_t l = 0; l < HANDLE_LIST_COUNT; ++l) {
        if (sa[static_cast<size_t>(l)] == sb[static_cast<size_t>(l)])
            continue;
        found.step = a.GetStep();
        found.list = l;
        CHandleManager& ha = *a.m_Game->GetHandleManager();
        CHandleManager& hb = *b.m_Game->GetHandleManager();
        // The walk of a consistency search: slot order, object by object.
        for (int32_t slot = 0; slot < std::max(ha.Registry().GetCapacity(l), hb.Registry().GetCapacity(l)); ++slot) {
            CHandle* x = ha.Registry().InSlot(l, slot);
            CHandle* y = hb.Registry().InSlot(l, slot);
            const int32_t cx = x ? x->ComputeChecksum() : 0;
            const int32_t cy = y ? y->ComputeChecksum() : 0;
            // An object whose checksum happens to be 0 looks like an empty slot by number alone,
            // so presence is compared as well.
            if (cx == cy && (x != nullptr) == (y != nullptr))
                continue;
            found.hid = x ? x->GetHID() : y->GetHID();
            if (x) {
                // The block ends the capture before the other object is dumped, so that each text
                // holds one object only.
                DumpCapture capture;
                x->DumpDebugInfo(1);
                found.dumpA = capture.m_Text;
            }
            if (y) {
                DumpCapture capture;
                y->DumpDebugInfo(1);
                found.dumpB = capture.m_Text;
            }
            // Members are compared only between objects of the same id. Otherwise the slot itself
            // differs: an object missing on one side shows as 1 against 0.
            if (x && y && x->GetHID() == y->GetHID()) {
                FirstArchiveDifference(ChecksumText(*x), ChecksumText(*y), found.member, found.valueA, found.valueB);
            } else {
                found.member = "exists";
                found.valueA = x ? "1" : "0";
                found.valueB = y ? "1" : "0";
            }
            break;
        }
        return found;
    }
    if (!players)
        return found;
    // Reached only if the list checksums agree. The first unequal resource is reported, and list
    // then carries the player's number.
    for (int32_t p = 0; p < MAX_PLAYERS; ++p) {
        const CPlayer* x = a.m_Game->GetPlayer(p);
        const CPlayer* y = b.m_Game->GetPlayer(p);
        if (!x || !y)
            continue;
        for (int32_t r = 0; r < PLAYER_RESOURCE_COUNT; ++r) {
            if (x->GetResourceFixed(r) == y->GetResourceFixed(r))
                continue;
            found.step = a.GetStep();
            found.list = p;
            found.object = "player";
            found.member = "m_Resource" + std::to_string(r);
            found.valueA = std::to_string(x->GetResourceFixed(r));
            found.valueB = std::to_string(y->GetResourceFixed(r));
            return found;
        }
    }
    return found;
}

// Steps both games in turn and compares after each step, so the result names the exact step. The
// state before the first step is not compared.
SimRunDivergence CSimRun::FindDivergence(CSimRun& a, CSimRun& b, int32_t steps, bool players)
{
    while (a.GetStep() < steps && b.GetStep() < steps) {
        a.Step();
        b.Step();
        const SimRunDivergence found = Compare(a, b, players);
        if (found.step >= 0)
            return found;
    }
    return SimRunDivergence{};
}

namespace {
// Comparing costs a checksum of every object of both games, far more than a step: the first
// pass compares every 20 steps, and a second pass of the same deterministic games compares
// every step of the interval where the first found a difference.
constexpr int32_t kCompareInterval = CSimRun::REPORT_INTERVAL;
} // namespace

// One pass: plays whole up to the save, loads the save into a second run and takes both on
// together. Gives 0 if they agree to the end, 1 with found filled in, and 2 if a start, a save or
// a load fails. Steps before from are played but not compared on the way.
int CSimRun::CompareLoadPass(const SimRunOptions& options, const std::string& saveFile, int32_t interval,
                             int32_t from, SimRunDivergence& found, int32_t& ended)
{
    found = SimRunDivergence{};
    ended = -1;
    CSimRun whole;
    if (!whole.Start(options))
        return 2;
    // A game decided or stalled before the save's step is saved where it stands.
    while (whole.GetStep() < options.compareLoad && !whole.IsDecided()) {
        const int32_t before = whole.GetStep();
        whole.Step();
        if (whole.GetStep() == before)
            break;
    }
    if (!whole.Save(saveFile))
        return 2;
    CSimRun loaded;
    if (!loaded.StartLoaded(whole, saveFile))
        return 2;
    // Compared before any further step, so that a difference made by saving and loading is told
    // from one that grows later.
    found = Compare(whole, loaded, true);
    // Both games go on to the last step or to the end of the skirmish.
    while (found.step < 0 && whole.GetStep() < options.steps && loaded.GetStep() < options.steps &&
           !whole.IsDecided() && !loaded.IsDecided()) {
        whole.Step();
        loaded.Step();
        const int32_t step = whole.GetStep();
        // The last step is compared even if it is no multiple of the interval: with an interval of
        // 20 and 250 steps, 240 is followed by 250.
        const bool last = step >= options.steps || whole.IsDecided() || loaded.IsDecided();
        if (step >= from && (step % interval == 0 || last))
            found = Compare(whole, loaded, true);
    }
    // Equal checksums do not settle the outcome, so the winner and the step count are checked as
    // well.
    if (found.step < 0 && (whole.GetWinner() != loaded.GetWinner() || whole.GetStep() != loaded.GetStep())) {
        found.step = whole.GetStep();
        found.object = "game";
        found.member = "winner";
        found.valueA = std::to_string(whole.GetWinner());
        found.valueB = std::to_string(loaded.GetWinner());
    }
    ended = whole.GetStep();
    if (found.step < 0) {
        // What no checksum covers (production, worker pools, accounts, the AI) must agree too.
        if (FirstArchiveDifference(whole.SavegameText(), loaded.SavegameText(), found.member, found.valueA,
                                   found.valueB)) {
            found.step = whole.GetStep();
            found.object = "savegame";
        }
    }
    if (options.randomCommands && !options.randomFile.empty())
        whole.m_Game->GetHandleManager()->GetRecorder().StopRecording();
    return found.step >= 0 ? 1 : 0;
}

int CSimRun::RunCompareLoad(const SimRunOptions& options, const std::string& saveFile, std::ostream& out)
{
    SimRunDivergence found;
    int32_t ended = -1;
    int result = CompareLoadPass(options, saveFile, kCompareInterval, 0, found, ended);
    // Only a difference found on the way is narrowed. One in the winner or the savegame text shows
    // at the end alone, and one at the save's own step is already exact.
    if (result == 1 && found.object != "savegame" && found.object != "game" && found.step > options.compareLoad) {
        // The comparison one interval earlier agreed, so the search starts just after it: with an
        // interval of 20 and a difference seen at 240, steps 221 to 240 are compared one by one.
        const int32_t from = std::max(options.compareLoad, found.step - kCompareInterval + 1);
        result = CompareLoadPass(options, saveFile, 1, from, found, ended);
    }
    if (result == 2)
        return 2;
    if (result == 1) {
        out << found.Line() << "\n";
        return 1;
    }
    out << "same to step " << ended << "\n";
    return 0;
}

// Compares several saves with one uninterrupted game. compareLoads must be ascending, as the
// parser leaves it. Gives 0 if all agree, 1 if any differs and 2 on a failure, which ends the work
// at once.
int CSimRun::RunCompareLoads(const SimRunOptions& options, const std::string& saveFile, std::ostream& out)
{
    std::vector<int32_t> saves = options.compareLoads;
    if (saves.empty())
        saves.push_back(options.compareLoad);
    if (saves.size() == 1) {
        SimRunOptions one = options;
        one.compareLoad = saves.front();
        return RunCompareLoad(one, saveFile, out);
    }
    // The passes of RunCompareLoad each play the uninterrupted game again from the start and
    // twice from the save: one game for every save plays it once, a loaded game beside it per
    // save, less than half the work.
    struct Joined {
        int32_t saveAt = 0;
        // Set while this loaded game is playing; empty before it joins and after it is finished,
        // which is how the loops below pick the games to step.
        std::unique_ptr<CSimRun> run;
        SimRunDivergence found;
        int32_t ended = -1;
        bool done = false;
    };
    std::vector<Joined> joined(saves.size());
    CSimRun whole;
    if (!whole.Start(options))
        return 2;
    std::string wholeText;
    int32_t wholeTextStep = -1;
    // Closes one comparison at whole's present step: first the outcome, then the savegame text,
    // each only if nothing differed before. Freeing the run also takes it out of the loops.
    auto finish = [&](Joined& j) {
        j.done = true;
        j.ended = whole.GetStep();
        if (j.found.step < 0 && (whole.GetWinner() != j.run->GetWinner() || whole.GetStep() != j.run->GetStep())) {
            j.found.step = whole.GetStep();
            j.found.object = "game";
            j.found.member = "winner";
            j.found.valueA = std::to_string(whole.GetWinner());
            j.found.valueB = std::to_string(j.run->GetWinner());
        }
        if (j.found.step < 0) {
            // whole is written out once for a step and the text reused when several comparisons
            // finish there.
            if (wholeTextStep != whole.GetStep()) {
                wholeText = whole.SavegameText();
                wholeTextStep = whole.GetStep();
            }
            if (FirstArchiveDifference(wholeText, j.run->SavegameText(), j.found.member, j.found.valueA,
                                       j.found.valueB)) {
                j.found.step = whole.GetStep();
                j.found.object = "savegame";
            }
        }
        j.run.reset();
    };
    // The next save's loaded game joins the uninterrupted one where it stands now.
    size_t next = 0;
    // Saves whole where it stands and loads that at once, so the generator states match and the
    // same file can be overwritten by the next save. A comparison that already differs or has
    // nothing left to play is finished here.
    auto join = [&]() {
        Joined& j = joined[next];
        j.saveAt = saves[next++];
        j.run = std::make_unique<CSimRun>();
        if (!whole.Save(saveFile) || !j.run->StartLoaded(whole, saveFile))
            return false;
        j.found = Compare(whole, *j.run, true);
        if (j.found.step >= 0 || whole.IsDecided() || whole.GetStep() >= options.steps)
            finish(j);
        return true;
    };
    bool stalled = false;
    for (;;) {
        // The loaded games of this step join before it goes on.
        while (next < saves.size() && saves[next] <= whole.GetStep())
            if (!join())
                return 2;
        const bool waiting = next < saves.size();
        const bool running = std::any_of(joined.begin(), joined.end(), [](const Joined& j) { return j.run != nullptr; });
        // Past the last step only saves still to come keep the game going, as a single
        // comparison's game runs to its save whatever the steps.
        if ((!waiting && !running) || whole.IsDecided() || stalled)
            break;
        const int32_t before = whole.GetStep();
        whole.Step();
        stalled = whole.GetStep() == before;
        // The uninterrupted game's checksums serve every loaded game's comparison of the step.
        std::vector<int32_t> wholeSums;
        for (Joined& j : joined) {
            if (!j.run)
                continue;
            j.run->Step();
            const int32_t step = whole.GetStep();
            const bool last = step >= options.steps || whole.IsDecided() || j.run->IsDecided();
            if (step % kCompareInterval == 0 || last) {
                // Filled at the first comparison of the step, so the steps between intervals cost
                // no checksums.
                if (wholeSums.empty())
                    wholeSums = whole.ListChecksums();
                j.found = CompareWith(wholeSums, whole, *j.run, true);
            }
            if (j.found.step >= 0 || last)
                finish(j);
        }
    }
    // Saves past the game's end (or a stalled game), as the single comparison does, load it there.
    while (next < saves.size())
        if (!join())
            return 2;
    // Still playing here are the games cut off by a stall; when whole is decided or reaches the
    // last step, they are finished where that is noticed.
    for (Joined& j : joined)
        if (j.run)
            finish(j);
    if (options.randomCommands && !options.randomFile.empty())
        whole.m_Game->GetHandleManager()->GetRecorder().StopRecording();
    int result = 0;
    for (Joined& j : joined) {
        if (j.found.step < 0) {
            out << "same to step " << j.ended << "\n";
            continue;
        }
        // The exact step of a difference, as the single comparison narrows it.
        SimRunOptions one = options;
        one.compareLoad = j.saveAt;
        one.compareLoads.clear();
        // The repeated passes must not record again over the command file that whole has just
        // completed.
        one.randomFile.clear();
        const int narrowed = RunCompareLoad(one, saveFile, out);
        if (narrowed == 2)
            return 2;
        result = 1;
    }
    return result;
}
