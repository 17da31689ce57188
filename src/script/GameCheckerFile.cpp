// CGameChecker: the rule file of a victory or defeat checker.
#include "script/GameChecker.h"

#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "objects/HandleManager.h"

#include <array>

namespace {
// One row per test a rule file can name: the word that starts the line and how many numbers are
// read after it.
struct RuleKeyword {
    std::string_view word;
    int32_t arguments;
};
// In table order: the index is the test's type.
constexpr std::array<RuleKeyword, RULE_TEST_COUNT> kRuleKeywords = {{
    {"MATCHLOWERTHAN", 2},
    {"MATCHGREATERTHAN", 2},
    {"RESOURCELOWERTHAN", 2},
    {"RESOURCEGREATERTHAN", 2},
    {"CHECKGUIDTRIGGER", 2},
    {"CHECKPLAYERID", 1},
    {"CHECKTIMER", 1},
    {"CHECKENEMY", 0},
    {"CHECKFLAGOWNER", 0},
}};

// The result is a view into the caller's text, so it lasts only as long as that line's buffer. A
// line of blanks alone gives an empty view.
std::string_view SkipLeadingBlanks(std::string_view line)
{
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return line.substr(i);
}

// A number as atoi reads it: 0 when the text starts with none (or one outside 32 bits).
int32_t RuleNumber(std::string_view text)
{
    int value = 0;
    return ScanInt(text, value) ? value : 0;
}

bool IsBlockClose(std::string_view line) { return line == "/OR" || line == "/AND"; }
} // namespace

// The first row whose word starts the line wins, so a word that begins another word would have to
// stand after it in the table. -1 means no test.
int32_t CGameChecker::FindKeyword(std::string_view line)
{
    for (size_t i = 0; i < kRuleKeywords.size(); ++i)
        if (StartsWithText(line, kRuleKeywords[i].word))
            return static_cast<int32_t>(i);
    return -1;
}

// Fills parent with the lines up to its closing word and calls itself for each nested block.
// Either closing word ends the innermost open block. Running out of lines first is an error, and
// it passes up through all the levels.
bool CGameChecker::ParseCommands(CEngineFile& file, GameRule& parent)
{
    std::string raw;
    while (file.ReadLine(raw)) {
        std::string_view line = SkipLeadingBlanks(raw);
        bool negate = false;
        // The mark is taken off before the comparisons, so it can negate a nested block as well as
        // a single test.
        if (!line.empty() && line[0] == '!') {
            negate = true;
            line.remove_prefix(1);
        }
        if (line == "OR" || line == "AND") {
            auto child = std::make_unique<GameRule>();
            child->m_Type = line == "OR" ? GameRule::TYPE_OR : GameRule::TYPE_AND;
            child->m_Negate = negate;
            if (!ParseCommands(file, *child)) {
                Logger().Error("error parsing commands\n");
                return false;
            }
            parent.m_Children.push_back(std::move(child));
            continue;
        }
        if (IsBlockClose(line))
            return true;
        const int32_t index = FindKeyword(line);
        // Empty lines and unknown words are passed over without an error.
        if (index < 0)
            continue;
        auto test = std::make_unique<GameRule>();
        test->m_Type = index;
        test->m_Negate = negate;
        std::string logged = "parsing command " + std::to_string(index) + " parms: ";
        std::string_view text = line;
        for (int32_t a = 0; a < kRuleKeywords[static_cast<size_t>(index)].arguments; ++a) {
            const size_t blank = text.find(' ');
            // Drops everything up to the next blank, first the keyword and then each number read.
            // "MATCHLOWERTHAN 3 5" becomes "3 5", which gives 3, then "5", which gives 5. Without
            // a further blank the text stays where it is.
            if (blank != std::string_view::npos && blank > 0)
                text.remove_prefix(blank + 1);
            test->m_Arguments.push_back(RuleNumber(text));
            logged += std::to_string(test->m_Arguments.back()) + " ";
        }
        Logger().Info("%s\n", logged.c_str());
        parent.m_Children.push_back(std::move(test));
    }
    Logger().Error("error parsing commands, unexpected end of file\n");
    return false;
}

// Game type and nation hold for the lines that follow, so several nations can share one game type.
// A block is only kept in parsed until "/NATION" files it. A failing block ends the load, but
// rules filed before it stay in m_Rules.
bool CGameChecker::Load(const std::string& path, CGameEngine* engine)
{
    m_GameEngine = engine;
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Error("GameChecker: konnte %s nicht \xF6" "ffnen\n", path.c_str());
        return false;
    }
    m_FileName = path;
    int32_t gameType = 0;
    int32_t nation = 0;
    std::unique_ptr<GameRule> parsed;
    std::string raw;
    while (file.ReadLine(raw)) {
        const std::string_view line = SkipLeadingBlanks(raw);
        if (StartsWithText(line, "GAMETYPE ")) {
            gameType = RuleNumber(line.substr(9));
        } else if (StartsWithText(line, "NATION ")) {
            std::string text(line.substr(7));
            Logger().Info("parsing nation %s\n", text.c_str());
            const CHandleManager* hm = engine ? engine->GetHandleManager() : nullptr;
            // Without an engine or handle manager there are no drop-down names to look up, and the
            // nation must be given as a number.
            nation = hm ? hm->DropDowns().TranslateDropDownValue(0, text) : RuleNumber(text);
            parsed.reset();
        } else if (line == "/NATION") {
            // The indexes come from the file and are checked before they reach the table. A later
            // section for the same pair replaces the earlier rule.
            if (parsed && gameType >= 0 && gameType < GAME_TYPE_COUNT && nation >= 0 && nation < NATION_COUNT)
                m_Rules[static_cast<size_t>(gameType)][static_cast<size_t>(nation)] = std::move(parsed);
            parsed.reset();
        } else if (line == "OR" || line == "AND") {
            auto block = std::make_unique<GameRule>();
            block->m_Type = line == "OR" ? GameRule::TYPE_OR : GameRule::TYPE_AND;
            if (!ParseCommands(file, *block)) {
                Logger().Error("error parsing commands\n");
                return false;
            }
            // With several top-level blocks in one nation, the last one counts.
            parsed = std::move(block);
        } else if (IsBlockClose(line)) {
            return true;
        }
    }
    return true;
}
