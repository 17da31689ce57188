#pragma once
// CTargetDefinitions: the handle manager's three lists of target definitions (HUD commands,
// script target numbers, attack priorities), the define list they resolve names with, and the
// definitions that apply to the current selection.
//
// The readers share one format: "BEGIN" ... "END" blocks with BUTTONMSG, MAUSICONID,
// DISABLERBUTTON, ALTERNATEMSG and the rule blocks MY_MM and TARGET_MM (see CButtonMouseMode).
// A line that cannot be read is logged and skipped; a definition with a faulty rule block is
// dropped, the rest of the file is still read.
#include "core/DataLines.h"
#include "objects/ButtonMouseMode.h"
#include "objects/DefineList.h"
#include "objects/HID.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHandle;
class CHandleManager;
class CDiscoveredHandle;

// Kinds of a mouse target.
inline constexpr int32_t MOUSE_TARGET_OBJECT = 77;
inline constexpr int32_t MOUSE_TARGET_NONE = 76;
inline constexpr int32_t MOUSE_TARGET_PAIR = 73;
// Added to MOUSE_TARGET_NONE when no object was under the mouse.
inline constexpr int32_t MOUSE_TARGET_NO_OBJECT_BIT = 2;

// Target numbers from this on name a GUID; below it a flow-control definition.
inline constexpr int32_t TARGET_NUMBER_FIRST_GUID = 1000;

struct MouseTarget {
    int32_t kind = 0;
    HID hid = HID_INVALID;
    int32_t pointerId = 0;
    int32_t buttonMsg = 0;
    bool snapshot = false;
    const CButtonMouseMode* definition = nullptr;
};

using TargetDefinitionList = std::vector<std::unique_ptr<CButtonMouseMode>>;

class CTargetDefinitions {
public:
    // targetdefines.ini first, then targets.ini, flowcontroltragets.ini and priorities.ini of the
    // folder; a missing file leaves its list empty (logged). False when any file was missing.
    bool ReadAll(const std::string& folder);
    // The same into emptied lists: the level's rule files replace what was read before.
    bool ReadRuleFiles(const std::string& folder = "data/gifcon");
    // Appends the definitions of the file to list; false when it cannot be opened.
    bool ReadTargetDefinitions(const std::string& path, TargetDefinitionList& list);
    void ReadDefinitionLines(CDataLines& lines, const std::string& source, TargetDefinitionList& list);

    CDefineList& GetDefines() { return m_Defines; }
    TargetDefinitionList& GetTargetDefinitions() { return m_TargetDefinitions; }
    TargetDefinitionList& GetFlowControlTargets() { return m_FlowControlTargets; }
    TargetDefinitionList& GetPriorityTargets() { return m_PriorityTargets; }
    const std::vector<CButtonMouseMode*>& GetActiveTargets() const { return m_ActiveTargets; }

    // The definitions whose MY_MM chain the first selected object passes, when it is the local
    // player's; their target chains get it as questioner.
    void UpdateActiveTargets(CHandleManager& hm);
    void ClearActiveTargets() { m_ActiveTargets.clear(); }
    bool TestTargetOnHandle(const CHandle& object, MouseTarget& result, int32_t player) const;
    bool TestTargetOnSnapshot(const CDiscoveredHandle& snapshot, MouseTarget& result, int32_t player) const;
    bool GetDefaultTarget(MouseTarget& result) const;
    bool FindTargetForPair(const CHandle& actor, const CHandle& target, MouseTarget& result);
    bool IsTargetActive(int32_t buttonMsg) const;
    const CButtonMouseMode* FindTargetDefinition(int32_t buttonMsg) const;
    void CollectTargetDefinitions(int32_t buttonMsg, std::vector<const CButtonMouseMode*>& out) const;
    // number < 1000: the MY_MM head of the flow-control definition with that button message;
    // else a rule for the player's own (finished) objects of GUID number.
    bool GetButtonCommand(const CHandleManager& hm, int32_t number, MatchRule& rule) const;
    // The TARGET_MM chains of the priority definitions whose MY_MM chain the object passes, in
    // file order: the attack behaviour's target priorities.
    void CollectPriorityRules(const CHandle& object, std::vector<const MatchRule*>& out) const;

private:
    CDefineList m_Defines;
    TargetDefinitionList m_TargetDefinitions;
    TargetDefinitionList m_FlowControlTargets;
    TargetDefinitionList m_PriorityTargets;
    std::vector<CButtonMouseMode*> m_ActiveTargets;
};
