#pragma once
// The HUD element of scripted scenes: black letterbox bars with a decorative texture along
// their inner edges, up to four speaker portraits in picture frames, and six fading texts (two
// dialogue lines, four info texts). Driven by message blocks {id, p1..p5} without a count
// word: 27 bars on/off, 30/31 show/hide a portrait, 32/33 show/hide a text. Its look comes
// from "data/gifcon/cinemascope.ini", its pictures from the portrait and frame picture lists.
//
// Host: writes m_InfoTextMargin and calls Render once per frame, and PreHandleMessage with
// the blocks it does not consume itself.
//
// Threads: main thread only.
#include "hud/HudElement.h"

#include <cstdint>
#include <map>
#include <string>

class CIconSet;
class CPictureList;

class CCinemascopeElement : public CHudElement {
public:
    enum : int32_t {
        MSG_BARS = 27,
        MSG_SHOW_PORTRAIT = 30,
        MSG_HIDE_PORTRAIT = 31,
        MSG_SHOW_TEXT = 32,
        MSG_HIDE_TEXT = 33,
    };
    enum : int32_t { SLOT_VISIBLE = 1, SLOT_FADING = 2, SLOT_REMOVE = 4 };
    static constexpr int PORTRAIT_SLOTS = 4;
    static constexpr int TEXT_SLOTS = 6;
    static constexpr float FADE_STEP = 0.51f;  // alpha per ms: 500 ms from 0 to 255
    static constexpr int32_t FADE_MS = 500;
    static constexpr const char* CONFIG_FILE = "data/gifcon/cinemascope.ini";
    static constexpr const char* PORTRAITS_FILE = "data/gifcon/portraits.ini";
    static constexpr const char* FRAMES_FILE = "data/gifcon/portraitframes.ini";

    struct PortraitSlot {
        int32_t flags = 0;
        int32_t area = 0;
        int32_t portrait = 0;
        int32_t frame = 0;
        float alpha = 0.0f;
        float step = 0.0f;
        int32_t remaining = 0;
        uint32_t frameColour = 0;
        uint32_t portraitColour = 0;
    };
    struct TextSlot {
        int32_t flags = 0;
        int32_t area = 0;
        int32_t text = 0;
        float alpha = 0.0f;
        float step = 0.0f;
        int32_t remaining = 0;
        uint32_t colour = 0;
    };
    struct DialogArea {
        int32_t portraitX = 0, portraitY = 0, portraitWidth = 0, portraitHeight = 0;
        int32_t textX = 0, textY = 0, textWidth = 0, textHeight = 0;
        std::string font;
        uint32_t colour = 0;
    };

    CCinemascopeElement(CHudElement* parent, const GuiRect* rect, int layer);
    ~CCinemascopeElement() override;

    void Render() override;
    bool PreHandleMessage(int32_t* block) override;

    // Forgets the configuration and reads the file (an unreadable one leaves none).
    void LoadConfig(const std::string& file);
    void ClearConfig();
    // The configuration's text, line by line.
    void ParseConfig(const std::string& text);

    void ShowPortrait(int32_t slot, int32_t frame, uint32_t frameColour, int32_t portrait, uint32_t portraitColour);
    void HidePortrait(int32_t slot);
    void ShowText(int32_t slot, int32_t text, uint32_t colour);
    void HideText(int32_t slot);

    int32_t GetBarSize() const { return m_BarSize; }
    int32_t GetBarHeight() const { return m_BarHeight; }
    const PortraitSlot& GetPortraitSlot(int i) const { return m_PortraitSlots[i]; }
    const TextSlot& GetTextSlot(int i) const { return m_TextSlots[i]; }
    const std::map<int32_t, DialogArea>& GetDialogAreas() const { return m_DialogAreas; }
    // Where slot 0..3's portrait goes, screen pixels.
    GuiRect GetPortraitRect() const;

    int32_t m_InfoTextMargin = 0;

private:
    // One frame's fade of a slot; the alpha byte to draw with.
    template <class Slot>
    static uint32_t FadeStep(Slot& slot, int32_t elapsed);
    void DrawBarTexture(CIconSet* icons, int y);
    void DrawText(int slot, const TextSlot& text);

    int32_t m_BarSize = 0;
    int32_t m_BarHeight = 0;
    CIconSet* m_BarTextureTop = nullptr;
    CIconSet* m_BarTextureDown = nullptr;
    CPictureList* m_Portraits = nullptr;
    CPictureList* m_PortraitFrames = nullptr;
    PortraitSlot m_PortraitSlots[PORTRAIT_SLOTS];
    TextSlot m_TextSlots[TEXT_SLOTS];
    std::map<int32_t, DialogArea> m_DialogAreas;
    uint32_t m_LastTime = 0;
};
