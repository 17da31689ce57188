// Animation files from data archives: any bytes must be refused or loaded into tracks that
// the key search and interpolators can sample without leaving their arrays.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/models/AnimationResource.h"

namespace {

// Find moves the cursor and prev reads the key before it from the same cursor, so find must run
// first for each time. Either may return null, and then nothing is interpolated.
template <class Find, class Prev, class Track>
void Sample(const Track& track, Find find, Prev prev, float& sum)
{
    KeyCursor cursor;
    // One cursor serves all the times: they climb to 40000, drop back to 3, then jump to the
    // largest uint32_t, so the search also starts from a cursor left beyond the wanted key.
    for (uint32_t t : {0u, 1u, 50u, 1000u, 40000u, 3u, 0xFFFFFFFFu}) {
        auto* key = find(t, track, cursor, 1.0f);
        auto* before = prev(track, cursor);
        if (key && before)
            sum += KeyFraction(*before, *key, t, 1.0f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AnimationResource a;
    if (!a.LoadFromMemory(data, size, "fuzz/animation.anm"))
        return 0;
    float sum = float(a.GetLength());
    for (const BoneTrack& t : a.m_BoneTracks) {
        Sample(t, FindBonePositionKey, PrevBonePositionKey, sum);
        Sample(t, FindBoneRotationKey, PrevBoneRotationKey, sum);
        // Entries in the link list can be null.
        for (const BoneTrack* link : t.m_Links)
            if (link)
                sum += float(link->m_PositionKeys.size());
    }
    for (const ObjectTrack& t : a.m_ObjectTracks) {
        Sample(t, FindTrackPositionKey, PrevTrackPositionKey, sum);
        Sample(t, FindTrackRotationKey, PrevTrackRotationKey, sum);
        Sample(t, FindTrackScaleKey, PrevTrackScaleKey, sum);
    }
    for (const MorphTrack& t : a.m_MorphTracks) {
        KeyCursor cursor;
        const MorphFrame* next = FindMorphFrame(100, t, cursor, 1.0f);
        const MorphFrame* prev = PrevMorphFrame(t, cursor);
        // The count sizes both output vectors: above zero, pos[0] exists; below 4096, a huge count
        // in the input can't demand a huge allocation.
        if (next && prev && next->vertexCount > 0 && next->vertexCount < 4096) {
            std::vector<CVector3> pos(size_t(next->vertexCount)), nrm(size_t(next->vertexCount));
            if (LerpMorphFrames(next->vertexCount, *prev, *next, 0.5f, pos.data(), nrm.data()))
                sum += pos[0].x;
        }
    }
    if (const TimeLabel* label = a.FindTimeLabel(1))
        sum += float(label->m_Time);
    // The volatile store keeps the optimizer from discarding the sums, and with them the reads
    // being exercised.
    volatile float sink = sum;
    (void)sink;
    return 0;
}
