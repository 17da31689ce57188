/*
 * Turns the localisation file into lookup tables for texts, font styles and icon sets, and answers
 * lookups with a fallback when a name or id is unknown. The file is read line by line as a small
 * state machine: style and icon lines only fill the m_Style and m_Icon members, and a closing
 * line, FontName or IconsSize, creates the resource from them and registers it. The order of lines
 * therefore matters. Fonts and icon sets come from C2DResourceCache, and the maps here hold plain
 * pointers that this class does not delete. The free functions at the end convert between 8-bit
 * and UTF-16 text byte by byte.
 */
#include "gui/TextManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "gui/2DResourceCache.h"
#include "gui/FontResource.h"
#include "gui/IconSet.h"

namespace {

// In UTF-16 units. What exceeds it is read as a further line, which is ignored if it holds no "=".
constexpr size_t TEXTTABLE_MAX_LINE = 4096;
// Serves both as the key in the resource cache and as the face name.
constexpr const char* TEXTMANAGER_FALLBACK_FONT = "MS Sanserif";
constexpr const char* TEXTMANAGER_FALLBACK_ICONS = "data/icons/INFO_Icons16x16.tga";

bool IsKeywordLine(const std::string& line, const char* keyword)
{
    // Only the start of the line is compared, so "FontSize 12" also matches "Font".
    // ParseLocalisationLine must test the longer keywords first.
    return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// The value starts one character after the keyword.
std::string LocalisationValue(const std::string& line, size_t keywordLength)
{
    // For "FontSize 12" with length 8, the character at 8 is skipped, whatever it is, and "12"
    // remains. A line with nothing behind it gives an empty string.
    return line.size() > keywordLength + 1 ? line.substr(keywordLength + 1) : std::string();
}

int LocalisationInt(const std::string& text, int fallback)
{
    int value = fallback;
    if (std::sscanf(text.c_str(), "%d", &value) != 1)
        return fallback;
    return value;
}

// "%d" on UTF-16: blanks, a sign, digits up to the first non-digit. False without digits or
// beyond the range of an int.
bool ReadTextTableId(const char16_t* p, const char16_t* end, int32_t& id)
{
    // The text is bounded by end, not by a terminator, as p points into the middle of the whole
    // file.
    while (p < end && (*p == u' ' || *p == u'\t'))
        ++p;
    bool negative = false;
    if (p < end && (*p == u'-' || *p == u'+'))
        negative = *p++ == u'-';
    int64_t value = 0;
    bool digits = false;
    while (p < end && *p >= u'0' && *p <= u'9') {
        value = value * 10 + (*p++ - u'0');
        digits = true;
        // Stopping here keeps long digit runs from overflowing the 64-bit value. 2147483648 itself
        // must pass, because with a minus sign it is a valid int; without one the range check
        // below refuses it.
        if (value > 0x80000000LL)
            return false;
    }
    if (!digits)
        return false;
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN)
        return false;
    id = int32_t(value);
    return true;
}

}  // namespace

CTextManager& TextManager()
{
    static CTextManager instance;
    return instance;
}

CTextManager::CTextManager() = default;

CTextManager::~CTextManager()
{
    ClearLayout(&m_DefaultLayout);
}

// Missing-id texts, the main control and the value source are kept. Pointers that GetText returned
// for known ids become invalid, and the default layout is emptied because its pieces point to
// fonts and icon sets.
void CTextManager::Clear()
{
    m_Texts.clear();
    m_Fonts.clear();
    m_IconSets.clear();
    m_BloodMode = false;
    m_StyleName.clear();
    m_StyleFlags = 0;
    m_StyleSize = 10;
    m_StyleWeight = 400;
    m_IconName.clear();
    m_IconFile.clear();
    ClearLayout(&m_DefaultLayout);
}

bool CTextManager::LoadLocalisation(const std::string& path, CMainControl* control)
{
    // Set even if the file cannot be opened.
    m_MainControl = control;
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Warning("Lokalisierung %s nicht gefunden\n", path.c_str());
        return false;
    }
    std::string line;
    // Entries are added to those already loaded. A line that fails only logs, so the result is
    // true once the file is open.
    while (file.ReadLine(line))
        ParseLocalisationLine(line);
    Logger().Info("Lokalisierung %s geladen: %u Texte, %u Schriften\n", path.c_str(), unsigned(m_Texts.size()),
                  unsigned(m_Fonts.size()));
    return true;
}

// A style is read as "Font Title", then lines such as "FontSize 14" and "Italic", then "FontName
// Arial", which registers it as "Title". Lines with an unknown keyword are ignored.
void CTextManager::ParseLocalisationLine(const std::string& line)
{
    if (line == "BloodModeEnabled") {
        m_BloodMode = true;
    } else if (IsKeywordLine(line, "TextDatei")) {
        LoadTextFile(LocalisationValue(line, 9));
    } else if (IsKeywordLine(line, "FontName")) {
        CreateFontStyle(LocalisationValue(line, 8));
    } else if (IsKeywordLine(line, "FontSize")) {
        m_StyleSize = LocalisationInt(LocalisationValue(line, 8), m_StyleSize);
    } else if (IsKeywordLine(line, "RelativeFontSize")) {
        m_StyleSize = LocalisationInt(LocalisationValue(line, 16), m_StyleSize);
        m_StyleFlags |= FontDesc::FONT_SCALED;
    } else if (IsKeywordLine(line, "Weight ")) {
        // The keyword includes its blank, so the value starts right at 7 without skipping another
        // character.
        m_StyleWeight = LocalisationInt(line.substr(7), m_StyleWeight);
        m_StyleFlags |= FontDesc::FONT_WEIGHT;
    } else if (IsKeywordLine(line, "Italic")) {
        m_StyleFlags |= FontDesc::FONT_ITALIC;
    } else if (IsKeywordLine(line, "Underline")) {
        m_StyleFlags |= FontDesc::FONT_UNDERLINE;
    } else if (IsKeywordLine(line, "StrikeOut")) {
        m_StyleFlags |= FontDesc::FONT_STRIKEOUT;
    } else if (IsKeywordLine(line, "TextureFont")) {
        m_StyleFlags |= FontDesc::FONT_TEXTURE;
    } else if (IsKeywordLine(line, "Font")) {
        m_StyleName = LocalisationValue(line, 4);
        // Only the flags are reset; size and weight carry over from the previous style unless set
        // again.
        m_StyleFlags = 0;
    } else if (IsKeywordLine(line, "IconsName")) {
        m_IconFile = LocalisationValue(line, 9);
    } else if (IsKeywordLine(line, "IconsSize")) {
        int w = 0, h = 0;
        // Needs the Icons and IconsName lines first, since name and file are taken from them.
        // Unless both numbers are present the line has no effect.
        if (std::sscanf(LocalisationValue(line, 9).c_str(), "%d %d", &w, &h) == 2) {
            if (CIconSet* icons = C2DResourceCache::GetIconSet(m_IconFile, w, h, false))
                m_IconSets[m_IconName] = icons;
            else
                Logger().Warning("Iconset %s (%s) konnte nicht angelegt werden\n", m_IconName.c_str(),
                                 m_IconFile.c_str());
        }
    } else if (IsKeywordLine(line, "Icons")) {
        m_IconName = LocalisationValue(line, 5);
    }
}

void CTextManager::CreateFontStyle(const std::string& faceName)
{
    FontDesc desc;
    desc.flags = m_StyleFlags;
    desc.height = m_StyleSize;
    desc.weight = m_StyleWeight;
    // 31 characters plus the terminator make the 32 bytes the copy below may write at most; a
    // longer name is replaced.
    const std::string face = faceName.size() <= 31 ? faceName : std::string("Arial");
    std::memcpy(desc.face, face.c_str(), face.size() + 1);
    CFontResource* font = C2DResourceCache::GetFont(m_StyleName, desc);
    if (!font) {
        Logger().Warning("Font %s (%s) konnte nicht angelegt werden\n", m_StyleName.c_str(), face.c_str());
        // The style stays unregistered or keeps its earlier font.
        return;
    }
    m_Fonts[m_StyleName] = font;
}

bool CTextManager::LoadTextFile(const std::string& path)
{
    CEngineFile file;
    std::vector<uint8_t> data;
    if (!file.Open(path) || !file.ReadAll(data)) {
        Logger().Warning("Textdatei %s nicht gefunden\n", path.c_str());
        return false;
    }
    return ParseTextTable(data.data(), data.size(), path);
}

bool CTextManager::ParseTextTable(const uint8_t* data, size_t size, const std::string& name)
{
    if (size % 2 != 0) {
        Logger().Warning("Textdatei %s: ungerade L\xE4nge %u, nicht UTF-16\n", name.c_str(), unsigned(size));
        return false;
    }
    const size_t count = size / 2;
    // The count test comes first, so empty data is refused before its bytes are read.
    if (count == 0 || data[0] != 0xFF || data[1] != 0xFE) {
        Logger().Warning("Textdatei %s: keine UTF-16-Kennung\n", name.c_str());
        return false;
    }
    std::u16string text(count - 1, u'\0');
    // Building each unit from two bytes, low one first, works on any host byte order. Starting at
    // 1 leaves out the byte-order mark.
    for (size_t i = 1; i < count; ++i)
        text[i - 1] = char16_t(data[i * 2] | (data[i * 2 + 1] << 8));
    int skipped = 0;
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n) {
        size_t end = pos;
        while (end < n && text[end] != u'\r' && text[end] != u'\n' && end - pos < TEXTTABLE_MAX_LINE)
            ++end;
        const char16_t* line = text.data() + pos;
        const char16_t* lineEnd = text.data() + end;
        pos = end;
        // Skips a whole run of line ends, so CR LF pairs and empty lines produce no entries.
        while (pos < n && (text[pos] == u'\r' || text[pos] == u'\n'))
            ++pos;
        // The first "=" separates id and text; later ones belong to the text. Lines without one
        // are passed over and not counted as skipped.
        const char16_t* eq = std::find(line, lineEnd, u'=');
        if (eq == lineEnd)
            continue;
        int32_t id = 0;
        if (!ReadTextTableId(line, eq, id)) {
            ++skipped;
            continue;
        }
        // A repeated id replaces the earlier text. "12=" stores an empty text, which counts as
        // found and does not show the number.
        m_Texts[id] = std::u16string(eq + 1, lineEnd);
    }
    if (skipped)
        Logger().Warning("Textdatei %s: %d Zeilen ohne Nummer \xFC" "bergangen\n", name.c_str(), skipped);
    return true;
}

// Never returns null. The pointer for a known id holds until Clear or until that id is loaded
// again; adding other ids does not move map entries.
const char16_t* CTextManager::GetText(int id)
{
    auto it = m_Texts.find(id);
    if (it != m_Texts.end())
        return it->second.c_str();
    auto [missing, added] = m_MissingTexts.try_emplace(id);
    // The number is written only on the first request, so the pointer returned for this id stays
    // the same afterwards.
    if (added) {
        char digits[16];
        std::snprintf(digits, sizeof(digits), "%d", id);
        missing->second = ToWideString(digits);
    }
    return missing->second.c_str();
}

// Unlike GetText, reports a missing id instead of making up a text, and leaves out unchanged then.
bool CTextManager::FindText(int id, const char16_t** out) const
{
    auto it = m_Texts.find(id);
    if (it == m_Texts.end())
        return false;
    if (out)
        *out = it->second.c_str();
    return true;
}

CFontResource* CTextManager::GetFont(const std::string& style)
{
    auto it = m_Fonts.find(style);
    if (it != m_Fonts.end() && it->second)
        return it->second;
    C2DResource* found = C2DResourceCache::Find(TEXTMANAGER_FALLBACK_FONT);
    // The cast also passes over a missing entry or one of another resource type; a font of height
    // 10 is then requested from the cache.
    if (auto* font = dynamic_cast<CFontResource*>(found))
        return font;
    FontDesc desc;
    desc.height = 10;
    std::memcpy(desc.face, TEXTMANAGER_FALLBACK_FONT, std::strlen(TEXTMANAGER_FALLBACK_FONT) + 1);
    return C2DResourceCache::GetFont(TEXTMANAGER_FALLBACK_FONT, desc);
}

CIconSet* CTextManager::GetIconSet(const std::string& name)
{
    auto it = m_IconSets.find(name);
    if (it != m_IconSets.end() && it->second)
        return it->second;
    // An unknown name gets the common fallback set, taken from the cache if present and otherwise
    // requested at 18 by 18.
    if (auto* icons = dynamic_cast<CIconSet*>(C2DResourceCache::Find(TEXTMANAGER_FALLBACK_ICONS)))
        return icons;
    return C2DResourceCache::GetIconSet(TEXTMANAGER_FALLBACK_ICONS, 18, 18, false);
}

// Returns the characters copied without the terminator. With n 4, "abc" gives 3 and is terminated,
// while "abcdef" gives 4 and dest gets no terminator.
int CopyToWide(char16_t* dest, const char* src, int n)
{
    if (n <= 0 || !dest || !src)
        return 0;
    int i = 0;
    for (; i < n; ++i) {
        // Latin-1: the byte value, so that CopyToNarrow gives the same bytes back.
        dest[i] = char16_t(uint8_t(src[i]));
        if (src[i] == 0)
            return i;
    }
    return i;
}

int CopyToNarrow(char* dest, const char16_t* src, int n)
{
    if (n <= 0 || !dest || !src)
        return 0;
    int i = 0;
    for (; i < n; ++i) {
        // Keeps the low byte only, so units above 0xFF lose information: 0x0141 becomes 0x41. The
        // end test looks at the whole source unit, not at this byte.
        dest[i] = char(src[i] & 0xFF);
        if (src[i] == 0)
            return i;
    }
    return i;
}

int SetCStringFromWide(std::string& dest, const char16_t* src, int n)
{
    if (n <= 0 || !src)
        return 0;
    std::vector<char> buffer(size_t(n) + 1, 0);
    const int count = CopyToNarrow(buffer.data(), src, n);
    // Assigning by count needs no terminator from CopyToNarrow. On a null source or n of 0 or
    // less, dest keeps its old content.
    dest.assign(buffer.data(), size_t(count));
    return count;
}

std::u16string ToWideString(const std::string& text)
{
    std::u16string out(text.size(), u'\0');
    // Runs over the full size, so zero bytes inside the text are kept.
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = char16_t(uint8_t(text[i]));
    return out;
}

void InsertWideText(std::u16string& text, const std::u16string& insert, size_t position)
{
    // The position is limited to the length, because insert throws beyond it; a larger one
    // appends.
    text.insert(std::min(position, text.size()), insert);
}
