#include "behaviours/gathering/PropertyResource.h"

#include "core/ValueArray.h"
#include "objects/Handle.h"

namespace {
// Type value of the deposit's match bits; bit 0x04 (code 0x0406) shows the object.
constexpr uint32_t kResourceMatchValue = 70002;
constexpr int32_t kResourceShownBits = 0x0400;
constexpr uint32_t kResourceShowStatus = 3;
} // namespace

bool CPropertyResource::Init(const CValueArray* values, int32_t, bool)
{
    // TODO: the deposit kinds (gold, field), their building-grid cells and amounts.
    if (values && (values->GetInt(kResourceMatchValue) & kResourceShownBits))
        m_Handle->SetShowStatus(kResourceShowStatus);
    return InitFromValues(values);
}
