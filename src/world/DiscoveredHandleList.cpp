/*
 * Sorts snapshots into a row-major grid of buckets by map cell, so that an update visits only the
 * buckets near a rectangle. Add, Remove and UpdateRect rely on the same bucket sizes and column
 * count, which are fixed at construction. Find, GetCount and ForEach walk the whole grid instead.
 * Updates run only after SetDirty.
 */
#include "world/DiscoveredHandleList.h"

#include "world/Area.h"

#include <algorithm>

// Bucket sizes are at least 1, so the divisions cannot fail, and they are declared before the
// column and row counts that use them. Only whole buckets count: a width of 100 with buckets of 16
// gives 6 columns, cells 0 to 95.
CDiscoveredHandleList::CDiscoveredHandleList(int32_t mapWidth, int32_t mapHeight, int32_t bucketWidth,
                                             int32_t bucketDepth)
    : m_BucketWidth(std::max(1, bucketWidth)), m_BucketDepth(std::max(1, bucketDepth)),
      m_Columns(std::max(0, mapWidth) / m_BucketWidth), m_Rows(std::max(0, mapHeight) / m_BucketDepth)
{
    m_Buckets.resize(static_cast<size_t>(m_Columns) * static_cast<size_t>(m_Rows));
}

int32_t CDiscoveredHandleList::BucketOf(int32_t cellX, int32_t cellZ) const
{
    // Negative cells must be refused before dividing, since -5 / 16 is 0 and would land in the
    // first bucket.
    if (cellX < 0 || cellZ < 0)
        return -1;
    const int32_t bx = cellX / m_BucketWidth, bz = cellZ / m_BucketDepth;
    if (bx >= m_Columns || bz >= m_Rows)
        return -1;
    return bx + bz * m_Columns;
}

void CDiscoveredHandleList::Add(std::unique_ptr<CDiscoveredHandle> snapshot)
{
    if (!snapshot)
        return;
    const int32_t b = BucketOf(snapshot->GetCellX(), snapshot->GetCellZ());
    if (b >= 0)
        m_Buckets[static_cast<size_t>(b)].push_back(std::move(snapshot));
}

std::unique_ptr<CDiscoveredHandle> CDiscoveredHandleList::Remove(const CDiscoveredHandle* snapshot)
{
    // The pointer must still be alive, as its cell picks the bucket. This works because Update
    // changes the cell of dynamic snapshots only.
    const int32_t b = snapshot ? BucketOf(snapshot->GetCellX(), snapshot->GetCellZ()) : -1;
    if (b < 0)
        return nullptr;
    auto& bucket = m_Buckets[static_cast<size_t>(b)];
    const auto it = std::find_if(bucket.begin(), bucket.end(), [&](const auto& s) { return s.get() == snapshot; });
    if (it == bucket.end())
        return nullptr;
    std::unique_ptr<CDiscoveredHandle> owned = std::move(*it);
    bucket.erase(it);
    return owned;
}

CDiscoveredHandle* CDiscoveredHandleList::Find(HID hid) const
{
    for (const auto& bucket : m_Buckets)
        for (const auto& snapshot : bucket)
            if (snapshot->GetHID() == hid)
                return snapshot.get();
    return nullptr;
}

void CDiscoveredHandleList::UpdateRect(const CellRect& rect, int32_t player)
{
    if (!m_Dirty)
        return;
    // Cleared before the walk, so a SetDirty made during an update still counts for the next call.
    m_Dirty = false;
    if (m_Columns <= 0 || m_Rows <= 0)
        return;
    const int32_t left = std::min(rect.left, rect.right), right = std::max(rect.left, rect.right);
    const int32_t top = std::min(rect.top, rect.bottom), bottom = std::max(rect.top, rect.bottom);
    // With buckets of 16, cells 40 to 70 lie in columns 2 to 4, and the margin widens that to 1 to
    // 5, clamped to the grid.
    const int32_t c0 = std::max(0, left / m_BucketWidth - 1), c1 = std::min(m_Columns - 1, right / m_BucketWidth + 1);
    const int32_t r0 = std::max(0, top / m_BucketDepth - 1), r1 = std::min(m_Rows - 1, bottom / m_BucketDepth + 1);
    // Nothing may be added to or removed from a bucket while this walk runs, as that could
    // invalidate its iterators.
    for (int32_t r = r0; r <= r1; ++r)
        for (int32_t c = c0; c <= c1; ++c)
            for (const auto& snapshot : m_Buckets[static_cast<size_t>(c + r * m_Columns)])
                snapshot->Update(player);
}

size_t CDiscoveredHandleList::GetCount() const
{
    size_t n = 0;
    for (const auto& bucket : m_Buckets)
        n += bucket.size();
    return n;
}

void CDiscoveredHandleList::ForEach(const std::function<void(const CDiscoveredHandle&)>& visit) const
{
    for (const auto& bucket : m_Buckets)
        for (const auto& snapshot : bucket)
            visit(*snapshot);
}
