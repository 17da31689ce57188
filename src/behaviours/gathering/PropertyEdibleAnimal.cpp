/*
 * Keeps an animal's meat and hands it out. Hunters and the rot of the carcass use the same
 * message, so the meat shrinks in one place, which also updates the progress display and ends the
 * carcass when nothing is left.
 */
#include "behaviours/gathering/PropertyEdibleAnimal.h"

#include "core/TextArchive.h"
#include "objects/Handle.h"
#include "objects/MessageIds.h"

#include <algorithm>

namespace {
constexpr int32_t kRotGroup = 128;
constexpr int32_t kRotTimeMs = 2000;
constexpr uint32_t kRottingShowStatus = 66;
} // namespace

bool CPropertyEdibleAnimal::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    m_RotTime = kRotTimeMs;
    SetMatchBits(kHasMeat);
    CHandleValues& v = m_Handle->GetValues();
    v.SetHasCur(kMeatValue, true);
    v.Fill(kMeatValue);
    return true;
}

// Unknown messages are answered with -1 here and not passed to the base class.
int32_t CPropertyEdibleAnimal::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_EDIBLEANIMAL_GETMEAT:
        GetMeat(msg);
        return 0;
    case PMSG_EDIBLEANIMAL_STARTROT:
        StartRot();
        return 0;
    default:
        return -1;
    }
}

// The message works both ways: parameter 0 brings the amount asked for and returns the amount
// taken, parameter 1 returns the rest. Asking 8 of 5 gives 5 and 0.
void CPropertyEdibleAnimal::GetMeat(CMessageBlock& msg)
{
    if (msg.Count() < 2)
        return;
    CHandleValues& v = m_Handle->GetValues();
    const int32_t left = v.GetCurrent(kMeatValue);
    const int32_t max = v.GetMax(kMeatValue);
    // The repeating rot timer keeps asking after the last meat; this return keeps the end from
    // being announced again.
    if (left <= 0) {
        msg.SetParam(0, 0);
        msg.SetParam(1, 0);
        return;
    }
    // A negative ask (the console passes its number through) would hand meat back.
    const int32_t taken = std::clamp(msg.Param(0), 0, left);
    msg.SetParam(0, taken);
    msg.SetParam(1, left - taken);
    if (max > 0) {
        m_Handle->SetBuildProgress(static_cast<float>(left - taken) / static_cast<float>(max));
    } else {
        LogWarning("Fleisch ohne Maximum, Fortschritt 0\n");
        m_Handle->SetBuildProgress(0.0f);
    }
    if (left - taken <= 0) {
        m_Handle->SendMessage(CMessageBlock(PMSG_DIE_STARTROT, {}));
        m_Handle->SetSelectable(false);
        ClearMatchBits(kHasMeat);
    }
    v.SetCurrent(kMeatValue, std::max(0, left - taken));
}

void CPropertyEdibleAnimal::StartRot()
{
    m_Handle->SetShowStatus(kRottingShowStatus);
    m_Handle->SetBuildProgress(1.0f);
    SetMatchBits(kRotting);
    // Asks for one meat each time. The 0 is needed as an answer slot, since GetMeat ignores
    // messages with fewer than two parameters. Ten meat last 20 seconds at 2000 ms.
    AddTimer(m_RotTime, CMessageBlock(PMSG_EDIBLEANIMAL_GETMEAT, {1, 0}), true, kRotGroup);
    m_Handle->SetSelectable(true);
}

bool CPropertyEdibleAnimal::SerializeMembers(CTextArchive& archive)
{
    return archive.MemberInt("m_RotTime", m_RotTime, 0);
}
