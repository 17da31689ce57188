// How a channel is chosen for a new sound: instance limits with moving or replacing the
// farthest instance, stealing lower priorities, replacing farther sounds of equal priority,
// the exclusive priorities 8 and 9, and the hardware range.
#include "SoundTestWorld.h"

#include <gtest/gtest.h>

namespace {

// Fills channels with sounds of chosen priority, limit and distance, adds one more and checks
// which channel it gets and which sounds lose theirs. The lowest hex digit of the flags is the
// priority, the next the number of instances allowed at once, where 0 sets no limit; 0x100 moves
// and 0x200 replaces the farthest instance. Place plays a sound and finds its channel, and the
// table runs each of its rows through it. The last two tests cover the hardware channels, which
// follow the 32 software ones.
struct Placed {
    const char* file;
    int32_t flags;
    float distance;  // sound units; < 0: a 2D sound
};

// Plays a sound with the listener at the origin; the channel it took, or -1.
int32_t Place(SoundTestWorld& w, const Placed& p)
{
    const std::string file = std::string("data/sfx/") + p.file + ".wav";
    const int32_t result = p.distance < 0
                               ? w.manager.PlayFileSound(file, p.flags, SOUND_GROUP_EFFECTS, false)
                               : w.manager.PlayFileSound3D(file, p.flags, Vector3(p.distance * 128.0f, 0.0f, 0.0f),
                                                           SOUND_GROUP_EFFECTS);
    if (result < 0)
        return -1;
    // Only the sign of the result is used. The new sound is found as the one with the highest id,
    // which relies on ids growing with each sound played.
    int32_t newest = -1, channel = -1;
    for (int32_t c = 0; c < w.manager.GetChannelCount(); ++c)
        if (const CSoundChannel* s = w.manager.GetChannelObject(c); s && s->GetSoundId() > newest) {
            newest = s->GetSoundId();
            channel = c;
        }
    return channel;
}

// The playing sounds are put in order into an empty world, so number i sits on channel i. A
// channel listed in gone may hold the new sound afterwards: priority 9 stops the sound on channel
// 0 and then takes channel 0 itself.
struct Case {
    const char* name;
    std::vector<Placed> playing;
    Placed added;
    int32_t channel;          // expected channel of the new sound, -1 refused
    std::vector<int32_t> gone;  // channels of the playing ones that were released
};

Placed Fill(int32_t flags, float distance) { return Placed{"s1", flags, distance}; }

std::vector<Placed> FullRange(const std::function<Placed(int32_t)>& make)
{
    std::vector<Placed> all;
    // 32 sounds take every software channel, so the next one has to displace one of them or be
    // refused.
    for (int32_t i = 0; i < 32; ++i)
        all.push_back(make(i));
    return all;
}

}  // namespace

TEST(ChannelAllocation, TableOfPrioritiesLimitsAndModes)
{
    // Of equally distant sounds the lowest channel goes: with distances 1 + 0.5 x (i % 16),
    // channels 15 and 31 are both at 8.5, farther than the new sound's 2, and 15 is released. 2D
    // sounds have no distance to compare, so one of equal priority does not displace them.
    const Case cases[] = {
        {"limit 1, the instance is closer: refused", {{"s0", 0x11, 2.0f}}, {"s0", 0x11, 5.0f}, -1, {}},
        {"limit 1, the instance is farther, no replace: refused", {{"s0", 0x11, 8.0f}}, {"s0", 0x11, 3.0f}, -1, {}},
        {"limit 1 with 0x200: the farther instance is replaced on its channel",
         {{"s0", 0x11, 8.0f}, {"s1", 0x1, 1.0f}},
         {"s0", 0x211, 3.0f},
         0,
         {0}},
        {"limit 1 with 0x200, the instance is closer: refused", {{"s0", 0x11, 2.0f}}, {"s0", 0x211, 3.0f}, -1, {}},
        {"limit 2 not reached: a free channel", {{"s0", 0x21, 8.0f}}, {"s0", 0x21, 3.0f}, 1, {}},
        {"a full range of priorities 2 and 1: priority 3 takes the first priority-1 channel",
         FullRange([](int32_t i) { return Fill(i % 2 == 0 ? 2 : 1, 1.0f); }),
         {"s2", 3, 1.0f},
         1,
         {1}},
        {"a full range of priority 3: the farthest, when farther than the new one, goes",
         FullRange([](int32_t i) { return Fill(3, 1.0f + 0.5f * float(i % 16)); }),
         {"s2", 3, 2.0f},
         15,
         {15}},
        {"a full range of priority 3, all closer: refused",
         FullRange([](int32_t) { return Fill(3, 1.0f); }),
         {"s2", 3, 2.0f},
         -1,
         {}},
        {"a full range of 2D priority-3 sounds: a 2D sound of the same priority is refused",
         FullRange([](int32_t) { return Fill(3, -1.0f); }),
         {"s2", 3, -1.0f},
         -1,
         {}},
        {"a full range of priority 4: priority 3 is refused",
         FullRange([](int32_t) { return Fill(4, 9.0f); }),
         {"s2", 3, 1.0f},
         -1,
         {}},
        {"priority 8 while a priority 8 plays: refused", {{"s0", 8, 1.0f}}, {"s1", 8, 1.0f}, -1, {}},
        {"priority 8 while a priority 9 plays: refused", {{"s0", 9, 1.0f}}, {"s1", 8, 1.0f}, -1, {}},
        {"priority 9 stops every priority 8 first",
         {{"s0", 8, 1.0f}, {"s1", 2, 1.0f}},
         {"s3", 9, 1.0f},
         0,
         {0}},
        {"priority 6 is not stolen by priority 5",
         FullRange([](int32_t) { return Fill(PRIO_HIGHEST, 1.0f); }),
         {"s2", 5, 1.0f},
         -1,
         {}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an empty world, since the expected channel numbers count from 0.
        SoundTestWorld w("channel_table_" + std::to_string(index++));
        std::vector<int32_t> ids;
        for (const Placed& p : c.playing) {
            const int32_t channel = Place(w, p);
            ASSERT_GE(channel, 0);
            // The id is noted before the new sound is added, because a channel still in use
            // afterwards may hold another sound.
            ids.push_back(w.manager.GetChannelObject(channel)->GetSoundId());
        }
        const int32_t got = Place(w, c.added);
        EXPECT_EQ(got, c.channel);
        for (size_t i = 0; i < c.playing.size(); ++i) {
            const int32_t channel = int32_t(i);
            const CSoundChannel* s = w.manager.GetChannelObject(channel);
            const bool released = std::find(c.gone.begin(), c.gone.end(), channel) != c.gone.end();
            if (released)
                EXPECT_TRUE(!s || s->GetSoundId() != ids[i]) << "channel " << channel << " still holds its sound";
            else
                EXPECT_TRUE(s && s->GetSoundId() == ids[i]) << "channel " << channel << " lost its sound";
        }
    }
}

TEST(ChannelAllocation, MoveFarthestMovesTheFartherInstanceAndPlaysNothingNew)
{
    SoundTestWorld w("channel_move");
    ASSERT_EQ(Place(w, {"s0", 0x13, 8.0f}), 0);
    const int32_t id = w.manager.GetChannelObject(0)->GetSoundId();
    // 275 = 0x113: priority 3, one instance, move the farthest.
    EXPECT_EQ(w.manager.PlayFileSound3D("data/sfx/s0.wav", 275, Vector3(0.0f, 0.0f, 3.0f * 128.0f), 1), -1);
    const CSoundChannel* moved = w.manager.GetChannelObject(0);
    ASSERT_NE(moved, nullptr);
    // The -1 above means only that no new sound was started: the same id, now at distance 3
    // instead of 8, shows that the playing one was moved and not replaced.
    EXPECT_EQ(moved->GetSoundId(), id);
    EXPECT_FLOAT_EQ(moved->GetDistance(), 3.0f);
    EXPECT_EQ(w.manager.GetChannelObject(1), nullptr);
    EXPECT_EQ(w.Log().back(), "Set3D ch=0 0.000 0.000 3.000");
    // A closer instance is not moved to a farther place.
    EXPECT_EQ(w.manager.PlayFileSound3D("data/sfx/s0.wav", 275, Vector3(9.0f * 128.0f, 0.0f, 0.0f), 1), -1);
    EXPECT_FLOAT_EQ(w.manager.GetChannelObject(0)->GetDistance(), 3.0f);
}

TEST(ChannelAllocation, PositionalSoundsUseTheHardwareChannelsWhenThereAreEnough)
{
    SoundTestWorld w("channel_hardware", 8);
    EXPECT_EQ(w.manager.GetHardwareChannels(), 8);
    EXPECT_EQ(w.manager.GetChannelCount(), 40);
    // Software channels are 0 to 31 and hardware channels 32 to 39. The positional sound takes the
    // first hardware channel, the 2D sound below the first software one.
    EXPECT_EQ(Place(w, {"s0", 1, 1.0f}), 32);
    EXPECT_EQ(Place(w, {"s1", 1, -1.0f}), 0);
    std::string usage;
    w.manager.GetChannelUsageText(usage, false);
    // Software + hardware channels in use, then the number there are of each.
    EXPECT_EQ(usage, "Channels used 1+1/32+8");
}

TEST(ChannelAllocation, TooFewHardwareChannelsFallBackToSoftware)
{
    // The capture has to stand before the world, because the switch to software is already done
    // once the world is built.
    LogCapture log;
    SoundTestWorld w("channel_few_hardware", 2);
    EXPECT_EQ(w.manager.GetHardwareChannels(), 0);
    EXPECT_EQ(Place(w, {"s0", 1, 1.0f}), 0);
    EXPECT_TRUE(log.Contains("sorry, zu wenig hardwarechannels, wir schalten auf Software um"));
}
