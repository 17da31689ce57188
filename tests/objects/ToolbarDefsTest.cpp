// The toolbar file: a button message named in two blocks keeps its first record in the index
// and warns, and the demo toolbars name every message once, so their reading warns of nothing.
#include "objects/ToolbarDefs.h"
#include "support/LogCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

TEST(ToolbarDefs, TheDemoToolbarsNameEveryButtonMessageOnce)
{
    LogCapture log;
    CToolbarDefs defs;
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/data/gifcon/toolbar.ini", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    defs.ReadText(text);
    EXPECT_FALSE(log.Contains("doppelte buttonmsg")) << log.All();
    EXPECT_FALSE(log.Contains("ENDGUID")) << log.All();
    // The house keeps the buttons of a building that trains: empty it, quarter, meeting point.
    const std::vector<ButtonDef>* house = defs.GetToolbar(5201);
    ASSERT_NE(house, nullptr);
    for (int32_t message : {416, 410, 447}) {
        int n = 0;
        for (const ButtonDef& b : *house)
            n += b.buttonMsg == message ? 1 : 0;
        EXPECT_EQ(n, 1) << message;
    }
}
