#pragma once
// Models written by our model writer into a scratch folder, a headless model manager and the
// render context of the render handle tests.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "ModelDescription.h"
#include "engine/models/ModelManager.h"
#include "render/handles/RenderContext.h"
#include "support/ScratchFolder.h"

namespace rendertest {

// A house with four hit zones and a hitbox, a soldier that bows (animation 200, label 1 at
// its middle, 24 frames of 160 ms), its distant variant, a scaffold and its fire mesh.
inline std::string Description(const std::string& folder)
{
    return "MODEL haus.qmo\n"
           "MATERIAL Wand 0.8 0.6 0.4\n"
           "MATERIAL Dach 0.7 0.2 0.1\n"
           "BOX Wand 0 0 1.25 0 4 2.5 3\n"
           "BOX Dach 1 0 2.8 0 4.6 0.6 3.6\n"
           "DUMMY tzone01 2 1 0\n"
           "DUMMY tzone02 -2 1 0\n"
           "DUMMY tzone03 0 1 1.5\n"
           "DUMMY tzone04 0 1 -1.5\n"
           "DUMMY eingang 0 0 2.2\n"
           "MODEL soldat.qmo\n"
           "MATERIAL Rock 0.2 0.3 0.9\n"
           "ARM Koerper 0 1.8 0.35 8 7\n"
           "ANIMATION " + folder + "/soldat_gruss.anm 200 0.35 0.5 24\n"
           "DUMMY hand 0.45 1.0 0\n"
           "MODEL lod_soldat.qmo\n"
           "MATERIAL Rock 0.2 0.3 0.9\n"
           "BOX Koerper 0 0 0.9 0 0.6 1.8 0.4\n"
           "MODEL haus_geruest.qmo\n"
           "MATERIAL Holz 0.6 0.4 0.2\n"
           "BOX Geruest 0 0 1.5 0 4.4 3 3.4\n"
           "MODEL haus_feuer.qmo\n"
           "MATERIAL Feuer 1 0.4 0\n"
           "BOX Flamme 0 0 3.5 0 2 1 2\n"
           "MODEL baum.qmo\n"
           "MATERIAL Laub 0.3 0.7 0.2\n"
           "CYLINDER Stamm 0 0 0 0 0.3 3 8\n"
           "CYLINDER Krone 0 0 2.5 0 1.8 2.2 10\n";
}

class Models {
public:
    Models() : m_Manager(nullptr), m_Context(&m_Manager, nullptr)
    {
        std::istringstream in(Description(m_Folder.Path()));
        EXPECT_TRUE(WriteModelsFromDescription(in, m_Folder.Path()));
    }
    std::string File(const std::string& name) const { return m_Folder.File(name); }
    SRenderObjectEntry Entry(const std::string& model, const std::string& scaffold = "") const
    {
        SRenderObjectEntry entry;
        entry.m_ModelFile = File(model);
        entry.m_ScaffoldFile = scaffold.empty() ? std::string() : File(scaffold);
        return entry;
    }
    CModelManager& Manager() { return m_Manager; }
    CRenderContext& Context() { return m_Context; }

private:
    ScratchFolder m_Folder{"render"};
    CModelManager m_Manager;
    CRenderContext m_Context;
};

}  // namespace rendertest
