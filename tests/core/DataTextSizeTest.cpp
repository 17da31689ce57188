// Text data files are held whole while they are read: one size limit for all of them, checked
// before anything is allocated, and a log line that names the file.
#include "core/DataLines.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DataTextSize, FilesPastTheLimitAreRefusedByName)
{
    ScratchFolder folder("data_text_size");
    struct Case {
        const char* name;
        std::uintmax_t size;
        bool read;
    };
    // Sparse files: their size costs no disk space.
    const Case cases[] = {
        {"small.ini", 6, true},
        {"limit.ini", static_cast<std::uintmax_t>(DATA_TEXT_MAX_FILE_SIZE), true},
        {"one_past.ini", static_cast<std::uintmax_t>(DATA_TEXT_MAX_FILE_SIZE) + 1, false},
        {"two_gigabytes.lvl", (std::uintmax_t{1} << 31) + 5, false},
        {"eight_gigabytes.prj", std::uintmax_t{8} << 30, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(folder.Write(c.name, "A 1\nB\n"));
        std::error_code error;
        std::filesystem::resize_file(folder.Absolute() / c.name, c.size, error);
        ASSERT_FALSE(error) << error.message();
        LogCapture log;
        CDataLines lines("");
        EXPECT_EQ(CDataLines::FromFile(folder.File(c.name), lines), c.read);
        std::string line;
        if (c.read) {
            EXPECT_TRUE(lines.Next(line));
            EXPECT_EQ(line, "A 1");
            EXPECT_EQ(log.Count(LOG_ERROR), 0u) << log.All();
        } else {
            EXPECT_FALSE(lines.Next(line));
            EXPECT_TRUE(log.Contains(std::string("\"") + folder.File(c.name) + "\" ist gr\xF6\xDF" "er als 67108864 Bytes"))
                << log.All();
        }
        std::filesystem::remove(folder.Absolute() / c.name);
    }
}
