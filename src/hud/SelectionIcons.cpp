/*
 * Draws the values of the first selected object as rows of an icon and a text. A fixed table gives
 * the order and form of the rows; a form either writes its text or declines, and a declined row is
 * dropped so that later ones move up. BuildRows collects the rows without drawing, and DrawContent
 * puts them into consecutive slots of the icon table. Rows are rebuilt on each draw, so changed
 * values show at once.
 */
#include "hud/SelectionIcons.h"

#include "gui/FontResource.h"
#include "gui/TextManager.h"
#include "hud/GuiIconTable.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/PropertyIds.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kValueFont = "BuildToolBar";
constexpr uint32_t kValueWhite = 0xFFFFFFFFu;
constexpr uint32_t kValueShadow = 0xFF000000u;
// Fraction units in one percent. A full scale below 100 would make this zero and break the
// division in PercentText.
constexpr int32_t kValueFractionPerPercent = VALUE_FRACTION_FULL / 100;

// How a row gets its text. Capacity is written like Value, but BuildRows may add the icon of the
// load.
enum class RowKind { Value, Percent, Range, Capacity, Fire, MountHitpoints };

// The id also selects the row's icon. Fire and mount rows use ids of their own, as their text is
// not looked up by id.
struct RowSpec {
    int32_t id;
    RowKind kind;
};

// Drawing order of the rows.
constexpr RowSpec kRows[] = {
    {VALUE_HITPOINTS, RowKind::Value},
    {VALUE_EXTRAENERGY, RowKind::Percent},
    {VALUE_ATTACK_NEAR, RowKind::Value},
    {VALUE_ATTACK_FAR, RowKind::Value},
    {VALUE_WEAPON_RANGE, RowKind::Range},
    {VALUE_EXPERIENCE, RowKind::Value},
    {VALUE_CAPACITY, RowKind::Capacity},
    {CSelectionIcons::ROW_FIRE, RowKind::Fire},
    {CSelectionIcons::ROW_MOUNT_HITPOINTS, RowKind::MountHitpoints},
    {VALUE_ENDURANCE, RowKind::Percent},
    {VALUE_ARMOUR, RowKind::Value},
    {VALUE_LIVINGSPACE, RowKind::Value},
};

// The format may use up to three integers; unused arguments are ignored and text beyond 63
// characters is cut off.
std::string FormatValueText(const char* format, int32_t a, int32_t b = 0, int32_t c = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// The common form: current of base plus bonus, or base plus bonus without a current amount.
bool ValueRowText(const CHandle& h, int32_t id, std::string& out)
{
    const CHandleValues& v = h.GetValues();
    if (!v.HasValue(id))
        return false;
    const int32_t base = v.GetBase(id);
    const int32_t max = v.GetMax(id);
    if (v.HasCur(id)) {
        const int32_t cur = v.GetCurrent(id);
        // Experience is shown against the full maximum, without splitting off the bonus.
        if (id == VALUE_EXPERIENCE)
            out = FormatValueText("%d/%d", cur, max);
        else if (base != max)
            out = FormatValueText("%d/(%d%+d)", cur, base, max - base);
        else
            out = FormatValueText("%d/%d", cur, base);
    } else {
        // Base 10 gives "10" without a bonus and "10+3" with a maximum of 13.
        out = base == max ? FormatValueText("%d", base) : FormatValueText("%d%+d", base, max - base);
    }
    return true;
}

bool RidesItsMount(const CHandle& h)
{
    return (h.GetStatus() & STATUS_ISMOUNTED) != 0;
}

// A rider shows its mount's share where the mount has the value.
bool PercentText(const CHandle& h, int32_t id, std::string& out)
{
    // -1 stands for no fraction. The mount's share replaces the rider's own, and also serves when
    // the rider lacks the value.
    int32_t fraction = h.GetValues().HasValue(id) ? h.GetValues().GetFraction(id) : -1;
    if (RidesItsMount(h))
        if (const CHandle* linked = h.GetLinkedHandle(); linked && linked->GetValues().HasValue(id))
            fraction = linked->GetValues().GetFraction(id);
    // Falls back to the object's own plain amounts, or to no row if it lacks the value.
    if (fraction < 0)
        return ValueRowText(h, id, out);
    // The division drops the remainder: on a scale of 1000, for example, 996 shows as 99%, so 100%
    // appears only at the full amount.
    out = FormatValueText("%d%%", fraction / kValueFractionPerPercent);
    return true;
}

bool RowText(const CHandle& h, RowKind kind, int32_t id, std::string& out)
{
    switch (kind) {
    case RowKind::Percent: return PercentText(h, id, out);
    // Having a range value is not enough: the row also needs the far fighting property.
    case RowKind::Range: return h.HasProperty(PROPERTY_FIGHT_FAR, false) && ValueRowText(h, id, out);
    case RowKind::Fire: {
        const int32_t fire = h.GetFireStatus();
        if (fire == 0)
            return false;
        out = FormatValueText("%d%%", fire);
        return true;
    }
    case RowKind::MountHitpoints: {
        // The object must be able to ride and be mounted now. The row then shows the mount's
        // hitpoints, while the first row keeps the rider's own.
        if (!h.HasProperty(PROPERTY_RIDING, false) || !RidesItsMount(h))
            return false;
        const CHandle* mount = h.GetLinkedHandle();
        return mount && ValueRowText(*mount, VALUE_HITPOINTS, out);
    }
    case RowKind::Value:
    case RowKind::Capacity: return ValueRowText(h, id, out);
    }
    return false;
}

}  // namespace

CSelectionIcons::CSelectionIcons(const GuiRect& rect, CHandleManager* handles, const CGuiIconTable* icons, int visible)
    : CHudPanel(rect, visible), m_HandleManager(handles), m_IconTable(icons)
{
    // Looked up once and possibly null; DrawContent then draws the icons without texts.
    m_Font = TextManager().GetFont(kValueFont);
}

std::vector<CSelectionIcons::Row> CSelectionIcons::BuildRows(const CHandle& handle)
{
    std::vector<Row> rows;
    for (const RowSpec& spec : kRows) {
        // A load icon of -1 means none, and an empty load leaves it so.
        Row row{spec.id, std::string(), -1};
        if (!RowText(handle, spec.kind, spec.id, row.text))
            continue;
        if (spec.kind == RowKind::Capacity) {
            int32_t amount = 0, kind = 0;
            handle.GetLoad(amount, kind);
            if (amount > 0)
                row.loadIcon = LOAD_ICON_BASE + kind;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void CSelectionIcons::DrawContent(const GuiRect& clip)
{
    // The count check also protects front() below from an empty selection.
    if (!m_HandleManager || !m_IconTable || m_HandleManager->GetSelection().GetSelectionCount() == 0)
        return;
    const CHandle* first = m_HandleManager->GetSelection().GetSelected().front();
    if (!first)
        return;
    const GuiPoint origin = GetClientOrigin();
    const int32_t lineHeight = m_Font ? m_Font->GetTextExtent("X").y : 0;
    // Slot rectangles are in design units relative to the widget, so the origin is added before
    // scaling to the screen. The rectangle is passed by value, leaving the table's own unchanged.
    auto toScreen = [&](GuiRect r) {
        r.left += origin.x;
        r.right += origin.x;
        r.top += origin.y;
        r.bottom += origin.y;
        return DesignToScreenRect(r);
    };
    // Advances per row shown, not per table entry, so left-out rows leave no gaps.
    int32_t slot = FIRST_TEXT_SLOT;
    for (const Row& row : BuildRows(*first)) {
        GuiRect icon = toScreen(m_IconTable->GetSlotRect(slot + ICON_SLOT_OFFSET));
        GuiRect text = toScreen(m_IconTable->GetSlotRect(slot));
        ++slot;
        // Makes room for a line of text: with a line height of 14, a rectangle 12 high grows to
        // 16.
        if (text.bottom - text.top <= lineHeight)
            text.bottom = text.top + lineHeight + 2;
        m_IconTable->DrawIcon({row.id, icon, clip, CGuiIconTable::MODE_ICON, kValueWhite, 1.0f});
        if (m_Font) {
            // The dark text goes first and the white one over it, one unit up and left, so the
            // dark edge shows below and to the right.
            m_Font->DrawTextInRect(text, row.text.c_str(), kValueShadow);
            const GuiRect shadowed{text.left - 1, text.top - 1, text.right - 1, text.bottom - 1};
            m_Font->DrawTextInRect(shadowed, row.text.c_str(), kValueWhite);
        }
        if (row.id == VALUE_CAPACITY && row.loadIcon >= 0) {
            // The load's icon follows the text.
            const int32_t width = m_Font ? std::min(m_Font->GetTextExtent(row.text.c_str()).x, MAX_LOAD_TEXT_WIDTH) : 0;
            const int32_t iconWidth = icon.right - icon.left;
            // The row's own icon is already drawn, so its rectangle is reused with the same width.
            // Text from 100 with a width of 40 puts the load icon at 143; the width is capped, so
            // a long text cannot push it further.
            icon.left = text.left + width + 3;
            icon.right = icon.left + iconWidth;
            m_IconTable->DrawIcon({row.loadIcon, icon, clip, CGuiIconTable::MODE_ICON, kValueWhite, 1.0f});
        }
    }
}
