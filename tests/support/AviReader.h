#pragma once
// An AVI file read back as a player would: the RIFF structure walked chunk by chunk with every
// size checked against the file, the headers' frame counts and sizes, and each frame found
// through the index. Tests use it beside ffprobe, and in its place where ffprobe is missing.
#include "support/FileBytes.h"
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct AviContents {
    // Empty when the file is well formed; else what is wrong.
    std::string fault;
    uint32_t riffSize = 0;
    uint32_t microSecPerFrame = 0, avihFlags = 0, totalFrames = 0, streams = 0, width = 0, height = 0;
    std::string streamType, handler;
    uint32_t scale = 0, rate = 0, length = 0;
    uint32_t bitCount = 0, compression = 0;
    std::string streamName;
    // Chunks in the movi list, in file order: id and the data (without padding).
    struct Chunk {
        std::string id;
        std::vector<uint8_t> data;
    };
    std::vector<Chunk> moviChunks;
    // The index: id, flags, and the data it points to (found through its offset).
    struct IndexEntry {
        std::string id;
        uint32_t flags = 0;
        std::vector<uint8_t> data;
    };
    std::vector<IndexEntry> index;
    bool Ok() const { return fault.empty(); }
};

namespace avi_reader {
inline uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}
inline std::string Id(const std::vector<uint8_t>& b, size_t at)
{
    return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}
}  // namespace avi_reader

inline AviContents ReadAvi(const std::filesystem::path& path)
{
    using namespace avi_reader;
    AviContents c;
    const std::vector<uint8_t> b = ReadWholeFileBytes(path);
    if (b.size() < 12 || Id(b, 0) != "RIFF" || Id(b, 8) != "AVI ")
        return c.fault = "no RIFF AVI header", c;
    c.riffSize = U32(b, 4);
    if (size_t(c.riffSize) + 8 != b.size())
        return c.fault = "RIFF size " + std::to_string(c.riffSize) + " for a file of " + std::to_string(b.size()), c;
    size_t moviWord = 0;
    bool sawHdrl = false, sawMovi = false, sawIdx = false;
    // Walks the chunks of [from, to); lists are entered.
    auto walk = [&](auto& self, size_t from, size_t to, const std::string& list) -> bool {
        for (size_t at = from; at < to;) {
            if (at + 8 > to)
                return c.fault = "chunk header past its list in " + list, false;
            const std::string id = Id(b, at);
            const uint32_t size = U32(b, at + 4);
            const size_t data = at + 8;
            if (data + size > to)
                return c.fault = "chunk " + id + " past its list " + list, false;
            if (id == "LIST") {
                if (size < 4)
                    return c.fault = "short LIST", false;
                const std::string type = Id(b, data);
                if (type == "hdrl")
                    sawHdrl = true;
                if (type == "movi") {
                    sawMovi = true;
                    moviWord = data;
                }
                if (!self(self, data + 4, data + size, type))
                    return false;
            } else if (id == "avih" && size >= 56) {
                c.microSecPerFrame = U32(b, data);
                c.avihFlags = U32(b, data + 12);
                c.totalFrames = U32(b, data + 16);
                c.streams = U32(b, data + 24);
                c.width = U32(b, data + 32);
                c.height = U32(b, data + 36);
            } else if (id == "strh" && size >= 56) {
                c.streamType = Id(b, data);
                c.handler = Id(b, data + 4);
                c.scale = U32(b, data + 20);
                c.rate = U32(b, data + 24);
                c.length = U32(b, data + 32);
            } else if (id == "strf" && size >= 40) {
                c.bitCount = U16(b, data + 14);
                c.compression = U32(b, data + 16);
            } else if (id == "strn") {
                c.streamName.assign(reinterpret_cast<const char*>(&b[data]), size);
                c.streamName = c.streamName.c_str();
            } else if (list == "movi") {
                c.moviChunks.push_back({id, std::vector<uint8_t>(b.begin() + long(data), b.begin() + long(data + size))});
            } else if (id == "idx1") {
                sawIdx = true;
                if (size % 16 != 0)
                    return c.fault = "idx1 size not a multiple of 16", false;
                for (size_t e = data; e < data + size; e += 16) {
                    AviContents::IndexEntry entry{Id(b, e), U32(b, e + 4), {}};
                    const size_t chunk = moviWord + U32(b, e + 8);
                    const uint32_t length = U32(b, e + 12);
                    if (!moviWord || chunk + 8 + length > b.size() || Id(b, chunk) != entry.id || U32(b, chunk + 4) != length)
                        return c.fault = "index entry points at no chunk of its id and size", false;
                    entry.data.assign(b.begin() + long(chunk + 8), b.begin() + long(chunk + 8 + length));
                    c.index.push_back(std::move(entry));
                }
            }
            at = data + size + (size & 1);
        }
        return true;
    };
    if (!walk(walk, 12, b.size(), "RIFF"))
        return c;
    if (!sawHdrl || !sawMovi || !sawIdx)
        c.fault = "hdrl, movi or idx1 missing";
    return c;
}
