/*
 * Scan gathers the names in a folder, keeps those that fit the wildcard and are of the wanted
 * kind, and passes them to Insert, which links each into a list sorted by time. The deque owns the
 * nodes, so the links and the positions held by callers stay valid while later scans add more. The
 * Get methods walk these links and copy entries out.
 */
#include "app/FileList.h"

#include "core/CodePage.h"
#include "core/FsName.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

char16_t FoldCase(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 32);
    // Covers the accented Latin-1 capitals, such as 0xC4 to 0xE4; 0xD7 is the multiplication sign
    // and has no lower case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<char16_t>(c + 32);
    return c;
}

} // namespace

CFileList::CFileList(const std::string& folder, const std::string& pattern, int flags)
{
    Scan(folder, pattern, flags);
}

bool CFileList::MatchPattern(const std::u16string& pattern, const std::u16string& name)
{
    // "*.*" means every name, with or without a dot.
    const std::u16string p = pattern == u"*.*" ? u"*" : pattern;
    size_t pi = 0, ni = 0;
    size_t starP = std::u16string::npos, starN = 0;
    while (ni < name.size()) {
        if (pi < p.size() && p[pi] == u'*') {
            starP = pi++;
            starN = ni;
        } else if (pi < p.size() && (p[pi] == u'?' || FoldCase(p[pi]) == FoldCase(name[ni]))) {
            ++pi;
            ++ni;
        } else if (starP != std::u16string::npos) {
            // On a mismatch the last star swallows one more character and matching resumes behind
            // it. With "*.sav" and "a.b.sav" the first dot fits but "s" fails on "b", so the star
            // grows until it covers "a.b".
            pi = starP + 1;
            ni = ++starN;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

bool CFileList::Scan(const std::string& folder, const std::string& pattern, int flags)
{
    const bool folders = (flags & LIST_FOLDERS) != 0;
    const bool files = !folders && (flags & LIST_FILES) != 0;
    if (!folders && !files)
        return true;
    namespace fs = std::filesystem;
    const fs::path dir = folder.empty() ? fs::path(".") : FsPathFromGame(folder);
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return true;

    // The directory iterator leaves out these two, so they are added by hand and kept ahead of the
    // sorted names.
    std::vector<std::string> names = {".", ".."};
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin() + 2, names.end());

    const std::u16string widePattern = MultiByteToWideNew(pattern);
    for (const std::string& name : names) {
        const std::u16string wideName = Utf16FromFsName(name);
        if (!MatchPattern(widePattern, wideName))
            continue;
        struct stat st;
        const std::string full = (dir / name).string();
        // stat follows links; lstat catches a link whose target is gone, which then counts as a
        // file. A name that fails both is skipped.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode) != folders)
            continue;
        Insert({wideName, static_cast<int32_t>(st.st_mtime)});
    }
    return true;
}

void CFileList::Insert(FileListEntry entry)
{
    FileListNode& node = m_Nodes.emplace_back();
    node.entry = std::move(entry);
    FileListNode* before = m_Head;
    // Passing equal times too puts a newcomer behind them: 20 added to 30, 20, 10 lands after the
    // first 20.
    while (before && before->entry.time >= node.entry.time)
        before = before->next;
    node.next = before;
    node.prev = before ? before->prev : m_Tail;
    (node.prev ? node.prev->next : m_Head) = &node;
    (before ? before->prev : m_Tail) = &node;
}

bool CFileList::GetFirst(FileListPosition& position, FileListEntry& entry) const
{
    position = m_Head;
    if (!position)
        return false;
    entry = position->entry;
    return true;
}

bool CFileList::GetNext(FileListPosition& position, FileListEntry& entry) const
{
    if (!position)
        return false;
    entry = position->entry;
    // The last entry leaves the position null yet still returns true; only the following call
    // returns false.
    position = position->next;
    return true;
}

bool CFileList::GetFirstName(FileListPosition& position, std::string& name) const
{
    FileListEntry entry;
    if (!GetFirst(position, entry))
        return false;
    name = WideToMultiByteNew(entry.name);
    return true;
}

bool CFileList::GetNextName(FileListPosition& position, std::string& name) const
{
    FileListEntry entry;
    if (!GetNext(position, entry))
        return false;
    name = WideToMultiByteNew(entry.name);
    return true;
}
