#pragma once
// What loading and starting a level needs from outside the simulation: the text table, the
// console's script runner, the ambient sounds, the accounting of the main control and the
// network state. The application fills it in; without one (headless: tests, tools,
// benchmarks) the level loads and starts the same, names given as text-table numbers stay
// numbers, and no script, sound or account is touched.
#include <cstdint>
#include <string>

class ILevelServices {
public:
    virtual ~ILevelServices() = default;
    // Text-table entry; false when there is none.
    virtual bool GetText(int32_t id, std::u16string& text) = 0;
    // The console runs a script file; false when it could not.
    virtual bool ExecuteScript(const std::string& file) = 0;
    // An ambient sound over a rectangle of cells (left, top, right, bottom).
    virtual void StartAmbient(const std::string& name, const int32_t (&rect)[4]) = 0;
    // The main control's accounting takes a player.
    virtual void SetAccountPlayer(int32_t id, const std::u16string& name, int32_t color, int32_t nation,
                                  int32_t team) = 0;
    // A network game whose connection is gone starts no AI.
    virtual bool IsNetworkConnectionLost() = 0;
    // The minimap setting.
    virtual bool IsMinimapEnabled() = 0;
};
