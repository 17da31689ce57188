/*
 * Checks a reader that takes little-endian numbers, fixed-width text and sub-records from a byte
 * array without leaving its bounds. Most cases share one 13-byte array, so the expected values
 * follow from the order of the reads. A read that does not fit gives zero or empty text and sets a
 * failure flag that stays set, so a caller can read a whole structure and ask for the flag once at
 * the end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "core/BinaryReader.h"

namespace {

// 2 + 2 + 4 + 4 + 1 bytes: every field a distinct byte order would get wrong.
const uint8_t kFields[] = {0x34, 0x12, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0xAB};

TEST(BinaryReader, ReadsLittleEndianFieldsInOrder)
{
    CBinaryReader r(kFields, sizeof kFields);
    EXPECT_EQ(r.UInt16(), 0x1234u);
    EXPECT_EQ(r.Int16(), -2);
    EXPECT_EQ(r.UInt32(), 0x12345678u);
    EXPECT_EQ(r.Float(), 1.0f);
    EXPECT_EQ(r.UInt8(), 0xABu);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(BinaryReader, ShortReadFailsAndStaysFailed)
{
    struct Case {
        const char* name;
        size_t available;
        size_t skipFirst;
    };
    const Case cases[] = {
        {"nothing there", 0, 0},
        {"three of four bytes", 3, 0},
        {"one byte after a skip", 5, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBinaryReader r(kFields, c.available);
        r.Skip(c.skipFirst);
        EXPECT_EQ(r.UInt32(), 0u);
        EXPECT_FALSE(r.Ok());
        // A later read that would fit still fails: the flag is sticky.
        EXPECT_EQ(r.UInt8(), 0u);
        EXPECT_FALSE(r.Ok());
        // Failure also gives up the unread rest: three bytes were left in the second case, yet
        // none are reported.
        EXPECT_EQ(r.Remaining(), 0u);
    }
}

TEST(BinaryReader, TextFieldIsCutAtItsZeroAndTakenWholeWithoutOne)
{
    const uint8_t field[] = {'a', 'b', 0, 'x', 'c', 'd', 'e', 'f'};
    CBinaryReader r(field, sizeof field);
    // The field takes its full width: the x after the zero is consumed too, so the next field
    // starts at c.
    EXPECT_EQ(r.Text(4), "ab");
    EXPECT_EQ(r.Text(4), "cdef");
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.Text(1), "");
    EXPECT_FALSE(r.Ok());
}

TEST(BinaryReader, RecordIsBoundedAndSteppedOver)
{
    CBinaryReader r(kFields, sizeof kFields);
    CBinaryReader record = r.Record(4);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.Position(), 4u);
    EXPECT_EQ(record.UInt16(), 0x1234u);
    EXPECT_EQ(record.UInt32(), 0u);  // runs past the record, not into the next field
    EXPECT_FALSE(record.Ok());
    EXPECT_EQ(r.UInt32(), 0x12345678u);

    // The reader stands at 8 with 5 bytes left, so 13 do not fit. Both the new record and its
    // parent fail.
    CBinaryReader tooLong = r.Record(sizeof kFields);
    EXPECT_FALSE(tooLong.Ok());
    EXPECT_FALSE(r.Ok());
}

TEST(BinaryReader, HasRecordsRefusesNegativeAndOverflowingCounts)
{
    CBinaryReader r(kFields, sizeof kFields);
    EXPECT_TRUE(r.HasRecords(3, 4));
    EXPECT_FALSE(r.HasRecords(4, 4));
    EXPECT_FALSE(r.HasRecords(-1, 1));
    // With a 64-bit size_t the product wraps to 1, which would seem to fit in 13 bytes; a plain
    // multiplication is not enough here.
    EXPECT_FALSE(r.HasRecords(INT64_MAX, SIZE_MAX / 2));
    EXPECT_TRUE(r.HasRecords(0, 100));
}

} // namespace
