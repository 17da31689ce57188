#pragma once
// What the running game asks of the presentation side, filled from the input engine: held
// key bindings, the mouse and the wheel for the camera.
#include "game/GameServices.h"

#include <functional>
#include <string>

class CCampaign;
class CPlatformWindow;

class CGameFrontEnd : public IGameFrontEnd {
public:
    // The window whose system cursor is put back with the mouse; null leaves the cursor alone.
    void SetWindow(CPlatformWindow* window) { m_Window = window; }
    std::u16string GetText(int32_t id) const override;
    bool IsKeyHeld(const char* command) const override;
    void GetMouse(int& x, int& y, int& width, int& height) const override;
    int TakeWheelStep() override;
    void SetMousePosition(int x, int y) override;
    void SetMousePointer(int shape) override;
    void ShowMousePointer(bool show) override;
    // The game's menu requests go to the opener (the main control); none: they are dropped.
    void SetMenuOpener(std::function<void(const std::string&)> opener) { m_MenuOpener = std::move(opener); }
    void OpenGameMenu(const char* page) override;
    void CloseGameMenu(const char* page) override;
    // The game's save and close requests go to the main control; none: refused, dropped.
    void SetSaveRequester(std::function<bool(const std::u16string&)> requester) { m_SaveRequester = std::move(requester); }
    void SetMenuCloser(std::function<void(const std::string&)> closer) { m_MenuCloser = std::move(closer); }
    bool RequestSave(const std::u16string& name) override;
    void SetAutosaveRequester(std::function<void()> requester) { m_AutosaveRequester = std::move(requester); }
    void RequestAutosave() override;
    void SetFogSwitch(std::function<void(bool)> fogSwitch) { m_FogSwitch = std::move(fogSwitch); }
    // The game's screen fades go to the main control; none: dropped.
    void SetScreenFader(std::function<void(int32_t, bool)> fader) { m_ScreenFader = std::move(fader); }
    void StartScreenFade(int32_t ms, bool toBlack) override;
    void EnableFog(bool on) override;
    // The profiles the scripts' values go to (the main control's); none: 0 and dropped.
    void SetCampaign(CCampaign* campaign) { m_Campaign = campaign; }
    int32_t GetProfileVar(const std::string& key) const override;
    bool GetCampaignVar(int key, int32_t& high, int32_t& low, bool skipCurrent) const override;
    void SetCampaignVar(int key, int32_t high, int32_t low) override;
    void SetProfileVar(const std::string& key, int32_t value) override;
    bool IsBloodModeEnabled() const override;
    void ToggleBloodMode() override;
    // Cut scenes and the demo's requests go to the main control; none: dropped.
    void SetCinemaRecorder(std::function<void(bool)> recorder) { m_CinemaRecorder = std::move(recorder); }
    void OnCinemaScope(bool on) override
    {
        if (m_CinemaRecorder)
            m_CinemaRecorder(on);
    }
    void SetAutoplayRequester(std::function<void()> requester) { m_AutoplayRequester = std::move(requester); }
    void RequestAutoplay() override
    {
        if (m_AutoplayRequester)
            m_AutoplayRequester();
    }

private:
    CPlatformWindow* m_Window = nullptr;
    std::function<void(const std::string&)> m_MenuOpener;
    std::function<void(const std::string&)> m_MenuCloser;
    std::function<bool(const std::u16string&)> m_SaveRequester;
    std::function<void()> m_AutosaveRequester;
    std::function<void(bool)> m_FogSwitch;
    std::function<void(int32_t, bool)> m_ScreenFader;
    std::function<void(bool)> m_CinemaRecorder;
    std::function<void()> m_AutoplayRequester;
    CCampaign* m_Campaign = nullptr;
};

// The program's one front end.
CGameFrontEnd& GameFrontEnd();
