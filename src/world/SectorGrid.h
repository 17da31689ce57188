#pragma once
// The sector grid: the spatial index of all objects. Only its counters are here so far, which
// the behaviours' compare events read.
// TODO: sectors of 4 x 4 cells, object filing, area queries, match-rule filters and movement
// costs are not built yet; the counters are set by nothing but tests until then.
#include <cstdint>
#include <map>

class CSectorGrid {
public:
    int32_t GetCounter(int32_t key) const;
    void SetCounter(int32_t key, int32_t value) { m_Counters[key] = value; }

private:
    std::map<int32_t, int32_t> m_Counters;
};
