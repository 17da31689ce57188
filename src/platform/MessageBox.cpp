/*
 * Shows a modal SDL message box with German button labels and returns the ID of the answer. The
 * request is recorded as the last caption and text before any decision, so the getters see
 * suppressed boxes too. A suppressed box, a missing video subsystem or a failing SDL call sends
 * the text to stderr and returns the first button's ID instead.
 */
#include "platform/MessageBox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "core/CodePage.h"
#include "platform/Window.h"

namespace {
bool s_Suppressed = false;
std::string s_LastCaption, s_LastText;
} // namespace

void SetMessageBoxesSuppressed(bool suppressed) { s_Suppressed = suppressed; }
// The pointer is valid only until the next ShowMessageBox, which assigns the string.
const char* GetLastMessageBoxCaption() { return s_LastCaption.c_str(); }
const char* GetLastMessageBoxText() { return s_LastText.c_str(); }

int ShowMessageBox(CPlatformWindow* owner, const char* text, const char* caption, uint32_t type)
{
    const std::string utfText = Cp1252ToUtf8(text ? text : "");
    const std::string utfCaption = Cp1252ToUtf8(caption ? caption : "");

    s_LastCaption = caption ? caption : "";
    s_LastText = text ? text : "";
    // The low four bits choose the buttons and the next four the icon: 0x14 is MB_YESNO with
    // MB_ICONERROR.
    const uint32_t buttonsKind = type & 0xF;
    const int first = buttonsKind == MB_YESNO ? IDYES : IDOK;
    // The flag is tested first, so a suppressed box never starts the video subsystem.
    if (s_Suppressed || (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)) {
        std::fprintf(stderr, "%s: %s\n", utfCaption.c_str(), utfText.c_str());
        return first;
    }
    SDL_MessageBoxButtonData buttons[2];
    int count = 1;
    if (buttonsKind == MB_YESNO) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Ja"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "Nein"};
        count = 2;
    } else if (buttonsKind == MB_OKCANCEL) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Abbrechen"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
    }
    SDL_MessageBoxData data{};
    // Whole values are compared because 0x30 contains the bit of 0x10; a plain bit test would turn
    // warnings into errors.
    data.flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                 : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
    data.window = owner ? static_cast<SDL_Window*>(owner->GetNativeWindow()) : nullptr;
    data.title = utfCaption.c_str();
    data.message = utfText.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = first;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) {
        std::fprintf(stderr, "%s: %s\n", utfCaption.c_str(), utfText.c_str());
        return first;
    }
    return pressed;
}
