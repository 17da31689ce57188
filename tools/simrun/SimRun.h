#pragma once
// A headless game for the determinism checks: a level (or a savegame of one) run step by step,
// optionally from a record of player commands, reduced every 20 steps to one checksum per
// handle list. The tool korvanth-simrun and the determinism tests run games through it.
//
// Runs in the game folder: the level and its data are read from "data/" below the working
// directory, the models from the archive "kvt0.qma" beside it.
#include "core/ArchiveDifference.h"
#include "game/GameSavegame.h"
#include "game/Accounting.h"
#include "objects/CommandRecordHeader.h"
#include "objects/HID.h"
#include "path/UnitGroup.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

class CGameEngine;
class CModelManager;
class IModelService;

// The steps between a run's checksum lines unless --report-every says otherwise.
inline constexpr int32_t kSimRunReportInterval = 20;

struct SimRunOptions {
    std::string level;
    std::string record;
    int32_t steps = 0;
    int32_t saveAt = -1;
    std::string saveFile;
    std::string load;
    bool randomCommands = false;
    uint32_t seed = 0;
    std::string randomFile;
    // The step at which --compare-load saves the game and loads it beside the running one.
    int32_t compareLoad = -1;
    // --compare-load a,b,...: every step at which it does so, ascending (compareLoad the first).
    std::vector<int32_t> compareLoads;
    // --ai: the players the computer runs (a skirmish: the win and loss rules decide its end).
    std::vector<int32_t> aiPlayers;
    // --handicap: the handicap 0..5 of each of those players, in their order (none: 0 each).
    std::vector<int32_t> handicaps;
    // --seed: where the game's and the AI's chance start.
    bool haveGameSeed = false;
    uint32_t gameSeed = 0;
    // --random-map: a map made from a seed text, size, players and the three option rows.
    bool randomMap = false;
    LevelInfo randomLevel;
    // --report-every: the steps between checksum lines; 0 prints only the end. A checksum reads
    // every object, so a run that wants only the outcome of a long game leaves them out.
    int32_t reportEvery = kSimRunReportInterval;
};

// "--level <name>", "--record <file>", "--steps <n>", "--save-at <step> <file>",
// "--load <savegame>", "--random-commands <seed> <file>", "--compare-load <step>", "--ai <players>" (a comma list of
// 0..7), "--handicap <list>" (0..5 for each --ai player), "--seed <n>", "--random-map <seed text> <size> <players>
// <terrain>,<landscape>,<daytime>" (instead of --level; a record of a random map makes its map by itself),
// "--report-every <n>" (checksum lines every n steps, 0: none; default 20); false with a message for an unknown option, a missing value or a number that is not one.
bool ParseSimRunOptions(const std::vector<std::string>& args, SimRunOptions& options, std::string& error);
// A name ending in ".lvl" is a level file; any other names "data/levels/multiplayer/<name>.lvl".
std::string SimRunLevelFile(const std::string& name);
// The game descriptor of a level for a record header: its LevelInfo, then ten zero settings.
CommandRecordHeader SimRunRecordHeader(const LevelInfo& level);
// The game a record file starts with; false, with a log line, for a file of another format.
bool ReadRecordHeader(const std::string& path, RecordedGame& game);

// Where two runs first differ: the step, the handle list, and the first object of that list
// (in slot order) whose checksum differs, with both runs' debug dumps of it and the first
// member of its checksum record that differs ("PROPID19.m_SpeedInfo.m_CurSpeed"; "exists" when
// one run has no object there). State outside the objects (player resources, the savegame
// text) is reported with object "player" or "savegame".
struct SimRunDivergence {
    int32_t step = -1;
    int32_t list = -1;
    HID hid = HID_NONE;
    std::string object;
    std::string dumpA;
    std::string dumpB;
    std::string member;
    std::string valueA;
    std::string valueB;
    // "diverged step <n> list <l> object <hid> member <name> whole <value> loaded <value>"
    std::string Line() const;
};

class CSimRun {
public:
    static constexpr int32_t REPORT_INTERVAL = kSimRunReportInterval;

    CSimRun();
    ~CSimRun();
    CSimRun(const CSimRun&) = delete;
    CSimRun& operator=(const CSimRun&) = delete;

    // Loads the level or the savegame, starts the playback of the record and the recording of
    // random commands; false (logged) when any of them fails.
    bool Start(const SimRunOptions& options);
    // One 50 ms step: this step's random commands first, then the game step.
    void Step();
    // True when the next Step issues a random command.
    bool IssuesRandomCommandNext() const;
    // Steps since the level started; a loaded game goes on counting where it was saved.
    int32_t GetStep() const;
    // The checksum of every handle list now.
    std::vector<int32_t> ListChecksums() const;
    // "step <n> list <l> checksum <hex>", one line per handle list.
    std::string ChecksumLines() const;
    // Steps to options.steps, printing the checksum lines every 20 steps and saving at the
    // step of --save-at (also at once when a loaded game is already there). With --ai the run
    // ends when the game is decided, printing "end step <n> winner <player>" ("winner none" when
    // the steps ran out first). False when a save fails.
    bool Run(std::ostream& out);
    // The player who has won, -1 while nobody has.
    int32_t GetWinner() const;
    // A skirmish (of --ai, or loaded) that its rules have decided: the run is over.
    bool IsDecided() const;
    bool Save(const std::string& file);
    CGameEngine* GetGame() const { return m_Game.get(); }
    // Steps both runs to steps and names the first difference; step -1 when there is none.
    // With players, the players' resources count too (they are in no object's checksum).
    static SimRunDivergence FindDivergence(CSimRun& a, CSimRun& b, int32_t steps, bool players = false);
    // The difference between the two runs now; step -1 when there is none.
    static SimRunDivergence Compare(CSimRun& a, CSimRun& b, bool players);
    // The same with a's list checksums of this step already computed.
    static SimRunDivergence CompareWith(const std::vector<int32_t>& listSumsOfA, CSimRun& a, CSimRun& b, bool players);
    // The named-member text of the savegame the run would write now.
    std::string SavegameText();
    // --compare-load: runs the level to options.compareLoad, saves it to saveFile, loads that
    // beside the running game and steps both to options.steps, or to the end of the skirmish
    // (both must end at the same step with the same winner), with the same commands, comparing
    // their checksums and player resources (the first difference to the step); at the end the
    // two savegames too. Prints the divergence line or "same to step <last step>"; 0 when the
    // loaded game equals the uninterrupted one, 1 when not, 2 when a run cannot start or save.
    static int RunCompareLoad(const SimRunOptions& options, const std::string& saveFile, std::ostream& out);
    // The same for each step of options.compareLoads: one uninterrupted game, a loaded game joining
    // it at each of those steps and going on beside it. Prints one line per step, ascending, each
    // RunCompareLoad's line for that step; 0 when every loaded game equals the uninterrupted one.
    static int RunCompareLoads(const SimRunOptions& options, const std::string& saveFile, std::ostream& out);

private:
    // One pass of --compare-load comparing at every interval-th step from the step from on;
    // the result of RunCompareLoad.
    // ended: the last step both games made.
    static int CompareLoadPass(const SimRunOptions& options, const std::string& saveFile, int32_t interval,
                               int32_t from, SimRunDivergence& found, int32_t& ended);
    // A loaded skirmish with a computer player: its end rules go on deciding it.
    bool HasComputerPlayer() const;
    // The loaded run of --compare-load: the savegame of whole, the same record or the same
    // random command generator.
    bool StartLoaded(const CSimRun& whole, const std::string& saveFile);
    void IssueRandomCommands();
    // A walk order for a few units of a random player list.
    void IssueRandomWalk(int32_t list);
    // A production, worker-pool, tax or resource command of a random player.
    void IssueRandomEconomyCommand(int32_t player);
    uint32_t NextRandom();
    // The root's own member besides the game: the accounts of the players.
    CGameSavegame::Members AccountingMember();
    // Models of their own for the next game (the last game goes first).
    void MakeModels();

    SimRunOptions m_Options;
    SavegameRoot m_Root;
    // The game's models, read without a device; they outlive the game that holds instances.
    std::unique_ptr<CModelManager> m_Models;
    std::unique_ptr<IModelService> m_ModelService;
    std::unique_ptr<CGameEngine> m_Game;
    // The statistics that the game's events fill, saved in the root as "m_Accounting".
    CAccounting m_Accounting;
    uint32_t m_RandomState = 0;
    // The win and loss rules decide the game, and the run ends with it.
    bool m_EndRules = false;
};
