#pragma once
// Per player the units and upgrades ordered without naming a building: they wait until their
// producer exists and the player can pay, then their build time runs down and the unit appears
// at a producing building of the player, or the upgrade is applied. Advanced once per tick
// cycle by the handle manager.
#include "core/Serializable.h"
#include "objects/HID.h"

#include <climits>
#include <cstdint>
#include <list>
#include <map>

class CHandleManager;

struct ProductionEntry {
    GUID guid = 0;
    int32_t total = INT32_MAX;
    int32_t remaining = INT32_MAX;
    bool HasStarted() const { return total != INT32_MAX; }
};

inline constexpr int32_t PRODUCTION_STEP_MS = 100;
inline constexpr int32_t PRODUCTION_PROGRESS_NONE = INT32_MAX;

class CProductionQueue : public CSerializable {
public:
    explicit CProductionQueue(CHandleManager* manager) : m_Manager(manager) {}

    void Add(GUID guid, int32_t player);
    void Remove(GUID guid, int32_t player, bool fromFront);
    void Clear(int32_t player);
    void Tick();
    void RefreshButtons(int32_t player);
    const std::list<ProductionEntry>& GetQueue(int32_t player) const;
    int32_t GetStackCount(int32_t player, GUID guid) const;
    // "m_ProductionQueue" (8 lists of {GUID, total, remaining}), "m_ProductionStackCount".
    bool Serialize(CTextArchive& archive) override;

    // 0 .. 0x7FFFFFFF of the head entry's build time that has passed.
    static int32_t Progress(const ProductionEntry& entry);

private:
    GUID ProducerOf(GUID guid, int32_t player, bool& isUpgrade, bool& known) const;
    bool Finish(const ProductionEntry& entry, int32_t player);
    int32_t StepFor(GUID producer, int32_t player) const;
    bool IsLocal(int32_t player) const;
    void ShowProgress(int32_t player, GUID guid, int32_t progress, int32_t count) const;

    CHandleManager* m_Manager;
    std::list<ProductionEntry> m_ProductionQueue[8];
    std::map<GUID, int32_t> m_ProductionStackCount[8];
    bool m_IsShortOfResources = false;
};
