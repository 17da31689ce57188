#pragma once
// A player's fort from the level file: a closed ring of wall pieces around a rectangle of map
// cells, four corners and the straight sides between them, each its own game object, linked as
// one building of several parts whose first corner is the master. The level loader builds one
// for every "fort<colour>" area and keeps it, so that the level's own objects of the same pieces
// inside the ring are not made a second time.
#include "objects/HID.h"
#include "game/LevelRecords.h"

#include <cstdint>
#include <vector>

class CHandleManager;
struct CreateHandleRequest;

// The pieces of every nation's fort: the demo set's generic wall piece.
inline constexpr GUID ENCLOSURE_SIDE_GUID = 5204;
inline constexpr GUID ENCLOSURE_CORNER_GUID = 5204;

class CEnclosure {
public:
    // The rectangle is inclusive; the enclosure keeps its right and bottom exclusive.
    CEnclosure(const SArea& rect, int32_t player, int32_t nation, CHandleManager& manager);
    virtual ~CEnclosure() = default;

    // Creates the ring along its corners, clockwise from the top left, and links it; false as
    // soon as one piece cannot be made (the pieces made so far stay, unlinked).
    bool Build();
    // Whether a level object of that request is a piece of this ring.
    bool Contains(const CreateHandleRequest& request) const;

    const SArea& GetRect() const { return m_Rect; }
    int32_t GetOwner() const { return m_Owner; }
    // The pieces in the order they were made.
    const std::vector<HID>& GetPieces() const { return m_Pieces; }

private:
    bool MakePiece(GUID guid, float x, float z, float angle);

    SArea m_Rect;
    CHandleManager& m_HandleMgr;
    GUID m_SideGuid = ENCLOSURE_SIDE_GUID;
    GUID m_CornerGuid = ENCLOSURE_CORNER_GUID;
    int32_t m_Owner;
    int32_t m_Nation;
    std::vector<HID> m_Pieces;
};
