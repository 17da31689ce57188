// A replay is the game that was played: each player's command is checked again against the
// player who sent it, so what was refused live is refused on replay too.
#include "CommandTestWorld.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace {
constexpr int32_t kSenderMe = 0;
constexpr int32_t kSenderOther = 1;

struct SenderGame {
    SenderGame()
    {
        own = w.world.Create(GUID_SOLDIER, kSenderMe, 3, 4);
        for (int i = 0; i < 3; ++i)
            foreign.push_back(w.world.Create(GUID_SOLDIER, kSenderOther, 6 + i, 4));
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            w.hm().DoGameTick(100);
    }
    CommandWorld w;
    CHandle* own = nullptr;
    std::vector<CHandle*> foreign;
};

int32_t Hid(const CHandle* h)
{
    return static_cast<int32_t>(h->GetHID());
}
} // namespace

TEST(RecordSender, AReplayRefusesWhatWasRefusedLive)
{
    ScratchFolder folder("record_sender");
    std::string live;
    {
        SenderGame game;
        ASSERT_TRUE(game.w.hm().Recording().StartRecording(folder.File("s.rec"), 1, CommandRecordHeader{}));
        // Player 0 gives itself nothing from player 1's stock and orders player 1's units.
        game.w.Run(kSenderMe, {PCMD_ADD_RESOURCE, kSenderOther, RESOURCE_GOLD, 500});
        game.Steps(1);
        for (CHandle* h : game.foreign)
            game.w.Run(kSenderMe, {PCMD_PLAY_ANIMATION, Hid(h), 3, 2});
        game.w.Run(kSenderMe, {PCMD_PLAY_ANIMATION, Hid(game.own), 3, 2});
        // The game's own command runs for anyone.
        game.w.Run(COMMAND_SENDER_GAME, {PCMD_ADD_RESOURCE, kSenderOther, RESOURCE_WOOD, 70});
        game.Steps(3);
        game.w.hm().GetRecorder().StopRecording();
        EXPECT_EQ(game.w.player(kSenderOther).GetResource(RESOURCE_GOLD), 0);
        EXPECT_EQ(game.w.player(kSenderOther).GetResource(RESOURCE_WOOD), 70);
        EXPECT_TRUE(game.own->GetStatus() & STATUS_DONTCHANGEANIM);
        for (CHandle* h : game.foreign)
            EXPECT_FALSE(h->GetStatus() & STATUS_DONTCHANGEANIM);
        live = game.w.StateText();
    }
    SenderGame replay;
    ASSERT_TRUE(replay.w.hm().Recording().StartPlayback(folder.File("s.rec"),
                                            CommandRecordHeader::FirstCommandOffset(folder.File("s.rec"))));
    replay.Steps(4);
    EXPECT_EQ(replay.w.player(kSenderOther).GetResource(RESOURCE_GOLD), 0);
    EXPECT_EQ(replay.w.player(kSenderOther).GetResource(RESOURCE_WOOD), 70);
    EXPECT_TRUE(replay.own->GetStatus() & STATUS_DONTCHANGEANIM);
    for (CHandle* h : replay.foreign)
        EXPECT_FALSE(h->GetStatus() & STATUS_DONTCHANGEANIM);
    EXPECT_EQ(replay.w.StateText(), live);
}
