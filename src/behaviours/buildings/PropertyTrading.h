#pragma once
// CPropertyTrading: two uses of one behaviour. A trader unit carries a ware from its own
// headquarters to a headquarters of another player's nation: it unloads what it brings at home
// into its player's stock, loads the ware from the stock up to its capacity and walks off. A
// building (or a banner leader) collects taxes for its player at a fixed interval, in
// proportion to the number of payers; the rate is set and read by messages.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"

class CHandle;

class CPropertyTrading : public CProperty {
public:
    explicit CPropertyTrading(CHandle* owner) : CProperty(owner) {}
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    void DoGameTick(int32_t ms) override { ProcessEvents(ms); }
    bool SerializeMembers(CTextArchive& archive) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }

    // The resource a ware is loaded from: 2 wood, 3 stone, 0 and 1 ore; -1 above 3.
    static int32_t ResourceOfWare(int32_t ware);
    // Tax of one collection: level percent of maxTax per payer, truncated.
    static int32_t TaxFor(int32_t level, int32_t maxTax, int32_t payers);
    // The nearest headquarters of that nation's type in that handle list; null without one.
    CHandle* FindHeadquarters(int32_t nation, int32_t list) const;

    int32_t GetTradeWare() const { return m_TradeWare; }
    int32_t GetTradeTarget() const { return m_TradeTarget; }
    int32_t GetTaxLevel() const { return m_TaxLevel; }
    int32_t GetTaxInterval() const { return m_TaxInterval; }

private:
    int32_t StartTrade(int32_t ware, int32_t target);
    int32_t UnloadAndLoad();
    int32_t CollectTaxes();
    int32_t CountPayers() const;
    int32_t NationOfList(int32_t list) const;

    int32_t m_TradeWare = 0;
    int32_t m_TradeTarget = 0;
    CAnimList m_PayerGUIDs;
    int32_t m_MaxTax = 0;
    int32_t m_TaxInterval = 0;
    int32_t m_TaxLevel = 50;
};
