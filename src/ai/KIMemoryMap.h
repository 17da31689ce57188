#pragma once
// CKIMemoryMap: a script array, a sparse map from index to value. Only written keys exist;
// reading an absent key creates it with 0, as scripts rely on.
#include "core/OrderedHashMap.h"
#include "core/Serializable.h"

#include <cstdint>
#include <memory>

class CKIMemoryMap : public CSerializable {
public:
    using Map = COrderedHashMap<uint32_t, int32_t>;

    int32_t Get(uint32_t key) { return m_mapMem[key]; }
    void SetAt(uint32_t key, int32_t value) { m_mapMem[key] = value; }
    // Every entry of this array written into other; other's remaining keys stay.
    void CopyInto(CKIMemoryMap& other) const;
    std::unique_ptr<CKIMemoryMap> Clone() const;
    // Removes index and moves every greater key down by one.
    void RemoveIndex(uint32_t index);
    // Puts value at index and shifts the run of consecutive keys from there up by one; the
    // value pushed out of the run's last key is dropped. An empty array stays empty.
    void InsertAt(int32_t value, uint32_t index);
    const Map& Entries() const { return m_mapMem; }
    size_t Size() const { return m_mapMem.size(); }
    bool Serialize(CTextArchive& archive) override;

private:
    Map m_mapMem;
};
