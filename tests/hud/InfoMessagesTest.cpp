// Info messages: the message file, one message per style at a time with queueing by priority,
// display and fade times, sounds and minimap pings; timed texts; and the attack on a building
// of the local player raising its message and its ping through the HUD's feedback.
#include "hud/InfoMessages.h"

#include "gui/TextManager.h"
#include "gui/Widget.h"
#include "hud/HudFeedback.h"
#include "hud/HudInfo.h"
#include "game/Player.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/ObjectTestWorld.h"
#include "objects/OwnMessages.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "support/TestPaths.h"

namespace {

// Each block has its own purpose. Message 2 also defines 3 through COPYMSG, 4 has a sound but no
// text line, 5 names a style that is not defined, and 6 names no style at all.
constexpr char kMessageFile[] = "MSGTAG Oben\nPOSITION -2 100\nFONT InfoMessages\nCOLOR FF112233\n/MSGTAG\n"
                                "MSGTAG Unten\nPOSITION 10 900\nFONT InfoMessages\nCOLOR 80FFFFFF\n/MSGTAG\n"
                                "MSGID 1\nMSGTYPE Oben\nTEXT 9001\n/MSGID\n"
                                "MSGID 2\nMSGTYPE Oben\nTEXT 9002\nPING\nCOPYMSG 3\n/MSGID\n"
                                "MSGID 4\nMSGTYPE Unten\nSOUNDONCE 77\n/MSGID\n"
                                "MSGID 5\nMSGTYPE Nirgends\n/MSGID\n"
                                "MSGID 6\nTEXT 9006\n/MSGID\n";

// Builds a text table as UTF-16 with the low byte first, led by the byte order mark FF FE. The
// character '9' (0x0039) becomes the bytes 39 00.
std::vector<uint8_t> InfoTextBytes(const std::u16string& text)
{
    std::vector<uint8_t> out{0xFF, 0xFE};
    for (char16_t c : text) {
        out.push_back(uint8_t(c & 0xFF));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

// Each test gets a fresh world, a small text table, the message file above and a message display
// whose sounds are only noted down. Time passes only through Tick, so tests count in milliseconds.
class InfoMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(world.ready);
        // The text manager is shared by the whole program, so texts of earlier tests must go
        // before the table is read, and TearDown removes these again.
        TextManager().Clear();
        const std::vector<uint8_t> table = InfoTextBytes(u"9001=Twenty characters here\r\n9002=Short\r\n9006=Other\r\n");
        ASSERT_TRUE(TextManager().ParseTextTable(table.data(), table.size(), "info.txt"));
        folder.Write("messages.ini", kMessageFile);
        messages = std::make_unique<CInfoMessages>(&world.engine, folder.File("messages.ini"));
        // With 100 ms for each character, display times can be read off the texts: "Short" stays
        // for 500 ms.
        messages->SetTimePerChar(100);
        // Stands in for the sound output and keeps the order of the sounds, including repeats.
        messages->m_PlaySound = [this](int32_t guid) { sounds.push_back(guid); };
    }
    void TearDown() override { TextManager().Clear(); }
    // Queues are looked up by a style's number and not by its name. An unknown name throws here.
    int32_t Ordinal(const char* style) { return messages->GetStyles().at(style).ordinal; }
    // A ping of a message ends up as a map signal in the economy, which is where the tests look
    // for it.
    const std::vector<MapSignal>& Signals() { return world.hm().GetEconomy().GetMapSignals(); }

    // The messages hold a pointer to this world's engine. Members are destroyed in reverse order,
    // so the world has to be declared before them.
    ObjectTestWorld world;
    ScratchFolder folder{"info_messages"};
    std::unique_ptr<CInfoMessages> messages;
    std::vector<int32_t> sounds;
};

// Message 4 shows the carrying over: it keeps text 9002 from the block before, but its flags do
// not say that it has a text. In the same way message 6 keeps the unknown style name of message 5
// without the type flag. So a filled field alone does not mean that its block set it.
TEST_F(InfoMessagesTest, TheFileDefinesStylesAndMessagesWithValuesCarriedOver)
{
    ASSERT_EQ(messages->GetStyles().size(), 2u);
    const MessageStyle& top = messages->GetStyles().at("Oben");
    EXPECT_EQ(top.ordinal, 0);
    EXPECT_EQ(top.x, -2);
    EXPECT_EQ(top.colour, 0xFF112233u);
    EXPECT_EQ(messages->GetStyles().at("Unten").ordinal, 1);
    const auto& defs = messages->GetDefinitions();
    struct Row {
        int32_t id;
        int32_t flags;
        int32_t textId;
        const char* style;
    };
    // Only the flags start anew with each block; text and style carry over.
    const Row rows[] = {
        {1, CInfoMessages::MDEF_TYPE | CInfoMessages::MDEF_TEXT, 9001, "Oben"},
        {2, CInfoMessages::MDEF_TYPE | CInfoMessages::MDEF_TEXT | CInfoMessages::MDEF_PING, 9002, "Oben"},
        {3, CInfoMessages::MDEF_TYPE | CInfoMessages::MDEF_TEXT | CInfoMessages::MDEF_PING, 9002, "Oben"},
        {4, CInfoMessages::MDEF_TYPE | CInfoMessages::MDEF_SOUNDONCE, 9002, "Unten"},
        {6, CInfoMessages::MDEF_TEXT, 9006, "Nirgends"},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(defs.count(row.id)) << row.id;
        EXPECT_EQ(defs.at(row.id).flags, row.flags) << row.id;
        EXPECT_EQ(defs.at(row.id).textId, row.textId) << row.id;
        EXPECT_EQ(defs.at(row.id).style, row.style) << row.id;
    }
    LogCapture log;
    // A file that cannot be opened leaves the definitions empty and writes an error to the log;
    // the constructor does not fail.
    CInfoMessages missing(&world.engine, folder.File("none.ini"));
    EXPECT_TRUE(missing.GetDefinitions().empty());
    EXPECT_TRUE(log.Contains("error konnte")) << log.All();
}

// The rows build on one another and must stay in this order. Message 1 takes the free style, which
// makes the same call without queueing a dropped one, and with queueing a waiting one. An equal
// message is not queued a second time. Message 4 uses another style and is not held up by any of
// this.
TEST_F(InfoMessagesTest, OneMessagePerStyleTheOthersQueuedOrDropped)
{
    LogCapture log;
    struct Row {
        const char* name;
        int32_t id;
        uint32_t flags;
        int32_t x, z;
        int32_t expected;
    };
    const Row rows[] = {
        {"no such message", 99, 0, -1, -1, CInfoMessages::SHOW_NONE},
        {"no style given", 6, 0, -1, -1, CInfoMessages::SHOW_NONE},
        {"a style that does not exist", 5, 0, -1, -1, CInfoMessages::SHOW_NONE},
        {"free style", 1, 0, 3, 4, CInfoMessages::SHOW_NOW},
        {"busy style, not queued", 1, 0, 3, 4, CInfoMessages::SHOW_DROPPED},
        {"busy style, queued", 1, CInfoMessages::MREC_QUEUE, 5, 6, CInfoMessages::SHOW_QUEUED},
        {"the same queued again", 1, CInfoMessages::MREC_QUEUE, 5, 6, CInfoMessages::SHOW_DROPPED},
        {"another style is free", 4, 0, -1, -1, CInfoMessages::SHOW_NOW},
    };
    for (const Row& row : rows)
        EXPECT_EQ(messages->ShowMessage(row.id, row.x, row.z, row.flags), row.expected) << row.name;
    // Message 6 has a style name carried over from 5, but it is turned down for lacking the type
    // flag, with a different log line than 5, whose style is unknown.
    EXPECT_TRUE(log.Contains("ohne MsgTag")) << log.All();
    EXPECT_TRUE(log.Contains("mit falschen MsgTag definiert Nirgends")) << log.All();
    // The message on display stays at the front of its queue, so the two entries are the shown one
    // and the one waiting.
    EXPECT_EQ(messages->GetQueue(Ordinal("Oben")).size(), 2u);
    EXPECT_TRUE(Signals().empty()) << "no ping was asked for";
}

// A ping can be asked for in the call or by the definition. A dropped message pings at once with
// flag 1 and in its style's colour. A queued one keeps its ping until it is shown and then uses
// PING_RINGS_SHOWN. Message 6 is turned down and sends no ping.
TEST_F(InfoMessagesTest, ADroppedMessageStillPingsWhenAskedAndAShownOnePingsFiveRings)
{
    ASSERT_EQ(messages->ShowMessage(6, -1, -1, 0), CInfoMessages::SHOW_NONE);
    ASSERT_EQ(messages->ShowMessage(1, 7, 8, 0), CInfoMessages::SHOW_NOW);
    EXPECT_EQ(messages->ShowMessage(1, 9, 10, CInfoMessages::MREC_PING), CInfoMessages::SHOW_DROPPED);
    ASSERT_EQ(Signals().size(), 1u);
    EXPECT_EQ(Signals()[0].x, 9);
    EXPECT_EQ(Signals()[0].flag, 1);
    EXPECT_EQ(Signals()[0].colour, 0xFF112233u);
    // Message 2 pings by its definition; it waits, so it pings when it starts.
    ASSERT_EQ(messages->ShowMessage(2, 11, 12, CInfoMessages::MREC_QUEUE), CInfoMessages::SHOW_QUEUED);
    EXPECT_EQ(Signals().size(), 1u);
    // One long tick does not do it all: the first ends message 1's display and the second lets
    // message 2 take its place, which is when the second signal appears.
    messages->Tick(100000);
    messages->Tick(100000);
    ASSERT_EQ(Signals().size(), 2u);
    EXPECT_EQ(Signals()[1].x, 11);
    EXPECT_EQ(Signals()[1].z, 12);
    EXPECT_EQ(Signals()[1].flag, CInfoMessages::PING_RINGS_SHOWN);
}

TEST_F(InfoMessagesTest, AMessageStaysItsTimePerCharacterThenFadesOrMakesRoom)
{
    // "Twenty characters here" has 22 characters: 2200 ms, then 1500 ms of fading.
    ASSERT_EQ(messages->ShowMessage(1, -1, -1, 0), CInfoMessages::SHOW_NOW);
    const std::list<MessageRecord>& queue = messages->GetQueue(Ordinal("Oben"));
    EXPECT_EQ(queue.front().displayMs, 2200);
    int32_t ms = 0;
    // The limit of 10000 ms ends the loop even if the message never goes away; the check below
    // then fails instead of the test hanging.
    while (!queue.empty() && ms < 10000) {
        messages->Tick(100);
        ms += 100;
    }
    EXPECT_EQ(ms, 2200 + 1500) << "the display time, then the fade";

    ASSERT_EQ(messages->ShowMessage(1, -1, -1, 0), CInfoMessages::SHOW_NOW);
    // 23 ticks are 2300 ms, so the message is 100 ms into its fade when the others arrive.
    for (int32_t i = 0; i < 23; ++i)
        messages->Tick(100);
    // Message 6 is not taken into the queue, so it does not count as waiting and cannot cut the
    // fade short.
    ASSERT_EQ(messages->ShowMessage(6, -1, -1, CInfoMessages::MREC_QUEUE), CInfoMessages::SHOW_NONE);
    ASSERT_EQ(messages->ShowMessage(1, 1, 1, CInfoMessages::MREC_QUEUE), CInfoMessages::SHOW_QUEUED);
    // The change takes two ticks: this one sets the rest of the fade to 0 with the old message
    // still in front, and the next one removes it and brings up the waiting one.
    messages->Tick(100);
    EXPECT_EQ(queue.front().fadeMs, 0) << "a waiting message ends the fade at once";
    messages->Tick(100);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().x, 1);
}

TEST_F(InfoMessagesTest, ASoundOncePlaysOnceIn15Seconds)
{
    // "Short": 500 ms shown and 1500 ms fading, well within the cooldown.
    ASSERT_EQ(messages->ShowMessage(4, -1, -1, 0), CInfoMessages::SHOW_NOW);
    // 2500 ms is more than the 2000 ms the message needs, so its style is free again and the
    // second showing cannot be dropped. Only the sound is held back.
    for (int32_t i = 0; i < 25; ++i)
        messages->Tick(100);
    ASSERT_EQ(messages->ShowMessage(4, -1, -1, 0), CInfoMessages::SHOW_NOW);
    EXPECT_EQ(sounds, std::vector<int32_t>{77}) << "the second came within the cooldown";
    // 16 seconds are longer than the cooldown, whether it is counted from the first showing or
    // from the second, silent one.
    for (int32_t i = 0; i < 16; ++i)
        messages->Tick(1000);
    ASSERT_EQ(messages->ShowMessage(4, -1, -1, 0), CInfoMessages::SHOW_NOW);
    EXPECT_EQ(sounds, (std::vector<int32_t>{77, 77}));
}

// There is at most one text of a type. At 400 of 1000 ms a new text is dropped, and at exactly 500
// ms it already replaces the old one and starts with a full life of its own.
TEST_F(InfoMessagesTest, TimedTextsOfOneTypeReplaceOnlyAfterHalfTheirLife)
{
    messages->ShowText(1, u"first", 0xFFFFFFFF, 1000);
    messages->Tick(400);
    messages->ShowText(1, u"second", 0xFFFFFFFF, 1000);
    ASSERT_EQ(messages->GetEntries().size(), 1u);
    EXPECT_EQ(messages->GetEntries().front().text, u"first") << "dropped in the first half";
    messages->Tick(100);
    messages->ShowText(1, u"third", 0xFFFFFFFF, 1000);
    ASSERT_EQ(messages->GetEntries().size(), 1u);
    EXPECT_EQ(messages->GetEntries().front().text, u"third") << "replaced in the second half";
    messages->Tick(500);
    // The alpha falls with age: 500 * 255 / 1000 is 127 in whole numbers, which leaves 128.
    EXPECT_EQ(messages->GetEntries().front().colour >> 24, 255u - 500u * 255u / 1000u);
    messages->Tick(500);
    EXPECT_TRUE(messages->GetEntries().empty());
}

// A sixth of 6000 ms is 1000 ms, so the second line still waits at 999 and appears with the next
// millisecond. The first line has moved up by then, which is a smaller y, so the two do not lie on
// each other.
TEST_F(InfoMessagesTest, ASecondChatLineWaitsASixthOfTheFirstOnesLife)
{
    messages->AddChatLine(u"one", 0xFFFFFFFF, 6000);
    messages->AddChatLine(u"two", 0xFFFFFFFF, 6000);
    EXPECT_EQ(messages->GetEntries().size(), 1u);
    EXPECT_EQ(messages->GetWaiting().size(), 1u);
    messages->Tick(999);
    EXPECT_EQ(messages->GetWaiting().size(), 1u);
    messages->Tick(1);
    EXPECT_TRUE(messages->GetWaiting().empty());
    ASSERT_EQ(messages->GetEntries().size(), 2u);
    EXPECT_LT(messages->GetEntries().front().position.y, messages->GetEntries().back().position.y) << "the first rose";
}

// A chat line makes room for the open build menu: while the menu is open it starts right of
// it, by the menu's share of the screen's width; other screen texts stay where they are.
TEST_F(InfoMessagesTest, AChatLineStartsRightOfTheOpenBuildMenu)
{
    bool open = false;
    // The callback refers to the local variable, and the position is worked out at each call, so
    // changing open moves a line that is already on display.
    messages->m_BuildMenuOpen = [&open]() { return open; };
    messages->AddChatLine(u"Angriff!", 0xFFFFFFFF, 6000);
    messages->ShowText(1, u"Mitte", 0xFFFFFFFF, 6000);
    ASSERT_EQ(messages->GetEntries().size(), 2u);
    const InfoMessageEntry& chat = messages->GetEntries().front();
    const InfoMessageEntry& notice = messages->GetEntries().back();
    struct Row {
        bool open;
        int32_t width;
        float chatX;
    };
    // The menu's share is 250 at a width of 1280 and 125 at 640, while the margin of 20 is not
    // scaled: 20 + 250 = 270 and 20 + 125 = 145.
    const Row rows[] = {{false, 1280, 20.0f}, {true, 1280, 270.0f}, {true, 640, 145.0f}, {false, 640, 20.0f}};
    for (const Row& row : rows) {
        open = row.open;
        EXPECT_EQ(messages->ScreenTextX(chat, row.width), row.chatX) << row.open << " " << row.width;
        // For a text from ShowText the result is -1 whatever the menu does, which marks a centred
        // text and is not a position.
        EXPECT_EQ(messages->ScreenTextX(notice, row.width), -1.0f) << "a notice stays centred";
    }
}

// The line on the screen is put together from the player's name and the text, and its colour comes
// from the player's colour index. It lives for 8000 ms. Player 9 does not exist, so the second
// call adds neither an entry nor a waiting line.
TEST_F(InfoMessagesTest, TheGamesChatLinesRiseOnTheScreenInTheSendersColour)
{
    // The HUD's feedback shows a chat command's line (and passes it on beneath); a line of
    // player 3 with colour index 3 is red.
    world.engine.GetPlayer(3)->SetName(u"Rot");
    world.engine.GetPlayer(3)->SetColor(3);
    CHudFeedback feedback(world.hm().GetEconomy().Feedback(), *messages);
    feedback.AddChatMessage(3, u"Angriff!");
    feedback.AddChatMessage(9, u"nobody");
    ASSERT_EQ(messages->GetEntries().size(), 1u);
    const InfoMessageEntry& line = messages->GetEntries().front();
    EXPECT_TRUE(line.text == u"Rot: Angriff!");
    EXPECT_EQ(line.colour, 0xFFC41800u);
    EXPECT_EQ(line.lifetime, 8000);
    EXPECT_TRUE(messages->GetWaiting().empty()) << "a player outside 0..7 says nothing";
}

// The same number is sent twice to the same place, and only the fog's mode changes in between. The
// fog is checked when the number is sent: the hidden one is not kept for later, so one entry
// remains.
TEST_F(InfoMessagesTest, ANumberUnderTheFogIsNotShown)
{
    world.hm().SetLocalPlayer(0);
    world.hm().GetFog().SetShowMode(1);
    messages->ShowWorldNumber(12, 0xFFFFFFFF, Vector3(40.0f * kTestTile, 0.0f, 40.0f * kTestTile));
    EXPECT_TRUE(messages->GetEntries().empty());
    world.hm().GetFog().SetShowMode(7);
    messages->ShowWorldNumber(12, 0xFFFFFFFF, Vector3(40.0f * kTestTile, 0.0f, 40.0f * kTestTile));
    ASSERT_EQ(messages->GetEntries().size(), 1u);
    EXPECT_EQ(messages->GetEntries().front().text, u"12");
}

// Builds the message a building gets when it is hit. Only the points and the attacker are filled
// in; the callers pass negative points for damage.
CMessageBlock HitFrom(HID attacker, int32_t points)
{
    CMessageBlock block = CMessageBlock::WithCount(PMSG_ENERGY_ADDHITPOINTS, COwnMessages::HIT_RECORD_SIZE);
    block.SetParam(COwnMessages::HIT_ATTACKPOINTS, points);
    block.SetParam(COwnMessages::HIT_ATTACKER_HID, attacker);
    return block;
}

// Follows one hit through the whole chain: the house handles it, the HUD's feedback raises message
// 102, and the message puts a ping on the map at the house's cell. The HUD is created before the
// hits, because it is what puts its feedback in place.
TEST(InfoMessagesAttack, AnAttackOnALocalBuildingRaisesItsMessageAndPingsTheMinimap)
{
    ObjectTestWorld world;
    ASSERT_TRUE(world.ready);
    world.hm().SetLocalPlayer(0);
    CWidget root(GuiRect{0, 0, GUI_DESIGN_WIDTH, GUI_DESIGN_HEIGHT}, 1);
    std::unique_ptr<CHudInfo> hud;
    {
        // The HUD loads its files by paths relative to the working folder. The inner block ends
        // this as soon as loading is done.
        const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
        hud = std::make_unique<CHudInfo>(&world.engine, root, nullptr, nullptr);
    }
    CInfoMessages& messages = *hud->GetInfoMessages();
    ASSERT_TRUE(messages.GetDefinitions().count(102));
    CHandle* house = world.Create(GUID_HOUSE, 0, 20, 30);
    CHandle* enemyHouse = world.Create(GUID_HOUSE, 1, 40, 30);
    CHandle* enemy = world.Create(GUID_SOLDIER, 1, 22, 30);
    ASSERT_TRUE(house && enemyHouse && enemy);
    ASSERT_TRUE(house->HasProperty(PROPERTY_BUILDING, true));

    // Hit first, while there are no signals yet: a building of player 1 must not raise anything
    // for local player 0.
    CMessageBlock onEnemy = HitFrom(house->GetHID(), -10);
    enemyHouse->SendMessage(onEnemy);
    EXPECT_TRUE(world.hm().GetEconomy().GetMapSignals().empty()) << "no message for another player's building";

    CMessageBlock hit = HitFrom(enemy->GetHID(), -10);
    house->SendMessage(hit);
    // The style is looked up through the definition and not named here, so the demo's message file
    // may give 102 another style without breaking the test.
    const int32_t warning = messages.GetStyles().at(messages.GetDefinitions().at(102).style).ordinal;
    ASSERT_EQ(messages.GetQueue(warning).size(), 1u);
    const MessageRecord& shown = messages.GetQueue(warning).front();
    EXPECT_EQ(shown.id, 102);
    EXPECT_EQ(shown.x, house->GetRasterPos().x);
    EXPECT_EQ(shown.z, house->GetRasterPos().y);
    const std::vector<MapSignal>& signals = world.hm().GetEconomy().GetMapSignals();
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].x, house->GetRasterPos().x);
    EXPECT_EQ(signals[0].z, house->GetRasterPos().y);
    EXPECT_EQ(signals[0].flag, CInfoMessages::PING_RINGS_SHOWN);

    // While the message shows, the next hit is dropped and pings nothing new at the same cell.
    house->SendMessage(hit);
    EXPECT_EQ(messages.GetQueue(warning).size(), 1u);
    EXPECT_EQ(world.hm().GetEconomy().GetMapSignals().size(), 1u);

    // The HUD gives the feedback service back when it goes.
    IGameFeedback* during = &world.hm().GetEconomy().Feedback();
    // Only the HUD goes here; the world lives on and must not be left with a feedback that no
    // longer exists. The address kept before is only compared, never used.
    hud.reset();
    EXPECT_NE(&world.hm().GetEconomy().Feedback(), during);
}

}  // namespace

namespace {

// A message without a style of its own, or with an unknown one, is never shown: ShowMessage turns
// it down. This checks the demo's real file for both.
TEST(InfoMessagesDemo, EveryDemoMessageNamesAStyleThatExists)
{
    ObjectTestWorld world;
    // Must come before the messages are created, since their default file is looked up from the
    // working folder.
    const ScopedWorkingFolder sourceFolder(KORVANTH_SOURCE_DIR);
    CInfoMessages messages(&world.engine);
    ASSERT_FALSE(messages.GetDefinitions().empty());
    for (const auto& [id, def] : messages.GetDefinitions()) {
        // The name alone is not enough, because a block without a style line carries over the name
        // of the block before it.
        EXPECT_TRUE(def.flags & CInfoMessages::MDEF_TYPE) << id;
        EXPECT_TRUE(messages.GetStyles().count(def.style)) << id;
    }
    // The messages the game raises by number: resources short, speed, attacks.
    for (int32_t id : {0, 1, 2, 3, 4, 9, 10, 100, 101, 102, 103})
        EXPECT_TRUE(messages.GetDefinitions().count(id)) << id;
}

}  // namespace
