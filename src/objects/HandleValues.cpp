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
    archive.MemberFixedArray("m_MaxList", m_MaxList, VALUE_COUNT, 0);
    archive.MemberFixedArray("m_Used", m_Used, VALUE_COUNT, 0);
    if (archive.IsLoading()) {
        m_CurAddBits = 0;
        for (int32_t i = 0; i < VALUE_COUNT; ++i)
            if (m_CurAdd[i] != 0)
                m_CurAddBits |= 1u << i;
        // Saved percent modifiers outside -100..100 would break the maximum's bounds.
        for (auto& list : m_MaxList)
            for (ValueModifier& m : list)
                m.Factor = std::clamp(m.Factor, -100, 100);
        for (int32_t i = 0; i < VALUE_COUNT; ++i)
            m_Base[i] = FindBase(i);
    }
    return true;
}

int32_t CHandleValues::FindBase(int32_t index) const
{
    for (const ValueModifier& m : m_MaxList[index])
        if (m.ID == 0)
            return m.Value;
    return 0;
}

void CHandleValues::Recompute(int32_t index)
{
    m_Base[index] = FindBase(index);
    int64_t percent = 0;
    int64_t absolute = 0;
    for (const ValueModifier& m : m_MaxList[index]) {
        if (m.Factor != 0)
            percent += m.Factor;
        else
            absolute += m.Value;
    }
    m_Max[index] = SaturateToInt32(absolute + percent * GetBase(index + VALUE_FIRST) / 100);
}

int32_t CHandleValues::AddModifier(int32_t id, int32_t amount, bool isPercent, int32_t key)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return 0;
    if (amount > 0 && !isPercent)
        m_Used[i] = true;
    const int32_t factor = isPercent ? std::clamp(amount, -100, 100) : 0;
    const int32_t value = isPercent ? 0 : amount;
    auto& list = m_MaxList[i];
    auto it = key >= 0 ? std::find_if(list.begin(), list.end(), [key](const ValueModifier& m) { return m.ID == key; })
                       : list.end();
    if (it != list.end()) {
        it->Factor = factor;
        it->Value = value;
    } else {
        list.emplace_back(key, factor, value);
    }
    Recompute(i);
    return key;
}

void CHandleValues::RemoveModifier(int32_t id, int32_t key)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    auto& list = m_MaxList[i];
    auto it = std::find_if(list.begin(), list.end(), [key](const ValueModifier& m) { return m.ID == key; });
    if (it == list.end())
        return;
    list.erase(it);
    Recompute(i);
}

int32_t CHandleValues::GetModifier(int32_t id, int32_t key) const
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return 0;
    for (const ValueModifier& m : m_MaxList[i])
        if (m.ID == key)
            return m.Value;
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
    const int64_t r = (max * m_Cur[i] + VALUE_FRACTION_FULL / 2) / VALUE_FRACTION_FULL;
    return r < 0 ? 0 : SaturateToInt32(r);
}

void CHandleValues::SetCurrent(int32_t id, int32_t amount)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    const int64_t max = GetMax(id);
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
    const int64_t v = std::min<int64_t>(static_cast<int64_t>(GetCurrent(id)) + amount, max);
    m_Cur[i] = SaturateToInt32(v * VALUE_FRACTION_FULL / max);
}

void CHandleValues::SetFraction(int32_t id, int32_t fraction)
{
    const int32_t i = ValueIdToIndex(id);
    if (i >= 0)
        m_Cur[i] = std::clamp(fraction, 0, VALUE_FRACTION_FULL);
}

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

void CHandleValues::AddScaled(int32_t id, int32_t amount, int32_t divisor)
{
    if (ValueIdToIndex(id) < 0)
        return;
    const int64_t c = static_cast<int64_t>(GetMax(id)) * divisor;
    if (c == 0)
        return;
    AddFraction(id, SaturateToInt32(static_cast<int64_t>(amount) * VALUE_FRACTION_FULL / c));
}

void CHandleValues::SetCurAdd(int32_t id, int32_t tenthsPerTick)
{
    const int32_t i = ValueIdToIndex(id);
    if (i < 0)
        return;
    m_CurAdd[i] = tenthsPerTick;
    if (tenthsPerTick != 0)
        m_CurAddBits |= 1u << i;
    else
        m_CurAddBits &= ~(1u << i);
}

void CHandleValues::ApplyCurAdd(int32_t)
{
    // Every object, every tick, and nearly all rates are 0: only the set ones, lowest first.
    static_assert(VALUE_COUNT <= 32);
    for (uint32_t bits = m_CurAddBits; bits != 0; bits &= bits - 1) {
        const int32_t i = std::countr_zero(bits);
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

bool CHandleValues::HasValue(int32_t id) const
{
    const int32_t i = ValueIdToIndex(id);
    return i >= 0 && (m_Used[i] || m_Max[i] > 0);
}

void CHandleValues::DumpDebug() const
{
    const HID hid = m_Owner ? m_Owner->GetHID() : HID_NONE;
    for (int32_t id = VALUE_FIRST; id <= VALUE_LAST; ++id)
        Logger().InfoObject(hid, "%20s(%2d): %d von %d + %d\n", ValueDebugName(id), id, GetCurrent(id), GetBase(id),
                            GetBonus(id));
}
