#pragma once
// The menu pages: each is read from its dialog file ("data/menü/dialogs.map" names the file of
// every page) when it is opened, slides in and out with its frame, and is deleted when its
// slide-out ends, so every opening reads the file anew. Requests that must wait for running
// slides are queued in order. All page logic lives in the listener (MenuListener.h); the
// manager only builds, registers and moves pages.
//
// Dialog files are a flat stream of upper-cased words: FRAME and control blocks, VAR, ADD and
// counted LOOPs (DialogParser.cpp). Controls are registered as page name + control name.
//
// Threads: main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/MessageReceiver.h"

class CGuiDesktop;
class CMenuFrame;
class CMenuListener;
class CWidget;
class CControlQuery;
class IMenuHost;
struct MenuFrameDesc;

// The text of one dialog file and the read position in it (LOOP jumps back by position).
struct DialogText {
    std::string data;
    size_t position = 0;
    bool ReadLine(std::string& line);
};

class CMenuManager : public CMessageReceiver {
public:
    enum : int32_t { REQUEST_OPEN = 0x10000, REQUEST_CLOSE = 0x20000 };
    struct MenuRequest {
        std::string name; // upper case
        bool wait = false;
        int32_t kind = REQUEST_OPEN;
    };
    struct MenuLoopEntry {
        int32_t index = 0;
        int32_t count = 0;
        int32_t position = 0;
    };

    static constexpr const char* DIALOG_MAP_FILE = "data/men\xFC/dialogs.map";
    static constexpr const char* BACKGROUND_SKIN = "data/men\xFC/MenuBackground.bkg";

    // The desktop may be null (parser tests): pages are then built under a panel of their own.
    CMenuManager(IMenuHost* host, CGuiDesktop* desktop, const std::string& dialogMap = DIALOG_MAP_FILE);
    ~CMenuManager() override;
    CMenuManager(const CMenuManager&) = delete;
    CMenuManager& operator=(const CMenuManager&) = delete;

    int OnMessage(int32_t* block) override;

    bool OpenDialog(const std::string& name, bool wait);
    bool CloseDialog(const std::string& name, bool wait);
    void CloseAllDialogs();
    CWidget* GetDialog(const std::string& name, bool load);
    // Hands the query to the named control; 1 when it took it.
    int SendQuery(CControlQuery& query);
    bool IsIdle() const { return m_Queue.empty() && m_Running.empty(); }
    void Reset();
    int GetInnerMenuChildCount() const;
    CWidget* FindWidget(const std::string& key) const;

    // ---- dialog map and files (DialogParser.cpp) ----
    bool LoadDialogMap(const std::string& path);
    bool LoadDialogFile(const std::string& file);
    // Parses dialog text as if it came from a file (tests, fuzzing).
    bool LoadDialogText(const std::string& text, const std::string& name);
    int32_t EvalValue(const std::string& word) const;

    CMenuListener* GetListener() const { return m_Listener.get(); }
    IMenuHost* GetHost() const { return m_Host; }
    CWidget* GetMenuPanel() const { return m_MenuPanel; }
    CWidget* GetInnerMenu() const { return m_InnerMenu; }
    bool IsMenuActive() const { return m_MenuActive; }
    const std::vector<std::string>& GetOpenDialogs() const { return m_OpenDialogs; }
    const std::map<std::string, std::string>& GetDialogMap() const { return m_DialogMap; }
    const std::map<std::string, CWidget*>& GetWidgets() const { return m_Widgets; }
    int GetLineNumber() const { return m_LineNumber; }

private:
    bool StartTransition(const MenuRequest& request);
    void OnTransitionDone(CWidget* frame);
    void RemoveDialog(const std::string& name);
    void SetMenuActive(bool on);
    void EnsurePanels();
    void DeleteModalLayers();

    // Parser.
    bool NextWord(DialogText& file, std::string& word);
    void UngetWord(const std::string& word);
    // Nested (inside a FRAME or control block): a word that is no statement ends the block
    // unread, for the enclosing block to read.
    bool ParseDialog(DialogText& file, CWidget* parent, bool nested);
    bool ParseFrame(DialogText& file, CWidget* parent);
    bool ReadControlId(DialogText& file, std::string& name);
    bool ParseText(DialogText& file, const char16_t*& text);
    bool ParseColour(DialogText& file, uint32_t& colour);
    bool ParseValues(DialogText& file, int32_t* values, int count);
    bool ParseFrameFlag(const std::string& word, uint32_t& flags) const;
    CMenuFrame* CreateFrame(const MenuFrameDesc& desc, CWidget* parent);
    void Register(const std::string& control, CWidget* widget);
    template <class Desc, class Build>
    bool ParseControl(DialogText& file, CWidget* parent, const char* closing, Desc& desc, uint32_t& flags,
                      bool (CMenuManager::*property)(DialogText&, const std::string&, Desc&),
                      bool (*flagWord)(const std::string&, uint32_t&), Build build);
    bool ButtonProperty(DialogText& file, const std::string& word, struct MenuButtonDesc& desc);
    bool ComboProperty(DialogText& file, const std::string& word, struct MenuButtonDesc& desc);
    bool ListBoxProperty(DialogText& file, const std::string& word, struct MenuListBoxDesc& desc);
    bool SliderProperty(DialogText& file, const std::string& word, struct MenuSliderDesc& desc);
    bool EditFieldProperty(DialogText& file, const std::string& word, struct MenuEditFieldDesc& desc);
    bool LabelProperty(DialogText& file, const std::string& word, struct MenuLabelDesc& desc);
    bool RadioButtonProperty(DialogText& file, const std::string& word, struct MenuRadioButtonDesc& desc);
    bool ParseControlBlock(DialogText& file, const std::string& kind, CWidget* parent);

    IMenuHost* m_Host;
    CGuiDesktop* m_Desktop;
    std::unique_ptr<CWidget> m_OwnRoot; // only without a desktop
    std::unique_ptr<CMenuListener> m_Listener;
    CWidget* m_MenuPanel = nullptr;
    CWidget* m_InnerMenu = nullptr;
    CWidget* m_Background = nullptr;
    bool m_MenuActive = false;

    std::string m_Line;
    int m_LineNumber = 0;
    std::string m_DialogName;
    std::map<std::string, int32_t> m_Variables;
    std::vector<MenuLoopEntry> m_LoopStack;
    // Where the frame being parsed starts: no /LOOP may jump back before it.
    size_t m_FrameStart = 0;
    int m_BlockDepth = 0;

    std::map<std::string, CWidget*> m_Widgets;
    std::map<std::string, std::string> m_DialogMap;
    std::vector<MenuRequest> m_Queue;
    std::vector<MenuRequest> m_Running;
    std::vector<std::string> m_OpenDialogs;
};

// Upper-cases a-z and the Latin-1 letters ä, ö, ü as the dialog files' words are compared.
std::string MenuUpper(const std::string& word);
