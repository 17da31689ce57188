// Masking: a unit beside a tree is masked and half transparent, one that walks away or fights is
// unmasked and its alpha comes back in 10 ticks; riders, boat crews, swimmers and divers are
// never masked; leaving the trees does not take another behaviour's animation lock every tick.
#include "objects/ObjectTestWorld.h"

#include "behaviours/combat/PropertyMasking.h"
#include "core/TextArchive.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

namespace masking_test {

constexpr GUID kScout = 5961;

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") +
           "\nGUID 5961\nNAME Waldlaeufer\nVALUEID 100 0 0 196608\nPROPID 25\nVALUEID 260002 0 0 0\n";
}

CPropertyMasking* Masking(CHandle* h) { return h ? dynamic_cast<CPropertyMasking*>(h->GetProperty(PROPERTY_MASKING)) : nullptr; }

int32_t Send(CProperty& p, CMessageBlock msg) { return p.HandleMessage(msg); }

TEST(Masking, MessagesAndTheirAnswers)
{
    ObjectTestWorld world(TypesText());
    CHandle* scout = world.Create(kScout, 0, 10, 10);
    CPropertyMasking* m = Masking(scout);
    ASSERT_NE(m, nullptr);
    const struct {
        const char* name;
        CMessageBlock msg;
        int32_t answer;
        bool masked;
    } rows[] = {
        {"mask", CMessageBlock(PMSG_MASKING_STARTMASKING, {}), 0, true},
        {"mask again", CMessageBlock(PMSG_MASKING_STARTMASKING, {}), 0, true},
        {"show the effect", CMessageBlock(PMSG_MASKING_SHOWEFFEKT, {}), 0, true},
        {"unmask", CMessageBlock(PMSG_MASKING_ENDMASKING, {}), 0, false},
        {"unmask at once", CMessageBlock(PMSG_MASKING_DEMASK_IMMEDIATELY, {}), 1, false},
        {"an id of no masking", CMessageBlock(0x0919, {}), -1, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Send(*m, r.msg), r.answer) << r.name;
        EXPECT_EQ(scout->HasStatus(STATUS_MASKED), r.masked) << r.name;
    }
    // A rider, a boat's crew, a swimmer or a diver is not masked.
    for (uint32_t status : {uint32_t(STATUS_ISMOUNTED), uint32_t(STATUS_ISMOUNTEDONBOAT), uint32_t(STATUS_SWIMMING),
                            uint32_t(STATUS_DIVING)}) {
        scout->SetStatus(status, true);
        Send(*m, CMessageBlock(PMSG_MASKING_STARTMASKING, {}));
        EXPECT_FALSE(m->IsMasked()) << status;
        scout->SetStatus(status, false);
    }
}

TEST(Masking, BesideATreeMaskedAwayFromItUnmaskedAndSeenAgainInTenTicks)
{
    ObjectTestWorld world(TypesText());
    CHandle* scout = world.Create(kScout, 0, 10, 10);
    CHandle* tree = world.Create(GUID_TREE, 9, 11, 10);
    CPropertyMasking* m = Masking(scout);
    ASSERT_TRUE(m && tree);
    m->DoGameTick(100);
    EXPECT_TRUE(scout->HasStatus(STATUS_MASKED));
    for (int i = 0; i < 10; ++i)
        m->DoGameTick(100);
    EXPECT_FLOAT_EQ(m->GetAlpha(), 0.5f);
    // Fighting beside the tree unmasks.
    scout->SetStatus(STATUS_FIGHTING, true);
    m->DoGameTick(100);
    EXPECT_FALSE(scout->HasStatus(STATUS_MASKED));
    scout->SetStatus(STATUS_FIGHTING, false);
    m->DoGameTick(100);
    EXPECT_TRUE(scout->HasStatus(STATUS_MASKED));
    // Away from the tree: unmasked at the next tick, fully seen ten ticks on.
    world.hm().DeleteHandle(tree->GetHID());
    m->DoGameTick(100);
    EXPECT_FALSE(scout->HasStatus(STATUS_MASKED));
    for (int i = 0; i < 9; ++i)
        m->DoGameTick(100);
    EXPECT_FLOAT_EQ(m->GetAlpha(), 1.0f);
    // Another behaviour's animation lock stays while the unit stands away from the trees.
    scout->SetStatus(STATUS_DONTCHANGEANIM, true);
    m->DoGameTick(100);
    EXPECT_TRUE(scout->HasStatus(STATUS_DONTCHANGEANIM));
}

TEST(Masking, TheStateComesBackFromTheSavegame)
{
    ObjectTestWorld world(TypesText());
    CHandle* scout = world.Create(kScout, 0, 10, 10);
    CPropertyMasking* m = Masking(scout);
    ASSERT_NE(m, nullptr);
    Send(*m, CMessageBlock(PMSG_MASKING_STARTMASKING, {}));
    const std::string text = SaveArchiveText([&](CTextArchive& a) { m->SerializeMembers(a); });
    EXPECT_EQ(text, "<m_DummyAktPlayer>0</><m_IsBusy>0</><m_IsMasked>1</><m_CurAlpha>1.000000</><m_TargetAlpha>0.500000</>");
    CPropertyMasking loaded(scout);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.SerializeMembers(a); }));
    EXPECT_TRUE(loaded.IsMasked());
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { loaded.SerializeMembers(a); }), text);
}

} // namespace masking_test
