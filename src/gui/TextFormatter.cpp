// The markup formatter of CTextManager: words measured in the current font, wrapped or cut at
// the width, coloured, mixed with inline icons; tags replaced by live values.
#include <cstdio>
#include <cstring>

#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "gui/FontResource.h"
#include "gui/GuiDraw.h"
#include "gui/IconSet.h"
#include "gui/TextManager.h"
#include "gui/TextValueSource.h"

namespace {

// FormatText counts non-empty insertions against this limit, per call, so nested expansions end
// even when each inserted text brings a new tag.
constexpr int MAX_EXPANSIONS = 256;
// Measured in UTF-16 units of the whole working text, including what was already read, as nothing
// is removed from its front.
constexpr size_t MAX_WORKING_TEXT = 65536;

// ARGB with full alpha. SetPlayerColor accepts indices 0 to 8, so its range check must change
// together with the array size.
constexpr uint32_t PLAYER_COLOURS[9] = {0xFFFFCE0D, 0xFF0073E6, 0xFF17A710, 0xFFC41800, 0xFF8201D8,
                                        0xFFB90066, 0xFFFF9F14, 0xFF00A8A8, 0xFFACACAC};

enum class MarkupTagAction {
    Game, // a value of the running game (or level, or key map) from the value source
    Font, CR, CenterXPos, Center, Color, DefaultColor, Icon, Progress, SetPlayerColor, TaskStatus, GuidName,
};

// FormatText takes the first row whose name is a prefix of the tag, so a longer name must stand
// before its own prefix: CENTERXPOS before CENTER, or it would be read as CENTER. A name ending in
// a blank matches only when the blank follows; this keeps "[PLAYERNAME " from catching
// PLAYERNAMEPLID1.
struct MarkupTagRow {
    const char* name;
    MarkupTagAction action;
    // When set, the tag vanishes without output unless a game is running. TaskStatus relies on it,
    // as its case uses the value source without a null check.
    bool needsGame;
    MarkupTag tag; // for MarkupTagAction::Game
};

// In the order tags are compared (by prefix, case-sensitively).
constexpr MarkupTagRow MARKUP_TAGS[] = {
    {"[ELITEUNIT ", MarkupTagAction::Game, true, MarkupTag::ELITEUNIT},
    {"[FONT ", MarkupTagAction::Font, false, {}},
    {"[CR", MarkupTagAction::CR, false, {}},
    {"[CENTERXPOS", MarkupTagAction::CenterXPos, false, {}},
    {"[CENTER", MarkupTagAction::Center, false, {}},
    {"[COLOR ", MarkupTagAction::Color, false, {}},
    {"[DEFAULTCOLOR", MarkupTagAction::DefaultColor, false, {}},
    {"[RESOURCES", MarkupTagAction::Game, true, MarkupTag::RESOURCES},
    {"[REQUIREMENTS", MarkupTagAction::Game, true, MarkupTag::REQUIREMENTS},
    {"[UPGRADETARGETS", MarkupTagAction::Game, true, MarkupTag::UPGRADETARGETS},
    {"[ICON ", MarkupTagAction::Icon, false, {}},
    {"[HEADHUNTERREWARD", MarkupTagAction::Game, true, MarkupTag::HEADHUNTERREWARD},
    {"[PROGRESS", MarkupTagAction::Progress, false, {}},
    {"[FORMATION", MarkupTagAction::Game, true, MarkupTag::FORMATION},
    {"[SELLWOOD", MarkupTagAction::Game, true, MarkupTag::SELLWOOD},
    {"[SELLORE", MarkupTagAction::Game, true, MarkupTag::SELLORE},
    {"[SELLSTONE", MarkupTagAction::Game, true, MarkupTag::SELLSTONE},
    {"[BUYWOOD", MarkupTagAction::Game, true, MarkupTag::BUYWOOD},
    {"[BUYORE", MarkupTagAction::Game, true, MarkupTag::BUYORE},
    {"[BUYSTONE", MarkupTagAction::Game, true, MarkupTag::BUYSTONE},
    {"[SETPLAYERCOLOR ", MarkupTagAction::SetPlayerColor, false, {}},
    {"[PLAYERNAME ", MarkupTagAction::Game, true, MarkupTag::PLAYERNAME},
    {"[BODYCOUNTER ", MarkupTagAction::Game, true, MarkupTag::BODYCOUNTER},
    {"[VARIABLE ", MarkupTagAction::Game, true, MarkupTag::VARIABLE},
    {"[GUIDCOUNTER ", MarkupTagAction::Game, true, MarkupTag::GUIDCOUNTER},
    {"[TASKSTATUS ", MarkupTagAction::TaskStatus, true, {}},
    {"[COUNTDOWN ", MarkupTagAction::Game, true, MarkupTag::COUNTDOWN},
    {"[CURLEVELNAME", MarkupTagAction::Game, false, MarkupTag::CURLEVELNAME},
    {"[CURLEVELSIZE", MarkupTagAction::Game, false, MarkupTag::CURLEVELSIZE},
    {"[CURLEVELPLAYERS", MarkupTagAction::Game, false, MarkupTag::CURLEVELPLAYERS},
    {"[CURLEVELINFOS", MarkupTagAction::Game, false, MarkupTag::CURLEVELINFOS},
    {"[KEYID ", MarkupTagAction::Game, false, MarkupTag::KEYID},
    {"[PLAYERNAMEPLID1", MarkupTagAction::Game, true, MarkupTag::PLAYERNAMEPLID1},
    {"[PLAYERNAMEPLID2", MarkupTagAction::Game, true, MarkupTag::PLAYERNAMEPLID2},
    {"[WOODPERCENTAGE", MarkupTagAction::Game, true, MarkupTag::WOODPERCENTAGE},
    {"[STONEPERCENTAGE", MarkupTagAction::Game, true, MarkupTag::STONEPERCENTAGE},
    {"[OREPERCENTAGE", MarkupTagAction::Game, true, MarkupTag::OREPERCENTAGE},
    {"[PECH", MarkupTagAction::Game, true, MarkupTag::PECH},
    {"[GUIDNAME", MarkupTagAction::GuidName, false, {}},
};

std::u16string WidenLatin1(const char* text)
{
    std::u16string out;
    // The detour over uint8_t prevents sign extension: byte 0xFC becomes 0x00FC, not 0xFFFC, where
    // char is signed.
    for (const char* p = text; *p; ++p)
        out.push_back(char16_t(uint8_t(*p)));
    return out;
}

// What follows the tag name up to (not including) the closing bracket.
std::string MarkupTagArguments(const std::string& tag, size_t nameLength)
{
    if (tag.size() <= nameLength)
        return std::string();
    // "[FONT Big]" with name length 6 leaves "Big]", then "Big"; "[CR]" with length 3 leaves an
    // empty string.
    std::string args = tag.substr(nameLength);
    if (!args.empty() && args.back() == ']')
        args.pop_back();
    return args;
}

// The running position and style of one FormatText call. The cursor is where the next piece goes;
// endX and endY are the right and bottom edge of the last piece placed, and a CR tag moves the
// cursor down to endY.
struct MarkupFormatState {
    const CTextFormat* format;
    CTextLayout* layout;
    int width;
    int cursorX, cursorY;
    int endX, endY;
    CFontResource* font;
    uint32_t colour;
    bool centring;
    // Once set it stays set for the rest of the call, so later pieces are dropped, even those
    // after a CR tag.
    bool cut;
};

// Expects the piece to be measured and positioned at the cursor. It keeps the piece there, moves
// it to a new line or shortens it, then hands ownership to the layout; a piece that is not placed
// is destroyed on return.
void PlaceMarkupPiece(MarkupFormatState& s, std::unique_ptr<CTextPiece> piece)
{
    if (s.cut)
        return;
    const uint32_t flags = s.format->m_Flags;
    const bool wrap = (flags & CTextFormat::TF_WRAP) != 0;
    const bool cutMode = (flags & CTextFormat::TF_CUT) != 0;
    // A piece that ends exactly at the width still fits: cursor 60 plus 40 in a width of 100.
    if (s.cursorX + piece->m_Width <= s.width) {
        s.cursorX += piece->m_Width;
    } else if (wrap && !cutMode && s.cursorX != 0) {
        // The line step is the height of the piece being moved, not that of the tallest piece on
        // the line above.
        const int y = s.cursorY + piece->m_Height;
        piece->m_X = 0;
        piece->m_Y = y;
        const int untrimmed = piece->m_Width;
        piece->TrimTrailingBlank();
        // The cursor keeps the width with the blank, so the next word stays separated although
        // this piece was trimmed: 34 wide with its blank and 30 without gives m_Width 30 and
        // cursor 34.
        s.cursorX = untrimmed;
        s.cursorY = y;
        s.endX = piece->m_Width;
        s.endY = y + piece->m_Height;
        s.layout->m_Width = std::max(s.layout->m_Width, s.cursorX);
        if (s.endY > 0)
            s.layout->m_Height = s.endY;
        s.layout->m_Pieces.push_back(std::move(piece));
        return;
    } else if (wrap && !piece->IsEmpty()) {
        // Reached in cut mode, or for a word too wide at the start of a line. Each removal
        // measures the text again. With width 100, cursor 60 and five characters of 11 each, the
        // end goes from 115 to 104 to 93, so three characters remain.
        while (!piece->IsEmpty() && s.cursorX + piece->m_Width >= s.width)
            piece->RemoveLastChar();
        s.cut = true;
        // Not even one character fitted: the piece is dropped and the cursor stays, but the cut
        // still holds for what follows.
        if (piece->IsEmpty())
            return;
        s.cursorX = piece->m_X + piece->m_Width;
    } else {
        // Without TF_WRAP the width limits nothing. Icons count as empty and cannot be shortened,
        // so one that was not moved to a new line is placed whole, past the width.
        s.cursorX += piece->m_Width;
    }
    s.endX = piece->m_X + piece->m_Width;
    s.endY = piece->m_Y + piece->m_Height;
    s.layout->m_Width = std::max(s.layout->m_Width, s.cursorX);
    // The height follows the bottom of the last piece placed, while the width is the largest
    // cursor position reached.
    if (s.endY > 0)
        s.layout->m_Height = s.endY;
    s.layout->m_Pieces.push_back(std::move(piece));
}

std::u16string MarkupNumber(const char* format, int value)
{
    // The longest result, "-2147483648%", takes 13 bytes with its terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return WidenLatin1(buffer);
}

}  // namespace

// ---- pieces ----

void CTextPiece::Measure()
{
    // Icons keep the size InitIcon gave them.
    if (!m_IsText)
        return;
    // Without a font the piece gets size 0 and still goes through placement; Draw skips it.
    GuiPoint size = m_Font ? m_Font->GetTextExtentW(m_Text.c_str()) : GuiPoint{0, 0};
    m_Width = size.x;
    m_Height = size.y;
}

int CTextPiece::InitText(CFontResource* font, int x, int y, const std::u16string& word, uint32_t colour)
{
    m_IsText = true;
    m_Font = font;
    m_Text = word;
    m_Color = colour;
    m_X = x;
    m_Y = y;
    // Needs the font and text set above.
    Measure();
    return x + m_Width;
}

int CTextPiece::InitIcon(CIconSet* icons, int index, int x, int y, uint32_t colour)
{
    m_IsText = false;
    m_IconSet = icons;
    m_IconIndex = index;
    m_Color = colour;
    m_X = x;
    m_Y = y;
    GuiPoint size = icons ? icons->GetIconSize() : GuiPoint{0, 0};
    CRenderDevice* device = GuiDevice();
    // Icon sizes are given for the design resolution and scaled to the device, separately per
    // axis. Without a device, or with a size of 0, the design size stands in and the scale is 1.
    const int sw = device && device->GetWidth() > 0 ? device->GetWidth() : GUI_DESIGN_WIDTH;
    const int sh = device && device->GetHeight() > 0 ? device->GetHeight() : GUI_DESIGN_HEIGHT;
    // Multiplying before dividing keeps the fraction: on a device one and a half times the design
    // width, an icon 16 wide becomes 24, not 16.
    m_Width = size.x * sw / GUI_DESIGN_WIDTH;
    m_Height = size.y * sh / GUI_DESIGN_HEIGHT;
    return x + m_Width;
}

void CTextPiece::RemoveLastChar()
{
    if (m_IsText && !m_Text.empty()) {
        m_Text.pop_back();
        // The width must follow the text, as the cutting loop in PlaceMarkupPiece tests it after
        // each removal.
        Measure();
    }
}

void CTextPiece::TrimTrailingBlank()
{
    // One blank is enough, because NextToken ends a word at its first blank. A word that is only a
    // blank becomes empty.
    if (m_IsText && !m_Text.empty() && m_Text.back() == u' ') {
        m_Text.pop_back();
        Measure();
    }
}

void CTextPiece::Draw(int originX, int originY, bool shadow) const
{
    const int x = originX + m_X, y = originY + m_Y;
    if (m_IsText) {
        if (!m_Font)
            return;
        if (shadow) {
            // Masking keeps the alpha and turns the colour black, so the shadow fades with the
            // text. It is drawn first, 2 pixels down, and the text itself moves 2 pixels right.
            m_Font->DrawTextW(x, y + 2, m_Text.c_str(), m_Color & 0xFF000000);
            m_Font->DrawTextW(x + 2, y, m_Text.c_str(), m_Color);
        } else {
            m_Font->DrawTextW(x, y, m_Text.c_str(), m_Color);
        }
    } else if (m_IconSet) {
        // Icons are drawn the same with or without shadow.
        m_IconSet->DrawIconPart(GuiRect{x, y, x + m_Width, y + m_Height}, nullptr, m_IconIndex, m_Color, 1.0f);
    }
}

// ---- scanner ----

int CTextManager::NextToken(std::u16string& text, size_t& position, std::u16string& out)
{
    // Reads one token and moves position past it. A word includes the blank that ends it, so word
    // widths carry the gaps; a tag keeps its brackets.
    out.clear();
    const size_t n = text.size();
    if (position >= n)
        return 1;
    if (text[position] == u'[') {
        size_t p = position;
        out.push_back(text[p++]);
        while (p < n) {
            const char16_t c = text[p];
            if (c == u']') {
                out.push_back(c);
                position = p + 1;
                return 2;
            }
            if (c == u';') {
                // The rest of the tag becomes a tag of its own.
                out.push_back(u']');
                // "[CR;CENTER]" yields "[CR]" and leaves "[CENTER]" to be read next. Overwriting
                // one character keeps the length, so positions stay valid, but the caller must
                // pass a text it may change.
                text[p] = u'[';
                position = p;
                return 2;
            }
            out.push_back(c);
            ++p;
        }
        // No closing bracket up to the end: everything from the bracket on is returned as one
        // word.
        position = p;
        return 1;
    }
    size_t p = position;
    while (p < n) {
        const char16_t c = text[p];
        // The bracket is left for the next call. It cannot be the first character here, so each
        // call moves forward.
        if (c == u'[')
            break;
        out.push_back(c);
        ++p;
        if (c == u' ')
            break;
    }
    position = p;
    return 1;
}

// ---- formatter ----

bool CTextManager::FormatText(const char16_t* text, const int* width, const CTextFormat& format, CTextLayout* layout)
{
    // Nothing is touched for a null text; otherwise the result is true, even if text was cut or
    // insertions were dropped.
    if (!text)
        return false;
    if (!layout)
        layout = &m_DefaultLayout;
    MarkupFormatState s{};
    s.format = &format;
    s.layout = layout;
    s.width = width ? *width : 0;
    s.cursorX = 0;
    // New text starts below what the layout already holds, so calls add up; use ClearLayout first
    // for a fresh one.
    s.cursorY = layout->m_Height;
    s.endX = 0;
    s.endY = layout->m_Height;
    s.font = (format.m_Flags & CTextFormat::TF_FONT) ? GetFont(format.m_FontStyle) : GetFont(std::string());
    s.colour = (format.m_Flags & CTextFormat::TF_COLOR) ? format.m_Color : 0xFFFFFFFF;
    s.centring = (format.m_Flags & CTextFormat::TF_CENTER) != 0;
    s.cut = false;
    // Centring at the end starts here, so pieces of earlier calls are not shifted a second time.
    const size_t firstNew = layout->m_Pieces.size();
    // True only with a value source set, which the tags that need a game depend on.
    const bool game = m_ValueSource && m_ValueSource->IsGameRunning();

    // A copy of its own, because the scanner rewrites ";" and expanded values are inserted into
    // it.
    std::u16string working(text);
    size_t position = 0;
    int expansions = 0;
    bool expansionsCut = false;
    std::u16string token;
    while (position < working.size()) {
        const int kind = NextToken(working, position, token);
        if (kind == 1) {
            auto piece = std::make_unique<CTextPiece>();
            piece->InitText(s.font, s.cursorX, s.cursorY, token, s.colour);
            PlaceMarkupPiece(s, std::move(piece));
            continue;
        }
        std::string tag;
        // Only the low byte of each unit is kept; names and arguments are compared and parsed as
        // 8-bit text.
        for (char16_t c : token)
            tag.push_back(char(c & 0xFF));
        const MarkupTagRow* row = nullptr;
        for (const MarkupTagRow& r : MARKUP_TAGS)
            if (tag.compare(0, std::strlen(r.name), r.name) == 0) {
                row = &r;
                break;
            }
        // An unknown tag is shown as written, brackets included, as one piece that does not break
        // at its blanks.
        if (!row) {
            auto piece = std::make_unique<CTextPiece>();
            piece->InitText(s.font, s.cursorX, s.cursorY, token, s.colour);
            PlaceMarkupPiece(s, std::move(piece));
            continue;
        }
        const std::string args = MarkupTagArguments(tag, std::strlen(row->name));
        if (row->needsGame && !game)
            continue;
        std::u16string insert;
        switch (row->action) {
        case MarkupTagAction::Game:
            // Without TF_KEYID the tag disappears and leaves no text.
            if (row->tag == MarkupTag::KEYID && !(format.m_Flags & CTextFormat::TF_KEYID))
                break;
            // Rows that need no game can get here without a value source; they then expand to
            // nothing.
            if (m_ValueSource)
                m_ValueSource->ExpandTag(row->tag, args, format, insert);
            break;
        case MarkupTagAction::Font:
            s.font = GetFont(args);
            break;
        case MarkupTagAction::CR:
            s.cursorX = 0;
            // endY changes only when a piece is placed, so two CR tags in a row move down once; a
            // piece between them is needed for a second step.
            s.cursorY = s.endY;
            break;
        case MarkupTagAction::CenterXPos:
            if (format.m_Flags & CTextFormat::TF_WRAP)
                s.cursorX = s.width / 2;
            break;
        case MarkupTagAction::Center:
            // Applies to every line of this call, also those before the tag, as the shift is done
            // after the loop.
            s.centring = true;
            break;
        case MarkupTagAction::Color: {
            unsigned int value = 0;
            // The digits are read as AARRGGBB, so six digits leave the alpha at 0. Text that is
            // not hexadecimal leaves the colour as it was.
            if (std::sscanf(args.c_str(), "%X", &value) == 1)
                s.colour = value;
            break;
        }
        case MarkupTagAction::DefaultColor:
            s.colour = (format.m_Flags & CTextFormat::TF_COLOR) ? format.m_Color : 0xFFFFFFFF;
            break;
        case MarkupTagAction::Icon: {
            char name[256] = {};
            int index = 0;
            // Both the name and the index are required, or no icon is placed. The 255 leaves room
            // for the terminator in name, and a name cannot contain blanks.
            if (std::sscanf(args.c_str(), "%255s %d", name, &index) == 2) {
                auto piece = std::make_unique<CTextPiece>();
                piece->InitIcon(GetIconSet(name), index, s.cursorX, s.cursorY, 0xFFFFFFFF);
                PlaceMarkupPiece(s, std::move(piece));
            }
            break;
        }
        case MarkupTagAction::Progress:
            // A value of 45 gives "45%" or "45", which is then scanned as ordinary text in the
            // current font and colour.
            insert = MarkupNumber((format.m_Flags & CTextFormat::TF_PERCENT) ? "%d%%" : "%d", format.m_Value);
            break;
        case MarkupTagAction::SetPlayerColor: {
            int n = -1;
            if (std::sscanf(args.c_str(), "%d", &n) == 1 && n >= 0 && n <= 8)
                s.colour = PLAYER_COLOURS[n];
            break;
        }
        case MarkupTagAction::TaskStatus: {
            int id = 0;
            const int status = std::sscanf(args.c_str(), "%d", &id) == 1 ? m_ValueSource->GetTaskStatus(id) : 0;
            // Any other status, or an unreadable id, gives white and not the caller's m_Color. The
            // colour holds until another tag changes it.
            s.colour = status == 1 ? 0xFF969696 : status == 2 ? 0xFFFF9696 : 0xFFFFFFFF;
            break;
        }
        case MarkupTagAction::GuidName:
            insert = GetText(format.m_Guid);
            break;
        }
        if (insert.empty())
            continue;
        // Inserted text is formatted next, tags included: a text that names itself (GUIDNAME
        // of its own id) must not expand for ever.
        if (++expansions > MAX_EXPANSIONS || working.size() + insert.size() > MAX_WORKING_TEXT) {
            if (!expansionsCut)
                Logger().Warning("Textformat: zu viele eingesetzte Texte, Rest verworfen\n");
            expansionsCut = true;
            // Only this insertion is dropped; the remaining text is still formatted, and the
            // warning is logged once per call.
            continue;
        }
        // Position already stands behind the tag, so the inserted text is read next and joins what
        // follows: "[PROGRESS]abc" with value 7 gives the single word "7abc".
        InsertWideText(working, insert, position);
    }

    if (s.centring && (format.m_Flags & CTextFormat::TF_WRAP)) {
        auto& pieces = layout->m_Pieces;
        size_t i = firstNew;
        while (i < pieces.size()) {
            size_t j = i;
            int lineWidth = 0;
            // A line is a run of neighbouring pieces with the same m_Y. For pieces 50 and 30 wide
            // in a width of 200, the shift is (200 - 80) / 2 = 60.
            while (j < pieces.size() && pieces[j]->m_Y == pieces[i]->m_Y)
                lineWidth += pieces[j++]->m_Width;
            // A line wider than the width stays where it is instead of moving to a negative x.
            const int shift = std::max(0, (s.width - lineWidth) / 2);
            for (size_t k = i; k < j; ++k)
                pieces[k]->m_X += shift;
            i = j;
        }
    }
    return true;
}

bool CTextManager::FormatTextById(int id, const int* width, const CTextFormat& format, CTextLayout* layout)
{
    // GetText gives the number for an unknown id, never null, so the null check in FormatText does
    // not apply here.
    return FormatText(GetText(id), width, format, layout);
}

void CTextManager::ClearLayout(CTextLayout* layout)
{
    if (!layout)
        layout = &m_DefaultLayout;
    layout->m_Pieces.clear();
    layout->m_Width = 0;
    // FormatText starts at this height, so it must return to 0 together with the pieces.
    layout->m_Height = 0;
}

void CTextManager::DrawLayout(const GuiPoint& origin, bool shadow, CTextLayout* layout)
{
    if (!layout)
        layout = &m_DefaultLayout;
    for (const std::unique_ptr<CTextPiece>& piece : layout->m_Pieces)
        piece->Draw(origin.x, origin.y, shadow);
}

// The window is in layout coordinates and its top left corner lands at x, y: with window.top 100
// and y 50, a piece at 120 is drawn at 70.
void CTextManager::DrawLayoutClipped(int x, int y, const GuiRect& window, bool shadow, CTextLayout* layout)
{
    if (!layout)
        layout = &m_DefaultLayout;
    for (const std::unique_ptr<CTextPiece>& piece : layout->m_Pieces) {
        GuiRect r{piece->m_X, piece->m_Y, piece->m_X + piece->m_Width, piece->m_Y + piece->m_Height};
        // Only pieces wholly outside are skipped; one that overlaps the edge is drawn in full.
        if (r.Intersect(window).IsEmpty())
            continue;
        piece->Draw(x - window.left, y - window.top, shadow);
    }
}
