// Saved forms of the small records of world, objects and game: member order (it decides the
// multiplayer checksum), what a load rebuilds, and what a damaged file does.
#include "game/LevelInfo.h"
#include "behaviours/GridPos.h"
#include "core/MemFile.h"
#include "core/RecordForms.h"
#include "core/TextArchive.h"
#include "engine/maths/Matrix4Record.h"
#include "game/EconomyRecords.h"
#include "game/GameEngine.h"
#include "game/GameRecords.h"
#include "objects/HandleManagerWorld.h"
#include "objects/ManagerRecords.h"
#include "behaviours/combat/ProjectileRecords.h"
#include "support/LogCapture.h"
#include "world/PatternMatrix.h"
#include "world/PatternRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace {

// Runs body against an archive that writes into a memory file and returns the bytes written. The
// bytes are copied out while the archive is still attached, so every caller depends on the archive
// having passed all its output to the file by the time body returns.
std::string SaveWith(const std::function<void(CTextArchive&)>& body)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    body(archive);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Loads text and runs body on it; the archive's load-failed flag is the result.
bool LoadWith(const std::string& text, const std::function<void(CTextArchive&)>& body)
{
    // This local copy is declared before the file and the archive, so it is destroyed after both,
    // and the bytes handed to the file stay valid for the whole load.
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    // The second argument selects the direction: true loads, while SaveWith() passes false. EXPECT
    // is used because the fatal ASSERT macros only compile in functions that return void.
    EXPECT_TRUE(archive.Attach(&file, true));
    body(archive);
    return !archive.HasLoadFailed();
}

// Writes the record as a member named r at the top level of the text. The one-letter name matters:
// Inner() cuts off an opening tag of exactly three characters, and the hand-written texts further
// down use the same name.
template <class T> std::string SaveRecord(T& record)
{
    return SaveWith([&](CTextArchive& a) { a.Member("r", record, 0); });
}

// Saves record, loads the text into a default record, and saves that again.
template <class T> std::pair<std::string, std::string> RoundTrip(T& record)
{
    // Two texts are compared instead of two records, so the record types need no equality
    // operator. A member that is never written would go unnoticed that way, which is why the table
    // test also compares the first text with a literal.
    const std::string first = SaveRecord(record);
    T loaded{};
    EXPECT_TRUE(LoadWith(first, [&](CTextArchive& a) { EXPECT_TRUE(a.Member("r", loaded, 0)); }));
    return {first, SaveRecord(loaded)};
}

// One row of the table test. The function object hides the record's type, so rows for unrelated
// types fit into one array; each builds its record only when the loop calls it.
struct RecordCase {
    const char* name;
    std::function<std::pair<std::string, std::string>()> roundTrip;
    // The saved text inside the record's element.
    std::string expected;
};

// Cuts three characters from each end: a text of 13 characters holding a single member x with the
// value 1 leaves the 7 characters of that member. The text must have at least six characters,
// since size() - 6 is unsigned and would wrap around.
std::string Inner(const std::string& text)
{
    // "<r>" ... "</>"
    return text.substr(3, text.size() - 6);
}

} // namespace

TEST(SavedRecords, EveryRecordWritesItsMembersInOrderAndLoadsBackToTheSameText)
{
    // The expected strings fix member names, order and number format together. Changing the order
    // of a record's saved members breaks its row here even if the record still loads back
    // correctly.
    const RecordCase cases[] = {
        {"light",
         [] {
             // Colours are written as signed 32-bit numbers: 0xFF102030 is 4279246896, and minus
             // 4294967296 that gives -15720400. Floats are written with six decimals.
             GameLight r{Vector3(1.5f, -2.0f, 3.25f), 0xFF102030u, 70};
             return RoundTrip(r);
         },
         "<Pos><x>1.500000</><y>-2.000000</><z>3.250000</></><Color>-15720400</><Intensity>70</>"},
        {"count-down",
         [] {
             CountDownEntry r{1, 2, 3, 4, {5, -6}};
             return RoundTrip(r);
         },
         "<Flags>1</><Timer>2</><TimerID>3</><TextGuid>4</><Position><x>5</><y>-6</></>"},
        {"camera key: from, at, roll, field of view and duration; the derived words stay out",
         [] {
             // The initialiser follows the struct, not the file: from comes before at here but
             // after it in the text. The group 7, 8, 9 holds the derived words; it is set to
             // non-zero values so that it would show up if it were ever saved.
             CameraKey r{Vector3(1, 2, 3), Vector3(4, 5, 6), {7, 8, 9}, 0.5f, 45.0f, 1200};
             return RoundTrip(r);
         },
         "<at><x>4.000000</><y>5.000000</><z>6.000000</></><duration>1200</>"
         "<from><x>1.000000</><y>2.000000</><z>3.000000</></><roll>0.500000</><FOV>45.000000</>"},
        {"quest",
         [] {
             QuestEntry r{3, 20017};
             return RoundTrip(r);
         },
         "<Flag>3</><TextID>20017</>"},
        {"info frame: one portrait field written twice",
         [] {
             // Portrait is a single field, but the text carries its 7 under both PortraitSize and
             // PortraitID. Both elements have to stay, because the saved members decide the
             // multiplayer checksum.
             InfoFrameDesc r;
             r.Flags = 1;
             r.Background = "skin.bkg";
             r.TextFlags = 2;
             r.TextGuid = 300;
             r.TextFont = "LoadingFont";
             r.TextColor = 0xFFFFFFFFu;
             r.Extent = {10, 20, 30, 40};
             r.Portrait = 7;
             r.FrameID = 9;
             return RoundTrip(r);
         },
         "<Flags>1</><Background>skin.bkg</><TextInfo.flags>2</><TextInfo.guid>300</>"
         "<TextInfo.font>LoadingFont</><TextInfo.color>-1</>"
         "<Extent><left>10</><top>20</><right>30</><bottom>40</></><PortraitSize>7</><PortraitID>7</><FrameID>9</>"},
        {"accounting",
         [] {
             AccountingEntry r{4, 5000, -2};
             return RoundTrip(r);
         },
         "<Type>4</><Time>5000</><Parm>-2</>"},
        {"production",
         [] {
             ProductionEntry r{5101, 900, 300};
             return RoundTrip(r);
         },
         "<GUID>5101</><ProductionTime>900</><ProductionTimeLeft>300</>"},
        {"piece of a placed pattern",
         [] {
             PatternSubTileState r{500, true, 2, 1};
             return RoundTrip(r);
         },
         "<m_Hitpoints>500</><IsMatrixSet>1</><m_nUpgrade>2</><m_nDemolition>1</>"},
        {"wall registration",
         [] {
             // Handles are written in decimal, so 0x10801 appears as 67585. A 2D point writes m_x
             // and m_z; its second coordinate is never called y.
             PatternRegistration r{0x10801, 3, CPoint2D(4096, 8192), 77};
             return RoundTrip(r);
         },
         "<hid>67585</><radius>3</><target><m_x>4096</><m_z>8192</></><timelabel>77</>"},
        {"planner pattern slot",
         [] {
             PlannerPatternSlot r{7001, "wall_a.pat", 12};
             return RoundTrip(r);
         },
         "<GUID>7001</><filename>wall_a.pat</><PID>12</>"},
        {"planner click",
         [] {
             PlannerClick r{-3, 4, 1};
             return RoundTrip(r);
         },
         "<x>-3</><y>4</><click>1</>"},
        {"planner start",
         [] {
             FloatXY r{1.25f, -0.5f};
             return RoundTrip(r);
         },
         "<x>1.250000</><y>-0.500000</>"},
        {"tournament result",
         [] {
             // An array of fixed length writes its size first and then its items under four-digit
             // keys counted from i0000. The size in the file has to match the array when it is
             // loaded.
             TournamentResult r{{1, 2, 3}, 40};
             return RoundTrip(r);
         },
         "<GUID><fixedsize>3</><i0000>1</><i0001>2</><i0002>3</></><TimeCounter>40</>"},
        {"fire values: only the fire guard's efficiency",
         [] {
             FireValues r{60};
             return RoundTrip(r);
         },
         "<FireguardEfficiency>60</>"},
        {"temporary view",
         [] {
             TempView r{2, 1, 5, 3000, 10, 11};
             return RoundTrip(r);
         },
         "<handlelist>2</><fog>1</><radius>5</><timer>3000</><x>10</><z>11</>"},
        {"area view",
         [] {
             // The rectangle is the second value in the initialiser but the last member in the
             // text, so the order of the struct's fields can't be used to work out the saved
             // order.
             AreaView r{"north gate", {1, 2, 3, 4}, 3, 1};
             return RoundTrip(r);
         },
         "<areaname>north gate</><handlelist>3</><isclearingup>1</><r><left>1</><top>2</><right>3</><bottom>4</></>"},
        {"queued upgrade",
         [] {
             UpgradeStackEntry r{4, 9001, true};
             return RoundTrip(r);
         },
         "<add>1</><HandleList>4</><UpgradeGUID>9001</>"},
        {"counter upgrade",
         [] {
             // The 500 is the time and the handle comes last in the struct, while the text puts
             // the handle, 0x20801 or 133121, before the time.
             CounterUpgradeEntry r{9002, 500, 0x20801};
             return RoundTrip(r);
         },
         "<GUID>9002</><InitiatorHID>133121</><Time>500</>"},
        {"upgrade bit with its list",
         [] {
             // A list of variable length writes listsize where a fixed array writes fixedsize; the
             // item keys have the same form in both.
             UpgradeBitDef r{5, {9001, 9003}};
             return RoundTrip(r);
         },
         "<BitNr>5</><List><listsize>2</><i0000>9001</><i0001>9003</></>"},
        {"upgrade bit without a list",
         [] {
             // An empty list writes its element with nothing inside, not even a listsize of 0.
             // Loading therefore has to accept a list without a size and leave it empty.
             UpgradeBitDef r{6, {}};
             return RoundTrip(r);
         },
         "<BitNr>6</><List></>"},
        {"grid position with direction",
         [] {
             GridPosDir r{3, 4, 0x10800, 90};
             return RoundTrip(r);
         },
         "<m_x>3</><m_z>4</><m_HID>67584</><m_Dir>90</>"},
        {"cannonball with its attack record",
         [] {
             // Array indices count from 0 but the member names count from 1, so effect[2] is saved
             // as effect3 and effectsize[0] as effectsize1. Only some fields are set; the rest
             // show that the defaults are written too, as 0 or as empty elements.
             ShotInfo r;
             r.flags = 2;
             r.AttackerValues.AttackerHID = 0x10801;
             r.AttackerValues.AttackPoints = 12;
             r.AttackerValues.m_TargetPos = CPoint3D(CPoint2D(4096, 8192), 0);
             r.targethid = 0x20801;
             r.maxdistance = 40;
             r.speed = 2.5f;
             r.ziel = Vector3(1, 2, 3);
             r.arrowmesh = "shot.qmo";
             r.effect[2] = "smoke";
             r.effectsize[0] = 1.5f;
             r.cleartime = 300;
             r.deltayrot = 0.25f;
             return RoundTrip(r);
         },
         "<flags>2</><AttackerValues><AttackerHID>67585</><AttackerGUID>0</><AttackerStatus>0</>"
         "<AttackerFightRange>0</><AttackPoints>12</><AttackerPos><m_y>0</><m_x>0</><m_z>0</></>"
         "<m_PrimaryAttack>0</><m_FireAttack>0</><m_PestAttack>0</><m_TargetPos><m_y>0</><m_x>4096</><m_z>8192</></></>"
         "<targethid>133121</><maxdistance>40</><speed>2.500000</>"
         "<start><x>0.000000</><y>0.000000</><z>0.000000</></><ziel><x>1.000000</><y>2.000000</><z>3.000000</></>"
         "<arrowmesh>shot.qmo</><shadowmesh></><effect1></><effect2></><effect3>smoke</>"
         "<effectsize1>1.500000</><effectsize2>0.000000</><effectsize3>0.000000</><cleartime>300</><deltayrot>0.250000</>"},
        {"arrow without trajectories or mesh",
         [] {
             // The two kinds of absent part differ in the text: a missing message still writes an
             // empty msg element, while a missing trajectory writes no element at all.
             ArrowInfo r;
             r.flags = 1;
             r.targethid = 0x20801;
             r.targetid = 5101;
             r.maxdistance = 30;
             r.DamageRadius = 2;
             r.speed = 4.0f;
             r.effect[0] = "spark";
             r.cleartime = 100;
             return RoundTrip(r);
         },
         "<flags>1</><AttackerValues><AttackerHID>0</><AttackerGUID>0</><AttackerStatus>0</>"
         "<AttackerFightRange>0</><AttackPoints>0</><AttackerPos><m_y>0</><m_x>0</><m_z>0</></>"
         "<m_PrimaryAttack>0</><m_FireAttack>0</><m_PestAttack>0</><m_TargetPos><m_y>0</><m_x>0</><m_z>0</></></>"
         "<targethid>133121</><targetid>5101</><maxdistance>30</><DamageRadius>2</><speed>4.000000</>"
         "<start><x>0.000000</><y>0.000000</><z>0.000000</></><ziel><x>0.000000</><y>0.000000</><z>0.000000</></>"
         "<arrowmesh></><effect1>spark</><effect2></><effect3></><cleartime>100</><msg></>"},
        {"arrow with its message and game trajectory",
         [] {
             // Setup() gets the same start and target point, so duration, slope and velocity come
             // out as 0 and only the start time of 1200 differs from zero. The message id 0x201 is
             // written as 513, followed by its parameter count and the parameter.
             ArrowInfo r;
             r.msg = CMessageBlock(0x201, {7});
             r.GameTrajectoryFunction = std::make_unique<CTrajectory>();
             r.GameTrajectoryFunction->Setup(CPoint3D(), CPoint3D(), 0, 1200);
             auto result = RoundTrip(r);
             // Only the trajectory that was saved comes back.
             ArrowInfo loaded;
             // RoundTrip() returns only texts, so the record is loaded once more to look at its
             // pointers and its optional message directly.
             LoadWith(result.first, [&](CTextArchive& a) { a.Member("r", loaded, 0); });
             EXPECT_NE(loaded.GameTrajectoryFunction, nullptr);
             EXPECT_EQ(loaded.FrameTrajectoryFunction, nullptr);
             EXPECT_TRUE(loaded.msg.has_value());
             // The members from the message on; the ones before are those of the row above.
             result.first = "<r>" + result.first.substr(result.first.find("<msg>"));
             // The opening tag is put back in front because Inner() will remove three characters
             // again in the main loop. If the msg element were missing, find() would return npos
             // and substr() would throw, failing the test.
             result.second = "<r>" + result.second.substr(result.second.find("<msg>"));
             return result;
         },
         "<msg><MsgID>513</><MsgSize>1</><MsgParm00>7</></><GameTrajectoryFunction><m_DurationInSec>0</>"
         "<m_Gravitation>0</><m_SlopeAngle>0</><m_StartPt><m_y>0</><m_x>0</><m_z>0</></>"
         "<m_StartTimeInMS>1200</><m_TargetPt><m_y>0</><m_x>0</><m_z>0</></><m_Velocity>0</>"
         "<m_YRot>0</></>"},
        {"rectangle",
         [] {
             RectRecord r{-1, 0, 63, 64};
             return RoundTrip(r);
         },
         "<left>-1</><top>0</><right>63</><bottom>64</>"},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, again] = c.roundTrip();
        // The first check compares with the literal, the second with the text saved after loading.
        // A load that drops or changes a saved value shows up in the second even when the writing
        // is correct.
        EXPECT_EQ(Inner(first), c.expected);
        EXPECT_EQ(again, first);
    }
}

TEST(SavedRecords, MatchRuleKeepsItsNineWordsAndCallTargetButNotItsChain)
{
    MatchRule next;
    MatchRule rule;
    // The two mode flags together are 0x80000008. Its top bit makes the signed text negative,
    // -2147483640, and the load has to bring the same bits back.
    rule.m_Mode = MM_CHECKGUID | MM_ORNOTNEXTMATCH;
    rule.m_Mode2 = MM2_NOHITPOINTS;
    rule.m_StatusMask = 0x40000;
    rule.m_MatchCode = 0x100FF;
    rule.m_PropertyId = 17;
    rule.m_MatchGUID = 5101;
    rule.m_Player = 3;
    rule.m_MethodIndex = 2;
    rule.m_QuestionerHID = 0x10800;
    // This field isn't saved. The 5 makes that visible: the text has no element for it, and the
    // loaded rule must hold 0.
    rule.m_AttackingWho = 5;
    // The call target is saved under names unlike its fields: m_Region becomes ReachableWord,
    // m_PlaneIndex PPHandleNxN, m_Point homePosition and m_SearchPosition tetherLength. The text
    // depends on the saved names, so renaming a field must not change them.
    rule.m_Target.m_Region = 7;
    rule.m_Target.m_MaxRange = 4096 * 12;
    rule.m_Target.m_MinRange = 4096;
    rule.m_Target.m_PlaneIndex = 1;
    rule.m_Target.m_Point = CPoint2D(8192, 12288);
    rule.m_Target.m_SearchPosition = 6;
    rule.m_Target.m_ConeAngle = 90;
    rule.m_Target.m_CheckHeight = true;
    // The chain pointer is set so that the test can show it is left out: the loaded rule must have
    // a null m_Next. Whoever loads chained rules has to link them again.
    rule.m_Next = &next;

    const std::string text = SaveRecord(rule);
    EXPECT_EQ(Inner(text), "<MatchMode>-2147483640</><MatchMode2>16</><StatusMatch>262144</><TypeMatch>65791</>"
                           "<PropertyMatch>17</><GUID>5101</><PlayerID>3</><MethodIndex>2</><QuestionerHID>67584</>"
                           "<ReachabilityParams><ReachableWord>7</><MaxRange>49152</><MinRange>4096</>"
                           "<PPHandleNxN>1</><homePosition><m_x>8192</><m_z>12288</></><tetherLength>6</>"
                           "<FiringArc>90</><CheckLineOfSight>1</></>");
    MatchRule loaded;
    ASSERT_TRUE(LoadWith(text, [&](CTextArchive& a) { a.Member("r", loaded, 0); }));
    EXPECT_EQ(SaveRecord(loaded), text);
    EXPECT_EQ(loaded.m_Next, nullptr);
    EXPECT_EQ(loaded.m_AttackingWho, 0u);

    InitialUpgradeMatch initial;
    initial.init.Flags = 1;
    initial.init.UpgradeGUID = 9001;
    initial.init.Time = 30000;
    initial.init.EffectName = "glow";
    initial.init.EffectOffset = 2;
    initial.init.StartMsg[0] = 0x1011;
    // Fills the last slot of the second message array with a negative number. No literal covers
    // it; only the comparison of the two saved texts does.
    initial.init.EndMsg[9] = -1;
    initial.match = rule;
    const auto [first, again] = RoundTrip(initial);
    EXPECT_EQ(again, first);
    EXPECT_NE(first.find("<init><Flags>1</><UpgradeGUID>9001</><Time>30000</><EffectName>glow</><EffectOffset>2</>"
                         "<StartMsg><fixedsize>10</><i0000>4113</>"),
              std::string::npos);
    EXPECT_NE(first.find("<match><MatchMode>"), std::string::npos);

    TempUpgradeEffect temp{1, 9001, 2500, 4, {0x1011, 1, 5}};
    const auto [tempFirst, tempAgain] = RoundTrip(temp);
    EXPECT_EQ(tempAgain, tempFirst);
    // 82 is the length of the expected literal, which stops in the middle of the word fixedsize.
    // The items of EndMsg are covered only by the round trip above.
    EXPECT_EQ(Inner(tempFirst).substr(0, 82),
              "<Flags>1</><UpgradeGUID>9001</><RemainingTime>2500</><EffectID>4</><EndMsg><fixeds");
}

TEST(SavedRecords, LevelInfoWritesEveryByteOfItsPathAndAlwaysEndsItOnLoad)
{
    LevelInfo info;
    const std::u16string name = u"D\u00FCne";
    // Copies the four UTF-16 units without a terminator, so the name relies on a new LevelInfo
    // being zero-filled. The check for i0004 being 0 depends on this, and the u umlaut is saved as
    // its code unit 252.
    std::copy(name.begin(), name.end(), info.LevelName);
    info.SetPath("a.lvl");
    info.LevelType = LEVELTYPE_FILE;
    info.SpielerCount = 2;
    const std::string text = SaveRecord(info);
    EXPECT_NE(text.find("<LevelName><fixedsize>40</><i0000>68</><i0001>252</><i0002>110</><i0003>101</><i0004>0</>"),
              std::string::npos);
    EXPECT_NE(text.find("<LevelPath><fixedsize>260</><i0000>97</><i0001>46</><i0002>108</><i0003>118</><i0004>108</>"
                        "<i0005>0</>"),
              std::string::npos);
    // Index 259 is the last of the 260 path bytes, so unused bytes after the terminator are
    // written as well. They must be zero, or two records with the same path would produce
    // different texts.
    EXPECT_NE(text.find("<i0259>0</></><LevelType>0</><LevelCheckSum>0</><SpielerCount>2</>"), std::string::npos);

    LevelInfo loaded;
    ASSERT_TRUE(LoadWith(text, [&](CTextArchive& a) { a.Member("r", loaded, 0); }));
    EXPECT_EQ(loaded.GetPath(), "a.lvl");
    EXPECT_EQ(SaveRecord(loaded), text);

    // A path with no zero byte in it must not run its readers past the array.
    std::string unterminated = text;
    // Turns the zero bytes of the path into 120, the letter x. The five letters of a.lvl don't
    // match the searched text and stay as they are, so afterwards none of the 260 entries is zero.
    for (int i = 0; i < LEVELINFO_PATH_LENGTH; ++i) {
        char from[32];
        std::snprintf(from, sizeof from, "<i%04d>0</>", i);
        char to[32];
        std::snprintf(to, sizeof to, "<i%04d>120</>", i);
        // LevelName uses the same item keys from i0000 on, so the search starts at LevelPath. The
        // position is looked up anew in each round because every replacement makes the text two
        // characters longer.
        const size_t at = unterminated.find(from, unterminated.find("<LevelPath>"));
        // Rejects a hit beyond the path, such as an item key in a later member, so only path bytes
        // are changed.
        if (at != std::string::npos && at < unterminated.find("<LevelType>"))
            unterminated.replace(at, std::strlen(from), to);
    }
    LevelInfo overlong;
    ASSERT_TRUE(LoadWith(unterminated, [&](CTextArchive& a) { a.Member("r", overlong, 0); }));
    // The load succeeds and shortens the path instead of refusing it: 259 characters remain, one
    // less than the array, which leaves room for the terminator.
    EXPECT_EQ(overlong.GetPath().size(), static_cast<size_t>(LEVELINFO_PATH_LENGTH - 1));
}

TEST(SavedRecords, UnitNamesLoadIntoTheMapWithoutEmptyingIt)
{
    std::map<std::string, std::string> names{{"Hauptmann", "67584;"}, {"Wache", "133120;133121;"}};
    // The unit names themselves become the element names, written in the map's sorted order. A
    // name therefore has to be usable as an element name.
    const std::string text = SaveWith([&](CTextArchive& a) { SerializeUnitNames(a, "m_UnitNames", names, 0); });
    EXPECT_EQ(text, "<m_UnitNames><Hauptmann>67584;</><Wache>133120;133121;</></>");

    std::map<std::string, std::string> existing{{"Bote", "5;"}, {"Wache", "1;"}};
    // Loading merges into the map: Bote is not in the text and stays, Wache is overwritten and
    // Hauptmann is added. A caller who wants only the saved names has to clear the map first.
    ASSERT_TRUE(LoadWith(text, [&](CTextArchive& a) { EXPECT_TRUE(SerializeUnitNames(a, "m_UnitNames", existing, 0)); }));
    const std::map<std::string, std::string> expected{
        {"Bote", "5;"}, {"Hauptmann", "67584;"}, {"Wache", "133120;133121;"}};
    EXPECT_EQ(existing, expected);

    // Missing: an optional member succeeds and reads nothing of its parent's other members.
    std::map<std::string, std::string> none;
    // The last argument decides what a missing member means: with -1 the call returns true, with 0
    // it returns false. Even the false result leaves the archive's load-failed flag unset, so a
    // caller who needs the member must check the return value.
    ASSERT_TRUE(LoadWith("<x>1</>", [&](CTextArchive& a) {
        EXPECT_TRUE(SerializeUnitNames(a, "m_UnitNames", none, -1));
        EXPECT_FALSE(SerializeUnitNames(a, "m_UnitNames", none, 0));
    }));
    EXPECT_TRUE(none.empty());
}

TEST(SavedRecords, OwnedPointsAndMatricesHaveTheirFixedShapes)
{
    // A null pointer doesn't survive a save and load: it is written as an empty element and comes
    // back as an allocated point at 0, 0, 0. RoundTrip() is not used here because saving that
    // point again would write its three coordinates.
    std::unique_ptr<CPoint3D> none;
    const std::string empty = SaveRecord(none);
    EXPECT_EQ(empty, "<r></>");
    std::unique_ptr<CPoint3D> loaded;
    ASSERT_TRUE(LoadWith(empty, [&](CTextArchive& a) { a.Member("r", loaded, 0); }));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_x, 0);
    EXPECT_EQ(loaded->m_y, 0);
    EXPECT_EQ(loaded->m_z, 0);

    // The constructor takes the ground point first and the height second, but the text starts with
    // the height as m_y.
    auto point = std::make_unique<CPoint3D>(CPoint2D(4096, -4096), 2048);
    const auto [first, again] = RoundTrip(point);
    EXPECT_EQ(first, "<r><m_y>2048</><m_x>4096</><m_z>-4096</></>");
    EXPECT_EQ(again, first);

    // Each cell holds its own index, row * 4 + column, so swapped rows and columns would show: _12
    // must be 1, and a transposed matrix would give 4 there.
    Matrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = static_cast<float>(r * 4 + c);
    const auto [matrixText, matrixAgain] = RoundTrip(m);
    EXPECT_EQ(matrixAgain, matrixText);
    EXPECT_EQ(Inner(matrixText).substr(0, 24), "<_11>0.000000</><_12>1.0");
    EXPECT_EQ(Inner(matrixText).substr(Inner(matrixText).size() - 17), "<_44>15.000000</>");
    size_t members = 0;
    // Counts opening tags that begin with an underscore. Closing tags carry no name, so each
    // member counts once, and 16 means that no cell is missing or doubled.
    for (size_t at = matrixText.find("<_"); at != std::string::npos; at = matrixText.find("<_", at + 1))
        ++members;
    EXPECT_EQ(members, 16u);
}

TEST(SavedRecords, PlannerMatrixIsSizedFromTheFileAndRefusesImpossibleSizes)
{
    CPatternMatrix matrix;
    ASSERT_TRUE(matrix.Resize(3, 2));
    // Column 2, row 1 is the last cell of the 3 by 2 matrix, and grid[8] is the last of its nine
    // flags, so an index that stops one short would lose them. The value 0x8000000F has its top
    // bit set and is written as -2147483633.
    matrix.GetCell(2, 1)->val = 0x8000000Fu;
    matrix.GetCell(2, 1)->PID = 4;
    matrix.GetCell(2, 1)->grid[8] = true;
    const auto [text, again] = RoundTrip(matrix);
    EXPECT_EQ(again, text);
    EXPECT_NE(text.find("<m_Columns>3</><m_Rows>2</><m_MatrixRow0><fixedsize>3</>"), std::string::npos);
    EXPECT_NE(text.find("<i0002><val>-2147483633</><PID>4</><grid><fixedsize>9</>"), std::string::npos);

    struct Case {
        const char* name;
        std::string text;
        bool ok;
        int32_t columns;
    };
    // The expected width shows how far a load got. Impossible sizes are refused before the matrix
    // is resized, so it stays at 0 columns; a row that is too short is found only after resizing,
    // so the width of 2 remains although the load fails.
    const Case cases[] = {
        {"whole", text, true, 3},
        {"negative width", "<r><m_Columns>-3</><m_Rows>2</></>", false, 0},
        {"wider than any map", "<r><m_Columns>100000</><m_Rows>100000</></>", false, 0},
        {"a row shorter than the width", "<r><m_Columns>2</><m_Rows>1</><m_MatrixRow0><fixedsize>1</><i0000></></></>",
         false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CPatternMatrix back;
        const bool ok = LoadWith(c.text, [&](CTextArchive& a) { a.Member("r", back, 0); });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(back.GetColumns(), c.columns);
        // Ties the log to the result: a failed load must leave at least one warning, and a good
        // one must leave none.
        EXPECT_EQ(log.Count(LOG_WARNING) > 0, !c.ok);
    }
}

TEST(SavedRecords, BadSizesInsideRecordsFailTheLoadWithALogLine)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // The first two texts damage the fixed array of a TournamentResult, the last two the list of
    // an UpgradeBitDef. In the second text the stated size is right and only the extra fourth item
    // is wrong, so checking the size alone is not enough.
    const Case cases[] = {
        {"a fixed array with another size", "<r><GUID><fixedsize>4</><i0000>1</><i0001>2</><i0002>3</><i0003>4</></></>"},
        {"a fixed array with surplus items", "<r><GUID><fixedsize>3</><i0000>1</><i0001>2</><i0002>3</><i0003>4</></></>"},
        {"a list longer than its items", "<r><List><listsize>1000</><i0000>1</></></>"},
        {"a negative list size", "<r><List><listsize>-1</></></>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TournamentResult result;
        UpgradeBitDef def;
        // Every text is offered to both record types, although it holds a member of only one of
        // them. The other record finds nothing of its own there and must not log anything, because
        // exactly one warning is expected for both loads together.
        const bool ok = LoadWith(c.text, [&](CTextArchive& a) {
            a.Member("r", result, 0);
            a.Member("r", def, 0);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.Count(LOG_WARNING), 1u) << log.All();
    }
}
