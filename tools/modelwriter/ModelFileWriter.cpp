/*
 * Turns a model or an animation held in memory into the bytes of its file and puts them on disk.
 * Each encoder makes one pass through its object: a header with the table sizes, then table after
 * table, where all fixed records of a table come before the variable data they count. Nothing
 * marks where a record begins, so the order and width of the writes are the format itself. The
 * finished buffer goes to the file helper, which alone touches the disk.
 */
#include "ModelFileWriter.h"

#include <cstdio>
#include <filesystem>

#include "BinaryWriter.h"

namespace {

// Used for the whole model and again in every sub-object header, so a change of order here alters
// both.
void WriteBounds(CBinaryWriter& w, const BoundsBlock& b)
{
    w.Vec3(b.m_Point);
    for (const Vector3& c : b.m_Corners)
        w.Vec3(c);
    w.Float(b.m_Radius);
    w.Vec3(b.m_Vector);
}

// Object and morph tracks share this block, which follows the track's name in both.
void WriteRestValues(CBinaryWriter& w, const CVector3& pivot, const CVector3& vector,
                     const Quaternion& rotation, const CVector3& scale)
{
    w.Vec3(pivot);
    w.Vec3(vector);
    w.Quat(rotation);
    w.Vec3(scale);
}

void WritePositionKey(CBinaryWriter& w, const PositionKey& k)
{
    w.UInt32(k.time);
    w.Vec3(k.value);
}

void WriteRotationKey(CBinaryWriter& w, const RotationKey& k)
{
    w.UInt32(k.time);
    w.Quat(k.rotation);
}

// Unlike the other keys this one carries two values, the scale and then the rotation of its axes.
void WriteScaleKey(CBinaryWriter& w, const ScaleKey& k)
{
    w.UInt32(k.time);
    w.Vec3(k.scale);
    w.Quat(k.scaleAxis);
}

}  // namespace

std::vector<uint8_t> EncodeModelGeometry(const ModelGeometry& g)
{
    CBinaryWriter w;
    w.Int32(g.m_FormatTag);
    w.Text(g.m_Name);
    w.Text(g.m_Path);
    // The three counts come before any table, so their order has to match the order in which the
    // tables follow.
    w.Int32(int32_t(g.m_SubObjects.size()));
    w.Int32(int32_t(g.m_Bones.size()));
    w.Int32(int32_t(g.m_Materials.size()));
    w.Int32(0);
    WriteBounds(w, g.m_Bounds);
    w.Text(g.m_Text);

    // First pass: headers only. The vertices and faces follow in a second pass over the same
    // vector, so the nth block of data belongs to the nth header.
    for (const SubObject& s : g.m_SubObjects) {
        w.Int32(s.m_Type);
        w.Text(s.m_Name);
        w.Vec3(s.m_Vector);
        w.Vec3(s.m_Position);
        w.Quat(s.m_Rotation);
        w.Vec3(s.m_Scale);
        w.Int32(int32_t(s.m_Vertices.size()));
        w.Int32(int32_t(s.m_Faces.size()));
        w.Int32(int32_t(s.m_TexCoords.size()));
        w.Int32(int32_t(s.m_TexFaces.size()));
        WriteBounds(w, s.m_Bounds);
        w.Int32(s.m_Carried);
        w.Int32(s.m_RunCount);
    }
    for (const SubObject& s : g.m_SubObjects) {
        for (const CVector3& v : s.m_Vertices)
            w.Vec3(v);
        for (const Face& f : s.m_Faces) {
            for (int32_t i : f.m_Vertices)
                w.Int32(i);
            w.Int32(f.m_Material);
        }
        for (const Vector2& uv : s.m_TexCoords) {
            w.Float(uv.x);
            w.Float(uv.y);
        }
        // Texture faces are counted apart from the faces, so a sub-object without mapping simply
        // writes none.
        for (const TextureFace& t : s.m_TexFaces) {
            for (int32_t i : t.m_Coords)
                w.Int32(i);
            w.Int32(t.m_Unused);
        }
        // Face normals are recomputed by the reader; write what is there, or zeros.
        for (size_t f = 0; f < s.m_Faces.size(); ++f)
            w.Vec3(f < s.m_FaceNormals.size() ? Vector3(s.m_FaceNormals[f]) : Vector3());
        // The header holds no count for normals; their number follows from the faces and vertices.
        // With 8 vertices and 5 normals, 5 are copied and 3 zero vectors fill up, otherwise
        // everything after them would shift.
        for (size_t v = 0; v < s.m_Vertices.size(); ++v)
            w.Vec3(v < s.m_VertexNormals.size() ? Vector3(s.m_VertexNormals[v]) : Vector3());
    }

    for (const Bone& b : g.m_Bones) {
        w.Text(b.m_Name);
        w.Vec3(b.m_RestPosition);
        w.Int32(int32_t(b.m_LinkIndices.size()));
        w.Int32(int32_t(b.m_Influences.size()));
        w.Int32(b.m_InfluenceFlag);
    }
    // Here the data stays grouped by bone: its links, the heads of its influences, then their
    // contents.
    for (const Bone& b : g.m_Bones) {
        for (int32_t link : b.m_LinkIndices)
            w.Int32(link);
        for (const BoneInfluence& inf : b.m_Influences) {
            w.Int32(0);
            w.Int32(inf.m_SubObjectIndex);
            w.Int32(int32_t(inf.m_Vertices.size()));
            w.Zeros(12);
        }
        // Heads first, contents after: influences of 3 and 1 vertices give two heads, then 3
        // indices, 3 weights, 1 index, 1 weight.
        for (const BoneInfluence& inf : b.m_Influences) {
            for (int32_t v : inf.m_Vertices)
                w.Int32(v);
            // The vertex count governs the weights too; a missing weight becomes 0 and surplus
            // ones are dropped.
            for (size_t i = 0; i < inf.m_Vertices.size(); ++i)
                w.Float(i < inf.m_Weights.size() ? inf.m_Weights[i] : 0.0f);
        }
    }

    for (const ModelMaterial& m : g.m_Materials) {
        w.Text(m.m_Name);
        w.Vec3(m.m_Ambient);
        w.Vec3(m.m_Diffuse);
        w.Vec3(m.m_Specular);
        w.Float(m.m_Transparency);
        w.Float(m.m_Value1);
        w.Float(m.m_Value2);
        w.UInt32(m.m_Raw1);
        w.UInt32(m.m_Raw2);
        w.Text(m.m_TextureName);
        w.Int32(m.m_Last);
    }
    // The writer ends with this function, so its buffer can be handed over instead of copied.
    return std::move(w.Data());
}

std::vector<uint8_t> EncodeAnimation(const AnimationResource& a)
{
    CBinaryWriter w;
    w.Int32(a.m_FormatTag);
    w.Text(a.m_Name);
    w.Text(a.m_Path);
    w.UInt32(a.m_Length);
    w.UInt32(a.m_TicksPerFrame);
    w.Int32(a.m_FramesPerSecond);
    w.Float(a.m_TimeScale);
    w.Int32(a.m_StartFrame);
    w.Int32(a.m_Loop);
    w.Int32(a.m_SeamBlend);
    w.Int32(int32_t(a.m_BoneTracks.size()));
    w.Int32(int32_t(a.m_ObjectTracks.size()));
    w.Int32(int32_t(a.m_MorphTracks.size()));
    // Capacity and actual number of labels are separate values; only the second one says how many
    // label records end the file.
    w.Int32(a.GetTimeLabelCapacity());
    w.Int32(int32_t(a.GetTimeLabels().size()));
    w.Text(a.m_Text);

    for (const BoneTrack& t : a.m_BoneTracks) {
        w.Text(t.m_Name);
        w.Vec3(t.m_Vector);
        w.Int32(int32_t(t.m_LinkIndices.size()));
        w.Zeros(4);
        w.Int32(int32_t(t.m_PositionKeys.size()));
        w.Int32(int32_t(t.m_RotationKeys.size()));
        w.Zeros(8);
        // Whole poses only: data for two and a half poses gives 2. The byte count written further
        // down is rounded the same way, so both agree.
        w.Int32(int32_t(t.m_Poses.size() / ANIM_POSE_SIZE));
        w.Zeros(4);
    }
    for (const BoneTrack& t : a.m_BoneTracks) {
        for (int32_t link : t.m_LinkIndices)
            w.Int32(link);
        for (const PositionKey& k : t.m_PositionKeys)
            WritePositionKey(w, k);
        for (const RotationKey& k : t.m_RotationKeys)
            WriteRotationKey(w, k);
        w.Bytes(t.m_Poses.data(), t.m_Poses.size() / ANIM_POSE_SIZE * ANIM_POSE_SIZE);
    }

    // The file carries linear keys only.
    for (const ObjectTrack& t : a.m_ObjectTracks) {
        w.Text(t.m_Name);
        WriteRestValues(w, t.m_Pivot, t.m_Vector, t.m_RestRotation, t.m_RestScale);
        w.Int32(int32_t(t.m_LinearPositions.size()));
        w.Int32(int32_t(t.m_LinearRotations.size()));
        w.Int32(int32_t(t.m_LinearScales.size()));
        w.Int32(t.m_PositionKind);
        w.Int32(t.m_RotationKind);
        w.Int32(t.m_ScaleKind);
        w.Zeros(36);
    }
    // Second pass in the same track order, each track's keys in the order of its counts:
    // positions, rotations, scales.
    for (const ObjectTrack& t : a.m_ObjectTracks) {
        for (const PositionKey& k : t.m_LinearPositions)
            WritePositionKey(w, k);
        for (const RotationKey& k : t.m_LinearRotations)
            WriteRotationKey(w, k);
        for (const ScaleKey& k : t.m_LinearScales)
            WriteScaleKey(w, k);
    }

    for (const MorphTrack& t : a.m_MorphTracks) {
        w.Text(t.m_Name);
        WriteRestValues(w, t.m_Pivot, t.m_Vector, t.m_RestRotation, t.m_RestScale);
        w.Int32(int32_t(t.m_Frames.size()));
        w.Zeros(4);
    }
    // For each track, the time and size of all its frames come first, then the points frame by
    // frame.
    for (const MorphTrack& t : a.m_MorphTracks) {
        for (const MorphFrame& f : t.m_Frames) {
            w.UInt32(f.time);
            w.Int32(int32_t(f.positions.size()));
            w.Zeros(8);
        }
        for (const MorphFrame& f : t.m_Frames) {
            for (const CVector3& p : f.positions)
                w.Vec3(p);
            // Normals have no count of their own, so exactly one is written per position, zero
            // where the frame has none.
            for (size_t i = 0; i < f.positions.size(); ++i)
                w.Vec3(i < f.normals.size() ? Vector3(f.normals[i]) : Vector3());
        }
    }

    for (const auto& label : a.GetTimeLabels()) {
        w.Int32(label->m_Id);
        w.Text(label->m_Name);
        w.Int32(label->m_Frame);
        w.UInt32(label->m_Time);
    }
    return std::move(w.Data());
}

bool WriteBinaryFile(const std::string& path, const std::vector<uint8_t>& data)
{
    // The temporary file lies beside the target, which keeps the rename within one folder; until
    // then an existing file stays untouched.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    // Empty data skips fwrite, whose pointer may then be null, and still yields an empty file.
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail only now, for instance on a full disk.
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, path, ec);
    // ec is set only by a failed rename. Either failure removes the partial file; the removal
    // reuses ec, as its own outcome no longer matters.
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

bool WriteModelGeometryFile(const ModelGeometry& geometry, const std::string& path)
{
    return WriteBinaryFile(path, EncodeModelGeometry(geometry));
}

bool WriteAnimationFile(const AnimationResource& animation, const std::string& path)
{
    return WriteBinaryFile(path, EncodeAnimation(animation));
}
