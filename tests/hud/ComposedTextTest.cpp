/*
 * Checks ComposeText row by row: each %s takes the next piece, and the rest of the text, other
 * percent signs included, comes through as it stands.
 */
#include <gtest/gtest.h>

#include "hud/ComposedText.h"

namespace {

TEST(ComposedText, EachPlaceTakesTheNextPieceInOrder)
{
    struct Row {
        const char* name;
        std::u16string text;
        std::vector<std::u16string> pieces;
        std::u16string shown;
    };
    // Pieces left over are dropped, like Gelb in the text without a place or x after the lone
    // percent sign.
    const Row rows[] = {
        {"two places", u"%s hat einen %s angeheuert", {u"Gelb", u"Kopfj\u00e4ger"}, u"Gelb hat einen Kopfj\u00e4ger angeheuert"},
        {"no place", u"Kopfj\u00e4ger angeheuert", {u"Gelb"}, u"Kopfj\u00e4ger angeheuert"},
        {"a place without a piece stays empty", u"Der %s und %s", {u"Kopfj\u00e4ger"}, u"Der Kopfj\u00e4ger und "},
        {"other percent signs stay", u"%d%% %s 100%", {u"Rot"}, u"%d%% Rot 100%"},
        {"a piece is not read again", u"%s!", {u"%s"}, u"%s!"},
        {"a percent sign at the end", u"Gold %", {u"x"}, u"Gold %"},
        {"nothing", u"", {}, u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ComposeText(row.text, row.pieces), row.shown) << row.name;
}

}  // namespace
