// The lobby's slots become the level's active players.
#include "LevelTestSupport.h"

#include "game/Player.h"
#include "support/GameEngineProbe.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Derives the nation from the net id: the host with -1 gets nation 0, net id 0 gets nation 1. The
// nation expected of player 2 below rests on this.
SLobbyRecord Slot(int32_t netId, int32_t kind, int32_t team, const std::u16string& name, int32_t color = 0)
{
    SLobbyRecord r;
    r.m_NetId = netId;
    r.m_Kind = kind;
    r.m_Team = team;
    r.m_Name = name;
    r.m_Color = color;
    r.m_Nation = netId + 1;
    r.m_Handicap = 1;
    return r;
}

class SetupPlayers : public ::testing::Test {
protected:
    void ActivatePlayers(std::initializer_list<int32_t> indices)
    {
        for (int32_t i : indices)
            m_Engine.GetPlayer(i)->SetActive(true);
        // Under game type 0 the lobby's records are handed out. The campaign engine further down
        // sets no game type, and there SetupPlayers(false) leaves the level's players alone.
        m_Engine.SetGameType(0);
    }
    CGameEngine m_Engine;
};

// Records go to active players by rising index, skipping the inactive ones: host to 1, computer to
// 2, the empty slot to 4. Players 5 and 7 find no record left and end up not playing, although the
// level had them active.
TEST_F(SetupPlayers, LobbySlotsFillTheActivePlayersInOrder)
{
    ActivatePlayers({1, 2, 4, 5, 7});
    m_Engine.SetLobbyRecords({Slot(-1, LOBBY_KIND_HUMAN, 1, u"Host"), Slot(0, LOBBY_KIND_COMPUTER_FIRST, 2, u"KI"),
                              Slot(1, LOBBY_KIND_EMPTY, 3, u"leer")});
    m_Engine.SetupPlayers(false);
    struct Row {
        int32_t index;
        int32_t type;
        int32_t status;
        int32_t netSlot;
        std::u16string name;
    };
    const Row rows[] = {
        {0, PLAYER_TYPE_NONE, GAMEEND_NOT_PLAYING, -1, u"Jon Doe"},
        {1, PLAYER_TYPE_HUMAN, GAMEEND_PLAYING, -1, u"Host"},
        {2, PLAYER_TYPE_COMPUTER, GAMEEND_PLAYING, 0, u"KI"},
        {4, PLAYER_TYPE_NONE, GAMEEND_NOT_PLAYING, 1, u"leer"},
        {5, PLAYER_TYPE_NONE, GAMEEND_NOT_PLAYING, -1, u"Jon Doe"},
        {7, PLAYER_TYPE_NONE, GAMEEND_NOT_PLAYING, -1, u"Jon Doe"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.index);
        const CPlayer* p = m_Engine.GetPlayer(r.index);
        EXPECT_EQ(p->GetType(), r.type);
        EXPECT_EQ(p->GetGameEndStatus(), r.status);
        EXPECT_EQ(p->GetName(), r.name);
        // The net slot is compared only for players who received a record; the -1 in the rows of
        // the others is not checked.
        if (r.name != u"Jon Doe") {
            EXPECT_EQ(p->GetNetSlot(), r.netSlot);
        }
    }
    EXPECT_EQ(m_Engine.GetPlayerIndexByNetId(0), 2);
    // A net id that no player holds gives -1, so callers have to test the result before using it
    // as an index.
    EXPECT_EQ(m_Engine.GetPlayerIndexByNetId(5), -1);
    EXPECT_EQ(m_Engine.GetPlayer(2)->GetTeam(), 2);
    EXPECT_EQ(m_Engine.GetPlayer(2)->GetNationID(), 1);
}

// Three records meet two active players. The first two are assigned in order, the third is left
// out and the mismatch is logged.
TEST_F(SetupPlayers, ALobbyLargerThanTheLevelEndsTheAssignment)
{
    ActivatePlayers({3, 6});
    m_Engine.SetLobbyRecords({Slot(-1, LOBBY_KIND_HUMAN, 0, u"A"), Slot(0, LOBBY_KIND_HUMAN, 0, u"B"),
                              Slot(1, LOBBY_KIND_HUMAN, 0, u"C")});
    LogCapture log;
    m_Engine.SetupPlayers(false);
    EXPECT_TRUE(log.Contains("count stimmt nicht")) << log.All();
    // Nobody's record is handed out twice.
    EXPECT_EQ(m_Engine.GetPlayer(3)->GetName(), u"A");
    EXPECT_EQ(m_Engine.GetPlayer(6)->GetName(), u"B");
}

TEST_F(SetupPlayers, ComputerNamesFromTheTextTableAndSinglePlayerLevelsKeepTheirPlayers)
{
    RecordingLevelServices services;
    TextTable table;
    table.texts[15195] = u"Computer";
    table.texts[15152] = u"Gr\u00fcn";
    m_Engine.SetLevelServices(&services);
    m_Engine.SetFrontEnd(&table);
    ActivatePlayers({0, 1});
    m_Engine.SetLobbyRecords({Slot(-1, LOBBY_KIND_HUMAN, 0, u"Mensch"),
                              Slot(0, LOBBY_KIND_COMPUTER_LAST, 1, u"alt", 2)});
    m_Engine.SetupPlayers(false);
    EXPECT_EQ(m_Engine.GetPlayer(1)->GetName(), u"Computer (Gr\u00fcn)");
    // The new name is also written back into the lobby record, so the lobby and the player agree.
    EXPECT_EQ(GameEngineProbe(m_Engine).m_LobbyRecords[1].m_Name, u"Computer (Gr\u00fcn)");
    // One account is set up for each of the two lobby players.
    EXPECT_EQ(services.accounts.size(), 2u);

    CGameEngine campaign;
    campaign.GetPlayer(0)->SetActive(true);
    campaign.GetPlayer(0)->SetType(PLAYER_TYPE_HUMAN);
    // The record says computer while the level says human, so the type afterwards shows which of
    // the two was used. Passing true makes the lobby win even without a game type.
    campaign.SetLobbyRecords({Slot(-1, LOBBY_KIND_COMPUTER_FIRST, 0, u"x")});
    campaign.SetupPlayers(false);
    EXPECT_EQ(campaign.GetPlayer(0)->GetType(), PLAYER_TYPE_HUMAN);
    campaign.SetupPlayers(true);
    EXPECT_EQ(campaign.GetPlayer(0)->GetType(), PLAYER_TYPE_COMPUTER);
}

} // namespace

namespace {

// Friendship is set from one player towards another, so each direction is checked by itself. Only
// active players choose, but whom they choose may be inactive.
TEST_F(SetupPlayers, TeamMatesBecomeFriendsWithSharedView)
{
    ActivatePlayers({0, 1, 2});
    // Players 3..7 keep team 0 from their defaults; only active players choose their mates.
    m_Engine.SetLobbyRecords({Slot(-1, LOBBY_KIND_HUMAN, 1, u"Host"), Slot(0, LOBBY_KIND_COMPUTER_FIRST, 1, u"KI"),
                              Slot(1, LOBBY_KIND_COMPUTER_FIRST, 2, u"Gegner")});
    // Gives the unused players a team of their own, apart from teams 1 and 2 of the lobby. Player
    // 6 is then moved to team 2 as an inactive mate of player 2.
    for (int32_t i = 3; i < MAX_PLAYERS; ++i)
        m_Engine.GetPlayer(i)->SetTeam(5);
    m_Engine.GetPlayer(6)->SetTeam(2);
    m_Engine.SetupPlayers(false);
    const CHandleManager& hm = *m_Engine.GetHandleManager();
    struct Pair {
        int32_t a, b;
        // One flag stands for three answers: mates are friends, share their view and are not
        // enemies; for other pairs all three are reversed.
        bool mates;
    };
    // Players 3 and 4 share team 5 and still stay enemies, because neither is active and so
    // neither chooses the other.
    const Pair pairs[] = {
        {0, 1, true}, {1, 0, true}, {0, 2, false}, {2, 0, false},
        {2, 6, true},  // an inactive mate of an active player
        {6, 2, false}, // an inactive player chooses no one
        {3, 4, false},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::to_string(p.a) + " and " + std::to_string(p.b));
        EXPECT_EQ(hm.GetFog().IsFriend(p.a, p.b), p.mates);
        EXPECT_EQ(hm.GetFog().IsEnemy(p.a, p.b), !p.mates);
        EXPECT_EQ(hm.GetFog().HasSharedView(p.a, p.b), p.mates);
    }
}

} // namespace
