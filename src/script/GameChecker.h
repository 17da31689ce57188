#pragma once
// CGameChecker: one set of win or loss rules (the engine holds a victory and a defeat checker,
// loaded from the rule files at level set-up). A rule file gives, per game type and nation, one
// expression of OR and AND blocks over tests on a player (object counts, resources, a trigger
// flag, a count-down, enemies left, the flag). Check tells whether the rule of (game type,
// nation) holds for a player; a slot without a rule holds for nobody, so an empty or missing
// file decides nothing. The files are outside input: lines that are no part of the grammar are
// skipped, an unclosed block is logged and refused.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CEngineFile;
class CGameEngine;

// One node of a rule expression: a block (OR, AND) with its children, or one test with its
// arguments.
struct GameRule {
    static constexpr int32_t TYPE_NONE = -1;
    static constexpr int32_t TYPE_OR = 10000;
    static constexpr int32_t TYPE_AND = 10001;

    std::vector<std::unique_ptr<GameRule>> m_Children;
    int32_t m_Type = TYPE_NONE;
    std::vector<int32_t> m_Arguments;
    bool m_Negate = false;
};

// The tests of a rule line, by their index in the keyword table.
enum EGameRuleTest : int32_t {
    RULE_MATCHLOWERTHAN = 0,
    RULE_MATCHGREATERTHAN,
    RULE_RESOURCELOWERTHAN,
    RULE_RESOURCEGREATERTHAN,
    RULE_CHECKGUIDTRIGGER,
    RULE_CHECKPLAYERID,
    RULE_CHECKTIMER,
    RULE_CHECKENEMY,
    RULE_CHECKFLAGOWNER,
    RULE_TEST_COUNT
};

class CGameChecker {
public:
    static constexpr int32_t GAME_TYPE_COUNT = 7;
    static constexpr int32_t NATION_COUNT = 3;

    CGameChecker() = default;
    virtual ~CGameChecker() = default;
    CGameChecker(const CGameChecker&) = delete;
    CGameChecker& operator=(const CGameChecker&) = delete;

    // False for a game type or nation outside the table and for a slot without a rule.
    bool Check(int32_t gameType, int32_t nation, int32_t player) const;
    bool HasRule(int32_t gameType, int32_t nation) const { return GetRule(gameType, nation) != nullptr; }
    const GameRule* GetRule(int32_t gameType, int32_t nation) const;

    // ==== the rule file (GameCheckerFile.cpp) ====
    // False when the file does not open or a block is not closed; rules stored before stay.
    bool Load(const std::string& path, CGameEngine* engine);
    const std::string& GetFileName() const { return m_FileName; }
    // Index of the test keyword the line begins with, or -1.
    static int32_t FindKeyword(std::string_view line);
    // ==== end of the rule file ====

private:
    bool ParseCommands(CEngineFile& file, GameRule& parent);
    bool Evaluate(const GameRule& rule, int32_t player) const;
    bool EvaluateCommand(const GameRule& rule, int32_t player) const;
    int32_t CountMatching(int32_t target, int32_t player) const;
    int32_t CountDownSeconds(int32_t id) const;

    CGameEngine* m_GameEngine = nullptr;
    std::array<std::array<std::unique_ptr<GameRule>, NATION_COUNT>, GAME_TYPE_COUNT> m_Rules;

    // ---- the rule file ----
    std::string m_FileName;
};
