// "ZZZZ" streams from outside (savegames, dumps): reading must stop at damage, never deliver
// more than the header promises, and report every stream whose size does not match.
// Inputs starting with '!' are written through the stream instead and must read back intact.
#include "core/CompressedFile.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string& ScratchPath()
{
    // tmpfs when there is one: the stream's files are synced on close.
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm/korvanth_fuzz_stream_" : "/tmp/korvanth_fuzz_stream_") +
        std::to_string(getpid());
    return path;
}

std::string ReadBack(bool& failed, uint32_t& headerLength, bool& compressed)
{
    CCompressedFile file;
    if (!file.Open(ScratchPath(), 0))
        abort();
    std::string out;
    char buffer[70000];
    uint32_t n;
    while ((n = file.Read(buffer, sizeof buffer)) > 0)
        out.append(buffer, n);
    failed = file.Failed();
    headerLength = file.GetDataLength();
    compressed = file.IsCompressed();
    if (file.Close() == failed)
        abort();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return 0;
    bool failed;
    uint32_t length;
    bool compressed;
    if (size > 0 && data[0] == '!') {
        {
            CCompressedFile file;
            if (!file.Open(ScratchPath(), CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
                abort();
            // Pieces of varying size, as the text archive writes them.
            size_t at = 1;
            while (at < size) {
                const size_t piece = std::min<size_t>(size - at, 1 + data[at] % 64);
                if (!file.Write(data + at, static_cast<uint32_t>(piece)))
                    abort();
                at += piece;
            }
            if (!file.Close())
                abort();
        }
        const std::string out = ReadBack(failed, length, compressed);
        if (failed || !compressed || out.size() != size - 1 || memcmp(out.data(), data + 1, size - 1) != 0)
            abort();
        return 0;
    }
    FILE* f = fopen(ScratchPath().c_str(), "wb");
    if (!f)
        abort();
    if (size > 0)
        fwrite(data, 1, size, f);
    fclose(f);
    const std::string out = ReadBack(failed, length, compressed);
    if (!compressed && (failed || out.size() != size || memcmp(out.data(), data, size) != 0))
        abort();
    if (compressed && (out.size() > length || (!failed && out.size() != length)))
        abort();
    return 0;
}
