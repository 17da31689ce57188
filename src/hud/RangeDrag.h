#pragma once
// The facing a pending target order drags, as the range circles take it.
#include "input/CommandController.h"
#include "render/world/RangeCircles.h"

#include <optional>

inline std::optional<RangeFacing> DraggedFacing(const TargetOrder& order)
{
    if (!(order.m_Flags & TargetOrder::TARGET_DIRECTION))
        return std::nullopt;
    return RangeFacing{order.m_Facing, order.m_WorldX, order.m_WorldY, order.m_WorldZ};
}

// The object's range as the pending order shows it.
inline void DrawRangeFor(CRangeCircles& circles, CRenderDevice& device, const TargetOrder& order, CHandle* handle)
{
    const std::optional<RangeFacing> dragged = DraggedFacing(order);
    circles.Draw(device, handle, dragged ? &*dragged : nullptr);
}
