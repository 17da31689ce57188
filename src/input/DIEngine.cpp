/*
 * Turns window messages into two queues, mouse events and key chords, and keeps a set of held keys
 * against which named bindings are tested. Key messages add to that set and queue a snapshot of
 * it; mouse messages update position and button bits, and the difference from the previous state
 * becomes events. Poll has to run regularly, since it alone drops single released keys and brings
 * the button codes in the set into line with the button bits. The binding map is filled from text,
 * one checked line at a time.
 */
#include "input/DIEngine.h"

#include <algorithm>
#include <sstream>

#include "core/Clock.h"
#include "core/EngineFile.h"
#include "core/Logger.h"

namespace {
// Window message ids of the mouse, as the window layer delivers them.
constexpr uint32_t MSG_MOUSEMOVE = 0x0200;
constexpr uint32_t MSG_LBUTTONDOWN = 0x0201;
constexpr uint32_t MSG_LBUTTONUP = 0x0202;
constexpr uint32_t MSG_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t MSG_RBUTTONDOWN = 0x0204;
constexpr uint32_t MSG_RBUTTONUP = 0x0205;
constexpr uint32_t MSG_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t MSG_MBUTTONDOWN = 0x0207;
constexpr uint32_t MSG_MBUTTONUP = 0x0208;
// A stalled consumer must not let the queue grow without bound.
constexpr size_t MAX_QUEUED = 1024;
constexpr size_t MAX_QUEUED_CHORDS = 256;
// Virtual keys of the mouse buttons in the pressed-key set.
constexpr uint32_t VK_LEFT_BUTTON = 1, VK_RIGHT_BUTTON = 2, VK_MIDDLE_BUTTON = 4;
// A binding file longer than this many lines is cut off there.
constexpr int MAX_KEYMAP_LINES = 10000;

// An entry's position in kButtons is also its index into m_LastRelease, and OnMouseMessage passes
// those indices as literals, so reordering the table means changing them too.
struct ButtonCodes {
    uint32_t bit;
    int32_t down, up, doubleClick;
};
// Left, middle, right: the order their changes are queued in.
constexpr ButtonCodes kButtons[3] = {
    {CDIEngine::BUTTON_LEFT, CDIEngine::MOUSE_LEFT_DOWN, CDIEngine::MOUSE_LEFT_UP, CDIEngine::MOUSE_LEFT_DBLCLK},
    {CDIEngine::BUTTON_MIDDLE, CDIEngine::MOUSE_MIDDLE_DOWN, CDIEngine::MOUSE_MIDDLE_UP,
     CDIEngine::MOUSE_MIDDLE_DBLCLK},
    {CDIEngine::BUTTON_RIGHT, CDIEngine::MOUSE_RIGHT_DOWN, CDIEngine::MOUSE_RIGHT_UP, CDIEngine::MOUSE_RIGHT_DBLCLK},
};

// Strips blanks and line ends from both sides, so " W \r" becomes "W". Text made up of blanks
// alone returns early, which guarantees that the backward search below finds a character.
std::string TrimBindingText(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}
}  // namespace

CDIEngine& DIEngine()
{
    // Constructed on the first call; C++ makes that initialisation happen once even with
    // concurrent callers.
    static CDIEngine instance;
    return instance;
}

uint32_t CDIEngine::Now() const
{
    return m_Clock ? m_Clock() : CClock::GetTickCount();
}

bool CDIEngine::Init(bool fullScreen)
{
    (void)fullScreen;
    SetScreenSize(640, 480);
    // The result is not passed on: without a key map, Init still returns true and no name is
    // bound.
    LoadKeyMap(KEYMAP_FILE);
    return true;
}

void CDIEngine::SetScreenSize(int width, int height)
{
    // At least 1 in each direction, because std::clamp in SetMousePosition needs an upper bound
    // that is not below 0. The pointer is then put in the centre, e.g. 320, 240 for 640 x 480.
    m_ScreenWidth = std::max(1, width);
    m_ScreenHeight = std::max(1, height);
    m_MouseX = m_ScreenWidth / 2;
    m_MouseY = m_ScreenHeight / 2;
}

void CDIEngine::SetMousePosition(int x, int y)
{
    m_MouseX = std::clamp(x, 0, m_ScreenWidth - 1);
    m_MouseY = std::clamp(y, 0, m_ScreenHeight - 1);
}

// Adds a code or, when it is already held, refreshes its time without moving it. Each code
// therefore occurs once, and its place in the bucket still tells when it was first added. Code
// 0x41 goes to bucket 4; the mouse codes 1, 2 and 4 share bucket 0.
void CDIEngine::SetPressed(uint32_t code, uint32_t time)
{
    auto& bucket = m_Pressed[(code >> 4) % PRESSED_BUCKETS];
    for (auto& entry : bucket)
        if (entry.first == code) {
            entry.second = time;
            return;
        }
    bucket.emplace_back(code, time);
}

PressedKeyList CDIEngine::PressedKeys() const
{
    PressedKeyList keys;
    for (const auto& bucket : m_Pressed)
        for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
            keys.push_back(it->first);
    return keys;
}

// Releases come first, then presses. Mouse codes are judged by m_Buttons, the others by the
// key-state query; with no query set, the other codes are all dropped.
void CDIEngine::Poll()
{
    for (auto& bucket : m_Pressed)
        bucket.erase(std::remove_if(bucket.begin(), bucket.end(),
                                    [this](const std::pair<uint32_t, uint32_t>& entry) {
                                        switch (entry.first) {
                                        case VK_LEFT_BUTTON: return !(m_Buttons & BUTTON_LEFT);
                                        case VK_RIGHT_BUTTON: return !(m_Buttons & BUTTON_RIGHT);
                                        case VK_MIDDLE_BUTTON: return !(m_Buttons & BUTTON_MIDDLE);
                                        default: return !m_KeyState || !m_KeyState(entry.first);
                                        }
                                    }),
                     bucket.end());
    const uint32_t now = Now();
    // Taken after the removal, and a button already in it is not added again, so a button that
    // stays down keeps the time of its first press.
    const PressedKeyList held = PressedKeys();
    auto has = [&](uint32_t code) { return std::find(held.begin(), held.end(), code) != held.end(); };
    if ((m_Buttons & BUTTON_LEFT) && !has(VK_LEFT_BUTTON))
        SetPressed(VK_LEFT_BUTTON, now);
    if ((m_Buttons & BUTTON_MIDDLE) && !has(VK_MIDDLE_BUTTON))
        SetPressed(VK_MIDDLE_BUTTON, now);
    if ((m_Buttons & BUTTON_RIGHT) && !has(VK_RIGHT_BUTTON))
        SetPressed(VK_RIGHT_BUTTON, now);
}

void CDIEngine::OnKeyMessage(uint32_t virtualKey, int32_t keyData, int character)
{
    (void)keyData;
    // Codes outside the chord name range are ignored before they reach the pressed set.
    if (virtualKey >= uint32_t(CKeyChord::NAME_COUNT))
        return;
    // The key must enter the set before the snapshot below, or the chord would lack the key that
    // triggered it. The chord also holds the other keys and mouse buttons in the set at that
    // moment.
    SetPressed(virtualKey, Now());
    auto chord = std::make_unique<CKeyChord>(PressedKeys());
    chord->SetChar(uint16_t(character));
    // When full, the oldest chord gives way, so the latest input survives.
    if (m_KeyChords.size() >= MAX_QUEUED_CHORDS)
        m_KeyChords.pop_front();
    m_KeyChords.push_back(std::move(chord));
}

// Compares the old and new mouse state and queues one event per difference: the move first, then
// the buttons in table order. Each event carries the new position, so a click that arrives with a
// move is placed where the move ended.
void CDIEngine::QueueMouseChanges(int oldX, int oldY, uint32_t oldButtons, int newX, int newY, uint32_t newButtons)
{
    const uint32_t now = Now();
    std::lock_guard<std::mutex> guard(m_Lock);
    auto push = [&](int32_t type) {
        if (m_MouseEvents.size() >= MAX_QUEUED)
            m_MouseEvents.pop_front();
        m_MouseEvents.push_back({type, newX, newY});
    };
    if (oldX != newX || oldY != newY)
        push(MOUSE_MOVE);
    for (int i = 0; i < 3; ++i) {
        const ButtonCodes& b = kButtons[i];
        // The XOR leaves the changed bits: from 1 to 5 only bit 4 differs, so the right button
        // alone is reported.
        if (((oldButtons ^ newButtons) & b.bit) == 0)
            continue;
        if (newButtons & b.bit) {
            push(b.down);
            continue;
        }
        push(b.up);
        // A double click is recognised on release, as an extra event after the up. With the
        // default timeout of 200 the limit is 300 ms: releases at 1000 and 1250 count, at 1000 and
        // 1300 they do not. The unsigned difference stays right when the tick counter wraps.
        if (now - m_LastRelease[i] < m_DoubleClickTimeout * 15 / 10)
            push(b.doubleClick);
        m_LastRelease[i] = now;
    }
}

void CDIEngine::OnMouseMessage(uint32_t message, int x, int y)
{
    const int oldX = m_MouseX, oldY = m_MouseY;
    // Not const, because the double-click case alters it to make the button look held before this
    // message.
    uint32_t oldButtons = m_Buttons;
    SetMousePosition(x, y);
    // Clearing the bit now and setting it in oldButtons makes QueueMouseChanges see a release, and
    // the fresh release time lets it pass the double-click test. The real button-up that follows
    // finds the bit already clear and queues nothing.
    auto doubleClick = [&](uint32_t bit, int index) {
        // The second press of a double click: an up now, and the release time makes it double.
        m_Buttons &= ~bit;
        m_LastRelease[index] = Now();
        oldButtons |= bit;
    };
    switch (message) {
    case MSG_MOUSEMOVE: break;
    case MSG_LBUTTONDOWN: m_Buttons |= BUTTON_LEFT; break;
    case MSG_LBUTTONUP: m_Buttons &= ~BUTTON_LEFT; break;
    case MSG_LBUTTONDBLCLK: doubleClick(BUTTON_LEFT, 0); break;
    case MSG_RBUTTONDOWN: m_Buttons |= BUTTON_RIGHT; break;
    case MSG_RBUTTONUP: m_Buttons &= ~BUTTON_RIGHT; break;
    case MSG_RBUTTONDBLCLK: doubleClick(BUTTON_RIGHT, 2); break;
    case MSG_MBUTTONDOWN: m_Buttons |= BUTTON_MIDDLE; break;
    case MSG_MBUTTONUP: m_Buttons &= ~BUTTON_MIDDLE; break;
    default: break;
    }
    QueueMouseChanges(oldX, oldY, oldButtons, m_MouseX, m_MouseY, m_Buttons);
}

// Queues the turn at the current pointer position and also keeps it for GetWheelStep, so a
// consumer may use either route. A movement of 0 queues nothing but clears the kept turn.
void CDIEngine::OnWheel(int movement)
{
    if (movement != 0) {
        if (movement > 0)
            Logger().Info("WheelUP\n");
        else
            Logger().Info("WheelDOWN\n");
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_MouseEvents.size() >= MAX_QUEUED)
            m_MouseEvents.pop_front();
        m_MouseEvents.push_back({movement > 0 ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN, m_MouseX, m_MouseY});
    }
    m_LastWheel = movement;
}

int CDIEngine::GetWheelStep()
{
    const int step = m_LastWheel < 0 ? -1 : m_LastWheel > 0 ? 1 : 0;
    m_LastWheel = 0;
    return step;
}

bool CDIEngine::PopMouseEvent(int32_t* type, int32_t* x, int32_t* y)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_MouseEvents.empty())
        return false;
    // A reference into the queue, so the fields must be copied out before the pop. On an empty
    // queue the outputs stay untouched.
    const MouseEvent& e = m_MouseEvents.front();
    *type = e.type;
    *x = e.x;
    *y = e.y;
    m_MouseEvents.pop_front();
    return true;
}

std::unique_ptr<CKeyChord> CDIEngine::PopKeyChord()
{
    if (m_KeyChords.empty())
        return nullptr;
    std::unique_ptr<CKeyChord> chord = std::move(m_KeyChords.front());
    m_KeyChords.pop_front();
    return chord;
}

void CDIEngine::ClearKeyChords()
{
    m_KeyChords.clear();
}

// Tests the binding against the keys held at this moment, not against queued chords. Any set block
// bit is enough to suppress it, and an unbound name is never active.
bool CDIEngine::IsKeyActive(const std::string& name, bool force) const
{
    if (m_InputBlock != 0 && !force)
        return false;
    const auto it = m_Bindings.find(name);
    return it != m_Bindings.end() && it->second.IsPressed(PressedKeys());
}

CKeyChord CDIEngine::GetChordForKey(const std::string& bindingName) const
{
    const auto it = m_Bindings.find(bindingName);
    return it == m_Bindings.end() ? CKeyChord() : it->second;
}

void CDIEngine::SetInputBlock(uint32_t bits, bool set)
{
    // Each bit is set and cleared on its own: clearing 1 from 3 leaves 2, and input stays blocked
    // until the last bit is gone.
    m_InputBlock = set ? (m_InputBlock | bits) : (m_InputBlock & ~bits);
}

bool CDIEngine::LoadKeyMap(const std::string& path)
{
    // Cleared before the file is opened, so a failed load leaves no bindings rather than the
    // previous ones.
    m_Bindings.clear();
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Warning("CDIEngine: Tastenbelegung %s nicht gefunden\n", path.c_str());
        return false;
    }
    std::string text, line;
    int lines = 0;
    // Each line is put back with its line end, which keeps the numbers in the later warnings equal
    // to those of the file.
    while (file.ReadLine(line) && ++lines <= MAX_KEYMAP_LINES)
        text += line + "\n";
    LoadKeyMapText(text, path);
    return true;
}

// Replaces the whole map. A refused line is logged and skipped without affecting the rest, and
// when a name occurs twice the later valid line wins.
void CDIEngine::LoadKeyMapText(const std::string& text, const std::string& source)
{
    m_Bindings.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the warnings give true line
        // numbers.
        ++number;
        const std::string trimmed = TrimBindingText(line);
        if (trimmed.empty() || trimmed[0] == ';' || trimmed.compare(0, 2, "//") == 0)
            continue;
        // Splits at the first "="; any further one belongs to the key text. A line such as " = W"
        // gets past this test and is refused below for its empty name.
        const size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            Logger().Warning("%s Zeile %d: keine Belegung, verworfen\n", source.c_str(), number);
            continue;
        }
        const std::string name = TrimBindingText(line.substr(0, equals));
        const std::string keys = line.substr(equals + 1);
        const CKeyChord chord(keys);
        // Unknown names would parse to a key that is never held; say so instead.
        if (name.empty() || !CKeyChord::IsValidText(keys)) {
            Logger().Warning("%s Zeile %d: unbekannte Taste in \"%.60s\", verworfen\n", source.c_str(), number,
                             TrimBindingText(keys).c_str());
            continue;
        }
        if (chord.GetCount() > MAX_BINDING_KEYS) {
            Logger().Warning("%s Zeile %d: %d Tasten in \"%.60s\" sind zu viele, verworfen\n", source.c_str(), number,
                             chord.GetCount(), name.c_str());
            continue;
        }
        m_Bindings[name] = chord;
    }
}

// Empties the queues and the held state and drops the key-state query, so whatever that callback
// refers to is no longer used. Bindings, clock, pointer position and input block are kept.
void CDIEngine::Release()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_MouseEvents.clear();
    }
    m_KeyChords.clear();
    for (auto& bucket : m_Pressed)
        bucket.clear();
    m_Buttons = 0;
    m_LastWheel = 0;
    m_KeyState = nullptr;
}
