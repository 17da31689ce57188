// The dialog map and the dialog files of the menu pages: a word tokenizer, VAR/ADD/LOOP, the
// FRAME block and the seven control blocks.
#include "gui/MenuManager.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/AppMessages.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuButton.h"
#include "gui/MenuEditField.h"
#include "gui/MenuFrame.h"
#include "gui/MenuHost.h"
#include "gui/MenuLabel.h"
#include "gui/MenuListBox.h"
#include "gui/MenuRadioButton.h"
#include "gui/MenuSlider.h"
#include "gui/PopupLayer.h"
#include "gui/TextManager.h"

namespace {

// The same bits as CONTROL_HIDDEN and CONTROL_DISABLED, which the status refresh of a control
// later replaces.
constexpr uint32_t kFlagHide = 0x10000000u;
constexpr uint32_t kFlagDisable = 0x20000000u;
// Marks a button descriptor as a combo box. No flag word sets it; ControlBlock parsing puts it in
// before the block is read.
constexpr uint32_t kComboMode = 0x10;
// Stop the level running behind the menu; run a level behind it (name follows).
// Nested LOOPs deeper than this are refused: a hostile file must not grow the stack forever.
constexpr size_t kMaxLoopDepth = 16;
// Passes of one LOOP; far more than any page has rows.
constexpr int32_t kMaxLoopCount = 256;
// Blocks nested in one another (frames and controls); each costs stack.
constexpr int kMaxBlockDepth = 64;
// Words read from one file before the parse gives up (a LOOP cannot run away).
constexpr int kMaxWords = 200000;

// One flag word of a dialog file and the bit it sets. The words are in upper case because NextWord
// converts what it reads before the comparison.
struct FlagWord {
    const char* word;
    uint32_t bit;
};

// Each kind of block has its own table because the bits are reused: 0x10 is MENUFRAME_DRAWBARR for
// a frame, MENUSLIDER_CENTERTEXT for a slider and MENULABEL_NOLINEBREAK for a label.
constexpr FlagWord FRAME_FLAGS[] = {
    {"MENUFRAME_BACKGROUND", 0x1},       {"MENUFRAME_DRAWTAGS", 0x2},        {"MENUFRAME_DRAWBARL", 0x4},
    {"MENUFRAME_DRAWTITLEL", 0x8},       {"MENUFRAME_DRAWBARR", 0x10},       {"MENUFRAME_DRAWTITLER", 0x20},
    {"MENUFRAME_MUSIC", 0x40},           {"MENUFRAME_LEVELBACKGROUND", 0x80}, {"MENUFRAME_MODAL", 0x200},
    {"MENUFRAME_NOFRAME", 0x400},        {"MENUFRAME_DONOTLOOPMUSIC", 0x800}, {"MENUFRAME_MOVE", 0x1000},
    {"MENUFRAME_DRAWCHAINS", 0x40000},   {"MENUFRAME_DONOTCLEARBACKGROUND", 0x100000},
    {"HIDE", kFlagHide},                 {"DISABLE", kFlagDisable},
};
constexpr FlagWord BUTTON_FLAGS[] = {
    {"MENUBUTTON_TEXT", 0x1},          {"MENUBUTTON_BORDER", 0x2},         {"MENUBUTTON_SELECTABLE", 0x4},
    {"MENUBUTTON_SELECTED", 0x8},      {"MENUBUTTON_CHECKESCAPE", 0x10000}, {"MENUBUTTON_CHECKENTER", 0x20000},
    {"HIDE", kFlagHide},               {"DISABLE", kFlagDisable},
};
constexpr FlagWord COMBO_FLAGS[] = {
    {"MENUCOMBOBOX_TEXT", 0x1}, {"MENUCOMBOBOX_SELECTABLE", 0x4}, {"MENUCOMBOBOX_SELECTED", 0x8},
    {"HIDE", kFlagHide},        {"DISABLE", kFlagDisable},
};
constexpr FlagWord LISTBOX_FLAGS[] = {{"LISTBOX_AUTOYSIZE", 0x100}, {"HIDE", kFlagHide}, {"DISABLE", kFlagDisable}};
constexpr FlagWord SLIDER_FLAGS[] = {
    {"MENUSLIDER_TEXT", 0x2},     {"MENUSLIDER_SCALE", 0x4}, {"MENUSLIDER_VERTICAL", 0x8},
    {"MENUSLIDER_CENTERTEXT", 0x10}, {"HIDE", kFlagHide},    {"DISABLE", kFlagDisable},
};
constexpr FlagWord EDITFIELD_FLAGS[] = {{"KEYNAME", 0x1}, {"HIDE", kFlagHide}, {"DISABLE", kFlagDisable}};
constexpr FlagWord LABEL_FLAGS[] = {
    {"MENULABEL_BACKGROUND", 0x1},   {"MENULABEL_TEXTARRAY", 0x2}, {"MENULABEL_AUTOHSCROLL", 0x4},
    {"MENULABEL_NOLINEBREAK", 0x10}, {"MENULABEL_TGA", 0x20},      {"HIDE", kFlagHide},
    {"DISABLE", kFlagDisable},
};
constexpr FlagWord RADIO_FLAGS[] = {
    {"RADIOBUTTON_TEXT", 0x1}, {"RADIOBUTTON_CHECKED", 0x4}, {"HIDE", kFlagHide}, {"DISABLE", kFlagDisable}};

// Adds the bit to those already set, so the order of flag words does not matter. An unknown word
// leaves the flags alone and returns false, which the callers treat as an error of the whole file.
template <size_t N> bool LookUpFlag(const FlagWord (&table)[N], const std::string& word, uint32_t& flags)
{
    for (const FlagWord& f : table)
        if (word == f.word) {
            flags |= f.bit;
            return true;
        }
    return false;
}
// These wrappers give tables of different lengths one plain function type, which ParseControl
// takes as its flagWord parameter.
bool ButtonFlag(const std::string& w, uint32_t& f) { return LookUpFlag(BUTTON_FLAGS, w, f); }
bool ComboFlag(const std::string& w, uint32_t& f) { return LookUpFlag(COMBO_FLAGS, w, f); }
bool ListBoxFlag(const std::string& w, uint32_t& f) { return LookUpFlag(LISTBOX_FLAGS, w, f); }
bool SliderFlag(const std::string& w, uint32_t& f) { return LookUpFlag(SLIDER_FLAGS, w, f); }
bool EditFieldFlag(const std::string& w, uint32_t& f) { return LookUpFlag(EDITFIELD_FLAGS, w, f); }
bool LabelFlag(const std::string& w, uint32_t& f) { return LookUpFlag(LABEL_FLAGS, w, f); }
bool RadioFlag(const std::string& w, uint32_t& f) { return LookUpFlag(RADIO_FLAGS, w, f); }

bool IsDialogSpace(char c)
{
    // The cast is needed because isspace is undefined for negative values, which a byte above 0x7F
    // has where char is signed.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// A line of nothing but blanks moves b up to e and gives an empty string, which NextWord takes as
// a line to skip.
std::string TrimDialogLine(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsDialogSpace(s[b]))
        ++b;
    while (e > b && IsDialogSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Must name the same words that ParseDialog handles. Frames and controls ask here before they hand
// a word on: nested, ParseDialog puts an unknown word back and reports success, so the block would
// read the same word again and again until the word limit.
bool IsStatementWord(const std::string& word)
{
    static const char* const WORDS[] = {"LOOP",  "/LOOP",    "VAR",       "ADD",    "FRAME",       "BUTTON",
                                        "COMBOBOX", "LISTBOX", "EDITFIELD", "SLIDER", "RADIOBUTTON", "LABEL"};
    for (const char* w : WORDS)
        if (word == w)
            return true;
    return false;
}

// The words read so far; a counter in the parse that a LOOP cannot outrun.
thread_local int g_WordsRead = 0;

} // namespace

// Returns false only when the data is used up; a blank line gives true and an empty string.
// Afterwards the position is at the first byte of the next line, which is the place a LOOP
// remembers.
bool DialogText::ReadLine(std::string& line)
{
    line.clear();
    if (position >= data.size())
        return false;
    while (position < data.size()) {
        const char c = data[position++];
        if (c == '\n')
            break;
        if (c != '\r')
            line += c;
    }
    return true;
}

// ---- tokenizer ----

bool CMenuManager::NextWord(DialogText& file, std::string& word)
{
    // m_Line holds what is left of the current line between calls. Words are therefore drawn
    // across line ends, and a statement may be spread over several lines.
    m_Line = TrimDialogLine(m_Line);
    while (m_Line.empty()) {
        std::string line;
        if (!file.ReadLine(line))
            return false;
        // Counts lines as they are read: a LOOP that jumps back counts its body again, so the
        // number in the error message is only approximate.
        ++m_LineNumber;
        m_Line = TrimDialogLine(line);
    }
    // A word put back by UngetWord counts again when it is reread. False here looks like the end
    // of the data to callers, and ParseDialog checks the counter to tell the two apart.
    if (++g_WordsRead > kMaxWords)
        return false;
    size_t end = 0;
    while (end < m_Line.size() && m_Line[end] != ' ' && m_Line[end] != '\t')
        ++end;
    word = MenuUpper(m_Line.substr(0, end));
    // Drops just one separator; further blanks go with the trim of the next call. From "LABEL
    // NAME 5" the word is LABEL and " NAME 5" remains.
    m_Line = end < m_Line.size() ? m_Line.substr(end + 1) : std::string();
    return true;
}

void CMenuManager::UngetWord(const std::string& word)
{
    // The space keeps the word apart from the rest of the line. It works with an empty rest too,
    // since NextWord trims the line before it splits it.
    m_Line = word + " " + m_Line;
}

// ---- dialog map ----

bool CMenuManager::LoadDialogMap(const std::string& path)
{
    Logger().Info("lade DialogMap\n");
    // Cleared before the file is opened, so a failed load leaves an empty map and not the previous
    // one.
    m_DialogMap.clear();
    CEngineFile file;
    std::vector<uint8_t> bytes;
    if (!file.Open(path) || !file.ReadAll(bytes)) {
        Logger().Info("konnte %s nicht \xF6" "ffnen\n", path.c_str());
        return false;
    }
    DialogText text{std::string(bytes.begin(), bytes.end()), 0};
    m_Line.clear();
    g_WordsRead = 0;
    std::string name, dialog;
    // The file is a plain run of name and dialog pairs, both in upper case after NextWord. A name
    // repeated later replaces the earlier entry, and a last name without its dialog is dropped.
    while (NextWord(text, name) && NextWord(text, dialog)) {
        Logger().Info("DIALOG: %s %s\n", name.c_str(), dialog.c_str());
        m_DialogMap[name] = dialog;
    }
    m_Line.clear();
    return true;
}

// ---- files ----

bool CMenuManager::LoadDialogFile(const std::string& fileName)
{
    CEngineFile file;
    std::vector<uint8_t> bytes;
    if (!file.Open(fileName) || !file.ReadAll(bytes)) {
        Logger().Info("Konnte Dialog %s nicht \xF6" "ffnen.\n", fileName.c_str());
        return false;
    }
    return LoadDialogText(std::string(bytes.begin(), bytes.end()), fileName);
}

bool CMenuManager::LoadDialogText(const std::string& data, const std::string& name)
{
    DialogText text{data, 0};
    m_LineNumber = 0;
    // Words left over from an earlier file that failed must not start this one.
    m_Line.clear();
    g_WordsRead = 0;
    // Outside a frame the start is 0, so that no loop position can lie before it.
    m_FrameStart = 0;
    m_BlockDepth = 0;
    EnsurePanels();
    // The top level is parsed as not nested: a word that is neither a statement nor a closing word
    // fails the file here, while inside a block it goes back to that block.
    const bool ok = ParseDialog(text, m_InnerMenu, false);
    if (!ok)
        Logger().Info("Fehler so um Zeile %d von %s\n", m_LineNumber, name.c_str());
    m_Line.clear();
    // A parse that failed inside a LOOP leaves entries behind, and ReadControlId would append
    // their indices to control names read later.
    m_LoopStack.clear();
    return ok;
}

// Adds up the terms of one word, each either a variable or a decimal number. With ROW at 40,
// "ROW+15" gives 55. A term that is neither counts as 0 through atoi, and blanks cannot appear
// around the plus because they end the word.
int32_t CMenuManager::EvalValue(const std::string& word) const
{
    // Summed in 64 bits so that adding large terms does not overflow before the result is
    // narrowed.
    int64_t sum = 0;
    size_t start = 0;
    while (start <= word.size()) {
        size_t plus = word.find('+', start);
        // A "+" in the first position does not split: the rest is one term.
        if (plus == start)
            plus = std::string::npos;
        const std::string term = word.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        auto var = m_Variables.find(term);
        sum += var != m_Variables.end() ? var->second : std::atoi(term.c_str());
        if (plus == std::string::npos)
            break;
        // After "10++5" has given 10, the next plus stands at the start of the remaining text, so
        // "+5" is read as one number and the sum is 15.
        start = plus + 1;
    }
    return static_cast<int32_t>(sum);
}

bool CMenuManager::ReadControlId(DialogText& file, std::string& name)
{
    if (!NextWord(file, name)) {
        Logger().Error("error missing controlid!\n");
        return false;
    }
    // Appends the pass index of every open loop, outermost first, so the passes of a loop give
    // their controls different names: ITEM in pass 2 of the outer and pass 0 of the inner loop
    // becomes ITEM20.
    for (const MenuLoopEntry& loop : m_LoopStack)
        name += std::to_string(loop.index);
    return true;
}

// Reads count words, each of which may be a sum with variables. When the data ends early, the
// values before that point are already written, so callers use the array only after true.
bool CMenuManager::ParseValues(DialogText& file, int32_t* values, int count)
{
    std::string word;
    for (int i = 0; i < count; ++i) {
        if (!NextWord(file, word))
            return false;
        values[i] = EvalValue(word);
    }
    return true;
}

bool CMenuManager::ParseColour(DialogText& file, uint32_t& colour)
{
    std::string word;
    if (!NextWord(file, word))
        return false;
    unsigned int value = 0;
    // Read as hexadecimal without looking up variables: FF8000 gives 0xFF8000. A word that does
    // not start as a hexadecimal number keeps the colour the descriptor had and is still a
    // success; only a missing word fails.
    if (std::sscanf(word.c_str(), "%x", &value) == 1)
        colour = value;
    return true;
}

bool CMenuManager::ParseText(DialogText& file, const char16_t*& text)
{
    std::string word;
    if (!NextWord(file, word))
        return false;
    // The file gives a text number, not the text itself. It goes through EvalValue, so a loop can
    // step through consecutive texts with a variable.
    text = TextManager().GetText(EvalValue(word));
    return true;
}

void CMenuManager::Register(const std::string& control, CWidget* widget)
{
    // The key is the dialog name directly followed by the control name, both as read in upper case
    // and with the loop indices included. Registering the same key again replaces the earlier
    // widget.
    m_Widgets[m_DialogName + control] = widget;
}

// ---- statements ----

bool CMenuManager::ParseDialog(DialogText& file, CWidget* parent, bool nested)
{
    // Every nested frame or control passes through here once more, so this one check bounds the
    // recursion of all the block parsers.
    if (m_BlockDepth >= kMaxBlockDepth) {
        Logger().Error("error blocks nested deeper than %d\n", kMaxBlockDepth);
        return false;
    }
    // Takes the depth back on every way out, including the early returns on errors.
    struct DepthScope {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } scope(m_BlockDepth);
    std::string word;
    while (NextWord(file, word)) {
        if (word == "LOOP") {
            std::string count;
            if (!NextWord(file, count) || m_LoopStack.size() >= kMaxLoopDepth)
                return false;
            // The body starts on the next line; the rest of this line belongs to the first pass.
            int32_t passes = EvalValue(count);
            if (passes > kMaxLoopCount)
                passes = kMaxLoopCount;
            // The position already lies behind the line with the LOOP word, because ReadLine takes
            // whole lines. The count is first tested at /LOOP, so the body is read once even for a
            // count of 0.
            m_LoopStack.push_back(MenuLoopEntry{0, passes, static_cast<int32_t>(file.position)});
        } else if (word == "/LOOP") {
            if (m_LoopStack.empty()) {
                Logger().Error("error no loop exist on stack\n");
                return false;
            }
            // Taken off the stack first and pushed again only for another pass; after the last one
            // the enclosing loop is on top again.
            MenuLoopEntry loop = m_LoopStack.back();
            m_LoopStack.pop_back();
            // A loop begun before this frame would parse the frame again inside itself.
            if (static_cast<size_t>(loop.position) < m_FrameStart) {
                Logger().Error("error loop begins before its frame\n");
                return false;
            }
            // With LOOP 3 the passes have index 0, 1 and 2: after the first two, 1 and 2 are below
            // 3 and the position goes back, after the third 3 is not and reading goes on behind
            // the loop.
            if (loop.index + 1 < loop.count) {
                file.position = static_cast<size_t>(loop.position);
                m_LoopStack.push_back(MenuLoopEntry{loop.index + 1, loop.count, loop.position});
            }
        } else if (word == "VAR" || word == "ADD") {
            std::string name, value;
            if (!NextWord(file, name) || !NextWord(file, value))
                return false;
            if (word == "VAR") {
                // The value is worked out now and stored as a number, so a later change of a
                // variable used in it has no effect. VAR may also set an existing variable again.
                m_Variables[name] = EvalValue(value);
            } else {
                auto it = m_Variables.find(name);
                if (it == m_Variables.end()) {
                    Logger().Error("Variable %s doesnot exist\n", name.c_str());
                    return false;
                }
                // ADD needs an existing variable. With VAR Y 10 before LOOP 3 and ADD Y 20 at the
                // end of the body, the passes see 10, 30 and 50. The sum is made in 64 bits to
                // avoid signed overflow.
                it->second = static_cast<int32_t>(static_cast<int64_t>(it->second) + EvalValue(value));
            }
        } else if (word == "FRAME") {
            if (!ParseFrame(file, parent))
                return false;
        } else if (word == "BUTTON" || word == "COMBOBOX" || word == "LISTBOX" || word == "EDITFIELD" ||
                   word == "SLIDER" || word == "RADIOBUTTON" || word == "LABEL") {
            if (!ParseControlBlock(file, word, parent))
                return false;
        } else if ((!word.empty() && word[0] == '/') || nested) {
            // The enclosing block reads its closing word, or a property after a nested block.
            UngetWord(word);
            return true;
        } else {
            return false;
        }
    }
    // NextWord also returns false at the word limit, which must count as an error, not as a proper
    // end. A file that ends inside a block gives true here, but the block then fails to read its
    // closing word.
    return g_WordsRead <= kMaxWords;
}

bool CMenuManager::ParseFrameFlag(const std::string& word, uint32_t& flags) const
{
    return LookUpFlag(FRAME_FLAGS, word, flags);
}

CMenuFrame* CMenuManager::CreateFrame(const MenuFrameDesc& desc, CWidget* parent)
{
    auto frame = std::make_unique<CMenuFrame>(desc);
    frame->SetName("WndMenuFrame" + m_DialogName);
    // Kept because ownership moves to the parent or to the popup layer below; the widget itself
    // stays at the same address.
    CMenuFrame* raw = frame.get();
    // A modal frame hangs under a popup layer at the root instead of under its parent. The layer
    // is made with the frame's pointer before it owns the frame, and the frame is then told its
    // layer.
    if (desc.flags & MenuFrameDesc::MENUFRAME_MODAL) {
        CWidget* root = parent->GetRoot();
        auto layer = std::make_unique<CPopupLayer>(raw);
        CPopupLayer* rawLayer = root->Add(std::move(layer));
        rawLayer->AddChild(std::move(frame));
        raw->SetModalLayer(rawLayer);
    } else {
        parent->AddChild(std::move(frame));
    }
    // The frame is found by the dialog name alone, while Register adds the control name for its
    // controls.
    m_Widgets[m_DialogName] = raw;
    return raw;
}

bool CMenuManager::ParseFrame(DialogText& file, CWidget* parent)
{
    // A frame starts without open loops and without variables, so a VAR ahead of it has no effect
    // inside. A nested frame clears those of the enclosing frame as well.
    m_LoopStack.clear();
    m_Variables.clear();
    // Notes where this frame's text begins, for the check at /LOOP, and puts the value of the
    // enclosing frame back on every return.
    struct FrameScope {
        size_t& start;
        size_t outer;
        FrameScope(size_t& s, size_t now) : start(s), outer(s) { start = now; }
        ~FrameScope() { start = outer; }
    } frameScope(m_FrameStart, file.position);
    std::string name;
    if (!NextWord(file, name))
        return false;
    // The upper-case name is kept for the widget keys; the copy in the descriptor is put in lower
    // case below.
    m_DialogName = name;
    MenuFrameDesc desc;
    // Dialog names reach the listener in lower case.
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    desc.dialogName = name;
    desc.controlName = name;
    // Stays null until the first nested statement or /FRAME. The widget is built from the
    // properties read up to then, so the properties belong ahead of the controls.
    CMenuFrame* frame = nullptr;
    std::string word;
    int32_t v[4];
    while (NextWord(file, word)) {
        if (word == "FLAGS") {
            while (true) {
                if (!NextWord(file, word))
                    return false;
                if (word == "/FLAGS")
                    break;
                if (!ParseFrameFlag(word, desc.flags))
                    return false;
            }
        } else if (word == "EXTENT") {
            if (!ParseValues(file, v, 4))
                return false;
            desc.extent = GuiRect{v[0], v[1], v[2], v[3]};
        } else if (word == "ZIELPOSITION") {
            if (!ParseValues(file, v, 2))
                return false;
            desc.targetIn = GuiPoint{v[0], v[1]};
            // Takes the way out from the extent, so EXTENT has to come first. EXTENT 10 20 400 300
            // followed by ZIELPOSITION 200 150 gives 200,150 as targetIn and 10,20 as targetOut.
            // The two longer words set each target on its own.
            desc.targetOut = GuiPoint{desc.extent.left, desc.extent.top};
        } else if (word == "ZIELPOSITIONREIN" || word == "ZIELPOSITIONRAUS") {
            if (!ParseValues(file, v, 2))
                return false;
            (word == "ZIELPOSITIONREIN" ? desc.targetIn : desc.targetOut) = GuiPoint{v[0], v[1]};
        } else if (word == "DURATION") {
            if (!ParseValues(file, v, 1))
                return false;
            desc.duration = v[0];
        } else if (word == "BAREXTENT" || word == "TITLEEXTENT") {
            if (!ParseValues(file, v, 4))
                return false;
            (word == "BAREXTENT" ? desc.barExtent : desc.titleExtent) = GuiRect{v[0], v[1], v[2], v[3]};
        } else if (word == "TITLECOLOR") {
            if (!ParseColour(file, desc.titleColor))
                return false;
        } else if (word == "TITLE") {
            if (!ParseText(file, desc.title))
                return false;
        } else if (word == "BACKGROUND" || word == "LEVELBACKGROUND" || word == "MUSIC" || word == "BKGFILE" ||
                   word == "PRELOAD") {
            std::string value;
            if (!NextWord(file, value))
                return false;
            // Without a host, or when the setting is unknown, the level option counts as off and
            // the frame falls back to a picture.
            const int32_t* menuLevel = m_Host ? m_Host->SettingInt("MenuLevel") : nullptr;
            const bool levelOption = menuLevel && *menuLevel != 0;
            if (word == "MUSIC") {
                desc.musicFile = value;
            } else if (word == "BKGFILE") {
                desc.skinFile = value;
            } else if (word == "PRELOAD") {
                // Acts at once during the parse and leaves nothing in the frame's descriptor.
                if (m_Desktop)
                    m_Desktop->Preload(value);
            } else if (word == "BACKGROUND") {
                // Both tests read the flags collected so far, so FLAGS must stand ahead of
                // BACKGROUND and LEVELBACKGROUND in the file.
                const bool background = (desc.flags & MenuFrameDesc::MENUFRAME_BACKGROUND) != 0;
                const bool level = (desc.flags & MenuFrameDesc::MENUFRAME_LEVELBACKGROUND) != 0;
                // A frame flagged only for a level background can carry both a BACKGROUND and a
                // LEVELBACKGROUND line. With the option off the picture is used and the flags are
                // switched to match; with it on this line does nothing and the level line takes
                // effect.
                if (background || (level && !levelOption)) {
                    desc.backgroundName = value;
                    desc.flags |= MenuFrameDesc::MENUFRAME_BACKGROUND;
                    desc.flags &= ~uint32_t(MenuFrameDesc::MENUFRAME_LEVELBACKGROUND);
                }
                // Uses the flag values from before the switch above. The game is left running only
                // for a frame that has the level flag without the picture flag while the option is
                // on.
                if (m_Host && (background || !level || !levelOption)) {
                    const int32_t block[2] = {MCMSG_DEACTIVATE_GAME, 0};
                    m_Host->QueueMessage(block);
                }
            } else if (levelOption) {
                desc.backgroundName = value;
                if ((desc.flags & MenuFrameDesc::MENUFRAME_LEVELBACKGROUND) && m_Host) {
                    // After the message id come the number of values that follow, the length of
                    // the name and one value per character: for the name AB that is 3, 2, 65, 66.
                    std::vector<int32_t> block{MCMSG_ACTIVATE_LEVEL, static_cast<int32_t>(value.size() + 1),
                                               static_cast<int32_t>(value.size())};
                    for (char c : value)
                        block.push_back(static_cast<int32_t>(static_cast<signed char>(c)));
                    m_Host->QueueMessage(block.data());
                }
            }
        } else if (word == "/FRAME") {
            // A frame without nested statements has not been built yet and is made now from its
            // properties alone.
            if (!frame)
                CreateFrame(desc, parent);
            return true;
        } else {
            if (!frame) {
                // Only a nested statement may put the frame on a modal layer.
                frame = CreateFrame(desc, parent);
            }
            // A closing word that closes nothing here, or a word that is no statement.
            if (!IsStatementWord(word))
                return false;
            // ParseDialog expects to read the statement word itself. It comes back at the first
            // word that is no statement, so the loop here sees further properties or /FRAME.
            UngetWord(word);
            if (!ParseDialog(file, frame, true))
                return false;
        }
    }
    // The data ended, or the word limit was reached, before /FRAME.
    return false;
}

// ---- control blocks ----

template <class Desc, class Build>
bool CMenuManager::ParseControl(DialogText& file, CWidget* parent, const char* closing, Desc& desc, uint32_t& flags,
                                bool (CMenuManager::*property)(DialogText&, const std::string&, Desc&),
                                bool (*flagWord)(const std::string&, uint32_t&), Build build)
{
    // The common loop of the seven control blocks. The caller supplies the closing word, the
    // property reader, the flag table and a build function; build works on the same descriptor
    // that desc refers to, so it sees everything read before it is called.
    std::string name;
    if (!ReadControlId(file, name))
        return false;
    // Built once, at the closing word or at the first nested statement, whichever comes first.
    // Properties that should shape the control therefore have to precede nested blocks.
    CWidget* control = nullptr;
    std::string word;
    while (true) {
        if (!NextWord(file, word))
            return false;
        if (word == "FLAGS") {
            while (true) {
                if (!NextWord(file, word))
                    return false;
                if (word == "/FLAGS")
                    break;
                if (!flagWord(word, flags))
                    return false;
            }
        } else if (word == closing) {
            if (!control) {
                control = parent->AddChild(build(name));
                Register(name, control);
            }
            // Only the closing word ends the block with success; running out of words is an error
            // at the top of the loop.
            return true;
        } else if ((this->*property)(file, word, desc)) {
            // read
        } else {
            if (!control) {
                control = parent->AddChild(build(name));
                Register(name, control);
            }
            // The closing word of another block, or a word that is no statement.
            if (!IsStatementWord(word))
                return false;
            UngetWord(word);
            // The control becomes the parent of whatever is nested in it.
            if (!ParseDialog(file, control, true))
                return false;
        }
    }
}


// Expands to a test with its own return, so it works only in functions that have file and word in
// scope and return bool. The four numbers go through a local array, and the field changes only
// when all of them were read.
#define MENU_PROPERTY_VALUES(WORD, FIELD)                                                                             \
    if (word == WORD) {                                                                                             \
        int32_t v[4];                                                                                               \
        if (!ParseValues(file, v, 4))                                                                               \
            return false;                                                                                           \
        FIELD = GuiRect{v[0], v[1], v[2], v[3]};                                                                    \
        return true;                                                                                                \
    }
// Returns ParseColour's result from the enclosing function, so a missing colour word ends the
// property with false.
#define MENU_PROPERTY_COLOUR(WORD, FIELD)                                                                             \
    if (word == WORD)                                                                                               \
        return ParseColour(file, FIELD);

// Like the other property readers, returns true when the word belonged to this kind of control and
// its value was read, and stores the value straight in the descriptor.
bool CMenuManager::ButtonProperty(DialogText& file, const std::string& word, MenuButtonDesc& d)
{
    MENU_PROPERTY_VALUES("EXTENT", d.extent)
    if (word == "BORDERSPACE")
        return ParseValues(file, d.borderSpace, 4);
    MENU_PROPERTY_COLOUR("TEXTCOLOR", d.textColor)
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    MENU_PROPERTY_COLOUR("MOUSEOVERTEXTCOLOR", d.mouseOverTextColor)
    MENU_PROPERTY_COLOUR("PRESSEDBUTTONTEXTCOLOR", d.pressedTextColor)
    if (word == "TEXT")
        return ParseText(file, d.text);
    return false;
}

// A combo box is described by a button descriptor with a list descriptor inside, so each word goes
// to the button, to the list or to both. BUTTONEXTENT and LISTBOXEXTENT take the place of the
// single EXTENT.
bool CMenuManager::ComboProperty(DialogText& file, const std::string& word, MenuButtonDesc& d)
{
    MENU_PROPERTY_VALUES("BUTTONEXTENT", d.extent)
    MENU_PROPERTY_VALUES("LISTBOXEXTENT", d.list.extent)
    if (word == "TEXTCOLOR") {
        if (!ParseColour(file, d.textColor))
            return false;
        // The button and its list share the text colour, which is why the macro for a single field
        // is not used.
        d.list.textColor = d.textColor;
        return true;
    }
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    MENU_PROPERTY_COLOUR("SELECTIONBARCOLOR", d.list.selectionBarColor)
    if (word == "MOUSEOVERCOLOR" || word == "MOUSEOVERTEXTCOLOR") {
        if (!ParseColour(file, d.list.mouseOverColor))
            return false;
        // Both spellings set the colour for the list and the button alike; whichever stands later
        // in the file wins.
        d.mouseOverTextColor = d.list.mouseOverColor;
        return true;
    }
    MENU_PROPERTY_COLOUR("PRESSEDBUTTONTEXTCOLOR", d.pressedTextColor)
    MENU_PROPERTY_COLOUR("SELECTEDTEXTCOLOR", d.list.selectedTextColor)
    if (word == "TEXT")
        return ParseText(file, d.text);
    // A single number is read as an array of one, so ParseValues can write into the field
    // directly.
    if (word == "CURSELECTION")
        return ParseValues(file, &d.list.curSelection, 1);
    return false;
}

// Uses the same descriptor type as the list part of a combo box, but with plain EXTENT and without
// a button.
bool CMenuManager::ListBoxProperty(DialogText& file, const std::string& word, MenuListBoxDesc& d)
{
    MENU_PROPERTY_VALUES("EXTENT", d.extent)
    MENU_PROPERTY_COLOUR("TEXTCOLOR", d.textColor)
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    MENU_PROPERTY_COLOUR("SELECTIONBARCOLOR", d.selectionBarColor)
    MENU_PROPERTY_COLOUR("MOUSEOVERCOLOR", d.mouseOverColor)
    MENU_PROPERTY_COLOUR("SELECTEDTEXTCOLOR", d.selectedTextColor)
    if (word == "CURSELECTION")
        return ParseValues(file, &d.curSelection, 1);
    return false;
}

bool CMenuManager::SliderProperty(DialogText& file, const std::string& word, MenuSliderDesc& d)
{
    // The rectangle needs all four numbers, whereas RESOLUTION and CURVALUE take one each. All of
    // them may be sums with variables, since they go through EvalValue.
    MENU_PROPERTY_VALUES("EXTENT", d.extent)
    if (word == "RESOLUTION")
        return ParseValues(file, &d.resolution, 1);
    if (word == "CURVALUE")
        return ParseValues(file, &d.value, 1);
    MENU_PROPERTY_COLOUR("TEXTCOLOR", d.textColor)
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    MENU_PROPERTY_COLOUR("THUMBCOLOR", d.thumbColor)
    MENU_PROPERTY_COLOUR("SCALECOLOR", d.scaleColor)
    if (word == "TEXT")
        return ParseText(file, d.text);
    return false;
}

bool CMenuManager::EditFieldProperty(DialogText& file, const std::string& word, MenuEditFieldDesc& d)
{
    MENU_PROPERTY_VALUES("EXTENT", d.extent)
    MENU_PROPERTY_COLOUR("TEXTCOLOR", d.textColor)
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    if (word == "TEXT")
        return ParseText(file, d.text);
    return false;
}

bool CMenuManager::LabelProperty(DialogText& file, const std::string& word, MenuLabelDesc& d)
{
    if (word == "CREDITS") {
        // The file name is taken as a word, so it cannot contain blanks and arrives in upper case.
        if (!NextWord(file, d.creditsFile))
            return false;
        // LABEL_FLAGS has no word for this bit, so naming a credits file is what sets it.
        // ParseControl adds the flag words to this same field, and neither order loses a bit.
        d.flags |= MenuLabelDesc::MENULABEL_CREDITS;
        return true;
    }
    MENU_PROPERTY_VALUES("EXTENT", d.extent)
    MENU_PROPERTY_COLOUR("TEXTCOLOR", d.textColor)
    MENU_PROPERTY_COLOUR("BACKGROUNDCOLOR", d.backgroundColor)
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    if (word == "TEXT")
        return ParseText(file, d.text);
    return false;
}

bool CMenuManager::RadioButtonProperty(DialogText& file, const std::string& word, MenuRadioButtonDesc& d)
{
    // ICONOFFSET is a single number; the colours and the text work as in the other controls.
    MENU_PROPERTY_VALUES("EXTENT", d.extent)
    if (word == "ICONOFFSET")
        return ParseValues(file, &d.iconOffset, 1);
    MENU_PROPERTY_COLOUR("TEXTCOLOR", d.textColor)
    MENU_PROPERTY_COLOUR("DISABLEDTEXTCOLOR", d.disabledTextColor)
    if (word == "TEXT")
        return ParseText(file, d.text);
    return false;
}

#undef MENU_PROPERTY_VALUES
#undef MENU_PROPERTY_COLOUR

bool CMenuManager::ParseControlBlock(DialogText& file, const std::string& kind, CWidget* parent)
{
    // The descriptors get dialog and control name in lower case, the form CControlQuery also uses,
    // while the widget map keeps the upper-case names.
    const std::string dialog = [this] {
        std::string lower = m_DialogName;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }();
    auto lowerName = [](std::string name) {
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    if (kind == "BUTTON" || kind == "COMBOBOX") {
        const bool combo = kind == "COMBOBOX";
        MenuButtonDesc d;
        // Set before the block is read; flag words only add bits, so the mode stays until the
        // control is built.
        if (combo)
            d.flags = kComboMode;
        // Buttons and combo boxes share the descriptor type, so one call serves both, with closing
        // word, property reader and flag table chosen by kind. The build function refers to the
        // local descriptor, which is fine because ParseControl calls it before returning.
        return ParseControl(file, parent, combo ? "/COMBOBOX" : "/BUTTON", d, d.flags,
                            combo ? &CMenuManager::ComboProperty : &CMenuManager::ButtonProperty,
                            combo ? ComboFlag : ButtonFlag, [&](const std::string& name) {
                                d.dialogName = dialog;
                                d.controlName = lowerName(name);
                                // The list inside gets the names of its combo box, so both go by
                                // the same dialog and control name.
                                if (combo) {
                                    d.list.dialogName = d.dialogName;
                                    d.list.controlName = d.controlName;
                                }
                                return std::make_unique<CMenuButton>(d);
                            });
    }
    if (kind == "LISTBOX") {
        MenuListBoxDesc d;
        return ParseControl(file, parent, "/LISTBOX", d, d.flags, &CMenuManager::ListBoxProperty, ListBoxFlag,
                            [&](const std::string& name) {
                                // The names are filled in only when the control is built, because
                                // the loop indices become part of the name in ReadControlId.
                                d.dialogName = dialog;
                                d.controlName = lowerName(name);
                                return std::make_unique<CMenuListBox>(d);
                            });
    }
    if (kind == "SLIDER") {
        MenuSliderDesc d;
        return ParseControl(file, parent, "/SLIDER", d, d.flags, &CMenuManager::SliderProperty, SliderFlag,
                            [&](const std::string& name) {
                                d.dialogName = dialog;
                                d.controlName = lowerName(name);
                                return std::make_unique<CMenuSlider>(d);
                            });
    }
    if (kind == "EDITFIELD") {
        MenuEditFieldDesc d;
        return ParseControl(file, parent, "/EDITFIELD", d, d.flags, &CMenuManager::EditFieldProperty, EditFieldFlag,
                            [&](const std::string& name) {
                                d.dialogName = dialog;
                                d.controlName = lowerName(name);
                                return std::make_unique<CMenuEditField>(d);
                            });
    }
    if (kind == "LABEL") {
        MenuLabelDesc d;
        return ParseControl(file, parent, "/LABEL", d, d.flags, &CMenuManager::LabelProperty, LabelFlag,
                            [&](const std::string& name) {
                                d.dialogName = dialog;
                                d.controlName = lowerName(name);
                                return std::make_unique<CMenuLabel>(d);
                            });
    }
    // ParseDialog calls this for its seven control words only, so what is left here is
    // RADIOBUTTON. A new kind needs its branch above, besides its entry in ParseDialog and in
    // IsStatementWord.
    MenuRadioButtonDesc d;
    return ParseControl(file, parent, "/RADIOBUTTON", d, d.flags, &CMenuManager::RadioButtonProperty, RadioFlag,
                        [&](const std::string& name) {
                            d.dialogName = dialog;
                            d.controlName = lowerName(name);
                            return std::make_unique<CMenuRadioButton>(d);
                        });
}
