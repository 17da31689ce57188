// Archive directories and entries from outside: the reader must refuse what is damaged and
// never read outside the file or hand out a block of another size than it claims.
#include "core/MemFile.h"
#include "core/ResourceArchive.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    CMemFile file(data, static_cast<uint32_t>(size));
    std::vector<ResourceArchiveEntry> entries;
    if (CResourceArchive::ReadDirectory(file, "fuzz.qma", entries) != CResourceArchive::DIRECTORY_OK)
        return 0;
    for (const ResourceArchiveEntry& e : entries) {
        if (e.offset < 0 || static_cast<int64_t>(e.offset) + e.storedSize > static_cast<int64_t>(size))
            abort();
        std::unique_ptr<uint8_t[]> block;
        int32_t blockSize = -1;
        if (CResourceArchive::ReadEntryData(file, "fuzz.qma", e, block, blockSize)) {
            if (!block || blockSize != e.unpackedSize)
                abort();
            // Touch every byte handed out: the sanitizers check the block really is that large.
            volatile uint8_t sum = 0;
            for (int32_t i = 0; i < blockSize; ++i)
                sum = static_cast<uint8_t>(sum + block[i]);
        } else if (block) {
            abort();
        }
    }
    return 0;
}
