// Dialogue lines, info texts and info frames of the running game: how long each stays, what
// the HUD is told, and when a script's wait for a text ends (its id listed as finished).
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "script/TriggerEngine.h"
#include "support/GameEngineProbe.h"
#include "support/ScratchFolder.h"
#include "EngineSaveText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

namespace {

// Runs the engine's dialogue lines, info texts, info frames and dialogue scripts against two
// fakes. Texts supplies the strings and the held key and notes which menus are opened;
// DialogFeedback stands in for HUD and sound and records what it is asked. A test shows a text,
// advances time with TickSpeaking or TickInfoTexts, and then reads the recorded GUI blocks
// together with the engine's list of finished text ids, on which waiting scripts depend. An id
// without a string gives an empty text, which the engine treats as nothing to show.
class Texts : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t id) const override
    {
        auto it = texts.find(id);
        return it == texts.end() ? std::u16string() : it->second;
    }
    bool IsKeyHeld(const char* command) const override { return heldKey == command; }
    void OpenGameMenu(const char* page) override { menus.push_back(page); }
    std::map<int32_t, std::u16string> texts;
    std::string heldKey;
    std::vector<std::string> menus;
};

// What the HUD and the sound side were asked, and a speech stream per text id when given.
class DialogFeedback : public IGameFeedback {
public:
    void SendGuiMessage(const std::vector<int32_t>& block) override { gui.push_back(block); }
    void PlaySoundEvent(const std::string& name) override { sounds.push_back(name); }
    // Without a stream both the length and the returned id are -1. With a stream but no sound
    // device the length is still reported while the id is -1, so the engine can time a line that
    // nobody hears.
    int32_t PlaySpeech(int32_t textId, int32_t& lengthMs) override
    {
        auto it = speech.find(textId);
        lengthMs = it == speech.end() ? -1 : it->second;
        if (it == speech.end() || !soundDevice)
            return -1;
        playing = nextId;
        return nextId++;
    }
    int32_t GetSpeechFileLength(int32_t textId) override
    {
        auto it = speech.find(textId);
        return it == speech.end() ? -1 : it->second;
    }
    // Only the latest sound counts as playing, and it never stops by itself: a test ends it by
    // setting playing to -1.
    bool IsSoundPlaying(int32_t id) override { return id == playing; }
    // The fade is only recorded; playing keeps its value.
    void FadeOutSound(int32_t id, int32_t ms) override { fades.push_back({id, ms}); }
    void PauseSound(int32_t id, bool paused) override { pauses.push_back({id, paused}); }
    void ShowInfoFrame(const InfoFrameDesc& desc) override { frames[desc.TextGuid] = desc; }
    void RemoveInfoFrame(int32_t textId) override { frames.erase(textId); }
    // Every slot gets the same rectangle, and it is filled in even when the result says that there
    // is no HUD.
    bool GetGuiSlotRect(int32_t, RectRecord& rect) override
    {
        rect = RectRecord{340, 300, 940, 420};
        return hud;
    }

    std::vector<std::vector<int32_t>> gui;
    std::vector<std::string> sounds;
    std::map<int32_t, int32_t> speech;
    std::vector<std::pair<int32_t, int32_t>> fades;
    std::vector<std::pair<int32_t, bool>> pauses;
    std::map<int32_t, InfoFrameDesc> frames;
    bool soundDevice = true;
    bool hud = true;
    // Sound ids start at 7, which is why the expected fades and pauses name 7 for the first spoken
    // line.
    int32_t nextId = 7;
    int32_t playing = -1;
};

class DialogTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.GetHandleManager()->GetEconomy().SetFeedback(&feedback);
        engine.SetFrontEnd(&texts);
        // At 100 ms per character, text 1 with its 20 characters lasts 2000 ms, text 2 with 10
        // lasts 1000 ms and text 3 with 4 lasts 400 ms.
        engine.SetTimePerChar(100);
        texts.texts[1] = u"twenty characters...";
        texts.texts[2] = u"ten chars.";
        texts.texts[3] = u"four";
    }
    void TearDown() override
    {
        // Detaches the fakes while they still exist, so the engine holds no pointer to them when
        // it is destroyed.
        engine.GetHandleManager()->GetEconomy().SetFeedback(nullptr);
        engine.SetFrontEnd(nullptr);
    }
    // The ids come in the order in which their texts ended, and the list is copied, so reading it
    // consumes nothing.
    std::vector<int32_t> Finished() const
    {
        const CIntList& events = GameEngineProbe(engine).m_SpeakingTextEvents;
        return std::vector<int32_t>(events.begin(), events.end());
    }
    // Runs ms in steps of 50 while the line lasts; how long it ran.
    int32_t RunLine()
    {
        // The limit of 100000 ms keeps a line that never ends from hanging the test. The fake
        // sound is not stopped here, so this suits lines without a stream of their own.
        int32_t ms = 0;
        while (GameEngineProbe(engine).m_IsTextSpeaking && ms < 100000) {
            engine.TickSpeaking(50);
            ms += 50;
        }
        return ms;
    }

    DialogFeedback feedback;
    Texts texts;
    CGameEngine engine;
};

using GuiBlock = std::vector<int32_t>;

TEST_F(DialogTexts, ALineRunsAsLongAsItsSpeechOrItsText)
{
    struct Row {
        const char* name;
        int32_t speechMs;  // -1 no stream
        bool soundDevice;
        int32_t runs;
    };
    const Row rows[] = {
        {"no stream: characters x TimePerChar", -1, true, 2000},
        {"a stream that plays: its length", 1200, true, 1200},
        {"a stream without sound device: half again its length", 1200, false, 1800},
    };
    for (const Row& row : rows) {
        feedback.speech.clear();
        // A length of -1 leaves the map without an entry, which the fake reports as no stream.
        if (row.speechMs >= 0)
            feedback.speech[1] = row.speechMs;
        feedback.soundDevice = row.soundDevice;
        feedback.playing = -1;
        engine.ShowDlgText(1, 0);
        // The sound stops on its own once its time is over.
        int32_t ms = 0;
        while (GameEngineProbe(engine).m_IsTextSpeaking && ms < 100000) {
            // The sound is ended just before the tick that reaches its length: for 1200 ms that
            // happens at ms = 1150, so the line closes at exactly 1200.
            if (ms + 50 >= row.speechMs)
                feedback.playing = -1;
            engine.TickSpeaking(50);
            ms += 50;
        }
        EXPECT_EQ(ms, row.runs) << row.name;
        EXPECT_EQ(Finished(), (std::vector<int32_t>{1})) << row.name;
        // The rows share one engine, so the report of this row must go before the next one is
        // checked.
        GameEngineProbe(engine).m_SpeakingTextEvents.RemoveAll();
    }
}

TEST_F(DialogTexts, TheLineShowsAndHidesInItsDialogueSlot)
{
    engine.ShowDlgText(2, 1);
    // Block 32 shows a line and carries the slot and then the text id; block 33 hides the slot
    // again.
    EXPECT_EQ(feedback.gui, (std::vector<GuiBlock>{{32, 1, 2, -1}}));
    RunLine();
    EXPECT_EQ(feedback.gui.back(), (GuiBlock{33, 1}));
}

TEST_F(DialogTexts, ALineStillSpeakingOutlivesItsCounter)
{
    feedback.speech[3] = 100;
    engine.ShowDlgText(3, 0);
    // Ten ticks make 500 ms, beyond both the stream's 100 ms and the 400 ms of the text, yet the
    // line stays because its sound still plays.
    for (int i = 0; i < 10; ++i)
        engine.TickSpeaking(50);
    EXPECT_TRUE(GameEngineProbe(engine).m_IsTextSpeaking);
    feedback.playing = -1;
    engine.TickSpeaking(50);
    EXPECT_FALSE(GameEngineProbe(engine).m_IsTextSpeaking);
}

TEST_F(DialogTexts, ThePausedGameHoldsTheSpokenLineAndLetsItGoOnWhenResumed)
{
    engine.SetGameType(GAMETYPE_SINGLE_LEVEL);
    engine.PauseGame();
    engine.ResumeGame();
    EXPECT_TRUE(feedback.pauses.empty()) << "nothing spoken, nothing held";
    feedback.speech[1] = 5000;
    engine.ShowDlgText(1, 0);
    engine.PauseGame();
    engine.ResumeGame();
    engine.TogglePause();
    using Pause = std::pair<int32_t, bool>;
    // One entry for each of the three calls made while the line is spoken: pause, resume, and the
    // toggle that pauses again.
    EXPECT_EQ(feedback.pauses, (std::vector<Pause>{{7, true}, {7, false}, {7, true}}));
}

TEST_F(DialogTexts, ANewLineReportsTheCutOffOneAtOnceAndItselfOnlyWhenItEnds)
{
    feedback.speech[1] = 5000;
    engine.ShowDlgText(1, 0);
    engine.ShowDlgText(2, 0);
    EXPECT_EQ(Finished(), (std::vector<int32_t>{1}));
    ASSERT_EQ(feedback.fades.size(), 1u);
    // The first line's sound, id 7, is faded over 2000 ms instead of being cut.
    EXPECT_EQ(feedback.fades[0], (std::pair<int32_t, int32_t>{7, 2000}));
    RunLine();
    EXPECT_EQ(Finished(), (std::vector<int32_t>{1, 2}));
}

TEST_F(DialogTexts, NeitherSpeechNorTextShowsNothing)
{
    engine.ShowDlgText(99, 0);
    EXPECT_FALSE(GameEngineProbe(engine).m_IsTextSpeaking);
    EXPECT_TRUE(feedback.gui.empty());
    // The line is over at once: a script waiting for it goes on (a headless game has no texts).
    EXPECT_EQ(Finished(), (std::vector<int32_t>{99}));
    // Cutting a spoken line off, it takes that line's text away and reports both.
    engine.ShowDlgText(1, 1);
    // Cleared so that only the messages caused by text 98 remain: the hiding of slot 1, and
    // nothing for slot 0.
    feedback.gui.clear();
    engine.ShowDlgText(98, 0);
    EXPECT_EQ(Finished(), (std::vector<int32_t>{99, 1, 98}));
    EXPECT_EQ(feedback.gui, (std::vector<GuiBlock>{{33, 1}}));
    EXPECT_FALSE(GameEngineProbe(engine).m_IsTextSpeaking);
}

TEST_F(DialogTexts, AShownLineNoLongerCountsAsFinishedAndReportsAreConsumedOneByOne)
{
    GameEngineProbe(engine).m_SpeakingTextEvents.AddTail(2);
    GameEngineProbe(engine).m_SpeakingTextEvents.AddTail(2);
    // Two reports of the same id are kept as two entries and one call takes away one of them.
    // Showing the text again then drops the one left over, so a script cannot mistake the old
    // report for the end of the new line.
    EXPECT_TRUE(engine.RemoveSpeakingTextEvent(2));
    EXPECT_TRUE(engine.IsSpeakingTextEvent(2));
    engine.ShowDlgText(2, 0);
    EXPECT_FALSE(engine.IsSpeakingTextEvent(2));
    EXPECT_FALSE(engine.RemoveSpeakingTextEvent(2));
}

TEST_F(DialogTexts, AnInfoFrameLineEndsWithItsFrame)
{
    engine.AddInfoFrame(10, 20, 2, 0);
    engine.ShowDlgText(2, 4);
    // A line in slot 4 sends no GUI block; the frame that already holds the text is its display.
    EXPECT_TRUE(feedback.gui.empty());
    RunLine();
    EXPECT_TRUE(feedback.frames.empty());
    EXPECT_TRUE(engine.GetInfoFrames().empty());
}

TEST_F(DialogTexts, SpeechLengthFromTheStreamElseTheText)
{
    feedback.speech[3] = 4321;
    EXPECT_EQ(engine.GetSpeechLength(3), 4321);
    // Text 2 has no stream, so its 10 characters at 100 ms count; an id with neither stream nor
    // text gives 0.
    EXPECT_EQ(engine.GetSpeechLength(2), 1000);
    EXPECT_EQ(engine.GetSpeechLength(99), 0);
}

TEST_F(DialogTexts, InfoTextsRunOneAndAHalfTimesTheirTextInTheirSlot)
{
    // The first argument is the slot, and 4 and -1 lie outside the range; the third call has a
    // good slot but an id without text. None of them may reach the HUD.
    EXPECT_FALSE(engine.ShowInfoText(4, 2));
    EXPECT_FALSE(engine.ShowInfoText(-1, 2));
    EXPECT_FALSE(engine.ShowInfoText(0, 99));
    EXPECT_TRUE(feedback.gui.empty());
    ASSERT_TRUE(engine.ShowInfoText(1, 2));
    // Ten characters at 100 ms, times one and a half, give 1500 ms. Info slot 1 appears to the HUD
    // as slot 3.
    EXPECT_EQ(GameEngineProbe(engine).m_ShowInfoTimer[1], 1500);
    EXPECT_EQ(feedback.gui, (std::vector<GuiBlock>{{32, 3, 2, -1}}));
    EXPECT_EQ(feedback.sounds, (std::vector<std::string>{"SFX_TEXT"}));
    const CIntList& history = GameEngineProbe(engine).m_InfoHistory;
    EXPECT_EQ(std::vector<int32_t>(history.begin(), history.end()), (std::vector<int32_t>{2}));
    // After 29 ticks 1450 ms have passed and the text still stands; the thirtieth reaches 1500 and
    // both hides and reports it.
    for (int i = 0; i < 29; ++i)
        engine.TickInfoTexts(50);
    EXPECT_TRUE(Finished().empty());
    engine.TickInfoTexts(50);
    EXPECT_EQ(feedback.gui.back(), (GuiBlock{33, 3}));
    EXPECT_EQ(Finished(), (std::vector<int32_t>{2}));
}

TEST_F(DialogTexts, AnInfoTextInABusySlotReportsTheOldOneAndRestarts)
{
    engine.ShowInfoText(0, 2);
    engine.TickInfoTexts(500);
    engine.ShowInfoText(0, 3);
    EXPECT_EQ(Finished(), (std::vector<int32_t>{2}));
    // The new text gets its full time, 4 * 100 * 1.5 = 600 ms, with nothing carried over from the
    // 500 ms already run in this slot.
    EXPECT_EQ(GameEngineProbe(engine).m_ShowInfoTimer[0], 600);
    EXPECT_EQ(GameEngineProbe(engine).m_ShowInfoTextID[0], 3);
}

TEST_F(DialogTexts, CinemaModeHidesEveryInfoTextAtTheNextTick)
{
    engine.ShowInfoText(0, 2);
    engine.ShowInfoText(3, 1);
    engine.SetCinemaScope(true);
    EXPECT_EQ(feedback.gui.back(), (GuiBlock{27, 1}));
    // The texts had 1500 and 3000 ms to run, so it is cinema mode and not their timers that ends
    // them in this tick. They are reported in slot order.
    engine.TickInfoTexts(50);
    EXPECT_EQ(Finished(), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(GameEngineProbe(engine).m_ShowInfoTimer[0], 0);
    EXPECT_EQ(GameEngineProbe(engine).m_ShowInfoTimer[3], 0);
    // Turning off also fills the hero slots again after the bars go.
    const size_t before = feedback.gui.size();
    engine.SetCinemaScope(false);
    // Switching off sends more than one block, so the new ones are searched for {27, 0} rather
    // than the last one being compared.
    const std::vector<GuiBlock> sent(feedback.gui.begin() + static_cast<std::ptrdiff_t>(before), feedback.gui.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), GuiBlock{27, 0}), sent.end());
}

TEST_F(DialogTexts, PortraitsGoToTheHudInWhiteWithTheirFrame)
{
    engine.ShowPortrait(1, 5, 3);
    engine.HidePortrait(1);
    EXPECT_EQ(feedback.gui, (std::vector<GuiBlock>{{30, 1, 5, -1, 3, -1}, {31, 1}}));
}

TEST_F(DialogTexts, InfoFramesOnePerTextWithTheirTypesEdge)
{
    struct Row {
        int32_t type;
        int32_t flags;
    };
    // Types 1 to 3 each add their own bits to the base 0x40; the unknown type 7 falls back to the
    // plain base.
    const Row rows[] = {{0, 0x40}, {1, 0x41}, {2, 0x42}, {3, 0x440}, {7, 0x40}};
    for (const Row& row : rows) {
        engine.AddInfoFrame(10, 20, 2, row.type);
        // Each pass uses text 2 again, so the new frame replaces the old one and the count stays
        // at one.
        ASSERT_EQ(feedback.frames.size(), 1u);
        const InfoFrameDesc& d = feedback.frames.at(2);
        EXPECT_EQ(d.Flags, row.flags) << row.type;
        // The frame starts at the given point and measures 100 by 100.
        EXPECT_EQ(d.Extent, (RectRecord{10, 20, 110, 120}));
        EXPECT_EQ(d.Background, "data/gifcon/infoframe.bkg");
        EXPECT_EQ(d.TextFlags, 7);
        EXPECT_EQ(d.TextFont, "InfoFrame");
        EXPECT_EQ(d.TextColor, 0xFFFFFFFFu);
    }
    EXPECT_EQ(engine.GetInfoFrames().size(), 1u);
    engine.RemoveInfoFrame(2);
    EXPECT_TRUE(feedback.frames.empty());
    // Removing a frame that is already gone must simply return.
    engine.RemoveInfoFrame(2);
}

TEST_F(DialogTexts, AnInGameDialogPausesTheGameInTheMenuFrameStyle)
{
    engine.SetGameType(GAMETYPE_SINGLE_LEVEL);
    // Without a slot rectangle the dialogue does not start at all: no frame, no pause and, as the
    // count of 1 at the end shows, no history entry.
    feedback.hud = false;
    engine.StartInGameDialog(3, 1);
    EXPECT_TRUE(feedback.frames.empty());
    EXPECT_FALSE(engine.GetPauseState());
    feedback.hud = true;
    engine.StartInGameDialog(3, 1);
    ASSERT_EQ(feedback.frames.count(3), 1u);
    // The second argument is added to the style 0x250, so 1 gives 0x251 here, while the savegame
    // test passes 0 and gets 0x250.
    EXPECT_EQ(feedback.frames.at(3).Flags, 0x251);
    EXPECT_EQ(feedback.frames.at(3).Extent, (RectRecord{340, 300, 940, 420}));
    EXPECT_TRUE(engine.GetPauseState());
    EXPECT_EQ(GameEngineProbe(engine).m_InfoHistory.GetCount(), 1);
}

TEST_F(DialogTexts, InfoFramesSurviveASavegameAndComeBackOnScreen)
{
    engine.SetGameType(GAMETYPE_SINGLE_LEVEL);
    engine.AddInfoFrame(10, 20, 2, 1);
    // Portrait and FrameID are set by hand to distinct values, so that a field lost or swapped in
    // the savegame shows up.
    engine.InfoFrames()[2].Portrait = 77;
    engine.InfoFrames()[2].FrameID = 5;
    engine.StartInGameDialog(3, 0);
    const std::string saved = SaveEngine(engine);

    // The loaded game gets a feedback of its own, so its frames are not mixed with those the
    // saving game has shown.
    DialogFeedback shown;
    CGameEngine loaded;
    loaded.GetHandleManager()->GetEconomy().SetFeedback(&shown);
    // A frame of the game before the load does not stay.
    loaded.InfoFrames()[9] = InfoFrameDesc{};
    ASSERT_TRUE(LoadEngine(saved, loaded));
    ASSERT_EQ(loaded.GetInfoFrames().size(), 2u);
    for (int32_t id : {2, 3}) {
        SCOPED_TRACE(id);
        const InfoFrameDesc& was = engine.GetInfoFrames().at(id);
        const InfoFrameDesc& is = loaded.GetInfoFrames().at(id);
        EXPECT_EQ(is.Flags, was.Flags);
        EXPECT_EQ(is.Background, was.Background);
        EXPECT_EQ(is.TextFlags, was.TextFlags);
        EXPECT_EQ(is.TextGuid, id);
        EXPECT_EQ(is.TextFont, was.TextFont);
        EXPECT_EQ(is.TextColor, was.TextColor);
        EXPECT_EQ(is.Extent, was.Extent);
        EXPECT_EQ(is.Portrait, was.Portrait);
        EXPECT_EQ(is.FrameID, was.FrameID);
        // The portrait area's size is not saved.
        EXPECT_EQ(is.unsavedFrame[0], 0);
        EXPECT_EQ(is.unsavedFrame[1], 0);
    }
    EXPECT_EQ(loaded.GetInfoFrames().at(2).Portrait, 77);
    EXPECT_EQ(loaded.GetInfoFrames().at(3).Flags, 0x250);
    // The HUD side is filled by this call, so the frames are counted on the new feedback only
    // after it.
    loaded.ShowAllInfoFrames();
    EXPECT_EQ(shown.frames.size(), 2u);
    EXPECT_EQ(shown.frames.count(3), 1u);

    // A savegame written before the frames were saved loads without frames.
    std::string older = saved;
    const size_t at = older.find("<m_InfoFrames>");
    ASSERT_NE(at, std::string::npos);
    // Both names are 14 characters long, so the text around the renamed entry keeps its positions;
    // the loader meets a name it does not know and finds no frames entry.
    older.replace(at, 14, "<m_Unknown007>");
    CGameEngine fromOlder;
    fromOlder.InfoFrames()[9] = InfoFrameDesc{};
    ASSERT_TRUE(LoadEngine(older, fromOlder));
    EXPECT_TRUE(fromOlder.GetInfoFrames().empty());
    // TearDown looks after the fixture's engine only, so this one is detached here.
    loaded.GetHandleManager()->GetEconomy().SetFeedback(nullptr);
}

TEST_F(DialogTexts, ADialogScriptHoldsTheLevelScriptsAndTheQuestMenuKeyWhileItRuns)
{
    ScratchFolder folder("dialog_script_holds");
    // A trigger that waits for a switch nobody sets keeps the dialogue script going.
    ASSERT_TRUE(folder.Write("talk.abl", "{\n[BESCHREIBUNG]=talk\n[BEDINGUNG=&5;never:nie]\n}\n"));
    engine.SetGameType(GAMETYPE_SINGLE_LEVEL);
    // The map owns the level's script; the plain pointer below stays usable as long as the entry
    // does.
    engine.GetTriggerEngineMap()[1] = std::make_unique<CTriggerEngine>(&engine, 1);
    CTriggerEngine* level = engine.GetTriggerEngineMap()[1].get();
    level->SetKiPaused(false); // as the game adds a level's script
    // The key stays held through the following steps, so whether a menu opens depends on the
    // dialogue script and the pause alone.
    texts.heldKey = "KD_CHECK_QUESTMENU";

    EXPECT_FALSE(engine.StartDialogTrigger(folder.File("missing.abl")));
    EXPECT_FALSE(engine.IsDialogTriggerRunning());
    EXPECT_EQ(engine.GetDialogTriggerEngine(), nullptr);

    ASSERT_TRUE(engine.StartDialogTrigger(folder.File("talk.abl")));
    CTriggerEngine* dialog = engine.GetDialogTriggerEngine();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetEngineID(), -1);
    // The two calls together give the dialogue script exactly one tick, as the count of 1 below
    // shows.
    engine.CheckQuestMenuKey(50);
    engine.TickTriggerEngines(50);
    // The dialogue script ran, the level's did not, and the key opened nothing.
    EXPECT_EQ(dialog->GetTickCount(), 1);
    EXPECT_EQ(level->GetTickCount(), 0);
    EXPECT_TRUE(texts.menus.empty());

    // Paused, the dialogue script waits too.
    engine.PauseGame();
    engine.CheckQuestMenuKey(50);
    EXPECT_EQ(dialog->GetTickCount(), 1);
    engine.ResumeGame();

    // Stopped: the script goes, the level's scripts run again and the key opens the quest menu.
    engine.StopDialogTrigger();
    engine.CheckQuestMenuKey(50);
    EXPECT_EQ(engine.GetDialogTriggerEngine(), nullptr);
    engine.TickTriggerEngines(50);
    EXPECT_EQ(level->GetTickCount(), 1);
    EXPECT_EQ(texts.menus, (std::vector<std::string>{"questmenu"}));

    // A request for the options is served at the next step, once.
    texts.heldKey.clear();
    // With the key released and the list empty, the only menu that can appear is the requested
    // one. The first step opens it and clears the request, so the second adds nothing.
    texts.menus.clear();
    engine.RequestIngameOptions(true);
    engine.CheckQuestMenuKey(50);
    engine.CheckQuestMenuKey(50);
    EXPECT_EQ(texts.menus, (std::vector<std::string>{"ingameoptions"}));
    EXPECT_FALSE(engine.IsIngameOptionsRequested());
}

TEST_F(DialogTexts, ANewDialogScriptReplacesTheRunningOne)
{
    ScratchFolder folder("dialog_script_replaced");
    ASSERT_TRUE(folder.Write("a.abl", "a\n"));
    ASSERT_TRUE(folder.Write("b.abl", "b\n"));
    ASSERT_TRUE(engine.StartDialogTrigger(folder.File("a.abl")));
    // This step belongs to the first script; the count of 0 checked below shows that the second
    // one starts afresh.
    engine.CheckQuestMenuKey(50);
    ASSERT_TRUE(engine.StartDialogTrigger(folder.File("b.abl")));
    // The directory already ends in its separator, so joining the two parts gives the full path.
    EXPECT_EQ(engine.GetDialogTriggerEngine()->GetFileDir() + engine.GetDialogTriggerEngine()->GetFileName(),
              folder.File("b.abl"));
    EXPECT_EQ(engine.GetDialogTriggerEngine()->GetTickCount(), 0);
    // A failed start leaves no script running.
    EXPECT_FALSE(engine.StartDialogTrigger(folder.File("none.abl")));
    EXPECT_FALSE(engine.IsDialogTriggerRunning());
}

}  // namespace
