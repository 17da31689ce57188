#pragma once
// CArea: a watched region of the map, a rectangle or a circle in cells, with a rule and a
// player. The sector grid that registers it keeps its list of the objects inside that pass the
// rule up to date as objects move, so that a count never needs a map search. No event is
// raised on entering or leaving: readers look at the count or the list.
#include "objects/MatchRule.h"

#include <cstdint>
#include <vector>

class CHandle;
class CTextArchive;

struct CellRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Right and bottom included.
    bool ContainsInclusive(int32_t x, int32_t z) const { return x >= left && x <= right && z >= top && z <= bottom; }
};

// Shape bits; the rectangle bit wins when both are set.
inline constexpr int32_t AREA_SHAPE_RECT = 1;
inline constexpr int32_t AREA_SHAPE_CIRCLE = 2;

class CArea {
public:
    // A circle passes its centre in left and top and its radius in right.
    CArea(int32_t shape, const MatchRule& rule, int32_t left, int32_t top, int32_t right, int32_t bottom,
          int32_t player);
    // A rectangle; its right and bottom edges lie outside.
    CArea(const CellRect& rect, const MatchRule& rule, int32_t player)
        : CArea(AREA_SHAPE_RECT, rule, rect.left, rect.top, rect.right, rect.bottom, player)
    {
    }
    CArea(const CArea&) = delete;
    CArea& operator=(const CArea&) = delete;

    // Rectangle: left <= column < right, top <= row < bottom. Circle: squared distance to the
    // centre below the squared radius (the rim is outside).
    bool Contains(int32_t column, int32_t row) const;
    // An object that passes the rule joins when inside and leaves when outside; one that no
    // longer passes keeps its place until it leaves or is removed.
    void UpdateHandle(CHandle* handle);
    void RemoveHandle(const CHandle* handle);
    int32_t GetCount() const { return static_cast<int32_t>(m_Handles.size()); }
    std::vector<CHandle*>& GetHandles() { return m_Handles; }
    const std::vector<CHandle*>& GetHandles() const { return m_Handles; }
    const MatchRule& GetMatchRule() const { return m_Chain.front(); }
    int32_t GetShape() const { return m_Shape; }
    // The four geometry values as stored (a circle: centre, squared radius twice).
    CellRect GetRect() const { return {m_Left, m_Top, m_Right, m_Bottom}; }
    // The cells that can be inside, right and bottom included, for the first fill.
    CellRect GetBounds() const;
    int32_t GetPlayer() const { return m_Player; }

    // Shape, geometry, player, the rule chain and the listed objects' HIDs. The handles of a
    // loaded area are bound once the objects exist (BindLoadedHandles).
    bool Serialize(CTextArchive& archive);
    // Replaces the list by the saved HIDs' objects, in their saved order, dropping any that
    // the lookup does not find.
    template <class Lookup> void BindLoadedHandles(Lookup lookup)
    {
        m_Handles.clear();
        for (uint32_t hid : m_LoadedHids)
            if (CHandle* h = lookup(hid))
                m_Handles.push_back(h);
        m_LoadedHids.clear();
    }

private:
    // The rule's nodes, owned here and linked in order, so that no link points into the
    // caller's chain after it is gone.
    void CopyChain(const MatchRule& rule);
    void LinkChain();

    int32_t m_Shape;
    std::vector<MatchRule> m_Chain;
    std::vector<CHandle*> m_Handles;
    int32_t m_Left;
    int32_t m_Top;
    int32_t m_Right;
    int32_t m_Bottom;
    int32_t m_Player;
    std::vector<uint32_t> m_LoadedHids;
};
