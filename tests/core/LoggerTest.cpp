/*
 * Tests the logger's routing and text format, and the stopwatch's statistics. A message passes
 * through the output flags, which decide whether it goes to listeners, to the log file or into the
 * start-up buffer; the file gets prefix, CR LF and UTF-8, while listeners get the raw text with
 * level and ids. The logger fixture gives each test an empty folder and a fresh logger, and the
 * tests then look at the recorded calls, the file content or the number of files. SetLogFolder has
 * to come before the first message meant for the file.
 */
#include "core/Clock.h"
#include "core/LogDebugOutput.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

namespace {

struct Recorded {
    std::string text;
    int level, object, property;
};

// The text is copied into a string, so the records stay valid after the callback has returned.
struct RecordingListener : CLogListener {
    std::vector<Recorded> lines;
    void OnLogMessage(const char* text, int level, int objectId, int propertyId) override
    {
        lines.push_back({text, level, objectId, propertyId});
    }
};

struct FixedTicks : CLogClockSource {
    int32_t ticks = 0;
    int32_t GetGameTickCounter() const override { return ticks; }
};

// Binary mode keeps the CR LF pairs visible to the comparisons.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep test processes running at the same time out of each
        // other's folders. remove_all clears what an earlier aborted run may have left.
        folder = std::filesystem::temp_directory_path() / ("korvanth_log_" + std::to_string(getpid()) + "_" +
                                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        log.SetLogFolder(folder.string());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    size_t FileCount() const
    {
        return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
    }

    std::filesystem::path folder;
    CLogger log;
};

// The time counts ten ticks per second and shows minutes, seconds and hundredths: 754 ticks are
// 75.4 seconds, so 01:15:40. Minutes wrap after an hour, which makes 36000 read 00:00:00. Levels
// without a name, such as 3 and 16, get eight blanks to keep the columns aligned, while level -1
// drops both the level and the time.
TEST_F(LoggerTest, PrefixFollowsLevelIdsAndClock)
{
    struct Case {
        int level, object, property;
        int ticks; // -1: no clock source
        const char* prefix;
    } cases[] = {
        {LOG_DEBUG, 10, 3, -1, "DEBUG  :0x0000000A: PID  3: "},
        {LOG_ERROR, -1, -1, -1, "ERROR  :"},
        {LOG_WARNING, -1, -1, -1, "WARNING:"},
        {LOG_INFO, 255, -1, -1, "INFO   :0x000000FF: "},
        {16, -1, -1, -1, "        "},
        {-1, 1, 12, -1, "0x00000001: PID 12: "},
        {LOG_INFO, -1, -1, 754, "[01:15:40] INFO   :"},
        {LOG_ERROR, -1, 5, 0, "[00:00:00] ERROR  :PID  5: "},
        {3, -1, -1, 36000, "[00:00:00]         "},
        {-1, -1, -1, 754, ""},
    };
    FixedTicks clock;
    for (const Case& c : cases) {
        clock.ticks = c.ticks;
        // Passing null takes the clock away again, so a case with -1 ticks does not inherit the
        // clock of an earlier one.
        log.SetClockSource(c.ticks >= 0 ? &clock : nullptr);
        EXPECT_EQ(log.FormatPrefix(c.level, c.object, c.property), c.prefix) << "level " << c.level << " ticks " << c.ticks;
    }
}

TEST_F(LoggerTest, FlagsZeroWritesNothingAndListenersOnlyCreatesNoFile)
{
    RecordingListener listener;
    log.AddListener(&listener);
    log.Error("nichts %d\n", 1);
    EXPECT_TRUE(listener.lines.empty());
    EXPECT_EQ(FileCount(), 0u);

    log.SetOutputFlags(LOGOUT_LISTENERS, 0);
    log.Warning("a\nb\n");
    log.WarningTagged(7, 2, "tagged");
    ASSERT_EQ(listener.lines.size(), 2u);
    // Listeners get one call per message, without a prefix and with plain line feeds, even when
    // the text holds two lines.
    EXPECT_EQ(listener.lines[0].text, "a\nb\n");
    EXPECT_EQ(listener.lines[0].level, LOG_WARNING);
    EXPECT_EQ(listener.lines[1].object, 7);
    EXPECT_EQ(listener.lines[1].property, 2);
    EXPECT_EQ(FileCount(), 0u);
    log.RemoveListener(&listener);
    log.RemoveListener(&listener); // not registered any more: nothing happens
}

// The prefix is written once per message, not per line, so "b" has none. Each line feed becomes CR
// LF.
TEST_F(LoggerTest, FileLinesGetPrefixAndCrLf)
{
    log.SetOutputFlags(LOGOUT_FILE, 0);
    log.Warning("a\nb\n");
    log.InfoObject(10, "obj %s\n", "x");
    log.Info("%s", ""); // empty text produces nothing
    ASSERT_FALSE(log.GetLogFileName().empty());
    EXPECT_EQ(ReadFile(log.GetLogFileName()), "WARNING:a\r\nb\r\nINFO   :0x0000000A: obj x\r\n");
}

// The limit of 512 characters applies to formatted messages; tagged ones take their text as it is
// and keep all 600. No line end is added either, so the second prefix follows the first text
// directly in the file.
TEST_F(LoggerTest, FormattedTextIsCutAt512AndTaggedIsWhole)
{
    RecordingListener listener;
    log.AddListener(&listener);
    log.SetOutputFlags(LOGOUT_LISTENERS | LOGOUT_FILE | LOGOUT_DEBUG_FILE, 0);
    std::string long600(600, 'x');
    log.Info("%s", long600.c_str());
    log.DebugTagged(1, 2, long600.c_str());
    ASSERT_EQ(listener.lines.size(), 2u);
    EXPECT_EQ(listener.lines[0].text, std::string(512, 'x'));
    EXPECT_EQ(listener.lines[1].text, long600);
    EXPECT_EQ(ReadFile(log.GetLogFileName()),
              "INFO   :" + std::string(512, 'x') + "DEBUG  :0x00000001: PID  2: " + long600);
    log.RemoveListener(&listener);
}

TEST_F(LoggerTest, ListenersMostRecentFirst)
{
    struct Order : CLogListener {
        std::vector<int>* out;
        int id;
        void OnLogMessage(const char*, int, int, int) override { out->push_back(id); }
    };
    std::vector<int> calls;
    Order a, b;
    // The members have no initialisers, so they are set before the logger can call the listeners.
    a.out = b.out = &calls;
    a.id = 1;
    b.id = 2;
    log.AddListener(&a);
    log.AddListener(&b);
    log.SetOutputFlags(LOGOUT_LISTENERS, 0);
    log.Info("x");
    EXPECT_EQ(calls, (std::vector<int>{2, 1}));
}

TEST_F(LoggerTest, FailedCreationIsNotRetried)
{
    log.SetLogFolder((folder / "missing" / "deeper").string());
    log.SetOutputFlags(LOGOUT_FILE, 0);
    log.Error("eins\n");
    EXPECT_FALSE(log.OpenLogFile());
    // The folder exists from here on, so only the remembered failure can keep the second message
    // from creating a file.
    std::filesystem::create_directories(folder / "missing" / "deeper");
    log.Error("zwei\n");
    EXPECT_FALSE(log.OpenLogFile());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "missing" / "deeper"),
                            std::filesystem::directory_iterator()),
              0);
}

// The writer logs without pause while this thread adds and removes listeners. RemoveListener has
// to wait for a call in progress, otherwise an owner could destroy the listener during that call.
TEST_F(LoggerTest, ListenerRemovedWhileAnotherThreadLogsIsNeverCalledAgain)
{
    // A listener that is still being called after RemoveListener returned would be used
    // after its owner freed it; each listener notes such calls instead of being freed.
    struct Watched : CLogListener {
        std::atomic<bool> removed{false};
        std::atomic<int>* lateCalls = nullptr;
        void OnLogMessage(const char*, int, int, int) override
        {
            // Yielding stretches the callback, which makes an overlap with RemoveListener likely.
            for (int i = 0; i < 3; ++i)
                std::this_thread::yield();
            // The flag is set after RemoveListener has returned, so seeing it here means the call
            // outlived the removal.
            if (removed)
                ++*lateCalls;
        }
    };
    log.SetOutputFlags(LOGOUT_LISTENERS, 0);
    std::atomic<int> lateCalls{0};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop)
            log.Info("Zeile\n");
    });
    std::vector<std::unique_ptr<Watched>> listeners;
    for (int i = 0; i < 3000; ++i) {
        listeners.push_back(std::make_unique<Watched>());
        Watched& listener = *listeners.back();
        // Set before AddListener, because the writer may call the listener at once.
        listener.lateCalls = &lateCalls;
        log.AddListener(&listener);
        std::this_thread::yield();
        log.RemoveListener(&listener);
        listener.removed = true;
    }
    stop = true;
    // Joining comes before the count is read and before the listeners are destroyed.
    writer.join();
    EXPECT_EQ(lateCalls.load(), 0);
}

// The literals are split after some escapes because a hex escape takes all hex digits that follow:
// "\xDFe" would be read as one character. In Windows-1252, 0x80 is U+20AC and becomes E2 82 AC in
// the file, which a plain Latin-1 conversion would get wrong.
TEST_F(LoggerTest, FileIsUtf8AndListenersGetTheProgramsText)
{
    RecordingListener listener;
    log.AddListener(&listener);
    log.SetOutputFlags(LOGOUT_LISTENERS | LOGOUT_FILE, 0);
    // Windows-1252: umlauts and sharp s as Latin-1, the euro sign and a dash from 0x80..0x9F.
    log.Warning("Gr\xF6\xDF" "e \xFC" "ber \x80 \x96 %s\n", "\xC4");
    ASSERT_EQ(listener.lines.size(), 1u);
    EXPECT_EQ(listener.lines[0].text, "Gr\xF6\xDF" "e \xFC" "ber \x80 \x96 \xC4\n");
    EXPECT_EQ(ReadFile(log.GetLogFileName()),
              "WARNING:Gr\xC3\xB6\xC3\x9F" "e \xC3\xBC" "ber \xE2\x82\xAC \xE2\x80\x93 \xC3\x84\r\n");
    log.RemoveListener(&listener);
}

TEST_F(LoggerTest, StartupLinesAreKeptUntilTheFileIsWanted)
{
    // Switched on later: the kept lines come first in the file.
    log.SetOutputFlags(LOGOUT_BUFFER, 0);
    log.Info("eins\n");
    log.Warning("zwei\n");
    EXPECT_EQ(FileCount(), 0u);
    // The first argument sets flags and the second clears them, so this call ends buffering and
    // turns the file on together.
    log.SetOutputFlags(LOGOUT_FILE, LOGOUT_BUFFER);
    log.Info("drei\n");
    // With the file already on, ending the buffer must neither drop the kept lines nor write them
    // twice.
    log.EndStartupBuffer(false);
    EXPECT_EQ(ReadFile(log.GetLogFileName()), "INFO   :eins\r\nWARNING:zwei\r\nINFO   :drei\r\n");
}

// With the file switched off, the kept lines are written if one of them is a warning or an error,
// or if the caller passes true. The information lines before the problem are written as well.
TEST_F(LoggerTest, StartupLinesWithoutTheFileAreKeptOnlyWhenSomethingWentWrong)
{
    const struct {
        const char* what;
        int level;
        bool always;
        bool written;
    } cases[] = {
        {"only information, log off", LOG_INFO, false, false},
        {"a warning, log off", LOG_WARNING, false, true},
        {"an error, log off", LOG_ERROR, false, true},
        {"start-up failed", LOG_INFO, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is closed before its folder is emptied, so that the next case opens a new one.
        log.CloseLogFile();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Clearing happens before setting; with ~0u as the second argument just the buffer flag
        // remains.
        log.SetOutputFlags(LOGOUT_BUFFER, ~0u);
        log.Info("Start\n");
        if (c.level == LOG_WARNING)
            log.Warning("Archiv besch\xE4" "digt\n");
        else if (c.level == LOG_ERROR)
            log.Error("kein Archiv\n");
        log.SetOutputFlags(0, LOGOUT_BUFFER | LOGOUT_FILE);
        log.EndStartupBuffer(c.always);
        log.SetOutputFlags(LOGOUT_LISTENERS, ~0u);
        log.Info("danach\n"); // the file stays off
        EXPECT_EQ(FileCount(), c.written ? 1u : 0u);
        if (c.written) {
            // rfind with position 0 can match only at the start, so this tests how the file
            // begins.
            EXPECT_EQ(ReadFile(log.GetLogFileName()).rfind("INFO   :Start\r\n", 0), 0u);
            EXPECT_EQ(ReadFile(log.GetLogFileName()).find("danach"), std::string::npos);
        }
    }
}

// Intervals are fed in directly, which makes the numbers exact: 5 and 3 give a mean of 4. Stop on
// a watch that is not running resets the last interval to 0 but does not count as an interval, so
// count and mean stay.
TEST(Stopwatch, StatisticsFollowEachInterval)
{
    CStopwatch watch;
    watch.Stop(); // never started
    EXPECT_EQ(watch.GetCount(), 0);
    EXPECT_EQ(watch.GetLastMs(), 0.0);

    watch.Fields().AddInterval(5.0);
    EXPECT_EQ(watch.GetMeanMs(), 5.0);
    EXPECT_EQ(watch.GetMinMs(), 5.0);
    EXPECT_EQ(watch.GetMaxMs(), 5.0);
    watch.Fields().AddInterval(3.0);
    EXPECT_EQ(watch.GetMeanMs(), 4.0);
    EXPECT_EQ(watch.GetMinMs(), 3.0);
    EXPECT_EQ(watch.GetMaxMs(), 5.0);

    watch.Stop(); // not running: last becomes 0, the rest stays
    EXPECT_EQ(watch.GetLastMs(), 0.0);
    EXPECT_EQ(watch.GetCount(), 2);
    EXPECT_EQ(watch.GetMeanMs(), 4.0);
}

TEST(Stopwatch, TickCountIntervalsAreWholeMilliseconds)
{
    CStopwatch watch(false);
    for (int i = 0; i < 3; ++i) {
        watch.Start();
        volatile int spin = 0;
        for (int k = 0; k < 200000; ++k) spin = spin + k;
        watch.Stop();
        // The round trip through int64_t leaves the value unchanged only if it has no fraction.
        // Zero is allowed, since the work may take less than one tick.
        EXPECT_EQ(watch.GetLastMs(), (double)(int64_t)watch.GetLastMs());
        EXPECT_GE(watch.GetLastMs(), 0.0);
    }
    EXPECT_EQ(watch.GetCount(), 3);
    EXPECT_FALSE(watch.IsRunning());
}

} // namespace

namespace {

// Debug messages need LOGOUT_DEBUG_FILE in addition to LOGOUT_FILE to reach the file; listeners
// hear them without it.
TEST_F(LoggerTest, DebugLinesReachTheFileOnlyWhenAskedFor)
{
    struct Case {
        const char* name;
        uint32_t flags;
        const char* file;
        size_t heard;
    };
    const Case cases[] = {
        {"file and console: the console alone hears them", LOGOUT_FILE | LOGOUT_LISTENERS, "INFO   :i\r\n", 2},
        {"asked for", LOGOUT_FILE | LOGOUT_LISTENERS | LOGOUT_DEBUG_FILE, "DEBUG  :0x00000007: PID  2: d\r\nINFO   :i\r\n", 2},
        {"the file alone", LOGOUT_FILE, "INFO   :i\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLogger logger;
        // The flag value names the subfolder, so the cases need distinct flags to keep their log
        // files apart.
        const std::filesystem::path sub = folder / std::to_string(c.flags);
        std::filesystem::create_directories(sub);
        logger.SetLogFolder(sub.string());
        RecordingListener listener;
        logger.AddListener(&listener);
        logger.SetOutputFlags(c.flags, 0);
        logger.DebugTagged(7, 2, "d\n");
        logger.Info("i\n");
        EXPECT_EQ(ReadFile(logger.GetLogFileName()), c.file);
        EXPECT_EQ(listener.lines.size(), c.heard);
        logger.RemoveListener(&listener);
    }
}

} // namespace
