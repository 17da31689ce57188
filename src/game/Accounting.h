#pragma once
// The statistics of a game for the end-of-game screen: eight player accounts and the table the
// statistics page reads. Owned by the application control, so the figures outlive the game.
#include "game/PlayerAccount.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum EAccountingEvent : int32_t {
    ACCOUNT_UNIT_PRODUCED = 0,
    ACCOUNT_BUILDING_FINISHED = 1,
    ACCOUNT_UPGRADE_RESEARCHED = 2,
    ACCOUNT_UNUSED = 3,
    ACCOUNT_ENEMY_UNIT_KILLED = 4,
    ACCOUNT_ENEMY_BUILDING_DESTROYED = 5,
    ACCOUNT_OWN_UNIT_LOST = 6,
    ACCOUNT_OWN_BUILDING_LOST = 7,
    ACCOUNT_STONE_DELIVERED = 8,
    ACCOUNT_WOOD_DELIVERED = 9,
    ACCOUNT_ORE_DELIVERED = 10,
    ACCOUNT_GOLD_RECEIVED = 11,
};

inline constexpr int32_t ACCOUNT_COLUMN_COUNT = 12;
inline constexpr int32_t ACCOUNT_COUNT = 8;
// Text of the text table shown for a player without a name.
inline constexpr int32_t ACCOUNT_NO_NAME_TEXT = 15195;

struct AccountingRow {
    int32_t colour = 0;
    int32_t player = 0;
    int32_t nation = 0;
    int32_t team = 0;
    std::u16string name;
    std::array<std::u16string, ACCOUNT_COLUMN_COUNT> cells;
};

class CAccounting : public CSerializable {
public:
    CAccounting();
    void OpenAccount(int32_t player, const std::u16string& name, int32_t colour, int32_t nation, int32_t team);
    void AddEvent(int32_t player, int32_t type, int32_t time, int32_t parm);
    void Reset();
    void SetByPass(int32_t player, int32_t target);
    void SetPlayerName(int32_t player, const std::u16string& name);
    int32_t GetValue(int32_t player, int32_t column) const;
    // textOf looks a text-table number up (the name of a player without one).
    void BuildTable(const std::u16string& noNameText);
    int32_t GetRowCount() const { return static_cast<int32_t>(m_Rows.size()); }
    std::u16string GetRowName(int32_t row) const;
    int32_t GetRowColor(int32_t row) const;
    std::u16string GetCell(int32_t row, int32_t column) const;
    const CPlayerAccount& GetAccount(int32_t player) const { return m_Accounts[static_cast<size_t>(player & 7)]; }
    bool Serialize(CTextArchive& archive) override;

private:
    std::array<CPlayerAccount, ACCOUNT_COUNT> m_Accounts;
    int32_t m_ByPassTable[ACCOUNT_COUNT];
    std::vector<AccountingRow> m_Rows;
};
