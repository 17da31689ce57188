#pragma once
// Text on a menu page: a fixed text, or a text, text list or picture from the page listener,
// laid out with the markup formatter, optionally on a coloured background and with a
// scroll bar. In credits mode it reads a text file once and scrolls it upward in step with
// the menu music, announcing background changes at marked lines.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "gui/ControlQuery.h"
#include "gui/GuiRef.h"
#include "gui/TextLayout.h"
#include "gui/Widget.h"

class CFontResource;
class CIconSet;

struct MenuLabelDesc {
    enum : uint32_t {
        MENULABEL_BACKGROUND = 0x1,
        MENULABEL_TEXTARRAY = 0x2,
        MENULABEL_AUTOHSCROLL = 0x4,
        MENULABEL_CREDITS = 0x8,
        MENULABEL_NOLINEBREAK = 0x10,
        MENULABEL_TGA = 0x20,
    };
    uint32_t flags = 0;
    const char16_t* text = nullptr;
    uint32_t textColor = 0xFFFFFFFF;
    uint32_t backgroundColor = 0;
    uint32_t disabledTextColor = 0xFFB0B0B0;
    GuiRect extent{0, 0, 0, 0};
    std::string dialogName;
    std::string controlName;
    std::string creditsFile;
};

class CMenuLabel : public CWidget {
public:
    explicit CMenuLabel(const MenuLabelDesc& desc);
    ~CMenuLabel() override;

    bool OnWheelDown(const GuiPoint& pos) override;
    bool OnWheelUp(const GuiPoint& pos) override;
    void OnAttached() override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;

    void Refresh();
    void LayoutText();
    void StartCredits();

    const char16_t* GetCurrentText() const { return m_CurrentText; }
    const GuiRect& GetView() const { return m_View; }
    const CTextLayout& GetCreditsLayout() const { return m_CreditsLayout; }
    double GetScrollOffset() const { return m_ScrollOffset; }
    double GetScrollSpeed() const { return m_ScrollSpeed; }
    const std::string& GetCurrentBackground() const { return m_CurrentBackground; }
    uint32_t GetTextColour() const { return m_Desc.textColor; }

private:
    bool IsHidden() const { return (m_Desc.flags & CONTROL_HIDDEN) != 0; }
    void SendBackground(int32_t id);
    static void ReadPicture(CWidget& widget, CControlQuery& status);

    uint32_t m_NextRefresh = 1;
    const char16_t* m_CurrentText;
    MenuLabelDesc m_Desc;
    CFontResource* m_Font = nullptr;
    GuiRect m_View{0, 0, 0, 0};
    WideStringArray m_TextArray;
    CTextFormat m_TextFormat;
    double m_ScrollOffset = 0.0;
    double m_ScrollSpeed = 0.0;
    double m_TotalHeight = 0.0;
    double m_NextChange = 0.0;
    std::deque<std::string> m_BackgroundNames;
    std::deque<int32_t> m_ChangePositions;
    std::string m_CurrentBackground;
    CTextLayout m_CreditsLayout;
    uint32_t m_LastTick = 0;
    std::string m_PictureFile;
    CIconSet* m_Picture = nullptr;
    bool m_CreditsRunning = false;
    CGuiRef m_BackgroundRef;
};
