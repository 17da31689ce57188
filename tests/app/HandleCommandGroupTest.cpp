// The console's "HM" group below "Game" on a small world: each command's answer, the commands
// it posts to every machine, what it changes in the handle manager, and the files it writes
// only as bare names inside the save folder (made when a fresh game folder has none yet).
#include <gtest/gtest.h>

#include "app/DispatcherGameEngine.h"
#include "app/HandleCommandGroup.h"
#include "app/Settings.h"
#include "game/GameServices.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "input/KVTCamera.h"
#include "objects/CommandRecorder.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerLevelData.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ObjectTestWorld.h"
#include "objects/PlayerCommandIds.h"
#include "objects/Selection.h"
#include "objects/PropertyIds.h"
#include "world/HeightMap.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"

#include <cstdio>
#include <filesystem>

namespace {

using Block = std::vector<int32_t>;
namespace fs = std::filesystem;
// One cell as a raw Fixed value (20.12).
constexpr int32_t kOneCell = 4096;

// Gives the handle's id as upper-case hex digits without a prefix, the form in which selecthid and
// lumbering take ids as quoted strings; an id of 26 becomes "1A".
std::string Hex(const CHandle* handle)
{
    // A 32-bit value has at most eight hex digits, so 16 characters leave room for the terminating
    // zero.
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(handle->GetHID()));
    return text;
}

// Each test gets its own world, a network that only records, and a "Game" command group built on
// both. A line goes in through Run, its answer comes back as a string, its posted commands land in
// m_Network.posted, and direct changes are read from the handle manager.
class HandleCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The global only borrows the settings: the fixture owns them, and TearDown resets the
        // pointer before the members are destroyed.
        g_pSettings = m_Settings.get();
        m_World.engine.SetNetwork(&m_Network);
        m_World.hm().SetLocalPlayer(0);
        m_World.hm().GetFog().SetShowMode(0);
        // Built last, when the engine already has its network and local player. The save folder is
        // passed as a path only; nothing has created it at this point.
        m_Game = MakeGameCommandGroups(&m_World.engine, nullptr, m_SaveFolder.string());
    }
    void TearDown() override { g_pSettings = nullptr; }
    // Through "Game", as the console's tree reaches the group.
    std::string Run(const std::string& line) { return m_Game->ParseCall("hm/" + line); }
    // Adds to what is already selected, so a test that needs one handle alone has to clear the
    // selection first.
    void Select(CHandle* handle) { m_World.hm().GetSelection().SelectHandle(handle, false); }

    // Has to stay the first of the three folder members: m_InFolder and m_SaveFolder are
    // initialised from it, and C++ initialises members in the order of their declaration.
    ScratchFolder m_Folder{"handle_commands"};
    ScopedWorkingFolder m_InFolder{m_Folder.Absolute()};
    // Not there yet, as in a fresh game folder.
    fs::path m_SaveFolder = m_Folder.Absolute() / "savegame";
    std::unique_ptr<CSettings> m_Settings = std::make_unique<CSettings>();
    ObjectTestWorld m_World;
    RecordingNetwork m_Network;
    // Declared last and so destroyed first, while the engine and the network it works on still
    // exist.
    std::unique_ptr<CCommandGroup> m_Game;
};

// Without objects or a selection, commands take their refusing or do-nothing path. Umlauts are
// written as single-byte escapes. Where a letter from a to f follows, the literal is split, as in
// "\xFC" "ck", because the compiler would otherwise read the c as part of the hex number.
TEST_F(HandleCommands, AnswersWithoutASelection)
{
    // Opens the answer to a call with too few arguments; each such row appends the command's
    // signature. A row may still leave out later arguments: getguidcount(1) is answered,
    // getguidcount alone is not.
    const std::string params = "Fehler in der Parameterliste! Die Parameterliste des Befehls lautet:\n";
    struct Case {
        const char* line;
        std::string answer;
    } const cases[] = {
        {"SetBehavior(1, 2)", "nicht mehr implementiert!"},
        {"getmeat(5)", ""},
        {"netcommsg(3)", "no handle selected"},
        {"CalcBits", "no handle selected"},
        {"Arm", "Armed"},
        {"ExecuteTempUpgrade(1)", "Keine Passende Einheit selektiert"},
        {"startInfluenceUpgrade(1)", "Keine Passende Einheit selektiert"},
        {"stopInfluenceUpgrade(1)", "Keine Passende Einheit selektiert"},
        {"serializehandle(\"h.txt\", 1)", "no handle selected"},
        {"burnbaby(50)", "Kein Handle selektiert"},
        {"SetSelectedHandlePos(1, 2)", "Kein Handle selektiert."},
        {"rentahero", "no handle selected"},
        {"SetSelectedHandleValue(14, 5)", "no handle selected"},
        {"SetTraceFilterToSelectedHandle", "Tracefilter wurde zur\xFC" "ckgesetzt. Es wird nicht mehr gefiltert."},
        {"deselectki(\"ABC\", 1)", "wrong hid"},
        {"deselectki(\"zz\", 1)", "wrong hid"},
        {"AddUpgrade(8, 4)", "Upgrade wurde NICHT ausgef\xFChrt\n"},
        {"RemoveUpgrade(8, 4)", "Upgrade wurde NICHT gel\xF6scht\n"},
        {"RemoveUpgrade(-1, 4)", "Upgrade wurde NICHT gel\xF6scht\n"},
        {"nofunction", "ok"},
        {"getpt", "ok"},
        {"testinfo(2, 17100)", ""},  // no GUI: no message shown
        {"ReloadBonusTable", "Fertig."},
        {"getguidcount(0, 4711)", "0 - 0"},
        {"showinfos", "DiscoveredHandles: 0\nRenderList: 0\nStaticRenderList: 0\n"},
        {"showdebugpoints(3)", ""},
        {"activateHandleassert(1)", ""},
        {"SetStopTime(40)", ""},
        {"visiblecheck(1)", "Ok"},
        {"ToggleCollisionManager", "ok"},
        {"CheckVisibility(1)", "ok"},
        {"addclipradius", "ok"},
        {"subclipradius", "ok"},
        {"ToggleShowAttackStatus", "ToggleShowAttackStatus: nicht verf\xFCgbar"},
        // Without a drawing there is nothing to show or hide.
        {"togglepatterns", "togglepatterns: nicht verf\xFCgbar"},
        {"toggleunits", "toggleunits: nicht verf\xFCgbar"},
        {"togglesubobjects", "togglesubobjects: nicht verf\xFCgbar"},
        {"switchcollision(1)", "ok"},
        {"BeginLineMode(9)", ""},
        {"EndLineMode(9)", ""},
        {"SHOWINFOS", "DiscoveredHandles: 0\nRenderList: 0\nStaticRenderList: 0\n"},
        {"nosuchcommand", "Methode nicht vorhanden"},
        {"getguidcount(1)", "0 - 0"},
        {"getguidcount", params + "getguidcount(int hl, int guid)"},
        {"serialize", params + "serialize(String filename, int in = 0 | out = 1)"},
        {"burnbaby", params + "burnbaby(int Brandausma\xDF in %)"},
        {"record(\"../x.rec\")", "error open file"},
        {"playback(\"missing.rec\")", "error open file"},
        {"serialize(\"a/b\", 1)", "error couldn\xB4t open file"},
    };
    // The rows share one world and run in order, so switches set by one row are still set for the
    // next.
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.line), c.answer) << c.line;
    EXPECT_TRUE(m_Network.posted.empty()) << "nothing selected, no list in range: nothing posted";
}

// A posted block is the command id, the number of values that follow, then the values.
// AddUpgrade(2, 77) gives a count of 2 with list 2 and upgrade 77. Lumbering gives a count of 3:
// the tree, the number of workers (1) and the worker. List 7 is accepted here, while the test
// above has list 8 refused.
TEST_F(HandleCommands, PostedCommands)
{
    CHandle* soldier = m_World.Create(GUID_SOLDIER, 0, 3, 4);
    CHandle* house = m_World.Create(GUID_HOUSE, 0, 8, 8);
    // The tree belongs to list 8, not to a player. Lumbering names it by its id, and an id that
    // fits no object, as in the FFFFF row, posts nothing.
    CHandle* tree = m_World.Create(GUID_TREE, 8, 12, 4);
    ASSERT_TRUE(soldier && house && tree);
    const int32_t s = soldier->GetHID(), h = house->GetHID(), t = tree->GetHID();
    struct Case {
        CHandle* selected;
        std::string line;
        std::string answer;
        Block posted;  // empty: nothing
    } const cases[] = {
        {soldier, "AddUpgrade(2, 77)", "Upgrade wurde ausgef\xFChrt\n", {PCMD_APPLY_UPGRADE, 2, 2, 77}},
        {soldier, "RemoveUpgrade(7, 77)", "Upgrade wurde gel\xF6scht\n", {PCMD_REMOVE_UPGRADE, 2, 7, 77}},
        {soldier, "netcommsg(5)", "", {PCMD_NUMBER_BASE + 5, 1, s}},
        {soldier, "addhitpoints(40)", "", {PCMD_SEND_MESSAGE, 2, s, 40}},
        {soldier, "lumbering(\"" + Hex(soldier) + "\", \"" + Hex(tree) + "\")", "", {PCMD_CUT_WOOD, 3, t, 1, s}},
        {soldier, "lumbering(\"" + Hex(soldier) + "\", \"FFFFF\")", "", {}},
        {house, "rentahero", "ok", {PCMD_TAKE_ELITE_UNIT, 1, h}},
        {soldier, "rentahero", "no building selected", {}},
        {soldier, "setTaxLevel(3)", "ok", {}},  // not a market
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Select only adds, so without this the soldier of the earlier rows would still be
        // selected when rentahero expects the house alone.
        m_World.hm().GetSelection().ClearSelection();
        Select(c.selected);
        // Emptied after selecting, so that what is compared below comes from the command line
        // alone.
        m_Network.posted.clear();
        EXPECT_EQ(Run(c.line), c.answer);
        // A row that posts has to post exactly one block; a second one would make the vectors
        // differ.
        if (c.posted.empty())
            EXPECT_TRUE(m_Network.posted.empty());
        else
            EXPECT_EQ(m_Network.posted, std::vector<Block>{c.posted});
    }
}

// In a network game both commands answer just as they do outside one, so the answer cannot show
// the refusal. The test therefore looks at the posted commands and at the hit factor itself.
TEST_F(HandleCommands, CheatsAndHitFactorsStayOutOfNetworkGames)
{
    CHandle* soldier = m_World.Create(GUID_SOLDIER, 0, 3, 4);
    ASSERT_TRUE(soldier);
    // Needed for the empty post list below to mean anything: without a selected handle
    // addhitpoints would have no target in either kind of game.
    Select(soldier);
    const int32_t before = m_World.hm().Services().GetHitFactor(1);
    m_Network.network = true;
    EXPECT_EQ(Run("addhitpoints(40)"), "");
    EXPECT_EQ(Run("sethitfaktor(1, 250)"), "ok");
    EXPECT_TRUE(m_Network.posted.empty());
    EXPECT_EQ(m_World.hm().Services().GetHitFactor(1), before);
    m_Network.network = false;
    // The same line now takes effect, which shows that the network flag held it back before and
    // not its arguments.
    EXPECT_EQ(Run("sethitfaktor(1, 250)"), "ok");
    EXPECT_EQ(m_World.hm().Services().GetHitFactor(1), 250);
}

// "Game"'s special moves name units by the level's names: every object of the name plays (or
// stops) the animation through its owner's command on every machine.
TEST_F(HandleCommands, SpecialMovesArePostedForEveryObjectOfTheName)
{
    CHandle* a = m_World.Create(GUID_SOLDIER, 0, 3, 4);
    CHandle* b = m_World.Create(GUID_SOLDIER, 0, 5, 4);
    ASSERT_TRUE(a && b);
    // One name may stand for several objects, and the blocks are expected in the order of
    // registration. The rows ask for "Wache" as well as "wache", so case does not matter.
    m_World.engine.RegisterUnitName("wache", a->GetHID());
    m_World.engine.RegisterUnitName("wache", b->GetHID());
    const int32_t ha = a->GetHID(), hb = b->GetHID();
    struct Case {
        const char* line;
        std::vector<Block> posted;
    } const cases[] = {
        {"specialmove(\"Wache\", 200, 3000)", {{PCMD_PLAY_ANIMATION, 3, ha, 200, 3000}, {PCMD_PLAY_ANIMATION, 3, hb, 200, 3000}}},
        {"stopspecialmove(\"wache\")", {{PCMD_STOP_ANIMATION, 1, ha}, {PCMD_STOP_ANIMATION, 1, hb}}},
        {"specialmove(\"niemand\", 200, 3000)", {}},
    };
    for (const Case& c : cases) {
        m_Network.posted.clear();
        // Called on the group directly, because Run would put "hm/" in front and these commands
        // belong to "Game" itself. An unknown name also answers with an empty string; only the
        // empty post list tells it apart.
        EXPECT_EQ(m_Game->ParseCall(c.line), "") << c.line;
        EXPECT_EQ(m_Network.posted, c.posted) << c.line;
    }
}

// "sendping" signals the map under the camera's eye to the local player's chat mask.
TEST_F(HandleCommands, APingLiesUnderTheCamerasEye)
{
    // The signal carries the id and the chat mask of the current player, so one has to be set
    // before the command runs.
    m_World.engine.SetAktPlayer(0);
    EXPECT_EQ(Run("sendping"), "ok");
    EXPECT_TRUE(m_Network.posted.empty()) << "no camera: no place to signal";
    m_World.engine.SetCamera(std::make_unique<CKVTCamera>());
    m_World.engine.GetCamera()->SetEye(Vector3(1000.0f, 2500.0f, 300.0f));
    // Axis 0 is x and axis 2 is z. The checks below keep a zero size from reaching the divisions
    // in the expected block.
    const int32_t tileX = m_World.hm().GetTileSize(0), tileZ = m_World.hm().GetTileSize(2);
    ASSERT_GT(tileX, 0);
    ASSERT_GT(tileZ, 0);
    const CPlayer& player = *m_World.engine.GetAktPlayer();
    // Read back from the camera, so the expected cell follows the eye the camera really holds and
    // not the numbers passed to SetEye.
    const Vector3 eye = m_World.engine.GetCamera()->GetEye();
    EXPECT_EQ(Run("sendping"), "ok");
    // The cell is the eye's position divided by the tile size with the fraction cut off: with
    // tiles 128 wide, x = 1000 would give 7.8 and so cell 7. The eye's height plays no part.
    EXPECT_EQ(m_Network.posted, (std::vector<Block>{{PCMD_MAP_SIGNAL, 4, player.GetPlayerID(), player.GetChatMask(),
                                                      int32_t(eye.x / float(tileX)), int32_t(eye.z / float(tileZ))}}));
}

// "testline" asks the height map whether a straight test shot clears it between two cells;
// points off the map are never clear.
TEST_F(HandleCommands, TestLineAsksTheHeightsBetweenTwoCells)
{
    CHeightMap* heights = m_World.hm().World().GetHeightMap();
    ASSERT_NE(heights, nullptr);
    // The rows use cells up to 16 and the wall stands at x = 10, so a smaller map would turn
    // "Clear" rows into points off the map.
    ASSERT_GT(heights->GetXSize(), 20);
    ASSERT_GT(heights->GetYSize(), 20);
    // A wall five cells high across x = 10.
    for (int32_t z = 0; z < heights->GetYSize(); ++z)
        heights->SetHeight(10, z, IntToFixed(5), HID_NONE, true);
    // The arguments are x and z of the start, then x and z of the end. From 2 to 8 the line stops
    // before the wall, from 2 to 16 it crosses it, and along x = 16 it runs beside it. Cell
    // 100000000 times 4096 does not fit into 32 bits, so such a cell must not wrap round to a
    // place on the map.
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"testline(2, 6, 8, 6)", "Clear"},
        {"testline(2, 6, 16, 6)", "Not clear"},
        {"testline(16, 3, 16, 14)", "Clear"},
        {"testline(-1, 6, 8, 6)", "Not clear"},
        {"testline(2, 6, 100000000, 6)", "Not clear"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.line), c.answer) << c.line;
    EXPECT_TRUE(m_Network.posted.empty());
}

namespace {
// A worker's bond-slave behaviour answering a fixed job.
class CFixedJob : public CProperty {
public:
    // Gives the same job in answer to whatever message arrives, so a test decides whether a worker
    // counts as waiting without running real work.
    CFixedJob(CHandle* owner, int32_t job) : CProperty(owner), m_Job(job) {}
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock&) override { return m_Job; }
    int32_t m_Job;
};
}  // namespace

// "selectnextwaitingworker" selects the local player's next idle worker and centres the view
// on it, as the toolbar button does.
TEST_F(HandleCommands, TheNextWaitingWorkerIsSelectedAndLookedAt)
{
    constexpr GUID kWorkerOfNation1 = 1000;
    // The job numbers the property answers with: a worker answering 4 is picked as waiting, one
    // answering 1 is passed over.
    constexpr int32_t kIdle = 4, kBusy = 1;
    m_World.engine.SetCamera(std::make_unique<CKVTCamera>());
    std::vector<CHandle*> workers;
    for (int32_t job : {kBusy, kIdle, kIdle}) {
        // The workers stand at x = 4, 8 and 12, far enough apart for the check of the view to tell
        // which one was looked at.
        CHandle* h = m_World.Create(GUID_WORKER, 0, 4 + 4 * static_cast<int32_t>(workers.size()), 6);
        ASSERT_NE(h, nullptr);
        h->SetTypeGUID(kWorkerOfNation1);
        h->SetProperty(PROPERTY_BOND_SLAVE, std::make_unique<CFixedJob>(h, job));
        workers.push_back(h);
    }
    // An idle worker of another player, who must not turn up in the round below.
    CHandle* other = m_World.Create(GUID_WORKER, 1, 20, 20);
    ASSERT_NE(other, nullptr);
    other->SetTypeGUID(kWorkerOfNation1);
    other->SetProperty(PROPERTY_BOND_SLAVE, std::make_unique<CFixedJob>(other, kIdle));
    // Three calls for two waiting workers: the third has to start again at workers[1], and the
    // busy workers[0] is skipped each time.
    for (CHandle* next : {workers[1], workers[2], workers[1]}) {
        EXPECT_EQ(Run("selectnextwaitingworker"), "ok");
        EXPECT_EQ(m_World.hm().GetSelection().GetSelected(), std::vector<CHandle*>{next});
        // Only x and z are compared; the height of the point looked at is left open.
        EXPECT_FLOAT_EQ(m_World.engine.GetCamera()->GetLookAt().x, next->GetPosition().x);
        EXPECT_FLOAT_EQ(m_World.engine.GetCamera()->GetLookAt().z, next->GetPosition().z);
    }
    // Player 2 owns no workers. The selection is cleared as well, since the worker chosen last
    // would otherwise still be in it and hide the result.
    m_World.hm().SetLocalPlayer(2);
    m_World.hm().GetSelection().ClearSelection();
    EXPECT_EQ(Run("selectnextwaitingworker"), "ok");
    EXPECT_TRUE(m_World.hm().GetSelection().GetSelected().empty()) << "no worker of the local player";
}

// "selectnextguid" picks the local player's objects of a type one by one; "centerview" looks at
// the newest map signal not yet visited.
TEST_F(HandleCommands, TheNextOfATypeAndTheLastSignalMoveTheSelectionAndTheView)
{
    m_World.engine.SetCamera(std::make_unique<CKVTCamera>());
    CHandle* a = m_World.Create(GUID_SOLDIER, 0, 4, 6);
    CHandle* b = m_World.Create(GUID_SOLDIER, 0, 12, 6);
    ASSERT_TRUE(a && b);
    const std::string next = "selectnextguid(" + std::to_string(GUID_SOLDIER) + ")";
    EXPECT_EQ(Run(next), "OK");
    // With nothing selected before, the first call takes the soldier created first.
    EXPECT_EQ(m_World.hm().GetSelection().GetSelected(), std::vector<CHandle*>{a});
    // Typed again at once: a double press, the view goes to the first selected.
    EXPECT_EQ(Run(next), "OK");
    // The selection stays on a instead of moving on to b. This rests on the two calls following
    // each other quickly, so nothing slow belongs between them.
    EXPECT_EQ(m_World.hm().GetSelection().GetSelected(), std::vector<CHandle*>{a});
    EXPECT_FLOAT_EQ(m_World.engine.GetCamera()->GetLookAt().x, a->GetPosition().x);

    const Vector3 before = m_World.engine.GetCamera()->GetLookAt();
    EXPECT_EQ(Run("centerview"), "ok");
    EXPECT_EQ(m_World.engine.GetCamera()->GetLookAt(), before) << "no signal: the view stays";
    // The signal is given in cells, while the camera works in world units: the view has to end at
    // 20 and 22 times the tile size.
    m_World.hm().GetEconomy().AddMapSignal(20, 22, 0xFFFF0000, 1);
    EXPECT_EQ(Run("centerview"), "ok");
    EXPECT_FLOAT_EQ(m_World.engine.GetCamera()->GetLookAt().x, 20.0f * float(m_World.hm().GetTileSize(0)));
    EXPECT_FLOAT_EQ(m_World.engine.GetCamera()->GetLookAt().z, 22.0f * float(m_World.hm().GetTileSize(2)));
}

// The steps build on each other: selecthid leaves b selected, and the position, value and trace
// filter commands further down act on that selection. Moving or removing a step changes what the
// later ones work on.
TEST_F(HandleCommands, ChangesTheHandleManager)
{
    CHandleManager& hm = m_World.hm();
    CHandle* a = m_World.Create(GUID_SOLDIER, 0, 3, 4, CREATE_COUNTS_FOR_PLAYER);
    CHandle* b = m_World.Create(GUID_SOLDIER, 0, 5, 4, CREATE_COUNTS_FOR_PLAYER);
    ASSERT_TRUE(a && b);
    m_World.TickCycle();
    EXPECT_EQ(Run("getguidcount(0, " + std::to_string(GUID_SOLDIER) + ")"), "2 - 0");

    EXPECT_EQ(Run("selecthid(\"" + Hex(b) + "\")"), "");
    ASSERT_EQ(hm.GetSelection().GetSelectionCount(), 1);
    EXPECT_EQ(hm.GetSelection().GetSelected().front(), b);

    EXPECT_EQ(Run("ShowOccludedHandles(2)"), "");
    EXPECT_EQ(hm.Frame().GetStatusDisplayMode(), 2);
    EXPECT_EQ(Run("setterrainupgradeid(6)"), "");
    EXPECT_EQ(hm.LevelData().GetTerrainUpgradeID(), 6);
    EXPECT_EQ(Run("toggleDebugMessages"), "");
    EXPECT_TRUE(hm.IsDebugMessages());
    EXPECT_EQ(Run("toggleDebugMessages"), "");
    EXPECT_FALSE(hm.IsDebugMessages());

    struct Mask {
        const char* line;
        // A pointer to the fog's query that belongs to the command, so one loop can check enemies,
        // friends and shared view.
        bool (CFogOfWar::*query)(int32_t, int32_t) const;
        bool expected;
    } const masks[] = {
        {"setenemy(1, 2, 1)", &CFogOfWar::IsEnemy, true},
        {"setenemy(1, 2, 0)", &CFogOfWar::IsEnemy, false},
        {"setfriend(1, 3, 1)", &CFogOfWar::IsFriend, true},
        {"setvision(2, 4, 1)", &CFogOfWar::HasSharedView, true},
    };
    for (const Mask& m : masks) {
        SCOPED_TRACE(m.line);
        EXPECT_EQ(Run(m.line), "ok");
        const std::string args = std::string(m.line).substr(std::string(m.line).find('(') + 1);
        // Takes the two players out of the row's own text: "setenemy(1, 2, 1)" leaves "1, 2, 1)",
        // where characters 0 and 3 are 1 and 2. This works only for one-digit players and exactly
        // one space after the comma.
        const int32_t x = args[0] - '0', y = args[3] - '0';
        EXPECT_EQ((hm.GetFog().*m.query)(x, y), m.expected);
    }
    // "setview" shares both ways.
    EXPECT_EQ(Run("setview(5, 6)"), "ok");
    EXPECT_TRUE(hm.GetFog().HasSharedView(5, 6));
    EXPECT_TRUE(hm.GetFog().HasSharedView(6, 5));

    char expected[96];
    // With %#08x the width of 8 includes the "0x", so an id of 26 prints as 0x00001a. The trace
    // filter text further down uses 0x%08x and gets eight digits after the prefix.
    std::snprintf(expected, sizeof expected, "Position von %#08x auf (%d, %d, %d) gesetzt.\n",
                  static_cast<unsigned>(b->GetHID()), 3 * kOneCell, 0, 9 * kOneCell);
    // The command takes raw fixed-point values, not cells: cell 3 is passed as 12288 and cell 9 as
    // 36864.
    EXPECT_EQ(Run("SetSelectedHandlePos(" + std::to_string(3 * kOneCell) + ", " + std::to_string(9 * kOneCell) + ")"),
              expected);
    EXPECT_EQ(b->GetPos().m_x, 3 * kOneCell);
    EXPECT_EQ(b->GetPos().m_z, 9 * kOneCell);

    // The soldier has hit points (14) by its type, and no value 17.
    EXPECT_EQ(Run("SetSelectedHandleValue(14, 75)"), "Wert von LVLVAL_ID 14 ge\xE4ndert auf 75(neu)\n");
    // One command sets both the maximum and the current value, so the soldier ends at 75 of 75.
    EXPECT_EQ(b->GetValues().GetMax(14), 75);
    EXPECT_EQ(b->GetValues().GetCurrent(14), 75);
    EXPECT_EQ(Run("SetSelectedHandleValue(17, 75)"), "Dieses Handle hat keine LVLVAL_ID 17");

    char filter[64];
    std::snprintf(filter, sizeof filter, "Tracefilter auf HID 0x%08x gesetzt\n", static_cast<unsigned>(b->GetHID()));
    EXPECT_EQ(Run("SetTraceFilterToSelectedHandle"), filter);

    EXPECT_EQ(Run("recolorhandlelist(0, 3)"), "ok");
    m_World.TickCycle();  // list changes take effect at the end of a step
    // The selected handle is b, yet a has moved too: the command works on the whole list 0, not on
    // the selection.
    EXPECT_EQ(a->GetHandleList(), 3);
    EXPECT_EQ(Run("getguidcount(3, " + std::to_string(GUID_SOLDIER) + ")"), "2 - 0");

    // No cycle is run before the next count: unlike the move to another list, the deletion has to
    // show at once.
    EXPECT_EQ(Run("deleteallhandles"), "ok");
    EXPECT_EQ(Run("getguidcount(3, " + std::to_string(GUID_SOLDIER) + ")"), "0 - 0");
}

TEST_F(HandleCommands, TheDeveloperSwitchesOfTheHandleManager)
{
    const CHandleConsoleSwitches& s = m_World.hm().GetConsoleSwitches();
    // The mask is what has gathered up to that row, so their order matters. 3 sets 0x004, 1 adds
    // 0x001 to make 0x005, and 12 adds 0x100 to make 0x105. From an empty mask 10 also gives
    // 0x100, so 10 and 12 share a bit. 0 and -4 clear everything.
    struct Points {
        const char* line;
        uint32_t mask;
    } const points[] = {
        {"showdebugpoints(3)", 0x004},  {"showdebugpoints(1)", 0x005}, {"showdebugpoints(12)", 0x105},
        {"showdebugpoints(9)", 0x105},  {"showdebugpoints(0)", 0x000}, {"showdebugpoints(10)", 0x100},
        {"showdebugpoints(-4)", 0x000},
    };
    for (const Points& p : points) {
        Run(p.line);
        EXPECT_EQ(s.GetDebugPointMask(), p.mask) << p.line;
    }
    // The clip radius moves in steps of 128 between 0 and 4000.
    m_World.hm().GetConsoleSwitches().SetClipRadius(3950.0f);
    Run("addclipradius");
    // 3950 + 128 would be 4078, so the radius is cut to the upper limit.
    EXPECT_FLOAT_EQ(s.GetClipRadius(), 4000.0f);
    Run("subclipradius");
    // The step counts from the limited value: 4000 - 128 is 3872, whereas going back from 4078
    // would give 3950.
    EXPECT_FLOAT_EQ(s.GetClipRadius(), 3872.0f);
    m_World.hm().GetConsoleSwitches().SetClipRadius(100.0f);
    Run("subclipradius");
    // 100 - 128 would be -28; the radius stops at 0 instead.
    EXPECT_FLOAT_EQ(s.GetClipRadius(), 0.0f);

    // Remembered instead of assumed, so the check holds whichever way the switch stands at the
    // start.
    const bool collisions = s.m_IsCollisionManager;
    Run("ToggleCollisionManager");
    EXPECT_NE(s.m_IsCollisionManager, collisions);
    Run("setTaxLevel(3)");
    EXPECT_NE(s.m_IsCollisionManager, collisions) << "the tax level leaves the collision switch alone";
    // "visiblecheck" takes exactly 1, "CheckVisibility" anything but 0.
    Run("visiblecheck(2)");
    EXPECT_FALSE(s.m_IsVisibleCheck);
    Run("CheckVisibility(2)");
    EXPECT_TRUE(s.m_IsVisibilityTest);
    Run("activateHandleassert(5)");
    EXPECT_TRUE(s.m_IsHandleAssert);
    Run("SetStopTime(250)");
    EXPECT_EQ(s.m_StopTime, 250);
}

// The collision switch decides whether units resolve their collisions: set by value, toggled,
// and on one machine of a network game neither (the others would go on resolving theirs).
TEST_F(HandleCommands, TheCollisionSwitchIsSetOrToggledOutsideNetworkGamesOnly)
{
    const CHandleConsoleSwitches& s = m_World.hm().GetConsoleSwitches();
    const struct {
        const char* line;
        bool network;
        std::string answer;
        // The state of the switch after the row. Each row starts from the one before, so the order
        // counts: a second switchcollision(0) leaves it off, which a toggle would not, and the two
        // network rows have to leave it on.
        bool on;
    } cases[] = {
        {"switchcollision(0)", false, "ok", false},
        {"switchcollision(0)", false, "ok", false},
        {"ToggleCollisionManager", false, "ok", true},
        {"switchcollision(1)", false, "ok", true},
        {"switchcollision(0)", true, "switchcollision: im Netzwerkspiel nicht verf\xFCgbar", true},
        {"ToggleCollisionManager", true, "ToggleCollisionManager: im Netzwerkspiel nicht verf\xFCgbar", true},
        {"switchcollision(5)", false, "ok", true},
        {"ToggleCollisionManager", false, "ok", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Set anew for each row, so the last two rows act outside a network game again after the
        // two refused ones.
        m_Network.network = c.network;
        EXPECT_EQ(Run(c.line), c.answer);
        EXPECT_EQ(s.m_IsCollisionManager, c.on);
    }
    EXPECT_TRUE(m_Network.posted.empty());
}

TEST_F(HandleCommands, FilesAreBareNamesInsideTheSaveFolderWhichIsMadeWhenMissing)
{
    CHandle* soldier = m_World.Create(GUID_SOLDIER, 0, 3, 4);
    ASSERT_TRUE(soldier);
    // serializehandle writes the selected handle and would otherwise only answer that none is
    // selected.
    Select(soldier);
    ASSERT_FALSE(fs::exists(m_SaveFolder));
    // An empty name, one leading to the parent folder, one with a subfolder and an absolute path:
    // only a plain file name is accepted, for writing objects as well as for recording.
    for (const char* name : {"", "../escape.txt", "sub/x.txt", "/abs.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Run(std::string("serialize(\"") + name + "\", 1)"), "error couldn\xB4t open file");
        EXPECT_EQ(Run(std::string("record(\"") + name + "\")"), "error open file");
    }
    // From the save folder "../" leads to the scratch folder, so this is where the file would have
    // appeared.
    EXPECT_FALSE(fs::exists(m_Folder.Absolute() / "escape.txt"));

    // The first accepted name also creates the save folder, which did not exist until now.
    EXPECT_EQ(Run("serializehandle(\"one.txt\", 1)"), "ok");
    EXPECT_EQ(Run("serialize(\"all.txt\", 1)"), "ok");
    EXPECT_GT(fs::file_size(m_SaveFolder / "one.txt"), 0u);
    // The file of the whole manager has to hold more than that of its single selected handle.
    EXPECT_GT(fs::file_size(m_SaveFolder / "all.txt"), fs::file_size(m_SaveFolder / "one.txt"));
    EXPECT_EQ(Run("serialize(\"all.txt\", 0)"), "serialize: nicht verf\xFCgbar");

    // A record made here plays back from its first command.
    EXPECT_EQ(Run("record(\"game.rec\")"), "");
    EXPECT_TRUE(m_World.hm().GetRecorder().IsRecording());
    // The recording is ended before the same file is opened for playback. An empty answer there
    // means success; a file that cannot be opened is reported as "error open file".
    m_World.hm().GetRecorder().StopRecording();
    EXPECT_EQ(Run("playback(\"game.rec\")"), "");
}

// "Game" has a Serialize of its own beside the one of the "HM" group, and it too has to create the
// save folder itself, since no other command has run before it here.
TEST_F(HandleCommands, GameSerializeMakesTheSaveFolderOfAFreshGameFolder)
{
    ASSERT_FALSE(fs::exists(m_SaveFolder));
    EXPECT_EQ(m_Game->ParseCall("Serialize(\"engine.sav\", 1)"), "ok");
    EXPECT_TRUE(fs::is_regular_file(m_SaveFolder / "engine.sav"));
}

}  // namespace
