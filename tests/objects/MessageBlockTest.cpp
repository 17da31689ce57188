/*
 * Tests for the value type that carries a message as a run of 32-bit words: the id, the parameter
 * count, then the parameters. They check how blocks are built, copied, moved, assigned and
 * compared on both sides of the border between inline and heap storage, and what happens with a
 * bad index or count. Further tests pin the id arithmetic, the debug names, the savegame text and
 * the ids that IsAddressCarryingMessage reports.
 */
#include "ObjectTestWorld.h"
#include "objects/GroupCommandMsg.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MessageBlock, HoldsExactlyCountPlusTwoWordsAndCopiesNeverAlias)
{
    // Without parameters the id and the count word remain, so the size is 2 while Count is 0.
    const CMessageBlock empty(PMSG_DIE, {});
    EXPECT_EQ(empty.Size(), 2u);
    EXPECT_EQ(empty.Count(), 0);

    CMessageBlock original(PMSG_ATTACK, {11, 22, 33});
    // Three parameters and the two leading words make 5.
    ASSERT_EQ(original.Size(), 5u);
    EXPECT_EQ(original.PropertyIndex(), PROPERTY_ATTACK);
    EXPECT_EQ(original.MessageNumber(), 1);
    CMessageBlock copy = original;
    copy.SetParam(1, 99);
    EXPECT_EQ(original.Param(1), 22);
    EXPECT_EQ(copy.Param(1), 99);

    // Reads and writes outside the parameters touch nothing.
    copy.SetParam(3, 7);
    copy.SetParam(-1, 7);
    EXPECT_EQ(copy.Size(), 5u);
    // Index 3 is one past the last parameter, so reading it gives 0 and not the 7 just written
    // there.
    EXPECT_EQ(copy.Param(3), 0);

    // The count word decides how much is read: with 2, the words 5 and 6 are taken and 777 is left
    // out.
    const int32_t raw[] = {PMSG_DIE, 2, 5, 6, 777};
    const CMessageBlock fromRaw = CMessageBlock::FromWords(raw);
    EXPECT_EQ(fromRaw, CMessageBlock(PMSG_DIE, {5, 6}));
    // A negative count is taken as 0, so only the two leading words remain.
    const int32_t negative[] = {PMSG_DIE, -4};
    EXPECT_EQ(CMessageBlock::FromWords(negative).Size(), 2u);
}

// Blocks up to the inline size keep their words inside; longer ones on the heap. Every way of
// making, copying, moving and assigning gives the same words on both sides of that border.
TEST(MessageBlock, WordsStayExactAcrossTheInlineBorder)
{
    // The inline size includes the id and the count word, so two fewer parameters fit.
    const size_t inlineParams = CMessageBlock::kInlineWords - 2;
    const size_t counts[] = {0, 1, inlineParams - 1, inlineParams, inlineParams + 1, inlineParams + 9};
    for (size_t count : counts) {
        SCOPED_TRACE(count);
        // The parameters run 100, 101 and so on, so a lost or shifted word shows in the
        // comparison.
        std::vector<int32_t> raw = {PMSG_ATTACK, static_cast<int32_t>(count)};
        for (size_t i = 0; i < count; ++i)
            raw.push_back(static_cast<int32_t>(100 + i));
        const bool expectInline = count <= inlineParams;

        const CMessageBlock block = CMessageBlock::FromWords(raw.data());
        ASSERT_EQ(block.Size(), count + 2);
        EXPECT_EQ(block.IsInline(), expectInline);
        EXPECT_EQ(std::vector<int32_t>(block.Words(), block.Words() + block.Size()), raw);
        // WithCount has to zero its parameters on either kind of storage; once filled one by one,
        // the block must equal the one read from raw words.
        CMessageBlock zeros = CMessageBlock::WithCount(PMSG_ATTACK, static_cast<int32_t>(count));
        EXPECT_EQ(zeros.IsInline(), expectInline);
        for (size_t i = 0; i < count; ++i) {
            EXPECT_EQ(zeros.Param(static_cast<int32_t>(i)), 0);
            zeros.SetParam(static_cast<int32_t>(i), raw[i + 2]);
        }
        EXPECT_EQ(zeros, block);

        // A copy owns its words.
        CMessageBlock copy = block;
        EXPECT_EQ(copy, block);
        if (count > 0) {
            copy.SetParam(0, -1);
            EXPECT_EQ(block.Param(0), 100);
        }
        // Moving takes the words; a block whose heap words went is empty.
        CMessageBlock source = block;
        const CMessageBlock moved = std::move(source);
        EXPECT_EQ(moved, block);
        EXPECT_GE(source.Size(), 2u);
        // An inline source has no buffer to hand over and keeps its size. A heap source drops to
        // the two leading words, which leaves it a valid empty block.
        EXPECT_EQ(source.Size(), expectInline ? block.Size() : 2u);

        // Assignment both ways across the border, into the same and other sizes.
        const CMessageBlock small(PMSG_DIE, {1, 2});
        // Three parameters over the border, so copies of this start with heap words, while copies
        // of the small block start inline.
        CMessageBlock big = CMessageBlock::WithCount(PMSG_DIE, static_cast<int32_t>(inlineParams + 3));
        CMessageBlock a = small;
        a = block;
        EXPECT_EQ(a, block);
        EXPECT_EQ(a.IsInline(), expectInline);
        CMessageBlock b = big;
        b = block;
        EXPECT_EQ(b, block);
        b = small;
        EXPECT_EQ(b, small);
        EXPECT_TRUE(b.IsInline());
        CMessageBlock c = big;
        // The temporary makes this a move assignment into a block that already holds heap words.
        c = CMessageBlock(block);
        EXPECT_EQ(c, block);
        CMessageBlock& self = c;
        // Self-assignment must not drop the words before they have been read.
        c = self;
        EXPECT_EQ(c, block);
        // Equal words, not equal storage, make equal blocks.
        EXPECT_NE(CMessageBlock::WithCount(PMSG_ATTACK, static_cast<int32_t>(count) + 1), block);
    }
}

TEST(MessageBlock, IdsAreNumberTimes256PlusProperty)
{
    // The low byte of an id is the property index and the rest is the message number. PMSG_DIE is
    // 1 * 256 + 16 = 272, the number its savegame text shows.
    EXPECT_EQ(PMSG_DIE, 1 * 256 + PROPERTY_DYING);
    EXPECT_EQ(PMSG_ENERGY_ADDHITPOINTS, 1 * 256 + PROPERTY_HANDLE);
    EXPECT_EQ(PMSG_BUILDING_ADDHITPOINTS, 20 * 256 + PROPERTY_BUILDING);
    EXPECT_EQ(PMSG_QUARTER_QUARTER, 22 * 256 + PROPERTY_QUARTER);
    EXPECT_EQ(PMSG_PTTOPT_GETPPHANDLE_NXN, 20 * 256 + PROPERTY_WALKING);
}

TEST(MessageBlock, DebugNames)
{
    constexpr int32_t kUnnamedWalkingMessage = 42 * 256 + PROPERTY_WALKING;
    struct Case {
        int32_t id;
        const char* name;
    };
    const Case cases[] = {
        {PMSG_DIE, "PMSG_DIE"},
        {PMSG_ENERGY_ADDHITPOINTS, "PMSG_ENERGY_ADDHITPOINTS"},
        {PMSG_EVOKEANIMAL_EVOKED, "PMSG_EVOKEANIMAL_EVOKED"},
        {PMSG_PTTOPT_FINDTO, "PMSG_PTTOPT_FINDTO"},
        {PMSG_PTTOPT_CHECKPOS, "0x00000900"},
        // The further ids of the object itself print as numbers.
        {PMSG_HANDLE_ADDHITPOINTSPERCENT, "0x0000027f"},
        {kUnnamedWalkingMessage, "0x00002a00"},
        {PCMD_GROUP_ORDER, "0x50000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The numeric form takes ten characters and a terminator, so 16 bytes are enough.
        char buffer[16];
        EXPECT_STREQ(GetMsgName(c.id, buffer), c.name);
    }
}

TEST(MessageBlock, SavegameFormByName)
{
    struct Holder : CSerializable {
        OptionalBlock block;
        bool Serialize(CTextArchive& a) override { return SerializeMessage(a, "m_Block", block, 0); }
    };
    struct Case {
        const char* name;
        OptionalBlock block;
        const char* text;
    };
    const Case cases[] = {
        {"no parameters", CMessageBlock(PMSG_DIE, {}), "<obj><m_Block><MsgID>272</><MsgSize>0</></></>"},
        {"two parameters", CMessageBlock(PMSG_ATTACK, {-1, 5}),
         "<obj><m_Block><MsgID>273</><MsgSize>2</><MsgParm00>-1</><MsgParm01>5</></></>"},
        {"none", std::nullopt, "<obj><m_Block></></>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Holder saved;
        saved.block = c.block;
        const std::string text = SaveObject(saved);
        EXPECT_EQ(text, c.text);
        Holder loaded;
        // The target starts with an unrelated block, so loading has to replace it, and in the last
        // case has to clear it.
        loaded.block = CMessageBlock(PMSG_STAND_GET_ANIM, {1});
        ASSERT_TRUE(LoadObject(text, loaded));
        EXPECT_EQ(loaded.block, c.block);
    }
}

TEST(MessageBlock, AddressCarryingIdsAreKnown)
{
    // PostOutsideMessage refuses ids of this kind, so an id missing from the list would get
    // through to the queue.
    EXPECT_TRUE(IsAddressCarryingMessage(PMSG_PTTOPT_RESOLVE_COLL));
    EXPECT_TRUE(IsAddressCarryingMessage(PMSG_SHOOTPROJECTILE_GETTRAJECTORY));
    EXPECT_TRUE(IsAddressCarryingMessage(PMSG_PTTOPT_GETFINDTOGOAL));
    EXPECT_FALSE(IsAddressCarryingMessage(PMSG_PTTOPT_FINDTO));
}
