#include "behaviours/locomotion/PropertyStand.h"

#include "core/ValueArray.h"
#include "objects/Handle.h"

namespace {
// Type value of the stand behaviour's match bits; bit 0x02 (code 0x0202) keeps the unit hidden.
constexpr uint32_t kStandMatchValue = 30003;
constexpr int32_t kStandHiddenBits = 0x0200;
constexpr uint32_t kStandShowStatus = 3;
} // namespace

bool CPropertyStand::Init(const CValueArray* values, int32_t, bool)
{
    // TODO: the stand list, the height on water and the first stand animation.
    if (!(values && (values->GetInt(kStandMatchValue) & kStandHiddenBits)))
        m_Handle->AddShowStatus(kStandShowStatus);
    return InitFromValues(values);
}
