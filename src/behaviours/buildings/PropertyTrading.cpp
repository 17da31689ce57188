/*
 * Sends a trader with goods from a headquarters of its own nation to one of the target's, and
 * collects taxes by timer. StartTrade notes ware and target and orders the walk home;
 * PMSG_TRADING_LOAD then leads to UnloadAndLoad, which credits the old load, takes the new one and
 * orders the walk to the target. m_TradeWare and m_TradeTarget carry the task from one message to
 * the next. Taxes run apart from this: a repeating timer sends PMSG_TRADING_TAX, and CollectTaxes
 * books the gold.
 */
#include "behaviours/buildings/PropertyTrading.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/Banners.h"
#include "world/SectorGrid.h"

#include <cstdio>

namespace {
constexpr uint32_t kTaxIntervalValue = 440001;
constexpr uint32_t kPayerGuidsValue = 440002;
constexpr uint32_t kMaxTaxValue = 440003;
constexpr int32_t kTradingTimerGroup = 128;
constexpr int32_t kStartTaxLevel = 50;
constexpr int32_t kBannerLeaderCode = 0x8000FF;
constexpr int32_t kBuildingFinishedCode = 0x0403;
constexpr int32_t kAccountingTax = 11;
constexpr int32_t kLastWare = 3;
constexpr float kUnloadNumberHeight = 120.0f;

uint32_t UnloadColour(int32_t kind)
{
    switch (kind) {
    case 1: return 0x00FF00;
    case 2: return 0xF694C0;
    case 3: return 0xFFFF00;
    default: return 0x0000FF;
    }
}
} // namespace

bool CPropertyTrading::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    if (values) {
        // The type gives seconds and the timer needs milliseconds: 60 becomes 60000.
        m_TaxInterval = values->GetInt(kTaxIntervalValue) * 1000;
        m_PayerGUIDs.Parse(values->GetString(kPayerGuidsValue));
        m_MaxTax = values->GetInt(kMaxTaxValue);
    }
    m_TaxLevel = kStartTaxLevel;
    // An interval of 0 means the object collects no taxes by itself.
    if (m_TaxInterval > 0)
        AddTimer(m_TaxInterval, CMessageBlock(PMSG_TRADING_TAX, {}), true, kTradingTimerGroup);
    return true;
}

std::string CPropertyTrading::toString()
{
    char text[96];
    std::snprintf(text, sizeof text, "CPropertyTrading: alle %d Sekunden, %d * %d%% Steuern", m_TaxInterval / 1000, m_MaxTax,
                  m_TaxLevel);
    return text;
}

int32_t CPropertyTrading::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_TRADING_TRADE:
        return msg.Count() < 2 ? 0 : StartTrade(msg.Param(0), msg.Param(1));
    case PMSG_TRADING_ARRIVED:
        return 1;
    case PMSG_TRADING_LOAD:
        return UnloadAndLoad();
    // A failed walk is only acknowledged; no new attempt starts here.
    case PMSG_TRADING_TARGET_FAILED:
    case PMSG_TRADING_HOME_FAILED:
        return 0;
    case PMSG_TRADING_TAX:
        return CollectTaxes();
    case PMSG_TRADING_SET_TAXLEVEL:
        if (msg.Count() < 1)
            return 0;
        LogDebug("Steuerschraube von %d auf %d gesetzt\n", m_TaxLevel, msg.Param(0));
        m_TaxLevel = msg.Param(0);
        return 1;
    case PMSG_TRADING_GET_TAXLEVEL:
        return m_TaxLevel;
    default:
        return -1;
    }
}

// Wares 0 and 1 are both ore, 2 is wood and 3 is stone. Other numbers give -1, on which
// UnloadAndLoad stops.
int32_t CPropertyTrading::ResourceOfWare(int32_t ware)
{
    if (ware < 0 || ware > kLastWare)
        return -1;
    return ware == 2 ? RESOURCE_WOOD : ware == 3 ? RESOURCE_STONE : RESOURCE_ORE;
}

int32_t CPropertyTrading::TaxFor(int32_t level, int32_t maxTax, int32_t payers)
{
    // In 64 bits: a modded rate or many payers must not wrap into a debt.
    const int64_t tax = int64_t(level) * maxTax * payers / 100;
    return tax > INT32_MAX ? INT32_MAX : tax < INT32_MIN ? INT32_MIN : int32_t(tax);
}

int32_t CPropertyTrading::NationOfList(int32_t list) const
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    IGameContext* engine = hm ? GameContextOf(hm) : nullptr;
    const CPlayer* player = engine ? engine->GetPlayer(list) : nullptr;
    return player ? player->GetNationID() : -1;
}

// Gives null for a nation without a headquarters type or a list that is no player's. The rule
// searches the friends of the list, nearest to the trader first.
CHandle* CPropertyTrading::FindHeadquarters(int32_t nation, int32_t list) const
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    const GUID hq = CHandleManagerGuids::GetNationHeadquartersGuid(nation);
    if (!grid || hq == 0 || list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return nullptr;
    MatchRule rule;
    rule.m_Mode = MM_HL_FRIENDLIST | MM_ANDALL | MM_CHECKGUID;
    rule.m_MatchGUID = hq;
    return grid->FindNearest(m_Handle->GetPos(), rule, -1, list, m_Handle->GetColRadius());
}

int32_t CPropertyTrading::StartTrade(int32_t ware, int32_t target)
{
    // Stored before the search, so a trade that fails for want of a headquarters still replaces
    // the earlier task.
    m_TradeWare = ware;
    m_TradeTarget = target;
    const int32_t own = m_Handle->GetHandleList();
    CHandle* home = FindHeadquarters(NationOfList(own), own);
    if (!home) {
        LogDebug("Fehlermeldung ausgeben!\n");
        return 0;
    }
    const HID self = m_Handle->GetHID();
    // Both the success and the failure message are addressed to this object and come back through
    // HandleMessage.
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {home->GetHID(), -1, 1}), CMessageBlock(PMSG_TRADING_LOAD, {}),
                                self, CMessageBlock(PMSG_TRADING_HOME_FAILED, {}), self));
    return 1;
}

int32_t CPropertyTrading::UnloadAndLoad()
{
    CPlayer* player = m_Handle->GetPlayer();
    if (!player)
        return 0;
    CHandleManager* hm = m_Handle->GetHandleManager();
    int32_t amount = 0, kind = -1;
    m_Handle->GetLoad(amount, kind);
    // The old load must be credited before the new one replaces it. It also counts towards the
    // stock read below.
    if (amount > 0 && kind >= 0 && kind < PLAYER_RESOURCE_COUNT) {
        player->AddResource(kind, amount);
        // Only the player at this machine sees the number rise over his trader.
        if (hm && m_Handle->GetHandleList() == hm->GetLocalPlayer()) {
            Vector3 above = m_Handle->GetPosition();
            above.y += kUnloadNumberHeight;
            hm->GetEconomy().Feedback().ShowWorldNumber(amount, UnloadColour(kind), above);
        }
        m_Handle->SetLoad(0, -1);
    }
    const int32_t resource = ResourceOfWare(m_TradeWare);
    if (resource < 0) {
        LogDebug("does not happens!\n");
        return 0;
    }
    const int32_t stock = player->GetResource(resource);
    // Loads the smaller of capacity and stock: capacity 50 with 30 in stock loads 30. A negative
    // stock loads 0, so nothing is credited by mistake.
    int32_t load = m_Handle->GetValues().GetMax(VALUE_CAPACITY);
    if (stock < load)
        load = stock;
    if (load < 0)
        load = 0;
    player->AddResource(resource, -load);
    m_Handle->SetLoad(load, resource);
    CHandle* away = FindHeadquarters(NationOfList(m_TradeTarget), m_TradeTarget);
    // The goods are already aboard at this point; they stay there and are credited at the next
    // unloading.
    if (!away) {
        LogDebug("Fehlermeldung ausgeben!\n");
        return 0;
    }
    const HID self = m_Handle->GetHID();
    m_Handle->IssueOrder(COrder(CMessageBlock(PMSG_PTTOPT_FINDTO, {away->GetHID(), -1, 1}), CMessageBlock(PMSG_TRADING_ARRIVED, {}),
                                self, CMessageBlock(PMSG_TRADING_TARGET_FAILED, {}), self));
    return 1;
}

// Returns -1 when no tax is due at all, as for an unfinished building, and 0 when there is merely
// nobody to pay. A banner leader counts the members of his banner; other objects count the
// player's objects of the listed types.
int32_t CPropertyTrading::CountPayers() const
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return -1;
    if (m_Handle->CheckMatchBits(kBannerLeaderCode)) {
        const std::vector<HID>* banner = hm->GetBanners().FindBanner(m_Handle->GetHID());
        return banner ? int32_t(banner->size()) : 0;
    }
    if (const CProperty* building = m_Handle->GetProperty(PROPERTY_BUILDING))
        if (!building->HasMatchBits(kBuildingFinishedCode))
            return -1;
    int32_t payers = 0;
    for (int32_t i = 0; i < m_PayerGUIDs.GetCount(); ++i)
        payers += hm->GetGuidGroups().GetGuidCount(m_Handle->GetHandleList(), m_PayerGUIDs.Get(i));
    return payers;
}

int32_t CPropertyTrading::CollectTaxes()
{
    CPlayer* player = m_Handle->GetPlayer();
    const int32_t payers = player ? CountPayers() : -1;
    // Only a negative number stops here. With 0 payers a tax of 0 is still booked and entered in
    // the accounts.
    if (payers < 0)
        return -1;
    const int32_t tax = TaxFor(m_TaxLevel, m_MaxTax, payers);
    player->AddResource(RESOURCE_GOLD, tax);
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->GetEconomy().AddAccountingEvent(m_Handle->GetHandleList(), kAccountingTax, tax);
    return 1;
}

bool CPropertyTrading::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_TradeWare", m_TradeWare, -1);
    a.MemberInt("m_TradeTarget", m_TradeTarget, -1);
    a.MemberAnimList("m_PayerGUIDs", m_PayerGUIDs, 0);
    a.MemberInt("m_MaxTax", m_MaxTax, -1);
    a.MemberInt("m_TaxInterval", m_TaxInterval, -1);
    a.MemberInt("m_TaxLevel", m_TaxLevel, -1);
    return true;
}
