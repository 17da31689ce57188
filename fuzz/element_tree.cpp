// Parses arbitrary bytes as a named-member archive and reads them back through the member and
// container operations, as a savegame or settings load would.
#include "core/Logger.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Pair {
    int32_t x = 0;
    int32_t y = 0;
};

class Probe : public CSerializable {
public:
    ~Probe() override
    {
        delete[] m_Msg;
        for (int32_t* block : m_Queue)
            delete[] block;
    }
    bool Serialize(CTextArchive& ar) override
    {
        ar.MemberInt("a", m_Int, 0);
        ar.MemberFloat("f", m_Float, -1);
        ar.MemberBool("b", m_Bool, 0);
        ar.SerializeString("s", m_Text, 0);
        ar.MemberWCharArray("w", m_Name, 8, 0);
        ar.MemberIntArray("i", m_Ints, 3, -1);
        ar.MemberList("l", m_List, 0);
        ar.MemberList("q", m_Queue, 0);
        ar.MemberList("p", m_Pairs, -1);
        ar.MemberOwnedList("o", m_Owned, 0);
        ar.SerializeArray("v", m_Array, 0);
        ar.SerializeIntMap("m", m_Map, 0);
        ar.MemberMap("om", m_OwnedMap, 0);
        if (!m_Msg)
            ar.MemberMessage("g", m_Msg, 0);
        if (ar.BeginSection("mm", -1)) {
            ar.MapOfMaps(m_Maps, 0);
            ar.EndSection("mm");
        }
        if (ar.BeginSection("t", 0)) {
            ar.MapStringInt(m_Tags, 0);
            ar.EndSection("t");
        }
        if (m_Depth < 8 && ar.BeginSection("c", 0)) {
            for (ArchivePosition pos = ar.FirstChildPosition(); pos;) {
                std::string name;
                ar.EnterNextChild(pos, name);
                Probe child;
                child.m_Depth = m_Depth + 1;
                ar.ValueObject(child, 0);
                ar.LeaveElement();
            }
            ar.EndSection("c");
        }
        return true;
    }

    int m_Depth = 0;
    int32_t m_Int = 0;
    float m_Float = 0;
    bool m_Bool = false;
    std::string m_Text;
    char16_t m_Name[8] = {};
    int32_t m_Ints[3] = {};
    std::list<std::string> m_List;
    std::list<int32_t*> m_Queue;
    std::list<Pair> m_Pairs;
    std::unique_ptr<CIntList> m_Owned;
    std::vector<int32_t> m_Array;
    std::map<int32_t, int32_t> m_Map;
    std::map<int32_t, std::unique_ptr<CIntList>> m_OwnedMap;
    int32_t* m_Msg = nullptr;
    std::map<int32_t, std::map<int32_t, int32_t>> m_Maps;
    std::map<std::string, int32_t> m_Tags;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CMemFile file(data, static_cast<uint32_t>(size));
    CTextArchive archive;
    // Damaged input keeps what came before the damage; reading it must be safe.
    archive.Attach(&file, true);
    // Message blocks in lists belong to their owner, who empties the list before a load; so
    // each load goes into a fresh object.
    Probe probe;
    archive.MemberObject("r", probe, 0);
    Probe top;
    top.Serialize(archive);

    // Whatever was read must save again.
    CMemFile out;
    CTextArchive save;
    save.Attach(&out, false);
    save.MemberObject("r", probe, 0);
    save.MemberObject("top", top, 0);
    return 0;
}
