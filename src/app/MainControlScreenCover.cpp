// The main control's screen cover: the fade to and from black over everything, and the start
// logos' picture over the whole screen.
#include "app/MainControlScreenCover.h"

#include <algorithm>

#include "app/MainControl.h"
#include "core/Clock.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"

// Works in 64 bits because elapsed * 255 outgrows 32 bits after some 16.8 million ms. 500 of 2000
// ms gives 63, or 192 when fading out; a duration of 0 or less gives the end value at once.
int PictureAlpha(uint32_t elapsedMs, int durationMs, bool fadeOut)
{
    int64_t a = durationMs > 0 ? int64_t(elapsedMs) * 255 / durationMs : 255;
    a = std::clamp<int64_t>(a, 0, 255);
    return fadeOut ? int(255 - a) : int(a);
}

// Transparency is the reverse of the cover's alpha: 255 is clear, 0 is black. The step is signed
// and per millisecond: 1000 ms to black gives -0.255, and after 250 ms StepScreenFade returns 64.
void CMainControlScreenCover::StartScreenFade(int durationMs, bool toBlack)
{
    // Keeps the divisions below off zero; such a fade ends with the first step of 1 ms or more.
    if (durationMs <= 0)
        durationMs = 1;
    m_FadeRemainingMs = durationMs;
    if (toBlack) {
        m_FadeTransparency = 255.0f;
        m_FadeMode = FADE_TO_BLACK;
        m_FadeStep = -255.0f / (float)durationMs;
    } else {
        m_FadeTransparency = 0.0f;
        m_FadeMode = FADE_FROM_BLACK;
        m_FadeStep = 255.0f / (float)durationMs;
    }
}

void CMainControlScreenCover::ResetScreenFade()
{
    m_FadeMode = FADE_NONE;
    m_FadeRemainingMs = 0;
    m_FadeTransparency = 255.0f;
}

int CMainControlScreenCover::StepScreenFade(int elapsedMs)
{
    if (m_FadeMode != FADE_TO_BLACK && m_FadeMode != FADE_FROM_BLACK)
        return -1;
    m_FadeRemainingMs -= elapsedMs;
    m_FadeTransparency += (float)elapsedMs * m_FadeStep;
    // The countdown, not the float sum, ends the fade and sets the exact end value. A fade to
    // black keeps its mode, so later steps still return 255 and the cover stays until a reset or a
    // new fade; a fade from black returns 0 here, then -1.
    if (m_FadeRemainingMs <= 0) {
        if (m_FadeMode == FADE_TO_BLACK) {
            m_FadeTransparency = 0.0f;
        } else {
            m_FadeTransparency = 255.0f;
            m_FadeMode = FADE_NONE;
        }
    }
    if (m_FadeTransparency < 0.0f)
        m_FadeTransparency = 0.0f;
    if (m_FadeTransparency > 255.0f)
        m_FadeTransparency = 255.0f;
    return 255 - (int)m_FadeTransparency;
}

void CMainControlScreenCover::ShowPicture(const std::string& file, bool fadeOut, int durationMs)
{
    // The same file with its texture still held is not loaded again; only direction and clock
    // start anew, so a picture can fade in and then out on one texture.
    if (file != m_PictureFile || !m_pPictureTexture) {
        if (m_pPictureTexture && g_pRenderDevice)
            g_pRenderDevice->GetTextureCache().ReleaseTexture(m_pPictureTexture);
        m_PictureFile = file;
        if (g_pRenderDevice)
            m_pPictureTexture =
                g_pRenderDevice->GetTextureCache().GetTextureWithFormat(file, D3DFMT_A8R8G8B8, false, 1, 0);
        // A picture that cannot be loaded is not shown and holds nothing.
        if (!m_pPictureTexture)
            return;
    }
    m_bPictureFadeOut = fadeOut;
    m_PictureDuration = durationMs;
    m_PictureStart = CClock::GetTickCount();
    m_bPictureShown = true;
    // ProcessMainQueue carries out nothing in this state, so DrawPicture must keep being called
    // until the duration is over.
    m_Main.GetQueues().SetStopProcessMsgStatus(MSGSTATUS_HOLD);
}

void CMainControlScreenCover::DrawPicture()
{
    if (!m_pPictureTexture)
        return;
    // Unsigned subtraction stays right when the tick count wraps.
    const uint32_t elapsed = CClock::GetTickCount() - m_PictureStart;
    const int alpha = PictureAlpha(elapsed, m_PictureDuration, m_bPictureFadeOut);
    IGfxDevice* device = g_pRenderDevice ? g_pRenderDevice->GetD3DDevice() : nullptr;
    if (device) {
        g_pRenderDevice->ApplyStateBlock("3dicons-point");
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTexture(0, m_pPictureTexture->texture);
        const float w = float(m_Main.GetBackBufferWidth()), h = float(m_Main.GetBackBufferHeight());
        const uint32_t colour = (uint32_t(alpha) << 24) | 0xFFFFFFu;
        ScreenVertex quad[4] = {
            {0.0f, 0.0f, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f},
            {0.0f, h, 0.0f, 1.0f, colour, 0, 0.0f, 1.0f},
            {w, 0.0f, 0.0f, 1.0f, colour, 0, 1.0f, 0.0f},
            {w, h, 0.0f, 1.0f, colour, 0, 1.0f, 1.0f},
        };
        g_pRenderDevice->DrawScreenTriangleStrip(quad, 4);
        device->SetTexture(0, nullptr);
    }
    // Stands outside the device check, so the queue is let go even when nothing could be drawn.
    // The shown flag makes this happen once per ShowPicture; a faded-in picture keeps its texture.
    if ((int64_t)elapsed >= (int64_t)m_PictureDuration && m_bPictureShown) {
        m_bPictureShown = false;
        // A status that was set in the meantime is left alone.
        if (m_Main.GetQueues().GetStopProcessMsgStatus() == MSGSTATUS_HOLD)
            m_Main.GetQueues().SetStopProcessMsgStatus(MSGSTATUS_RUN);
        if (m_bPictureFadeOut && g_pRenderDevice) {
            g_pRenderDevice->GetTextureCache().ReleaseTexture(m_pPictureTexture);
        }
    }
}

void CMainControlScreenCover::DrawScreenCover(int alpha)
{
    if (!g_pRenderDevice)
        return;
    float w = (float)m_Main.GetBackBufferWidth();
    float h = (float)m_Main.GetBackBufferHeight();
    // Only the low byte counts, so the -1 of StepScreenFade would give full black; callers must
    // check for it first.
    uint32_t colour = (uint32_t)(alpha & 0xFF) << 24;
    ScreenVertex quad[4] = {
        {0.0f, 0.0f, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f},
        {w, 0.0f, 0.0f, 1.0f, colour, 0, 1.0f, 0.0f},
        {0.0f, h, 0.0f, 1.0f, colour, 0, 0.0f, 1.0f},
        {w, h, 0.0f, 1.0f, colour, 0, 1.0f, 1.0f},
    };
    g_pRenderDevice->ApplyStateBlock("alpharect1");
    g_pRenderDevice->DrawScreenTriangleStrip(quad, 4);
}

void CMainControlScreenCover::ReleasePicture()
{
    if (m_pPictureTexture && g_pRenderDevice)
        g_pRenderDevice->GetTextureCache().ReleaseTexture(m_pPictureTexture);
}
