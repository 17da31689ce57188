// Bitmap fonts: texture sizes, glyph tables made from a system font, the font file and its
// picture written and read back, refused files, and the quads that drawing produces.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/RecordingGfxSystem.h"
#include "engine/fonts/BitmapFont.h"
#include "engine/device/TextureCache.h"
#include "platform/GfxDeviceBase.h"
#include "platform/GlyphRasterizer.h"
#include "TextureCacheTestSupport.h"

using namespace texturetest;

namespace {

// A null device that keeps the vertices of every draw call.
class CCapturingDevice final : public CRecordingDeviceBase {
public:
    using CRecordingDeviceBase::CRecordingDeviceBase;
    // One recorded draw call. The vertices are copies and can be read after the call has returned;
    // the texture is a plain pointer and keeps nothing alive.
    struct Draw {
        uint32_t type;
        std::vector<ScreenVertex> vertices;
        IGfxTexture* texture;
    };
    std::vector<Draw> draws;

protected:
    void OnDraw(const GfxDrawCall& call) override
    {
        // Takes the texture bound to stage 0 at the moment of the draw, as a later draw may bind
        // another one.
        Draw d{call.type, {}, m_Textures[0]};
        // The stride test is part of the loop condition: a draw with another vertex layout is
        // still recorded, but with no vertices, so Draws() counts it and Quads() passes over it.
        for (uint32_t i = 0; i < call.vertexCount && call.stride == sizeof(ScreenVertex); ++i) {
            ScreenVertex v;
            // Copied as bytes, so the source need not be aligned for a ScreenVertex.
            std::memcpy(&v, call.vertices + size_t(i) * call.stride, sizeof v);
            d.vertices.push_back(v);
        }
        draws.push_back(d);
    }
};

using CCapturingSystem = CRecordingGfxSystem<CCapturingDevice>;

// Gives a new rasterizer on each call, because the font methods are handed the unique_ptr itself.
// The result is null when no such font can be made, which SetUp uses to skip.
std::unique_ptr<CGlyphRasterizer> Arial(int height)
{
    return CGlyphRasterizer::Create(GlyphFontRequest{"Arial", height, 400, false});
}

// Runs the fonts on a device whose draw calls are recorded. The device owns the recording system
// and m_System only looks into it, so Draws() and Quads() are usable only while m_Device exists.
// Members die in reverse order: the device goes before the scratch folder.
class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto system = std::make_unique<CCapturingSystem>();
        // Taken before the move below, after which the unique_ptr is empty.
        m_System = system.get();
        m_Device = std::make_unique<CRenderDevice>(std::move(system));
        ASSERT_TRUE(m_Device->Init(nullptr, 0, D3DDEVTYPE_HAL, 320, 240, false, false, true, 2));
        // A skip in SetUp also keeps the test body from running, so the tests may use Arial()
        // without a check of their own.
        if (!Arial(20)) GTEST_SKIP() << "no TrueType font installed";
    }
    // Returns the list itself, not a copy, so that a test can clear it before the drawing it wants
    // to look at.
    std::vector<CCapturingDevice::Draw>& Draws() { return m_System->last->draws; }
    // The glyph quads of the draws, each as its strip's four corners: a strip of four is one, a
    // triangle list holds one in every six vertices (corners 0 1 2 2 1 3).
    std::vector<CCapturingDevice::Draw> Quads()
    {
        std::vector<CCapturingDevice::Draw> quads;
        for (const CCapturingDevice::Draw& d : Draws()) {
            if (d.type == uint32_t(D3DPT_TRIANGLESTRIP) && d.vertices.size() == 4)
                quads.push_back(d);
            // Of six list vertices, positions 3 and 4 repeat corners 2 and 1, so positions 0, 1, 2
            // and 5 are the four corners. A remainder of fewer than six vertices is ignored.
            if (d.type == uint32_t(D3DPT_TRIANGLELIST))
                for (size_t i = 0; i + 6 <= d.vertices.size(); i += 6)
                    quads.push_back({d.type, {d.vertices[i], d.vertices[i + 1], d.vertices[i + 2], d.vertices[i + 5]}, d.texture});
        }
        return quads;
    }

    ScratchData m_Data;
    CCapturingSystem* m_System = nullptr;
    std::unique_ptr<CRenderDevice> m_Device;
};

TEST(BitmapFontStatic, TextureSizeAndExtensionRules)
{
    // Sizes go up to the next power of two and stop at 2048: 1025 gives 2048, and so does 5000.
    const std::pair<int, int> sizes[] = {{1, 1},     {2, 2},      {3, 4},       {4, 4},       {5, 8},
                                         {8, 8},     {9, 16},     {16, 16},     {320, 512},   {1024, 1024},
                                         {1025, 2048}, {5000, 2048}};
    for (auto [n, size] : sizes) EXPECT_EQ(CBitmapFont::NextTextureSize(n), size) << n;

    // The whole result is lower case, umlauts included (0xC4 becomes 0xE4), and a name without a
    // dot gets the extension added. The dot is looked for in the whole path, so "data.v2/font" is
    // cut after "data".
    const char* const extensions[][3] = {
        {"Fonts/Arial.FNT", "tga", "fonts/arial.tga"},
        {"fonts/arial", "TGA", "fonts/arial.tga"},
        {"data.v2/font", "tga", "data.tga"},
        {"\xc4RGER.fnt", "tga", "\xe4rger.tga"},
        {"x.", "tga", "x.tga"},
    };
    for (const auto& e : extensions) {
        SCOPED_TRACE(e[0]);
        EXPECT_EQ(CBitmapFont::ChangeExtension(e[0], e[1]), e[2]) << e[0];
    }
}

TEST_F(BitmapFontTest, SystemFontFillsTheGlyphTableAndTexture)
{
    CBitmapFont font(*m_Device, false);
    // Before a font is made or loaded, the metrics are zero.
    EXPECT_EQ(font.GetLineHeight(), 0);
    ASSERT_TRUE(font.CreateFromFont(Arial(20)));
    // Height 20: 320 -> 512, cells of 32.
    EXPECT_EQ(font.GetLineHeight(), 20);
    EXPECT_EQ(font.GetCellWidth(), 32);
    EXPECT_EQ(font.GetCellHeight(), 32);
    // The character code picks the cell in a grid of 16 by 16: 65 = 4 * 16 + 1. With cells of 32
    // texels, 'A' starts at x = 32 and y = 128, and dividing by 512 gives the coordinates below.
    const CBitmapFont::Glyph& a = font.GetGlyph('A'); // column 1, row 4
    EXPECT_EQ(a.Height, 20);
    EXPECT_FLOAT_EQ(a.LeftU, 32.0f / 512);
    EXPECT_FLOAT_EQ(a.RightU, 64.0f / 512);
    EXPECT_FLOAT_EQ(a.TopV, 128.0f / 512);
    EXPECT_FLOAT_EQ(a.BottomV, 160.0f / 512);
    EXPECT_GT(font.GetGlyph('W').Width, font.GetGlyph('i').Width);
    // Code 10 is the line feed: it breaks the line and takes no width.
    EXPECT_EQ(font.GetGlyph(10).Width, 0);

    // A shared texture of the device's default format, registered in the cache.
    ASSERT_NE(font.GetTexture(), nullptr);
    EXPECT_EQ(font.GetTextureName(), "emptytexture:00000000");
    CTextureCache& cache = m_Device->GetTextureCache();
    EXPECT_EQ(cache.GetReferenceCount("emptytexture:00000000"), 1);
    IGfxTexture* texture = font.GetTexture()->texture;
    GfxSurfaceDesc desc;
    texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, m_Device->m_DefaultTextureFormat);
    EXPECT_EQ(desc.Width, 512u);
    // Ink of 'A' is white with alpha; the space cell stays empty.
    const std::vector<uint32_t> level = LevelArgb(texture, 0);
    ASSERT_EQ(level.size(), 512u * 512u);
    int ink = 0;
    // Goes over the texels of the cell of 'A' alone, 32..63 across and 128..159 down.
    for (uint32_t y = 128; y < 160; ++y)
        for (uint32_t x = 32; x < 64; ++x) {
            const uint32_t t = level[y * 512 + x];
            if (t >> 24) {
                ++ink;
                // Multiplying by 0x010101 repeats the alpha in all three colour bytes: alpha 0x80
                // asks for 0x808080.
                EXPECT_EQ(t & 0xFFFFFFu, (t >> 24) * 0x010101u); // grey as bright as it is opaque
            }
        }
    EXPECT_GT(ink, 30);
    // The space is code 32 = 2 * 16 + 0, so its cell is the first one in row 2, at y = 64..95.
    for (uint32_t y = 64; y < 96; ++y)
        for (uint32_t x = 0; x < 32; ++x) ASSERT_EQ(level[y * 512 + x], 0u);
}

TEST_F(BitmapFontTest, TextureGoesBackWhenTheFontDies)
{
    const int32_t before = m_Device->GetTextureMemory();
    {
        CBitmapFont shared(*m_Device, false);
        ASSERT_TRUE(shared.CreateFromFont(Arial(20)));
        CBitmapFont own(*m_Device, true);
        ASSERT_TRUE(own.CreateFromFont(Arial(65))); // above 64: always 2048
        // 2048 texels over 16 columns make cells of 128.
        EXPECT_EQ(own.GetCellWidth(), 128);
        EXPECT_EQ(own.GetTextureName(), "");
        // Only the shared font's texture is in the cache; the own one has no name and is not
        // counted there.
        EXPECT_EQ(m_Device->GetTextureCache().GetTextureCount(), 1u);
        // The shared 512 x 512 texture counts 2 bytes a texel and the own 2048 x 2048 one counts
        // 4, together 17301504 bytes.
        EXPECT_EQ(m_Device->GetTextureMemory() - before, 512 * 512 * 2 + 2048 * 2048 * 4);
        // Re-creating replaces the texture instead of leaking it.
        ASSERT_TRUE(shared.CreateFromFont(Arial(8)));
        EXPECT_EQ(m_Device->GetTextureCache().GetTextureCount(), 1u);
    }
    EXPECT_EQ(m_Device->GetTextureCache().GetTextureCount(), 0u);
    EXPECT_EQ(m_Device->GetTextureMemory(), before);
    CBitmapFont nothing(*m_Device, true);
    EXPECT_FALSE(nothing.CreateFromFont(nullptr));

    // Fonts that outlive the device's shutdown give their textures back harmlessly.
    auto shared = std::make_unique<CBitmapFont>(*m_Device, false);
    auto own = std::make_unique<CBitmapFont>(*m_Device, true);
    ASSERT_TRUE(shared->CreateFromFont(Arial(8)));
    ASSERT_TRUE(own->CreateFromFont(Arial(8)));
    m_Device->Shutdown();
    // The CRenderDevice object is still there at this point, only shut down; the fonts must go
    // before the fixture destroys it.
    shared.reset();
    own.reset();
}

TEST_F(BitmapFontTest, FontFileAndPictureRoundTrip)
{
    // The reference for the whole test: it is rendered directly and never passes through a file.
    CBitmapFont made(*m_Device, true);
    ASSERT_TRUE(made.CreateFromFont(Arial(13)));
    std::filesystem::create_directories(m_Data.File("fonts"));
    CBitmapFont saved(*m_Device, true);
    ASSERT_TRUE(saved.SaveFromFont(Arial(13), "Fonts/Arial13.fnt"));
    EXPECT_EQ(saved.GetTexture(), nullptr); // saving makes no texture

    // Saved under a name with capitals and found in lower case; the load further down asks for it
    // in capitals.
    const std::vector<uint8_t> text = m_Data.Read("fonts/arial13.fnt");
    // The 34 bytes are the signature (13), two line ends (4), the table heading (11) with its line
    // end (2), and code 0 with its width and two blanks (4).
    const std::string start(text.begin(), text.begin() + 34);
    EXPECT_EQ(start, "FONTFILE V1.0\r\n\r\n[CHARINFOS]\r\n0 0 ");
    // Height 13 needs 16 * 13 = 208 texels, so the texture is 256 wide with cells of 16. 'A' in
    // column 1, row 4 covers 16..32 across and 64..80 down, which over 256 gives the four numbers
    // in the order left, right, top, bottom.
    EXPECT_NE(std::string(text.begin(), text.end()).find("\r\n65 " + std::to_string(made.GetGlyph('A').Width) +
                                                         " 13 0.062500 0.125000 0.250000 0.312500\r\n"),
              std::string::npos);
    const std::vector<uint8_t> tga = m_Data.Read("fonts/arial13.tga");
    // An 18-byte header, then four bytes for each of the 256 x 256 texels, uncompressed.
    ASSERT_EQ(tga.size(), 18u + 256 * 256 * 4);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 32, 0};
    EXPECT_EQ(std::memcmp(tga.data(), header, 18), 0);

    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own texture" : "shared texture");
        CBitmapFont loaded(*m_Device, own);
        ASSERT_TRUE(loaded.Load("FONTS/ARIAL13.FNT"));
        for (int c = 0; c < 256; ++c) ASSERT_EQ(loaded.GetGlyph(uint8_t(c)), made.GetGlyph(uint8_t(c))) << c;
        EXPECT_EQ(loaded.GetLineHeight(), made.GetLineHeight());
        EXPECT_EQ(loaded.GetCellWidth(), made.GetCellWidth());
        EXPECT_EQ(loaded.GetCellHeight(), made.GetCellHeight());
        EXPECT_EQ(loaded.GetTextureName(), own ? "" : "fonts/arial13.tga");
        // Only the own texture is compared texel by texel, since the reference is an own texture
        // as well; the shared case checks glyphs, metrics and name.
        if (own) {
            // The picture read back is the texture the rendering made.
            for (uint32_t y = 0; y < 256; y += 3)
                for (uint32_t x = 0; x < 256; ++x)
                    ASSERT_EQ(RawTexel(loaded.GetTexture()->texture, 0, x, y), RawTexel(made.GetTexture()->texture, 0, x, y))
                        << x << "," << y;
        }
    }
    // The shared font died at the end of its loop pass and took its cache entry with it.
    EXPECT_EQ(m_Device->GetTextureCache().GetTextureCount(), 0u);
}

TEST_F(BitmapFontTest, DamagedFilesAreRefusedWithALogLine)
{
    m_Data.Write("ok.tga", MakeTga(32, 32, 32));
    auto fontFile = [&](const std::string& name, const std::string& table) {
        const std::string text = "FONTFILE V1.0\r\n\r\n" + table;
        m_Data.Write(name, std::vector<uint8_t>(text.begin(), text.end()));
    };
    // The rows for codes 300 and -1 carry a height of 99: if either were taken, the line height
    // below would be 99 instead of 12.
    fontFile("ok.fnt", "[CHARINFOS]\r\n65 7 12 0.0 0.5 0.0 0.5\r\n300 1 99 0 0 0 0\r\n-1 1 99 0 0 0 0\r\n\r\n");
    fontFile("letters.fnt", "[CHARINFOS]\r\n65 abc\r\n");
    fontFile("short.fnt", "[CHARINFOS]\r\n65 7 12 0.0 0.5\r\n");
    fontFile("negative.fnt", "[CHARINFOS]\r\n65 -7 12 0 0 0 0\r\n");
    fontFile("huge.fnt", "[CHARINFOS]\r\n65 7 99999999 0 0 0 0\r\n");
    fontFile("nan.fnt", "[CHARINFOS]\r\n65 7 12 nan 0 0 0\r\n");
    fontFile("notable.fnt", "65 7 12 0 0 0 0\r\n");
    fontFile("nopicture.fnt", "[CHARINFOS]\r\n");
    // "notable" gets a picture, because that font is expected to load in spite of its missing
    // table heading.
    m_Data.Write("notable.tga", MakeTga(16, 16, 32));

    {
        CBitmapFont font(*m_Device, false);
        ASSERT_TRUE(font.Load("ok.fnt"));
        EXPECT_EQ(font.GetGlyph('A'), (CBitmapFont::Glyph{7, 12, 0.0f, 0.5f, 0.0f, 0.5f}));
        EXPECT_EQ(font.GetLineHeight(), 12); // codes outside 0..255 are skipped
        // The cell size comes from the picture, not from the table: 32 texels over 16 columns give
        // 2.
        EXPECT_EQ(font.GetCellWidth(), 2);
    }
    for (const char* name : {"missing.fnt", "letters.fnt", "short.fnt", "negative.fnt", "huge.fnt", "nan.fnt",
                             "nopicture.fnt"}) {
        SCOPED_TRACE(name);
        // A new capture for each name, so a line logged for one file cannot count for the next.
        LogCapture log;
        CBitmapFont font(*m_Device, true);
        EXPECT_FALSE(font.Load(name));
        // A refused font is left as if never loaded: no texture and an empty glyph table.
        EXPECT_EQ(font.GetTexture(), nullptr);
        EXPECT_EQ(font.GetGlyph('A'), CBitmapFont::Glyph{});
        EXPECT_GT(log.Count(), 0u);
    }
    // Without "[CHARINFOS]" the table stays empty but the picture loads.
    LogCapture log;
    CBitmapFont font(*m_Device, true);
    EXPECT_TRUE(font.Load("notable.fnt"));
    EXPECT_EQ(font.GetGlyph('A'), CBitmapFont::Glyph{});
    EXPECT_EQ(font.GetCellWidth(), 1);
    EXPECT_TRUE(log.Contains("[CHARINFOS]"));
    // Writing into a folder that cannot be made fails.
    m_Data.Write("datei", {1});
    CBitmapFont writer(*m_Device, true);
    // "datei" was just written as a plain file, so no folder of that name can be made for the
    // font.
    EXPECT_FALSE(writer.SaveFromFont(Arial(10), "datei/x.fnt"));
    EXPECT_FALSE(writer.SaveFromFont(nullptr, "y.fnt"));
}

TEST_F(BitmapFontTest, QuadsLineBreaksAndClipping)
{
    m_Data.Write("f.tga", MakeTga(256, 256, 32));
    // The glyphs are 10 and 12 wide and 14 high, smaller than the 16 texel cells, so the test can
    // tell the pen's advance (glyph width) from the size of the quad (cell).
    const std::string table = "FONTFILE V1.0\r\n\r\n[CHARINFOS]\r\n65 10 14 0.0625 0.125 0.25 0.3125\r\n"
                              "66 12 14 0.125 0.1875 0.25 0.3125\r\n";
    m_Data.Write("f.fnt", std::vector<uint8_t>(table.begin(), table.end()));
    CBitmapFont font(*m_Device, false);
    ASSERT_TRUE(font.Load("f.fnt"));
    ASSERT_EQ(font.GetCellWidth(), 16);

    Draws().clear();
    font.DrawStringUnclipped("A\nB", 100, 50, 0xFF336699u, 1.0f, 1.0f);
    // The string's glyphs share the texture: one draw.
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].type, uint32_t(D3DPT_TRIANGLELIST));
    ASSERT_EQ(Quads().size(), 2u);
    const auto a = Quads()[0];
    EXPECT_EQ(a.texture, font.GetTexture()->texture);
    ASSERT_EQ(a.vertices.size(), 4u);
    // Each row is x, y, u, v, in the order top left, bottom left, top right, bottom right. The
    // quad spans the whole cell, 16 by 16, although 'A' is only 10 wide.
    const float expectA[4][4] = {{100, 50, 0.0625f, 0.25f}, {100, 66, 0.0625f, 0.3125f},
                                 {116, 50, 0.125f, 0.25f},  {116, 66, 0.125f, 0.3125f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.vertices[size_t(i)].x, expectA[i][0]);
        EXPECT_EQ(a.vertices[size_t(i)].y, expectA[i][1]);
        EXPECT_EQ(a.vertices[size_t(i)].u, expectA[i][2]);
        EXPECT_EQ(a.vertices[size_t(i)].v, expectA[i][3]);
        EXPECT_EQ(a.vertices[size_t(i)].z, 0.0f);
        EXPECT_EQ(a.vertices[size_t(i)].rhw, 1.0f);
        EXPECT_EQ(a.vertices[size_t(i)].diffuse, 0xFF336699u);
        EXPECT_EQ(a.vertices[size_t(i)].specular, 0u);
    }
    // The second letter starts the next line at the starting x, one line (14) lower.
    EXPECT_EQ(Quads()[1].vertices[0].x, 100.0f);
    EXPECT_EQ(Quads()[1].vertices[0].y, 64.0f);
    int width = 0, height = 0;
    // Measuring ends at the line break: the result is the 10 by 14 of 'A' alone, although 'B' is
    // 12 wide.
    font.MeasureString("A\nB", 1.0f, 1.0f, width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 14);
    // Each glyph is scaled by itself: 10 * 1.5 = 15 and 12 * 1.5 = 18 across, 14 * 2 = 28 high.
    font.MeasureStringW(u"AB", 1.5f, 2.0f, width, height);
    EXPECT_EQ(width, 15 + 18);
    EXPECT_EQ(height, 28);

    // Scaled quads truncate; UTF-16 takes the low byte of each character.
    Draws().clear();
    // The 16 texel cell becomes 24 by 8, while the pen moves on by the scaled glyph width, 10 *
    // 1.5 = 15, where 'B' starts.
    font.DrawStringW(u"\x0141" "B", 0, 0, 0xFFFFFFFFu, 1.5f, 0.5f);
    ASSERT_EQ(Quads().size(), 2u);
    EXPECT_EQ(Quads()[0].vertices[0].u, 0.0625f); // 0x141 -> 'A'
    EXPECT_EQ(Quads()[0].vertices[3].x, 24.0f);
    EXPECT_EQ(Quads()[0].vertices[3].y, 8.0f);
    EXPECT_EQ(Quads()[1].vertices[0].x, 15.0f);

    // Clipping drops whole glyphs whose advanced x passes the right edge or whose line
    // passes the bottom edge; the pen still advances.
    struct Clip {
        int right, bottom;
        size_t drawn;
    };
    // After 'A' the pen stands at 10 and after 'B' at 22, and the line ends at 50 + 14 = 64.
    // Meeting an edge exactly still counts as inside: right 10 draws 'A' and 9 does not, bottom 64
    // draws both and 63 none.
    for (const Clip c : {Clip{9, 100, 0}, Clip{10, 100, 1}, Clip{22, 100, 2}, Clip{100, 63, 0}, Clip{100, 64, 2}}) {
        Draws().clear();
        font.DrawString("AB", 0, 50, c.right, c.bottom, 0xFFFFFFFFu, 1.0f, 1.0f);
        EXPECT_EQ(Quads().size(), c.drawn) << c.right << "," << c.bottom;
        // With no glyph left after clipping, not even an empty draw call goes out.
        EXPECT_EQ(Draws().size(), c.drawn == 0 ? 0u : 1u) << c.right << "," << c.bottom;
    }
    Draws().clear();
    // A right edge of 11 lets 'A' (10) through and stops 'B' (22).
    font.DrawString("AB", 0, 50, 11, 100, 0xFFFFFFFFu, 1.0f, 1.0f);
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].vertices[0].x, 0.0f);
    Draws().clear();
    font.DrawString("B\nA", 0, 0, 11, 100, 0xFFFFFFFFu, 1.0f, 1.0f); // B (12) skipped, A on line 2 fits
    ASSERT_EQ(Quads().size(), 1u);
    EXPECT_EQ(Quads()[0].vertices[0].y, 14.0f);
}

} // namespace
