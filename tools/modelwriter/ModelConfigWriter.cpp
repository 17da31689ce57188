/*
 * Turns a ModelConfig into keyword text with nested brace blocks and writes it next to the model.
 * FormatModelConfig builds the whole text in memory, WriteModelConfigFile hands its bytes to the
 * binary writer, and ModelConfigPath derives the file name shared by a model and its level of
 * detail.
 */
#include "ModelConfigWriter.h"

#include <cstdio>

#include "ModelFileWriter.h"

namespace {

// Ends lines with CR and LF explicitly; the text is later written as raw bytes.
void Line(std::string& out, const std::string& text)
{
    out += text;
    out += "\r\n";
}

// The format must take exactly one double. 64 characters hold even the largest float printed with
// %f, about 48 with sign and space.
std::string Number(const char* format, double a)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

void WriteAttachment(std::string& out, const ConfigAttachment& a)
{
    Line(out, "SUBOBJECT");
    Line(out, "{");
    Line(out, "FILE \"" + a.m_File + "\"");
    Line(out, "INDEX " + std::to_string(a.m_Index));
    Line(out, "START " + std::to_string(a.m_Start));
    Line(out, "LOOP " + std::to_string(a.m_Loop));
    Line(out, "}");
}

}  // namespace

// Attachments of the object and of an animation share one block form; the enclosing braces alone
// tell them apart.
std::string FormatModelConfig(const ModelConfig& c)
{
    std::string out;
    Line(out, "OBJECT");
    Line(out, "{");
    Line(out, "LODENABLED " + std::to_string(c.m_LodEnabled));
    Line(out, "CASTSHADOW " + std::to_string(c.m_CastShadow));
    for (int32_t id : c.m_UpgradeIds)
        Line(out, "UPGRADEID " + std::to_string(id));
    for (const auto& [id, file] : c.m_TextureVariants)
        Line(out, "TEXTUREUPGRADE " + std::to_string(id) + " \"" + file + "\"");
    for (const ConfigAttachment& a : c.m_Attachments)
        WriteAttachment(out, a);
    for (const ConfigAnimation& anim : c.m_Animations) {
        Line(out, "ANIMATION");
        Line(out, "{");
        Line(out, "FILE \"" + anim.m_File + "\"");
        Line(out, "GUID " + std::to_string(anim.m_Guid));
        std::string box = "MAXBOUNDINGBOX";
        for (float f : anim.m_Box)
            box += Number(" %f", f);
        Line(out, box);
        for (const ConfigTimeLabel& l : anim.m_Labels) {
            Line(out, "TIMELABEL");
            Line(out, "{");
            Line(out, "NAME \"" + l.m_Name + "\"");
            Line(out, "ID " + std::to_string(l.m_Id));
            Line(out, "FRAME " + std::to_string(l.m_Frame));
            Line(out, "TIME " + std::to_string(l.m_Time));
            Line(out, "}");
        }
        for (const ConfigAttachment& a : anim.m_Attachments)
            WriteAttachment(out, a);
        Line(out, "}");
    }
    Line(out, "}");
    return out;
}

bool WriteModelConfigFile(const ModelConfig& config, const std::string& path)
{
    std::string text = FormatModelConfig(config);
    return WriteBinaryFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ModelConfigPath(const std::string& modelPath)
{
    // The folder is split off first, so a dot in its name is not taken for the extension:
    // "a.b/lod_tree.qmo" gives "a.b/tree.cfg".
    size_t slash = modelPath.find_last_of("/\\");
    std::string dir = slash == std::string::npos ? "" : modelPath.substr(0, slash + 1);
    std::string title = modelPath.substr(dir.size());
    size_t dot = title.rfind('.');
    if (dot != std::string::npos)
        title.resize(dot);
    if (title.compare(0, 4, "lod_") == 0)
        title.erase(0, 4);
    return dir + title + ".cfg";
}
