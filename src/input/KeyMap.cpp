#include "input/KeyMap.h"

#include <cstdio>
#include <cstdlib>

#include "core/Logger.h"
#include "core/EngineFile.h"
#include "core/TextArchive.h"

bool CKeyMap::LoadKeyFile(const std::string& path)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    KeyBinding previous;
    std::string line;
    while (file.ReadLine(line)) {
        if (line.compare(0, 4, "KEY ") != 0)
            continue;
        std::string rest = line.substr(4);
        int32_t* numbers[4] = {&previous.keyId, &previous.group, &previous.subgroup, &previous.guid};
        for (int32_t* number : numbers) {
            size_t blank = rest.find(' ');
            if (blank != std::string::npos && blank > 0) {
                *number = atoi(rest.c_str());
                rest.erase(0, blank + 1);
            }
        }
        previous.command = rest;
        m_AllBindings.push_back(previous);
    }
    return true;
}

bool CKeyMap::LoadDefaultKeys(const std::string& path)
{
    for (auto& bucket : m_KeyTexts)
        bucket.clear();
    m_KeyOrder.clear();
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::string line;
    while (file.ReadLine(line)) {
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        int32_t keyId = atoi(line.c_str());
        std::string text;
        if (GetKeyText(keyId, text))
            Logger().Error("error doppelte keyid: %d\n", keyId);
        SetKeyText(keyId, line.substr(eq + 1));
        m_KeyOrder.push_back(keyId);
    }
    return true;
}

bool CKeyMap::GetKeyText(int32_t keyId, std::string& text) const
{
    for (const KeyText& entry : m_KeyTexts[Bucket(keyId)]) {
        if (entry.keyId == keyId) {
            text = entry.text;
            return true;
        }
    }
    text = "not defined";
    return false;
}

void CKeyMap::SetKeyText(int32_t keyId, const std::string& text)
{
    for (KeyText& entry : m_KeyTexts[Bucket(keyId)]) {
        if (entry.keyId == keyId) {
            entry.text = text;
            return;
        }
    }
    m_KeyTexts[Bucket(keyId)].push_back({keyId, text});
}

size_t CKeyMap::GetKeyTextCount() const
{
    size_t n = 0;
    for (const auto& bucket : m_KeyTexts)
        n += bucket.size();
    return n;
}

bool CKeyMap::Serialize(CTextArchive& ar)
{
    if (!ar.IsLoading()) {
        ar.WriteOpenTag("m_KeyMap");
        int32_t count = (int32_t)GetKeyTextCount();
        ar.MemberInt("mapsize", count, 0);
        int i = 0;
        ForEachKeyText([&](const KeyText& entry) {
            char name[16];
            int32_t key = entry.keyId;
            std::string text = entry.text;
            snprintf(name, sizeof(name), "k%04d", i);
            ar.MemberInt(name, key, 0);
            snprintf(name, sizeof(name), "v%04d", i);
            ar.SerializeString(name, text, 0);
            ++i;
        });
        ar.WriteCloseTag("m_KeyMap");
        return true;
    }
    if (!ar.HasMember("m_KeyMap") || !ar.BeginSection("m_KeyMap", 0))
        return true;
    int32_t count = 0;
    ar.MemberInt("mapsize", count, -1);
    for (int32_t i = 0; i < count; ++i) {
        char name[16];
        int32_t key = 0;
        std::string text;
        snprintf(name, sizeof(name), "k%04d", i);
        if (!ar.HasMember(name))
            break;
        ar.MemberInt(name, key, 0);
        snprintf(name, sizeof(name), "v%04d", i);
        if (!ar.HasMember(name))
            break;
        ar.SerializeString(name, text, 0);
        SetKeyText(key, text);
    }
    ar.EndSection("m_KeyMap");
    return true;
}
