#pragma once
// The developer console: a see-through panel over the upper half of the screen with the log
// lines, command results and the typed line. Lines go to the command-group tree; the console
// keeps a history, completes names with Tab, runs console scripts, binds command lines to key
// chords and writes its lines to a file.
//
// Log lines may arrive from any thread: the ring, the rows and the scroll offset are written
// under the console's lock, and the main thread copies what it shows under the same lock.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/Logger.h"
#include "gui/KeyChord.h"

class CCommandGroup;
class CFontResource;
class PathPlanner;

class CConsole : public CLogListener {
public:
    static constexpr int RING_SIZE = 1024;
    static constexpr int LINE_HEIGHT = 12;
    static constexpr uint32_t BACKGROUND_COLOUR = 0x99808080;
    static constexpr uint32_t TEXT_COLOUR = 0xFFFFFFFF;
    static constexpr uint32_t OPEN_MS = 500;
    static constexpr uint32_t CLOSE_MS = 1000;
    // A script that keeps starting itself would never let the queue empty.
    static constexpr size_t MAX_QUEUED_LINES = 100000;
    static constexpr int MAX_QUEUE_NESTING = 64;
    enum State : int32_t { STATE_CLOSED = 0, STATE_OPENING = 1, STATE_OPEN = 2, STATE_CLOSING = 3 };

    CConsole();
    ~CConsole() override;
    CConsole(const CConsole&) = delete;
    CConsole& operator=(const CConsole&) = delete;

    bool Init(int width, int height);
    void SetSize(int width, int height);
    void SetRootGroup(CCommandGroup* group) { m_pRootGroup = group; }

    void Show(bool animated);
    void Hide(bool animated);
    bool IsVisible() const { return m_bOpen; }
    int32_t GetState() const { return m_State; }
    // When the running opening or closing began (the system's millisecond tick).
    uint32_t GetStateTime() const { return m_StateTime; }

    // True when the console took the key.
    bool OnKey(const CKeyChord* chord);
    // Once per frame; the tick is the system's millisecond counter (the clock when omitted).
    void Draw();
    void Draw(uint32_t now);
    // The quad's four corners and colour for the tick (what Draw sends); false when nothing shows.
    bool GetQuad(uint32_t now, std::array<std::pair<float, float>, 4>& corners, uint32_t& colour);

    // Runs one command line and returns what it prints.
    std::string ExecuteLine(const std::string& line);
    void AddText(const std::string& text);
    void AddLine(const std::string& line);
    // Called under the logger's lock: must not log.
    void OnLogMessage(const char* text, int level, int objectId, int propertyId) override;

    // A level's script (restricted) may not run the commands of IsRefusedInLevelScript, and the
    // scripts it starts inherit that; nesting is bounded.
    bool ExecuteScript(const std::string& file, bool restricted = false);
    void ContinueScript();
    static constexpr int MAX_RESTRICTED_NESTING = 8;
    // Commands a script that came with a level may not run: listing folders, ending the
    // program, binding keys, writing files and the network.
    static bool IsRefusedInLevelScript(const std::string& line);
    // The group path and command a line reaches from the current group ("net/host" for
    // "host(2)" after "cd net"); a "cd" line as it stands.
    std::string ResolveCallTarget(const std::string& line) const;

    std::string Bind(const std::string& chordText, const std::string& command);
    void ShowBinds();

    void SetLogFilter(uint32_t levelMask, int32_t objectId);
    void EnablePropertyTraces(int32_t propertyId, bool on);
    // Into CONSOLE_FILE_FOLDER (made on first use) and only under a log name, so that a script
    // or a socket client can replace none of the game's settings, profiles, savegames or
    // scripts. False when the file cannot be written (nothing is reported, as for the player)
    // or the name is refused (logged).
    bool WriteLogFile(const std::string& fileName);
    static constexpr const char* CONSOLE_FILE_FOLDER = "savegame";
    // A bare name ending in ".log" or ".txt".
    static bool IsLogFileName(const std::string& name);
    void AppendChar(char16_t c);

    // What the panel shows: the rows from the top (empty for empty rows) and the input line.
    std::vector<std::string> GetVisibleRows();
    const std::string& GetInputLine() const { return m_InputLine; }
    const std::string& GetCurrentPath() const { return m_CurrentPath; }
    int GetStoredLineCount();
    int GetRowCount() const { return m_RowCount; }
    int GetScrollOffset();

    // ==== path planner switches (ConsolePathPlanner.cpp) ====
    // "UpdatePPLayers" (merge the regions of all planes across blocks again) and
    // "ToggleUpdateGrobRaster" (the planner's switch of those merges) on the running game's
    // planner, which the source names (null while no game runs).
    void SetPathPlannerSource(std::function<PathPlanner*()> source) { m_PathPlannerSource = std::move(source); }
    // The reply ("ok", "UpdateGrobRaster - on" or "UpdateGrobRaster - off"), or nothing when
    // the line is no planner command or no game runs. Names match without regard to case.
    std::optional<std::string> ExecutePathPlannerCommand(const std::string& line);
    std::function<PathPlanner*()> m_PathPlannerSource;
    // ==== end of path planner switches ====
    // Commands of the key bindings that the main control runs itself (the control groups):
    // the reply, or nothing when the line is none of them.
    void SetMainCommands(std::function<std::optional<std::string>(const std::string&)> commands)
    {
        m_MainCommands = std::move(commands);
    }
    std::function<std::optional<std::string>(const std::string&)> m_MainCommands;

private:
    int StoredCountLocked() const;
    void LayOutRowsLocked();
    void RunQueue();
    void RunNextScriptLine();
    void Complete();
    void GoUp();
    const CKeyChord* FindBinding(const CKeyChord& pressed, std::string** command);

    struct ScriptLine {
        std::string text;
        bool restricted = false;
        int depth = 0;
    };
    std::deque<ScriptLine> m_ScriptQueue;
    // The script line being run came with a level, at this nesting depth.
    bool m_RunningRestricted = false;
    int m_RunningDepth = 0;
    int m_QueueNesting = 0;
    uint32_t m_LevelMask = 0xFFFFFFFF;
    int32_t m_ObjectFilter = -1;
    int m_OriginX = 0;
    int m_OriginY = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::array<std::pair<float, float>, 4> m_Corners{};
    CFontResource* m_pFont = nullptr;
    std::vector<std::string> m_Ring;
    std::string m_InputLine;
    int m_WriteIndex = 0;
    int m_OldestMarker = RING_SIZE - 1;
    std::vector<int> m_Rows;
    int m_RowCount = 0;
    CCommandGroup* m_pRootGroup = nullptr;
    bool m_bOpen = false;
    int m_ScrollOffset = 0;
    int32_t m_State = STATE_CLOSED;
    uint32_t m_StateTime = 0;
    bool m_bInitialised = false;
    std::set<int32_t> m_TraceFilter;
    std::vector<std::string> m_History;
    int m_HistoryIndex = 0;
    std::string m_Prompt;
    std::string m_CurrentPath = "/";
    // Bindings in the order they were made; the lookup compares key sums first.
    std::vector<std::pair<CKeyChord, std::string>> m_Bindings;
    std::mutex m_Lock;
};

bool IsConsoleScriptStopped();
void SetConsoleScriptStopped(bool stopped);
