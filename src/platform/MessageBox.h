#pragma once
// Modal message boxes for errors that must reach the player even when the log is not read.
// Texts are Windows-1252 like every game string. Without a display the text goes to stderr and
// the default button (the first one) is the answer, so headless runs never block.
#include <cstdint>
#include <string>

class CPlatformWindow;

enum : uint32_t { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONERROR = 0x10, MB_ICONWARNING = 0x30 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// owner may be null. Returns the ID of the button pressed.
int ShowMessageBox(CPlatformWindow* owner, const char* text, const char* caption, uint32_t type);

// Sends every box to stderr without waiting (tests, automated runs under a virtual display,
// where nobody could press a button).
void SetMessageBoxesSuppressed(bool suppressed);
// Caption and text of the last box shown or suppressed ("" before the first).
const char* GetLastMessageBoxCaption();
const char* GetLastMessageBoxText();
