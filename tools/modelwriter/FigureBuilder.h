#pragma once
// Figures: a skeleton of bones, body parts (boxes, tapered tubes, balls) each bound whole to
// one bone and merged into the model's one skinned mesh (the engine skins only the first
// skinned sub-object), and animation clips made of simple motion terms per bone.
//
// Bone keys of the animation files are absolute (model space): the tool walks the skeleton
// from the root and writes every bone's turned pivot and its whole turn, so that the engine's
// skinning (vertex - rest pivot, turned, plus key position) poses the figure.
//
// Angles in the descriptions are degrees, turning by the right-hand rule about the axis.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "engine/models/AnimationResource.h"
#include "engine/models/ModelGeometry.h"

struct FigureBone {
    std::string name;
    int32_t parent = -1;
    Vector3 joint;
};

enum class PartShape { Box, Tube, Ball, Rock, Roof };

struct FigurePart {
    int32_t bone = 0;
    int32_t material = 0;
    PartShape shape = PartShape::Box;
    Vector3 a, b;        // box and roof: centre, size; tube: from, to; ball and rock: centre, radii
    float r0 = 0, r1 = 0;  // tube radii at from and to
    int32_t sides = 6;
    uint32_t seed = 0;   // rock: the bumps of its surface
};

// One motion term of a clip. WAVE: offset + amplitude * sin(2 pi (t + phase)), t the clip's
// fraction 0..1 (a loop's end meets its start). PULSE: 0 up to the amplitude and back between
// the fractions start and end (a half sine). RAMP: from `from` to `to` between start and end
// (smoothed), held before and after.
enum class TermKind { Wave, Pulse, Ramp };

struct MotionTerm {
    int32_t bone = 0;     // -1: the root's position
    int axis = 0;         // 0 x, 1 y, 2 z
    TermKind kind = TermKind::Wave;
    float p[3] = {0, 0, 0};
    float phase = 0;
    // Wave: p0 offset, p1 amplitude, phase. Pulse: p0 amplitude, p1 start, p2 end.
    // Ramp: p0 from, p1 to, p2 start, phase end.
    float Value(float t) const;
};

struct FigureClip {
    std::string file;     // the game path, as the configuration names it
    int32_t guid = 0;
    int32_t frames = 2;
    bool loop = true;
    // Time labels (id, fraction of the length); label 1 is "mitte", the others "marke<id>".
    std::vector<std::pair<int32_t, float>> labels{{1, 0.5f}};
    std::vector<MotionTerm> terms;
};

class CFigure {
public:
    // False for a bone name given twice or an unknown parent.
    bool AddBone(const std::string& name, const std::string& parent, const Vector3& joint);
    int32_t FindBone(const std::string& name) const;
    void AddPart(const FigurePart& part) { m_Parts.push_back(part); }
    bool Empty() const { return m_Bones.empty(); }
    const std::vector<FigureBone>& Bones() const { return m_Bones; }

    // The skinned mesh (named `name`) and the bone table, appended to the geometry; `detail`
    // 1 for the full model, below 1 for a level of detail with fewer sides; the textures
    // repeat every 1 / uvPerLength.
    void Build(ModelGeometry& geometry, const std::string& name, float detail, float uvPerLength) const;
    // The clip as an animation of this skeleton's bones; `unit` scales root movements.
    void BuildClip(const FigureClip& clip, float unit, AnimationResource& animation) const;

private:
    std::vector<FigureBone> m_Bones;
    std::vector<FigurePart> m_Parts;
};

// One shape as a rigid sub-object of its own (buildings, trees, rocks). A roof is a gable
// prism: its ridge runs along x at the top of the box, its eaves along the bottom edges.
// `detail` below 1 gives round shapes fewer sides (a level of detail).
void AddRigidShape(ModelGeometry& geometry, const std::string& name, const FigurePart& part, float uvPerLength,
                   float detail = 1.0f);

// The largest size of a shape: its box's longest side, a tube's length or width, a ball's width.
float ShapeExtent(const FigurePart& part);

// Reads the shape words after "<shape>" of a PART or SHAPE line into part (lengths times
// unit); false when they do not parse.
bool ReadShape(std::istream& line, float unit, FigurePart& part);
