/*
 * Turns the bytes of a model file into index-checked tables and derives vertex bindings, material
 * runs, skin batches and face normals from them. Load fetches the bytes through the engine's files
 * and hands them to LoadFromMemory, which clears the object and then runs Parse and Prepare. A
 * failure in either is logged and leaves the object empty. Parse reads strictly in file order:
 * header, sub-object headers, their arrays, bone headers, bone data, materials. Prepare and its
 * helpers index the tables without checking again, so they depend on Parse having refused bad
 * indices. Bones and influences point into the tables, which therefore must not be resized after
 * Parse.
 */
#include "engine/models/ModelGeometry.h"

#include <vector>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/models/ModelFileReading.h"

namespace {

// Takes 12 + 8 * 12 + 4 + 12 = 124 bytes, which is QMO_BOUNDS_SIZE; the order of the reads is the
// file's layout.
void ReadBounds(CBinaryReader& r, BoundsBlock& b)
{
    b.m_Point = ReadVector3(r);
    for (Vector3& c : b.m_Corners)
        c = ReadVector3(r);
    b.m_Radius = r.Float();
    b.m_Vector = ReadVector3(r);
}

// Reads one record of QMO_SUBOBJECT_SIZE: 312 bytes up to the scale, 16 for the four counts, 124
// of bounds and 8 for the last two numbers make 460. The counts are only stored here;
// ReadSubObjectArrays checks them before use.
bool ReadSubObjectHeader(CBinaryReader& r, SubObject& s)
{
    s.m_Type = r.Int32();
    s.m_Name = ReadFileText(r);
    s.m_Vector = ReadVector3(r);
    s.m_Position = ReadVector3(r);
    s.m_Rotation = ReadQuaternion(r);
    s.m_Scale = ReadVector3(r);
    s.m_VertexCount = r.Int32();
    s.m_FaceCount = r.Int32();
    s.m_TexCoordCount = r.Int32();
    s.m_TexFaceCount = r.Int32();
    ReadBounds(r, s.m_Bounds);
    s.m_Carried = r.Int32();
    s.m_RunCount = r.Int32();
    return r.Ok();
}

// The count comes from the file, so it is held against the remaining bytes before the resize;
// otherwise a bad count could ask for a huge allocation. 12 is the size of three floats.
bool ReadVectors(CBinaryReader& r, int32_t count, std::vector<CVector3>& out)
{
    if (!r.HasRecords(count, 12))
        return false;
    out.resize(size_t(count));
    for (CVector3& v : out)
        v = ReadVector3(r);
    return r.Ok();
}

// The six arrays of one sub-object, with every index checked against its table.
bool ReadSubObjectArrays(CBinaryReader& r, SubObject& s, int32_t materialCount, std::string& error)
{
    const int32_t v = s.m_VertexCount, f = s.m_FaceCount, t = s.m_TexCoordCount, tf = s.m_TexFaceCount;
    if (v < 0 || f < 0 || t < 0 || tf < 0) {
        error = "negative Anzahl in Teilobjekt \"" + s.m_Name + "\"";
        return false;
    }
    // Texture faces are optional, but when present there is exactly one for each face, so the same
    // index serves both tables.
    if (tf != 0 && tf != f) {
        // The literals are split after a hex escape because the escape would take in following hex
        // digits, here the c of "chen".
        error = "Texturfl\xE4" "chen passen nicht zu den Fl\xE4" "chen in \"" + s.m_Name + "\"";
        return false;
    }
    if (!ReadVectors(r, v, s.m_Vertices) || !r.HasRecords(f, QMO_FACE_SIZE)) {
        error = "Datei zu kurz in Teilobjekt \"" + s.m_Name + "\"";
        return false;
    }
    s.m_Faces.resize(size_t(f));
    for (Face& face : s.m_Faces) {
        // The corners are checked against the vertex count here because ComputeFaceNormals and
        // Prepare later use them as indices directly.
        for (int32_t& i : face.m_Vertices)
            i = r.Int32();
        face.m_Material = r.Int32();
        for (int32_t i : face.m_Vertices)
            if (i < 0 || i >= v) {
                error = "Eckpunktindex au\xDF" "erhalb in \"" + s.m_Name + "\"";
                return false;
            }
        // With no materials in the file, any face at all is refused, since no index can be below 0
        // and at least 0.
        if (face.m_Material < 0 || face.m_Material >= materialCount) {
            error = "Materialindex au\xDF" "erhalb in \"" + s.m_Name + "\"";
            return false;
        }
    }
    if (!r.HasRecords(t, 8)) {
        error = "Datei zu kurz in Teilobjekt \"" + s.m_Name + "\"";
        return false;
    }
    s.m_TexCoords.resize(size_t(t));
    for (Vector2& uv : s.m_TexCoords) {
        uv.x = r.Float();
        uv.y = r.Float();
    }
    if (!r.HasRecords(tf, QMO_TEXFACE_SIZE)) {
        error = "Datei zu kurz in Teilobjekt \"" + s.m_Name + "\"";
        return false;
    }
    s.m_TexFaces.resize(size_t(tf));
    for (TextureFace& tface : s.m_TexFaces) {
        for (int32_t& i : tface.m_Coords)
            i = r.Int32();
        tface.m_Unused = r.Int32();
        for (int32_t i : tface.m_Coords)
            if (i < 0 || i >= t) {
                error = "Texturkoordinatenindex au\xDF" "erhalb in \"" + s.m_Name + "\"";
                return false;
            }
    }
    // The face normals from the file are later overwritten by ComputeFaceNormals. They must still
    // be read, to bring the reader to the vertex normals and to give m_FaceNormals its one entry
    // per face.
    if (!ReadVectors(r, f, s.m_FaceNormals) || !ReadVectors(r, v, s.m_VertexNormals)) {
        error = "Datei zu kurz in Teilobjekt \"" + s.m_Name + "\"";
        return false;
    }
    // One empty binding per vertex, so that BuildBindings can index the table by vertex number.
    s.m_Bindings.assign(size_t(v), VertexBinding());
    return true;
}

}  // namespace

void NameFromPath(const std::string& path, std::string& lowerPath, std::string& title)
{
    lowerPath = path;
    MakeLowerUmlaut(lowerPath);
    title = GetTitlePart(lowerPath);
}

bool ModelGeometry::Load(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::vector<uint8_t> data;
    // Unlike a failed open, which returns before anything is touched, a failed read empties the
    // object.
    if (!file.ReadAll(data)) {
        Logger().Error("Modelldatei \"%s\" konnte nicht gelesen werden\n", path.c_str());
        Clear();
        return false;
    }
    file.Close();
    return LoadFromMemory(data.data(), data.size(), path);
}

bool ModelGeometry::LoadFromMemory(const uint8_t* data, size_t size, const std::string& path)
{
    Clear();
    std::string error;
    // Prepare runs only when Parse has succeeded; both put their reason into the same error text.
    if (!Parse(data, size, error) || !Prepare(error)) {
        Logger().Error("Modelldatei \"%s\" ist fehlerhaft: %s\n", path.c_str(), error.c_str());
        Clear();
        return false;
    }
    NameFromPath(path, m_Path, m_Name);
    return true;
}

void ModelGeometry::Clear()
{
    m_FormatTag = GEOMETRY_FORMAT_TAG;
    m_Name.clear();
    m_Path.clear();
    m_AnimationCount = 0;
    m_Bounds = BoundsBlock();
    m_Text.clear();
    m_SubObjects.clear();
    m_Bones.clear();
    m_Materials.clear();
    // The slot table keeps its full length with null entries, so a slot number stays a valid index
    // in an empty model too.
    m_Animations.assign(MODEL_MAX_ANIMATIONS, nullptr);
}

SubObject* ModelGeometry::FindSubObject(const std::string& name)
{
    for (SubObject& s : m_SubObjects)
        if (s.m_Name == name)
            return &s;
    return nullptr;
}

const SubObject* ModelGeometry::FindSubObject(const std::string& name) const
{
    // The cast is only there to share the search, which changes nothing.
    return const_cast<ModelGeometry*>(this)->FindSubObject(name);
}

bool ModelGeometry::Parse(const uint8_t* data, size_t size, std::string& error)
{
    CBinaryReader r(data, size);
    m_FormatTag = r.Int32();
    ReadFileText(r);  // name and path are replaced by the caller's path
    ReadFileText(r);
    int32_t subCount = r.Int32();
    int32_t boneCount = r.Int32();
    int32_t materialCount = r.Int32();
    r.Int32();  // animation count, always reset
    ReadBounds(r, m_Bounds);
    m_Text = ReadFileText(r);
    // One check covers all header reads above, before any of the counts is used.
    if (!r.Ok()) {
        error = "Kopf zu kurz";
        return false;
    }
    if (subCount < 0 || boneCount < 0 || materialCount < 0) {
        error = "negative Anzahl im Kopf";
        return false;
    }
    if (!r.HasRecords(subCount, QMO_SUBOBJECT_SIZE)) {
        error = "zu viele Teilobjekte f\xFC" "r die Dateigr\xF6" "\xDF" "e";
        return false;
    }
    // Sized once and for all: the influences read further down keep pointers to these elements.
    m_SubObjects.resize(size_t(subCount));
    // All headers stand together in the file, followed by the arrays of the sub-objects in the
    // same order, hence two passes.
    for (SubObject& s : m_SubObjects)
        ReadSubObjectHeader(r, s);
    for (SubObject& s : m_SubObjects)
        if (!ReadSubObjectArrays(r, s, materialCount, error))
            return false;

    if (!r.HasRecords(boneCount, QMO_BONE_SIZE)) {
        error = "zu viele Knochen f\xFC" "r die Dateigr\xF6" "\xDF" "e";
        return false;
    }
    // All bones exist before the first link is resolved, so a bone can link to one that comes
    // later in the file.
    m_Bones.resize(size_t(boneCount));
    // The bone headers also precede all bone data, so the two counts of each bone are kept here
    // until the second pass.
    std::vector<int32_t> linkCounts(static_cast<size_t>(boneCount)), influenceCounts(static_cast<size_t>(boneCount));
    for (size_t b = 0; b < m_Bones.size(); ++b) {
        Bone& bone = m_Bones[b];
        bone.m_Name = ReadFileText(r);
        bone.m_RestPosition = ReadVector3(r);
        linkCounts[b] = r.Int32();
        influenceCounts[b] = r.Int32();
        bone.m_InfluenceFlag = r.Int32();
        if (linkCounts[b] < 0 || influenceCounts[b] < 0) {
            error = "negative Anzahl bei Knochen \"" + bone.m_Name + "\"";
            return false;
        }
    }
    for (size_t b = 0; b < m_Bones.size(); ++b) {
        Bone& bone = m_Bones[b];
        if (!r.HasRecords(linkCounts[b], 4) ) {
            error = "Datei zu kurz bei Knochen \"" + bone.m_Name + "\"";
            return false;
        }
        bone.m_LinkIndices.resize(size_t(linkCounts[b]));
        bone.m_Links.assign(size_t(linkCounts[b]), nullptr);
        for (size_t l = 0; l < bone.m_LinkIndices.size(); ++l) {
            int32_t link = r.Int32();
            bone.m_LinkIndices[l] = link;
            // -1 stands for no link and leaves the null set above. With three bones, -1 to 2 are
            // accepted, while -2 and 3 refuse the file.
            if (link < -1 || link >= boneCount) {
                error = "Knochenverweis au\xDF" "erhalb bei \"" + bone.m_Name + "\"";
                return false;
            }
            if (link >= 0)
                bone.m_Links[l] = &m_Bones[size_t(link)];
        }
        if (!r.HasRecords(influenceCounts[b], QMO_INFLUENCE_SIZE)) {
            error = "Datei zu kurz bei Knochen \"" + bone.m_Name + "\"";
            return false;
        }
        bone.m_Influences.resize(size_t(influenceCounts[b]));
        // Each record is 24 bytes: three numbers and 12 skipped bytes. All records of a bone come
        // before its first vertex list, so the lists are read in a loop of their own.
        for (BoneInfluence& inf : bone.m_Influences) {
            r.Int32();
            inf.m_SubObjectIndex = r.Int32();
            inf.m_Count = r.Int32();
            r.Skip(12);
            if (inf.m_SubObjectIndex < 0 || inf.m_SubObjectIndex >= subCount || inf.m_Count < 0) {
                error = "ung\xFC" "ltiger Einfluss bei Knochen \"" + bone.m_Name + "\"";
                return false;
            }
            inf.m_SubObject = &m_SubObjects[size_t(inf.m_SubObjectIndex)];
        }
        for (BoneInfluence& inf : bone.m_Influences) {
            // Eight bytes per entry, a 4-byte vertex index and a 4-byte weight, but stored as all
            // indices first and then all weights.
            if (!r.HasRecords(inf.m_Count, 8)) {
                error = "Gewichte fehlen bei Knochen \"" + bone.m_Name + "\"";
                return false;
            }
            const int32_t vertexCount = inf.m_SubObject->m_VertexCount;
            inf.m_Vertices.resize(size_t(inf.m_Count));
            inf.m_Weights.resize(size_t(inf.m_Count));
            bool any = false;
            for (int32_t& v : inf.m_Vertices) {
                v = r.Int32();
                // An index outside the sub-object does not refuse the file. It becomes -1 and
                // keeps its place, so that entry i of the vertices still belongs to entry i of the
                // weights.
                if (v < 0 || v >= vertexCount)
                    v = -1;
                any = any || v >= 0;
            }
            for (float& w : inf.m_Weights)
                w = r.Float();
            // Bindings store the bone index in a byte, where bone 256 would turn into 0. Bones
            // from 256 on are refused only if they hold a usable vertex; bone 300 with nothing but
            // -1 entries passes.
            if (any && b >= size_t(MODEL_MAX_SKIN_BONES)) {
                error = "zu viele Knochen f\xFC" "r die Hautbindung";
                return false;
            }
        }
    }

    if (!r.HasRecords(materialCount, QMO_MATERIAL_SIZE)) {
        error = "zu viele Materialien f\xFC" "r die Dateigr\xF6" "\xDF" "e";
        return false;
    }
    m_Materials.resize(size_t(materialCount));
    for (ModelMaterial& m : m_Materials) {
        m.m_Name = ReadFileText(r);
        m.m_Ambient = ReadVector3(r);
        m.m_Diffuse = ReadVector3(r);
        m.m_Specular = ReadVector3(r);
        m.m_Transparency = r.Float();
        m.m_Value1 = r.Float();
        m.m_Value2 = r.Float();
        m.m_Raw1 = r.UInt32();
        m.m_Raw2 = r.UInt32();
        m.m_TextureName = ReadFileText(r);
        m.m_Last = r.Int32();
    }
    if (!r.Ok()) {
        error = "Datei zu kurz bei den Materialien";
        return false;
    }
    return true;
}

// Bones are visited in table order, so a vertex keeps its first four influences, whatever their
// weights. Named once each by bones 2, 5, 7, 9 and 12, it keeps 2, 5, 7 and 9, and the weights are
// not rescaled here. Entries are appended, so the bindings must be empty beforehand.
void ModelGeometry::BuildBindings()
{
    for (size_t b = 0; b < m_Bones.size(); ++b) {
        Bone& bone = m_Bones[b];
        for (BoneInfluence& inf : bone.m_Influences) {
            for (size_t i = 0; i < inf.m_Vertices.size(); ++i) {
                int32_t v = inf.m_Vertices[i];
                if (v < 0)
                    continue;
                VertexBinding& binding = inf.m_SubObject->m_Bindings[size_t(v)];
                if (binding.m_Count >= 4)
                    continue;  // a fifth influence is dropped
                binding.m_Bones[binding.m_Count] = &bone;
                // The index fits the byte because Parse refused higher bones that have a usable
                // vertex.
                binding.m_BoneIndices[binding.m_Count] = uint8_t(b);
                binding.m_Weights[binding.m_Count] = inf.m_Weights[i];
                ++binding.m_Count;
                // Set as soon as one vertex is really bound; a bone that binds none keeps the
                // value from the file.
                bone.m_InfluenceFlag = 1;
            }
        }
    }
}

// The bindings come first because the corner check for skinned sub-objects reads their counts.
bool ModelGeometry::Prepare(std::string& error)
{
    BuildBindings();
    for (SubObject& s : m_SubObjects) {
        // Without faces there are no runs to build, and the run count stays as read.
        if (s.m_FaceCount <= 0)
            continue;
        int32_t runs = CountMaterialRuns(s);
        // A stored count other than -1 must agree with the faces: 3 in the file against 2 counted
        // refuses the model.
        if (s.m_RunCount != -1 && s.m_RunCount != runs) {
            error = "Anzahl der Materiall\xE4" "ufe stimmt nicht in \"" + s.m_Name + "\"";
            return false;
        }
        s.m_RunCount = runs;
        BuildMaterialRuns(s);
        // The check walks face corners, not the vertex table, so a vertex that no face uses may
        // stay unbound.
        if (s.IsSkinned()) {
            // A corner without a bone has no shader variant to be drawn with.
            for (int32_t f = 0; f < s.m_FaceCount; ++f)
                for (int32_t v : s.m_Faces[size_t(f)].m_Vertices)
                    if (s.m_Bindings[size_t(v)].m_Count < 1) {
                        error = "Eckpunkt ohne Knochen im Hautobjekt \"" + s.m_Name + "\"";
                        return false;
                    }
            BuildSkinBatches(s);
        }
    }
    ComputeFaceNormals();
    return true;
}

// The normal is the normalised cross product of the edges from corner 0 to corners 1 and 2. For
// (0,0,0), (2,0,0), (0,3,0) the edges become (1,0,0) and (0,1,0) and the normal (0,0,1). Swapping
// corners 1 and 2 turns it round, so the corner order in the file matters.
void ModelGeometry::ComputeFaceNormals()
{
    for (SubObject& s : m_SubObjects) {
        for (size_t f = 0; f < s.m_Faces.size(); ++f) {
            const Face& face = s.m_Faces[f];
            const CVector3& p0 = s.m_Vertices[size_t(face.m_Vertices[0])];
            CVector3 e1 = s.m_Vertices[size_t(face.m_Vertices[1])] - p0;
            CVector3 e2 = s.m_Vertices[size_t(face.m_Vertices[2])] - p0;
            e1.Normalize();
            e2.Normalize();
            CVector3 n = Cross(e1, e2);
            n.Normalize();
            s.m_FaceNormals[f] = n;
        }
    }
}
