// The sync state of an object, its checksum, the list checksums, and the debug dump.
#include "behaviours/combat/PropertyAttack.h"
#include "ObjectTestWorld.h"
#include "core/ChecksumFile.h"
#include "core/File.h"
#include "objects/HandleType.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "support/HandleProbe.h"

#include <gtest/gtest.h>

namespace {
// Records every write of the archive, as the checksum sink sees them.
class WriteLog : public CFile {
public:
    bool Write(const void* data, uint32_t count) override
    {
        writes.emplace_back(static_cast<const char*>(data), count);
        return true;
    }
    std::vector<std::string> writes;
};

std::string SyncText(CHandle& handle, std::vector<std::string>* writes = nullptr)
{
    WriteLog log;
    CTextArchive archive;
    archive.Attach(&log, false);
    handle.SerializeForChecksum(archive);
    std::string text;
    for (const std::string& w : log.writes)
        text += w;
    if (writes)
        *writes = log.writes;
    return text;
}
} // namespace

TEST(ObjectChecksum, SumsEveryByteWeightedByItsPlaceInItsWrite)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, 2);
    ASSERT_NE(soldier, nullptr);
    std::vector<std::string> writes;
    const std::string text = SyncText(*soldier, &writes);
    EXPECT_EQ(text.rfind("<m_GUID>5101</><m_HandleList>2</><m_BirthTime>", 0), 0u) << text;
    // Every behaviour has its section, whether it writes members into it or not.
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
        if (soldier->GetProperty(id)) {
            char section[16];
            std::snprintf(section, sizeof section, "<PROPID%02d>", id);
            EXPECT_NE(text.find(section), std::string::npos) << section;
        }
    uint32_t expected = 0;
    for (const std::string& w : writes)
        for (size_t i = 0; i < w.size(); ++i)
            expected += static_cast<uint32_t>(i + 1) * static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(w[i])));
    EXPECT_EQ(soldier->ComputeChecksum(), static_cast<int32_t>(expected));
}

TEST(ObjectChecksum, OnlyTheSynchronisedStateCounts)
{
    ObjectTestWorld world;
    CHandle* a = world.Create(GUID_SOLDIER, 2);
    CHandle* b = world.Create(GUID_SOLDIER, 2);
    ASSERT_TRUE(a && b);
    // New objects alternate between the two tick lists and start their target searches at
    // times of their own, both part of the state.
    EXPECT_NE(a->ComputeChecksum(), b->ComputeChecksum());
    const auto alike = [&](CHandle& h) {
        h.SetGameTickListIndex(a->GetGameTickListIndex());
        static_cast<CPropertyAttack*>(h.GetProperty(PROPERTY_ATTACK))->SetSearchCounter(0);
    };
    alike(*a);
    alike(*b);
    ASSERT_EQ(a->ComputeChecksum(), b->ComputeChecksum());

    struct Change {
        const char* name;
        std::function<void(CHandle&)> apply;
        bool counts;
    };
    const Change changes[] = {
        {"drawn position and rotation", [](CHandle& h) { h.StorePosition(Vector3(1, 2, 3)); h.SetYRot(1.5f); }, false},
        {"effects", [](CHandle& h) { HandleProbe(h).m_LinkedEffects[4] = 300; HandleProbe(h).m_HefList.push_back("smoke.hef"); }, false},
        {"queued order", [](CHandle& h) { h.PostMessage(CMessageBlock(PMSG_DIE, {}), false); }, false},
        {"selection", [](CHandle& h) { h.SetSelected(true); }, false},
        {"status bit", [](CHandle& h) { h.SetStatus(STATUS_MOVE, true); }, true},
        {"hit points", [](CHandle& h) { h.GetValues().SetCurrent(VALUE_HITPOINTS, 3); }, true},
        {"map position", [](CHandle& h) { h.StorePos(CPoint3D(CPoint2D(h.GetPos().m_x + 1, h.GetPos().m_z), h.GetPos().m_y)); }, true},
        {"fire", [](CHandle& h) { HandleProbe(h).m_FireStatus = 100; }, true},
        {"a behaviour's timer", [](CHandle& h) {
             h.GetProperty(PROPERTY_ATTACK)->AddTimer(300, CMessageBlock(PMSG_ATTACK_DONE, {}), false, EVENT_GROUP_ORDER);
         }, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        CHandle* changed = world.Create(GUID_SOLDIER, 2);
        ASSERT_NE(changed, nullptr);
        alike(*changed);
        const int32_t before = changed->ComputeChecksum();
        ASSERT_EQ(before, a->ComputeChecksum());
        c.apply(*changed);
        EXPECT_EQ(changed->ComputeChecksum() != before, c.counts);
        world.hm().DeleteHandle(changed->GetHID());
    }
}

TEST(ObjectChecksum, ListChecksumIsTheWrappingSumInSlotOrder)
{
    ObjectTestWorld world;
    EXPECT_EQ(world.hm().GetListChecksum(3), 0);
    EXPECT_EQ(world.hm().GetHandleChecksum(HID_NONE), 0);
    EXPECT_EQ(world.hm().GetHandleChecksum(HID_INVALID), 0);
    EXPECT_EQ(world.hm().GetListChecksum(HANDLE_LIST_COUNT), 0);
    uint32_t sum = 0;
    std::vector<HID> made;
    for (int i = 0; i < 5; ++i) {
        CHandle* h = world.Create(i % 2 ? GUID_WORKER : GUID_SOLDIER, 3, 2 + i, 5);
        ASSERT_NE(h, nullptr);
        made.push_back(h->GetHID());
        sum += static_cast<uint32_t>(h->ComputeChecksum());
    }
    EXPECT_EQ(world.hm().GetListChecksum(3), static_cast<int32_t>(sum));
    EXPECT_EQ(world.hm().GetHandleChecksum(made[2]), world.hm().GetHandle(made[2], false)->ComputeChecksum());
    EXPECT_EQ(world.hm().GetListChecksum(4), 0);
    const int32_t gone = world.hm().GetHandleChecksum(made[1]);
    world.hm().DeleteHandle(made[1]);
    EXPECT_EQ(world.hm().GetHandleChecksum(made[1]), 0);
    EXPECT_EQ(world.hm().GetListChecksum(3), static_cast<int32_t>(sum - static_cast<uint32_t>(gone)));
}

TEST(ObjectDebugDump, ShowsTheRecordAndAboveLevelZeroTheBehaviours)
{
    ObjectTestWorld world;
    CHandle* soldier = world.Create(GUID_SOLDIER, 1);
    ASSERT_NE(soldier, nullptr);
    soldier->SetStatus(STATUS_MOVE, true);
    // A type name is data, never a format.
    world.hm().GetTypeCatalog().GetHandleType(GUID_SOLDIER)->SetName("Ritter %s%n 100%");

    LogCapture brief;
    soldier->DumpDebugInfo(0);
    const std::vector<std::string> lines = brief.Texts(LOG_INFO);
    ASSERT_EQ(lines.size(), 9u) << brief.All();
    EXPECT_EQ(lines[0], "GUID               5101 (Ritter %s%n 100%)\n");
    char pos[64];
    std::snprintf(pos, sizeof pos, "Pos.x              %d\n", soldier->GetPos().m_x);
    EXPECT_EQ(lines[1], pos);
    EXPECT_EQ(lines[6], "Status             0x00000001\n");
    EXPECT_EQ(lines[8], "ShowCU\t\t\t\t\t\t\t0\n");

    brief.Clear();
    TempUpgradeEntry upgrade;
    upgrade.UpgradeGUID = 9001;
    HandleProbe(*soldier).m_TempUpgradeList.push_back(upgrade);
    soldier->DumpDebugInfo(1);
    const std::vector<std::string> full = brief.Texts(LOG_INFO);
    size_t behaviours = 0;
    for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
        behaviours += soldier->GetProperty(id) ? 1 : 0;
    ASSERT_GT(full.size(), 9 + behaviours + 1);
    EXPECT_EQ(full[9].rfind("Enabled: 1, Name: ", 0), 0u) << full[9];
    EXPECT_EQ(full[9 + behaviours], "TempUpgrade: 9001\n");
    for (const LogCapture::Line& line : brief.Lines())
        EXPECT_EQ(line.level, LOG_INFO);
}
