#pragma once
// CDataObject: the variables, constants and arrays of one AI module, in 160 typed slots
// (16 kinds x 10 tables) addressed by packed references (KILimits.h).
//
// A slot of a plain or reference kind holds 32-bit words. A slot of the array kind holds owned
// script arrays; where a script would see an array "object", it sees the packed reference
// naming that array element (an array handle), never an address: the handle names itself, so
// reading it as a slot gives it back, and a handle that names no array finds nothing.
// References resolve into the outer data object, which module instances never have, so they
// read 0 and assign nothing.
#include "ai/KIMemoryMap.h"
#include "core/Serializable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class CBinaryReader;

class CDataObject : public CSerializable {
public:
    CDataObject() = default;
    CDataObject(const CDataObject&) = delete;
    CDataObject& operator=(const CDataObject&) = delete;

    // The raw element: a value, a reference, or an array's handle; 0 when there is none.
    int32_t GetItem(uint32_t ref) const;
    // Follows references; the value of a plain variable or an array's handle.
    int32_t GetArray(uint32_t ref) const;
    // The script array an array handle (or a reference to one) names; null when none.
    CKIMemoryMap* FindArray(uint32_t ref) const;
    // KIOP_PUSH_VAR: a plain variable's value, an array variable's own reference.
    int32_t GetValue(uint32_t ref) const;
    // KIOP_POP_DIRECT and constants: stores into the slot itself (refusals are logged).
    void SetValue(uint32_t ref, int32_t value);
    // KIOP_POP_VAR: follows references; an array target copies its entries into the array
    // whose handle was popped.
    void Assign(uint32_t ref, int32_t value);

    // The VARIABLE and CONSTDAT chunks; false when a count is impossible for the chunk.
    bool LoadVariables(CBinaryReader& chunk);
    bool LoadConstants(CBinaryReader& chunk);
    // Creates slot (kind, table) with count zero elements (arrays for the array kind).
    void CreateSlot(uint32_t kind, uint32_t table, int32_t count);
    // Element count of a slot, -1 when absent.
    int32_t GetCount(uint32_t kind, uint32_t table) const;
    void Clear();
    // A copy of every slot: values copied, arrays cloned.
    void CopyFrom(const CDataObject& other);

    bool Serialize(CTextArchive& archive) override;

private:
    struct Slot {
        int32_t count = -1;
        std::vector<int32_t> words;
        std::vector<std::unique_ptr<CKIMemoryMap>> arrays;
    };
    static bool HoldsArrays(uint32_t kind) { return (kind & 3u) == 2u; }
    const Slot* FindSlot(uint32_t ref) const;

    CDataObject* m_pOuter = nullptr;
    std::array<Slot, 160> m_Slots;
};

// A polymorphic holder of one int (debugger breakpoints).
class CIntItem {
public:
    explicit CIntItem(int32_t value) : m_Value(value) {}
    virtual ~CIntItem() = default;
    int32_t Get() const { return m_Value; }

private:
    int32_t m_Value;
};
