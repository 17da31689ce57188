/*
 * Reads a line-based description and writes models, animations and configurations into a folder.
 * DEFINE blocks are expanded first; then the lines fill one PendingModel at a time, and the next
 * MODEL line or the end of the text flushes it to disk. Rigid shapes go into the geometry at once
 * and are also remembered as functions that can make them again with less detail, while a figure
 * is only collected and gets built during the flush. The first line that cannot be read ends the
 * run, and files written before it stay.
 */
#include "ModelDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "FigureBuilder.h"
#include "ModelBuilder.h"
#include "ModelConfigWriter.h"
#include "ModelFileWriter.h"
#include "engine/maths/GeometricTests.h"

namespace {

// Everything gathered since the last MODEL line. An empty file name means that no model has been
// opened yet.
struct PendingModel {
    std::string file;
    std::unique_ptr<ModelGeometry> geometry = std::make_unique<ModelGeometry>();
    ModelConfig config;
    // Set by whatever puts something into the configuration; without it Flush writes no
    // configuration file.
    bool hasConfig = false;
    // A figure's skeleton, parts and clips, built when the model is written.
    CFigure figure;
    std::vector<FigureClip> clips;
    bool lod = false;
    // Dummies are already in the geometry; this copy, in world units, lets the level of detail
    // receive them too.
    std::vector<std::pair<std::string, Vector3>> dummies;
    // A rigid model's pieces, made again for its level of detail; pieces whose largest size is
    // below lodSmallest are left out of it.
    struct RigidPiece {
        float extent = 0;
        std::function<void(ModelGeometry&, float detail)> add;
    };
    // BOX, CYLINDER and SHAPE lines add to this list. Arms and sky boxes do not, so they do not
    // appear in a level of detail.
    std::vector<RigidPiece> rigid;
    float lodSmallest = 0;
};

// A clip's time labels: one bare fraction for label 1, or one or more "<id>:<fraction>"; every
// fraction in 0..1, no id twice.
bool ReadClipLabels(std::istream& line, std::vector<std::pair<int32_t, float>>& labels)
{
    // Drops the default label of a new clip, so a CLIP line without a label is refused at the end.
    labels.clear();
    bool bare = false;
    std::string mark;
    while (line >> mark) {
        if (bare)
            return false;
        int32_t id = 1;
        float fraction = -1.0f;
        std::istringstream spec(mark);
        if (mark.find(':') != std::string::npos) {
            char colon = 0;
            if (!(spec >> id >> colon >> fraction) || colon != ':' || id <= 0)
                return false;
        } else if (!(spec >> fraction) || !labels.empty()) {
            return false;
        } else {
            bare = true;
        }
        // Written as a negated range test so that a value that is not a number fails as well. The
        // end-of-text test refuses leftovers such as "0.5x".
        if (!(fraction >= 0.0f && fraction <= 1.0f) || !spec.eof())
            return false;
        for (const auto& label : labels)
            if (label.first == id)
                return false;
        labels.emplace_back(id, fraction);
    }
    return !labels.empty();
}

// The level of detail: the same skeleton with half the sides on its round parts, the same
// materials and dummies, under "lod_<file>" (the engine reads its configuration from <file>).
constexpr float kLodDetail = 0.5f;

// A rigid model's level of detail: round pieces with half their sides, small pieces left out,
// the same materials and dummies.
bool WriteRigidLevelOfDetail(PendingModel& m, const std::string& folder)
{
    ModelGeometry lod;
    CModelBuilder builder(lod);
    // The whole list is copied, as the pieces refer to materials by index.
    lod.m_Materials = m.geometry->m_Materials;
    for (const PendingModel::RigidPiece& piece : m.rigid)
        if (piece.extent >= m.lodSmallest)
            piece.add(lod, kLodDetail);
    // Checked before the dummies are added: they are sub-objects too and would hide that no
    // visible piece is left.
    if (lod.m_SubObjects.empty())
        return false;
    for (const auto& dummy : m.dummies)
        builder.AddDummy(dummy.first, dummy.second);
    builder.Finish();
    const std::string path = folder + "/lod_" + m.file;
    if (!WriteModelGeometryFile(lod, path)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    m.config.m_LodEnabled = 1;
    m.hasConfig = true;
    return true;
}

// Builds the figure, writes its clips and its level of detail, and enters them in the
// configuration. The caller writes the main model and the configuration afterwards, so that both
// contain what is added here.
bool WriteFigure(PendingModel& m, const std::string& folder, float unit)
{
    if (m.figure.Empty()) {
        // A model without bones can still have a level of detail, made from its rigid pieces.
        if (m.lod && m.clips.empty() && !m.rigid.empty())
            return WriteRigidLevelOfDetail(m, folder);
        // Without bones there is nothing to do, which is a success unless clips or a level of
        // detail were asked for.
        return m.clips.empty() && !m.lod;
    }
    // The texture scale makes textures repeat every half description unit: with a unit of 100 it
    // is 0.02, one repeat per 50 world units.
    m.figure.Build(*m.geometry, "Figur", 1.0f, 2.0f / unit);
    // The bounds are needed now, for the clips' boxes below.
    CModelBuilder(*m.geometry).Finish();
    Vector3 lo, hi;
    BoundsOfCorners(m.geometry->m_Bounds.m_Corners, lo, hi);
    // The longest side of the box; half of it is added on both sides in x and z, while the height
    // stays. A figure 1 wide, 2 high and 0.5 deep gets a box of 3 by 2 by 2.5.
    const float reach = std::max(std::max(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z);
    for (const FigureClip& clip : m.clips) {
        // A path without a slash works as well: find_last_of then gives npos, and adding 1 wraps
        // to 0, which keeps the whole name.
        const std::string title = clip.file.substr(clip.file.find_last_of('/') + 1);
        AnimationResource animation;
        m.figure.BuildClip(clip, unit, animation);
        if (!WriteAnimationFile(animation, folder + "/" + title)) {
            std::fprintf(stderr, "cannot write %s\n", clip.file.c_str());
            return false;
        }
        ConfigAnimation slot;
        slot.m_File = clip.file;
        slot.m_Guid = clip.guid;
        // The largest box while it plays: a figure may lie down at full length.
        const float box[6] = {lo.x - reach * 0.5f, lo.y, lo.z - reach * 0.5f, hi.x + reach * 0.5f, hi.y, hi.z + reach * 0.5f};
        std::copy(box, box + 6, slot.m_Box);
        // Labels are read back from the finished animation, so the configuration carries the same
        // frames and times as the animation file.
        for (const auto& label : animation.GetTimeLabels())
            slot.m_Labels.push_back(ConfigTimeLabel{label->m_Name, uint32_t(label->m_Id), label->m_Frame, label->m_Time});
        m.config.m_Animations.push_back(slot);
        m.hasConfig = true;
    }
    if (m.lod) {
        ModelGeometry lod;
        CModelBuilder builder(lod);
        // Parts name their materials by index, so the reduced model needs the same list in the
        // same order.
        for (const ModelMaterial& material : m.geometry->m_Materials)
            lod.m_Materials.push_back(material);
        m.figure.Build(lod, "Figur", kLodDetail, 2.0f / unit);
        for (const auto& dummy : m.dummies)
            builder.AddDummy(dummy.first, dummy.second);
        builder.Finish();
        const std::string path = folder + "/lod_" + m.file;
        if (!WriteModelGeometryFile(lod, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return false;
        }
        m.config.m_LodEnabled = 1;
        m.hasConfig = true;
    }
    return true;
}

// Succeeds without writing when no model is open, which lets the first MODEL line call it like the
// others. The configuration goes last because WriteFigure may still add clips or the
// level-of-detail flag to it.
bool Flush(PendingModel& m, const std::string& folder, float unit)
{
    if (m.file.empty())
        return true;
    if (!WriteFigure(m, folder, unit)) {
        std::fprintf(stderr, "%s: clips without a skeleton, or a level of detail with nothing to draw\n", m.file.c_str());
        return false;
    }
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

// Returns false so that callers can report and give up in one statement.
bool Fail(int line, const std::string& text)
{
    std::fprintf(stderr, "line %d: cannot read \"%s\"\n", line, text.c_str());
    return false;
}

// Lines put in by USE keep the number they had inside their DEFINE block, so an error message
// points at the place where the text stands.
struct SourceLine {
    int number;
    std::string text;
};

// DEFINE <name> ... ENDDEFINE keeps lines under a name; USE <name> puts them in its place.
// False (with the line named) for a nested or unclosed block, an unknown or repeated name.
bool ExpandBlocks(std::istream& in, std::vector<SourceLine>& out)
{
    std::map<std::string, std::vector<SourceLine>> blocks;
    // Points at the block being filled, or is null outside one. Later insertions into a std::map
    // do not move its elements, so the pointer stays valid.
    std::vector<SourceLine>* open = nullptr;
    std::string text;
    int lineNo = 0;
    while (std::getline(in, text)) {
        ++lineNo;
        // getline leaves the CR of a CR LF line end in place; without this it would remain in the
        // stored text.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        std::istringstream line(text);
        std::string keyword, name;
        line >> keyword;
        if (keyword == "DEFINE") {
            if (open || !(line >> name) || blocks.count(name))
                return Fail(lineNo, text);
            open = &blocks[name];
        } else if (keyword == "ENDDEFINE") {
            if (!open)
                return Fail(lineNo, text);
            open = nullptr;
        } else if (keyword == "USE") {
            // A block must be closed before it can be used: an unknown name fails, and so does the
            // block still open, which would otherwise be inserted into itself.
            const auto found = (line >> name) ? blocks.find(name) : blocks.end();
            if (found == blocks.end() || open == &found->second)
                return Fail(lineNo, text);
            std::vector<SourceLine>& target = open ? *open : out;
            // Blocks may use earlier blocks. Their lines are copied in right here, already
            // expanded, so the result holds no DEFINE or USE lines and one pass is enough.
            target.insert(target.end(), found->second.begin(), found->second.end());
        } else {
            (open ? *open : out).push_back(SourceLine{lineNo, text});
        }
    }
    if (open) {
        std::fprintf(stderr, "a DEFINE block is not closed\n");
        return false;
    }
    return true;
}

// Reads "TURN <bone> <axis> <kind> <numbers>" or the same without a bone for MOVE. "TURN Arm y
// WAVE 0 30 0.25" gives axis 1, offset 0, amplitude 30 and phase 0.25, provided a bone Arm exists
// already.
bool ReadTerm(std::istringstream& line, const CFigure& figure, const std::string& keyword, MotionTerm& term)
{
    std::string bone, axis, kind;
    if (keyword == "TURN") {
        if (!(line >> bone))
            return false;
        term.bone = figure.FindBone(bone);
        if (term.bone < 0)
            return false;
    } else {
        term.bone = -1;
    }
    if (!(line >> axis >> kind) || axis.size() != 1 || axis[0] < 'x' || axis[0] > 'z')
        return false;
    term.axis = axis[0] - 'x';
    if (kind == "WAVE") {
        term.kind = TermKind::Wave;
        if (!(line >> term.p[0] >> term.p[1] >> term.phase))
            return false;
    } else if (kind == "PULSE") {
        term.kind = TermKind::Pulse;
        if (!(line >> term.p[0] >> term.p[1] >> term.p[2]))
            return false;
    } else if (kind == "RAMP") {
        term.kind = TermKind::Ramp;
        // A ramp has four numbers but p holds three, so the end fraction goes into phase.
        if (!(line >> term.p[0] >> term.p[1] >> term.p[2] >> term.phase))
            return false;
    } else {
        return false;
    }
    std::string extra;
    // A leftover word makes the line fail, so a number too many is reported instead of being
    // dropped.
    return !(line >> extra);
}

}  // namespace

// Lines work in order and look back at what came before: materials before the PART and SHAPE lines
// that use them, bones before their parts and clips, an arm before its ANIMATION.
bool WriteModelsFromDescription(std::istream& in, const std::string& folder)
{
    std::vector<SourceLine> lines;
    if (!ExpandBlocks(in, lines))
        return false;
    PendingModel model;
    // World units per description unit, from a UNIT line on.
    float unit = 1.0f;
    // Not null between CLIP and END. It points into model.clips, which cannot grow in that time
    // because a CLIP line is refused inside a clip.
    FigureClip* clip = nullptr;
    for (const SourceLine& source : lines) {
        const int lineNo = source.number;
        const std::string& text = source.text;
        std::istringstream line(text);
        std::string keyword;
        if (!(line >> keyword) || keyword[0] == '#')
            continue;
        // Lengths are scaled by the unit in force on their own line, but Flush takes the one in
        // force when the model ends. A change of unit therefore belongs before the MODEL line it
        // is meant for, not between a figure and the next MODEL. Zero and negative units are
        // refused.
        if (keyword == "UNIT") {
            if (!(line >> unit) || !(unit > 0.0f))
                return Fail(lineNo, text);
            continue;
        }
        if (keyword == "MODEL") {
            // The previous model is written out here, so a failure to write it is also reported
            // against this line.
            if (clip || !Flush(model, folder, unit))
                return Fail(lineNo, text);
            model = PendingModel();
            if (!(line >> model.file))
                return Fail(lineNo, text);
            continue;
        }
        // From here on the keywords need an open model; UNIT and MODEL have been dealt with above.
        if (model.file.empty())
            return Fail(lineNo, text);
        // Inside a clip only its motion lines and its end.
        if (clip) {
            if (keyword == "END") {
                clip = nullptr;
                continue;
            }
            MotionTerm term;
            if ((keyword != "TURN" && keyword != "MOVE") || !ReadTerm(line, model.figure, keyword, term))
                return Fail(lineNo, text);
            clip->terms.push_back(term);
            continue;
        }
        CModelBuilder builder(*model.geometry);
        std::string name;
        int32_t material = 0, sides = 0, rings = 0;
        float x, y, z, a, b, c;
        if (keyword == "MATERIAL") {
            std::string texture;
            if (!(line >> name >> x >> y >> z))
                return Fail(lineNo, text);
            // The texture is optional: when the read fails the string stays empty and the line
            // still counts as valid.
            line >> texture;
            builder.AddMaterial(name, Vector3(x, y, z), texture);
        } else if (keyword == "BOX") {
            if (!(line >> name >> material >> x >> y >> z >> a >> b >> c))
                return Fail(lineNo, text);
            const Vector3 centre(x * unit, y * unit, z * unit), size(a * unit, b * unit, c * unit);
            builder.AddBox(name, material, centre, size);
            // The function holds copies of the values, as it runs during the flush, long after
            // this line's variables are gone. Boxes have no round sides and ignore the detail.
            model.rigid.push_back({std::max({size.x, size.y, size.z}), [=](ModelGeometry& g, float) {
                                       CModelBuilder(g).AddBox(name, material, centre, size);
                                   }});
        } else if (keyword == "CYLINDER") {
            if (!(line >> name >> material >> x >> y >> z >> a >> b >> sides))
                return Fail(lineNo, text);
            const Vector3 base(x * unit, y * unit, z * unit);
            const float radius = a * unit, height = b * unit;
            builder.AddCylinder(name, material, base, radius, height, sides);
            model.rigid.push_back({std::max(2.0f * radius, height), [=](ModelGeometry& g, float detail) {
                                       // Rounds to the nearest count but not below 3: at detail
                                       // 0.5, 12 sides become 6, 5 become 3, and 4 would become 2
                                       // but stay at 3.
                                       const int32_t fewer = std::max(3, int32_t(std::lround(float(sides) * detail)));
                                       CModelBuilder(g).AddCylinder(name, material, base, radius, height, fewer);
                                   }});
        } else if (keyword == "DUMMY") {
            if (!(line >> name >> x >> y >> z))
                return Fail(lineNo, text);
            builder.AddDummy(name, Vector3(x * unit, y * unit, z * unit));
            model.dummies.emplace_back(name, Vector3(x * unit, y * unit, z * unit));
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
            // The title becomes a file name in the output folder, so an empty one and the two
            // directory names are refused.
            if (title.empty() || title == "." || title == "..")
                return Fail(lineNo, text);
            AnimationResource animation;
            // Uses the bones present at this moment. 160 ticks a frame at 30 frames a second make
            // 4800 ticks a second; the label times below count on the same 30.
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
                // Milliseconds, as behaviours time their events on labels (30 frames a second).
                const int32_t frame = int32_t(int64_t(std::max(frames, 2)) * percent / 100);
                const uint32_t time = uint32_t(frame) * 1000u / 30u;
                bool found = false;
                // An id that exists already is moved rather than added twice. This is how label 1
                // leaves the middle, and of a repeated id the last mark counts.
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
            // The longest side is added in every direction: a model of 1 by 4 by 1 gets a box of 9
            // by 12 by 9.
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
        } else if (keyword == "BONE") {
            std::string parent;
            if (!(line >> name >> parent >> x >> y >> z) ||
                !model.figure.AddBone(name, parent, Vector3(x * unit, y * unit, z * unit)))
                return Fail(lineNo, text);
        } else if (keyword == "PART") {
            FigurePart part;
            // The material index is checked against the list as it stands now, and the bone is
            // looked up at once. ReadShape comes last because it takes the remaining words of the
            // line.
            if (!(line >> name >> part.material) || (part.bone = model.figure.FindBone(name)) < 0 ||
                part.material < 0 || size_t(part.material) >= model.geometry->m_Materials.size() ||
                !ReadShape(line, unit, part))
                return Fail(lineNo, text);
            model.figure.AddPart(part);
        } else if (keyword == "SHAPE") {
            FigurePart part;
            if (!(line >> name >> part.material) || part.material < 0 ||
                size_t(part.material) >= model.geometry->m_Materials.size() || !ReadShape(line, unit, part))
                return Fail(lineNo, text);
            // Here a texture repeats once per description unit, as the scale is the inverse of the
            // unit.
            AddRigidShape(*model.geometry, name, part, 1.0f / unit);
            model.rigid.push_back({ShapeExtent(part), [=](ModelGeometry& g, float detail) {
                                       AddRigidShape(g, name, part, 1.0f / unit, detail);
                                   }});
        } else if (keyword == "CLIP") {
            FigureClip next;
            std::string mode;
            // A clip has 2 to 600 frames, states LOOP or ONCE, and names at least one label.
            if (!(line >> next.file >> next.guid >> next.frames >> mode) || next.frames < 2 || next.frames > 600 ||
                (mode != "LOOP" && mode != "ONCE") || !ReadClipLabels(line, next.labels))
                return Fail(lineNo, text);
            const std::string title = next.file.substr(next.file.find_last_of('/') + 1);
            if (title.empty() || title == "." || title == ".." || model.figure.Empty())
                return Fail(lineNo, text);
            next.loop = mode == "LOOP";
            model.clips.push_back(next);
            // Taken after push_back, as the pointer has to refer to the stored clip and not to the
            // local one.
            clip = &model.clips.back();
        } else if (keyword == "LOD") {
            // A rigid model may name the size below which its pieces are left out.
            float smallest = 0;
            std::string word, extra;
            if (line >> word) {
                std::istringstream number(word);
                // The word must be a number from end to end and the last one on the line; "0.5m"
                // and a second word both fail.
                if (!(number >> smallest) || !number.eof() || !(smallest >= 0.0f) || (line >> extra))
                    return Fail(lineNo, text);
            }
            model.lod = true;
            // Scaled to world units like the pieces' extents. With a unit of 100, "LOD 0.5" leaves
            // out pieces smaller than 50; without a number the limit is 0 and no piece is dropped
            // for its size.
            model.lodSmallest = smallest * unit;
        } else if (keyword == "CASTSHADOW") {
            if (!(line >> model.config.m_CastShadow))
                return Fail(lineNo, text);
            model.hasConfig = true;
        } else if (keyword == "TEXTUREUPGRADE") {
            int32_t id = 0;
            std::string file;
            if (!(line >> id >> file) || id <= 0)
                return Fail(lineNo, text);
            model.config.m_TextureVariants.emplace_back(id, file);
            model.hasConfig = true;
        } else {
            // Unknown keywords stop the run, and so does an END or a motion line outside a clip.
            return Fail(lineNo, text);
        }
    }
    // Checked before the last flush, so a model whose clip was cut short is not written.
    if (clip) {
        std::fprintf(stderr, "a CLIP is not closed by END\n");
        return false;
    }
    // No MODEL line follows the last model, so it is written here. A description without models
    // ends in success.
    return Flush(model, folder, unit);
}
