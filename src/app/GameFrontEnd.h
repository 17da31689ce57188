#pragma once
// What the running game asks of the presentation side, filled from the input engine: held
// key bindings, the mouse and the wheel for the camera.
#include "game/GameServices.h"

class CGameFrontEnd : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t id) const override;
    bool IsKeyHeld(const char* command) const override;
    void GetMouse(int& x, int& y, int& width, int& height) const override;
    int TakeWheelStep() override;
    void SetMousePosition(int x, int y) override;
};

// The program's one front end.
CGameFrontEnd& GameFrontEnd();
