// A castle tile file (".ptn") and the same bytes as a pattern object file, read as the pattern
// engine reads them. Whatever the text, reading ends, a refused file leaves an empty
// definition, and whatever was read stays within the definition's limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "world/PatternEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CPatternEngine engine;
    CPatternDef def(&engine);
    const bool read = def.ParseText("data/patterns/deutsche/fuzz.ptn", text);
    if (!read && (def.GetPieceCount() != 0 || def.GetType() != -1))
        std::abort();
    if (def.GetPieceCount() > PATTERN_PIECES_MAX || def.GetColumns() * def.GetRows() > PATTERN_PASSABLE_CELLS)
        std::abort();
    for (int32_t type = 0; type < PATTERN_TOWER_TYPES; ++type)
        for (int32_t i = 0; i < def.GetTowerSlotCount(type); ++i)
            if (def.FindTowerSlot(type, i)->m_Entrances.size() > static_cast<size_t>(PATTERN_ENTRANCES_MAX))
                std::abort();
    CPatternDef copy(&engine);
    def.CopyTo(copy);
    CPattern pattern(&engine, &copy);
    pattern.BuildPieceStates();
    pattern.SetUpgradeStage(0);
    for (int32_t i = 0; i < copy.GetPieceCount(); ++i)
        pattern.SetPieceDemolitionStage(i, 0);

    CPatternObjectDef object(&engine);
    object.ParseText("data/patterns/deutsche/fuzz.pto", text, 1);
    int32_t index = 0;
    Vector3 position;
    float distance = 0.0f;
    object.FindNearestHitZone({0.0f, 0.0f, 0.0f}, index, position, distance);
    return 0;
}
