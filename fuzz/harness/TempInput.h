#pragma once
// Readers that take only a path get the fuzz input through a file of this process's own,
// rewritten for every input. It lies in the working folder because the game's file access takes
// every name as one below the data root (a leading '/' is dropped), and it goes at exit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

inline std::vector<std::string>& TempInputFiles()
{
    static std::vector<std::string> files;
    return files;
}

inline std::string TempInputPath(const std::string& name)
{
    if (TempInputFiles().empty())
        std::atexit([] {
            std::error_code error;
            for (const std::string& file : TempInputFiles()) {
                std::filesystem::remove(file, error);
                std::filesystem::remove(file + ".bad", error);
            }
        });
    const std::string path = "korvanth_fuzz_" + std::to_string(getpid()) + "_" + name;
    TempInputFiles().push_back(path);
    return path;
}

inline const std::string& WriteTempInput(const std::string& path, const uint8_t* data, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}
