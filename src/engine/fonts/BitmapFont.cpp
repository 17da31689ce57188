/*
 * Renders the 256 characters of a system font into a 16 x 16 grid, turns that picture into a
 * texture or a pair of files, and draws and measures text from the result. RenderGlyphs fills the
 * glyph table, the cell size and a temporary bitmap; CreateFromFont passes the bitmap on to a
 * texture, SaveFromFont to disk, and both then free it. Load reaches the drawable state from the
 * two files without that bitmap. Drawing and measuring read the same glyph table and round each
 * advance alike, so a font has to be created or loaded before they give useful results.
 */
#include "engine/fonts/BitmapFont.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/ResourceArchive.h"
#include "engine/images/ImageFile.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/ScreenQuadBatch.h"
#include "engine/device/TextureCache.h"
#include "engine/device/TexturePixels.h"
#include "platform/GlyphRasterizer.h"

namespace {

// Line feed. Draw starts a new line on it and MeasureCodes stops there, so the table entry with
// this code is filled but not drawn. A carriage return (13) gets no such treatment and is drawn
// like other codes.
constexpr uint8_t kLineBreak = 10;
// Advances and heights beyond this come from a damaged file, not from a font.
constexpr int32_t kMaxGlyphMetric = 65535;

// Where a loose data file of that name is read from: written there, Load finds it again.
std::string LooseFilePath(const std::string& path)
{
    // An absolute name, or an empty resource folder, leaves the normalised name as it is;
    // otherwise the folder goes in front.
    const std::string& folder = ResourceArchive().GetFolder();
    const std::string name = NormaliseResourceName(path, true);
    if (folder.empty() || (!name.empty() && name[0] == '/')) return name;
    return folder + "/" + name;
}

// Float to int by truncation, kept inside the int range.
int Truncate(float value)
{
    // The negated comparison also catches NaN, which fails every ordering and becomes 0. Casting
    // an out-of-range float to int is undefined, hence the limits before the cast; -3.7 becomes
    // -3.
    if (!(value > float(INT_MIN))) return value != value ? 0 : INT_MIN;
    // float(INT_MAX) rounds up to 2147483648, one more than an int holds, so the comparison has to
    // be strict.
    if (!(value < float(INT_MAX))) return INT_MAX;
    return int(value);
}

} // namespace

CBitmapFont::CBitmapFont(CRenderDevice& device, bool ownTexture) : m_bOwnTexture(ownTexture), m_RenderDevice(device) {}

CBitmapFont::~CBitmapFont()
{
    // The release goes through m_RenderDevice, which is held by reference, so the device must
    // outlive the font.
    ReleaseTexture();
}

void CBitmapFont::ReleaseTexture()
{
    if (!m_pTexture) return;
    // m_bOwnTexture is set in the constructor and not changed later, so a texture is given back
    // the same way it was obtained.
    if (m_bOwnTexture) {
        // The device needs the entry's texture pointer, so this comes before the entry is deleted.
        // m_pTexture points at that same entry and has to be cleared with it.
        m_RenderDevice.DestroyTexture(m_pOwnTexture->texture);
        m_pOwnTexture.reset();
        m_pTexture = nullptr;
    } else {
        m_RenderDevice.GetTextureCache().ReleaseTexture(m_pTexture);
    }
    m_TextureName.clear();
}

// Rounds up to a power of two: 320 gives 512 and 1024 stays 1024. Anything above 1024 gives 2048,
// which is therefore the largest size returned.
int CBitmapFont::NextTextureSize(int n)
{
    if (n > 1024) return 2048;
    if (n <= 2) return n;
    int size = 4;
    while (size < n) size *= 2;
    return size;
}

std::string CBitmapFont::ChangeExtension(const std::string& path, const std::string& extension)
{
    std::string result = path, ext = extension;
    MakeLowerUmlaut(result);
    MakeLowerUmlaut(ext);
    // "Arial.FNT" with "tga" gives "arial.tga"; "Arial" without a dot gives the same. Load and
    // SaveFromFont both name the picture this way, so they agree on it.
    const size_t dot = result.rfind('.');
    if (dot == std::string::npos) return result + "." + ext;
    return result.substr(0, dot + 1) + ext;
}

void CBitmapFont::FreeBitmap()
{
    // clear() alone would keep the capacity; shrink_to_fit asks for the memory back, which for a
    // 2048 texture is about 12 MB.
    m_BitmapPixels.clear();
    m_BitmapPixels.shrink_to_fit();
    m_BitmapInfo = BitmapInfo{};
}

// Takes ownership of the rasteriser, which is destroyed on return. On success m_Glyphs, the cell
// size and the bitmap describe the new rendering; the texture is not touched here.
bool CBitmapFont::RenderGlyphs(std::unique_ptr<CGlyphRasterizer> font)
{
    if (!font) return false;
    const GlyphTextMetrics& metrics = font->GetTextMetrics();
    if (metrics.tmHeight <= 0) return false;
    // Sixteen rows of cells must fit one above the other: a text height of 20 asks for 320, gets
    // 512 and so has cells of 32 pixels.
    const int size = NextTextureSize(metrics.tmHeight * 16);
    const int cell = size / 16;
    if (cell <= 0) return false;

    // White on black into a coverage picture, rows top-down.
    std::vector<uint8_t> coverage(size_t(size) * size_t(size), 0);
    for (int c = 0; c < 256; ++c) {
        // The code gives the cell directly: 65 is column 1, row 4, so with 32-pixel cells its
        // rectangle starts at (32, 128). Files and texture depend on this order.
        const int column = c % 16, row = c / 16;
        const GlyphRect rect{column * cell, row * cell, column * cell + cell, row * cell + cell};
        Glyph& glyph = m_Glyphs[c];
        glyph.Height = font->DrawChar(uint8_t(c), coverage.data(), size, size, size, rect);
        // The line height is the largest height of all glyphs, so that lines do not depend on
        // which characters they contain.
        m_nLineHeight = std::max(m_nLineHeight, glyph.Height);
        glyph.Width = font->GetCharWidth(uint8_t(c));
        // The cell is exactly a sixteenth of the texture, so the coordinates are multiples of
        // 1/16; code 65 spans U 0.0625 to 0.125. They cover the full cell, not just the advance
        // width.
        glyph.LeftU = float(column * cell) / float(size);
        glyph.RightU = float(column * cell + cell) / float(size);
        glyph.TopV = float(row * cell) / float(size);
        glyph.BottomV = float(row * cell + cell) / float(size);
    }
    m_nCellWidth = m_nCellHeight = cell;

    // The 24-bit bottom-up rendering with equal channels, as the font's bitmap keeps it.
    m_BitmapInfo = BitmapInfo{};
    m_BitmapInfo.biWidth = m_BitmapInfo.biHeight = size;
    const size_t pitch = (size_t(size) * 3 + 3) & ~size_t(3);
    m_BitmapPixels.assign(pitch * size_t(size), 0);
    for (int i = 0; i < size; ++i) {
        // The coverage rows run top-down and the bitmap rows bottom-up, so row 0 of the bitmap
        // takes the last coverage row.
        const uint8_t* source = coverage.data() + size_t(size - 1 - i) * size_t(size);
        uint8_t* target = m_BitmapPixels.data() + size_t(i) * pitch;
        for (int x = 0; x < size; ++x) std::memset(target + size_t(x) * 3, source[x], 3);
    }
    return true;
}

// Needs the bitmap left by RenderGlyphs and returns false without one. The old texture is released
// before the new one is requested, so a failed creation does not bring it back.
bool CBitmapFont::CreateTextureFromBitmap()
{
    const int size = m_BitmapInfo.biWidth;
    if (size <= 0 || m_BitmapPixels.empty()) return false;
    ReleaseTexture();
    if (m_bOwnTexture) {
        auto entry = std::make_unique<TextureEntry>();
        entry->levels = 1;
        entry->format = D3DFMT_A8R8G8B8;
        if (GfxFailed(m_RenderDevice.CreateTexture(entry->texture, uint32_t(size), uint32_t(size), 1, D3DFMT_A8R8G8B8))) {
            Logger().Warning("Schrifttextur %dx%d konnte nicht erzeugt werden\n", size, size);
            return false;
        }
        // Starts the texture from a defined content before the glyph pixels are copied in.
        m_RenderDevice.FillTexture(entry->texture, 0, 0);
        m_pOwnTexture = std::move(entry);
        m_pTexture = m_pOwnTexture.get();
    } else {
        m_pTexture = m_RenderDevice.GetTextureCache().CreateEmptyTexture(uint32_t(size), uint32_t(size), 1);
        if (!m_pTexture) return false;
    }
    m_TextureName = m_pTexture->name;

    IGfxTexture* texture = m_pTexture->texture;
    GfxSurfaceDesc desc;
    GfxLockedRect locked;
    if (GfxFailed(texture->GetLevelDesc(0, &desc)) || GfxFailed(texture->LockRect(0, &locked, nullptr, 0)))
        return true;
    PixelFormatInfo info;
    // The pixel layout is taken from the texture itself and not assumed, because the cache chooses
    // the format of its own textures.
    GetPixelFormatInfo(desc.Format, info);
    const int bytes = info.bits / 8;
    // Texels are written as whole bytes, so just 16-bit and 32-bit formats are filled. The size
    // test keeps the copy inside the locked level.
    if ((info.bits == 16 || info.bits == 32) && desc.Width >= uint32_t(size) && desc.Height >= uint32_t(size)) {
        const size_t pitch = (size_t(size) * 3 + 3) & ~size_t(3);
        for (int i = 0; i < size; ++i) {
            const uint8_t* source = m_BitmapPixels.data() + size_t(i) * pitch;
            // Undoes the bottom-up order: bitmap row 0 goes to texture row size - 1. locked.Pitch
            // is used for the step because a texture row may be longer than its texels.
            uint8_t* target = static_cast<uint8_t*>(locked.pBits) + size_t(size - 1 - i) * size_t(locked.Pitch);
            for (int x = 0; x < size; ++x) {
                const uint8_t* p = source + size_t(x) * 3;
                // The three channels are equal, so their mean is the coverage itself; it becomes
                // both colour and alpha, and black background turns out transparent.
                const uint8_t alpha = uint8_t((p[0] + p[1] + p[2]) / 3);
                const uint32_t value = ConvertTexel(info, p[0], p[1], p[2], alpha, true);
                // Stores the texel low byte first, two or four bytes depending on the format.
                for (int b = 0; b < bytes; ++b) target[size_t(x) * size_t(bytes) + size_t(b)] = uint8_t(value >> (8 * b));
            }
        }
    }
    texture->UnlockRect(0);
    return true;
}

bool CBitmapFont::CreateFromFont(std::unique_ptr<CGlyphRasterizer> font)
{
    if (!RenderGlyphs(std::move(font))) return false;
    const bool result = CreateTextureFromBitmap();
    // The bitmap is needed for the copy into the texture alone, so it goes whether or not that
    // succeeded.
    FreeBitmap();
    return result;
}

bool CBitmapFont::WriteFontFile(const std::string& path) const
{
    std::string text = "FONTFILE V1.0\r\n\r\n[CHARINFOS]\r\n";
    char line[256];
    for (int c = 0; c < 256; ++c) {
        const Glyph& g = m_Glyphs[c];
        // Six decimals lose nothing here, since multiples of 1/16 need four at most (0.9375).
        std::snprintf(line, sizeof line, "%i %i %i %f %f %f %f\r\n", c, g.Width, g.Height, double(g.LeftU),
                      double(g.RightU), double(g.TopV), double(g.BottomV));
        text += line;
    }
    // The :: is required: the member WriteImageFile hides the free function of that name, which
    // does the writing.
    return ::WriteImageFile(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

bool CBitmapFont::WriteImageFile(const std::string& path) const
{
    const int size = m_BitmapInfo.biWidth;
    // An 18-byte Targa header followed by four bytes per pixel: type 2 is uncompressed true
    // colour, and the zero in the descriptor byte puts the first row at the bottom. Width and
    // height are 16-bit, low byte first, so 512 is stored as 0, 2.
    std::vector<uint8_t> file(18 + size_t(size) * size_t(size) * 4, 0);
    file[2] = 2;
    file[12] = uint8_t(size), file[13] = uint8_t(size >> 8);
    file[14] = uint8_t(size), file[15] = uint8_t(size >> 8);
    file[16] = 32;
    const size_t pitch = (size_t(size) * 3 + 3) & ~size_t(3);
    uint8_t* out = file.data() + 18;
    for (int i = 0; i < size; ++i) // both bottom row first
        for (int x = 0; x < size; ++x, out += 4) {
            const uint8_t* p = m_BitmapPixels.data() + size_t(i) * pitch + size_t(x) * 3;
            out[0] = p[0], out[1] = p[1], out[2] = p[2];
            out[3] = uint8_t((p[0] + p[1] + p[2]) / 3);
        }
    return ::WriteImageFile(path, file.data(), file.size());
}

bool CBitmapFont::SaveFromFont(std::unique_ptr<CGlyphRasterizer> font, const std::string& path)
{
    if (!RenderGlyphs(std::move(font))) return false;
    // The table is written first and the picture is skipped if that fails. Both calls read what
    // RenderGlyphs left behind, so the bitmap must not be freed earlier.
    const bool result = WriteFontFile(LooseFilePath(path)) && WriteImageFile(LooseFilePath(ChangeExtension(path, "tga")));
    FreeBitmap();
    return result;
}

bool CBitmapFont::ReadCharInfos(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Warning("Schriftdatei %s nicht gefunden\n", path.c_str());
        return false;
    }
    // Parsing works on a copy, so a bad line further down leaves the font's table and line height
    // as they were. Codes that the file does not list keep their present entries.
    Glyph glyphs[256];
    std::copy(std::begin(m_Glyphs), std::end(m_Glyphs), glyphs);
    int32_t lineHeight = m_nLineHeight;
    bool inTable = false;
    int lineNumber = 0;
    std::string line;
    while (file.ReadLine(line)) {
        ++lineNumber;
        // Everything up to and including the [CHARINFOS] line is skipped, so the version line is
        // not checked.
        if (!inTable) {
            inTable = line.find("[CHARINFOS]") != std::string::npos;
            continue;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // The code is read on its own first, so that a line for a code outside 0 to 255, say 300,
        // is passed over before its other fields are judged.
        int code = -1;
        if (std::sscanf(line.c_str(), "%i", &code) != 1) {
            Logger().Warning("Schriftdatei %s: Zeile %d ist keine Zeichenangabe\n", path.c_str(), lineNumber);
            return false;
        }
        if (code < 0 || code > 255) continue;
        int c = 0, width = 0, height = 0;
        float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
        // All seven fields must be present. The finite checks matter because %f also accepts "nan"
        // and "inf".
        if (std::sscanf(line.c_str(), "%i %i %i %f %f %f %f", &c, &width, &height, &u0, &u1, &v0, &v1) != 7 ||
            width < 0 || width > kMaxGlyphMetric || height < 0 || height > kMaxGlyphMetric || !std::isfinite(u0) ||
            !std::isfinite(u1) || !std::isfinite(v0) || !std::isfinite(v1)) {
            Logger().Warning("Schriftdatei %s: Zeile %d (Zeichen %d) ung\xfcltig\n", path.c_str(), lineNumber, code);
            return false;
        }
        glyphs[code] = Glyph{width, height, u0, u1, v0, v1};
        lineHeight = std::max(lineHeight, height);
    }
    if (!inTable) Logger().Warning("Schriftdatei %s ohne [CHARINFOS]\n", path.c_str());
    std::copy(std::begin(glyphs), std::end(glyphs), m_Glyphs);
    m_nLineHeight = lineHeight;
    return true;
}

bool CBitmapFont::Load(const std::string& path)
{
    // The table is read before the old texture is released, so a missing or malformed font file
    // leaves the font usable as it was.
    if (!ReadCharInfos(path)) return false;
    const std::string imageName = ChangeExtension(path, "tga");
    ReleaseTexture();
    CTextureCache& cache = m_RenderDevice.GetTextureCache();
    if (m_bOwnTexture) {
        auto entry = std::make_unique<TextureEntry>();
        entry->levels = 1;
        entry->format = D3DFMT_A8R8G8B8;
        // The entry is handed over after a successful load; otherwise it is deleted here and
        // m_pTexture stays null, which the check below reports.
        if (cache.LoadTextureFile(entry->texture, 1, D3DFMT_A8R8G8B8, imageName, 0)) {
            m_pOwnTexture = std::move(entry);
            m_pTexture = m_pOwnTexture.get();
        }
    } else {
        m_pTexture = cache.GetTexture(imageName, TextureCompressionSwitch.load(), 1, 0);
    }
    uint32_t width = 0, height = 0;
    if (!m_pTexture || !m_RenderDevice.GetTextureSize(0, m_pTexture->texture, width, height)) {
        Logger().Warning("Schriftbild %s konnte nicht geladen werden\n", imageName.c_str());
        ReleaseTexture();
        return false;
    }
    m_TextureName = m_pTexture->name;
    // The cell size comes from the picture and not from the font file: a 512 x 512 texture gives
    // 32 x 32 cells.
    m_nCellWidth = int32_t(width / 16);
    m_nCellHeight = int32_t(height / 16);
    return true;
}

void CBitmapFont::Draw(const uint8_t* codes, size_t count, int x, int y, bool clip, int clipRight, int clipBottom,
                       uint32_t colour, float scaleX, float scaleY)
{
    IGfxDevice* device = m_RenderDevice.GetD3DDevice();
    if (!device) return;
    device->SetTexture(0, m_pTexture ? m_pTexture->texture : nullptr);
    // Sizes are scaled and truncated once for the whole string, so every quad has the same size
    // whatever the glyph's advance.
    const int line = Truncate(float(m_nLineHeight) * scaleY);
    const int quadWidth = Truncate(float(m_nCellWidth) * scaleX);
    const int quadHeight = Truncate(float(m_nCellHeight) * scaleY);
    const int startX = x;
    // The glyphs share the font's texture and state: the string is one draw.
    CScreenQuadBatch batch(m_RenderDevice);
    IGfxTexture* texture = m_pTexture ? m_pTexture->texture : nullptr;
    for (size_t i = 0; i < count; ++i) {
        if (codes[i] == kLineBreak) {
            y += line;
            x = startX;
            continue;
        }
        const Glyph& g = m_Glyphs[codes[i]];
        const float x0 = float(x), y0 = float(y), x1 = float(x + quadWidth), y1 = float(y + quadHeight);
        // The pen moves by the truncated advance even if the glyph is clipped. Width 7 at scale
        // 1.5 moves 10 pixels, and two such glyphs 20, not 21.
        x += Truncate(float(g.Width) * scaleX);
        // x is already past the glyph here, so a glyph is dropped whole once its advance or its
        // line crosses the limit: from 90 with advance 12 and clipRight 100, x is 102 and it is
        // skipped. A line break can bring later glyphs back into range. The left and top sides are
        // not tested.
        if (clip && !(clipRight >= x && clipBottom >= y + line)) continue;
        const ScreenVertex quad[4] = {
            {x0, y0, 0.0f, 1.0f, colour, 0, g.LeftU, g.TopV},
            {x0, y1, 0.0f, 1.0f, colour, 0, g.LeftU, g.BottomV},
            {x1, y0, 0.0f, 1.0f, colour, 0, g.RightU, g.TopV},
            {x1, y1, 0.0f, 1.0f, colour, 0, g.RightU, g.BottomV},
        };
        batch.Add(quad, texture);
    }
}

void CBitmapFont::DrawString(const std::string& text, int x, int y, int clipRight, int clipBottom, uint32_t colour,
                             float scaleX, float scaleY)
{
    // The cast to unsigned bytes makes characters above 127 index entries 128 to 255 instead of
    // becoming negative.
    Draw(reinterpret_cast<const uint8_t*>(text.data()), text.size(), x, y, true, clipRight, clipBottom, colour, scaleX,
         scaleY);
}

void CBitmapFont::DrawStringUnclipped(const std::string& text, int x, int y, uint32_t colour, float scaleX,
                                      float scaleY)
{
    Draw(reinterpret_cast<const uint8_t*>(text.data()), text.size(), x, y, false, 0, 0, colour, scaleX, scaleY);
}

void CBitmapFont::DrawStringW(const char16_t* text, int x, int y, uint32_t colour, float scaleX, float scaleY)
{
    if (!text) return;
    std::vector<uint8_t> codes;
    // Keeps the low byte of each unit up to the terminating zero, so U+00E4 uses entry 0xE4, and
    // U+20AC shares entry 0xAC.
    for (const char16_t* p = text; *p; ++p) codes.push_back(uint8_t(*p & 0xFF));
    Draw(codes.data(), codes.size(), x, y, false, 0, 0, colour, scaleX, scaleY);
}

int CBitmapFont::MeasureCodes(const uint8_t* codes, size_t count, float scaleX) const
{
    int width = 0;
    // Each advance is truncated before it is added, exactly as Draw does; truncating the sum
    // instead would drift from the drawn width.
    for (size_t i = 0; i < count && codes[i] != kLineBreak; ++i) width += Truncate(float(m_Glyphs[codes[i]].Width) * scaleX);
    return width;
}

void CBitmapFont::MeasureString(const std::string& text, float scaleX, float scaleY, int& width, int& height) const
{
    width = MeasureCodes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), scaleX);
    height = Truncate(float(m_nLineHeight) * scaleY);
}

void CBitmapFont::MeasureStringW(const std::u16string& text, float scaleX, float scaleY, int& width, int& height) const
{
    std::vector<uint8_t> codes;
    for (char16_t c : text) {
        // Stops at an embedded zero, as DrawStringW does, so both treat the same characters.
        if (c == 0) break;
        codes.push_back(uint8_t(c & 0xFF));
    }
    width = MeasureCodes(codes.data(), codes.size(), scaleX);
    height = Truncate(float(m_nLineHeight) * scaleY);
}
