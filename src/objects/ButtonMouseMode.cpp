/*
 * Parses the text rules of a button into two chains of match rules, one for the player's own
 * objects and one for the target. Each line changes the current rule of the chain: flag words are
 * or-ed into its masks, names and numbers are stored in its fields, and MM_NEXT moves on to a
 * fresh rule. Names are resolved through the define list given to the constructor. A faulty line
 * spoils its whole block and marks the object as faulty, yet the block is still read to its MM_END
 * so that the reader stands at the right place for what follows.
 */
#include "objects/ButtonMouseMode.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "objects/DefineList.h"
#include "objects/HandleStatus.h"
#include "objects/PropertyIds.h"

#include <string_view>

namespace {
// One word of the rule language and the bits it sets. The tables are searched by exact,
// case-sensitive comparison.
struct RuleWord {
    const char* word;
    uint32_t bits;
};

constexpr RuleWord kModeWords[] = {
    {"MM_CHECKSTATUS", MM_CHECKSTATUS},
    {"MM_CHECKHANDLETYPE", MM_CHECKHANDLETYPE},
    {"MM_CHECKPROPERTY", MM_CHECKPROPERTY},
    {"MM_CHECKGUID", MM_CHECKGUID},
    {"MM_ANDALL", MM_ANDALL},
    {"MM_CHECKHANDLETYPE_ANDMODE", MM_CHECKHANDLETYPE_ANDMODE},
    {"MM_HL_MYLIST", MM_HL_MYLIST},
    {"MM_HL_NOMANSLIST", MM_HL_NOMANSLIST},
    {"MM_HL_ENEMYLIST", MM_HL_ENEMYLIST},
    {"MM_HL_FRIENDLIST", MM_HL_FRIENDLIST},
    {"MM_HL_TREELIST", MM_HL_TREELIST},
    {"MM_CHECKNOTSTATUS", MM_CHECKNOTSTATUS},
    {"MM_CHECKNOTHANDLETYPE", MM_CHECKNOTHANDLETYPE},
    {"MM_CHECKNOTPROPERTY", MM_CHECKNOTPROPERTY},
    {"MM_CHECKNOTGUID", MM_CHECKNOTGUID},
    {"MM_CHECKNOTLOAD", MM_CHECKNOTLOAD},
    {"MM_HL_PLAYERLIST", MM_HL_PLAYERLIST},
    {"MM_CHECKLOADGOLD", MM_CHECKLOADGOLD},
    {"MM_CHECKLOADWOOD", MM_CHECKLOADWOOD},
    {"MM_CHECKLOADFOOD", MM_CHECKLOADFOOD},
    {"MM_ENERGYLOST", MM_ENERGYLOST},
    {"MM_CHECKFOG", MM_CHECKFOG},
    {"MM_RETURN_DIED", MM_RETURN_DIED},
    {"MM_RETURNFALSE", MM_RETURNFALSE},
    {"MM_ANDNEXTMATCH", MM_ANDNEXTMATCH},
    {"MM_ORNEXTMATCH", MM_ORNEXTMATCH},
    {"MM_ANDNOTNEXTMATCH", MM_ANDNOTNEXTMATCH},
    {"MM_ORNOTNEXTMATCH", MM_ORNOTNEXTMATCH},
};

// These words go into m_Mode2, a separate mask from m_Mode, so a word is accepted only after the
// keyword of its own table.
constexpr RuleWord kMode2Words[] = {
    {"MM2_EXTRAENERGYLOST", MM2_EXTRAENERGYLOST},
    {"MM2_CALLMETHOD", MM2_CALLMETHOD},
    {"MM2_DONOTIGNOREQUARTEREDUNITS", MM2_DONOTIGNOREQUARTEREDUNITS},
    {"MM2_NOHITPOINTS", MM2_NOHITPOINTS},
    {"MM2_SHOOTABLE", MM2_SHOOTABLE},
    {"MM2_NOT_TOO_MANY_OPPONENTS", MM2_NOT_TOO_MANY_OPPONENTS},
    {"MM2_RETURNTRUE", MM2_RETURNTRUE},
    {"MM2_CAN_FIGHT_FAR", MM2_CAN_FIGHT_FAR},
    {"MM2_IS_IN_WEAPON_RANGE", MM2_IS_IN_WEAPON_RANGE},
    {"MM2_IS_ATTACKING", MM2_IS_ATTACKING},
    {"MM2_MORETHAN70", MM2_MORETHAN70},
    {"MM2_POSITIONALLOWED", MM2_POSITIONALLOWED},
    {"MM2_ISVULNERABLEBYQUESTIONER", MM2_ISVULNERABLEBYQUESTIONER},
    {"MM2_ISNOTVULNERABLEBYQUESTIONER", MM2_ISNOTVULNERABLEBYQUESTIONER},
    {"MM2_CAN_BE_CREW", MM2_CAN_BE_CREW},
    {"MM2_CHECKSTATUSOREMPTY", MM2_CHECKSTATUSOREMPTY},
    {"MM2_LESSTHAN70PERCENTFIRE", MM2_LESSTHAN70PERCENTFIRE},
    {"MM2_CHECKMAKEGUID", MM2_CHECKMAKEGUID},
    {"MM2_CHECKNOTMAKEGUID", MM2_CHECKNOTMAKEGUID},
    {"MM2_CHECKPECH", MM2_CHECKPECH},
    {"MM2_FALSE_IF_KIPLAYER", MM2_FALSE_IF_KIPLAYER},
};

// Some words set several bits at once. The last three entries are the same wide mask, each without
// the bit of the work it names: 0xFFEC0F7F lacks 0x80 (LUMBERING), 0xFFEC0FBF lacks 0x40 (MINING)
// and 0xFFEC0BFF lacks 0x400 (HARVESTING). Changing one of those single bits means changing its
// wide mask too.
constexpr RuleWord kStatusWords[] = {
    {"MOVE", 0x1},
    {"FIGHTING", 0x2},
    {"CONSTRUCT", 0x20},
    {"MINING", 0x40},
    {"LUMBERING", 0x80},
    {"QUARTERED", 0x100},
    {"HARVESTING", 0x400},
    {"ISMOUNTED", 0x2000},
    {"CARRIING", 0x4000},
    {"ISMOUNTEDONBOAT", 0x8000},
    {"SWIMMING", 0x10000},
    {"DIVING", 0x20000},
    {"DIED", 0x40000},
    {"HEAL", 0x80000},
    {"MASKED", 0x100000},
    {"EVOKING", 0x200000},
    {"WAITING4KILLING", 0x400000},
    {"DONTCHANGEANIM", 0x800000},
    {"ONWALL", 0x2000000},
    {"ISCREW", 0x5000000},
    {"NOTWAITING", 0xF8EC0FFF},
    {"NOTWAITINGORLUMBERING", 0xFFEC0F7F},
    {"NOTWAITINGORMINING", 0xFFEC0FBF},
    {"NOTWAITINGORHARVESTING", 0xFFEC0BFF},
};

constexpr RuleWord kAttackingWords[] = {
    {"ME", MM_ATTACKING_ME},
    {"MY_FRIEND", MM_ATTACKING_MY_FRIEND},
    {"MY_FORMATION", MM_ATTACKING_MY_FORMATION},
};

// Leaves bits untouched when the word is not found, so callers must look at the result before
// using them.
template <size_t N> bool FindRuleWord(const RuleWord (&table)[N], std::string_view word, uint32_t& bits)
{
    for (const RuleWord& w : table)
        if (word == w.word) {
            bits = w.bits;
            return true;
        }
    return false;
}

// The text after the keyword and one separator character.
std::string_view RuleValue(std::string_view line, std::string_view keyword)
{
    // "MM_GUID 120" gives "120", and a bare "MM_GUID" gives an empty text. Exactly one character
    // is skipped, so a second blank would stay in the value.
    return line.size() > keyword.size() ? line.substr(keyword.size() + 1) : std::string_view();
}

} // namespace

// The pointer is kept, not copied from, so the list must outlive the parsing. Null is allowed, but
// then each keyword that needs a name is a fault.
CButtonMouseMode::CButtonMouseMode(const CDefineList* defines) : m_Defines(defines) {}

CButtonMouseMode::~CButtonMouseMode()
{
    // The chain heads are members; only the rules added by MM_NEXT were allocated.
    FreeMatchRuleChain(m_MyRules);
    FreeMatchRuleChain(m_TargetRules);
}

bool CButtonMouseMode::ParseRules(bool targetChain, CDataLines& lines, const std::string& source)
{
    MatchRule* node = targetChain ? &m_TargetRules : &m_MyRules;
    // The head counts as the first rule, so MATCH_CHAIN_MAX limits the whole chain and not just
    // the appended part.
    int32_t nodes = 1;
    bool ok = true;
    std::string line;
    while (lines.Next(line)) {
        if (line == "MM_END")
            return ok;
        // Keeps reading without parsing, so the remaining lines of this block are not taken for
        // the start of the next one.
        if (!ok)
            continue; // the rest of a faulty block
        if (!ParseRuleLine(line, node, nodes, source, lines.LineNumber())) {
            ok = false;
            m_Faulty = true;
        }
    }
    // Reached only when the lines run out. The block counts as faulty even if each line in it was
    // good, as its end cannot be known.
    Logger().Warning("%s: Regelblock ohne MM_END am Dateiende\n", source.c_str());
    m_Faulty = true;
    return false;
}

// Returns false only for a fault that spoils the block. node and nodes are references because
// MM_NEXT moves the caller on to the new rule.
bool CButtonMouseMode::ParseRuleLine(const std::string& text, MatchRule*& node, int32_t& nodes,
                                     const std::string& source, int lineNumber)
{
    const std::string_view line(text);
    const auto fault = [&](const char* what) {
        Logger().Warning("%s Zeile %d: %s \"%.40s\", Zieldefinition verworfen\n", source.c_str(), lineNumber, what,
                         text.c_str());
        return false;
    };
    if (line.size() > RULE_LINE_MAX)
        return fault("Zeile zu lang");
    // Applies to the whole button, not to the current rule.
    if (line == "DISABLERBUTTON") {
        m_Enabled = false;
        return true;
    }
    if (line == "MM_NEXT") {
        if (nodes >= MATCH_CHAIN_MAX)
            return fault("zu viele Regeln in der Kette");
        // The new rule starts cleared and takes over nothing from the one before it.
        node = node->AppendOwned(std::make_unique<MatchRule>(MatchRule::MakeCleared()));
        ++nodes;
        return true;
    }
    uint32_t bits = 0;
    // Must be tested before MM_MODE, which is a prefix of it: otherwise "MM_MODE2 X" would be cut
    // after "MM_MODE2", leave " X" and end as an unknown word.
    if (StartsWithText(line, "MM_MODE2")) {
        if (!FindRuleWord(kMode2Words, RuleValue(line, "MM_MODE2"), bits))
            return fault("unbekanntes MM_MODE2-Wort");
        node->m_Mode2 |= bits;
        return true;
    }
    if (StartsWithText(line, "MM_MODE")) {
        if (!FindRuleWord(kModeWords, RuleValue(line, "MM_MODE"), bits))
            return fault("unbekanntes MM_MODE-Wort");
        node->m_Mode |= bits;
        return true;
    }
    // Two spellings for the same field; if a rule has both, the later line wins.
    for (const char* keyword : {"MM_PROPID", "MM_PROPERTY"})
        if (StartsWithText(line, keyword)) {
            int32_t id = 0;
            if (!m_Defines || !m_Defines->Lookup(std::string(RuleValue(line, keyword)), id))
                return fault("unbekannter Name");
            // The id comes from the define list, which may hold any number, so the slot range is
            // checked before it is stored.
            if (!IsPropertySlot(id))
                return fault("Eigenschaft au\xdf" "erhalb 0..59");
            node->m_PropertyId = id;
            return true;
        }
    if (StartsWithText(line, "MM_MATCHBITS")) {
        int32_t code = 0;
        if (!m_Defines || !m_Defines->Lookup(std::string(RuleValue(line, "MM_MATCHBITS")), code))
            return fault("unbekannter Name");
        // The low byte of a match code is a property id: 0x10C gives 12, which is accepted.
        // MATCH_OWN_INT_ID is the one value allowed outside the slot range.
        const int32_t id = code & 0xFF;
        if (id != MATCH_OWN_INT_ID && !IsPropertySlot(id))
            return fault("Match-Code mit Eigenschaft au\xdf" "erhalb 0..59");
        node->m_MatchCode |= code;
        return true;
    }
    if (StartsWithText(line, "MM_GUID")) {
        int value = 0;
        if (!ScanInt(RuleValue(line, "MM_GUID"), value))
            return fault("Zahl fehlt");
        node->m_MatchGUID = value;
        return true;
    }
    if (StartsWithText(line, "MM_METHODINDEX")) {
        int value = 0;
        if (!ScanInt(RuleValue(line, "MM_METHODINDEX"), value))
            return fault("Zahl fehlt");
        // Checked here so that no rule carries an index beyond the last method.
        if (value < 0 || value > MM_METHOD_LAST)
            return fault("Methode au\xdf" "erhalb 0..11");
        node->m_MethodIndex = value;
        return true;
    }
    // Unlike fault, this returns true: the word is logged and dropped while the rest of the block
    // stays valid.
    const auto unknownWord = [&]() {
        Logger().Warning("%s Zeile %d: unbekanntes Wort \"%.40s\" \xfc" "bersprungen\n", source.c_str(), lineNumber,
                         text.c_str());
        return true;
    };
    if (StartsWithText(line, "MM_IS_ATTACKING_WHO")) {
        if (!FindRuleWord(kAttackingWords, RuleValue(line, "MM_IS_ATTACKING_WHO"), bits))
            return unknownWord();
        node->m_AttackingWho |= bits;
        return true;
    }
    if (StartsWithText(line, "MM_STATUS")) {
        // An unknown status or attacking word is only skipped, whereas an unknown MM_MODE or
        // MM_MODE2 word spoils the block.
        if (!FindRuleWord(kStatusWords, RuleValue(line, "MM_STATUS"), bits))
            return unknownWord();
        node->m_StatusMask |= bits;
        return true;
    }
    // Comments and blank lines pass silently, and anything else that matched no keyword is logged.
    if (!IsCommentOrBlank(text))
        return unknownWord();
    return true;
}
