#pragma once
// Text drawn as textured screen quads. All 256 characters of a font sit in one square
// texture of 16 x 16 cells, with a table of advance widths and cell rectangles. A font is
// made from a system font (the glyph rasteriser), saved as a font file plus a Targa picture
// of the same name, and loaded again from these two files. The caller selects the render
// pass "Font" before drawing.
//
// Font file (text, CR LF): "FONTFILE V1.0", an empty line, "[CHARINFOS]", then 256 lines
// "code advance height leftU rightU topV bottomV" (the floats with six decimals).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CRenderDevice;
class CGlyphRasterizer;
struct TextureEntry;

class CBitmapFont {
public:
    struct Glyph {
        int32_t Width = 0;  // advance in pixels
        int32_t Height = 0; // line height of the cell
        float LeftU = 0, RightU = 0, TopV = 0, BottomV = 0;
        bool operator==(const Glyph&) const = default;
    };
    // The rendering's bitmap header: a 24-bit bottom-up picture of size x size.
    struct BitmapInfo {
        int32_t biWidth = 0;
        int32_t biHeight = 0;
        int16_t biPlanes = 1;
        int16_t biBitCount = 24;
        uint32_t biCompression = 0;
    };

    // ownTexture true: the font creates or loads its texture itself and destroys it;
    // false: the texture comes from the device's texture cache and goes back there.
    CBitmapFont(CRenderDevice& device, bool ownTexture);
    virtual ~CBitmapFont();
    CBitmapFont(const CBitmapFont&) = delete;
    CBitmapFont& operator=(const CBitmapFont&) = delete;

    // The font object is consumed.
    bool CreateFromFont(std::unique_ptr<CGlyphRasterizer> font);
    bool SaveFromFont(std::unique_ptr<CGlyphRasterizer> font, const std::string& path);
    bool Load(const std::string& path);

    void DrawString(const std::string& text, int x, int y, int clipRight, int clipBottom, uint32_t colour,
                    float scaleX, float scaleY);
    void DrawStringUnclipped(const std::string& text, int x, int y, uint32_t colour, float scaleX, float scaleY);
    void DrawStringW(const char16_t* text, int x, int y, uint32_t colour, float scaleX, float scaleY);
    // Width and height in pixels of the first line.
    void MeasureString(const std::string& text, float scaleX, float scaleY, int& width, int& height) const;
    void MeasureStringW(const std::u16string& text, float scaleX, float scaleY, int& width, int& height) const;

    static int NextTextureSize(int n);
    // Both lower-cased; the part after the path's last "." is replaced, or ".ext" appended.
    static std::string ChangeExtension(const std::string& path, const std::string& extension);

    const Glyph& GetGlyph(uint8_t code) const { return m_Glyphs[code]; }
    int32_t GetLineHeight() const { return m_nLineHeight; }
    int32_t GetCellWidth() const { return m_nCellWidth; }
    int32_t GetCellHeight() const { return m_nCellHeight; }
    TextureEntry* GetTexture() const { return m_pTexture; }
    const std::string& GetTextureName() const { return m_TextureName; }

private:
    bool RenderGlyphs(std::unique_ptr<CGlyphRasterizer> font);
    bool CreateTextureFromBitmap();
    bool ReadCharInfos(const std::string& path);
    bool WriteFontFile(const std::string& path) const;
    bool WriteImageFile(const std::string& path) const;
    void FreeBitmap();
    void ReleaseTexture();
    // One glyph quad per character; `clip` false draws every quad.
    void Draw(const uint8_t* codes, size_t count, int x, int y, bool clip, int clipRight, int clipBottom,
              uint32_t colour, float scaleX, float scaleY);
    int MeasureCodes(const uint8_t* codes, size_t count, float scaleX) const;

    Glyph m_Glyphs[256];
    BitmapInfo m_BitmapInfo;
    std::vector<uint8_t> m_BitmapPixels; // the rendering, valid until the texture is made
    bool m_bOwnTexture;
    int32_t m_nLineHeight = 0;
    int32_t m_nCellWidth = 0;
    int32_t m_nCellHeight = 0;
    CRenderDevice& m_RenderDevice;
    // The texture drawn with: the font's own entry, or a counted reference into the cache.
    TextureEntry* m_pTexture = nullptr;
    std::unique_ptr<TextureEntry> m_pOwnTexture;
    std::string m_TextureName;
};
