#pragma once
// The behaviours of one object: 60 slots by property id, the active list in the order the
// behaviours were switched on, and the pending switch requests. Behaviours are switched on and
// off only through the requests, applied once per tick; the order of the active list decides
// which behaviour ticks first, so it must stay exactly as the requests leave it.
#include "core/Assert.h"
#include "core/IntList.h"
#include "objects/PropertyIds.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CProperty;
class CTextArchive;

class CPropertyTable {
public:
    CPropertyTable();
    ~CPropertyTable();
    CPropertyTable(const CPropertyTable&) = delete;
    CPropertyTable& operator=(const CPropertyTable&) = delete;

    // Null for an empty slot or an id outside 0..59.
    // The walking behaviour, asked for most, is read beside the tick's copy of the list.
    CProperty* Get(int32_t id) const
    {
        if (id == PROPERTY_WALKING)
            return m_Walking;
        if (!IsPropertySlot(id))
            return nullptr;
        const int8_t at = m_SlotIndex[static_cast<size_t>(id)];
        return at < 0 ? nullptr : m_Owned[static_cast<size_t>(at)].get();
    }
    void Set(int32_t id, std::unique_ptr<CProperty> property);
    // Enabled behaviours only, unless includeDisabled.
    bool Has(int32_t id, bool includeDisabled) const;

    // id to switch on, the complement of id (-id - 1) to switch off; ids outside 0..59 ignored.
    void RequestEnable(int32_t id, bool on);
    bool HasRequests() const { return !m_PropertyRequests.empty(); }
    // In arrival order; requests queued meanwhile (by OnEnable) are handled in the same pass.
    void ApplyRequests();

    // A behaviour of the active list that reports busy, in list order.
    bool IsAnyBusy() const;
    // fn(id, behaviour) for each id of the active list but skip, in list order, with the
    // behaviour its slot holds at that moment (null for an empty slot). The list must not
    // change meanwhile (switches wait for ApplyRequests).
    template <class Fn>
    void ForEachEnabled(int32_t skip, Fn&& fn)
    {
        if (m_TickListDirty)
            MakeTickList();
#if KORVANTH_ASSERTS_ACTIVE
        const CVisit visit(m_Visiting);
#endif
        if (m_TickCount > kTickEntriesMax) {
            for (int32_t id : m_EnabledProperties)
                if (id != skip)
                    fn(id, Get(id));
            return;
        }
        for (size_t i = 0; i < m_TickCount; ++i)
            if (m_TickIds[i] != skip)
                fn(int32_t{m_TickIds[i]}, m_TickProperties[i]);
    }
    // Asks the memory for the first lines of the behaviours the next tick calls; reads only
    // this table.
    void PrefetchTickProperties() const
    {
        if (m_Walking)
            Prefetch(m_Walking);
        if (m_TickListDirty || m_TickCount > kTickEntriesMax)
            return;
        for (size_t i = 0; i < m_TickCount; ++i)
            if (m_TickProperties[i])
                Prefetch(m_TickProperties[i]);
    }
    // Abort on every present behaviour in slot order; the last result.
    bool AbortAll();

    // Whoever writes the list through this (a load) leaves the tick's copy to be made again.
    CIntList& GetEnabledList()
    {
        KORVANTH_ASSERT(m_Visiting == 0);
        m_TickListDirty = true;
        return m_EnabledProperties;
    }
    const CIntList& GetEnabledList() const { return m_EnabledProperties; }
    // A loaded active list is kept only for ids with a behaviour, once each, in saved order.
    void CheckLoadedEnabledList();
    // "m_PropertyRequests", written only while requests wait; a loaded request for an id
    // outside 0..59 is dropped.
    void SerializeRequests(CTextArchive& archive);

private:
    // What every tick reads comes first, in the table itself, as the active list's copy: the
    // list's nodes and the slots lie on many cache lines, and thousands of objects tick each
    // step. Made again after the list changed; Set keeps the behaviours current in place, so a
    // behaviour that swaps a sibling during the tick is seen as the slot holds it.
    static constexpr size_t kTickEntriesMax = 12;
    bool m_TickListDirty = true;
    uint8_t m_TickCount = 0; // above kTickEntriesMax (or an id outside the slots): the list itself
    // ForEachEnabled passes under way, counted where asserts check that none changes the list.
    uint8_t m_Visiting = 0;
    std::array<int8_t, kTickEntriesMax> m_TickIds{};
    CProperty* m_Walking = nullptr; // what slot PROPERTY_WALKING holds
    std::vector<int32_t> m_PropertyRequests;
    std::array<CProperty*, kTickEntriesMax> m_TickProperties{};
    CIntList m_EnabledProperties;
    // The behaviours by slot: a slot's place among those the object owns (-1 none; a place,
    // once given, stays the slot's), since an object fills a handful of its 60 slots.
    std::array<int8_t, PROPERTY_SLOT_COUNT> m_SlotIndex;
    std::vector<std::unique_ptr<CProperty>> m_Owned;

    void MakeTickList();
    struct CVisit {
        explicit CVisit(uint8_t& count) : m_Count(count) { ++m_Count; }
        ~CVisit() { --m_Count; }
        uint8_t& m_Count;
    };
    static void Prefetch(const CProperty* property)
    {
        __builtin_prefetch(property);
        __builtin_prefetch(reinterpret_cast<const char*>(property) + 64);
    }
};
