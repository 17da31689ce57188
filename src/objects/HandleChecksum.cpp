/*
 * Reduces an object's state to one number and prints the same object in readable form to the log.
 * For the number, a text archive writes named members into a checksum sink, which then yields the
 * sum. The log dump takes its own path and shares no code with the archive, so a member added to
 * one does not appear in the other.
 */
#include "objects/Handle.h"

#include "behaviours/Property.h"
#include "core/ChecksumFile.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/HandleManager.h"
#include "objects/HandleType.h"

#include <cstdio>

// Writes the object's own members first, then one section for each occupied property slot, in
// ascending id order. It returns true in every case.
bool CHandle::SerializeForChecksum(CTextArchive& a)
{
    int32_t list = GetHandleList();
    a.MemberInt("m_GUID", m_GUID, 0);
    a.MemberInt("m_HandleList", list, 0);
    a.MemberInt("m_BirthTime", m_BirthTime, 0);
    a.MemberPoint3D("m_Pos", m_Pos, 0);
    a.MemberInt("m_Direction", m_Direction, 0);
    a.MemberInt("m_GameTickListIndex", m_GameTickListIndex, 0);
    a.MemberObject("m_Values", m_HandleValues, 0);
    a.MemberDword("m_Status", m_Status, 0);
    a.MemberBool("m_IsInvulnerable", m_IsInvulnerable, 0);
    a.MemberInt("m_BannerLeaderHID", m_BannerLeaderHID, 0);
    a.MemberInt("m_BannerFormation", m_BannerFormation, 0);
    a.MemberInt("m_QuarterParent", m_QuarterParent, 0);
    a.MemberInt("m_LinkedHID", m_LinkedHID, 0);
    a.MemberInt("m_FireStatus", m_FireStatus, 0);
    char name[16];
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id) {
        CProperty* p = GetProperty(id);
        if (!p)
            continue;
        // The slot id is part of the section name, so slot 7 becomes PROPID07 and a skipped empty
        // slot does not renumber later ones.
        std::snprintf(name, sizeof name, "PROPID%02d", id);
        a.BeginSection(name, 0);
        p->SerializeChecksum(a);
        a.EndSection(name);
    }
    return true;
}

// Sink and archive are local, so each call starts afresh and nothing carries over from an earlier
// sum.
int32_t CHandle::ComputeChecksum()
{
    CChecksumFile sink;
    CTextArchive archive;
    archive.Attach(&sink, false);
    SerializeForChecksum(archive);
    return sink.GetSum();
}

void CHandle::DumpDebugInfo(int32_t level)
{
    CLogger& log = Logger();
    const CHandleType* type = m_HandleManager ? m_HandleManager->GetTypeCatalog().GetHandleType(m_GUID) : nullptr;
    // The type's name is data: it is printed, never used as a format.
    log.InfoObject(m_HID, "GUID               %d (%s)\n", m_GUID, type ? type->GetName().c_str() : "???");
    log.InfoObject(m_HID, "Pos.x              %d\n", m_Pos.m_x);
    log.InfoObject(m_HID, "Pos.y              %d\n", m_Pos.m_y);
    log.InfoObject(m_HID, "Pos.z              %d\n", m_Pos.m_z);
    log.InfoObject(m_HID, "Direction(realint) %d\n", GetAbsoluteDirection());
    log.InfoObject(m_HID, "BuildProgress      %f\n", static_cast<double>(m_BuildProgress));
    log.InfoObject(m_HID, "Status             0x%08X\n", m_Status);
    log.InfoObject(m_HID, "ShowStatus         0x%08X\n", m_ShowStatus);
    log.InfoObject(m_HID, "ShowCU\t\t\t\t\t\t\t%d\n", m_ShowCounterUpgrade);
    // Properties, temporary upgrades and values are logged only from level 1 up.
    if (level <= 0)
        return;
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
        if (CProperty* p = GetProperty(id))
            log.InfoObject(m_HID, "Enabled: %d, Name: %s\n", p->IsEnabled() ? 1 : 0, p->toString().c_str());
    for (const TempUpgradeEntry& upgrade : m_TempUpgradeList)
        log.InfoObject(m_HID, "TempUpgrade: %d\n", upgrade.UpgradeGUID);
    m_HandleValues.DumpDebug();
}
