#pragma once
// The root of the widget tree: the whole 1280 x 1024 design space. Events enter the tree
// here and messages sent to the root end here. While the menu screen is up it draws the
// scrolling menu background, and it plays the menu music that menu pages ask for with the
// messages 352 to 354.
//
// Entry points for the main control and the input engine: OnMouseEvent (a mouse event in
// screen pixels), OnKeyDown (a key chord and the character the window paired with it),
// OnCharacter (a typed character alone); each dispatches once and flushes deferred deletes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gui/GuiRef.h"
#include "gui/Widget.h"

class CMainControl;
class CMenuAnimation;

class CGuiDesktop : public CWidget {
public:
    CGuiDesktop(CMainControl* control, int width, int height, bool visible);
    ~CGuiDesktop() override;

    // What the desktop asks its owner: is the menu screen up (no game loaded), and is the
    // running game halted (or none runs). Unset: menu screen, halted.
    void SetHostQueries(std::function<bool()> isMenuScreen, std::function<bool()> isGameHalted);

    bool OnWheelDown(const GuiPoint&) override { return false; }
    bool OnWheelUp(const GuiPoint&) override { return false; }
    bool OnRButtonDblClk(const GuiPoint&) override { return false; }
    bool OnMButtonDblClk(const GuiPoint&) override { return false; }
    bool OnLButtonDblClk(const GuiPoint&) override { return false; }
    bool OnLClick(const GuiPoint&) override { return false; }
    bool OnMClick(const GuiPoint&) override { return false; }
    bool OnRClick(const GuiPoint&) override { return false; }
    bool OnRButtonDown(const GuiPoint&) override { return false; }
    bool OnMButtonDown(const GuiPoint&) override { return false; }
    bool OnLButtonDown(const GuiPoint&) override { return false; }
    bool OnRButtonUp(const GuiPoint&) override { return false; }
    bool OnMButtonUp(const GuiPoint&) override { return false; }
    bool OnLButtonUp(const GuiPoint&) override { return false; }
    bool OnMouseEnter() override { return false; }
    bool OnMouseLeave() override { return false; }
    bool OnMouseMove(const GuiPoint&) override { return false; }
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;

    void PlayMenuMusic(const std::string& file, bool loop);
    void StopMenuMusic();
    void RestartMenuMusic();
    int GetMenuMusicLength();
    void EndMenu();
    void Preload(const std::string& name) { (void)name; }
    void ReleaseResources();
    // The background alone (video mode draws only this).
    virtual void DrawMenuBackground(GuiRect clip) { DrawContent(clip); }

    // Input entry points; each answers whether a widget took the input.
    bool OnMouseEvent(int type, int x, int y);
    bool OnKeyDown(const CKeyChord& chord, char16_t character);
    bool OnCharacter(char16_t character);

    CMainControl* GetMainControl() const { return m_MainControl; }
    int GetMusicSoundId() const { return m_MusicSoundId; }
    const std::string& GetMusicFile() const { return m_MusicFile; }
    CMenuAnimation* GetMenuAnimation() const { return m_MenuAnimation.get(); }

private:
    std::unique_ptr<CMenuAnimation> m_MenuAnimation;
    int m_MusicSoundId = -1;
    std::string m_MusicFile;
    uint32_t m_LastTick = 0;
    CMainControl* m_MainControl;
    bool m_MusicLoop = true;
    std::function<bool()> m_IsMenuScreen;
    std::function<bool()> m_IsGameHalted;
};
