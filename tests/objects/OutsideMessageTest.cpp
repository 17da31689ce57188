// Messages from outside (AI, scripts, console, network) reach a behaviour only with the
// parameter words its family list names and never with an id that carries a record.
#include "objects/MessageIds.h"

#include <gtest/gtest.h>

TEST(OutsideMessages, AreCheckedAgainstTheirFamilyList)
{
    struct Case {
        const char* name;
        int32_t id;
        int32_t words;
        bool accepted;
    };
    const Case cases[] = {
        {"a setter without its word", PMSG_PTTOPT_SETGROUPID, 0, false},
        {"a setter with its word", PMSG_PTTOPT_SETGROUPID, 1, true},
        {"one word short", PMSG_PTTOPT_SETDEFAULTSPEED, 1, false},
        {"more words than read", PMSG_PTTOPT_SETMORALE, 5, true},
        {"a query without words", PMSG_PTTOPT_GETGROUPID, 0, true},
        {"an order whose count varies", PMSG_PTTOPT_FINDTO, 0, true},
        {"a record by address", PMSG_PTTOPT_RESOLVE_COLL, 3, false},
        {"a walk-order record", PMSG_PTTOPT_GETFINDTOGOAL, 8, false},
        {"an id of no list", 0x7F00, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsOutsideMessageAccepted(c.id, c.words), c.accepted);
    }
    EXPECT_EQ(GetMsgParamCount(PMSG_PTTOPT_SETDEFAULTSPEED), 2);
    EXPECT_EQ(GetMsgParamCount(0x7F00), -1);
}
