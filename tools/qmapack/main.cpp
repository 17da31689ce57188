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

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct StderrListener : CLogListener {
    void OnLogMessage(const char* text, int, int, int) override { fputs(text, stderr); }
};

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
    if (!file.Open(path, CFile::modeRead)) {
        fprintf(stderr, "qmapack: %s lässt sich nicht öffnen\n", path.c_str());
        return false;
    }
    return CResourceArchive::ReadDirectory(file, path, entries) == CResourceArchive::DIRECTORY_OK;
}

// Entry names come from the archive: only plain relative paths may reach the disk.
bool IsSafeRelativeName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == ':')
                return false;
        start = end + 1;
    }
    return true;
}

int Pack(const std::string& folder, const std::string& archive, bool compress)
{
    CResourceArchiveWriter writer;
    const bool complete = writer.AddFolder(folder, compress);
    std::string gameName;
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

int Extract(const std::string& archive, const std::string& folder)
{
    CFile file;
    std::vector<ResourceArchiveEntry> entries;
    if (!ReadArchive(archive, file, entries))
        return 1;
    int bad = 0;
    for (const ResourceArchiveEntry& e : entries) {
        if (!IsSafeRelativeName(e.name)) {
            fprintf(stderr, "qmapack: unsicherer Name %s übergangen\n", FsNameFromGame(e.name).c_str());
            ++bad;
            continue;
        }
        std::unique_ptr<uint8_t[]> data;
        int32_t size = 0;
        if (!CResourceArchive::ReadEntryData(file, archive, e, data, size)) {
            ++bad;
            continue;
        }
        const std::filesystem::path target = std::filesystem::path(folder) / FsNameFromGame(e.name);
        std::error_code ec;
        std::filesystem::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.get()), size);
        out.close();
        if (!out) {
            fprintf(stderr, "qmapack: %s nicht schreibbar\n", target.c_str());
            ++bad;
            continue;
        }
        std::filesystem::last_write_time(
            target,
            std::filesystem::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(e.time)), ec);
    }
    return bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    StderrListener listener;
    Logger().AddListener(&listener);
    Logger().SetOutputFlags(LOGOUT_LISTENERS, ~0u);
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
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
