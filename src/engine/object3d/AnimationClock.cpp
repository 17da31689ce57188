/*
 * Maps elapsed time to a tick position for the playing animation and for the one it fades from.
 * KeepAsPrevious saves the old state before SetAnimation and Restart overwrite it; Advance then
 * moves both along until the fade time has passed. A blend start of 0 stands for no fade.
 */
#include "engine/object3d/AnimationClock.h"

#include <algorithm>
#include <cmath>

#include "engine/maths/MathsUtil.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"

int32_t g_nAnimationBlendTime = 200;


int32_t CAnimationClock::ComputeTick(const AnimationResource* resource, float scale, int32_t duration, int32_t& elapsed)
{
    if (!resource)
        return 0;
    const float end = scale * float(resource->GetLength());
    // The product is formed in 64 bits so that it cannot overflow before scaling.
    const int32_t offset = RoundToInt(scale * float(int64_t(resource->m_StartFrame) * int64_t(resource->m_TicksPerFrame)));
    const int32_t endTick = int32_t(end);
    if (!resource->m_Loop && elapsed >= duration)
        return endTick;
    // The wrapped value goes back to the caller through the reference. With end 1000, duration
    // 2000 and elapsed 2500, elapsed becomes 500 and along 250; an offset of 800 then gives 1050 %
    // 1000 = 50.
    if (resource->m_Loop && elapsed >= duration)
        elapsed = duration > 0 ? elapsed % duration : 0;
    // A zero duration or length has no position to move through.
    if (endTick <= 0)
        return 0;
    const int32_t along = duration > 0 ? RoundToInt(end / float(duration) * float(elapsed)) : 0;
    const int32_t tick = (along + offset) % endTick;
    // A negative remainder is shifted back into the range from 0 to endTick - 1.
    return tick < 0 ? tick + endTick : tick;
}

void CAnimationClock::SetAnimation(int32_t index, int32_t id)
{
    m_nAnimation = index;
    m_nAnimationId = id;
}

void CAnimationClock::Stop()
{
    m_bAnimating = false;
    m_nStartTime = 0;
    m_nAnimation = -1;
    m_nAnimationId = -1;
    m_nPrevAnimation = -1;
}

void CAnimationClock::Restart(int32_t startTime, int32_t duration, int32_t elapsed, uint32_t now)
{
    m_bAnimating = true;
    m_nStartTime = startTime;
    m_nDuration = duration;
    m_nTick = 0;
    m_nElapsed = elapsed;
    m_nLastTime = int32_t(now);
}

bool CAnimationClock::IsFadeStarting(uint32_t now) const
{
    return m_nBlendStart != 0 && int32_t(now - uint32_t(m_nBlendStart)) < g_nAnimationBlendTime;
}

bool CAnimationClock::KeepAsPrevious(int32_t index, uint32_t now)
{
    if (m_nAnimation == -1 || m_nAnimation == index) {
        m_nPrevAnimation = -1;
        return false;
    }
    m_nBlendStart = int32_t(now);
    m_nPrevAnimation = m_nAnimation;
    m_nPrevTick = m_nTick;
    m_nPrevStartTime = m_nStartTime;
    m_nPrevDuration = m_nDuration;
    m_fPrevTimeScale = m_fTimeScale;
    m_nPrevElapsed = m_nElapsed;
    return true;
}

void CAnimationClock::Advance(uint32_t now, const CModel& model)
{
    if (!m_bFrozen) {
        if (m_nLastTime == 0)
            m_nLastTime = int32_t(now);
        const AnimationResource* resource = model.GetAnimation(m_nAnimation);
        // Tests the time before this step, so the tick is still computed once more below and rests
        // on the end tick.
        if (resource && !resource->m_Loop && m_nElapsed > m_nDuration)
            m_bFrozen = true;
        const int32_t step = int32_t(now - uint32_t(m_nLastTime));
        if (IsBlending(now)) {
            m_nPrevElapsed = std::max(0, m_nPrevElapsed + step);
            m_nPrevTick = ComputeTick(model.GetAnimation(m_nPrevAnimation), m_fPrevTimeScale, m_nPrevDuration, m_nPrevElapsed);
        } else {
            m_nPrevAnimation = -1;
        }
        m_nElapsed = std::max(0, m_nElapsed + step);
        m_nTick = ComputeTick(model.GetAnimation(m_nAnimation), m_fTimeScale, m_nDuration, m_nElapsed);
    }
    // Updated even while frozen, so unfreezing does not add the paused time as one large step.
    m_nLastTime = int32_t(now);
}

bool CAnimationClock::IsBlending(uint32_t now) const
{
    return m_nBlendStart != 0 && (now - uint32_t(m_nBlendStart)) < uint32_t(g_nAnimationBlendTime);
}

float CAnimationClock::GetBlendWeight(uint32_t now) const
{
    if (!IsBlending(now) || g_nAnimationBlendTime <= 0)
        return 1.0f;
    // With a blend time of 200, 50 ms into the fade gives 0.25.
    return float(now - uint32_t(m_nBlendStart)) / float(g_nAnimationBlendTime);
}
