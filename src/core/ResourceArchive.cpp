/*
 * Serves resources by name from numbered archive files and from loose files on disk. Mount reads
 * the directories through ReadDirectory and keeps one current record per name in a map of indices
 * into the record list. Lookups bring a name into its normalised form, weigh a loose file against
 * the record and then hand out either the file or the entry's bytes. Entry data is not cached:
 * Open opens the archive again for each request, and ReadEntryData reads and, if needed, unpacks
 * the block. Mount must have run before archive entries can be found.
 */
#include "core/ResourceArchive.h"

#include "core/BinaryReader.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Deflate never packs better than about 1032:1; a larger claim is a damaged entry and
// would only make us allocate memory for nothing.
constexpr int64_t MAX_INFLATE_RATIO = 1032;

// A short read counts as failure, so a truncated file is never taken for a complete block.
bool ReadExactly(CFile& file, void* buffer, uint32_t count)
{
    return file.Read(buffer, count) == count;
}

// A ".." segment would lead a loose-file lookup out of the data folder.
bool HasParentSegment(const std::string& name)
{
    // Compares whole segments between separators of either kind: "a/../b" is caught at its second
    // segment, while "a..b" passes.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return true;
        start = end + 1;
    }
    return false;
}

// Returns null when memory runs out instead of throwing, and callers must test for it. Size 0
// still gets one byte, so an empty entry has a valid pointer and is not mistaken for a failure.
std::unique_ptr<uint8_t[]> Allocate(int32_t size)
{
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
}

} // namespace

// The instance is built on the first call; the language makes that first construction thread-safe.
CResourceArchive& ResourceArchive()
{
    static CResourceArchive instance;
    return instance;
}

// A fault in the header or in the directory as a whole ends the read with an error code. A fault
// in a single entry is logged and costs only that entry, so entries may hold fewer items than the
// header's count.
int CResourceArchive::ReadDirectory(CFile& file, const std::string& archiveName,
                                    std::vector<ResourceArchiveEntry>& entries)
{
    entries.clear();
    const int64_t length = file.GetLength();
    uint8_t header[HEADER_SIZE];
    if (file.Seek(0, CFile::begin) != 0 || !ReadExactly(file, header, HEADER_SIZE)) {
        Logger().Error("Ressourcenarchiv %s: Kopf unvollst\xE4ndig (%lld Bytes)\n", archiveName.c_str(),
                       static_cast<long long>(length));
        return DIRECTORY_DAMAGED;
    }
    // The terminator is checked first because strcmp would otherwise run past the text field when
    // the file is not an archive.
    const void* terminator = memchr(header, 0, NAME_SIZE);
    if (!terminator || strcmp(reinterpret_cast<const char*>(header), HEADER_TEXT) != 0) {
        Logger().Error("Ressourcenarchiv %s: falsche Kennung, erwartet \"%s\"\n", archiveName.c_str(), HEADER_TEXT);
        return DIRECTORY_WRONG_HEADER;
    }
    const int32_t count = CBinaryReader(header + NAME_SIZE, HEADER_SIZE - NAME_SIZE).Int32();
    // The count is checked against the file length before the directory is allocated, so a damaged
    // count cannot ask for a huge buffer. The product is formed in 64 bits because it could
    // overflow 32.
    if (count < 0 || HEADER_SIZE + static_cast<int64_t>(count) * ENTRY_SIZE > length) {
        Logger().Error("Ressourcenarchiv %s: Verzeichnis mit %d Eintr\xE4gen passt nicht in %lld Bytes\n",
                       archiveName.c_str(), count, static_cast<long long>(length));
        return DIRECTORY_DAMAGED;
    }
    std::vector<uint8_t> directory(static_cast<size_t>(count) * ENTRY_SIZE);
    // An archive with no entries is valid and skips the read. Otherwise reading goes on right
    // behind the header, where the file position still stands.
    if (!directory.empty() && !ReadExactly(file, directory.data(), static_cast<uint32_t>(directory.size()))) {
        Logger().Error("Ressourcenarchiv %s: Verzeichnis nicht lesbar\n", archiveName.c_str());
        return DIRECTORY_DAMAGED;
    }
    entries.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = directory.data() + static_cast<size_t>(i) * ENTRY_SIZE;
        const void* end = memchr(p, 0, NAME_SIZE);
        if (!end) {
            Logger().Error("Ressourcenarchiv %s: Eintrag %d ohne Namensende, \xFC" "bergangen\n", archiveName.c_str(), i);
            continue;
        }
        ResourceArchiveEntry e;
        e.name.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
        // The reader advances with each call, so the order of these five reads is the layout of
        // the entry on disk.
        CBinaryReader fields(p + NAME_SIZE, ENTRY_SIZE - NAME_SIZE);
        e.offset = fields.Int32();
        e.storedSize = fields.Int32();
        e.unpackedSize = fields.Int32();
        e.flags = fields.Int32();
        e.time = fields.Int32();
        const bool compressed = (e.flags & FLAG_COMPRESSED) != 0;
        const char* fault = nullptr;
        // The first fault that applies is the one reported. Offset and stored size are added in 64
        // bits, since two large positive values could wrap and seem to fit. The ratio test leaves
        // 64 bytes of slack for tiny entries: 10 stored bytes may claim up to 10 * 1032 + 64 =
        // 10384.
        if (e.name.empty() || e.name.size() > static_cast<size_t>(NAME_MAX_LENGTH))
            fault = "Name leer oder zu lang";
        else if (e.offset < 0 || e.storedSize < 0 || e.unpackedSize < 0 ||
                 static_cast<int64_t>(e.offset) + e.storedSize > length)
            fault = "Daten liegen au\xDF" "erhalb der Datei";
        else if (!compressed && e.unpackedSize != e.storedSize)
            fault = "Gr\xF6\xDF" "en eines ungepackten Eintrags verschieden";
        else if (compressed && e.unpackedSize > static_cast<int64_t>(e.storedSize) * MAX_INFLATE_RATIO + 64)
            fault = "entpackte Gr\xF6\xDF" "e unm\xF6glich";
        if (fault) {
            Logger().Error("Ressourcenarchiv %s: Eintrag %d \"%s\": %s, \xFC" "bergangen\n", archiveName.c_str(), i,
                           e.name.c_str(), fault);
            continue;
        }
        entries.push_back(std::move(e));
    }
    return DIRECTORY_OK;
}

// Reads one entry's block and unpacks it if it is flagged as compressed. The outputs are emptied
// first and filled only on success, so a failed call leaves null and 0. On success the caller owns
// the buffer.
bool CResourceArchive::ReadEntryData(CFile& file, const std::string& archiveName, const ResourceArchiveEntry& entry,
                                     std::unique_ptr<uint8_t[]>& data, int32_t& size)
{
    data.reset();
    size = 0;
    if (entry.offset < 0 || entry.storedSize < 0 || entry.unpackedSize < 0)
        return false;
    std::unique_ptr<uint8_t[]> block = Allocate(entry.storedSize);
    if (!block) {
        Logger().Error("Ressourcenarchiv %s: kein Speicher f\xFCr \"%s\"\n", archiveName.c_str(), entry.name.c_str());
        return false;
    }
    if (file.Seek(entry.offset, CFile::begin) != entry.offset ||
        !ReadExactly(file, block.get(), static_cast<uint32_t>(entry.storedSize))) {
        Logger().Error("Ressourcenarchiv %s: \"%s\" nicht vollst\xE4ndig lesbar\n", archiveName.c_str(),
                       entry.name.c_str());
        return false;
    }
    // For plain entries ReadDirectory has made sure that both sizes are equal, so unpackedSize is
    // also the number of bytes just read.
    if (!(entry.flags & FLAG_COMPRESSED)) {
        data = std::move(block);
        size = entry.unpackedSize;
        return true;
    }
    int32_t unpacked = entry.unpackedSize;
    if (!Decompress(block, entry.storedSize, unpacked)) {
        Logger().Error("Ressourcenarchiv %s: \"%s\" l\xE4sst sich nicht auf %d Bytes entpacken\n", archiveName.c_str(),
                       entry.name.c_str(), entry.unpackedSize);
        return false;
    }
    data = std::move(block);
    size = unpacked;
    return true;
}

// Replaces the packed block by its unpacked form. The packed buffer is taken over at once, so
// block is null after any failure and the input is gone. On entry, size is the exact unpacked
// length expected.
bool CResourceArchive::Decompress(std::unique_ptr<uint8_t[]>& block, int32_t storedSize, int32_t& size)
{
    std::unique_ptr<uint8_t[]> stored = std::move(block);
    if (!stored || storedSize < 0 || size < 0)
        return false;
    std::unique_ptr<uint8_t[]> out = Allocate(size);
    if (!out)
        return false;
    // uncompress takes the capacity of the output in this variable and leaves the number of bytes
    // written in it.
    uLongf produced = static_cast<uLongf>(size);
    const int rc = uncompress(out.get(), &produced, stored.get(), static_cast<uLong>(storedSize));
    // Less than promised is as wrong as an error: the reader would take the gap for data.
    if (rc != Z_OK || produced != static_cast<uLongf>(size))
        return false;
    block = std::move(out);
    size = static_cast<int32_t>(produced);
    return true;
}

// Rebuilds the index from scratch, so record pointers from an earlier FindRecord become invalid.
// It works in two passes: first it reads the directories, then it merges them. A wrong header in
// the first pass therefore returns with the map still empty.
int CResourceArchive::Mount(const std::string& prefix)
{
    m_Map.clear();
    m_Records.clear();
    m_ArchiveCount = 0;
    m_TotalCount = 0;

    std::vector<std::pair<std::string, std::vector<ResourceArchiveEntry>>> archives;
    // Numbering starts at 0 and must have no gaps: with prefix "data", a missing data1.qma ends
    // the search even if data2.qma exists.
    for (int n = 0;; ++n) {
        const std::string name = prefix + std::to_string(n) + ".qma";
        const std::string path = DiskPath(name);
        CFile file;
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
            break;
        std::vector<ResourceArchiveEntry> entries;
        const int rc = ReadDirectory(file, path, entries);
        if (rc == DIRECTORY_WRONG_HEADER) {
            m_ArchiveCount = 0;
            m_TotalCount = 0;
            return MOUNT_WRONG_HEADER;
        }
        if (rc != DIRECTORY_OK)
            continue; // logged; the other archives still serve
        m_TotalCount += static_cast<int>(entries.size());
        ++m_ArchiveCount;
        archives.emplace_back(path, std::move(entries));
    }
    if (archives.empty())
        return MOUNT_NO_ARCHIVE;

    m_Records.reserve(static_cast<size_t>(m_TotalCount));
    for (auto& [path, entries] : archives) {
        for (ResourceArchiveEntry& e : entries) {
            const auto found = m_Map.find(e.name);
            // The newer entry wins, and on equal times the one read first stays. With time 100 in
            // archive 0, an entry of time 100 in archive 1 is skipped, but one of time 101 takes
            // over.
            if (found != m_Map.end() && m_Records[found->second].entry.time >= e.time)
                continue;
            m_Records.push_back({path, e});
            // An outdated record stays in the list and only the map moves on to the new index, so
            // the other indices remain right. Names are used as stored here, so lookups find only
            // those already in normalised form.
            m_Map[e.name] = m_Records.size() - 1;
        }
    }
    return MOUNT_OK;
}

// The name must already be normalised. The pointer leads into the record list and holds until the
// next Mount.
const ResourceArchiveRecord* CResourceArchive::FindRecord(const std::string& normalisedName) const
{
    const auto found = m_Map.find(normalisedName);
    return found == m_Map.end() ? nullptr : &m_Records[found->second];
}

std::vector<std::string> CResourceArchive::GetNames() const
{
    std::vector<std::string> names;
    names.reserve(m_Map.size());
    for (const auto& [name, index] : m_Map)
        names.push_back(name);
    // Sorting makes the result independent of the map's own order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string CResourceArchive::DiskPath(const std::string& name) const
{
    if (m_Folder.empty())
        return name;
    return m_Folder + "/" + name;
}

bool CResourceArchive::LooseFileTime(const std::string& name, int64_t& time) const
{
    // Names come from data files: none may reach outside the data folder, and "//x" keeps
    // one "/" after normalising.
    if (name.empty() || name[0] == '/' || HasParentSegment(name))
        return false;
    const std::string fsPath = FsNameFromGame(DiskPath(name));
    struct stat st;
    // Directories and unreadable files count as absent, so callers fall back to the archives. The
    // time is written only on success.
    if (stat(fsPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(fsPath.c_str(), R_OK) != 0)
        return false;
    time = static_cast<int64_t>(st.st_mtime);
    return true;
}

// A loose file comes back in file, an archive entry in data and size, so a caller has to look at
// which of them was filled. The lock is held to the end, which makes calls run one after another.
bool CResourceArchive::Open(const std::string& path, std::unique_ptr<CFile>& file, std::unique_ptr<uint8_t[]>& data,
                            int32_t& size, uint32_t openFlags)
{
    if (path.empty())
        return false;
    std::lock_guard<std::mutex> lock(m_OpenLock);
    data.reset();
    size = 0;
    const std::string name = NormaliseResourceName(path, true);
    const ResourceArchiveRecord* record = FindRecord(name);

    int64_t looseTime;
    // The loose file must be strictly newer than the record: with record time 100, a file of time
    // 100 loses and one of 101 wins. A name without a record needs no comparison. If opening the
    // loose file fails, the record is still tried.
    if (LooseFileTime(name, looseTime) && (!record || record->entry.time < looseTime)) {
        auto loose = std::make_unique<CFile>();
        if (loose->Open(DiskPath(name), openFlags | CFile::shareDenyNone)) {
            file = std::move(loose);
            return true;
        }
    }
    if (!record)
        return false;
    CFile archive;
    if (!archive.Open(record->archivePath, CFile::modeRead | CFile::shareDenyNone)) {
        Logger().Error("Ressourcenarchiv %s l\xE4sst sich nicht mehr \xF6" "ffnen\n", record->archivePath.c_str());
        return false;
    }
    return ReadEntryData(archive, record->archivePath, record->entry, data, size);
}

// Tries the path as given, then its normalised form on disk, then the index. No file is opened, so
// a true result does not promise that a later Open succeeds.
bool CResourceArchive::Exists(const std::string& path) const
{
    int64_t time;
    if (LooseFileTime(path, time))
        return true;
    const std::string name = NormaliseResourceName(path, false);
    // Loose data is stored under normalised names, which a case-sensitive disk needs.
    if (LooseFileTime(name, time))
        return true;
    return FindRecord(name) != nullptr;
}

// Tells where the bytes of a resource lie without reading them: a file on disk, an offset and a
// length. Unlike Open it compares no times, so a loose file comes before the archive record
// whatever its age.
bool CResourceArchive::Locate(const std::string& path, std::string& containerPath, int32_t& offset,
                              int32_t& size) const
{
    if (path.empty())
        return false;
    const std::string name = NormaliseResourceName(path, false);
    for (const std::string* candidate : {&path, &name}) {
        int64_t time;
        if (!LooseFileTime(*candidate, time))
            continue;
        struct stat st;
        const std::string disk = DiskPath(*candidate);
        // The size is returned in 32 bits, so a larger loose file is passed over and the search
        // goes on.
        if (stat(FsNameFromGame(disk).c_str(), &st) != 0 || st.st_size > INT32_MAX)
            continue;
        containerPath = disk;
        offset = 0;
        size = static_cast<int32_t>(st.st_size);
        return true;
    }
    const ResourceArchiveRecord* record = FindRecord(name);
    if (!record)
        return false;
    containerPath = record->archivePath;
    offset = record->entry.offset;
    // This is the length inside the archive; for a compressed entry the range holds the packed
    // bytes.
    size = record->entry.storedSize;
    return true;
}
