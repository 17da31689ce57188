/*
 * Keeps a list of ordered GUIDs for each of eight players, and a count per GUID that the buttons
 * show. Add appends a waiting entry; Tick starts the first entry of each producer once the player
 * can pay, runs its time down and hands it to Finish. An entry whose producer the player does not
 * own is dropped. List, count map and the making count in the GUID groups change together in Add
 * and Remove, so entries must leave through Remove, which also decides the refund. Serialize
 * checks a loaded queue against its counts before replacing the current one.
 */
#include "game/ProductionQueue.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "game/EconomyRecords.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/ToolbarDefs.h"

#include <algorithm>
#include <set>

namespace {
// Must equal the length of the two per-player arrays in the class, written there as a plain 8;
// ValidQueuePlayer guards their index with it.
constexpr int32_t kQueuePlayers = 8;
constexpr int32_t kValueBuildTime = 13;
constexpr int32_t kQueueValueHousing = 22;
constexpr int32_t kQueueValueLivingSpace = 27;
// Milliseconds: a started entry is paid back only with more than this left, which is one step
// without upgrades.
constexpr int32_t kRefundMinRemaining = 100;
constexpr int32_t kRefundPercent = 100;
// Opposite sign to the refund: the start takes the full price and a removal gives the full price
// back, however much of the time has run.
constexpr int32_t kQueuePayPercent = -100;
constexpr int32_t kHudUpgradeDone = 16;
constexpr int32_t kHudCounts = 2;
constexpr int32_t kQueueHudSelected = 512;
// Producers whose speed grows with three upgrades, and those upgrades.
constexpr GUID kFastProducers[] = {1550, 2550, 3550};
constexpr GUID kSpeedUpgrades[] = {9145, 9545, 9945};
constexpr int32_t kSpeedBonusMs = 11;
constexpr GUID kSpecialProducts[] = {1290, 4000};

bool ValidQueuePlayer(int32_t player) { return player >= 0 && player < kQueuePlayers; }

template <class C, class T> bool InGuidList(const C& c, T v)
{
    for (const auto& x : c)
        if (x == v)
            return true;
    return false;
}

// A saved entry: a waiting one holds no times yet, a running one 0 <= remaining <= total (a
// build time configured below 0 leaves remaining at 0).
bool IsSavedEntrySound(const ProductionEntry& e)
{
    if (!e.HasStarted())
        return e.remaining == INT32_MAX;
    return e.remaining >= 0 && e.remaining <= std::max(e.total, 0);
}

} // namespace

int32_t CProductionQueue::Progress(const ProductionEntry& entry)
{
    if (entry.total <= 0)
        return 0;
    // Dividing first keeps the result within INT32_MAX for any remaining time from 0 up: total
    // 5000 with 2500 left gives 2500 * 429496 = 1073740000, about half. A waiting entry has total
    // equal to remaining and gives 0.
    return static_cast<int32_t>(static_cast<int64_t>(entry.total - entry.remaining) * (INT32_MAX / entry.total));
}

const std::list<ProductionEntry>& CProductionQueue::GetQueue(int32_t player) const
{
    // Static, because the caller receives a reference that must outlive this call.
    static const std::list<ProductionEntry> empty;
    return ValidQueuePlayer(player) ? m_ProductionQueue[player] : empty;
}

int32_t CProductionQueue::GetStackCount(int32_t player, GUID guid) const
{
    if (!ValidQueuePlayer(player))
        return 0;
    auto it = m_ProductionStackCount[player].find(guid);
    return it == m_ProductionStackCount[player].end() ? 0 : it->second;
}

bool CProductionQueue::IsLocal(int32_t player) const { return m_Manager->GetLocalPlayer() == player; }

void CProductionQueue::ShowProgress(int32_t player, GUID guid, int32_t progress, int32_t count) const
{
    if (IsLocal(player))
        m_Manager->GetEconomy().Feedback().SetButtonProgress(guid, progress, count);
}

// Orders one more of the GUID. Nothing is charged here; Tick takes the price when the entry
// starts.
void CProductionQueue::Add(GUID guid, int32_t player)
{
    if (!ValidQueuePlayer(player))
        return;
    ButtonDef button;
    if (m_Manager->GetEconomy().Toolbar().GetToolbarButton(guid, button)) {
        const uint32_t kind = button.Kind();
        // Such a button may be ordered once per player. Owned and in-making counts are added, so a
        // second order is refused even while the first still waits in the queue.
        const bool once = kind == UPGRADE_MSG || kind == ONLYONCE_MSG || kind == MAKEONLY_ONCE_MSG;
        if (once && m_Manager->GetGuidGroups().GetGuidCount(player, guid) + m_Manager->GetGuidGroups().GetMakingGuidCount(player, guid) > 0)
            return;
    }
    std::list<ProductionEntry>& queue = m_ProductionQueue[player];
    queue.push_back({guid, INT32_MAX, INT32_MAX});
    const int32_t count = ++m_ProductionStackCount[player][guid];
    m_Manager->GetGuidGroups().AddMakingGuidCount(player, guid, 1);
    // Progress belongs to the head of the list: the button gets the head's value if the head has
    // this GUID, otherwise 0.
    ShowProgress(player, guid, queue.front().guid == guid ? Progress(queue.front()) : 0, count);
}

// Takes out one entry of the GUID, the oldest or the newest, and brings count, making count, costs
// and button into line with the list. Without a matching entry nothing changes.
void CProductionQueue::Remove(GUID guid, int32_t player, bool fromFront)
{
    if (!ValidQueuePlayer(player))
        return;
    std::list<ProductionEntry>& queue = m_ProductionQueue[player];
    auto match = [guid](const ProductionEntry& e) { return e.guid == guid; };
    std::list<ProductionEntry>::iterator it;
    if (fromFront) {
        it = std::find_if(queue.begin(), queue.end(), match);
    } else {
        auto rit = std::find_if(queue.rbegin(), queue.rend(), match);
        // base() lies one element behind the one the reverse iterator names, so one step back
        // gives the entry to erase.
        it = rit == queue.rend() ? queue.end() : std::prev(rit.base());
    }
    if (it == queue.end())
        return;
    // A copy, since the erase destroys the element and the refund test still needs its times.
    const ProductionEntry removed = *it;
    queue.erase(it);
    std::map<GUID, int32_t>& counts = m_ProductionStackCount[player];
    auto c = counts.find(guid);
    const int32_t oldCount = c == counts.end() ? 1 : c->second;
    if (oldCount >= 2)
        c->second = oldCount - 1;
    else if (c != counts.end())
        counts.erase(c);
    m_Manager->GetGuidGroups().AddMakingGuidCount(player, guid, -1);
    // A waiting entry was never paid for, so it returns nothing. A finished one arrives from Tick
    // with its time at 0 or below and is not refunded either.
    if (removed.HasStarted() && removed.remaining > kRefundMinRemaining)
        m_Manager->Costs().ChargeCosts(player, guid, kRefundPercent);
    // Taking the last one switches the progress display off. With others left it is 0, unless one
    // of them is now the head and shows its own progress.
    int32_t progress = oldCount == 1 ? PRODUCTION_PROGRESS_NONE : 0;
    if (!queue.empty() && queue.front().guid == guid)
        progress = Progress(queue.front());
    ShowProgress(player, guid, progress, oldCount - 1);
}

void CProductionQueue::Clear(int32_t player)
{
    if (!ValidQueuePlayer(player))
        return;
    // The head is read afresh each round because Remove erases it; started entries get their
    // refund on the way.
    while (!m_ProductionQueue[player].empty())
        Remove(m_ProductionQueue[player].front().guid, player, true);
}

// Finds the GUID the player must own to make this one. The result means nothing while known is
// false.
GUID CProductionQueue::ProducerOf(GUID guid, int32_t player, bool& isUpgrade, bool& known) const
{
    ButtonDef button;
    known = m_Manager->GetEconomy().Toolbar().GetToolbarButton(guid, button);
    isUpgrade = known && button.Kind() == UPGRADE_MSG;
    if (!known)
        return 0;
    GUID producer = button.required[0];
    ButtonDef producerButton;
    // An absent first requirement, or one that is itself an upgrade, gives way to the nation
    // requirement, which the engine translates for the player. Without a nation requirement the
    // producer stays as it was, possibly 0.
    if (producer == 0 || (m_Manager->GetEconomy().Toolbar().GetToolbarButton(producer, producerButton) && producerButton.Kind() == UPGRADE_MSG))
        if (button.requiredNation[0] != 0) {
            const CGameEngine* engine = m_Manager->GetGameEngine();
            producer = engine ? engine->GetNationGuid(player, button.requiredNation[0]) : button.requiredNation[0];
        }
    return producer;
}

// Milliseconds taken off per cycle: 100, plus 11 for each speed upgrade owned if the producer is a
// fast one. All three make 133, so a build time of 10000 takes 76 cycles instead of 100.
int32_t CProductionQueue::StepFor(GUID producer, int32_t player) const
{
    int32_t step = PRODUCTION_STEP_MS;
    if (InGuidList(kFastProducers, producer))
        for (GUID upgrade : kSpeedUpgrades)
            if (m_Manager->GetGuidGroups().GetGuidCount(player, upgrade) != 0)
                step += kSpeedBonusMs;
    return step;
}

// Delivers an entry whose time has run out. False leaves it queued and Tick tries again in the
// next cycle; taking it out of the list is Tick's task.
bool CProductionQueue::Finish(const ProductionEntry& entry, int32_t player)
{
    bool isUpgrade = false, known = false;
    const GUID producer = ProducerOf(entry.guid, player, isUpgrade, known);
    if (isUpgrade) {
        m_Manager->GetUpgrades().ApplyUpgrade(player, entry.guid, false);
        m_Manager->GetEconomy().RefreshHud(player, kHudUpgradeDone);
        return true;
    }
    CHandle* building = m_Manager->Registry().FindNearestToOrigin(player, producer);
    if (!building)
        return false;
    // These go into the building's store by message. The answer is not looked at, and no living
    // space is booked.
    if (InGuidList(kSpecialProducts, entry.guid)) {
        building->SendMessage(CMessageBlock(PMSG_BUILDING_STOREOBJECT, {entry.guid}));
        if (building->IsSelected())
            m_Manager->GetEconomy().RefreshHud(player, kQueueHudSelected);
        return true;
    }
    // Any answer but 0 counts as a refusal. Living space is booked only after this test, so
    // repeated attempts do not book it twice.
    if (building->SendMessage(CMessageBlock(PMSG_BUILDING_CREATEUNIT, {entry.guid, player})) != 0)
        return false;
    if (CPlayer* p = m_Manager->GetGameEngine() ? m_Manager->GetGameEngine()->GetPlayer(player) : nullptr) {
        p->AddResource(RESOURCE_LIVINGSPACE_USED, m_Manager->GetConfigStore().GetConfigValue(player, entry.guid, kQueueValueHousing));
        p->AddResource(RESOURCE_LIVINGSPACE, m_Manager->GetConfigStore().GetConfigValue(player, entry.guid, kQueueValueLivingSpace));
    }
    m_Manager->GetEconomy().RefreshHud(player, kHudCounts);
    return true;
}

void CProductionQueue::Tick()
{
    for (int32_t player = 0; player < kQueuePlayers; ++player) {
        std::list<ProductionEntry>& queue = m_ProductionQueue[player];
        std::set<GUID> served;
        for (auto it = queue.begin(); it != queue.end();) {
            // Fetched before Remove can erase the current element; erasing from a std::list leaves
            // the other iterators valid.
            auto next = std::next(it);
            const GUID guid = it->guid;
            bool isUpgrade = false, known = false;
            const GUID producer = ProducerOf(guid, player, isUpgrade, known);
            // The entry is dropped here, not kept waiting for a producer to appear; Remove refunds
            // it if it had started. Upgrades are exempt from the ownership test.
            if (!known || (!isUpgrade && m_Manager->GetGuidGroups().GetGuidCount(player, producer) < 1)) {
                Remove(guid, player, true);
                it = next;
                continue;
            }
            // One entry per producer GUID and cycle, however many such buildings stand. The claim
            // comes before the price test, so an entry the player cannot afford holds back later
            // ones of its producer, while other producers go on.
            if (!served.insert(producer).second) {
                it = next;
                continue;
            }
            if (!it->HasStarted()) {
                // The configured value counts seconds: 20 becomes 20000, which is 200 steps of
                // 100.
                const int32_t buildTime = m_Manager->GetConfigStore().GetConfigValue(player, guid, kValueBuildTime) * 1000;
                if (!m_Manager->Costs().CanAfford(player, guid, m_IsShortOfResources, -1)) {
                    if (IsLocal(player))
                        m_IsShortOfResources = true;
                    it = next;
                    continue;
                }
                if (IsLocal(player))
                    m_IsShortOfResources = false;
                // Paid once: from now on HasStarted is true and later cycles skip this block.
                m_Manager->Costs().ChargeCosts(player, guid, kQueuePayPercent);
                it->total = it->remaining = buildTime;
            }
            it->remaining -= StepFor(producer, player);
            if (it->remaining > 0) {
                ShowProgress(player, guid, Progress(*it), GetStackCount(player, guid));
            } else if (Finish(*it, player)) {
                // Hits this very entry, since an earlier one with the same GUID would have claimed
                // the producer first.
                Remove(guid, player, true);
            } else {
                // Finish failed. Setting 0 stops the time from sinking further with each attempt
                // and keeps it in the range IsSavedEntrySound accepts.
                it->remaining = 0;
            }
            it = next;
        }
    }
}

void CProductionQueue::RefreshButtons(int32_t player)
{
    if (!ValidQueuePlayer(player))
        return;
    // Sent before the loop, so that it cannot override the values of the queued GUIDs.
    ShowProgress(player, -1, PRODUCTION_PROGRESS_NONE, 0);
    const std::list<ProductionEntry>& queue = m_ProductionQueue[player];
    for (const auto& [guid, count] : m_ProductionStackCount[player]) {
        // A loaded count map may hold zeros, which Serialize lets through.
        int32_t progress = count == 0 ? PRODUCTION_PROGRESS_NONE : 0;
        if (!queue.empty() && queue.front().guid == guid)
            progress = Progress(queue.front());
        ShowProgress(player, guid, progress, count);
    }
}

// Works on local copies in both directions. On loading, the members are replaced only after the
// lists and counts of all players have passed, so a refusal leaves the current queue untouched.
bool CProductionQueue::Serialize(CTextArchive& archive)
{
    std::list<ProductionEntry> lists[kQueuePlayers];
    if (!archive.IsLoading())
        for (int32_t p = 0; p < kQueuePlayers; ++p)
            lists[p] = m_ProductionQueue[p];
    archive.MemberFixedArray("m_ProductionQueue", lists, kQueuePlayers, 0);
    std::map<GUID, int32_t> stacks[kQueuePlayers];
    if (!archive.IsLoading())
        for (int32_t p = 0; p < kQueuePlayers; ++p)
            stacks[p] = m_ProductionStackCount[p];
    const bool ok = archive.MemberMapArray("m_ProductionStackCount", stacks, kQueuePlayers, 0);
    if (!archive.IsLoading())
        return ok;
    // Outside input: the times must be possible and the counts must be those of the lists, or
    // the buttons and the queue would disagree for the rest of the game.
    for (int32_t p = 0; p < kQueuePlayers; ++p) {
        std::map<GUID, int32_t> counted;
        for (const ProductionEntry& e : lists[p]) {
            if (!IsSavedEntrySound(e)) {
                Logger().Warning("Produktion: Eintrag %d von Spieler %d mit Zeit %d/%d abgewiesen.\n", e.guid, p,
                                 e.remaining, e.total);
                archive.SetLoadFailed();
                return false;
            }
            ++counted[e.guid];
        }
        std::map<GUID, int32_t> saved = stacks[p];
        // A count of 0 means the same as no count, so zeros are left out of the comparison; the
        // map taken over below keeps them.
        std::erase_if(saved, [](const auto& entry) { return entry.second == 0; });
        if (counted != saved) {
            Logger().Warning("Produktion: Z\xE4hler von Spieler %d passen nicht zur Warteschlange.\n", p);
            archive.SetLoadFailed();
            return false;
        }
    }
    for (int32_t p = 0; p < kQueuePlayers; ++p) {
        m_ProductionQueue[p] = std::move(lists[p]);
        m_ProductionStackCount[p] = std::move(stacks[p]);
    }
    return ok;
}
