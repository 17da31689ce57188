#pragma once
// Injected input for tests of the real program: a script of SDL events that the window layer
// receives as if a player had made them, so they travel the whole way a real key or mouse
// event does (SDL event -> window message -> input engine -> game). The program reads the
// script named by the environment variable KORVANTH_INPUT_SCRIPT.
//
// One command a line, "<pass> <command> <arguments>"; blank lines and lines starting with '#'
// are skipped. <pass> counts the main loop's passes from 0; commands of one pass run in file
// order, before that pass pumps its events. Key names are SDL's ("Left", "Up", "Escape", "A",
// "Left Ctrl", "F1", "Space").
//   keydown <key>            a key goes down (and stays down until keyup)
//   keyup <key>              it comes up
//   key <key>                down and up in the same pass (a single letter types itself; with
//                            Shift held, the character Shift makes of it on a US keyboard)
//   mousemove <x> <y>        the pointer moves to position (x, y) of the game's picture (the
//                            window's own position while the picture fills the window)
//   buttondown <b> <x> <y>   b = left, right or middle
//   buttonup <b> <x> <y>
//   click <b> <x> <y>        down and up
//   wheel <n>                the wheel turns n notches (positive: away from the player)
//   text <characters>        typed text (UTF-8), the rest of the line
//   screenshot <file>        after the pass's frame is shown, the shown frame goes to file
//   quit                     the window is asked to close
//   waitlog <s> <text>       the script holds at this pass (nothing of it or later runs, the
//                            game goes on) until a log line holding text has been written since
//                            the script was read, or for at most s seconds (then a warning line);
//                            a paced program (core/Clock.h) counts them in its paced time
//   waitfile <s> <file>      the same until the file exists (another process, say a screen
//                            grabber, tells the script it may go on); its seconds are the wall
//                            clock's even when paced, as the other process runs on that clock
// A bad line is refused with a log line naming it; the rest of the script still runs.
//
// Threads: the main thread only, like every SDL call of the window layer.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/Logger.h"

class CPlatformWindow;

class CInputScript : public CLogListener {
public:
    // The script pass of a main-loop pass while a wait holds: no command has it.
    static constexpr uint32_t HELD = 0xFFFFFFFFu;

    CInputScript() = default;
    ~CInputScript() override;
    CInputScript(const CInputScript&) = delete;
    CInputScript& operator=(const CInputScript&) = delete;

    struct Command {
        uint32_t pass = 0;
        int kind = 0;
        int a = 0, b = 0, c = 0; // key code, or button, x, y, or wheel notches
        std::string text;        // typed text, the screenshot file or the awaited log text
    };

    // False when the file does not open; bad lines are logged and left out.
    bool Load(const std::string& path);
    bool Parse(const std::string& script);
    // The script pass of the main loop's pass (called once a pass, before Inject): the main
    // pass less the passes waits have held so far, or HELD while a wait holds.
    uint32_t BeginPass(uint32_t mainPass);
    // Pushes this script pass's input into SDL's queue for the window's next pump.
    void Inject(uint32_t pass, CPlatformWindow& window);
    // The screenshot files asked for at this pass.
    std::vector<std::string> ScreenshotsAt(uint32_t pass) const;
    bool IsEmpty() const { return m_Commands.empty(); }
    // The last pass that has a command.
    uint32_t LastPass() const;
    const std::vector<Command>& GetCommands() const { return m_Commands; }

    void OnLogMessage(const char* text, int level, int objectId, int propertyId) override;
    // Seconds for the log waits' caps; the steady clock unless a paced program or a test sets another.
    void SetClock(std::function<double()> nowSeconds) { m_Now = std::move(nowSeconds); }
    // Seconds for the file waits' caps; the steady clock unless a test sets another.
    void SetWallClock(std::function<double()> nowSeconds) { m_WallNow = std::move(nowSeconds); }

private:
    bool ParseLine(const std::string& line, int lineNumber);
    double Now(bool wall) const;

    // Per command: its awaited text was logged (waits only), its wait is over.
    std::vector<char> m_Seen;
    std::vector<char> m_Done;
    std::mutex m_SeenLock;
    bool m_Listening = false;
    uint32_t m_Held = 0;
    double m_WaitStart = -1.0;
    std::function<double()> m_Now;
    std::function<double()> m_WallNow;

    std::vector<Command> m_Commands;
    // Modifiers, buttons and pointer left by earlier commands, as SDL reports them with each event.
    uint16_t m_Modifiers = 0;
    uint32_t m_Buttons = 0;
    int m_MouseX = 0;
    int m_MouseY = 0;
};
