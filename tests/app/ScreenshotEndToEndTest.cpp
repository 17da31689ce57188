// The real program on the demo level: the player's print key writes what the window shows into
// the screenshot folder, each press under the next free number.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/images/JpegImage.h"
#include "support/RealGame.h"
#include "support/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Pixels that differ from the first one: a picture of the level, not of a cleared screen.
size_t PixelsUnlikeTheFirst(const CJpegImage& image)
{
    const uint8_t* p = image.GetPixels();
    constexpr size_t bytes = 3;
    const size_t count = size_t(image.GetWidth()) * size_t(image.GetHeight());
    size_t unlike = 0;
    for (size_t i = 1; i < count; ++i)
        for (size_t b = 0; b < bytes; ++b)
            if (p[i * bytes + b] > p[b] + 24 || p[i * bytes + b] + 24 < p[b]) {
                ++unlike;
                break;
            }
    return unlike;
}

}  // namespace

TEST(ScreenshotEndToEnd, ThePrintKeyWritesTheShownFrameUnderTheNextFreeNumber)
{
    REQUIRE_REAL_GAME_AND_ARCHIVE();
    ScratchFolder folder("screenshot_key");
    const fs::path dir = folder.Absolute();
    LinkDemoData(dir);
    folder.Write("Engine.ini", std::string("INITFILE V1.0\nLOG_FILE 3\n") + kWindowedSettings);

    StepScript s;
    s.After(40, "key PrintScreen");
    s.After(10, "key PrintScreen");
    s.After(10, "quit");
    const RealGameRun run{{"-level", "multiplayer/riverford"}, kRunUntilQuit, {{"KORVANTH_AUDIO", "null"}}};
    ASSERT_EQ(RunRealGameScript(dir, kWaitForLevelStart + s.Text(), run, std::chrono::seconds(300)), 0);

    for (const char* name : {"screenshot0000.jpg", "screenshot0001.jpg"}) {
        SCOPED_TRACE(name);
        const std::string bytes = folder.Read(std::string("ScreenShots/") + name);
        ASSERT_FALSE(bytes.empty()) << RealGameLog(dir);
        CJpegImage shot;
        ASSERT_TRUE(shot.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name));
        EXPECT_EQ(shot.GetWidth(), 800);
        EXPECT_EQ(shot.GetHeight(), 600);
        EXPECT_GT(PixelsUnlikeTheFirst(shot), size_t(800 * 600 / 10)) << "the level is not in the picture";
    }
    EXPECT_FALSE(fs::exists(dir / "ScreenShots" / "screenshot0002.jpg")) << "one picture a press";
}
