/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, with single code points as the common
 * step. One table covers the bytes 0x80 to 0x9F in both directions; the other bytes equal their
 * code point. Text that cannot be decoded or represented gets a replacement character and the
 * conversion goes on. The two functions between std::string and std::u16string stop at the first
 * zero character, while the UTF-8 ones carry it through.
 */
#include "core/CodePage.h"

namespace {

// 0x80..0x9F; the five unassigned bytes map to the C1 control of the same value.
constexpr char16_t HIGH_CONTROLS[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char16_t Cp1252ToUnicode(uint8_t byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return HIGH_CONTROLS[byte - 0x80];
    return byte;
}

int UnicodeToCp1252(char32_t codePoint)
{
    // The range 0x80 to 0x9F is left out here because those code points need the table: U+0081 is
    // found there and gives 0x81, but U+0080 is not and gives -1.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<int>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (HIGH_CONTROLS[i] == codePoint)
            return 0x80 + i;
    return -1;
}

// Picks the shortest form for the code point, from one to four bytes. U+20AC takes three: 0xE0 |
// 2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC. The value is not checked, so callers must
// pass a valid code point.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The caller must ensure i < s.size(). Success moves i past the whole sequence; failure moves it
// by one byte, so a loop always advances and tries again at the next byte. After a failure cp may
// hold a partial value and must not be used.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& cp)
{
    const auto b0 = static_cast<uint8_t>(s[i]);
    int extra;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return false;
    }
    // The lead byte counts among the bytes left, so a three-byte form with two left (2 <= 2) is
    // cut short and refused before anything past the end is read.
    if (s.size() - i <= static_cast<size_t>(extra)) {
        ++i;
        return false;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<uint8_t>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and values
    // above 0x10FFFF are refused as well.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return false;
    }
    i += extra + 1;
    return true;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<uint8_t>(c)));
    return out;
}

// Returns false when at least one '?' had to be put in, though out still holds the whole converted
// text. Broken input gives one '?' per refused byte, so a lone E2 82 at the end gives two.
bool Utf8ToCp1252(std::string_view utf8, std::string& out)
{
    out.clear();
    bool exact = true;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!DecodeUtf8(utf8, i, cp)) {
            exact = false;
            out += '?';
            continue;
        }
        const int c = UnicodeToCp1252(cp);
        if (c < 0) {
            exact = false;
            out += '?';
        } else {
            out += static_cast<char>(c);
        }
    }
    return exact;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp;
        if (!DecodeUtf8(utf8, i, cp))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair. For U+1F600 the rest is 0xF600,
            // whose upper bits give D83D and lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::u16string MultiByteToWideNew(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\0')
            break;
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
        // A surrogate without its partner gets here too and has no byte, so it becomes '?' like
        // other characters outside the code page.
        const int b = UnicodeToCp1252(c);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}
