/*
 * Builds a closed rectangular ring of wall pieces as separate game objects and then links them
 * into one building. Build walks the ring and calls MakePiece for each cell, which records the new
 * HID in m_Pieces. That order matters afterwards, because the first entry becomes the master and
 * the rest its slaves. Contains uses the same rectangle, owner and GUIDs to recognise requests for
 * pieces that belong to the fort.
 */
#include "world/Enclosure.h"

#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"

namespace {
constexpr float kPi = 3.14159265358979f;
// A level piece of a player's fort: placed, turned, in the player's list and colour, counted
// for the player.
constexpr uint32_t kPieceFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT | CREATE_LIST_CHOSEN |
                                 CREATE_HAS_COLOR | CREATE_COUNTS_FOR_PLAYER2;
} // namespace

// The inclusive rectangle becomes half-open: columns 3 to 7 are stored as left 3, right 8. Build
// takes the 1 off again, while Contains compares with < directly.
CEnclosure::CEnclosure(const SArea& rect, int32_t player, int32_t nation, CHandleManager& manager)
    : m_Rect{rect.left, rect.top, rect.right + 1, rect.bottom + 1}, m_HandleMgr(manager), m_Owner(player),
      m_Nation(nation)
{
}

bool CEnclosure::MakePiece(GUID guid, float x, float z, float angle)
{
    CreateHandleRequest request;
    request.flags = kPieceFlags;
    request.guid = guid;
    request.handleList = m_Owner;
    request.position = Vector3(x, 0.0f, z);
    request.yRot = angle;
    request.color = m_HandleMgr.Services().GetPlayerColor(m_Owner);
    CHandle* piece = m_HandleMgr.CreateHandle(request, "");
    if (!piece)
        return false;
    m_Pieces.push_back(piece->GetHID());
    return true;
}

bool CEnclosure::Build()
{
    (void)m_Nation; // every nation builds its fort of the same pieces
    const float tileX = static_cast<float>(m_HandleMgr.GetTileSize(0));
    const float tileZ = static_cast<float>(m_HandleMgr.GetTileSize(2));
    // Back to inclusive bounds, so right and bottom name the last column and row of the ring.
    const int32_t left = m_Rect.left, top = m_Rect.top, right = m_Rect.right - 1, bottom = m_Rect.bottom - 1;
    // The first corner's centre; the others whole cells on from it.
    const float x0 = static_cast<float>(m_HandleMgr.GetTileSize(0) * left + m_HandleMgr.GetTileSize(0) / 2);
    // Half a tile is added to reach the cell's centre: with a tile size of 64, row 3 gives 64 * 3
    // + 32 = 224.
    const float z0 = static_cast<float>(m_HandleMgr.GetTileSize(2) * top + m_HandleMgr.GetTileSize(2) / 2);
    auto at = [&](int32_t column, int32_t row, GUID guid, float angle) {
        return MakePiece(guid, x0 + tileX * static_cast<float>(column - left), z0 + tileZ * static_cast<float>(row - top),
                         angle);
    };
    m_Pieces.clear();
    if (!at(left, top, m_CornerGuid, kPi / 2))
        return false;
    // The side loops leave out both corner cells, so no cell of a side is filled twice. A ring of
    // 5 by 4 cells gets 4 corners, 2 * 3 and 2 * 2 sides, 14 pieces in all. Each side is turned a
    // quarter further than the one before, and each corner has the angle of the side that ends in
    // it, give or take a full turn.
    for (int32_t c = left + 1; c <= right - 1; ++c)
        if (!at(c, top, m_SideGuid, kPi))
            return false;
    if (!at(right, top, m_CornerGuid, kPi))
        return false;
    for (int32_t r = top + 1; r <= bottom - 1; ++r)
        if (!at(right, r, m_SideGuid, 3 * kPi / 2))
            return false;
    if (!at(right, bottom, m_CornerGuid, 3 * kPi / 2))
        return false;
    for (int32_t c = right - 1; c >= left + 1; --c)
        if (!at(c, bottom, m_SideGuid, 2 * kPi))
            return false;
    if (!at(left, bottom, m_CornerGuid, 2 * kPi))
        return false;
    for (int32_t r = bottom - 1; r >= top + 1; --r)
        if (!at(left, r, m_SideGuid, 5 * kPi / 2))
            return false;

    // The first corner is the master of the others, as for a building placed in parts.
    const int32_t count = static_cast<int32_t>(m_Pieces.size());
    CHandle* master = m_HandleMgr.GetHandle(m_Pieces.front(), false);
    // If the first corner cannot be found any more, the ring still counts as built but stays
    // unlinked.
    if (!master)
        return true;
    CMessageBlock slaves = CMessageBlock::WithCount(PMSG_BUILDING_SETSLAVELIST, count);
    // Parameter 0 holds the number of slaves and the HIDs follow from 1, so 14 pieces give 13 in
    // parameter 0 and HIDs in 1 to 13. The master itself is not listed.
    slaves.SetParam(0, count - 1);
    for (int32_t i = 1; i < count; ++i)
        slaves.SetParam(i, m_Pieces[static_cast<size_t>(i)]);
    master->SendMessage(slaves);
    // Each slave that still exists gets a construction order naming the master; the master gets
    // none here.
    for (int32_t i = 1; i < count; ++i)
        if (CHandle* piece = m_HandleMgr.GetHandle(m_Pieces[static_cast<size_t>(i)], false))
            piece->QueueOrder(COrder(CMessageBlock(PMSG_CONSTRUCT_BUILDING, {master->GetHID()}),
                                     CMessageBlock(PMSG_HANDLE_PART_CONSTRUCT_DONE, {}), HID_INVALID,
                                     CMessageBlock(PMSG_HANDLE_CONSTRUCT_DONE, {}), HID_INVALID),
                              true);
    return true;
}

// The whole rectangle counts, not just its edge: a matching piece on an inner cell is also
// reported as contained.
bool CEnclosure::Contains(const CreateHandleRequest& request) const
{
    if (request.handleList != m_Owner || (request.guid != m_CornerGuid && request.guid != m_SideGuid))
        return false;
    const int32_t tileX = m_HandleMgr.GetTileSize(0), tileZ = m_HandleMgr.GetTileSize(2);
    if (tileX <= 0 || tileZ <= 0)
        return false;
    const float cx = request.position.x / static_cast<float>(tileX), cz = request.position.z / static_cast<float>(tileZ);
    // Written as a negated range test so that NaN fails it too. It also keeps the casts below
    // within what int32_t can hold.
    if (!(cx > -1.0e9f && cx < 1.0e9f && cz > -1.0e9f && cz < 1.0e9f))
        return false;
    const int32_t column = static_cast<int32_t>(cx), row = static_cast<int32_t>(cz);
    return column >= m_Rect.left && column < m_Rect.right && row >= m_Rect.top && row < m_Rect.bottom;
}
