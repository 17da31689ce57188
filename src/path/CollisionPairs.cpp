/*
 * Keeps one record per touching pair from tick to tick. In Update the sector grid's broad phase
 * reports overlap costs to Classify, which creates, moves or revives records; PassList then drops
 * finished records and hands live ones to both units. The map holds iterators into the two lists,
 * so a record must enter and leave map and list together.
 */
#include "path/CollisionPairs.h"

#include "core/IntList.h"
#include "core/Logger.h"
#include "core/TextArchive.h"

#include "core/Common.h"
#include "core/Fixed.h"
#include "core/Point2D.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "world/SectorGrid.h"

CCollisionPairs::CCollisionPairs(CSectorGrid* sectorGrid, CHandleManager* manager)
    : m_SectorGrid(sectorGrid), m_HandleManager(manager)
{
}

CCollisionPairs::~CCollisionPairs() = default;

// Orders the two HIDs as unsigned numbers so that a pair has one key whichever unit comes first:
// (7, 3) and (3, 7) both give (3, 7).
CCollisionPairs::Key CCollisionPairs::MakeKey(HID a, HID b)
{
    const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
    return ua < ub ? Key(ua, ub) : Key(ub, ua);
}

CCollisionPair* CCollisionPairs::Find(HID a, HID b)
{
    const auto found = m_PairMap.find(MakeKey(a, b));
    return found == m_PairMap.end() ? nullptr : &*found->second;
}

void CCollisionPairs::Clear()
{
    m_PairMap.clear();
    m_HardList.clear();
    m_SoftList.clear();
}

bool CCollisionPairs::Classify(HID a, HID b, int32_t cost)
{
    if (cost <= 0)
        return false; // an existing record stays as it is
    const bool hard = cost >= FIXED_ONE;
    const Key key = MakeKey(a, b);
    const auto found = m_PairMap.find(key);
    if (found == m_PairMap.end()) {
        std::list<CCollisionPair>& list = hard ? m_HardList : m_SoftList;
        CCollisionPair record;
        record.m_LowHID = static_cast<HID>(key.first);
        record.m_HighHID = static_cast<HID>(key.second);
        record.m_IsHard = hard;
        list.push_back(record);
        m_PairMap.emplace(key, std::prev(list.end()));
        return true;
    }
    CCollisionPair& record = *found->second;
    if (record.m_IsHard == hard) {
        // A settled soft pair that still touches is marked near, which keeps the coming pass from
        // deleting it; once deleted, it would come back as a new record at the next test and be
        // settled again.
        if (!hard && record.m_State == COLLPAIR_FINISHED)
            record.m_State = COLLPAIR_FINISHED_NEAR;
        return false;
    }
    // splice keeps the record's address and the map's iterator valid
    std::list<CCollisionPair>& from = record.m_IsHard ? m_HardList : m_SoftList;
    std::list<CCollisionPair>& to = hard ? m_HardList : m_SoftList;
    to.splice(to.begin(), from, found->second);
    record.m_IsHard = hard;
    record.m_State = COLLPAIR_NEW;
    return false;
}

void CCollisionPairs::PassList(std::list<CCollisionPair>& list, bool soft)
{
    for (auto it = list.begin(); it != list.end();) {
        CCollisionPair& record = *it;
        if (record.m_State == COLLPAIR_FINISHED) {
            // The key is read from the record, so the map entry has to go before the list node.
            m_PairMap.erase(MakeKey(record.m_LowHID, record.m_HighHID));
            it = list.erase(it);
            continue;
        }
        CHandle* high = m_HandleManager->GetHandle(record.m_HighHID, false);
        CHandle* low = m_HandleManager->GetHandle(record.m_LowHID, false);
        bool handOver = high && low;
        if (handOver && soft) {
            // An ended path search starts the pair anew, even one that was near or watched, so it
            // is handed over in this pass.
            if (high->HasStatus(STATUS_PATHSEARCH_ENDED) || low->HasStatus(STATUS_PATHSEARCH_ENDED))
                record.m_State = COLLPAIR_NEW;
            // Not handing it over marks it finished below. While the outer radii still touch,
            // Classify turns it back to near before the next pass; once they do not, that pass
            // deletes it.
            if (record.m_State == COLLPAIR_FINISHED_NEAR)
                handOver = false;
            else if (record.m_State == COLLPAIR_WATCHED) {
                const Fixed apart = PointDistance(CPoint2D(high->GetPos()), CPoint2D(low->GetPos()));
                // With warning radii 2.0 and 1.5 a watched pair is handed over up to a distance of
                // 3.5 inclusive; farther apart it ends.
                handOver = apart <= WrapAdd(high->GetColWarnRadius(), low->GetColWarnRadius());
            }
        }
        if (handOver) {
            high->HandCollisionPair(record);
            low->HandCollisionPair(record);
        } else {
            record.m_State = COLLPAIR_FINISHED;
        }
        ++it;
    }
}

void CCollisionPairs::Update()
{
    m_LastTestCount = m_SectorGrid ? m_SectorGrid->CollectPairs(*this) : 0;
    if (!m_HandleManager)
        return;
    PassList(m_HardList, false);
    PassList(m_SoftList, true);
}

namespace {
// Low and high HID, state, hard flag and kind of one record.
constexpr int32_t kSavedPairWords = 5;
}  // namespace

// A load is built in local lists and a local map and swapped in only after every record has
// passed, so a refused record leaves the current pairs untouched.
bool CCollisionPairs::Serialize(CTextArchive& archive)
{
    CIntList lists[2];
    std::list<CCollisionPair>* const own[2] = {&m_SoftList, &m_HardList};
    if (!archive.IsLoading())
        for (int32_t l = 0; l < 2; ++l)
            for (const CCollisionPair& p : *own[l])
                for (int32_t v : {int32_t(p.m_LowHID), int32_t(p.m_HighHID), p.m_State, int32_t(p.m_IsHard), p.m_Kind})
                    lists[l].push_back(v);
    bool ok = archive.MemberIntList("m_CollisionSoftList", lists[0], 0);
    ok = archive.MemberIntList("m_CollisionHardList", lists[1], 0) && ok;
    if (!archive.IsLoading())
        return ok;
    std::list<CCollisionPair> loaded[2];
    PairMap map;
    for (int32_t l = 0; l < 2; ++l) {
        if (lists[l].GetCount() % kSavedPairWords != 0) {
            Logger().Warning("Kollisionspaare: Liste %d hat %d Werte.\n", l, lists[l].GetCount());
            archive.SetLoadFailed();
            return false;
        }
        for (auto it = lists[l].begin(); it != lists[l].end();) {
            CCollisionPair p;
            p.m_LowHID = HID(*it++);
            p.m_HighHID = HID(*it++);
            p.m_State = *it++;
            const int32_t hard = *it++;
            p.m_Kind = *it++;
            const bool sound = p.m_LowHID != HID_NONE && p.m_HighHID != HID_NONE && p.m_LowHID != p.m_HighHID &&
                               p.m_State >= COLLPAIR_NEW && p.m_State <= COLLPAIR_WATCHED && (hard == 0 || hard == 1) &&
                               p.m_Kind >= COLLKIND_NONE && p.m_Kind <= COLLKIND_STANDING;
            p.m_IsHard = hard == 1;
            const Key key = MakeKey(p.m_LowHID, p.m_HighHID);
            // The map spans both lists, so a pair saved twice is refused even when one copy is
            // soft and the other hard.
            if (!sound || map.count(key)) {
                Logger().Warning("Kollisionspaare: Eintrag %x/%x abgewiesen.\n", p.m_LowHID, p.m_HighHID);
                archive.SetLoadFailed();
                return false;
            }
            loaded[l].push_back(p);
            map[key] = std::prev(loaded[l].end());
        }
    }
    // Swapping a std::list keeps its iterators valid, so those stored in the map then point into
    // the member lists.
    m_SoftList.swap(loaded[0]);
    m_HardList.swap(loaded[1]);
    m_PairMap.swap(map);
    return ok;
}
