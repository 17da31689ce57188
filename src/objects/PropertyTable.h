#pragma once
// The behaviours of one object: 60 slots by property id, the active list in the order the
// behaviours were switched on, and the pending switch requests. Behaviours are switched on and
// off only through the requests, applied once per tick; the order of the active list decides
// which behaviour ticks first, so it must stay exactly as the requests leave it.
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
    CProperty* Get(int32_t id) const { return IsPropertySlot(id) ? m_Properties[static_cast<size_t>(id)].get() : nullptr; }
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
    // Abort on every present behaviour in slot order; the last result.
    bool AbortAll();

    CIntList& GetEnabledList() { return m_EnabledProperties; }
    const CIntList& GetEnabledList() const { return m_EnabledProperties; }
    // A loaded active list is kept only for ids with a behaviour, once each, in saved order.
    void CheckLoadedEnabledList();
    // "m_PropertyRequests", written only while requests wait; a loaded request for an id
    // outside 0..59 is dropped.
    void SerializeRequests(CTextArchive& archive);

private:
    std::array<std::unique_ptr<CProperty>, PROPERTY_SLOT_COUNT> m_Properties;
    CIntList m_EnabledProperties;
    std::vector<int32_t> m_PropertyRequests;
};
