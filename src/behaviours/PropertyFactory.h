#pragma once
// Makes the behaviour object of a property id; ids without a class (9, 56..59, anything outside
// 0..59) give none. The caller stores the id and places and initialises the behaviour.
#include <cstdint>
#include <memory>

class CHandle;
class CProperty;

std::unique_ptr<CProperty> CreatePropertyObject(int32_t id, CHandle* owner);
