#include "engine/models/ModelConfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"

std::atomic<int> g_nModelConfigMask{2};

namespace {

// ---- Text form ------------------------------------------------------------------------

// Lines as the engine's ReadLine gives them: split at '\n', '\r' dropped.
class LineSource {
public:
    explicit LineSource(const std::string& text) : m_Text(text) {}
    bool Next(std::string& line)
    {
        line.clear();
        if (m_Pos >= m_Text.size())
            return false;
        while (m_Pos < m_Text.size()) {
            const char c = m_Text[m_Pos++];
            if (c == '\n')
                break;
            if (c != '\r')
                line += c;
        }
        return true;
    }

private:
    const std::string& m_Text;
    size_t m_Pos = 0;
};

bool Has(const std::string& line, const char* keyword) { return line.find(keyword) != std::string::npos; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// After the first blank-separated word; false when there is no word.
const char* AfterFirstWord(const std::string& line)
{
    const char* p = line.c_str();
    while (*p && IsSpace(*p))
        ++p;
    if (!*p)
        return nullptr;
    while (*p && !IsSpace(*p))
        ++p;
    return p;
}

// "%s %d": the integer after the first word, saturated to 32 bits.
bool ScanInt(const std::string& line, int32_t& value)
{
    const char* p = AfterFirstWord(line);
    if (!p)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    return true;
}

// "%s %f %f %f %f %f %f": as many floats as parse, stored over the given values.
int ScanFloats(const std::string& line, float* values, int count)
{
    const char* p = AfterFirstWord(line);
    if (!p)
        return 0;
    int read = 0;
    for (; read < count; ++read) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p)
            break;
        values[read] = v;
        p = end;
    }
    return read;
}

// The text between the first and the last double quote; empty without two quotes.
std::string Quoted(const std::string& line)
{
    const size_t first = line.find('"');
    const size_t last = line.rfind('"');
    if (first == std::string::npos || last == first)
        return std::string();
    return line.substr(first + 1, last - first - 1);
}

std::string Lower(std::string text)
{
    MakeLowerUmlaut(text);
    return text;
}

class TextReader {
public:
    TextReader(const std::string& text, const std::string& name, const ModelConfigContext& context, CModel* model)
        : m_Lines(text), m_Name(name), m_Context(context), m_Model(model)
    {
    }

    bool Run()
    {
        std::string line;
        while (m_Lines.Next(line))
            if (Has(line, "OBJECT"))
                ObjectBlock();
        return !m_Bad;
    }

private:
    // Reads the next line of a block; false at its closing line or at the end of the file.
    bool BlockLine(std::string& line) { return m_Lines.Next(line) && !Has(line, "}"); }

    void ObjectBlock()
    {
        std::string line;
        int32_t value = 0;
        while (BlockLine(line)) {
            if (Has(line, "LODENABLED")) {
                if (ScanInt(line, value))
                    m_Model->m_bLodEnabled = value;
            } else if (Has(line, "CASTSHADOW")) {
                if (ScanInt(line, value))
                    m_Model->m_bCastShadow = value;
            } else if (Has(line, "UPGRADEID")) {
                if (ScanInt(line, value))
                    m_Model->m_UpgradeIds.insert(value);
            } else if (Has(line, "TEXTUREUPGRADE")) {
                if (ScanInt(line, value))
                    m_Model->AddTextureVariant(value, Quoted(line));
            } else if (Has(line, "SUBOBJECT")) {
                SubObjectBlock(MODEL_ALWAYS_ATTACHED, true);
            } else if (Has(line, "ANIMATION")) {
                AnimationBlock();
            }
        }
    }

    void SubObjectBlock(int32_t list, bool valid)
    {
        CModel* attached = nullptr;
        int32_t index = -1, start = 0, loop = 1;
        std::string line;
        bool closed = false;
        while (m_Lines.Next(line)) {
            if (Has(line, "}")) {
                closed = true;
                break;
            }
            if (Has(line, "FILE"))
                attached = m_Context.findOrLoadModel ? m_Context.findOrLoadModel(Lower(Quoted(line))) : nullptr;
            else if (Has(line, "INDEX"))
                ScanInt(line, index);
            else if (Has(line, "START"))
                ScanInt(line, start);
            else if (Has(line, "LOOP"))
                ScanInt(line, loop);
        }
        if (closed && attached && valid)
            m_Model->AddAttachment(list, attached, index, start, 0, loop);
    }

    void AnimationBlock()
    {
        int32_t slot = -1;
        bool valid = false;
        std::string line;
        int32_t value = 0;
        while (BlockLine(line)) {
            if (Has(line, "FILE")) {
                const std::string file = Lower(Quoted(line));
                if (file.empty() || !m_Context.fileExists || !m_Context.fileExists(file))
                    continue;
                if (m_Counter + 1 >= MODEL_MAX_ANIMATIONS) {
                    if (!m_Bad)
                        Logger().Error("Modellkonfiguration %s: mehr als %d Animationen\n", m_Name.c_str(),
                                       MODEL_MAX_ANIMATIONS);
                    m_Bad = true;
                    valid = false;
                    continue;
                }
                slot = ++m_Counter;
                valid = true;
                m_Model->SetAnimationName(slot, file);
                AnimationResource* loaded = m_Context.findAnimation ? m_Context.findAnimation(file) : nullptr;
                if (loaded)
                    m_Model->AttachAnimation(loaded);
                else
                    m_Model->SetAnimationCount(m_Model->GetAnimationCount() + 1);
            } else if (Has(line, "GUID")) {
                if (valid && ScanInt(line, value))
                    m_Model->SetAnimationId(slot, value);
            } else if (Has(line, "MAXBOUNDINGBOX")) {
                if (valid) {
                    float box[6];
                    m_Model->GetAnimationBounds(slot, box);
                    if (ScanFloats(line, box, 6) > 0)
                        m_Model->SetAnimationBounds(slot, box);
                }
            } else if (Has(line, "TIMELABEL")) {
                SkipBlock();
            } else if (Has(line, "SUBOBJECT")) {
                SubObjectBlock(slot, valid);
            }
        }
    }

    // Time labels come from the animation file; the text only repeats them.
    void SkipBlock()
    {
        std::string line;
        while (BlockLine(line)) {
        }
    }

    LineSource m_Lines;
    const std::string& m_Name;
    const ModelConfigContext& m_Context;
    CModel* m_Model;
    int32_t m_Counter = -1;

public:
    bool m_Bad = false;
};

// ---- Binary form ----------------------------------------------------------------------

class ByteSource {
public:
    ByteSource(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Has(size_t n) const { return n <= m_Size - m_Pos; }
    int32_t Int(size_t offset) const
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(m_Data[m_Pos + offset + size_t(i)]) << (8 * i);
        return int32_t(v);
    }
    float Float(size_t offset) const
    {
        const uint32_t bits = uint32_t(Int(offset));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    std::string Name(size_t offset) const
    {
        const char* p = reinterpret_cast<const char*>(m_Data + m_Pos + offset);
        return std::string(p, strnlen(p, MODELCFG_NAME_SIZE));
    }
    void Skip(size_t n) { m_Pos += n; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
};

bool Short(const std::string& name, const char* what)
{
    Logger().Error("Modellkonfiguration %s ist zu kurz (%s)\n", name.c_str(), what);
    return false;
}

bool ReadSubObjectRecords(ByteSource& in, int32_t count, int32_t list, const std::string& name,
                          const ModelConfigContext& context, CModel* model)
{
    for (int32_t i = 0; i < count; ++i) {
        if (!in.Has(MODELCFG_SUBOBJECT_SIZE))
            return Short(name, "Unterobjekt");
        const std::string file = in.Name(0);
        const int32_t index = in.Int(256), start = in.Int(260), loop = in.Int(264);
        in.Skip(MODELCFG_SUBOBJECT_SIZE);
        CModel* attached = context.findOrLoadModel ? context.findOrLoadModel(file) : nullptr;
        if (attached && list >= 0)
            model->AddAttachment(list, attached, index, start, 0, loop);
    }
    return true;
}

// ---- Files ----------------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& data)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    return file.ReadAll(data);
}

ModelConfigContext ManagerContext(CModelManager* manager)
{
    ModelConfigContext context;
    context.fileExists = [](const std::string& name) { return FileExists(name); };
    context.findOrLoadModel = [manager](const std::string& name) { return manager->FindOrLoadModel(name, 0, 1); };
    context.findAnimation = [manager](const std::string& name) { return manager->FindAnimation(name); };
    return context;
}

}  // namespace

bool ParseTextModelConfig(const std::string& text, const std::string& name, const ModelConfigContext& context,
                          CModel* model)
{
    if (!model)
        return false;
    return TextReader(text, name, context, model).Run();
}

bool ParseBinaryModelConfig(const uint8_t* data, size_t size, const std::string& name,
                            const ModelConfigContext& context, CModel* model)
{
    if (!model || (!data && size))
        return false;
    ByteSource in(data, size);
    if (!in.Has(MODELCFG_HEADER_SIZE))
        return Short(name, "Kopf");
    const int32_t attachments = in.Int(256), animations = in.Int(260), upgrades = in.Int(264),
                  variants = in.Int(268);
    if (attachments < 0 || animations < 0 || upgrades < 0 || variants < 0) {
        Logger().Error("Modellkonfiguration %s: negative Anzahl im Kopf\n", name.c_str());
        return false;
    }
    model->m_bLodEnabled = in.Int(272);
    model->m_bCastShadow = in.Int(276);
    in.Skip(MODELCFG_HEADER_SIZE);

    for (int32_t i = 0; i < upgrades; ++i) {
        if (!in.Has(4))
            return Short(name, "Upgrade");
        model->m_UpgradeIds.insert(in.Int(0));
        in.Skip(4);
    }
    for (int32_t i = 0; i < variants; ++i) {
        if (!in.Has(MODELCFG_VARIANT_SIZE))
            return Short(name, "Texturvariante");
        model->AddTextureVariant(in.Int(0), in.Name(4));
        in.Skip(MODELCFG_VARIANT_SIZE);
    }
    if (!ReadSubObjectRecords(in, attachments, MODEL_ALWAYS_ATTACHED, name, context, model))
        return false;
    for (int32_t i = 0; i < animations; ++i) {
        if (!in.Has(MODELCFG_ANIMATION_SIZE))
            return Short(name, "Animation");
        const std::string file = in.Name(0);
        const int32_t labels = in.Int(256), subObjects = in.Int(260), id = in.Int(264);
        float box[6];
        for (int k = 0; k < 6; ++k)
            box[k] = in.Float(268 + 4 * size_t(k));
        in.Skip(MODELCFG_ANIMATION_SIZE);
        if (labels < 0 || subObjects < 0) {
            Logger().Error("Modellkonfiguration %s: negative Anzahl in Animation %d\n", name.c_str(), i);
            return false;
        }
        if (i >= MODEL_MAX_ANIMATIONS) {
            Logger().Error("Modellkonfiguration %s: mehr als %d Animationen\n", name.c_str(), MODEL_MAX_ANIMATIONS);
            return false;
        }
        {
            model->SetAnimationName(i, file);
            model->SetAnimationBounds(i, box);
            AnimationResource* loaded = context.findAnimation ? context.findAnimation(file) : nullptr;
            if (loaded) {
                model->AttachAnimation(loaded);
                model->SetAnimationId(i, id);
            } else {
                model->SetAnimationCount(model->GetAnimationCount() + 1);
            }
        }
        const size_t labelBytes = size_t(labels) * MODELCFG_TIMELABEL_SIZE;
        if (!in.Has(labelBytes))
            return Short(name, "Zeitmarke");
        in.Skip(labelBytes);
        if (!ReadSubObjectRecords(in, subObjects, i, name, context, model))
            return false;
    }
    return true;
}

bool ModelConfigFileNames(const std::string& modelPath, std::string& datName, std::string& cfgName)
{
    const std::string path = Lower(modelPath);
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".qmo") != 0)
        return false;
    const size_t slash = path.find_last_of("/\\");
    const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    std::string title = path.substr(fileStart, path.size() - 4 - fileStart);
    if (title.compare(0, 4, "lod_") == 0)
        title.erase(0, 4);
    const std::string base = path.substr(0, fileStart) + title;
    datName = base + ".dat";
    cfgName = base + ".cfg";
    return true;
}

bool ReadTextModelConfig(const std::string& path, CModelManager* manager, CModel* model, bool* malformed)
{
    if (!manager || !model || !FileExists(path))
        return false;
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data)) {
        Logger().Error("Modellkonfiguration %s konnte nicht gelesen werden\n", path.c_str());
        if (malformed)
            *malformed = true;
        return false;
    }
    const bool ok = ParseTextModelConfig(std::string(data.begin(), data.end()), path, ManagerContext(manager), model);
    if (!ok && malformed)
        *malformed = true;
    return ok;
}

bool ReadBinaryModelConfig(const std::string& path, CModelManager* manager, CModel* model, bool* malformed)
{
    if (!manager || !model || !FileExists(path))
        return false;
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data)) {
        Logger().Error("Modellkonfiguration %s konnte nicht gelesen werden\n", path.c_str());
        if (malformed)
            *malformed = true;
        return false;
    }
    const bool ok = ParseBinaryModelConfig(data.data(), data.size(), path, ManagerContext(manager), model);
    if (!ok && malformed)
        *malformed = true;
    return ok;
}

bool LoadModelConfig(CModelManager* manager, CModel* model, bool* malformed)
{
    if (!manager || !model)
        return false;
    std::string datName, cfgName;
    if (!ModelConfigFileNames(model->GetName(), datName, cfgName))
        return false;
    const int mask = g_nModelConfigMask.load();
    if ((mask & 1) && ReadBinaryModelConfig(datName, manager, model, malformed))
        return true;
    if (malformed && *malformed)
        return false;
    return (mask & 2) && ReadTextModelConfig(cfgName, manager, model, malformed);
}
