// The texture cache: shared counted entries, keys, codec choice, loading options, unnamed
// textures, compression, failures with their log lines, loader threads and image surfaces.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/images/JpegImage.h"
#include "engine/device/TextureCache.h"
#include "engine/device/TextureConversion.h"
#include "engine/device/TexturePixels.h"
#include "TextureCacheTestSupport.h"

using namespace texturetest;

namespace {

// Gives each test a scratch data folder, a device on the null back end and a cache of its own
// built on that device. The tests write picture files through m_Data, request them by name from
// m_Cache and read the results back through m_Device. This cache is separate from the one that the
// device hands out through GetTextureCache().
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Device = MakeNullDevice();
        // A fatal failure here ends SetUp before the null device is dereferenced, and gtest then
        // skips the test body.
        ASSERT_TRUE(m_Device);
        // Four bytes per texel: memory sums such as 8 * 4 * 4 in the tests rely on this format.
        m_Device->m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
        m_Cache = std::make_unique<CTextureCache>(*m_Device);
    }
    void TearDown() override
    {
        // The cache was built on a reference to the device, so it has to go first.
        m_Cache.reset();
        m_Device.reset();
    }

    // Declared first, so the folder is in place before SetUp runs and is destroyed after the
    // device and the cache. Its destructor sets the archive's folder back to the empty string.
    ScratchData m_Data;
    std::unique_ptr<CRenderDevice> m_Device;
    std::unique_ptr<CTextureCache> m_Cache;
};


TEST_F(TextureCacheTest, SharedEntryLivesUntilTheLastHolderLetsGo)
{
    m_Data.Write("gui/knopf.bmp", MakeBmp(8, 4));
    // Memory is measured as a difference from this value, so the test doesn't depend on what the
    // device already counts.
    const int32_t memoryBefore = m_Device->GetTextureMemory();

    TextureEntry* gui = m_Cache->GetTexture("GUI/Knopf.bmp", false, 1, 0);
    ASSERT_NE(gui, nullptr);
    // Other capitals and other options, yet the same entry comes back with its count raised to 2.
    // The memory check below shows that nothing more was allocated: 8 * 4 texels of 4 bytes are
    // 128.
    TextureEntry* model = m_Cache->GetTexture("gui/knopf.BMP", true, 0, 1);
    EXPECT_EQ(model, gui);
    EXPECT_EQ(m_Cache->GetReferenceCount("gui/knopf.bmp"), 2);
    EXPECT_EQ(m_Device->GetTextureMemory() - memoryBefore, 8 * 4 * 4);

    // Unloading by name gives back one reference, just as releasing a pointer does. The count
    // falls from 2 to 1 and the entry stays.
    m_Cache->UnloadTexture("Gui/Knopf.bmp");
    EXPECT_EQ(m_Cache->GetTextureCount(), 1u);
    // The model's pointer is still good: its texture can be read.
    ASSERT_NE(model->texture, nullptr);
    // The BMP has 24 bits and so no alpha of its own; the mask leaves the three colour channels to
    // compare.
    EXPECT_EQ(Texel(model->texture, 0, 3, 2) & 0xFFFFFFu, TestColour(3, 2) & 0xFFFFFFu);

    // Drops the last reference, which frees the texture, and sets the caller's pointer to null.
    // The call at the end of the test therefore passes a null entry.
    m_Cache->ReleaseTexture(model);
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(m_Cache->GetTextureCount(), 0u);
    EXPECT_EQ(m_Device->GetTextureMemory(), memoryBefore);

    // Releasing an unknown name or a null entry does nothing.
    m_Cache->UnloadTexture("gui/knopf.bmp");
    m_Cache->ReleaseTexture(model);
}

TEST_F(TextureCacheTest, FirstRequestDecidesFormatLevelsAndScale)
{
    m_Data.Write("a.bmp", MakeBmp(16, 8));
    TextureEntry* first = m_Cache->GetTextureWithFormat("a.bmp", D3DFMT_A8R8G8B8, false, 1, 0);
    ASSERT_NE(first, nullptr);
    // Had the second request's shift of 2 been used, the texture would measure 4 x 2. The size
    // check below still finds 16 x 8.
    TextureEntry* second = m_Cache->GetTextureWithFormat("A.bmp", D3DFMT_A4R4G4B4, true, 0, 2);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(first->levels, 1);
    EXPECT_EQ(first->texture->GetLevelCount(), 1u);
    uint32_t w = 0, h = 0;
    EXPECT_TRUE(m_Device->GetTextureSize(0, first->texture, w, h));
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 8u);
    // GetTexture takes the device's default format.
    m_Data.Write("b.bmp", MakeBmp(4, 4));
    // The cache was built while the default was A8R8G8B8. The new value takes effect because the
    // default is looked up at the request, not stored when the cache is made.
    m_Device->m_DefaultTextureFormat = D3DFMT_A4R4G4B4;
    TextureEntry* b = m_Cache->GetTexture("b.bmp", false, 1, 0);
    ASSERT_NE(b, nullptr);
    GfxSurfaceDesc desc;
    b->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
}

TEST_F(TextureCacheTest, KeysAreLowerCasedNamesAndTheExtensionChoosesTheCodec)
{
    m_Data.Write("bild.bmp", MakeBmp(4, 4));
    LogCapture log;
    // The extension is searched in the lower-cased key, so capitals load through the cache...
    EXPECT_NE(m_Cache->GetTexture("BILD.BMP", false, 1, 0), nullptr);
    // ...but not through the direct load, whose search is case-sensitive.
    IGfxTexture* direct = nullptr;
    // The failed load leaves the caller's pointer null and logs the name as it was written, in
    // capitals.
    EXPECT_FALSE(m_Cache->LoadTextureFile(direct, 1, D3DFMT_A8R8G8B8, "BILD.BMP", 0));
    EXPECT_EQ(direct, nullptr);
    EXPECT_TRUE(log.Contains("BILD.BMP"));

    // ".bmp" wins over ".tga" anywhere in the name: Targa bytes behind it are refused.
    m_Data.Write("x.bmp.tga", MakeTga(4, 4, 24));
    // The bytes are a valid Targa, so the refusal can only come from the choice of codec. The next
    // pair proves it the other way round: BMP bytes under the same kind of name do load.
    EXPECT_EQ(m_Cache->GetTexture("x.bmp.tga", false, 1, 0), nullptr);
    m_Data.Write("y.bmp.tga", MakeBmp(4, 4));
    EXPECT_NE(m_Cache->GetTexture("y.bmp.tga", false, 1, 0), nullptr);

    // Umlauts are lower-cased too; backslashes are not turned into slashes.
    m_Data.Write("\xc3\xa4pfel.tga", MakeTga(2, 2, 24));
    // The file's name on disk is UTF-8 (C3 A4), while the request holds the single byte C4. The
    // entry's name is the lower-cased single byte E4, so the conversion to UTF-8 concerns the file
    // access and not the key.
    TextureEntry* apple = m_Cache->GetTexture("\xc4pfel.tga", false, 1, 0);
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->name, "\xe4pfel.tga");
    m_Data.Write("sub/c.tga", MakeTga(2, 2, 24));
    TextureEntry* slash = m_Cache->GetTexture("sub/c.tga", false, 1, 0);
    // Both spellings reach the same file but make different keys, so the picture is loaded twice
    // into two entries.
    TextureEntry* backslash = m_Cache->GetTexture("sub\\c.tga", false, 1, 0);
    ASSERT_NE(slash, nullptr);
    ASSERT_NE(backslash, nullptr);
    EXPECT_NE(slash, backslash);
}

TEST_F(TextureCacheTest, FailedLoadsAreLoggedNotCachedAndRetried)
{
    LogCapture log;
    EXPECT_EQ(m_Cache->GetTexture("", false, 1, 0), nullptr);
    EXPECT_EQ(m_Cache->GetTexture("fehlt.bmp", false, 1, 0), nullptr);
    EXPECT_TRUE(log.Contains("fehlt.bmp"));
    // No such file was written, yet the log complains of an unknown picture format: the name alone
    // is enough for the refusal.
    EXPECT_EQ(m_Cache->GetTexture("bild.png", false, 1, 0), nullptr);
    EXPECT_TRUE(log.Contains("unbekanntes Bildformat"));
    // Starts from a valid Targa and changes just the type byte, so nothing else can cause the
    // failure.
    std::vector<uint8_t> broken = MakeTga(4, 4, 24);
    broken[2] = 10; // run-length coded: not read
    m_Data.Write("kaputt.tga", broken);
    EXPECT_EQ(m_Cache->GetTexture("kaputt.tga", false, 1, 0), nullptr);
    EXPECT_TRUE(log.Contains("kaputt.tga"));
    // A shift that would leave no texel, and nonsense shifts.
    m_Data.Write("klein.bmp", MakeBmp(2, 2));
    // 2 >> 2 is 0, so no texel would be left in either direction.
    EXPECT_EQ(m_Cache->GetTexture("klein.bmp", false, 1, 2), nullptr);
    // Shifting a 32-bit value by 40 or by -1 is undefined in C++, so such shifts have to be
    // refused before they are applied.
    EXPECT_EQ(m_Cache->GetTexture("klein.bmp", false, 1, 40), nullptr);
    EXPECT_EQ(m_Cache->GetTexture("klein.bmp", false, 1, -1), nullptr);
    // None of the failures above may leave an entry or texture memory behind.
    EXPECT_EQ(m_Cache->GetTextureCount(), 0u);
    EXPECT_EQ(m_Device->GetTextureMemory(), 0);

    // No negative caching: the file that appears later is loaded.
    m_Data.Write("fehlt.bmp", MakeBmp(2, 2));
    // The same name failed at the start of this test; a remembered failure would make this request
    // return null.
    EXPECT_NE(m_Cache->GetTexture("fehlt.bmp", false, 1, 0), nullptr);
}

TEST_F(TextureCacheTest, MipShiftHalvesTheTexture)
{
    // Width and height differ, so a mix-up of the two directions would show in the size and in the
    // sampled texels.
    m_Data.Write("gross.tga", MakeTga(256, 128, 32));
    TextureEntry* entry = m_Cache->GetTextureWithFormat("gross.tga", D3DFMT_A8R8G8B8, false, 1, 1);
    ASSERT_NE(entry, nullptr);
    uint32_t w = 0, h = 0;
    m_Device->GetTextureSize(0, entry->texture, w, h);
    EXPECT_EQ(w, 128u);
    EXPECT_EQ(h, 64u);
    // Spread sampling: step 2 + 2/128 in x, 2 + 2/64 in y. The texture's top row comes from
    // stored row trunc(63 * 2.03125) = 127, the picture's top row; its bottom row from
    // stored row 0, the picture's bottom row.
    EXPECT_EQ(Texel(entry->texture, 0, 0, 0), TestColour(0, 0));
    EXPECT_EQ(Texel(entry->texture, 0, 1, 63), TestColour(2, 127));
    // Column 64 reads trunc(64 * 2.015625) = 129. Row 62 is one above the bottom, so it reads
    // stored row trunc(1 * 2.03125) = 2, which is picture row 127 - 2 = 125 counted from the top.
    EXPECT_EQ(Texel(entry->texture, 0, 64, 62), TestColour(129, 127 - 2));
}

TEST_F(TextureCacheTest, UnnamedTexturesAreCountedAndRemovable)
{
    std::vector<TextureEntry*> entries;
    // Eleven textures take the counter past 9, so the last name needs a hexadecimal letter.
    for (int i = 0; i < 11; ++i) {
        entries.push_back(m_Cache->CreateEmptyTextureWithFormat(8, 8, 1, D3DFMT_A8R8G8B8));
        ASSERT_NE(entries.back(), nullptr);
    }
    EXPECT_EQ(entries[0]->name, "emptytexture:00000000");
    EXPECT_EQ(entries[10]->name, "emptytexture:0000000A");
    // A refused size leaves the counter alone.
    LogCapture log;
    EXPECT_EQ(m_Cache->CreateEmptyTexture(0, 8, 1), nullptr);
    EXPECT_GT(log.Count(), 0u);
    TextureEntry* next = m_Cache->CreateEmptyTexture(4, 4, 1);
    ASSERT_NE(next, nullptr);
    // The numbers 0 to A are taken. Had the refused size used one up, this name would end in C.
    EXPECT_EQ(next->name, "emptytexture:0000000B");
    GfxSurfaceDesc desc;
    next->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, m_Device->m_DefaultTextureFormat);

    // The name with a hexadecimal letter is found although the lookup lower-cases it.
    m_Cache->UnloadTexture("emptytexture:0000000A");
    EXPECT_EQ(m_Cache->GetReferenceCount("emptytexture:0000000A"), 0);
    // Eleven textures from the loop and one after the refusal make twelve, less the one just
    // unloaded.
    EXPECT_EQ(m_Cache->GetTextureCount(), 11u);
    m_Cache->UnloadAllTextures();
    EXPECT_EQ(m_Cache->GetTextureCount(), 0u);
    EXPECT_EQ(m_Device->GetTextureMemory(), 0);
}

TEST(TextureCacheShutdown, DeviceShutdownEmptiesTheCachesAndLateHoldersAreHarmless)
{
    ScratchData data;
    data.Write("a.tga", MakeTga(8, 8, 32));
    auto device = MakeNullDevice();
    ASSERT_TRUE(device);
    // Uses the device's own cache, not a separately built one, because Shutdown is expected to
    // empty it. Asking twice must give the same object.
    CTextureCache& cache = device->GetTextureCache();
    EXPECT_EQ(&cache, &device->GetTextureCache());
    TextureEntry* late = cache.GetTexture("a.tga", false, 1, 0);
    ASSERT_NE(late, nullptr);
    ASSERT_NE(cache.GetImageSurface("a.tga", D3DFMT_A8R8G8B8), nullptr);
    // The entry and the image surface are still held at this point; shutdown drops them without
    // waiting for their holders.
    device->Shutdown();
    EXPECT_EQ(cache.GetTextureCount(), 0u);
    EXPECT_EQ(cache.GetImageSurfaceCount(), 0u);
    EXPECT_EQ(device->GetTextureMemory(), 0);
    // A holder that lets go after shutdown only loses its pointer.
    cache.ReleaseTexture(late);
    EXPECT_EQ(late, nullptr);
}

TEST(TextureCompression, CompressedOnlyWhenTheDeviceAndTheCallerWantIt)
{
    ScratchData data;
    data.Write("farbe.tga", MakeTga(16, 16, 32));
    struct Case {
        bool deviceWish;
        bool refuseDxt3;
        bool request;
        bool recompressed;
    };
    // Compression needs three things at once: the device's wish, the caller's request and a back
    // end that accepts DXT3. Each of the last three cases takes one of them away and expects plain
    // A8R8G8B8.
    for (const Case c : {Case{true, false, true, true}, Case{true, false, false, false},
                         Case{false, false, true, false}, Case{true, true, true, false}}) {
        NullGfxConfig config;
        if (c.refuseDxt3) config.refusedFormats.insert(D3DFMT_DXT3);
        auto device = MakeNullDevice(c.deviceWish, config);
        ASSERT_TRUE(device);
        CTextureCache cache(*device);
        // Zero levels asks for the full chain: 16, 8, 4, 2 and 1 texels wide, hence the 5 levels
        // checked below.
        TextureEntry* entry = cache.GetTextureWithFormat("farbe.tga", D3DFMT_A8R8G8B8, c.request, 0, 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->recompressed, c.recompressed);
        GfxSurfaceDesc desc;
        entry->texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.recompressed ? D3DFMT_DXT3 : D3DFMT_A8R8G8B8);
        EXPECT_EQ(entry->texture->GetLevelCount(), 5u);
        if (c.recompressed) {
            // Colours survive within the 5/6-bit endpoints and the interpolation steps.
            for (uint32_t y = 0; y < 16; y += 5)
                for (uint32_t x = 0; x < 16; x += 3) {
                    // Steps of 3 and 5 visit all four columns and all four rows of the 4 x 4
                    // blocks without reading every texel.
                    const uint32_t got = Texel(entry->texture, 0, x, y), want = TestColour(int(x), int(y));
                    for (int shift = 0; shift < 24; shift += 8)
                        EXPECT_NEAR(int((got >> shift) & 255), int((want >> shift) & 255), 20) << x << "," << y;
                    EXPECT_EQ(got >> 24, 255u);
                }
            // DXT3 takes 16 bytes per 4 x 4 block. 16 x 16 has 16 blocks and 8 x 8 has 4; the
            // levels of 4, 2 and 1 texels each still take one whole block.
            EXPECT_EQ(device->GetTextureMemory(), int32_t(256 + 64 + 16 + 16 + 16));
        }
        cache.UnloadAllTextures();
        EXPECT_EQ(device->GetTextureMemory(), 0);
    }
}

TEST(TextureCompression, Dxt3BlockKeepsFlatColoursAndFourBitAlpha)
{
    uint32_t block[16];
    // Chosen to survive exactly. Alpha i * 17 is what a 4-bit value i widens to (0x00, 0x11 to
    // 0xFF), and pure red and pure blue fit the 5/6/5-bit endpoints, so no interpolated colour is
    // needed.
    for (int i = 0; i < 16; ++i) block[i] = (uint32_t(i * 17) << 24) | (i < 8 ? 0xFF0000u : 0x0000FFu);
    uint8_t encoded[16];
    EncodeDxt3Block(block, encoded);
    uint32_t decoded[16];
    ASSERT_TRUE(GfxDecodeLevel(D3DFMT_DXT3, encoded, 16, 4, 4, decoded));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(decoded[i], block[i]) << i;
}

// Sampling rules of the picture copy, on synthetic pictures.
struct CopyCase {
    const char* name;
    int pictureWidth;
    bool spread;
    uint32_t levelWidth;
    std::vector<int> expectedColumns; // source column of level columns 0, 1, ..., last
};

TEST(TexturePixels, SourceColumnsFollowTheStepRules)
{
    // The last case shows that the step starts from a whole-number quotient. 2 / 4 gives 0, so the
    // first column repeats; a step of 0.5 would already reach column 1 at level column 2.
    const CopyCase cases[] = {
        {"SpreadHalves", 256, true, 128, {0, 2, 4, 6}},            // step 2 + 2/128
        {"SpreadFarEdgeStaysInside", 256, true, 128, {}},          // checked below
        {"JpegHalvesExactly", 256, false, 128, {0, 2, 4, 6}},
        {"WiderPictureDropsColumns", 300, true, 256, {0, 1, 2, 3}},
        {"SmallerPictureRepeatsFirst", 2, true, 4, {0, 0, 0, 0}},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(size_t(c.pictureWidth) * 3);
        // Each pixel carries its own column number, low byte in blue and high byte in green,
        // because 300 columns don't fit in one byte.
        for (int x = 0; x < c.pictureWidth; ++x) pixels[size_t(x) * 3] = uint8_t(x), pixels[size_t(x) * 3 + 1] = uint8_t(x >> 8);
        TexturePicture picture;
        picture.pixels = pixels.data();
        picture.width = c.pictureWidth;
        picture.height = 1;
        picture.spreadSamples = c.spread;
        auto device = MakeNullDevice();
        IGfxTexture* texture = nullptr;
        ASSERT_TRUE(GfxSucceeded(device->CreateTexture(texture, c.levelWidth, 1, 1, D3DFMT_A8R8G8B8)));
        ASSERT_TRUE(CopyPictureToTexture(picture, texture));
        // The low 16 bits of an A8R8G8B8 texel are green and blue, which together give back the
        // source column.
        auto column = [&](uint32_t x) { return int(RawTexel(texture, 0, x, 0) & 0xFFFF); };
        // Compares just the leading columns that a case lists; an empty list checks nothing here.
        for (size_t i = 0; i < c.expectedColumns.size(); ++i) EXPECT_EQ(column(uint32_t(i)), c.expectedColumns[i]);
        // Selected by the case's name, so renaming that case would silently skip these checks.
        // Column 127 lands on 127 * 2.015625 = 255.98 and is cut to 255, while an exact step of 2
        // would stop at 254.
        if (std::string(c.name) == "SpreadFarEdgeStaysInside") {
            EXPECT_EQ(column(126), 253); // trunc(126 * 2.015625)
            EXPECT_EQ(column(127), 255); // 256 would lie outside the picture
        }
        device->DestroyTexture(texture);
    }
}

TEST(TexturePixels, RowsAndLevelsOfBottomUpAndTopDownPictures)
{
    auto device = MakeNullDevice();
    // 256 x 256 stored rows, 9 levels: the 1 x 1 level takes stored row 0, column 0.
    std::vector<uint8_t> pixels(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Blue holds the column, green the stored row and red a constant, so an expected texel
            // reads as 0xFF80, then row, then column.
            uint8_t* p = &pixels[(size_t(y) * 256 + size_t(x)) * 3];
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0x80;
        }
    TexturePicture bottomUp;
    bottomUp.pixels = pixels.data();
    bottomUp.width = bottomUp.height = 256;
    IGfxTexture* texture = nullptr;
    // Zero levels again means the full chain, from 256 down to 1.
    ASSERT_TRUE(GfxSucceeded(device->CreateTexture(texture, 256, 256, 0, D3DFMT_A8R8G8B8)));
    ASSERT_EQ(texture->GetLevelCount(), 9u);
    ASSERT_TRUE(CopyPictureToTexture(bottomUp, texture));
    EXPECT_EQ(RawTexel(texture, 0, 5, 255), 0xFF800005u);         // stored row 0 is the bottom row
    EXPECT_EQ(RawTexel(texture, 0, 5, 0), 0xFF80FF05u);
    EXPECT_EQ(RawTexel(texture, 1, 1, 127), 0xFF800002u);         // level 1: every 2 + 2/128
    EXPECT_EQ(RawTexel(texture, 1, 64, 127), 0xFF800081u);        // trunc(64 * 2.015625) = 129
    EXPECT_EQ(RawTexel(texture, 8, 0, 0), 0xFF800000u);           // 1 x 1: bottom-left pixel

    TexturePicture topDown = bottomUp;
    topDown.bottomUp = false;
    topDown.spreadSamples = false;
    // Writes into the same texture again, so the checks below also need the earlier bottom-up
    // texels to be replaced.
    ASSERT_TRUE(CopyPictureToTexture(topDown, texture));
    EXPECT_EQ(RawTexel(texture, 0, 5, 0), 0xFF800005u);
    // Column 64 * 2 = 128 (0x80) and row 10 * 2 = 20 (0x14), with no spread added to the step and
    // no flip of the rows.
    EXPECT_EQ(RawTexel(texture, 1, 64, 10), 0xFF801480u);         // exactly every second pixel
    device->DestroyTexture(texture);

    TexturePicture empty;
    // With no pixels and no texture the copy has to report failure.
    EXPECT_FALSE(CopyPictureToTexture(empty, nullptr));
}

TEST(TexturePixels, ChannelsKeepTheirTopBits)
{
    struct Case {
        GfxFormat format;
        bool hasAlpha;
        uint32_t expected; // of blue 0x12, green 0x34, red 0x56, alpha 0x9A
    };
    // Each channel is cut to its upper bits, not rounded. For A1R5G5B5, red 0x56 >> 3 = 10, green
    // 0x34 >> 3 = 6, blue 0x12 >> 3 = 2 and the top alpha bit is 1, giving 0xA8C2. Without source
    // alpha the A formats get full alpha, while the unused bits of the X formats stay 0.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, true, 0x9A563412u}, {D3DFMT_A8R8G8B8, false, 0xFF563412u},
        {D3DFMT_X8R8G8B8, false, 0x00563412u}, {D3DFMT_A4R4G4B4, true, 0x9531u},
        {D3DFMT_A4R4G4B4, false, 0xF531u},     {D3DFMT_A1R5G5B5, true, 0xA8C2u},
        {D3DFMT_X1R5G5B5, false, 0x28C2u},     {D3DFMT_R5G6B5, false, 0x51A2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << (c.hasAlpha ? " with alpha" : " without alpha"));
        PixelFormatInfo info;
        GetPixelFormatInfo(c.format, info);
        EXPECT_EQ(ConvertTexel(info, 0x12, 0x34, 0x56, 0x9A, c.hasAlpha), c.expected) << info.name;
    }
}

TEST_F(TextureCacheTest, TargaAlphaReachesTheTexture)
{
    // Captures nothing, so it converts to the plain function pointer that MakeTga takes. The two
    // columns differ in alpha alone.
    auto translucent = [](int x, int) -> uint32_t { return (x == 0 ? 0x80000000u : 0x30000000u) | 0x00C08040u; };
    m_Data.Write("glas.tga", MakeTga(2, 1, 32, translucent));
    TextureEntry* full = m_Cache->GetTextureWithFormat("glas.tga", D3DFMT_A8R8G8B8, false, 1, 0);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(RawTexel(full->texture, 0, 0, 0), 0x80C08040u);
    // Without this the next request would get the cached A8R8G8B8 entry back, since the first
    // request decides the format.
    m_Cache->UnloadTexture("glas.tga");
    TextureEntry* four = m_Cache->GetTextureWithFormat("glas.tga", D3DFMT_A4R4G4B4, false, 1, 0);
    ASSERT_NE(four, nullptr);
    // The upper four bits of 80, C0, 80 and 40 give 8C84.
    EXPECT_EQ(RawTexel(four->texture, 0, 0, 0), 0x8C84u);
    EXPECT_EQ(RawTexel(four->texture, 0, 1, 0), 0x3C84u);
    // A JPEG has no alpha: opaque.
    CJpegImage jpeg;
    // The alpha bytes are 0x7F as well, so an opaque result can't come from the input. JPEG is
    // lossy, hence only alpha is compared.
    std::vector<uint8_t> bgra(4 * 4 * 4, 0x7F);
    ASSERT_TRUE(jpeg.CopyFromPixels(bgra.data(), 4, 4, 16));
    ASSERT_TRUE(jpeg.Save(m_Data.File("grau.jpg")));
    TextureEntry* grey = m_Cache->GetTextureWithFormat("grau.jpg", D3DFMT_A8R8G8B8, false, 1, 0);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(RawTexel(grey->texture, 0, 2, 2) >> 24, 0xFFu);
}

TEST_F(TextureCacheTest, LoaderThreadsShareEntriesSafely)
{
    constexpr int kNames = 6;
    // Widths 16, 20, 24 and so on differ for each name, so a thread can tell from the size if it
    // was given another name's texture.
    for (int i = 0; i < kNames; ++i) m_Data.Write("t" + std::to_string(i) + ".tga", MakeTga(16 + 4 * i, 8, 24));
    // The threads only count what goes wrong; the result is judged on the test's own thread after
    // the join.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 25; ++round) {
                // Each thread starts one name further on, so different names are loaded side by
                // side while the threads still meet on shared ones.
                const int index = (round + t) % kNames;
                TextureEntry* entry = m_Cache->GetTexture("T" + std::to_string(index) + ".tga", false, 0, 0);
                if (!entry || !entry->texture) {
                    ++failures;
                    continue;
                }
                // Holders share the texture, so only one of them could lock it: read its size.
                GfxSurfaceDesc desc;
                if (GfxFailed(entry->texture->GetLevelDesc(0, &desc)) || desc.Width != uint32_t(16 + 4 * index))
                    ++failures;
                // Releasing in each round lets counts fall to zero and entries be loaded anew
                // while other threads ask for them. Balanced counts leave the cache empty at the
                // end.
                m_Cache->ReleaseTexture(entry);
            }
        });
    // The threads use locals of this test by reference, so all must finish before these are read
    // or destroyed.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(m_Cache->GetTextureCount(), 0u);
    EXPECT_EQ(m_Device->GetTextureMemory(), 0);
}

TEST_F(TextureCacheTest, ImageSurfacesAreKeyedByTheNameAsWritten)
{
    m_Data.Write("zeiger.tga", MakeTga(4, 2, 32));
    ImageSurfaceEntry* cursor = m_Cache->GetImageSurface("Zeiger.tga", D3DFMT_A8R8G8B8);
    ASSERT_NE(cursor, nullptr);
    // The format isn't part of the key: the second request gets the first surface, whatever format
    // it asks for.
    EXPECT_EQ(m_Cache->GetImageSurface("Zeiger.tga", D3DFMT_A4R4G4B4), cursor);
    // Unlike textures, the names aren't lower-cased, so another spelling of the same file makes a
    // second surface.
    EXPECT_NE(m_Cache->GetImageSurface("zeiger.tga", D3DFMT_A8R8G8B8), cursor);
    EXPECT_EQ(m_Cache->GetImageSurfaceCount(), 2u);
    GfxSurfaceDesc desc;
    cursor->surface->GetDesc(&desc);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    GfxLockedRect locked;
    ASSERT_TRUE(GfxSucceeded(cursor->surface->LockRect(&locked, nullptr, D3DLOCK_READONLY)));
    uint32_t topLeft = 0;
    std::memcpy(&topLeft, locked.pBits, 4);
    cursor->surface->UnlockRect();
    // The Targa stores its bottom row first; finding the picture's top-left colour at the start of
    // the surface shows that the rows were turned over.
    EXPECT_EQ(topLeft, TestColour(0, 0));

    // A third spelling is needed, as a known one would return its existing surface in the old
    // format. The constant passed stands for the device's back buffer format, which the surface
    // really gets.
    ImageSurfaceEntry* backBuffer = m_Cache->GetImageSurface("ZEIGER.tga", CTextureCache::GFX_BACKBUFFER_FORMAT);
    ASSERT_NE(backBuffer, nullptr);
    backBuffer->surface->GetDesc(&desc);
    EXPECT_EQ(desc.Format, m_Device->GetBackBufferFormat());

    LogCapture log;
    EXPECT_EQ(m_Cache->GetImageSurface("fehlt.tga", D3DFMT_A8R8G8B8), nullptr);
    EXPECT_TRUE(log.Contains("fehlt.tga"));
    // The three spellings that loaded; the failed name added no entry.
    EXPECT_EQ(m_Cache->GetImageSurfaceCount(), 3u);
    m_Cache->UnloadAllImageSurfaces();
    EXPECT_EQ(m_Cache->GetImageSurfaceCount(), 0u);
}

} // namespace
