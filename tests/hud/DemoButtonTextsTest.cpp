// A toolbar button's tooltip is the text under its button message: every button of the demo
// toolbars must have one in each language, or the player hovers over an empty box.
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace demo_button_texts_test {

std::string Read(const std::string& name)
{
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The numbers that have a text ("number=text" lines, "#" comments).
std::set<int> TextIds(const std::string& table)
{
    std::set<int> ids;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos || eq == 0)
            continue;
        if (line.find_first_not_of("0123456789") == eq)
            ids.insert(std::stoi(line.substr(0, eq)));
    }
    return ids;
}

TEST(DemoButtonTexts, EveryToolbarButtonHasATooltipInEachLanguage)
{
    const std::string toolbar = Read("data/gifcon/toolbar.ini");
    ASSERT_FALSE(toolbar.empty());
    std::set<int> buttons;
    std::istringstream lines(toolbar);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("BUTTONMSG ", 0) == 0)
            buttons.insert(std::stoi(line.substr(10)));
    ASSERT_TRUE(buttons.count(448) && buttons.count(411)) << "the soldier's walk and attack buttons";
    for (const char* table : {"data-src/txt/texte_eng.txt", "data-src/txt/texte_deu.txt"}) {
        SCOPED_TRACE(table);
        const std::set<int> texts = TextIds(Read(table));
        ASSERT_FALSE(texts.empty());
        for (int button : buttons)
            EXPECT_TRUE(texts.count(button)) << "button " << button << " has no tooltip";
    }
}

TEST(DemoButtonTexts, TheButtonsTheToolbarMakesItselfHaveATooltipInEachLanguage)
{
    // The map buttons (the status display's three states among them), the workers' release, the
    // wall tool's buttons, and the trade partners offered with their back button.
    const int buttons[] = {570, 571, 573, 574, 575, 576, 311, 6801, 330, 331, 332, 6670, 6690, 6700, 6610,
                           6802, 6803, 6804, 494, 520, 521, 522, 523, 524, 525, 526, 527, 528};
    for (const char* table : {"data-src/txt/texte_eng.txt", "data-src/txt/texte_deu.txt"}) {
        SCOPED_TRACE(table);
        const std::set<int> texts = TextIds(Read(table));
        for (int button : buttons)
            EXPECT_TRUE(texts.count(button)) << "button " << button << " has no tooltip";
    }
}

// Tab i of the build menu shows text 180 + i as its tooltip: one per "NEWTAB" line.
TEST(DemoButtonTexts, EveryBuildMenuTabHasATooltipInEachLanguage)
{
    const std::string menu = Read("data/gifcon/buildmenu.ini");
    int tabs = 0;
    std::istringstream lines(menu);
    for (std::string line; std::getline(lines, line);)
        tabs += line.rfind("NEWTAB", 0) == 0 ? 1 : 0;
    ASSERT_GT(tabs, 0);
    for (const char* table : {"data-src/txt/texte_eng.txt", "data-src/txt/texte_deu.txt"}) {
        SCOPED_TRACE(table);
        const std::set<int> texts = TextIds(Read(table));
        for (int tab = 0; tab < tabs; ++tab)
            EXPECT_TRUE(texts.count(180 + tab)) << "tab " << tab << " has no tooltip";
    }
}

// The lines a tooltip adds under the button's text by its kind: costs (4), progress while a
// unit is trained or a building raised (301), an upgrade's progress (302), the upgrades left
// (303, 304). A missing one shows as its bare number.
TEST(DemoButtonTexts, TheTooltipsOwnLinesHaveTheirTextsInEachLanguage)
{
    const int lines[] = {4, 301, 302, 303, 304};
    for (const char* table : {"data-src/txt/texte_eng.txt", "data-src/txt/texte_deu.txt"}) {
        SCOPED_TRACE(table);
        const std::set<int> texts = TextIds(Read(table));
        for (int line : lines)
            EXPECT_TRUE(texts.count(line)) << "text " << line;
    }
}

} // namespace demo_button_texts_test
