// The "[TERRAIN]" block of a downloaded level, one line per input line. A block that is
// accepted builds its flat grid and answers a height query; the first byte's low bit picks
// the quality.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/terrain/Terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    CTerrain terrain(size > 0 && (data[0] & 1) != 0);
    bool ok = terrain.ReadDescriptionLines([&](std::string& line) {
        if (pos >= text.size())
            return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        line = text.substr(pos, end - pos);
        pos = end + 1;
        return true;
    });
    if (ok) {
        volatile float h = terrain.GetHeight(1.5f, 0.0f, 2.5f);
        volatile Fixed f = terrain.GetHeightFixed(CPoint2D(5000, 7000));
        (void)h;
        (void)f;
    }
    return 0;
}
