// Riding, reconnoitring, animations, model states, the replay's camera and checksum markers,
// elite units of the tournament and walking on walls.
#include "objects/CommandTestWorld.h"

#include "game/GameServices.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/ManagerRecords.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/Tournament.h"
#include "support/ArchiveText.h"
#include "support/NullObjectEffects.h"
#include "support/LogCapture.h"
#include "support/RecordingNetwork.h"
#include "support/ScratchFolder.h"
#include "support/TestCamera.h"
#include "world/TerrainGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
// kLocal and kRemote serve as player index, as object list for Create and as sender for Run. That
// shared numbering lets a test set a command's sender against an object's owner.
constexpr int32_t kLocal = 0;
constexpr int32_t kRemote = 1;
constexpr int32_t kHorseCode = 0x2016;
// Applying this upgrade for a player makes his tournament offer: the tests call ApplyUpgrade with
// it first and only then read the result or buy from a slot.
constexpr GUID kTournament = 9305;
// The elite types made from this one lie ten apart: 8010, 8020 and 8030. The tests that create
// them add them to the type catalog first.
constexpr GUID kFirstElite = 8010;

// Command blocks are lists of int32_t, so a handle goes into one as its id, cast to that type.
int32_t H(const CHandle* h) { return static_cast<int32_t>(h->GetHID()); }

// A horse: an object whose hunting behaviour carries the horse match bit.
CHandle* MakeHorse(CommandWorld& w, int32_t list, int32_t x, int32_t z)
{
    CHandle* horse = w.world.Create(GUID_SOLDIER, list, x, z);
    w.world.Record(horse, PROPERTY_HUNTING);
    horse->SetMatchBits(kHorseCode);
    return horse;
}

// Notes the effects placed in the world; in place while it lives.
class PlacedEffects : public CNullObjectEffects {
public:
    // Name and position are stored in a list of their own, so a test can look at them after the
    // command has run.
    void StartEffectAt(const std::string& file, const Vector3& world) override { placed.emplace_back(file, world); }
    std::vector<std::pair<std::string, Vector3>> placed;
};

using FakeCamera = TestCamera;
} // namespace

// The riders are taken in the order of the block, and each one who may mount gets the next free
// horse: rider1 the given one at 10,10, rider2 the neutral one two cells away at 12,10. Nothing is
// left for rider3, because the other horses are taken, another player's or ten cells off.
TEST(MiscCommands, MountPairsRidersWithFreeHorsesNearTheGivenOne)
{
    CommandWorld w;
    CHandle* rider1 = w.world.Create(GUID_SOLDIER, kLocal, 3, 3);
    CHandle* mounted = w.world.Create(GUID_SOLDIER, kLocal, 3, 4);
    CHandle* rider2 = w.world.Create(GUID_SOLDIER, kLocal, 3, 5);
    CHandle* rider3 = w.world.Create(GUID_SOLDIER, kLocal, 3, 6);
    CHandle* walker = w.world.Create(GUID_SOLDIER, kLocal, 3, 7);
    // The walker is left out on purpose: without the riding behaviour he must be skipped, and
    // being first in the block he must not use up the given horse.
    for (CHandle* r : {rider1, mounted, rider2, rider3})
        w.world.Record(r, PROPERTY_RIDING);
    mounted->SetStatus(STATUS_ISMOUNTED, true);
    CHandle* given = MakeHorse(w, kLocal, 10, 10);
    CHandle* taken = MakeHorse(w, kLocal, 11, 10);
    // The carrying status marks this horse as occupied. It stands nearer to the given horse than
    // the neutral one does, so rider2 would get it if the status were ignored.
    taken->SetStatus(STATUS_CARRIING, true);
    MakeHorse(w, kRemote, 10, 11);                  // another player's horse
    CHandle* near = MakeHorse(w, HANDLE_LIST_NEUTRAL, 12, 10);
    MakeHorse(w, HANDLE_LIST_NEUTRAL, 20, 10);     // too far
    // The block holds the horse, the number of riders and then the riders. The count of 5 includes
    // those who turn out unable to mount.
    w.Run(kLocal, {PCMD_MOUNT, H(given), 5, H(walker), H(rider1), H(mounted), H(rider2), H(rider3)});
    EXPECT_TRUE(Queued(*walker).empty()) << "cannot ride";
    // A queued message reads as its id in hex followed by its parameters, here the handle of the
    // horse to mount.
    EXPECT_EQ(Queued(*rider1), std::vector<std::string>{"msg 10d " + std::to_string(H(given))});
    EXPECT_TRUE(Queued(*mounted).empty()) << "already mounted";
    EXPECT_EQ(Queued(*rider2), std::vector<std::string>{"msg 10d " + std::to_string(H(near))});
    EXPECT_TRUE(Queued(*rider3).empty()) << "no free horse left in reach";
    // Two riders got an order, yet the sound is played once for the whole command.
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 1u);
}

TEST(MiscCommands, ReconnoitreGivesTheScoutsPlayerAViewForItsExtraEnergy)
{
    constexpr GUID kSpecial = 7701;
    struct Case {
        const char* name;
        int32_t sender;
        int32_t owner;
        int32_t energy;
        bool viewed;
        int32_t energyAfter;
    };
    // Value 15 is the extra energy, and the special's own value 15 is its price of 20. From 30
    // there remain 10, while 19 is one short and stays untouched. A view for another player is
    // refused to a player but granted to the game as sender.
    const Case cases[] = {
        {"own view", kLocal, kLocal, 30, true, 10},
        {"view for another player", kLocal, kRemote, 30, false, 30},
        {"too little extra energy", kLocal, kLocal, 19, false, 19},
        {"the game may give any player the view", COMMAND_SENDER_GAME, kRemote, 30, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // Ground rising one cell's height per cell along x: the light stands on it at cell 20.
        CTerrainGround& ground = *w.world.engine.GetGround();
        ASSERT_TRUE(ground.SetDimensions(kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestMapSize, 1));
        // Both loops run up to and including the map size, because a grid has one more row and
        // column of vertices than it has cells.
        for (int z = 0; z <= kTestMapSize; ++z)
            for (int x = 0; x <= kTestMapSize; ++x)
                ground.GetVertex(x, z)->m_Position.y = static_cast<float>(x * kTestTile);
        // The recorder must exist before the command runs, since it only notes effects while it
        // lives. Declared after the world, it is also destroyed before it.
        PlacedEffects effects;
        w.world.SetDefaults(kSpecial, {{15, 20}});
        w.world.SetDefaults(GUID_SOLDIER, {{15, 100}});
        CHandle* scout = w.world.Create(GUID_SOLDIER, kLocal);
        // This replaces the 100 that the soldier's type gives him with the energy of the row.
        scout->GetValues().SetCurrent(15, c.energy);
        // After the scout come the cell 20,21, the player who gets the view, its size 6, and at
        // the end the special whose value 15 is the price.
        w.Run(c.sender, {PCMD_RECONNOITRE, H(scout), 20, 21, c.owner, 6, 1, kSpecial});
        ASSERT_EQ(effects.placed.size(), c.viewed ? 1u : 0u);
        if (c.viewed) {
            // The umlaut is the single byte E4, not a UTF-8 sequence. The escape ends by itself
            // before the r, which is no hex digit.
            EXPECT_EQ(effects.placed[0].first, "data/effects/aufkl\xE4ren.pef");
            EXPECT_NEAR(effects.placed[0].second.x, 20.0f * kTestTile, 0.5f);
            // The height equals the x position, because the ramp rises by one cell size per cell:
            // at cell 20 both are 20 times kTestTile. On flat ground a missing height would go
            // unnoticed.
            EXPECT_NEAR(effects.placed[0].second.y, 20.0f * kTestTile, 0.5f);
            EXPECT_NEAR(effects.placed[0].second.z, 21.0f * kTestTile, 0.5f);
        }
        const auto& views = w.hm().GetFog().GetTempViews();
        ASSERT_EQ(views.size(), c.viewed ? 1u : 0u);
        if (c.viewed) {
            EXPECT_EQ(views[0].x, 20);
            EXPECT_EQ(views[0].zOrHid, 21);
            EXPECT_EQ(views[0].size, 6);
            EXPECT_EQ(views[0].player, c.owner);
        }
        // A refused command must cost nothing, so this is checked for the refused rows as well as
        // the granted ones.
        EXPECT_EQ(scout->GetValues().GetCurrent(15), c.energyAfter);
    }
}

// Starting an animation empties the object's queue and sets the status that keeps the animation
// from being changed, and stopping it clears that status. Each object gets one queued message
// beforehand, so that the emptied queue of the own soldier and the untouched one of the other
// player's can be told apart.
TEST(MiscCommands, AnimationsHoldTheObjectAndLeaveOthersAlone)
{
    CommandWorld w;
    CHandle* own = w.world.Create(GUID_SOLDIER, kLocal);
    CHandle* foreign = w.world.Create(GUID_SOLDIER, kRemote);
    for (CHandle* h : {own, foreign})
        h->AddToMsgQueue(CMessageBlock(PCMD_MSGQUEUE, {PCMD_STOP, 1, 0}));
    w.Run(kLocal, {PCMD_PLAY_ANIMATION, H(own), 3, 2});
    w.Run(kLocal, {PCMD_PLAY_ANIMATION, H(foreign), 3, 2});
    EXPECT_TRUE(own->GetStatus() & STATUS_DONTCHANGEANIM);
    EXPECT_TRUE(own->GetMsgQueue().empty());
    EXPECT_FALSE(foreign->GetStatus() & STATUS_DONTCHANGEANIM);
    EXPECT_EQ(foreign->GetMsgQueue().size(), 1u);
    w.Run(kLocal, {PCMD_STOP_ANIMATION, H(own)});
    EXPECT_FALSE(own->GetStatus() & STATUS_DONTCHANGEANIM);
}

// Model state A moves one from the first count to the second, and B moves it back. The first count
// goes 2, 1, 0 and then 1 again; the second goes 0, 1, 1 and then 0, because a repeated A still
// lowers the first count but does not raise the second again.
TEST(MiscCommands, ModelStatesMoveTheCounts)
{
    constexpr GUID kCountA = 9301, kCountB = 9291;
    CommandWorld w;
    CHandle* own = w.world.Create(GUID_HOUSE, kLocal);
    w.hm().Guids().AddGuidCount(kLocal, kCountA, 2);
    // The handle is the second parameter of the model state commands; the first is 0 throughout
    // this test.
    w.Run(kLocal, {PCMD_SET_MODEL_STATE_A, 0, H(own)});
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kLocal, kCountA), 1);
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kLocal, kCountB), 1);
    w.Run(kLocal, {PCMD_SET_MODEL_STATE_A, 0, H(own)});
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kLocal, kCountA), 0);
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kLocal, kCountB), 1) << "counted once only";
    w.Run(kLocal, {PCMD_SET_MODEL_STATE_B, 0, H(own)});
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kLocal, kCountA), 1);
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kLocal, kCountB), 0);
    // Another player's object changes nothing.
    CHandle* foreign = w.world.Create(GUID_HOUSE, kRemote);
    w.Run(kLocal, {PCMD_SET_MODEL_STATE_A, 0, H(foreign)});
    EXPECT_EQ(w.hm().GetGuidGroups().GetGuidCount(kRemote, kCountB), 0);
}

TEST(MiscCommands, CameraFromTheReplayOrTheLocalPlayerOnly)
{
    struct Case {
        const char* name;
        int32_t sender;
        float firstWord;
        bool moved;
    };
    // The last two rows come from the game, a sender whose commands are accepted, so it is the
    // value itself that must stop them: a coordinate that is NaN or infinite must not reach the
    // camera.
    const Case cases[] = {
        {"replay", COMMAND_SENDER_GAME, 1.0f, true},
        {"local player", kLocal, 1.0f, true},
        {"another player", kRemote, 1.0f, false},
        {"not a number", COMMAND_SENDER_GAME, std::nanf(""), false},
        {"infinite", COMMAND_SENDER_GAME, INFINITY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        auto camera = std::make_unique<FakeCamera>();
        // The plain pointer is taken before the move, because afterwards the unique_ptr here is
        // empty and the engine owns the camera. It stays usable as long as the engine keeps that
        // camera.
        FakeCamera* cam = camera.get();
        w.world.engine.SetCamera(std::move(camera));
        // The six words are the bit patterns of floats, first the point looked at and then the
        // eye, each as x, y and z.
        w.Run(c.sender, {PCMD_CAMERA, FloatBits(c.firstWord), FloatBits(2), FloatBits(3), FloatBits(4), FloatBits(5),
                         FloatBits(6)});
        EXPECT_EQ(cam->at.x == 1.0f && cam->at.z == 3.0f && cam->eye.x == 4.0f && cam->eye.z == 6.0f, c.moved);
    }
}

// Choosing the local player again looks at its start (without a start area: its first object);
// choosing another makes that one local and leaves the view where it is.
TEST(MiscCommands, TheLocalPlayerChosenAgainLooksAtItsStart)
{
    CommandWorld w;
    CHandle* soldier = w.world.Create(GUID_SOLDIER, kLocal, 12, 9);
    CHandle* other = w.world.Create(GUID_SOLDIER, kRemote, 30, 30);
    ASSERT_TRUE(soldier && other);
    auto camera = std::make_unique<FakeCamera>();
    FakeCamera* cam = camera.get();
    w.world.engine.SetCamera(std::move(camera));
    // Player 0 is made the local one first, so that the command below chooses him again instead of
    // changing the player.
    w.world.engine.SetAktPlayer(kLocal);
    w.Run(COMMAND_SENDER_GAME, {PCMD_SET_AKT_PLAYER, kLocal});
    EXPECT_FLOAT_EQ(cam->at.x, soldier->GetPosition().x);
    EXPECT_FLOAT_EQ(cam->at.z, soldier->GetPosition().z);
    // This is a copy, not a reference, so it keeps the old point even if the next command were to
    // move the camera.
    const Vector3 before = cam->at;
    w.Run(COMMAND_SENDER_GAME, {PCMD_SET_AKT_PLAYER, kRemote});
    EXPECT_EQ(w.world.engine.GetAktPlayerIndex(), kRemote);
    EXPECT_EQ(cam->at, before);
}

// The console of a game without a network posts as the player it looks through; once that is
// not the host, the host must still be reachable again. Another player's other game-wide
// commands stay refused.
TEST(MiscCommands, AnotherLocalPlayerCanSwitchBackToTheHost)
{
    CommandWorld w;
    w.world.engine.SetAktPlayer(kLocal);
    w.Run(kLocal, {PCMD_SET_AKT_PLAYER, kRemote});
    ASSERT_EQ(w.world.engine.GetAktPlayerIndex(), kRemote);
    // The sender is now the player who is not the host. Only the switch back is open to him; the
    // change of game speed below, sent in the same way, must be ignored.
    w.Run(kRemote, {PCMD_SET_AKT_PLAYER, kLocal});
    EXPECT_EQ(w.world.engine.GetAktPlayerIndex(), kLocal);
    const int32_t speed = w.world.engine.GetGameSpeed();
    // One more than the present speed is asked for, so that a command wrongly accepted would show
    // as a changed value.
    w.Run(kRemote, {PCMD_SET_GAME_SPEED, speed + 1});
    EXPECT_EQ(w.world.engine.GetGameSpeed(), speed);
}

TEST(MiscCommands, ChecksumMarkerPausesAReplayThatDiffers)
{
    ScratchFolder folder("special_commands_checksum");
    // A record whose only command lies far ahead keeps the playback running.
    std::string bytes;
    // The record is three 32-bit words, written byte by byte with the lowest byte first, so its
    // layout does not depend on the machine. The word 0x00FFFFFF becomes FF FF FF 00.
    for (uint32_t word : {0x00FFFFFFu, static_cast<uint32_t>(PCMD_STOP), 0u})
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((word >> (8 * b)) & 0xFF);
    ASSERT_TRUE(folder.Write("far.rec", bytes));
    struct Case {
        const char* name;
        bool playing;
        int32_t checksum;
        bool paused;
    };
    const Case cases[] = {
        {"no replay", false, 5, false},
        {"replay, same checksum", true, 77, false},
        {"replay, other checksum", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        // 77 is the checksum the game holds as its own last one. The marker's parameter is
        // compared with it, and only during playback: without a replay the differing 5 pauses
        // nothing.
        w.hm().Tick().SetLastCheckSum(77);
        if (c.playing) {
            ASSERT_TRUE(w.hm().Recording().StartPlayback(folder.File("far.rec"), 0));
        }
        w.Run(COMMAND_SENDER_GAME, {PCMD_CHECKSUM, c.checksum});
        EXPECT_EQ(w.world.engine.IsPaused(), c.paused);
    }
}

TEST(MiscCommands, TournamentOfferPricesAndPurchase)
{
    CommandWorld w;
    // Each elite type gets 100 as value 34, the base of the prices. The three slots then cost 300,
    // 150 and 100, which is 3, 1.5 and 1 times that base.
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        w.world.SetDefaults(w.hm().GetTournament().GetEliteUnitGuid(i), {{34, 100}});
    w.hm().GetUpgrades().ApplyUpgrade(kLocal, kTournament, false);
    // The offer is copied here, so it still shows all three units as drawn when the stored result
    // changes with a purchase.
    const TournamentResult offer = *w.hm().GetTournament().GetResult(kLocal);
    EXPECT_EQ(offer.TimeCounter, 60000);
    GUID guid = 0;
    int32_t price = 0;
    const int32_t expectedPrices[] = {300, 150, 100};
    for (int32_t slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(w.hm().GetTournament().GetEliteUnit(slot, kLocal, guid, price));
        EXPECT_EQ(guid, offer.GUID[slot]);
        EXPECT_EQ(price, expectedPrices[slot]);
        // Each slot is compared with the ones before it, which covers every pair and shows that no
        // unit is offered twice.
        for (int32_t other = 0; other < slot; ++other)
            EXPECT_NE(offer.GUID[other], guid) << "drawn twice";
    }
    // The offer has slots 0 to 2; the first index beyond them is answered with false.
    EXPECT_FALSE(w.hm().GetTournament().GetEliteUnit(3, kLocal, guid, price));

    CHandle* barracks = w.world.Create(GUID_HOUSE, kLocal);
    w.world.Record(barracks, PROPERTY_BUILDING);
    CHandle* deaf = w.world.Create(GUID_HOUSE, kLocal, 8, 8); // no building behaviour: takes no order
    w.player(kLocal).AddResource(RESOURCE_GOLD, 400);
    LogCapture log;
    // The price must not be lost when nobody takes the order: the house without a building
    // behaviour makes no unit, and the gold is 400 afterwards as before.
    w.Run(kLocal, {PCMD_BUY_ELITE_UNIT, H(deaf), 1});
    EXPECT_EQ(w.player(kLocal).GetResource(RESOURCE_GOLD), 400) << "refunded";
    // Slot 1 costs 150, so 400 becomes 250. The order reaches the barracks as a message in the
    // journal, and the slot's GUID turns to 0, the mark of a unit no longer on offer.
    w.Run(kLocal, {PCMD_BUY_ELITE_UNIT, H(barracks), 1});
    EXPECT_EQ(w.player(kLocal).GetResource(RESOURCE_GOLD), 250);
    EXPECT_EQ(w.world.journal.back().id, 0x4703);
    EXPECT_EQ(w.hm().GetTournament().GetResult(kLocal)->GUID[1], 0) << "taken from the offer";
    // Slot 0 costs 300 and only 250 are left, so the purchase is refused with a line in the log
    // and the gold stays as it is.
    w.Run(kLocal, {PCMD_BUY_ELITE_UNIT, H(barracks), 0});
    EXPECT_EQ(w.player(kLocal).GetResource(RESOURCE_GOLD), 250) << "300 is more than there is";
    EXPECT_TRUE(log.Contains("not enough moneten"));

    // The offer ends after its time.
    w.hm().GetTournament().Tick(60000);
    // Slot 2 was never bought, so only the time that has run out can have emptied it: the offer
    // began with 60000 on its counter, and one tick of that length uses it up.
    EXPECT_FALSE(w.hm().GetTournament().GetEliteUnit(2, kLocal, guid, price));
}

TEST(MiscCommands, EliteUnitsAreLimitedAndTakenFromTheFreeOnes)
{
    CommandWorld w;
    CHandle* barracks = w.world.Create(GUID_HOUSE, kLocal);
    w.world.Record(barracks, PROPERTY_BUILDING);
    CHandle* foreign = w.world.Create(GUID_HOUSE, kRemote, 8, 8);
    w.world.Record(foreign, PROPERTY_BUILDING);
    // Eleven of the twelve are taken: the free one is the last of the table.
    for (int32_t i = 0; i + 1 < ELITE_UNIT_COUNT; ++i)
        w.hm().GetTournament().MarkTaken(w.hm().GetTournament().GetEliteUnitGuid(i));
    // A player cannot order through another player's barracks. The free unit must survive the
    // attempt, because the next command still needs it.
    w.Run(kLocal, {PCMD_TAKE_ELITE_UNIT, H(foreign)});
    EXPECT_TRUE(w.world.journal.empty());
    w.Run(kLocal, {PCMD_TAKE_ELITE_UNIT, H(barracks)});
    ASSERT_EQ(w.world.journal.size(), 1u);
    EXPECT_TRUE(w.hm().GetTournament().IsEliteUnitUsed(ELITE_UNIT_COUNT - 1));
    LogCapture log;
    // The last free unit is gone now, so the same order sends no second message and leaves only a
    // line in the log.
    w.Run(kLocal, {PCMD_TAKE_ELITE_UNIT, H(barracks)});
    EXPECT_EQ(w.world.journal.size(), 1u);
    EXPECT_TRUE(log.Contains("keine Eliteeinheiten"));

    // Three elite units are the most a player may own.
    CommandWorld full;
    // The elite types are appended to the text of the demo's property file, so that the catalog
    // knows them beside the ordinary types when the objects are created.
    std::string types = ReadDemoFile("data/gifcon/property.ini");
    for (int32_t i = 0; i < 3; ++i)
        types += "\nGUID " + std::to_string(kFirstElite + 10 * i) + "\nNAME Elite\nVALUEID 100 0 0 0\n";
    full.hm().GetTypeCatalog().ReadText(types);
    CHandle* b = full.world.Create(GUID_HOUSE, kLocal);
    full.world.Record(b, PROPERTY_BUILDING);
    for (int32_t i = 0; i < 3; ++i)
        full.world.Create(kFirstElite + 10 * i, kLocal, 10 + i, 10);
    // Creating the objects is enough to fill the player's elite slots. This is a precondition:
    // with fewer than three the command below would not meet the limit.
    ASSERT_EQ(full.hm().Players().GetEliteSlots(kLocal).size(), 3u);
    LogCapture limit;
    full.Run(kLocal, {PCMD_TAKE_ELITE_UNIT, H(b)});
    EXPECT_TRUE(full.world.journal.empty());
    // The log text differs from the one for a table with no free unit, so it shows which of the
    // two rules refused the order.
    EXPECT_TRUE(limit.Contains("EliteUnits besitzen"));
}

// A barracks that makes the elite unit it is asked for at once, as the building behaviour does.
class EliteBarracks : public CProperty {
public:
    // The world is kept by reference and must outlive the behaviour, which belongs to an object of
    // that same world.
    EliteBarracks(CHandle* owner, ObjectTestWorld& world) : CProperty(owner), m_World(world) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        if (msg.Id() != PMSG_BUILDING_CREATEUNITHP)
            return 0;
        // The message carries the list first and the type second, the reverse of what Create
        // expects. Each unit gets a cell of its own, at x 10, 11, 12 and so on. The answer is 1
        // only if the object was really made, and 0 for every other message.
        return m_World.Create(msg.Param(1), msg.Param(0), 10 + m_Made++, 12) ? 1 : 0;
    }

private:
    ObjectTestWorld& m_World;
    int32_t m_Made = 0;
};

TEST(MiscCommands, TheThirdEliteUnitBoughtHidesTheOffersButton)
{
    CommandWorld w;
    std::string types = ReadDemoFile("data/gifcon/property.ini");
    for (int32_t i = 0; i < ELITE_UNIT_COUNT; ++i)
        types += "\nGUID " + std::to_string(w.hm().GetTournament().GetEliteUnitGuid(i)) + "\nNAME Elite\nVALUEID 100 0 0 0\n";
    w.hm().GetTypeCatalog().ReadText(types);
    // The local player starts with one elite unit, so his second purchase brings him to three. The
    // other player starts with none and needs all three slots of his offer.
    w.world.Create(w.hm().GetTournament().GetEliteUnitGuid(0), kLocal, 10, 10);
    const auto barracksOf = [&w](int32_t list, int32_t cx) {
        CHandle* barracks = w.world.Create(GUID_HOUSE, list, cx, 3);
        // The handle takes over the behaviour through the unique_ptr. It is then enabled and the
        // pending requests are applied at once, so the barracks can already answer when the first
        // purchase reaches it.
        barracks->SetProperty(PROPERTY_BUILDING, std::make_unique<EliteBarracks>(barracks, w.world));
        barracks->GetProperty(PROPERTY_BUILDING)->StoreEnabled(false);
        barracks->GetProperty(PROPERTY_BUILDING)->SetEnabled(true);
        barracks->ApplyPropertyRequests();
        return barracks;
    };
    CHandle* own = barracksOf(kLocal, 3);
    CHandle* foreign = barracksOf(kRemote, 20);
    const std::string hide = "toolbar 60 1 0";
    for (int32_t p : {kLocal, kRemote})
        w.player(p).AddResource(RESOURCE_GOLD, 1000);

    // Another player's third elite unit leaves the local player's button alone. (A unit taken
    // leaves every offer, so each player draws his offer just before he buys.)
    w.hm().GetUpgrades().ApplyUpgrade(kRemote, kTournament, false);
    for (int32_t slot = 0; slot < 3; ++slot)
        w.Run(kRemote, {PCMD_BUY_ELITE_UNIT, H(foreign), slot});
    // The three units must really exist, or the missing toolbar call below would prove nothing.
    ASSERT_EQ(w.hm().Players().GetEliteSlots(kRemote).size(), 3u);
    EXPECT_EQ(w.feedback.CountPrefix(hide), 0u);
    w.hm().GetUpgrades().ApplyUpgrade(kLocal, kTournament, false);
    w.Run(kLocal, {PCMD_BUY_ELITE_UNIT, H(own), 0});
    ASSERT_EQ(w.hm().Players().GetEliteSlots(kLocal).size(), 2u);
    EXPECT_EQ(w.feedback.CountPrefix(hide), 0u) << "two elite units leave room for a third";
    w.Run(kLocal, {PCMD_BUY_ELITE_UNIT, H(own), 1});
    ASSERT_EQ(w.hm().Players().GetEliteSlots(kLocal).size(), 3u);
    EXPECT_EQ(w.feedback.CountPrefix(hide), 1u) << "the third elite unit hides the offer's button";
}

TEST(MiscCommands, EveryCountChangeRedrawsTheLocalPlayersToolbar)
{
    CommandWorld w;
    // Whichever player's count changes: the local player's buttons may count it (allies, groups).
    for (int32_t list : {kLocal, kRemote, 7}) {
        SCOPED_TRACE(list);
        w.feedback.calls.clear();
        w.hm().Guids().AddGuidCount(list, GUID_SOLDIER, 1);
        // The whole list is compared, so a count change must cause exactly this one refresh and no
        // other call. List 7 is neither of the two players of these tests and behaves the same.
        EXPECT_EQ(w.feedback.calls, std::vector<std::string>{"hud 2"});
    }
    // A deleted object leaves its player's count.
    CHandle* soldier = w.world.Create(GUID_SOLDIER, kRemote, 5, 5);
    w.feedback.calls.clear();
    w.hm().KillHandle(soldier->GetHID());
    // The cycle is run before the check so that the deletion is carried through. Both steps
    // together may cause one refresh only.
    w.world.TickCycle();
    EXPECT_EQ(w.feedback.CountPrefix("hud 2"), 1u);
}

// The mode's refresh (HUD flag 32) goes out for a selected object whose mode changes, only.
void ExpectModeRefreshOnlyWhenSelectedAndChanged(CommandWorld& w, CHandle* object,
                                                 const std::function<CMessageBlock(int32_t)>& setMode)
{
    struct Row {
        const char* what;
        bool selected;
        int32_t mode;
        size_t refreshes;
    };
    // The rows build on each other, because the object keeps its mode from row to row: 2, then 3,
    // then 3 again, then 0. The third row is the unchanged one only because the second set the
    // same mode, so they must not be reordered.
    const Row rows[] = {
        {"not selected, a new mode", false, 2, 0},
        {"selected, a new mode", true, 3, 1},
        {"selected, the same mode", true, 3, 0},
        {"selected, back to 0", true, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        object->SetSelected(row.selected);
        // The calls are cleared after the selection is set, so that whatever the selection itself
        // reports does not count as a refresh of the mode.
        w.feedback.calls.clear();
        object->SendMessage(setMode(row.mode));
        EXPECT_EQ(w.feedback.CountPrefix("hud 32"), row.refreshes);
    }
}

TEST(MiscCommands, AnAttackModeChangeRedrawsTheToolbarOfASelectedUnitOnly)
{
    CommandWorld w;
    CHandle* soldier = w.world.Create(GUID_SOLDIER, kLocal, 5, 5);
    ASSERT_NE(soldier->GetProperty(PROPERTY_ATTACK), nullptr);
    // The message is built by a function because units and buildings differ in id and layout. A
    // unit's mode is the second of four parameters, a building's the only one.
    ExpectModeRefreshOnlyWhenSelectedAndChanged(
        w, soldier, [](int32_t mode) { return CMessageBlock(PMSG_ATTACK_SETATTACKMODE, {1, mode, 2, 0}); });
}

TEST(MiscCommands, ABuildingsAttackModeChangeRedrawsTheToolbarOfASelectedBuildingOnly)
{
    CommandWorld w;
    CHandle* house = w.world.Create(GUID_HOUSE, kLocal, 10, 10);
    ASSERT_NE(house, nullptr);
    ExpectModeRefreshOnlyWhenSelectedAndChanged(
        w, house, [](int32_t mode) { return CMessageBlock(PMSG_BUILDING_SETATTACKMODE, {mode}); });
    // The last row of the helper set the mode to 0, and the building must give that value back.
    EXPECT_EQ(house->SendMessage(CMessageBlock(PMSG_BUILDING_GETATTACKMODE, {})), 0);
}

// Every change sends the whole list anew: first message 50 without parameters, then one message 49
// with the type for each filled slot. The second word of a block is the number of its parameters,
// as in 49, 1, type.
TEST(MiscCommands, HeadHunterSlotsAreReportedToTheGuiOnEveryChange)
{
    CommandWorld w;
    CHandle* first = w.world.Create(GUID_SOLDIER, HANDLE_LIST_NEUTRAL, 5, 5);
    CHandle* second = w.world.Create(GUID_WORKER, HANDLE_LIST_NEUTRAL, 6, 5);
    using Blocks = std::vector<std::vector<int32_t>>;
    w.hm().Guids().SetHeadHunter(2, first);
    EXPECT_EQ(w.feedback.gui, (Blocks{{50, 0}, {49, 1, GUID_SOLDIER}}));
    w.feedback.gui.clear();
    // Slot 0 is filled after slot 2 and is still reported before it, so the order follows the
    // slots and not the time of the change.
    w.hm().Guids().SetHeadHunter(0, second);
    EXPECT_EQ(w.feedback.gui, (Blocks{{50, 0}, {49, 1, GUID_WORKER}, {49, 1, GUID_SOLDIER}})) << "in slot order";
    w.feedback.gui.clear();
    w.hm().Guids().ClearHeadHunter(0);
    w.hm().Guids().ClearHeadHunter(2);
    // Clearing slot 0 reports the soldier left in slot 2, and clearing slot 2 then leaves the bare
    // 50 that stands for an empty list.
    EXPECT_EQ(w.feedback.gui, (Blocks{{50, 0}, {49, 1, GUID_SOLDIER}, {50, 0}}));
    w.feedback.gui.clear();
    w.hm().Guids().SetHeadHunter(3, first);
    EXPECT_TRUE(w.feedback.gui.empty()) << "no slot 3";
}

TEST(MiscCommands, TheLocalPlayersHeroesAreReportedToTheGuiAndAgainWithASavegame)
{
    using Blocks = std::vector<std::vector<int32_t>>;
    CommandWorld w;
    // From here on workers count as heroes and soldiers do not. That is why the soldier created
    // next is absent from the expected portraits.
    w.hm().GetGuidGroups().ParseHeroes("HERO 5102\n");
    w.world.Create(GUID_SOLDIER, kLocal, 5, 5);
    const HID first = w.world.Create(GUID_WORKER, kLocal, 6, 5)->GetHID();
    const HID second = w.world.Create(GUID_WORKER, kLocal, 7, 5)->GetHID();
    w.world.Create(GUID_WORKER, HANDLE_LIST_NEUTRAL, 8, 5);
    struct Row {
        const char* what;
        int32_t list;
        Blocks gui;
    };
    // A player without heroes still gets the opening message 37, so that portraits shown before
    // can go. The neutral list and an index outside the lists send nothing at all.
    const Row rows[] = {
        {"the heroes in slot order", kLocal, {{37, 0}, {35, 1, int32_t(first)}, {35, 1, int32_t(second)}}},
        {"no heroes", 3, {{37, 0}}},
        {"not a player", HANDLE_LIST_NEUTRAL, {}},
        {"outside the lists", -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        w.feedback.gui.clear();
        w.hm().Guids().ShowHeroPortraits(row.list);
        EXPECT_EQ(w.feedback.gui, row.gui);
    }
    w.hm().StopHandleList(kLocal);
    w.feedback.gui.clear();
    w.hm().Guids().ShowHeroPortraits(kLocal);
    EXPECT_TRUE(w.feedback.gui.empty()) << "a stopped list";
    // The list is started again because a stopped one reports no heroes, and the save below
    // expects both.
    w.hm().StartHandleList(kLocal);

    // A save and a load each fill the slots again, for the local player.
    w.hm().SetLocalPlayer(kLocal);
    w.feedback.gui.clear();
    const std::string text = SaveArchiveText([&](CTextArchive& a) { a.Member("m_HandleManager", w.hm(), 0); });
    const Blocks heroes = {{37, 0}, {35, 1, int32_t(first)}, {35, 1, int32_t(second)}};
    EXPECT_EQ(w.feedback.gui, heroes);
    CommandWorld loaded;
    // The new world must learn the hero types for itself before it loads. The handles come back
    // with their old ids, which is why the same expected blocks serve for both worlds.
    loaded.hm().GetGuidGroups().ParseHeroes("HERO 5102\n");
    loaded.hm().SetLocalPlayer(kLocal);
    loaded.feedback.gui.clear();
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { a.Member("m_HandleManager", loaded.hm(), 0); }));
    EXPECT_EQ(loaded.feedback.gui, heroes);
}

TEST(MiscCommands, HeroPortraitsFollowTheLocalPlayerAndComeBackAfterACinemaScene)
{
    using Blocks = std::vector<std::vector<int32_t>>;
    CommandWorld w;
    w.hm().GetGuidGroups().ParseHeroes("HERO 5102\n");
    const HID mine = w.world.Create(GUID_WORKER, kLocal, 6, 5)->GetHID();
    const HID theirs = w.world.Create(GUID_WORKER, kRemote, 7, 5)->GetHID();
    w.world.Create(GUID_SOLDIER, kRemote, 8, 5);
    CGameEngine& game = w.world.engine;
    const Blocks mineShown = {{37, 0}, {35, 1, int32_t(mine)}};
    const Blocks theirsShown = {{37, 0}, {35, 1, int32_t(theirs)}};
    struct Step {
        const char* what;
        std::function<void()> act;
        Blocks expected;
    };
    // Each step starts from the state the one before left behind, so the order matters. In the
    // last step the messages are cleared once more inside the scene, so that only the end of the
    // scene can supply the portraits, and they must be those of the new player.
    const Step steps[] = {
        {"the local player changes", [&] { game.SetAktPlayer(kRemote); }, theirsShown},
        {"and back", [&] { game.SetAktPlayer(kLocal); }, mineShown},
        {"a cinema scene starts", [&] { game.SetCinemaScope(true); }, {}},
        {"the scene ends", [&] { game.SetCinemaScope(false); }, mineShown},
        {"a scene ends after the player changed", [&] {
             game.SetCinemaScope(true);
             game.SetAktPlayer(kRemote);
             w.feedback.gui.clear();
             game.SetCinemaScope(false);
         }, theirsShown},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        w.feedback.gui.clear();
        step.act();
        Blocks heroes;
        // Changing the player or the scene may send other messages to the GUI, so only those for
        // the portraits, 37 and 35, are kept and compared.
        for (const std::vector<int32_t>& m : w.feedback.gui)
            if (!m.empty() && (m[0] == 37 || m[0] == 35))
                heroes.push_back(m);
        EXPECT_EQ(heroes, step.expected);
    }
}

TEST(MiscCommands, UpgradedBuildingsTakeTheirPlayersUpgradedType)
{
    std::string types = ReadDemoFile("data/gifcon/property.ini");
    for (GUID g : {1010, 1160, 4000})
        types += "\nGUID " + std::to_string(g) + "\nNAME Bau\nVALUEID 100 0 0 0\n";
    struct Row {
        GUID built;
        std::vector<GUID> upgrades;  // counted for the local player
        GUID expected;
    };
    // An upgrade changes only the building it belongs to: 9026 turns 1010 into 1020 but leaves the
    // house alone. For 1160 the count of 9130 is not enough; with 9020 beside it the type becomes
    // 1170.
    const Row rows[] = {
        {1010, {}, 1010},           {1010, {9026}, 1020},      {1160, {9130}, 1160},
        {1160, {9130, 9020}, 1170}, {4000, {9421}, 4001},      {GUID_HOUSE, {9026}, GUID_HOUSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.built);
        // Every row has a world of its own, so that the upgrades counted for one row do not reach
        // the next.
        CommandWorld fresh;
        fresh.hm().GetTypeCatalog().ReadText(types);
        for (GUID u : row.upgrades)
            fresh.hm().Guids().AddGuidCount(kLocal, u, 1);
        CHandle* own = fresh.world.Create(row.built, kLocal, 3, 3);
        CHandle* foreign = fresh.world.Create(row.built, kRemote, 8, 8);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(foreign, nullptr);
        EXPECT_EQ(own->GetPlayerTypeGUID(), row.expected);
        EXPECT_EQ(foreign->GetPlayerTypeGUID(), row.built) << "the upgrades are the owner's";
        // The object's own type stays what it was built as; the upgraded type is only what the
        // query for the player's type returns.
        EXPECT_EQ(own->GetTypeGUID(), row.built);
    }
}

TEST(MiscCommands, GroupWallWalkOrdersTheUnitsAfterTargetAndWallPiece)
{
    CommandWorld w;
    CHandle* target = w.world.Create(GUID_SOLDIER, kRemote, 20, 20);
    CHandle* wall = w.world.Create(GUID_HOUSE, kLocal, 15, 15);
    CHandle* a = w.world.Create(GUID_SOLDIER, kLocal, 3, 3);
    CHandle* b = w.world.Create(GUID_SOLDIER, kLocal, 4, 3);
    CHandle* foreign = w.world.Create(GUID_SOLDIER, kRemote, 5, 3);
    const std::string mark = " ok 97f fail 97f";
    // With a target: the wall attack order.
    w.Run(kLocal, {PCMD_GROUP_WALL_WALK, 100, 200, -1, 1, 0, 0, 1, 5, H(target), H(wall), H(a), H(foreign), H(b)});
    const std::string attack = "order 32f 100 " + std::to_string(H(target)) + " 200 1 -1 -1 -1" + mark;
    EXPECT_EQ(Queued(*a), std::vector<std::string>{attack});
    EXPECT_EQ(Queued(*b), std::vector<std::string>{attack});
    EXPECT_TRUE(Queued(*foreign).empty());
    EXPECT_TRUE(Queued(*wall).empty()) << "the wall piece is no unit";
    EXPECT_EQ(w.feedback.CountPrefix("sound"), 1u);

    // Without one: a walk on the wall, 0x22F with order flag 1.
    CommandWorld w2;
    CHandle* u = w2.world.Create(GUID_SOLDIER, kLocal, 3, 3);
    CHandle* wall2 = w2.world.Create(GUID_HOUSE, kLocal, 15, 15);
    w2.Run(kLocal, {PCMD_GROUP_WALL_WALK, 100, 200, -1, 1, 7, 0, 1, 3, 0, H(wall2), H(u)});
    // The 0 in the place of the target makes this a walk instead of an attack; wall piece and unit
    // keep their places behind it.
    ASSERT_EQ(Queued(*u).size(), 1u);
    EXPECT_EQ(Queued(*u)[0].rfind("order 22f ", 0), 0u) << Queued(*u)[0];
    // The word before the count is the order flag. With 2 instead of 1 the order becomes 12f, and
    // it is added behind the first, so it is found at index 1.
    w2.Run(kLocal, {PCMD_GROUP_WALL_WALK, 100, 200, -1, 1, 7, 0, 2, 3, 0, H(wall2), H(u)});
    EXPECT_EQ(Queued(*u)[1].rfind("order 12f ", 0), 0u) << Queued(*u)[1];

    // A count longer than the block orders nobody.
    CommandWorld w3;
    CHandle* v = w3.world.Create(GUID_SOLDIER, kLocal, 3, 3);
    // The count claims 9 handles but only three words follow. The block is refused as a whole, so
    // even the valid unit at its end gets nothing.
    w3.Run(kLocal, {PCMD_GROUP_WALL_WALK, 100, 200, -1, 1, 7, 0, 0, 9, 0, 0, H(v)});
    EXPECT_TRUE(Queued(*v).empty());
}

TEST(MiscCommands, ProductionPreloadsTheModelsOnEveryMachine)
{
    struct Case {
        const char* name;
        GUID guid;
        std::vector<GUID> preloaded;
    };
    // The companions follow the unit's own model in a fixed order. The comparison is exact, so
    // nothing but these preload commands may be posted.
    const Case cases[] = {
        {"plain unit", GUID_SOLDIER, {GUID_SOLDIER}},
        {"unit with two companion models", 9580, {9580, 2780, 2790}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandWorld w;
        RecordingNetwork network{true};
        w.world.engine.SetNetwork(&network);
        w.Run(kLocal, {PCMD_PRODUCE, 0, c.guid, kLocal});
        // The engine holds only a pointer to the network, which is destroyed before the world
        // because it was declared after it. Hence it is taken away again here.
        w.world.engine.SetNetwork(nullptr);
        std::vector<std::vector<int32_t>> expected;
        for (GUID g : c.preloaded)
            expected.push_back({PCMD_PRELOAD_MODEL, 1, g});
        EXPECT_EQ(network.posted, expected);
    }
}

TEST(MiscCommands, TheViewVisitsTheLastFiveSignalsNewestFirstEachOnce)
{
    CommandWorld w;
    auto camera = std::make_unique<FakeCamera>();
    FakeCamera* cam = camera.get();
    w.world.engine.SetCamera(std::move(camera));
    CHandleManager& hm = w.world.hm();
    const float tileX = float(hm.GetTileSize(0));
    const float tileZ = float(hm.GetTileSize(2));
    EXPECT_FALSE(w.world.engine.JumpToLastSignal()) << "no signal yet";
    // Each signal has a position of its own, from 10,21 for the first to 60,26 for the sixth, so
    // the camera shows which one was visited. One more is added than is kept.
    for (int32_t i = 1; i <= 6; ++i)
        hm.GetEconomy().AddMapSignal(10 * i, 20 + i, 0xFF00FF00, 1);
    // Every jump goes on to the next older signal, from the sixth down to the second.
    for (int32_t i = 6; i >= 2; --i) {
        ASSERT_TRUE(w.world.engine.JumpToLastSignal()) << "signal " << i;
        EXPECT_FLOAT_EQ(cam->at.x, float(10 * i) * tileX) << "signal " << i;
        EXPECT_FLOAT_EQ(cam->at.z, float(20 + i) * tileZ) << "signal " << i;
    }
    const Vector3 last = cam->at;
    EXPECT_FALSE(w.world.engine.JumpToLastSignal()) << "the oldest of six was not kept";
    // A jump that finds no signal must leave the camera where the last one put it.
    EXPECT_EQ(cam->at, last);
}

TEST(MiscCommands, EliteSlotButtonsFollowTheLocalPlayerCinemaScenesAndTheLevelStart)
{
    CommandWorld w;
    std::string types = ReadDemoFile("data/gifcon/property.ini");
    for (int32_t i = 0; i < 3; ++i)
        types += "\nGUID " + std::to_string(kFirstElite + 10 * i) + "\nNAME Elite\nVALUEID 100 0 0 0\n";
    w.hm().GetTypeCatalog().ReadText(types);
    const HID mine0 = w.world.Create(kFirstElite, kLocal, 10, 10)->GetHID();
    const HID mine1 = w.world.Create(kFirstElite + 10, kLocal, 11, 10)->GetHID();
    const HID theirs = w.world.Create(kFirstElite + 20, kRemote, 12, 10)->GetHID();
    // All four slots, 0 to 3, are cleared first, each with handle 0. Otherwise a player with fewer
    // elite units would keep buttons of the one shown before.
    const std::string clear = "toolbar 61 3 0 0 0|toolbar 61 3 1 0 0|toolbar 61 3 2 0 0|toolbar 61 3 3 0 0|";
    // Builds the calls for filled slots, numbered from 0 in the order given: two handles give slot
    // 0 with the first and slot 1 with the second, each ending in 1.
    const auto shown = [](std::initializer_list<HID> hids) {
        std::string s;
        int32_t n = 0;
        for (HID h : hids)
            s += "toolbar 61 3 " + std::to_string(n++) + " " + std::to_string(int32_t(h)) + " 1|";
        return s;
    };
    CGameEngine& game = w.world.engine;
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string expected;
    };
    // The steps share one world and must run in this order. During the scene a change of player
    // sends nothing; its end then shows the units of whoever is local by that time. The last step
    // switches back and clears the calls first, so that only the start of the level is measured.
    const Step steps[] = {
        {"the local player changes", [&] { game.SetAktPlayer(kRemote); }, clear + shown({theirs})},
        {"and back", [&] { game.SetAktPlayer(kLocal); }, clear + shown({mine0, mine1})},
        {"a cinema scene starts", [&] { game.SetCinemaScope(true); }, clear + "toolbar 60 1 0|"},
        {"the player changes within it", [&] { game.SetAktPlayer(kRemote); }, ""},
        {"the scene ends", [&] { game.SetCinemaScope(false); }, clear + shown({theirs})},
        {"a loaded level starts", [&] { game.SetAktPlayer(kLocal); w.feedback.calls.clear(); game.StartLevel(true, true); },
         clear + shown({mine0, mine1})},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        w.feedback.calls.clear();
        step.act();
        std::string slots;
        // Only toolbar calls beginning with 6 are kept, which covers both the slots (61) and the
        // offer's button (60). Joining them in sequence makes the comparison check their order as
        // well.
        for (const std::string& c : w.feedback.calls)
            if (c.rfind("toolbar 6", 0) == 0)
                slots += c + "|";
        EXPECT_EQ(slots, step.expected);
    }
}
