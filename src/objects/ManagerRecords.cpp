/*
 * Gives small records their saved form through SerializeRecord overloads, one for each record
 * type. The same body serves both directions: a Member call writes the field or reads into it,
 * depending on the archive, so one list of names covers saving and loading. Fields whose type
 * differs from the saved type go through a local, which is copied back after the call when the
 * archive is loading. Records nest, as InitialUpgradeMatch holds a MatchRule and that holds a
 * CallTarget. Results of the Member calls are not passed on; the overloads return true.
 */
#include "objects/ManagerRecords.h"
#include "objects/HandleManagerWorld.h"

#include "core/RecordForms.h"
#include "core/TextArchive.h"

bool SerializeRecord(CTextArchive& archive, TournamentResult& result, int flags)
{
    archive.MemberIntArray("GUID", result.GUID, TOURNAMENT_PRIZE_COUNT, flags);
    archive.MemberInt("TimeCounter", result.TimeCounter, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, FireValues& values, int flags)
{
    archive.MemberInt("FireguardEfficiency", values.FireguardEfficiency, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, TempView& view, int flags)
{
    archive.MemberInt("handlelist", view.handlelist, flags);
    archive.MemberInt("fog", view.fog, flags);
    archive.MemberInt("radius", view.radius, flags);
    archive.MemberInt("timer", view.timer, flags);
    archive.MemberInt("x", view.x, flags);
    archive.MemberInt("z", view.z, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, AreaView& view, int flags)
{
    archive.SerializeString("areaname", view.name, flags);
    // The saved name differs from the field: "handlelist" carries view.player.
    archive.MemberInt("handlelist", view.player, flags);
    // The integer flag is saved as a bool, so a flag of 5 is written as true and comes back as 1.
    bool clearing = view.flag != 0;
    archive.MemberBool("isclearingup", clearing, flags);
    if (archive.IsLoading())
        view.flag = clearing ? 1 : 0;
    // Starting from the current four values means that a side the load doesn't set keeps its old
    // number. The array order is left, top, right, bottom.
    RectRecord r{view.rect[0], view.rect[1], view.rect[2], view.rect[3]};
    archive.Member("r", r, flags);
    if (archive.IsLoading()) {
        view.rect[0] = r.left;
        view.rect[1] = r.top;
        view.rect[2] = r.right;
        view.rect[3] = r.bottom;
    }
    return true;
}

bool SerializeRecord(CTextArchive& archive, UpgradeStackEntry& entry, int flags)
{
    archive.MemberBool("add", entry.add, flags);
    archive.MemberInt("HandleList", entry.HandleList, flags);
    archive.MemberInt("UpgradeGUID", entry.UpgradeGUID, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, TimedUpgradeEffect& effect, int flags)
{
    archive.MemberInt("Flags", effect.Flags, flags);
    archive.MemberInt("UpgradeGUID", effect.UpgradeGUID, flags);
    archive.MemberInt("Time", effect.Time, flags);
    archive.SerializeString("EffectName", effect.EffectName, flags);
    archive.MemberInt("EffectOffset", effect.EffectOffset, flags);
    archive.MemberIntArray("StartMsg", effect.StartMsg, UPGRADE_EFFECT_MSG_WORDS, flags);
    archive.MemberIntArray("EndMsg", effect.EndMsg, UPGRADE_EFFECT_MSG_WORDS, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, TempUpgradeEffect& effect, int flags)
{
    archive.MemberInt("Flags", effect.Flags, flags);
    // These three members pass 0, so the caller's flags reach only "Flags" and "EndMsg" in this
    // record.
    archive.MemberInt("UpgradeGUID", effect.UpgradeGUID, 0);
    archive.MemberInt("RemainingTime", effect.RemainingTime, 0);
    archive.MemberInt("EffectID", effect.EffectID, 0);
    archive.MemberIntArray("EndMsg", effect.EndMsg, UPGRADE_EFFECT_MSG_WORDS, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, CounterUpgradeEntry& entry, int flags)
{
    archive.MemberInt("GUID", entry.GUID_, flags);
    archive.MemberInt("InitiatorHID", entry.InitiatorHID, flags);
    archive.MemberInt("Time", entry.Time, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, UpgradeBitDef& def, int flags)
{
    archive.MemberInt("BitNr", def.BitNr, flags);
    // Saved as an owned list: an empty one is written as none.
    std::unique_ptr<std::list<int32_t>> list;
    if (!archive.IsLoading() && !def.List.empty())
        list = std::make_unique<std::list<int32_t>>(def.List.begin(), def.List.end());
    archive.MemberOwnedList("List", list, flags);
    // The vector is replaced as a whole on load. When no list arrives the pointer is still null
    // and def.List becomes empty, even if it held entries before.
    if (archive.IsLoading())
        def.List = list ? std::vector<int32_t>(list->begin(), list->end()) : std::vector<int32_t>();
    return true;
}

bool SerializeRecord(CTextArchive& archive, CallTarget& target, int flags)
{
    // Several saved names don't match their fields: "ReachableWord" is m_Region, "PPHandleNxN" is
    // m_PlaneIndex, "tetherLength" is m_SearchPosition and "FiringArc" is m_ConeAngle. Loading
    // goes by the saved name, so a field can be renamed freely but its string can't without losing
    // data already written.
    archive.MemberInt("ReachableWord", target.m_Region, flags);
    archive.MemberInt("MaxRange", target.m_MaxRange, flags);
    archive.MemberInt("MinRange", target.m_MinRange, flags);
    archive.MemberInt("PPHandleNxN", target.m_PlaneIndex, flags);
    archive.MemberObject("homePosition", target.m_Point, flags);
    archive.MemberInt("tetherLength", target.m_SearchPosition, flags);
    archive.MemberInt("FiringArc", target.m_ConeAngle, flags);
    archive.MemberBool("CheckLineOfSight", target.m_CheckHeight, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, MatchRule& rule, int flags)
{
    // Loading fills the rule in place and doesn't touch m_Next or m_AttackingWho, so a rule object
    // that is reused keeps its old link and attacker bits.
    archive.MemberDword("MatchMode", rule.m_Mode, flags);
    archive.MemberDword("MatchMode2", rule.m_Mode2, flags);
    archive.MemberDword("StatusMatch", rule.m_StatusMask, flags);
    archive.MemberInt("TypeMatch", rule.m_MatchCode, flags);
    archive.MemberInt("PropertyMatch", rule.m_PropertyId, flags);
    archive.MemberInt("GUID", rule.m_MatchGUID, flags);
    archive.MemberInt("PlayerID", rule.m_Player, flags);
    archive.MemberInt("MethodIndex", rule.m_MethodIndex, flags);
    archive.MemberInt("QuestionerHID", rule.m_QuestionerHID, flags);
    archive.Member("ReachabilityParams", rule.m_Target, flags);
    return true;
}

bool SerializeRecord(CTextArchive& archive, InitialUpgradeMatch& entry, int flags)
{
    archive.Member("init", entry.init, flags);
    archive.Member("match", entry.match, flags);
    return true;
}
