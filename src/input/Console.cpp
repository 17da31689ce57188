/*
 * Runs the in-game console: it collects output in a ring of lines, edits an input line from key
 * chords, executes commands and scripts, and draws the result. Typed lines, bound commands and
 * queued script lines all go through ExecuteLine, and their replies return through AddText to the
 * ring, where accepted log messages also land. m_Lock guards the ring, the scroll offset and the
 * row table; methods ending in Locked expect it to be held. AddLine takes that lock itself, so
 * output must be added before a caller locks. Init has to run first, since output, keys and
 * scripts are refused until then.
 */
#include "input/Console.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "core/Clock.h"
#include "core/EngineFile.h"
#include "core/File.h"
#include "core/FsName.h"
#include "core/PathFunctions.h"
#include "engine/device/RenderDevice.h"
#include "gui/FontResource.h"
#include "gui/TextManager.h"
#include "input/CommandGroup.h"
#include "input/DIEngine.h"

namespace {

constexpr uint32_t kKeyBackspace = 8;
constexpr uint32_t kKeyTab = 9;
constexpr uint8_t kCharReturn = 13;
constexpr uint32_t kKeyControl = 17;
constexpr uint32_t kKeyAlt = 18;
constexpr uint32_t kKeyPageUp = 33;
constexpr uint32_t kKeyPageDown = 34;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyDown = 40;
// Input-block bit of the input engine that the open console holds.
constexpr uint32_t kConsoleInputBlock = 1;
constexpr int32_t kTracedProperties = 60;
// A full fade takes 500 ms, as 500 * 0.002 is 1.
constexpr float kFadePerMs = 0.002f;

// While set, queued script lines wait, and neither Return nor a bound key runs a command.
bool g_ConsoleScriptStopped = false;

bool Holds(const CKeyChord& pressed, uint32_t key)
{
    return CKeyChord::Contains(pressed, CKeyChord(key));
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::char_traits<char>::length(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

}  // namespace

bool IsConsoleScriptStopped()
{
    return g_ConsoleScriptStopped;
}

void SetConsoleScriptStopped(bool stopped)
{
    g_ConsoleScriptStopped = stopped;
}

CConsole::CConsole()
{
    // The filter starts with -1 and 1 to 59; property 0 is left out until EnablePropertyTraces
    // adds it.
    m_TraceFilter.insert(-1);
    for (int32_t id = 1; id < kTracedProperties; ++id)
        m_TraceFilter.insert(id);
    Logger().AddListener(this);
}

CConsole::~CConsole()
{
    // The logger holds a pointer to this console and would otherwise call into a destroyed object.
    Logger().RemoveListener(this);
}

bool CConsole::Init(int width, int height)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Ring.assign(RING_SIZE, std::string());
        m_WriteIndex = 0;
        // With the marker just behind the write index the ring counts as empty: RING_SIZE -
        // (RING_SIZE - 1) + 0 - 1 is 0.
        m_OldestMarker = RING_SIZE - 1;
    }
    m_HistoryIndex = 0;
    m_CurrentPath = "/";
    m_Prompt = m_CurrentPath + ">";
    m_InputLine = m_Prompt;
    // Set before SetSize, which does nothing on an uninitialised console. SetSize also takes the
    // lock, so the block above has to end first.
    m_bInitialised = true;
    SetSize(width, height);
    return true;
}

void CConsole::SetSize(int width, int height)
{
    if (!m_bInitialised)
        return;
    m_Width = std::max(0, width);
    m_Height = std::max(0, height);
    const float w = static_cast<float>(m_Width), h = static_cast<float>(m_Height);
    m_Corners = {{{0.0f, 0.0f}, {0.0f, h}, {w, 0.0f}, {w, h}}};
    m_OriginX = m_OriginY = 0;
    std::lock_guard<std::mutex> guard(m_Lock);
    // One line height is kept for the input line: a console ten lines high shows nine rows of
    // output.
    m_RowCount = std::max(0, m_Height / LINE_HEIGHT - 1);
    // A row holds a ring slot, or -1 when there is nothing to show in it.
    m_Rows.assign(static_cast<size_t>(m_RowCount), -1);
    m_ScrollOffset = 0;
    LayOutRowsLocked();
}

// An animated opening sets m_bOpen at once and lets only m_State lag behind, so keys go to the
// console from the first moment. Calling it on an open console does not restart the animation.
void CConsole::Show(bool animated)
{
    if (animated) {
        if (!m_bOpen) {
            m_State = STATE_OPENING;
            m_bOpen = true;
            m_StateTime = CClock::GetTickCount();
        }
    } else {
        m_bOpen = true;
        m_State = STATE_OPEN;
    }
    DIEngine().SetInputBlock(kConsoleInputBlock, m_bOpen);
}

// m_bOpen drops at once here too: keys go back to the bindings and the input block ends while the
// shrinking quad is still drawn.
void CConsole::Hide(bool animated)
{
    if (animated) {
        if (m_bOpen) {
            m_State = STATE_CLOSING;
            m_bOpen = false;
            m_StateTime = CClock::GetTickCount();
        }
    } else {
        m_bOpen = false;
        m_State = STATE_CLOSED;
    }
    DIEngine().SetInputBlock(kConsoleInputBlock, m_bOpen);
}

// ---- the output ring ----

// The lines between the marker and the write index: the slot to write next and the marker's
// own slot hold no shown line, so a full ring shows 1022.
int CConsole::StoredCountLocked() const
{
    // The write index has wrapped past the marker. With the marker at RING_SIZE - 1 and the write
    // index at 3, three lines are stored, in slots 0 to 2.
    if (m_OldestMarker > m_WriteIndex)
        return RING_SIZE - m_OldestMarker + m_WriteIndex - 1;
    return m_WriteIndex - m_OldestMarker - 1;
}

// Fills the rows from the bottom up, starting at the newest line less the scroll offset. Must run
// after any change to the ring, the offset or the row count, because drawing reads only m_Rows.
void CConsole::LayOutRowsLocked()
{
    if (m_Ring.empty())
        return;
    int n = m_WriteIndex - m_ScrollOffset - 1;
    if (n < 0)
        n += RING_SIZE;
    bool reachedOldest = false;
    for (int row = m_RowCount - 1; row >= 0; --row) {
        // Once the marker is met the flag stays set; otherwise the walk would pass it and show the
        // newest lines again at the top.
        reachedOldest = reachedOldest || n == m_OldestMarker;
        m_Rows[static_cast<size_t>(row)] = reachedOldest ? -1 : n;
        n = n == 0 ? RING_SIZE - 1 : n - 1;
    }
}

void CConsole::AddLine(const std::string& line)
{
    if (!m_bInitialised)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Ring[static_cast<size_t>(m_WriteIndex)] = line;
    m_WriteIndex = (m_WriteIndex + 1) % RING_SIZE;
    // The ring is full: moving the marker on gives up the oldest line, so the two indices never
    // meet and a full ring cannot look like another state.
    if (m_WriteIndex == m_OldestMarker)
        m_OldestMarker = (m_OldestMarker + 1) % RING_SIZE;
    // A view moved back keeps showing the same lines.
    if (m_ScrollOffset != 0 && m_ScrollOffset < StoredCountLocked() - m_RowCount)
        ++m_ScrollOffset;
    LayOutRowsLocked();
}

// A trailing newline adds no blank line and empty text adds nothing, but an empty line in the
// middle is kept: "a\n\nb" gives three lines.
void CConsole::AddText(const std::string& text)
{
    size_t start = 0;
    for (size_t feed = text.find('\n'); feed != std::string::npos; feed = text.find('\n', start)) {
        AddLine(text.substr(start, feed - start));
        start = feed + 1;
    }
    if (start < text.size())
        AddLine(text.substr(start));
}

void CConsole::OnLogMessage(const char* text, int level, int objectId, int propertyId)
{
    // A message has to pass every filter. The level is a bit mask tested against m_LevelMask, and
    // an object filter of -1 lets all objects through.
    if (!m_bInitialised || level == 0 || m_LevelMask == 0 || !m_TraceFilter.count(propertyId) ||
        (m_ObjectFilter != -1 && m_ObjectFilter != objectId) || !(static_cast<uint32_t>(level) & m_LevelMask))
        return;
    AddText(Logger().FormatPrefix(level, objectId, propertyId) + (text ? text : ""));
}

int CConsole::GetStoredLineCount()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Ring.empty() ? 0 : StoredCountLocked();
}

int CConsole::GetScrollOffset()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_ScrollOffset;
}

std::vector<std::string> CConsole::GetVisibleRows()
{
    // Copies the text under the lock, so the caller can go on to draw or log without holding it.
    // Empty rows are kept, which leaves each entry's index equal to its screen row.
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<std::string> rows;
    rows.reserve(m_Rows.size());
    for (int slot : m_Rows)
        rows.push_back(slot < 0 ? std::string() : m_Ring[static_cast<size_t>(slot)]);
    return rows;
}

// ---- drawing ----

bool CConsole::GetQuad(uint32_t now, std::array<std::pair<float, float>, 4>& corners, uint32_t& colour)
{
    if (!m_bInitialised || m_State == STATE_CLOSED)
        return false;
    // Unsigned subtraction gives the right span even when the tick counter wraps around.
    const uint32_t elapsed = now - m_StateTime;
    corners = m_Corners;
    colour = BACKGROUND_COLOUR;
    if (m_State == STATE_OPENING) {
        if (elapsed <= OPEN_MS) {
            // Alpha climbs towards 153: after 250 ms it is 250 * 0.002 * 153, cut to 76.
            const uint32_t alpha = static_cast<uint32_t>(static_cast<float>(elapsed) * kFadePerMs * 153.0f);
            colour = (colour & 0x00FFFFFF) | (alpha << 24);
        } else {
            // The animation states advance only here, so they move on when the quad is asked for
            // and not by themselves.
            m_State = STATE_OPEN;
        }
    } else if (m_State == STATE_CLOSING) {
        if (elapsed > CLOSE_MS) {
            m_State = STATE_CLOSED;
            return false;
        }
        const float halfW = static_cast<float>(m_Width / 2), halfH = static_cast<float>(m_Height / 2);
        // Closing first squeezes the quad from both sides and then, after OPEN_MS, from above and
        // below. At a width of 800, 250 ms move each side in by 200. The limit of halfW - 1 leaves
        // a strip 2 wide for the second phase.
        float sx = static_cast<float>(elapsed) * kFadePerMs * halfW;
        if (sx > halfW)
            sx = halfW - 1.0f;
        const float sy = elapsed <= OPEN_MS ? 0.0f : static_cast<float>(elapsed - OPEN_MS) * kFadePerMs * halfH;
        // Corners in strip order: top left, bottom left, top right, bottom right.
        corners[0] = {corners[0].first + sx, corners[0].second + sy};
        corners[1] = {corners[1].first + sx, corners[1].second - sy};
        corners[2] = {corners[2].first - sx, corners[2].second + sy};
        corners[3] = {corners[3].first - sx, corners[3].second - sy};
    }
    return true;
}

void CConsole::Draw()
{
    Draw(CClock::GetTickCount());
}

void CConsole::Draw(uint32_t now)
{
    std::array<std::pair<float, float>, 4> corners;
    uint32_t colour = 0;
    // GetQuad is asked first, so an animation also runs on when there is no render device.
    if (!GetQuad(now, corners, colour) || !g_pRenderDevice)
        return;
    ScreenVertex quad[4];
    for (size_t i = 0; i < 4; ++i)
        quad[i] = {corners[i].first, corners[i].second, 0.0f, 1.0f, colour, 0, 0.0f, 0.0f};
    g_pRenderDevice->ApplyStateBlock("console");
    // The background is plain vertex colour, so no texture may stay bound from earlier drawing.
    if (IGfxDevice* d = g_pRenderDevice->GetD3DDevice())
        d->SetTexture(0, nullptr);
    g_pRenderDevice->DrawScreenTriangleStrip(quad, 4);
    // The shrinking quad is drawn without text.
    if (m_State == STATE_CLOSING)
        return;
    // Looked up when drawn, not at start-up: a font belongs to the device that draws it.
    if (!m_pFont)
        m_pFont = TextManager().GetFont("ConsoleFont");
    if (!m_pFont)
        return;
    // Copied first: drawing may log, and the logger calls back into this console.
    const std::vector<std::string> rows = GetVisibleRows();
    // Leaves room for all rows plus the input line, whose lower edge then meets the bottom of the
    // console. Blank rows still advance y, so the lines keep their places.
    int y = m_OriginY + m_Height - (m_RowCount + 1) * LINE_HEIGHT;
    for (const std::string& row : rows) {
        if (!row.empty())
            m_pFont->DrawText(m_OriginX, y, row.c_str(), TEXT_COLOUR);
        y += LINE_HEIGHT;
    }
    m_pFont->DrawText(m_OriginX, y, m_InputLine.c_str(), TEXT_COLOUR);
}

// ---- keys ----

const CKeyChord* CConsole::FindBinding(const CKeyChord& pressed, std::string** command)
{
    // The key sum is a cheap first test; MatchesPressed decides. The command pointer is written
    // only on a match and points into the stored binding, which is how Bind can replace its text.
    const uint32_t sum = pressed.GetKeySum();
    for (auto& [chord, line] : m_Bindings)
        if (chord.GetKeySum() == sum && CKeyChord::MatchesPressed(chord, pressed)) {
            *command = &line;
            return &chord;
        }
    return nullptr;
}

// Returns whether the key was used up. A closed console takes only bound chords; an open one takes
// everything except Ctrl and Alt combinations that have no binding.
bool CConsole::OnKey(const CKeyChord* chord)
{
    if (!m_bInitialised || !chord)
        return false;
    const CKeyChord& pressed = *chord;
    auto runBinding = [&] {
        std::string* command = nullptr;
        if (!FindBinding(pressed, &command))
            return false;
        // The bound key still counts as used when its command cannot run.
        if (m_pRootGroup && !g_ConsoleScriptStopped)
            AddText(ExecuteLine(*command));
        return true;
    };
    if (!m_bOpen)
        return runBinding();
    if (Holds(pressed, kKeyPageUp)) {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Stops when the oldest line reaches the top row: 100 stored lines on 20 rows allow an
        // offset of up to 80.
        if (m_ScrollOffset < StoredCountLocked() - m_RowCount)
            ++m_ScrollOffset;
        LayOutRowsLocked();
    } else if (Holds(pressed, kKeyPageDown)) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_ScrollOffset = std::max(0, m_ScrollOffset - 1);
        LayOutRowsLocked();
    } else if (Holds(pressed, kKeyUp)) {
        // The index runs from 0 to the history size, and the size itself stands for an empty line.
        // After a command it is at the size, so the first Up shows the latest entry.
        m_HistoryIndex = std::max(0, m_HistoryIndex - 1);
        m_InputLine = m_Prompt + (static_cast<size_t>(m_HistoryIndex) < m_History.size()
                                      ? m_History[static_cast<size_t>(m_HistoryIndex)]
                                      : std::string());
    } else if (Holds(pressed, kKeyDown)) {
        m_HistoryIndex = std::min(static_cast<int>(m_History.size()), m_HistoryIndex + 1);
        m_InputLine = m_Prompt + (static_cast<size_t>(m_HistoryIndex) < m_History.size()
                                      ? m_History[static_cast<size_t>(m_HistoryIndex)]
                                      : std::string());
    } else if (pressed.GetCharByte() == kCharReturn) {
        // While scripts are stopped, Return is ignored and the typed line stays as it is.
        if (m_pRootGroup && !g_ConsoleScriptStopped) {
            const std::string command = m_InputLine.substr(std::min(m_Prompt.size(), m_InputLine.size()));
            m_History.push_back(command);
            m_HistoryIndex = static_cast<int>(m_History.size());
            // The line is echoed with its prompt before the command runs, so it stands above the
            // command's output.
            AddLine(m_InputLine);
            AddText(ExecuteLine(command));
            // Rebuilt after execution, since a "cd" may have changed the prompt.
            m_InputLine = m_Prompt;
            // Locked only now: AddLine and AddText above take the same mutex, which is not
            // recursive.
            std::lock_guard<std::mutex> guard(m_Lock);
            m_ScrollOffset = 0;
            LayOutRowsLocked();
        }
    } else if (Holds(pressed, kKeyTab)) {
        Complete();
    } else if (Holds(pressed, kKeyBackspace)) {
        // The prompt is part of the line and must not be deleted.
        if (m_InputLine.size() > m_Prompt.size())
            m_InputLine.pop_back();
    } else if ((Holds(pressed, kKeyControl) && pressed.GetCount() > 1) ||
               (Holds(pressed, kKeyAlt) && pressed.GetCount() > 1)) {
        // A chord of Ctrl or Alt with another key goes to the bindings and is not typed into the
        // line.
        return runBinding();
    } else if (pressed.GetChar() != 0) {
        AppendChar(pressed.GetChar());
    }
    return true;
}

void CConsole::AppendChar(char16_t c)
{
    // The line is text of the 8-bit code page; a character outside it cannot be typed here.
    if (c >= 0x20 && c < 0x100)
        m_InputLine += static_cast<char>(c);
}

void CConsole::Complete()
{
    if (!m_pRootGroup)
        return;
    // The group tree completes absolute paths only, so the current path is put in front of
    // relative input. With nothing typed, the contents of the current group are listed.
    std::string typed = m_InputLine.substr(std::min(m_Prompt.size(), m_InputLine.size()));
    if (typed.empty())
        typed = m_CurrentPath;
    else if (typed[0] != '/')
        typed = m_CurrentPath + typed;
    std::string listing;
    if (!m_pRootGroup->Complete(typed, listing))
        return;
    if (!listing.empty()) {
        AddText(listing);
        std::lock_guard<std::mutex> guard(m_Lock);
        m_ScrollOffset = 0;
        LayOutRowsLocked();
        return;
    }
    // The completed path is absolute, so the part the prompt already shows is cut off: at
    // "/game/", "/game/select(" puts "select(" behind the prompt.
    m_InputLine = m_Prompt;
    if (typed.size() > m_Prompt.size())
        m_InputLine += typed.substr(std::min(m_CurrentPath.size(), typed.size()));
}

// ---- command lines ----

void CConsole::GoUp()
{
    // The path begins and ends with "/". For "/game/hm/" the last slash is dropped and the text
    // cut behind the one before it, giving "/game/"; the root stays "/".
    if (m_CurrentPath.size() > 1) {
        m_CurrentPath.pop_back();
        m_CurrentPath.resize(m_CurrentPath.rfind('/') + 1);
    }
    m_Prompt = m_CurrentPath + ">";
}

// Asks the path planner first, then the main commands, then handles "cd", and last the group tree.
// The first to answer ends the search, so an earlier handler hides a group command of the same
// name.
std::string CConsole::ExecuteLine(const std::string& line)
{
    if (std::optional<std::string> planner = ExecutePathPlannerCommand(line))
        return *planner;
    if (m_MainCommands)
        if (std::optional<std::string> reply = m_MainCommands(line))
            return *reply;
    if (!m_pRootGroup)
        return std::string();
    if (StartsWithNoCase(line, "cd..")) {
        GoUp();
        // Reset only if the line no longer begins with the prompt, as when "/game/>cd.." meets the
        // new prompt "/>".
        if (m_InputLine.size() < m_Prompt.size() || m_InputLine.compare(0, m_Prompt.size(), m_Prompt) != 0)
            m_InputLine = m_Prompt;
        return std::string();
    }
    if (StartsWithNoCase(line, "cd ")) {
        std::string argument = line.substr(3);
        if (argument.size() == 2 && StartsWithNoCase(argument, "..")) {
            GoUp();
        } else if (!argument.empty()) {
            if (argument[0] != '/')
                argument = m_CurrentPath + argument;
            // The root needs its own case, because ResolvePath finds no group for an empty name.
            if (argument == "/") {
                m_CurrentPath = "/";
            } else if (m_pRootGroup->ResolvePath(argument)) {
                // ResolvePath gives no trailing slash; adding it keeps m_CurrentPath ready for a
                // name to be appended. An unknown group leaves the path unchanged.
                m_CurrentPath = argument + "/";
            }
            m_Prompt = m_CurrentPath + ">";
        }
        m_InputLine = m_Prompt;
        return std::string();
    }
    if (line.empty())
        return std::string();
    // In "/game/", "hm/select(3)" becomes "/game/hm/select(3)"; ParseCall expects it without the
    // leading slash.
    const std::string full = line[0] == '/' ? line : m_CurrentPath + line;
    return m_pRootGroup->ParseCall(full.substr(1));
}

// ---- scripts ----

void CConsole::RunNextScriptLine()
{
    // Copied, because pop_front destroys the entry. Taking it off before it runs also lets a
    // script started by this line put its own lines at the front.
    const ScriptLine line = m_ScriptQueue.front();
    m_ScriptQueue.pop_front();
    m_History.push_back(line.text);
    m_HistoryIndex = static_cast<int>(m_History.size());
    // Judged where the line leads too: after "cd net", or behind a group no one has, a refused
    // command would otherwise run under another name.
    if (line.restricted &&
        (IsRefusedInLevelScript(line.text) || IsRefusedInLevelScript(ResolveCallTarget(line.text)))) {
        Logger().Warning("Konsole: \"%s\" ist in einem Levelskript nicht erlaubt\n", line.text.c_str());
        return;
    }
    // ExecuteScript reads these two while the line runs, so a nested script inherits the
    // restriction and counts one level deeper.
    m_RunningRestricted = line.restricted;
    m_RunningDepth = line.depth;
    const std::string result = ExecuteLine(line.text);
    m_RunningRestricted = false;
    m_RunningDepth = 0;
    AddText(result);
}

// Lines left over after a stop stay in the queue for ContinueScript.
void CConsole::RunQueue()
{
    while (!m_ScriptQueue.empty() && !g_ConsoleScriptStopped)
        RunNextScriptLine();
}

std::string CConsole::ResolveCallTarget(const std::string& line) const
{
    // As ExecuteLine reads it.
    if (!m_pRootGroup || line.empty() || StartsWithNoCase(line, "cd..") || StartsWithNoCase(line, "cd "))
        return line;
    // Must build the path as ExecuteLine does, or the name judged would differ from the command
    // run.
    const std::string full = line[0] == '/' ? line : m_CurrentPath + line;
    return m_pRootGroup->ResolveCallTarget(full.substr(1));
}

// Reduces the line to a bare command name before comparing: " /Net/Host (2)" becomes "net/host"
// and is refused for its "net/" prefix. The other names must match in full, so "exit" is refused
// but "exitmenu" is not.
bool CConsole::IsRefusedInLevelScript(const std::string& line)
{
    std::string call = line;
    const size_t start = call.find_first_not_of(" \t");
    call = start == std::string::npos ? std::string() : call.substr(start);
    if (!call.empty() && call[0] == '/')
        call.erase(0, 1);
    std::string name = call.substr(0, call.find('('));
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.pop_back();
    MakeLowerUmlaut(name);
    if (name.rfind("net/", 0) == 0)
        return true;
    for (const char* refused : {"dir", "exit", "quit", "bye", "bind", "writelog"})
        if (name == refused)
            return true;
    return false;
}

// Puts the file's lines at the front of the queue and runs the queue unless an outer run is
// already working through it. Without a file name it just runs what is queued.
bool CConsole::ExecuteScript(const std::string& file, bool restricted)
{
    if (!m_bInitialised) {
        Logger().Warning("Console: Script kann nicht ausgef\xFChrt werden, da Console nicht nicht initialisiert.\n");
        return false;
    }
    // A script started by a level's script is the level's too.
    restricted = restricted || m_RunningRestricted;
    // A script not started from a restricted line begins at depth 0, even if it is restricted
    // itself.
    const int depth = m_RunningRestricted ? m_RunningDepth + 1 : 0;
    if (restricted && depth > MAX_RESTRICTED_NESTING) {
        Logger().Warning("Konsole: Levelskript %s zu tief verschachtelt, nicht ausgef\xFChrt\n", file.c_str());
        return false;
    }
    // Read before the new lines go in. If lines were still waiting, they and the new ones are left
    // to the run in progress or to ContinueScript.
    const bool running = !m_ScriptQueue.empty();
    if (!file.empty()) {
        CEngineFile in;
        if (!in.Open(file))
            return false;
        std::vector<ScriptLine> lines;
        std::string line;
        while (in.ReadLine(line))
            lines.push_back({line, restricted, depth});
        in.Close();
        if (m_ScriptQueue.size() + lines.size() > MAX_QUEUED_LINES) {
            // A script that starts itself again and again: the run ends instead of growing.
            Logger().Warning("Console: Skript %s \xFC" "berschreitet %zu Zeilen, Lauf abgebrochen\n", file.c_str(),
                             MAX_QUEUED_LINES);
            // Emptying the queue also ends the outer run, whose loop finds nothing left.
            m_ScriptQueue.clear();
            return false;
        }
        // A script started by a script runs before the rest of its caller.
        m_ScriptQueue.insert(m_ScriptQueue.begin(), lines.begin(), lines.end());
        if (running)
            return true;
    }
    // A script whose last line starts it again would nest without end.
    if (m_QueueNesting >= MAX_QUEUE_NESTING) {
        Logger().Warning("Console: Skript %s zu tief verschachtelt, Lauf abgebrochen\n", file.c_str());
        m_ScriptQueue.clear();
        return false;
    }
    // Reached with a run in progress when the caller's last line started this script: the queue
    // was already empty, so RunQueue nests inside itself.
    ++m_QueueNesting;
    RunQueue();
    --m_QueueNesting;
    return true;
}

void CConsole::ContinueScript()
{
    // Cleared first, because RunQueue would otherwise return at once.
    g_ConsoleScriptStopped = false;
    if (!m_ScriptQueue.empty())
        ExecuteScript(std::string());
}

// ---- bindings, filters, log file ----

std::string CConsole::Bind(const std::string& chordText, const std::string& command)
{
    CKeyChord chord(chordText);
    std::string* existing = nullptr;
    // A chord that is already bound gets the new command in place of the old one.
    if (FindBinding(chord, &existing))
        *existing = command;
    else
        m_Bindings.emplace_back(chord, command);
    return "Das Kommando [" + command + "] wurde an Tastenkombination [" + chordText + "] gebunden\n";
}

void CConsole::ShowBinds()
{
    for (const auto& [chord, line] : m_Bindings) {
        char text[512];
        // Longer lines are cut to 511 characters.
        std::snprintf(text, sizeof text, "%12s: %s", chord.GetText().c_str(), line.c_str());
        AddLine(text);
    }
}

void CConsole::SetLogFilter(uint32_t levelMask, int32_t objectId)
{
    m_LevelMask = levelMask;
    m_ObjectFilter = objectId;
}

// A negative id means all: on adds -1 and 0 to 59, off leaves only -1 in the set.
void CConsole::EnablePropertyTraces(int32_t propertyId, bool on)
{
    if (on) {
        if (propertyId < 0) {
            m_TraceFilter.insert(-1);
            for (int32_t id = 0; id < kTracedProperties; ++id)
                m_TraceFilter.insert(id);
        } else {
            m_TraceFilter.insert(propertyId);
        }
    } else if (propertyId < 0) {
        m_TraceFilter = {-1};
    } else {
        m_TraceFilter.erase(propertyId);
    }
}

// Writes the stored lines, oldest first, to a file in the console folder. Without a name it makes
// one from the host name and the tick count.
bool CConsole::WriteLogFile(const std::string& fileName)
{
    std::string name = fileName;
    if (name.empty()) {
        char host[16] = {};
        char text[64];
        // The buffer is zeroed and its last byte held back, so a shortened host name still ends in
        // a null.
        if (gethostname(host, sizeof host - 1) == 0 && host[0])
            std::snprintf(text, sizeof text, "CONSOLE_%s_%u.log", host, CClock::GetTickCount());
        else
            std::snprintf(text, sizeof text, "CONSOLE_%u.log", CClock::GetTickCount());
        name = text;
    }
    if (!IsLogFileName(name)) {
        Logger().Warning("Konsole: Logdatei \"%s\" abgewiesen\n", name.c_str());
        return false;
    }
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_Ring.empty())
            return false;
        // Starts behind the marker, whose slot holds no shown line, and stops before the slot to
        // be written next.
        for (int slot = (m_OldestMarker + 1) % RING_SIZE; slot != m_WriteIndex; slot = (slot + 1) % RING_SIZE)
            lines.push_back(m_Ring[static_cast<size_t>(slot)]);
    }
    std::error_code made;
    // A failure here is not checked; opening the file then decides.
    std::filesystem::create_directories(FsNameFromGame(CONSOLE_FILE_FOLDER), made);
    CFile out;
    if (!out.Open(std::string(CONSOLE_FILE_FOLDER) + "/" + name, CFile::modeCreate | CFile::modeWrite))
        return false;
    for (const std::string& line : lines) {
        const std::string text = line + "\n";
        if (!out.Write(text.data(), static_cast<uint32_t>(text.size()))) {
            // A failed write abandons the file, and success is reported only when Close succeeds.
            out.Abort();
            return false;
        }
    }
    return out.Close();
}

bool CConsole::IsLogFileName(const std::string& name)
{
    // Five characters are one for the name and four for the extension, so "a.log" passes and
    // ".log" does not. The test also keeps size() - 4 from wrapping.
    if (!IsBareFileName(name) || name.size() < 5)
        return false;
    const std::string extension = ToLowerUmlaut(name.substr(name.size() - 4));
    return extension == ".log" || extension == ".txt";
}
