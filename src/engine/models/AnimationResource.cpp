/*
 * Turns the bytes of an animation file into bone, object and morph tracks plus time labels. Load
 * reads the whole file and hands it to LoadFromMemory, which empties the resource, runs Parse and,
 * if that fails, empties it again so that no half-read tracks remain. Parse walks the data once
 * from front to back: the header, then for each kind of track a table of fixed-size records
 * followed by the data those records count, and the time labels last. The walk uses no offsets, so
 * a read or skip of the wrong size shifts everything behind it.
 */
#include "engine/models/AnimationResource.h"

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/models/ModelFileReading.h"
#include "engine/models/ModelGeometry.h"

namespace {

// Consumes 52 bytes: three vectors of 12 and a quaternion of 16. Object and morph records share
// this stretch, so a change here moves the later fields of both.
void ReadRestValues(CBinaryReader& r, CVector3& pivot, CVector3& vector, Quaternion& rotation, CVector3& scale)
{
    pivot = ReadVector3(r);
    vector = ReadVector3(r);
    rotation = ReadQuaternion(r);
    scale = ReadVector3(r);
}

// Takes 4 bytes of time and 12 of vector, the 16 of ANIM_POSITION_KEY_SIZE. ReadKeys checks the
// data with that constant, so the two must change together.
PositionKey ReadPositionKey(CBinaryReader& r)
{
    PositionKey k;
    k.time = r.UInt32();
    k.value = ReadVector3(r);
    return k;
}

RotationKey ReadRotationKey(CBinaryReader& r)
{
    RotationKey k;
    k.time = r.UInt32();
    k.rotation = ReadQuaternion(r);
    return k;
}

// Time, scale and axis rotation take 4 + 12 + 16 = 32 bytes, which is ANIM_SCALE_KEY_SIZE.
ScaleKey ReadScaleKey(CBinaryReader& r)
{
    ScaleKey k;
    k.time = r.UInt32();
    k.scale = ReadVector3(r);
    k.scaleAxis = ReadQuaternion(r);
    return k;
}

// Fills out with count keys by calling read once per key. The size is that of a key in the file,
// not sizeof(Key).
template <class Key, class ReadKey>
bool ReadKeys(CBinaryReader& r, int32_t count, size_t size, std::vector<Key>& out, ReadKey read)
{
    // Asked before the resize, so a count that the data cannot back is refused before any memory
    // is taken for it.
    if (!r.HasRecords(count, size))
        return false;
    out.resize(size_t(count));
    for (Key& k : out)
        k = read(r);
    return r.Ok();
}

}  // namespace

bool AnimationResource::Load(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::vector<uint8_t> data;
    if (!file.ReadAll(data)) {
        Logger().Error("Animationsdatei \"%s\" konnte nicht gelesen werden\n", path.c_str());
        // LoadFromMemory, which clears otherwise, is not reached on this path, so the old
        // animation is dropped here.
        Clear();
        return false;
    }
    file.Close();
    return LoadFromMemory(data.data(), data.size(), path);
}

bool AnimationResource::LoadFromMemory(const uint8_t* data, size_t size, const std::string& path)
{
    Clear();
    std::string error;
    if (!Parse(data, size, error)) {
        Logger().Error("Animationsdatei \"%s\" ist fehlerhaft: %s\n", path.c_str(), error.c_str());
        Clear();
        return false;
    }
    NameFromPath(path, m_Path, m_Name);
    return true;
}

// Sets the same values as the member initialisers in the class, so a cleared resource equals a new
// one; a field added there needs its line here. Models bound to this resource hold pointers into
// the track vectors, which become invalid with this call.
void AnimationResource::Clear()
{
    m_FormatTag = ANIMATION_FORMAT_TAG;
    m_Name.clear();
    m_Path.clear();
    m_Length = 0;
    m_TicksPerFrame = 0;
    m_FramesPerSecond = 0;
    m_TimeScale = 1.0f;
    m_StartFrame = 0;
    m_Loop = 1;
    m_SeamBlend = 1;
    m_Text.clear();
    m_BoneTracks.clear();
    m_ObjectTracks.clear();
    m_MorphTracks.clear();
    ResetTimeLabels(DEFAULT_TIME_LABEL_CAPACITY);
}

// With 160 ticks per frame, 4800 stays 4800, 4801 gives 4800 and 4830 gives 4829: one tick is
// taken off, whatever the remainder. The zero test protects the modulo on an empty resource.
uint32_t AnimationResource::GetLength() const
{
    if (m_TicksPerFrame != 0 && m_Length % m_TicksPerFrame != 0)
        return m_Length - 1;
    return m_Length;
}

// The pointer stays good while further labels are added, because the table holds the labels by
// pointer; ResetTimeLabels ends its life.
const TimeLabel* AnimationResource::FindTimeLabel(int32_t id) const
{
    for (const auto& label : m_TimeLabels)
        if (label->m_Id == id)
            return label.get();
    return nullptr;
}

bool AnimationResource::AddTimeLabel(std::unique_ptr<TimeLabel> label)
{
    // The null test has to stand before the search, which reads the label's id. A refused label is
    // destroyed on return, as the caller has already given it up.
    if (!label || int64_t(m_TimeLabels.size()) >= int64_t(m_TimeLabelCapacity) || FindTimeLabel(label->m_Id))
        return false;
    m_TimeLabels.push_back(std::move(label));
    return true;
}

void AnimationResource::ResetTimeLabels(int32_t capacity)
{
    m_TimeLabels.clear();
    // A capacity of 0 makes AddTimeLabel refuse every label.
    m_TimeLabelCapacity = capacity < 0 ? 0 : capacity;
}

bool AnimationResource::Parse(const uint8_t* data, size_t size, std::string& error)
{
    CBinaryReader r(data, size);
    // The header holds 13 numbers of 4 bytes and three texts. Of its 820 bytes that leaves 768 for
    // the texts, 256 each.
    m_FormatTag = r.Int32();
    ReadFileText(r);  // name and path are replaced by the caller's path
    ReadFileText(r);
    m_Length = r.UInt32();
    m_TicksPerFrame = r.UInt32();
    m_FramesPerSecond = r.Int32();
    m_TimeScale = r.Float();
    m_StartFrame = r.Int32();
    m_Loop = r.Int32();
    m_SeamBlend = r.Int32();
    const int32_t boneCount = r.Int32();
    const int32_t objectCount = r.Int32();
    const int32_t morphCount = r.Int32();
    const int32_t labelCapacity = r.Int32();
    const int32_t labelCount = r.Int32();
    m_Text = ReadFileText(r);
    if (!r.Ok()) {
        error = "Kopf zu kurz";
        return false;
    }
    // The playback divides by both.
    if (m_TicksPerFrame == 0 || m_FramesPerSecond <= 0) {
        error = "Bildrate oder Ticks pro Bild ist 0";
        return false;
    }
    // Has to come before the casts to size_t below, where -1 would turn into a huge count.
    if (boneCount < 0 || objectCount < 0 || morphCount < 0 || labelCapacity < 0 || labelCount < 0) {
        error = "negative Anzahl im Kopf";
        return false;
    }

    if (!r.HasRecords(boneCount, ANIM_BONE_TRACK_SIZE)) {
        error = "zu viele Knochenspuren";
        return false;
    }
    // Sized once for the whole parse: the links set below are addresses of elements, and a later
    // resize could move them.
    m_BoneTracks.resize(size_t(boneCount));
    std::vector<int32_t> positionCounts(static_cast<size_t>(boneCount)), rotationCounts(static_cast<size_t>(boneCount));
    // First pass, the records only. The keys follow after the last record, so their counts wait in
    // side arrays. A record is a text of 256 bytes and 44 more, skipped ones included, which makes
    // 300.
    for (size_t i = 0; i < m_BoneTracks.size(); ++i) {
        BoneTrack& t = m_BoneTracks[i];
        t.m_Name = ReadFileText(r);
        t.m_Vector = ReadVector3(r);
        t.m_LinkCount = r.Int32();
        r.Skip(4);
        positionCounts[i] = r.Int32();
        rotationCounts[i] = r.Int32();
        r.Skip(8);
        t.m_PoseCount = r.Int32();
        r.Skip(4);
        if (t.m_LinkCount < 0 || positionCounts[i] < 0 || rotationCounts[i] < 0 || t.m_PoseCount < 0) {
            error = "negative Anzahl in Knochenspur \"" + t.m_Name + "\"";
            return false;
        }
    }
    for (size_t i = 0; i < m_BoneTracks.size(); ++i) {
        BoneTrack& t = m_BoneTracks[i];
        if (!r.HasRecords(t.m_LinkCount, 4)) {
            error = "Datei zu kurz in Knochenspur \"" + t.m_Name + "\"";
            return false;
        }
        t.m_LinkIndices.resize(size_t(t.m_LinkCount));
        t.m_Links.assign(size_t(t.m_LinkCount), nullptr);
        for (size_t l = 0; l < t.m_LinkIndices.size(); ++l) {
            int32_t link = r.Int32();
            // With 3 bone tracks, -1 to 2 are accepted. -1 keeps its place in the list with a null
            // pointer, and a link may point to a later track because the whole table already
            // exists.
            if (link < -1 || link >= boneCount) {
                error = "Verweis au\xDF" "erhalb in Knochenspur \"" + t.m_Name + "\"";
                return false;
            }
            t.m_LinkIndices[l] = link;
            if (link >= 0)
                t.m_Links[l] = &m_BoneTracks[size_t(link)];
        }
        if (!ReadKeys(r, positionCounts[i], ANIM_POSITION_KEY_SIZE, t.m_PositionKeys, ReadPositionKey) ||
            !ReadKeys(r, rotationCounts[i], ANIM_ROTATION_KEY_SIZE, t.m_RotationKeys, ReadRotationKey) ||
            !r.HasRecords(t.m_PoseCount, ANIM_POSE_SIZE)) {
            error = "Datei zu kurz in Knochenspur \"" + t.m_Name + "\"";
            return false;
        }
        // Poses are kept as raw bytes, 312 for each, so two poses take 624.
        t.m_Poses.resize(size_t(t.m_PoseCount) * ANIM_POSE_SIZE);
        r.Bytes(t.m_Poses.data(), t.m_Poses.size());
    }

    if (!r.HasRecords(objectCount, ANIM_OBJECT_TRACK_SIZE)) {
        error = "zu viele Objektspuren";
        return false;
    }
    m_ObjectTracks.resize(size_t(objectCount));
    struct Counts {
        int32_t position, rotation, scale;
    };
    std::vector<Counts> counts(static_cast<size_t>(objectCount));
    // Each record is a 256-byte text, 52 bytes of rest values, six numbers and 36 skipped bytes,
    // together 368.
    for (size_t i = 0; i < m_ObjectTracks.size(); ++i) {
        ObjectTrack& t = m_ObjectTracks[i];
        t.m_Name = ReadFileText(r);
        ReadRestValues(r, t.m_Pivot, t.m_Vector, t.m_RestRotation, t.m_RestScale);
        counts[i].position = r.Int32();
        counts[i].rotation = r.Int32();
        counts[i].scale = r.Int32();
        t.m_PositionKind = r.Int32();
        t.m_RotationKind = r.Int32();
        t.m_ScaleKind = r.Int32();
        r.Skip(36);
        if (counts[i].position < 0 || counts[i].rotation < 0 || counts[i].scale < 0) {
            error = "negative Anzahl in Objektspur \"" + t.m_Name + "\"";
            return false;
        }
        // Only linear keys have a layout in the file.
        if ((counts[i].position > 0 && t.m_PositionKind != KEY_LINEAR) ||
            (counts[i].rotation > 0 && t.m_RotationKind != KEY_LINEAR) ||
            (counts[i].scale > 0 && t.m_ScaleKind != KEY_LINEAR)) {
            error = "Schl\xFC" "sselart nicht lesbar in Objektspur \"" + t.m_Name + "\"";
            return false;
        }
    }
    for (size_t i = 0; i < m_ObjectTracks.size(); ++i) {
        ObjectTrack& t = m_ObjectTracks[i];
        if (!ReadKeys(r, counts[i].position, ANIM_POSITION_KEY_SIZE, t.m_LinearPositions, ReadPositionKey) ||
            !ReadKeys(r, counts[i].rotation, ANIM_ROTATION_KEY_SIZE, t.m_LinearRotations, ReadRotationKey) ||
            !ReadKeys(r, counts[i].scale, ANIM_SCALE_KEY_SIZE, t.m_LinearScales, ReadScaleKey)) {
            error = "Datei zu kurz in Objektspur \"" + t.m_Name + "\"";
            return false;
        }
    }

    if (!r.HasRecords(morphCount, ANIM_MORPH_TRACK_SIZE)) {
        error = "zu viele Morphspuren";
        return false;
    }
    m_MorphTracks.resize(size_t(morphCount));
    std::vector<int32_t> frameCounts(static_cast<size_t>(morphCount));
    for (size_t i = 0; i < m_MorphTracks.size(); ++i) {
        MorphTrack& t = m_MorphTracks[i];
        t.m_Name = ReadFileText(r);
        ReadRestValues(r, t.m_Pivot, t.m_Vector, t.m_RestRotation, t.m_RestScale);
        frameCounts[i] = r.Int32();
        r.Skip(4);
        if (frameCounts[i] < 0) {
            error = "negative Anzahl in Morphspur \"" + t.m_Name + "\"";
            return false;
        }
    }
    for (size_t i = 0; i < m_MorphTracks.size(); ++i) {
        MorphTrack& t = m_MorphTracks[i];
        if (!r.HasRecords(frameCounts[i], ANIM_MORPH_FRAME_SIZE)) {
            error = "Datei zu kurz in Morphspur \"" + t.m_Name + "\"";
            return false;
        }
        t.m_Frames.resize(size_t(frameCounts[i]));
        // All frame headers of a track stand before its first vertex data, hence two loops over
        // the same frames.
        for (MorphFrame& f : t.m_Frames) {
            f.time = r.UInt32();
            f.vertexCount = r.Int32();
            r.Skip(8);
            if (f.vertexCount < 0) {
                error = "negative Eckpunktzahl in Morphspur \"" + t.m_Name + "\"";
                return false;
            }
        }
        for (MorphFrame& f : t.m_Frames) {
            // Positions and normals: 24 bytes per vertex.
            if (!r.HasRecords(f.vertexCount, 24)) {
                error = "Datei zu kurz in Morphspur \"" + t.m_Name + "\"";
                return false;
            }
            f.positions.resize(size_t(f.vertexCount));
            f.normals.resize(size_t(f.vertexCount));
            // The positions of a frame come as one block before its normals: 100 vertices are 1200
            // bytes of each.
            for (CVector3& p : f.positions)
                p = ReadVector3(r);
            for (CVector3& n : f.normals)
                n = ReadVector3(r);
        }
    }

    if (!r.HasRecords(labelCount, ANIM_TIME_LABEL_SIZE)) {
        error = "Datei zu kurz bei den Zeitmarken";
        return false;
    }
    // Sets the file's capacity before the first label is added; otherwise the default of 20 from
    // Clear would decide which labels are kept.
    ResetTimeLabels(labelCapacity);
    for (int32_t i = 0; i < labelCount; ++i) {
        // Read in full even if it is then dropped, so that the reader stands on the next record of
        // 4 + 256 + 4 + 4 = 268 bytes.
        auto label = std::make_unique<TimeLabel>();
        label->m_Id = r.Int32();
        label->m_Name = ReadFileText(r);
        label->m_Frame = r.Int32();
        label->m_Time = r.UInt32();
        AddTimeLabel(std::move(label));  // a repeated id or a label beyond the capacity is dropped
    }
    return r.Ok();
}
