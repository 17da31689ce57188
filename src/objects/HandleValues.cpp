/*
 * Keeps an object's numeric values, each as a maximum and a filled fraction of it. Modifiers make
 * up the maximum: Recompute folds them into m_Max, and GetMax adds the owner's upgrades when
 * asked. The current amount is not stored but derived from the fraction in m_Cur, so it scales
 * along when the maximum changes. The modifiers of all values share one vector, cut into ranges by
 * m_ModifierStart; AddModifier and RemoveModifier edit a range and then call Recompute to bring
 * m_Base and m_Max into step.
 */
#include "objects/HandleValues.h"

#include "core/Fixed.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/Handle.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {
const char* const kDebugNames[VALUE_COUNT] = {
    "Bauzeit", "Hitpoints", "Extraenergie", "Geschwindigkeit", "Kapazit\xe4t", "Sichtweite", "Angriff(nah)",
    "Angriff(fern)", "Waffenreichweite", "Wohnraum", "Einquartierkapazit\xe4t", "Foodincome", "Woodincome",
    "Goldincome", "Livingspace", "Ausdauer", "Moral", "Erfahrung", "Nahrungsertrag", "Holzertrag", "Goldertrag",
    "", "", "", "", "",
};

// Upgrades of value 38 are absolute amounts; every other value's are percents of the base.
constexpr bool IsPercentType(int32_t index) { return index != VALUE_ARMOUR - VALUE_FIRST; }

} // namespace

const char* ValueDebugName(int32_t id)
{
    const int32_t i = ValueIdToIndex(id);
    return i < 0 ? "" : kDebugNames[i];
}

bool ValueModifier::Serialize(CTextArchive& archive)
{
    archive.MemberInt("ID", ID, 0);
    archive.MemberInt("Factor", Factor, 0);
    archive.MemberInt("Value", Value, 0);
    return true;
}

bool SerializeRecord(CTextArchive& archive, ValueModifier& modifier, int flags)
{
    // A local adapter that holds the modifier by reference, so that loading writes straight into
    // the caller's object.
    struct Record final : CSerializable {
        explicit Record(ValueModifier& m) : modifier(m) {}
        bool Serialize(CTextArchive& a) override { return modifier.Serialize(a); }
        ValueModifier& modifier;
    } record(modifier);
    return archive.ValueObject(record, flags);
}

// One value's modifiers as the archive's list: "listsize", then the items.
class CHandleValues::ModifierList {
public:
    using value_type = ValueModifier;
    // Needed for the array in Serialize, whose elements are bound to their values right after; an
    // unbound list must not be used.
    ModifierList() = default;
    ModifierList(CHandleValues& values, int32_t index) : m_Values(&values), m_Index(index) {}
    void push_back(const ValueModifier& modifier) { m_Values->AppendModifier(m_Index, modifier); }
    void clear() { m_Values->ClearModifiers(m_Index); }
    size_t size() const { return static_cast<size_t>(end() - begin()); }
    // Asked anew on each call, since push_back can move the shared vector's storage.
    ValueModifier* begin() const { return m_Values->ModifiersBegin(m_Index); }
    ValueModifier* end() const { return m_Values->ModifiersEnd(m_Index); }

private:
    CHandleValues* m_Values = nullptr;
    int32_t m_Index = 0;
};

// The modifiers of a value lie from m_ModifierStart[index] up to, not including,
// m_ModifierStart[index + 1]. Inserting at that end moves all later ranges up by one: with starts
// 0, 2, 3, an append to index 0 goes to position 2 and leaves 0, 3, 4. Pointers into the vector
// are invalid afterwards.
void CHandleValues::AppendModifier(int32_t index, const ValueModifier& modifier)
{
    m_Modifiers.insert(m_Modifiers.begin() + m_ModifierStart[index + 1], modifier);
    for (int32_t i = index + 1; i <= VALUE_COUNT; ++i)
        ++m_ModifierStart[i];
}

void CHandleValues::EraseModifier(int32_t index, const ValueModifier* at)
{
    // The pointer must lie in the range of this index, otherwise the starts corrected below no
    // longer match the vector.
    m_Modifiers.erase(m_Modifiers.begin() + (at - m_Modifiers.data()));
    for (int32_t i = index + 1; i <= VALUE_COUNT; ++i)
        --m_ModifierStart[i];
}

void CHandleValues::ClearModifiers(int32_t index)
{
    // Taken before the loop, which changes the very start it is computed from.
    const uint32_t count = m_ModifierStart[index + 1] - m_ModifierStart[index];
    m_Modifiers.erase(m_Modifiers.begin() + m_ModifierStart[index], m_Modifiers.begin() + m_ModifierStart[index + 1]);
    for (int32_t i = index + 1; i <= VALUE_COUNT; ++i)
        m_ModifierStart[i] -= count;
}

CHandleValues::CHandleValues(CHandle* owner) : m_Owner(owner)
{
    std::fill(std::begin(m_HasCur), std::end(m_HasCur), true);
}

bool CHandleValues::Serialize(CTextArchive& archive)
{
    archive.MemberIntArray("m_Cur", m_Cur, VALUE_COUNT, 0);
    archive.MemberIntArray("m_CurAdd", m_CurAdd, VALUE_COUNT, 0);
    archive.MemberFixedArray("m_HasCur", m_HasCur, VALUE_COUNT, 0);
    archive.MemberIntArray("m_Max", m_Max, VALUE_COUNT, 0);
    // These lists own nothing: they pass the archive's reads and writes on to each value's range
    // in the shared vector.
    ModifierList lists[VALUE_COUNT];
    for (int32_t i = 0; i < VALUE_COUNT; ++i)
        lists[i] = ModifierList(*this, i);
    archive.MemberFixedArray("m_MaxList", lists, VALUE_COUNT, 0);
    archive.MemberFixedArray("m_Used", m_Used, VALUE_COUNT, 0);
    if (archive.IsLoading()) {
        // The bits are not archived, and ApplyCurAdd would skip every loaded rate without them.
        m_CurAddBits = 0;
        for (int32_t i = 0; i < VALUE_COUNT; ++i)
            if (m_CurAdd[i] != 0)
                m_CurAddBits |= 1u << i;
        // Saved percent modifiers outside -100..100 would break the maximum's bounds.
        for (ValueModifier& m : m_Modifiers)
            m.Factor = std::clamp(m.Factor, -100, 100);
        for (int32_t i = 0; i < VALUE_COUNT; ++i)
            m_Base[i] = FindBase(i);
    }
    return true;
}

// The base is the amount of the modifier with key 0; a value without one has base 0.
int32_t CHandleValues::FindBase(int32_t index) const
{
    for (const ValueModifier* m = ModifiersBegin(index); m != ModifiersEnd(index); ++m)
        if (m->ID == 0)
            return m->Value;
    return 0;
}

// Percents are summed and applied once to the base, so they do not compound. With base 200, a flat
// 30 and percents of 10 and 20, the result is 230 + 30 * 200 / 100 = 290. The base itself enters
// through the absolute sum, being the key 0 modifier.
void CHandleValues::Recompute(int32_t index)
{
    m_Base[index] = FindBase(index);
    int64_t percent = 0;
    int64_t absolute = 0;
    for (const ValueModifier* m = ModifiersBegin(index); m != ModifiersEnd(index); ++m) {
        if (m->Factor != 0)
            percent += m->Factor;
        else
            absolute += m->Value;
    }
    m_Max[index] = SaturateToInt32(absolute + percent * GetBase(index + VALUE_FIRST) / 100);
}

// A key of 0 or more is unique within its value: adding it again overwrites the old modifier, even
// from percent to absolute. Negative keys are not looked up, so such modifiers pile up.
int32_t CHandleValues::AddModifier(int32_t id, int32_t amount, bool isPercent, int32_t key)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return 0;
    if (amount > 0 && !isPercent)
        m_Used[i] = true;
    const int32_t factor = isPercent ? std::clamp(amount, -100, 100) : 0;
    const int32_t value = isPercent ? 0 : amount;
    ValueModifier* const end = ModifiersEnd(i);
    ValueModifier* it =
        key >= 0 ? std::find_if(ModifiersBegin(i), end, [key](const ValueModifier& m) { return m.ID == key; }) : end;
    if (it != end) {
        it->Factor = factor;
        it->Value = value;
    } else {
        AppendModifier(i, ValueModifier(key, factor, value));
    }
    Recompute(i);
    return key;
}

// Takes out the first match only; of several modifiers sharing a negative key, one goes per call.
void CHandleValues::RemoveModifier(int32_t id, int32_t key)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    const ValueModifier* const it =
        std::find_if(ModifiersBegin(i), ModifiersEnd(i), [key](const ValueModifier& m) { return m.ID == key; });
    if (it == ModifiersEnd(i))
        return;
    EraseModifier(i, it);
    Recompute(i);
}

// A percent modifier reads 0 here, as its amount is kept in Factor.
int32_t CHandleValues::GetModifier(int32_t id, int32_t key) const
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return 0;
    for (const ValueModifier* m = ModifiersBegin(i); m != ModifiersEnd(i); ++m)
        if (m->ID == key)
            return m->Value;
    return 0;
}

int32_t CHandleValues::GetMax(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return 0;
    // A percent upgrade scales the base: without a base (most values of most objects, asked
    // every tick) there is nothing to look up.
    if (IsPercentType(i) && m_Base[i] == 0)
        return m_Max[i];
    // Percent upgrades scale the base, not the modified maximum: base 200, m_Max 290 and upgrades
    // of 25 give 50 + 290 = 340.
    const int64_t upgrade = m_Owner ? m_Owner->GetUpgradeSum(id) : 0;
    if (IsPercentType(i))
        return SaturateToInt32(upgrade * m_Base[i] / 100 + m_Max[i]);
    return SaturateToInt32(upgrade + m_Max[i]);
}

int32_t CHandleValues::GetBonus(int32_t id) const
{
    return SaturateToInt32(static_cast<int64_t>(GetMax(id)) - GetBase(id));
}

int32_t CHandleValues::GetCurrent(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return 0;
    const int64_t max = GetMax(id);
    if (!m_HasCur[i])
        return static_cast<int32_t>(max);
    // Adding half of the full scale rounds to the nearest point and makes up for the truncation in
    // SetCurrent, after which 1 of 3 could read back as 0. A negative fraction reads as 0.
    const int64_t r = (max * m_Cur[i] + VALUE_FRACTION_FULL / 2) / VALUE_FRACTION_FULL;
    return r < 0 ? 0 : SaturateToInt32(r);
}

void CHandleValues::SetCurrent(int32_t id, int32_t amount)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    const int64_t max = GetMax(id);
    // Guards the division below and also std::clamp, whose upper bound must not be under its lower
    // one.
    if (max <= 0) {
        m_Cur[i] = 0;
        return;
    }
    m_Cur[i] = SaturateToInt32(std::clamp<int64_t>(amount, 0, max) * VALUE_FRACTION_FULL / max);
}

void CHandleValues::AddCurrent(int32_t id, int32_t amount)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    const int64_t max = GetMax(id);
    if (max == 0)
        return;
    // Capped only at the top. With 10 of 100 points, adding -30 stores minus a fifth of the full
    // scale; GetCurrent then reads 0, and the next AddCurrent starts from that 0.
    const int64_t v = std::min<int64_t>(static_cast<int64_t>(GetCurrent(id)) + amount, max);
    m_Cur[i] = SaturateToInt32(v * VALUE_FRACTION_FULL / max);
}

void CHandleValues::SetFraction(int32_t id, int32_t fraction)
{
    const int32_t i = ValueIdToIndex(id);
    if (i >= 0)
        m_Cur[i] = std::clamp(fraction, 0, VALUE_FRACTION_FULL);
}

// Has no lower bound either, but adds to the stored fraction itself, so a value below zero must be
// made up before GetCurrent rises again.
void CHandleValues::AddFraction(int32_t id, int32_t fraction)
{
    const int32_t i = ValueIdToIndex(id);
    if (i >= 0)
        m_Cur[i] = SaturateToInt32(std::min<int64_t>(static_cast<int64_t>(m_Cur[i]) + fraction, VALUE_FRACTION_FULL));
}

int32_t CHandleValues::GetFraction(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    return i < 0 || m_Cur[i] < 0 ? 0 : m_Cur[i];
}

// Unlike GetFraction, shows a fraction below zero as it is stored.
int32_t CHandleValues::GetRawFraction(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    return i < 0 ? 0 : m_Cur[i];
}

void CHandleValues::Fill(int32_t id)
{
    const int32_t i = ValueIdToIndex(id);
    if (i >= 0)
        m_Cur[i] = VALUE_FRACTION_FULL;
}

bool CHandleValues::IsFull(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    return i >= 0 && m_Cur[i] >= VALUE_FRACTION_FULL;
}

// Adds amount / divisor points directly as a fraction, so parts of a point are kept: 25 with
// divisor 10 and maximum 100 adds 2.5 percent of the full scale. A share too small for one unit of
// the scale truncates to 0 and is lost.
void CHandleValues::AddScaled(int32_t id, int32_t amount, int32_t divisor)
{
    if (ValueIdToIndex(id) < 0)
        return;
    const int64_t c = static_cast<int64_t>(GetMax(id)) * divisor;
    // Catches a maximum of 0 as well as a divisor of 0.
    if (c == 0)
        return;
    AddFraction(id, SaturateToInt32(static_cast<int64_t>(amount) * VALUE_FRACTION_FULL / c));
}

void CHandleValues::SetCurAdd(int32_t id, int32_t tenthsPerTick)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    // The rate and its bit must change together, because ApplyCurAdd visits only values whose bit
    // is set.
    m_CurAdd[i] = tenthsPerTick;
    if (tenthsPerTick != 0)
        m_CurAddBits |= 1u << i;
    else
        m_CurAddBits &= ~(1u << i);
}

// The milliseconds are ignored: a rate counts per call, however long the tick.
void CHandleValues::ApplyCurAdd(int32_t)
{
    // Every object, every tick, and nearly all rates are 0: only the set ones, lowest first.
    static_assert(VALUE_COUNT <= 32);
    // The step clears the lowest set bit, so bits 1010 visit index 1, then 3.
    for (uint32_t bits = m_CurAddBits; bits != 0; bits &= bits - 1) {
        const int32_t i = std::countr_zero(bits);
        // Rates are in tenths of a point, hence the divisor; a rate of 15 adds 1.5 points.
        AddScaled(i + VALUE_FIRST, m_CurAdd[i], 10);
    }
}

void CHandleValues::SetHasCur(int32_t id, bool has)
{
    const int32_t i = ValueIdToIndex(id);
    if (i >= 0)
        m_HasCur[i] = has;
}

bool CHandleValues::HasCur(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    return i >= 0 && m_HasCur[i];
}

void CHandleValues::SetUsed(int32_t id, bool used)
{
    const int32_t i = ValueIdToIndex(id);
    if (i >= 0)
        m_Used[i] = used;
}

// Looks at m_Max and not GetMax, so the owner's upgrades alone do not make a value count as
// present.
bool CHandleValues::HasValue(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    return i >= 0 && (m_Used[i] || m_Max[i] > 0);
}

void CHandleValues::DumpDebug() const
{
    // The bonus is the maximum less the base, so the last two numbers of each line add up to the
    // maximum.
    const HID hid = m_Owner ? m_Owner->GetHID() : HID_NONE;
    for (int32_t id = VALUE_FIRST; id <= VALUE_LAST; ++id)
        Logger().InfoObject(hid, "%20s(%2d): %d von %d + %d\n", ValueDebugName(id), id, GetCurrent(id), GetBase(id),
                            GetBonus(id));
}
