/*
 * Collects game events in one account per player and turns them into rows of text. Events pass
 * through the bypass table, which can credit one player's events to another, and land only in
 * active accounts. GetValue reads the accounts directly, while the row getters read what the last
 * BuildTable stored, so events added later show up only after it is called again.
 */
#include "game/Accounting.h"

#include "core/TextArchive.h"

#include <string>

namespace {
bool ValidAccountPlayer(int32_t player) { return player >= 0 && player < ACCOUNT_COUNT; }
// Columns 8 to 11, the goods, go to SumEntries; the other columns go to CountEntries.
bool IsSummed(int32_t column) { return column >= ACCOUNT_STONE_DELIVERED && column <= ACCOUNT_GOLD_RECEIVED; }

// Widens byte by byte without decoding, which suffices for the digits from std::to_string.
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }
} // namespace

CAccounting::CAccounting()
{
    // Each player starts out credited with their own events.
    for (int32_t i = 0; i < ACCOUNT_COUNT; ++i)
        m_ByPassTable[i] = i;
}

void CAccounting::OpenAccount(int32_t player, const std::u16string& name, int32_t colour, int32_t nation, int32_t team)
{
    if (!ValidAccountPlayer(player))
        return;
    m_Accounts[static_cast<size_t>(player)].Open(name, colour, nation, team);
    // Reopening an account also ends an earlier bypass of this player.
    m_ByPassTable[player] = player;
}

// The bypass is followed one step only: with 2 set to 3 and 3 set to 4, an event of player 2 lands
// with 3.
void CAccounting::AddEvent(int32_t player, int32_t type, int32_t time, int32_t parm)
{
    if (!ValidAccountPlayer(player))
        return;
    // A researched upgrade stays with the player who researched it.
    if (type != ACCOUNT_UPGRADE_RESEARCHED)
        player = m_ByPassTable[player];
    // Checked again because the table is also handed to the archive, past the range test in
    // SetByPass.
    if (!ValidAccountPlayer(player))
        return;
    CPlayerAccount& account = m_Accounts[static_cast<size_t>(player)];
    if (account.IsActive())
        account.AddEntry(type, time, parm);
}

// The bypass table is kept; OpenAccount restores it player by player.
void CAccounting::Reset()
{
    for (CPlayerAccount& account : m_Accounts)
        account.Reset();
    m_Rows.clear();
}

void CAccounting::SetByPass(int32_t player, int32_t target)
{
    if (ValidAccountPlayer(player) && ValidAccountPlayer(target))
        m_ByPassTable[player] = target;
}

void CAccounting::SetPlayerName(int32_t player, const std::u16string& name)
{
    if (ValidAccountPlayer(player) && m_Accounts[static_cast<size_t>(player)].IsActive())
        m_Accounts[static_cast<size_t>(player)].SetName(name);
}

int32_t CAccounting::GetValue(int32_t player, int32_t column) const
{
    if (!ValidAccountPlayer(player))
        return 0;
    const CPlayerAccount& account = m_Accounts[static_cast<size_t>(player)];
    return IsSummed(column) ? account.SumEntries(column) : account.CountEntries(column);
}

void CAccounting::BuildTable(const std::u16string& noNameText)
{
    m_Rows.clear();
    for (int32_t i = 0; i < ACCOUNT_COUNT; ++i) {
        const CPlayerAccount& account = m_Accounts[static_cast<size_t>(i)];
        // Inactive accounts are skipped, so row and player numbers differ: with only players 0 and
        // 3 active, row 1 belongs to player 3.
        if (!account.IsActive())
            continue;
        AccountingRow row;
        row.name = account.GetName().empty() ? noNameText : account.GetName();
        row.player = i;
        row.colour = account.GetColor();
        row.nation = account.GetNation();
        row.team = account.GetTeam();
        for (int32_t j = 0; j < ACCOUNT_COLUMN_COUNT; ++j)
            row.cells[static_cast<size_t>(j)] = Widen(std::to_string(GetValue(i, j)));
        m_Rows.push_back(std::move(row));
    }
}

std::u16string CAccounting::GetRowName(int32_t row) const
{
    return row >= 0 && row < GetRowCount() ? m_Rows[static_cast<size_t>(row)].name : u"error";
}

int32_t CAccounting::GetRowColor(int32_t row) const
{
    return row >= 0 && row < GetRowCount() ? m_Rows[static_cast<size_t>(row)].colour : 0;
}

std::u16string CAccounting::GetCell(int32_t row, int32_t column) const
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= ACCOUNT_COLUMN_COUNT)
        return u"";
    return m_Rows[static_cast<size_t>(row)].cells[static_cast<size_t>(column)];
}

bool CAccounting::Serialize(CTextArchive& a)
{
    // The rows are not stored, as BuildTable can derive them again from the accounts.
    a.MemberIntArray("m_ByPassTable", m_ByPassTable, ACCOUNT_COUNT, 0);
    return a.MemberFixedArray("m_Accounts", m_Accounts.data(), ACCOUNT_COUNT, 0);
}
