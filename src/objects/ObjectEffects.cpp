/*
 * Keeps one global effects pointer; replacing it does not delete the old one.
 */
#include "objects/ObjectEffects.h"

namespace {
IObjectEffects* g_ObjectEffects = nullptr;
} // namespace

IObjectEffects* GetObjectEffects() { return g_ObjectEffects; }
void SetObjectEffects(IObjectEffects* effects) { g_ObjectEffects = effects; }
