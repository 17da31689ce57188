/*
 * Finds the console command for a pressed key text. Bindings gather in one list, and the choice of
 * group, subgroup and guid filters it in a cascade: each step rebuilds its list from the one
 * before, down to the active list that lookups search. Key texts are kept apart, by key id, so a
 * new text takes effect without a new selection. New bindings reach the active list only through
 * the next SelectBindingGroup, which never skips its own rebuild.
 */
#include "input/KeyMap.h"

#include <cstdio>
#include <cstdlib>

#include "core/Logger.h"
#include "core/EngineFile.h"
#include "core/TextArchive.h"
#include "gui/KeyChord.h"

#include <sstream>

namespace {
// Whole lines of a data file; false when it does not open.
bool ReadKeyFileLines(const std::string& path, std::string& text)
{
    CEngineFile file;
    if (!file.Open(path))
        return false;
    std::string line;
    while (file.ReadLine(line))
        text += line + "\n";
    return true;
}
}  // namespace

bool CKeyMap::LoadKeyFile(const std::string& path)
{
    std::string text;
    if (!ReadKeyFileLines(path, text))
        return false;
    LoadKeyFileText(text);
    return true;
}

void CKeyMap::LoadKeyFileText(const std::string& text)
{
    // Kept across lines, so a number that a line leaves out has the value of the line before.
    // After "KEY 12 3 0 0 fire", the line "KEY 13 stop" sets keyId 13, finds no further blank and
    // takes group 3, subgroup 0 and guid 0 again. A command that holds blanks needs all four
    // numbers in front.
    KeyBinding previous;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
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
        if (m_AllBindings.size() >= MAX_BINDINGS) {
            Logger().Warning("CKeyMap: mehr als %zu Tastenbefehle, der Rest wird verworfen\n", MAX_BINDINGS);
            return;
        }
        m_AllBindings.push_back(previous);
    }
}

bool CKeyMap::LoadDefaultKeys(const std::string& path)
{
    // Emptied before the file is opened, so a false return leaves the map without key texts.
    for (auto& bucket : m_KeyTexts)
        bucket.clear();
    m_KeyOrder.clear();
    std::string text;
    if (!ReadKeyFileLines(path, text))
        return false;
    LoadDefaultKeysText(text);
    return true;
}

void CKeyMap::LoadDefaultKeysText(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        int32_t keyId = atoi(line.c_str());
        const std::string keys = line.substr(eq + 1);
        // A text that names an unknown key, or too many, could never be pressed.
        const CKeyChord chord(keys);
        if (!CKeyChord::IsValidText(keys) || chord.GetCount() > MAX_CHORD_KEYS) {
            Logger().Warning("CKeyMap: Zeile %d: Tasten \"%.60s\" verworfen\n", number, keys.c_str());
            continue;
        }
        std::string old;
        if (GetKeyText(keyId, old))
            Logger().Error("error doppelte keyid: %d\n", keyId);
        SetKeyText(keyId, keys);
        m_KeyOrder.push_back(keyId);
    }
}

void CKeyMap::SelectBindingGroup(int32_t group)
{
    m_GroupList.clear();
    m_CurrentGroup = group;
    if (group != 0)
        for (const KeyBinding& b : m_AllBindings)
            if (b.group == group)
                m_GroupList.push_back(b);
    // Group values are tested as bit sets here: with mask 6, groups 2, 3 and 4 all pass, as 3 & 6
    // is 2.
    for (const KeyBinding& b : m_AllBindings)
        if (b.group == 0 || (uint32_t(b.group) & m_GroupMask) != 0)
            m_GroupList.push_back(b);
    // The -1 gets a subgroup chosen earlier past the early return in SelectSubgroup, whose list
    // must be rebuilt from the new group list. While none has been chosen, former is -1 itself and
    // the lists below stay as they are.
    const int32_t former = m_CurrentSubgroup;
    m_CurrentSubgroup = -1;
    SelectSubgroup(former);
}

void CKeyMap::SelectSubgroup(int32_t subgroup)
{
    if (subgroup == m_CurrentSubgroup)
        return;
    m_CurrentSubgroup = subgroup;
    m_SubgroupList.clear();
    if (subgroup != 0)
        for (const KeyBinding& b : m_GroupList)
            if (b.subgroup == subgroup)
                m_SubgroupList.push_back(b);
    for (const KeyBinding& b : m_GroupList)
        if (b.subgroup == 0)
            m_SubgroupList.push_back(b);
    const int32_t former = m_CurrentGuid;
    m_CurrentGuid = -1;
    SetGuidContext(former);
}

void CKeyMap::SetGuidContext(int32_t guid)
{
    if (guid == m_CurrentGuid)
        return;
    Logger().Info("Setze Guid %d\n", guid);
    Logger().Info("-------------\n");
    m_CurrentGuid = guid;
    m_ActiveList.clear();
    auto append = [this](const KeyBinding& b) {
        m_ActiveList.push_back(b);
        Logger().Info("KEYID: %d GUID:%d\n", b.keyId, b.guid);
    };
    // Both passes keep the order of the subgroup list, so guid ranks before subgroup and subgroup
    // before group: a binding for this guid with subgroup 0 stands ahead of one with guid 0 and
    // the matching subgroup.
    if (guid != 0)
        for (const KeyBinding& b : m_SubgroupList)
            if (b.guid == guid)
                append(b);
    for (const KeyBinding& b : m_SubgroupList)
        if (b.guid == 0)
            append(b);
    Logger().Info("CurGuidListSize: %d\n", int(m_ActiveList.size()));
}

void CKeyMap::SetGroupMask(uint32_t mask)
{
    m_GroupMask = mask;
    SelectBindingGroup(m_CurrentGroup);
}

bool CKeyMap::FindCommand(const std::string& chordText, std::string& command) const
{
    for (const KeyBinding& b : m_ActiveList) {
        std::string text;
        // The result must be tested before the text, because GetKeyText fills in "not defined" for
        // an id without keys. Texts are compared as written, so "CTRL S" and "S CTRL" differ.
        if (GetKeyText(b.keyId, text) && text == chordText) {
            command = b.command;
            return true;
        }
    }
    return false;
}

bool CKeyMap::IsChordFree(const std::string& chordText, bool all) const
{
    for (const KeyBinding& b : m_ActiveList) {
        // Inside a guid context and without all, general bindings are passed over, because one
        // made for the object would stand in front of them: with guid 7 chosen, a guid 0 binding
        // on "S" leaves "S" free.
        if (!(m_CurrentGuid == 0 || all || b.guid != 0))
            continue;
        std::string text;
        if (GetKeyText(b.keyId, text) && text == chordText)
            return false;
    }
    return true;
}

void CKeyMap::SelectKeyContext(int32_t keyId)
{
    // No break: when several bindings share the id, the last one sets the context; an id without a
    // binding leaves it unchanged.
    for (const KeyBinding& b : m_AllBindings)
        if (b.keyId == keyId) {
            SelectBindingGroup(b.group);
            SelectSubgroup(b.subgroup);
            SetGuidContext(b.guid);
        }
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
    // Replacing in place keeps each id in the map once. m_KeyOrder is not touched, so an id set
    // only here is missing from GetKeyIds.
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
    // A missing section is no error. Loading lays the stored texts over the present ones, and ids
    // it does not name keep theirs.
    if (!ar.HasMember("m_KeyMap") || !ar.BeginSection("m_KeyMap", 0))
        return true;
    int32_t count = 0;
    ar.MemberInt("mapsize", count, -1);
    for (int32_t i = 0; i < count; ++i) {
        char name[16];
        int32_t key = 0;
        std::string text;
        snprintf(name, sizeof(name), "k%04d", i);
        // The loop ends at the first missing name even when the stored count is larger; a key
        // whose value is missing is dropped.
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
