#pragma once
// The numbered resource archives (prefix, number, ".qma") and the loose files beside them.
// Mount merges every archive's directory into one name table; Open serves a request from
// the newest source: an archive entry (read into memory, inflated when stored compressed)
// or a loose file on disk that is newer than the entry or has none.
//
// Layout, all integers 32-bit little-endian signed:
//   header  260 bytes: text "Resource File V1.1" zero-terminated in 256 bytes, entry count
//   entry   276 bytes each, right after the header: name (zero-terminated in 256 bytes,
//           normal form), offset, stored size, unpacked size, flags (bit 0: zlib stream),
//           time (seconds since 1970 UTC)
//   data blocks anywhere at their offsets.
// Entry names are in normal form (see NormaliseResourceName) and compared exactly.
#include "core/File.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

struct ResourceArchiveEntry {
    std::string name;
    int32_t offset = 0;
    int32_t storedSize = 0;
    int32_t unpackedSize = 0;
    int32_t flags = 0;
    int32_t time = 0;
};

struct ResourceArchiveRecord {
    std::string archivePath;
    ResourceArchiveEntry entry;
};

class CResourceArchive {
public:
    static constexpr int32_t HEADER_SIZE = 260;
    static constexpr int32_t ENTRY_SIZE = 276;
    static constexpr int32_t NAME_SIZE = 256;
    static constexpr int32_t NAME_MAX_LENGTH = 254;
    static constexpr int32_t FLAG_COMPRESSED = 1;
    static constexpr const char* HEADER_TEXT = "Resource File V1.1";

    enum EMountResult { MOUNT_OK = 0, MOUNT_NO_ARCHIVE = -1, MOUNT_WRONG_HEADER = -2 };
    enum EDirectoryResult { DIRECTORY_OK = 0, DIRECTORY_WRONG_HEADER = -2, DIRECTORY_DAMAGED = -3 };

    CResourceArchive() = default;
    virtual ~CResourceArchive() = default;
    CResourceArchive(const CResourceArchive&) = delete;
    CResourceArchive& operator=(const CResourceArchive&) = delete;

    // Where archives and loose files are looked for; "" is the current folder.
    void SetFolder(const std::string& folder) { m_Folder = folder; }
    const std::string& GetFolder() const { return m_Folder; }

    // 0 when at least one archive was mounted, -1 without a sound archive 0.., -2 when an
    // archive's header text is wrong (the name table then stays empty). A damaged archive
    // is left out with a log line and the others are mounted.
    int Mount(const std::string& prefix);

    // Exactly one of file and data is set on success; both belong to the caller.
    bool Open(const std::string& path, std::unique_ptr<CFile>& file, std::unique_ptr<uint8_t[]>& data,
              int32_t& size, uint32_t openFlags);
    bool Exists(const std::string& path) const;
    // Where the bytes of a file lie, for readers that open the container themselves.
    bool Locate(const std::string& path, std::string& containerPath, int32_t& offset, int32_t& size) const;
    // Inflates block (storedSize bytes) to exactly size bytes. The stored block is freed in
    // every case; on failure block is none.
    static bool Decompress(std::unique_ptr<uint8_t[]>& block, int32_t storedSize, int32_t& size);

    // Reads and checks header and directory of one archive. Entries that cannot be sound
    // (no terminator, outside the file, sizes that do not fit) are left out with a log line;
    // a header or directory that does not fit the file makes the whole archive damaged.
    static int ReadDirectory(CFile& file, const std::string& archiveName, std::vector<ResourceArchiveEntry>& entries);
    // The entry's bytes, inflated when stored compressed. False (with a log line) on a short
    // read, an inflate error or an inflated size other than the entry's.
    static bool ReadEntryData(CFile& file, const std::string& archiveName, const ResourceArchiveEntry& entry,
                              std::unique_ptr<uint8_t[]>& data, int32_t& size);

    int GetArchiveCount() const { return m_ArchiveCount; }
    int GetTotalCount() const { return m_TotalCount; }
    // The served record of a normalised name, or none.
    const ResourceArchiveRecord* FindRecord(const std::string& normalisedName) const;
    // Every served name, for tools and tests.
    std::vector<std::string> GetNames() const;

private:
    std::string DiskPath(const std::string& name) const;
    // Modification time of a readable regular loose file; false when there is none.
    bool LooseFileTime(const std::string& name, int64_t& time) const;

    std::string m_Folder;
    int m_ArchiveCount = 0;
    int m_TotalCount = 0;
    std::vector<ResourceArchiveRecord> m_Records;
    std::unordered_map<std::string, size_t> m_Map;
    std::mutex m_OpenLock;
};

// The one instance, constructed statically.
CResourceArchive& ResourceArchive();
