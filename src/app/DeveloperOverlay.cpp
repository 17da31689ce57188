/*
 * Turns a set of counters into the text lines of the developer overlay, keeping nothing between
 * calls. OverlayLines adds them from top to bottom, with the other two functions supplying the
 * loader and time texts. Without a game the list ends after the frame and network lines. Optional
 * values that are missing leave out their line, so a line has no fixed position.
 */
#include "app/DeveloperOverlay.h"

#include <cstdio>

#include "core/FormatText.h"

// 37234 tenths give 1 hour, 2 minutes, 3 seconds and 4 tenths, shown as 01:02:03 and then 16: the
// last field is the tenth times 4 and runs from 0 to 36. Negative times count as 0.
std::string OverlayTimeText(int32_t tenths)
{
    const int32_t t = tenths < 0 ? 0 : tenths;
    return FormatText("Time: %02d:%02d:%02d\xB4%02d", int(t / 36000), int((t % 36000) / 600), int((t % 600) / 10),
                  int((t % 10) * 4));
}

std::string OverlayLoaderText(bool meshes, bool animations)
{
    std::string text = meshes ? "Loading Mesh" : "";
    // The bar stands only between two names; with neither flag the text is empty.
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
    // While aviFrame is set, the frame number takes the place of the frame rate.
    add(c.aviFrame ? FormatText("frame: %d", *c.aviFrame) : FormatText("fps: %d", c.frameRate));
    add(FormatText("frametime: %.1f ms", double(c.frameMs)));
    if (c.networkStatus)
        add(*c.networkStatus);
    if (!c.game)
        return lines;
    const OverlayCounters::Game& g = *c.game;
    add(FormatText("Particleanzahl %d/%d", g.particlesDrawn, g.particlesAll));
    add(FormatText("LinkedParticles %d", g.linkedParticles));
    add(FormatText("Anz. aller Handles %d", g.handles));
    add(FormatText("Anz. B\xE4ume %d/%d", g.trees, g.treeLimit));
    add(FormatText("Statische Handles %d/%d", g.statics, g.staticLimit));
    add(FormatText("RenderListSize %d", g.renderListSize));
    add(FormatText("RenderTexture Static:%d Dynamic:%d", g.renderTexturesStatic, g.renderTexturesDynamic));
    add(FormatText("AttackPointsStatus %d", g.attackPoints));
    add(FormatText("UseTextureMem %d KB", g.textureMemory / 1024));
    if (g.mouse)
        add(FormatText("MousePos x=%d, y=%d RasterPos(%d/%d)", g.mouse->x, g.mouse->z, g.mouse->cellX, g.mouse->cellZ));
    add(FormatText("UseObjectMem %d KB", g.objectMemory / 1024));
    add(FormatText("Trianglecount %d", g.triangles));
    // 64 bits: a busy scene at a high frame rate passes two thousand million.
    add(FormatText("Triangles per sec %lld", static_cast<long long>(g.triangles) * c.frameRate));
    add(FormatText("Drawcalls %d", g.drawCalls));
    add(FormatText("BStarTime: %1.3f ms", double(g.bstarMs)));
    add(FormatText("Attack WaitingQueue: %d Handles", g.attackQueue));
    if (g.terrainRect)
        add(FormatText("TerrainRect: %d,%d  %d,%d", g.terrainRect->left, g.terrainRect->top, g.terrainRect->right,
                       g.terrainRect->bottom));
    if (!g.channelUsage.empty())
        add(g.channelUsage);
    // Pushed directly, since add makes every line white.
    if (g.loadingMeshes || g.loadingAnimations)
        lines.push_back({OverlayLoaderText(g.loadingMeshes, g.loadingAnimations), kOverlayLoaderGreen});
    if (g.recording)
        add("RECORD");
    if (g.playback)
        add("PLAYBACK");
    add(OverlayTimeText(g.tenths));
    return lines;
}
