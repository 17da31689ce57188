/*
 * Reads blocks of rule files into lists of definitions and answers which command fits an object. A
 * definition pairs rules for the acting object with rules for its target. UpdateActiveTargets
 * narrows the command list to what suits the first selected object and keeps raw pointers to those
 * definitions; the object and snapshot tests, GetDefaultTarget and IsTargetActive walk only these,
 * so they answer for the selection as of its last run. FindTargetForPair goes through the whole
 * command list for a given actor instead. Where a single definition is wanted, the first in file
 * order wins.
 */
#include "objects/TargetDefinitions.h"

#include "core/DataLines.h"
#include "core/Logger.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleType.h"
#include "objects/PropertyIds.h"
#include "world/DiscoveredHandle.h"

#include <string_view>

namespace {
constexpr const char* kDefinesFile = "targetdefines.ini";
constexpr const char* kTargetsFile = "targets.ini";
constexpr const char* kFlowControlFile = "flowcontroltragets.ini";
constexpr const char* kPrioritiesFile = "priorities.ini";

// A head without tests of the objects: the command needs no target.
bool NeedsNoTarget(const MatchRule& head)
{
    // Only the head is looked at, not the nodes linked behind it.
    return head.m_Mode == 0 && (head.m_Mode2 == 0 || head.m_Mode2 == MM2_RETURNTRUE);
}

// The head node with its link to the rest of the chain, asked for player.
MatchRule ChainFor(const MatchRule& head, int32_t player)
{
    // Working on a copy lets the const lookups set a player without changing the shared
    // definition.
    MatchRule copy = head;
    copy.m_Player = player;
    return copy;
}
} // namespace

// Assigning a fresh object empties the active targets along with the lists; they point at
// definitions the lists own and must not outlive them. ReadAll alone would append to the lists
// already there.
bool CTargetDefinitions::ReadRuleFiles(const std::string& folder)
{
    *this = CTargetDefinitions();
    return ReadAll(folder);
}

bool CTargetDefinitions::ReadAll(const std::string& folder)
{
    const std::string base = folder.empty() ? std::string() : folder + "/";
    bool ok = true;
    // Only notes the failure: the remaining files are still read, and the result is false at the
    // end.
    const auto missing = [&](const char* name) {
        Logger().Warning("CHandleManager: %s%s nicht gefunden\n", base.c_str(), name);
        ok = false;
    };
    // The defines have to be loaded before the other three files, whose rule blocks resolve their
    // names through m_Defines.
    if (!m_Defines.Load(base + kDefinesFile))
        missing(kDefinesFile);
    if (!ReadTargetDefinitions(base + kTargetsFile, m_TargetDefinitions))
        missing(kTargetsFile);
    if (!ReadTargetDefinitions(base + kFlowControlFile, m_FlowControlTargets))
        missing(kFlowControlFile);
    if (!ReadTargetDefinitions(base + kPrioritiesFile, m_PriorityTargets))
        missing(kPrioritiesFile);
    return ok;
}

bool CTargetDefinitions::ReadTargetDefinitions(const std::string& path, TargetDefinitionList& list)
{
    CDataLines lines{std::string()};
    if (!CDataLines::FromFile(path, lines))
        return false;
    ReadDefinitionLines(lines, path, list);
    return true;
}

// Keeps at most one open definition in current. BEGIN opens it, END moves it into the list unless
// a rule block was faulty, and one still open at the next BEGIN or at the end of the file is
// discarded.
void CTargetDefinitions::ReadDefinitionLines(CDataLines& lines, const std::string& source, TargetDefinitionList& list)
{
    std::unique_ptr<CButtonMouseMode> current;
    std::string line;
    const auto warn = [&](const char* what) {
        // The literal is split after \xfc because the b that follows is itself a hex digit and
        // would be read as part of the escape; the same goes for \xdf before an e.
        Logger().Warning("%s Zeile %d: %s \"%.40s\" \xfc" "bersprungen\n", source.c_str(), lines.LineNumber(), what,
                         line.c_str());
    };
    // The number after the keyword and one separator; logged when missing.
    const auto number = [&](size_t column, int32_t& out) {
        int value = 0;
        // A line that ends before the number leaves out as it was, so the definition keeps its
        // earlier value.
        if (line.size() <= column || !ScanInt(std::string_view(line).substr(column), value)) {
            warn("Zahl fehlt");
            return;
        }
        out = value;
    };
    while (lines.Next(line)) {
        if (line.size() > RULE_LINE_MAX) {
            warn("Zeile zu lang");
            continue;
        }
        const bool rules = line == "MY_MM" || line == "TARGET_MM";
        bool known = true;
        if (line == "BEGIN") {
            if (current)
                warn("Definition ohne END verworfen bei");
            current = std::make_unique<CButtonMouseMode>(&m_Defines);
            continue;
        }
        if (line == "END") {
            if (!current)
                warn("END ohne BEGIN");
            else if (!current->IsFaulty())
                list.push_back(std::move(current));
            current.reset();
            continue;
        }
        // Stops keyword lines outside a definition here, because the branches below write through
        // current. Heads of rule blocks pass, since their lines still have to be consumed.
        if (!current && !rules && !IsCommentOrBlank(line)) {
            warn("Zeile au\xdf" "erhalb einer Definition");
            continue;
        }
        // The column is the keyword's length plus one separator: BUTTONMSG has nine letters, so
        // "BUTTONMSG 512" is read from column 10 and gives 512.
        if (StartsWithText(line, "BUTTONMSG"))
            number(10, current->m_ButtonMsg);
        else if (StartsWithText(line, "MAUSICONID"))
            number(11, current->m_PointerId);
        else if (line == "DISABLERBUTTON")
            current->m_Enabled = false;
        else if (StartsWithText(line, "ALTERNATEMSG "))
            number(13, current->m_AlternateMsg);
        else
            known = rules || IsCommentOrBlank(line);
        if (!known)
            warn("unbekanntes Schl\xfc" "sselwort");
        if (!rules)
            continue;
        if (!current) {
            // Read the block anyway, so its lines are not taken for definition lines.
            warn("Regelblock au\xdf" "erhalb einer Definition");
            // A throwaway definition takes the rules and is dropped at the end of this pass.
            CButtonMouseMode orphan(&m_Defines);
            orphan.ParseRules(line == "TARGET_MM", lines, source);
            continue;
        }
        // ParseRules draws the block's lines from the same reader, so this loop carries on behind
        // the block.
        current->ParseRules(line == "TARGET_MM", lines, source);
    }
    if (current)
        Logger().Warning("%s: Definition ohne END am Dateiende verworfen\n", source.c_str());
}

// Clears first, so an empty selection or an object of another player leaves no active targets,
// unless the game allows control of other units. Disabled definitions are listed too; the tests
// skip them later.
void CTargetDefinitions::UpdateActiveTargets(CHandleManager& hm)
{
    m_ActiveTargets.clear();
    const std::vector<CHandle*>& selected = hm.GetSelection().GetSelected();
    if (selected.empty() || !selected.front())
        return;
    const CHandle& first = *selected.front();
    const CGameEngine* game = hm.GetGameEngine();
    if (first.GetHandleList() != hm.GetLocalPlayer() && !(game && game->IsControlOtherUnits()))
        return;
    for (const auto& definition : m_TargetDefinitions)
        if (first.Match(definition->m_MyRules, -1, nullptr)) {
            m_ActiveTargets.push_back(definition.get());
            // The questioner is stored in the shared definition itself, which is why
            // FindTargetForPair has to put it back after borrowing it.
            definition->SetQuestioner(static_cast<int32_t>(first.GetHID()));
        }
}

// Fills result only on a match and leaves it untouched otherwise. The snapshot field is not
// written here, so it keeps the value it came with.
bool CTargetDefinitions::TestTargetOnHandle(const CHandle& object, MouseTarget& result, int32_t player) const
{
    for (const CButtonMouseMode* definition : m_ActiveTargets) {
        if (!definition->IsEnabled() || !object.Match(ChainFor(definition->m_TargetRules, player), player, nullptr))
            continue;
        result.kind = MOUSE_TARGET_OBJECT;
        result.hid = object.GetHID();
        result.pointerId = definition->m_PointerId;
        result.buttonMsg = definition->m_ButtonMsg;
        result.definition = definition;
        return true;
    }
    return false;
}

bool CTargetDefinitions::TestTargetOnSnapshot(const CDiscoveredHandle& snapshot, MouseTarget& result,
                                              int32_t player) const
{
    for (const CButtonMouseMode* definition : m_ActiveTargets) {
        if (!definition->IsEnabled() || !snapshot.Match(ChainFor(definition->m_TargetRules, player), player))
            continue;
        result.kind = MOUSE_TARGET_OBJECT;
        result.hid = snapshot.GetHID();
        result.pointerId = definition->m_PointerId;
        result.buttonMsg = definition->m_ButtonMsg;
        result.snapshot = true;
        result.definition = definition;
        return true;
    }
    return false;
}

// Finds a command that can be given without an object under the mouse. No hid is written, as there
// is no object to name.
bool CTargetDefinitions::GetDefaultTarget(MouseTarget& result) const
{
    for (const CButtonMouseMode* definition : m_ActiveTargets) {
        if (!definition->IsEnabled() || !NeedsNoTarget(definition->m_TargetRules))
            continue;
        result.kind = MOUSE_TARGET_NONE;
        result.pointerId = definition->m_PointerId;
        result.buttonMsg = definition->m_ButtonMsg;
        result.definition = definition;
        return true;
    }
    return false;
}

// Tests the actor against MY_MM before the target against TARGET_MM. The actor's player is written
// straight into the stored head and stays there, unlike the questioner; the const lookups are
// unaffected because they set their own player in a copy.
bool CTargetDefinitions::FindTargetForPair(const CHandle& actor, const CHandle& target, MouseTarget& result)
{
    const int32_t player = actor.GetHandleList();
    for (const auto& definition : m_TargetDefinitions) {
        definition->m_TargetRules.m_Player = player;
        if (!definition->IsEnabled() || !actor.Match(definition->m_MyRules, -1, nullptr))
            continue;
        // The game asks this on every machine: the actor is the questioner, not whatever this
        // machine's player has selected (the HUD's questioner comes back afterwards).
        const int32_t hudQuestioner = definition->m_TargetRules.m_QuestionerHID;
        definition->SetQuestioner(static_cast<int32_t>(actor.GetHID()));
        const bool matches = target.Match(definition->m_TargetRules, player, nullptr);
        // Restored before the result is looked at, so the match and the miss both leave the HUD's
        // questioner in place.
        definition->SetQuestioner(hudQuestioner);
        if (!matches)
            continue;
        result.kind = MOUSE_TARGET_PAIR;
        result.hid = target.GetHID();
        result.buttonMsg = definition->m_ButtonMsg;
        result.definition = definition.get();
        return true;
    }
    return false;
}

// Disabled definitions count as well, since only the button message is compared.
bool CTargetDefinitions::IsTargetActive(int32_t buttonMsg) const
{
    for (const CButtonMouseMode* definition : m_ActiveTargets)
        if (definition->m_ButtonMsg == buttonMsg)
            return true;
    return false;
}

const CButtonMouseMode* CTargetDefinitions::FindTargetDefinition(int32_t buttonMsg) const
{
    for (const auto& definition : m_TargetDefinitions)
        if (definition->m_ButtonMsg == buttonMsg)
            return definition.get();
    return nullptr;
}

// Several definitions may share a button message; all of them are appended, and what out already
// holds stays.
void CTargetDefinitions::CollectTargetDefinitions(int32_t buttonMsg, std::vector<const CButtonMouseMode*>& out) const
{
    for (const auto& definition : m_TargetDefinitions)
        if (definition->m_ButtonMsg == buttonMsg)
            out.push_back(definition.get());
}

// Number 999 is still looked up among the flow-control definitions, while 1000 is taken as a GUID.
// An unknown flow-control number clears both modes and answers false; a GUID always answers true,
// even when the catalog has no such type. Only the fields assigned here change on the GUID path,
// so the rest of rule stays as passed in.
bool CTargetDefinitions::GetButtonCommand(const CHandleManager& hm, int32_t number, MatchRule& rule) const
{
    if (number < TARGET_NUMBER_FIRST_GUID) {
        for (const auto& definition : m_FlowControlTargets)
            if (definition->m_ButtonMsg == number) {
                rule = definition->m_MyRules;
                return true;
            }
        rule.m_Mode = 0;
        rule.m_Mode2 = 0;
        return false;
    }
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKGUID;
    rule.m_MatchGUID = number;
    rule.m_Mode2 = 0;
    const CHandleType* type = hm.GetTypeCatalog().GetHandleType(number);
    // Buildings get a further test on top of the GUID, so that only finished ones match.
    if (type && type->FindProperty(PROPERTY_BUILDING, 0xFFFFFFFFu)) {
        rule.m_Mode |= MM_CHECKHANDLETYPE;
        rule.m_MatchCode = MATCHCODE_FINISHED_BUILDING;
    }
    return true;
}

// The pointers lead into definitions owned by m_PriorityTargets and become invalid when the rule
// files are read again.
void CTargetDefinitions::CollectPriorityRules(const CHandle& object, std::vector<const MatchRule*>& out) const
{
    for (const auto& definition : m_PriorityTargets)
        if (object.Match(definition->m_MyRules, -1, nullptr))
            out.push_back(&definition->m_TargetRules);
}
