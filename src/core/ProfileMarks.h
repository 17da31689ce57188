#pragma once
// The frame profiler's marks as the game, its objects and its drawing place them: a mark notes
// the time since the previous mark under its slot (the slot numbers are the profiler's). The
// profiler that receives them lives in the application; without one (tools, the simulation,
// most tests) a mark does nothing.
//
// Threads: main thread only, like the frame it measures.
namespace profile_slot {
inline constexpr int kGameTick = 2;
inline constexpr int kKI = 3;
inline constexpr int kFrameTick = 4;
inline constexpr int kTerrain = 5;
inline constexpr int kRenderParticle = 16;
inline constexpr int kSelection = 17;
inline constexpr int kRenderSelection2 = 18;
inline constexpr int kParticlePreWater = 19;
inline constexpr int kWater = 20;
inline constexpr int kParticleAfterWater = 21;
inline constexpr int kRenderSelectionCinemascope = 22;
inline constexpr int kFogWeather = 23;
inline constexpr int kShadows = 24;
} // namespace profile_slot

using ProfileMarkSink = void (*)(void* context, int slot);

// The receiver of the marks from now on; null ends them.
void SetProfileMarkSink(ProfileMarkSink sink, void* context);
bool HasProfileMarkSink(void* context);
void GameProfileMark(int slot);
