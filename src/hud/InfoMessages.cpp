/*
 * Runs two independent displays: styled messages defined in a text file, and free entries such as
 * notices, chat lines and numbers floating in the world. Messages wait in one queue per style and
 * the head of a queue is the one shown; a style's ordinal indexes both m_Queues and m_Cooldowns,
 * so these must match m_Styles. Entries live in m_Active, with m_Waiting holding those whose type
 * is still taken. Tick moves both displays on, and Render draws them and records the screen size
 * that later notices and chat lines are placed by.
 */
#include "hud/InfoMessages.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "game/GameEngine.h"
#include "gui/TextLayout.h"
#include "gui/TextManager.h"
#include "hud/HudPicking.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kMessageFormatFlags = 86;
constexpr uint32_t kEntryFormatFlags = 70;
constexpr uint32_t kCallerFlagBits = 0xFFFF;
// In screen pixels: taken unscaled from the height last given to Render.
constexpr int32_t kNoticeFromBottom = 200;
constexpr int32_t kTopTextY = 32;
constexpr int32_t kChatX = 20;
// Design units the open build menu takes from the left edge.
constexpr int32_t kChatBesideBuildMenu = 250;
// Pixels per millisecond, about -0.023: a chat line climbs some 137 pixels in 6000 ms.
constexpr float kChatRise = -1500.0f / 65536.0f;
constexpr float kNumberRise = 0.1f;

// Call only after LineStarts has matched: substr throws if the line is shorter than the keyword.
std::string ValueAfter(const std::string& line, const char* keyword)
{
    return line.substr(std::strlen(keyword));
}

// The keywords carry their trailing blank, so "SOUND " does not match a "SOUNDONCE " line.
bool LineStarts(const std::string& line, const char* keyword)
{
    return line.compare(0, std::strlen(keyword), keyword) == 0;
}

// Replaces the colour's own alpha. The clamp is needed because the chat fade passes values from
// 1024 down to below 0.
uint32_t WithAlpha(uint32_t colour, int32_t alpha)
{
    return (colour & 0xFFFFFF) | uint32_t(std::clamp(alpha, 0, 255)) << 24;
}

}  // namespace

CInfoMessages::CInfoMessages(CGameEngine* engine, const std::string& file) : m_GameEngine(engine)
{
    LoadMessages(file);
}

CInfoMessages::~CInfoMessages() = default;

// Goes line by line: an opening tag starts a block, the lines after it fill style or def, and the
// closing tag stores the result. Lines that match no keyword are skipped.
bool CInfoMessages::LoadMessages(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Error("error konnte %s nicht einlesen\n", path.c_str());
        return false;
    }
    MessageStyle style;
    std::string styleName;
    MessageDef def;
    std::string line;
    int32_t v[2] = {};
    while (file.ReadLine(line)) {
        if (LineStarts(line, "MSGTAG ")) {
            style = MessageStyle();
            // The next free number, as long as the name is new. With names A, B, A the second A
            // starts with 2 and gets 0 back at its closing tag.
            style.ordinal = int32_t(m_Styles.size());
            styleName = ValueAfter(line, "MSGTAG ");
        } else if (line == "/MSGTAG") {
            // A name used twice keeps its first ordinal, so every ordinal has its queue.
            auto it = m_Styles.find(styleName);
            if (it != m_Styles.end())
                style.ordinal = it->second.ordinal;
            m_Styles[styleName] = style;
        } else if (LineStarts(line, "POSITION ")) {
            // Taken only if both numbers can be read. An x of -1 or -2 has a special meaning in
            // DrawMessages.
            if (std::sscanf(line.c_str() + 9, "%d %d", &v[0], &v[1]) == 2) {
                style.x = v[0];
                style.y = v[1];
            }
        } else if (LineStarts(line, "FONT ")) {
            style.font = ValueAfter(line, "FONT ");
        } else if (LineStarts(line, "COLOR ")) {
            unsigned colour = 0;
            if (std::sscanf(line.c_str() + 6, "%X", &colour) == 1)
                style.colour = colour;
        } else if (LineStarts(line, "MSGID ")) {
            def.id = std::atoi(line.c_str() + 6);
            // The style name keeps the last block's value, but ShowMessage refuses the message
            // unless this block's own MSGTYPE line sets MDEF_TYPE again.
            def.flags = 0;
        } else if (LineStarts(line, "COPYMSG ") || LineStarts(line, "MSGCOPY ")) {
            // Copies what the block has set so far under another id; lines that follow change the
            // original alone. Both keywords are 8 characters long, which the offset below relies
            // on.
            MessageDef copy = def;
            copy.id = std::atoi(line.c_str() + 8);
            m_Messages[copy.id] = copy;
        } else if (line == "/MSGID") {
            m_Messages[def.id] = def;
        } else if (LineStarts(line, "MSGTYPE ")) {
            def.style = ValueAfter(line, "MSGTYPE ");
            def.flags |= MDEF_TYPE;
        } else if (LineStarts(line, "TEXT ")) {
            def.textId = std::atoi(line.c_str() + 5);
            def.flags |= MDEF_TEXT;
        } else if (LineStarts(line, "SOUND ")) {
            def.soundGuid = std::atoi(line.c_str() + 6);
            def.flags |= MDEF_SOUND;
        } else if (LineStarts(line, "SOUNDONCE ")) {
            // Shares the field with SOUND, so the later line decides which sound is used.
            def.soundGuid = std::atoi(line.c_str() + 10);
            def.flags |= MDEF_SOUNDONCE;
        } else if (line == "PING") {
            def.flags |= MDEF_PING;
        }
    }
    // Sized after the whole file is read, when the number of distinct styles is known. This also
    // drops queued messages and resets the sound cooldowns.
    m_Queues.assign(m_Styles.size(), {});
    m_Cooldowns.assign(m_Styles.size(), 0);
    return true;
}

const MessageStyle* CInfoMessages::StyleOfOrdinal(int32_t ordinal) const
{
    for (const auto& [name, style] : m_Styles)
        if (style.ordinal == ordinal)
            return &style;
    return nullptr;
}

// A place of -1, -1 stands for none and gives no signal; if just one of the two is -1, the signal
// is still sent.
void CInfoMessages::Ping(int32_t x, int32_t z, uint32_t colour, int32_t rings)
{
    CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    if (hm && (x != -1 || z != -1))
        hm->GetEconomy().AddMapSignal(x, z, colour, rings);
}

// An empty queue shows the message at once. A busy one takes it only with MREC_QUEUE, and even
// then not in front of the head, so the message on screen is not displaced.
int32_t CInfoMessages::ShowMessage(int32_t id, int32_t x, int32_t z, uint32_t flags)
{
    auto found = m_Messages.find(id);
    if (found == m_Messages.end())
        return SHOW_NONE;
    const MessageDef& def = found->second;
    if (!(def.flags & MDEF_TYPE)) {
        Logger().Error("es wurde eine Nachricht %d ohne MsgTag definiert\n", id);
        return SHOW_NONE;
    }
    auto styleIt = m_Styles.find(def.style);
    if (styleIt == m_Styles.end()) {
        Logger().Error("es wurde eine Nachricht %d mit falschen MsgTag definiert %s\n", id, def.style.c_str());
        return SHOW_NONE;
    }
    const MessageStyle& style = styleIt->second;
    std::list<MessageRecord>& queue = m_Queues[size_t(style.ordinal)];
    // Stays at the end as the sign that the queue is empty and the message can start now.
    auto after = queue.end();
    if (!queue.empty()) {
        if (!(flags & MREC_QUEUE)) {
            // The definition's flags are not merged in yet, so a dropped message signals only when
            // the caller itself asked for a ping.
            if (flags & MREC_PING)
                Ping(x, z, style.colour, PING_RINGS_DROPPED);
            return SHOW_DROPPED;
        }
        const int32_t priority = int32_t(flags & MREC_PRIORITY);
        // The new message goes behind the first record of at least its own priority, or to the
        // back if there is none. With priorities 2, 5, 1 waiting, a 3 lands between the 5 and the
        // 1.
        after = std::find_if(queue.begin(), queue.end(),
                             [priority](const MessageRecord& r) { return int32_t(r.flags & MREC_PRIORITY) >= priority; });
        if (after == queue.end())
            after = std::prev(queue.end());
    }
    MessageRecord record;
    // Translates the definition's bits into record bits and adds them to the caller's flags.
    record.flags = flags | (def.flags & MDEF_PING ? uint32_t(MREC_PING) : 0u) |
                   (def.flags & MDEF_SOUND ? uint32_t(MREC_SOUND) : 0u) |
                   (def.flags & MDEF_SOUNDONCE ? uint32_t(MREC_SOUNDONCE) : 0u);
    record.id = id;
    record.textId = def.textId;
    const char16_t* text = TextManager().GetText(def.textId);
    record.text = text ? text : u"";
    record.x = x;
    record.z = z;
    record.soundGuid = def.soundGuid;
    if (after != queue.end()) {
        // The same message already waiting in that place is not queued twice.
        auto same = [&record](const MessageRecord& r) {
            return record.flags == r.flags && record.text == r.text && record.x == r.x && record.z == r.z;
        };
        // Checks just the two neighbours of the insertion place. The id is not compared, so two
        // ids with equal flags, text and position count as the same message.
        const auto next = std::next(after);
        if (same(*after) || (next != queue.end() && same(*next)))
            return SHOW_DROPPED;
        queue.insert(next, record);
        return SHOW_QUEUED;
    }
    // Must run before the push: it writes the display and fade times into the record, and the
    // queue stores a copy.
    StartMessage(record, style);
    queue.push_back(record);
    return SHOW_NOW;
}

// Gives a message its sound, map signal and times at the moment it becomes the head, either
// straight from ShowMessage or from TickMessages when the one before it leaves.
void CInfoMessages::StartMessage(MessageRecord& record, const MessageStyle& style)
{
    const bool cutScene = m_GameEngine && m_GameEngine->IsCinemaScope();
    if (!cutScene && m_PlaySound) {
        // The cooldown belongs to the style, so different messages of one style share it. During a
        // cut scene nothing is played and no cooldown starts.
        int32_t& cooldown = m_Cooldowns[size_t(style.ordinal)];
        if ((record.flags & MREC_SOUNDONCE) && cooldown <= 0) {
            m_PlaySound(record.soundGuid);
            cooldown = SOUND_ONCE_COOLDOWN;
        }
        if (record.flags & MREC_SOUND)
            m_PlaySound(record.soundGuid);
    }
    // Longer texts stay longer: 40 characters at 50 ms each give 2000 ms. An empty text gets 0 and
    // begins to fade on the next tick.
    record.displayMs = int32_t(record.text.size()) * m_TimePerChar;
    Logger().Info("Nachricht %d gezeigt\n", record.id);
    if (record.flags & MREC_PING)
        Ping(record.x, record.z, style.colour, PING_RINGS_SHOWN);
    record.fadeMs = FADE_MS;
}

void CInfoMessages::TickMessages(int32_t dt)
{
    for (size_t ordinal = 0; ordinal < m_Queues.size(); ++ordinal) {
        // Before the test for an empty queue, so that cooldowns also run down while nothing is
        // shown.
        m_Cooldowns[ordinal] = std::max(m_Cooldowns[ordinal] - dt, 0);
        std::list<MessageRecord>& queue = m_Queues[ordinal];
        if (queue.empty())
            continue;
        MessageRecord& head = queue.front();
        // Time beyond the display phase is not carried into the fade: 10 ms left and a tick of 16
        // gives -6, and the fade starts on the next tick.
        if (head.displayMs >= 1) {
            head.displayMs -= dt;
        } else if (dt < head.fadeMs) {
            // A waiting message cuts the fade short.
            head.fadeMs = queue.size() > 1 ? 0 : head.fadeMs - dt;
        } else {
            // Reached when the tick covers the rest of the fade, or one tick after a waiting
            // message has cut it to 0.
            queue.pop_front();
            if (!queue.empty())
                if (const MessageStyle* style = StyleOfOrdinal(int32_t(ordinal)))
                    StartMessage(queue.front(), *style);
        }
    }
}

// Returns true even if AddEntry discards the text because one of the same type is still in its
// first half.
bool CInfoMessages::ShowText(int32_t type, const std::u16string& text, uint32_t colour, int32_t lifetime)
{
    InfoMessageEntry e;
    e.type = type;
    if (type == 1)
        e.start = Vector3(-1.0f, float(m_ScreenHeight - kNoticeFromBottom), 0.0f);
    else if (type == 2)
        e.start = Vector3(0.0f, float(m_ScreenHeight / 2), 0.0f);
    else
        e.start = Vector3(0.0f, float(kTopTextY), 0.0f);
    e.position = e.start;
    e.colour = e.baseColour = colour;
    e.text = text;
    // At least 1, because UpdateEntry divides by the lifetime.
    e.lifetime = std::max(lifetime, 1);
    e.kind = ENTRY_SCREEN;
    AddEntry(std::move(e), false);
    return true;
}

bool CInfoMessages::ShowTextById(int32_t type, int32_t textId, uint32_t colour, int32_t lifetime)
{
    const char16_t* text = TextManager().GetText(textId);
    return ShowText(type, text ? text : u"", colour, lifetime);
}

void CInfoMessages::AddChatLine(const std::u16string& text, uint32_t colour, int32_t lifetime)
{
    InfoMessageEntry e;
    e.type = CHAT_TYPE;
    e.start = Vector3(float(kChatX), float(m_ScreenHeight - kNoticeFromBottom), 0.0f);
    e.position = e.start;
    e.velocity = Vector3(0.0f, kChatRise, 0.0f);
    e.colour = e.baseColour = colour;
    e.text = text;
    e.lifetime = std::max(lifetime, 1);
    // How long the line blocks the start position. With a lifetime of 6000 the next line may start
    // after 1000 ms, when this one has risen about 23 pixels.
    e.countdown = e.lifetime / 6;
    e.kind = ENTRY_SCREEN | ENTRY_COUNTDOWN | ENTRY_CHAT;
    AddEntry(std::move(e), true);
}

void CInfoMessages::ShowWorldNumber(int32_t number, uint32_t colour, const Vector3& world)
{
    const CHandleManager* hm = m_GameEngine ? m_GameEngine->GetHandleManager() : nullptr;
    // Nothing appears over a place that is not visible, so the number gives away nothing under the
    // fog.
    if (!hm || !hm->FogQueries().IsPositionVisible(world, -1, false))
        return;
    InfoMessageEntry e;
    e.start = e.position = world;
    e.velocity = Vector3(0.0f, kNumberRise, 0.0f);
    e.colour = e.baseColour = colour;
    // Enough for the longest value, -2147483648, which takes 12 characters with its terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", number);
    e.text = ToWideString(buffer);
    e.lifetime = NUMBER_LIFETIME;
    e.kind = ENTRY_WORLD;
    AddEntry(std::move(e), false);
}

// Allows one active entry for each type other than 0. A newcomer replaces the old entry once that
// is past half its life; before that it waits if queueWhenBusy is set and is dropped otherwise.
void CInfoMessages::AddEntry(InfoMessageEntry entry, bool queueWhenBusy)
{
    if (entry.type != 0) {
        auto same = std::find_if(m_Active.begin(), m_Active.end(),
                                 [&entry](const InfoMessageEntry& e) { return e.type == entry.type; });
        if (same != m_Active.end()) {
            if (same->halfLifePassed) {
                *same = std::move(entry);
            } else if (queueWhenBusy) {
                m_Waiting.push_back(std::move(entry));
            }
            return;
        }
    }
    m_Active.push_back(std::move(entry));
}

void CInfoMessages::PromoteWaiting(int32_t type)
{
    auto it = std::find_if(m_Waiting.begin(), m_Waiting.end(), [type](const InfoMessageEntry& e) { return e.type == type; });
    if (it == m_Waiting.end())
        return;
    // The splice moves the list node and leaves other iterators valid, which matters because
    // UpdateEntry gets here while Tick is walking m_Active. Lines of one type come out in the
    // order they were added.
    m_Active.splice(m_Active.end(), m_Waiting, it);
}

void CInfoMessages::UpdateEntry(InfoMessageEntry& e, int32_t dt)
{
    if (e.kind & ENTRY_COUNTDOWN) {
        e.countdown -= dt;
        if (e.countdown <= 0) {
            // Cleared so that the start position is released once; with its type at 0 the line
            // does not promote another when Tick removes it.
            e.kind &= ~ENTRY_COUNTDOWN;
            const int32_t old = e.type;
            // The line moves on; the next one of its kind may start below it.
            e.type = 0;
            PromoteWaiting(old);
        }
    }
    e.elapsed += dt;
    if (e.elapsed >= e.lifetime)
        e.finished = true;
    if (e.elapsed >= e.lifetime / 2)
        e.halfLifePassed = true;
    const float t = float(e.elapsed);
    // Worked out from the start and the total time rather than step by step, so the length of the
    // ticks does not change the path.
    e.position = Vector3(e.start.x + e.velocity.x * t, e.start.y + e.velocity.y * t, e.start.z + e.velocity.z * t);
    int32_t alpha;
    // Chat stays opaque for about 60% of its life and is gone at 80%: with a lifetime of 6000 the
    // alpha is 256 at 3600 ms, 128 at 4200 and 0 at 4800. Other entries fade evenly from the
    // start. The 64-bit product avoids overflow with long times.
    if (e.kind & ENTRY_CHAT)
        alpha = 1024 - int32_t(int64_t(e.elapsed) * 1280 / e.lifetime);
    else
        alpha = 255 - int32_t(int64_t(e.elapsed) * 255 / e.lifetime);
    e.colour = WithAlpha(e.baseColour, alpha);
}

void CInfoMessages::Tick(int32_t elapsedMs)
{
    // A line promoted during this loop is appended to the list, so the same pass still reaches it.
    for (auto it = m_Active.begin(); it != m_Active.end(); ++it)
        UpdateEntry(*it, elapsedMs);
    for (auto it = m_Active.begin(); it != m_Active.end();) {
        if (!it->finished) {
            ++it;
            continue;
        }
        // Saved first, since erase destroys the entry. Removal waits for this second loop so that
        // UpdateEntry can work on a list that does not shrink.
        const int32_t type = it->type;
        it = m_Active.erase(it);
        if (type != 0)
            PromoteWaiting(type);
    }
    TickMessages(elapsedMs);
}

void CInfoMessages::DrawMessages(int32_t width, int32_t height)
{
    for (size_t ordinal = 0; ordinal < m_Queues.size(); ++ordinal) {
        const MessageStyle* style = StyleOfOrdinal(int32_t(ordinal));
        if (m_Queues[ordinal].empty() || !style)
            continue;
        const MessageRecord& head = m_Queues[ordinal].front();
        CTextFormat format;
        format.m_Flags = kMessageFormatFlags;
        format.m_Guid = head.id;
        format.m_Value = int32_t(head.flags & kCallerFlagBits);
        format.m_FontStyle = style->font;
        // fadeMs keeps its full value while the text is displayed, so the alpha is 255 until the
        // fade begins.
        format.m_Color = WithAlpha(style->colour, head.fadeMs * 255 / FADE_MS);
        CTextLayout layout;
        TextManager().FormatText(head.text.c_str(), &width, format, &layout);
        // Positions are given for a 1280 by 1024 screen: an x of 640 becomes 960 at a width of
        // 1920. -1 sets the text at the right edge and -2 in the middle, which needs the laid-out
        // width and so comes after FormatText.
        int32_t x = style->x * width / 1280;
        if (style->x == -1)
            x = width - layout.m_Width;
        else if (style->x == -2)
            x = (width - layout.m_Width) / 2;
        TextManager().DrawLayout(GuiPoint{x, style->y * height / 1024}, false, &layout);
    }
}

float CInfoMessages::ScreenTextX(const InfoMessageEntry& entry, int32_t width) const
{
    // Moves chat clear of the open build menu: 250 units are 375 pixels at a width of 1920. The
    // callback may be unset, so it is tested before the call.
    if ((entry.kind & ENTRY_CHAT) && m_BuildMenuOpen && m_BuildMenuOpen())
        return entry.position.x + float(width * kChatBesideBuildMenu / 1280);
    return entry.position.x;
}

void CInfoMessages::DrawEntries(int32_t width, int32_t height)
{
    CRenderDevice* device = g_pRenderDevice;
    for (const InfoMessageEntry& e : m_Active) {
        float x = ScreenTextX(e, width), y = e.position.y;
        if (e.kind & ENTRY_WORLD) {
            if (!device)
                continue;
            // Seen from the game camera: the GUI draws with transforms of its own.
            Vector3 p;
            {
                // The inner block ends the camera scope before any text is drawn, so the text
                // itself uses the GUI's transforms.
                CHudCameraScope camera(m_GameEngine);
                if (!camera.Device())
                    continue;
                // The position is already in world coordinates and needs no object matrix.
                Matrix4 identity;
                Mat4Identity(identity);
                p = camera.Device()->ProjectToScreen(e.position, identity);
            }
            // Outside the depth range 0 to 1 or off the screen the number is skipped for this
            // frame, but it goes on ageing.
            if (p.z < 0.0f || p.z > 1.0f || p.x < 0.0f || p.y < 0.0f || p.x > float(width) || p.y > float(height))
                continue;
            x = p.x;
            y = p.y;
        }
        CTextFormat format;
        format.m_Flags = kEntryFormatFlags | (x < 0.0f ? uint32_t(CTextFormat::TF_CENTER) : 0u);
        format.m_FontStyle = NAME;
        format.m_Color = e.colour;
        const int32_t left = x < 0.0f ? 0 : int32_t(x);
        // The text may run to the right edge of the screen; the minimum of 1 covers a start at or
        // beyond that edge.
        const int32_t boxWidth = std::max(width - left, 1);
        CTextLayout layout;
        TextManager().FormatText(e.text.c_str(), &boxWidth, format, &layout);
        TextManager().DrawLayout(GuiPoint{left, int32_t(y)}, false, &layout);
    }
}

void CInfoMessages::Render(int32_t width, int32_t height, bool skipMessages)
{
    // Kept for ShowText and AddChatLine, which place new entries by the height; entries already
    // made keep the start they were given.
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    DrawEntries(width, height);
    // Skipping affects the drawing alone: the queues go on running in Tick.
    if (!skipMessages)
        DrawMessages(width, height);
}
