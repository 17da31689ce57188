// CKIControl: the module database "data/KIModules/kvt.db" and single module files, which make the
// module templates.
#include "ai/KIControl.h"

#include "core/BinaryReader.h"
#include "core/EngineFile.h"
#include "core/Logger.h"

#include <cstdlib>
#include <cstring>

namespace {
// Fixed fields of a database record: texts of at most 99 bytes, at most 100 parameter codes.
constexpr uint32_t kKIDatabaseTextMax = 99;
constexpr uint32_t kKIDatabaseParametersMax = 100;
constexpr uint32_t kKIDatabaseVersion = 1;

bool ReadKIDatabaseText(CBinaryReader& in, std::string& text)
{
    const uint32_t length = in.UInt32();
    if (!in.Ok() || length > kKIDatabaseTextMax || length > in.Remaining())
        return false;
    text.assign(length, '\0');
    return in.Bytes(text.data(), length);
}

// The part of a path up to and including its last "\", else its last "/".
std::string KIFolderOf(const std::string& path)
{
    size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The last separator of a path; "/" is taken as well as "\".
size_t KILastSeparator(const std::string& path)
{
    const size_t back = path.rfind('\\');
    const size_t slash = path.rfind('/');
    if (back == std::string::npos)
        return slash;
    if (slash == std::string::npos)
        return back;
    return std::max(back, slash);
}
} // namespace

bool CKIControl::LoadModuleDatabase(const std::string& path, int32_t)
{
    CEngineFile file;
    std::vector<uint8_t> data;
    if (!file.Open(path) || !file.ReadAll(data)) {
        Logger().Error("error konnte %s nicht \xF6" "ffnen\n", path.c_str());
        return true;
    }
    return LoadModuleDatabaseData(data.data(), data.size(), KIFolderOf(path));
}

bool CKIControl::LoadModuleDatabaseData(const uint8_t* data, size_t size, const std::string& folder)
{
    CBinaryReader in(data, size);
    char magic[4] = {};
    in.Bytes(magic, 4);
    if (!in.Ok() || std::memcmp(magic, "MODB", 4) != 0)
        return false;
    if (in.UInt32() != kKIDatabaseVersion || !in.Ok())
        return true;
    std::string header;
    if (!ReadKIDatabaseText(in, header))
        return true;
    const uint32_t count = in.UInt32();
    for (uint32_t r = 0; r < count && in.Ok(); ++r) {
        std::string name;
        std::string text;
        if (!ReadKIDatabaseText(in, name) || !ReadKIDatabaseText(in, text)) {
            if (in.Ok())
                Logger().Error("KI-Moduldatenbank: Text in Eintrag %u zu lang\n", r);
            break;
        }
        const uint32_t n = in.UInt32();
        if (!in.Ok())
            break;
        if (n > kKIDatabaseParametersMax) {
            Logger().Error("KI-Moduldatenbank: zu viele Parameter in Eintrag %u\n", r);
            break;
        }
        std::string signature = name + "( ";
        for (uint32_t i = 0; i < n; ++i)
            signature += std::to_string(in.Int32()) + " ";
        signature += ") " + std::to_string(in.Int32());
        const int32_t id = in.Int32();
        if (!in.Ok())
            break;
        auto moduleTemplate = std::make_unique<CKIModuleObject>(nullptr, name, signature, text, folder, id,
                                                                static_cast<int32_t>(n));
        // A module file that cannot be read leaves the template without code; the engine tries
        // again when the module is started.
        moduleTemplate->Reload();
        InsertTemplate(std::move(moduleTemplate));
    }
    return true;
}

CKIModuleObject* CKIControl::LoadModuleFile(const std::string& path)
{
    CKIModuleObject probe(nullptr, "", "", "", "", 0, 0);
    if (!probe.LoadModule(path))
        return nullptr;
    const size_t separator = KILastSeparator(path);
    if (separator == std::string::npos)
        return nullptr;
    const std::string folder = path.substr(0, separator);
    std::string file = path.substr(separator + 1);
    if (file.size() >= 4 && file.compare(file.size() - 4, 4, ".mod") == 0)
        file.resize(file.size() - 4);
    const int32_t id = std::atoi(file.c_str());
    const std::string& source = probe.GetSourcePath();
    const size_t sourceSeparator = KILastSeparator(source);
    if (sourceSeparator == std::string::npos)
        return nullptr;
    std::string sourceName = source.substr(sourceSeparator + 1);
    if (sourceName.size() >= 4 && sourceName.compare(sourceName.size() - 4, 4, ".aml") == 0)
        sourceName.resize(sourceName.size() - 4);
    auto moduleTemplate = std::make_unique<CKIModuleObject>(nullptr, sourceName, probe.GetSignature(), source,
                                                            folder + "/", id, probe.GetParameterCount());
    moduleTemplate->Reload();
    return InsertTemplate(std::move(moduleTemplate));
}

CKIModuleObject* CKIControl::InsertTemplate(std::unique_ptr<CKIModuleObject> moduleTemplate)
{
    const int32_t id = moduleTemplate->GetModuleID();
    // A replaced template leaves the map first, so the new one takes the front of its bucket.
    m_mapTemplates.erase(id);
    CKIModuleObject* made = moduleTemplate.get();
    m_mapTemplates[id] = std::move(moduleTemplate);
    return made;
}
