#pragma once
// The toolbar buttons of "data/gifcon/toolbar.ini" as far as the economy asks them: by GUID
// the buttons an object type shows, by button message what a button does and requires. The
// HUD's toolbar reads the same definitions; the trigger actions' button locks are the handle
// manager's.
#include "objects/HID.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CDataLines;

enum EButtonKind : uint32_t {
    BUTTON_KIND_MASK = 0xFF000000u,
    BUILD_MSG = 0x1000000u,
    MAKE_MSG = 0x2000000u,
    UPGRADE_MSG = 0x3000000u,
    DO_MSG = 0x4000000u,
    TARGET_MSG = 0x7000000u,
    TARGET_DO_MSG = 0x8000000u,
    ONLYONCE_MSG = 0xD000000u,
    SELECTHEADHUNTER_MSG = 0xF000000u,
    COUNTERUPGRADE_MSG = 0x10000000u,
    MAKEONLY_ONCE_MSG = 0x11000000u,
    SLOTID_MSG = 0x12000000u,
    SHORTCUT_MSG = 0x15000000u,
    STORE_COUNT_MSG = 0x18000000u,
};

inline constexpr int32_t BUTTON_REQUIRED_COUNT = 5;

struct ButtonDef {
    int32_t buttonId = 0;
    int32_t buttonMsg = 0;
    uint32_t flags = 0;
    GUID required[BUTTON_REQUIRED_COUNT] = {};
    GUID requiredNation[BUTTON_REQUIRED_COUNT] = {};
    int32_t slotId = 0;
    uint32_t Kind() const { return flags & BUTTON_KIND_MASK; }
};

class CToolbarDefs {
public:
    void ReadText(const std::string& text);
    bool Read(const std::string& path = "data/gifcon/toolbar.ini");
    bool GetToolbarButton(int32_t buttonMsg, ButtonDef& out) const;
    bool IsButtonOfKind(int32_t buttonMsg, uint32_t kind) const;
    const std::vector<ButtonDef>* GetToolbar(GUID guid) const;
    // A level script's button for a type: the button of buttonMsg gets buttonId and the one
    // requirement guid, and a copy joins guid's toolbar. False when no button has the message.
    bool AddToolbarButton(int32_t buttonMsg, GUID guid, int32_t buttonId);

private:
    void Parse(CDataLines& lines);

    std::map<GUID, std::vector<ButtonDef>> m_Toolbars;
    // The first record filed for each message: a later block of the same type goes before it
    // in the type's list, the index keeps it.
    std::map<int32_t, ButtonDef> m_ToolbarButtons;
};
