/*
 * Collects files in memory and lays them out as one archive. AddFile normalises the name and keeps
 * the data in m_Files, deflated where that saves space; AddFolder walks a disk folder and feeds
 * AddFile. Build turns m_Files into header, directory and data blocks without changing it, so it
 * can run repeatedly, and Write stores Build's bytes on disk.
 */
#include "core/ResourceArchiveWriter.h"

#include "core/File.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/ResourceArchive.h"

#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Shifting an unsigned copy gives the same bytes on every host, negative values included: 260
// becomes 04 01 00 00.
void PutLe32(uint8_t* p, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

} // namespace

bool CResourceArchiveWriter::AddFile(const std::string& name, const std::vector<uint8_t>& data, int32_t time,
                                     bool compress)
{
    const std::string normal = NormaliseResourceName(name, true);
    // Checked after normalising, since that is the name stored. At most 254 bytes leave room for
    // the terminator in the 256-byte field, and a zero inside would end the name early for a
    // reader.
    if (normal.empty() || normal.size() > static_cast<size_t>(CResourceArchive::NAME_MAX_LENGTH) ||
        normal.find('\0') != std::string::npos || data.size() > INT32_MAX)
        return false;
    File f{normal, {}, static_cast<int32_t>(data.size()), 0, time};
    if (compress && !data.empty()) {
        // compressBound is the worst case, so the buffer cannot be too small; compress2 then sets
        // packedSize to the real length.
        uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
        std::vector<uint8_t> packed(packedSize);
        if (compress2(packed.data(), &packedSize, data.data(), static_cast<uLong>(data.size()), 9) == Z_OK &&
            packedSize < data.size()) {
            packed.resize(packedSize);
            f.stored = std::move(packed);
            f.flags = CResourceArchive::FLAG_COMPRESSED;
        }
    }
    // Also reached when compression failed or saved nothing: flags still 0 means the data goes in
    // raw.
    if (f.flags == 0)
        f.stored = data;
    m_Files.push_back(std::move(f));
    return true;
}

bool CResourceArchiveWriter::Build(std::vector<uint8_t>& out) const
{
    // Two files put the first block at 260 + 2 * 276 = 812; if it holds 100 bytes, the second
    // starts at 912. Summing in 64 bits lets the limit check see the true total, so the offsets
    // below fit 32 bits.
    const int64_t directoryEnd =
        CResourceArchive::HEADER_SIZE + static_cast<int64_t>(m_Files.size()) * CResourceArchive::ENTRY_SIZE;
    int64_t total = directoryEnd;
    for (const File& f : m_Files)
        total += static_cast<int64_t>(f.stored.size());
    if (total > INT32_MAX)
        return false;
    // The zero fill supplies the terminators of header text and names, which are copied without
    // them.
    out.assign(static_cast<size_t>(total), 0);
    memcpy(out.data(), CResourceArchive::HEADER_TEXT, strlen(CResourceArchive::HEADER_TEXT));
    PutLe32(out.data() + CResourceArchive::NAME_SIZE, static_cast<int32_t>(m_Files.size()));
    int64_t offset = directoryEnd;
    for (size_t i = 0; i < m_Files.size(); ++i) {
        const File& f = m_Files[i];
        uint8_t* e = out.data() + CResourceArchive::HEADER_SIZE + i * CResourceArchive::ENTRY_SIZE;
        memcpy(e, f.name.data(), f.name.size());
        PutLe32(e + 256, static_cast<int32_t>(offset));
        PutLe32(e + 260, static_cast<int32_t>(f.stored.size()));
        PutLe32(e + 264, f.unpackedSize);
        PutLe32(e + 268, f.flags);
        PutLe32(e + 272, f.time);
        if (!f.stored.empty())
            memcpy(out.data() + offset, f.stored.data(), f.stored.size());
        offset += static_cast<int64_t>(f.stored.size());
    }
    return true;
}

bool CResourceArchiveWriter::Write(const std::string& path) const
{
    std::vector<uint8_t> bytes;
    // Built before the file is opened, so an oversized archive leaves an existing file untouched.
    if (!Build(bytes)) {
        Logger().Error("Ressourcenarchiv %s: mehr als 2 GB, nicht geschrieben\n", path.c_str());
        return false;
    }
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite)) {
        Logger().Error("Ressourcenarchiv %s l\xE4sst sich nicht anlegen\n", path.c_str());
        return false;
    }
    if (!file.Write(bytes.data(), static_cast<uint32_t>(bytes.size())) || !file.Close()) {
        file.Abort();
        Logger().Error("Ressourcenarchiv %s: Schreiben fehlgeschlagen\n", path.c_str());
        return false;
    }
    return true;
}

bool CResourceArchiveWriter::AddFolder(const std::string& fsFolder, bool compress)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::path(fsFolder), ec)) {
        Logger().Error("Ordner %s nicht gefunden\n", fsFolder.c_str());
        return false;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(fs::path(fsFolder), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    // Nothing has been added yet, so a failed walk leaves m_Files as it was.
    if (ec) {
        Logger().Error("Ordner %s nicht vollst\xE4ndig lesbar\n", fsFolder.c_str());
        return false;
    }
    // A fixed order makes the same folder always give the same archive.
    std::sort(files.begin(), files.end());
    bool ok = true;
    for (const fs::path& path : files) {
        const std::string relative = path.lexically_relative(fs::path(fsFolder)).generic_string();
        std::string name;
        if (!GameNameFromFs(relative, name)) {
            Logger().Error("Datei %s: Name im Spiel nicht darstellbar, \xFC" "bergangen\n", relative.c_str());
            ok = false;
            continue;
        }
        struct stat st;
        std::ifstream in(path, std::ios::binary);
        if (!in || stat(path.c_str(), &st) != 0) {
            Logger().Error("Datei %s nicht lesbar, \xFC" "bergangen\n", relative.c_str());
            ok = false;
            continue;
        }
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A refused file only turns the result false; the loop goes on with the others.
        if (in.bad() || !AddFile(name, data, static_cast<int32_t>(st.st_mtime), compress)) {
            Logger().Error("Datei %s passt nicht ins Archiv, \xFC" "bergangen\n", relative.c_str());
            ok = false;
        }
    }
    return ok;
}
