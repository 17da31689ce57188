#pragma once
// CCollisionPairs: the pairs of walking units that touch, found once per game tick and kept
// from tick to tick, so the walking behaviours can settle each pair over several ticks.
//
// A pair is hard while the units' collision radii overlap (overlap cost 1.0 or more) and soft
// while only their outer radii do. The walking behaviour writes the record's state and kind;
// the detector deletes a record at the first pass that finds it finished (state 2).
// The order in which pairs are handed over is the order of the two lists: new pairs are
// appended, a pair that changes list goes to the front of the other one. Records keep their
// address for their whole life (the walking behaviour holds it while it resolves the pair).
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <cstddef>
#include <list>
#include <unordered_map>
#include <utility>

class CHandleManager;
class CSectorGrid;
class CTextArchive;

enum ECollisionPairState : int32_t {
    COLLPAIR_NEW = 0,
    COLLPAIR_RESOLVING = 1,
    COLLPAIR_FINISHED = 2,
    COLLPAIR_FINISHED_NEAR = 3,
    COLLPAIR_WATCHED = 4,
};

enum ECollisionKind : int32_t {
    COLLKIND_NONE = 0,
    COLLKIND_MOVE_MOVE = 1,
    COLLKIND_MOVE_STAND = 2,
    COLLKIND_STANDING = 3,
};

struct CCollisionPair {
    HID m_LowHID = HID_NONE;
    HID m_HighHID = HID_NONE;
    int32_t m_State = COLLPAIR_NEW;
    bool m_IsHard = false;
    int32_t m_Kind = COLLKIND_NONE;
};

class CCollisionPairs {
public:
    CCollisionPairs(CSectorGrid* sectorGrid, CHandleManager* manager);
    ~CCollisionPairs();
    CCollisionPairs(const CCollisionPairs&) = delete;
    CCollisionPairs& operator=(const CCollisionPairs&) = delete;

    // The per-tick pass: broad phase, then every live pair handed to both units.
    void Update();
    void Clear();
    // The records live from tick to tick, so a loaded game needs them to settle its pairs as
    // the saved one would. A bad record fails the load.
    bool Serialize(CTextArchive& archive);

    // The record change of one tested pair (cost is the pair's overlap cost, Fixed). Called by
    // the sector grid's broad phase; true when a record was created.
    bool Classify(HID a, HID b, int32_t cost);

    // For tests and the debug view.
    const std::list<CCollisionPair>& GetHardList() const { return m_HardList; }
    const std::list<CCollisionPair>& GetSoftList() const { return m_SoftList; }
    CCollisionPair* Find(HID a, HID b);
    // Broad-phase tests of the last pass.
    int32_t GetLastTestCount() const { return m_LastTestCount; }

private:
    using Key = std::pair<uint32_t, uint32_t>;
    struct KeyHash {
        size_t operator()(const Key& key) const
        {
            return static_cast<size_t>(((static_cast<uint64_t>(key.first) << 32) | key.second) * 0x9E3779B97F4A7C15ull >> 16);
        }
    };
    using PairMap = std::unordered_map<Key, std::list<CCollisionPair>::iterator, KeyHash>;
    static Key MakeKey(HID a, HID b);
    // Removes the finished records and hands the others over; soft is the soft list's rule.
    void PassList(std::list<CCollisionPair>& list, bool soft);

    std::list<CCollisionPair> m_SoftList;
    std::list<CCollisionPair> m_HardList;
    // Only looked up, never walked: the lists alone decide every order, so a hash map serves.
    PairMap m_PairMap;
    CSectorGrid* m_SectorGrid = nullptr;
    CHandleManager* m_HandleManager = nullptr;
    int32_t m_LastTestCount = 0;
};
