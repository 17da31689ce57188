#include "platform/MessageBox.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "platform/Window.h"

void Latin1ToUtf8(const char* latin1, char* out, int outSize)
{
    if (!out || outSize <= 0) return;
    int n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(latin1 ? latin1 : ""); *p; ++p) {
        const int need = *p < 0x80 ? 1 : 2;
        if (n + need >= outSize) break;
        if (*p < 0x80) {
            out[n++] = char(*p);
        } else {
            out[n++] = char(0xC0 | (*p >> 6));
            out[n++] = char(0x80 | (*p & 0x3F));
        }
    }
    out[n] = 0;
}

namespace {
bool s_Suppressed = false;
std::string s_LastCaption, s_LastText;
} // namespace

void SetMessageBoxesSuppressed(bool suppressed) { s_Suppressed = suppressed; }
const char* GetLastMessageBoxCaption() { return s_LastCaption.c_str(); }
const char* GetLastMessageBoxText() { return s_LastText.c_str(); }

int ShowMessageBox(CPlatformWindow* owner, const char* text, const char* caption, uint32_t type)
{
    std::string utfText(std::string(text ? text : "").size() * 2 + 1, '\0');
    std::string utfCaption(std::string(caption ? caption : "").size() * 2 + 1, '\0');
    Latin1ToUtf8(text, utfText.data(), int(utfText.size()));
    Latin1ToUtf8(caption, utfCaption.data(), int(utfCaption.size()));

    s_LastCaption = caption ? caption : "";
    s_LastText = text ? text : "";
    const uint32_t buttonsKind = type & 0xF;
    const int first = buttonsKind == MB_YESNO ? IDYES : IDOK;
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
