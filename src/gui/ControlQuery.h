#pragma once
// The record between a menu control and its page handler: which control (dialog and control
// name, both lower-cased), what is asked or reported (the request code), and named answer
// cells that either side fills. It travels as the message block {302, 1, key}, the key
// standing for the query while it lives (GuiRef.h).
//
// Pointer cells ("text", "array", ...) point at what their writer owns; the query frees only
// its cells.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "gui/GuiRef.h"

class CKeyChord;
class CWidget;

enum ControlRequest : int32_t {
    CQ_VALUE = 0,
    CQ_VALUE_CHANGED = 1,
    CQ_LIST = 2,
    CQ_DESTROYED = 3,
    CQ_SELECTION_CHANGED = 4,
    CQ_STATUS = 5,
    CQ_RESOLUTION = 6,
    CQ_TEXT = 7,
    CQ_ACTIVATED = 8,
    CQ_TIMEOUT = 9,
    CQ_KEY = 11,
    CQ_TEXT_CHANGED = 12,
    CQ_SELECTION_CONFIRMED = 13,
};

// Message ids of the controls.
enum ControlMessageId : int32_t {
    GUIMSG_TOOLTIP_SHOW = 200,
    GUIMSG_TOOLTIP_HIDE = 210,
    GUIMSG_ROW_PICKED = 300,
    GUIMSG_CLOSE_POPUP = 301,
    GUIMSG_CONTROL_QUERY = 302,
    GUIMSG_MENU_BUSY = 303,
    GUIMSG_FRAME_DONE = 310,
    GUIMSG_SCROLL_TO = 320,
    GUIMSG_SCROLL_RANGE = 321,
    GUIMSG_SLIDER_SET = 322,
    GUIMSG_SLIDER_DIRECT = 323,
    GUIMSG_SLIDER_STEP = 324,
    GUIMSG_BACKGROUND_IN = 350,
    GUIMSG_BACKGROUND_OUT = 351,
    GUIMSG_PLAY_MENU_MUSIC = 352,
    GUIMSG_RESTART_MENU_MUSIC = 353,
    GUIMSG_MENU_MUSIC_LENGTH = 354,
};

// Status bits of every control's flag word.
constexpr uint32_t CONTROL_HIDDEN = 0x10000000u;
constexpr uint32_t CONTROL_DISABLED = 0x20000000u;

using WideStringArray = std::vector<const char16_t*>;

class CControlQuery {
public:
    CControlQuery(const std::string& dialog, const std::string& control, int32_t request);
    virtual ~CControlQuery();
    CControlQuery(const CControlQuery&) = delete;
    CControlQuery& operator=(const CControlQuery&) = delete;

    int32_t* GetMessageBlock() { return m_Block; }
    // The query a block {302, 1, key} stands for; null for any other block.
    static CControlQuery* FromMessage(const int32_t* block);

    const std::string& GetDialogName() const { return m_DialogName; }
    const std::string& GetControlName() const { return m_ControlName; }
    int32_t GetRequest() const { return m_Request; }

    void SetInt(const std::string& key, int32_t value);
    bool GetInt(const std::string& key, int32_t& out) const;
    void SetPointer(const std::string& key, const void* pointer);
    const void* GetPointer(const std::string& key) const;
    bool Has(const std::string& key) const { return m_Answers.count(key) != 0; }

private:
    struct Cell {
        int32_t value = 0;
        const void* pointer = nullptr;
    };
    std::string m_DialogName;
    std::string m_ControlName;
    int32_t m_Request;
    std::map<std::string, Cell> m_Answers;
    CGuiRef m_Ref;
    int32_t m_Block[3];
};

// The refresh cycle every menu control shares. `next` is the control's next-refresh tick
// (0: none pending); true when a refresh is due, which clears it.
bool RefreshDue(uint32_t& next);
// Requests 9 (timeout) and 5 (status): schedules the next refresh, replaces the status bits of
// `flags` and sets the widget's input switch; the query of request 5 is handed to `status`
// when given (labels read "tga" from it).
void RefreshTimeoutAndStatus(CWidget& widget, const std::string& dialog, const std::string& control,
                             uint32_t& next, uint32_t& flags, void (*status)(CWidget&, CControlQuery&) = nullptr);
