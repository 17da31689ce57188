#pragma once
// CButtonMouseMode: one target definition of the rule files: for a button message, which
// selected objects may carry it out (the MY_MM chain) and on which objects it may be used (the
// TARGET_MM chain), with the mouse pointer to show.
//
// A rule block is read line by line up to an exact "MM_END". A line that would change what the
// rule means but cannot be read (an unknown mode word or define name, a missing number, an
// index out of range, an over-long line) is logged and makes the whole definition faulty: the
// reader drops it rather than keep a rule that matches more than it says.
#include "core/DataLines.h"
#include "objects/MatchRule.h"

#include <cstdint>
#include <string>

class CDefineList;

// Longest line a rule block may hold.
inline constexpr size_t RULE_LINE_MAX = 128;

struct CButtonMouseMode {
    explicit CButtonMouseMode(const CDefineList* defines);
    virtual ~CButtonMouseMode();
    CButtonMouseMode(const CButtonMouseMode&) = delete;
    CButtonMouseMode& operator=(const CButtonMouseMode&) = delete;

    // Reads one block into the MY_MM chain (targetChain false) or the TARGET_MM chain. True when
    // it ended with "MM_END" and every line could be read; false at the end of the input or when
    // a line made the definition faulty (then the block is read up to its "MM_END").
    bool ParseRules(bool targetChain, CDataLines& lines, const std::string& source);
    bool IsEnabled() const { return m_Enabled; }
    bool IsFaulty() const { return m_Faulty; }
    // Writes the questioner into the nodes of the TARGET_MM chain.
    void SetQuestioner(int32_t hid) { SetChainQuestioner(&m_TargetRules, hid); }

    MatchRule m_MyRules = MatchRule::MakeCleared();
    MatchRule m_TargetRules = MatchRule::MakeCleared();
    int32_t m_PointerId = 0;
    int32_t m_ButtonMsg = 0;
    bool m_Enabled = true;
    int32_t m_AlternateMsg = 0;
    const CDefineList* m_Defines;

private:
    // One line of a block; false when the line makes the definition faulty (logged).
    bool ParseRuleLine(const std::string& line, MatchRule*& node, int32_t& nodes, const std::string& source,
                       int lineNumber);
    bool m_Faulty = false;
};
