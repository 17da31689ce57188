/*
 * Pins the text form of the points: its exact spelling, the member order, and what a load leaves
 * untouched. Save and Load each put a CTextArchive on a CMemFile, and the flag given to Attach
 * picks the direction, false for writing and true for reading. One Serialize call serves both
 * ways, so a round trip is simply Load(Save(a), b).
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/MemFile.h"
#include "core/OrientedPoint.h"
#include "core/Point2D.h"
#include "core/Point3D.h"
#include "core/TextArchive.h"

namespace {

std::string Save(CSerializable& object)
{
    CMemFile file;
    CTextArchive archive;
    EXPECT_TRUE(archive.Attach(&file, false));
    EXPECT_TRUE(object.Serialize(archive));
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Serialize's result is handed back rather than checked here, so each caller states the outcome it
// expects. A failed Attach is reported but does not stop the load.
bool Load(const std::string& text, CSerializable& object)
{
    CMemFile file(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive archive;
    EXPECT_TRUE(archive.Attach(&file, true));
    return object.Serialize(archive);
}

TEST(PointArchive, SavedFormsNameEveryMember)
{
    CPoint2D ground(4096, -2048);
    EXPECT_EQ(Save(ground), "<m_x>4096</><m_z>-2048</>");

    CPoint3D space(CPoint2D(1, 2), -3);
    // The derived class's own member comes first, then the ground position's m_x and m_z.
    EXPECT_EQ(Save(space), "<m_y>-3</><m_x>1</><m_z>2</>");

    // The extreme values show that the sign and all ten digits get through.
    COrientedPoint facing(CPoint2D(INT32_MIN, INT32_MAX), 737280);
    EXPECT_EQ(Save(facing), "<m_diroriented>737280</><m_x>-2147483648</><m_z>2147483647</>");
}

TEST(PointArchive, RoundTripRestoresEveryField)
{
    CPoint3D space(CPoint2D(-123456, 7890123), INT32_MIN);
    CPoint3D space2;
    EXPECT_TRUE(Load(Save(space), space2));
    EXPECT_EQ(space2.m_x, -123456);
    EXPECT_EQ(space2.m_z, 7890123);
    EXPECT_EQ(space2.m_y, INT32_MIN);

    COrientedPoint facing(CPoint2D(5, -6), -737280);
    COrientedPoint facing2;
    EXPECT_TRUE(Load(Save(facing), facing2));
    EXPECT_EQ(facing2.m_x, 5);
    EXPECT_EQ(facing2.m_z, -6);
    EXPECT_EQ(facing2.m_diroriented, -737280);
}

TEST(PointArchive, MissingMembersKeepTheirValueAndStillSucceed)
{
    CPoint2D ground(11, 22);
    EXPECT_TRUE(Load("<m_x>5</>", ground));
    EXPECT_EQ(ground.m_x, 5);
    EXPECT_EQ(ground.m_z, 22);

    // Order in the text is free; unknown members are skipped.
    CPoint3D space(CPoint2D(1, 2), 3);
    EXPECT_TRUE(Load("<m_z>-9</><junk>1</><m_y>8</>", space));
    EXPECT_EQ(space.m_x, 1);
    EXPECT_EQ(space.m_z, -9);
    EXPECT_EQ(space.m_y, 8);

    COrientedPoint facing(CPoint2D(1, 2), 3);
    // Empty text is a valid archive: Attach must still succeed, and no member is found, so all
    // three keep their values.
    EXPECT_TRUE(Load("", facing));
    EXPECT_EQ(facing.m_x, 1);
    EXPECT_EQ(facing.m_z, 2);
    EXPECT_EQ(facing.m_diroriented, 3);
}

TEST(PointArchive, NestedPointsAsObjectMembers)
{
    // A point inside another object's element, as the game's records hold them.
    CPoint3D position(CPoint2D(100, 200), 300);
    CMemFile file;
    {
        // The inner block ends the archive before the file's bytes are taken.
        CTextArchive archive;
        ASSERT_TRUE(archive.Attach(&file, false));
        EXPECT_TRUE(archive.MemberObject("m_Position", position, 0));
    }
    const std::string text(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    EXPECT_EQ(text, "<m_Position><m_y>300</><m_x>100</><m_z>200</></>");

    CMemFile in(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
    CTextArchive archive;
    ASSERT_TRUE(archive.Attach(&in, true));
    CPoint3D loaded;
    EXPECT_TRUE(archive.MemberObject("m_Position", loaded, 0));
    EXPECT_EQ(loaded.m_x, 100);
    EXPECT_EQ(loaded.m_z, 200);
    EXPECT_EQ(loaded.m_y, 300);
}

}  // namespace
