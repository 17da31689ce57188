// A savegame that lacks a member of the world, or names it wrongly, is another game's or a
// damaged one: it must not load as an empty world. Each top-level member of the game engine
// and of the handle manager is taken out of a real savegame in turn, and the load must fail
// naming it.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "game/GameSavegame.h"
#include "support/LogCapture.h"
#include "support/TestLabels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

// One element of a named-member text: where its tag starts, its name and where it ends.
struct Element {
    size_t begin = 0;
    size_t contentBegin = 0;
    size_t end = 0; // past its "</>"
    std::string name;
};

// The elements directly inside [begin, end) of text (names and texts escape "<").
std::vector<Element> Children(const std::string& text, size_t begin, size_t end)
{
    std::vector<Element> children;
    int depth = 0;
    for (size_t at = begin; at < end;) {
        if (text.compare(at, 3, "</>") == 0) {
            --depth;
            at += 3;
            if (depth == 0)
                children.back().end = at;
            continue;
        }
        if (text[at] == '<') {
            const size_t close = text.find('>', at);
            if (depth == 0)
                children.push_back(Element{at, close + 1, 0, text.substr(at + 1, close - at - 1)});
            ++depth;
            at = close + 1;
            continue;
        }
        ++at;
    }
    return children;
}

const Element* Find(const std::vector<Element>& elements, const std::string& name)
{
    for (const Element& e : elements)
        if (e.name == name)
            return &e;
    return nullptr;
}

bool Loads(const std::string& text)
{
    {
        std::ofstream out("variant.sav", std::ios::binary | std::ios::trunc);
        out << text;
    }
    SimRunOptions options;
    options.load = "variant.sav";
    options.steps = 1;
    CSimRun run;
    return run.Start(options);
}

// The demo level saved a few steps in, as plain text.
std::string SavedLevel()
{
    SimRunOptions options;
    std::string error;
    EXPECT_TRUE(ParseSimRunOptions({"--level", "riverford", "--steps", "4"}, options, error)) << error;
    CSimRun run;
    EXPECT_TRUE(run.Start(options));
    for (int i = 0; i < 4; ++i)
        run.Step();
    std::string text;
    EXPECT_TRUE(run.Save("whole.sav"));
    EXPECT_TRUE(CGameSavegame::ReadText("whole.sav", text));
    return text;
}

} // namespace

KORVANTH_LONG_TEST(SavegameMembers, EveryMemberOfTheWorldTakenOutOrMisnamedFailsTheLoadNamingIt);
TEST(SavegameMembers, EveryMemberOfTheWorldTakenOutOrMisnamedFailsTheLoadNamingIt)
{
    DemoDataFolder folder("savegame_members");
    const std::string text = SavedLevel();
    ASSERT_TRUE(Loads(text)) << "the whole savegame loads";

    const std::vector<Element> top = Children(text, 0, text.size());
    const Element* engine = Find(top, "m_GameEngine");
    ASSERT_NE(engine, nullptr);
    const std::vector<Element> engineMembers = Children(text, engine->contentBegin, engine->end - 3);
    const Element* manager = Find(engineMembers, "m_HandleManager");
    ASSERT_NE(manager, nullptr);
    std::vector<Element> members = engineMembers;
    for (const Element& e : Children(text, manager->contentBegin, manager->end - 3))
        members.push_back(e);
    ASSERT_GT(members.size(), 100u);

    // Every member of today's savegames is required of them but the info frames, the cut
    // scene's mode and speed, the castle templates' plan, the planned towers, the lots changing
    // hands and the level script's settings for the handle manager, which savegames written before
    // they were saved lack; the earlier builds' savegames, which lack the later members, still load
    // (the savegame fuzz target's seeds).
    const std::set<std::string> optional = {"m_AddPatternList",    "m_InfoFrames",       "m_IsCinemaScope",
                                            "m_LineToolAssimilate", "m_LineToolNewOwner",  "m_SavedGameSpeed",
                                            "m_TriggerSetting1",    "m_TriggerSetting2",   "m_HandleTable",
                                            "m_AddTowerList"};
    std::set<std::string> loadedWithout;
    for (const Element& member : members) {
        for (const bool misnamed : {false, true}) {
            SCOPED_TRACE(member.name + (misnamed ? " misnamed" : " taken out"));
            std::string variant = text;
            if (misnamed)
                variant.replace(member.begin + 1, member.name.size(), member.name + "X");
            else
                variant.erase(member.begin, member.end - member.begin);
            LogCapture log;
            if (Loads(variant)) {
                loadedWithout.insert(member.name);
                continue;
            }
            EXPECT_TRUE(log.Contains("\"" + member.name + "\"")) << log.All();
        }
    }
    EXPECT_EQ(loadedWithout, optional);
}

TEST(SavegameMembers, AValueOfTheWrongFormFailsTheLoadNamingIt)
{
    DemoDataFolder folder("savegame_members");
    const std::string text = SavedLevel();
    const auto replaced = [&](const std::string& element, const std::string& value) {
        const std::string open = "<" + element + ">";
        const size_t at = text.find(open);
        EXPECT_NE(at, std::string::npos) << element;
        // The element's own "</>", past its children's.
        const Element whole = Children(text, at, text.size()).front();
        std::string variant = text;
        variant.replace(at + open.size(), whole.end - 3 - at - open.size(), value);
        return variant;
    };
    struct Case {
        const char* element;
        std::string value;
        const char* line; // null when the game loads
    };
    const Case cases[] = {
        {"m_GameTickCounter", "-5", "\"m_GameTickCounter\" hat nicht die erwartete Form"},
        {"m_GameTickCounter", "abc", "\"m_GameTickCounter\" hat nicht die erwartete Form"},
        {"m_GameTickCounter", std::string(5000, '7'), "\"m_GameTickCounter\" hat nicht die erwartete Form"},
        {"m_GameTickCounter", "2147483648", "\"m_GameTickCounter\" hat nicht die erwartete Form"},
        {"m_GameTickCounter", "<i0000>1</>", "\"m_GameTickCounter\" hat nicht die erwartete Form"},
        {"m_GameType", "", "\"m_GameType\" hat nicht die erwartete Form"},
        {"m_RollSpeed", "1e999", "\"m_RollSpeed\" hat nicht die erwartete Form"},
        {"m_RollSpeed", "x", "\"m_RollSpeed\" hat nicht die erwartete Form"},
        {"m_Light", "5", "\"m_Light\" hat nicht die erwartete Form"},
        {"m_UnitNames", "<mapsize>2000000000</>", "m_UnitNames nennt 2000000000 Eintr\xE4ge"},
        {"m_GameTickCounter", "2147483647", nullptr},
        {"m_GameType", "-1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.value.substr(0, 20));
        LogCapture log;
        EXPECT_EQ(Loads(replaced(c.element, c.value)), c.line == nullptr);
        if (c.line) {
            EXPECT_TRUE(log.Contains(c.line)) << log.All();
        }
    }
    // A savegame of another build is said so, and loads when it has everything.
    LogCapture log;
    EXPECT_TRUE(Loads(replaced("m_BuildCounter", "V 9.9")));
    EXPECT_TRUE(log.Contains("Spielstand der Version \"V 9.9\" statt \"V 1.1\"")) << log.All();
}

// Below the top: an object's own members and its behaviours' are taken out in turn (every one of
// an object's own, the first, a middle and the last of each behaviour class the savegame holds),
// and the load must fail naming the object, the behaviour and the member.
TEST(SavegameMembers, AMemberTakenOutOfAnObjectOrItsBehaviourFailsTheLoadNamingIt)
{
    DemoDataFolder folder("savegame_members");
    const std::string text = SavedLevel();
    // Each list is kept: Find points into it.
    const std::vector<Element> top = Children(text, 0, text.size());
    const Element* engine = Find(top, "m_GameEngine");
    ASSERT_NE(engine, nullptr);
    const std::vector<Element> engineMembers = Children(text, engine->contentBegin, engine->end - 3);
    const Element* manager = Find(engineMembers, "m_HandleManager");
    ASSERT_NE(manager, nullptr);
    const std::vector<Element> managerMembers = Children(text, manager->contentBegin, manager->end - 3);
    const Element* handles = Find(managerMembers, "m_Handles");
    ASSERT_NE(handles, nullptr);
    const std::vector<Element> objects = Children(text, handles->contentBegin, handles->end - 3);
    ASSERT_FALSE(objects.empty());

    struct Removal {
        std::string line; // the log line that names it
        Element member;
    };
    std::vector<Removal> removals;
    const auto owner = [](const Element& object) {
        return "CHandle 0x" + object.name;
    };
    for (const Element& member : Children(text, objects.front().contentBegin, objects.front().end - 3))
        if (member.name.rfind("PROPID", 0) != 0)
            removals.push_back({owner(objects.front()) + ": gespeichertes Element \"" + member.name + "\" fehlt.", member});
    std::set<std::string> behaviours;
    for (const Element& object : objects)
        for (const Element& behaviour : Children(text, object.contentBegin, object.end - 3)) {
            if (behaviour.name.rfind("PROPID", 0) != 0 || !behaviours.insert(behaviour.name).second)
                continue;
            const std::vector<Element> members = Children(text, behaviour.contentBegin, behaviour.end - 3);
            if (members.empty())
                continue;
            for (const size_t at : std::set<size_t>{0, members.size() / 2, members.size() - 1})
                removals.push_back({owner(object) + " " + behaviour.name + ": gespeichertes Element \"" +
                                        members[at].name + "\" fehlt.",
                                    members[at]});
        }
    ASSERT_GT(removals.size(), 60u);
    ASSERT_GE(behaviours.size(), 5u);

    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.line);
        std::string variant = text;
        variant.erase(removal.member.begin, removal.member.end - removal.member.begin);
        LogCapture log;
        EXPECT_FALSE(Loads(variant));
        EXPECT_TRUE(log.Contains(removal.line)) << log.All().substr(0, 2000);
    }
}

namespace {

// A game saved after steps of the given run, as plain text.
std::string SavedRun(const std::vector<std::string>& args, int steps)
{
    SimRunOptions options;
    std::string error;
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--steps", std::to_string(steps)});
    EXPECT_TRUE(ParseSimRunOptions(all, options, error)) << error;
    CSimRun run;
    EXPECT_TRUE(run.Start(options));
    for (int i = 0; i < steps; ++i)
        run.Step();
    std::string text;
    EXPECT_TRUE(run.Save("whole.sav"));
    EXPECT_TRUE(CGameSavegame::ReadText("whole.sav", text));
    return text;
}

std::vector<Element> Inside(const std::string& text, const Element& element)
{
    return Children(text, element.contentBegin, element.end - 3);
}

} // namespace

// Below the game engine's own members: a player's record, the computer players' control and
// engine, a level script's trigger engine and a running path search each fail the load naming
// the member that is taken out or misnamed.
KORVANTH_LONG_TEST(SavegameMembers, AMemberTakenOutOfAPlayerTheComputerPlayerAScriptOrAPathSearchFailsTheLoadNamingIt);
TEST(SavegameMembers, AMemberTakenOutOfAPlayerTheComputerPlayerAScriptOrAPathSearchFailsTheLoadNamingIt)
{
    DemoDataFolder folder("savegame_members");
    struct Fixture {
        const char* name;
        std::string text;
    };
    // A skirmish with a computer player whose units walk, and a campaign level with its script.
    const Fixture fixtures[] = {
        {"skirmish", SavedRun({"--level", "riverford", "--ai", "1", "--random-commands", "7", "commands.rec"}, 200)},
        {"campaign", SavedRun({"--level", "data/levels/kampagne/grenzmark1.lvl"}, 80)},
    };
    std::set<std::string> owners;
    for (const Fixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        const std::string& text = fixture.text;
        ASSERT_TRUE(Loads(text)) << "the whole savegame loads";
        const std::vector<Element> top = Children(text, 0, text.size());
        const Element* engine = Find(top, "m_GameEngine");
        ASSERT_NE(engine, nullptr);
        const std::vector<Element> engineMembers = Inside(text, *engine);

        struct Nested {
            std::string owner;
            std::vector<Element> members;
        };
        std::vector<Nested> nested;
        const Element* players = Find(engineMembers, "m_Player");
        ASSERT_NE(players, nullptr);
        const std::vector<Element> records = Inside(text, *players);
        ASSERT_GT(records.size(), 2u);
        nested.push_back({"CPlayer", Inside(text, records[1])});
        const Element* control = Find(engineMembers, "m_KIEngine");
        ASSERT_NE(control, nullptr);
        const std::vector<Element> controlMembers = Inside(text, *control);
        nested.push_back({"CKIControl", controlMembers});
        for (const Element& slot : controlMembers)
            if (slot.name.rfind("StartKIControl", 0) == 0 && !Inside(text, slot).empty())
                nested.push_back({"CKIEngine", Inside(text, slot)});
        const Element* triggers = Find(engineMembers, "m_TriggerEngineMap");
        ASSERT_NE(triggers, nullptr);
        for (const Element& entry : Inside(text, *triggers))
            if (entry.name.rfind("v", 0) == 0)
                nested.push_back({"CTriggerEngine", Inside(text, entry)});
        const Element* manager = Find(engineMembers, "m_HandleManager");
        ASSERT_NE(manager, nullptr);
        const std::vector<Element> managerMembers = Inside(text, *manager);
        if (const Element* searches = Find(managerMembers, "m_PathSearches"))
            for (const Element& search : Inside(text, *searches))
                nested.push_back({"BStar2", Inside(text, search)});

        for (const Nested& n : nested) {
            owners.insert(n.owner);
            for (const Element& member : n.members)
                for (const bool misnamed : {false, true}) {
                    SCOPED_TRACE(n.owner + " " + member.name + (misnamed ? " misnamed" : " taken out"));
                    std::string variant = text;
                    if (misnamed)
                        variant.replace(member.begin + 1, member.name.size(), member.name + "X");
                    else
                        variant.erase(member.begin, member.end - member.begin);
                    LogCapture log;
                    EXPECT_FALSE(Loads(variant));
                    EXPECT_TRUE(log.Contains(n.owner + ": gespeichertes Element \"" + member.name + "\" fehlt."))
                        << log.All().substr(0, 2000);
                }
        }
    }
    EXPECT_EQ(owners, (std::set<std::string>{"CPlayer", "CKIControl", "CKIEngine", "CTriggerEngine", "BStar2"}));
}
