#pragma once
// The frame profiler: up to 33 named parts of each frame, each the time since the previous mark,
// kept for the last 400 frames and drawn as a scrolling graph of stacked columns. Marks cost one
// stopwatch stop and start; the rows are a fixed ring, so nothing is allocated per frame.
// Main thread only: the marks are placed in the frame step.
#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Clock.h"

class CRenderDevice;
class CFontResource;

class CProfiler {
public:
    CProfiler() = default;
    ~CProfiler();
    CProfiler(const CProfiler&) = delete;
    CProfiler& operator=(const CProfiler&) = delete;

    static constexpr int SLOT_COUNT = 33;
    static constexpr int ROW_COUNT = 400;
    // A slot holding this value is left out of the row's column and legend.
    static constexpr float HIDDEN = -1.0f;

    // Slots of the frame step and of the closing of a row, named as the legend shows them.
    enum Slot : int {
        SLOT_SYSTEM = 0,
        SLOT_GUITICK = 1,
        SLOT_GAMETICK = 2,
        SLOT_KI = 3,
        SLOT_FRAMETICK = 4,
        SLOT_TERRAIN = 5,
        SLOT_RENDER_HANDLES = 6,
        SLOT_RENDER_GUI = 7,
        SLOT_RENDER_MAIN = 8,
        SLOT_LOADING = 9,
        SLOT_PTTOPT = 10,
        SLOT_PATHPLANNER = 11,
        SLOT_BSTAR = 12,
        SLOT_FOG = 13,
        SLOT_FOG_TRANSFER = 14,
        SLOT_ATTACK_SEARCH = 15,
        SLOT_RENDER_PARTICLE = 16,
        SLOT_SHADOWS = 24,
        SLOT_SHADOW_PRERENDER = 25,
        SLOT_DISCOVERED_HANDLES = 26,
        SLOT_ANIM_UPDATE = 27,
        SLOT_ANIM_RENDER = 28,
        SLOT_BEFORE_FLIP = 29,
        SLOT_FLIP_WAIT = 30,
        SLOT_LOAD_MESHES = 31,
        SLOT_LOAD_ANIMATIONS = 32,
    };

    // What the game step measured this frame, moved out of the game tick in modes 3 and 4.
    struct GameTimes {
        float ptToPt = 0, pathPlanner = 0, fog = 0, fogTransfer = 0, attackSearch = 0;
        float pathSearch = 0, planeRebuild = 0;
    };

    static const char* SlotName(int slot);
    static uint32_t SlotColour(int slot);

    // value -1: the stopwatch's interval since the previous mark, in milliseconds.
    void Mark(int slot, float value = HIDDEN);
    // The marks the game, its objects and its drawing place (core/ProfileMarks.h) come here.
    void ReceiveGameMarks();
    // Moves min(value of from, amount) out of from into to.
    void Transfer(int from, int to, float amount);
    // One step of a level load: its time goes into "9: Laden", the models' and the animations'
    // part of it on into 31 and 32 (summed over the load's steps).
    void MarkLoadStep(float modelMs, float animationMs, float stepMs = HIDDEN);
    // The end of the frame's scene: folds, hides and scales the row by the mode, then starts the
    // next one. gameTimes: null without a running game.
    void CloseRow(int mode, const GameTimes* gameTimes);
    void Draw(CRenderDevice& device, CFontResource* font, int refreshRate) const;

    float Value(int slot) const { return m_Rows[size_t(m_CurRow)][size_t(slot)]; }
    // The row just closed, as drawn.
    const std::array<float, SLOT_COUNT>& LastRow() const { return m_Rows[size_t((m_CurRow + ROW_COUNT - 1) % ROW_COUNT)]; }
    bool IsSlotVisible(int slot) const { return m_SlotVisible[size_t(slot)]; }
    // Milliseconds of the last closed frame, all its marks together, before the mode scaled it.
    float GetLastFrameMs() const { return m_LastFrameMs; }
    // The path searches' time of every closed row of a running game together, in milliseconds.
    float GetBStarTime() const { return m_BStarTime; }

private:
    CEngineStopwatch m_Stopwatch;
    std::array<std::array<float, SLOT_COUNT>, ROW_COUNT> m_Rows{};
    std::array<bool, SLOT_COUNT> m_SlotVisible{};
    int m_CurRow = 0;
    float m_LastFrameMs = 0;
    float m_BStarTime = 0;
};
