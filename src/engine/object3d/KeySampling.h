#pragma once
// The one sampling of a key channel, for bone tracks (position, rotation) and sub-object
// tracks (position, rotation, scale) alike.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/maths/KeyTrack.h"

// What a channel needs besides its keys.
struct KeySampling {
    bool interpolate = true;  // false: the found key's value is held
    bool seamBlend = false;   // looping animation whose last key runs towards the first
};

// Moves `cursor` to the key at `tick` (find), and gives `none` without one. Held keys give
// the key's value. A linear channel (linearKeys set) on its last key of a seam-blended
// animation interpolates towards the first key's value at the last key's time; the other
// kinds go to `curve(prev, next, fraction)`, which falls back to next's value itself.
template <class Key, class Value, class Find, class Prev, class ValueOf, class Lerp, class Curve>
Value SampleKeyChannel(uint32_t tick, float scale, KeyCursor& cursor, const KeySampling& sampling, Value none,
                       const std::vector<Key>* linearKeys, Find find, Prev prev, ValueOf valueOf, Lerp lerp, Curve curve)
{
    const Key* next = find(tick, cursor, scale);
    if (!next)
        return none;
    if (!sampling.interpolate)
        return valueOf(*next);
    const Key* before = prev(cursor);
    if (linearKeys) {
        Key seam;
        if (sampling.seamBlend && size_t(cursor.index) + 1 == linearKeys->size()) {
            seam = *next;
            valueOf(seam) = valueOf(linearKeys->front());
            next = &seam;
        }
        return lerp(*before, *next, KeyFraction(*before, *next, tick, scale));
    }
    return curve(before, next, KeyFraction(*before, *next, tick, scale));
}
