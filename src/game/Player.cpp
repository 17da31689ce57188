/*
 * Keeps one player's identity, stocks, control groups and chat and tribute masks, and carries them
 * through a savegame. Costs are read from the handle manager's configuration, tested against the
 * stocks by the FindShort methods and subtracted by the Pay methods, which do no test of their
 * own. Groups hold HIDs rather than pointers; they are filled from the handle manager's selection
 * and turned back into a selection on a key press. Without a handle manager the costs are
 * unavailable and the selection steps are skipped. The repeat deadline for group keys is static,
 * so the players share it.
 */
#include "game/Player.h"

#include "core/Clock.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/SavedMembers.h"

#include <algorithm>
#include <iterator>

std::optional<uint32_t> CPlayer::s_GroupKeyDeadline;

namespace {
// Per resource: configuration id of its cost and icon of the "INFOICONS" set.
constexpr int32_t kResourceValueIds[PLAYER_RESOURCE_COUNT] = {34, 11, 10, 12, 36, 22, 0};
constexpr int32_t kResourceIconIds[PLAYER_RESOURCE_COUNT] = {16, 17, 18, 19, 20, 12, 12};
constexpr char16_t kDefaultName[] = u"Jon Doe";
// HUD refresh flag of a newly selected control group.
constexpr int32_t kHudRefreshSelectedGroup = 4;
// Resources 5 and 6 (living space used and available) are saved as an element of their own.
constexpr int32_t kLivingSpaceCount = PLAYER_RESOURCE_COUNT - RESOURCE_LIVINGSPACE_USED;

// The unsigned cast keeps the shift within 0 to 31 for negative ids too: player 33 gives bit 1,
// player -1 gives bit 31.
uint32_t PlayerBit(int32_t player)
{
    return 1u << (static_cast<uint32_t>(player) % 32u);
}
} // namespace

CPlayer::CPlayer()
{
    std::copy(std::begin(kDefaultName), std::end(kDefaultName), m_Name.begin());
    // The loop fills all seven slots with 30000 x 4096 = 122880000, so the two living space slots
    // have to be zeroed after it.
    for (Fixed& r : m_Resource)
        r = IntToFixed(PLAYER_START_RESOURCE);
    m_Resource[RESOURCE_LIVINGSPACE_USED] = 0;
    m_Resource[RESOURCE_LIVINGSPACE] = 0;
}

CPlayer::CPlayer(int32_t id) : CPlayer()
{
    SetPlayerID(id);
}

// Overwrites the colour, so a different colour must be set after this call. The mask bits are only
// added: a second call with another id leaves the bit of the first one set.
void CPlayer::SetPlayerID(int32_t id)
{
    m_PlayerID = id;
    m_Color = id;
    m_ChatMask = static_cast<int32_t>(static_cast<uint32_t>(m_ChatMask) | PlayerBit(id));
    m_TributMask = static_cast<int32_t>(static_cast<uint32_t>(m_TributMask) | PlayerBit(id));
}

void CPlayer::SetName(const std::u16string& name)
{
    // Clearing the whole array first and copying at most 255 units keeps the last element zero,
    // and leaves no remains of a longer earlier name.
    m_Name.fill(0);
    const size_t n = std::min(name.size(), static_cast<size_t>(PLAYER_NAME_LENGTH - 1));
    std::copy_n(name.begin(), n, m_Name.begin());
}

std::u16string CPlayer::GetName() const
{
    // Without a zero in the array the search stops at its end, so the read stays in bounds.
    const auto end = std::find(m_Name.begin(), m_Name.end(), u'\0');
    return std::u16string(m_Name.begin(), end);
}

std::u16string CPlayer::GetColorName() const
{
    const CGameEngine* engine = m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
    const IGameFrontEnd* frontEnd = engine ? engine->GetFrontEnd() : nullptr;
    return frontEnd ? frontEnd->GetText(PLAYER_COLOR_NAME_TEXT + m_Color) : std::u16string();
}

void CPlayer::SetChatMaskBit(int32_t player, bool on)
{
    // The bit work is done unsigned because bit 31 is the sign bit of the stored value.
    const uint32_t mask = static_cast<uint32_t>(m_ChatMask);
    m_ChatMask = static_cast<int32_t>(on ? mask | PlayerBit(player) : mask & ~PlayerBit(player));
}

bool CPlayer::IsInChatMask(int32_t player) const
{
    return (static_cast<uint32_t>(m_ChatMask) & PlayerBit(player)) != 0;
}

void CPlayer::SetTributMaskBit(int32_t player, bool on)
{
    const uint32_t mask = static_cast<uint32_t>(m_TributMask);
    m_TributMask = static_cast<int32_t>(on ? mask | PlayerBit(player) : mask & ~PlayerBit(player));
}

bool CPlayer::IsInTributMask(int32_t player) const
{
    return (static_cast<uint32_t>(m_TributMask) & PlayerBit(player)) != 0;
}

// ---- resources ----

int32_t CPlayer::GetMaxLivingSpace() const
{
    // Without an engine the default maximum applies, so the cap in GetResource also works for a
    // player that stands alone.
    const CGameEngine* engine = m_HandleManager ? m_HandleManager->GetGameEngine() : nullptr;
    return engine ? engine->GetMaxLivingSpace() : GAME_DEFAULT_MAX_LIVINGSPACE;
}

int32_t CPlayer::GetResource(int32_t index) const
{
    if (!IsResourceIndex(index))
        return 0;
    const int32_t units = FixedToInt(m_Resource[index]);
    // The cap applies to the reported value only. With 250 stored and a maximum of 200 this gives
    // 200, while GetResourceFixed still returns the full 250 x 4096.
    return index == RESOURCE_LIVINGSPACE ? std::min(units, GetMaxLivingSpace()) : units;
}

Fixed CPlayer::GetResourceFixed(int32_t index) const
{
    return IsResourceIndex(index) ? m_Resource[index] : 0;
}

void CPlayer::SetResource(int32_t index, int32_t units)
{
    if (IsResourceIndex(index))
        m_Resource[index] = IntToFixed(units);
}

void CPlayer::AddResource(int32_t index, int32_t units)
{
    // The sum wraps on overflow instead of being clamped. Negative units subtract, which is how
    // PayCosts uses this method.
    if (IsResourceIndex(index))
        m_Resource[index] = WrapAdd(m_Resource[index], IntToFixed(units));
}

void CPlayer::SetResourceFixed(int32_t index, Fixed value)
{
    if (IsResourceIndex(index))
        m_Resource[index] = value;
}

void CPlayer::AddResourceFixed(int32_t index, Fixed value)
{
    if (IsResourceIndex(index))
        m_Resource[index] = WrapAdd(m_Resource[index], value);
}

int32_t CPlayer::GetResourceValueId(int32_t index)
{
    return IsResourceIndex(index) ? kResourceValueIds[index] : 0;
}

int32_t CPlayer::GetResourceIconId(int32_t index)
{
    return IsResourceIndex(index) ? kResourceIconIds[index] : index;
}

// The lookup takes the player id as well as the type, so it must be set before costs are asked
// for. On false the array is left as the caller passed it.
bool CPlayer::GetCosts(GUID guid, int32_t (&costs)[PLAYER_RESOURCE_COUNT]) const
{
    const CValueArray* values = m_HandleManager ? m_HandleManager->GetConfigStore().GetConfigData(m_PlayerID, guid) : nullptr;
    if (!values)
        return false;
    for (int32_t i = 0; i < PLAYER_RESOURCE_COUNT; ++i)
        costs[i] = values->GetInt(static_cast<uint32_t>(kResourceValueIds[i]));
    return true;
}

// Scales the whole-unit costs by 4096, the form FindShortResourcePercent and PayPercent calculate
// in. FindShortResource and PayCosts need the unscaled costs of GetCosts.
bool CPlayer::GetCostsFixed(GUID guid, int32_t (&costs)[PLAYER_RESOURCE_COUNT]) const
{
    if (!GetCosts(guid, costs))
        return false;
    for (int32_t& cost : costs)
        cost = IntToFixed(cost);
    return true;
}

int32_t CPlayer::FindShortResource(const int32_t (&costs)[6]) const
{
    for (int32_t i = 0; i < 6; ++i) {
        // A resource that costs nothing is passed over, otherwise a negative stock would be
        // reported as short for something that does not need it.
        if (costs[i] == 0)
            continue;
        // Stocks are compared directly, but living space is compared by what is still free. With a
        // capped total of 100, 98 used and a cost of 5, only 2 are free and the result is 5.
        if (i < RESOURCE_LIVINGSPACE_USED) {
            if (GetResource(i) < costs[i])
                return i;
        } else if (GetResource(RESOURCE_LIVINGSPACE) - GetResource(RESOURCE_LIVINGSPACE_USED) < costs[i]) {
            return i;
        }
    }
    return -1;
}

int32_t CPlayer::FindShortResourcePercent(const int32_t (&costs)[PLAYER_COST_COUNT], int32_t percent) const
{
    // Both sides are Fixed, so fractions of a unit count. For a cost of 200 units (819200) at 25
    // percent the limit is 204800, or 50 units; a stock of 49 units (200704) is short.
    for (int32_t i = 0; i < PLAYER_COST_COUNT; ++i)
        if (costs[i] != 0 && m_Resource[i] < WrapMul(percent, costs[i]) / 100)
            return i;
    return -1;
}

void CPlayer::PayCosts(const int32_t (&costs)[PLAYER_COST_COUNT])
{
    for (int32_t i = 0; i < PLAYER_COST_COUNT; ++i)
        AddResource(i, WrapNeg(costs[i]));
}

void CPlayer::PayPercent(const int32_t (&costs)[PLAYER_COST_COUNT], int32_t percent)
{
    // Multiplying before dividing keeps the fraction, and the divisor -100 turns the share into a
    // deduction: 25 percent of 819200 adds -204800, which takes 50 units.
    for (int32_t i = 0; i < PLAYER_COST_COUNT; ++i)
        AddResourceFixed(i, WrapMul(percent, costs[i]) / -100);
}

// ---- control groups ----

const CIntList& CPlayer::GetGroup(int32_t group) const
{
    // The static empty list gives a bad index something to refer to that outlives the call.
    static const CIntList kNone;
    return IsGroupIndex(group) ? m_Groups[group] : kNone;
}

void CPlayer::StoreGroup(int32_t group)
{
    if (!IsGroupIndex(group))
        return;
    // Emptying the group first makes this a replacement. The number is set last because
    // AddSelectionToGroup resets m_SelectedGroup to -1.
    m_Groups[group].RemoveAll();
    AddSelectionToGroup(group);
    m_SelectedGroup = group;
}

void CPlayer::AddSelectionToGroup(int32_t group)
{
    if (!IsGroupIndex(group))
        return;
    if (m_HandleManager) {
        // A copy: the selection does not change here, but nothing below may rely on that.
        const std::vector<CHandle*> selected = m_HandleManager->GetSelection().GetSelected();
        for (const CHandle* handle : selected) {
            const HID hid = handle->GetHID();
            // Removing the HID everywhere first, the target group included, keeps it in one group
            // and stops a present member from being added twice; it moves to the tail instead. The
            // count is tested afterwards, so a handle that finds 30 others in the group ends up in
            // none.
            RemoveFromAllGroups(hid);
            if (m_Groups[group].GetCount() < PLAYER_GROUP_MAX)
                m_Groups[group].AddTail(hid);
        }
    }
    m_SelectedGroup = -1;
}

bool CPlayer::SelectGroup(int32_t group)
{
    return SelectGroupAt(group, CClock::GetTickCount());
}

// A press of a new group selects it and opens a 500 ms window. Press group 3 at 1000 and the
// deadline is 1500; again at 1200 focuses the camera and pulls the deadline back to 1200; at 1300
// the window is over, so that press only opens a new one until 1800. True means the index was
// valid, even if the group is empty.
bool CPlayer::SelectGroupAt(int32_t group, uint32_t nowMs)
{
    if (!IsGroupIndex(group))
        return false;
    // The very first press sets the deadline to now, which does not count as before it, so it
    // cannot pass for a repeat.
    if (!s_GroupKeyDeadline)
        s_GroupKeyDeadline = nowMs;
    // Wrap-safe "before": the tick count wraps after 49 days.
    const bool beforeDeadline = static_cast<int32_t>(nowMs - *s_GroupKeyDeadline) < 0;
    if (group == m_SelectedGroup) {
        if (beforeDeadline) {
            if (m_HandleManager) {
                float x = 0.0f;
                float z = 0.0f;
                CGameEngine* engine = m_HandleManager->GetGameEngine();
                if (m_HandleManager->GetSelection().FocusNextGroup(x, z) && engine)
                    engine->CenterCamera(x, z, false);
            }
            // Closing the window here means the next focus needs a fresh pair of presses.
            s_GroupKeyDeadline = nowMs;
        } else {
            s_GroupKeyDeadline = nowMs + PLAYER_GROUP_REPEAT_MS;
        }
        return true;
    }
    if (m_HandleManager) {
        m_HandleManager->GetSelection().ClearSelection();
        for (int32_t hid : m_Groups[group])
            m_HandleManager->GetSelection().SelectHandleByHID(hid);
        // The number is taken over only if something was really selected, since a group may be
        // empty or its HIDs may no longer select anything.
        if (m_HandleManager->GetSelection().GetSelectionCount() > 0)
            m_SelectedGroup = group;
        m_HandleManager->GetEconomy().RefreshHud(m_PlayerID, kHudRefreshSelectedGroup);
    }
    s_GroupKeyDeadline = nowMs + PLAYER_GROUP_REPEAT_MS;
    return true;
}

int32_t CPlayer::FindGroupOfHID(HID hid) const
{
    for (int32_t g = 0; g < PLAYER_GROUP_COUNT; ++g)
        if (m_Groups[g].Contains(hid))
            return g;
    return -1;
}

void CPlayer::RemoveFromAllGroups(HID hid)
{
    for (CIntList& group : m_Groups)
        group.RemoveValue(hid);
}

void CPlayer::AddToSelectedGroup(HID hid)
{
    // The limit is tested before the removal, so with a full selected group the HID keeps the
    // group it was in.
    if (!IsGroupIndex(m_SelectedGroup) || m_Groups[m_SelectedGroup].GetCount() >= PLAYER_GROUP_MAX)
        return;
    RemoveFromAllGroups(hid);
    m_Groups[m_SelectedGroup].AddTail(hid);
}

void CPlayer::RemoveFromSelectedGroup(HID hid)
{
    if (IsGroupIndex(m_SelectedGroup))
        m_Groups[m_SelectedGroup].RemoveValue(hid);
}

// ---- savegame ----

namespace {
// Names the members in the order in which Serialize passes them to the archive; m_LivingSpace is
// handled there without an entry here.
constexpr SavedMember kPlayerMembers[] = {
    {"m_IsPlayerActive", SavedForm::Int}, {"m_PlayerID", SavedForm::Int},      {"m_Type", SavedForm::Int},
    {"m_NationID", SavedForm::Int},       {"m_Color", SavedForm::Int},         {"m_Handicap", SavedForm::Int},
    {"m_Team", SavedForm::Int},           {"m_GameEndStatus", SavedForm::Int}, {"m_ChatMask", SavedForm::Int},
    {"m_TributMask", SavedForm::Int},     {"m_Name", SavedForm::Element},      {"m_Groups", SavedForm::Element},
    {"m_Resource", SavedForm::Element},
};
} // namespace

bool CPlayer::Serialize(CTextArchive& archive)
{
    CheckSavedMembers(archive, "CPlayer", kPlayerMembers);
    archive.MemberBool("m_IsPlayerActive", m_IsPlayerActive, 0);
    archive.MemberInt("m_PlayerID", m_PlayerID, 0);
    archive.MemberInt("m_Type", m_Type, 0);
    archive.MemberInt("m_NationID", m_NationID, 0);
    archive.MemberInt("m_Color", m_Color, 0);
    archive.MemberInt("m_Handicap", m_Handicap, 0);
    archive.MemberInt("m_Team", m_Team, 0);
    archive.MemberInt("m_GameEndStatus", m_GameEndStatus, 0);
    archive.MemberInt("m_ChatMask", m_ChatMask, 0);
    archive.MemberInt("m_TributMask", m_TributMask, 0);
    archive.MemberWCharArray("m_Name", m_Name.data(), PLAYER_NAME_LENGTH, 0);
    // A name read back always ends inside the array.
    m_Name[PLAYER_NAME_LENGTH - 1] = 0;
    archive.MemberIntListArray("m_Groups", m_Groups, PLAYER_GROUP_COUNT, 0);
    // Cuts a loaded group to 30 from the tail, so the earliest members stay and the limit the add
    // methods keep also holds after a load.
    for (CIntList& group : m_Groups)
        while (group.GetCount() > PLAYER_GROUP_MAX)
            group.RemoveAt(std::prev(group.end()));
    SerializeResources(archive);
    // Living space grows by production, upgrades and commands as well as by the objects, so a
    // load cannot count it again from the objects: both values are saved. Older savegames
    // without them load with none.
    archive.MemberIntArray("m_LivingSpace", &m_Resource[RESOURCE_LIVINGSPACE_USED], kLivingSpaceCount, -1);
    return true;
}

bool CPlayer::SerializeResources(CTextArchive& archive)
{
    // Stops after the first five slots; Serialize handles the two living space slots itself.
    archive.MemberIntArray("m_Resource", m_Resource, PLAYER_COST_COUNT, 0);
    return true;
}
