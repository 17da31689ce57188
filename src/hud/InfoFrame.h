#pragma once
// A framed text over the game view (a mission hint, an objective, a message box of the game
// logic), built from the game's description of it. It sizes and places itself from the
// description and its text when it is added to its parent, may keep room for a portrait at
// the left, and may carry a blinking close button below the text. It takes no input itself:
// every event passes on to the widgets below.
//
// Threads: main thread only.
#include "game/GameRecords.h"
#include "gui/TextLayout.h"
#include "gui/Widget.h"

#include <cstdint>

class CGuiIconTable;
class CToolbarButton;

class CInfoFrame : public CWidget {
public:
    enum : int32_t {
        RIGHT_EDGE = 0x001,
        LEFT_EDGE = 0x002,
        PORTRAIT_A = 0x004,
        PORTRAIT_B = 0x008,
        FIXED_WIDTH = 0x010,
        FIXED_HEIGHT = 0x020,
        SKIN = 0x040,
        ORIGIN_A = 0x080,
        ORIGIN_B = 0x100,
        CLOSE_BUTTON = 0x200,
        CENTRED = 0x400,
    };
    static constexpr int32_t CLOSE_MESSAGE = 15036;
    static constexpr uint32_t CLOSE_KIND = 0x19000000u;
    static constexpr int32_t CLOSE_HEIGHT = 60;
    static constexpr int32_t CLOSE_HALF_WIDTH = 30;

    // Listener (may be null) hears the close button.
    CInfoFrame(const InfoFrameDesc& desc, CGuiIconTable* icons, CMessageReceiver* listener = nullptr);

    void OnAttached() override;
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
    bool OnMessage(int32_t*) override { return false; }
    bool OnKey(const CKeyChord*, char16_t) override { return false; }
    void DrawContent(const GuiRect& clip) override;

    const InfoFrameDesc& GetDesc() const { return m_Desc; }
    CToolbarButton* GetCloseButton() const { return m_CloseButton; }

private:
    bool HasPortrait() const { return (m_Desc.Flags & (PORTRAIT_A | PORTRAIT_B)) != 0; }
    // The description's text format.
    CTextFormat Format() const;

    InfoFrameDesc m_Desc;
    CGuiIconTable* m_IconTable;
    CMessageReceiver* m_Listener;
    CToolbarButton* m_CloseButton = nullptr;
};
