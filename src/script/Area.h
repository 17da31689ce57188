#pragma once
// CArea: a registered map area. The sector grid keeps its list of the objects inside the
// rectangle that pass its rule for its player up to date as objects are filed and unfiled; the
// behaviours' compare events count that list.
// TODO: area names, the level file's area records, triggers on entering and leaving and the
// area's saved members are not built yet.
#include "objects/MatchRule.h"

#include <cstdint>
#include <vector>

class CHandle;

struct CellRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Right and bottom included.
    bool ContainsInclusive(int32_t x, int32_t z) const { return x >= left && x <= right && z >= top && z <= bottom; }
};

class CArea {
public:
    CArea(const CellRect& rect, const MatchRule& rule, int32_t player) : m_Rect(rect), m_Rule(rule), m_Player(player) {}

    const CellRect& GetRect() const { return m_Rect; }
    const MatchRule& GetRule() const { return m_Rule; }
    int32_t GetPlayer() const { return m_Player; }
    std::vector<CHandle*>& GetHandles() { return m_Handles; }
    const std::vector<CHandle*>& GetHandles() const { return m_Handles; }

    // Takes the object in when it lies inside and passes the rule, else lets it go.
    void UpdateHandle(CHandle* handle);
    void RemoveHandle(const CHandle* handle);

private:
    CellRect m_Rect;
    MatchRule m_Rule;
    int32_t m_Player;
    std::vector<CHandle*> m_Handles;
};
