/*
 * Checks the numbers that decide a hit, from the text they are read from to the hit points an
 * object loses. The reader tests feed short texts through CDataLines into a fresh CBonusMatrix or
 * CCombatSettings, then compare the stored values and what LogCapture caught; the capture has to
 * exist before the reading starts. The damage tests join a bonus matrix with a hit record built by
 * Hit and ask CDamageTables for the result. The last test reads the game's own data files and
 * sends the hit to real objects, so that reading, bonus and message handling work together.
 */
#include "ObjectTestWorld.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "objects/CombatSettings.h"
#include "objects/DamageTables.h"
#include "core/DataLines.h"
#include "objects/CombatRules.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/OwnMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/TestPaths.h"
#include "support/CombatProbes.h"

namespace {
constexpr GUID kA = 7001;
constexpr GUID kB = 7002;
constexpr GUID kC = 7003;
constexpr GUID kUnknown = 7999;
// The numbers must match kA, kB and kC above. kUnknown has no line here, so it stands for a kind
// the matrix has no index for.
const char* const kAbbreviationsABC = "A 7001\nB 7002\nC 7003\n";

// The row is the label at the start of a line and the column a label of the head line: under "A
// B", the line "B -30 40" gives -30 for row kB, column kA.
struct Cell {
    GUID row;
    GUID column;
    int32_t expected;
};

// The abbreviations are read first because the table names its rows and columns by them; a label
// without an entry gets a warning and no index. Pass loaded to learn whether the table was
// accepted.
CBonusMatrix Matrix(const std::string& abbreviations, const std::string& table, bool* loaded = nullptr)
{
    CBonusMatrix matrix;
    CDataLines abbreviationLines(abbreviations);
    matrix.ReadAbbreviations(abbreviationLines);
    CDataLines tableLines(table);
    const bool ok = matrix.ReadTableLines(tableLines);
    if (loaded)
        *loaded = ok;
    return matrix;
}

// Header(3) gives "L0 L1 L2" and a line end. The labels are numbered from 0, so the last of 499 is
// L498.
std::string Header(int labels)
{
    std::string header;
    for (int i = 0; i < labels; ++i)
        header += (i ? " L" : "L") + std::to_string(i);
    return header + "\n";
}

// Builds the record of one hit; negative points take hit points away and positive ones heal. The
// status comes from the argument, not from the attacker, so a test can claim a mounted attacker
// without changing the object. Without an attacker the record holds HID_NONE and GUID 0.
CMessageBlock Hit(int32_t points, const CHandle* attacker, uint32_t attackerStatus = 0, bool fire = false)
{
    CMessageBlock block = CMessageBlock::WithCount(PMSG_ENERGY_ADDHITPOINTS, COwnMessages::HIT_RECORD_SIZE);
    block.SetParam(COwnMessages::HIT_ATTACKPOINTS, points);
    block.SetParam(COwnMessages::HIT_ATTACKER_HID, attacker ? attacker->GetHID() : HID_NONE);
    block.SetParam(COwnMessages::HIT_ATTACKER_GUID, attacker ? attacker->GetTypeGUID() : 0);
    block.SetParam(COwnMessages::HIT_ATTACKER_STATUS, static_cast<int32_t>(attackerStatus));
    block.SetParam(COwnMessages::HIT_FIRE, fire ? 1 : 0);
    return block;
}
} // namespace

TEST(DamageTables, MatrixReading)
{
    // The logs are pieces of text that must appear. A case that lists none demands an empty log.
    struct Case {
        const char* name;
        std::string table;
        bool loaded;
        std::vector<Cell> cells;
        std::vector<std::string> logs;
    };
    // A row counts only if its label equals the column label at the same position. The header "A
    // B" has three labels, A, an empty one and B, so the A row puts its third number, 3, in column
    // B. The second row, B, then stands where the empty label is due and is refused, which leaves
    // B against B at 0. A refused row still uses up its position: after the X row was turned away,
    // B and C find their places only if they are matched to their own columns.
    const std::vector<Case> cases = {
        {"a square table", "A B\nA 10 20\nB -30 40\n", true, {{kA, kA, 10}, {kA, kB, 20}, {kB, kA, -30}, {kB, kB, 40}}, {}},
        {"labels in lower case are upper-cased", "a b\na 1 2\nb 3 4\n", true, {{kB, kA, 3}}, {}},
        {"a short row repeats its last number", "A B C\nA 10 20\n", true, {{kA, kA, 10}, {kA, kB, 20}, {kA, kC, 20}}, {}},
        {"a long row ignores the surplus", "A B\nA 1 2 3 4\nB 5 6 7\n", true, {{kA, kB, 2}, {kB, kA, 5}, {kB, kB, 6}}, {}},
        {"a row without numbers is all 0", "A B\nA 1 2\nB\n", true, {{kA, kA, 1}, {kB, kA, 0}, {kB, kB, 0}}, {}},
        {"a kind without abbreviation gives 0", "A B\nA 1 2\nB 3 4\n", true, {{kUnknown, kA, 0}, {kA, kUnknown, 0}}, {}},
        {"a refused row keeps the later rows in place",
         "A B C\nA 1 1 1\nX 9 9 9\nB 2 2 2\nC 3 3 3\n",
         true,
         {{kA, kA, 1}, {kB, kB, 2}, {kC, kC, 3}, {kC, kA, 3}},
         {"Zeilenbezeichner stimmt nicht mit Spaltenbezeichner \xfc" "berein. Zeile 2\n"}},
        {"two blanks in the header give an empty label",
         "A  B\nA 1 2 3\nB 4 5 6\n",
         true,
         {{kA, kA, 1}, {kA, kB, 3}, {kB, kB, 0}},
         {"Zeilenbezeichner stimmt nicht mit Spaltenbezeichner \xfc" "berein. Zeile 2\n", "Unbekannte Abk\xfc" "rzung: ''"}},
        {"rows after the last column label are refused", "A\nA 5\nB 6\n", true, {{kA, kA, 5}, {kB, kA, 0}},
         {"Zeilenbezeichner stimmt nicht mit Spaltenbezeichner \xfc" "berein. Zeile 2\n"}},
        {"an unknown label gets no index", "A Q\nA 1 2\nQ 3 4\n", true, {{kA, kA, 1}},
         {"Unbekannte Abk\xfc" "rzung: 'Q' -> F\xfc" "hrt zu l\xfc" "ckenhafter Bonusmatrix\n"}},
        {"499 labels load", Header(499) + "L0 7\n", true, {}, {"Unbekannte Abk\xfc" "rzung: 'L498'"}},
        {"500 labels load no table", Header(500) + "L0 7\n", false, {{kA, kA, 0}}, {"Spalten"}},
        {"an over-long label refuses the table", "A " + std::string(BONUS_ABBREVIATION_MAX + 1, 'X') + "\nA 1 2\n", false,
         {{kA, kA, 0}}, {"zu lang"}},
        {"an empty file loads nothing", "", false, {{kA, kA, 0}}, {"Tabellenkopf"}},
        {"numbers past the 32-bit range stop at its ends", "A B\nA 99999999999 -99999999999\n", true,
         {{kA, kA, INT32_MAX}, {kA, kB, INT32_MIN}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        bool loaded = false;
        const CBonusMatrix matrix = Matrix(kAbbreviationsABC, c.table, &loaded);
        EXPECT_EQ(loaded, c.loaded);
        // A refused table must leave nothing behind: with the over-long label, A against A gives 0
        // and not the 1 of its row.
        EXPECT_EQ(matrix.IsLoaded(), c.loaded);
        for (const Cell& cell : c.cells)
            EXPECT_EQ(matrix.Lookup(cell.row, cell.column), cell.expected) << cell.row << " -> " << cell.column;
        // The log texts hold the umlaut as the single byte FC. The literals are split after it
        // where a following letter such as b or e would be read as part of the hex escape.
        for (const std::string& line : c.logs)
            EXPECT_TRUE(log.Contains(line)) << line << "\nLog:\n" << log.All();
        if (c.logs.empty()) {
            EXPECT_EQ(log.Count(), 0u) << log.All();
        }
    }
}

TEST(DamageTables, AbbreviationReading)
{
    struct Case {
        const char* name;
        std::string text;
        std::map<std::string, GUID> expected;
        size_t warnings;
        const char* log;
    };
    // Abbreviations are stored in upper case, so "a 2" collides with "A 1" and the first GUID
    // stays. Text after the digits is ignored, and "5102*x" reads as 5102, but a field that does
    // not begin with a number is refused. A bad line costs one warning and does not stop the lines
    // after it.
    const std::vector<Case> cases = {
        {"comments and blanks", "# head\n  sol 5101   // soldier\n\nWRK\t5102*x\n", {{"SOL", 5101}, {"WRK", 5102}}, 0, ""},
        {"a repeated abbreviation keeps the first GUID", "A 1\na 2\n", {{"A", 1}}, 1,
         "AbbrviationList: Doppelter Eintrag: Die GUIDs 1 und 2 haben den gleichen Bezeichner\n"},
        {"a GUID that is not a number", "A x\nB 2\n", {{"B", 2}}, 1, "ohne g\xfcltige GUID"},
        {"a line without GUID", "A\nB 2\n", {{"B", 2}}, 1, "ohne g\xfcltige GUID"},
        {"an over-long abbreviation", std::string(BONUS_ABBREVIATION_MAX + 1, 'Z') + " 3\nB 2\n", {{"B", 2}}, 1, "zu lang"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CBonusMatrix matrix;
        CDataLines lines(c.text);
        matrix.ReadAbbreviations(lines);
        EXPECT_EQ(matrix.GetAbbreviations(), c.expected);
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << log.All();
        // An empty text means the case checks the count of warnings only.
        if (*c.log) {
            EXPECT_TRUE(log.Contains(c.log)) << log.All();
        }
    }
}

// The hit of an object with the attack points h does h + h * b / 100, truncated toward zero,
// where b is the bonus of the attacker's kind against the target's kind.
TEST(DamageTables, DamageOfOneHit)
{
    struct Case {
        const char* name;
        int32_t points;
        int32_t bonus;
        uint32_t attackerStatus;
        bool fire;
        bool mountedTarget;
        int64_t expected;
    };
    // For -7 points and 33 % the bonus part is -231 / 100, which truncates to -2 and gives -9;
    // rounding down would give -3 and -10. With -30 and 50 % the part is -15, so the hit does -45.
    const std::vector<Case> cases = {
        {"no bonus", -30, 0, 0, false, false, -30},
        {"50 % more", -30, 50, 0, false, false, -45},
        {"-100 % cancels the hit", -30, -100, 0, false, false, 0},
        {"the percent truncates toward zero", -7, 33, 0, false, false, -9},
        {"healing points take the bonus too", 20, 50, 0, false, false, 30},
        // The matrix below gives the kinds GUID + 1 no bonus.
        {"a mounted attacker is another kind", -30, 50, STATUS_ISMOUNTED, false, false, -30},
        {"a fire attack is another kind", -30, 50, 0, true, false, -30},
        {"a mounted target is another kind", -30, 50, 0, false, true, -30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectTestWorld world;
        CHandle* attacker = world.Create(GUID_SOLDIER, 0);
        CHandle* target = world.Create(GUID_SOLDIER, 1);
        ASSERT_TRUE(attacker && target);
        // The mounted state of the target is taken from the object itself, that of the attacker
        // from the hit record.
        target->SetStatus(STATUS_ISMOUNTED, c.mountedTarget);
        CDamageTables tables(&world.hm());
        // SOL must carry the GUID of the soldiers created above, and SOLPLUS that GUID plus 1, the
        // kind looked up for a mounted or fire-using fighter.
        CDataLines abbreviations("SOL 5101\nSOLPLUS 5102\n");
        CDamageTablesProbe(tables).m_BonusTable.ReadAbbreviations(abbreviations);
        // Only SOL against SOL has a bonus. As soon as either side counts as SOLPLUS the lookup
        // gives 0 and the hit stays at -30.
        CDataLines table("SOL SOLPLUS\nSOL " + std::to_string(c.bonus) + " 0\nSOLPLUS 0 0\n");
        ASSERT_TRUE(CDamageTablesProbe(tables).m_BonusTable.ReadTableLines(table));
        EXPECT_EQ(tables.ComputeDamage(Hit(c.points, attacker, c.attackerStatus, c.fire), target->GetHID()), c.expected);
    }
}

TEST(DamageTables, AHitOnNoObjectDoesNothing)
{
    ObjectTestWorld world;
    CHandle* attacker = world.Create(GUID_SOLDIER, 0);
    const CDamageTables tables(&world.hm());
    EXPECT_EQ(tables.ComputeDamage(Hit(-30, attacker), HID_NONE), 0);
    // The attacker is the one object this test creates, so the next HID names nobody.
    EXPECT_EQ(tables.ComputeDamage(Hit(-30, attacker), attacker->GetHID() + 1), 0);
    // The same hit on an existing object does its plain -30, as no bonus was read; the zeros above
    // thus come from the missing target.
    EXPECT_EQ(tables.ComputeDamage(Hit(-30, attacker), attacker->GetHID()), -30);
}

TEST(CombatSettings, BonusIni)
{
    struct Case {
        const char* name;
        std::string text;
        std::map<int32_t, int32_t> attack;
        std::map<int32_t, int32_t> mounty;
        size_t warnings;
    };
    // Converted before it goes into the braces of the case table, where a constant that does not
    // fit int32_t would be rejected as narrowing.
    const int32_t unitBuilding = static_cast<int32_t>(ATTACKBONUS_UNIT_BUILDING);
    // A later line for the same keyword or mounted key replaces the earlier one, and a blank may
    // stand in place of the equals sign. A line that cannot be used stores nothing, not even a 0
    // entry, and gives one warning. A number past the 32-bit range is refused here, whereas the
    // bonus matrix stops it at the end of the range.
    const std::vector<Case> cases = {
        {"every keyword",
         "ATTACKBONUS_SWORD_PEEK=1\nATTACKBONUS_PEEK_MOUNTY=2\nATTACKBONUS_MOUNTY_SWORD=3\nATTACKBONUS_CANNON_BUILDING=4\n"
         "ATTACKBONUS_FIRE_BUILDING=5\nATTACKBONUS_MELEE_ARTILLERY=6\nATTACKBONUS_MELEE_MELEEARTILLERY=7\n"
         "ATTACKBONUS_UNIT_BUILDING=-8\n",
         {{ATTACKBONUS_SWORD_PEEK, 1}, {ATTACKBONUS_PEEK_MOUNTY, 2}, {ATTACKBONUS_MOUNTY_SWORD, 3},
          {ATTACKBONUS_CANNON_BUILDING, 4}, {ATTACKBONUS_FIRE_BUILDING, 5}, {ATTACKBONUS_MELEE_ARTILLERY, 6},
          {ATTACKBONUS_MELEE_MELEEARTILLERY, 7}, {unitBuilding, -8}},
         {},
         0},
        {"comments, blanks and a repeated keyword", "# x\n\n  ATTACKBONUS_SWORD_PEEK=1  \nATTACKBONUS_SWORD_PEEK 9\n",
         {{ATTACKBONUS_SWORD_PEEK, 9}}, {}, 0},
        {"mounted bonuses", "MOUNTY_BONUS=16 20\nMOUNTY_BONUS= \t 17\t-5\nMOUNTY_BONUS=16 30\n", {}, {{16, 30}, {17, -5}}, 0},
        {"a mounted bonus without percent", "MOUNTY_BONUS=16\nMOUNTY_BONUS=16 x\n", {}, {}, 2},
        {"an unknown keyword", "ATTACKBONUS_SPEAR=5\n", {}, {}, 1},
        {"a keyword without number", "ATTACKBONUS_SWORD_PEEK\nATTACKBONUS_SWORD_PEEK=\nATTACKBONUS_SWORD_PEEK=x\n", {}, {}, 3},
        {"a number past the 32-bit range", "ATTACKBONUS_SWORD_PEEK=99999999999\n", {}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CCombatSettings settings;
        CDataLines lines(c.text);
        settings.ReadBonusLines(lines);
        EXPECT_EQ(settings.GetAttackBonusTable(), c.attack);
        EXPECT_EQ(settings.GetMountyBonusTable(), c.mounty);
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << log.All();
        // The count alone would accept a warning about something else, so the text is checked as
        // well.
        if (c.warnings) {
            EXPECT_TRUE(log.Contains("Konnte in Bonus.ini folgende Zeile nicht parsen:\n")) << log.All();
        }
    }
}

TEST(CombatSettings, ArmorFactors)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<int32_t, int32_t>> factors; // armour class, expected percent
        size_t warnings;
    };
    // A class that no line names keeps ARMOR_FACTOR_DEFAULT, as class 3 does in the first case.
    // The class must be a number as a whole: "5x 60" is refused and does not set class 5. Negative
    // classes and percents are stored as they are.
    const std::vector<Case> cases = {
        {"classes and percents", "0 100\n5 60 # house\n\t7\t25\n", {{0, 100}, {5, 60}, {7, 25}, {3, ARMOR_FACTOR_DEFAULT}}, 0},
        {"a later line replaces", "5 60\n5 40\n", {{5, 40}}, 0},
        {"comments only", "# nothing\n   # more\n", {{5, ARMOR_FACTOR_DEFAULT}}, 0},
        {"a missing percent", "5\n6 x\n5x 60\n", {{5, ARMOR_FACTOR_DEFAULT}, {6, ARMOR_FACTOR_DEFAULT}}, 3},
        {"negative classes and percents", "-1 -50\n", {{-1, -50}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CCombatSettings settings;
        CDataLines lines(c.text);
        settings.ReadArmorLines(lines);
        for (const auto& [armourClass, percent] : c.factors)
            EXPECT_EQ(settings.GetArmorFactor(armourClass), percent) << armourClass;
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << log.All();
    }
}

TEST(CombatSettings, ESThreshold)
{
    struct Case {
        const char* name;
        std::string text;
        Fixed expected;
        size_t warnings;
    };
    // The file gives percent and the setting is a Fixed fraction, so 25 becomes a quarter of
    // IntToFixed(1). The reader knows the keyword with a double H only; the other spelling counts
    // as unknown. A refused line leaves the threshold at 0.
    const std::vector<Case> cases = {
        {"50 is one half", "ES_THRESHHOLD=50\n", IntToFixed(1) / 2, 0},
        {"100 is one", "ES_THRESHHOLD=100\n", IntToFixed(1), 0},
        {"the last line wins", "ES_THRESHHOLD=50\nES_THRESHHOLD=25\n", IntToFixed(1) / 4, 0},
        {"a line without number", "ES_THRESHHOLD=\nES_THRESHHOLD=x\n", 0, 2},
        {"an unknown keyword", "ES_THRESHOLD=50\n", 0, 1},
        {"a value that no Fixed holds", "ES_THRESHHOLD=600000\n", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CCombatSettings settings;
        CDataLines lines(c.text);
        settings.ReadESThresholdLines(lines);
        EXPECT_EQ(settings.GetESThreshold(), c.expected);
        EXPECT_EQ(log.Count(LOG_WARNING), c.warnings) << log.All();
    }
}

TEST(CombatSettings, Endurance)
{
    LogCapture log;
    CCombatSettings settings;
    // The two warnings come from the x, which is no number, and from the line with blanks around
    // its equals sign; both values stay 0. The second HITPOINT_RUN_THRESHOLD replaces 20 with 25.
    CDataLines lines("ENDURANCE_LOSS_RUN=7\nHITPOINT_RUN_THRESHOLD=20\nENDURANCE_ATTACK_FACTOR=x\n"
                     "ENDURANCE_RUN_THRESHOLD = 4\nHITPOINT_RUN_THRESHOLD=25\n");
    settings.ReadEnduranceLines(lines);
    EXPECT_EQ(settings.GetEndurance(ENDURANCE_LOSS_RUN), 7);
    EXPECT_EQ(settings.GetEndurance(HITPOINT_RUN_THRESHOLD), 25);
    EXPECT_EQ(settings.GetEndurance(ENDURANCE_ATTACK_FACTOR), 0);
    EXPECT_EQ(settings.GetEndurance(ENDURANCE_RUN_THRESHOLD), 0);
    // The count itself is one past the last value; asking for it gives 0.
    EXPECT_EQ(settings.GetEndurance(ENDURANCE_VALUE_COUNT), 0);
    EXPECT_EQ(log.Count(LOG_WARNING), 2u) << log.All();
}

TEST(CombatSettings, MissingFilesKeepTheValuesAndSayWhich)
{
    LogCapture log;
    ObjectTestWorld world;
    EXPECT_FALSE(world.hm().Combat().ReadCombatTables("no/such/folder"));
    // A failed read leaves the defaults usable.
    EXPECT_EQ(world.hm().Combat().Settings().GetArmorFactor(5), ARMOR_FACTOR_DEFAULT);
    // Both files are named in the log, so the first failure does not end the reading.
    EXPECT_TRUE(log.Contains("Konnte Datei no/such/folder/dmgTables.txt nicht \xf6" "ffnen.\n")) << log.All();
    EXPECT_TRUE(log.Contains("Konnte Datei no/such/folder/bonus.ini nicht \xf6" "ffnen.\n")) << log.All();
}

TEST(DamageTables, DemoDataDecidesTheHit)
{
    LogCapture log;
    ObjectTestWorld world;
    // The game's own names, read where the game reads them.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    // Called without a folder, it looks below the working folder, so the switch above must come
    // first and last until the files are read.
    ASSERT_TRUE(world.hm().Combat().ReadCombatTables()) << log.All();
    // The game's own data must load without a single log line, not just without warnings.
    EXPECT_EQ(log.Count(), 0u) << log.All();
    CCombatSettings& settings = world.hm().Combat().Settings();
    EXPECT_EQ(settings.GetArmorFactor(5), 60);
    EXPECT_EQ(settings.GetESThreshold(), IntToFixed(1) / 2);
    // As many entries as there are keywords in the first case of the BonusIni test, so the file
    // sets each of them.
    EXPECT_EQ(settings.GetAttackBonusTable().size(), 8u);

    // Soldier against soldier: 20 % more; soldier against worker: 50 % more (data/gifcon/dmgtables.txt).
    CHandle* soldier = world.Create(GUID_SOLDIER, 0);
    CHandle* enemy = world.Create(GUID_SOLDIER, 1);
    CHandle* worker = world.Create(GUID_WORKER, 1);
    ASSERT_TRUE(soldier && enemy && worker);
    struct Case {
        const char* name;
        CHandle* target;
        int32_t before;
        int32_t after;
    };
    // Against the soldier the hit does -30 - 6 = -36, which leaves 64 of 100. Against the worker
    // it does -30 - 15 = -45, which leaves 5 of 50.
    for (const Case& c : {Case{"a soldier hits a soldier", enemy, 100, 64}, Case{"a soldier hits a worker", worker, 50, 5}}) {
        SCOPED_TRACE(c.name);
        // The hit points are set by hand so that the result does not hang on the starting values
        // of the kind.
        c.target->GetValues().SetCurrent(VALUE_HITPOINTS, c.before);
        // The message is handled within the call, so the new hit points can be read right after
        // it.
        EXPECT_EQ(c.target->SendMessage(Hit(-30, soldier)), 0);
        EXPECT_EQ(c.target->GetValues().GetCurrent(VALUE_HITPOINTS), c.after);
    }
}
