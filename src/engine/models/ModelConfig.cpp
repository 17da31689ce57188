/*
 * Fills a CModel with what its configuration adds, from either of two forms: keyword lines in
 * nested blocks, or fixed-size binary records. LoadModelConfig derives both file names from the
 * model's name and tries the binary form first, then the text form, as far as the mask allows. The
 * parsers reach files, attached models and animations through a ModelConfigContext, so they need
 * no manager; ManagerContext supplies one that forwards to the manager. Both write into the model
 * while they read, so a parse that fails leaves the entries made up to that point.
 */
#include "engine/models/ModelConfig.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/BinaryReader.h"
#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "engine/models/AnimationResource.h"
#include "engine/models/Model.h"
#include "engine/models/ModelManager.h"

// Bit 1 allows the binary .dat, bit 2 the text .cfg. The initial 2 reads text alone; 3 would try
// the .dat first and fall back to the .cfg.
std::atomic<int> g_nModelConfigMask{2};

namespace {

// ---- Text form ------------------------------------------------------------------------

bool Has(const std::string& line, const char* keyword) { return line.find(keyword) != std::string::npos; }

// Compares characters directly, because isspace is undefined for negative values and a plain char
// above 127, such as an umlaut, may be negative.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// After the first blank-separated word; false when there is no word.
const char* AfterFirstWord(const std::string& line)
{
    // The result points into the line's own buffer, so it is valid only while the line is
    // unchanged. " GUID 17" gives " 17"; a lone word gives the terminator, on which the number
    // scans then fail.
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
    // Without a number the given value stays as it was, so callers can preset defaults. Text after
    // the digits is ignored: "GUID 12 x" gives 12.
    const char* p = AfterFirstWord(line);
    if (!p)
        return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p)
        return false;
    // strtoll already stops at the 64-bit limits; this narrows to 32 bits without wrapping, so
    // 3000000000 becomes 2147483647.
    value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
    return true;
}

// "%s %f %f %f %f %f %f": as many floats as parse, stored over the given values.
int ScanFloats(const std::string& line, float* values, int count)
{
    // Stops at the first text that is no number and returns how many were stored. "MAXBOUNDINGBOX
    // 1 2 3" with count 6 returns 3 and leaves values[3] to values[5] alone.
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
    // A single quote is found by both searches, so first equals last and the line counts as
    // unquoted. With two quoted parts the result spans both, inner quotes included.
    if (first == std::string::npos || last == first)
        return std::string();
    return line.substr(first + 1, last - first - 1);
}

// Recursive reader for the text form: each block method takes lines from the shared m_Lines up to
// and including its own closing line, so an inner "}" cannot end the outer block. Name and context
// are held by reference and must outlive the reader.
class TextReader {
public:
    TextReader(const std::string& text, const std::string& name, const ModelConfigContext& context, CModel* model)
        : m_Lines(text), m_Name(name), m_Context(context), m_Model(model)
    {
    }

    bool Run()
    {
        // Lines outside an OBJECT block are passed over. Too many animations set m_Bad but do not
        // stop the reading, so the remaining settings still reach the model and only the result
        // turns false.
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
        // A line with just the opening brace matches no keyword and falls through. The end of the
        // file closes the block like a "}" does and is no error.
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
        // The defaults apply when a line is missing or has no number: animation index -1, start 0,
        // loop on. With valid false the block is still read to its end, so that its closing line
        // does not end the surrounding animation.
        CModel* attached = nullptr;
        int32_t index = -1, start = 0, loop = 1;
        std::string line;
        bool closed = false;
        while (m_Lines.Next(line)) {
            // Tested here rather than through BlockLine, which returns false for a closing line
            // and for the end of the file alike. A block cut off by the end of the file must add
            // no attachment.
            if (Has(line, "}")) {
                closed = true;
                break;
            }
            if (Has(line, "FILE"))
                attached = m_Context.findOrLoadModel ? m_Context.findOrLoadModel(ToLowerUmlaut(Quoted(line))) : nullptr;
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
        // Until a FILE line has been accepted there is no slot, and GUID, box and attachments are
        // dropped. FILE must therefore come before them in the block.
        int32_t slot = -1;
        bool valid = false;
        std::string line;
        int32_t value = 0;
        while (BlockLine(line)) {
            if (Has(line, "FILE")) {
                const std::string file = ToLowerUmlaut(Quoted(line));
                // A file that does not exist uses up no slot: if the second of three animations is
                // missing, the first and third get slots 0 and 1.
                if (file.empty() || !m_Context.fileExists || !m_Context.fileExists(file))
                    continue;
                // m_Counter holds the last slot given, so 499 means all 500 are taken. Slot 500
                // must not be given out, since that list index holds the always-attached models.
                // m_Bad also keeps the message to one per file.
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
                // AttachAnimation is handed the resource without a slot; the name is already
                // stored in the slot by then. When nothing is loaded yet, the slot is counted here
                // with just its name known.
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
                    // Starts from the stored box because ScanFloats may fill only part of it; a
                    // short line then changes the leading values and keeps the rest.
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

    CDataLines m_Lines;
    const std::string& m_Name;
    const ModelConfigContext& m_Context;
    CModel* m_Model;
    // Last slot given, -1 before the first. It runs on across all OBJECT blocks of the file, so a
    // second block continues the numbering.
    int32_t m_Counter = -1;

public:
    bool m_Bad = false;
};

// ---- Binary form ----------------------------------------------------------------------

bool Short(const std::string& name, const char* what)
{
    // The result is always false, so a caller can log and fail in one return statement.
    Logger().Error("Modellkonfiguration %s ist zu kurz (%s)\n", name.c_str(), what);
    return false;
}

// The caller has already refused a negative count. A count larger than the data ends at the first
// record that does not fit, with the earlier attachments kept.
bool ReadSubObjectRecords(CBinaryReader& in, int32_t count, int32_t list, const std::string& name,
                          const ModelConfigContext& context, CModel* model)
{
    for (int32_t i = 0; i < count; ++i) {
        CBinaryReader record = in.Record(MODELCFG_SUBOBJECT_SIZE);
        if (!in.Ok())
            return Short(name, "Unterobjekt");
        const std::string file = record.Text(MODELCFG_NAME_SIZE);
        // Initialisers in one declaration run left to right, so the fields are read in their
        // stored order; swapping them would swap the values.
        const int32_t index = record.Int32(), start = record.Int32(), loop = record.Int32();
        // A model that cannot be found costs only its own attachment: the whole record has been
        // taken from the input, so the next one still starts in the right place.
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

// The lambdas keep the bare manager pointer, so the manager must outlive the context. Here each
// context lasts for a single parse call.
ModelConfigContext ManagerContext(CModelManager* manager)
{
    ModelConfigContext context;
    context.fileExists = [](const std::string& name) { return FileExists(name); };
    context.findOrLoadModel = [manager](const std::string& name) { return manager->FindOrLoadModel(name, 0, 1); };
    context.findAnimation = [manager](const std::string& name) { return manager->FindAnimation(name); };
    return context;
}

}  // namespace

// Functions left empty in the context are allowed: without fileExists no animation gets a slot,
// without findOrLoadModel nothing is attached. False means a null model or more than 500
// animations.
bool ParseTextModelConfig(const std::string& text, const std::string& name, const ModelConfigContext& context,
                          CModel* model)
{
    if (!model)
        return false;
    return TextReader(text, name, context, model).Run();
}

// The records have no markers and are found by order alone: header, upgrade ids, texture variants,
// always-attached models, then each animation followed by its time labels and its own attachments.
// Every part must be consumed in full, even where its content is not used.
bool ParseBinaryModelConfig(const uint8_t* data, size_t size, const std::string& name,
                            const ModelConfigContext& context, CModel* model)
{
    if (!model || (!data && size))
        return false;
    CBinaryReader in(data, size);
    CBinaryReader header = in.Record(MODELCFG_HEADER_SIZE);
    if (!in.Ok())
        return Short(name, "Kopf");
    header.Skip(MODELCFG_NAME_SIZE);
    const int32_t attachments = header.Int32(), animations = header.Int32(), upgrades = header.Int32(),
                  variants = header.Int32();
    // Checked before the first write to the model, so a bad header changes nothing. Overlarge
    // counts need no check here, because each loop stops when the data runs out.
    if (attachments < 0 || animations < 0 || upgrades < 0 || variants < 0) {
        Logger().Error("Modellkonfiguration %s: negative Anzahl im Kopf\n", name.c_str());
        return false;
    }
    model->m_bLodEnabled = header.Int32();
    model->m_bCastShadow = header.Int32();

    for (int32_t i = 0; i < upgrades; ++i) {
        const int32_t upgrade = in.Int32();
        if (!in.Ok())
            return Short(name, "Upgrade");
        model->m_UpgradeIds.insert(upgrade);
    }
    for (int32_t i = 0; i < variants; ++i) {
        CBinaryReader record = in.Record(MODELCFG_VARIANT_SIZE);
        if (!in.Ok())
            return Short(name, "Texturvariante");
        const int32_t variant = record.Int32();
        model->AddTextureVariant(variant, record.Text(MODELCFG_NAME_SIZE));
    }
    if (!ReadSubObjectRecords(in, attachments, MODEL_ALWAYS_ATTACHED, name, context, model))
        return false;
    for (int32_t i = 0; i < animations; ++i) {
        CBinaryReader record = in.Record(MODELCFG_ANIMATION_SIZE);
        if (!in.Ok())
            return Short(name, "Animation");
        const std::string file = record.Text(MODELCFG_NAME_SIZE);
        const int32_t labels = record.Int32(), subObjects = record.Int32(), id = record.Int32();
        float box[6];
        for (float& v : box)
            v = record.Float();
        // A negative label count must not reach the size_t conversion below, where -1 would become
        // the largest size.
        if (labels < 0 || subObjects < 0) {
            Logger().Error("Modellkonfiguration %s: negative Anzahl in Animation %d\n", name.c_str(), i);
            return false;
        }
        // The record number is the slot, whether or not the file exists, unlike the text form.
        // Record 500 is refused because list 500 belongs to the always-attached models.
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
        // Makes sure the labels are really there before stepping over them; the attachment records
        // of this animation start right behind.
        if (!in.HasRecords(labels, MODELCFG_TIMELABEL_SIZE))
            return Short(name, "Zeitmarke");
        in.Skip(size_t(labels) * MODELCFG_TIMELABEL_SIZE);
        if (!ReadSubObjectRecords(in, subObjects, i, name, context, model))
            return false;
    }
    return true;
}

bool ModelConfigFileNames(const std::string& modelPath, std::string& datName, std::string& cfgName)
{
    const std::string path = ToLowerUmlaut(modelPath);
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".qmo") != 0)
        return false;
    const size_t slash = path.find_last_of("/\\");
    const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    // The length cannot underflow: the last four characters are ".qmo" and contain no slash, so
    // fileStart is at most size - 4.
    std::string title = path.substr(fileStart, path.size() - 4 - fileStart);
    // A model with this prefix shares the configuration of the one without it:
    // "models/lod_tree.qmo" gives "models/tree.dat" and "models/tree.cfg". For titles under four
    // characters compare just reports a difference.
    if (title.compare(0, 4, "lod_") == 0)
        title.erase(0, 4);
    const std::string base = path.substr(0, fileStart) + title;
    datName = base + ".dat";
    cfgName = base + ".cfg";
    return true;
}

// A missing file returns false and leaves malformed alone; an unreadable or refused one also sets
// it. The flag is never cleared here, so the caller has to start it at false.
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
    // The temporary context lives until the end of this statement, which covers the reader's
    // reference to it. An empty file sets nothing and counts as success.
    const bool ok = ParseTextModelConfig(std::string(data.begin(), data.end()), path, ManagerContext(manager), model);
    if (!ok && malformed)
        *malformed = true;
    return ok;
}

// Reports through malformed in the same way as the text reader, which lets LoadModelConfig tell an
// absent .dat from a broken one.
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
    // Loaded once, so both tests below see the same mask even if another thread changes it
    // meanwhile.
    const int mask = g_nModelConfigMask.load();
    if ((mask & 1) && ReadBinaryModelConfig(datName, manager, model, malformed))
        return true;
    // An absent .dat goes on to the .cfg, but a broken one ends the load: its entries up to the
    // error are already in the model, and the text would add to them. A flag that is already true
    // on entry stops here too.
    if (malformed && *malformed)
        return false;
    return (mask & 2) && ReadTextModelConfig(cfgName, manager, model, malformed);
}
