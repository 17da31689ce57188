/*
 * Ties a walking object to the first of its trailing parts and keeps that part informed. A timer
 * set in Init leads to CreatePart, which makes the part, widens the owner's collision radii and
 * hands over the owner's last place. From then on a game tick sends the part either the owner's
 * new place and direction or an idle message. The link is held as an HID and looked up again at
 * each use, so the messages simply stop once the part is gone.
 */
#include "behaviours/combat/PropertyMultiHead.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"

#include <cmath>
#include <cstdio>

namespace {
constexpr int32_t kDelayedCreateMs = 100;
constexpr int32_t kTimerGroup = 128;
constexpr int32_t kMaxWalkTurn = 180;
// CreatePart fills in the position, yRot, color and handleList that go with these flags.
constexpr uint32_t kPartCreateFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_HAS_YROT | CREATE_LIST_CHOSEN |
                                      CREATE_HAS_COLOR | CREATE_COUNTS_FOR_PLAYER2;
constexpr double kPi = 3.14159265358979323846;
} // namespace

CDirectedPoint2D CPropertyMultiHead::CurrentPos() const
{
    return CDirectedPoint2D(m_Handle->GetPos(), m_Handle->GetAbsoluteDirection());
}

void CPropertyMultiHead::ReadTypeValues(const CValueArray* values)
{
    // The place is recorded before a part exists, because CreatePart passes m_LastPos on as the
    // first point to follow.
    m_LastPos = CurrentPos();
    // Without values the type becomes 0, and CreatePart makes no part for a type below 1.
    m_LinkedGUID = values ? values->GetInt(kLinkedGuidValue) : 0;
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->Commands().ExecuteCommand(CMessageBlock(PCMD_PRELOAD_MODEL, {m_LinkedGUID}), true, false);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETMAXWALKTURN, {kMaxWalkTurn}));
}

bool CPropertyMultiHead::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    ReadTypeValues(values);
    // The message is handled when DoGameTick runs ProcessEvents, so the part appears from a later
    // tick and not during Init.
    AddTimer(kDelayedCreateMs, CMessageBlock(PMSG_MULTIHEAD_CREATE_DELAYED, {}), false, kTimerGroup);
    return m_LinkedHID != -1;
}

std::string CPropertyMultiHead::toString()
{
    char text[64];
    std::snprintf(text, sizeof text, "CPropertyMultiHead: Linked HID=%X", static_cast<unsigned>(m_LinkedHID));
    return text;
}

int32_t CPropertyMultiHead::HandleMessage(CMessageBlock& msg)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    switch (msg.Id()) {
    case PMSG_MULTIHEAD_CREATE:
        // A create message is ignored while a link is held. That keeps a head to one part and
        // CreatePart from widening the radii a second time for it.
        if (m_LinkedHID == -1)
            CreatePart();
        return 1;
    case PMSG_MULTIHEAD_REMOVE:
        // Removing takes the part off through the manager, while the kill message below sends it
        // PMSG_DIE and leaves the dying to the part. Both drop the link at once.
        if (hm && m_LinkedHID != -1)
            hm->KillHandle(m_LinkedHID);
        m_LinkedHID = -1;
        return 1;
    case PMSG_MULTIHEAD_KILL:
        if (CHandle* part = hm ? hm->GetHandle(m_LinkedHID, false) : nullptr)
            part->SendMessage(CMessageBlock(PMSG_DIE, {}));
        m_LinkedHID = -1;
        return 1;
    case PMSG_MULTIHEAD_CREATE_DELAYED:
        // A siege engine makes its part when it becomes a wagon.
        if (m_LinkedHID == -1 && !m_Handle->HasProperty(PROPERTY_SIEGE_ENGINE, true))
            CreatePart();
        return 1;
    case PMSG_MULTIHEAD_GET_SMOOTH_POS: {
        // The block needs a name because the answer comes back in its parameters. They are then
        // copied over the first three parameters of the caller's message.
        CMessageBlock ask(PMSG_PTTOPT_GETPREDICTEDPOS, {0, 0, 0});
        m_Handle->SendMessage(ask);
        for (int32_t i = 0; i < 3; ++i)
            msg.SetParam(i, ask.Param(i));
        return 1;
    }
    case PMSG_MULTIHEAD_NOOP:
        return 1;
    case PMSG_MULTIHEAD_GET_LINKED:
        // With no part this answers -1, the same value the default case gives for an unknown
        // message.
        return m_LinkedHID;
    case PMSG_MULTIHEAD_SET_LINKED:
        m_LinkedHID = msg.Param(0);
        return 1;
    default:
        return -1;
    }
}

void CPropertyMultiHead::CreatePart()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm || m_LinkedGUID < 1)
        return;
    CreateHandleRequest request;
    request.flags = kPartCreateFlags;
    request.guid = m_LinkedGUID;
    // The part goes into the head's own list, and the colour is looked up from that list, so both
    // show the same player.
    request.handleList = m_Handle->GetHandleList();
    request.color = hm->Services().GetPlayerColor(request.handleList);
    const CPoint3D& pos = m_Handle->GetPos();
    // Cells become world units in x and z only: with a tile size of 16, x = 2.5 gives 40. The
    // height is converted from fixed point without scaling.
    request.position = Vector3(FixedToFloat(pos.m_x) * static_cast<float>(hm->GetTileSize(0)), FixedToFloat(pos.m_y),
                               FixedToFloat(pos.m_z) * static_cast<float>(hm->GetTileSize(2)));
    // The request wants radians, turned a quarter from the map direction: direction 0 gives 90
    // degrees or about 1.571, direction 90 gives 180 degrees or about 3.142.
    const double degrees = FixedToFloat(m_Handle->GetAbsoluteDirection()) + 90.0;
    request.yRot = static_cast<float>(degrees * kPi / 180.0);
    CHandle* part = hm->CreateHandle(request, "");
    if (!part) {
        m_LinkedHID = -1;
        return;
    }
    m_LinkedHID = part->GetHID();
    if (IGameContext* game = GameContextOf(m_Handle))
        game->InheritUnitName(m_Handle->GetHID(), m_LinkedHID, "tail");
    // The radius is the part's own answer, so this can only follow its creation. With r = 1 a
    // collision radius of 2 becomes 3 and a warning radius of 5 becomes 7.
    const Fixed r = part->SendMessage(CMessageBlock(PMSG_MULTIPART_GET_RADIUS, {}));
    m_Handle->SetColRadius(WrapAdd(m_Handle->GetColRadius(), r));
    m_Handle->SetColWarnRadius(WrapAdd(m_Handle->GetColWarnRadius(), WrapMul(2, r)));
    part->SendMessage(CMessageBlock(PMSG_MULTIPART_SET_PREVIOUS, {m_Handle->GetHID()}));
    // DoGameTick sends a place only when the head has moved, so the part is given its first one
    // here.
    part->SendMessage(CMessageBlock(PMSG_MULTIPART_FOLLOW, {m_LastPos.m_x, m_LastPos.m_z, m_LastPos.m_diroriented}));
}

void CPropertyMultiHead::DoGameTick(int32_t ms)
{
    // Timers run first: a part made by the delayed message is then found by the lookup below in
    // the same tick.
    ProcessEvents(ms);
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* part = hm && m_LinkedHID != -1 ? hm->GetHandle(m_LinkedHID, false) : nullptr;
    if (!part)
        return;
    const CDirectedPoint2D now = CurrentPos();
    if (now == m_LastPos) {
        part->SendMessage(CMessageBlock(PMSG_MULTIPART_IDLE, {}));
        return;
    }
    m_LastPos = now;
    part->SendMessage(CMessageBlock(PMSG_MULTIPART_FOLLOW, {now.m_x, now.m_z, now.m_diroriented}));
}

void CPropertyMultiHead::OnOwnerChange(HID, HID newHID)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* part = hm && m_LinkedHID != -1 ? hm->GetHandle(m_LinkedHID, false) : nullptr;
    if (!part)
        return;
    // A part was found, so hm is not null here. The part hears of the new owner before it changes
    // lists.
    part->SendMessage(CMessageBlock(PMSG_MULTIPART_OWNER_CHANGED, {newHID}));
    hm->ChangeHandleList(m_LinkedHID, HIDList(newHID));
}

bool CPropertyMultiHead::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_LinkedHID", m_LinkedHID, 0);
    archive.MemberInt("m_LinkedGUID", m_LinkedGUID, 0);
    return archive.MemberObject("m_LastPos", m_LastPos, 0);
}

bool CPropertyMultiHead::CheckLoaded(const CHandleManager& manager) const
{
    // The base result is kept in a variable so that the link is checked even when the base check
    // has failed.
    const bool ok = CProperty::CheckLoaded(manager);
    return CheckLoadedHID(manager, m_Handle ? m_Handle->GetHID() : HID_NONE, "m_LinkedHID", m_LinkedHID, SavedKind::OnMap) && ok;
}
