/*
 * Parses button records from GUID blocks and keeps each in two places: in the toolbar list of its
 * GUID and, by button message, in an index. The index holds copies, and the first record filed
 * under a message keeps its place there. Lookups of single buttons use the index, GetToolbar uses
 * the lists, and AddToolbarButton has to change both so that they agree.
 */
#include "objects/ToolbarDefs.h"

#include "core/DataLines.h"
#include "core/Logger.h"

#include <algorithm>
#include <cstring>

namespace {
struct KindKeyword {
    const char* keyword;
    uint32_t bits;
};
// Compared with the whole line, so a keyword followed by anything else sets no bits.
constexpr KindKeyword kKinds[] = {
    {"BUILD_MSG", BUILD_MSG},       {"MAKE_MSG", MAKE_MSG},
    {"UPGRADE_MSG", UPGRADE_MSG},   {"DO_MSG", DO_MSG},
    {"TARGET_MSG", TARGET_MSG},     {"TARGET_DO_MSG", TARGET_DO_MSG},
    {"ONLYONCE_MSG", ONLYONCE_MSG}, {"SELECTHEADHUNTER_MSG", SELECTHEADHUNTER_MSG},
    {"COUNTERUPGRADE_MSG", COUNTERUPGRADE_MSG}, {"MAKEONLY_ONCE_MSG", MAKEONLY_ONCE_MSG},
    {"SHORTCUT_MSG", SHORTCUT_MSG}, {"STORE_COUNT_MSG", STORE_COUNT_MSG},
};
constexpr uint32_t kFlagGroupAndMsg = 0x1;
constexpr uint32_t kFlagDirectAccept = 0x2;


// skip covers the keyword and one separator, as in "GUID 1200", read from column 5; a line that
// ends sooner gives 0.
int32_t ValueAfter(const std::string& line, size_t skip)
{
    int value = 0;
    if (line.size() > skip)
        ScanInt(std::string_view(line).substr(skip), value);
    return value;
}

// 0 marks a free slot, so the GUIDs fill up from the front. Once all slots are taken, further ones
// are dropped.
void AddRequired(GUID (&slots)[BUTTON_REQUIRED_COUNT], GUID guid)
{
    for (GUID& slot : slots)
        if (slot == 0) {
            slot = guid;
            return;
        }
}
} // namespace

void CToolbarDefs::ReadText(const std::string& text)
{
    CDataLines lines(text);
    Parse(lines);
}

void CToolbarDefs::Parse(CDataLines& lines)
{
    std::string line;
    int32_t blocks = 0;
    while (lines.Next(line)) {
        if (!StartsWithText(line, "GUID"))
            continue;
        const GUID guid = ValueAfter(line, 5);
        std::vector<ButtonDef> buttons;
        bool closed = false;
        while (lines.Next(line)) {
            if (line == "ENDGUID") {
                closed = true;
                break;
            }
            if (StartsWithText(line, "BUTTONID")) {
                buttons.emplace_back();
                buttons.back().buttonId = ValueAfter(line, 9);
                continue;
            }
            // Lines ahead of the first BUTTONID have no record to go to.
            if (buttons.empty())
                continue;
            ButtonDef& b = buttons.back();
            // Order matters in this chain: REQUIRED_GUID is also the start of
            // REQUIRED_GUID_NATION, so the longer keyword has to be tested first or nation entries
            // would land in the wrong slots.
            if (StartsWithText(line, "BUTTONMSG"))
                b.buttonMsg = ValueAfter(line, 10);
            else if (StartsWithText(line, "SLOTID")) {
                b.slotId = ValueAfter(line, 7);
                b.flags |= SLOTID_MSG;
            } else if (line == "GROUP_AND_MSG")
                b.flags |= kFlagGroupAndMsg;
            else if (line == "DIRECT_ACCEPT")
                b.flags |= kFlagDirectAccept;
            else if (StartsWithText(line, "REQUIRED_GUID_NATION"))
                AddRequired(b.requiredNation, ValueAfter(line, 21));
            else if (StartsWithText(line, "REQUIRED_GUID"))
                AddRequired(b.required, ValueAfter(line, 14));
            else
                for (const KindKeyword& k : kKinds)
                    if (line == k.keyword)
                        b.flags |= k.bits;
        }
        if (!closed) {
            // Cut off by the file's end: the records read so far are kept, and the file ends here.
            Logger().Warning("GUID %d: Block endet ohne ENDGUID\n", guid);
            // With records at hand the block is still filed below, and the outer loop then ends
            // because no lines remain.
            if (buttons.empty())
                break;
        }
        ++blocks;
        std::vector<ButtonDef>& list = m_Toolbars[guid];
        // A later block for the same GUID goes in front of the earlier ones: a list of A and B
        // followed by a block with C becomes C, A, B.
        buttons.insert(buttons.end(), list.begin(), list.end());
        list = std::move(buttons);
        for (const ButtonDef& button : list) {
            // A later record with a message already indexed stays in its toolbar list, but lookups
            // by message keep finding the first.
            if (m_ToolbarButtons.count(button.buttonMsg)) {
                Logger().Warning("doppelte buttonmsg %d, wird ignoriert\n", button.buttonMsg);
                continue;
            }
            m_ToolbarButtons[button.buttonMsg] = button;
        }
    }
    Logger().Info("Es wurden %d Buttons gescannt\n", blocks);
}

bool CToolbarDefs::Read(const std::string& path)
{
    CDataLines lines("");
    if (!CDataLines::FromFile(path, lines))
        return false;
    Parse(lines);
    return true;
}

bool CToolbarDefs::GetToolbarButton(int32_t buttonMsg, ButtonDef& out) const
{
    auto it = m_ToolbarButtons.find(buttonMsg);
    if (it == m_ToolbarButtons.end())
        return false;
    out = it->second;
    return true;
}

// Compares the whole kind, not single bits, and is false for an unknown message.
bool CToolbarDefs::IsButtonOfKind(int32_t buttonMsg, uint32_t kind) const
{
    ButtonDef b;
    return GetToolbarButton(buttonMsg, b) && b.Kind() == kind;
}

// The pointer leads to the stored list itself, so a later AddToolbarButton or read can change it
// and invalidate references to its records.
const std::vector<ButtonDef>* CToolbarDefs::GetToolbar(GUID guid) const
{
    auto it = m_Toolbars.find(guid);
    return it == m_Toolbars.end() ? nullptr : &it->second;
}

// Rewrites the button's id and requirements wherever it is filed and then adds it to the toolbar
// of guid. An unknown message changes nothing. Each call appends, so repeating it with the same
// guid lists the button twice.
bool CToolbarDefs::AddToolbarButton(int32_t buttonMsg, GUID guid, int32_t buttonId)
{
    auto it = m_ToolbarButtons.find(buttonMsg);
    if (it == m_ToolbarButtons.end())
        return false;
    ButtonDef& indexed = it->second;
    // The index stands for the record filed first: that record changes in its own list too.
    ButtonDef* filed = nullptr;
    for (auto& entry : m_Toolbars) {
        for (ButtonDef& b : entry.second)
            if (std::memcmp(&b, &indexed, sizeof b) == 0) {
                filed = &b;
                break;
            }
        if (filed)
            break;
    }
    ButtonDef changed = indexed;
    changed.buttonId = buttonId;
    // Earlier requirements are wiped, leaving guid as the only one.
    std::fill(std::begin(changed.required), std::end(changed.required), GUID(0));
    std::fill(std::begin(changed.requiredNation), std::end(changed.requiredNation), GUID(0));
    changed.required[0] = guid;
    indexed = changed;
    // Has to happen before the push_back below: if filed lies in the list of guid, growing that
    // list may move its records and leave the pointer dangling.
    if (filed)
        *filed = changed;
    // Creates the toolbar when guid has none yet.
    m_Toolbars[guid].push_back(changed);
    return true;
}
