#pragma once
// The full-screen modes of the first two display adapters, so that start-up and the
// display-mode change can ask for a refresh rate the adapter really offers.
#include "platform/Display.h"

#include <cstdint>
#include <vector>

class CAdapterEnumerator {
public:
    static constexpr int MAX_ADAPTERS = 2;

    CAdapterEnumerator() = default;
    virtual ~CAdapterEnumerator() = default;

    // False when no display can be opened; the enumerator then has no adapters.
    bool Enumerate();
    // The same with the mode lists already gathered, one per adapter.
    bool Enumerate(const std::vector<std::vector<DisplayMode>>& adapters);

    // Highest refresh rate among the modes of exactly this size and format; 0 when none
    // matches or the adapter has no modes; -1 for an adapter it does not have.
    int BestRefreshRate(int adapter, uint32_t width, uint32_t height, uint32_t format) const;
    // True when a mode matches all four values exactly.
    bool HasMode(int adapter, uint32_t width, uint32_t height, uint32_t refreshRate, uint32_t format) const;

    // The refresh rate for a full-screen device of this size and colour depth: the wished
    // rate when the adapter offers it, else its best for the size; 0 (the device chooses) when
    // nothing fits or there is no adapter 0.
    // usedWish tells which; the caller decides whether to store the result.
    int ChooseRefreshRate(int width, int height, int colourDepth, int wishedRate, bool* usedWish = nullptr) const;
    // Back-buffer format of a colour depth: X8R8G8B8 for 32 bits, R5G6B5 for anything else.
    static uint32_t BackBufferFormat(int colourDepth);

    int GetAdapterCount() const { return m_AdapterCount; }
    const std::vector<DisplayMode>& GetModes(int adapter) const { return m_Modes[adapter]; }

private:
    bool IsAdapter(int adapter) const { return adapter >= 0 && adapter < m_AdapterCount; }

    int m_AdapterCount = 0;
    std::vector<DisplayMode> m_Modes[MAX_ADAPTERS];
};
