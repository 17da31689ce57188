#pragma once
// CDiscoveredHandleList: the snapshots of discovered objects that do not move, in buckets of
// cells over the map (the manager uses 16 x 16). Owns its snapshots.
#include "world/DiscoveredHandle.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct CellRect;

class CDiscoveredHandleList {
public:
    CDiscoveredHandleList(int32_t mapWidth, int32_t mapHeight, int32_t bucketWidth, int32_t bucketDepth);

    // Snapshots whose cell lies outside the grid are dropped.
    void Add(std::unique_ptr<CDiscoveredHandle> snapshot);
    // Hands the snapshot back to the caller; null when it is not listed.
    std::unique_ptr<CDiscoveredHandle> Remove(const CDiscoveredHandle* snapshot);
    CDiscoveredHandle* Find(HID hid) const;
    // Only while dirty: updates every snapshot in the buckets of the rectangle and one bucket
    // around it, then clears the dirty flag.
    void UpdateRect(const CellRect& rect, int32_t player);
    void SetDirty() { m_Dirty = true; }
    bool IsDirty() const { return m_Dirty; }
    size_t GetCount() const;
    // Every snapshot, bucket by bucket in row order.
    void ForEach(const std::function<void(const CDiscoveredHandle&)>& visit) const;

private:
    int32_t BucketOf(int32_t cellX, int32_t cellZ) const;

    int32_t m_BucketWidth;
    int32_t m_BucketDepth;
    int32_t m_Columns;
    int32_t m_Rows;
    std::vector<std::vector<std::unique_ptr<CDiscoveredHandle>>> m_Buckets;
    bool m_Dirty = false;
};
