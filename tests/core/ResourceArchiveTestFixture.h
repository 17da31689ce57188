#pragma once
// Shared by the file tests: a scratch folder per test, a log capture, small file helpers.
#include "core/ResourceArchive.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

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

// A scratch folder that the global archive serves from.
class ArchiveFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ResourceArchive().SetFolder(folder.string()); }
    void TearDown() override
    {
        // Leave the global instance as a fresh start would find it.
        ResourceArchive().SetFolder("");
        ResourceArchive().Mount("korvanth-test-none");
    }
    std::filesystem::path Path(const std::string& name) const { return folder / name; }

    ScratchFolder scratch{"files"};
    const std::filesystem::path folder = scratch.Absolute();
};

} // namespace filetest
