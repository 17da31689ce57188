// qmapack: builds, lists, checks and unpacks resource archives (kvtN.qma).
//
//   qmapack pack <folder> <archive> [--store]   every file below folder, compressed unless --store
//   qmapack list <archive>                      the directory: name, sizes, flags, time
//   qmapack check <archive> <folder>            reads every entry back as the game does and
//                                               compares it with the folder's file
//   qmapack extract <archive> <folder>          writes every entry below folder
#include "core/File.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/ResourceArchive.h"
#include "core/ResourceArchiveWriter.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct StderrListener : CLogListener {
    // The program's text is Windows-1252; the terminal reads UTF-8.
    void OnLogMessage(const char* text, int, int, int) override { fputs(CLogger::ToUtf8(text).c_str(), stderr); }
};

// Status 2 marks a wrong call, apart from the 1 that the commands return when their work fails.
int Usage()
{
    fputs("usage: qmapack pack <folder> <archive> [--store]\n"
          "       qmapack list <archive>\n"
          "       qmapack check <archive> <folder>\n"
          "       qmapack extract <archive> <folder>\n",
          stderr);
    return 2;
}

// The archive's sound entries; false (logged by the reader) when the archive is not sound.
bool ReadArchive(const std::string& path, CFile& file, std::vector<ResourceArchiveEntry>& entries)
{
    // The file belongs to the caller and stays open after the directory is read, because the
    // entries' data is read through it later.
    if (!file.Open(path, CFile::modeRead)) {
        fprintf(stderr, "qmapack: %s lässt sich nicht öffnen\n", path.c_str());
        return false;
    }
    return CResourceArchive::ReadDirectory(file, path, entries) == CResourceArchive::DIRECTORY_OK;
}

// Entry names come from the archive: only plain relative paths may reach the disk.
bool IsSafeRelativeName(const std::string& name)
{
    // A leading slash would make the path absolute. Backslashes are refused outright, so splitting
    // at '/' below sees every separator.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    // The <= lets a trailing slash count: "a/" gives "a" and then an empty part at start 2, which
    // is refused. For "a/b" start ends at 4, past the size of 3.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        // The cast matters where char is signed: an umlaut such as 0xE4 would be -28 there, below
        // 0x20, and its name would be refused.
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == ':')
                return false;
        start = end + 1;
    }
    return true;
}

// An incomplete folder still gives an archive, but the exit status is 1 so that a calling script
// notices.
int Pack(const std::string& folder, const std::string& archive, bool compress)
{
    CResourceArchiveWriter writer;
    const bool complete = writer.AddFolder(folder, compress);
    std::string gameName;
    // The writer takes the archive's path in the game's form of names, while the message keeps the
    // path as typed.
    GameNameFromFs(archive, gameName);
    if (!writer.Write(gameName))
        return 1;
    printf("%zu Dateien nach %s gepackt\n", writer.GetCount(), archive.c_str());
    return complete ? 0 : 1;
}

int List(const std::string& archive)
{
    CFile file;
    std::vector<ResourceArchiveEntry> entries;
    if (!ReadArchive(archive, file, entries))
        return 1;
    for (const ResourceArchiveEntry& e : entries)
        printf("%10d %10d %10d %d %11d %s\n", e.offset, e.storedSize, e.unpackedSize, e.flags, e.time,
               FsNameFromGame(e.name).c_str());
    return 0;
}

// Goes by the archive's entries, so the printed total counts entries and not the folder's files. A
// deviation doesn't end the run; all of them are reported.
int Check(const std::string& archive, const std::string& folder)
{
    CFile file;
    std::vector<ResourceArchiveEntry> entries;
    if (!ReadArchive(archive, file, entries))
        return 1;
    int bad = 0;
    for (const ResourceArchiveEntry& e : entries) {
        std::unique_ptr<uint8_t[]> data;
        int32_t size = 0;
        const std::filesystem::path disk = std::filesystem::path(folder) / FsNameFromGame(e.name);
        std::ifstream in(disk, std::ios::binary);
        std::vector<char> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The order matters: size is compared only once the read has succeeded. A file that can't
        // be opened leaves expected empty and would equal an empty entry, hence the test of the
        // stream. memcmp is kept from empty data, where the pointers may be null.
        if (!CResourceArchive::ReadEntryData(file, archive, e, data, size) || !in ||
            static_cast<size_t>(size) != expected.size() ||
            (size > 0 && memcmp(data.get(), expected.data(), expected.size()) != 0)) {
            fprintf(stderr, "qmapack: %s weicht ab\n", FsNameFromGame(e.name).c_str());
            ++bad;
        }
    }
    printf("%zu Einträge geprüft, %d abweichend\n", entries.size(), bad);
    return bad == 0 ? 0 : 1;
}

// Makes the folders of a relative entry name below root, refusing links and non-folders on
// the way: an extracted entry must land below root, whatever the target folder holds.
bool PrepareFolders(const std::filesystem::path& root, const std::string& fsName)
{
    // Walks down one level at a time; for "a/b/c.txt" it handles root/a and root/a/b and stops
    // before the file name.
    std::filesystem::path at = root;
    const std::filesystem::path relative(fsName);
    for (auto part = relative.begin(); part != relative.end(); ++part) {
        if (std::next(part) == relative.end())
            break;
        at /= *part;
        struct stat st;
        // lstat looks at the link itself, where stat would follow it and report a linked folder as
        // a folder. When it fails the level is taken as missing and mkdir decides.
        if (lstat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) {
                fprintf(stderr, "qmapack: %s ist kein Ordner (oder ein Link), %s übergangen\n", at.c_str(),
                        fsName.c_str());
                return false;
            }
        } else if (mkdir(at.c_str(), 0777) != 0) {
            fprintf(stderr, "qmapack: Ordner %s nicht anlegbar\n", at.c_str());
            return false;
        }
    }
    return true;
}

// A failed entry is counted and passed over, so the others still come out; the exit status is 1 if
// there was at least one.
int Extract(const std::string& archive, const std::string& folder)
{
    CFile file;
    std::vector<ResourceArchiveEntry> entries;
    if (!ReadArchive(archive, file, entries))
        return 1;
    std::string gameFolder;
    // The target is needed in two forms: the game's for CFile, the file system's for the checks
    // and the time stamp.
    GameNameFromFs(folder, gameFolder);
    std::error_code ec;
    // The error code isn't looked at here; if the folder can't be made, the entries fail one by
    // one below.
    std::filesystem::create_directories(folder, ec);
    int bad = 0;
    for (const ResourceArchiveEntry& e : entries) {
        if (!IsSafeRelativeName(e.name)) {
            fprintf(stderr, "qmapack: unsicherer Name %s übergangen\n", FsNameFromGame(e.name).c_str());
            ++bad;
            continue;
        }
        std::unique_ptr<uint8_t[]> data;
        int32_t size = 0;
        // Read before any folder is made, so an unreadable entry leaves no empty folders behind.
        if (!CResourceArchive::ReadEntryData(file, archive, e, data, size)) {
            ++bad;
            continue;
        }
        const std::string fsName = FsNameFromGame(e.name);
        const std::filesystem::path target = std::filesystem::path(folder) / fsName;
        if (!PrepareFolders(folder, fsName)) {
            ++bad;
            continue;
        }
        struct stat st;
        // Nothing there yet, or a regular file that will be replaced, is fine; a link, folder or
        // device is left alone.
        if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            fprintf(stderr, "qmapack: %s ist keine Datei (oder ein Link), übergangen\n", target.c_str());
            ++bad;
            continue;
        }
        // Written like the game writes: a fresh temporary file, swapped in when complete.
        CFile out;
        // Close is part of the condition, since an entry counts as written only when closing
        // succeeds too.
        if (!out.Open(gameFolder + "/" + e.name, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary) ||
            !out.Write(data.get(), static_cast<uint32_t>(size)) || !out.Close()) {
            fprintf(stderr, "qmapack: %s nicht schreibbar\n", target.c_str());
            ++bad;
            continue;
        }
        // Set after Close, as writing would renew the time. Access and modification time both get
        // the entry's whole seconds; a failure here doesn't make the entry bad.
        const struct timespec times[2] = {{e.time, 0}, {e.time, 0}};
        utimensat(AT_FDCWD, target.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    return bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    StderrListener listener;
    // The listener is a local of main, and the commands all run before main returns, so it
    // outlives their messages.
    Logger().AddListener(&listener);
    Logger().SetOutputFlags(LOGOUT_LISTENERS, ~0u);
    // Every command needs at least one argument, and argv[1] is read just below.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    // Without --store argc is 4, which passes true for compress; with it argc is 5 and the files
    // are stored as they are. Another fifth argument falls through to the usage text.
    if (command == "pack" && (argc == 4 || (argc == 5 && strcmp(argv[4], "--store") == 0)))
        return Pack(argv[2], argv[3], argc == 4);
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "check" && argc == 4)
        return Check(argv[2], argv[3]);
    if (command == "extract" && argc == 4)
        return Extract(argv[2], argv[3]);
    return Usage();
}
