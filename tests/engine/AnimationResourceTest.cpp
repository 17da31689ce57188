/*
 * Checks animation files by building a resource in memory, encoding it to bytes and loading those
 * bytes into a fresh resource. The round trips compare keys, links, labels and morph frames. The
 * label and malformed-file tests patch integers at fixed offsets of the encoded bytes, so they
 * depend on the record layout and must change with it. The last test goes through real files
 * instead of memory.
 */
#include "engine/models/AnimationResource.h"

#include <cmath>

#include "MathsTestUtil.h"
#include "ModelTestUtil.h"

namespace {

bool LoadBytes(AnimationResource& a, const std::vector<uint8_t>& data, const std::string& path = "anims/test.anm")
{
    return a.LoadFromMemory(data.data(), data.size(), path);
}

// 30 frames of 160 ticks make 4800 ticks, one second at 30 frames per second. The model is needed
// only while the tracks are built.
void BuildArmAnimationFor(AnimationResource& a)
{
    ModelGeometry arm;
    BuildArmModel(arm);
    BuildArmAnimation(a, arm, 0.5f, 1.0f, 30, 160, 30);
}

std::unique_ptr<TimeLabel> Label(int32_t id, uint32_t time)
{
    auto l = std::make_unique<TimeLabel>();
    l->m_Id = id;
    l->m_Name = "marke" + std::to_string(id);
    l->m_Time = time;
    return l;
}

}  // namespace

TEST(AnimationResource, ArmAnimationRoundTrip)
{
    AnimationResource source;
    BuildArmAnimationFor(source);
    AnimationResource a;
    // The mixed case is deliberate: the stored path comes out in lower case, and the name is that
    // path without folder and extension.
    ASSERT_TRUE(LoadBytes(a, EncodeAnimation(source), "Anims/Arm_Beugen.ANM"));
    EXPECT_EQ("anims/arm_beugen.anm", a.m_Path);
    EXPECT_EQ("arm_beugen", a.m_Name);
    EXPECT_EQ(4800u, a.m_Length);
    EXPECT_EQ(160u, a.m_TicksPerFrame);
    EXPECT_EQ(30, a.m_FramesPerSecond);
    EXPECT_EQ(4800u, a.GetLength());
    EXPECT_EQ(1, a.m_Loop);
    EXPECT_EQ(1.0f, a.m_TimeScale);
    ASSERT_EQ(2u, a.m_BoneTracks.size());
    EXPECT_EQ("Bip01 ArmLower", a.m_BoneTracks[1].m_Name);
    // The link must point into the loaded resource's own track table. The file holds an index,
    // which the loader has to turn into a pointer.
    EXPECT_EQ(&a.m_BoneTracks[1], a.m_BoneTracks[0].m_Links[0]);
    EXPECT_EQ(nullptr, a.m_BoneTracks[1].m_Links[0]);
    ASSERT_EQ(5u, a.m_BoneTracks[1].m_PositionKeys.size());
    ASSERT_EQ(5u, a.m_BoneTracks[1].m_RotationKeys.size());
    const TimeLabel* label = a.FindTimeLabel(1);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ("mitte", label->m_Name);
    // Half of its second, in milliseconds as behaviours time their events.
    EXPECT_EQ(500u, label->m_Time);
    EXPECT_EQ(nullptr, a.FindTimeLabel(2));

    // Sampled halfway, the lower bone has turned by both angles and its pivot followed the
    // upper bone's swing.
    const BoneTrack& lower = a.m_BoneTracks[1];
    // The find call moves the cursor, and PrevBoneRotationKey then reads the left-hand key from
    // it, so the find has to come first.
    KeyCursor cursor = FreshCursor(lower.m_RotationKeys[0].time, 1.0f);
    const RotationKey* key = FindBoneRotationKey(2400, lower, cursor, 1.0f);
    ASSERT_NE(nullptr, key);
    Quaternion expected;
    // 1.5 is the upper bone's 0.5 plus the lower bone's own 1.0.
    QuatFromAxisAngle(expected, 1.5f, Vector3(0, 0, 1));
    ExpectNear(expected, SlerpRotationKeys(*PrevBoneRotationKey(lower, cursor), *key,
                                           KeyFraction(*PrevBoneRotationKey(lower, cursor), *key, 2400, 1.0f)));
    KeyCursor posCursor;
    // The key's value is compared without interpolation, which works only because a position key
    // lies exactly at tick 2400.
    const PositionKey* pos = FindBonePositionKey(2400, lower, posCursor, 1.0f);
    Quaternion upperTurn;
    QuatFromAxisAngle(upperTurn, 0.5f, Vector3(0, 0, 1));
    Vector3 pivot;
    ExpectNear(Vec3Rotate(pivot, Vector3(0, 2, 0), upperTurn), pos->value);
}

TEST(AnimationResource, ObjectAndMorphTracksRoundTrip)
{
    AnimationResource source;
    source.m_TicksPerFrame = 100;
    source.m_FramesPerSecond = 25;
    source.m_Length = 1000;
    source.m_Loop = 0;
    source.m_SeamBlend = 0;
    source.m_TimeScale = 2.0f;
    ObjectTrack obj;
    obj.m_Name = "Fahne";
    obj.m_Pivot = CVector3(1, 2, 3);
    obj.m_LinearPositions = {PositionKey{0, {0, 0, 0}}, PositionKey{500, {0, 1, 0}}};
    obj.m_LinearRotations = {RotationKey{0, {}}};
    ScaleKey s;
    s.time = 250;
    s.scale = CVector3(2, 2, 2);
    obj.m_LinearScales = {s};
    obj.m_ScaleKind = KEY_LINEAR;
    source.m_ObjectTracks.push_back(obj);
    MorphTrack morph;
    morph.m_Name = "Tuch";
    // Positions grow with the frame time, so swapped frames or vertices would show: vertex 1 of
    // the second frame must be (0, 400, 0).
    for (uint32_t t : {0u, 400u}) {
        MorphFrame f;
        f.time = t;
        f.positions = {CVector3(float(t), 0, 0), CVector3(0, float(t), 0)};
        f.normals = {CVector3(0, 0, 1), CVector3(0, 1, 0)};
        morph.m_Frames.push_back(f);
    }
    source.m_MorphTracks.push_back(morph);

    AnimationResource a;
    ASSERT_TRUE(LoadBytes(a, EncodeAnimation(source)));
    EXPECT_EQ(0, a.m_Loop);
    EXPECT_EQ(2.0f, a.m_TimeScale);
    ASSERT_EQ(1u, a.m_ObjectTracks.size());
    const ObjectTrack& o = a.m_ObjectTracks[0];
    EXPECT_EQ("Fahne", o.m_Name);
    ExpectNear(Vector3(1, 2, 3), o.m_Pivot);
    EXPECT_EQ(2, o.GetPositionKeyCount());
    EXPECT_EQ(1, o.GetRotationKeyCount());
    EXPECT_EQ(1, o.GetScaleKeyCount());
    EXPECT_EQ(250u, o.m_LinearScales[0].time);
    ASSERT_EQ(1u, a.m_MorphTracks.size());
    ASSERT_EQ(2u, a.m_MorphTracks[0].m_Frames.size());
    const MorphFrame& f = a.m_MorphTracks[0].m_Frames[1];
    EXPECT_EQ(400u, f.time);
    // The source never sets this count; the 2 comes from the encoded frame.
    EXPECT_EQ(2, f.vertexCount);
    ExpectNear(Vector3(0, 400, 0), f.positions[1]);
    ExpectNear(Vector3(0, 1, 0), f.normals[1]);
}

TEST(AnimationResource, LengthInWholeFrames)
{
    struct Case {
        uint32_t length, ticksPerFrame, expected;
    };
    // A length that is no multiple of the frame loses one tick: 1000 / 160 is 6.25 frames and
    // gives 999, not 960. The exact six frames of 960 come back unchanged, and 0 stays 0.
    const Case cases[] = {{1000, 160, 999}, {960, 160, 960}, {0, 160, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length << ", ticks per frame " << c.ticksPerFrame);
        AnimationResource a;
        a.m_Length = c.length;
        a.m_TicksPerFrame = c.ticksPerFrame;
        EXPECT_EQ(c.expected, a.GetLength()) << c.length << "/" << c.ticksPerFrame;
    }
}

TEST(AnimationResource, TimeLabelsRespectCapacityAndIds)
{
    struct Case {
        const char* what;
        int32_t capacity;
        std::vector<int32_t> ids;
        std::vector<int32_t> kept;
    };
    const Case cases[] = {
        {"capacity 2 of 3", 2, {1, 2, 3}, {1, 2}},
        {"repeated id", 20, {4, 5, 4, 6}, {4, 5, 6}},
        {"capacity 0", 0, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written with room for all, then the header's capacity is set to the case's.
        AnimationResource source;
        BuildArmAnimationFor(source);
        // Drops the builder's own label with id 1, which would otherwise clash with the ids of the
        // cases.
        source.ResetTimeLabels(100);
        for (int32_t id : c.ids) {
            auto l = Label(id, uint32_t(id) * 10);
            source.AddTimeLabel(std::move(l));
        }
        // AddTimeLabel refuses the repeated id itself; write the raw records to keep it.
        std::vector<uint8_t> bytes = EncodeAnimation(source);
        if (source.GetTimeLabels().size() != c.ids.size()) {
            // For ids 4, 5, 4, 6 the source keeps 4, 5 and 6, so this runs once, with i = 3, and
            // appends a second 6. The file then carries 4, 5, 6, 6. Appending works because the
            // label records end the file.
            for (size_t i = source.GetTimeLabels().size(); i < c.ids.size(); ++i) {
                std::vector<uint8_t> record(ANIM_TIME_LABEL_SIZE, 0);
                PutInt32(record, 0, c.ids[i]);
                bytes.insert(bytes.end(), record.begin(), record.end());
            }
            // Offset 560 holds the label count; without raising it the loader would not know of
            // the appended record.
            PutInt32(bytes, 560, int32_t(c.ids.size()));
        }
        // Offset 556 holds the capacity. A count above it is no error: with capacity 2, labels 1
        // and 2 are kept and 3 is dropped.
        PutInt32(bytes, 556, c.capacity);
        AnimationResource a;
        ASSERT_TRUE(LoadBytes(a, bytes));
        EXPECT_EQ(c.capacity, a.GetTimeLabelCapacity());
        ASSERT_EQ(c.kept.size(), a.GetTimeLabels().size());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(c.kept[i], a.GetTimeLabels()[i]->m_Id);
    }

    AnimationResource a;
    // The same limit applied directly: with capacity 1 the second label is refused and the first
    // stays findable.
    a.ResetTimeLabels(1);
    EXPECT_TRUE(a.AddTimeLabel(Label(7, 70)));
    EXPECT_FALSE(a.AddTimeLabel(Label(8, 80)));
    EXPECT_EQ(70u, a.FindTimeLabel(7)->m_Time);
}

TEST(AnimationResource, MalformedFilesAreRefusedWithALogLine)
{
    AnimationResource source;
    BuildArmAnimationFor(source);
    // Adds one object track and one morph track, so that every kind of table has a record to
    // damage.
    ObjectTrack obj;
    obj.m_Name = "Fahne";
    obj.m_LinearPositions = {PositionKey{0, {}}};
    source.m_ObjectTracks.push_back(obj);
    MorphTrack morph;
    morph.m_Name = "Tuch";
    MorphFrame frame;
    frame.positions = {CVector3(1, 1, 1)};
    frame.normals = {CVector3(0, 1, 0)};
    morph.m_Frames.push_back(frame);
    source.m_MorphTracks.push_back(morph);
    const std::vector<uint8_t> good = EncodeAnimation(source);

    // The offsets follow the file order: header, both bone-track records, each bone's data, the
    // object track with its single position key, then the morph track and its frame. Each bone's
    // data is a 4-byte link, five position keys and five rotation keys. Adding a key or track to
    // the source above shifts whatever comes after it.
    const size_t bone0 = ANIM_HEADER_SIZE;
    const size_t boneData = ANIM_HEADER_SIZE + 2 * ANIM_BONE_TRACK_SIZE;
    const size_t perBone = 4 + 5 * ANIM_POSITION_KEY_SIZE + 5 * ANIM_ROTATION_KEY_SIZE;
    const size_t object0 = boneData + 2 * perBone;
    const size_t morph0 = object0 + ANIM_OBJECT_TRACK_SIZE + ANIM_POSITION_KEY_SIZE;
    const size_t frame0 = morph0 + ANIM_MORPH_TRACK_SIZE;
    struct Case {
        const char* what;
        size_t offset;
        int32_t value;
    };
    const Case cases[] = {
        {"ticks per frame 0", 520, 0},
        {"frames per second 0", 524, 0},
        {"negative bone-track count", 544, -1},
        {"bone-track count beyond the file", 544, 0x7FFFFFFF},
        {"object-track count beyond the file", 548, 1000},
        {"morph-track count beyond the file", 552, 0x01000000},
        {"negative label count", 560, -3},
        {"label count beyond the file", 560, 50},
        {"negative label capacity", 556, -1},
        {"link count beyond the file", bone0 + 268, 0x40000000},
        {"position keys beyond the file", bone0 + 276, 100000},
        {"pose count beyond the file", bone0 + 292, 1000},
        {"link outside the track table", boneData, 2},
        {"Bezier position keys", object0 + 320, KEY_BEZIER},
        {"unknown key kind with keys", object0 + 320, 9},
        {"negative object key count", object0 + 312, -1},
        {"frame count beyond the file", morph0 + 308, 1000},
        {"negative frame vertex count", frame0 + 4, -1},
        {"frame vertex count beyond the file", frame0 + 4, 0x10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh copy, so exactly one integer is wrong and the refusal can
        // only come from that one.
        std::vector<uint8_t> bad = good;
        PutInt32(bad, c.offset, c.value);
        LogCapture log;
        AnimationResource a;
        EXPECT_FALSE(LoadBytes(a, bad));
        EXPECT_EQ(1u, log.ErrorCount());
        // A refused load must not leave some tables filled, even when the damage lies in the last
        // one read.
        EXPECT_TRUE(a.m_BoneTracks.empty() && a.m_ObjectTracks.empty() && a.m_MorphTracks.empty());
    }

    // A kind other than 1 is harmless while the track has no keys of it.
    std::vector<uint8_t> emptyScaleKind = good;
    // This is the scale kind; the object track has one position key and no scale keys.
    PutInt32(emptyScaleKind, object0 + 328, KEY_TCB);
    AnimationResource ok;
    EXPECT_TRUE(LoadBytes(ok, emptyScaleKind));

    // Tries every cut length up to 900 bytes, then every thirteenth to save time. Length 0 is
    // included.
    for (size_t len = 0; len < good.size(); len += (len < 900 ? 1 : 13)) {
        AnimationResource a;
        LogCapture log;
        ASSERT_FALSE(a.LoadFromMemory(good.data(), len, "cut.anm")) << len;
    }
    AnimationResource whole;
    // The uncut bytes load, so the refusals above come from the damage and not from the source.
    EXPECT_TRUE(LoadBytes(whole, good));
}

TEST(AnimationResource, LoadsThroughEngineFiles)
{
    AnimationResource source;
    BuildArmAnimationFor(source);
    ScratchFolder folder("animation");
    ASSERT_TRUE(WriteAnimationFile(source, folder.File("beugen.anm")));
    AnimationResource a;
    // Written as "beugen.anm" and opened in another case: the lookup must ignore case even where
    // the file system does not.
    ASSERT_TRUE(a.Load(folder.File("Beugen.ANM")));
    EXPECT_EQ("beugen", a.m_Name);
    EXPECT_EQ(2u, a.m_BoneTracks.size());

    AnimationResource unchanged;
    BuildArmAnimationFor(unchanged);
    // A missing file must leave a filled resource as it was, with both bone tracks still there.
    EXPECT_FALSE(unchanged.Load(folder.File("fehlt.anm")));
    EXPECT_EQ(2u, unchanged.m_BoneTracks.size());
}
