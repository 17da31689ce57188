/*
 * Converts between Windows-1252 bytes and UTF-16, one unit at a time. One unit read gives at most
 * one written, so reserving the input's length is enough.
 */
#include "app/CodePage.h"

#include "core/FsName.h"

#include <cstdint>

std::u16string MultiByteToWideNew(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            break;
        // Without the cast a byte above 0x7F would be negative where char is signed.
        out += Cp1252ToUnicode(static_cast<uint8_t>(c));
    }
    return out;
}

std::string WideToMultiByteNew(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == 0)
            break;
        // A surrogate pair is one character and gives one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            out += '?';
            continue;
        }
        const int b = UnicodeToCp1252(c);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}
