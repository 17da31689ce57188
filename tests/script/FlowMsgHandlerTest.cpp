// The blocks between a level script and the game: texts go in as a length and one word per
// character, come out lower-cased, and a block shorter than its texts claim reads what it has;
// ids the handler does not know leave the block alone; the handler keeps its engine's id.
#include "game/GameEngine.h"
#include "script/FlowMsgHandler.h"
#include "script/TriggerEngine.h"
#include "support/ArchiveText.h"

#include <gtest/gtest.h>

TEST(FlowBlocks, TextsGoInWithTheirLengthAndComeOutLowerCased)
{
    CTriggerEngine engine(nullptr, 1);
    engine.AppendInt(5); // before any message: nothing
    FlowBlock& block = engine.BeginMessage(1300);
    engine.AppendString("Furt\xC4");
    engine.AppendInt(7);
    // The umlaut's byte is sign-extended, as the game's blocks carry it.
    EXPECT_EQ(block, (FlowBlock{1300, 7, 5, 'F', 'u', 'r', 't', int32_t(int8_t(0xC4)), 7}));
    size_t cursor = 2;
    EXPECT_EQ(CFlowMsgHandler::ReadString(block, cursor), "furt\xE4");
    EXPECT_EQ(cursor, 8u);
    EXPECT_EQ(CFlowMsgHandler::Word(block, cursor), 7);

    const struct {
        FlowBlock block;
        std::string text;
    } rows[] = {
        {{1, 1, 9, 'a', 'b'}, "ab"},   // claims nine characters, has two
        {{1, 1, -3, 'a'}, ""},         // a negative length
        {{1, 1}, ""},                  // nothing behind the count
    };
    for (const auto& row : rows) {
        size_t at = 2;
        EXPECT_EQ(CFlowMsgHandler::ReadString(row.block, at), row.text);
        EXPECT_LE(at, row.block.size() + 1);
    }
    EXPECT_EQ(CFlowMsgHandler::Word(FlowBlock{1, 0}, 5), 0);
}

TEST(FlowBlocks, UnknownIdsAndAMissingGameLeaveTheBlockAlone)
{
    CGameEngine game;
    CFlowMsgHandler handler(&game, 3);
    for (const int32_t id : {801, 99999, -1}) {
        FlowBlock block{id, 2, 5, 6};
        handler.Query(block);
        handler.ExecuteAction(block);
        EXPECT_EQ(block, (FlowBlock{id, 2, 5, 6})) << id;
    }
    CFlowMsgHandler headless(nullptr, 3);
    FlowBlock ask{900, 0, 41};
    headless.Query(ask);
    EXPECT_EQ(ask[2], 41);
    game.SetDifficultyLevel(3);
    handler.Query(ask);
    EXPECT_EQ(ask[2], 3);
}

TEST(FlowBlocks, TheHandlerKeepsItsEnginesIdAndOlderSavegamesGiveOne)
{
    CFlowMsgHandler saved(nullptr, 7);
    const std::string text = SaveArchiveText([&](CTextArchive& a) { saved.Serialize(a); });
    CFlowMsgHandler loaded(nullptr, 0);
    ASSERT_TRUE(LoadArchiveText(text, [&](CTextArchive& a) { loaded.Serialize(a); }));
    EXPECT_EQ(loaded.GetTriggerEngineID(), 7);
    CFlowMsgHandler old(nullptr, 0);
    ASSERT_TRUE(LoadArchiveText(SaveArchiveText([](CTextArchive&) {}), [&](CTextArchive& a) { old.Serialize(a); }));
    EXPECT_EQ(old.GetTriggerEngineID(), 1);
}
