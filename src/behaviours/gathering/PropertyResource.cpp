/*
 * Sets up a gold or field deposit and hands out its stock. The type's match bits choose which
 * value holds the stock, the level entry gives the amount, and the collectors' messages then draw
 * it down. m_ResourceID links these steps, so Init must set it before a request can yield
 * anything.
 */
#include "behaviours/gathering/PropertyResource.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "world/Area.h"

#include <algorithm>

namespace {
// Type value of the deposit's match bits: 0x01 gold, 0x02 field, 0x04 shown.
constexpr uint32_t kResourceMatchValue = 70002;
// The bits combine: 0x0500 is a gold deposit that is shown.
constexpr int32_t kGoldBits = 0x0100;
constexpr int32_t kFieldBits = 0x0200;
constexpr int32_t kResourceShownBits = 0x0400;
constexpr uint32_t kResourceShowStatus = 3;
constexpr int32_t kGoldValue = 26;
constexpr int32_t kFoodValue = 24;
constexpr int32_t kGoldHalfSize = 1;
constexpr int32_t kFieldHalfSize = 3;

// The amount the level entry of the object being created gives for a value id, or -1.
int32_t LevelAmount(const CHandle& handle, int32_t valueId)
{
    const IGameContext* engine = GameContextOf(&handle);
    if (!engine)
        return -1;
    const auto& config = engine->GetConfigMap();
    const auto it = config.find(valueId);
    // -1 keeps a missing entry apart from a stated amount of 0.
    return it == config.end() ? -1 : it->second;
}
} // namespace

void CPropertyResource::ReadTypeValues(const CValueArray* values)
{
    if (values)
        m_MatchInt = values->GetInt(kResourceMatchValue);
}

bool CPropertyResource::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    if (m_MatchInt & kResourceShownBits)
        m_Handle->SetShowStatus(kResourceShowStatus);
    const int32_t x = FixedToInt(m_Handle->GetPosX()), z = FixedToInt(m_Handle->GetPosZ());
    int32_t half = 0;
    // Gold is tested first and wins if both kind bits are set.
    if (m_MatchInt & kGoldBits) {
        m_ResourceID = kGoldValue;
        half = kGoldHalfSize;
    } else if (m_MatchInt & kFieldBits) {
        m_ResourceID = kFoodValue;
        half = kFieldHalfSize;
    } else {
        // Neither kind: no cells are marked and no stock is set up.
        return true;
    }
    // With x = 10, gold spans 9 to 11 and a field 7 to 13.
    if (CHandleManager* hm = m_Handle->GetHandleManager())
        hm->Costs().SetBuildingGridRect(CellRect{x - half, z - half, x + half, z + half}, true, true);
    int32_t amount = LevelAmount(*m_Handle, m_ResourceID);
    const bool gold = m_ResourceID == kGoldValue;
    // A deposit without a level amount still exists, but starts empty.
    if (amount < 0) {
        LogDebug(gold ? "no resources f\xfcr goldmiene defined\n" : "no resource f\xfcr feld angegeben!\n");
        amount = 0;
    }
    LogDebug(gold ? "Goldmine mit %d Goldst\xfc" "cken initialisiert\n" : "Feld mit %d initialisiert\n", amount);
    CHandleValues& v = m_Handle->GetValues();
    v.AddModifier(m_ResourceID, amount, false, 0);
    v.SetHasCur(m_ResourceID, true);
    v.Fill(m_ResourceID);
    return true;
}

int32_t CPropertyResource::HandleMessage(CMessageBlock& msg)
{
    if (msg.Id() != PMSG_RESOURCE_GETGOLD && msg.Id() != PMSG_RESOURCE_GETFOOD)
        return -1;
    if (m_ResourceID == 0 || msg.Count() < 1)
        return 0;
    CHandleValues& v = m_Handle->GetValues();
    // A request for 10 with 4 left yields 4 and leaves 0. Zero or negative requests change
    // nothing, so the stock cannot grow here.
    const int32_t taken = std::min(msg.Param(0), v.GetCurrent(m_ResourceID));
    if (taken <= 0)
        return 0;
    v.SetCurrent(m_ResourceID, v.GetCurrent(m_ResourceID) - taken);
    return taken;
}

bool CPropertyResource::SerializeMembers(CTextArchive& archive)
{
    return archive.MemberInt("m_ResourceID", m_ResourceID, 0);
}
