/*
 * Runs trigger scripts against a demo level loaded whole, with recorders in place of the network,
 * the on-screen feedback and the front end. SetUp must succeed before anything else is used: it
 * loads the level, takes the handle manager from the engine and hooks the recorders in. A test
 * then builds script text with Trigger, hands it to AddScript and ticks the returned trigger
 * engine itself, while Steps moves the objects on. Results are read back from the object registry,
 * from script variables or from the recorders' vectors.
 */
#pragma once
// Level scripts on the demo level: the game loaded whole with a script added as the game adds a
// level's, and recorders for what scripts show, keep in the profile and do to the screen.
#include "game/LevelTestSupport.h"

#include "game/GameFeedback.h"
#include "game/GameServices.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "script/TriggerEngine.h"
#include "support/GameEngineProbe.h"
#include "support/RecordingNetwork.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

inline constexpr const char* kScriptDemoLevel = "data/levels/multiplayer/riverford.lvl";
inline constexpr GUID kScriptSoldier = 5101;
// The west camp's area and the ford's, in cells (edges included).
inline constexpr int32_t kWestLeft = 14, kWestTop = 56, kWestRight = 30, kWestBottom = 72;

class ShownTexts : public IGameFeedback {
public:
    void ShowTextOfType(int32_t type, int32_t textId, uint32_t colour, int32_t ms) override
    {
        // Every call becomes one row of int32_t, so tests can compare whole rows; a colour with
        // its top bit set therefore appears as a negative number.
        shown.push_back({type, textId, int32_t(colour), ms});
    }
    void PlaySoundGUID(int32_t soundGuid, int32_t flags) override { sounds.push_back({soundGuid, flags}); }
    void PlaySoundEvent(const std::string& name) override { events.push_back(name); }
    void SendGuiMessage(const std::vector<int32_t>& block) override { gui.push_back(block); }
    void SendToolbarMessage(const std::vector<int32_t>& block) override { toolbar.push_back(block); }
    std::vector<std::vector<int32_t>> toolbar;
    std::vector<std::string> events;
    std::vector<std::vector<int32_t>> gui;
    std::vector<std::vector<int32_t>> shown;
    std::vector<std::vector<int32_t>> sounds;
};

// The player profile's values, as the program's front end keeps them in its campaign.
class ProfileValues : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return u""; }
    bool IsKeyHeld(const char*) const override { return false; }
    // A key that was never written reads as 0, so a test that must tell the two apart has to look
    // in values itself.
    int32_t GetProfileVar(const std::string& key) const override
    {
        auto it = values.find(key);
        return it == values.end() ? 0 : it->second;
    }
    void SetProfileVar(const std::string& key, int32_t value) override { values[key] = value; }
    std::map<std::string, int32_t> values;
};

class LevelScriptActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Folder.HasArchive()) << "the demo_data target was not built";
        LoadWholeLevel(m_Engine, kScriptDemoLevel);
        ASSERT_FALSE(m_Engine.HasLevelFailed());
        m_Handles = m_Engine.GetHandleManager();
        m_Engine.SetNetwork(&m_Network);
        m_Handles->GetEconomy().SetFeedback(&m_Texts);
    }
    void TearDown() override
    {
        // The handle manager is still null when SetUp stopped at an earlier assertion. The
        // recorder is declared after the engine and so destroyed before it, which is why the
        // economy must let go of it here.
        if (m_Handles)
            m_Handles->GetEconomy().SetFeedback(nullptr);
    }
    // The script added as the game adds a level's; null when it does not load.
    CTriggerEngine* AddScript(const std::string& text)
    {
        const std::string file = "levelscripts/script" + std::to_string(++m_Scripts) + ".abl";
        EXPECT_TRUE(m_Folder.Write(file, text));
        // Read before the script is added, because the value it has at this moment is the key
        // under which the new engine is looked up below.
        const int32_t id = GameEngineProbe(m_Engine).m_LastTriggerEngineID;
        if (!m_Engine.AddFlowControl(file))
            return nullptr;
        return m_Engine.GetTriggerEngineMap()[id].get();
    }
    // Builds one trigger block. An empty condition leaves the condition line out, and the closing
    // brace follows the actions directly, so each action line has to bring its own line break.
    static std::string Trigger(const std::string& condition, const std::string& actions)
    {
        return "{\n[BESCHREIBUNG]=t\n" + (condition.empty() ? "" : "[BEDINGUNG=&" + condition + ":c]\n") + actions + "}\n";
    }
    // Takes the first matches in slot order and returns fewer than asked for when the list runs
    // out, so callers check the size.
    std::vector<HID> Soldiers(int32_t list, size_t count)
    {
        std::vector<HID> out;
        for (int32_t slot = 0; slot < m_Handles->Registry().GetCapacity(list) && out.size() < count; ++slot)
            if (const CHandle* h = m_Handles->Registry().InSlot(list, slot); h && h->GetTypeGUID() == kScriptSoldier)
                out.push_back(h->GetHID());
        return out;
    }
    int32_t SoldiersInWestCamp(int32_t list)
    {
        int32_t n = 0;
        for (int32_t slot = 0; slot < m_Handles->Registry().GetCapacity(list); ++slot)
            if (const CHandle* h = m_Handles->Registry().InSlot(list, slot); h && h->GetTypeGUID() == kScriptSoldier) {
                const RasterPos& c = h->GetRasterPos();
                n += c.x >= kWestLeft && c.x <= kWestRight && c.y >= kWestTop && c.y <= kWestBottom;
            }
        return n;
    }
    static int32_t Var(CTriggerEngine& e, const std::string& name)
    {
        int32_t v = 0;
        // The odd number marks a variable the script has not set, which a plain 0 could not.
        return e.GetVariable(name, v) ? v : -12345;
    }
    void Steps(int32_t n)
    {
        // Ticks the handle manager directly, not through the engine's own Tick, so no clock is
        // needed.
        for (int32_t i = 0; i < n; ++i)
            m_Handles->DoGameTick(100);
    }

    GameFolder m_Folder{"level_script_actions"};
    CGameEngine m_Engine;
    CHandleManager* m_Handles = nullptr;
    RecordingNetwork m_Network;
    ShownTexts m_Texts;
    int32_t m_Scripts = 0;
};

class ScreenFades : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return u""; }
    bool IsKeyHeld(const char*) const override { return false; }
    void StartScreenFade(int32_t ms, bool toBlack) override { fades.push_back({ms, toBlack ? 1 : 0}); }
    void EnableFog(bool on) override { fog.push_back(on); }
    std::vector<std::vector<int32_t>> fades;
    std::vector<bool> fog;
};
