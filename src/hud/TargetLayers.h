#pragma once
// The two full-screen layers that lie over the 3D view while the player chooses a target.
// CTargetPickLayer is the simple pick of the target-pick tool: a red pointer, a left click picks
// (370), a right click cancels (371). CTargetOrderLayer serves a toolbar button of kind TARGET:
// on every pointer move it matches the object under the pointer against the button's target
// definition, falls back to a ground cell where the definition allows one, shows the
// definition's pointer green over a valid target and red elsewhere, and a left click reports
// the target (380) to the in-game GUI, which issues the order; a right click or Escape cancels
// (381). Neither layer changes the simulation.
//
// Threads: main thread only.
#include "gui/Widget.h"
#include "objects/HID.h"
#include "objects/ToolbarDefs.h"

#include <cstdint>
#include <functional>

struct CButtonMouseMode;
class CHandleManager;
class IHudPicking;

enum TargetLayerNotifyId : int32_t {
    TARGET_PICKED = 370,
    TARGET_PICK_CANCELLED = 371,
    TARGET_CHOSEN = 380,
    TARGET_CANCELLED = 381,
};

class CTargetPickLayer : public CWidget {
public:
    CTargetPickLayer();
    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnKey(const CKeyChord* chord, char16_t character) override;
    void Show();
    void Hide();
};

class CTargetOrderLayer : public CWidget {
public:
    // What the pointer is over: nothing valid, an object the definition takes, a ground cell.
    enum : int32_t { RESULT_NONE = 0, RESULT_OBJECT = 9, RESULT_GROUND = 10 };
    static constexpr int32_t COLOUR_RED = 1;
    static constexpr int32_t COLOUR_GREEN = 2;

    // The picking is asked for on every move, so that a test may put its own in at any time.
    CTargetOrderLayer(CHandleManager* handles, std::function<IHudPicking*()> picking);

    bool OnLClick(const GuiPoint& pos) override;
    bool OnRClick(const GuiPoint& pos) override;
    bool OnMouseMove(const GuiPoint& pos) override;
    bool OnKey(const CKeyChord* chord, char16_t character) override;

    void Activate(int32_t message, const ButtonDef* def);
    void Deactivate();
    // The pointer at a screen point: what the layer does on a move.
    void TrackScreenPoint(int32_t x, int32_t y);

    int32_t GetMessage() const { return m_Msg; }
    const CButtonMouseMode* GetRule() const { return m_Rule; }
    int32_t GetResult() const { return m_Result; }
    HID GetTargetHID() const { return m_TargetHID; }
    int32_t GetCellX() const { return m_CellX; }
    int32_t GetCellZ() const { return m_CellZ; }

private:
    CHandleManager* m_HandleManager;
    std::function<IHudPicking*()> m_Picking;
    ButtonDef m_Def;
    int32_t m_Msg = 0;
    const CButtonMouseMode* m_Rule = nullptr;
    HID m_TargetHID = HID_NONE;
    int32_t m_Result = RESULT_NONE;
    int32_t m_CellX = 0;
    int32_t m_CellZ = 0;
};
