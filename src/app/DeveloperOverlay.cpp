#include "app/DeveloperOverlay.h"

#include <cstdio>

namespace {

template <class... Args>
std::string Format(const char* format, Args... args)
{
    char text[160];
    std::snprintf(text, sizeof(text), format, args...);
    return text;
}

}  // namespace

std::string OverlayTimeText(int32_t tenths)
{
    const int32_t t = tenths < 0 ? 0 : tenths;
    return Format("Time: %02d:%02d:%02d\xB4%02d", int(t / 36000), int((t % 36000) / 600), int((t % 600) / 10),
                  int((t % 10) * 4));
}

std::string OverlayLoaderText(bool meshes, bool animations)
{
    std::string text = meshes ? "Loading Mesh" : "";
    if (meshes && animations)
        text += "|";
    if (animations)
        text += "Loading Animation";
    return text;
}

std::vector<OverlayLine> OverlayLines(const OverlayCounters& c)
{
    std::vector<OverlayLine> lines;
    auto add = [&lines](std::string text) { lines.push_back({std::move(text), kOverlayWhite}); };
    add(c.aviFrame ? Format("frame: %d", *c.aviFrame) : Format("fps: %d", c.frameRate));
    add(Format("frametime: %.1f ms", double(c.frameMs)));
    if (c.networkStatus)
        add(*c.networkStatus);
    if (!c.game)
        return lines;
    const OverlayCounters::Game& g = *c.game;
    add(Format("Particleanzahl %d/%d", g.particlesDrawn, g.particlesAll));
    add(Format("LinkedParticles %d", g.linkedParticles));
    add(Format("Anz. aller Handles %d", g.handles));
    add(Format("Anz. B\xE4ume %d/%d", g.trees, g.treeLimit));
    add(Format("Statische Handles %d/%d", g.statics, g.staticLimit));
    add(Format("RenderListSize %d", g.renderListSize));
    add(Format("RenderTexture Static:%d Dynamic:%d", g.renderTexturesStatic, g.renderTexturesDynamic));
    add(Format("AttackPointsStatus %d", g.attackPoints));
    add(Format("UseTextureMem %d KB", g.textureMemory / 1024));
    if (g.mouse)
        add(Format("MousePos x=%d, y=%d RasterPos(%d/%d)", g.mouse->x, g.mouse->z, g.mouse->cellX, g.mouse->cellZ));
    add(Format("UseObjectMem %d KB", g.objectMemory / 1024));
    add(Format("Trianglecount %d", g.triangles));
    // 64 bits: a busy scene at a high frame rate passes two thousand million.
    add(Format("Triangles per sec %lld", static_cast<long long>(g.triangles) * c.frameRate));
    add(Format("Drawcalls %d", g.drawCalls));
    add(Format("BStarTime: %1.3f ms", double(g.bstarMs)));
    add(Format("Attack WaitingQueue: %d Handles", g.attackQueue));
    if (g.terrainRect)
        add(Format("TerrainRect: %d,%d  %d,%d", g.terrainRect->left, g.terrainRect->top, g.terrainRect->right,
                   g.terrainRect->bottom));
    if (!g.channelUsage.empty())
        add(g.channelUsage);
    if (g.loadingMeshes || g.loadingAnimations)
        lines.push_back({OverlayLoaderText(g.loadingMeshes, g.loadingAnimations), kOverlayLoaderGreen});
    if (g.recording)
        add("RECORD");
    if (g.playback)
        add("PLAYBACK");
    add(OverlayTimeText(g.tenths));
    return lines;
}
