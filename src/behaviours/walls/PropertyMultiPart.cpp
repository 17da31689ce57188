/*
 * Makes one part of a chain trail the object ahead of it. Reading the type values creates the part
 * behind, if the type names one, and the two then know each other through m_NextHID and
 * m_PreviousHID. Each follow message puts the part on the point it is sent and turns it by its
 * centre of rotation, the state carried from one step to the next. The frame tick works out the
 * same turn for the head's smooth position but changes only what is shown.
 */
#include "behaviours/walls/PropertyMultiPart.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/CreateHandleRequest.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"
#include "world/TerrainHeights.h"

#include <cstdio>

namespace {
constexpr float kAnimSpeed = 128.0f;
constexpr int32_t kShowParts = 3;
constexpr Fixed kQuarterTurn = FIXED_DEGREES_90;
constexpr uint32_t kNextCreateFlags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN | CREATE_HAS_COLOR |
                                      CREATE_COUNTS_FOR_PLAYER2;
constexpr double kPi = 3.14159265358979323846;

// Steps back from p against the direction: from (8192, 4096) facing 0 degrees, a distance of 4096
// gives (4096, 4096).
CPoint2D Behind(const CPoint2D& p, Fixed direction, Fixed distance)
{
    return CPoint2D(WrapSub(p.m_x, FixedMul(FixedCos(direction), distance)),
                    WrapSub(p.m_z, FixedMul(FixedSin(direction), distance)));
}
} // namespace

void CPropertyMultiPart::ReadTypeValues(const CValueArray* values)
{
    m_CentreOffset = values ? values->GetInt(kCentreOffsetValue) : 0;
    const Fixed d = m_Handle->GetAbsoluteDirection();
    // The first follow message measures its angle from this centre, so it has to be in place
    // before any step.
    m_CentreOfRotation = CDirectedPoint2D(Behind(m_Handle->GetPos(), d, m_CentreOffset), d);
    const Fixed radius = values ? values->GetInt(kRadiusValue) : 0;
    m_Handle->SetColRadius(radius);
    m_Handle->SetColWarnRadius(radius);
    m_Handle->SetStatus(STATUS_IGNOREREGION, true);
    m_Handle->SetIgnoreHID(m_Handle->GetHID());
    m_IdleAnim = values ? values->GetInt(kIdleAnimValue) : -1;
    m_WalkAnim = values ? values->GetInt(kWalkAnimValue) : -1;
    m_DieAnim = values ? values->GetInt(kDieAnimValue) : -1;
    const GUID next = values ? values->GetInt(kNextGuidValue) : 0;
    CHandleManager* hm = m_Handle->GetHandleManager();
    // A type without a next GUID ends the chain here, and m_NextHID keeps its value.
    if (next < 1 || !hm)
        return;
    CreateHandleRequest request;
    request.flags = kNextCreateFlags;
    request.guid = next;
    request.handleList = m_Handle->GetHandleList();
    request.color = hm->Services().GetPlayerColor(request.handleList);
    const CPoint3D& pos = m_Handle->GetPos();
    // Two radii along x, so that parts of equal radius touch without overlapping: with radius 2048
    // at x 40960 the next part starts at 45056, which is cell 11. Cells are turned into world
    // units by the tile size; the height is passed on without that factor.
    request.position = Vector3(FixedToFloat(WrapAdd(pos.m_x, WrapMul(2, radius))) * static_cast<float>(hm->GetTileSize(0)),
                               FixedToFloat(pos.m_y), FixedToFloat(pos.m_z) * static_cast<float>(hm->GetTileSize(2)));
    CHandle* part = hm->CreateHandle(request, "");
    m_NextHID = part ? part->GetHID() : -1;
    // Gives the new part its link forward; from then on it can ask this one for positions and for
    // the head.
    if (part)
        part->SendMessage(CMessageBlock(PMSG_MULTIPART_SET_PREVIOUS, {m_Handle->GetHID()}));
}

bool CPropertyMultiPart::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    ReadTypeValues(values);
    m_Handle->SetShowStatus(kShowParts);
    m_Handle->SetSelectable(false);
    m_Handle->SetAnimation(m_IdleAnim, kAnimSpeed, false, true, false);
    return true;
}

std::string CPropertyMultiPart::toString()
{
    char text[48];
    std::snprintf(text, sizeof text, "CPropertyMultiPart: Next HID=%d", m_NextHID);
    return text;
}

int32_t CPropertyMultiPart::HandleMessage(CMessageBlock& msg)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    switch (msg.Id()) {
    case PMSG_MULTIPART_GET_RADIUS:
        if (CHandle* next = hm ? hm->GetHandle(m_NextHID, false) : nullptr)
            next->SendMessage(CMessageBlock(PMSG_MULTIPART_GET_RADIUS, {}));
        return m_Handle->GetColRadius();
    case PMSG_MULTIPART_FOLLOW:
        Follow(CDirectedPoint2D(CPoint2D(msg.Param(0), msg.Param(1)), msg.Param(2)));
        return 0;
    case PMSG_MULTIPART_IDLE:
        m_Handle->SetAnimation(m_IdleAnim, kAnimSpeed, false, true, false);
        return 0;
    case PMSG_MULTIPART_SET_PREVIOUS:
    case PMSG_MULTIPART_OWNER_CHANGED:
        m_PreviousHID = msg.Param(0);
        return 0;
    // Climbs the chain by passing the question forward until the object ahead is no longer a multi
    // part; that one is the head. A missing link anywhere gives -1.
    case PMSG_MULTIPART_GET_HEAD: {
        CHandle* ahead = hm ? hm->GetHandle(m_PreviousHID, false) : nullptr;
        if (!ahead)
            return -1;
        if (ahead->HasProperty(PROPERTY_MULTI_PART, true))
            return ahead->SendMessage(CMessageBlock(PMSG_MULTIPART_GET_HEAD, {}));
        return ahead->GetHID();
    }
    default:
        return -1;
    }
}

// With p facing 10 degrees and the centre seeing p at 130, the part is 120 degrees off and gets
// 100, the limit on that side. Used by both the step and the frame, so both turn alike.
Fixed CPropertyMultiPart::FollowDirection(const CDirectedPoint2D& p) const
{
    Fixed c = m_CentreOfRotation.AngleTo(p);
    const Fixed off = FixedNormalizeAngle(WrapSub(c, p.m_diroriented));
    // Beyond a quarter turn either way the nearer limit holds.
    if (off > kQuarterTurn)
        c = FixedNormalizeAngle(WrapAdd(p.m_diroriented, kQuarterTurn));
    else if (off < -kQuarterTurn)
        c = FixedNormalizeAngle(WrapSub(p.m_diroriented, kQuarterTurn));
    return c;
}

void CPropertyMultiPart::Follow(const CDirectedPoint2D& p)
{
    // Has to be worked out before the centre is replaced, as the angle runs from the old centre to
    // the new point.
    const Fixed c = FollowDirection(p);
    // The centre is dragged along behind the new point, which makes the part swing in gradually
    // over several steps.
    m_CentreOfRotation = CDirectedPoint2D(Behind(p, c, m_CentreOffset), c);
    // Starts from the present position to keep its height; the message carries only x and z.
    CPoint3D at = m_Handle->GetPos();
    at.m_x = p.m_x;
    at.m_z = p.m_z;
    m_Handle->SetPosition(at, true, false);
    m_Handle->SetDirection(c);
    m_Handle->SetAnimation(m_WalkAnim, kAnimSpeed, false, true, false);
}

// Leaves position, direction and centre of rotation alone, so the number of frames drawn has no
// effect on the next step.
void CPropertyMultiPart::ShowFollowing(const CDirectedPoint2D& p)
{
    const Fixed c = FollowDirection(p);
    // The shown turn is in radians and a quarter turn ahead of the map direction: 0 degrees is
    // shown as pi / 2.
    m_Handle->SetShownYRot(static_cast<float>((FixedToFloat(c) + 90.0) * kPi / 180.0));
    Vector3 shown = m_Handle->GetWorldPos(CPoint3D(p, 0));
    IGameContext* game = GameContextOf(m_Handle);
    if (const ITerrainGround* terrain = game ? game->GetTerrainGround() : nullptr)
        shown.y = terrain->GetGroundHeight(shown.x, shown.y, shown.z);
    m_Handle->StoreShownPosition(shown);
}

void CPropertyMultiPart::DoFrameTick(int32_t)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    CHandle* ahead = hm ? hm->GetHandle(m_PreviousHID, false) : nullptr;
    if (!ahead)
        return;
    // The three zeros are places for the answer: x, z and direction are read back from the same
    // block.
    CMessageBlock ask(PMSG_MULTIHEAD_GET_SMOOTH_POS, {0, 0, 0});
    // An answer of 0 means there is no smooth position to use, and the part keeps its shown place.
    if (ahead->SendMessage(ask) == 0)
        return;
    // A part behind another part has no smooth position to ask for: it stays where its step put it.
    if (!ahead->HasProperty(PROPERTY_MULTI_HEAD, true))
        return;
    ShowFollowing(CDirectedPoint2D(CPoint2D(ask.Param(0), ask.Param(1)), ask.Param(2)));
}

// The object ahead has to learn the new HID, since its link to this part would otherwise still
// name the old one.
void CPropertyMultiPart::OnOwnerChange(HID, HID newHID)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (CHandle* ahead = hm ? hm->GetHandle(m_PreviousHID, false) : nullptr)
        ahead->SendMessage(CMessageBlock(PMSG_MULTIHEAD_SET_LINKED, {newHID}));
    m_Handle->SetIgnoreHID(newHID);
}

// The centre of rotation is saved with the links, so a loaded part goes on turning from where it
// was.
bool CPropertyMultiPart::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_NextHID", m_NextHID, 0);
    archive.MemberInt("m_PreviousHID", m_PreviousHID, 0);
    archive.MemberInt("m_CentreOffset", m_CentreOffset, 0);
    archive.MemberObject("m_CentreOfRotation", m_CentreOfRotation, 0);
    archive.MemberInt("m_WalkAnim", m_WalkAnim, 0);
    archive.MemberInt("m_IdleAnim", m_IdleAnim, 0);
    return archive.MemberInt("m_DieAnim", m_DieAnim, 0);
}

bool CPropertyMultiPart::CheckLoaded(const CHandleManager& manager) const
{
    // Every check runs even after one has failed, because the earlier result stands on the right
    // of each &&.
    bool ok = CProperty::CheckLoaded(manager);
    const HID self = m_Handle ? m_Handle->GetHID() : HID_NONE;
    ok = CheckLoadedHID(manager, self, "m_NextHID", m_NextHID, SavedKind::OnMap) && ok;
    return CheckLoadedHID(manager, self, "m_PreviousHID", m_PreviousHID, SavedKind::OnMap) && ok;
}
