#pragma once
// Behaviour 17: whom a unit fights and how it gets there. It keeps the unit's attitude (attack
// mode, aggressiveness, stubbornness), walks the unit into weapon range through its walking
// behaviour and hands every blow or shot to the near- or far-fight behaviour, one order at a
// time; when an attack ends it looks for the next target itself, metered by the game-wide
// search queue (PropertyAttackSearch.cpp).
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "objects/MatchRule.h"

#include <memory>
#include <vector>

class CPropertyAttack : public CProperty {
public:
    explicit CPropertyAttack(CHandle* owner);
    ~CPropertyAttack() override;

    void OnEnable(bool on) override;
    void ReadTypeValues(const CValueArray* values) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool IsBusy() override { return m_IsBusy; }
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeChecksumMembers(CTextArchive& archive) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    // True when an attack was started (PropertyAttackSearch.cpp).
    virtual bool SearchTarget();
    virtual bool HasFightNear();
    virtual bool HasFightFar();

    // Whether an enemy stands near enough to be worth a search (the cheap rectangle test).
    bool AnyEnemyAround();
    // min and max fight range of the far-fight behaviour, else the near-fight one; false (and
    // Abort) with neither.
    bool GetFightRange(Fixed& min, Fixed& max);
    int32_t GetCurrentStubbornness();

    HID GetTargetHID() const { return m_TargetHID; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetAttackMode() const { return m_AttackMode; }
    int32_t GetAggressiveness() const { return m_Aggressiveness; }
    int32_t GetSearchCounter() const { return m_SearchCounter; }
    void SetSearchCounter(int32_t ms) { m_SearchCounter = ms; }
    bool IsAutomaticTarget() const { return m_AutomaticTarget; }
    // What an object must match to be a target of the search or of an attacker's provocation:
    // three nodes, linked (node 0 heads the chain).
    void MakeCandidateRule(MatchRule (&nodes)[3], bool checkFog) const;

    enum EStatus : int32_t { ATTACK_IDLE = 0, ATTACK_WALKING = 1, ATTACK_FIGHTING = 2 };
    static constexpr int32_t SEARCH_INTERVAL_MS = 1500;

private:
    // A hero of a campaign level starts with the rank and experience it ended the last one with.
    void TakeCampaignExperience(bool skipCurrentLevel);
    // ---- the attack (PropertyAttack.cpp) ----
    bool StartAttack(const CMessageBlock& order, bool automatic);
    // The other members of the owner's battle formation get the order too.
    void PassOrderToFormation(const CMessageBlock& order) const;
    bool GoToTarget(int32_t walkFlags);
    void TargetReached(const CMessageBlock& msg);
    void AttackDone();
    void Stop();
    bool AttackHandle(HID hid);
    void SetAttackMode(const CMessageBlock& msg);
    void RestoreAggressiveness();
    void SetStubbornness(int32_t value, int32_t index, bool onlyRaise);
    void SetFighting(bool on);
    bool IsBusyStatus(const CHandle& handle) const;
    CHandle* GetTarget(bool skipDying) const;

    // ---- the target search (PropertyAttackSearch.cpp) ----
    // One priority class: the first two nodes of its target chain, asked for this unit.
    struct PriorityEntry {
        MatchRule head;
        MatchRule second;
    };
    void SearchTurn(int32_t ms);
    void BuildPriorityList();
    // -1: not a target of any class.
    int32_t PriorityClassOf(const CHandle& candidate) const;

    HID m_TargetHID = HID_INVALID;
    int32_t m_AttackMode = 0;
    int32_t m_Aggressiveness = 0;
    int32_t m_Stubbornness[3] = {0, 0, 0};
    int32_t m_RestoreAttackMode = 0;
    int32_t m_RestoreAggressiveness = 0;
    int32_t m_RestoreStubbornness = 0;
    int32_t m_BackupRestoreAttackMode = 0;
    int32_t m_BackupRestoreAggressiveness = 0;
    int32_t m_BackupRestoreStubbornness = 0;
    int32_t m_SearchCounter = 0;
    bool m_AutomaticTarget = false;
    bool m_LastTargetWasAutomatic = false;
    int32_t m_Status = ATTACK_IDLE;
    int32_t m_ShootTolerance = 0;
    CAnimList m_StartAttackAnim;
    CAnimList m_EndAttackAnim;
    bool m_AttackWasStarted = false;
    bool m_IsBusy = false;

    std::vector<std::unique_ptr<PriorityEntry>> m_Priorities;
};
