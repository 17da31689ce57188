/*
 * Keeps a player's name, colour, nation and team together with a growing list of typed, timed
 * entries. Open starts a fresh list under a new identity, AddEntry appends to it, and the count
 * and sum methods walk it from start to end on request. Saving and loading pass the entries
 * through a temporary list of serializable wrappers.
 */
#include "game/PlayerAccount.h"

#include "core/TextArchive.h"

namespace {
// Wraps a plain entry so that the archive's list call can serialize it; the entry type itself
// needs no base class.
struct EntryItem : CSerializable {
    EntryItem() = default;
    explicit EntryItem(const AccountingEntry& e) : entry(e) {}
    AccountingEntry entry;
    bool Serialize(CTextArchive& a) override
    {
        a.MemberInt("Type", entry.Type, 0);
        a.MemberInt("Time", entry.Time, 0);
        return a.MemberInt("Parm", entry.Parm, 0);
    }
};
} // namespace

CPlayerAccount::CPlayerAccount() { SetName(u"Jon Doe"); }

void CPlayerAccount::Open(const std::u16string& name, int32_t colour, int32_t nation, int32_t team)
{
    SetName(name);
    m_Color = colour;
    m_Narion = nation;
    m_Team = team;
    m_IsActivate = true;
    m_AccountingList.clear();
}

// Drops the entries and the active mark but leaves name, colour, nation and team until the next
// Open.
void CPlayerAccount::Reset()
{
    m_IsActivate = false;
    m_AccountingList.clear();
}

// Appends whether or not the account is active.
void CPlayerAccount::AddEntry(int32_t type, int32_t time, int32_t parm) { m_AccountingList.push_back({type, time, parm}); }

int32_t CPlayerAccount::CountEntries(int32_t type) const
{
    int32_t n = 0;
    for (const AccountingEntry& e : m_AccountingList)
        n += e.Type == type ? 1 : 0;
    return n;
}

// Adds up Parm where CountEntries counts matches: for type 2 with values 5 and 7 the sum is 12 and
// the count 2.
int32_t CPlayerAccount::SumEntries(int32_t type) const
{
    int32_t sum = 0;
    for (const AccountingEntry& e : m_AccountingList)
        if (e.Type == type)
            sum += e.Parm;
    return sum;
}

void CPlayerAccount::SetName(const std::u16string& name)
{
    size_t i = 0;
    // Stops at a zero inside the name and leaves room for the last one; the second loop clears the
    // rest of the array.
    for (; i + 1 < ACCOUNT_NAME_LENGTH && i < name.size() && name[i] != 0; ++i)
        m_Name[i] = name[i];
    for (; i < ACCOUNT_NAME_LENGTH; ++i)
        m_Name[i] = 0;
}

std::u16string CPlayerAccount::GetName() const
{
    std::u16string name;
    for (size_t i = 0; i < ACCOUNT_NAME_LENGTH && m_Name[i] != 0; ++i)
        name += m_Name[i];
    return name;
}

bool CPlayerAccount::Serialize(CTextArchive& a)
{
    a.MemberBool("m_IsActivate", m_IsActivate, 0);
    a.MemberWCharArray("m_Name", m_Name, ACCOUNT_NAME_LENGTH, 0);
    m_Name[ACCOUNT_NAME_LENGTH - 1] = 0; // a loaded name always ends
    a.MemberInt("m_Color", m_Color, 0);
    a.MemberInt("m_Narion", m_Narion, 0);
    a.MemberInt("m_Team", m_Team, 0);
    std::list<EntryItem> items;
    if (!a.IsLoading())
        for (const AccountingEntry& e : m_AccountingList)
            items.emplace_back(e);
    const bool ok = a.MemberList("m_AccountingList", items, 0);
    // A load replaces the present entries rather than adding to them, even if the list call
    // reported failure.
    if (a.IsLoading()) {
        m_AccountingList.clear();
        for (const EntryItem& item : items)
            m_AccountingList.push_back(item.entry);
    }
    return ok;
}
