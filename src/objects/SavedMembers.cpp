/*
 * Tests a loaded savegame element against a table of expected members, by name and by the shape of
 * their text or children. CheckSavedMembers looks each entry up under the archive's current
 * element, hands the node to HasForm and marks the load failed if one is missing or misshapen.
 * HoldsAnySavedMember asks only for presence and leaves the load state alone.
 */
#include "objects/SavedMembers.h"

#include "core/Logger.h"
#include "core/TextArchive.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Takes digits after an optional minus, no plus sign or blanks. At most ten digits keep the sum
// within long long, so the final range test is exact: 2147483648 is refused, -2147483648 passes.
bool IsWholeInt(const char* text, bool allowNegative)
{
    const char* p = text;
    if (*p == '-') {
        if (!allowNegative)
            return false;
        ++p;
    }
    const char* const first = p;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // More digits than 32 bits hold can only be damage.
        if (p - first >= 10)
            return false;
        value = value * 10 + (*p - '0');
    }
    if (p == first || *p != '\0')
        return false;
    return text[0] == '-' ? -value >= std::numeric_limits<int32_t>::min() : value <= std::numeric_limits<int32_t>::max();
}

bool IsFiniteNumber(const char* text)
{
    // strtod converts nothing here and leaves end on the terminator, which the test below would
    // accept as a number.
    if (*text == '\0')
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an older error would refuse a
    // good number.
    errno = 0;
    const double value = std::strtod(text, &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

bool HasForm(const CTextArchiveNode& node, SavedForm form)
{
    const char* text = node.GetTextRaw() ? node.GetTextRaw() : "";
    if (form == SavedForm::Element)
        return node.GetChildCount() > 0 || *text == '\0';
    if (node.GetChildCount() > 0)
        return false;
    switch (form) {
    case SavedForm::Int:
        return IsWholeInt(text, true);
    case SavedForm::Count:
        return IsWholeInt(text, false);
    case SavedForm::Float:
        return IsFiniteNumber(text);
    case SavedForm::Text:
        return true;
    case SavedForm::Element:
        break;
    }
    return false;
}

} // namespace

bool CheckSavedMembers(CTextArchive& archive, const char* owner, std::span<const SavedMember> members)
{
    if (!archive.IsLoading())
        return true;
    const CTextArchiveNode* element = archive.GetCurrent();
    bool whole = element != nullptr;
    for (const SavedMember& member : members) {
        const CTextArchiveNode* node =
            element ? element->FindChild(member.name, CTextArchiveNode::HashName(member.name)) : nullptr;
        if (!node) {
            Logger().Warning("%s: gespeichertes Element \"%s\" fehlt.\n", owner, member.name);
            // The loop goes on after a fault so that one load logs every bad member.
            whole = false;
        } else if (!HasForm(*node, member.form)) {
            Logger().Warning("%s: gespeichertes Element \"%s\" hat nicht die erwartete Form.\n", owner, member.name);
            whole = false;
        }
    }
    if (!whole)
        archive.SetLoadFailed();
    return whole;
}

bool HoldsAnySavedMember(CTextArchive& archive, std::span<const SavedMember> members)
{
    const CTextArchiveNode* element = archive.IsLoading() ? archive.GetCurrent() : nullptr;
    if (!element)
        return false;
    for (const SavedMember& member : members)
        if (element->FindChild(member.name, CTextArchiveNode::HashName(member.name)))
            return true;
    return false;
}
