#pragma once
// Per-card default settings. Detect identifies the graphics card before the settings exist
// and keeps the key=value pairs of the file data/gfxconfig/ names for it: vendormap.ini maps
// the PCI vendor id to a vendor file, the vendor file maps the device id to a device file,
// and the device file holds the "DEFAULT..." values that the settings' defaults read.
#include "platform/Display.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One display device: its own identity and that of the device it hangs off. Our platform
// knows no secondary devices, so both are the same.
struct GfxDeviceEntry {
    DisplayDeviceIdentity Device;
    DisplayDeviceIdentity Host;
};

class CGfxConfig {
public:
    static constexpr int MAX_DEVICES = 32;

    CGfxConfig() = default;
    virtual ~CGfxConfig() = default;
    CGfxConfig(const CGfxConfig&) = delete;
    CGfxConfig& operator=(const CGfxConfig&) = delete;

    // Identifies the card and reads its files. Never fatal: on failure the settings map stays
    // empty (or partly filled) and the settings keep their built-in defaults.
    bool Detect();
    // The same with identities already gathered (the first is the rendering device).
    bool Detect(const std::vector<DisplayDeviceIdentity>& devices);

    // key=value lines into map; the key ends at the first "=", nothing is trimmed.
    bool ReadIniFile(const std::string& path, std::map<std::string, std::string>& map);

    // atoi of the value; false (value untouched) when the key is missing.
    bool GetInt(const std::string& key, int& value) const;
    // True for exactly "TRUE" or "1"; false (value untouched) when the key is missing.
    bool GetBool(const std::string& key, bool& value) const;

    int GetDeviceCount() const { return m_DeviceCount; }
    const GfxDeviceEntry& GetDevice(int index) const { return m_Devices[index]; }
    uint32_t GetVendorID() const { return m_VendorID; }
    uint32_t GetDeviceID() const { return m_DeviceID; }
    const std::map<std::string, std::string>& GetSettingsMap() const { return m_SettingsMap; }

private:
    enum class ELookUp { Vendor, Device };
    bool LookUp(const std::map<std::string, std::string>& map, uint32_t id, ELookUp what, std::string& file) const;
    bool ReadNamedFile(const std::string& name, std::map<std::string, std::string>& map);

    GfxDeviceEntry m_Devices[MAX_DEVICES];
    int m_DeviceCount = 0;
    uint32_t m_VendorID = 0;
    uint32_t m_DeviceID = 0;
    std::map<std::string, std::string> m_VendorMap;
    std::map<std::string, std::string> m_DeviceMap;
    std::map<std::string, std::string> m_SettingsMap;
};

// The program's one graphics configuration.
CGfxConfig& GfxConfig();
