#pragma once
// CMainControlSavegames: the savegame files of the current profile: the folder the menus show
// (1 "savegame", 2 "savegame/multiplayer", 3 "savegame/autoplay"), the list of its savegames,
// and the name a save, load or delete uses. A part of CMainControl; what a savegame holds (the
// root and the game) is the control's.
//
// Threads: main thread only.
#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

class CCampaign;

class CMainControlSavegames {
public:
    explicit CMainControlSavegames(const CCampaign& campaign) : m_Campaign(campaign) {}
    CMainControlSavegames(const CMainControlSavegames&) = delete;
    CMainControlSavegames& operator=(const CMainControlSavegames&) = delete;

    static constexpr int kAutoplayFolder = 3;
    // The folder of a kind; null for other kinds.
    static const char* FolderName(int kind);
    // Other kinds change nothing.
    void SelectSavegameFolder(int folder);
    // SelectSavegameFolder and MakeSavegameFolderOf.
    void SetSavegameFolder(int kind);
    // The first call for a kind in a run makes its folder when it is missing; the current
    // folder stays.
    void MakeSavegameFolderOf(int kind);
    const std::string& GetSavegameFolder() const { return m_SavegameFolder; }
    // Display texts "(yy/mm/dd h:mm) name" of the folder's savegames of the current profile.
    bool FillSavegameList(std::vector<std::string>& texts);
    // False for an index outside the list.
    bool SelectSavegame(int index);
    // Cut to the name buffer, which always ends with a zero.
    void SetSavegameName(const std::u16string& name);
    std::u16string GetSavegameName() const { return m_SavegameName.data(); }
    // The name field edits the name in place: kNameSize units with the terminating zero.
    static constexpr size_t kNameSize = 40;
    char16_t* GetSavegameNameBuffer() { return m_SavegameName.data(); }
    // The file a save under the current savegame name writes: "<folder>/<name>" plus
    // ".%03X" (profile id) in "savegame", or "<folder>/<name>_<HOST>.chk" for a dump.
    std::string GetSavegamePath(bool checksumDump) const;
    bool SavegameExists() const;
    // "savegame_yyyy_mm_dd_hhmm" of now becomes the savegame name.
    void MakeDefaultSaveName();
    // "savegame_yyyy_mm_dd_hhmm" of the given local time, into a buffer of `size` units.
    static void MakeDatedSavegameName(char16_t* buffer, size_t size, const std::tm& local);
    static void MakeDatedSavegameName(char16_t* buffer, size_t size);
    // Deletes the file of the current savegame name in the current folder; a name that is not
    // a bare file name deletes nothing.
    void DeleteSavegame();
    // Deletes every savegame of "savegame" that carries the profile id as its suffix.
    void DeleteProfileSavegames(int profileGuid);
    // Whether the savegame file reads back whole (the list marks the others as damaged).
    static bool IsReadableSavegame(const std::string& path);
    // The profile id the savegames of "savegame" carry as their suffix.
    int GetProfileId() const;

private:
    struct SavegameEntry {
        std::string name;
        std::string text;
    };
    const CCampaign& m_Campaign;
    std::string m_SavegameFolder;
    bool m_SavegameFolderMade[3] = {};
    std::vector<SavegameEntry> m_SavegameList;
    std::array<char16_t, kNameSize> m_SavegameName{};
};
