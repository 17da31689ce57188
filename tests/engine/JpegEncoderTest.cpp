/*
 * Pins the JPEG encoder down in three ways: exact header and scan bytes for small known pictures,
 * closeness of the pixels after decoding with the external djpeg tool, and refusal of bad input.
 * The byte tests pass a Picture through Encode, find the entropy-coded data with ScanStart and may
 * read it as a bit string with ScanBits. The round trip goes through files in a temporary folder
 * instead and is skipped where the tool is missing.
 */
#include "engine/images/JpegEncoder.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace imagetest;

namespace {

std::vector<uint8_t> Encode(const Picture& p)
{
    JpegEncoder::Output out;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.Encode(p.bgr.data(), p.width, p.height, out));
    return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
}

// Offset of the first byte after the scan header.
size_t ScanStart(const std::vector<uint8_t>& f)
{
    // Starts at 2 to pass the start-of-image marker. The two length bytes after FF DA count
    // themselves, so i + 2 + length lands on the first scan byte: at i = 593 with length 12 that
    // is 607. A file without the marker yields 0.
    for (size_t i = 2; i + 3 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xDA)
            return i + 2 + ((size_t(f[i + 2]) << 8) | f[i + 3]);
    return 0;
}

// The scan's bits as '0'/'1', stuffed zero bytes removed, up to the end marker.
std::string ScanBits(const std::vector<uint8_t>& f)
{
    std::string bits;
    for (size_t i = ScanStart(f); i + 1 < f.size(); ++i) {
        // Tested before the bits are taken: FF D9 is the end marker, while an FF in the data is
        // followed by a stuffed 00 and does not match.
        if (f[i] == 0xFF && f[i + 1] == 0xD9)
            break;
        for (int b = 7; b >= 0; --b)
            bits += (f[i] >> b) & 1 ? '1' : '0';
        if (f[i] == 0xFF)
            ++i;
    }
    return bits;
}

} // namespace

TEST(JpegEncoder, FileLayoutOfAScreenSizedPicture)
{
    const std::vector<uint8_t> f = Encode(MakePicture(1024, 768, Content::Pattern));
    ASSERT_GT(f.size(), 700u);
    const uint8_t start[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
    EXPECT_EQ(std::memcmp(f.data(), start, sizeof(start)), 0);
    EXPECT_EQ(f[f.size() - 2], 0xFF);
    EXPECT_EQ(f[f.size() - 1], 0xD9);

    // DQT: luminance table first, zigzag order, Annex K halved with rounding.
    const uint8_t dqt[] = {0xFF, 0xDB, 0x00, 132, 0x00, 8, 6, 6, 7, 6, 5};
    EXPECT_EQ(std::memcmp(f.data() + 20, dqt, sizeof(dqt)), 0);
    EXPECT_EQ(f[20 + 4 + 65], 0x01); // chrominance table id
    EXPECT_EQ(f[20 + 4 + 65 + 1], 9); // (17 * 50 + 50) / 100
    // The offsets add up segment by segment: 20 bytes of header and 134 of DQT give 154, 19 of SOF
    // give 173, then come 420 of DHT. Height precedes width, 0x0300 = 768 and 0x0400 = 1024. The
    // 0x11 of each component means no chroma subsampling, so an MCU is one block of each.
    const uint8_t sof[] = {0xFF, 0xC0, 0, 17, 8, 0x03, 0x00, 0x04, 0x00, 3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1};
    EXPECT_EQ(std::memcmp(f.data() + 154, sof, sizeof(sof)), 0);
    const uint8_t dht[] = {0xFF, 0xC4, 0x01, 0xA2, 0x00, 0, 1, 5, 1};
    EXPECT_EQ(std::memcmp(f.data() + 173, dht, sizeof(dht)), 0);
    const uint8_t sos[] = {0xFF, 0xDA, 0, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
    EXPECT_EQ(std::memcmp(f.data() + 173 + 420, sos, sizeof(sos)), 0);
    EXPECT_EQ(ScanStart(f), 173u + 420 + 14);
}

TEST(JpegEncoder, FlatBlocksWriteOnlyDcAndEndOfBlock)
{
    // Mid grey gives Y, Cb and Cr of 0: each block is the DC code of category 0 and EOB,
    // 00 1010 (Y) 00 00 (Cb) 00 00 (Cr), padded with ones: 0010 1000 0000 0011.
    Picture grey{8, 8, std::vector<uint8_t>(8 * 8 * 3, 128)};
    const std::vector<uint8_t> f = Encode(grey);
    const size_t scan = ScanStart(f);
    ASSERT_EQ(f.size(), scan + 4);
    EXPECT_EQ(f[scan], 0x28);
    EXPECT_EQ(f[scan + 1], 0x03);
}

TEST(JpegEncoder, IdenticalNeighbourBlocksSendNoDcDifference)
{
    Picture one{8, 8, {}}, two{16, 8, {}};
    for (int i = 0; i < 64; ++i)
        one.bgr.insert(one.bgr.end(), {200, 40, 90});
    two.bgr = one.bgr;
    // Earlier passes have widened the rows above to 48 bytes, so row y begins at y * 48 and the
    // copy goes in right behind its own 24 bytes. This holds only when the rows are handled from
    // the top down.
    for (int y = 0; y < 8; ++y) // rows of 16 pixels
        two.bgr.insert(two.bgr.begin() + y * 48 + 24, one.bgr.begin(), one.bgr.begin() + 24);
    const std::string a = ScanBits(Encode(one)), b = ScanBits(Encode(two));
    // The second MCU: category-0 DC code and EOB for each of the three blocks.
    const size_t firstMcu = a.find_last_not_of('1') + 1;
    ASSERT_GE(b.size(), firstMcu + 14);
    EXPECT_EQ(b.substr(0, firstMcu), a.substr(0, firstMcu));
    EXPECT_EQ(b.substr(firstMcu, 14), "00" "1010" "00" "00" "00" "00");
}

TEST(JpegEncoder, ByteAlignedEndGetsAWholeFillByte)
{
    // 4 MCUs of 14 bits = 56 bits: the last byte is full, so FF 00 follows before EOI.
    Picture four{32, 8, std::vector<uint8_t>(32 * 8 * 3, 128)};
    const std::vector<uint8_t> f = Encode(four);
    ASSERT_EQ(f.size(), ScanStart(f) + 7 + 2 + 2);
    EXPECT_EQ(f[f.size() - 4], 0xFF);
    EXPECT_EQ(f[f.size() - 3], 0x00);
}

struct RoundTrip {
    const char* name;
    Content content;
    int width, height;
};

class JpegEncoderThroughDjpeg : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(JpegEncoderThroughDjpeg, StaysWithinOneAndAHalfOfTheSource)
{
    if (!HaveJpegTools())
        GTEST_SKIP() << "djpeg not installed";
    const RoundTrip& c = GetParam();
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture source = MakePicture(c.width, c.height, c.content);
    JpegEncoder encoder;
    ASSERT_TRUE(encoder.WriteFile(tmp.File("ours.jpg"), source.bgr.data(), c.width, c.height));
    ASSERT_TRUE(RunTool("djpeg -outfile " + tmp.File("out.ppm") + " " + tmp.File("ours.jpg")));
    Picture decoded;
    ASSERT_TRUE(ReadPpm(tmp.File("out.ppm"), decoded));
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    const size_t n = size_t(c.width) * c.height;
    const auto mad = MeanAbsDiff(decoded.bgr.data(), source.bgr.data(), n);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_LE(mad[ch], 1.5) << "channel " << ch;
        // No colour cast: the conversion rounds.
        double bias = 0;
        // Signed differences cancel where errors go both ways. What is left is a uniform shift,
        // which the absolute mean above could hide below its limit of 1.5.
        for (size_t i = 0; i < n; ++i)
            bias += int(decoded.bgr[i * 3 + ch]) - int(source.bgr[i * 3 + ch]);
        EXPECT_LT(std::abs(bias / double(n)), 0.5) << "channel " << ch;
    }
}

// 203 x 117 is no multiple of 8 either way, so the last column and row of blocks are only partly
// covered by the picture; 1 x 1 is the extreme case.
INSTANTIATE_TEST_SUITE_P(
    Pictures, JpegEncoderThroughDjpeg,
    ::testing::Values(RoundTrip{"Gradient256x192", Content::Gradient, 256, 192},
                      RoundTrip{"GradientOddSize", Content::Gradient, 203, 117},
                      RoundTrip{"Grey", Content::Grey, 160, 96},
                      RoundTrip{"OnePixel", Content::Gradient, 1, 1}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

TEST(JpegEncoder, RefusesSizesOutsideSixteenBits)
{
    const uint8_t pixel[3] = {1, 2, 3};
    JpegEncoder encoder;
    // 65536 is the first value a 16-bit size field can't hold. The buffer is a single pixel, so a
    // size has to be refused before pixels are read.
    for (auto [w, h] : {std::pair{0, 1}, {1, 0}, {65536, 1}, {-5, 4}}) {
        JpegEncoder::Output out;
        EXPECT_FALSE(encoder.Encode(pixel, w, h, out)) << w << " x " << h;
    }
}

TEST(JpegEncoder, WriteFileReplacesOnlyWithACompleteFile)
{
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture p = MakePicture(24, 16, Content::Pattern);
    JpegEncoder encoder;
    const std::string path = tmp.File("shot.jpg");
    WriteBytes(path, {1, 2, 3});
    ASSERT_TRUE(encoder.WriteFile(path, p.bgr.data(), 24, 16));
    EXPECT_EQ(ReadBytes(path), Encode(p));

    EXPECT_FALSE(encoder.WriteFile(tmp.File("missing/shot.jpg"), p.bgr.data(), 24, 16));
    EXPECT_FALSE(std::filesystem::exists(tmp.File("missing")));
    // A refused picture leaves the old file alone.
    EXPECT_FALSE(encoder.WriteFile(path, p.bgr.data(), 0, 16));
    EXPECT_EQ(ReadBytes(path), Encode(p));
}
