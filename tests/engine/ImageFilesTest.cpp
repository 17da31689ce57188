/*
 * Checks reading, writing and refusing BMP, TGA and JPEG pictures, using files built byte by byte
 * from a known picture. The helpers build a valid file, a test may then damage it, and the loaded
 * pixels are compared with the picture the file was made from. Row order is the thread through all
 * of it: BMP and TGA pictures keep the bottom row first in memory, JPEG pictures the top row
 * first. Loading by name goes through the shared resource archive, whose folder has to be set
 * before and reset after.
 */
#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "core/ResourceArchiveWriter.h"
#include "engine/images/BmpImage.h"
#include "engine/images/JpegImage.h"
#include "engine/images/TgaImage.h"
#include "support/LogCapture.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace imagetest;

namespace {

// Loads go through the engine's files, which look loose files up in the data folder.
class DataFolder {
public:
    explicit DataFolder(const TempFolder& folder) { ResourceArchive().SetFolder(folder.File("")); }
    // The archive object is shared by all tests, so what one test set must not reach the next.
    // Declared after the TempFolder, this object is destroyed first and lets go of the folder
    // while it still exists.
    ~DataFolder()
    {
        ResourceArchive().SetFolder("");
        ResourceArchive().Mount("korvanth-test-none"); // forget any mounted archive
    }
};

// Writes the lowest byte first, so 54 becomes 36 00 00 00 in hex. There is no bounds check: four
// bytes from the given position must exist.
void PutLe32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        f[at + i] = uint8_t(v >> (8 * i));
}

// Picture rows bottom-up, packed: the layout every picture class keeps in memory.
std::vector<uint8_t> BottomUp(const Picture& p)
{
    std::vector<uint8_t> out;
    // The picture is stored top row first, three bytes a pixel. For a height of 3 the rows are
    // appended in the order 2, 1, 0.
    for (int y = p.height - 1; y >= 0; --y)
        out.insert(out.end(), p.bgr.begin() + long(y) * p.width * 3,
                   p.bgr.begin() + long(y + 1) * p.width * 3);
    return out;
}

// The defaults describe the plain file: bottom-up rows, a 40-byte information header and no colour
// table. The test cases fill this by position, so the order of the fields matters.
struct BmpLayout {
    bool topDown = false;
    uint32_t headerSize = 40;
    uint32_t coloursUsed = 0;
};

std::vector<uint8_t> MakeBmp(const Picture& p, BmpLayout layout = {})
{
    // Rounds a row up to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 4 needs 12 and stays at 12.
    const size_t row = (size_t(p.width) * 3 + 3) & ~size_t(3);
    // 14 bytes of file header, then the information header and four bytes for each colour. That
    // gives 54 for the plain layout, 62 with two colours and 138 with a 124-byte header.
    const size_t offset = 14 + layout.headerSize + 4 * layout.coloursUsed;
    std::vector<uint8_t> f(offset + row * p.height, 0);
    f[0] = 'B';
    f[1] = 'M';
    PutLe32(f, 2, uint32_t(f.size()));
    PutLe32(f, 10, uint32_t(offset));
    PutLe32(f, 14, layout.headerSize);
    PutLe32(f, 18, uint32_t(p.width));
    // A negative height, stored as two's complement, marks rows that run from the top down.
    PutLe32(f, 22, uint32_t(layout.topDown ? -p.height : p.height));
    f[26] = 1;
    f[28] = 24;
    PutLe32(f, 46, layout.coloursUsed);
    for (int y = 0; y < p.height; ++y) {
        // For seven bottom-up rows, file row 0 takes picture row 6 and file row 6 takes picture
        // row 0.
        const int src = layout.topDown ? y : p.height - 1 - y;
        std::memcpy(&f[offset + row * y], &p.bgr[size_t(src) * p.width * 3], size_t(p.width) * 3);
        // The padding gets a value other than zero, so a reader that takes padding for pixels
        // yields visibly wrong bytes.
        std::memset(&f[offset + row * y + size_t(p.width) * 3], 0xEE, row - size_t(p.width) * 3);
    }
    return f;
}

std::vector<uint8_t> MakeTga(int width, int height, int bits, int type, const std::vector<uint8_t>& pixels,
                             const std::string& id = "", uint8_t descriptor = 0)
{
    // Header of 18 bytes, then the id text, then the pixels just as given. Nothing compares the
    // pixel count with width and height, and the id length has to fit in one byte.
    std::vector<uint8_t> f(18 + id.size() + pixels.size(), 0);
    f[0] = uint8_t(id.size());
    f[2] = uint8_t(type);
    f[12] = uint8_t(width);
    f[13] = uint8_t(width >> 8);
    f[14] = uint8_t(height);
    f[15] = uint8_t(height >> 8);
    f[16] = uint8_t(bits);
    f[17] = descriptor;
    std::copy(id.begin(), id.end(), f.begin() + 18);
    std::copy(pixels.begin(), pixels.end(), f.begin() + 18 + long(id.size()));
    return f;
}

// Locked A8R8G8B8 memory of a picture, top row first, with a wider pitch than needed.
std::vector<uint8_t> SurfaceOf(const Picture& p, size_t pitch, uint8_t alphaBase = 0)
{
    // Bytes beyond the used part of a row keep 0x77, so code that ignores the pitch picks them up
    // and fails the comparison. The pitch must be at least four times the width.
    std::vector<uint8_t> s(pitch * p.height, 0x77);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::memcpy(&s[pitch * y + x * 4], &p.bgr[(size_t(y) * p.width + x) * 3], 3);
            // Alpha differs between neighbouring pixels: with a base of 100, the pixel at x 4, y 2
            // gets 106.
            s[pitch * y + x * 4 + 3] = uint8_t(alphaBase + x + y);
        }
    return s;
}

// BMP: rows are padded to 4 bytes in the file, bottom-up unless the height is negative,
// and the pixels follow whatever information header the file has.
struct BmpCase {
    int width;
    BmpLayout layout;
};

class BmpReading : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpReading, GivesPackedBottomUpRows)
{
    const Picture p = MakePicture(GetParam().width, 7, Content::Pattern);
    const std::vector<uint8_t> file = MakeBmp(p, GetParam().layout);
    CBmpImage image;
    ASSERT_TRUE(image.LoadFromMemory(file.data(), file.size(), "bild.bmp"));
    EXPECT_EQ(image.GetWidth(), p.width);
    EXPECT_EQ(image.GetHeight(), 7);
    EXPECT_EQ(image.GetBitCount(), 24);
    const std::vector<uint8_t> expected = BottomUp(p);
    // The memory holds no row padding: at width 5 the seven rows are 105 bytes, although they take
    // 112 in the file.
    EXPECT_EQ(std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + expected.size()), expected);
}

// The widths cover each possible padding: none at 4, one byte at 1 and 5, two at 2 and 6, three at
// 3 and 7. Two cases are top-down, one has the longer header and one a colour table of two entries
// that must be skipped.
INSTANTIATE_TEST_SUITE_P(Layouts, BmpReading,
                         ::testing::Values(BmpCase{4, {}}, BmpCase{5, {}}, BmpCase{1, {}}, BmpCase{2, {}},
                                           BmpCase{3, {true}}, BmpCase{6, {true}},
                                           BmpCase{5, {false, 124}}, BmpCase{7, {false, 40, 2}}));

// The patch is a plain function pointer, so the lambdas below must not capture anything. The name
// becomes part of the test name and may therefore hold only letters and digits and must be unique
// in its list.
struct BadFile {
    const char* name;
    void (*patch)(std::vector<uint8_t>&);
};

class BmpRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(BmpRefuses, WithALogLineAndNoPixels)
{
    std::vector<uint8_t> file = MakeBmp(MakePicture(5, 4, Content::Gradient));
    GetParam().patch(file);
    LogCapture log;
    CBmpImage image;
    EXPECT_FALSE(image.LoadFromMemory(file.data(), file.size(), "bild.bmp"));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    // A refusal is reported once; a second line from a deeper check would fail here too.
    EXPECT_EQ(log.Count(), 1u);
}

// The undamaged file has 118 bytes: 54 of headers and four rows of 16. Claiming five rows needs
// more than that. Cutting two bytes removes the padding byte and one pixel byte of the last row.
// The huge colour table has 0x40000000 entries of four bytes, which is exactly 2 to the power of
// 32 and becomes 0 in 32-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, BmpRefuses,
    ::testing::Values(
        BadFile{"WrongMagic", [](std::vector<uint8_t>& f) { f[1] = 'A'; }},
        BadFile{"FileHeaderOnly", [](std::vector<uint8_t>& f) { f.resize(14); }},
        BadFile{"InfoHeaderCut", [](std::vector<uint8_t>& f) { f.resize(40); }},
        BadFile{"EightBit", [](std::vector<uint8_t>& f) { f[28] = 8; }},
        BadFile{"ThirtyTwoBit", [](std::vector<uint8_t>& f) { f[28] = 32; }},
        BadFile{"RunLengthCompressed", [](std::vector<uint8_t>& f) { f[30] = 1; }},
        BadFile{"CoreHeader", [](std::vector<uint8_t>& f) { PutLe32(f, 14, 12); }},
        BadFile{"HeaderLongerThanFile", [](std::vector<uint8_t>& f) { PutLe32(f, 14, 4000); }},
        BadFile{"WidthZero", [](std::vector<uint8_t>& f) { PutLe32(f, 18, 0); }},
        BadFile{"WidthNegative", [](std::vector<uint8_t>& f) { PutLe32(f, 18, 0xFFFFFFF0u); }},
        BadFile{"HeightZero", [](std::vector<uint8_t>& f) { PutLe32(f, 22, 0); }},
        BadFile{"HeightLies", [](std::vector<uint8_t>& f) { PutLe32(f, 22, 5); }},
        BadFile{"HugeSize", [](std::vector<uint8_t>& f) {
                    // 60000 by 60000 pixels of three bytes are 10.8 thousand million bytes, more
                    // than 32 bits can hold, so the size check must not be fooled by a wrapped
                    // product.
                    PutLe32(f, 18, 60000);
                    PutLe32(f, 22, 60000);
                }},
        BadFile{"HugeColourTable", [](std::vector<uint8_t>& f) { PutLe32(f, 46, 0x40000000u); }},
        BadFile{"LastRowCut", [](std::vector<uint8_t>& f) { f.resize(f.size() - 2); }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(BmpImage, EveryTruncationIsRefused)
{
    const std::vector<uint8_t> full = MakeBmp(MakePicture(5, 4, Content::Gradient));
    // Runs through the lengths 0 to 116 of a 118-byte file; 116 is the longest that still lacks a
    // pixel byte.
    for (size_t n = 0; n < full.size() - 1; ++n) {
        // A block of exactly the cut length, so a read past the end leaves the allocation and a
        // memory checker can see it. Length 0 still gets one byte, to have something to point at.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
        std::memcpy(cut.get(), full.data(), n);
        CBmpImage image;
        // The padding of the last row may be missing; anything shorter is refused.
        EXPECT_EQ(image.LoadFromMemory(cut.get(), n, "bild.bmp"), n >= full.size() - 1) << n;
    }
}

TEST(BmpImage, SurfacePictureSavesWithPaddedRowsAndReadsBack)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture p = MakePicture(5, 3, Content::Pattern);
    // Five pixels need 20 bytes, but the rows are 32 apart, so the copy has to step by pitch and
    // not by width.
    const std::vector<uint8_t> surface = SurfaceOf(p, 32);
    CBmpImage shot;
    ASSERT_TRUE(shot.CopyFromPixels(surface.data(), 5, 3, 32));
    // 45 is 5 by 3 pixels of three bytes: the alpha byte is dropped and the rows are turned
    // bottom-up.
    EXPECT_EQ(std::vector<uint8_t>(shot.GetPixels(), shot.GetPixels() + 45), BottomUp(p));
    ASSERT_TRUE(shot.Save(tmp.File("shot.bmp")));

    const std::vector<uint8_t> file = ReadBytes(tmp.File("shot.bmp"));
    // In the file each row of 15 bytes is padded to 16, which makes 54 + 48 = 102 bytes.
    ASSERT_EQ(file.size(), 54u + 16 * 3);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The header fields are wider than one byte, but the values here are below 256, so looking at
    // the lowest byte is enough.
    EXPECT_EQ(file[2], 54 + 48);
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[14], 40);
    EXPECT_EQ(file[18], 5);
    EXPECT_EQ(file[22], 3);
    EXPECT_EQ(file[26], 1);
    EXPECT_EQ(file[28], 24);

    DataFolder data(tmp);
    CBmpImage again;
    ASSERT_TRUE(again.Load("shot.bmp"));
    EXPECT_EQ(std::vector<uint8_t>(again.GetPixels(), again.GetPixels() + 45), BottomUp(p));
}

TEST(BmpImage, NothingToSaveOrNoFolderGivesFalse)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    CBmpImage empty;
    EXPECT_FALSE(empty.Save(tmp.File("leer.bmp")));
    // An empty picture must be refused before the file is opened for writing, or an empty file
    // would be left behind.
    EXPECT_FALSE(std::filesystem::exists(tmp.File("leer.bmp")));
    const Picture p = MakePicture(4, 4, Content::Gradient);
    CBmpImage image;
    ASSERT_TRUE(image.CopyFromPixels(SurfaceOf(p, 16).data(), 4, 4, 16));
    // The folder in this path does not exist, and Save is not expected to create it.
    EXPECT_FALSE(image.Save(tmp.File("fehlt/bild.bmp")));
    DataFolder data(tmp);
    CBmpImage missing;
    EXPECT_FALSE(missing.Load("gibtesnicht.bmp"));
}

TEST(TgaImage, PixelsFollowTheImageId)
{
    const Picture p = MakePicture(3, 2, Content::Pattern);
    const std::vector<uint8_t> stored = BottomUp(p);
    const std::vector<uint8_t> file = MakeTga(3, 2, 24, 2, stored, "HALLO");
    // The first pixel byte follows 18 bytes of header and the 5 letters of the id, hence 23. This
    // checks the test file itself before the reader is judged by it.
    ASSERT_EQ(file[23], stored[0]);
    CTgaImage image;
    ASSERT_TRUE(image.LoadFromMemory(file.data(), file.size(), "bild.tga"));
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    EXPECT_EQ(std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + stored.size()), stored);
}

TEST(TgaImage, GreyBecomesTwentyFourBitWithEqualChannels)
{
    // One byte per pixel for a 3 by 2 picture. The reader turns these 6 bytes into 18 by repeating
    // each one three times.
    const std::vector<uint8_t> grey = {0, 50, 100, 150, 200, 250};
    const std::vector<uint8_t> file = MakeTga(3, 2, 8, 3, grey);
    CTgaImage image;
    ASSERT_TRUE(image.LoadFromMemory(file.data(), file.size(), "grau.tga"));
    EXPECT_EQ(image.GetBitsPerPixel(), 24);
    for (size_t i = 0; i < grey.size(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(image.GetPixels()[i * 3 + c], grey[i]);
}

TEST(TgaImage, OriginBitIsIgnoredAndRowsStayAsStored)
{
    // Stored pictures rely on the rows being taken bottom row first whatever the descriptor
    // says: a file marked top-left loads exactly like the same file marked bottom-left.
    const Picture p = MakePicture(4, 3, Content::Pattern);
    // Pixels go in just as they lie in the picture, with a fourth byte that counts 0, 3, 6 and so
    // on, so a swapped row or a lost alpha value shows up.
    std::vector<uint8_t> stored;
    for (size_t i = 0; i < p.bgr.size(); i += 3)
        stored.insert(stored.end(), {p.bgr[i], p.bgr[i + 1], p.bgr[i + 2], uint8_t(i)});
    // Bit 0x20 of the descriptor marks a top-left origin. It is clear in the first value and set
    // in the other three, yet all four have to load the same.
    for (const uint8_t descriptor : {uint8_t(0x08), uint8_t(0x28), uint8_t(0x38), uint8_t(0xFF)}) {
        SCOPED_TRACE(int(descriptor));
        const std::vector<uint8_t> file = MakeTga(4, 3, 32, 2, stored, "", descriptor);
        CTgaImage image;
        ASSERT_TRUE(image.LoadFromMemory(file.data(), file.size(), "oben.tga"));
        ASSERT_EQ(image.GetBitsPerPixel(), 32);
        // The file's first row stays the first row in memory, the picture's bottom.
        EXPECT_EQ(std::vector<uint8_t>(image.GetPixels(), image.GetPixels() + stored.size()), stored);
    }
}

class TgaRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(TgaRefuses, WithALogLineAndNoPixels)
{
    // 18 bytes of header, a 2-byte id and 36 bytes for 4 by 3 pixels: 56 in all.
    std::vector<uint8_t> file = MakeTga(4, 3, 24, 2, std::vector<uint8_t>(36, 9), "ID");
    GetParam().patch(file);
    LogCapture log;
    CTgaImage image;
    EXPECT_FALSE(image.LoadFromMemory(file.data(), file.size(), "bild.tga"));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetBitsPerPixel(), 0);
    EXPECT_EQ(log.Count(), 1u);
}

// Four rows, or four bytes a pixel, would each need 48 bytes where 36 are present, and an id of
// 200 runs past the end of the file. The huge size sets the high bytes to give 65284 by 65283
// pixels, whose size in bytes passes the 32-bit range.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, TgaRefuses,
    ::testing::Values(
        BadFile{"HeaderCut", [](std::vector<uint8_t>& f) { f.resize(17); }},
        BadFile{"ColourMapped", [](std::vector<uint8_t>& f) { f[1] = 1; }},
        BadFile{"RunLength", [](std::vector<uint8_t>& f) { f[2] = 10; }},
        BadFile{"SixteenBit", [](std::vector<uint8_t>& f) { f[16] = 16; }},
        BadFile{"WidthZero", [](std::vector<uint8_t>& f) { f[12] = 0; }},
        BadFile{"HeightLies", [](std::vector<uint8_t>& f) { f[14] = 4; }},
        BadFile{"IdLongerThanFile", [](std::vector<uint8_t>& f) { f[0] = 200; }},
        BadFile{"ThirtyTwoBitInATwentyFourBitFile", [](std::vector<uint8_t>& f) { f[16] = 32; }},
        BadFile{"HugeSize", [](std::vector<uint8_t>& f) { f[13] = f[15] = 0xFF; }},
        BadFile{"PixelsCut", [](std::vector<uint8_t>& f) { f.pop_back(); }}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(TgaImage, SurfacePictureKeepsAlphaAndSavesTypeTwo)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture p = MakePicture(5, 3, Content::Pattern);
    // Rows of 20 used bytes lie 24 apart, and alpha starts at 100 so that kept alpha differs from
    // a plain 0 or 255.
    const std::vector<uint8_t> surface = SurfaceOf(p, 24, 100);
    CTgaImage shot;
    ASSERT_TRUE(shot.CopyFromPixels(surface.data(), 5, 3, 24));
    EXPECT_EQ(shot.GetBitsPerPixel(), 32);
    // Bottom row first, alpha kept.
    EXPECT_EQ(std::memcmp(shot.GetPixels(), &surface[2 * 24], 20), 0);
    ASSERT_TRUE(shot.Save(tmp.File("shot.tga"), 2));

    const std::vector<uint8_t> file = ReadBytes(tmp.File("shot.tga"));
    ASSERT_EQ(file.size(), 18u + 5 * 3 * 4);
    // Type 2, width 5 and height 3 with the low byte first, 32 bits a pixel and a descriptor of 0.
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 3, 0, 32, 0};
    EXPECT_EQ(std::memcmp(file.data(), header, 18), 0);
    // The 60 bytes of 5 by 3 pixels are written in memory order, with no padding and no turning of
    // rows.
    EXPECT_EQ(std::memcmp(file.data() + 18, shot.GetPixels(), 60), 0);

    DataFolder data(tmp);
    CTgaImage again;
    ASSERT_TRUE(again.Load("shot.tga"));
    EXPECT_EQ(again.GetBitsPerPixel(), 32);
    EXPECT_EQ(std::memcmp(again.GetPixels(), shot.GetPixels(), 60), 0);

    CTgaImage empty;
    EXPECT_FALSE(empty.Save(tmp.File("leer.tga"), 2));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("leer.tga")));
}

TEST(JpegImage, SurfacePictureSavesAndReadsBackTopDown)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture p = MakePicture(100, 60, Content::Gradient);
    const std::vector<uint8_t> surface = SurfaceOf(p, 100 * 4 + 12);
    CJpegImage shot;
    ASSERT_TRUE(shot.CopyFromPixels(surface.data(), 100, 60, 100 * 4 + 12));
    // Unlike the other two classes this one keeps the top row first, so the pixels equal the
    // picture without turning. The 12 spare bytes of each surface row and the alpha are gone.
    EXPECT_EQ(std::vector<uint8_t>(shot.GetPixels(), shot.GetPixels() + p.bgr.size()), p.bgr);
    ASSERT_TRUE(shot.Save(tmp.File("shot.jpg")));

    DataFolder data(tmp);
    CJpegImage again;
    // The file was saved as shot.jpg; loading it under another spelling shows that the lookup
    // ignores upper and lower case.
    ASSERT_TRUE(again.Load("Shot.JPG"));
    ASSERT_EQ(again.GetWidth(), 100);
    ASSERT_EQ(again.GetHeight(), 60);
    // JPEG loses detail, so the pixels cannot be compared byte for byte. A small mean difference
    // still rules out turned rows or swapped channels.
    const auto mad = MeanAbsDiff(again.GetPixels(), p.bgr.data(), 100 * 60);
    for (double m : mad)
        EXPECT_LE(m, 1.5);

    CJpegImage empty;
    EXPECT_FALSE(empty.Save(tmp.File("leer.jpg")));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("leer.jpg")));
}

TEST(JpegImage, RefusedFileIsLogged)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    // A valid start marker followed by a segment with a stated length of 0. The length counts its
    // own two bytes, so anything below 2 is broken.
    WriteBytes(tmp.File("kaputt.jpg"), {0xFF, 0xD8, 0xFF, 0xE1, 0, 0});
    DataFolder data(tmp);
    LogCapture log;
    CJpegImage image;
    EXPECT_FALSE(image.Load("kaputt.jpg"));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Texts()[0].find("Invalid JPG file."), std::string::npos);
}

TEST(JpegImage, RefusalReasonEndsTheLineOnce)
{
    // The decoder's reason for a file without a start marker carries its own line end.
    const uint8_t notJpeg[] = {'B', 'M', 0, 0, 0, 0};
    LogCapture log;
    CJpegImage image;
    EXPECT_FALSE(image.LoadFromMemory(notJpeg, sizeof notJpeg, "falsch.jpg"));
    ASSERT_EQ(log.Count(), 1u);
    const std::string line = log.Texts()[0];
    EXPECT_NE(line.find("falsch.jpg"), std::string::npos);
    // Guards the index two lines down: on a shorter line, size minus 2 would wrap around to a huge
    // number.
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.back(), '\n');
    // The character before the final line end must not be another one, or the log would show an
    // empty line after the message.
    EXPECT_NE(line[line.size() - 2], '\n');
}

TEST(ImageFiles, LoadFromArchiveEntries)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture p = MakePicture(6, 4, Content::Gradient);
    CJpegImage jpeg;
    // The surface is a temporary that is gone after this statement, so the Save that follows
    // relies on CopyFromPixels having made its own copy.
    ASSERT_TRUE(jpeg.CopyFromPixels(SurfaceOf(p, 24).data(), 6, 4, 24));
    ASSERT_TRUE(jpeg.Save(tmp.File("packed.jpg")));
    // Serves as the stored pixels of the TGA and as the expected result for both BMP and TGA,
    // since both keep packed rows with the bottom one first.
    std::vector<uint8_t> tgaPixels = BottomUp(p);
    CResourceArchiveWriter writer;
    ASSERT_TRUE(writer.AddFile("textures/bild.bmp", MakeBmp(p), 1000, true));
    ASSERT_TRUE(writer.AddFile("textures/bild.tga", MakeTga(6, 4, 24, 2, tgaPixels), 1000, true));
    ASSERT_TRUE(writer.AddFile("textures/bild.jpg", ReadBytes(tmp.File("packed.jpg")), 1000, false));
    ASSERT_TRUE(writer.Write(tmp.File("kvt0.qma")));
    // Leaves no loose picture in the folder, so the loads below have to be served from the
    // archive.
    std::filesystem::remove(tmp.File("packed.jpg"));

    DataFolder data(tmp);
    // Mounting takes the name without number and extension and finds kvt0.qma in the folder set on
    // the line before, so that order has to stay.
    ASSERT_EQ(ResourceArchive().Mount("kvt"), CResourceArchive::MOUNT_OK);
    CBmpImage bmp;
    // Backslash and mixed case must lead to the entry stored as textures/bild.bmp.
    ASSERT_TRUE(bmp.Load("Textures\\Bild.BMP"));
    EXPECT_EQ(std::vector<uint8_t>(bmp.GetPixels(), bmp.GetPixels() + tgaPixels.size()), tgaPixels);
    CTgaImage tga;
    ASSERT_TRUE(tga.Load("textures/bild.tga"));
    EXPECT_EQ(std::vector<uint8_t>(tga.GetPixels(), tga.GetPixels() + tgaPixels.size()), tgaPixels);
    CJpegImage fromArchive;
    ASSERT_TRUE(fromArchive.Load("textures/bild.jpg"));
    // Only the size is compared, because the JPEG pixels do not come back exactly.
    EXPECT_EQ(fromArchive.GetWidth(), 6);
    EXPECT_EQ(fromArchive.GetHeight(), 4);
}

}  // namespace
