#pragma once
// A white full-screen overlay that flashes for five seconds: a fixed list of timed fades
// between opaque and clear. The running game draws it after the world and starts it on
// request of a console command.
#include <cstdint>
#include <deque>

class CRenderDevice;

class CScreenFade {
public:
    // False (and nothing changes) while the sequence runs.
    bool Start(uint32_t now);
    // Runs the steps up to now; false when the sequence is not (or no longer) running.
    bool Advance(uint32_t now);
    // Advance, then the overlay when still running.
    void Render(CRenderDevice& device, uint32_t now);
    // Advance and draw at the animation clock.
    void Render(CRenderDevice& device);

    bool IsActive() const { return m_Active; }
    // 0 = fully opaque, 255 = invisible.
    float GetTransparency() const { return m_Transparency; }
    // The overlay's colour: white with alpha 255 - transparency.
    uint32_t GetColour() const { return (~uint32_t(int32_t(m_Transparency)) << 24) | 0xFFFFFFu; }

private:
    bool m_Active = false;
    uint32_t m_LastTime = 0;
    int32_t m_StepRemaining = 0;
    float m_Rate = 0.0f;
    std::deque<int32_t> m_Steps;
    float m_Transparency = 0.0f;
};
