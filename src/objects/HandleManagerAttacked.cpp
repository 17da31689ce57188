// Where the computer players' objects were attacked: the AI takes the nearest place to defend.
#include "core/Fixed.h"
#include "core/TextArchive.h"
#include "objects/HandleManager.h"

bool SerializeRecord(CTextArchive& archive, AttackedPosition& position, int flags)
{
    archive.MemberInt("time", position.time, flags);
    archive.MemberInt("x", position.x, flags);
    archive.MemberInt("z", position.z, flags);
    return true;
}

void CHandleManager::NoteAttackedHandle(HID hid, int32_t x, int32_t z)
{
    const int32_t list = HIDList(hid);
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return;
    m_Players.m_AttackedPositions[list][hid] = AttackedPosition{m_GameTickCounter, x, z};
}

bool CHandleManager::TakeNearestAttackedPosition(int32_t list, int32_t& x, int32_t& z)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT || m_Players.m_AttackedPositions[list].empty())
        return false;
    auto& entries = m_Players.m_AttackedPositions[list];
    auto nearest = entries.end();
    Fixed best = 0;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Cells stay far below the Fixed range, so the differences cannot wrap.
        const Fixed d = FixedLength2D(IntToFixed(x - it->second.x), IntToFixed(z - it->second.z));
        if (nearest == entries.end() || d < best) {
            nearest = it;
            best = d;
        }
    }
    x = nearest->second.x;
    z = nearest->second.z;
    entries.erase(nearest);
    return true;
}

const std::map<HID, AttackedPosition>& CHandleManager::GetAttackedPositions(int32_t list) const
{
    static const std::map<HID, AttackedPosition> none;
    return list >= 0 && list < HANDLE_LIST_PLAYER_COUNT ? m_Players.m_AttackedPositions[list] : none;
}

void CHandleManager::SerializeAttackedPositions(CTextArchive& archive)
{
    // A loaded game's AI must find the places the running one would: the lists are saved, and
    // a savegame without them loads with none.
    if (archive.IsLoading())
        for (auto& entries : m_Players.m_AttackedPositions)
            entries.clear();
    archive.MemberMapArray("m_AttackedPositions", m_Players.m_AttackedPositions, HANDLE_LIST_PLAYER_COUNT, -1);
}
