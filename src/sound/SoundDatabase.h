#pragma once
// CSoundDatabase: which sound an object type makes for an action, and which file and volume
// factor a sound GUID names. Game code never names sound files. The files are outside input:
// numbers are read as "%d" reads them and a list file that does not open is skipped.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CDataLines;

class CSoundDatabase {
public:
    // Opens a named list file; false when it does not open.
    using FileOpener = std::function<bool(const std::string& file, CDataLines& out)>;

    // data/sfx/sounddatabase.dat and the list files it names; false only when it does not open.
    bool Load(const std::string& file);
    // The same over lines already read; list files through the opener.
    void Parse(CDataLines& lines, const FileOpener& opener);

    // -1 when the object, the action or any sound for it is missing. Variant -1 draws one with
    // the random source, any other picks variant modulo the list's length.
    int32_t GetSoundGUID(int32_t objectGuid, int32_t actionId, int32_t variant) const;
    // The stored "factor:file" split at its first ':'; a text without ':' is all file name and
    // keeps the factor 1.
    bool GetSoundFile(int32_t soundGuid, std::string& file, float& factor) const;
    size_t GetSoundFileCount() const { return m_SoundFiles.size(); }
    size_t GetActionNameCount() const { return m_ActionNames.size(); }

    // 0..32767; SoundRand unless a test puts another in.
    void SetRandomSource(std::function<int32_t()> random) { m_Random = std::move(random); }

private:
    // "GUID=text" lines into a map; list files of both kinds share the form.
    static void ReadList(CDataLines& lines, std::map<int32_t, std::string>& out);

    std::map<int32_t, std::string> m_SoundFiles;
    std::map<int32_t, std::map<int32_t, std::vector<int32_t>>> GuidActionIDList;
    std::map<int32_t, std::string> m_ActionNames;
    std::function<int32_t()> m_Random;
};

// The sound system's own chance, x = x * 214013 + 2531011, bits 16..30 (0..32767): the main
// thread and the sound worker both draw from it, and nothing synchronous ever does.
int32_t SoundRand();

// otherevents.ini: "name=GUID" lines into the event map. False when the file does not open.
bool LoadEventNames(const std::string& file, std::map<std::string, int32_t>& events);
void ParseEventNames(CDataLines& lines, std::map<std::string, int32_t>& events);
