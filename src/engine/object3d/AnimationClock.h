#pragma once
// The playing animation of one 3D object and its clock: which slot plays, where along it the
// object is (elapsed ms and the tick they map to), how fast, and the animation it fades from
// while a cross-fade runs. Times are animation time in ms (GetAnimationTime).
#include <cstdint>

class AnimationResource;
class CModel;

// Cross-fade length in ms.
extern int32_t g_nAnimationBlendTime;

class CAnimationClock {
public:
    // Scaled tick of an animation after `elapsed` ms; a looping animation wraps elapsed.
    static int32_t ComputeTick(const AnimationResource* resource, float scale, int32_t duration, int32_t& elapsed);

    int32_t Animation() const { return m_nAnimation; }
    int32_t AnimationId() const { return m_nAnimationId; }
    int32_t Tick() const { return m_nTick; }
    int32_t StartTime() const { return m_nStartTime; }
    int32_t Duration() const { return m_nDuration; }
    float TimeScale() const { return m_fTimeScale; }
    int32_t Elapsed() const { return m_nElapsed; }
    float Speed() const { return m_fSpeed; }
    int32_t LastTime() const { return m_nLastTime; }
    int32_t BlendStart() const { return m_nBlendStart; }
    int32_t PrevAnimation() const { return m_nPrevAnimation; }
    int32_t PrevTick() const { return m_nPrevTick; }
    float PrevTimeScale() const { return m_fPrevTimeScale; }
    int32_t PrevElapsed() const { return m_nPrevElapsed; }
    bool IsAnimating() const { return m_bAnimating; }
    bool IsFrozen() const { return m_bFrozen; }

    void SetSpeed(float speed) { m_fSpeed = speed; }
    void SetTimeScale(float scale) { m_fTimeScale = scale; }
    void SetFrozen(bool frozen) { m_bFrozen = frozen; }
    void SetAnimating(bool animating) { m_bAnimating = animating; }
    void SetTick(int32_t tick) { m_nTick = tick; }
    void SetStartTime(int32_t time) { m_nStartTime = time; }
    void SetAnimation(int32_t index, int32_t id);
    void ClearBlendStart() { m_nBlendStart = 0; }

    // Nothing plays and nothing fades.
    void Stop();
    // The slot set by SetAnimation starts: `elapsed` ms are already behind it.
    void Restart(int32_t startTime, int32_t duration, int32_t elapsed, uint32_t now);
    // A new fade may not start while one still runs.
    bool IsFadeStarting(uint32_t now) const;
    // Before `index` starts: the playing animation becomes the one faded from. False (and no
    // fade) when nothing plays or `index` already does.
    bool KeepAsPrevious(int32_t index, uint32_t now);

    // Moves the clock of the playing animation to `now`; a one-shot animation freezes at its end.
    void Advance(uint32_t now, const CModel& model);
    void SetLastTime(uint32_t now) { m_nLastTime = int32_t(now); }

    bool IsBlending(uint32_t now) const;
    // Cross-fade weight of the current animation at `now`; 1 when no fade runs.
    float GetBlendWeight(uint32_t now) const;

private:
    int32_t m_nAnimation = -1;
    int32_t m_nAnimationId = -1;
    int32_t m_nTick = 0;
    int32_t m_nStartTime = 0;
    int32_t m_nDuration = 0;
    float m_fTimeScale = 1.0f;
    int32_t m_nElapsed = 0;
    float m_fSpeed = 128.0f;
    int32_t m_nLastTime = 0;
    int32_t m_nBlendStart = 0;
    int32_t m_nPrevAnimation = -1;
    int32_t m_nPrevTick = 0;
    int32_t m_nPrevStartTime = 0;
    int32_t m_nPrevDuration = 0;
    float m_fPrevTimeScale = 1.0f;
    int32_t m_nPrevElapsed = 0;
    bool m_bAnimating = false;
    bool m_bFrozen = false;
};
