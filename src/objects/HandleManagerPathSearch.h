#pragma once
// CHandleManagerPathSearches: the local path searches of the handle lists. One search per
// player list 0..7; every other list (and a negative one) shares the ninth. Each is made on
// first use, on the manager's sector grid as it is then.
//
// Threads: game thread only.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class BStar2;
class CHandleManager;
class CTextArchive;

class CHandleManagerPathSearches {
public:
    explicit CHandleManagerPathSearches(CHandleManager& manager);
    ~CHandleManagerPathSearches();
    CHandleManagerPathSearches(const CHandleManagerPathSearches&) = delete;
    CHandleManagerPathSearches& operator=(const CHandleManagerPathSearches&) = delete;

    BStar2* Get(int32_t list);
    // Cycle start: every search made so far begins its tick.
    void NewTick();
    // The search time of all lists since the last call, in milliseconds (for the profiler).
    float TakeFrameTime();
    // The running searches ("m_PathSearches"): a loaded game goes on with them.
    void Serialize(CTextArchive& archive);

private:
    static constexpr size_t kCount = 9;
    BStar2* At(size_t index);

    CHandleManager& m_Manager;
    std::array<std::unique_ptr<BStar2>, kCount> m_Searches;
};
