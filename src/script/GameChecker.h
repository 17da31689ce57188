#pragma once
// CGameChecker: one set of win or loss rules (the engine holds a victory and a defeat checker).
// Check tells whether the set holds for a player; the engine asks it on every step once the
// game has run a second.
//
// TODO: the rule files (Load) and the rules themselves (unit counts, resources, trigger flags,
// the count-down) are not built yet. An empty set decides nothing: Check is false, so no
// player wins or loses by it.
#include <cstdint>
#include <functional>
#include <vector>

class CGameEngine;

class CGameChecker {
public:
    // One rule: true when it holds for (game type, nation, player).
    using Rule = std::function<bool(int32_t gameType, int32_t nation, int32_t player)>;

    CGameChecker() = default;
    // Every rule must hold; an empty set never holds.
    bool Check(int32_t gameType, int32_t nation, int32_t player) const;
    void AddRule(Rule rule) { m_Rules.push_back(std::move(rule)); }
    bool IsEmpty() const { return m_Rules.empty(); }

private:
    std::vector<Rule> m_Rules;
};
