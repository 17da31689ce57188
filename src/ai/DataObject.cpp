/*
 * Stores and resolves the script variables of an AI module in a flat array of slots, where a
 * packed reference picks kind, table and element. CreateSlot must size a slot before a store can
 * land in it, so LoadVariables has to run before LoadConstants, and a saved game is read into
 * slots that already exist. Reading a missing element gives 0 or null, and storing to one changes
 * nothing. The two low bits of the kind decide the layout: 2 means owned arrays, anything else
 * plain words.
 */
#include "ai/DataObject.h"

#include "ai/KILimits.h"
#include "core/BinaryReader.h"
#include "core/Logger.h"
#include "core/TextArchive.h"

#include <cstdio>

namespace {
// Kind 2, table 3 gives 2 * 10 + 3 = 23. A table of 10 or more would land in the row of another
// kind, so callers check it first.
size_t KISlotNumber(uint32_t kind, uint32_t table) { return kind * KI_TABLES + table; }
// The refusal texts of variable stores.
constexpr const char* kKIIndexOverflow = "CDataObject::SetValue - illegale varindex \xFC" "berschreitung";
} // namespace

const CDataObject::Slot* CDataObject::FindSlot(uint32_t ref) const
{
    const uint32_t table = KIRefTable(ref);
    if (table >= static_cast<uint32_t>(KI_TABLES))
        return nullptr;
    const Slot& slot = m_Slots[KISlotNumber(KIRefKind(ref), table)];
    // An absent slot has count -1, which as an unsigned number would let nearly every index pass,
    // hence the separate sign test.
    if (slot.count < 0 || KIRefIndex(ref) >= static_cast<uint32_t>(slot.count))
        return nullptr;
    return &slot;
}

int32_t CDataObject::GetItem(uint32_t ref) const
{
    const Slot* slot = FindSlot(ref);
    if (!slot)
        return 0;
    // Array slots keep no words, so the handle is built from the reference itself with its top
    // four bits cleared. A null element gives 0.
    if (HoldsArrays(KIRefKind(ref)))
        return slot->arrays[KIRefIndex(ref)] ? static_cast<int32_t>(ref & 0x0FFFFFFF) : 0;
    return slot->words[KIRefIndex(ref)];
}

int32_t CDataObject::GetArray(uint32_t ref) const
{
    const CDataObject* p = this;
    // The word read from p is a reference into the object around it, so it must be fetched before
    // p moves outward. Each step uses up one outer object; when none is left the result is 0.
    while (ref & KI_REF_REFERENCE) {
        if (!p->m_pOuter)
            return 0;
        ref = static_cast<uint32_t>(p->GetItem(ref));
        p = p->m_pOuter;
    }
    return p->GetItem(ref);
}

CKIMemoryMap* CDataObject::FindArray(uint32_t ref) const
{
    const CDataObject* p = this;
    while (ref & KI_REF_REFERENCE) {
        if (!p->m_pOuter)
            return nullptr;
        ref = static_cast<uint32_t>(p->GetItem(ref));
        p = p->m_pOuter;
    }
    // Tested only after following references, because the last one names the actual element. It
    // also keeps a word slot, whose arrays vector is empty, from being indexed below.
    if (!HoldsArrays(KIRefKind(ref)))
        return nullptr;
    const Slot* slot = p->FindSlot(ref);
    return slot ? slot->arrays[KIRefIndex(ref)].get() : nullptr;
}

int32_t CDataObject::GetValue(uint32_t ref) const
{
    const CDataObject* p = this;
    while (ref & KI_REF_REFERENCE) {
        if (!p->m_pOuter)
            return 0;
        ref = static_cast<uint32_t>(p->GetItem(ref));
        p = p->m_pOuter;
    }
    // Unlike GetArray, this hands the array reference back unchanged, without checking that the
    // element exists.
    if (ref & KI_REF_ARRAY)
        return static_cast<int32_t>(ref);
    return p->GetItem(ref);
}

void CDataObject::SetValue(uint32_t ref, int32_t value)
{
    const uint32_t table = KIRefTable(ref);
    if (table >= static_cast<uint32_t>(KI_TABLES))
        return;
    Slot& slot = m_Slots[KISlotNumber(KIRefKind(ref), table)];
    if (slot.count < 0 || KIRefIndex(ref) >= static_cast<uint32_t>(slot.count)) {
        Logger().Error("%s\n", kKIIndexOverflow);
        return;
    }
    const uint32_t kind = KIRefKind(ref);
    // With bit 1 clear the slot holds values or references, both kept as raw words. Nothing is
    // followed here: a store to a reference slot replaces the reference itself.
    if (!(kind & 2u)) {
        slot.words[KIRefIndex(ref)] = value;
    } else if (kind & 1u) {
        Logger().Error("sorry! es darf kein ArrayPointer \xFC" "ber den Stack laufen\n");
    } else {
        Logger().Error("CDataObject::SetValueDirekt - error! array darf kein wert zugewiesen bekommen %X\n", ref);
    }
}

void CDataObject::Assign(uint32_t ref, int32_t value)
{
    CDataObject* p = this;
    for (;;) {
        const uint32_t kind = KIRefKind(ref);
        // Must come before the test of bit 0, which is set in this case too; otherwise the
        // reference would be followed instead of refused.
        if ((kind & 3u) == 3u) {
            Logger().Error("sorry, es ist nicht erlaubt eine Referenz eine Arrays \xFC" "ber den Stack zu poppen!\n");
            return;
        }
        if (kind & 1u) {
            if (!p->m_pOuter)
                return;
            ref = static_cast<uint32_t>(p->GetItem(ref));
            p = p->m_pOuter;
            continue;
        }
        if (kind & 2u) {
            // The array named by ref is the one read, and the popped value names the one written.
            // Both are looked up in p, the object reached after following references; if either is
            // missing, nothing is copied.
            CKIMemoryMap* source = p->FindArray(ref);
            CKIMemoryMap* target = p->FindArray(static_cast<uint32_t>(value));
            if (source && target)
                source->CopyInto(*target);
            return;
        }
        p->SetValue(ref, value);
        return;
    }
}

void CDataObject::CreateSlot(uint32_t kind, uint32_t table, int32_t count)
{
    if (kind >= static_cast<uint32_t>(KI_KINDS) || table >= static_cast<uint32_t>(KI_TABLES) || count <= 0)
        return;
    // Creating a slot again drops its old contents. For an array kind with count 3, the words are
    // removed again and three separate new arrays take their place.
    Slot& slot = m_Slots[KISlotNumber(kind, table)];
    slot.count = count;
    slot.words.assign(static_cast<size_t>(count), 0);
    slot.arrays.clear();
    if (HoldsArrays(kind)) {
        slot.words.clear();
        slot.arrays.resize(static_cast<size_t>(count));
        for (auto& array : slot.arrays)
            array = std::make_unique<CKIMemoryMap>();
    }
}

int32_t CDataObject::GetCount(uint32_t kind, uint32_t table) const
{
    if (kind >= static_cast<uint32_t>(KI_KINDS) || table >= static_cast<uint32_t>(KI_TABLES))
        return -1;
    return m_Slots[KISlotNumber(kind, table)].count;
}

bool CDataObject::LoadVariables(CBinaryReader& chunk)
{
    const uint32_t n = chunk.UInt32();
    // An index is 16 bits wide: more elements could never be addressed.
    if (!chunk.Ok() || !chunk.HasRecords(n, 8))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t ref = chunk.UInt32();
        const int32_t count = chunk.Int32();
        if (count <= 0 || KIRefTable(ref) >= static_cast<uint32_t>(KI_TABLES))
            continue;
        // 0x10000 itself is allowed: 65536 elements have the indices 0 to 65535. Slots created by
        // earlier records stay when this fails.
        if (count > 0x10000)
            return false;
        CreateSlot(KIRefKind(ref), KIRefTable(ref), count);
    }
    return chunk.Ok();
}

bool CDataObject::LoadConstants(CBinaryReader& chunk)
{
    const uint32_t n = chunk.UInt32();
    if (!chunk.Ok() || !chunk.HasRecords(n, 8))
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t ref = chunk.UInt32();
        const int32_t value = chunk.Int32();
        // A store that SetValue refuses does not fail the load.
        SetValue(ref, value);
    }
    return true;
}

void CDataObject::Clear()
{
    for (Slot& slot : m_Slots)
        slot = Slot{};
}

void CDataObject::CopyFrom(const CDataObject& other)
{
    for (size_t i = 0; i < m_Slots.size(); ++i) {
        const Slot& from = other.m_Slots[i];
        Slot& to = m_Slots[i];
        to.count = from.count;
        to.words = from.words;
        to.arrays.clear();
        to.arrays.reserve(from.arrays.size());
        // Null entries are copied as null so that later elements keep their index.
        for (const auto& array : from.arrays)
            to.arrays.push_back(array ? array->Clone() : nullptr);
    }
    m_pOuter = nullptr;
}

bool CDataObject::Serialize(CTextArchive& archive)
{
    char name[48];
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(KI_KINDS); ++kind) {
        for (uint32_t table = 0; table < static_cast<uint32_t>(KI_TABLES); ++table) {
            Slot& slot = m_Slots[KISlotNumber(kind, table)];
            if (slot.count < 0)
                continue;
            // Kinds with both low bits set also come here, but have no arrays, so nothing is
            // written for them. SetValue refuses stores to them, so their words stay 0.
            if (kind & 2u) {
                for (size_t i = 0; i < slot.arrays.size(); ++i) {
                    if (!slot.arrays[i])
                        continue;
                    // Kind 2, table 3, element 7 becomes "Data020307"; a word slot has no element
                    // part, as in "Data0003".
                    std::snprintf(name, sizeof name, "Data%02u%02u%02zu", kind, table, i);
                    archive.MemberObject(name, *slot.arrays[i], -1);
                }
                continue;
            }
            std::snprintf(name, sizeof name, "Data%02u%02u", kind, table);
            // On load a saved size other than the template's keeps the template values.
            archive.MemberIntArray(name, slot.words.data(), slot.count, -1);
        }
    }
    return true;
}
