// "ZZZZ" streams from outside (savegames, dumps): reading must stop at damage, never deliver
// more than the header promises, and report every stream whose size does not match.
// Inputs starting with '!' are written through the stream instead and must read back intact.
// Everything stays in memory: the stream runs over a memory file.
#include "core/CompressedFile.h"
#include "core/MemFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string ReadBack(CMemFile& carrier, bool& failed, uint32_t& headerLength, bool& compressed)
{
    CCompressedFile file;
    if (!file.OpenOn(carrier, 0, "fuzz"))
        abort();
    std::string out;
    static char buffer[70000];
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
        CMemFile packed;
        {
            CCompressedFile file;
            if (!file.OpenOn(packed, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite, "fuzz"))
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
        CMemFile view(packed.GetData(), static_cast<uint32_t>(packed.GetLength()));
        const std::string out = ReadBack(view, failed, length, compressed);
        if (failed || !compressed || out.size() != size - 1 || memcmp(out.data(), data + 1, size - 1) != 0)
            abort();
        return 0;
    }
    CMemFile view(data, static_cast<uint32_t>(size));
    const std::string out = ReadBack(view, failed, length, compressed);
    if (!compressed && (failed || out.size() != size || memcmp(out.data(), data, size) != 0))
        abort();
    if (compressed && (out.size() > length || (!failed && out.size() != length)))
        abort();
    return 0;
}
