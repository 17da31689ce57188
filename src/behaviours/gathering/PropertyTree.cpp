#include "behaviours/gathering/PropertyTree.h"

#include "objects/Handle.h"

namespace {
constexpr uint32_t kTreeShowStatus = 3;
} // namespace

bool CPropertyTree::Init(const CValueArray* values, int32_t, bool)
{
    // TODO: the tree's values, its cell in the blocking maps and its wood.
    m_Handle->SetShowStatus(kTreeShowStatus);
    return InitFromValues(values);
}
