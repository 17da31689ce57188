#pragma once
// The console group "HM" below "Game": handle information, values and upgrades of the
// selection, diplomacy masks, handle lists, recording and playback, and a few orders for
// developers. It lives as long as the "Game" group it hangs below.
#include "input/CommandGroup.h"
#include "objects/CommandRecordHeader.h"

#include <functional>

class CConsole;
class CGameEngine;
class CHandle;
class CHandleManager;
class CInfoMessages;
class CRenderContext;

class CHandleCommandGroup : public CCommandGroup {
public:
    // What the group reaches besides the game: the console for the trace filter (may be null),
    // the folder of the files it writes and reads (bare names only), and the header a new
    // command record starts with (the running session's; empty when not given).
    struct Services {
        CConsole* console = nullptr;
        std::string fileFolder = ".";
        std::function<CommandRecordHeader()> recordHeader;
        // The HUD's info messages; none without a GUI.
        std::function<CInfoMessages*()> infoMessages;
    };

    CHandleCommandGroup(const std::string& name, CGameEngine* engine, Services services);

    using Command = CommandTableRow<CHandleCommandGroup>;
    // The group's commands in the order of their numbers.
    static std::span<const Command> Commands();

protected:
    std::string Execute(int32_t commandId) override;

private:
    static std::string ToggleDisplay(CHandleCommandGroup& group, const Command& row, bool CRenderContext::*shown);
    // Never null while a command runs: the group answers nothing without a handle manager.
    CHandleManager& Handles() const;
    CHandle* FirstSelected() const;
    CHandle* HandleOfHexParam(int i) const;
    bool IsNetworkGame() const;
    void Post(std::vector<int32_t> block) const;
    // The file of a command: a bare name inside the file folder (made when missing), or empty.
    std::string FileOfParam(int i, bool writing) const;
    std::string SendToFirstSelected(int32_t message, std::vector<int32_t> params);
    std::string SerializeToFile(bool wholeManager);

    CGameEngine* m_GameEngine;
    Services m_Services;
};

inline constexpr const char* kHandleGroupName = "HM";
