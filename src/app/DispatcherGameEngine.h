#pragma once
// The console group "Game" of the running game: pause and speed, players and groups, camera,
// cheats and a few network settings. The main control hangs it below the root when a game
// starts and removes it (with "KI", "HM" and "TOOLBAR" below it) before the game goes.
#include "app/HandleCommandGroup.h"
#include "input/CommandGroup.h"

#include <memory>

class CGameEngine;
class CIngameGui;
class CInfoMessages;

class CDispatcherGameEngine : public CCommandGroup {
public:
    // The GUI may be null (a game without a window); its commands then do nothing. Files of
    // "Serialize" are bare names inside saveFolder.
    CDispatcherGameEngine(const std::string& name, CGameEngine* engine, CIngameGui* gui, std::string saveFolder);

    using Command = CommandTableRow<CDispatcherGameEngine>;
    // The group's commands in the order of their numbers.
    static std::span<const Command> Commands();

protected:
    std::string Execute(int32_t commandId) override;

private:
    std::string ListPlayers() const;
    std::string SerializeEngine();
    // Commands that create, recolour or hand over objects directly.
    std::string ChangeUnits(const Command& row);
    // Opens or closes the quest or tip log page, as the game's menu state allows.
    void ShowMenuPage(const char* page, bool show);
    void Post(std::vector<int32_t> block) const;
    void SendToGui(std::vector<int32_t> block) const;
    // The HUD's info messages; null without a GUI.
    CInfoMessages* InfoMessages() const;

    CGameEngine* m_GameEngine;
    CIngameGui* m_Gui;
    std::string m_SaveFolder;
};

inline constexpr const char* kGameGroupName = "Game";

// "Game" with the groups that hang below it while a game runs ("HM", "KI", "TOOLBAR"). The
// files of "HM" go to the save folder too.
std::unique_ptr<CCommandGroup> MakeGameCommandGroups(CGameEngine* engine, CIngameGui* gui, const std::string& saveFolder,
                                                     CHandleCommandGroup::Services handleServices = {});

// The savegame folder as the save dialog makes it on a fresh game folder; false when it is
// missing and cannot be made.
bool MakeSavegameFolder(const std::string& folder);
