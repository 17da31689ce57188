// How a unit falls: a rider from the saddle, a swimmer under water, a healer at his work and a
// sapper underground each with the animation of that behaviour; the rest, and each of them in
// plain circumstances, with the type's own.
#include "objects/ObjectTestWorld.h"

#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

#include <string>

namespace death_animation_test {

// Sends the death message to one unit per row and compares the animation it then requests. Each
// type has 5 as its own death animation and one behaviour with a number from 41 to 44, so the
// number alone tells which of the two was used. Status or match bits have to be set before the
// message, because the request is read right after it, with no tick between.
constexpr GUID kRider = 5590, kSwimmer = 5591, kHealer = 5592, kSapper = 5593;
// Must equal the value 170002 that Walker writes into each type.
constexpr int32_t kTypeDeath = 5;

// The extra text goes last because it opens a further PROPID with its own value; the walker's
// values before it are the same for all four types.
std::string Walker(GUID guid, const std::string& more)
{
    return "\nGUID " + std::to_string(guid) +
           "\nNAME Figur\nVALUEID 100 0 0 196608\nPROPID 0\nVALUEID 10001 0 0 1\nVALUEID 10003 0 0 4458752\n"
           "VALUEID 10004 0 0 1229\nVALUEID 10005 0 0 2048\nVALUEID 10006 0 0 94\nPROPID 16\nVALUEID 170001 0 0 0\n"
           "VALUEID 170002 0 0 5\n" +
           more;
}

std::string TypesText()
{
    return ReadDemoFile("data/gifcon/property.ini") + Walker(kRider, "PROPID 13\nVALUEID 140005 0 0 41\n") +
           Walker(kSwimmer, "PROPID 15\nVALUEID 160004 0 0 42\n") +
           Walker(kHealer, "PROPID 29\nVALUEID 300004 0 0 43\n") + Walker(kSapper, "PROPID 52\nVALUEID 530004 0 0 44\n");
}

TEST(DeathAnimation, EachFallsAsItsSituationHasIt)
{
    const struct Row {
        const char* name;
        GUID guid;
        uint32_t status;
        bool underground;
        int32_t anim;
    } rows[] = {
        {"a rider in the saddle", kRider, STATUS_ISMOUNTED, false, 41},
        {"a rider on foot", kRider, 0, false, kTypeDeath},
        {"a swimmer in the water", kSwimmer, STATUS_SWIMMING, false, 42},
        {"a healer at work", kHealer, STATUS_HEAL, false, 43},
        {"a healer idle", kHealer, 0, false, kTypeDeath},
        {"a sapper underground", kSapper, 0, true, 44},
        {"a sapper above ground", kSapper, 0, false, kTypeDeath},
    };
    ObjectTestWorld world{TypesText()};
    ASSERT_TRUE(world.ready);
    int32_t x = 5;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CHandle* unit = world.Create(row.guid, 0, x, 5);
        // Three cells on for each row, from 5 to 23, so no unit is created on the cell of one that
        // fell before.
        x += 3;
        ASSERT_NE(unit, nullptr);
        if (row.status != 0)
            unit->SetStatus(row.status, true);
        if (row.underground)
            unit->SetMatchBits(0x0134);
        // The checks after it are not fatal, so one wrong animation does not keep the remaining
        // rows from running.
        unit->SendMessage(CMessageBlock(PMSG_DIE, {}));
        EXPECT_TRUE(unit->HasStatus(STATUS_DIED));
        EXPECT_EQ(unit->GetRequestedAnimation(), row.anim);
    }
}

} // namespace death_animation_test
