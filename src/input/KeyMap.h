#pragma once
// Key ids bound to keys and to console commands; a member of the settings, saved inside
// their element "Keyboard" as "m_KeyMap".
//
// The context narrows the bindings in three steps (binding group, subgroup = nation + 1,
// selected object type); the more specific bindings of each step stand in front. Both files
// are installation data read through the engine file reader: a level's files never bind keys.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "core/Serializable.h"

class CTextArchive;

struct KeyBinding {
    int32_t keyId = 0;
    int32_t group = 0;
    int32_t subgroup = 0;
    int32_t guid = 0;
    std::string command;
};

class CKeyMap : public CSerializable {
public:
    static constexpr int KEYTEXT_BUCKETS = 17;

    CKeyMap() = default;
    ~CKeyMap() override = default;

    // A keys file with more bindings than this is cut off there; a chord of more keys is refused.
    static constexpr size_t MAX_BINDINGS = 4096;
    static constexpr int MAX_CHORD_KEYS = 4;

    // Appends the "KEY " lines of a keys file; false when it does not open.
    bool LoadKeyFile(const std::string& path);
    void LoadKeyFileText(const std::string& text);
    // Replaces the key texts by the "id=keys" lines of a default-keys file; texts naming
    // unknown keys or too many are refused with a log line.
    bool LoadDefaultKeys(const std::string& path);
    void LoadDefaultKeysText(const std::string& text);
    void SelectBindingGroup(int32_t group);
    void SelectSubgroup(int32_t subgroup);
    void SetGuidContext(int32_t guid);
    void SetGroupMask(uint32_t mask);
    int32_t GetBindingGroup() const { return m_CurrentGroup; }
    int32_t GetGuidContext() const { return m_CurrentGuid; }
    // The command of the first active binding whose key text equals the chord's text.
    bool FindCommand(const std::string& chordText, std::string& command) const;
    bool IsChordFree(const std::string& chordText, bool all) const;
    void SelectKeyContext(int32_t keyId);
    const std::list<KeyBinding>& GetActiveBindings() const { return m_ActiveList; }
    bool GetKeyText(int32_t keyId, std::string& text) const;
    void SetKeyText(int32_t keyId, const std::string& text);
    void GetKeyIds(std::list<int32_t>& out) const { out.insert(out.end(), m_KeyOrder.begin(), m_KeyOrder.end()); }
    const std::list<KeyBinding>& GetBindings() const { return m_AllBindings; }
    size_t GetKeyTextCount() const;

    bool Serialize(CTextArchive& archive) override;

private:
    struct KeyText {
        int32_t keyId;
        std::string text;
    };
    static int Bucket(int32_t keyId) { return (int)(((uint32_t)keyId >> 4) % KEYTEXT_BUCKETS); }
    // Map order: bucket by bucket, newest entry first within a bucket.
    template <class F> void ForEachKeyText(F f) const
    {
        for (const auto& bucket : m_KeyTexts)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
                f(*it);
    }

    std::list<KeyBinding> m_AllBindings;
    std::list<KeyBinding> m_GroupList;
    std::list<KeyBinding> m_SubgroupList;
    std::list<KeyBinding> m_ActiveList;
    uint32_t m_GroupMask = 0;
    int32_t m_CurrentGroup = -1;
    int32_t m_CurrentSubgroup = -1;
    int32_t m_CurrentGuid = -1;
    std::vector<KeyText> m_KeyTexts[KEYTEXT_BUCKETS];
    std::list<int32_t> m_KeyOrder;
};
