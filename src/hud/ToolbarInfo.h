#pragma once
// The small text and picture widgets of the toolbar panel: a label that shows a wide text of
// the text table (group titles, the shown type's name) and the portrait of an object type.
//
// Threads: main thread only.
#include "gui/Widget.h"

#include <cstdint>
#include <string>

class CGuiIconTable;

class CToolbarLabel : public CWidget {
public:
    CToolbarLabel(const GuiRect& rect, int visible) : CWidget(rect, visible) {}
    void DrawContent(const GuiRect& clip) override;
    void SetTextId(int32_t id);
    void SetText(const std::u16string& text) { m_Text = text; }
    const std::u16string& GetText() const { return m_Text; }

private:
    std::u16string m_Text;
};

class CToolbarPortrait : public CWidget {
public:
    CToolbarPortrait(const GuiRect& rect, const CGuiIconTable* icons) : CWidget(rect, 1), m_IconTable(icons) {}
    void DrawContent(const GuiRect& clip) override;
    void SetIcon(int32_t id) { m_Icon = id; }
    int32_t GetIcon() const { return m_Icon; }

private:
    const CGuiIconTable* m_IconTable;
    int32_t m_Icon = 0;
};
