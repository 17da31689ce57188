#pragma once
// The container of one menu page: its framed background, an optional title bar with hook
// icons and chains hanging it from the top of the screen, its music, and the slides in and
// out when the menu manager opens or closes the page (reported with message 310).
#include <cstdint>
#include <string>

#include "gui/GuiRef.h"
#include "gui/Widget.h"

class CFontResource;
class CIconSet;
class CPopupLayer;

struct MenuFrameDesc {
    enum : uint32_t {
        MENUFRAME_BACKGROUND = 0x1,
        MENUFRAME_DRAWTAGS = 0x2,
        MENUFRAME_DRAWBARL = 0x4,
        MENUFRAME_DRAWTITLEL = 0x8,
        MENUFRAME_DRAWBARR = 0x10,
        MENUFRAME_DRAWTITLER = 0x20,
        MENUFRAME_MUSIC = 0x40,
        MENUFRAME_LEVELBACKGROUND = 0x80,
        MENUFRAME_TITLEBAR = 0x100,
        MENUFRAME_MODAL = 0x200,
        MENUFRAME_NOFRAME = 0x400,
        MENUFRAME_DONOTLOOPMUSIC = 0x800,
        MENUFRAME_MOVE = 0x1000,
        MENUFRAME_DRAWCHAINS = 0x40000,
        MENUFRAME_DONOTCLEARBACKGROUND = 0x100000,
    };
    std::string dialogName;
    std::string controlName;
    std::string backgroundName;
    std::string musicFile;
    std::string skinFile;
    uint32_t flags = 0;
    GuiRect extent{0, 0, 0, 0};
    GuiPoint targetIn{0, 0};
    GuiPoint targetOut{0, 0};
    GuiRect barExtent{0, 0, 0, 0};
    GuiRect titleExtent{0, 0, 0, 0};
    const char16_t* title = nullptr;
    uint32_t titleColor = 0xFFFFFFFF;
    int32_t duration = 1000;
};

class CMenuFrame : public CWidget {
public:
    enum : int32_t { TRANSITION_IN = 0x10000, TRANSITION_OUT = 0x20000 };

    explicit CMenuFrame(const MenuFrameDesc& desc);
    ~CMenuFrame() override;

    void OnAttached() override;
    void Update() override;
    bool OnMouseMove(const GuiPoint& pos) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;

    void Refresh();
    void BeginTransition(int32_t kind);
    void StartMove(int fromX, int fromY, int toX, int toY, int duration);
    void AnimateMove(int elapsedMs);
    void SetModalLayer(CPopupLayer* layer) { m_ModalLayer = layer; }
    CPopupLayer* GetModalLayer() const { return m_ModalLayer; }
    bool IsMoving() const { return (m_MoveRunning & 1) != 0; }
    // The key that stands for this frame in message 310.
    int32_t GetRefKey() const { return m_Ref.Key(); }
    const MenuFrameDesc& GetDesc() const { return m_Desc; }

private:
    bool IsHidden() const { return (m_Desc.flags & 0x10000000u) != 0; }
    void SendToRoot(int32_t id, int32_t duration);
    void NotifyDone();
    void DrawTags();
    void DrawTitleBar();
    void DrawChains();

    uint32_t m_LastTick;
    MenuFrameDesc m_Desc;
    CIconSet* m_DecorationIcons = nullptr;
    uint32_t m_MoveRunning = 0;
    int32_t m_Remaining = 0;
    int32_t m_MoveDuration = 1000;
    GuiPoint m_MoveFrom{0, 0};
    GuiPoint m_MoveTo{0, 0};
    CFontResource* m_TitleFont = nullptr;
    uint32_t m_NextRefresh = 1;
    int32_t m_MoveKind = 0;
    CPopupLayer* m_ModalLayer = nullptr;
    CGuiRef m_Ref;
    CGuiRef m_MusicRef;
    CGuiRef m_BackgroundRef;
};
