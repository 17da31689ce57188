#pragma once
// One player's account of a game for the statistics screen: name, colour, nation, team and the
// chronological list of the player's events.
#include "core/Serializable.h"

#include <cstdint>
#include <list>
#include <string>

struct AccountingEntry {
    int32_t Type = 0;
    int32_t Time = 0;
    int32_t Parm = 0;
};

inline constexpr int32_t ACCOUNT_NAME_LENGTH = 40;

class CPlayerAccount : public CSerializable {
public:
    CPlayerAccount();
    void Open(const std::u16string& name, int32_t colour, int32_t nation, int32_t team);
    void Reset();
    void AddEntry(int32_t type, int32_t time, int32_t parm);
    int32_t CountEntries(int32_t type) const;
    int32_t SumEntries(int32_t type) const;
    // Cut to 39 characters: the saved name is 40 characters with its terminator.
    void SetName(const std::u16string& name);
    std::u16string GetName() const;
    int32_t GetTeam() const { return m_Team; }
    int32_t GetColor() const { return m_Color; }
    int32_t GetNation() const { return m_Narion; }
    bool IsActive() const { return m_IsActivate; }
    const std::list<AccountingEntry>& GetEntries() const { return m_AccountingList; }
    bool Serialize(CTextArchive& archive) override;

private:
    std::list<AccountingEntry> m_AccountingList;
    char16_t m_Name[ACCOUNT_NAME_LENGTH] = {};
    int32_t m_Team = 0;
    int32_t m_Color = 0;
    int32_t m_Narion = 0;
    bool m_IsActivate = false;
};
