/*
 * Runs a queue of linear fades of a white overlay and draws it over the whole screen. Start fills
 * the queue, Advance uses up the time passed since the last call, and Render advances first and
 * draws only while fades remain. The sign of m_Rate is the direction: positive clears the overlay,
 * negative makes it opaque.
 */
#include "render/effects/ScreenFade.h"

#include "engine/device/RenderDevice.h"
#include "engine/maths/KeyTrack.h"

namespace {
constexpr int32_t kFirstStepMs = 200;
// With the first 200 ms these add up to 5000 ms. That makes nine alternating fades, so the last
// one clears the overlay like the first.
const int32_t kStepsMs[] = {500, 500, 500, 800, 1000, 500, 500, 500};
} // namespace

bool CScreenFade::Start(uint32_t now)
{
    if (m_Active)
        return false;
    m_Steps.assign(std::begin(kStepsMs), std::end(kStepsMs));
    m_StepRemaining = kFirstStepMs;
    m_Rate = 255.0f / float(kFirstStepMs);
    m_Transparency = 0.0f;
    m_LastTime = now;
    m_Active = true;
    return true;
}

bool CScreenFade::Advance(uint32_t now)
{
    if (!m_Active)
        return false;
    // The subtraction is unsigned, so it stays right when the clock wraps past its 32 bits.
    int64_t dt = int64_t(now - m_LastTime);
    m_LastTime = now;
    // One long frame may cross several fades: 450 ms after Start, 200 finish the first and 250 of
    // the next 500 take the transparency from 255 to 127.5.
    while (dt > 0) {
        if (dt < m_StepRemaining) {
            m_StepRemaining -= int32_t(dt);
            m_Transparency += float(dt) * m_Rate;
            break;
        }
        m_Transparency += float(m_StepRemaining) * m_Rate;
        dt -= m_StepRemaining;
        if (m_Steps.empty()) {
            m_Active = false;
            return false;
        }
        const int32_t d = m_Steps.front();
        m_Steps.pop_front();
        m_StepRemaining = d;
        const bool wasClearing = m_Rate > 0.0f;
        m_Transparency = wasClearing ? 255.0f : 0.0f;
        m_Rate = wasClearing ? -255.0f / float(d) : 255.0f / float(d);
    }
    return true;
}

void CScreenFade::Render(CRenderDevice& device) { Render(device, GetAnimationTime()); }

void CScreenFade::Render(CRenderDevice& device, uint32_t now)
{
    if (!Advance(now))
        return;
    device.ApplyStateBlock("alpharect1");
    if (IGfxDevice* d = device.GetD3DDevice())
        d->SetTexture(0, nullptr);
    const float w = float(device.GetWidth()), h = float(device.GetHeight());
    const uint32_t c = GetColour();
    // Pre-transformed corners need a reciprocal w of 1: with 0 the quad lies at infinity and
    // nothing of the flash is seen.
    const ScreenVertex v[4] = {{0, 0, 0, 1, c, 0, 0, 0}, {w, 0, 0, 1, c, 0, 1, 0}, {0, h, 0, 1, c, 0, 0, 1}, {w, h, 0, 1, c, 0, 1, 1}};
    device.DrawScreenTriangleStrip(v, 4);
}
