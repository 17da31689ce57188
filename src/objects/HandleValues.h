#pragma once
// The 26 values of a game object (value ids 13..38: build time, hit points, speed, ranges,
// incomes, morale, experience, ...). A value's maximum is built from modifiers (a base under
// key 0 plus percent and absolute modifiers) and from the owner player's upgrades; its current
// amount is kept as a fraction of that maximum in units of 1/100000, so a changed maximum
// scales the current amount with it.
//
// Products are formed in 64 bits: the 32-bit forms overflow for maxima or amounts above 21474.
// Every result that fits in 32 bits is the one the 32-bit arithmetic gives where it did not
// overflow; results beyond the 32-bit range saturate.
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstdint>
#include <vector>

class CHandle;

// Value ids of the object values.
enum EHandleValueId : int32_t {
    VALUE_BUILDTIME = 13,
    VALUE_HITPOINTS = 14,
    VALUE_EXTRAENERGY = 15,
    VALUE_SPEED = 16,
    VALUE_CAPACITY = 17,
    VALUE_SIGHT = 18,
    VALUE_ATTACK_NEAR = 19,
    VALUE_ATTACK_FAR = 20,
    VALUE_WEAPON_RANGE = 21,
    VALUE_HOUSING = 22,
    VALUE_QUARTER_CAPACITY = 23,
    VALUE_FOOD_INCOME = 24,
    VALUE_WOOD_INCOME = 25,
    VALUE_GOLD_INCOME = 26,
    VALUE_LIVINGSPACE = 27,
    VALUE_ENDURANCE = 28,
    VALUE_MORALE = 29,
    VALUE_EXPERIENCE = 30,
    VALUE_FOOD_YIELD = 31,
    VALUE_WOOD_YIELD = 32,
    VALUE_GOLD_YIELD = 33,
    VALUE_ARMOUR = 38,
};
inline constexpr int32_t VALUE_FIRST = 13;
inline constexpr int32_t VALUE_LAST = 38;
inline constexpr int32_t VALUE_COUNT = 26;
// Offset of the configuration value holding an upgrade's percent for a value id.
inline constexpr int32_t VALUE_UPGRADE_OFFSET = 100;
// A whole fraction.
inline constexpr int32_t VALUE_FRACTION_FULL = 100000;

// 13..38 -> 0..25, anything else -> -1. Inline: every value look-up starts here.
inline int32_t ValueIdToIndex(int32_t id)
{
    return id >= VALUE_FIRST && id <= VALUE_LAST ? id - VALUE_FIRST : -1;
}
// Debug name of a value id ("" for ids without one).
const char* ValueDebugName(int32_t id);

struct ValueModifier {
    ValueModifier() = default;
    ValueModifier(int32_t id, int32_t factor, int32_t value) : ID(id), Factor(factor), Value(value) {}
    bool Serialize(CTextArchive& archive);

    int32_t ID = 0;     // key; 0 is the value's base
    int32_t Factor = 0; // percent, -100..100, for a percent modifier
    int32_t Value = 0;  // amount, for an absolute modifier
};
// A modifier as an item of the archive's lists.
bool SerializeRecord(CTextArchive& archive, ValueModifier& modifier, int flags);

class CHandleValues : public CSerializable {
public:
    explicit CHandleValues(CHandle* owner = nullptr);
    void SetOwner(CHandle* owner) { m_Owner = owner; }

    bool Serialize(CTextArchive& archive) override;

    int32_t AddModifier(int32_t id, int32_t amount, bool isPercent, int32_t key);
    void RemoveModifier(int32_t id, int32_t key);
    int32_t GetModifier(int32_t id, int32_t key) const;
    // GetModifier(id, 0), kept beside the list: every maximum of a percent value asks it.
    int32_t GetBase(int32_t id) const
    {
        const int32_t i = ValueIdToIndex(id);
        return i < 0 ? 0 : m_Base[i];
    }
    int32_t GetMax(int32_t id) const;
    int32_t GetBonus(int32_t id) const;
    int32_t GetCurrent(int32_t id) const;
    void SetCurrent(int32_t id, int32_t amount);
    void AddCurrent(int32_t id, int32_t amount);
    void SetFraction(int32_t id, int32_t fraction);
    void AddFraction(int32_t id, int32_t fraction);
    int32_t GetFraction(int32_t id) const;
    void Fill(int32_t id);
    bool IsFull(int32_t id) const;
    // Adds amount / divisor units.
    void AddScaled(int32_t id, int32_t amount, int32_t divisor);
    void SetCurAdd(int32_t id, int32_t tenthsPerTick);
    // Once per tick; the elapsed time is not used (the change is per tick).
    void ApplyCurAdd(int32_t elapsedMs);
    void SetHasCur(int32_t id, bool has);
    bool HasCur(int32_t id) const;
    void SetUsed(int32_t id, bool used);
    bool HasValue(int32_t id) const;
    void DumpDebug() const;

    // The raw fraction (may be negative), for tests and the checksum dump.
    int32_t GetRawFraction(int32_t id) const;

private:
    void Recompute(int32_t index);
    int32_t FindBase(int32_t index) const;

    // The flags every tick asks share the first cache line with the virtual table pointer, the
    // current, maximum and base values take the next ones; the modifier lists come last.
    uint32_t m_CurAddBits = 0;  // bit i: m_CurAdd[i] is not 0 (not saved: follows m_CurAdd)
    bool m_HasCur[VALUE_COUNT];
    bool m_Used[VALUE_COUNT] = {};
    int32_t m_Cur[VALUE_COUNT] = {};
    int32_t m_Max[VALUE_COUNT] = {};
    int32_t m_Base[VALUE_COUNT] = {};  // not saved: follows m_MaxList
    int32_t m_CurAdd[VALUE_COUNT] = {};
    CHandle* m_Owner = nullptr;
    // The modifiers of all values in one array, value by value, each value's in the order they
    // came: value i's are [m_ModifierStart[i], m_ModifierStart[i + 1]). Saved as "m_MaxList",
    // one list a value. One block a unit instead of a list node per modifier and value.
    std::vector<ValueModifier> m_Modifiers;
    uint32_t m_ModifierStart[VALUE_COUNT + 1] = {};
    class ModifierList;
    ValueModifier* ModifiersBegin(int32_t index) { return m_Modifiers.data() + m_ModifierStart[index]; }
    ValueModifier* ModifiersEnd(int32_t index) { return m_Modifiers.data() + m_ModifierStart[index + 1]; }
    const ValueModifier* ModifiersBegin(int32_t index) const { return m_Modifiers.data() + m_ModifierStart[index]; }
    const ValueModifier* ModifiersEnd(int32_t index) const { return m_Modifiers.data() + m_ModifierStart[index + 1]; }
    void AppendModifier(int32_t index, const ValueModifier& modifier);
    void EraseModifier(int32_t index, const ValueModifier* at);
    void ClearModifiers(int32_t index);
};
