#pragma once
// Level default values of an object type, for tests that create objects of the demo types
// without reading a level.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>

#include "core/ValueArray.h"
#include "objects/HandleManager.h"

inline void SetTypeDefaults(CHandleManager& manager, GUID guid,
                            std::initializer_list<std::pair<int32_t, int32_t>> values)
{
    auto array = std::make_unique<CValueArray>();
    for (const auto& [id, value] : values) {
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(value);
        array->SetAt(static_cast<uint32_t>(id), std::move(entry));
    }
    manager.GetConfigStore().SetDefaultData(guid, std::move(array));
}
