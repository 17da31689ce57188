#pragma once
// All 2D resources of the GUI (icon sets, picture lists, fonts), shared by name and counted.
// Names of all kinds share one key space, so a font and an icon set must not share a name.
// The cache owns its resources; each reference taken with a Get* is given back with one
// Release, and DeleteAll at shutdown frees whatever is left.
//
// Threads: main thread only; no lock.
#include <memory>
#include <string>
#include <vector>

#include "gui/2DResource.h"

class CIconSet;
class CPictureList;
class CFontResource;
struct FontDesc;

class C2DResourceCache {
public:
    static C2DResource* Find(const std::string& name);
    // The cached resource of that name with one more reference (whatever cell size it was made
    // with), or a new one; null when it cannot be made.
    static CIconSet* GetIconSet(const std::string& file, int cellWidth, int cellHeight, bool format32);
    static CPictureList* GetPictureList(const std::string& iniFile);
    static CFontResource* GetFont(const std::string& name, const FontDesc& desc);
    static void Release(C2DResource* resource);
    // Unlinks without deleting: the caller takes the resource.
    static std::unique_ptr<C2DResource> Remove(C2DResource* resource);
    static void InvalidateAll();
    static void RestoreAll();
    static void DeleteAll();
    static size_t GetCount();

private:
    static std::vector<std::unique_ptr<C2DResource>>& List();
    template <class T>
    static T* Adopt(std::unique_ptr<T> resource, const std::string& name);
};
