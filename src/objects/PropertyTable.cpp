/*
 * Owns an object's behaviours by slot and keeps the ordered list of those switched on. Switches
 * are queued as signed numbers and take effect only in ApplyRequests, which changes the list, the
 * behaviour's own flag and then calls OnEnable. Each list change marks the tick's flat copy stale,
 * and ForEachEnabled has MakeTickList build it again before its next walk. After a load, the list
 * and the requests are checked against the slots.
 */
#include "objects/PropertyTable.h"

#include "behaviours/Property.h"
#include "core/Logger.h"
#include "core/TextArchive.h"

CPropertyTable::CPropertyTable() { m_SlotIndex.fill(-1); }

CPropertyTable::~CPropertyTable()
{
    // Last slot first, as an array of the slots would go.
    for (size_t id = PROPERTY_SLOT_COUNT; id-- > 0;)
        if (m_SlotIndex[id] >= 0)
            m_Owned[static_cast<size_t>(m_SlotIndex[id])].reset();
}

void CPropertyTable::Set(int32_t id, std::unique_ptr<CProperty> property)
{
    if (!IsPropertySlot(id))
        return;
    int8_t& at = m_SlotIndex[static_cast<size_t>(id)];
    // Clearing a slot that never held a behaviour takes no place in m_Owned. On an empty table,
    // setting id 7 gives it place 0; setting it to null later empties place 0 but keeps it for id
    // 7.
    if (at < 0) {
        if (!property)
            return;
        at = static_cast<int8_t>(m_Owned.size());
        m_Owned.push_back(nullptr);
    }
    m_Owned[static_cast<size_t>(at)] = std::move(property);
    CProperty* const now = m_Owned[static_cast<size_t>(at)].get();
    if (id == PROPERTY_WALKING)
        m_Walking = now;
    // The tick's copy holds raw pointers, so a replaced behaviour must be swapped there too. A
    // count above the maximum means the copy is not in use.
    if (m_TickCount <= kTickEntriesMax)
        for (size_t i = 0; i < m_TickCount; ++i)
            if (m_TickIds[i] == id)
                m_TickProperties[i] = now;
}

void CPropertyTable::MakeTickList()
{
    m_TickListDirty = false;
    // Starts at 13, the mark for walking the list itself, so both early returns leave a valid
    // state; the real count is set only once every id fits.
    m_TickCount = kTickEntriesMax + 1;
    if (m_EnabledProperties.size() > kTickEntriesMax)
        return;
    size_t i = 0;
    for (int32_t id : m_EnabledProperties) {
        if (!IsPropertySlot(id))
            return;
        m_TickIds[i] = static_cast<int8_t>(id);
        m_TickProperties[i] = Get(id);
        ++i;
    }
    m_TickCount = static_cast<uint8_t>(i);
}

bool CPropertyTable::Has(int32_t id, bool includeDisabled) const
{
    const CProperty* p = Get(id);
    return p && (includeDisabled || p->IsEnabled());
}

void CPropertyTable::RequestEnable(int32_t id, bool on)
{
    // The sign carries the direction, even for id 0: switching it off queues -1, switching 5 off
    // queues -6.
    if (IsPropertySlot(id))
        m_PropertyRequests.push_back(on ? id : ~id);
}

void CPropertyTable::ApplyRequests()
{
    // A behaviour's tick only asks for switches: applied under the pass, they would change the
    // list it walks.
    KORVANTH_ASSERT(m_Visiting == 0);
    // Index loop: OnEnable may append requests while the pass runs.
    for (size_t i = 0; i < m_PropertyRequests.size(); ++i) {
        // Copied by value, since an append from OnEnable may move the vector's storage.
        const int32_t request = m_PropertyRequests[i];
        const bool on = request >= 0;
        const int32_t id = on ? request : ~request;
        CProperty* property = Get(id);
        if (!property)
            continue;
        const bool listed = m_EnabledProperties.Contains(id);
        if (on) {
            // An idle behaviour is not switched on, and its request is dropped rather than kept
            // for later.
            if (listed || property->IsIdle())
                continue;
            m_EnabledProperties.AddTail(id);
            m_TickListDirty = true;
            property->StoreEnabled(true);
            property->OnEnable(true);
        } else {
            if (!listed)
                continue;
            m_EnabledProperties.RemoveValue(id);
            m_TickListDirty = true;
            property->StoreEnabled(false);
            property->OnEnable(false);
        }
    }
    m_PropertyRequests.clear();
}

bool CPropertyTable::IsAnyBusy() const
{
    for (int32_t id : m_EnabledProperties)
        if (CProperty* p = Get(id); p && p->IsBusy())
            return true;
    return false;
}

bool CPropertyTable::AbortAll()
{
    bool result = true;
    for (size_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
        if (CProperty* const p = Get(static_cast<int32_t>(id)))
            result = p->Abort();
    return result;
}

void CPropertyTable::CheckLoadedEnabledList()
{
    // Also serves as the record of ids already seen: a loaded 4, 9, 4 becomes 4, 9.
    CIntList checked;
    for (int32_t id : m_EnabledProperties) {
        if (!Get(id) || !Get(id)->IsEnabled() || checked.Contains(id)) {
            Logger().Warning("CHandle: ung\xfc" "ltige aktive Property %d verworfen.\n", id);
            continue;
        }
        checked.AddTail(id);
    }
    m_EnabledProperties = checked;
    m_TickListDirty = true;
}

void CPropertyTable::SerializeRequests(CTextArchive& a)
{
    // A behaviour that switches others off outside its object's tick (a death blow from the
    // killer's tick) leaves requests for the object's next tick: a game saved in between must
    // apply them after the load too.
    if (!a.IsLoading()) {
        if (!m_PropertyRequests.empty())
            a.MemberArray("m_PropertyRequests", m_PropertyRequests, 0);
        return;
    }
    m_PropertyRequests.clear();
    if (!a.HasMember("m_PropertyRequests"))
        return;
    std::vector<int32_t> loaded;
    a.MemberArray("m_PropertyRequests", loaded, -1);
    for (int32_t request : loaded) {
        // Decoded as in ApplyRequests: -60 means slot 59 off and stays, -61 would mean slot 60 and
        // is dropped.
        if (!IsPropertySlot(request >= 0 ? request : ~request)) {
            Logger().Warning("CHandle: ung\xfc" "ltige Property-Anfrage %d verworfen.\n", request);
            continue;
        }
        m_PropertyRequests.push_back(request);
    }
}
