#pragma once
// Filter of an object's queued messages and orders (never of direct sends). Behaviours switch
// it for special states, e.g. an assassin underground lets only its coming-up and dying pass.
#include "core/IntList.h"
#include "core/Serializable.h"

#include <cstdint>

enum EMsgFilterMode : int32_t {
    FILTER_ONLY_LISTED = 0,
    FILTER_REFUSE_LISTED = 1,
    // Any other mode refuses everything.
};

class CMsgFilter : public CSerializable {
public:
    bool Accepts(int32_t id) const;
    void SetFilterMode(int32_t mode) { m_FilterMode = mode; }
    int32_t GetFilterMode() const { return m_FilterMode; }
    void AddFilteredMsg(int32_t id) { m_FilteredMsg.AddTail(id); }
    void ClearFilteredMsgs() { m_FilteredMsg.RemoveAll(); }

    // "m_FilterMode", "m_FilteredMsg".
    bool Serialize(CTextArchive& archive) override;

private:
    CIntList m_FilteredMsg;
    int32_t m_FilterMode = FILTER_REFUSE_LISTED;
};
