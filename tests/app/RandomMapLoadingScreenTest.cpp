// The loading screen a random map shows while it is made: the demo's sky and bar with a line of
// its own, in each language of the demo.
#include <gtest/gtest.h>

#include <string>

#include "app/LoadingScreen.h"
#include "gui/TextManager.h"
#include "support/GameFolder.h"

TEST(RandomMapLoadingScreen, ItsLineSaysTheMapIsBeingMadeInEachLanguage)
{
    GameFolder folder("random_map_loading_screen");
    if (!folder.HasArchive())
        GTEST_SKIP() << "demo archive not built";
    CLoadingScreen screen;
    ASSERT_TRUE(screen.Load("data/gifcon/randommap.ldg"));
    ASSERT_EQ(screen.GetTextBlocks().size(), 1u);
    const int32_t line = screen.GetTextBlocks()[0].textId;
    const struct {
        const char* localisation;
        const char16_t* text;
    } languages[] = {
        {"data/txt/localisation.deu", u"Die Zufallskarte wird erzeugt ..."},
        {"data/txt/localisation.eng", u"The random map is being made ..."},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.localisation);
        ASSERT_TRUE(TextManager().LoadLocalisation(language.localisation, nullptr));
        const char16_t* text = TextManager().GetText(line);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::u16string(text), language.text);
        TextManager().Clear();
    }
}
