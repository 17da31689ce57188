/*
 * Keeps a player's name, id, variables and level records, and moves them to and from a text
 * archive. Saving and loading share the same Serialize methods; only a load checks the ranges
 * afterwards. The list of levels goes through the SerializeRecord overloads, which create each
 * record on loading before it reads its own members.
 */
#include "script/Profile.h"

#include "core/Logger.h"
#include "core/TextArchive.h"

#include <algorithm>

namespace {
const char16_t kDefaultProfileName[] = u"Jon Doe";
} // namespace

bool CProfileLevel::Serialize(CTextArchive& a)
{
    a.MemberInt("m_CampaignID", m_CampaignID, 0);
    a.MemberInt("m_LevelID", m_LevelID, 0);
    a.MemberInt("m_TrialCount", m_TrialCount, 0);
    a.MemberByte("m_LevelComplete", m_LevelComplete, 0);
    a.MemberMap("m_Experience", m_Experience, 0);
    // Checked after all members are read, so the log line can show the whole record.
    if (a.IsLoading() && (m_CampaignID < 0 || m_CampaignID >= PROFILE_CAMPAIGN_COUNT || m_LevelID < 0 || m_TrialCount < 0)) {
        Logger().Warning("Profil: Level %d der Kampagne %d mit %d Versuchen gibt es nicht.\n", m_LevelID, m_CampaignID,
                         m_TrialCount);
        a.SetLoadFailed();
        return false;
    }
    return true;
}

CProfile::CProfile()
{
    SetName(kDefaultProfileName);
}

std::u16string CProfile::GetName() const
{
    return std::u16string(m_Name.data());
}

void CProfile::SetName(const std::u16string& name)
{
    // Zeroing first and copying at most 39 units keeps the last unit zero, where GetName stops at
    // the latest. A shorter name leaves nothing of the old one behind.
    m_Name.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), m_Name.size() - 1), m_Name.begin());
}

// Does not look for an existing record: a second one for the same entry would stay hidden behind
// the first in FindLevel. The reference stays valid while the list grows, as each record is
// allocated on its own.
CProfileLevel& CProfile::AddLevel(int32_t campaign, int32_t entry)
{
    auto level = std::make_unique<CProfileLevel>();
    level->m_CampaignID = campaign;
    level->m_LevelID = entry;
    m_LevelList.push_back(std::move(level));
    return *m_LevelList.back();
}

CProfileLevel* CProfile::FindLevel(int32_t campaign, int32_t entry)
{
    for (const auto& level : m_LevelList)
        if (level->m_CampaignID == campaign && level->m_LevelID == entry)
            return level.get();
    return nullptr;
}

const CProfileLevel* CProfile::FindLevel(int32_t campaign, int32_t entry) const
{
    // The cast is harmless because the other overload only searches; the result is const again for
    // the caller.
    return const_cast<CProfile*>(this)->FindLevel(campaign, entry);
}

bool CProfile::Serialize(CTextArchive& a)
{
    a.MemberWCharArray("m_Name", m_Name.data(), PROFILE_NAME_LENGTH, 0);
    a.MemberInt("m_ProfileGUID", m_ProfileGUID, 0);
    a.MemberList("m_LevelList", m_LevelList, 0);
    if (a.BeginSection("m_VarMap", 0)) {
        a.MapStringInt(m_VarMap, 0);
        a.EndSection("m_VarMap");
    }
    if (!a.IsLoading())
        return true;
    // The name is read up to its zero; a file without one must not lead a reader on.
    m_Name.back() = 0;
    if (m_ProfileGUID < 0 || m_ProfileGUID > PROFILE_GUID_MAX) {
        Logger().Warning("Profil: Kennung %d au\xDF" "erhalb 0..%d.\n", m_ProfileGUID, PROFILE_GUID_MAX);
        a.SetLoadFailed();
        return false;
    }
    return true;
}

namespace {
// A load replaces whatever the pointer held, even when reading the new record then fails. Saving
// an empty pointer writes no members and counts as success.
template <class Record> bool SerializeOwnedProfileRecord(CTextArchive& a, std::unique_ptr<Record>& record)
{
    if (a.IsLoading()) {
        record = std::make_unique<Record>();
        return record->Serialize(a);
    }
    return record ? record->Serialize(a) : true;
}
} // namespace

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CProfile>& profile, int)
{
    return SerializeOwnedProfileRecord(a, profile);
}

bool SerializeRecord(CTextArchive& a, std::unique_ptr<CProfileLevel>& level, int)
{
    return SerializeOwnedProfileRecord(a, level);
}
