#pragma once
// IModelShape: what a loaded model is without its device half — the file it came from, its
// animation slots and the geometry of its model file. The simulation reads models only through
// it (a footprint, a dummy, a saved animation's slot); vertex buffers, materials and textures
// stay with the model resource that implements it.
//
// Threads: as the model: built on one thread, read on the main thread.
#include <cstdint>
#include <string>

class ModelGeometry;

class IModelShape {
public:
    // The file name the model was loaded under.
    virtual const std::string& GetName() const = 0;
    // Animation slots the model's configuration names, bound or still pending.
    virtual int32_t GetAnimationCount() const = 0;
    // Sub-objects, dummies and bounds of the model file; null before it was read.
    virtual const ModelGeometry* GetGeometry() const = 0;

protected:
    // Models are deleted as what they are, never through the shape.
    ~IModelShape() = default;
};
