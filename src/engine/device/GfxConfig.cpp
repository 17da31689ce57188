/*
 * Finds the settings file for the graphics card and answers key look-ups from it. Detect goes
 * through a chain of files: the vendor id picks a file from vendormap.ini, the device id picks
 * another from that one, and the last one fills m_SettingsMap. LookUp falls back on a "default"
 * entry at both steps. GetInt and GetBool read only that last map, so they find nothing until
 * Detect has got through the chain.
 */
#include "engine/device/GfxConfig.h"

#include "core/EngineFile.h"
#include "core/Logger.h"

#include <cctype>
#include <climits>
#include <cstdio>

namespace {

const char GFXCONFIG_FOLDER[] = "data/gfxconfig/";

// A name from a configuration file stays inside data/gfxconfig/.
bool IsSafeDataName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    size_t start = 0;
    // Runs one step past the end so that the last part, which has no slash behind it, is checked
    // too. In "a/../b" the slash at 4 closes the part from 2, which is ".." and refuses the name;
    // "a..b" passes.
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            if (name.compare(start, i - start, "..") == 0 && i - start == 2)
                return false;
            start = i + 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // On Windows a backslash also separates folders and a colon follows a drive letter.
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ':')
            return false;
    }
    return true;
}

// atoi without its overflow: out-of-range numbers stop at the int limits.
int ToInt(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Capped after each digit, so value cannot overflow however long the text. The cap is one
        // above INT_MAX to let a negative number reach INT_MIN: "-99999999999" gives -2147483648,
        // and without the sign 2147483647.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

std::string HexKey(uint32_t id)
{
    char key[16];
    // Keys in the files must have this very form, eight digits with capital letters, as the maps
    // compare exactly: 0x1A2B is looked up as "00001A2B".
    std::snprintf(key, sizeof key, "%08X", id);
    return key;
}

} // namespace

CGfxConfig& GfxConfig()
{
    static CGfxConfig config;
    return config;
}

bool CGfxConfig::Detect()
{
    std::vector<DisplayDeviceIdentity> devices;
    // A failed query returns before anything is reset, so the results of an earlier Detect stay.
    if (!CDisplay::QueryDeviceIdentities(devices)) {
        Logger().Error("Load ddraw.dll failed\n");
        return false;
    }
    return Detect(devices);
}

bool CGfxConfig::Detect(const std::vector<DisplayDeviceIdentity>& devices)
{
    // Everything is reset first because ReadIniFile adds to a map without clearing it.
    m_DeviceCount = 0;
    m_VendorID = m_DeviceID = 0;
    m_VendorMap.clear();
    m_DeviceMap.clear();
    m_SettingsMap.clear();

    for (const DisplayDeviceIdentity& device : devices) {
        if (m_DeviceCount == MAX_DEVICES)
            break;
        m_Devices[m_DeviceCount].Device = device;
        m_Devices[m_DeviceCount].Host = device;
        ++m_DeviceCount;
    }
    if (m_DeviceCount == 0)
        return false;

    const DisplayDeviceIdentity& host = m_Devices[0].Host;
    // Set before any file is read, so the ids remain known even when Detect returns false further
    // down.
    m_VendorID = host.VendorId;
    m_DeviceID = host.DeviceId;
    // The version is four 16-bit numbers, highest first: 0x0004000E000A0102 is logged as
    // 4.14.10.0258.
    const uint32_t versionHigh = static_cast<uint32_t>(host.DriverVersion >> 32);
    const uint32_t versionLow = static_cast<uint32_t>(host.DriverVersion);
    const DisplayGuid& g = host.DeviceIdentifier;
    Logger().Info("GFXCONFIG: Found %d Devices, Infos only from HostDevice\n", m_DeviceCount);
    Logger().Info("GFXCONFIG: VendorID: %08X\n", host.VendorId);
    Logger().Info("GFXCONFIG: DeviceID: %08X\n", host.DeviceId);
    Logger().Info("GFXCONFIG: SubSysID: %08X\n", host.SubSysId);
    Logger().Info("GFXCONFIG: Revision: %08X\n", host.Revision);
    Logger().Info("GFXCONFIG: Driver: %d.%02d.%02d.%04d\n", static_cast<int>(versionHigh >> 16),
                  static_cast<int>(versionHigh & 0xFFFF), static_cast<int>(versionLow >> 16),
                  static_cast<int>(versionLow & 0xFFFF));
    Logger().Info("GFXCONFIG: %08X-%04X-%04X-%02X%02X%02X%02X%02X%02X%02X%02X\n", g.Data1, g.Data2, g.Data3,
                  g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    Logger().Info("GFXCONFIG: WHQL Level: %08X\n", host.WHQLLevel);

    // The result can be ignored: a missing file leaves the map empty, and the look-up below then
    // finds no default either and returns false.
    ReadIniFile(GFXCONFIG_FOLDER + std::string("vendormap.ini"), m_VendorMap);
    std::string vendorFile;
    if (!LookUp(m_VendorMap, m_VendorID, ELookUp::Vendor, vendorFile))
        return false;
    // A vendor file that cannot be read ends in the device look-up's own fallback.
    ReadNamedFile(vendorFile, m_DeviceMap);
    std::string deviceFile;
    if (!LookUp(m_DeviceMap, m_DeviceID, ELookUp::Device, deviceFile))
        return false;
    return ReadNamedFile(deviceFile, m_SettingsMap);
}

bool CGfxConfig::LookUp(const std::map<std::string, std::string>& map, uint32_t id, ELookUp what,
                        std::string& file) const
{
    const std::string key = HexKey(id);
    auto it = map.find(key);
    if (it == map.end()) {
        if (what == ELookUp::Vendor)
            Logger().Info("GFXCONFIG: konnte Vendor %s nicht finden\n", key.c_str());
        else
            Logger().Info("GFXCONFIG: konnte Device %s nicht finden\n", key.c_str());
        // An unknown id is no failure as long as the file has a "default" line. Without one, file
        // is left untouched.
        it = map.find("default");
        if (it == map.end()) {
            if (what == ELookUp::Vendor)
                Logger().Error("GFXCONGIG: Konnte noch nichtmal die DefaultVendor laden\n");
            else
                Logger().Error("GFXCONGIG: konnte noch nichtmal die DefaultDevice laden\n");
            return false;
        }
    }
    file = it->second;
    return true;
}

bool CGfxConfig::ReadNamedFile(const std::string& name, std::map<std::string, std::string>& map)
{
    // The name comes out of a data file, so it is checked before the folder is put in front of it.
    if (!IsSafeDataName(name)) {
        Logger().Error("GFXCONFIG: ung\xFCltiger Dateiname %s\n", name.c_str());
        return false;
    }
    return ReadIniFile(GFXCONFIG_FOLDER + name, map);
}

bool CGfxConfig::ReadIniFile(const std::string& path, std::map<std::string, std::string>& map)
{
    CEngineFile file;
    if (!file.Open(path)) {
        // The literal is split because the f after \xF6 would be read as part of the escape.
        Logger().Error("GFXCONFIG: konnte %s nicht \xF6"
                       "ffnen\n",
                       path.c_str());
        return false;
    }
    std::string line;
    while (file.ReadLine(line)) {
        const size_t equals = line.find('=');
        // Lines without a key before the first equals sign are skipped. Nothing is trimmed,
        // "a=b=c" gives key "a" and value "b=c", and a repeated key keeps its last value.
        if (equals == std::string::npos || equals == 0)
            continue;
        map[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return true;
}

bool CGfxConfig::GetInt(const std::string& key, int& value) const
{
    auto it = m_SettingsMap.find(key);
    if (it == m_SettingsMap.end())
        return false;
    // value is written only when the key exists, so a caller can put its default there beforehand.
    value = ToInt(it->second);
    return true;
}

bool CGfxConfig::GetBool(const std::string& key, bool& value) const
{
    auto it = m_SettingsMap.find(key);
    if (it == m_SettingsMap.end())
        return false;
    // Only these two spellings count as true; "true" or "yes" gives false, and the method still
    // returns true because the key was found.
    value = it->second == "TRUE" || it->second == "1";
    return true;
}
