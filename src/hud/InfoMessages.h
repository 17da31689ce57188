#pragma once
// CInfoMessages: game messages on the screen. Messages by id: "data/gifcon/messages.ini" says
// for each id which text shows in which style (place, font, colour), whether a sound plays and
// whether the minimap is pinged; each style shows one message at a time and queues or drops
// the others. Timed texts: centred notices, chat lines rising from the bottom and numbers
// rising over a world position, each fading out over its lifetime.
//
// Threads: main thread only.
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGameEngine;
class CHandleManager;

struct MessageStyle {
    int32_t ordinal = 0;
    int32_t x = 0, y = 0;  // design units; x -1 right-aligned, -2 centred
    uint32_t colour = 0xFFFFFFFF;
    std::string font;
};

struct MessageDef {
    int32_t id = 0;
    int32_t flags = 0;  // MDEF_*
    int32_t textId = 0;
    int32_t soundGuid = 0;
    std::string style;
};

// One message shown or queued.
struct MessageRecord {
    uint32_t flags = 0;  // priority in bits 24..31, MREC_* and the caller's low 16 bits
    int32_t displayMs = 0;
    int32_t fadeMs = 0;
    int32_t x = -1, z = -1;  // map cell, -1 -1 for none
    int32_t id = 0;
    int32_t textId = 0;
    std::u16string text;
    int32_t soundGuid = 0;
};

// One timed text.
struct InfoMessageEntry {
    int32_t type = 0;
    Vector3 start, position, velocity;  // screen x, y for screen texts, world units for world texts
    uint32_t colour = 0, baseColour = 0;
    std::u16string text;
    int32_t elapsed = 0, lifetime = 0, countdown = 0;
    uint32_t kind = 0;  // ENTRY_*
    bool halfLifePassed = false;
    bool finished = false;
};

class CInfoMessages {
public:
    enum : int32_t { MDEF_TEXT = 1, MDEF_SOUND = 2, MDEF_TYPE = 4, MDEF_PING = 8, MDEF_SOUNDONCE = 16 };
    enum : uint32_t {
        MREC_QUEUE = 0x10000,
        MREC_PING = 0x800,
        MREC_SOUND = 0x400,
        MREC_SOUNDONCE = 0x1000,
        MREC_PRIORITY = 0xFF000000,
    };
    enum : uint32_t { ENTRY_WORLD = 1, ENTRY_SCREEN = 2, ENTRY_COUNTDOWN = 4, ENTRY_CHAT = 8 };
    enum : int32_t { SHOW_NONE = 0, SHOW_NOW = 1, SHOW_QUEUED = 2, SHOW_DROPPED = 3 };
    enum : int32_t { CHAT_TYPE = 10, NUMBER_LIFETIME = 2000, FADE_MS = 1500, SOUND_ONCE_COOLDOWN = 15000 };
    enum : int32_t { PING_RINGS_SHOWN = 5, PING_RINGS_DROPPED = 1 };
    static constexpr const char* MESSAGES_FILE = "data/gifcon/messages.ini";
    static constexpr const char* NAME = "InfoMessages";

    explicit CInfoMessages(CGameEngine* engine, const std::string& file = MESSAGES_FILE);
    ~CInfoMessages();

    bool LoadMessages(const std::string& path);
    // SHOW_NONE without a definition or with a bad style.
    int32_t ShowMessage(int32_t id, int32_t x, int32_t z, uint32_t flags);
    bool ShowText(int32_t type, const std::u16string& text, uint32_t colour, int32_t lifetime);
    bool ShowTextById(int32_t type, int32_t textId, uint32_t colour, int32_t lifetime);
    void AddChatLine(const std::u16string& text, uint32_t colour, int32_t lifetime);
    void ShowWorldNumber(int32_t number, uint32_t colour, const Vector3& world);
    void Tick(int32_t elapsedMs);
    // Screen size in pixels; skip the messages to draw only the timed texts.
    void Render(int32_t width, int32_t height, bool skipMessages);

    // Milliseconds a message shows per character ("TimePerChar").
    void SetTimePerChar(int32_t ms) { m_TimePerChar = ms; }
    // The sound service (sound GUID); none: silent.
    std::function<void(int32_t soundGuid)> m_PlaySound;
    // Whether the build menu is open: chat lines move right of it. None: never.
    std::function<bool()> m_BuildMenuOpen;
    // Where a screen text starts on a screen this wide (pixels; negative: centred).
    float ScreenTextX(const InfoMessageEntry& entry, int32_t width) const;
    // The screen size for timed texts placed from the bottom (pixels).
    void SetScreenSize(int32_t width, int32_t height)
    {
        m_ScreenWidth = width;
        m_ScreenHeight = height;
    }

    CGameEngine* GetGameEngine() const { return m_GameEngine; }
    const std::map<int32_t, MessageDef>& GetDefinitions() const { return m_Messages; }
    const std::map<std::string, MessageStyle>& GetStyles() const { return m_Styles; }
    // The records of a style, the shown one first.
    const std::list<MessageRecord>& GetQueue(int32_t ordinal) const { return m_Queues[size_t(ordinal)]; }
    const std::list<InfoMessageEntry>& GetEntries() const { return m_Active; }
    const std::list<InfoMessageEntry>& GetWaiting() const { return m_Waiting; }

private:
    void StartMessage(MessageRecord& record, const MessageStyle& style);
    void TickMessages(int32_t elapsedMs);
    void DrawMessages(int32_t width, int32_t height);
    void DrawEntries(int32_t width, int32_t height);
    void AddEntry(InfoMessageEntry entry, bool queueWhenBusy);
    void UpdateEntry(InfoMessageEntry& entry, int32_t elapsedMs);
    void PromoteWaiting(int32_t type);
    const MessageStyle* StyleOfOrdinal(int32_t ordinal) const;
    void Ping(int32_t x, int32_t z, uint32_t colour, int32_t rings);

    std::list<InfoMessageEntry> m_Active;
    std::list<InfoMessageEntry> m_Waiting;
    CGameEngine* m_GameEngine;
    std::map<std::string, MessageStyle> m_Styles;
    std::map<int32_t, MessageDef> m_Messages;
    std::vector<std::list<MessageRecord>> m_Queues;
    std::vector<int32_t> m_Cooldowns;
    int32_t m_TimePerChar = 88;
    int32_t m_ScreenWidth = 1280;
    int32_t m_ScreenHeight = 1024;
};
