#pragma once
// Stand-ins for a walker's attack and shooting behaviours in the walking tests: the attack
// behaviour answers its range, shoot tolerance and whether its current and its last target were
// chosen automatically; the shooter flies a straight test shot at one height from wherever its
// owner stands.
#include "WalkingTestWorld.h"
#include "behaviours/Property.h"
#include "world/ShotFlight.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace walk_test {

class CTestAttack : public CProperty {
public:
    using CProperty::CProperty;
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        switch (msg.Id()) {
        case PMSG_ATTACK_GETFIGHTRANGE:
            msg.SetParam(0, minimum);
            msg.SetParam(1, maximum);
            return 1;
        case PMSG_ATTACK_GETSHOOTTOLERANCE:
            return toleranceDegrees;
        case PMSG_ATTACK_ISAUTOMATICTARGET:
            return automatic ? 1 : 0;
        case PMSG_ATTACK_WASAUTOMATICTARGET:
            return wasAutomatic ? 1 : 0;
        default:
            return 0;
        }
    }
    Fixed minimum = 0;
    Fixed maximum = 0;
    int32_t toleranceDegrees = 0;
    bool automatic = false;     // the current target
    bool wasAutomatic = false;  // the last one: its walker keeps its home and goes back there
};

class CStraightShot : public IShotFlight {
public:
    CStraightShot(const CPoint2D& from, const CPoint2D& to, Fixed height) : m_From(from), m_To(to), m_Height(height) {}
    // A tenth of a second per cell, so the samples fall about one a cell.
    Fixed GetFlightTime() const override { return PointDistance(m_From, m_To) / 10; }
    CPoint3D GetPosition(int32_t ms) const override
    {
        const int64_t total = std::max<int64_t>(1, static_cast<int64_t>(GetFlightTime()) * 1000 / 4096);
        const auto along = [&](Fixed a, Fixed b) {
            return static_cast<Fixed>(a + (static_cast<int64_t>(b) - a) * std::min<int64_t>(ms, total) / total);
        };
        return CPoint3D(CPoint2D(along(m_From.m_x, m_To.m_x), along(m_From.m_z, m_To.m_z)), m_Height);
    }

private:
    CPoint2D m_From, m_To;
    Fixed m_Height;
};

class CTestShooter : public CProperty, public IShotSource {
public:
    using CProperty::CProperty;
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    std::unique_ptr<IShotFlight> MakeShotFlight(HID target) override
    {
        CHandle* aim = GetHandle()->GetHandleManager()->GetHandle(target, false);
        if (!aim || refuses)
            return nullptr;
        ++shots;
        shotFrom = CPoint2D(GetHandle()->GetPos());
        return std::make_unique<CStraightShot>(shotFrom, CPoint2D(aim->GetPos()), height);
    }
    Fixed height = 2 * 4096;
    bool refuses = false;
    int32_t shots = 0;
    CPoint2D shotFrom;
};

// Puts a behaviour of type T into slot id of handle and switches it on.
template <class T> T* Install(CHandle* handle, int32_t id)
{
    auto property = std::make_unique<T>(handle);
    T* raw = property.get();
    handle->SetProperty(id, std::move(property));
    if (!handle->GetEnabledProperties().Contains(id)) {
        raw->StoreEnabled(false);
        raw->SetEnabled(true);
        handle->ApplyPropertyRequests();
    }
    return raw;
}

} // namespace walk_test
