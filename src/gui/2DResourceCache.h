#pragma once
// The cache of 2D resources (icon sets) that survive device resets.
//
// TODO(gui): icon sets, reference counts and their textures.
class C2DResourceCache {
public:
    static void InvalidateAll() {}
    static void RestoreAll() {}
    static void DeleteAll() {}
};
