#pragma once
// A whole file read at once: reading pictures and logs a byte at a time through stream
// iterators cost the tests more than the games they watched, in builds without optimisation.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Empty when the file cannot be read.
template <typename Bytes = std::string>
Bytes ReadWholeFile(const std::filesystem::path& path)
{
    Bytes bytes;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return bytes;
    const std::streamoff size = in.tellg();
    if (size <= 0)
        return bytes;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

inline std::vector<uint8_t> ReadWholeFileBytes(const std::filesystem::path& path)
{
    return ReadWholeFile<std::vector<uint8_t>>(path);
}
