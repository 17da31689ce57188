#pragma once
// Builds small models in memory: boxes, cylinders, dummies and a skinned two-bone arm with
// its bending animation. Vertices are placed in model space; every sub-object keeps the
// identity rest transform except dummies, which sit at their position.
#include <cstdint>
#include <string>

#include "engine/models/AnimationResource.h"
#include "engine/models/ModelGeometry.h"

class CModelBuilder {
public:
    explicit CModelBuilder(ModelGeometry& geometry) : m_Geometry(geometry) {}

    int32_t AddMaterial(const std::string& name, const Vector3& diffuse, const std::string& texture = "",
                        float transparency = 0.0f);
    // An axis-aligned box of 12 triangles, flat-shaded (four vertices per side).
    SubObject& AddBox(const std::string& name, int32_t material, const Vector3& centre, const Vector3& size);
    // A box of half size h around the origin whose faces look inwards; the four sides take the
    // texture from its top row (v 0, overhead) to its bottom row (v 1, horizon and below).
    SubObject& AddSkyBox(const std::string& name, int32_t material, float h);
    // A closed cylinder standing on base along +y.
    SubObject& AddCylinder(const std::string& name, int32_t material, const Vector3& base, float radius,
                           float height, int32_t sides);
    SubObject& AddDummy(const std::string& name, const Vector3& position);
    // A tube along +y from the origin, skinned to two bones: the upper bone below the elbow
    // (half the length), the lower bone above it, the elbow ring shared half and half.
    // Returns the sub-object; the bones are appended to the model's bone table.
    SubObject& AddSkinnedArm(const std::string& name, int32_t material, float length, float radius,
                             int32_t sides, int32_t rings);

    // Sub-object and model bounds from the vertices (dummies count with their position).
    void Finish();

private:
    SubObject& NewSubObject(const std::string& name, int32_t type);

    ModelGeometry& m_Geometry;
};

// Bounds block of a set of points: box corners, centre point and radius around it.
BoundsBlock BoundsOfPoints(const CVector3* points, size_t count);

// The arm's animation: the upper bone swings up to `upperAngle` and the lower bone bends a
// further `lowerAngle` (radians, about z) and back, over `frames` frames; one time label
// (id 1, "mitte") at the middle.
void BuildArmAnimation(AnimationResource& animation, const ModelGeometry& arm, float upperAngle,
                       float lowerAngle, int32_t frames, uint32_t ticksPerFrame, int32_t framesPerSecond);
