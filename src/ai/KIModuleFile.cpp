// CKIModuleObject: reading the module file's chunks.
#include "ai/KIModuleObject.h"

#include "core/BinaryReader.h"
#include "core/Logger.h"

#include <cstring>

namespace {
// Compares only the first given bytes, so HEADER and VARMAP match on six letters whatever fills
// the last two bytes of the tag.
bool KITagIs(const char* tag, const char* name, size_t compared) { return std::memcmp(tag, name, compared) == 0; }

// A length-prefixed text of a fixed field; false when longer than the field allows.
bool ReadKIText(CBinaryReader& in, size_t maxLength, std::string& text)
{
    const uint32_t length = in.UInt32();
    // The length is held against the field and the bytes left before text is sized, so a wild
    // length costs no memory.
    if (!in.Ok() || length > maxLength || length > in.Remaining())
        return false;
    text.assign(length, '\0');
    // All length bytes are consumed even when the text ends earlier: five bytes "ab", zero, "cd"
    // give "ab", and reading goes on behind "cd".
    in.Bytes(text.data(), length);
    // The fields are zero-terminated: a zero inside ends the text.
    text.resize(std::strlen(text.c_str()));
    return in.Ok();
}
} // namespace

// Walks the chunks, each an 8-byte tag and a 4-byte length. A return of false leaves the module as
// it was; a break out of the loop goes on to the takeover below with what was read so far.
bool CKIModuleObject::LoadModuleData(const uint8_t* data, size_t size)
{
    CBinaryReader in(data, size);
    // Read into fresh members and taken over only when the file is accepted.
    CDataObject variables;
    std::vector<uint32_t> code;
    std::vector<KIVarMapEntry> varMap;
    std::vector<int32_t> lines;
    // These start from the current values, so a file without a DEBUGGER chunk keeps the signature
    // and parameter count given to the constructor.
    std::string sourcePath = m_szSourcePath;
    std::string signature = m_sSignature;
    int32_t parameterCount = m_iParameterCount;
    uint32_t header = m_iHeader;
    bool hasCode = false;
    for (;;) {
        // The ninth byte stays zero, so the tag can be logged as a string.
        char tag[9] = {};
        if (in.Remaining() < 12)
            break;
        in.Bytes(tag, 8);
        const uint32_t length = in.UInt32();
        // Its length is not skipped: the next chunk header follows directly.
        if (KITagIs(tag, "KIMODULE", 8))
            continue;
        if (KITagIs(tag, "HEADER", 6)) {
            if (in.Remaining() < 4)
                break;
            header = in.UInt32();
            continue;
        }
        if (KITagIs(tag, "VARIABLE", 8)) {
            // The table finds its own end: a second reader runs over the rest of the file, and its
            // position, not the chunk's length, moves the outer reader on.
            CBinaryReader chunk(data + in.Position(), in.Remaining());
            if (!variables.LoadVariables(chunk)) {
                Logger().Error("CKIModuleObject::LoadModule - VARIABLE-Tabelle unm\xF6glich\n");
                return false;
            }
            in.Skip(chunk.Position());
            continue;
        }
        if (KITagIs(tag, "CONSTDAT", 8)) {
            // Constants go into the same object as the variables, so both are taken over together.
            CBinaryReader chunk(data + in.Position(), in.Remaining());
            if (!variables.LoadConstants(chunk)) {
                Logger().Error("CKIModuleObject::LoadModule - CONSTDAT-Tabelle unm\xF6glich\n");
                return false;
            }
            in.Skip(chunk.Position());
            continue;
        }
        // With length 40 and 22 bytes left, min(10, 5) gives 5 words; the loop then ends and those
        // 5 are kept.
        if (KITagIs(tag, "CODEDATA", 8)) {
            // A chunk that runs past the end gives the words that are there.
            const size_t words = std::min<size_t>(length / 4, in.Remaining() / 4);
            code.resize(words);
            for (size_t i = 0; i < words; ++i)
                code[i] = in.UInt32();
            hasCode = true;
            if (words < length / 4)
                break;
            continue;
        }
        if (KITagIs(tag, "VARMAP", 6)) {
            const uint32_t n = in.UInt32();
            // The smallest entry takes 8 bytes, an empty name's length and the ref, so the count
            // is checked before memory is reserved for it.
            if (!in.Ok() || !in.HasRecords(n, 8)) {
                Logger().Error("CKIModuleObject::LoadModule - VARMAP-Tabelle unm\xF6glich\n");
                return false;
            }
            varMap.clear();
            varMap.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                KIVarMapEntry entry;
                if (!ReadKIText(in, KI_VARMAP_NAME_MAX, entry.name)) {
                    Logger().Error("CKIModuleObject::LoadModule - VARMAP-Name zu lang\n");
                    return false;
                }
                entry.ref = in.UInt32();
                varMap.push_back(std::move(entry));
            }
            // A ref cut short in the last entry ends the reading but keeps the map, while a cut
            // name refuses the whole file.
            if (!in.Ok())
                break;
            continue;
        }
        if (KITagIs(tag, "DEBUGGER", 8)) {
            std::string path;
            std::string text;
            if (!ReadKIText(in, KI_DEBUGGER_TEXT_MAX, path)) {
                Logger().Error("CKIModuleObject::LoadModule - DEBUGGER-Pfad zu lang\n");
                return false;
            }
            const int32_t count = in.Int32();
            if (!ReadKIText(in, KI_DEBUGGER_TEXT_MAX, text)) {
                Logger().Error("CKIModuleObject::LoadModule - DEBUGGER-Signatur zu lang\n");
                return false;
            }
            const uint32_t m = in.UInt32();
            if (!in.Ok() || !in.HasRecords(m, 4)) {
                Logger().Error("CKIModuleObject::LoadModule - Zeilentabelle unm\xF6glich\n");
                return false;
            }
            lines.resize(m);
            for (uint32_t i = 0; i < m; ++i)
                lines[i] = in.Int32();
            sourcePath = path;
            signature = text;
            parameterCount = count;
            // The debugger chunk ends the file.
            break;
        }
        // An unknown chunk is no error for the file: it is logged and passed over by its length.
        Logger().Error("CKIModuleObject::LoadModule - konnte chunk %s nicht bearbeiten\n", tag);
        if (!in.Skip(length))
            break;
    }
    // From here on nothing can refuse the file. Data, variable map and line table are replaced
    // even when their chunks were absent; the code is replaced only when a CODEDATA chunk was
    // seen.
    m_ModuleData.Clear();
    m_ModuleData.CopyFrom(variables);
    if (hasCode)
        m_ByteCode.Assign(std::move(code));
    m_pVarMap = std::move(varMap);
    m_pLineTable = std::move(lines);
    m_szSourcePath = std::move(sourcePath);
    m_sSignature = std::move(signature);
    m_iParameterCount = parameterCount;
    m_iHeader = header;
    m_bLoaded = 1;
    return true;
}
