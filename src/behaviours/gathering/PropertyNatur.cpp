#include "behaviours/gathering/PropertyNatur.h"

#include "objects/Handle.h"

namespace {
constexpr uint32_t kNaturShowStatus = 3;
} // namespace

bool CPropertyNatur::Init(const CValueArray* values, int32_t, bool)
{
    // TODO: the nature object's size and its cells in the blocking maps.
    m_Handle->SetShowStatus(kNaturShowStatus);
    return InitFromValues(values);
}
