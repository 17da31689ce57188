/*
 * Keeps a copy of the adapters' mode lists and answers questions on size, format and refresh rate
 * by walking them. One of the Enumerate methods has to run first, as there are no adapters before
 * that. ChooseRefreshRate looks at adapter 0 only and tries the wished rate through HasMode before
 * it falls back on BestRefreshRate.
 */
#include "engine/device/AdapterEnumerator.h"

#include "core/Logger.h"
#include "platform/GraphicsDevice.h"

#include <algorithm>

// Mode formats and device formats are the same numbers: callers pass either.
namespace {
constexpr bool SameNumber(uint32_t mode, GfxFormat device) { return mode == device; }
} // namespace
static_assert(SameNumber(DISPLAYFMT_X8R8G8B8, D3DFMT_X8R8G8B8) && SameNumber(DISPLAYFMT_R5G6B5, D3DFMT_R5G6B5) &&
              SameNumber(DISPLAYFMT_A8R8G8B8, D3DFMT_A8R8G8B8) && SameNumber(DISPLAYFMT_X1R5G5B5, D3DFMT_X1R5G5B5) &&
              SameNumber(DISPLAYFMT_A1R5G5B5, D3DFMT_A1R5G5B5) && SameNumber(DISPLAYFMT_R8G8B8, D3DFMT_R8G8B8));

bool CAdapterEnumerator::Enumerate()
{
    std::vector<std::vector<DisplayMode>> adapters;
    if (!CDisplay::QueryAdapterModes(adapters)) {
        // Empties the lists, so that modes from an earlier run are not offered after a failed
        // query.
        Enumerate({});
        return false;
    }
    return Enumerate(adapters);
}

bool CAdapterEnumerator::Enumerate(const std::vector<std::vector<DisplayMode>>& adapters)
{
    // Both lists are emptied, so a run that finds one adapter leaves no old modes behind for the
    // second.
    m_AdapterCount = 0;
    for (std::vector<DisplayMode>& modes : m_Modes)
        modes.clear();
    for (const std::vector<DisplayMode>& modes : adapters) {
        if (m_AdapterCount == MAX_ADAPTERS)
            break;
        m_Modes[m_AdapterCount++] = modes;
    }
    return true;
}

int CAdapterEnumerator::BestRefreshRate(int adapter, uint32_t width, uint32_t height, uint32_t format) const
{
    if (!IsAdapter(adapter))
        return -1;
    // Staying at 0 tells a known adapter without a matching mode from an unknown one, which gives
    // -1.
    uint32_t best = 0;
    for (const DisplayMode& mode : m_Modes[adapter])
        if (mode.Width == width && mode.Height == height && mode.Format == format && mode.RefreshRate > best)
            best = mode.RefreshRate;
    return static_cast<int>(best);
}

bool CAdapterEnumerator::HasMode(int adapter, uint32_t width, uint32_t height, uint32_t refreshRate,
                                 uint32_t format) const
{
    if (!IsAdapter(adapter))
        return false;
    for (const DisplayMode& mode : m_Modes[adapter])
        if (mode.Width == width && mode.Height == height && mode.RefreshRate == refreshRate && mode.Format == format)
            return true;
    return false;
}

uint32_t CAdapterEnumerator::BackBufferFormat(int colourDepth)
{
    return colourDepth == 32 ? DISPLAYFMT_X8R8G8B8 : DISPLAYFMT_R5G6B5;
}

int CAdapterEnumerator::ChooseRefreshRate(int width, int height, int colourDepth, int wishedRate, bool* usedWish) const
{
    const uint32_t format = BackBufferFormat(colourDepth);
    const uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
    // Only an exact match counts: with 60, 75 and 85 Hz on offer for the size, a wish for 75 is
    // kept and a wish for 80 becomes 85.
    if (HasMode(0, w, h, static_cast<uint32_t>(wishedRate), format)) {
        Logger().Info("setze refreshrate auf %dHz\n", wishedRate);
        if (usedWish)
            *usedWish = true;
        return wishedRate;
    }
    // Without adapter 0 there is no best rate either; 0 lets the device choose.
    const int best = std::max(BestRefreshRate(0, w, h, format), 0);
    Logger().Info("setze bestrefreshrate auf %dHz\n", best);
    if (usedWish)
        *usedWish = false;
    return best;
}
