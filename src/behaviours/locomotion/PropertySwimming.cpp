/*
 * Switches a unit between walking and swimming by comparing the terrain height under it with the
 * water level on each game tick. Init fills the swim animations from the type's values, DoGameTick
 * sets or clears STATUS_SWIMMING and sends the unit the matching messages, and HandleMessage hands
 * the animations to whoever asks. The status lives on the handle, so the decision of one tick is
 * the starting point of the next.
 */
#include "behaviours/locomotion/PropertySwimming.h"

#include "behaviours/locomotion/WalkPresentation.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"

namespace swimming {
constexpr int32_t kKeyWalk = 160002, kKeyStand = 160003, kKeyDie = 160004;
// The splashing while swimming: the type's action sound 10 on channel 17.
constexpr int32_t kSwimSound = 10, kSwimSoundChannel = 17;
} // namespace swimming

bool CPropertySwimming::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        m_SwimDieAnim = values->GetInt(swimming::kKeyDie);
        m_SwimStandAnim.Parse(values->GetString(swimming::kKeyStand));
        m_SwimWalkAnim = values->GetInt(swimming::kKeyWalk);
    }
    return true;
}

int32_t CPropertySwimming::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_SWIM_GETWALKANIM: return m_SwimWalkAnim;
    // A missing or negative parameter counts as index 0, so GetWrapped gets no negative index.
    case PMSG_SWIM_GETSTANDANIM: return m_SwimStandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) > 0 ? msg.Param(0) : 0);
    case PMSG_SWIM_GETDIEANIM: return m_SwimDieAnim;
    default: return -1;
    }
}

void CPropertySwimming::DoGameTick(int32_t ms)
{
    const IGameContext* engine = GameContextOf(m_Handle);
    if (engine) {
        // (The map point of the unit's world position: the cell it stands in.)
        const Fixed ground = engine->GetTerrainHeightAt(m_Handle->GetPos());
        // With the water at 10000, swimming starts below 7700 and ends above 8200; at 8000 neither
        // depth branch applies and the status stays.
        const Fixed water = engine->GetWaterLevel();
        // The boat and quarters case comes before the depth checks, so a unit it applies to does
        // not start to swim, however deep the ground lies.
        if (m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT | STATUS_QUARTERED)) {
            if (m_Handle->HasStatus(STATUS_SWIMMING)) {
                m_Handle->SetStatus(STATUS_SWIMMING, false);
                m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SETONWATER, {}));
                m_Handle->RefreshHudIfSelected(kHudSwim);
            }
        } else if (m_Handle->HasStatus(STATUS_DIVING)) {
            // Sent on each tick of the dive, while STATUS_SWIMMING is left as it was before.
            m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SETONWATER, {}));
        } else if (ground < WrapSub(water, kSwimDepth) && !m_Handle->HasStatus(STATUS_SWIMMING)) {
            m_Handle->SendMessage(CMessageBlock(PMSG_MASKING_DEMASK_IMMEDIATELY, {}));
            m_Handle->SetStatus(STATUS_SWIMMING, true);
            m_Handle->SendMessage(CMessageBlock(PMSG_STAND_SETONWATER, {}));
            m_Handle->RefreshHudIfSelected(kHudSwim);
            LogDebug("Schwimme.\n");
        } else if (ground > WrapSub(water, kWadeDepth) && m_Handle->HasStatus(STATUS_SWIMMING)) {
            m_Handle->SetStatus(STATUS_SWIMMING, false);
            m_Handle->SendMessage(CMessageBlock(PMSG_STAND_UNSETONWATER, {}));
            m_Handle->RefreshHudIfSelected(kHudSwim);
            LogDebug("Wieder an Land.\n");
        }
        // Tested after the switch above, so the sound is asked for in the same tick in which
        // swimming starts.
        if (m_Handle->HasStatus(STATUS_SWIMMING) && !m_Handle->HasStatus(STATUS_DIVING))
            if (IWalkPresentation* fx = GetWalkPresentation())
                fx->PlayActionSound(swimming::kSwimSound, swimming::kSwimSoundChannel, m_Handle->GetPosition(),
                                    m_Handle->GetTypeGUID());
    }
    ProcessEvents(ms);
}

bool CPropertySwimming::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_SwimDieAnim", m_SwimDieAnim, 0);
    archive.MemberObject("m_SwimStandAnim", m_SwimStandAnim, 0);
    return archive.MemberInt("m_SwimWalkAnim", m_SwimWalkAnim, 0);
}
