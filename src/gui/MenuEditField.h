#pragma once
// The one-line text input of the menu pages and, in key-definition mode, the field in which
// the player presses the key to bind. Its text lives in its own buffer or, on request, in the
// listener's; every edit is reported and the listener may veto single characters.
#include <array>
#include <cstdint>
#include <string>

#include "gui/ControlQuery.h"
#include "gui/Widget.h"

class CFontResource;

struct MenuEditFieldDesc {
    enum : uint32_t { KEYNAME = 0x1 };
    std::string dialogName;
    std::string controlName;
    uint32_t flags = 0;
    const char16_t* text = nullptr;
    GuiRect extent{0, 0, 0, 0};
    uint32_t textColor = 0xFFFFFFFF;
    uint32_t disabledTextColor = 0xFFB0B0B0;
};

class CMenuEditField : public CWidget {
public:
    static constexpr int MAX_SIZE = 200; // characters, terminator included

    explicit CMenuEditField(const MenuEditFieldDesc& desc);

    void OnAttached() override;
    bool OnLClick(const GuiPoint& pos) override;
    bool OnMessage(int32_t* block) override;
    void DrawContent(const GuiRect& clip) override;
    void DrawBackground(const GuiRect& clip) override;
    bool OnKey(const CKeyChord* chord, char16_t character) override;

    void Refresh();
    bool OnEscape();
    void DeleteChar(int index);
    void InsertChar(int index, char16_t character);

    std::u16string GetText() const;
    int GetCursor() const { return m_Cursor; }
    int GetSize() const { return m_Size; }
    bool HasExternalBuffer() const { return m_ExternalBuffer; }
    uint32_t GetTextColour() const { return m_Desc.textColor; }

private:
    bool IsHidden() const { return (m_Desc.flags & CONTROL_HIDDEN) != 0; }
    int Length() const;
    void SetText(const std::u16string& text);
    void ReportText();
    int SendKey(char16_t key);
    void ClampCursor();

    MenuEditFieldDesc m_Desc;
    CFontResource* m_Font = nullptr;
    char16_t* m_Buffer = nullptr; // m_OwnBuffer or the listener's buffer
    std::array<char16_t, MAX_SIZE> m_OwnBuffer{};
    int m_Cursor = 0;
    uint32_t m_CaretDeadline = 0;
    int m_Size = MAX_SIZE;
    bool m_ExternalBuffer = false;
    uint32_t m_NextRefresh = 1;
};
