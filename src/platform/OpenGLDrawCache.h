#pragma once
// What the OpenGL back end last sent for drawing, so that a draw sends only what changed.
// Keys are plain values compared byte for byte (no padding in any of them).
#include <cstdint>
#include <map>
#include <vector>

#include "platform/GraphicsDevice.h"

// A pre-transformed vertex as the back end converts it for OpenGL.
struct GlConvertedVertex {
    float position[4];
    float normal[3];
    uint8_t diffuse[4]; // RGBA
    uint8_t specular[4];
    float tex[8][4];
};

class COpenGLDrawCache {
public:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    // Everything that decides the fixed-function and per-fragment states of a draw.
    struct StatesKey {
        uint32_t renderStates[GFX_RENDERSTATE_COUNT];
        GfxMaterial material;
        uint32_t pretransformed, vertexDiffuse, programmable, depthTarget;
    };
    // Everything that decides one texture stage's binding and combiners.
    struct StageKey {
        uint32_t stageStates[GFX_STAGESTATE_COUNT];
        uint64_t textureSerial;
        uint32_t textureVersion, textureFactor;
    };
    // Texture coordinate generation and the texture matrix of one unit.
    struct TexCoordKey {
        uint32_t generate, inDim;
        GfxMatrix matrix;
    };
    // Which arrays point where.
    struct PointerKey {
        uint32_t buffer, base, stride, format, programmable, stages;
        uint32_t sets[GFX_STAGE_COUNT];
    };

    // Forgets everything: the next draw sends its whole state.
    void Invalidate();
    // Forgets the texture units' bindings and combiners (something bound a texture).
    void InvalidateStages();

    bool statesValid = false;
    StatesKey states{};
    bool stageValid[GFX_STAGE_COUNT] = {};
    StageKey stages[GFX_STAGE_COUNT] = {};
    uint32_t enabledUnits = kUnknown;
    bool texCoordValid[GFX_STAGE_COUNT] = {};
    TexCoordKey texCoords[GFX_STAGE_COUNT] = {};

    bool lightsValid = false;
    GfxMatrix lightsView;
    uint32_t lightsOn = 0;
    std::map<uint32_t, GfxLight> lights;
    std::map<uint32_t, bool> lightEnabled;

    uint32_t matrixMode = kUnknown;
    bool modelViewValid = false, projectionValid = false;
    GfxMatrix modelView, projection;
    bool viewportValid = false;
    GfxViewport viewport;
    uint32_t framebuffer = kUnknown;
    uint32_t activeTexture = kUnknown;

    uint32_t clientArrays = kUnknown;  // bits: see OpenGLDrawing.cpp
    uint32_t genericArrays = kUnknown; // bit per attribute register
    bool pointersValid = false;
    PointerKey pointers{};

    // The vertex program bound and whether programs are on: both stay as they are between
    // consecutive program draws, since switching them makes the driver revalidate its pipeline.
    uint32_t program = kUnknown;
    uint32_t programEnabled = kUnknown;

    // Program environment registers last sent, four floats each (NaN: never sent).
    std::vector<float> constants;
};
