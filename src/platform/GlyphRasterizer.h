#pragma once
// Glyphs of TrueType fonts, in place of the system's font rendering.
//
// A font is asked for the way a Windows logical font is: face name, height, weight and
// italic. Windows face names map to fonts installed with the system: Arial and Helvetica to
// Liberation Sans, Arial Narrow to Liberation Sans Narrow, Times New Roman and Times to
// Liberation Serif, Courier New and Courier to Liberation Mono, every other name to DejaVu
// Sans. A style whose file is missing is synthesised (emboldened, slanted) from the regular
// file. Fonts are looked for in the standard folders under /usr/share/fonts.
//
// Characters are 8-bit codes of Windows-1252; control codes draw nothing and advance by 0.
// The height follows the logical font's rule: negative = character height (the em size) in
// pixels, positive = cell height (ascent + descent), 0 = a cell height of 16 pixels. The
// ascent and descent are the font's Windows ascent and descent.
//
// One object per font; objects may be used from different threads, one object by one
// thread at a time.
#include <cstdint>
#include <memory>
#include <string>

struct GlyphFontRequest {
    std::string faceName; // Latin-1
    int32_t height = 0;
    int32_t weight = 400; // 700 = bold; 600 and above draw bold
    bool italic = false;
};

struct GlyphTextMetrics {
    int32_t tmHeight = 0;  // ascent + descent
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
};

struct GlyphRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class CGlyphRasterizer {
public:
    // Heights beyond this (either sign) are refused.
    static constexpr int32_t MAX_HEIGHT = 512;

    // Null (with a log line) when no font file is found or FreeType refuses it.
    static std::unique_ptr<CGlyphRasterizer> Create(const GlyphFontRequest& request);
    ~CGlyphRasterizer();
    CGlyphRasterizer(const CGlyphRasterizer&) = delete;
    CGlyphRasterizer& operator=(const CGlyphRasterizer&) = delete;

    // The font file a request is drawn from; `synthesiseBold` / `synthesiseItalic` tell
    // whether that file lacks the style. Empty when no font at all is installed.
    static std::string FindFontFile(const std::string& faceName, bool bold, bool italic, bool& synthesiseBold,
                                    bool& synthesiseItalic);
    static char32_t Windows1252ToUnicode(uint8_t code);

    const GlyphTextMetrics& GetTextMetrics() const { return m_Metrics; }
    const std::string& GetFontFile() const { return m_FontFile; }
    // Advance width in whole pixels.
    int32_t GetCharWidth(uint8_t code);
    // Draws one character, white on black, into an 8-bit coverage picture (rows top-down):
    // pen at rect.left, baseline at rect.top + ascent, clipped to the rectangle and the
    // picture; coverage is combined by maximum. Returns the height of the drawn line
    // (tmHeight), 0 when nothing could be drawn.
    int32_t DrawChar(uint8_t code, uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                     const GlyphRect& rect);

private:
    CGlyphRasterizer() = default;
    bool LoadGlyph(uint8_t code, bool render);

    void* m_Library = nullptr; // FT_Library
    void* m_Face = nullptr;    // FT_Face
    std::string m_FontFile;
    bool m_SynthBold = false;
    bool m_SynthItalic = false;
    GlyphTextMetrics m_Metrics;
};
