// UTF-16 text tables (data/txt/*.txt) from data archives and mods.
#include "gui/TextManager.h"

#include <cstddef>
#include <cstdint>

// Parses the input as a text table and, if it is accepted, walks several texts, known ids or not,
// up to their terminating zero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CTextManager& texts = TextManager();
    texts.Clear();
    if (texts.ParseTextTable(data, size, "fuzz.txt")) {
        for (int id : {0, 1, 17, -1, 4711}) {
            const char16_t* text = texts.GetText(id);
            size_t n = 0;
            while (text[n])
                ++n;
            // An empty text has no last character to read.
            volatile char16_t last = n ? text[n - 1] : 0;
            (void)last;
        }
    }
    return 0;
}
