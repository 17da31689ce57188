// The sound data files (sound database and its lists, event names, ambients): any bytes must
// be read into maps whose lookups stay inside their lists.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "core/DataLines.h"
#include "sound/AmbientManager.h"
#include "sound/SoundDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CSoundDatabase db;
    db.SetRandomSource([] { return 32767; });
    CDataLines lines(text);
    // Every list file named is the same input again.
    db.Parse(lines, [&](const std::string&, CDataLines& out) {
        out = CDataLines(text);
        return true;
    });
    int32_t sink = 0;
    for (int32_t guid : {0, 1, 7, 1203, 5101, -1})
        for (int32_t action : {0, 1, 6, 12, 31, -1})
            for (int32_t variant : {-1, 0, 1, 5, -7, 2147483647})
                sink += db.GetSoundGUID(guid, action, variant);
    std::string file;
    float factor = 0.0f;
    for (int32_t guid : {0, 1, 11, 40012, -5})
        if (db.GetSoundFile(guid, file, factor))
            sink += int32_t(file.size());

    std::map<std::string, int32_t> events;
    CDataLines eventLines(text);
    ParseEventNames(eventLines, events);

    CAmbientManager ambients(nullptr);
    CDataLines ambientLines(text);
    ambients.Parse(ambientLines);
    volatile int32_t keep = sink;
    (void)keep;
    return 0;
}
