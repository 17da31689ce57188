/*
 * Turns a Windows-style font request into a FreeType face and blends its characters into an 8-bit
 * coverage picture. Create finds a font file, opens it, derives the text metrics from the font's
 * own units and sets the pixel size; if any of these steps fails, the caller gets null. Afterwards
 * GetCharWidth and DrawChar both go through LoadGlyph, which fills the face's one glyph slot, and
 * they read the result from there. Each load overwrites the slot, so its contents must be used
 * before the next call.
 */
#include "platform/GlyphRasterizer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include "core/CodePage.h"
#include "core/Logger.h"

namespace {

// The position in files is a bit pattern, 1 for bold plus 2 for italic, which FindFontFile relies
// on for indexing and for its fallbacks. Unused name entries are null and get skipped.
struct FontFamily {
    const char* names[3]; // Windows face names, lower case
    const char* files[4]; // regular, bold, italic, bold italic
};

// Names are compared whole, so "arial narrow" does not fall under "arial".
const FontFamily kFamilies[] = {
    {{"arial", "helvetica", nullptr},
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {{"arial narrow", nullptr, nullptr},
     {"LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow-Bold.ttf", "LiberationSansNarrow-Italic.ttf",
      "LiberationSansNarrow-BoldItalic.ttf"}},
    {{"times new roman", "times", nullptr},
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {{"courier new", "courier", nullptr},
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
};
const FontFamily kDefaultFamily = {
    {nullptr, nullptr, nullptr},
    {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}};

// Tried in this order, so an earlier folder wins when several hold the same file.
const char* const kFontFolders[] = {
    "/usr/share/fonts/truetype/liberation",
    "/usr/share/fonts/truetype/liberation2",
    "/usr/share/fonts/truetype/dejavu",
    "/usr/share/fonts/truetype",
};

// Lowers ASCII letters only, leaving other bytes and the locale out of it, then trims blanks and
// tabs. A name of blanks alone becomes empty and matches no table entry.
std::string Normalised(const std::string& faceName)
{
    std::string s;
    for (char c : faceName) s += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    const size_t first = s.find_first_not_of(" \t");
    const size_t last = s.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Tries the listed folders directly first, because the recursive walk over the whole font tree
// costs far more. Returns an empty string when neither finds the file.
std::string Locate(const std::string& fileName)
{
    std::error_code ec;
    for (const char* folder : kFontFolders) {
        const std::filesystem::path candidate = std::filesystem::path(folder) / fileName;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
    // Other packagings put the same files into other sub-folders.
    std::filesystem::recursive_directory_iterator it("/usr/share/fonts", ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->path().filename() == fileName && it->is_regular_file(ec)) return it->path().string();
    return {};
}

std::string AnyTrueTypeFile()
{
    std::error_code ec;
    std::vector<std::string> found;
    std::filesystem::recursive_directory_iterator it("/usr/share/fonts", ec), end;
    for (; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".ttf" && it->is_regular_file(ec)) found.push_back(it->path().string());
    // Directory order is unspecified; sorting makes the choice repeatable for the same set of
    // installed fonts.
    std::sort(found.begin(), found.end());
    return found.empty() ? std::string() : found.front();
}

FT_Library Lib(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

} // namespace

char32_t CGlyphRasterizer::Windows1252ToUnicode(uint8_t code)
{
    return char32_t(Cp1252ToUnicode(code));
}

// Searches in widening steps: the exact style, another file of the same family, the default
// family's regular file, then any .ttf file. The two flags are reset first and set only when a
// substitute file has to be altered.
std::string CGlyphRasterizer::FindFontFile(const std::string& faceName, bool bold, bool italic, bool& synthesiseBold,
                                           bool& synthesiseItalic)
{
    const std::string name = Normalised(faceName);
    const FontFamily* family = &kDefaultFamily;
    for (const FontFamily& f : kFamilies)
        for (const char* n : f.names)
            if (n && name == n) family = &f;
    synthesiseBold = synthesiseItalic = false;
    const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
    std::string path = Locate(family->files[style]);
    if (!path.empty()) return path;
    // Missing style: nearest file of the family, the rest synthesised.
    const int fallbacks[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 2, 0}};
    for (int candidate : fallbacks[style]) {
        path = Locate(family->files[candidate]);
        if (!path.empty()) {
            synthesiseBold = bold && !(candidate & 1);
            synthesiseItalic = italic && !(candidate & 2);
            return path;
        }
    }
    synthesiseBold = bold;
    synthesiseItalic = italic;
    // For the default family, the regular file has already been tried above.
    if (family != &kDefaultFamily) {
        path = Locate(kDefaultFamily.files[0]);
        if (!path.empty()) return path;
    }
    return AnyTrueTypeFile();
}

std::unique_ptr<CGlyphRasterizer> CGlyphRasterizer::Create(const GlyphFontRequest& request)
{
    // The limit also keeps the later negation of height and its conversion to 1/64 pixels well
    // within range.
    if (request.height < -MAX_HEIGHT || request.height > MAX_HEIGHT) {
        Logger().Warning("Schrift %s: H\xf6he %d nicht m\xf6glich\n", request.faceName.c_str(), request.height);
        return nullptr;
    }
    // From here on, an early return destroys the object, and its destructor frees whichever
    // handles were already stored.
    std::unique_ptr<CGlyphRasterizer> font(new CGlyphRasterizer);
    const bool bold = request.weight >= 600;
    font->m_FontFile = FindFontFile(request.faceName, bold, request.italic, font->m_SynthBold, font->m_SynthItalic);
    if (font->m_FontFile.empty()) {
        Logger().Warning("Schrift %s: keine Schriftdatei gefunden\n", request.faceName.c_str());
        return nullptr;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        Logger().Warning("Schrift %s: FreeType nicht verf\xfc" "gbar\n", request.faceName.c_str());
        return nullptr;
    }
    font->m_Library = library;
    FT_Face face = nullptr;
    // Bitmap-only fonts are refused because the size is set freely and styles are synthesised on
    // outlines. The face is closed by hand here, as m_Face does not own it yet.
    if (FT_New_Face(library, font->m_FontFile.c_str(), 0, &face) != 0 || !FT_IS_SCALABLE(face)) {
        if (face) FT_Done_Face(face);
        Logger().Warning("Schrift %s: Datei %s unlesbar\n", request.faceName.c_str(), font->m_FontFile.c_str());
        return nullptr;
    }
    font->m_Face = face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    const double unitsPerEm = face->units_per_EM ? face->units_per_EM : 2048;
    // FreeType gives the descender as negative below the baseline; the code below works with a
    // positive depth.
    double winAscent = face->ascender, winDescent = -face->descender;
    double averageWidth = 0.5 * unitsPerEm;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) winAscent = os2->usWinAscent, winDescent = os2->usWinDescent;
        if (os2->xAvgCharWidth > 0) averageWidth = os2->xAvgCharWidth;
    }
    // Keeps the divisor below above zero when the font supplies no usable ascent and descent.
    if (winAscent + winDescent <= 0) winAscent = 0.8 * unitsPerEm, winDescent = 0.2 * unitsPerEm;
    const int32_t height = request.height == 0 ? 16 : request.height;
    double pixelsPerEm = 0;
    GlyphTextMetrics& m = font->m_Metrics;
    // With 2000 units per em, ascent 1800 and descent 500, a height of 23 gives an em of 23 * 2000
    // / 2300 = 20 pixels, ascent 18 and descent 5. A height of -20 gives the same result from the
    // em side.
    if (height > 0) {
        pixelsPerEm = height * unitsPerEm / (winAscent + winDescent);
        m.tmAscent = int32_t(std::lround(winAscent * height / (winAscent + winDescent)));
        // Taking the remainder instead of rounding separately makes the cell exactly as high as
        // requested.
        m.tmDescent = height - m.tmAscent;
    } else {
        pixelsPerEm = -height;
        m.tmAscent = int32_t(std::lround(winAscent * pixelsPerEm / unitsPerEm));
        m.tmDescent = int32_t(std::lround(winDescent * pixelsPerEm / unitsPerEm));
    }
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmAveCharWidth = int32_t(std::lround(averageWidth * pixelsPerEm / unitsPerEm));
    m.tmMaxCharWidth = int32_t(std::lround(face->max_advance_width * pixelsPerEm / unitsPerEm));
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel: 20 pixels become 1280.
    // The minimum of 64 is one pixel.
    const FT_F26Dot6 size = std::max<FT_F26Dot6>(64, FT_F26Dot6(std::lround(pixelsPerEm * 64)));
    if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) {
        Logger().Warning("Schrift %s: Gr\xf6\xdf" "e %d nicht einstellbar\n", request.faceName.c_str(), request.height);
        return nullptr;
    }
    return font;
}

CGlyphRasterizer::~CGlyphRasterizer()
{
    // The face must go first, since closing the library also destroys the faces it still owns.
    if (m_Face) FT_Done_Face(Face(m_Face));
    if (m_Library) FT_Done_FreeType(Lib(m_Library));
}

// With render false the slot keeps the outline, which is enough to read the advance. False means
// that the slot must not be used.
bool CGlyphRasterizer::LoadGlyph(uint8_t code, bool render)
{
    const char32_t c = Windows1252ToUnicode(code);
    if (IsControl(c)) return false;
    FT_Face face = Face(m_Face);
    // Embedded bitmaps are skipped so that there is an outline to slant and embolden. A character
    // the font lacks loads its missing-glyph shape rather than failing.
    if (FT_Load_Char(face, FT_ULong(c), FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
    // Both effects change the outline, so they have to come before rendering.
    if (m_SynthItalic) FT_GlyphSlot_Oblique(face->glyph);
    if (m_SynthBold) FT_GlyphSlot_Embolden(face->glyph);
    if (render && face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    return true;
}

int32_t CGlyphRasterizer::GetCharWidth(uint8_t code)
{
    if (!LoadGlyph(code, false)) return 0;
    // Advances are in 1/64 pixel; adding 32 rounds to nearest, so 500 gives 532 >> 6 = 8.
    return int32_t((Face(m_Face)->glyph->advance.x + 32) >> 6);
}

int32_t CGlyphRasterizer::DrawChar(uint8_t code, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                                   const GlyphRect& rect)
{
    if (!pixels || width <= 0 || height <= 0 || pitch < width) return 0;
    // Control codes and failed loads still report the line height; 0 is returned only for unusable
    // picture arguments.
    if (!LoadGlyph(code, true)) return m_Metrics.tmHeight;
    const FT_GlyphSlot slot = Face(m_Face)->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // Blank characters such as the space can have no bitmap buffer.
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || !bitmap.buffer) return m_Metrics.tmHeight;
    const int32_t originX = rect.left + slot->bitmap_left;
    // bitmap_top counts upwards from the baseline: with rect.top 10, ascent 18 and bitmap_top 14,
    // the first row lands on y = 14.
    const int32_t originY = rect.top + m_Metrics.tmAscent - slot->bitmap_top;
    const int32_t clipLeft = std::max(rect.left, 0), clipTop = std::max(rect.top, 0);
    // Right and bottom are exclusive. Clipping per pixel also handles glyphs that reach left of
    // the pen.
    const int32_t clipRight = std::min(rect.right, width), clipBottom = std::min(rect.bottom, height);
    for (int32_t row = 0; row < int32_t(bitmap.rows); ++row) {
        const int32_t y = originY + row;
        if (y < clipTop || y >= clipBottom) continue;
        // A negative pitch means the rows are stored bottom-up.
        const ptrdiff_t stored = bitmap.pitch >= 0 ? row : int32_t(bitmap.rows) - 1 - row;
        const uint8_t* source = bitmap.buffer + stored * std::abs(bitmap.pitch);
        uint8_t* target = pixels + ptrdiff_t(y) * pitch;
        for (int32_t column = 0; column < int32_t(bitmap.width); ++column) {
            const int32_t x = originX + column;
            if (x < clipLeft || x >= clipRight) continue;
            // A plain store would let the empty border of one glyph erase the edge of its
            // neighbour.
            target[x] = std::max(target[x], source[column]);
        }
    }
    return m_Metrics.tmHeight;
}
