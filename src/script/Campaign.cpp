#include "script/Campaign.h"

#include <algorithm>
#include <set>

#include "core/File.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"

namespace {
const char16_t kNoProfileName[] = u"Jon Doe";
// The entries every new profile starts with: (campaign, entry).
constexpr int32_t START_ENTRIES[][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}};
} // namespace

bool CCampaign::Serialize(CTextArchive& a)
{
    a.MemberInt("m_CurProfileID", m_CurProfileID, 0);
    a.MemberInt("m_NextProfileGUID", m_NextProfileGUID, 0);
    a.MemberArray("m_Profiles", m_Profiles, 0);
    if (a.IsLoading()) {
        // Profiles sharing an id would share savegames: the later ones go.
        std::set<int32_t> ids;
        for (size_t i = 0; i < m_Profiles.size();) {
            if (!m_Profiles[i] || !ids.insert(m_Profiles[i]->m_ProfileGUID).second) {
                Logger().Warning("Profil %d: Kennung doppelt, verworfen.\n", static_cast<int>(i));
                m_Profiles.erase(m_Profiles.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        const int32_t next = ids.empty() ? 0 : *ids.rbegin() + 1;
        if (m_NextProfileGUID < next || m_NextProfileGUID > PROFILE_GUID_MAX + 1) {
            Logger().Warning("Profile: n\xE4" "chste Kennung %d ersetzt durch %d.\n", m_NextProfileGUID, next);
            m_NextProfileGUID = next;
        }
        if (m_CurProfileID < -1 || m_CurProfileID >= GetProfileCount() || (m_CurProfileID < 0 && !m_Profiles.empty())) {
            Logger().Warning("Profile: aktuelles Profil %d gibt es nicht.\n", m_CurProfileID);
            m_CurProfileID = m_Profiles.empty() ? -1 : 0;
        }
        SelectProfile(m_CurProfileID);
    }
    a.MemberInt("m_CurLevelID", m_CurLevelID, 0);
    a.MemberInt("m_CurCampaignID", m_CurCampaignID, 0);
    if (a.IsLoading() && (m_CurCampaignID < 0 || m_CurCampaignID >= PROFILE_CAMPAIGN_COUNT || m_CurLevelID < 0)) {
        Logger().Warning("Profile: Kampagne %d, Level %d gibt es nicht.\n", m_CurCampaignID, m_CurLevelID);
        m_CurCampaignID = 0;
        m_CurLevelID = 0;
    }
    return true;
}

bool CCampaign::LoadProfiles(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::typeBinary)) {
        Logger().Info("Konnte Profiles nicht \xF6" "ffnen, m\xFCssen neu angelegt werden\n");
        return false;
    }
    const bool ok = LoadProfilesFrom(file, path);
    file.Close();
    return ok;
}

bool CCampaign::LoadProfilesFrom(CFile& file, const std::string& path)
{
    CCampaign loaded;
    CTextArchive archive;
    // A file without a profile list is no profiles file, whatever else it holds.
    const bool parsed = archive.Attach(&file, true) && archive.HasMember("m_Profiles");
    if (parsed)
        loaded.Serialize(archive);
    if (!parsed || archive.HasLoadFailed()) {
        Logger().Warning("%s ist besch\xE4" "digt, Profile nicht geladen.\n", path.c_str());
        return false;
    }
    m_Profiles = std::move(loaded.m_Profiles);
    m_CurProfileID = loaded.m_CurProfileID;
    m_NextProfileGUID = loaded.m_NextProfileGUID;
    m_CurProfileGUID = loaded.m_CurProfileGUID;
    m_CurCampaignID = loaded.m_CurCampaignID;
    m_CurLevelID = loaded.m_CurLevelID;
    Logger().Info("Es wurden %d Profiles eingeladen\n", GetProfileCount());
    return true;
}

bool CCampaign::SaveProfiles(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    CTextArchive archive;
    if (!archive.Attach(&file, false)) {
        file.Abort();
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    Serialize(archive);
    if (archive.HasWriteFailed()) {
        file.Abort();
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    if (!file.Close()) {
        Logger().Error("Konnte Profiles nicht schreiben!\n");
        return false;
    }
    return true;
}

int CCampaign::AddProfile(const std::u16string& name)
{
    if (m_NextProfileGUID > PROFILE_GUID_MAX) {
        Logger().Warning("Keine Profilkennung mehr frei.\n");
        return -1;
    }
    auto profile = std::make_unique<CProfile>();
    profile->SetName(name);
    profile->m_ProfileGUID = m_NextProfileGUID++;
    for (const auto& entry : START_ENTRIES) {
        auto level = std::make_unique<CProfileLevel>();
        level->m_CampaignID = entry[0];
        level->m_LevelID = entry[1];
        profile->m_LevelList.push_back(std::move(level));
    }
    m_Profiles.push_back(std::move(profile));
    return GetProfileCount() - 1;
}

void CCampaign::SelectProfile(int index)
{
    if (index < 0 || index >= GetProfileCount())
        return;
    m_CurProfileID = index;
    m_CurProfileGUID = m_Profiles[static_cast<size_t>(index)]->m_ProfileGUID;
}

void CCampaign::DeleteProfile(int index)
{
    if (index < 0 || index >= GetProfileCount())
        return;
    m_Profiles.erase(m_Profiles.begin() + index);
    // A deletion at or before the current profile moves the index with it, so that the
    // current profile stays the same player (or, when it was deleted, the one before it).
    if (index <= m_CurProfileID)
        --m_CurProfileID;
    if (m_CurProfileID < 0)
        m_CurProfileID = m_Profiles.empty() ? -1 : 0;
    SelectProfile(m_CurProfileID);
}

bool CCampaign::FindProfile(const std::u16string& name) const
{
    return std::any_of(m_Profiles.begin(), m_Profiles.end(),
                       [&](const std::unique_ptr<CProfile>& p) { return p->GetName() == name; });
}

int32_t CCampaign::GetProfileVar(const std::string& key) const
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return 0;
    const auto& vars = m_Profiles[static_cast<size_t>(m_CurProfileID)]->m_VarMap;
    const auto it = vars.find(ToLowerUmlaut(key));
    return it == vars.end() ? 0 : it->second;
}

void CCampaign::SetProfileVar(const std::string& key, int32_t value)
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return;
    m_Profiles[static_cast<size_t>(m_CurProfileID)]->m_VarMap[ToLowerUmlaut(key)] = value;
}

int CCampaign::GetProfileGUID(int index) const
{
    return index >= 0 && index < GetProfileCount() ? m_Profiles[static_cast<size_t>(index)]->m_ProfileGUID : -1;
}

std::u16string CCampaign::GetCurrentName() const
{
    if (m_CurProfileID < 0 || m_CurProfileID >= GetProfileCount())
        return kNoProfileName;
    return m_Profiles[static_cast<size_t>(m_CurProfileID)]->GetName();
}

void CCampaign::GetProfileNames(std::vector<std::u16string>& names) const
{
    for (const auto& p : m_Profiles)
        names.push_back(p->GetName());
}
