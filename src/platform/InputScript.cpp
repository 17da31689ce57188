/*
 * Turns a text script into a list of commands sorted by pass and plays them back as SDL events.
 * Parse builds the list; then, once a main-loop pass, BeginPass maps the main pass to a script
 * pass, and that result goes to Inject and ScreenshotsAt. A wait delays the script by raising
 * m_Held, so later commands shift without being renumbered. Log waits are marked by OnLogMessage,
 * possibly on another thread, and read by BeginPass under m_SeenLock; file waits are polled.
 * Modifiers, buttons and pointer persist between passes because pushed events do not change SDL's
 * own device state.
 */
#include "platform/InputScript.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Logger.h"
#include "platform/Window.h"

namespace {

// Starts at 1 so that a Command's default kind 0 means no word matched, which ParseLine refuses.
enum Kind : int { KEYDOWN = 1, KEYUP, KEY, MOUSEMOVE, BUTTONDOWN, BUTTONUP, CLICK, WHEEL, TEXT, SCREENSHOT, QUIT, WAITLOG, WAITFILE };

const struct {
    const char* word;
    int kind;
} kWords[] = {
    {"keydown", KEYDOWN}, {"keyup", KEYUP}, {"key", KEY}, {"mousemove", MOUSEMOVE}, {"buttondown", BUTTONDOWN},
    {"buttonup", BUTTONUP}, {"click", CLICK}, {"wheel", WHEEL}, {"text", TEXT}, {"screenshot", SCREENSHOT},
    {"quit", QUIT}, {"waitlog", WAITLOG}, {"waitfile", WAITFILE},
};

const struct {
    const char* word;
    int button;
} kScriptButtons[] = {{"left", SDL_BUTTON_LEFT}, {"right", SDL_BUTTON_RIGHT}, {"middle", SDL_BUTTON_MIDDLE}};

// Positions and counts of a script stay in the range a window can have.
constexpr long kMaxCoordinate = 32767;
constexpr long kMaxWheel = 100;
// Far below HELD (4294967295), so a held pass can never match a command.
constexpr unsigned long kMaxPass = 100000000;
constexpr long kMaxWaitSeconds = 3600;

std::string TrimScriptLine(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// The whole word must be a number: "12px" is refused. A value too large for long comes back from
// strtol as its limit and fails the range check. out is written only on success.
bool ReadNumber(std::istringstream& in, long low, long high, int& out)
{
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    const long v = strtol(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || v < low || v > high) return false;
    out = int(v);
    return true;
}

// Gives 0 for a key that is no modifier, so or-ing it in or masking it out leaves the held
// modifiers as they are.
uint16_t ModifierOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LSHIFT: return KMOD_LSHIFT;
    case SDLK_RSHIFT: return KMOD_RSHIFT;
    case SDLK_LCTRL: return KMOD_LCTRL;
    case SDLK_RCTRL: return KMOD_RCTRL;
    case SDLK_LALT: return KMOD_LALT;
    case SDLK_RALT: return KMOD_RALT;
    default: return 0;
    }
}

} // namespace

// Also false when Parse refused a line, although the good lines are then loaded and will play. A
// file that does not open leaves the earlier commands in place.
bool CInputScript::Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Logger().Error("Eingabeskript %s nicht gefunden\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

// The logger holds a pointer to this object, so it must be taken back before the members go.
CInputScript::~CInputScript()
{
    if (m_Listening)
        Logger().RemoveListener(this);
}

bool CInputScript::Parse(const std::string& script)
{
    // Not listening while the lists change.
    if (m_Listening) {
        // OnLogMessage walks m_Commands without a lock of its own for it, and a refused line below
        // logs while the list is still growing.
        Logger().RemoveListener(this);
        m_Listening = false;
    }
    m_Commands.clear();
    std::istringstream lines(script);
    std::string line;
    int number = 0;
    bool ok = true;
    while (std::getline(lines, line)) {
        ++number;
        const std::string trimmed = TrimScriptLine(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        if (!ParseLine(trimmed, number)) {
            Logger().Error("Eingabeskript Zeile %d verworfen: %.80s\n", number, trimmed.c_str());
            ok = false;
        }
    }
    // Passes in order; a stable sort keeps the file order inside one pass.
    std::stable_sort(m_Commands.begin(), m_Commands.end(),
                     [](const Command& a, const Command& b) { return a.pass < b.pass; });
    // Both run parallel to m_Commands by index, so they are sized after the sort, and the list
    // must not be reordered afterwards.
    m_Seen.assign(m_Commands.size(), 0);
    m_Done.assign(m_Commands.size(), 0);
    m_Held = 0;
    m_WaitStart = -1.0;
    const bool waits =
        std::any_of(m_Commands.begin(), m_Commands.end(), [](const Command& c) { return c.kind == WAITLOG; });
    // Registered last, when the lists are final. File waits need no listener.
    if (waits) {
        Logger().AddListener(this);
        m_Listening = true;
    }
    return ok;
}

// Marks every log wait whose text occurs in the line, also those of later passes; such a wait is
// then over as soon as its pass is reached. The match is case-sensitive.
void CInputScript::OnLogMessage(const char* text, int, int, int)
{
    // Under the logger's lock, from any thread: only marks, never logs.
    std::lock_guard<std::mutex> lock(m_SeenLock);
    for (size_t i = 0; i < m_Commands.size(); ++i)
        if (m_Commands[i].kind == WAITLOG && !m_Seen[i] && strstr(text, m_Commands[i].text.c_str()))
            m_Seen[i] = 1;
}

double CInputScript::Now(bool wall) const
{
    const std::function<double()>& clock = wall ? m_WallNow : m_Now;
    if (clock)
        return clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Example: a wait at pass 5 is unmet in main passes 5, 6 and 7. Each returns HELD and m_Held grows
// to 3. When the text has come by main pass 8, 8 - 3 gives script pass 5, and main pass 9 gives 6.
uint32_t CInputScript::BeginPass(uint32_t mainPass)
{
    // The unsigned subtraction below would wrap to a huge pass number.
    if (mainPass < m_Held)
        return HELD;
    const uint32_t pass = mainPass - m_Held;
    for (size_t i = 0; i < m_Commands.size(); ++i) {
        const Command& c = m_Commands[i];
        // A finished wait is not asked again while a later wait of the same pass still holds, so
        // its file may vanish meanwhile.
        if (c.pass != pass || (c.kind != WAITLOG && c.kind != WAITFILE) || m_Done[i])
            continue;
        bool seen = false;
        if (c.kind == WAITFILE) {
            std::error_code ec;
            // With the error code, exists does not throw; a failed lookup counts as not there yet
            // and is tried again next pass.
            seen = std::filesystem::exists(c.text, ec);
        } else {
            // Held for this read only: the warning below reaches OnLogMessage, which takes the
            // same non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_SeenLock);
            seen = m_Seen[i] != 0;
        }
        const double now = Now(c.kind == WAITFILE);
        // Time counts from the first pass that reaches the wait, not from loading. Negative means
        // no wait is being timed, so the clocks must return seconds from 0 up.
        if (m_WaitStart < 0.0)
            m_WaitStart = now;
        // With a cap of 10 s started at 100.0, the script still holds at 109.9 and goes on at
        // 110.0.
        if (!seen && now - m_WaitStart < double(c.a)) {
            ++m_Held;
            return HELD;
        }
        if (!seen)
            Logger().Warning("Eingabeskript: nach %d s nicht mehr gewartet auf \"%.80s\"\n", c.a, c.text.c_str());
        m_Done[i] = 1;
        // The next wait, even one in this pass, gets its full time.
        m_WaitStart = -1.0;
    }
    return pass;
}

// The command joins the list only at the end, after every check, so a refused line leaves nothing
// behind.
bool CInputScript::ParseLine(const std::string& line, int)
{
    std::istringstream in(line);
    std::string passWord, word;
    if (!(in >> passWord >> word)) return false;
    char* end = nullptr;
    const unsigned long pass = strtoul(passWord.c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the value round to a positive one, hence the separate
    // test for '-'.
    if (end == passWord.c_str() || *end != '\0' || passWord[0] == '-' || pass > kMaxPass) return false;
    Command c;
    c.pass = uint32_t(pass);
    for (const auto& w : kWords)
        if (word == w.word) c.kind = w.kind;
    std::string rest;
    switch (c.kind) {
    case KEYDOWN:
    case KEYUP:
    case KEY: {
        // The rest of the line, not one word, as key names such as "Left Ctrl" hold spaces.
        std::getline(in, rest);
        rest = TrimScriptLine(rest);
        const SDL_Keycode key = SDL_GetKeyFromName(rest.c_str());
        if (rest.empty() || key == SDLK_UNKNOWN) return false;
        c.a = int(key);
        c.text = rest;
        break;
    }
    case MOUSEMOVE:
        if (!ReadNumber(in, 0, kMaxCoordinate, c.b) || !ReadNumber(in, 0, kMaxCoordinate, c.c)) return false;
        break;
    case BUTTONDOWN:
    case BUTTONUP:
    case CLICK: {
        std::string button;
        in >> button;
        for (const auto& b : kScriptButtons)
            if (button == b.word) c.a = b.button;
        // SDL numbers its buttons from 1, so 0 means that no button word matched.
        if (c.a == 0 || !ReadNumber(in, 0, kMaxCoordinate, c.b) || !ReadNumber(in, 0, kMaxCoordinate, c.c))
            return false;
        break;
    }
    case WHEEL:
        if (!ReadNumber(in, -kMaxWheel, kMaxWheel, c.a) || c.a == 0) return false;
        break;
    case TEXT:
    case SCREENSHOT:
        std::getline(in, rest);
        c.text = TrimScriptLine(rest);
        // Counted in bytes, with one left for the ending zero: SDL2's field of 32 takes 31, and a
        // letter outside ASCII uses two or more. A file name must stay below 32 * 64 = 2048.
        if (c.text.empty() || c.text.size() >= sizeof(SDL_TextInputEvent{}.text) * (c.kind == TEXT ? 1 : 64))
            return false;
        break;
    case WAITLOG:
    case WAITFILE:
        if (!ReadNumber(in, 1, kMaxWaitSeconds, c.a))
            return false;
        std::getline(in, rest);
        c.text = TrimScriptLine(rest);
        if (c.text.empty() || c.text.size() >= size_t(CLogger::TEXT_MAX))
            return false;
        break;
    case QUIT: break;
    default: return false;
    }
    if (c.kind != KEYDOWN && c.kind != KEYUP && c.kind != KEY && c.kind != TEXT && c.kind != SCREENSHOT &&
        c.kind != WAITLOG && c.kind != WAITFILE) {
        // The other kinds have read the line to its end; here "5 wheel 1 2" is refused for the 2.
        if (in >> rest) return false; // trailing words
    }
    m_Commands.push_back(c);
    return true;
}

namespace {

uint32_t WindowId(CPlatformWindow& window)
{
    return window.GetNativeWindow() ? SDL_GetWindowID(static_cast<SDL_Window*>(window.GetNativeWindow())) : 0;
}

void PushKey(uint32_t windowId, bool down, SDL_Keycode key, SDL_Scancode scancode, uint16_t mod)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.timestamp = SDL_GetTicks();
    e.key.windowID = windowId;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// The character a held Shift makes of a key on a US keyboard (scripts type "(" as Shift and 9).
char ShiftedChar(char c)
{
    // The two tables match by position: '9' and '(' are both at index 8. Characters not listed,
    // letters among them, come back unchanged.
    static const char kPlain[] = "1234567890-=[]\\;',./`";
    static const char kShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
    for (size_t i = 0; kPlain[i]; ++i)
        if (kPlain[i] == c)
            return kShifted[i];
    return c;
}

void PushText(uint32_t windowId, const std::string& text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.timestamp = SDL_GetTicks();
    e.text.windowID = windowId;
    // Stops one byte short of the field, as std::string::copy writes no ending zero.
    text.copy(e.text.text, sizeof(e.text.text) - 1);
    SDL_PushEvent(&e);
}

// x, y in the game's picture, as the script gives them.
void PushButton(CPlatformWindow& window, bool down, int button, int x, int y)
{
    const uint32_t windowId = WindowId(window);
    // Converts x and y in place; SDL's mouse events carry window positions.
    window.PictureToWindow(x, y);
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.timestamp = SDL_GetTicks();
    e.button.windowID = windowId;
    e.button.button = uint8_t(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

} // namespace

// Takes the result of BeginPass; for HELD no command matches and nothing is pushed.
void CInputScript::Inject(uint32_t pass, CPlatformWindow& window)
{
    uint16_t& mod = m_Modifiers;
    uint32_t& buttons = m_Buttons;
    int& mouseX = m_MouseX;
    int& mouseY = m_MouseY;
    const uint32_t id = WindowId(window);
    // What the system has sent already (the echo of a warped cursor among it) goes first, as
    // it would before the moves of a real device; a script's move must not be undone by it.
    if (std::any_of(m_Commands.begin(), m_Commands.end(), [pass](const Command& c) { return c.pass == pass; }))
        SDL_PumpEvents();
    for (const Command& c : m_Commands) {
        if (c.pass != pass) continue;
        const SDL_Keycode key = SDL_Keycode(c.a);
        // The keyboard's layout is known only once the video subsystem runs, after the script was read.
        SDL_Scancode scancode = SDL_GetScancodeFromKey(key);
        // A key the current layout does not map is looked up by the name kept in the command's
        // text.
        if (scancode == SDL_SCANCODE_UNKNOWN)
            scancode = SDL_GetScancodeFromName(c.text.c_str());
        switch (c.kind) {
        case KEYDOWN:
            // Changed before the push, so Left Shift's own down event already carries the modifier
            // and its up event no longer does.
            mod |= ModifierOf(key);
            PushKey(id, true, key, scancode, mod);
            break;
        case KEYUP:
            mod &= uint16_t(~ModifierOf(key));
            PushKey(id, false, key, scancode, mod);
            break;
        case KEY:
            // Leaves mod alone: only keydown holds a modifier for later commands.
            PushKey(id, true, key, scancode, mod);
            // A single printable character types itself, as SDL's text event would follow.
            if (c.text.size() == 1 && c.text[0] > ' ' && c.text[0] < 0x7F && !(mod & (KMOD_CTRL | KMOD_ALT))) {
                // "A" types 'a', or 'A' with Shift held; "9" with Shift types '('. With Ctrl or
                // Alt held no text is sent.
                const char typed = (mod & KMOD_SHIFT) ? ShiftedChar(c.text[0]) : char(tolower(c.text[0]));
                PushText(id, std::string(1, typed));
            }
            PushKey(id, false, key, scancode, mod);
            break;
        case MOUSEMOVE: {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.timestamp = SDL_GetTicks();
            e.motion.windowID = id;
            e.motion.state = buttons;
            int x = c.b, y = c.c;
            window.PictureToWindow(x, y);
            e.motion.x = x;
            e.motion.y = y;
            // Relative to the last mousemove in window positions: from (100, 50) to (130, 40)
            // gives 30 and -10. The first move counts from (0, 0).
            e.motion.xrel = x - mouseX;
            e.motion.yrel = y - mouseY;
            mouseX = x;
            mouseY = y;
            SDL_PushEvent(&e);
            break;
        }
        case BUTTONDOWN:
            // A bit mask, as motion events report it: right is button 3 and sets bit value 4. It
            // stays set for the moves of a drag until buttonup.
            buttons |= SDL_BUTTON(c.a);
            PushButton(window, true, c.a, c.b, c.c);
            break;
        case BUTTONUP:
            buttons &= ~SDL_BUTTON(c.a);
            PushButton(window, false, c.a, c.b, c.c);
            break;
        case CLICK:
            PushButton(window, true, c.a, c.b, c.c);
            PushButton(window, false, c.a, c.b, c.c);
            break;
        case WHEEL: {
            SDL_Event e{};
            e.type = SDL_MOUSEWHEEL;
            e.wheel.timestamp = SDL_GetTicks();
            e.wheel.windowID = id;
            e.wheel.y = c.a;
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            SDL_PushEvent(&e);
            break;
        }
        case TEXT: PushText(id, c.text); break;
        case QUIT: {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.timestamp = SDL_GetTicks();
            e.window.windowID = id;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&e);
            break;
        }
        // Waits and screenshots push no event; BeginPass and ScreenshotsAt deal with them.
        default: break;
        }
    }
}

std::vector<std::string> CInputScript::ScreenshotsAt(uint32_t pass) const
{
    std::vector<std::string> files;
    for (const Command& c : m_Commands)
        if (c.pass == pass && c.kind == SCREENSHOT) files.push_back(c.text);
    return files;
}

// The sort puts the highest pass at the back. This is a script pass: after waits held 3 passes,
// the main loop reaches it 3 passes later. An empty script also gives 0, which IsEmpty tells
// apart.
uint32_t CInputScript::LastPass() const
{
    return m_Commands.empty() ? 0 : m_Commands.back().pass;
}
