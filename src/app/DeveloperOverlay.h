#pragma once
// The developer's information overlay: frame rate and the engine's counters as text lines in
// the top part of the screen. The lines are put together from a snapshot of the counters, so
// what a line says can be checked without a device.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the overlay shows, taken once per frame. Game-only values are empty without a running game.
struct OverlayCounters {
    int frameRate = 0;
    // Mean milliseconds of a frame over the last second.
    float frameMs = 0;
    // The AVI frame index while an AVI is recorded.
    std::optional<int> aviFrame;
    // The network engine's status line in a network game.
    std::optional<std::string> networkStatus;
    struct Game {
        int particlesDrawn = 0, particlesAll = 0;
        int linkedParticles = 0;
        int handles = 0;
        int trees = 0, treeLimit = 0;
        int statics = 0, staticLimit = 0;
        int renderListSize = 0;
        int renderTexturesStatic = 0, renderTexturesDynamic = 0;
        int attackPoints = 0;
        int textureMemory = 0, objectMemory = 0;
        // World x and z of the ground under the mouse and its map cell; none off the ground.
        struct MouseGround {
            int x = 0, z = 0, cellX = 0, cellZ = 0;
        };
        std::optional<MouseGround> mouse;
        int triangles = 0;
        // Draw calls of the last whole frame.
        int drawCalls = 0;
        // The path searches' time so far, in milliseconds.
        float bstarMs = 0;
        int attackQueue = 0;
        // The map cells the camera shows (left, top, right, bottom); none before it has a view.
        struct CellRect {
            int left = 0, top = 0, right = 0, bottom = 0;
        };
        std::optional<CellRect> terrainRect;
        std::string channelUsage;
        // The model loaders' threads at work.
        bool loadingMeshes = false, loadingAnimations = false;
        bool recording = false, playback = false;
        // Game time in tenths of a second.
        int32_t tenths = 0;
    };
    std::optional<Game> game;
};

struct OverlayLine {
    std::string text;
    uint32_t colour;
};

constexpr uint32_t kOverlayWhite = 0xFFFFFFFF;
constexpr uint32_t kOverlayLoaderGreen = 0xFF00FF00;

std::vector<OverlayLine> OverlayLines(const OverlayCounters& counters);
// "Loading Mesh", "Loading Mesh|Loading Animation", "Loading Animation"; empty while both idle.
std::string OverlayLoaderText(bool meshes, bool animations);
// "Time: hh:mm:ss´ff" of a game time in tenths of a second.
std::string OverlayTimeText(int32_t tenths);
