// The toolbar file: a button message named in two blocks keeps its first record in the index
// and warns, and the later block keeps its own record in its toolbar.
#include "objects/ToolbarDefs.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

TEST(ToolbarDefs, AMessageInTwoBlocksKeepsItsFirstRecordAndWarns)
{
    LogCapture log;
    CToolbarDefs defs;
    defs.ReadText("GUID 7\nBUTTONID 3\nBUTTONMSG 447\nTARGET_MSG\nENDGUID\n"
                  "GUID 8\nBUTTONID 5\nBUTTONMSG 447\nDO_MSG\nENDGUID\n");
    ButtonDef indexed;
    ASSERT_TRUE(defs.GetToolbarButton(447, indexed));
    EXPECT_EQ(indexed.buttonId, 3);
    EXPECT_EQ(indexed.flags, uint32_t(TARGET_MSG));
    ASSERT_NE(defs.GetToolbar(8), nullptr);
    ASSERT_EQ(defs.GetToolbar(8)->size(), 1u) << "the later record stays in its toolbar";
    EXPECT_EQ(defs.GetToolbar(8)->front().buttonId, 5);
    EXPECT_TRUE(log.Contains("doppelte buttonmsg 447, wird ignoriert")) << log.All();
}
