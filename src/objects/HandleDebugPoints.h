#pragma once
// CHandleDebugPoints: point sets an object's behaviours hand over for the developer's debug
// display (an animal's flight candidates, its threat centre, its start and goal). Kept beside the
// objects, by HID, never saved and never read by the game: the display draws the sets whose
// bits the console's "showdebugpoints" mask holds.
//
// A HID names one object for good (its generation bits change on reuse), so the sets of a
// dead object are never drawn for another.
//
// Threads: game thread writes, main thread draws (the same thread in this engine).
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Point2D.h"
#include "objects/HID.h"

class CHandle;

class CHandleDebugPoints {
public:
    static constexpr int32_t SET_COUNT = 10;
    using PointSet = std::vector<CPoint2D>;

    // A set outside 0..9 is ignored.
    void Set(HID hid, int32_t set, PointSet points)
    {
        if (set < 0 || set >= SET_COUNT)
            return;
        m_Sets[hid][static_cast<size_t>(set)] = std::move(points);
    }
    // Empty for an object without points in that set.
    const PointSet& Get(HID hid, int32_t set) const
    {
        static const PointSet none;
        const auto found = m_Sets.find(hid);
        if (set < 0 || set >= SET_COUNT || found == m_Sets.end())
            return none;
        return found->second[static_cast<size_t>(set)];
    }

private:
    std::unordered_map<HID, std::array<PointSet, SET_COUNT>> m_Sets;
};

// The object's debug point set (0..9), for the debug display; nothing without a manager.
void SetDebugPoints(CHandle& handle, CHandleDebugPoints::PointSet points, int32_t set);
