#include "engine/images/JpegDecoder.h"
#include "engine/images/JpegEncoder.h"
#include "engine/images/JpegImage.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imagetest;

namespace {

const std::string kImages = std::string(KORVANTH_TEST_DATA) + "/images/";

struct Decoded {
    int ok = 0;
    std::string error;
    Picture picture;
    int paddedWidth = 0, paddedHeight = 0;
};

Decoded Decode(const std::vector<uint8_t>& file)
{
    Decoded r;
    JpegDecoder decoder;
    int w = 0, h = 0;
    std::unique_ptr<uint8_t[]> bgrx;
    r.ok = decoder.ReadHeader(file.data(), file.size(), w, h);
    if (r.ok) {
        r.paddedWidth = decoder.GetPaddedWidth();
        r.paddedHeight = decoder.GetPaddedHeight();
        r.ok = decoder.Decode() && decoder.TakeImage(w, h, bgrx);
    }
    r.error = decoder.LastError();
    if (r.ok) {
        r.picture = {w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
        for (size_t i = 0; i < size_t(w) * h; ++i)
            std::memcpy(&r.picture.bgr[i * 3], &bgrx[i * 4], 3);
    }
    return r;
}

// A baseline 4:4:4 file of our own encoder, the base of the refusal cases.
std::vector<uint8_t> EncodedPattern(int w = 40, int h = 24)
{
    const Picture p = MakePicture(w, h, Content::Pattern);
    JpegEncoder::Output out;
    JpegEncoder encoder;
    EXPECT_TRUE(encoder.Encode(p.bgr.data(), w, h, out));
    return std::vector<uint8_t>(out.Data(), out.Data() + out.Size());
}

size_t FindMarker(const std::vector<uint8_t>& f, uint8_t marker)
{
    for (size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == marker)
            return i;
    return 0;
}

} // namespace

// Our decoder against djpeg on cjpeg's pictures. djpeg runs with -nosmooth, which takes
// the nearest chroma sample as ours does; the difference left is the IDCT and the
// colour conversion's rounding.
struct DjpegCase {
    const char* name;
    Content content;
    int width, height;
    int quality;
    const char* sampling;
    const char* restart; // "" or cjpeg's -restart value
};

class JpegDecoderAgainstDjpeg : public ::testing::TestWithParam<DjpegCase> {};

TEST_P(JpegDecoderAgainstDjpeg, MeanDifferenceWithinOneAndAHalf)
{
    if (!HaveJpegTools())
        GTEST_SKIP() << "cjpeg/djpeg not installed";
    const DjpegCase& c = GetParam();
    TempFolder tmp;
    ASSERT_TRUE(tmp.Ok());
    const Picture source = MakePicture(c.width, c.height, c.content);
    ASSERT_TRUE(WritePpm(tmp.File("src.ppm"), source));
    std::string cmd = "cjpeg -quality " + std::to_string(c.quality) + " -sample " + c.sampling;
    if (*c.restart)
        cmd += std::string(" -restart ") + c.restart;
    ASSERT_TRUE(RunTool(cmd + " -outfile " + tmp.File("a.jpg") + " " + tmp.File("src.ppm")));
    ASSERT_TRUE(RunTool("djpeg -nosmooth -outfile " + tmp.File("ref.ppm") + " " + tmp.File("a.jpg")));
    Picture reference;
    ASSERT_TRUE(ReadPpm(tmp.File("ref.ppm"), reference));

    const Decoded ours = Decode(ReadBytes(tmp.File("a.jpg")));
    ASSERT_TRUE(ours.ok) << ours.error;
    ASSERT_EQ(ours.picture.width, c.width);
    ASSERT_EQ(ours.picture.height, c.height);
    const auto mad = MeanAbsDiff(ours.picture.bgr.data(), reference.bgr.data(),
                                 size_t(c.width) * c.height);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_LE(mad[ch], 1.5) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(
    Samplings, JpegDecoderAgainstDjpeg,
    ::testing::Values(DjpegCase{"s444_q50", Content::Pattern, 160, 120, 50, "1x1", ""},
                      DjpegCase{"s444_q95", Content::Pattern, 160, 120, 95, "1x1", ""},
                      DjpegCase{"s422_q75", Content::Pattern, 160, 120, 75, "2x1", ""},
                      DjpegCase{"s440_q75", Content::Pattern, 160, 120, 75, "1x2", ""},
                      DjpegCase{"s420_q75", Content::Pattern, 160, 120, 75, "2x2", ""},
                      DjpegCase{"s420_q95_odd", Content::Pattern, 99, 61, 95, "2x2", ""},
                      DjpegCase{"s422_q30_odd", Content::Gradient, 77, 45, 30, "2x1", ""},
                      DjpegCase{"grey_s444_q75", Content::Grey, 96, 64, 75, "1x1", ""},
                      DjpegCase{"grey_s420_q90", Content::Grey, 96, 64, 90, "2x2", ""},
                      DjpegCase{"s420_restart3", Content::Pattern, 120, 72, 80, "2x2", "3B"},
                      DjpegCase{"s444_restart1", Content::Pattern, 64, 48, 80, "1x1", "1B"}),
    [](const ::testing::TestParamInfo<DjpegCase>& info) { return std::string(info.param.name); });

TEST(JpegDecoder, FourTwoZeroPictureIsPaddedToWholeMcusAndCropped)
{
    const Decoded d = Decode(ReadBytes(kImages + "pattern_100x60_420.jpg"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.paddedWidth, 112);
    EXPECT_EQ(d.paddedHeight, 64);
    EXPECT_EQ(d.picture.width, 100);
    EXPECT_EQ(d.picture.height, 60);
    const Picture source = MakePicture(100, 60, Content::Pattern);
    const auto mad = MeanAbsDiff(d.picture.bgr.data(), source.bgr.data(), 100 * 60);
    for (double m : mad)
        EXPECT_LT(m, 6.0);
}

TEST(JpegDecoder, RestartMarkersResetThePredictions)
{
    // 4:2:2, 16 x 8 MCUs, a restart marker after every fourth MCU.
    const Decoded d = Decode(ReadBytes(kImages + "pattern_64x32_422_rst4.jpg"));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.paddedWidth, 64);
    EXPECT_EQ(d.paddedHeight, 32);
    const Picture source = MakePicture(64, 32, Content::Pattern);
    const auto mad = MeanAbsDiff(d.picture.bgr.data(), source.bgr.data(), 64 * 32);
    for (double m : mad)
        EXPECT_LT(m, 6.0);
}

TEST(JpegDecoder, ReadsOurEncodersFiles)
{
    const Picture source = MakePicture(200, 120, Content::Gradient);
    JpegEncoder::Output out;
    JpegEncoder encoder;
    ASSERT_TRUE(encoder.Encode(source.bgr.data(), 200, 120, out));
    const Decoded d = Decode(std::vector<uint8_t>(out.Data(), out.Data() + out.Size()));
    ASSERT_TRUE(d.ok) << d.error;
    const auto mad = MeanAbsDiff(d.picture.bgr.data(), source.bgr.data(), 200 * 120);
    for (double m : mad)
        EXPECT_LE(m, 1.5);
}

// Each case changes one thing in a valid file and names the text of the refusal.
struct Refusal {
    const char* name;
    void (*patch)(std::vector<uint8_t>&);
    const char* error;
};

class JpegDecoderRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(JpegDecoderRefuses, WithItsText)
{
    std::vector<uint8_t> file = EncodedPattern();
    GetParam().patch(file);
    const Decoded d = Decode(file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, JpegDecoderRefuses,
    ::testing::Values(
        Refusal{"NotJpeg", [](std::vector<uint8_t>& f) { f[1] = 0xD9; }, "Not a JPG file ?\n"},
        Refusal{"ExifInsteadOfJfif", [](std::vector<uint8_t>& f) {
                    f[3] = 0xE1;
                    std::memcpy(&f[6], "Exif\0", 5);
                }, "Invalid JPG file."},
        Refusal{"JfifVersion2", [](std::vector<uint8_t>& f) { f[11] = 2; }, "JFIF version not supported"},
        Refusal{"Thumbnail", [](std::vector<uint8_t>& f) { f[18] = 1; },
                " Cannot process JFIF thumbnailed files\n"},
        Refusal{"Progressive", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 1] = 0xC2; },
                "Progressive JPEGs not supported"},
        Refusal{"OneComponent", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 9] = 1; },
                "Only truecolor JPGS supported"},
        Refusal{"TwelveBit", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 4] = 12; },
                "Only 8 bit precision supported"},
        Refusal{"SixteenBitQuant", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xDB) + 4] = 0x10; },
                "16 bit quantization table not supported"},
        Refusal{"QuantIdAboveThree", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xDB) + 4] = 0x04; },
                "Invalid quantization table"},
        Refusal{"FrameQuantIdAboveThree", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 12] = 7; },
                "Invalid quantization table"},
        Refusal{"HuffmanIdAboveThree", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC4) + 4] = 0x05; },
                "Invalid Huffman table"},
        Refusal{"HuffmanCountsOverflow", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC4) + 5] = 3; },
                "Invalid Huffman table"},
        Refusal{"ScanTableIdAboveThree", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xDA) + 6] = 0x40; },
                "Invalid Huffman table"},
        Refusal{"ScanUsesUndefinedTable", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xDA) + 6] = 0x22; },
                "Invalid Huffman table"},
        Refusal{"TwoComponentsInScan", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xDA) + 4] = 2; },
                "Invalid SOS marker"},
        Refusal{"ComponentIdFour", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 13] = 4; },
                "Only YCbCr format supported"},
        Refusal{"ComponentIdTwice", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 13] = 1; },
                "Only YCbCr format supported"},
        Refusal{"CbSampledTwice", [](std::vector<uint8_t>& f) {
                    f[FindMarker(f, 0xC0) + 11] = 0x22;
                    f[FindMarker(f, 0xC0) + 14] = 0x21;
                }, "Cb sampling factors should be = 1"},
        Refusal{"CrSampledTwice", [](std::vector<uint8_t>& f) {
                    f[FindMarker(f, 0xC0) + 11] = 0x22;
                    f[FindMarker(f, 0xC0) + 17] = 0x12;
                }, "Cr sampling factors should be = 1"},
        Refusal{"LumaFactorThree", [](std::vector<uint8_t>& f) { f[FindMarker(f, 0xC0) + 11] = 0x31; },
                "Unsupported sampling factors"},
        Refusal{"WidthZero", [](std::vector<uint8_t>& f) {
                    f[FindMarker(f, 0xC0) + 7] = 0;
                    f[FindMarker(f, 0xC0) + 8] = 0;
                }, "Invalid image size"},
        Refusal{"HugeSizeShortScan", [](std::vector<uint8_t>& f) {
                    f[FindMarker(f, 0xC0) + 5] = 0x1F;
                    f[FindMarker(f, 0xC0) + 7] = 0x1F;
                }, "Invalid JPG file. Scan data too short."},
        Refusal{"NoScan", [](std::vector<uint8_t>& f) { f.resize(FindMarker(f, 0xDA)); },
                "Invalid JPG file. No SOS marker found."},
        Refusal{"SegmentLengthPastEnd", [](std::vector<uint8_t>& f) {
                    f[FindMarker(f, 0xC4) + 2] = 0xFF;
                }, "Invalid JPG file. No SOS marker found."},
        Refusal{"CodesThatMatchNothing", [](std::vector<uint8_t>& f) {
                    // All one-bits: no code of a valid table is all ones.
                    const size_t scan = FindMarker(f, 0xDA) + 14;
                    for (size_t i = scan; i + 2 < f.size(); i += 2) {
                        f[i] = 0xFF;
                        f[i + 1] = 0x00;
                    }
                }, "Corrupt JPEG data"},
        Refusal{"RestartMarkerMissing", [](std::vector<uint8_t>& f) {
                    // A restart interval of one MCU, but the scan has no markers.
                    const uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01};
                    const size_t sos = FindMarker(f, 0xDA);
                    f.insert(f.begin() + long(sos), dri, dri + 6);
                }, "Corrupt JPEG data"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(JpegDecoder, RefusesGreyAndProgressiveFilesOfCjpeg)
{
    EXPECT_EQ(Decode(ReadBytes(kImages + "grey_48x40.jpg")).error, "Only truecolor JPGS supported");
    EXPECT_EQ(Decode(ReadBytes(kImages + "progressive_48x40.jpg")).error,
              "Progressive JPEGs not supported");
}

TEST(JpegDecoder, EveryTruncationIsHandledWithinTheFile)
{
    const std::vector<uint8_t> full = ReadBytes(kImages + "pattern_64x32_422_rst4.jpg");
    ASSERT_FALSE(full.empty());
    const size_t scan = FindMarker(full, 0xDA);
    for (size_t n = 0; n < full.size(); ++n) {
        // An exact-size copy, so that the address sanitizer sees any read past the end.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
        std::memcpy(cut.get(), full.data(), n);
        JpegDecoder decoder;
        int w = 0, h = 0;
        const int ok = decoder.ReadHeader(cut.get(), n, w, h);
        if (n <= scan) {
            EXPECT_EQ(ok, 0) << n;
        }
        if (ok)
            decoder.Decode();
    }
}

TEST(JpegDecoder, DecodeAndTakeImageNeedAHeader)
{
    JpegDecoder decoder;
    std::unique_ptr<uint8_t[]> pixels;
    EXPECT_EQ(decoder.Decode(), 0);
    EXPECT_EQ(decoder.TakeImage(8, 8, pixels), 0);
    EXPECT_EQ(pixels, nullptr);
}

TEST(JpegImage, LoadsFromMemoryAndRefusesWithoutPixels)
{
    const std::vector<uint8_t> good = EncodedPattern(24, 16);
    CJpegImage image;
    ASSERT_TRUE(image.LoadFromMemory(good.data(), good.size(), "gut.jpg"));
    EXPECT_EQ(image.GetWidth(), 24);
    EXPECT_EQ(image.GetHeight(), 16);
    ASSERT_NE(image.GetPixels(), nullptr);

    std::vector<uint8_t> bad = good;
    bad[11] = 3;
    EXPECT_FALSE(image.LoadFromMemory(bad.data(), bad.size(), "schlecht.jpg"));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
}
