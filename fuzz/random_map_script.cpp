// A random-map script, generated on a small map with a small catalogue as the game would.
// Whatever the text, generation ends in bounded time, every cell holds a texture id of the
// script or a catalogue GUID or none, every height is a number and every object stands on the
// map.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objects/ProjectCatalog.h"
#include "world/randommap/RandomMap.h"

namespace {
constexpr const char* kCatalog = "OBJ_NAME \"Baum\"\nOBJ_GUID 5301\nOBJ_FILENAME \"data\\q3d\\baum.max\"\nOBJ_RANDOM_ROT 1\n"
                                 "OBJ_NAME \"Haus\"\nOBJ_GUID 5201\nOBJ_FILENAME \"data\\q3d\\haus.max\"\nOBJ_BLOCK_PATH 1\n"
                                 "TEX_NAME \"Gras\"\nTEX_GUID 7001\nTEX_FILENAME \"gras.tga\"\n"
                                 "TEX_NAME \"Fels\"\nTEX_GUID 7002\nTEX_FILENAME \"fels.tga\"\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int32_t players = data[0] % 9;
    const int32_t side = 16 + (data[1] % 3) * 24;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    CRandomMapTerrain terrain;
    terrain.Reset(side, side, 128, 128);
    CProjectCatalog catalog;
    catalog.LoadText(kCatalog);
    CRandomMap map(&terrain, &catalog, nullptr);
    map.Generator().SetScriptText("data/randommapscripts/fuzz.rnd", text);
    map.Run("data/randommapscripts/fuzz.rnd", players, static_cast<int32_t>(size), "LAND_ROCKY", true);
    const int32_t textures = static_cast<int32_t>(map.Generator().Textures().size());
    for (int32_t cell : terrain.Textures())
        // A script's project file replaces the catalogue: its textures count as well.
        if (cell != -1 && (cell < 1 || cell > textures) && !catalog.GetTextureEntry(static_cast<GUID>(cell)))
            std::abort();
    for (float h : terrain.Heights())
        if (!std::isfinite(h))
            std::abort();
    for (const auto& object : map.Objects())
        if (!terrain.IsInside(object->Position().x, object->Position().z) || object->Owner() < 0 || object->Owner() > 8)
            std::abort();
    return 0;
}
