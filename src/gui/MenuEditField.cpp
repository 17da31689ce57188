/*
 * Runs a one-line text field that edits either its own buffer or one lent by a listener; m_Buffer
 * points to whichever is in use. Refresh chooses the buffer, its size and the starting text, and
 * OnKey then changes the text through InsertChar, DeleteChar and SetText. Listeners see typed
 * characters before the field does and can take them over. With the KEYNAME flag the field shows
 * the name of a pressed key combination instead.
 */
#include "gui/MenuEditField.h"

#include <algorithm>

#include "gui/FontResource.h"
#include "gui/GuiClock.h"
#include "gui/TextManager.h"
#include "gui/KeyChord.h"

namespace {

constexpr uint32_t EDIT_CARET_MS = 500;
constexpr uint32_t EDIT_DISABLED_TEXT = 0xC8A0A0A0;
constexpr char16_t EDIT_KEY_RETURN = 13;
constexpr char16_t EDIT_KEY_ESCAPE = 27;

// A modifier alone is no key definition.
constexpr const char* EDIT_MODIFIER_KEYS[] = {"CONTROL", "SHIFT", "ALT", "LWIN", "APPS"};

bool ChordIs(const CKeyChord* chord, const char* name)
{
    return chord && CKeyChord::MatchesPressed(CKeyChord(std::string(name)), *chord);
}

}  // namespace

CMenuEditField::CMenuEditField(const MenuEditFieldDesc& desc) : CWidget(desc.extent, 1), m_Desc(desc)
{
    m_Font = TextManager().GetFont("MenuButton");
    LoadSkin("data/gifcon/editfield.bkg");
    m_InputEnabled = (m_Desc.flags & CONTROL_DISABLED) == 0;
}

// Bounded by both sizes, so a buffer without a terminator is not read past its end: with a size of
// 8 the result is at most 7.
int CMenuEditField::Length() const
{
    if (!m_Buffer)
        return 0;
    int n = 0;
    while (n < m_Size - 1 && n < MAX_SIZE - 1 && m_Buffer[n])
        ++n;
    return n;
}

std::u16string CMenuEditField::GetText() const
{
    return m_Buffer ? std::u16string(m_Buffer, size_t(Length())) : std::u16string();
}

// Text beyond m_Size - 1 characters is cut to leave room for the terminator. With a lent buffer
// this writes straight into the listener's memory.
void CMenuEditField::SetText(const std::u16string& text)
{
    if (!m_Buffer)
        m_Buffer = m_OwnBuffer.data();
    const size_t n = std::min(text.size(), size_t(std::max(m_Size - 1, 0)));
    std::copy(text.begin(), text.begin() + std::ptrdiff_t(n), m_Buffer);
    m_Buffer[n] = 0;
}

void CMenuEditField::Refresh()
{
    if (!RefreshDue(m_NextRefresh))
        return;
    RefreshTimeoutAndStatus(*this, m_Desc.dialogName, m_Desc.controlName, m_NextRefresh, m_Desc.flags);
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_TEXT);
    NotifyListeners(q.GetMessageBlock());
    int32_t value = 0;
    if (q.GetInt("inputbuffer", value))
        m_ExternalBuffer = (value & 0xFF) != 0;
    if (q.GetInt("size", value))
        m_Size = value;
    // Has to be settled before the text is taken, because Length and SetText both rely on it. At
    // least 1 leaves room for the terminator.
    m_Size = std::max(std::min(m_Size, MAX_SIZE), 1);
    const auto* answered = static_cast<const char16_t*>(q.GetPointer("text"));
    if (m_ExternalBuffer && answered) {
        // From here on typing changes the listener's own memory, which must stay valid as long as
        // the field uses it.
        m_Buffer = const_cast<char16_t*>(answered);
        // The listener's buffer holds `size` characters; the text ends inside it.
        m_Buffer[Length()] = 0;
    } else {
        m_Buffer = m_OwnBuffer.data();
        // Without an answer the field falls back to the description's text, so a refresh replaces
        // what was typed into the own buffer.
        const char16_t* source = answered ? answered : m_Desc.text;
        std::u16string text;
        for (const char16_t* p = source; p && *p && int(text.size()) < m_Size - 1; ++p)
            text.push_back(*p);
        SetText(text);
    }
    m_Cursor = Length();
}

void CMenuEditField::OnAttached()
{
    Refresh();
    SetKeyboardFocus();
}

bool CMenuEditField::OnLClick(const GuiPoint&)
{
    SetKeyboardFocus();
    return true;
}

bool CMenuEditField::OnMessage(int32_t* block)
{
    if (CControlQuery* q = CControlQuery::FromMessage(block)) {
        if (q->GetRequest() != CQ_STATUS)
            return false;
        m_NextRefresh = 1;
        Refresh();
        return true;
    }
    if (block[0] == GUIMSG_ESCAPE)
        return OnEscape();
    return false;
}

// A result of -1 means that no listener took the key; OnKey then inserts the character itself, and
// OnEscape reports Escape as unhandled.
int CMenuEditField::SendKey(char16_t key)
{
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_KEY);
    q.SetInt("key", key);
    return NotifyListeners(q.GetMessageBlock());
}

bool CMenuEditField::OnEscape()
{
    return SendKey(EDIT_KEY_ESCAPE) != -1;
}

void CMenuEditField::ReportText()
{
    CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_TEXT_CHANGED);
    // Hands over the live buffer, not a copy.
    q.SetPointer("text", m_Buffer);
    NotifyListeners(q.GetMessageBlock());
}

void CMenuEditField::DeleteChar(int index)
{
    const int length = Length();
    // OnKey relies on this check: Backspace at the start passes -1 and Delete at the end passes
    // the length, and neither changes anything.
    if (length == 0 || index < 0 || index >= length)
        return;
    std::u16string text = GetText();
    text.erase(size_t(index), 1);
    SetText(text);
}

void CMenuEditField::InsertChar(int index, char16_t character)
{
    if (!m_Buffer)
        m_Buffer = m_OwnBuffer.data();
    const int length = Length();
    // Needs room for the new character and the terminator: with size 8, a length of 6 still
    // accepts one and 7 does not.
    if (m_Size - length < 2)
        return;
    index = std::max(0, std::min(index, length));
    std::u16string text = GetText();
    text.insert(size_t(index), 1, character);
    const int width = m_Font ? m_Font->GetTextExtentW(text.c_str()).x : 0;
    // The field does not scroll, so a character that would make the text wider than the client
    // area is refused. Without a font the width counts as 0.
    if (width <= GetScreenClientRect().Width())
        SetText(text);
}

void CMenuEditField::ClampCursor()
{
    m_Cursor = std::max(0, std::min(m_Cursor, Length()));
}

bool CMenuEditField::OnKey(const CKeyChord* chord, char16_t character)
{
    if (!m_InputEnabled)
        return false;
    if (m_Desc.flags & MenuEditFieldDesc::KEYNAME) {
        if (!chord)
            return true;
        // The chord's whole text is compared, so "CONTROL" alone is swallowed while "CONTROL A"
        // goes on to the listener.
        for (const char* modifier : EDIT_MODIFIER_KEYS)
            if (chord->GetText() == modifier)
                return true;
        CControlQuery q(m_Desc.dialogName, m_Desc.controlName, CQ_KEY);
        q.SetPointer("keydef", chord);
        // The listener can refuse the combination with -1, and the old text and colour then stay.
        if (NotifyListeners(q.GetMessageBlock()) != -1) {
            std::u16string keys = chord->GetDisplayText();
            if (keys.size() >= size_t(MAX_SIZE))
                keys.resize(size_t(MAX_SIZE) - 1);
            SetText(keys);
            m_Cursor = Length();
            int32_t colour = 0;
            if (q.GetInt("color", colour))
                m_Desc.textColor = uint32_t(colour);
        }
        return true;
    }
    if (ChordIs(chord, "DELETE")) {
        DeleteChar(m_Cursor);
        ReportText();
    } else if (ChordIs(chord, "BACK")) {
        // Steps back first, then deletes at the new position: from cursor 3 the character at index
        // 2 goes.
        --m_Cursor;
        DeleteChar(m_Cursor);
        ReportText();
    } else if (ChordIs(chord, "left")) {
        --m_Cursor;
        // Renewing the deadline keeps the caret visible right after a move.
        m_CaretDeadline = GuiTickCount() + EDIT_CARET_MS;
    } else if (ChordIs(chord, "right")) {
        ++m_Cursor;
        m_CaretDeadline = GuiTickCount() + EDIT_CARET_MS;
    } else if (ChordIs(chord, "RETURN")) {
        SendKey(EDIT_KEY_RETURN);
    } else if (character >= 32) {
        if (SendKey(character) == -1) {
            InsertChar(m_Cursor, character);
            ++m_Cursor;
        }
        ReportText();
    }
    // The branches above move the cursor without checking; this brings it back between 0 and the
    // text length.
    ClampCursor();
    return true;
}

void CMenuEditField::DrawBackground(const GuiRect& clip)
{
    if (!IsHidden())
        DrawSkin(clip);
}

void CMenuEditField::DrawContent(const GuiRect& clip)
{
    Refresh();
    if (IsHidden() || !m_Font || !m_Buffer)
        return;
    const GuiRect client = GetScreenClientRect();
    const std::u16string text = GetText();
    m_Font->DrawTextW(client.left, client.top, text.c_str(), m_InputEnabled ? m_Desc.textColor : EDIT_DISABLED_TEXT);
    if (!HasFocus() || !m_InputEnabled)
        return;
    const uint32_t now = GuiTickCount();
    // One deadline drives the blinking. With a deadline of 1000 the caret shows before 1000 and is
    // hidden up to 1500; the first draw after that sets a new deadline 500 ms ahead.
    if (now < m_CaretDeadline) {
        const std::u16string head = text.substr(0, size_t(std::min(m_Cursor, int(text.size()))));
        GuiPoint size = m_Font->GetTextExtentW(head.c_str());
        // Nothing stands before the caret at position 0, so a sample letter supplies the height.
        if (size.y == 0)
            size.y = m_Font->GetTextExtentW(u"X").y;
        GuiRect caret = GuiRect{client.left + size.x + 1, client.top, client.left + size.x + 3, client.top + size.y}
                            .Intersect(clip);
        if (!caret.IsEmpty())
            DrawFilledRect(caret.left, caret.top, caret.right, caret.bottom, 0xFFFFFFFF);
    } else if (now - m_CaretDeadline > EDIT_CARET_MS) {
        m_CaretDeadline = now + EDIT_CARET_MS;
    }
}
