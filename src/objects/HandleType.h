#pragma once
// An object type: which behaviours an object of this GUID has, in which variants (chosen by
// the owner's upgrade bits), with which values. Read from the type catalogue file.
#include "core/ValueArray.h"
#include "objects/HID.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HandleTypeEntry {
    int32_t propertyId = 0;
    // Upgrade bits under which this variant applies; all bits when the file names none.
    uint32_t mask = 0xFFFFFFFFu;
    std::unique_ptr<CValueArray> values;
};

// Own value 100 of a type: its flags word (list choice at creation, the object's match bits).
inline constexpr int32_t TYPE_VALUE_FLAGS = 100;
inline constexpr int32_t TYPE_FLAG_TREE = 0x100;
inline constexpr int32_t TYPE_FLAG_RESOURCE = 0x200;
inline constexpr int32_t TYPE_FLAG_NEUTRAL = 0x400;

class CHandleType {
public:
    explicit CHandleType(GUID guid) : m_GUID(guid) {}
    virtual ~CHandleType() = default;
    CHandleType(const CHandleType&) = delete;
    CHandleType& operator=(const CHandleType&) = delete;

    GUID GetGUID() const { return m_GUID; }
    const std::string& GetName() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }

    // Appends a variant; returns its value array (owned by the type).
    CValueArray* AddProperty(int32_t propertyId, uint32_t mask, std::unique_ptr<CValueArray> values);
    // The first variant of the id, in file order, whose mask shares a bit with mask.
    const HandleTypeEntry* FindProperty(int32_t propertyId, uint32_t mask) const;
    // Own value, -1 when absent.
    int32_t GetValue(uint32_t id) const;
    CValueArray& GetOwnValues() { return m_Values; }
    const std::vector<HandleTypeEntry>& GetEntries() const { return m_Entries; }

private:
    GUID m_GUID;
    std::string m_Name;
    std::vector<HandleTypeEntry> m_Entries;
    CValueArray m_Values;
};
