/*
 * Keeps one list of named, counted resources and hands out raw pointers into it. A Get* call looks
 * the name up first and adds a reference on a hit; otherwise it makes the resource, and only a
 * successful one is adopted into the list with a count of one. Release drops a reference and
 * destroys the resource at zero, while the device calls pass over the whole list.
 */
#include "gui/2DResourceCache.h"

#include <algorithm>

#include "gui/FontResource.h"
#include "gui/IconSet.h"
#include "gui/PictureList.h"

std::vector<std::unique_ptr<C2DResource>>& C2DResourceCache::List()
{
    static std::vector<std::unique_ptr<C2DResource>> list;
    return list;
}

// A linear search that adds no reference, so a caller that keeps the result has to count it
// itself.
C2DResource* C2DResourceCache::Find(const std::string& name)
{
    for (std::unique_ptr<C2DResource>& r : List())
        if (r->GetName() == name)
            return r.get();
    return nullptr;
}

template <class T>
T* C2DResourceCache::Adopt(std::unique_ptr<T> resource, const std::string& name)
{
    // Taken before the move, which leaves the unique_ptr empty.
    T* raw = resource.get();
    raw->SetName(name);
    raw->AddRef();
    List().push_back(std::move(resource));
    return raw;
}

CIconSet* C2DResourceCache::GetIconSet(const std::string& file, int cellWidth, int cellHeight, bool format32)
{
    if (C2DResource* found = Find(file)) {
        // Names of all kinds share one key space: another kind under this name is no icon set.
        auto* icons = dynamic_cast<CIconSet*>(found);
        if (icons)
            icons->AddRef();
        return icons;
    }
    auto icons = std::make_unique<CIconSet>();
    // A failed resource is never listed, so the next request for the name tries again.
    if (!icons->Init(file, cellWidth, cellHeight, format32))
        return nullptr;
    return Adopt(std::move(icons), file);
}

CPictureList* C2DResourceCache::GetPictureList(const std::string& iniFile)
{
    if (C2DResource* found = Find(iniFile)) {
        auto* list = dynamic_cast<CPictureList*>(found);
        if (list)
            list->AddRef();
        return list;
    }
    auto list = std::make_unique<CPictureList>();
    if (!list->Load(iniFile))
        return nullptr;
    return Adopt(std::move(list), iniFile);
}

CFontResource* C2DResourceCache::GetFont(const std::string& name, const FontDesc& desc)
{
    if (C2DResource* found = Find(name)) {
        auto* font = dynamic_cast<CFontResource*>(found);
        if (font)
            font->AddRef();
        return font;
    }
    auto font = std::make_unique<CFontResource>();
    if (!font->Create(desc))
        return nullptr;
    return Adopt(std::move(font), name);
}

void C2DResourceCache::Release(C2DResource* resource)
{
    if (!resource)
        return;
    // Remove takes the entry out of the list first; the destructor then runs on a resource the
    // cache no longer knows.
    if (resource->DropRef())
        Remove(resource).reset();
}

std::unique_ptr<C2DResource> C2DResourceCache::Remove(C2DResource* resource)
{
    auto& list = List();
    auto it = std::find_if(list.begin(), list.end(),
                           [resource](const std::unique_ptr<C2DResource>& r) { return r.get() == resource; });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<C2DResource> owned = std::move(*it);
    list.erase(it);
    return owned;
}

void C2DResourceCache::InvalidateAll()
{
    for (std::unique_ptr<C2DResource>& r : List())
        r->OnDeviceLost();
}

void C2DResourceCache::RestoreAll()
{
    for (std::unique_ptr<C2DResource>& r : List())
        r->OnDeviceRestored();
}

// Ignores the counts: no pointer obtained earlier may be used afterwards. The list is emptied
// before the resources die, so a destructor that asks the cache finds nothing.
void C2DResourceCache::DeleteAll()
{
    std::vector<std::unique_ptr<C2DResource>> all = std::move(List());
    List().clear();
    all.clear();
}

size_t C2DResourceCache::GetCount()
{
    return List().size();
}
