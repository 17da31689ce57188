// CToolbarPanel: filling the sections from the selection, the selection list and its clicks.
#include "core/CodePage.h"
#include "game/GameEngine.h"
#include "hud/ButtonAvailability.h"
#include "gui/MousePointer.h"
#include "hud/ToolbarButton.h"
#include "hud/ToolbarInfo.h"
#include "hud/ToolbarPanel.h"
#include "input/DIEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kFullProgress = 0x7FFFFFFF;
constexpr int32_t kLastButton = 17;
constexpr int32_t kHoldNothing = 408;
constexpr int32_t kHoldBuilding = 530;
constexpr int32_t kHoldSiegeEngine = 532;
constexpr int32_t kNotQuarterBuilding = 529;
constexpr int32_t kQuarterMatch = 0x403;
constexpr int32_t kFirstListPosition = 6;
constexpr int32_t kCrewLast = 23;
constexpr int32_t kQuarterWords = 15;
constexpr int32_t kCrewWords = 10;
constexpr int32_t kSiegeGarrisonMode = 3;
constexpr const char* kAddToGroupKey = "KD_ADD_TO_GROUP";
// Fight status: the answer of the attack-mode question switches that button on.
constexpr int32_t kStatusByMode[4] = {0, 422, 423, 420};

bool SortedLastGuid(int32_t m)
{
    // Both ends of the range 1210 to 1430 count. SortSelectionList places these messages behind
    // the other filled entries but ahead of the empty ones.
    return (m >= 1210 && m <= 1430) || m == 1125 || m == 2125 || m == 3125 || m == 8170 || m == 8180 || m == 8190;
}

// The portrait level of a nation's building: how many of its listed upgrades the player owns.
struct PortraitLevel {
    // Both arrays hold the GUIDs as the first nation uses them; a 0 marks an unused cell.
    GUID shown[2];
    GUID counted[3];
};
constexpr PortraitLevel kPortraitLevels[] = {
    {{1010, 1020}, {9010, 9011, 9012}}, {{1060, 0}, {9013, 9014, 0}}, {{1070, 0}, {9013, 9014, 9015}},
    {{1040, 0}, {9016, 0, 0}},          {{1140, 0}, {9019, 0, 0}},
};
// The two steps turn a row into another nation's numbers: for nation 1 the row of 1010 stands for
// 2010 and counts 9410 to 9412, for nation 2 it stands for 3010 and counts 9810 to 9812.
constexpr GUID kNationStep = 1000;
constexpr GUID kNationUpgradeStep = 400;
constexpr int32_t kMaxPortraitLevel = 4;

int32_t PortraitLevelOf(const CHandleManager& hm, int32_t player, GUID shown)
{
    for (int32_t nation = 0; nation < 3; ++nation)
        for (const PortraitLevel& row : kPortraitLevels) {
            // The test for 0 is needed because the nation offset is added afterwards: without it a
            // row with no second portrait would match 1000 or 2000.
            if (shown != row.shown[0] + nation * kNationStep &&
                (row.shown[1] == 0 || shown != row.shown[1] + nation * kNationStep))
                continue;
            int32_t n = 0;
            for (GUID g : row.counted)
                if (g != 0 && hm.GetGuidGroups().GetGuidCount(player, g + nation * kNationUpgradeStep) > 0)
                    ++n;
            // No owned upgrade gives 0, one gives 2, two give 3 and three give 4, so the result is
            // never 1. FillInfoSection adds it to the icon number.
            return std::min(n > 0 ? n + 1 : 0, kMaxPortraitLevel);
        }
    return 0;
}

}  // namespace

bool CToolbarPanel::IsSortedLast(int32_t message)
{
    return SortedLastGuid(message);
}

// Puts a definition on a command button and sets its state. The position is not checked here, so
// callers must pass a valid index. The definition goes in before the message because the message
// names the button by def.buttonMsg.
void CToolbarPanel::ShowCommand(int32_t position, const ButtonDef& def, int32_t state)
{
    CToolbarButton* b = m_CommandButtons[size_t(position)];
    b->SetDef(&def);
    int32_t block[] = {BUTTON_SET_STATE, 2, def.buttonMsg, state};
    b->OnMessage(block);
}

// What a building keeps in store: the button shows only while it keeps something, greyed, with
// the amount as its counter.
void CToolbarPanel::ShowStoredCount(const ButtonDef& r, CHandle* first)
{
    CToolbarButton* b = m_CommandButtons[size_t(r.buttonId)];
    // A position that an earlier record has filled keeps its button, as in the main loop of
    // FillCommandSection.
    if (!first || !b->IsEmpty())
        return;
    // The building writes the amount into the first parameter; the return value just tells whether
    // it answered. Both must be positive, so an empty store leaves the position free for a later
    // record.
    CMessageBlock ask(PMSG_BUILDING_GETSTOREDOBJECT, std::initializer_list<int32_t>{0, 0});
    if (first->SendMessage(ask) <= 0 || ask.Param(0) <= 0)
        return;
    ShowCommand(r.buttonId, r, CToolbarButton::STATE_UNAVAILABLE);
    // The amount travels as the third value, behind the message and a full progress, so the
    // counter appears without a running progress.
    int32_t count[] = {BUTTON_SET_PROGRESS, 3, r.buttonMsg, kFullProgress, ask.Param(0)};
    b->OnMessage(count);
}

// Whether record r of type g's toolbar is shown, and in which state and kind of button.
bool CToolbarPanel::ShowsCommandRecord(const ButtonDef& r, GUID g, int32_t& state, bool& toggle)
{
    // Handles() is not tested here; FillCommandSection has already returned when it is null.
    CHandleManager& hm = *Handles();
    const int32_t player = Player();
    state = CToolbarButton::STATE_ACTIVE;
    toggle = false;
    // The lock is checked before the kind, so a locked button stays away even when its target is
    // active or its requirements are met.
    if (IsButtonLocked(hm, player, r.buttonMsg))
        return false;
    // A slot can name a plain GUID, a nation-dependent one, or both, and the player must own at
    // least one object of each that is named. Zero means no requirement.
    auto requirementsMet = [&]() {
        for (int32_t i = 0; i < BUTTON_REQUIRED_COUNT; ++i) {
            if (r.required[i] != 0 && hm.GetGuidGroups().GetGuidCount(player, r.required[i]) == 0)
                return false;
            // Without a game engine the nation GUID cannot be resolved, and the nation requirement
            // is then passed over rather than failed.
            const GUID nation = r.requiredNation[i] && m_GameEngine ? m_GameEngine->GetNationGuid(player, r.requiredNation[i]) : 0;
            if (nation != 0 && hm.GetGuidGroups().GetGuidCount(player, nation) == 0)
                return false;
        }
        return true;
    };
    switch (ButtonKind(r.flags)) {
    case KIND_TARGET:
        toggle = true;
        return hm.GetTargets().IsTargetActive(r.buttonMsg);
    case KIND_BUILD: toggle = true; return true;
    case KIND_TARGET_DO: return hm.GetTargets().IsTargetActive(r.buttonMsg) && requirementsMet();
    // A counter upgrade with unmet requirements disappears, whereas the upgrade kinds below stay
    // visible but greyed.
    case KIND_COUNTER_UPGRADE: return requirementsMet();
    case KIND_UPGRADE:
    case KIND_ONLYONCE:
    case KIND_MAKEONLY_ONCE: {
        // Without an engine availability cannot be worked out, so the button is left off.
        const int32_t a = m_GameEngine ? CheckButtonAvailability(*m_GameEngine, g, r.buttonMsg, player, &r)
                                       : BUTTON_NOT_AVAILABLE;
        if (a == BUTTON_ALREADY_PRESENT || a == BUTTON_NOT_AVAILABLE)
            return false;
        if (a == BUTTON_REQUIREMENTS_MISSING)
            state = CToolbarButton::STATE_UNAVAILABLE;
        return true;
    }
    // Shown from the building's answer (ShowStoredCount).
    case KIND_STORE_COUNT: return false;
    default: return true;
    }
}

// Clears the command buttons and refills them from one of four sources, tried in this order: a
// running offer, the single button of a building that fails the kQuarterMatch test, the single
// hold button, or the toolbar stored for the GUID g. Info text depends on m_ShownGuid, which is
// updated here, so FillInfoSection has to run afterwards.
void CToolbarPanel::FillCommandSection()
{
    CHandleManager* hm = Handles();
    if (!hm)
        return;
    CHandle* first = First();
    // While the list is active, the type chosen there picks the toolbar. Otherwise the first
    // object's type GUID picks it, and its display GUID is kept for the title and portrait.
    GUID g = m_ShownGuid;
    if (!m_ListActive && first) {
        g = first->GetTypeGUID();
        m_ShownGuid = first->GetDisplayGUID();
    } else if (!m_ListActive) {
        m_ShownGuid = 0;
    }
    for (CToolbarButton* b : m_CommandButtons) {
        // Progress and counter are reset while the button still has its definition. The -1 stands
        // where other blocks carry a button's message.
        int32_t full[] = {BUTTON_SET_PROGRESS, 3, -1, kFullProgress, 0};
        b->OnMessage(full);
        b->SetDef(nullptr);
    }
    // A running offer takes over the whole section, even while no button has been offered yet; the
    // section then stays empty.
    if (FillOfferedButtons())
        return;
    const bool hold = ToolbarHold();
    // g can still hold the previous type when nothing is selected any more; the check on first
    // then leaves the section cleared instead of showing that old toolbar.
    if (!m_ListActive && g != 0 && !hold) {
        if (!first)
            return;
        if (first->HasProperty(PROPERTY_BUILDING, true) && !first->CheckMatchBits(kQuarterMatch)) {
            ShowCommand(kLastButton, MakeButtonDef(kNotQuarterBuilding, KIND_DO), CToolbarButton::STATE_ACTIVE);
            return;
        }
    }
    // Hold replaces the toolbar with one button: 530 for a building, pattern or tower, 532 for a
    // siege engine and 408 for anything else, including no selection.
    if (hold) {
        int32_t m = kHoldNothing;
        if (first && (first->HasProperty(PROPERTY_BUILDING, true) || first->HasProperty(PROPERTY_PATTERN, true) ||
                      first->HasProperty(PROPERTY_TOWER, true)))
            m = kHoldBuilding;
        else if (first && first->HasProperty(PROPERTY_SIEGE_ENGINE, true))
            m = kHoldSiegeEngine;
        ShowCommand(kLastButton, MakeButtonDef(m, KIND_DO), CToolbarButton::STATE_ACTIVE);
    } else if (const std::vector<ButtonDef>* toolbar = hm->GetEconomy().Toolbar().GetToolbar(g)) {
        for (const ButtonDef& r : *toolbar) {
            // Records come from toolbar data, so the index is checked before it reaches the button
            // array. ShowStoredCount and ShowCommand rely on this.
            if (r.buttonId < 0 || r.buttonId >= COMMAND_BUTTONS)
                continue;
            CToolbarButton* b = m_CommandButtons[size_t(r.buttonId)];
            b->SetToggleable(false);
            if (ButtonKind(r.flags) == KIND_STORE_COUNT) {
                ShowStoredCount(r, first);
                continue;
            }
            int32_t state = 0;
            bool toggle = false;
            if (!ShowsCommandRecord(r, g, state, toggle))
                continue;
            if (toggle)
                b->SetToggleable(true);
            // An earlier record took the position.
            if (!b->IsEmpty())
                continue;
            ShowCommand(r.buttonId, r, state);
        }
    }
    // A building answers by showing its production on the buttons just filled.
    if (first)
        first->SendMessage(CMessageBlock(PMSG_BUILDING_REFRESHPROGRESS, std::initializer_list<int32_t>{}));
}

// Shows object h at a list position with the button of its type. A type without a toolbar button
// leaves the entry as it was, which after the reset in FillSelectionList means empty. The position
// must be below LIST_ENTRIES; the callers see to that.
void CToolbarPanel::SetListEntry(int32_t position, const CHandle& h, bool healthBar)
{
    ButtonDef def;
    if (!Handles()->GetEconomy().Toolbar().GetToolbarButton(h.GetTypeGUID(), def))
        return;
    // The top byte becomes kind 0x05 and the low bits carry the position: entry 7 gets 0x05000007.
    // SortSelectionList rewrites the low part when entries move.
    def.flags = uint32_t(position) | 0x05000000u;
    ListEntry& e = m_ListEntries[size_t(position)];
    e.button->SetDef(&def);
    e.hid = h.GetHID();
    if (healthBar)
        e.button->SetHealthHandle(int32_t(h.GetHID()));
}

// Rebuilds the list for a group, a siege engine's crew or a garrison, and switches the list off
// for other selections. It settles m_ListActive and m_ShownGuid, which FillCommandSection and
// FillInfoSection read, so those two must run after it; for a group, SelectListType calls them
// itself.
void CToolbarPanel::FillSelectionList()
{
    CHandleManager* hm = Handles();
    if (!hm)
        return;
    m_ListActive = true;
    for (auto it = m_ListEntries.rbegin(); it != m_ListEntries.rend(); ++it) {
        it->button->SetHighlight(it->button->GetHighlight() & ~1);
        // Garrison entries are set without a health bar and depend on this reset to lose the one
        // of a former occupant.
        it->button->SetHealthHandle(0);
        it->button->SetHandleManager(hm);
        it->button->SetDef(nullptr);
        it->hid = HID_NONE;
    }
    for (CToolbarLabel* label : m_GroupLabels)
        label->SetVisible(0);
    const std::vector<CHandle*>& selected = hm->GetSelection().GetSelected();
    if (selected.size() > 1) {
        // k advances only for objects whose type has a button, so skipped objects leave no gaps
        // and the entries fill from 0.
        int32_t k = 0;
        for (const CHandle* h : selected) {
            if (k >= LIST_ENTRIES)
                break;
            ButtonDef def;
            if (!hm->GetEconomy().Toolbar().GetToolbarButton(h->GetTypeGUID(), def))
                continue;
            SetListEntry(k++, *h, true);
        }
        SortSelectionList();
        // The type shown before stays chosen if the new group still contains it; otherwise the
        // first entry after sorting decides. Sorting must therefore come first.
        if (m_ShownGuid == 0 || !SelectListType(m_ShownGuid))
            if (!m_ListEntries[0].button->IsEmpty())
                SelectListType(m_ListEntries[0].button->GetDef()->buttonMsg);
        return;
    }
    CHandle* first = First();
    if (!first) {
        m_ShownGuid = 0;
        m_ListActive = false;
        return;
    }
    if (first->HasProperty(PROPERTY_SIEGE_ENGINE, true)) {
        m_GroupLabels[0]->SetVisible(1);
        m_GroupLabels[1]->SetVisible(1);
        // TODO(hud): the free crew places and the load group once siege engines answer them.
        CMessageBlock crew(PMSG_SIEGEENGINE_GET_CREW, std::initializer_list<int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // A negative answer counts as no crew. The upper bound is the smaller of the 10 words in
        // the block and the 18 places from 6 to 23, so at most positions 6 to 15 are filled.
        const int32_t n = std::clamp(first->SendMessage(crew), 0, std::min(kCrewWords, kCrewLast - kFirstListPosition + 1));
        // The position follows the word's index, so a word that yields no object leaves its own
        // place empty and the others do not move up.
        for (int32_t i = 0; i < n; ++i)
            if (const CHandle* h = hm->GetHandle(HID(crew.Param(i)), false))
                SetListEntry(kFirstListPosition + i, *h, true);
        m_ShownGuid = first->GetTypeGUID();
        return;
    }
    if (first->HasProperty(PROPERTY_BUILDING, true) && first->CheckMatchBits(kQuarterMatch)) {
        m_GroupLabels[2]->SetVisible(1);
        CMessageBlock quarter(PMSG_QUARTER_GETQUARTERLIST, std::initializer_list<int32_t>(
                                                               {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        const int32_t answer = first->SendMessage(quarter);
        // Here the number of words left in the block is the count, not the return value, which
        // matters only as -1 for no answer. Fifteen words would fill positions 6 to 20.
        const int32_t n = answer == -1 ? 0 : std::clamp(quarter.Count(), 0, kQuarterWords);
        for (int32_t i = 0; i < n && kFirstListPosition + i < LIST_ENTRIES; ++i)
            if (const CHandle* h = hm->GetHandle(HID(quarter.Param(i)), false))
                SetListEntry(kFirstListPosition + i, *h, false);
        m_ShownGuid = first->GetDisplayGUID();
        return;
    }
    m_ShownGuid = 0;
    m_ListActive = false;
}

// Exchanges entries until the messages run from high to low, followed by the sorted-last types and
// then the empty entries, whose message is 0. With 1030, 1210, 2050 the first pass brings 2050 to
// the front, giving 2050, 1210, 1030; the second exchanges the other two, because 1210 belongs
// last.
void CToolbarPanel::SortSelectionList()
{
    const size_t n = m_ListEntries.size();
    for (size_t i = 0; i + 1 < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            ListEntry& ei = m_ListEntries[i];
            ListEntry& ej = m_ListEntries[j];
            const int32_t a = ei.button->GetDef()->buttonMsg;
            const int32_t b = ej.button->GetDef()->buttonMsg;
            const bool swap = (b > a && !IsSortedLast(b)) || (IsSortedLast(b) && a == 0) || (IsSortedLast(a) && b != 0);
            if (!swap)
                continue;
            // Both definitions and highlights are taken out before either button is changed, since
            // the first SetDef already replaces one of them.
            ButtonDef di = *ei.button->GetDef(), dj = *ej.button->GetDef();
            const int32_t hi = ei.button->GetHighlight(), hj = ej.button->GetHighlight();
            // The kind byte moves with the definition while the low 24 bits get the new position:
            // 0x05000004 moved to entry 1 becomes 0x05000001.
            dj.flags = (dj.flags & 0xFF000000u) | uint32_t(i);
            di.flags = (di.flags & 0xFF000000u) | uint32_t(j);
            ei.button->SetDef(dj.buttonMsg ? &dj : nullptr);
            ej.button->SetDef(di.buttonMsg ? &di : nullptr);
            std::swap(ei.hid, ej.hid);
            ei.button->SetHighlight(hj);
            ej.button->SetHighlight(hi);
            // The hids have been exchanged just above, so each health bar now follows the object
            // its button shows. Setting it without a condition fits the group list, where entries
            // are filled with a health bar.
            ei.button->SetHealthHandle(int32_t(ei.hid));
            ej.button->SetHealthHandle(int32_t(ej.hid));
        }
}

// Highlights the entries of one type and makes it the type the command and info sections show.
// Returns false when no entry matches, but m_ShownGuid and both sections have changed by then, so
// FillSelectionList follows up with a type that exists.
bool CToolbarPanel::SelectListType(GUID guid)
{
    CHandleManager* hm = Handles();
    bool any = false;
    for (ListEntry& e : m_ListEntries) {
        const bool match = !e.button->IsEmpty() && e.button->GetDef()->buttonMsg == guid;
        e.button->SetHighlight(match ? (e.button->GetHighlight() | 1) : (e.button->GetHighlight() & ~1));
        // The first match moves to the front of the selection before the refills below, which work
        // from First().
        if (match && !any && hm) {
            hm->GetSelection().MoveToFrontOfSelection(e.hid);
            hm->Services().UpdateActiveTargets();
        }
        any = any || match;
    }
    m_ShownGuid = guid;
    FillCommandSection();
    FillInfoSection();
    const PointerPos pos = MousePointer().GetPosition();
    int32_t block[] = {NOTIFY_POINTER, 2, pos.x, pos.y};
    NotifyListeners(block);
    return any;
}

// Steps to the type after the shown one and wraps round at the end: with 2050, 2050, 1030 and 2050
// shown it picks 1030, and the next call returns to 2050.
void CToolbarPanel::SelectNextListType()
{
    bool passed = false;
    for (const ListEntry& e : m_ListEntries) {
        // In a sorted group the empty entries are at the end. Crew and garrison lists start at
        // position 6, so there the loop ends at once and nothing is chosen.
        if (e.button->IsEmpty())
            break;
        const int32_t m = e.button->GetDef()->buttonMsg;
        if (m == m_ShownGuid)
            passed = true;
        else if (passed) {
            SelectListType(m);
            return;
        }
    }
    if (!m_ListEntries[0].button->IsEmpty())
        SelectListType(m_ListEntries[0].button->GetDef()->buttonMsg);
}

// In a group a click changes the selection or the shown type; with one object selected it acts on
// that object's crew or garrison instead.
void CToolbarPanel::ClickListEntry(int32_t message, int32_t position, int32_t kind, bool rightClick)
{
    (void)kind;
    CHandleManager* hm = Handles();
    if (!hm || position < 0 || position >= LIST_ENTRIES)
        return;
    const HID hid = m_ListEntries[size_t(position)].hid;
    if (hm->GetSelection().GetSelectionCount() > 1) {
        // Removing comes before the highlight test, so a right click or the held key deselects a
        // highlighted entry too. Otherwise the first click on a type shows it and a click on an
        // already highlighted entry selects that object alone.
        if (rightClick || DIEngine().IsKeyActive(kAddToGroupKey, false)) {
            int32_t block[] = {NOTIFY_DESELECT, 1, int32_t(hid)};
            NotifyListeners(block);
        } else if (m_ListEntries[size_t(position)].button->GetHighlight() & 1) {
            int32_t block[] = {NOTIFY_SELECT_ONLY, 1, int32_t(hid)};
            NotifyListeners(block);
        } else {
            SelectListType(message);
        }
        return;
    }
    CHandle* first = First();
    if (!first)
        return;
    if (first->HasProperty(PROPERTY_SIEGE_ENGINE, true))
        Post({PCMD_SIEGE_SET, 3, int32_t(first->GetHID()), kSiegeGarrisonMode, int32_t(hid)});
    else if (first->HasProperty(PROPERTY_BUILDING, true))
        Post({PCMD_LEAVE_BUILDING, 2, int32_t(first->GetHID()), int32_t(hid)});
}

// Shows title and portrait for m_ShownGuid, or clears both when there is nothing to show.
void CToolbarPanel::FillInfoSection()
{
    CHandleManager* hm = Handles();
    CHandle* first = First();
    if (!hm || m_ShownGuid == 0 || !first) {
        m_Title->SetText(std::u16string());
        m_Info->SetIcon(0);
        return;
    }
    const int32_t owner = first->GetHandleList();
    // Objects in a list that belongs to no player are looked up with the local player's upgrades,
    // because the owner number would be no valid player id.
    const int32_t player = owner < HANDLE_LIST_PLAYER_COUNT ? owner : Player();
    const GUID u = hm->Guids().GetUpgradedBuildingGuid(player, m_ShownGuid);
    m_Title->SetTextId(u);
    // The level is looked up by the shown GUID but added to the upgraded one: if u is 1010 and two
    // upgrades of its row are owned, the icon is 1013.
    const int32_t icon = u + PortraitLevelOf(*hm, player, m_ShownGuid);
    m_Info->SetIcon(icon);
    if (m_OverlayLabel)
        m_OverlayLabel->SetText(MultiByteToWideNew(std::to_string(icon)));
}

void CToolbarPanel::FillStatusSection()
{
    CHandleManager* hm = Handles();
    CWidget* section = GetSection(SECTION_STATUS);
    if (!hm || !section)
        return;
    // The buttons are switched off first because the loop below only switches on. Objects with
    // different modes light several buttons at once.
    int32_t off[] = {BUTTON_SET_TOGGLED, 2, -1, 0};
    section->HandleMessage(off);
    for (CHandle* h : hm->GetSelection().GetSelected()) {
        CMessageBlock ask(h->HasProperty(PROPERTY_BUILDING, true) ? PMSG_BUILDING_GETATTACKMODE : PMSG_ATTACK_GETATTACKMODE,
                          std::initializer_list<int32_t>{0});
        const int32_t mode = h->SendMessage(ask);
        // The range test guards the table index: mode 1 lights 422, mode 2 lights 423 and mode 3
        // lights 420, while any other answer lights nothing.
        if (mode >= 1 && mode <= 3) {
            int32_t on[] = {BUTTON_SET_TOGGLED, 2, kStatusByMode[mode], 1};
            section->HandleMessage(on);
        }
    }
}
