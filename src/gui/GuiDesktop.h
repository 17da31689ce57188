#pragma once
// Root of the widget tree, laid out in the 1280 x 1024 design space.
//
// TODO(gui): the desktop picture, the menu background animation and the menu music.
#include "gui/Widget.h"

class CMainControl;

class CGuiDesktop : public CWidget {
public:
    CGuiDesktop(CMainControl* control, int width, int height, bool visible)
        : m_pMainControl(control), m_DesignWidth(width), m_DesignHeight(height), m_bVisible(visible)
    {
    }
    void ReleaseResources() {}
    void StopMenuMusic() {}
    void RestartMenuMusic() {}
    virtual void DrawMenuBackground(GuiRect clip) { (void)clip; }
    bool IsVisible() const { return m_bVisible; }
    CMainControl* GetMainControl() const { return m_pMainControl; }
    int GetDesignWidth() const { return m_DesignWidth; }
    int GetDesignHeight() const { return m_DesignHeight; }

private:
    CMainControl* m_pMainControl;
    int m_DesignWidth;
    int m_DesignHeight;
    bool m_bVisible;
};
