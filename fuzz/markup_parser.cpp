// Text markup from text tables, level scripts and chat: the bytes are UTF-16 little-endian,
// the first two the layout width.
#include "gui/2DResourceCache.h"
#include "gui/TextManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int width = data[0] | (data[1] << 8);
    std::u16string text;
    for (size_t i = 2; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    CTextManager& texts = TextManager();
    CTextLayout layout;
    for (uint32_t flags : {0x046u, 0x0C6u, 0x346u, 0x006u}) {
        CTextFormat format;
        format.m_Flags = flags;
        format.m_FontStyle = "MenuButton";
        format.m_Value = 42;
        texts.FormatText(text.c_str(), &width, format, &layout);
    }
    texts.DrawLayoutClipped(0, 0, GuiRect{0, 0, 640, 480}, true, &layout);
    texts.ClearLayout(&layout);
    C2DResourceCache::DeleteAll();
    texts.Clear();
    return 0;
}
