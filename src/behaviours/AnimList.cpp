/*
 * Holds a list of numbers read from text, looks them up with the index checked or wrapped, and
 * saves them as a count followed by the values.
 */
#include "behaviours/AnimList.h"

#include "core/Logger.h"
#include "core/TextArchive.h"

#include <cctype>
#include <cstdlib>

namespace {
// More numbers than any animation choice holds; a larger saved count is damaged data.
constexpr int32_t kMaxSavedCount = 4096;
} // namespace

void CAnimList::Parse(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    // Returning before m_Anims is touched is what keeps the old list for a blank text.
    if (begin == end)
        return;
    std::vector<int32_t> numbers;
    const std::string trimmed = text.substr(begin, end - begin);
    const char* p = trimmed.c_str();
    // "12 7 x 9" gives 12 and 7. A text that starts with no number gives an empty list, which
    // still replaces the old one.
    while (*p) {
        char* next = nullptr;
        const long value = std::strtol(p, &next, 10);
        if (next == p)
            break; // "%d" stops at the first token that is no number
        numbers.push_back(static_cast<int32_t>(value));
        p = next;
    }
    m_Anims = std::move(numbers);
}

int32_t CAnimList::Get(int32_t i) const
{
    return i < 0 || i >= GetCount() ? 0 : m_Anims[static_cast<size_t>(i)];
}

int32_t CAnimList::GetWrapped(int32_t n) const
{
    // The empty test also guards the modulo below against a zero count. With three numbers, n = 7
    // picks index 1.
    if (m_Anims.empty() || n < 0)
        return 0;
    return m_Anims[static_cast<size_t>(n % GetCount())];
}

bool CAnimList::Serialize(CTextArchive& archive)
{
    int32_t count = GetCount();
    archive.MemberInt("m_AnimsCount", count, 0);
    if (archive.IsLoading()) {
        // Checked before the count sizes the vector, so damaged data cannot ask for a huge
        // allocation.
        if (count < 0 || count > kMaxSavedCount) {
            Logger().Warning("CAnimList: ung\xfc" "ltige Anzahl %d.\n", count);
            m_Anims.clear();
            return false;
        }
        // The vector needs its full size now, because the array call below is given only a pointer
        // and a count.
        m_Anims.assign(static_cast<size_t>(count), 0);
    }
    archive.MemberIntArray("m_Anims", m_Anims.data(), count, 0);
    return true;
}
