/*
 * Checks the JPEG decoder and its pixel kernels at several levels of strictness. Generated
 * pictures go through cjpeg or the project's encoder and back through the decoder, within a mean
 * error per channel; fixed files must reproduce pinned hashes of the output; the colour and
 * inverse DCT kernels are held against plain arithmetic written out here. Damaged files are made
 * by patching a freshly encoded picture, and each must fail with its exact error text. Decoder
 * calls follow one order, ReadHeader, Decode, TakeImage, which the Decode helper runs and a later
 * test breaks on purpose.
 */
#include "engine/images/JpegDecoder.h"
#include "engine/images/JpegEncoder.h"
#include "engine/images/JpegImage.h"
#include "engine/images/JpegKernels.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include "support/TestPaths.h"

using namespace imagetest;

namespace {

const std::string kImages = std::string(KORVANTH_TEST_DATA) + "/images/";

// Outcome of one decoding run. The padded sizes stay 0 when the header is refused, and the picture
// stays empty unless all three decoder steps succeed.
struct Decoded {
    int ok = 0;
    std::string error;
    Picture picture;
    int paddedWidth = 0, paddedHeight = 0;
};

// Runs the decoder's three steps, stopping at the first that fails, and keeps its error text
// either way so that tests can print or compare it. The decoder hands out four bytes per pixel;
// the fourth is dropped here to match Picture's packed three.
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

// Returns the offset of the 0xFF byte of the first match, so +1 is the marker code, +2 and +3 the
// segment length and +4 the first payload byte. The search starts behind the two-byte
// start-of-image marker, which leaves 0 free to mean not found. It compares byte pairs without
// walking the segments.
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
    // Becomes the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    Content content;
    int width, height;
    int quality;
    // Luma factors in cjpeg's form, horizontal x vertical: "2x1" halves chroma across (4:2:2),
    // "1x2" halves it down (4:4:0) and "2x2" does both (4:2:0).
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
    // Both decoders read the same a.jpg, so the loss from cjpeg's quantisation and chroma
    // subsampling is common to both sides and the limit can be far tighter than in a comparison
    // with the source picture.
    ASSERT_TRUE(RunTool("djpeg -nosmooth -outfile " + tmp.File("ref.ppm") + " " + tmp.File("a.jpg")));
    Picture reference;
    ASSERT_TRUE(ReadPpm(tmp.File("ref.ppm"), reference));

    const Decoded ours = Decode(ReadBytes(tmp.File("a.jpg")));
    ASSERT_TRUE(ours.ok) << ours.error;
    // The sizes have to be settled before the comparison, which reads width * height * 3 bytes
    // through bare pointers.
    ASSERT_EQ(ours.picture.width, c.width);
    ASSERT_EQ(ours.picture.height, c.height);
    const auto mad = MeanAbsDiff(ours.picture.bgr.data(), reference.bgr.data(),
                                 size_t(c.width) * c.height);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_LE(mad[ch], 1.5) << "channel " << ch;
}

// The odd sizes end inside an MCU and so exercise cropping: 99 x 61 at 2x2 is coded as 112 x 64,
// and 77 x 45 at 2x1 as 80 x 48. In the restart values the suffix B counts MCUs; without it cjpeg
// would count MCU rows.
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
    // 4:2:0 MCUs are 16 x 16 pixels, so 100 columns need 7 of them (112) and 60 rows need 4 (64).
    EXPECT_EQ(d.paddedWidth, 112);
    EXPECT_EQ(d.paddedHeight, 64);
    EXPECT_EQ(d.picture.width, 100);
    EXPECT_EQ(d.picture.height, 60);
    const Picture source = MakePicture(100, 60, Content::Pattern);
    const auto mad = MeanAbsDiff(d.picture.bgr.data(), source.bgr.data(), 100 * 60);
    // The limit is wider than against djpeg because the comparison is with the picture before
    // encoding, so the loss from quantisation and halved chroma counts as well.
    for (double m : mad)
        EXPECT_LT(m, 6.0);
}

// DC values are coded as differences from the previous block, and a restart marker sets that
// prediction back to zero. A decoder that carried it over would shift the brightness or colour of
// all that follows. Here 64 / 16 = 4 MCUs make a row, so each of the four rows is an interval of
// its own.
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
    // The tight limit suits the gradient, which has no hard edges to lose in quantisation.
    for (double m : mad)
        EXPECT_LE(m, 1.5);
}

// FNV-1a in 64 bits: each byte is XORed in before the multiplication, which wraps modulo 2^64. The
// pinned values depend on that order and on both constants, so altering any of them invalidates
// the whole table.
static uint64_t Fnv1a(const uint8_t* p, size_t n)
{
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

// The decoder's exact output (blue, green, red, 255 per pixel) on fixed files, so that a
// faster path cannot drift by one step anywhere. The "ref_" files were written by
// cjpeg 2.1.5 from noisy gradients and saturated checkerboards (odd sizes, every sampling
// layout, restart intervals, qualities 5 to 100, optimised tables); the "garbled" ones
// are such files with scan bytes changed that still decode, which drives the transform
// far outside the sample range.
struct Pinned {
    const char* file;
    int width, height;
    // Hash over width * height * 4 bytes of the cropped picture, the fourth byte of each pixel
    // included. It is exact, so an intended change of rounding anywhere in the decoder needs new
    // values here.
    uint64_t fnv1a;
};

TEST(JpegDecoder, OutputOfReferenceFilesIsUnchanged)
{
    const Pinned cases[] = {
        {"pattern_100x60_420.jpg", 100, 60, 0x2e936084992b2fe1ull},
        {"pattern_64x32_422_rst4.jpg", 64, 32, 0x420b337c1d6dece7ull},
        {"ref_tex_97x61_444_q90.jpg", 97, 61, 0x76f7eb754d96195aull},
        {"ref_tex_97x61_422_q75.jpg", 97, 61, 0xaf9c57df853dd18eull},
        {"ref_tex_97x61_440_q75.jpg", 97, 61, 0xd9dd1b429af29bf6ull},
        {"ref_tex_97x61_420_q60.jpg", 97, 61, 0x6e7b69d81334df38ull},
        {"ref_tex_97x61_444_q100_opt.jpg", 97, 61, 0xb1b06cffd7fa379cull},
        {"ref_tex_203x131_420_q95_rst2.jpg", 203, 131, 0xbb4aca94babe6e37ull},
        {"ref_tex_64x48_422_q30_rst5.jpg", 64, 48, 0xcc832aaf67c9f28eull},
        {"ref_tex_64x48_444_q5.jpg", 64, 48, 0x7db3d2cfbd087ae2ull},
        {"ref_sat_45x37_420_q100.jpg", 45, 37, 0x947162b8d0a0a476ull},
        {"ref_sat_45x37_444_q98_rstrow.jpg", 45, 37, 0x9206c60155ef6ac7ull},
        {"ref_garbled_45x37_420_q255.jpg", 45, 37, 0xb09e6fd61095b778ull},
        {"ref_garbled_64x48_422_rst5.jpg", 64, 48, 0x6bf924750e131f13ull},
        {"ref_garbled_97x61_444.jpg", 97, 61, 0xc272b2c3bebf9eacull},
    };
    for (const Pinned& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> file = ReadBytes(kImages + c.file);
        // Tells an empty test file apart from one that the decoder refuses.
        ASSERT_FALSE(file.empty());
        JpegDecoder decoder;
        int w = 0, h = 0;
        std::unique_ptr<uint8_t[]> bgrx;
        ASSERT_TRUE(decoder.ReadHeader(file.data(), file.size(), w, h) && decoder.Decode() &&
                    decoder.TakeImage(w, h, bgrx))
            << decoder.LastError();
        // The size is checked before hashing, so a wrong crop is reported as such and not as a
        // differing hash.
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        EXPECT_EQ(Fnv1a(bgrx.get(), size_t(w) * h * 4), c.fnv1a);
    }
}

// Each case changes one thing in a valid file and names the text of the refusal.
struct Refusal {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything; each finds
    // its place in the file through fixed offsets or FindMarker.
    void (*patch)(std::vector<uint8_t>&);
    // Compared as a whole, including leading spaces and trailing newlines.
    const char* error;
};

class JpegDecoderRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(JpegDecoderRefuses, WithItsText)
{
    // Each case patches a fresh encoding, so no change leaks into the next. The table relies on
    // this file's layout: 40 x 24 pixels, 4:4:4, with the JFIF segment directly behind the
    // start-of-image marker.
    std::vector<uint8_t> file = EncodedPattern();
    GetParam().patch(file);
    const Decoded d = Decode(file);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.error, GetParam().error);
}

// Offsets used below: from the file start, 6 is the JFIF identifier, 11 the major version and 18
// the thumbnail width. From a frame header's 0xFF, +4 is the precision, +5 the height, +7 the
// width, +9 the component count, and from +10 on come three bytes per component: id, sampling
// factors, quantisation table. From a Huffman segment, +4 holds class and table id and +5 the
// number of one-bit codes, of which there can be at most two, so 3 overflows.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, JpegDecoderRefuses,
    ::testing::Values(
        Refusal{"NotJpeg", [](std::vector<uint8_t>& f) { f[1] = 0xD9; }, "Not a JPG file ?\n"},
        Refusal{"ExifInsteadOfJfif", [](std::vector<uint8_t>& f) {
                    // Turns the APP0 segment into APP1 with an Exif identifier; its length stays
                    // right, so the segment can still be skipped and only the missing JFIF header
                    // is at fault.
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
                    // Luma goes to 2 x 2, a supported layout, so that only the Cb factor is wrong.
                    // The high nibble is horizontal and the low one vertical: 0x21 doubles Cb
                    // across, while the Cr case below uses 0x12 to double it down.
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
                    // The width is a big-endian 16-bit value, so both bytes are cleared.
                    f[FindMarker(f, 0xC0) + 7] = 0;
                    f[FindMarker(f, 0xC0) + 8] = 0;
                }, "Invalid image size"},
        Refusal{"HugeSizeShortScan", [](std::vector<uint8_t>& f) {
                    // Only the high bytes change: height 24 becomes 0x1F18 = 7960 and width 40
                    // becomes 0x1F28 = 7976. That is 995 * 997 = 992015 MCUs of 8 x 8, far more
                    // than the scan of a 40 x 24 picture can hold.
                    f[FindMarker(f, 0xC0) + 5] = 0x1F;
                    f[FindMarker(f, 0xC0) + 7] = 0x1F;
                }, "Invalid JPG file. Scan data too short."},
        Refusal{"NoScan", [](std::vector<uint8_t>& f) { f.resize(FindMarker(f, 0xDA)); },
                "Invalid JPG file. No SOS marker found."},
        Refusal{"SegmentLengthPastEnd", [](std::vector<uint8_t>& f) {
                    // The high length byte makes the segment at least 65280 bytes long, more than
                    // the whole file, so stepping over it leads past the end and the scan is never
                    // reached.
                    f[FindMarker(f, 0xC4) + 2] = 0xFF;
                }, "Invalid JPG file. No SOS marker found."},
        Refusal{"CodesThatMatchNothing", [](std::vector<uint8_t>& f) {
                    // All one-bits: no code of a valid table is all ones.
                    const size_t scan = FindMarker(f, 0xDA) + 14;
                    // The scan header is 14 bytes long for three components, so this starts at the
                    // first coded byte. Each 0xFF needs the 0x00 behind it, as entropy-coded data
                    // does, or it would read as a marker. The bound keeps both writes inside the
                    // file and leaves its last byte alone.
                    for (size_t i = scan; i + 2 < f.size(); i += 2) {
                        f[i] = 0xFF;
                        f[i + 1] = 0x00;
                    }
                }, "Corrupt JPEG data"},
        Refusal{"RestartMarkerMissing", [](std::vector<uint8_t>& f) {
                    // A restart interval of one MCU, but the scan has no markers.
                    const uint8_t dri[6] = {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x01};
                    // The segment goes in front of the scan header so that the interval is in
                    // force when the scan starts. The picture has 5 * 3 = 15 MCUs, so after the
                    // first one a marker is due where coded data goes on.
                    const size_t sos = FindMarker(f, 0xDA);
                    f.insert(f.begin() + long(sos), dri, dri + 6);
                }, "Corrupt JPEG data"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// Complete files of the refused kinds, where the patched cases above change only a byte of a
// baseline colour file.
TEST(JpegDecoder, RefusesGreyAndProgressiveFilesOfCjpeg)
{
    EXPECT_EQ(Decode(ReadBytes(kImages + "grey_48x40.jpg")).error, "Only truecolor JPGS supported");
    EXPECT_EQ(Decode(ReadBytes(kImages + "progressive_48x40.jpg")).error,
              "Progressive JPEGs not supported");
}

TEST(JpegDecoder, EveryTruncationIsHandledWithinTheFile)
{
    // A file with restart markers, so that cuts also fall in and around these.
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
        // Up to this length the cut ends before the scan marker, so the header must be refused.
        // Longer cuts may go either way.
        if (n <= scan) {
            EXPECT_EQ(ok, 0) << n;
        }
        // The result does not matter: a cut scan may fail or still decode, as long as no read
        // leaves the buffer.
        if (ok)
            decoder.Decode();
    }
}

TEST(JpegDecoder, TakeImageCropsInPlaceAndRefusesMoreThanTheFrame)
{
    const std::vector<uint8_t> file = ReadBytes(kImages + "ref_tex_97x61_420_q60.jpg");
    // full is the uncropped reference of 97 x 61 pixels; part is cut from a second decoding of the
    // same file, since the first decoder has given its image away.
    std::unique_ptr<uint8_t[]> full, part;
    int w = 0, h = 0;
    {
        JpegDecoder decoder;
        ASSERT_TRUE(decoder.ReadHeader(file.data(), file.size(), w, h) && decoder.Decode() &&
                    decoder.TakeImage(w, h, full));
    }
    JpegDecoder decoder;
    ASSERT_TRUE(decoder.ReadHeader(file.data(), file.size(), w, h) && decoder.Decode());
    // The padded size (112 x 64) is no longer there to hand out.
    EXPECT_EQ(decoder.TakeImage(decoder.GetPaddedWidth(), h, part), 0);
    // One row more than the frame's 61 is refused too. Neither refusal may touch part or use up
    // the decoded image, as the next request on the same decoder has to succeed.
    EXPECT_EQ(decoder.TakeImage(w, h + 1, part), 0);
    EXPECT_EQ(part, nullptr);
    ASSERT_EQ(decoder.TakeImage(50, 30, part), 1);
    // The crop is packed to its own width: its rows lie 50 * 4 = 200 bytes apart, those of the
    // full picture 97 * 4 = 388.
    for (int row = 0; row < 30; ++row)
        ASSERT_EQ(std::memcmp(part.get() + size_t(row) * 50 * 4, full.get() + size_t(row) * w * 4, 50 * 4), 0)
            << "row " << row;
}

// The colour conversion against the JFIF formula in double precision, for every Cb and Cr
// pair, both chroma layouts and a row length that leaves a partial vector at the end.
TEST(JpegKernels, ColourConversionMatchesTheTruncatedJfifProductsForEveryChromaPair)
{
    // Products are cut toward zero before luma is added, and green adds its two products first and
    // cuts once. For Cb 0, 1.772 * -128 = -226.816 becomes -226, so luma 255 gives blue 29;
    // rounding down would give 28.
    auto expect = [](int y, int cb, int cr, const uint8_t* px) {
        const double b = cb - 128, r = cr - 128;
        const int blue = std::clamp(y + int(std::trunc(1.772 * b)), 0, 255);
        const int green = std::clamp(y + int(std::trunc(-0.34414 * b - 0.71414 * r)), 0, 255);
        const int red = std::clamp(y + int(std::trunc(1.402 * r)), 0, 255);
        return px[0] == blue && px[1] == green && px[2] == red && px[3] == 0xFF;
    };
    // Sample rows carry 32 bytes of room behind them, as the decoder's rows do.
    std::vector<uint8_t> y0(256 + 32), y1(256 + 32), cb(256 + 32), cr(256 + 32);
    std::vector<uint8_t> out0(256 * 4), out1(256 * 4);
    int failures = 0;
    // One row per Cr value, holding every Cb value once. The failure count is tested between rows
    // only, so a broken kernel finishes its row and then stops instead of reporting all 65536
    // pairs.
    for (int crv = 0; crv < 256 && failures < 5; ++crv) {
        for (int i = 0; i < 256; ++i) {
            cb[size_t(i)] = uint8_t(i);
            cr[size_t(i)] = uint8_t(crv);
            // As 7 is odd, each row runs through all 256 luma values once, and the Cr term shifts
            // them so that a given Cb meets different luma from row to row.
            y0[size_t(i)] = uint8_t((i * 7 + crv * 13) & 255);
        }
        // The null pointers leave out the second row, and the last argument gives one chroma
        // sample per pixel.
        jpegkernels::ColourRows(y0.data(), nullptr, cb.data(), cr.data(), out0.data(), nullptr, 256, 1);
        for (int i = 0; i < 256; ++i)
            if (!expect(y0[size_t(i)], i, crv, &out0[size_t(i) * 4])) {
                ADD_FAILURE() << "Cb " << i << " Cr " << crv << " Y " << int(y0[size_t(i)]);
                ++failures;
            }
    }
    // Two rows sharing chroma at one sample per two pixels, 37 pixels: 19 chroma samples.
    std::mt19937 rng(7);
    for (int round = 0; round < 64; ++round) {
        // Fills the spare bytes behind the rows as well, so a result that depended on them would
        // show up as a mismatch.
        for (size_t i = 0; i < y0.size(); ++i) {
            y0[i] = uint8_t(rng());
            y1[i] = uint8_t(rng());
            cb[i] = uint8_t(rng());
            cr[i] = uint8_t(rng());
        }
        std::fill(out0.begin(), out0.end(), 0xAB);
        std::fill(out1.begin(), out1.end(), 0xAB);
        jpegkernels::ColourRows(y0.data(), y1.data(), cb.data(), cr.data(), out0.data(), out1.data(), 37, 2);
        for (int x = 0; x < 37; ++x) {
            SCOPED_TRACE("round " + std::to_string(round) + " x " + std::to_string(x));
            // Two neighbouring pixels share a chroma sample; the last pixel, 36, has sample 18 to
            // itself.
            EXPECT_TRUE(expect(y0[size_t(x)], cb[size_t(x / 2)], cr[size_t(x / 2)], &out0[size_t(x) * 4]));
            EXPECT_TRUE(expect(y1[size_t(x)], cb[size_t(x / 2)], cr[size_t(x / 2)], &out1[size_t(x) * 4]));
        }
        // Byte 148 is the first behind 37 four-byte pixels and must keep its fill value.
        EXPECT_EQ(out0[37 * 4], 0xAB) << "written past the row";
        EXPECT_EQ(out1[37 * 4], 0xAB) << "written past the row";
    }
}

namespace {

// The floating-point AAN transform written out plainly, one column and one row at a time,
// with the all-zero column shortcut: the reference for the vector code.
void ReferenceIdct(const int16_t* coef, const float* quant, uint8_t* out)
{
    // Turns a transform result into a sample: limit to 2^30 so that the conversion and the + 4 fit
    // an int, divide by 8 with rounding, wrap to ten signed bits, add 128 and clamp. 804 gives 808
    // >> 3 = 101 and so 229. 5000 gives 625, which wraps to -399 and ends as 0, so an overlarge
    // value can turn black instead of white.
    auto output = [](float v) {
        v = std::min(std::max(v, -1073741824.0f), 1073741824.0f);
        const int x = (static_cast<int>(v) + 4) >> 3;
        const int wrapped = (x & 1023) < 512 ? (x & 1023) : (x & 1023) - 1024;
        return uint8_t(std::clamp(wrapped + 128, 0, 255));
    };
    // Holds the result of the column pass, dequantised but not yet divided by 8; the row pass
    // reads it.
    float ws[64];
    for (int col = 0; col < 8; ++col) {
        const int16_t* in = coef + col;
        const float* q = quant + col;
        float* w = ws + col;
        // With only the first coefficient set, the arithmetic below would also put this value in
        // all eight places, so the shortcut does not change the result.
        if (!in[8] && !in[16] && !in[24] && !in[32] && !in[40] && !in[48] && !in[56]) {
            for (int r = 0; r < 8; ++r)
                w[r * 8] = float(in[0]) * q[0];
            continue;
        }
        // Even half of the transform, from coefficient rows 0, 2, 4 and 6. Samples are compared
        // exactly, so the order and grouping of the float operations matter here: regrouping a sum
        // can change its rounding and with it a sample.
        float tmp0 = float(in[0]) * q[0], tmp1 = float(in[16]) * q[16];
        float tmp2 = float(in[32]) * q[32], tmp3 = float(in[48]) * q[48];
        float tmp10 = tmp0 + tmp2, tmp11 = tmp0 - tmp2, tmp13 = tmp1 + tmp3;
        float tmp12 = (tmp1 - tmp3) * 1.414213562f - tmp13;
        tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13, tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;
        // Odd half, from rows 1, 3, 5 and 7. From here on tmp10 to tmp12 are reused, which works
        // because the even half has already been folded into tmp0 to tmp3.
        float tmp4 = float(in[8]) * q[8], tmp5 = float(in[24]) * q[24];
        float tmp6 = float(in[40]) * q[40], tmp7 = float(in[56]) * q[56];
        const float z13 = tmp6 + tmp5, z10 = tmp6 - tmp5, z11 = tmp4 + tmp7, z12 = tmp4 - tmp7;
        tmp7 = z11 + z13;
        tmp11 = (z11 - z13) * 1.414213562f;
        const float z5 = (z10 + z12) * 1.847759065f;
        tmp10 = 1.082392200f * z12 - z5;
        tmp12 = z5 - 2.613125930f * z10;
        // Each of the three needs the one before it, so they cannot be reordered.
        tmp6 = tmp12 - tmp7, tmp5 = tmp11 - tmp6, tmp4 = tmp10 + tmp5;
        // Each even term plus and minus its odd term gives two mirrored rows, 0 and 7, 1 and 6, 2
        // and 5. The last pair is turned round: the sum goes to row 4 and the difference to row 3.
        w[0] = tmp0 + tmp7, w[56] = tmp0 - tmp7, w[8] = tmp1 + tmp6, w[48] = tmp1 - tmp6;
        w[16] = tmp2 + tmp5, w[40] = tmp2 - tmp5, w[32] = tmp3 + tmp4, w[24] = tmp3 - tmp4;
    }
    // The same steps along each row. The quantiser factors are already in, so only sums, the
    // constants and the final conversion remain.
    for (int row = 0; row < 8; ++row) {
        const float* w = ws + row * 8;
        uint8_t* o = out + row * 8;
        float tmp10 = w[0] + w[4], tmp11 = w[0] - w[4], tmp13 = w[2] + w[6];
        float tmp12 = (w[2] - w[6]) * 1.414213562f - tmp13;
        const float tmp0 = tmp10 + tmp13, tmp3 = tmp10 - tmp13, tmp1 = tmp11 + tmp12, tmp2 = tmp11 - tmp12;
        const float z13 = w[5] + w[3], z10 = w[5] - w[3], z11 = w[1] + w[7], z12 = w[1] - w[7];
        const float tmp7 = z11 + z13;
        tmp11 = (z11 - z13) * 1.414213562f;
        const float z5 = (z10 + z12) * 1.847759065f;
        tmp10 = 1.082392200f * z12 - z5;
        tmp12 = z5 - 2.613125930f * z10;
        const float tmp6 = tmp12 - tmp7, tmp5 = tmp11 - tmp6, tmp4 = tmp10 + tmp5;
        o[0] = output(tmp0 + tmp7), o[7] = output(tmp0 - tmp7), o[1] = output(tmp1 + tmp6);
        o[6] = output(tmp1 - tmp6), o[2] = output(tmp2 + tmp5), o[5] = output(tmp2 - tmp5);
        o[4] = output(tmp3 + tmp4), o[3] = output(tmp3 - tmp4);
    }
}

} // namespace

// The vector transforms against the plain one, on blocks of the kinds that decide which
// path runs: coefficients only in the top-left 4 x 4 corner or anywhere, ordinary
// magnitudes or the int16 extremes of corrupt files (outputs beyond 2^30, wrapped values).
TEST(JpegKernels, InverseDctMatchesThePlainTransformExactly)
{
    // Scale factors of the AAN transform, one per row and one per column. They are multiplied into
    // the quantiser table up front, so the transform itself needs fewer multiplications; entry 9,
    // for example, is scaled by 1.3870399 squared, about 1.924.
    static constexpr float kAan[8] = {1.0f, 1.3870399f, 1.306563f, 1.1758755f,
                                      1.0f, 0.78569496f, 0.5411961f, 0.27589938f};
    struct Kind {
        const char* name;
        // Restricts coefficients to the top-left 4 x 4 and selects InverseDctLow, which is tested
        // only on such blocks.
        bool lowCorner;
        // Coefficients are drawn from -magnitude to +magnitude; the uniform kinds do not use it.
        int magnitude;
        int density; // percent of non-zero coefficients; -1: all equal, one sign
    };
    const Kind kinds[] = {
        {"corner_small", true, 40, 60},      {"corner_wide", true, 2047, 50},
        {"corner_extreme", true, 32767, 80}, {"full_small", false, 40, 30},
        {"full_wide", false, 2047, 40},      {"full_extreme", false, 32767, 90},
        {"full_sparse", false, 300, 5},      {"corner_dc_and_one", true, 1000, 3},
        {"full_uniform", false, 32767, -1},  {"corner_uniform", true, 32767, -1},
    };
    // A fixed seed gives the same blocks on every run, so the round number in a failure is enough
    // to find the block again.
    std::mt19937 rng(12);
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (int round = 0; round < 400; ++round) {
            alignas(16) float quant[64];
            alignas(16) int16_t coef[64] = {};
            for (int i = 0; i < 64; ++i)
                quant[i] = float(1 + rng() % 255) * kAan[i >> 3] * kAan[i & 7];
            // Equal coefficients of one sign add up in the first outputs, the way to
            // reach the band between 2^30 and 2^31 where the limit decides the result.
            const int uniform = int(rng() % 24768) + 8000;
            const int sign = rng() % 2 ? 1 : -1;
            for (int i = 0; i < 64; ++i) {
                if (kind.lowCorner && ((i & 7) > 3 || (i >> 3) > 3))
                    continue;
                if (kind.density < 0) {
                    coef[i] = int16_t(sign * uniform);
                    continue;
                }
                // The DC coefficient is drawn whatever the density. At 3 percent, about 0.97^15 =
                // 63 percent of the corner blocks then have no other coefficient, which feeds the
                // DC-only check below.
                if (i != 0 && int(rng() % 100) >= kind.density)
                    continue;
                // For magnitude 40 the remainder 0..80 becomes -40..40; for 32767 it becomes
                // -32767..32767.
                coef[i] = int16_t(int(rng() % (2 * kind.magnitude + 1)) - kind.magnitude);
            }
            uint8_t expected[64];
            ReferenceIdct(coef, quant, expected);
            // Written into a wider picture, 8 bytes of each 24-byte row.
            uint8_t plane[8 * 24];
            // The block covers bytes 8 to 15 of each row, so the fill value in bytes 7 and 16
            // shows a write to either side.
            std::memset(plane, 0xCD, sizeof(plane));
            if (kind.lowCorner)
                jpegkernels::InverseDctLow(coef, quant, plane + 8, 24);
            else
                jpegkernels::InverseDct(coef, quant, plane + 8, 24);
            for (int row = 0; row < 8; ++row) {
                ASSERT_EQ(std::memcmp(plane + row * 24 + 8, expected + row * 8, 8), 0)
                    << "round " << round << " row " << row;
                ASSERT_EQ(plane[row * 24 + 7], 0xCD);
                ASSERT_EQ(plane[row * 24 + 16], 0xCD);
            }
            if (kind.lowCorner) { // the full transform gives the same on such blocks
                jpegkernels::InverseDct(coef, quant, plane + 8, 24);
                for (int row = 0; row < 8; ++row)
                    ASSERT_EQ(std::memcmp(plane + row * 24 + 8, expected + row * 8, 8), 0) << "full, row " << row;
            }
            // For a block with DC alone, the single-value shortcut has to give the same sample as
            // the transform in all 64 places.
            const bool dcOnly = std::all_of(coef + 1, coef + 64, [](int16_t c) { return c == 0; });
            if (dcOnly) {
                ASSERT_TRUE(std::all_of(expected, expected + 64, [&](uint8_t v) {
                    return v == jpegkernels::DcOnlySample(coef[0], quant[0]);
                }));
            }
        }
    }
}

// On a fresh decoder both later steps must return 0, and TakeImage must leave the caller's pointer
// null.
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
    // Byte 11 is the JFIF major version, as in the JfifVersion2 case.
    bad[11] = 3;
    // Loads into the object that still holds the good picture: a failed load must drop the old
    // pixels and size and not leave them to be taken for the new file.
    EXPECT_FALSE(image.LoadFromMemory(bad.data(), bad.size(), "schlecht.jpg"));
    EXPECT_EQ(image.GetPixels(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
}
