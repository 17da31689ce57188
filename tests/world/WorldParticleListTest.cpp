// The world effect list: every effect ticks once per cycle before the ended ones are deleted.
#include "world/WorldParticleList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes its calls into a log the test owns, so a test can compare the exact order of ticks,
// frames and deletions. The destructor logs too, so the log must outlive the particle: in the test
// below it is declared before the list and is therefore destroyed after it.
class CountingParticle : public CWorldParticle {
public:
    CountingParticle(std::string name, int32_t life, std::vector<std::string>& log) : m_Name(std::move(name)), m_Life(life), m_Log(log) {}
    ~CountingParticle() override { m_Log.push_back(m_Name + " gone"); }
    bool Tick() override
    {
        m_Log.push_back(m_Name + " tick");
        // The life is lowered before it is checked: a life of 1 ends at the first tick, a life of
        // 2 at the second.
        return --m_Life > 0;
    }
    void UpdateFrame(int32_t frameMs) override { m_Log.push_back(m_Name + " frame " + std::to_string(frameMs)); }
    int32_t GetType() const override { return 1; }
    bool Serialize(CTextArchive&) override { return true; }

private:
    std::string m_Name;
    int32_t m_Life;
    std::vector<std::string>& m_Log;
};

TEST(WorldParticleList, EndedEffectsGoAfterEveryEffectTicked)
{
    std::vector<std::string> log;
    CWorldParticleList list;
    list.Add(std::make_unique<CountingParticle>("a", 1, log));
    list.Add(std::make_unique<CountingParticle>("b", 2, log));
    // The null pointer is not kept, which is why four calls of Add leave a count of 3.
    list.Add(nullptr);
    list.Add(std::make_unique<CountingParticle>("c", 1, log));
    EXPECT_EQ(list.GetCount(), 3u);
    list.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a tick", "b tick", "c tick", "a gone", "c gone"}));
    EXPECT_EQ(list.GetCount(), 1u);
    log.clear();
    list.UpdateFrame(16);
    list.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"b frame 16", "b tick", "b gone"}));
    EXPECT_EQ(list.GetCount(), 0u);
}

} // namespace
