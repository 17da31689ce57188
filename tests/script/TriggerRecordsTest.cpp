// Triggers with their conditions and actions as saved: what is written loads back the same,
// entries saved as none come back as new defaults, and a damaged trigger fails the load.
#include "script/Trigger.h"
#include "script/TriggerEngine.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {
using Triggers = std::vector<std::unique_ptr<CTrigger>>;

// The values differ from a new trigger's wherever that matters to loading. The angle brackets in
// the name also occur in the archive's own markup, so the name comes back whole only if they are
// kept apart from it.
std::unique_ptr<CTrigger> Running()
{
    auto trigger = std::make_unique<CTrigger>();
    trigger->m_TriggerName = "Br\xFC" "cke <Nord>";
    trigger->m_bDeleteMe = false;
    trigger->m_IsRunning = true;
    // Points at the second of the two actions added below; loading checks this index against the
    // length of the list.
    trigger->m_CurActionIndex = 1;
    trigger->m_TimeoutCountdown = 2500;
    auto condition = std::make_unique<CTriggerCondition>();
    condition->m_iID = 14;
    condition->m_ConditionOr = true;
    condition->m_arrayParameter = {"3", "-1", "area br\xFC" "cke"};
    trigger->m_arrayBedingungen.push_back(std::move(condition));
    // The second condition keeps its defaults, so a filled and an untouched entry are saved side
    // by side.
    trigger->m_arrayBedingungen.push_back(std::make_unique<CTriggerCondition>());
    // Action 7 does not wait and has the parameter "14"; action 31 waits and has "62".
    for (int32_t id : {7, 31}) {
        auto action = std::make_unique<CTriggerAction>();
        action->m_iID = id;
        action->m_DoWait = id == 31;
        action->m_arrayParameter = {std::to_string(id * 2)};
        trigger->m_arrayAktion.push_back(std::move(action));
    }
    return trigger;
}

// Load has to use the same member name, as the archive labels the list with it.
std::string Save(Triggers& triggers)
{
    return SaveArchiveText([&](CTextArchive& a) { a.MemberArray("m_arrayTriggers", triggers, 0); });
}

bool Load(const std::string& text, Triggers& triggers)
{
    return LoadArchiveText(text, [&](CTextArchive& a) { a.MemberArray("m_arrayTriggers", triggers, 0); });
}

} // namespace

TEST(TriggerRecords, WhatIsSavedLoadsTheSame)
{
    Triggers triggers;
    triggers.push_back(Running());
    triggers.push_back(std::make_unique<CTrigger>());
    triggers.back()->m_bDeleteMe = true;
    const std::string text = Save(triggers);
    // Pins the layout itself: the flag directly before the conditions, and the join first in each
    // condition. A save followed by a load would not notice a change made to both sides alike.
    EXPECT_NE(text.find("<m_bDeleteMe>0</><m_arrayBedingungen><arraysize>2</><i0000><m_ConditionOr>1</>"),
              std::string::npos)
        << text;

    Triggers loaded;
    LogCapture log;
    ASSERT_TRUE(Load(text, loaded)) << log.All();
    ASSERT_EQ(loaded.size(), 2u);
    const CTrigger& t = *loaded[0];
    EXPECT_EQ(t.m_TriggerName, "Br\xFC" "cke <Nord>");
    EXPECT_TRUE(t.m_IsRunning);
    EXPECT_EQ(t.m_CurActionIndex, 1);
    EXPECT_EQ(t.m_TimeoutCountdown, 2500);
    ASSERT_EQ(t.m_arrayBedingungen.size(), 2u);
    EXPECT_EQ(t.m_arrayBedingungen[0]->m_arrayParameter, (std::vector<std::string>{"3", "-1", "area br\xFC" "cke"}));
    EXPECT_TRUE(t.m_arrayBedingungen[0]->m_ConditionOr);
    ASSERT_EQ(t.m_arrayAktion.size(), 2u);
    EXPECT_EQ(t.m_arrayAktion[1]->m_iID, 31);
    EXPECT_TRUE(t.m_arrayAktion[1]->m_DoWait);
    EXPECT_TRUE(loaded[1]->m_bDeleteMe);
    // Saving what was loaded must give the same bytes, which also covers the second trigger and
    // the fields not checked one by one.
    EXPECT_EQ(Save(loaded), text);
}

TEST(TriggerRecords, NoneIsAnEmptyElementAndLoadsAsANewObject)
{
    Triggers triggers;
    triggers.push_back(nullptr);
    triggers.push_back(Running());
    // An action missing from the middle of a filled trigger: its place must be kept, or
    // m_CurActionIndex would point at a different action after loading.
    triggers[1]->m_arrayAktion[0].reset();
    const std::string text = Save(triggers);
    // An entry without an object still writes its numbered element, only with nothing inside, so
    // the entries after it keep their positions.
    EXPECT_NE(text.find("<i0000></>"), std::string::npos) << text;

    Triggers loaded;
    ASSERT_TRUE(Load(text, loaded));
    ASSERT_EQ(loaded.size(), 2u);
    ASSERT_NE(loaded[0], nullptr);
    EXPECT_TRUE(loaded[0]->m_arrayAktion.empty());
    EXPECT_EQ(loaded[0]->m_CurActionIndex, 0);
    ASSERT_NE(loaded[1]->m_arrayAktion[0], nullptr);
    EXPECT_EQ(loaded[1]->m_arrayAktion[0]->m_iID, 0);

    std::unique_ptr<CTriggerEngine> engine;
    // The same rule for a single owned object instead of a list: the pointer is still null when it
    // is saved, and loading has to fill it with a new engine.
    const std::string none = SaveArchiveText([&](CTextArchive& a) { a.Member("e", engine, 0); });
    ASSERT_TRUE(LoadArchiveText(none, [&](CTextArchive& a) { a.Member("e", engine, 0); }));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetCountdown(), -1);
}

TEST(TriggerRecords, DamagedTriggersFailTheLoadWithALogLine)
{
    Triggers triggers;
    triggers.push_back(Running());
    const std::string text = Save(triggers);
    const std::pair<const char*, std::string> cases[] = {
        {"action beyond the list", ReplaceInText(text, "<m_CurActionIndex>1</>", "<m_CurActionIndex>3</>")},
        {"negative action", ReplaceInText(text, "<m_CurActionIndex>1</>", "<m_CurActionIndex>-1</>")},
        {"negative condition id", ReplaceInText(text, "<m_iID>14</>", "<m_iID>-14</>")},
        {"negative action id", ReplaceInText(text, "<m_iID>31</>", "<m_iID>-2</>")},
        {"cut off", text.substr(0, text.size() / 2)},
    };
    // The trigger has two actions, so index 3 lies beyond the list. The ids are searched with
    // their tag because 14 also occurs as a parameter of the first action; with the tag, 14 is
    // found only in the condition and 31 only in the second action.
    for (const auto& [name, damaged] : cases) {
        SCOPED_TRACE(name);
        Triggers loaded;
        LogCapture log;
        EXPECT_FALSE(Load(damaged, loaded));
        // The mask accepts either level, as the cases range from a single bad value to a text that
        // breaks off.
        EXPECT_GE(log.Count(LOG_WARNING | LOG_ERROR), 1u);
    }
}
