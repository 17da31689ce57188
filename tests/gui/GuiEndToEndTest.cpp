// The real program under its own virtual display: on the menu screen the desktop draws the
// scrolling menu background in the window, and the language of the settings chooses the
// text table. The picture is read from the display's frame buffer, as a player sees it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/ScratchFolder.h"
#include "support/TestLabels.h"
#include "support/TestPaths.h"

namespace fs = std::filesystem;

namespace {

const std::string GAME = std::string(KORVANTH_BINARY_DIR) + "/korvanth";

struct Screen {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB
};

uint32_t Field(const std::vector<uint8_t>& b, size_t offset, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b[offset + size_t(i)]) << (bigEndian ? 8 * (3 - i) : 8 * i);
    return v;
}

// The frame buffer file of Xvfb (-fbdir): an XWD picture of the whole screen, 32 bits a pixel.
bool ReadFrameBuffer(const std::string& path, Screen& screen)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 100)
        return false;
    const bool big = Field(b, 4, true) == 7; // the file version tells the byte order
    const uint32_t header = Field(b, 0, big), width = Field(b, 16, big), height = Field(b, 20, big);
    const uint32_t bits = Field(b, 44, big), pitch = Field(b, 48, big), colours = Field(b, 76, big);
    const size_t start = size_t(header) + size_t(colours) * 12;
    if (bits != 32 || width == 0 || height == 0 || pitch < width * 4 || start + size_t(pitch) * height > b.size())
        return false;
    screen.width = width;
    screen.height = height;
    screen.rgb.assign(size_t(width) * height, 0);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = &b[start + size_t(y) * pitch + size_t(x) * 4];
            screen.rgb[size_t(y) * width + x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
    return true;
}

// Pixels of the sky layer of the demo's menu background: blue above red, light.
size_t SkyPixels(const Screen& s)
{
    size_t n = 0;
    for (uint32_t c : s.rgb) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        if (b > r + 20 && b > 90 && g > 60)
            ++n;
    }
    return n;
}

class GuiEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(GAME)) << "build the korvanth target first";
        if (system("command -v xvfb-run >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no xvfb-run";
        const fs::path archive = fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma";
        if (!fs::exists(archive))
            GTEST_SKIP() << "demo archive not built";
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", m_Folder.Absolute() / "data");
        fs::create_symlink(archive, m_Folder.Absolute() / "kvt0.qma");
        fs::create_directory(m_Folder.Absolute() / "fb");
    }
    // Starts the game under a display of its own whose frame buffer lies in fb/.
    pid_t Start(int frames)
    {
        const std::string folder = m_Folder.Absolute().string();
        pid_t pid = fork();
        if (pid != 0)
            return pid;
        // A group of its own, so that the test can end the game with its display.
        setpgid(0, 0);
        if (chdir(folder.c_str()) != 0)
            _exit(120);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        setenv("KORVANTH_FRAME_LIMIT", std::to_string(frames).c_str(), 1);
        std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
        setenv("ASAN_OPTIONS", (asan.empty() ? "detect_leaks=0" : asan + ":detect_leaks=0").c_str(), 1);
        std::string server = "-screen 0 1280x1024x24 -fbdir " + folder + "/fb";
        std::vector<std::string> argv = {"xvfb-run", "-a", "-s", server, GAME};
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        execvp(raw[0], raw.data());
        _exit(121);
    }
    std::string Log() const
    {
        for (const auto& entry : fs::directory_iterator(m_Folder.Absolute()))
            if (entry.path().extension() == ".log")
                return m_Folder.Read(entry.path().filename().string());
        return std::string();
    }
    ScratchFolder m_Folder{"gui_e2e"};
};

KORVANTH_GL_SUITE(GuiEndToEnd);
TEST_F(GuiEndToEnd, MenuScreenShowsTheScrollingBackgroundAndTheChosenLanguage)
{
    m_Folder.Write("Engine.ini", "INITFILE V1.0\nLOG_FILE 1\nSCREEN_FORMAT 0\nSCREEN_XSIZE 640\nSCREEN_YSIZE 480\n"
                                 "LANGUAGE_TAG ENG\n");
    pid_t game = Start(3000);
    ASSERT_GT(game, 0);
    // Watch the screen while the game runs: after the logo sequence the menu screen shows the
    // background. The game is ended as soon as it has been seen; a sanitizer build on a loaded
    // machine takes long to get there.
    // Full screen keeps the display's 1280 x 1024 and shows the 640 x 480 picture scaled to the
    // width, 1280 x 960, between black bars.
    constexpr size_t kShown = 1280 * 960;
    Screen screen;
    size_t sky = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    while (std::chrono::steady_clock::now() < deadline && !ended && sky < kShown / 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Screen now;
        if (ReadFrameBuffer((m_Folder.Absolute() / "fb" / "Xvfb_screen0").string(), now) && SkyPixels(now) >= sky) {
            screen = now;
            sky = SkyPixels(now);
        }
        ended = waitpid(game, nullptr, WNOHANG) == game;
    }
    if (!ended) {
        kill(-game, SIGTERM);
        waitpid(game, nullptr, 0);
    }
    ASSERT_GT(screen.width, 0u) << "no frame buffer seen";
    // Kept for a look: build/gui_e2e_screen.ppm.
    std::ofstream ppm(std::string(KORVANTH_BINARY_DIR) + "/gui_e2e_screen.ppm", std::ios::binary);
    ppm << "P6\n" << screen.width << " " << screen.height << "\n255\n";
    for (uint32_t c : screen.rgb) {
        const char rgb[3] = {char(c >> 16), char(c >> 8), char(c)};
        ppm.write(rgb, 3);
    }
    // The shown picture is the sky layer over most of its area, and nothing else is.
    EXPECT_GT(sky, kShown / 2) << sky << " sky pixels";
    EXPECT_LE(sky, kShown);
    const std::string log = Log();
    EXPECT_NE(log.find("Lokalisierung data/txt/localisation.ENG geladen"), std::string::npos) << log;
    EXPECT_EQ(log.find("Textdatei"), std::string::npos) << log; // the text table was found and read
    EXPECT_EQ(log.find("Lokalisierung data/txt/localisation.ENG nicht gefunden"), std::string::npos) << log;
}

}  // namespace
