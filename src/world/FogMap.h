#pragma once
// CFogMap: what the renderer shows of the fog of war, one FogCell per map cell at
// y * XSize + x. Not saved; the owner rewrites the target levels after a load. Readers fade a
// cell (Fade) before they draw it.
#include <cstdint>
#include <vector>

struct FogCell {
    uint16_t m_Level = 0;
    uint16_t m_TargetLevel = 0;
    uint32_t m_LastFadeMs = 0;

    // Moves the shown level one step per 10 ms of the animation clock toward the target.
    void Fade(uint32_t nowMs);
};

class CFogMap {
public:
    virtual ~CFogMap() = default;
    // More than 0xFFFFF cells or none leave the map empty, with a warning.
    void Init(int32_t xsize, int32_t ysize);

    int32_t XSize = 0;
    int32_t YSize = 0;
    std::vector<FogCell> m_Cells;
};
