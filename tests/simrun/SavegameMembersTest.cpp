// A savegame that lacks a member of the world, or names it wrongly, is another game's or a
// damaged one: it must not load as an empty world. Each top-level member of the game engine
// and of the handle manager is taken out of a real savegame in turn, and the load must fail
// naming it.
#include "DemoDataFolder.h"
#include "SimRun.h"
#include "game/GameSavegame.h"
#include "support/LogCapture.h"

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

    // Members that savegames of earlier builds (the savegame fuzz target's seeds among them) lack
    // and that load without them, keeping what the level set up.
    const std::set<std::string> optional = {
        "m_AttackBonusTable", "m_AttackedPositions", "m_BannerMap", "m_ButtonLocked", "m_CameraMoveList",
        "m_CollisionHardList", "m_CollisionSoftList", "m_CountDownList", "m_EnemyList", "m_FOGClearedUp",
        "m_FOGClearedUpWork", "m_FOGVisible", "m_FOGVisibleWork", "m_FirstTickDone", "m_FogCurPlayerID",
        "m_FogHandleEnumPos", "m_FogHandlesPerTick", "m_FogHandlesProcessed", "m_FogShowMode", "m_FriendList",
        "m_GameTickLists", "m_InfoFrames", "m_LastSelectedHandleIndex", "m_LineToolLastClick", "m_MaxHeroLevel",
        "m_MaxNormalLevel", "m_MountyBonusTable", "m_NextGroupID", "m_ParticleManager", "m_PathPlanner", "m_PathSearches",
        "m_PatternEngine", "m_SearchNewTargetQueue", "m_SearchQueueSnapshot", "m_SlotGenerations", "m_TempView",
        "m_TunierResult", "m_UnitGroups", "m_ViewList",
    };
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
