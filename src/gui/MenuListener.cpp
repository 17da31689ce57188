/*
 * Receives message blocks from the menu controls and passes each control query to the page handler
 * listed for its dialog name. The remaining functions are helpers for those handlers: they build
 * and queue message blocks, hold back one request until it is flushed, refresh other controls and
 * filter display modes. List and text answers hand out raw character pointers, so the strings
 * behind them are kept in maps of the listener, and refilling an entry ends the life of its
 * earlier pointers.
 */
#include "gui/MenuListener.h"

#include <algorithm>
#include <cstdlib>

#include "core/CodePage.h"
#include "gui/MenuHost.h"
#include "gui/MenuManager.h"
#include "gui/TextManager.h"

namespace {
// Numeric values of the Direct3D D3DFORMAT enumeration, repeated here so that the file needs no
// Direct3D header.
constexpr int32_t kFormatA8R8G8B8 = 21;
constexpr int32_t kFormatX8R8G8B8 = 22;
constexpr int32_t kFormatR5G6B5 = 23;
constexpr int32_t kFormatX1R5G5B5 = 24;
constexpr int32_t kFormatA1R5G5B5 = 25;
constexpr int kOfferedWidths[] = {800, 1024, 1280, 1400, 1600};
} // namespace

// Dialog name -> handler, compared exactly in this order.
const CMenuListener::PageEntry CMenuListener::PAGE_TABLE[] = {
    {"options", &CMenuListener::OnOptions},
    {"soundoptions", &CMenuListener::OnSoundOptions},
    {"videooptions", &CMenuListener::OnVideoOptions},
    {"gameplayoptions", &CMenuListener::OnGameplayOptions},
    {"start", &CMenuListener::OnStart},
    {"lan3", &CMenuListener::OnGameSetup},
    {"lan31", &CMenuListener::OnGameSetup},
    {"loadsavedgame", &CMenuListener::OnLoadSaveGame},
    {"loadsavedgame2", &CMenuListener::OnLoadSaveGame},
    {"savegame", &CMenuListener::OnLoadSaveGame},
    {"ingameoptions", &CMenuListener::OnIngameOptions},
    {"ingameoptions2", &CMenuListener::OnIngameOptions},
    {"ingameoptions3", &CMenuListener::OnIngameOptions},
    {"loadsavednetworkgame", &CMenuListener::OnLoadSaveGame},
    {"loadmultiplayermap", &CMenuListener::OnLoadMultiplayerMap},
    {"randommap", &CMenuListener::OnRandomMap},
    {"createsingleplayergame", &CMenuListener::OnGameSetup},
    {"singleplayerstart", &CMenuListener::OnSinglePlayerStart},
    {"gameend_defeat", &CMenuListener::OnGameEnd},
    {"gameend_victory", &CMenuListener::OnGameEnd},
    {"accounting", &CMenuListener::OnAccounting},
    {"account0", &CMenuListener::OnAccountPage},
    {"account1", &CMenuListener::OnAccountPage},
    {"account2", &CMenuListener::OnAccountPage},
    {"ingameloadgame", &CMenuListener::OnIngameLoadGame},
    {"loadautoplay", &CMenuListener::OnLoadAutoplay},
    {"gameplayoptions2", &CMenuListener::OnGameplayOptions},
    {"gameplayoptions3", &CMenuListener::OnGameplayOptions},
    {"soundoptions2", &CMenuListener::OnSoundOptions},
    {"soundoptions3", &CMenuListener::OnSoundOptions},
    {"singleplayermenu", &CMenuListener::OnSinglePlayerMenu},
    {"selectprofile", &CMenuListener::OnSelectProfile},
    {"infoframe", &CMenuListener::OnInfoFrame},
    {"msgbox", &CMenuListener::OnInfoFrame},
    {"credits", &CMenuListener::OnCredits},
    {"lan1", &CMenuListener::OnLan1},
    {"lan2", &CMenuListener::OnLan2},
    {"lan4", &CMenuListener::OnLan4},
    {"chatframe", &CMenuListener::OnChatFrame},
    {"chatwindow", &CMenuListener::OnChatWindow},
    {"chatwindow2", &CMenuListener::OnChatWindow},
    {"chatwindow3", &CMenuListener::OnChatWindow},
    {"controloptions", &CMenuListener::OnControlOptions},
    {"selectcampaign", &CMenuListener::OnSelectCampaign},
    {"kampagne0", &CMenuListener::OnKampagne},
    {"kampagne1", &CMenuListener::OnKampagne},
    {"kampagne2", &CMenuListener::OnKampagne},
    {"kampagne3", &CMenuListener::OnKampagne},
    {"campaignlevel", &CMenuListener::OnCampaignLevel},
    {"campaignlevel2", &CMenuListener::OnCampaignLevel},
    {"campaignvideo", &CMenuListener::OnCampaignVideo},
    {"kampagnen", &CMenuListener::OnKampagnen},
    {"questmenu", &CMenuListener::OnQuestMenu},
    {"questmenu2", &CMenuListener::OnQuestMenu},
    {"tiplogmenu", &CMenuListener::OnTipLogMenu},
    {"diplomatie", &CMenuListener::OnDiplomatie},
    {"cameratool", &CMenuListener::OnCameraTool},
    {"cameratool2", &CMenuListener::OnCameraTool2},
    {"cameratool3", &CMenuListener::OnCameraTool3},
    // TODO(gui): network lobby pages.
};

CMenuListener::CMenuListener(IMenuHost* host) : m_Host(host) {}

CMenuListener::~CMenuListener() = default;

// Returns -1 for messages it does not know. The busy question is answered with 1 while the menu
// manager is not idle, and with 0 when it is idle or not set.
int CMenuListener::OnMessage(int32_t* block)
{
    if (block[0] == GUIMSG_CONTROL_QUERY) {
        CControlQuery* query = CControlQuery::FromMessage(block);
        return query ? OnControlQuery(*query) : -1;
    }
    if (block[0] == GUIMSG_MENU_BUSY)
        return m_MenuManager && !m_MenuManager->IsIdle() ? 1 : 0;
    return -1;
}

int CMenuListener::OnControlQuery(CControlQuery& query)
{
    // Handlers act through m_Host, so no query reaches them without one.
    if (!m_Host)
        return -1;
    // Several names may lead to one handler, as "lan3", "lan31" and "createsingleplayergame" do;
    // the query still carries the name, so the handler can tell the pages apart.
    for (const PageEntry& entry : PAGE_TABLE)
        if (query.GetDialogName() == entry.dialog)
            return (this->*entry.handler)(query);
    return -1;
}

// Cell 1 counts the cells after it, which are the text length and one cell per character. "lan1"
// becomes code, 5, 4, 108, 97, 110, 49, without a terminating zero.
std::vector<int32_t> CMenuListener::MakePageRequestBlock(int32_t code, const std::string& text)
{
    std::vector<int32_t> block{code, static_cast<int32_t>(text.size() + 1), static_cast<int32_t>(text.size())};
    // The cast through signed char fixes the sign on every platform: byte 0xFC is stored as -4
    // whether or not plain char is signed.
    for (char c : text)
        block.push_back(static_cast<int32_t>(static_cast<signed char>(c)));
    return block;
}

void CMenuListener::PostPageRequest(int32_t code, const std::string& page)
{
    // The block is a temporary that dies at the end of this statement, so the host cannot hold on
    // to the pointer.
    if (m_Host)
        m_Host->QueueMessage(MakePageRequestBlock(code, page).data());
}

// Holds one request at a time, and a new one replaces the old. A null block or a negative count
// just empties the slot.
void CMenuListener::SetPendingRequest(const int32_t* block)
{
    m_PendingRequest.clear();
    // The count leaves out the code cell and itself, hence the 2: a block with count 5 is copied
    // as 7 cells.
    if (block && block[1] >= 0)
        m_PendingRequest.assign(block, block + block[1] + 2);
}

// Queues the kept request once. Without a host it is dropped, not saved for later.
void CMenuListener::FlushPendingRequest()
{
    if (m_PendingRequest.empty())
        return;
    if (m_Host)
        m_Host->QueueMessage(m_PendingRequest.data());
    // Cleared only after the call, because the host reads the block straight from this vector.
    m_PendingRequest.clear();
}

void CMenuListener::AddDisplayMode(std::vector<DisplayModeEntry>& list, int width, int height, uint32_t format,
                                   int rate, int index)
{
    // Only the width is restricted; any height is accepted, so 1280x720 and 1280x1024 can both be
    // listed.
    if (std::find(std::begin(kOfferedWidths), std::end(kOfferedWidths), width) == std::end(kOfferedWidths))
        return;
    int bits = 0;
    if (format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8)
        bits = 32;
    else if (format == kFormatR5G6B5 || format == kFormatX1R5G5B5 || format == kFormatA1R5G5B5)
        bits = 16;
    else
        return;
    // The first mode of a size and depth wins along with its rate and index. If 1024x768 in 32
    // bits arrives at 60 Hz and then at 75 Hz, only the 60 Hz entry stays. Formats of equal depth
    // also count as the same.
    for (const DisplayModeEntry& e : list)
        if (e.Width == width && e.Height == height && e.Bits == bits)
            return;
    list.push_back(DisplayModeEntry{width, height, bits, rate, index});
}

// Sends a query to another control on the same dialog. With CQ_LIST, a CMenuListBox reloads its
// rows at once. Does nothing until a menu manager is set.
void CMenuListener::Refresh(const CControlQuery& q, const std::string& control, int32_t request)
{
    if (!m_MenuManager)
        return;
    CControlQuery refresh(q.GetDialogName(), control, request);
    m_MenuManager->SendQuery(refresh);
}

// Queues a message that has no cells after its count. It uses m_Host unchecked and relies on
// OnControlQuery having turned away queries without a host.
void CMenuListener::QueuePlain(int32_t id)
{
    const int32_t block[2] = {id, 0};
    m_Host->QueueMessage(block);
}

bool CMenuListener::AnswerList(CControlQuery& q, const std::vector<std::u16string>& texts,
                               const std::vector<int32_t>* values)
{
    auto* array = static_cast<WideStringArray*>(const_cast<void*>(q.GetPointer("array")));
    if (!array)
        return false;
    // Keyed by dialog and control, so equally named controls on different pages do not overwrite
    // each other. A std::map does not move its entries on insertion, so filling a new list leaves
    // the pointers of the others intact.
    std::vector<std::u16string>& kept = m_ListTexts[q.GetDialogName() + "/" + q.GetControlName()];
    kept = texts;
    // The assignment above may have freed the strings the control pointed at, so the array is
    // rebuilt completely in the same call.
    array->clear();
    for (const std::u16string& t : kept)
        array->push_back(t.c_str());
    // Values are copied into the control's own vector. When none are given that vector is left
    // alone; CMenuListBox empties it before asking and then works with row numbers.
    if (values)
        if (auto* indices = static_cast<std::vector<int32_t>*>(const_cast<void*>(q.GetPointer("indexarray"))))
            *indices = *values;
    return true;
}

bool CMenuListener::AnswerTextIds(CControlQuery& q, std::initializer_list<int32_t> ids)
{
    std::vector<std::u16string> texts;
    // Each text is copied, so the list does not depend on how long the text manager keeps its
    // strings.
    for (int32_t id : ids)
        texts.emplace_back(TextManager().GetText(id));
    return AnswerList(q, texts);
}

// The pointer holds until the next call with the same key or the end of the listener, so texts
// shown at the same time need different keys.
const char16_t* CMenuListener::KeepText(const std::string& key, const std::u16string& text)
{
    std::u16string& kept = m_Texts[key];
    kept = text;
    return kept.c_str();
}

int CMenuListener::SlotOf(const std::string& control, const std::string& prefix)
{
    // A name equal to the prefix is rejected too, since it has no number: "ready" gives -1 and
    // "ready12" gives 12.
    if (control.size() <= prefix.size() || control.compare(0, prefix.size(), prefix) != 0)
        return -1;
    const std::string digits = control.substr(prefix.size());
    // Allows one or two digits and nothing else, which keeps the result between 0 and 99:
    // "ready123" and "ready1x" both give -1.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) || digits.size() > 2)
        return -1;
    return std::atoi(digits.c_str());
}
