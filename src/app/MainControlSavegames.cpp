// The savegame files: folders, the list of a folder, names and paths.
#include "app/MainControlSavegames.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "app/FileList.h"
#include "core/CodePage.h"
#include "core/CompressedFile.h"
#include "core/FsName.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"
#include "gui/TextManager.h"
#include "script/Campaign.h"

namespace {
// Works from one current folder and one current name: paths, the existence check and deletion are
// built from that pair, so both are set before a path is asked for. Listing a folder fills a row
// table, and choosing a row turns it back into the current name. A profile's own saves are told
// apart by a hexadecimal suffix, used only in the first folder. Folder kinds count from 1, so kind
// 1 is entry 0 here.
const char* const kFolderNames[] = {"savegame", "savegame/multiplayer", "savegame/autoplay"};
constexpr int kFolderCount = 3;
const char* const kChecksumDumpSuffix = ".chk";
constexpr size_t kHostNameSize = 256;
// The dot and three hexadecimal digits that "%03X" gives for ids up to 0xFFF.
constexpr size_t kProfileSuffixLength = 4;
constexpr int32_t kTextDamagedSavegame = 15966;

// Gives an empty string when the host name cannot be read, so a dump's path then ends in "_.chk".
std::string HostNameUpper()
{
    char host[kHostNameSize] = {};
    // One byte is held back because a truncated host name need not be terminated; the zeroed array
    // then still ends it.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = 0;
    std::string upper(host);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}
} // namespace

// Gives null for a kind outside 1 to 3, so a caller that builds a string from it must pass a valid
// kind.
const char* CMainControlSavegames::FolderName(int kind)
{
    return kind >= 1 && kind <= kFolderCount ? kFolderNames[kind - 1] : nullptr;
}

int CMainControlSavegames::GetProfileId() const
{
    return m_Campaign.GetCurrentProfileGUID();
}

// A kind out of range leaves the current folder as it was. Nothing is created on disk here.
void CMainControlSavegames::SelectSavegameFolder(int folder)
{
    if (folder >= 1 && folder <= kFolderCount)
        m_SavegameFolder = kFolderNames[folder - 1];
}

void CMainControlSavegames::SetSavegameFolder(int kind)
{
    SelectSavegameFolder(kind);
    MakeSavegameFolderOf(kind);
}

void CMainControlSavegames::MakeSavegameFolderOf(int kind)
{
    if (kind < 1 || kind > kFolderCount || m_SavegameFolderMade[kind - 1])
        return;
    // Set before the attempt, so each folder is tried once per object and a failure is logged
    // once, not at every call.
    m_SavegameFolderMade[kind - 1] = true;
    std::error_code error;
    const std::filesystem::path folder = FsPathFromGame(kFolderNames[kind - 1]);
    // create_directories also returns false for a folder that already exists, so without the first
    // test an existing folder would be logged as a failure.
    if (!std::filesystem::is_directory(folder, error) && !std::filesystem::create_directories(folder, error))
        Logger().Warning("Ordner \"%s\" kann nicht angelegt werden.\n", kFolderNames[kind - 1]);
}

void CMainControlSavegames::SetSavegameName(const std::u16string& name)
{
    // Clearing first removes the tail of a longer former name, and copying at most size - 1
    // characters keeps the final zero that readers of data() rely on.
    m_SavegameName.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), m_SavegameName.size() - 1), m_SavegameName.begin());
}

// With profile 10 and the name "a", the first folder gives "savegame/a.00A" and the multiplayer
// folder "savegame/multiplayer/a". A dump carries the host name instead, so machines with
// different names write different files.
std::string CMainControlSavegames::GetSavegamePath(bool checksumDump) const
{
    std::u16string wide(m_SavegameName.data());
    const std::string name = WideToMultiByteNew(wide);
    if (checksumDump)
        return m_SavegameFolder + "/" + name + "_" + HostNameUpper() + kChecksumDumpSuffix;
    std::string path = m_SavegameFolder + "/" + name;
    if (m_SavegameFolder == kFolderNames[0]) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".%03X", static_cast<unsigned>(GetProfileId()));
        path += suffix;
    }
    return path;
}

// The row table and the texts grow together, so an index into the texts is the one SelectSavegame
// expects.
bool CMainControlSavegames::FillSavegameList(std::vector<std::string>& texts)
{
    texts.clear();
    m_SavegameList.clear();
    char pattern[16] = "*.*";
    if (m_SavegameFolder == kFolderNames[0])
        std::snprintf(pattern, sizeof pattern, "*.%03X", static_cast<unsigned>(GetProfileId()));
    CFileList files(m_SavegameFolder, pattern, CFileList::LIST_FILES);
    FileListPosition pos = nullptr;
    FileListEntry entry;
    files.GetFirst(pos, entry);
    const auto text = [](int32_t id) { return std::u16string(TextManager().GetText(id)); };
    while (files.GetNext(pos, entry)) {
        std::string name = WideToMultiByteNew(entry.name);
        // The automatic save test sees the file name with its suffix still on.
        if (name.empty() || name[0] == '.' || m_Campaign.IsAutoSaveName(MultiByteToWideNew(name), text))
            continue;
        // "abc.00A" has 7 characters and a dot at index 3, so it becomes "abc". A name of four
        // characters or fewer stays whole.
        if (name.size() > kProfileSuffixLength && name[name.size() - kProfileSuffixLength] == '.')
            name.resize(name.size() - kProfileSuffixLength);
        const std::time_t time = entry.time;
        std::tm local{};
        localtime_r(&time, &local);
        char line[128];
        // tm_year counts from 1900, so 124 is shown as 24. A long name is cut to the buffer in the
        // shown line only; the stored one stays whole.
        std::snprintf(line, sizeof line, "(%02d/%02d/%02d %d:%02d) %s", local.tm_year + 1900 - 2000, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, name.c_str());
        std::string shown = line;
        // A savegame that does not read back is listed as such; loading it is refused. A
        // recorded game is no savegame and is checked when it plays.
        if (m_SavegameFolder != kFolderNames[kAutoplayFolder - 1] &&
            !IsReadableSavegame(m_SavegameFolder + "/" + WideToMultiByteNew(entry.name)))
            shown += " " + WideToMultiByteNew(TextManager().GetText(kTextDamagedSavegame));
        m_SavegameList.push_back({name, shown});
        texts.push_back(shown);
    }
    return true;
}

// An index outside the last filled list returns false and keeps the current name.
bool CMainControlSavegames::SelectSavegame(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_SavegameList.size())
        return false;
    SetSavegameName(MultiByteToWideNew(m_SavegameList[static_cast<size_t>(index)].name));
    return true;
}

bool CMainControlSavegames::SavegameExists() const
{
    // With the error code a failed lookup throws nothing and counts as no such file.
    std::error_code error;
    return std::filesystem::is_regular_file(FsPathFromGame(GetSavegamePath(false)), error);
}

void CMainControlSavegames::MakeDefaultSaveName()
{
    std::array<char16_t, kNameSize> name{};
    MakeDatedSavegameName(name.data(), name.size());
    SetSavegameName(name.data());
}

// Gives names such as "savegame_2024_03_05_1407", 24 characters, so a buffer under 25 cuts the end
// off. Two calls within the same minute give the same name.
void CMainControlSavegames::MakeDatedSavegameName(char16_t* buffer, size_t size, const std::tm& local)
{
    if (!buffer || size == 0)
        return;
    char name[64];
    std::snprintf(name, sizeof name, "savegame_%04d_%02d_%02d_%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    const std::u16string wide = MultiByteToWideNew(name);
    const size_t n = std::min(wide.size(), size - 1);
    std::copy_n(wide.begin(), n, buffer);
    buffer[n] = 0;
}

void CMainControlSavegames::MakeDatedSavegameName(char16_t* buffer, size_t size)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    MakeDatedSavegameName(buffer, size, local);
}

void CMainControlSavegames::DeleteSavegame()
{
    const std::string name = WideToMultiByteNew(std::u16string(m_SavegameName.data()));
    const std::string path = GetSavegamePath(false);
    Logger().Info("try to delete file: %s\n", path.c_str());
    // A typed name stays inside its folder.
    if (!IsBareFileName(name))
        return;
    std::error_code error;
    // A file that is missing or cannot be removed is passed over silently.
    std::filesystem::remove(FsPathFromGame(path), error);
}

// Works on the first folder whichever one is selected. The row table is emptied because its rows
// may name deleted files; SelectSavegame refuses every index until the list is filled again.
void CMainControlSavegames::DeleteProfileSavegames(int profileGuid)
{
    Logger().Info("deleting all savegames width %03X ...\n", static_cast<unsigned>(profileGuid));
    m_SavegameList.clear();
    char pattern[16];
    std::snprintf(pattern, sizeof pattern, "*.%03X", static_cast<unsigned>(profileGuid));
    CFileList files("savegame", pattern, CFileList::LIST_FILES);
    FileListPosition pos = nullptr;
    FileListEntry entry;
    files.GetFirst(pos, entry);
    while (files.GetNext(pos, entry)) {
        const std::string name = WideToMultiByteNew(entry.name);
        if (name == "." || name == "..")
            continue;
        const std::string path = std::string("savegame/") + name;
        Logger().Info("try to delete file: %s\n", path.c_str());
        std::error_code error;
        std::filesystem::remove(FsPathFromGame(path), error);
    }
}

// Parses the file as loading does but builds no game from it. FillSavegameList does this for each
// row outside the autoplay folder, so its time grows with the number and size of the saves.
bool CMainControlSavegames::IsReadableSavegame(const std::string& path)
{
    CCompressedFile file;
    if (!file.Open(path, 0))
        return false;
    CTextArchive archive;
    const bool parsed = archive.Attach(&file, true);
    // A savegame holds a game: a text without one is as damaged as one that does not parse.
    const bool ok = parsed && !archive.HasLoadFailed() && !file.Failed() && archive.HasMember("m_GameEngine");
    file.Close();
    return ok;
}
