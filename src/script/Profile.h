#pragma once
// A player profile and its level records, as "profiles.ini" and the campaign's "m_Profiles"
// hold them. The campaign owns the profiles; a profile owns its level records.
#include "core/Serializable.h"

#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

class CTextArchive;

inline constexpr int32_t PROFILE_NAME_LENGTH = 40;
// Up to four campaigns, numbered from 0.
inline constexpr int32_t PROFILE_CAMPAIGN_COUNT = 4;
// A profile's id is the ".%03X" suffix of its savegames: three hexadecimal digits.
inline constexpr int32_t PROFILE_GUID_MAX = 0xFFF;

// "m_CampaignID", "m_LevelID", "m_TrialCount", "m_LevelComplete" (byte), "m_Experience" (map).
struct CProfileLevel : public CSerializable {
    bool Serialize(CTextArchive& archive) override;

    int32_t m_CampaignID = 0;
    int32_t m_LevelID = 0;
    int32_t m_TrialCount = 0;
    uint8_t m_LevelComplete = 0;
    std::map<int32_t, int32_t> m_Experience;
};

// "m_Name" (40 UTF-16 units), "m_ProfileGUID", "m_LevelList", "m_VarMap" (lower-cased name ->
// integer).
struct CProfile : public CSerializable {
    CProfile();
    bool Serialize(CTextArchive& archive) override;
    std::u16string GetName() const;
    // Cut to 39 units.
    void SetName(const std::u16string& name);
    // A new record of the entry: not complete, no losses, no values.
    CProfileLevel& AddLevel(int32_t campaign, int32_t entry);
    // The first record of the entry; none when the profile has not reached it.
    CProfileLevel* FindLevel(int32_t campaign, int32_t entry);
    const CProfileLevel* FindLevel(int32_t campaign, int32_t entry) const;

    std::array<char16_t, PROFILE_NAME_LENGTH> m_Name{};
    int32_t m_ProfileGUID = 0;
    std::list<std::unique_ptr<CProfileLevel>> m_LevelList;
    std::map<std::string, int32_t> m_VarMap;
};

// The reference forms: a load makes a new record (a profile named "Jon Doe" until its members
// are read) and fills it; a save of none writes an empty element, which loads as a default
// record. Values no campaign can hold (campaign outside 0..3, negative level or trial count,
// a profile id beyond three hexadecimal digits) fail the load with a log line.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CProfile>& profile, int flags);
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CProfileLevel>& level, int flags);
