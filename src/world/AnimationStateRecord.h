#pragma once
// The animation state of a 3D object that a behaviour or a world particle holds ("arrowmesh",
// "m_Mesh", "m_MainMesh" and the like): "animindex", "animtime", "animspeed", "name" (the model
// file as its geometry stores it) and "isStatic" (the model's shared instance). A load makes the
// object anew through the archive's game (its shared instance or a new one) and restarts its
// animation where it stood.
#include "engine/object3d/ModelRef.h"

class CTextArchive;

// A 3D object held by a record: an instance of its own, or a model's shared instance, which
// belongs to the model manager.
using SMeshRef = CModelInstanceRef;

// None saves nothing and succeeds. A load without a game, with an empty name, or a model that
// does not load gives none and the missing-member result; a model name outside the game's data,
// an animation the model does not have or a negative time fail the load with a log line.
bool SerializeRecord(CTextArchive& archive, SMeshRef& mesh, int flags);
