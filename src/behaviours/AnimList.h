#pragma once
// Animation numbers of one action, given by the object type as one blank-separated text;
// behaviours pick one by index (often a random one).
#include "core/Serializable.h"

#include <cstdint>
#include <string>
#include <vector>

class CAnimList : public CSerializable {
public:
    // Replaces the list by the numbers of text; an empty or all-blank text keeps it.
    void Parse(const std::string& text);
    // Number i, 0 outside the list.
    int32_t Get(int32_t i) const;
    // Number n modulo the count (n >= 0); 0 for an empty list.
    int32_t GetWrapped(int32_t n) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Anims.size()); }

    // "m_AnimsCount", then "m_Anims" as a fixed array of that many numbers.
    bool Serialize(CTextArchive& archive) override;

private:
    std::vector<int32_t> m_Anims;
};
