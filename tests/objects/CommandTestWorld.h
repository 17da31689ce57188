/*
 * Executes player commands in a level with eight active players and empty stocks, and turns the
 * outcome into text that a test can compare. A command starts as a plain list of words, becomes a
 * message block in Block and goes through Run to the manager's command code. Its effects are read
 * in three places: the lines FeedbackRecorder collected, the object queues as Queued prints them,
 * and StateText, which can be taken before and after a command to show whether anything changed.
 * CommandWorld hooks its recorder into the economy when built and must unhook it when destroyed.
 */
#pragma once
// A running level for the player-command tests: the object test world with a recorder of what
// the game tells the player, and helpers to run commands and read what the objects were told.
#include "objects/ObjectTestWorld.h"

#include "game/GameFeedback.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommandIds.h"

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

// Feedback of different kinds goes into one list, calls, so a test can also check the order
// between a sound, a text and a HUD refresh. GUI messages are the exception.
class FeedbackRecorder : public IGameFeedback {
public:
    // The last two arguments are dropped, so a test cannot see them in the line.
    void PlayActionSound(int32_t action, int32_t kind, GUID guid, int32_t, int32_t) override
    {
        Note("sound", {action, kind, guid});
    }
    void PlaySoundEvent(const std::string& name) override { calls.push_back("event " + name); }
    void ShowInfoMessage(int32_t number, int32_t word, uint32_t flags) override
    {
        Note("info", {number, word, static_cast<int32_t>(flags)});
    }
    // The colour is written as a signed number: 0xFF000000 reads -16777216 here, but 4278190080 in
    // the line of ShowComposedText, which prints it unsigned.
    void ShowText(int32_t textId, uint32_t colour, int32_t ms) override { Note("text", {textId, static_cast<int32_t>(colour), ms}); }
    void ShowComposedText(int32_t type, int32_t textId, const std::vector<int32_t>& pieceIds, uint32_t colour,
                          int32_t ms) override
    {
        std::string line = "composed " + std::to_string(type) + " " + std::to_string(textId);
        // The piece ids stand between the text id and the colour without a count: type 2, text 10,
        // pieces 7 and 8, colour 255 and 500 ms give "composed 2 10 7 8 255 500".
        for (int32_t id : pieceIds)
            line += " " + std::to_string(id);
        calls.push_back(line + " " + std::to_string(colour) + " " + std::to_string(ms));
    }
    void RefreshHud(int32_t flags) override { Note("hud", {flags}); }
    void SetButtonProgress(GUID guid, int32_t progress, int32_t count) override { Note("progress", {guid, progress, count}); }
    void AddChatMessage(int32_t player, const std::u16string& text) override
    {
        // Each UTF-16 unit is cut to one char, so only ASCII text comes through unchanged.
        calls.push_back("chat " + std::to_string(player) + " " + std::string(text.begin(), text.end()));
    }
    void PostAppMessage(int32_t id, const std::string& name) override { calls.push_back("app " + std::to_string(id) + " " + name); }
    void SetWeather(int32_t kind) override { Note("weather", {kind}); }
    void SendToolbarMessage(const std::vector<int32_t>& block) override
    {
        std::string line = "toolbar";
        for (int32_t v : block)
            line += " " + std::to_string(v);
        calls.push_back(line);
    }

    // Kept apart from calls: the scene and the in-game GUI take these on their own path.
    void SendGuiMessage(const std::vector<int32_t>& block) override { gui.push_back(block); }

    size_t CountPrefix(const std::string& prefix) const
    {
        // rfind with position 0 matches at the start of the line only. The prefix may end inside a
        // number: "info 1" also counts "info 12 0 0", so end it with a blank to match a whole
        // number.
        size_t n = 0;
        for (const std::string& c : calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> calls;
    std::vector<std::vector<int32_t>> gui;

private:
    // The braces of an initializer list reject narrowing, which is why the callers cast their
    // unsigned flags and colours.
    void Note(const char* what, std::initializer_list<int32_t> values)
    {
        std::string line = what;
        for (int32_t v : values)
            line += " " + std::to_string(v);
        calls.push_back(line);
    }
};

// "id p1 p2 ..." of a block, for comparisons that show the words on failure.
inline std::string Words(const CMessageBlock& block)
{
    std::ostringstream out;
    // Only the id is in hex; without the switch back to std::dec the parameters would be too. Id
    // 0x1a with 5 and -1 gives "1a 5 -1".
    out << std::hex << block.Id() << std::dec;
    for (int32_t i = 0; i < block.Count(); ++i)
        out << " " << block.Param(i);
    return out.str();
}

// What an object was handed through its queue, in order: "msg ..." or "order ... ok ... fail ...".
inline std::vector<std::string> Queued(const CHandle& handle)
{
    std::vector<std::string> out;
    for (const CMessageQueueEntry& e : handle.GetMessageQueue().GetEntries()) {
        if (e.m_Message)
            out.push_back("msg " + Words(*e.m_Message));
        if (e.m_Order)
            out.push_back("order " + Words(e.m_Order->m_Msg) + (e.m_Order->m_SuccessMsg ? " ok " + Words(*e.m_Order->m_SuccessMsg) : "") +
                          (e.m_Order->m_FaultMsg ? " fail " + Words(*e.m_Order->m_FaultMsg) : ""));
    }
    return out;
}

// The first word is the id and the rest are the parameters: {0x10, 4, 5} becomes id 0x10 with
// parameter 0 = 4 and parameter 1 = 5.
inline CMessageBlock Block(const std::vector<int32_t>& words)
{
    CMessageBlock block = CMessageBlock::WithCount(words.empty() ? 0 : words[0], static_cast<int32_t>(words.size()) - 1);
    for (size_t i = 1; i < words.size(); ++i)
        block.SetParam(static_cast<int32_t>(i - 1), words[i]);
    return block;
}

inline int32_t FloatBits(float f)
{
    int32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Lets SaveObject write the economy the way it writes an object. It keeps a reference, so it must
// not outlive the manager.
class EconomyText : public CSerializable {
public:
    explicit EconomyText(CHandleManager& hm) : m_Manager(hm) {}
    bool Serialize(CTextArchive& archive) override { return m_Manager.GetEconomy().SerializeEconomy(archive); }

private:
    CHandleManager& m_Manager;
};

class CommandWorld {
public:
    CommandWorld()
    {
        hm().GetEconomy().SetFeedback(&feedback);
        hm().SetLocalPlayer(0);
        // Active players with empty stocks, so that every test counts from zero.
        for (int32_t p = 0; p < 8; ++p) {
            player(p).SetActive(true);
            for (int32_t r = 0; r < PLAYER_RESOURCE_COUNT; ++r)
                player(p).SetResource(r, 0);
        }
    }
    // feedback is declared after world and so is destroyed before it; the economy must let go of
    // the pointer first.
    ~CommandWorld() { hm().GetEconomy().SetFeedback(nullptr); }
    CHandleManager& hm() { return world.hm(); }
    CPlayer& player(int32_t i) { return *world.engine.GetPlayer(i); }

    bool Run(int32_t sender, const std::vector<int32_t>& words, bool direct = true)
    {
        return hm().Commands().ExecuteCommandFrom(Block(words), sender, direct, true);
    }

    // Everything the commands may change: every object's saved text, the players' resources and
    // the manager's economy.
    std::string StateText()
    {
        std::string text;
        // Lists and slots are walked in a fixed order and empty slots are skipped, so two equal
        // states give equal strings.
        for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list)
            for (int32_t slot = 0; slot < hm().Registry().GetCapacity(list); ++slot)
                if (CHandle* h = hm().Registry().InSlot(list, slot))
                    text += SaveObject(*h);
        for (int32_t p = 0; p < 8; ++p)
            for (int32_t r = 0; r < PLAYER_RESOURCE_COUNT; ++r)
                text += std::to_string(player(p).GetResource(r)) + ",";
        EconomyText economy(hm());
        text += SaveObject(economy);
        // What the economy text does not hold: views, planned removals, model-state counts.
        for (const CFogOfWar::TempView& v : hm().GetFog().GetTempViews())
            text += "view " + std::to_string(v.x) + " " + std::to_string(v.zOrHid) + " " + std::to_string(v.player) + ",";
        for (int32_t p = 0; p < 8; ++p) {
            // Only the length of each list is written, so replacing one planned removal by another
            // does not show.
            text += "removal " + std::to_string(hm().Castle().Lots().PlannedRemoveLists()[p].size()) + ",";
            // Of the model-state counts only those of these two GUIDs are compared.
            for (GUID counted : {9291, 9301})
                text += std::to_string(hm().GetGuidGroups().GetGuidCount(p, counted)) + ",";
        }
        return text;
    }

    ObjectTestWorld world;
    FeedbackRecorder feedback;
};
