#pragma once
// The developer console: a log listener that shows the recent lines, runs command lines
// and scripts in its command groups.
//
// TODO(input): drawing, key editing and history, command execution, scripts, the
// listening socket.
#include <deque>
#include <functional>
#include <optional>
#include <mutex>
#include <string>

#include "core/Logger.h"

class CCommandGroup;
class CKeyChord;
class PathPlanner;

class CConsole : public CLogListener {
public:
    static constexpr size_t MAX_LINES = 200;

    CConsole();
    ~CConsole() override;
    void Init(int width, int height);
    void SetRootGroup(CCommandGroup* group) { m_pRootGroup = group; }
    // Called under the logger's lock: must not log.
    void OnLogMessage(const char* text, int level, int objectId, int propertyId) override;
    bool IsVisible() const { return m_bVisible; }
    void SetVisible(bool visible) { m_bVisible = visible; }
    bool OnKey(CKeyChord* chord);
    void ExecuteLine(const std::string& text);
    void ExecuteScript(const std::string& file);
    void ContinueScript() {}
    void Draw() {}
    size_t GetLineCount();

    // ==== path planner switches (ConsolePathPlanner.cpp) ====
    // "UpdatePPLayers" (merge the regions of all planes across blocks again) and
    // "ToggleUpdateGrobRaster" (the planner's switch of those merges) on the running game's
    // planner, which the source names (null while no game runs).
    // TODO(input): they belong to the game's command group "Game" once groups run commands.
    void SetPathPlannerSource(std::function<PathPlanner*()> source) { m_PathPlannerSource = std::move(source); }
    // The reply ("ok", "UpdateGrobRaster - on" or "UpdateGrobRaster - off"), or nothing when
    // the line is no planner command or no game runs. Names match without regard to case.
    std::optional<std::string> ExecutePathPlannerCommand(const std::string& line);
    std::function<PathPlanner*()> m_PathPlannerSource;
    // ==== end of path planner switches ====
    // Commands of the main control's own group (camera commands of a running game): the reply,
    // or nothing when the line is not one of them.
    // TODO(input): they join the main control's command group once groups run commands.
    void SetMainCommands(std::function<std::optional<std::string>(const std::string&)> commands)
    {
        m_MainCommands = std::move(commands);
    }
    std::function<std::optional<std::string>(const std::string&)> m_MainCommands;

private:
    std::mutex m_LinesLock;
    std::deque<std::string> m_Lines;
    CCommandGroup* m_pRootGroup = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    bool m_bVisible = false;
};
