#include "ModelDescription.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

#include "ModelBuilder.h"
#include "ModelConfigWriter.h"
#include "ModelFileWriter.h"
#include "engine/maths/GeometricTests.h"

namespace {

struct PendingModel {
    std::string file;
    std::unique_ptr<ModelGeometry> geometry = std::make_unique<ModelGeometry>();
    ModelConfig config;
    bool hasConfig = false;
};

bool Flush(PendingModel& m, const std::string& folder)
{
    if (m.file.empty())
        return true;
    CModelBuilder(*m.geometry).Finish();
    const std::string path = folder + "/" + m.file;
    if (!WriteModelGeometryFile(*m.geometry, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    if (m.hasConfig && !WriteModelConfigFile(m.config, ModelConfigPath(path))) {
        std::fprintf(stderr, "cannot write the configuration of %s\n", path.c_str());
        return false;
    }
    return true;
}

bool Fail(int line, const std::string& text)
{
    std::fprintf(stderr, "line %d: cannot read \"%s\"\n", line, text.c_str());
    return false;
}

}  // namespace

bool WriteModelsFromDescription(std::istream& in, const std::string& folder)
{
    PendingModel model;
    std::string text;
    int lineNo = 0;
    // World units per description unit, from a UNIT line on.
    float unit = 1.0f;
    while (std::getline(in, text)) {
        ++lineNo;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::istringstream line(text);
        std::string keyword;
        if (!(line >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "UNIT") {
            if (!(line >> unit) || !(unit > 0.0f))
                return Fail(lineNo, text);
            continue;
        }
        if (keyword == "MODEL") {
            if (!Flush(model, folder))
                return false;
            model = PendingModel();
            if (!(line >> model.file))
                return Fail(lineNo, text);
            continue;
        }
        if (model.file.empty())
            return Fail(lineNo, text);
        CModelBuilder builder(*model.geometry);
        std::string name;
        int32_t material = 0, sides = 0, rings = 0;
        float x, y, z, a, b, c;
        if (keyword == "MATERIAL") {
            std::string texture;
            if (!(line >> name >> x >> y >> z))
                return Fail(lineNo, text);
            line >> texture;
            builder.AddMaterial(name, Vector3(x, y, z), texture);
        } else if (keyword == "BOX") {
            if (!(line >> name >> material >> x >> y >> z >> a >> b >> c))
                return Fail(lineNo, text);
            builder.AddBox(name, material, Vector3(x * unit, y * unit, z * unit), Vector3(a * unit, b * unit, c * unit));
        } else if (keyword == "CYLINDER") {
            if (!(line >> name >> material >> x >> y >> z >> a >> b >> sides))
                return Fail(lineNo, text);
            builder.AddCylinder(name, material, Vector3(x * unit, y * unit, z * unit), a * unit, b * unit, sides);
        } else if (keyword == "DUMMY") {
            if (!(line >> name >> x >> y >> z))
                return Fail(lineNo, text);
            builder.AddDummy(name, Vector3(x * unit, y * unit, z * unit));
        } else if (keyword == "ARM") {
            if (!(line >> name >> material >> a >> b >> sides >> rings))
                return Fail(lineNo, text);
            builder.AddSkinnedArm(name, material, a * unit, b * unit, sides, rings);
        } else if (keyword == "ANIMATION") {
            std::string file;
            int32_t guid = 0, frames = 0;
            if (!(line >> file >> guid >> a >> b >> frames))
                return Fail(lineNo, text);
            // The configuration names the animation as the game finds it, from the data root
            // (like texture names); the file itself goes into the output folder.
            const std::string title = file.substr(file.find_last_of('/') + 1);
            if (title.empty() || title == "." || title == "..")
                return Fail(lineNo, text);
            AnimationResource animation;
            BuildArmAnimation(animation, *model.geometry, a, b, frames, 160, 30);
            // Optional time labels "<id>:<percent of the length>" (label 1 is the animation's
            // end mark, "mitte" at half its length unless given).
            std::string mark;
            while (line >> mark) {
                int32_t id = 0, percent = 0;
                char colon = 0;
                std::istringstream spec(mark);
                if (!(spec >> id >> colon >> percent) || colon != ':' || id <= 0 || percent < 0 || percent > 100)
                    return Fail(lineNo, text);
                const uint32_t time = uint32_t(uint64_t(animation.m_Length) * uint32_t(percent) / 100);
                const int32_t frame = int32_t(int64_t(std::max(frames, 2)) * percent / 100);
                bool found = false;
                for (const auto& label : animation.GetTimeLabels())
                    if (label->m_Id == id) {
                        label->m_Time = time;
                        label->m_Frame = frame;
                        found = true;
                    }
                if (!found) {
                    auto label = std::make_unique<TimeLabel>();
                    label->m_Id = id;
                    label->m_Name = "marke" + std::to_string(id);
                    label->m_Frame = frame;
                    label->m_Time = time;
                    animation.AddTimeLabel(std::move(label));
                }
            }
            if (!WriteAnimationFile(animation, folder + "/" + title)) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                return false;
            }
            // The largest box while it plays: the model's own box grown by the arm's reach.
            builder.Finish();
            ConfigAnimation slot;
            slot.m_File = file;
            slot.m_Guid = guid;
            Vector3 lo, hi;
            BoundsOfCorners(model.geometry->m_Bounds.m_Corners, lo, hi);
            float reach = std::max(std::max(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z);
            const float box[6] = {lo.x - reach, lo.y - reach, lo.z - reach, hi.x + reach, hi.y + reach, hi.z + reach};
            std::copy(box, box + 6, slot.m_Box);
            for (const auto& label : animation.GetTimeLabels())
                slot.m_Labels.push_back(ConfigTimeLabel{label->m_Name, uint32_t(label->m_Id), label->m_Frame, label->m_Time});
            model.config.m_Animations.push_back(slot);
            model.hasConfig = true;
        } else if (keyword == "SKYBOX") {
            if (!(line >> name >> material >> a))
                return Fail(lineNo, text);
            builder.AddSkyBox(name, material, a * unit);
        } else if (keyword == "CASTSHADOW") {
            if (!(line >> model.config.m_CastShadow))
                return Fail(lineNo, text);
            model.hasConfig = true;
        } else {
            return Fail(lineNo, text);
        }
    }
    return Flush(model, folder);
}
