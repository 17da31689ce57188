#pragma once
// The running game's part of the frame step before the scene: its shadow passes and the
// colour the frame is cleared with. Kept apart from the main control's frame so that tests
// draw a game exactly as the program does.
#include <cstdint>

class CGameEngine;
class CRenderDevice;

// "ShadowQuality" above 1 renders the shadow textures (the device's render target and depth
// surface are kept and set back around it; only when drawScene, the scene flag of the frame);
// otherwise the simple shadow pass runs.
void RunGameShadowPasses(CGameEngine& game, CRenderDevice& device, int32_t shadowQuality, bool drawScene);
// The game camera's fog colour when fog is on and the game has a camera, else black.
uint32_t GameFrameClearColour(const CGameEngine* game, bool enableFog);
