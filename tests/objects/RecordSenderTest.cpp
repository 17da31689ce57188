// A replay is the game that was played: each player's command is checked again against the
// player who sent it, so what was refused live is refused on replay too.
#include "CommandTestWorld.h"
#include "core/File.h"
#include "game/GameEngine.h"
#include "objects/CommandRecordHeader.h"
#include "objects/CommandRecorder.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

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

// Orders for another player's units that the developer's switch let through live are carried
// out on replay, from the point the switch was recorded on until it went off again; the switch
// of the replaying machine does not count, and a network game refuses them still.
TEST(RecordSender, AReplayOrdersForeignUnitsWhereTheRecordedSwitchAllowedIt)
{
    ScratchFolder folder("record_control_other");
    const std::string file = folder.File("c.rec");
    std::string live;
    {
        SenderGame game;
        CGameEngine& engine = *game.w.hm().GetGameEngine();
        // Switched on before the recording starts: the record begins with it.
        engine.SetControlOtherUnits(true);
        ASSERT_TRUE(game.w.hm().Recording().StartRecording(file, 1, CommandRecordHeader{}));
        game.w.Run(kSenderMe, {PCMD_PLAY_ANIMATION, Hid(game.foreign[0]), 3, 2});
        game.Steps(1);
        engine.SetControlOtherUnits(false);
        game.w.Run(kSenderMe, {PCMD_PLAY_ANIMATION, Hid(game.foreign[1]), 3, 2});
        game.Steps(1);
        engine.SetControlOtherUnits(true);
        game.w.Run(kSenderMe, {PCMD_PLAY_ANIMATION, Hid(game.foreign[2]), 3, 2});
        game.Steps(2);
        game.w.hm().GetRecorder().StopRecording();
        const bool ordered[] = {true, false, true};
        for (size_t i = 0; i < game.foreign.size(); ++i)
            EXPECT_EQ((game.foreign[i]->GetStatus() & STATUS_DONTCHANGEANIM) != 0, ordered[i]) << i;
        live = game.w.StateText();
    }
    const struct {
        const char* name;
        bool replayingSwitch;
        bool network;
        bool ordered[3];
    } cases[] = {
        {"as recorded", false, false, {true, false, true}},
        {"the replaying machine's switch is on", true, false, {true, false, true}},
        {"a network game", false, true, {false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SenderGame replay;
        replay.w.hm().GetGameEngine()->SetControlOtherUnits(c.replayingSwitch);
        replay.w.hm().GetEconomy().Settings().m_IsNetworkGame = c.network;
        ASSERT_TRUE(replay.w.hm().Recording().StartPlayback(file, CommandRecordHeader::FirstCommandOffset(file)));
        replay.Steps(4);
        for (size_t i = 0; i < replay.foreign.size(); ++i)
            EXPECT_EQ((replay.foreign[i]->GetStatus() & STATUS_DONTCHANGEANIM) != 0, c.ordered[i]) << i;
        if (!c.network) {
            EXPECT_EQ(replay.w.StateText(), live);
        }
        EXPECT_FALSE(replay.w.hm().GetRecorder().ReplayControlsOtherUnits()) << "the playback has ended";
    }
}

// A record written before the switch was recorded replays as it always did: foreign orders are
// refused; a switch entry with the wrong count makes the record damaged.
TEST(RecordSender, ARecordWithoutTheSwitchRefusesForeignOrdersAndABadSwitchEntryIsRefused)
{
    ScratchFolder folder("record_control_old");
    const std::string file = folder.File("o.rec");
    {
        SenderGame game;
        game.w.hm().GetGameEngine()->SetControlOtherUnits(true);
        ASSERT_TRUE(game.w.hm().Recording().StartRecording(file, 1, CommandRecordHeader{}));
        game.w.Run(kSenderMe, {PCMD_PLAY_ANIMATION, Hid(game.foreign[0]), 3, 2});
        game.Steps(2);
        game.w.hm().GetRecorder().StopRecording();
        ASSERT_TRUE(game.foreign[0]->GetStatus() & STATUS_DONTCHANGEANIM);
    }
    // The older form: the same record without its switch entry {stamp, 0x5000FFFE, 1, on}.
    std::string bytes = folder.Read("o.rec");
    const int32_t mark = 0x5000FFFE;
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(&mark), sizeof mark));
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(at, 4u);
    bytes.erase(at - 4, 16);
    ASSERT_TRUE(folder.Write("old.rec", bytes));
    const std::string old = folder.File("old.rec");
    SenderGame replay;
    ASSERT_TRUE(replay.w.hm().Recording().StartPlayback(old, CommandRecordHeader::FirstCommandOffset(old)));
    replay.Steps(3);
    EXPECT_FALSE(replay.foreign[0]->GetStatus() & STATUS_DONTCHANGEANIM);

    const std::string bad = folder.File("b.rec");
    {
        CFile out;
        ASSERT_TRUE(out.Open(bad, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        ASSERT_TRUE(CommandRecordHeader{}.Write(out));
        const int32_t words[] = {0, 0x5000FFFE, 2, 1, 1};
        ASSERT_TRUE(out.Write(words, sizeof words));
    }
    SenderGame damaged;
    EXPECT_FALSE(damaged.w.hm().Recording().StartPlayback(bad, CommandRecordHeader::FirstCommandOffset(bad)));
}
