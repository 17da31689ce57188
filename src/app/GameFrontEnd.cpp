/*
 * Carries the running game's requests to the input engine, the text manager, the mouse pointer,
 * the campaign and the callbacks set from outside. The window, the campaign and the callbacks may
 * be unset; a request that needs one is then dropped or gets a neutral answer.
 */
#include "app/GameFrontEnd.h"

#include "gui/TextManager.h"
#include "script/Campaign.h"
#include "gui/MousePointer.h"
#include "input/DIEngine.h"
#include "platform/Window.h"

CGameFrontEnd& GameFrontEnd()
{
    // Built on the first call, and C++ guards that construction against several threads arriving
    // at once.
    static CGameFrontEnd instance;
    return instance;
}

std::u16string CGameFrontEnd::GetText(int32_t id) const
{
    const char16_t* text = nullptr;
    // An unknown id and a null text both end as an empty string, so callers need no null test.
    if (!TextManager().FindText(id, &text) || !text)
        return std::u16string();
    return std::u16string(text);
}

bool CGameFrontEnd::IsKeyHeld(const char* command) const
{
    return command && DIEngine().IsKeyActive(command);
}

void CGameFrontEnd::GetMouse(int& x, int& y, int& width, int& height) const
{
    x = DIEngine().GetMouseX();
    y = DIEngine().GetMouseY();
    width = DIEngine().GetScreenWidth();
    height = DIEngine().GetScreenHeight();
}

int CGameFrontEnd::TakeWheelStep()
{
    return DIEngine().GetWheelStep();
}

void CGameFrontEnd::SetMousePosition(int x, int y)
{
    // The window's cursor is placed from the position read back from the input engine, not from x
    // and y, so the two agree even if the engine holds another value.
    DIEngine().SetMousePosition(x, y);
    // The system cursor goes back too: left where it was, its next motion would report the
    // whole way moved since mouse look began, and the view would turn on and on.
    if (m_Window)
        m_Window->WarpMouse(DIEngine().GetMouseX(), DIEngine().GetMouseY());
}

void CGameFrontEnd::SetMousePointer(int shape)
{
    MousePointer().SetPointer(shape, 0);
}

void CGameFrontEnd::ShowMousePointer(bool show)
{
    MousePointer().Show(show);
}

void CGameFrontEnd::OpenGameMenu(const char* page)
{
    // The null test must come first: the opener takes a std::string, which may not be built from a
    // null pointer.
    if (page && m_MenuOpener)
        m_MenuOpener(page);
}

void CGameFrontEnd::CloseGameMenu(const char* page)
{
    if (page && m_MenuCloser)
        m_MenuCloser(page);
}

bool CGameFrontEnd::RequestSave(const std::u16string& name)
{
    // False means either that no requester is set or that it refused.
    return m_SaveRequester && m_SaveRequester(name);
}

void CGameFrontEnd::RequestAutosave()
{
    if (m_AutosaveRequester)
        m_AutosaveRequester();
}

int32_t CGameFrontEnd::GetProfileVar(const std::string& key) const
{
    // The 0 given without a campaign looks the same as a stored 0.
    return m_Campaign ? m_Campaign->GetProfileVar(key) : 0;
}

void CGameFrontEnd::SetProfileVar(const std::string& key, int32_t value)
{
    if (m_Campaign)
        m_Campaign->SetProfileVar(key, value);
}

bool CGameFrontEnd::GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const
{
    // Without a campaign high and low are left untouched, so read them only after a true result.
    return m_Campaign && m_Campaign->FindLevelState(key, high, low, skipCurrent);
}

void CGameFrontEnd::SetCampaignVar(int key, int32_t high, int32_t low)
{
    if (m_Campaign)
        m_Campaign->SetCurLevelState(key, high, low);
}

void CGameFrontEnd::StartScreenFade(int32_t ms, bool toBlack)
{
    if (m_ScreenFader)
        m_ScreenFader(ms, toBlack);
}

void CGameFrontEnd::EnableFog(bool on)
{
    if (m_FogSwitch)
        m_FogSwitch(on);
}

bool CGameFrontEnd::IsBloodModeEnabled() const { return TextManager().IsBloodModeEnabled(); }

void CGameFrontEnd::ToggleBloodMode() { TextManager().ToggleBloodMode(); }
