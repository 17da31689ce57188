#pragma once
// Records the handle manager and the objects keep in their lists, maps and arrays: tournament
// results, fire values, temporary and area views, upgrade effects and queues, upgrade bits,
// and the saved form of match rules. Members are written in the order listed; a load finds
// them by name and leaves a missing one as it was.
#include "objects/CounterUpgrades.h"
#include "objects/UpgradeBits.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

class CTextArchive;
struct AreaView;

inline constexpr int32_t UPGRADE_EFFECT_MSG_WORDS = 10;
inline constexpr int32_t TOURNAMENT_PRIZE_COUNT = 3;

// "m_TunierResult", one per player: "GUID" (3 ints), "TimeCounter".
struct TournamentResult {
    int32_t GUID[TOURNAMENT_PRIZE_COUNT] = {};
    int32_t TimeCounter = 0;
};

// "m_FireValues", one per player. Only the fire guard's efficiency is saved; the other fire
// values come from the fire configuration when the level starts.
struct FireValues {
    int32_t FireguardEfficiency = 0;
};

// "m_TempView": a view source that ends after its timer.
struct TempView {
    int32_t handlelist = 0;
    int32_t fog = 0;
    int32_t radius = 0;
    int32_t timer = 0;
    int32_t x = 0;
    int32_t z = 0;
};

// "m_UpgradeStack": "add" bool, "HandleList", "UpgradeGUID".
struct UpgradeStackEntry {
    int32_t HandleList = 0;
    int32_t UpgradeGUID = 0;
    bool add = false;
};

// "m_TempUpgradeMap" values and the "init" part of an initial upgrade.
struct TimedUpgradeEffect {
    int32_t Flags = 0;
    int32_t UpgradeGUID = 0;
    int32_t Time = 0;
    std::string EffectName;
    int32_t EffectOffset = 0;
    int32_t StartMsg[UPGRADE_EFFECT_MSG_WORDS] = {};
    int32_t EndMsg[UPGRADE_EFFECT_MSG_WORDS] = {};
};

// An object's "m_TempUpgradeList" entry.
struct TempUpgradeEffect {
    int32_t Flags = 0;
    int32_t UpgradeGUID = 0;
    int32_t RemainingTime = 0;
    int32_t EffectID = 0;
    int32_t EndMsg[UPGRADE_EFFECT_MSG_WORDS] = {};
};

// CounterUpgradeEntry ("m_CounterUpgrades" entry): "GUID", "InitiatorHID", "Time".
// UpgradeBitDef ("m_AllBitDefs" entry): "BitNr", then the owned list "List" (empty: an empty
// element).

// A timed upgrade with the rule choosing who receives it: "init", "match".
struct InitialUpgradeMatch {
    TimedUpgradeEffect init;
    MatchRule match;
};

bool SerializeRecord(CTextArchive& archive, TournamentResult& result, int flags);
bool SerializeRecord(CTextArchive& archive, FireValues& values, int flags);
bool SerializeRecord(CTextArchive& archive, TempView& view, int flags);
// "areaname" text, "handlelist", "isclearingup" bool, "r" rectangle.
bool SerializeRecord(CTextArchive& archive, AreaView& view, int flags);
bool SerializeRecord(CTextArchive& archive, UpgradeStackEntry& entry, int flags);
bool SerializeRecord(CTextArchive& archive, TimedUpgradeEffect& effect, int flags);
bool SerializeRecord(CTextArchive& archive, TempUpgradeEffect& effect, int flags);
bool SerializeRecord(CTextArchive& archive, CounterUpgradeEntry& entry, int flags);
bool SerializeRecord(CTextArchive& archive, UpgradeBitDef& def, int flags);
// "ReachableWord", "MaxRange", "MinRange", "PPHandleNxN", "homePosition" point, "tetherLength",
// "FiringArc", "CheckLineOfSight" bool.
bool SerializeRecord(CTextArchive& archive, CallTarget& target, int flags);
// The nine rule words, then "ReachabilityParams" holding the call target. The rule's chain and
// its attacker word are not part of it.
bool SerializeRecord(CTextArchive& archive, MatchRule& rule, int flags);
bool SerializeRecord(CTextArchive& archive, InitialUpgradeMatch& entry, int flags);
