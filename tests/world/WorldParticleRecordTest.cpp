// World effect objects in a savegame: a reference writes its kind and its own members, a
// load makes the kind again, and kinds without a class fail the load cleanly; the effects
// linked to an object keep their times.
#include "core/TextArchive.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "world/WorldParticleRecord.h"

#include <gtest/gtest.h>

namespace {
// A particle with one member, so the expected texts stay short. Its objects are only saved here:
// loading kind 7 would make the class that belongs to that kind, not this one.
class TrailParticle : public CWorldParticle {
public:
    bool Tick() override { return true; }
    void UpdateFrame(int32_t) override {}
    int32_t GetType() const override { return 7; }
    bool Serialize(CTextArchive& archive) override { return archive.MemberInt("m_Age", m_Age, 0); }
    int32_t m_Age = 420;
};
} // namespace

TEST(WorldParticleRecord, AReferenceWritesItsKindThenItsMembers)
{
    // An empty reference is still written, as an element with nothing in it and no ParticleID, so
    // the two cases can be told apart in the text.
    std::unique_ptr<CWorldParticle> none;
    std::unique_ptr<CWorldParticle> trail = std::make_unique<TrailParticle>();
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) {
                  a.Member("a", none, 0);
                  a.Member("b", trail, 0);
              }),
              "<a></><b><ParticleID>7</><m_Age>420</></>");

    CWorldParticleList list;
    list.Add(std::make_unique<TrailParticle>());
    list.Add(std::make_unique<TrailParticle>());
    // The list writes its size first and then one numbered element per particle, each holding the
    // same kind and members a single reference writes.
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { a.Member("m_ParticleManager", list, 0); }),
              "<m_ParticleManager><m_ParticleList><listsize>2</><i0000><ParticleID>7</><m_Age>420</></>"
              "<i0001><ParticleID>7</><m_Age>420</></></></>");
    // Saving leaves the list as it was.
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST(WorldParticleRecord, KindsOutsideTheTableFailTheLoadAndAddNothing)
{
    // Zero, a negative number, and 16, which is one above the highest kind saved by the effect
    // kind tests.
    for (const char* kind : {"0", "16", "-3"}) {
        SCOPED_TRACE(kind);
        const std::string text = std::string("<m_ParticleManager><m_ParticleList><listsize>1</><i0000><ParticleID>") +
                                 kind + "</><m_Age>1</></></></>";
        CWorldParticleList list;
        LogCapture log;
        EXPECT_FALSE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_ParticleManager", list, 0); }));
        EXPECT_EQ(list.GetCount(), 0u);
        // The mask counts warnings and errors together, so the bad kind has to be reported exactly
        // once, not once per level of the load.
        EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 1u) << log.All();
    }
    // A list of no effects is valid: it loads with success and logs nothing, unlike a list whose
    // single entry cannot be made.
    CWorldParticleList empty;
    LogCapture log;
    EXPECT_TRUE(LoadArchiveText("<m_ParticleManager><m_ParticleList><listsize>0</></></>",
                                [&](CTextArchive& a) { a.Member("m_ParticleManager", empty, 0); }));
    EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 0u);
}

TEST(WorldParticleRecord, LinkedEffectsKeepTheirTimes)
{
    // The map is written in key order, so object key 1 becomes entry 0000 and key 4 entry 0001.
    // The time -1 is saved like any other number.
    std::map<int32_t, int32_t> timeouts = {{1, -1}, {4, 150}};
    const std::string text = SaveArchiveText([&](CTextArchive& a) { SerializeLinkedEffects(a, timeouts); });
    EXPECT_EQ(text, "<m_LinkedEffects><mapsize>2</><k0000>1</><v0000><Particle></><ParticleTimeout>-1</></>"
                    "<k0001>4</><v0001><Particle></><ParticleTimeout>150</></></>");
    // Loading adds to the map without clearing it first: key 9, which is not in the text, is still
    // there afterwards with its 20.
    std::map<int32_t, int32_t> loaded = {{9, 20}};
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { SerializeLinkedEffects(a, loaded); }));
    EXPECT_EQ(loaded, (std::map<int32_t, int32_t>{{1, -1}, {4, 150}, {9, 20}}));
    EXPECT_EQ(SaveArchiveText([&](CTextArchive& a) { SerializeLinkedEffects(a, timeouts); }), text);

    // An effect of a kind without a class is reported; its time stays with the object.
    const std::string unknown = "<m_LinkedEffects><mapsize>1</><k0000>2</><v0000><Particle><ParticleID>16</></>"
                                "<ParticleTimeout>80</></></>";
    std::map<int32_t, int32_t> withUnknown;
    LogCapture log;
    // The result is false although the map was changed: the entry 2 with its time 80 stays. A
    // caller can't take a failed load to mean that nothing was read.
    EXPECT_FALSE(LoadArchiveText(unknown, [&](CTextArchive& a) { SerializeLinkedEffects(a, withUnknown); }));
    EXPECT_EQ(withUnknown, (std::map<int32_t, int32_t>{{2, 80}}));
    EXPECT_EQ(log.Count(LOG_WARNING | LOG_ERROR), 1u) << log.All();
}
