// A level script never passes over a line in silence: an action, condition or question the game
// has no row for is named in a warning with its trigger, once per script; a damaged trigger is
// refused with a log line and the other triggers of the file still run.
#include "script/FlowMsgHandler.h"
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Every action id the level-script tables of the game name, by family.
const std::vector<int32_t> kTableActionIds = {
    // script flow, switches, timers, variables
    10, 508, 11, 15, 16, 12, 137, 23, 138, 33, 25, 139, 26, 140, 180, 230, 232, 233, 359, 360, 361, 362, 363, 364,
    367, 368, 369, 510, 511, 512, 513, 382, 383, 39, 40, 550, 17, 344, 345, 346,
    // players, diplomacy, economy, AI
    0, 1, 37, 340, 4, 13, 21, 22, 532, 28, 29, 30, 31, 32, 522, 552, 38, 203, 341, 342, 343, 464, 159, 160, 365,
    366, 211, 214, 471, 541, 542, 380, 535, 530, 531,
    // units and buildings
    3, 396, 151, 217, 428, 429, 442, 6, 195, 196, 34, 463, 193, 194, 440, 153, 188, 374, 376, 8, 373, 181, 375,
    167, 154, 390, 190, 334, 335, 336, 337, 402, 403, 338, 191, 521, 174, 179, 204, 189, 165, 166, 163, 164, 415,
    416, 420, 441, 520, 410, 412, 161, 162, 157, 158, 202, 215, 384, 385, 386, 387, 411, 425, 426, 391, 392, 231,
    523, 543, 544, 431, 35, 197, 393, 394, 395, 450, 451, 397, 152, 155, 460, 461, 462,
    // camera, view, display
    173, 205, 207, 208, 430, 2, 170, 175, 176, 177, 178, 172, 470, 141, 142, 216, 220, 240, 221, 241, 222, 242,
    223, 243, 406, 408, 143, 144, 212, 427, 147, 148, 145, 146, 18, 19, 171, 381, 209, 210, 501, 502, 503, 504,
    505, 506, 20, 347, 24, 372, 7, 534, 400, 401, 469, 524, 465, 466, 467, 468,
    // dialogue, text, sound, music
    150, 149, 156, 183, 5, 168, 169, 213, 9, 370, 371, 377, 507, 540, 551,
    // quests
    27, 182, 185, 184, 187, 186, 199, 198, 200,
};

// The actions the script engine takes on before the game's table: its own state, and the
// dialogue, waits and camera timings it builds its blocks for itself.
const std::set<int32_t> kScriptOwnActions = {10,  11,  12,  15,  16,  23,  25,  26,  33,  40,  137, 138, 139, 140,
                                             180, 230, 232, 233, 359, 360, 361, 362, 363, 364, 367, 368, 369, 382,
                                             383, 508, 510, 511, 512, 513, 550, 220, 221, 222, 223, 240, 241, 242,
                                             243, 406, 408, 39};

// Condition 1 holds in every pass, so the trigger runs as soon as it is visited. The lines must
// end with a newline, because the closing brace is appended directly.
std::string Trigger(const std::string& name, const std::string& lines)
{
    return "{\n[BESCHREIBUNG]=" + name + "\n[BEDINGUNG=&1:immer]\n" + lines + "}\n";
}

// Writes the text to a folder of its own and reads it back as a level script. The engine gets no
// game, and the pause is lifted so that Tick runs the triggers. The folder is declared before the
// engine because the constructor needs it first.
struct Script {
    explicit Script(const std::string& text) : folder("unknown_ids"), engine(nullptr, 1)
    {
        EXPECT_TRUE(folder.Write("level.abl", text));
        loaded = engine.LoadTriggerFile(folder.File("level.abl"));
        engine.SetKiPaused(false);
    }
    ScratchFolder folder;
    CTriggerEngine engine;
    bool loaded = false;
};

// Counts the warnings that contain all of the parts, in whatever order. Each comparison result is
// added as 0 or 1, so a line counts once even if a part occurs in it several times.
size_t CountLinesWith(const LogCapture& log, const std::vector<std::string>& parts)
{
    size_t n = 0;
    for (const std::string& line : log.Texts(LOG_WARNING))
        n += std::all_of(parts.begin(), parts.end(), [&](const std::string& p) { return line.find(p) != std::string::npos; });
    return n;
}

} // namespace

TEST(UnknownScriptIds, EveryTableActionIsCarriedOutOrNamedInAWarning)
{
    std::string text;
    // One trigger for each id, named after it, so that every warning can be traced to a single
    // action. The five parameters give the actions something to read.
    for (int32_t id : kTableActionIds)
        text += Trigger("t" + std::to_string(id), "[AKTION=x" + std::to_string(id) + ";1;2;3;4;5:eine Aktion]\n");
    Script s(text);
    ASSERT_TRUE(s.loaded);
    // A refused trigger would never reach its action and would look like one passed over in
    // silence, so all of them must have been read.
    ASSERT_EQ(s.engine.GetTriggers().size(), kTableActionIds.size());
    // Opened after loading: only what the pass itself reports is counted.
    LogCapture log;
    s.engine.Tick(50);
    std::vector<int32_t> warned;
    for (int32_t id : kTableActionIds) {
        // The blanks on both sides keep action 1 from being found in the lines of 10 or 11; the
        // colon behind the trigger name does the same for t1 and t10.
        const std::string idText = " " + std::to_string(id) + " ";
        const size_t lines = CountLinesWith(log, {"Trigger t" + std::to_string(id) + ":", "Aktion" + idText});
        const bool carried = kScriptOwnActions.count(id) != 0 || CFlowMsgHandler::HasAction(id);
        if (lines == 0) {
            // Silence is allowed only for actions that the engine or the handler's table takes on.
            EXPECT_TRUE(carried) << "action " << id << " passes without a row and without a warning";
        } else {
            EXPECT_EQ(lines, 1u) << id;
            EXPECT_FALSE(carried && CFlowMsgHandler::HasAction(id)) << "action " << id << " has a row but warns";
            // One of the engine's own actions that warned would get past the check above, but it
            // would then stand in this list and not in the missing one, and the comparison at the
            // end would fail.
            warned.push_back(id);
        }
    }
    // The actions the game does not carry out yet: every one of them warns (this list shrinks as
    // they are built).
    std::sort(warned.begin(), warned.end());
    // Worked out from the tables alone, without the log. Both lists are sorted because the id
    // table is grouped by family, not by number.
    std::vector<int32_t> missing;
    for (int32_t id : kTableActionIds)
        if (!CFlowMsgHandler::HasAction(id) && !kScriptOwnActions.count(id))
            missing.push_back(id);
    std::sort(missing.begin(), missing.end());
    EXPECT_EQ(warned, missing) << log.All();
}

TEST(UnknownScriptIds, AnUnknownIdWarnsOncePerScriptWithItsTrigger)
{
    // Action 9999 occurs three times in two triggers, so the single warning has to hold across the
    // whole script and not just within one trigger.
    const std::string text = Trigger("erster", "[AKTION=x9999;1:unbekannt]\n[AKTION=x9999;2:noch einmal]\n") +
                             Trigger("zweiter", "[AKTION=x9999;3:unbekannt]\n") +
                             "{\n[BESCHREIBUNG]=frage\n[BEDINGUNG=&777;1:unbekannte Bedingung]\n[AKTION=x12;s:]\n}\n";
    LogCapture log;
    Script first(text);
    first.engine.Tick(50);
    // The two action triggers are gone after the first pass. "frage" never fires and so stays, and
    // this second pass tests its unknown condition again without a second warning.
    first.engine.Tick(50);
    EXPECT_EQ(CountLinesWith(log, {"Aktion 9999 "}), 1u) << log.All();
    // The sum lets the one warning name either trigger, since which of them comes first depends on
    // the visiting order.
    EXPECT_EQ(CountLinesWith(log, {"Trigger zweiter:", "Aktion 9999 "}) +
                  CountLinesWith(log, {"Trigger erster:", "Aktion 9999 "}),
              1u);
    EXPECT_EQ(CountLinesWith(log, {"Trigger frage:", "Bedingung 777 "}), 1u) << log.All();
    EXPECT_FALSE(first.engine.HasSwitch("s")) << "an unknown condition does not hold";
    // Another script warns on its own.
    Script second(text);
    second.engine.Tick(50);
    // The log has been open since before the first script, so this is one warning from each of the
    // two.
    EXPECT_EQ(CountLinesWith(log, {"Aktion 9999 "}), 2u) << log.All();
}

TEST(UnknownScriptIds, ADamagedTriggerIsRefusedAndTheOthersRun)
{
    // Each line is damaged in one way only: no colon, nothing before the colon, no id, letters for
    // an id, an id too large for 32 bits, a negative id. The name serves both as the trigger's
    // name and as the switch it would set.
    const struct {
        const char* name;
        const char* line;
    } damaged[] = {
        {"ohne_doppelpunkt", "[AKTION=x12;a]"},
        {"ohne_kopf", "[AKTION=:leer]"},
        {"ohne_id", "[AKTION=x;a:keine Zahl]"},
        {"buchstaben_id", "[AKTION=xzwoelf;a:keine Zahl]"},
        {"riesen_id", "[AKTION=x99999999999;a:zu gross]"},
        {"negative_id", "[BEDINGUNG=&-4;1:negativ]"},
    };
    std::string text = Trigger("davor", "[AKTION=x12;vorher:]\n");
    std::string many = "[AKTION=x12";
    // 65 parameters, which is more than a line may have.
    for (int i = 0; i < 65; ++i)
        many += ";p";
    many += ":zu viele]";
    // A sound action follows each damaged line. If only the line were dropped and not the whole
    // trigger, that action would set the switch and the last loop would fail.
    for (const auto& d : damaged)
        text += Trigger(d.name, std::string(d.line) + "\n[AKTION=x12;" + d.name + ":]\n");
    text += Trigger("viele", many + "\n[AKTION=x12;viele:]\n");
    text += Trigger("danach", "[AKTION=x12;nachher:]\n");
    // Opened before the script is read, because triggers are refused while loading and not when
    // they run.
    LogCapture log;
    Script s(text);
    ASSERT_TRUE(s.loaded) << "a damaged trigger does not refuse the file";
    // "davor" and "danach" remain out of nine blocks, which also shows that "viele" is gone.
    ASSERT_EQ(s.engine.GetTriggers().size(), 2u);
    for (const auto& d : damaged)
        EXPECT_EQ(CountLinesWith(log, {"Trigger ", std::string(d.name) + " abgelehnt"}), 1u) << d.name << log.All();
    // The line must give the reason as well as the trigger's name, so that whoever wrote the
    // script can find the spot.
    EXPECT_EQ(CountLinesWith(log, {"viele abgelehnt", "zu viele Parameter"}), 1u) << log.All();
    s.engine.Tick(50);
    EXPECT_TRUE(s.engine.HasSwitch("vorher"));
    EXPECT_TRUE(s.engine.HasSwitch("nachher"));
    for (const auto& d : damaged)
        EXPECT_FALSE(s.engine.HasSwitch(d.name)) << d.name;
}

TEST(UnknownScriptIds, TheDemoCampaignsScriptsUseOnlyActionsTheGameCarriesOut)
{
    for (const char* level : {"data/levels/kampagne/grenzmark1.abl"}) {
        // Binary mode hands over the bytes as they stand in the file, line ends included.
        std::ifstream file(std::string(KORVANTH_SOURCE_DIR) + "/" + level, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a string.
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that cannot be opened also gives an empty text, so a wrong path fails here rather
        // than passing with nothing checked.
        ASSERT_FALSE(text.empty()) << level;
        LogCapture log;
        Script s(text);
        ASSERT_TRUE(s.loaded) << level;
        // The script is only read, not run, so this covers what loading reports; the actions are
        // checked against the tables below.
        EXPECT_EQ(log.Count(LOG_WARNING), 0u) << log.All();
        const CTriggerEngine& engine = s.engine;
        // Without at least one trigger the loop below would have nothing to check and would pass.
        ASSERT_FALSE(engine.GetTriggers().empty()) << level;
        for (const auto& trigger : engine.GetTriggers())
            for (const auto& action : trigger->m_arrayAktion)
                EXPECT_TRUE(kScriptOwnActions.count(action->m_iID) || CFlowMsgHandler::HasAction(action->m_iID))
                    << level << ": " << trigger->m_TriggerName << " action " << action->m_iID;
    }
}

TEST(UnknownScriptIds, EveryRowOfTheHandlersTablesIsFoundByItsId)
{
    // A row out of order is passed over by the lookup: its action would only warn.
    for (int32_t id : CFlowMsgHandler::ActionIds())
        EXPECT_TRUE(CFlowMsgHandler::HasAction(id)) << "action " << id;
    for (int32_t id : CFlowMsgHandler::QueryIds())
        EXPECT_TRUE(CFlowMsgHandler::HasQuery(id)) << "query " << id;
    const std::vector<int32_t> actions = CFlowMsgHandler::ActionIds();
    // is_sorted lets equal neighbours through, and adjacent_find sees duplicates only when they
    // stand side by side. Together the two checks mean strictly rising ids, so a new row has to go
    // in at its place by number.
    EXPECT_TRUE(std::is_sorted(actions.begin(), actions.end()));
    EXPECT_EQ(std::adjacent_find(actions.begin(), actions.end()), actions.end()) << "each id once";
}
