// CHandle: the object tick, the frame step and the camera shake.
#include "behaviours/Property.h"
#include "core/WorldCellSizes.h"
#include "engine/maths/MathsUtil.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/ObjectEffects.h"
#include "objects/PropertyIds.h"
#include "world/TerrainHeights.h"

#include <algorithm>

namespace {
constexpr int32_t kTickTriggerFlagSpecialTimeOver = 3;
constexpr int32_t kTickOrderAnimStep = 100;
constexpr uint32_t kTickLinkBits = STATUS_ISMOUNTED | STATUS_CARRIING | STATUS_ISMOUNTEDONBOAT;
// Show-status bit of an object with linked effects.
constexpr uint32_t kShowLinkedEffects = 8;
// A linked effect's time -1 never runs out.
constexpr int32_t kEffectUnlimited = -1;

// Frame step: behaviours that decide how the drawn matrix follows the ground.
constexpr int32_t kTickMultiPartProperty = 51;
constexpr int32_t kTickSiegeEngineProperty = 46;
constexpr int32_t kWalkSlopeMatch = 0x100000 | PROPERTY_WALKING;
constexpr int32_t kWalkAlignMatch = 0x200000 | PROPERTY_WALKING;
constexpr int32_t kSiegeUprightMatch = 0x2000000 | kTickSiegeEngineProperty;

// Camera shake: the offset falls with the whole-cell distance from the camera eye.
constexpr int32_t kShakeMaxDistance = 100;
constexpr float kShakeRandScale = 0.000030518509f; // 1 / 32767
} // namespace

void CHandle::PrefetchRecordForTick(const TickLines& tick)
{
    // The lines the tick reads first: the record's head, the values' flags, the behaviour
    // table's copy of the list. (Asking for all the tick reads is slower: the requests crowd
    // the memory's queue.)
    const auto lines = [](const void* start, size_t count) {
        for (size_t line = 0; line < count; ++line)
            __builtin_prefetch(static_cast<const char*>(start) + 64 * line);
    };
    lines(tick.record, 4);
    lines(tick.values, 1);
    lines(tick.properties, 2);
}

bool CHandle::DoGameTick(int32_t ms)
{
    if (HasStatus(STATUS_QUARTERED) && !HasStatus(STATUS_DIED) && m_HandleManager &&
        !m_HandleManager->GetHandle(m_QuarterParent, false))
        m_HandleManager->KillHandle(m_HID);
    if (m_OrderAnimCount < 1) {
        // The path-search bit is cleared only after the test, so an object whose search ended
        // in the last step starts its next deferred command one tick later.
        const bool deferred = m_MessageQueue.IsEmpty() && !m_MsgQueue.empty();
        if (deferred && WaitsForNothing())
            RunMsgQueue();
        m_Status &= ~STATUS_PATHSEARCH_ENDED;
        if (!deferred)
            RunMessageQueue();
    }
    if (m_BlinkTime > 0)
        m_BlinkTime = std::max(0, m_BlinkTime - ms);

    if (m_OrderAnimCount > 0) {
        m_OrderAnimCount = std::max(0, m_OrderAnimCount - kTickOrderAnimStep);
        if (m_OrderAnimCount < kTickOrderAnimStep)
            SetStatus(STATUS_DONTCHANGEANIM, false);
    } else if (m_SpecialTimeCounter > 0) {
        m_SpecialTimeCounter -= ms;
        if (m_SpecialTimeCounter <= 0) {
            m_SpecialTimeCounter = 0;
            SetStatus(STATUS_DONTCHANGEANIM, false);
            if (m_HandleManager)
                m_HandleManager->Players().SetTriggerFlag(m_HID, kTickTriggerFlagSpecialTimeOver);
        }
    } else if (m_SpecialTimeCounter == 0) {
        const CHandleManagerTick::TickTrace* trace = m_HandleManager ? &m_HandleManager->Tick().GetTickTrace() : nullptr;
        // Asked once: a behaviour's tick cannot set or clear the trace.
        if (trace && !*trace)
            trace = nullptr;
        // Walking first, the rest in the order they were switched on. The walking tick is not
        // timed: no profiler reads such a total, and two clock reads a walker cost more than
        // many a behaviour's tick.
        CProperty* walking = GetProperty(PROPERTY_WALKING);
        if (walking && walking->IsEnabled()) {
            if (trace)
                (*trace)(m_HID, PROPERTY_WALKING);
            walking->DoGameTick(ms);
        }
        // The active list (the table's copy of it): a behaviour's tick may only ask for
        // switches, and they wait for the request pass below, so it cannot change under the loop.
        m_Properties.ForEachEnabled(PROPERTY_WALKING, [&](int32_t id, CProperty* p) {
            if (!p)
                return;
            if (trace)
                (*trace)(m_HID, id);
            p->DoGameTick(ms);
        });
        if (m_Properties.HasRequests())
            ApplyPropertyRequests();
    }
    StartRequestedAnimation();
    UpdateCollapseDust();
    UpdateTempUpgrades();
    m_HandleValues.ApplyCurAdd(ms);
    DoFireTick();
    DoCameraShake();
    if (HasStatus(STATUS_QUARTERED) && m_HandleManager)
        if (const CHandle* building = m_HandleManager->GetHandle(m_QuarterParent, false))
            SetPosition(building->m_Pos, true, false);
    // A run-out effect stops; its id stays taken, at -1, so that it is stopped once.
    IObjectEffects* effects = GetObjectEffects();
    for (auto& [id, remaining] : m_LinkedEffects) {
        if (remaining < 0)
            continue;
        remaining -= ms;
        if (remaining < 1) {
            remaining = kEffectUnlimited;
            if (effects)
                effects->StopLinkedEffect(m_HID, id);
        }
    }
    if (m_LinkedEffects.empty())
        m_ShowStatus &= ~kShowLinkedEffects;
    if (m_LastAttackerHID != HID_INVALID && m_NumTicksSinceLastAttack < INT32_MAX)
        ++m_NumTicksSinceLastAttack;
    if (HasStatus(kTickLinkBits) && !GetLinkedHandle())
        m_Status &= ~kTickLinkBits;
    return true;
}

void CHandle::UpdateCollapseDust()
{
    // Current hit points above 0 need a maximum above 0: the usual case asks one value.
    if (HasStatus(STATUS_DIED) || m_HandleValues.GetCurrent(VALUE_HITPOINTS) > 0 ||
        m_HandleValues.GetMax(VALUE_HITPOINTS) == 0)
        return;
    // The hit points ran out: a building collapses, anything else dies.
    if (HasProperty(PROPERTY_BUILDING, false))
        SendMessage(CMessageBlock(PMSG_BUILDING_DESTROY, {}));
    else
        SendMessage(CMessageBlock(PMSG_DIE, {}));
    // Presentation only: a headless game has no effects and nothing changes.
    if (IObjectEffects* effects = GetObjectEffects())
        effects->StartCollapseDust(m_HID);
}

void CHandle::StartRequestedAnimation()
{
    // The request is handed on whether or not anything is drawn: the saved state must not
    // depend on the display's answer.
    m_lastAnimNr = m_newAnimNr;
    ShowRequestedAnimation();
}

void CHandle::ShowRequestedAnimation()
{
    if (m_ShownAnimNr == m_newAnimNr || !m_RenderHandle)
        return;
    const CGameEngine* engine = GetGameEngine();
    if (engine && !engine->AreAnimationsShown())
        return;
    const int32_t result =
        m_RenderHandle->StartAnimation(m_newAnimNr, m_newAnimSpeed, m_NewAnimFlag || m_BlendingEnabled, m_NewAnimTimeIndex);
    // -1: nothing to start; 0: not started yet, asked again next tick.
    if (result == 0)
        return;
    if (result != -1)
        m_NewAnimFlag = false;
    m_ShownAnimNr = m_newAnimNr;
}

bool CHandle::FrameTick(int32_t ms)
{
    // A request made outside a step (a new object's first animation) is shown before the
    // first step hands it on.
    ShowRequestedAnimation();
    for (int32_t id : GetEnabledProperties())
        if (CProperty* p = GetProperty(id))
            p->DoFrameTick(ms);
    if (HasStatus(STATUS_ISCREW))
        return true;

    CHandle* partner = GetLinkedHandle();
    const bool rebuild = !(partner && partner->CheckMatchBits(kWalkAlignMatch));
    const CGameEngine* engine = GetGameEngine();
    const ITerrainGround* terrain = engine ? engine->GetTerrainGround() : nullptr;
    const bool followsGround = HasProperty(PROPERTY_WALKING, true) || HasProperty(kTickMultiPartProperty, true);
    if (followsGround && terrain && CheckMatchBits(kWalkSlopeMatch) && !CheckMatchBits(kSiegeUprightMatch)) {
        // The tilt is shown only: the simulation's rotations stay as the step set them.
        const Vector3& at = m_Shown.position;
        terrain->GetGroundTilt(at.x, at.y, at.z, m_Shown.xRot, m_Shown.zRot);
        if (rebuild)
            UpdateWorldMatrix();
    } else if (followsGround && terrain &&
               (CheckMatchBits(kWalkAlignMatch) || HasProperty(kTickMultiPartProperty, true))) {
        const Vector3& at = m_Shown.position;
        terrain->AlignToGround(at.x, at.y, at.z, m_Shown.yRot, m_WorldMatrix);
        if (HasStatus(STATUS_CARRIING) && partner)
            partner->m_WorldMatrix = m_WorldMatrix;
    } else if (rebuild) {
        UpdateWorldMatrix();
    }
    // Rider and mount are drawn as one; the step keeps their simulation placements together.
    const auto copyPlacement = [](CHandle& to, const CHandle& from) {
        to.m_Shown = from.m_Shown;
        to.m_WorldMatrix = from.m_WorldMatrix;
    };
    if (partner && HasStatus(STATUS_CARRIING))
        copyPlacement(*partner, *this);
    if (partner && HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
        copyPlacement(*this, *partner);
    if (HasProperty(kTickSiegeEngineProperty, true))
        SendMessage(CMessageBlock(PMSG_SIEGEENGINE_PLACE_UNITS, {}));
    if (m_RenderHandle) {
        // The stage is chosen from where the object stood last frame; the matrix then carries
        // this frame's ground alignment, which the branches above set only on the object.
        m_RenderHandle->UpdateLevelOfDetail();
        m_RenderHandle->SetWorldMatrix(m_WorldMatrix);
    }
    return true;
}

void CHandle::StartCameraShake(int32_t durationMs, int32_t strength, int32_t intervalTicks)
{
    m_Shake.time = durationMs;
    m_Shake.strength = strength;
    m_Shake.interval = intervalTicks;
    m_ShakeCounter = 0;
    m_ShakeOffset = Vector3();
}

void CHandle::DoCameraShake()
{
    if (m_Shake.time < 1)
        return;
    m_Shake.time -= kTickOrderAnimStep;
    ++m_ShakeCounter;
    CGameEngine* engine = GetGameEngine();
    IGameCamera* camera = engine ? engine->GetCamera() : nullptr;
    if (m_ShakeCounter > m_Shake.interval) {
        m_ShakeCounter = 0;
        if (camera) {
            const Vector3 eye = camera->GetEye();
            CPoint3D eyeCells;
            eyeCells.m_x = FloatToFixed(eye.x / static_cast<float>(GetWorldCellSizes().x));
            eyeCells.m_z = FloatToFixed(eye.z / static_cast<float>(GetWorldCellSizes().z));
            const int32_t k = std::min(FixedToInt(GetDistanceToPos(eyeCells)), kShakeMaxDistance);
            const float f = static_cast<float>(kShakeMaxDistance - k) * static_cast<float>(m_Shake.strength) * 0.01f;
            // A purely visual effect: the effects' generator, never the game's.
            Vector3 offset(static_cast<float>(EffectRand()) * f * kShakeRandScale,
                           static_cast<float>(EffectRand()) * f * kShakeRandScale,
                           static_cast<float>(EffectRand()) * f * kShakeRandScale);
            Vector3 delta = offset;
            delta -= m_ShakeOffset;
            Vector3 newEye = eye;
            newEye += delta;
            Vector3 newAt = camera->GetLookAt();
            newAt += delta;
            camera->SetEye(newEye);
            camera->SetLookAt(newAt);
            m_ShakeOffset = offset;
        }
    }
    if (m_Shake.time <= 0 && camera) {
        Vector3 at = camera->GetLookAt();
        at -= m_ShakeOffset;
        camera->SetLookAt(at);
    }
}
