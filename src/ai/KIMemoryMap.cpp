/*
 * Copies, shifts and serializes a sparse script array. Both shifting methods leave an empty array
 * untouched, but RemoveIndex renumbers every greater key across gaps, whereas InsertAt stops at
 * the first gap. Iteration order matters too: RemoveIndex rebuilds the map to keep it, and
 * Serialize calls KIRestoreSavedOrder after loading.
 */
#include "ai/KIMemoryMap.h"

#include "ai/KILimits.h"

#include "core/TextArchive.h"

#include <utility>
#include <vector>

void CKIMemoryMap::CopyInto(CKIMemoryMap& other) const
{
    if (&other == this)
        return;
    for (const auto& [key, value] : m_mapMem)
        other.m_mapMem[key] = value;
}

std::unique_ptr<CKIMemoryMap> CKIMemoryMap::Clone() const
{
    auto copy = std::make_unique<CKIMemoryMap>();
    CopyInto(*copy);
    return copy;
}

void CKIMemoryMap::RemoveIndex(uint32_t index)
{
    if (m_mapMem.empty())
        return;
    // Rebuilt in the old iteration order, so that every machine keeps the same order.
    std::vector<std::pair<uint32_t, int32_t>> kept;
    kept.reserve(m_mapMem.size());
    // Leaving out index frees its number, so shifted keys cannot collide: removing 5 from keys 2,
    // 5, 6 leaves 2, 5.
    for (const auto& [key, value] : m_mapMem)
        if (key != index)
            kept.emplace_back(key > index ? key - 1 : key, value);
    Map rebuilt;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        rebuilt[it->first] = it->second;
    m_mapMem = std::move(rebuilt);
}

void CKIMemoryMap::InsertAt(int32_t value, uint32_t index)
{
    if (m_mapMem.empty())
        return;
    uint32_t key = index;
    int32_t carried = value;
    // With 3:10, 4:20, 6:30, inserting 99 at 3 gives 3:99, 4:10, 6:30; the 20 is dropped at the
    // gap.
    for (;;) {
        int32_t* present = m_mapMem.Lookup(key);
        if (!present) {
            // Only the first key of the run may be new; the run's overflow is dropped.
            if (key == index)
                m_mapMem[key] = carried;
            return;
        }
        std::swap(*present, carried);
        // Incrementing the largest key would wrap to 0 and continue the shift there.
        if (key == UINT32_MAX)
            return;
        ++key;
        if (!m_mapMem.contains(key))
            return;
    }
}

bool CKIMemoryMap::Serialize(CTextArchive& archive)
{
    const bool result = archive.SerializeIntMap("m_mapMem", m_mapMem, 0);
    if (archive.IsLoading())
        KIRestoreSavedOrder(m_mapMem);
    return result;
}
