// The game descriptor on the wire: each field at its offset, little-endian, and nothing read
// from a short answer.
#include <gtest/gtest.h>

#include "net/GameDescriptor.h"

namespace {

// Fills one sample descriptor, writes it with WriteGameDescriptor, then checks the bytes directly
// and again through ReadGameDescriptor. WordAt builds each word from single bytes, so the offset
// checks depend neither on the reader nor on the byte order of the machine running the test. The
// expected literals in the offset test repeat what Sample sets, so the two must change together.
int32_t WordAt(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

GameDescriptor Sample()
{
    GameDescriptor d;
    d.levelName = u"Burg \u00DCberlingen";
    d.levelFile = "maps/ueberlingen.lvl";
    d.levelSourceKind = 2;
    d.levelCheck = -123456789;
    for (size_t i = 0; i < d.settingsRest.size(); ++i)
        d.settingsRest[i] = uint8_t(0xA0 + i);
    d.mapExplored = 1;
    d.gameType = 3;
    d.lockTeams = 1;
    return d;
}

TEST(GameDescriptor, EveryFieldSitsAtItsOffset)
{
    const std::vector<uint8_t> b = WriteGameDescriptor(Sample());
    ASSERT_EQ(b.size(), GAME_DESCRIPTOR_SIZE);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[10], 0xDC);  // the sixth character, U+00DC, low byte first
    EXPECT_EQ(b[11], 0x00);
    // The comparison stops at the first zero byte, so the text must be ended inside its field. The
    // name before it takes 40 units of two bytes, which puts this text at byte 80.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[80])), "maps/ueberlingen.lvl");
    struct Row {
        size_t offset;
        int32_t value;
    } rows[] = {{340, 2}, {344, -123456789}, {372, 0}, {376, 1}, {380, 3}, {384, 1},
                {388, 0}, {392, 0},          {396, 0}, {400, 0}, {404, 277}, {408, 0}};
    for (const Row& r : rows)
        EXPECT_EQ(WordAt(b, r.offset), r.value) << "offset " << r.offset;
    EXPECT_EQ(b[348], 0xA0);
    // The 24 bytes of settingsRest run from 348 to 371, so the word at 372 follows them without a
    // gap.
    EXPECT_EQ(b[371], 0xA0 + 23);
}

TEST(GameDescriptor, ReadsBackWhatWasWrittenAndCutsLongTexts)
{
    GameDescriptor d = Sample();
    GameDescriptor back;
    const std::vector<uint8_t> b = WriteGameDescriptor(d);
    ASSERT_TRUE(ReadGameDescriptor(b.data(), b.size(), back));
    EXPECT_EQ(back.levelName, d.levelName);
    EXPECT_EQ(back.levelFile, d.levelFile);
    EXPECT_EQ(back.levelCheck, d.levelCheck);
    EXPECT_EQ(back.settingsRest, d.settingsRest);
    // Sample leaves buildNumber alone, yet 277 must arrive, the same value the word at 404 holds.
    EXPECT_EQ(back.buildNumber, 277);

    d.levelName.assign(60, u'x');
    d.levelFile.assign(300, 'y');
    const std::vector<uint8_t> cut = WriteGameDescriptor(d);
    ASSERT_EQ(cut.size(), GAME_DESCRIPTOR_SIZE);
    ASSERT_TRUE(ReadGameDescriptor(cut.data(), cut.size(), back));
    EXPECT_EQ(back.levelName, std::u16string(39, u'x'));
    EXPECT_EQ(back.levelFile, std::string(259, 'y'));
    // The 300 characters must not spill over: 259 and an end fill bytes 80 to 339, and the next
    // field still starts at 340.
    EXPECT_EQ(WordAt(cut, 340), d.levelSourceKind);
}

TEST(GameDescriptor, AShortAnswerIsNotRead)
{
    const std::vector<uint8_t> b = WriteGameDescriptor(Sample());
    GameDescriptor d;
    // The value differs from the 3 in the written block, so a refused read that had already filled
    // part of the record would show here.
    d.gameType = 9;
    EXPECT_FALSE(ReadGameDescriptor(b.data(), b.size() - 1, d));
    EXPECT_FALSE(ReadGameDescriptor(nullptr, 0, d));
    EXPECT_EQ(d.gameType, 9);
}

}  // namespace
