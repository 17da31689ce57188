// The AVI writer's files read back chunk by chunk: headers, the frames in order, the index
// pointing at each of them, and counts that say how many frames were really written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/AviFile.h"
#include "support/AviReader.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Bytes rise by 7 from the seed and wrap at 256. With the frame's number as seed, neighbouring
// frames start differently, so a chunk that is misplaced or shifted is noticed.
std::vector<uint8_t> FrameBytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

}  // namespace

// Chunks in a RIFF file start on even offsets, so a frame of odd size needs a padding byte that
// its stored size does not count. The sizes 101, 1 and 33 test this: a wrong offset would spoil
// the chunks that follow.
TEST(AviFile, FramesOfOddAndEvenSizesComeBackThroughTheIndexInOrder)
{
    ScratchFolder folder("avi_file");
    const std::string path = folder.File("clip.avi");
    CAviFile avi;
    // Announces 100 frames although only 5 follow, so the header counts must be corrected when the
    // file is closed.
    ASSERT_TRUE(avi.Open(path, 64, 48, 25, 100, EAviCompression::MJPEG));
    const std::vector<size_t> sizes = {101, 200, 1, 4096, 33};
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::vector<uint8_t> frame = FrameBytes(sizes[i], uint8_t(i));
        ASSERT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    }
    // The target appears only once the file is complete.
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(avi.Close());

    const AviContents c = ReadAvi(path);
    ASSERT_TRUE(c.Ok()) << c.fault;
    EXPECT_EQ(c.width, 64u);
    EXPECT_EQ(c.height, 48u);
    // One second in microseconds divided by the rate: 1000000 / 25 = 40000.
    EXPECT_EQ(c.microSecPerFrame, 40000u);
    EXPECT_EQ(c.avihFlags & avi::AVIF_HASINDEX, avi::AVIF_HASINDEX);
    EXPECT_EQ(c.streams, 1u);
    EXPECT_EQ(c.streamType, "vids");
    EXPECT_EQ(c.handler, "MJPG");
    EXPECT_EQ(c.compression, avi::FourCC("MJPG"));
    EXPECT_EQ(c.scale, 1u);
    EXPECT_EQ(c.rate, 25u);
    EXPECT_EQ(c.streamName, "nml animation");
    // Stopped after 5 of the 100 planned frames: the counts are those written.
    EXPECT_EQ(c.totalFrames, 5u);
    EXPECT_EQ(c.length, 5u);
    // Both sizes are asserted first, because the loop below indexes the two lists together.
    ASSERT_EQ(c.moviChunks.size(), sizes.size());
    ASSERT_EQ(c.index.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.moviChunks[i].id, "00dc");
        EXPECT_EQ(c.moviChunks[i].data, FrameBytes(sizes[i], uint8_t(i)));
        EXPECT_EQ(c.index[i].id, "00dc");
        EXPECT_EQ(c.index[i].flags, avi::AVIIF_KEYFRAME);
        // The data found through the index entry must be that of the chunk at the same place,
        // which proves the stored offsets as well as the order.
        EXPECT_EQ(c.index[i].data, c.moviChunks[i].data);
    }
}

// Uncompressed video uses other marks than MJPEG: chunk id 00db in place of 00dc, and a handler of
// four characters that includes the trailing space.
TEST(AviFile, UncompressedFramesAreDibChunks)
{
    ScratchFolder folder("avi_dib");
    const std::string path = folder.File("raw.avi");
    CAviFile avi;
    ASSERT_TRUE(avi.Open(path, 3, 2, 10, 2, EAviCompression::UNCOMPRESSED));
    // Rows of 3 pixels padded to 12 bytes.
    const std::vector<uint8_t> frame = FrameBytes(24, 9);
    // Two padded rows of 12 bytes make the 24 bytes written here.
    ASSERT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    ASSERT_TRUE(avi.Close());
    const AviContents c = ReadAvi(path);
    ASSERT_TRUE(c.Ok()) << c.fault;
    EXPECT_EQ(c.handler, "DIB ");
    EXPECT_EQ(c.compression, avi::BI_RGB);
    EXPECT_EQ(c.bitCount, 24u);
    ASSERT_EQ(c.index.size(), 1u);
    EXPECT_EQ(c.index[0].id, "00db");
    EXPECT_EQ(c.index[0].data, frame);
}

// Closing without a single frame must still write complete headers, with a count of 0 in place of
// the 300 planned.
TEST(AviFile, ARecordingWithoutFramesIsStillAFileToolsRead)
{
    ScratchFolder folder("avi_empty");
    const std::string path = folder.File("none.avi");
    CAviFile avi;
    ASSERT_TRUE(avi.Open(path, 16, 16, 30, 300, EAviCompression::MJPEG));
    ASSERT_TRUE(avi.Close());
    const AviContents c = ReadAvi(path);
    ASSERT_TRUE(c.Ok()) << c.fault;
    EXPECT_EQ(c.totalFrames, 0u);
    EXPECT_TRUE(c.index.empty());
}

// Each row breaks one limit and keeps the other values valid, so a refusal can only come from that
// limit. The object must also report itself closed afterwards.
TEST(AviFile, RefusesWhatNoFileCanHold)
{
    ScratchFolder folder("avi_refused");
    struct Case {
        const char* name;
        int width, height, fps, frames;
    } cases[] = {
        {"no width", 0, 10, 25, 1},     {"too wide", 40000, 10, 25, 1}, {"no height", 10, 0, 25, 1},
        {"no rate", 10, 10, 0, 1},      {"negative rate", 10, 10, -5, 1}, {"rate over 1000", 10, 10, 1001, 1},
        {"negative length", 10, 10, 25, -1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CAviFile avi;
        EXPECT_FALSE(avi.Open(folder.File("x.avi"), row.width, row.height, row.fps, row.frames, EAviCompression::MJPEG));
        EXPECT_FALSE(avi.IsOpen());
    }
    CAviFile avi;
    // The writer does not create missing folders; opening fails instead.
    EXPECT_FALSE(avi.Open(folder.File("no/such/folder/x.avi"), 8, 8, 25, 1, EAviCompression::MJPEG));
    const uint8_t byte = 1;
    // After a failed Open there is no file to write to, so a frame is refused with false.
    EXPECT_FALSE(avi.WriteFrame(&byte, 1));
}

// A recording replaces an existing file only through Close. Destroying the object without it drops
// the new data and keeps the old content.
TEST(AviFile, AnAbandonedRecordingLeavesTheOldFileAlone)
{
    ScratchFolder folder("avi_abort");
    ASSERT_TRUE(folder.Write("old.avi", "old"));
    {
        // The inner scope ends the object's life before the check, so its destructor has already
        // run when the old file is read.
        CAviFile avi;
        ASSERT_TRUE(avi.Open(folder.File("old.avi"), 8, 8, 25, 10, EAviCompression::MJPEG));
        const std::vector<uint8_t> frame = FrameBytes(10, 1);
        ASSERT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    }
    EXPECT_EQ(folder.Read("old.avi"), "old");
}

// With ffprobe installed (a test-only Debian tool) the same file is read by a common tool.
TEST(AviFile, FfprobeCountsTheFrames)
{
    // The shell returns a nonzero status when the tool is not found, and the test is then skipped
    // and not failed.
    if (std::system("command -v ffprobe >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed; the structure check above reads the file instead";
    ScratchFolder folder("avi_ffprobe");
    const std::string path = folder.File("clip.avi");
    CAviFile avi;
    ASSERT_TRUE(avi.Open(path, 16, 16, 10, 3, EAviCompression::UNCOMPRESSED));
    // Rows of 16 pixels take 48 bytes, already a multiple of 4, so the frame needs no padding: 16
    // * 16 * 3 = 768 bytes.
    const std::vector<uint8_t> frame(16 * 16 * 3, 128);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(avi.WriteFrame(frame.data(), frame.size()));
    ASSERT_TRUE(avi.Close());
    const std::string out = folder.File("probe.txt");
    // With -count_frames the tool reads through the stream and reports the frames it found as
    // nb_read_frames, so the check does not depend on the count in the header.
    const std::string command = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                "stream=width,height,nb_read_frames -of default=noprint_wrappers=1 '" +
                                path + "' > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string probe = folder.Read("probe.txt");
    EXPECT_NE(probe.find("width=16"), std::string::npos) << probe;
    EXPECT_NE(probe.find("height=16"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;
}
