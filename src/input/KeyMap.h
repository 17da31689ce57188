#pragma once
// Key ids bound to keys and to console commands; a member of the settings, saved inside
// their element "Keyboard" as "m_KeyMap".
//
// TODO(input): binding groups, subgroups and GUID contexts (SelectBindingGroup,
// SelectSubgroup, SetGuidContext, SetGroupMask, SelectKeyContext), FindCommand, IsChordFree,
// and reading both files through the engine file reader so that archives count.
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

    // Appends the "KEY " lines of a keys file; false when it does not open.
    bool LoadKeyFile(const std::string& path);
    // Replaces the key texts by the "id=keys" lines of a default-keys file.
    bool LoadDefaultKeys(const std::string& path);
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
    std::vector<KeyText> m_KeyTexts[KEYTEXT_BUCKETS];
    std::list<int32_t> m_KeyOrder;
};
