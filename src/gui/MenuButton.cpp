/*
 * Runs a menu button whose content is supplied by its listeners through CControlQuery messages.
 * Each draw first calls Refresh, which stores the answers in m_Desc, and the drawing code reads
 * only from there. A click either reports an activation or, for a combo box, adds a CMenuPopup to
 * the parent; m_PopupOpen then blocks clicks and skin changes until a message closes the popup.
 * Mouse events only choose another skin.
 */
#include "gui/MenuButton.h"

#include "gui/2DResourceCache.h"
#include "gui/GuiSound.h"
#include "gui/IconSet.h"
#include "gui/MenuPopup.h"
#include "gui/TextManager.h"

namespace {
constexpr int BUTTON_ARROW_ICON = 9;
// Both the cell size in the icon file and the size of the drawn arrow in design units, before
// scaling to the screen.
constexpr int BUTTON_ARROW_SIZE = 13;
constexpr int BUTTON_ARROW_INSET = 7;
constexpr uint32_t BUTTON_CLICK_SOUND_FLAGS = 0x14;
}  // namespace

CMenuButton::CMenuButton(const MenuButtonDesc& desc) : CWidget(desc.extent, 1), m_Desc(desc)
{
    // The popup list answers to the combo box's names.
    if (m_Desc.list.dialogName.empty())
        m_Desc.list.dialogName = m_Desc.dialogName;
    if (m_Desc.list.controlName.empty())
        m_Desc.list.controlName = m_Desc.controlName;
    m_ArrowIcons = C2DResourceCache::GetIconSet("data/men\xFC/buttons_13x13_normal.tga", BUTTON_ARROW_SIZE, BUTTON_ARROW_SIZE, false);
    // The skins are loaded in the order of SkinIndex, whose values SelectSkin is given later; a
    // new skin needs its place in both.
    LoadSkin("data/men\xFC/button_normal.bkg");
    LoadSkin("data/men\xFC/button_mouseover.bkg");
    LoadSkin("data/men\xFC/button_pressed.bkg");
    LoadSkin("data/men\xFC/button_disabled.bkg");
    LoadSkin("data/men\xFC/button_border.bkg");
    SelectStateSkin();
}

// Only a combo box that has been refreshed owns the arrays. The listener gets them back here while
// they still exist, since members are destroyed after this body has run.
CMenuButton::~CMenuButton()
{
    if (m_Items) {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_DESTROYED);
        q.SetPointer("array", m_Items.get());
        q.SetPointer("indexarray", m_ItemValues.get());
        NotifyListeners(q.GetMessageBlock());
    }
    C2DResourceCache::Release(m_ArrowIcons);
}

void CMenuButton::SelectStateSkin()
{
    if (!m_InputEnabled)
        SelectSkin(SKIN_DISABLED);
    else if (m_Hovered)
        SelectSkin(m_LButtonPressed ? SKIN_PRESSED : SKIN_MOUSEOVER);
    else
        SelectSkin(SKIN_NORMAL);
}

// With the popup open the skin is left alone and the event counts as unhandled; ClosePopup selects
// the right skin afterwards.
bool CMenuButton::StateEvent()
{
    if (m_PopupOpen)
        return false;
    SelectStateSkin();
    return true;
}

bool CMenuButton::OnMouseEnter()
{
    return StateEvent();
}

bool CMenuButton::OnMouseLeave()
{
    return StateEvent();
}

bool CMenuButton::OnLButtonDown(const GuiPoint&)
{
    return StateEvent();
}

bool CMenuButton::OnLButtonUp(const GuiPoint&)
{
    return StateEvent();
}

// Does nothing until the time in m_NextRefresh has come. Status comes first, then the text, and
// for a combo box the rows and the selected value.
void CMenuButton::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags);
    {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_TEXT);
        if (NotifyListeners(q.GetMessageBlock()) == 1 && q.Has("text"))
            m_Desc.text = static_cast<const char16_t*>(q.GetPointer("text"));
    }
    if (!IsCombo())
        return;
    if (!m_Items)
        m_Items = std::make_unique<WideStringArray>();
    if (!m_ItemValues)
        m_ItemValues = std::make_unique<std::vector<int32_t>>();
    m_ItemValues->clear();
    {
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_LIST);
        q.SetPointer("array", m_Items.get());
        q.SetPointer("indexarray", m_ItemValues.get());
        NotifyListeners(q.GetMessageBlock());
    }
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_VALUE);
    NotifyListeners(q.GetMessageBlock());
    int32_t value = -1;
    q.GetInt("int", value);
    // With one value per row, the answer is a value to look up: values 10, 20, 30 and answer 20
    // select row 1, and an answer not in the list selects -1. When the sizes differ, the answer is
    // itself the row number.
    if (m_ItemValues->size() == m_Items->size()) {
        int row = -1;
        for (size_t i = 0; i < m_ItemValues->size(); ++i)
            if ((*m_ItemValues)[i] == value) {
                row = int(i);
                break;
            }
        m_Desc.list.curSelection = row;
    } else {
        m_Desc.list.curSelection = value;
    }
}

const char16_t* CMenuButton::CurrentText() const
{
    const int row = m_Desc.list.curSelection;
    // The row can be -1 or lie past the end of a list that has become shorter; the description's
    // text is shown then.
    if (IsCombo() && m_Items && row >= 0 && row < int(m_Items->size()))
        return (*m_Items)[size_t(row)];
    return m_Desc.text;
}

uint32_t CMenuButton::CurrentTextColour() const
{
    if (!m_InputEnabled || (m_Desc.flags & CONTROL_DISABLED))
        return m_Desc.disabledTextColor;
    if (m_Hovered)
        return m_LButtonPressed ? m_Desc.pressedTextColor : m_Desc.mouseOverTextColor;
    return m_Desc.textColor;
}

void CMenuButton::DrawContent(const GuiRect& clip)
{
    // Comes before the hidden test, so that a hidden button still asks for its status and can be
    // shown again.
    Refresh();
    if (m_PopupOpen || IsHidden())
        return;
    const GuiRect screen = GetScreenRect();
    const char16_t* text = CurrentText();
    if ((m_Desc.flags & MenuButtonDesc::MENUBUTTON_TEXT) && text) {
        CTextFormat format;
        format.m_Flags = 0x1C6;
        format.m_FontStyle = "MenuButton";
        format.m_Color = CurrentTextColour();
        const int width = screen.Width();
        // The text manager holds one layout at a time for this sequence: clear, format, measure,
        // draw. The measured height centres the text: 16 pixels in a button of 40 start 12 below
        // the top.
        TextManager().ClearLayout();
        TextManager().FormatText(text, &width, format);
        const int h = TextManager().GetLayoutSize().y;
        TextManager().DrawLayout(GuiPoint{screen.left, screen.top + (screen.Height() - h) / 2}, true);
    }
    if (IsCombo() && m_ArrowIcons) {
        // Worked out in design units and scaled last. With a right edge of 200 and a border of 4,
        // the arrow spans 176 to 189.
        const GuiRect a = GetAbsoluteRect();
        const int top = a.top + m_Desc.borderSpace[1] + BUTTON_ARROW_INSET;
        const int right = a.right - m_Desc.borderSpace[2] - BUTTON_ARROW_INSET;
        const GuiRect arrow = DesignToScreenRect(GuiRect{right - BUTTON_ARROW_SIZE, top, right, top + BUTTON_ARROW_SIZE});
        m_ArrowIcons->DrawIconPart(arrow, &clip, BUTTON_ARROW_ICON, 0xFFFFFFFF, 1.0f);
    }
}

void CMenuButton::DrawBackground(const GuiRect& clip)
{
    if (IsHidden())
        return;
    if (m_HasSkin && (m_Desc.flags & MenuButtonDesc::MENUBUTTON_BORDER)) {
        // Border and face use the same DrawSkin, which works on m_Skin and m_Rect. The border is
        // drawn over the full rectangle, then the saved state skin over the rectangle reduced by
        // borderSpace (left, top, right, bottom). Both members must be restored, or the button
        // would shrink with every frame.
        const SkinRecord saved = m_Skin;
        SelectSkin(SKIN_BORDER);
        DrawSkin(clip);
        m_Skin = saved;
        const GuiRect rect = m_Rect;
        m_Rect = GuiRect{rect.left + m_Desc.borderSpace[0], rect.top + m_Desc.borderSpace[1],
                         rect.right - m_Desc.borderSpace[2], rect.bottom - m_Desc.borderSpace[3]};
        DrawSkin(clip);
        m_Rect = rect;
        return;
    }
    DrawSkin(clip);
}

bool CMenuButton::MenuBusy()
{
    int32_t busy[2] = {GUIMSG_MENU_BUSY, 0};
    // Any answer other than 0 counts as busy and holds back clicks, Escape and Return.
    return NotifyListeners(busy) != 0;
}

void CMenuButton::Activate()
{
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_ACTIVATED);
    NotifyListeners(q.GetMessageBlock());
}

bool CMenuButton::OnLClick(const GuiPoint&)
{
    if (m_PopupOpen || MenuBusy())
        return false;
    GuiSound().PlayEventSound("SFX_KLICK", BUTTON_CLICK_SOUND_FLAGS, 1, 0);
    // A combo box without a parent has nowhere to put its popup and is activated like a plain
    // button.
    if (IsCombo() && m_Hovered && m_Parent) {
        m_PopupOpen = 1;
        // The parent owns the popup; m_Popup only points to it, and ClosePopup clears it.
        m_Popup = m_Parent->Add(std::make_unique<CMenuPopup>(m_Desc.list));
        return true;
    }
    Activate();
    return true;
}

// False tells the caller that the key was not used here, either because the flag is missing or
// because the menu is busy.
bool CMenuButton::OnEscape()
{
    if (!(m_Desc.flags & MenuButtonDesc::MENUBUTTON_CHECKESCAPE) || MenuBusy())
        return false;
    Activate();
    return true;
}

bool CMenuButton::OnReturn()
{
    if (!(m_Desc.flags & MenuButtonDesc::MENUBUTTON_CHECKENTER) || MenuBusy())
        return false;
    Activate();
    return true;
}

void CMenuButton::ClosePopup()
{
    if (m_Parent && m_Popup)
        m_Parent->DeleteLater(m_Popup);
    m_Popup = nullptr;
    m_PopupOpen = 0;
    SelectStateSkin();
}

bool CMenuButton::OnMessage(int32_t* block)
{
    switch (block[0]) {
    case GUIMSG_ROW_PICKED:
        if (!m_PopupOpen || block[1] < 1)
            return false;
        // The picked row is provisional: once a refresh runs, the listener's value decides the
        // selection.
        m_Desc.list.curSelection = block[2];
        if (m_NextRefresh == 0)
            m_NextRefresh = 1;
        Refresh();
        ClosePopup();
        return true;
    case GUIMSG_CLOSE_POPUP:
        if (!m_PopupOpen)
            return false;
        ClosePopup();
        return true;
    case GUIMSG_CONTROL_QUERY: {
        CControlQuery* q = CControlQuery::FromMessage(block);
        if (!q || q->GetRequest() != CQ_STATUS)
            return false;
        // A status query sent to the button is a request to refresh; 1 makes the refresh due at
        // once.
        m_NextRefresh = 1;
        Refresh();
        return true;
    }
    case GUIMSG_ESCAPE:
        return OnEscape();
    case GUIMSG_RETURN:
        return OnReturn();
    default:
        return false;
    }
}
