/*
 * Fades each fog cell's shown level toward its target by elapsed time and sizes the cell array. An
 * Init with bad sizes drops the old map too.
 */
#include "world/FogMap.h"

#include "core/Logger.h"

#include <algorithm>

namespace {
constexpr int64_t kMaxFogCells = 0xFFFFF;
constexpr uint32_t kFadeStepMs = 10;
constexpr uint32_t kLevelMax = 255;
} // namespace

void FogCell::Fade(uint32_t nowMs)
{
    const uint32_t steps = (nowMs - m_LastFadeMs) / kFadeStepMs;
    if (m_Level < m_TargetLevel && steps > 0) {
        m_Level = static_cast<uint16_t>(std::min<uint32_t>(m_TargetLevel, std::min<uint32_t>(kLevelMax, m_Level + steps)));
        // Only whole steps are booked: after 25 ms the level moves 2 and the clock 20, so the
        // other 5 ms count next time.
        m_LastFadeMs += kFadeStepMs * steps;
    } else if (m_Level > m_TargetLevel && steps > 0) {
        // The inner min keeps the unsigned difference from wrapping below 0.
        m_Level = static_cast<uint16_t>(std::max<uint32_t>(m_TargetLevel, m_Level - std::min<uint32_t>(m_Level, steps)));
        m_LastFadeMs += kFadeStepMs * steps;
    } else if (m_Level == m_TargetLevel) {
        // At rest the clock keeps up, or the next target change would jump by all the idle time.
        m_LastFadeMs = nowMs;
    }
}

void CFogMap::Init(int32_t xsize, int32_t ysize)
{
    m_Cells.clear();
    XSize = YSize = 0;
    // Multiplied in 64 bits, so large sizes cannot overflow past the limit check.
    const int64_t count = static_cast<int64_t>(xsize) * ysize;
    if (xsize <= 0 || ysize <= 0 || count > kMaxFogCells) {
        Logger().Warning("CFogMap::Init wurde mit ung\xfc" "ltigen Werten aufgerufen: xsize=%d, ysize=%d\n", xsize, ysize);
        return;
    }
    XSize = xsize;
    YSize = ysize;
    m_Cells.assign(static_cast<size_t>(count), FogCell{});
}
