// Figures of the model writer: skeletons, body parts bound to bones, clips of motion terms,
// levels of detail; checked through the engine's own loading, posing and skinning.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FigureBuilder.h"
#include "ModelDescription.h"
#include "ModelTestUtil.h"
#include "engine/maths/KeyTrack.h"
#include "engine/models/MaterialRun.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"
#include "engine/object3d/3DObject.h"
#include "engine/object3d/ObjectVertices.h"

namespace {

// A root and an arm above it; the clip turns the root a half turn about z over one second
// (30 frames), so that it stands a quarter turn round in the middle. The configuration names
// the clip by the path the game finds it under.
std::string TwoBones(const std::string& clip)
{
    return "MODEL figur.qmo\n"
           "MATERIAL Haut 1 1 1 haut.tga\n"
           "BONE Wurzel - 0 0 0\n"
           "BONE Arm Wurzel 0 1 0\n"
           "PART Wurzel 0 BOX 0 0.5 0 0.2 1 0.2\n"
           "PART Arm 0 TUBE 0 1 0 0 2 0 0.1 0.1 6\n"
           "LOD\n"
           "CLIP " + clip + " 9 30 ONCE 0.5\n"
           "TURN Wurzel z RAMP 0 180 0 1\n"
           "END\n";
}

TEST(FigureWriter, ClipsPoseTheSkinAsTheEngineDrawsIt)
{
    ScratchFolder folder("figure_pose");
    std::istringstream description(TwoBones(folder.File("drehen.anm")));
    ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));
    CModelManager manager(nullptr);
    std::unique_ptr<C3DObject> object(manager.CreateObject(folder.File("figur.qmo"), 0, 1));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(0, object->LoadAllAnimations());
    const CModel& model = *object->GetModel();
    ASSERT_EQ(1, model.GetAnimationCount());
    ASSERT_EQ(2u, model.GetGeometry()->m_Bones.size());

    SetRealTimeAnimation(false);
    SetAnimationClock(1000);
    ASSERT_EQ(1000, object->StartAnimation(9, 128, false, 0));
    SetAnimationClock(1500);
    object->Update(1, true);
    std::vector<Matrix4> bones;
    for (int32_t b = 0; b < 2; ++b)
        bones.push_back(object->GetBoneMatrix(b));
    std::vector<CVector3> positions, normals;
    ASSERT_TRUE(CObjectVertices::SkinVertices(&model, bones, positions, normals));
    SetRealTimeAnimation(true);
    // A quarter turn by the right-hand rule about z takes up (y) to -x: the arm's tip at
    // (0, 2, 0) lies at (-2, 0, 0), the arm's vertices beyond x = -1.
    const SubObject* skin = model.FindFirstSkinnedSubObject();
    ASSERT_NE(skin, nullptr);
    bool tipFound = false;
    for (size_t v = 0; v < positions.size(); ++v) {
        const CVector3& rest = skin->m_Vertices[v];
        // Every vertex turns with the root: (x, y) -> (-y, x).
        EXPECT_NEAR(positions[v].x, -rest.y, 1e-3f) << v;
        EXPECT_NEAR(positions[v].y, rest.x, 1e-3f) << v;
        EXPECT_NEAR(positions[v].z, rest.z, 1e-3f) << v;
        tipFound = tipFound || (std::fabs(rest.y - 2.0f) < 1e-4f && std::fabs(rest.x) < 1e-4f && std::fabs(rest.z) < 1e-4f);
    }
    EXPECT_TRUE(tipFound) << "the tube's cap centre";
}

TEST(FigureWriter, ChildBonesFollowTheirParents)
{
    // The arm bends a quarter turn about x at its joint (0, 1, 0) while the root stays: the
    // arm's tip (0, 2, 0) swings to (0, 1, 1); the root's box does not move.
    CFigure figure;
    ASSERT_TRUE(figure.AddBone("Wurzel", "-", Vector3(0, 0, 0)));
    ASSERT_TRUE(figure.AddBone("Arm", "Wurzel", Vector3(0, 1, 0)));
    EXPECT_FALSE(figure.AddBone("Arm", "Wurzel", Vector3(0, 1, 0))) << "a name twice";
    EXPECT_FALSE(figure.AddBone("Hand", "Fuss", Vector3(0, 1, 0))) << "an unknown parent";
    EXPECT_FALSE(figure.AddBone("Zweite", "-", Vector3(0, 1, 0))) << "a second root";
    FigureClip clip;
    clip.frames = 2;
    clip.loop = false;
    MotionTerm bend;
    bend.bone = 1;
    bend.axis = 0;
    bend.kind = TermKind::Ramp;
    bend.p[0] = 0, bend.p[1] = 90, bend.p[2] = 0, bend.phase = 1;
    clip.terms.push_back(bend);
    MotionTerm lift;
    lift.bone = -1;
    lift.axis = 1;
    lift.kind = TermKind::Pulse;
    lift.p[0] = 0.5f, lift.p[1] = 0, lift.p[2] = 1;
    clip.terms.push_back(lift);
    AnimationResource animation;
    figure.BuildClip(clip, 100.0f, animation);
    ASSERT_EQ(2u, animation.m_BoneTracks.size());
    const BoneTrack& root = animation.m_BoneTracks[0];
    const BoneTrack& arm = animation.m_BoneTracks[1];
    ASSERT_EQ(3u, arm.m_RotationKeys.size());
    // The root rises by half a unit (times 100) at the middle key only.
    EXPECT_NEAR(root.m_PositionKeys[0].value.y, 0.0f, 1e-4f);
    EXPECT_NEAR(root.m_PositionKeys[1].value.y, 50.0f, 1e-3f);
    EXPECT_NEAR(root.m_PositionKeys[2].value.y, 0.0f, 1e-3f);
    Vector3 tip;
    Vec3Rotate(tip, Vector3(0, 1, 0), arm.m_RotationKeys[2].rotation);
    EXPECT_NEAR(tip.x, 0.0f, 1e-4f);
    EXPECT_NEAR(tip.y + arm.m_PositionKeys[2].value.y, 1.0f, 1e-4f);
    EXPECT_NEAR(tip.z + arm.m_PositionKeys[2].value.z, 1.0f, 1e-4f);
    ASSERT_EQ(1u, animation.GetTimeLabels().size());
    EXPECT_EQ(1, animation.GetTimeLabels()[0]->m_Id);
}

TEST(FigureWriter, MotionTermsFollowTheirShapes)
{
    const struct {
        const char* name;
        TermKind kind;
        float p0, p1, p2, phase, t, expected;
    } cases[] = {
        {"wave at its start", TermKind::Wave, 5, 10, 0, 0, 0.0f, 5},
        {"wave at a quarter", TermKind::Wave, 5, 10, 0, 0, 0.25f, 15},
        {"wave shifted by its phase", TermKind::Wave, 0, 10, 0, 0.25f, 0.0f, 10},
        {"pulse before its start", TermKind::Pulse, 30, 0.2f, 0.6f, 0, 0.1f, 0},
        {"pulse at its middle", TermKind::Pulse, 30, 0.2f, 0.6f, 0, 0.4f, 30},
        {"pulse after its end", TermKind::Pulse, 30, 0.2f, 0.6f, 0, 0.8f, 0},
        {"ramp held before", TermKind::Ramp, 10, 50, 0.5f, 1.0f, 0.2f, 10},
        {"ramp half way", TermKind::Ramp, 10, 50, 0.5f, 1.0f, 0.75f, 30},
        {"ramp held after", TermKind::Ramp, 10, 50, 0.0f, 0.5f, 0.9f, 50},
    };
    for (const auto& c : cases) {
        MotionTerm term;
        term.kind = c.kind;
        term.p[0] = c.p0, term.p[1] = c.p1, term.p[2] = c.p2, term.phase = c.phase;
        EXPECT_NEAR(c.expected, term.Value(c.t), 1e-3f) << c.name;
    }
}

TEST(FigureWriter, LevelOfDetailKeepsBonesAndHalvesRoundParts)
{
    ScratchFolder folder("figure_lod");
    std::istringstream description(TwoBones(folder.File("drehen.anm")));
    ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));
    ModelGeometry full, lod;
    ASSERT_TRUE(full.Load(folder.File("figur.qmo")));
    ASSERT_TRUE(lod.Load(folder.File("lod_figur.qmo")));
    ASSERT_EQ(full.m_Bones.size(), lod.m_Bones.size());
    // The box keeps its 12 faces; the tube of 6 sides (24 faces) becomes one of 3 (12).
    EXPECT_EQ(36u, full.m_SubObjects[0].m_Faces.size());
    EXPECT_EQ(24u, lod.m_SubObjects[0].m_Faces.size());
}

// The engine draws a stretch of faces of one material at a time: parts given in alternating
// materials still come out as one stretch per material, in their order within each, on both
// stages.
TEST(FigureWriter, PartsOfOneMaterialMakeOneStretchOfFaces)
{
    ScratchFolder folder("figure_materials");
    std::istringstream description("MODEL figur.qmo\n"
                                   "MATERIAL Haut 1 1 1 haut.tga\n"
                                   "MATERIAL Hemd 1 1 1 hemd.tga\n"
                                   "BONE Wurzel - 0 0 0\n"
                                   "BONE Arm Wurzel 0 1 0\n"
                                   "PART Wurzel 1 BOX 0 0.5 0 0.2 1 0.2\n"
                                   "PART Arm 0 TUBE 0 1 0 0 2 0 0.1 0.1 6\n"
                                   "PART Wurzel 1 BALL 0 0.2 0 0.1 0.1 0.1 6\n"
                                   "PART Arm 0 BOX 0 2 0 0.1 0.1 0.1\n"
                                   "LOD\n");
    ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));
    for (const char* file : {"figur.qmo", "lod_figur.qmo"}) {
        ModelGeometry geometry;
        ASSERT_TRUE(geometry.Load(folder.File(file))) << file;
        ASSERT_FALSE(geometry.m_SubObjects.empty()) << file;
        const SubObject& skin = geometry.m_SubObjects[0];
        EXPECT_EQ(2, CountMaterialRuns(skin)) << file;
        ASSERT_FALSE(skin.m_Faces.empty()) << file;
        // Material 0 first: the tube (the arm's first part) opens the stretch.
        EXPECT_EQ(0, skin.m_Faces.front().m_Material) << file;
        EXPECT_EQ(1, skin.m_Faces.back().m_Material) << file;
    }
}

// Behaviours time blows and shots on the labels in milliseconds: a clip of 30 frames (one
// second) puts a label at fraction f at f * 1000 ms.
TEST(FigureWriter, ClipLabelsAreMillisecondsAtTheirFractions)
{
    struct Row {
        const char* labels;
        std::vector<std::pair<int32_t, uint32_t>> expected;  // (id, ms)
    };
    const Row rows[] = {
        {"0.5", {{1, 500}}},
        {"1:1 2:0.3 3:0.7 5:0.7", {{1, 1000}, {2, 300}, {3, 700}, {5, 700}}},
        {"22:0.6 1:0", {{22, 600}, {1, 0}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.labels);
        ScratchFolder folder("figure_labels");
        std::string text = TwoBones(folder.File("drehen.anm"));
        const std::string plain = " 9 30 ONCE 0.5\n";
        text.replace(text.find(plain), plain.size(), std::string(" 9 30 ONCE ") + r.labels + "\n");
        std::istringstream description(text);
        ASSERT_TRUE(WriteModelsFromDescription(description, folder.File("")));
        CModelManager manager(nullptr);
        std::unique_ptr<C3DObject> object(manager.CreateObject(folder.File("figur.qmo"), 0, 1));
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(0, object->LoadAllAnimations());
        for (const auto& [id, ms] : r.expected)
            EXPECT_EQ(object->GetTimeLabel(id, 9), static_cast<int32_t>(ms)) << "label " << id;
    }
}

TEST(FigureWriter, BadFigureDescriptionsFail)
{
    const char* const cases[] = {
        "MODEL a.qmo\nMATERIAL M 1 1 1 m.tga\nPART Arm 0 BOX 0 0 0 1 1 1\n",                 // no such bone
        "MODEL a.qmo\nMATERIAL M 1 1 1 m.tga\nBONE A - 0 0 0\nPART A 1 BOX 0 0 0 1 1 1\n",  // no material 1
        "MODEL a.qmo\nMATERIAL M 1 1 1 m.tga\nBONE A - 0 0 0\nPART A 0 TUBE 0 0 0 0 1 0 1 1 2\n",  // two sides
        "MODEL a.qmo\nMATERIAL M 1 1 1 m.tga\nBONE A - 0 0 0\nPART A 0 CONE 0 0 0 1 1 1\n",
        "MODEL a.qmo\nBONE A - 0 0 0\nBONE B - 0 1 0\n",                                       // two roots
        "MODEL a.qmo\nBONE A X 0 0 0\n",                                                       // unknown parent
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 0.5\nTURN A x WAVE 0 1 0\n",          // no END
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 0.5\nTURN B x WAVE 0 1 0\nEND\n",     // unknown bone
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 0.5\nTURN A w WAVE 0 1 0\nEND\n",     // no such axis
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 0.5\nTURN A x SPIN 0 1 0\nEND\n",
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 SOMETIMES 0.5\nEND\n",
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 1.5\nEND\n",                         // label beyond the clip
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP data/.. 1 10 LOOP 0.5\nEND\n",
        "MODEL a.qmo\nCLIP a.anm 1 10 LOOP 0.5\nEND\n",                                         // no skeleton
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 1:0.5 1:0.7\nEND\n",                 // label 1 twice
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 2:1.2\nEND\n",                       // beyond the clip
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 0:0.5\nEND\n",                       // no id 0
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 0.5 2:0.5\nEND\n",                   // bare after one
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP 2:0.5x\nEND\n",
        "MODEL a.qmo\nBONE A - 0 0 0\nCLIP a.anm 1 10 LOOP\nEND\n",                             // no label
        "MODEL a.qmo\nLOD\n",
        "MODEL a.qmo\nUSE nirgends\n",
        "DEFINE a\nMODEL a.qmo\n",                                                              // not closed
        "DEFINE a\nENDDEFINE\nDEFINE a\nENDDEFINE\n",                                           // twice
        "ENDDEFINE\n",
    };
    ScratchFolder folder("figure_bad");
    for (const char* text : cases) {
        std::istringstream in(text);
        EXPECT_FALSE(WriteModelsFromDescription(in, folder.File(""))) << text;
    }
}

}  // namespace
