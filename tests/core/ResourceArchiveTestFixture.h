#pragma once
// Shared by the file tests: a scratch folder per test, a log capture, small file helpers.
#include "core/Logger.h"
#include "core/ResourceArchive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace filetest {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline void WriteFileBytes(const std::filesystem::path& path, const Bytes& data)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline Bytes ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void SetModificationTime(const std::filesystem::path& path, int64_t seconds)
{
    struct utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(utime(path.c_str(), &times), 0);
}

// Collects the log lines written while it lives.
class LogCapture : public CLogListener {
public:
    LogCapture()
    {
        m_OldFlags = Logger().GetOutputFlags();
        Logger().SetOutputFlags(LOGOUT_LISTENERS, ~0u);
        Logger().AddListener(this);
    }
    ~LogCapture() override
    {
        Logger().RemoveListener(this);
        Logger().SetOutputFlags(m_OldFlags, ~0u);
    }
    void OnLogMessage(const char* text, int, int, int) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Lines.emplace_back(text);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines.size();
    }
    bool Contains(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (const std::string& line : m_Lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::string All()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::string all;
        for (const std::string& line : m_Lines)
            all += line;
        return all;
    }

private:
    std::mutex m_Lock;
    std::vector<std::string> m_Lines;
    uint32_t m_OldFlags = 0;
};

// A scratch folder that the global archive serves from.
class ArchiveFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("korvanth_files_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        ResourceArchive().SetFolder(folder.string());
    }
    void TearDown() override
    {
        // Leave the global instance as a fresh start would find it.
        ResourceArchive().SetFolder("");
        ResourceArchive().Mount("korvanth-test-none");
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path Path(const std::string& name) const { return folder / name; }

    std::filesystem::path folder;
};

} // namespace filetest
