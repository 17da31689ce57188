#pragma once
// The files or the sub-folders of one folder that match a wildcard pattern ("*", "?",
// letters compared without case), newest first; entries of equal time keep the order of
// the search, which goes by name. The folder is searched by its path: the process's
// current folder never changes, since the loader threads open files relative to it.
#include <cstdint>
#include <deque>
#include <string>

struct FileListEntry {
    std::u16string name; // plain name without the folder
    int32_t time = 0;    // last write, seconds since 1970 UTC
};

struct FileListNode {
    FileListEntry entry;
    FileListNode* prev = nullptr;
    FileListNode* next = nullptr;
};

// A null position ends an iteration.
using FileListPosition = const FileListNode*;

class CFileList {
public:
    enum EScanFlags : int {
        LIST_FOLDERS = 1, // folders only, "." and ".." included
        LIST_FILES = 2,   // files only (when LIST_FOLDERS is not set)
    };

    CFileList() = default;
    CFileList(const std::string& folder, const std::string& pattern, int flags);
    CFileList(const CFileList&) = delete;
    CFileList& operator=(const CFileList&) = delete;

    // Adds the matches of the folder ("" is the current folder) at their places in the time
    // order. A folder that does not exist adds nothing; the result is always true.
    bool Scan(const std::string& folder, const std::string& pattern, int flags);

    // GetFirst gives the first entry without advancing; GetNext gives the entry at the
    // position and then advances. So callers take every entry from the GetNext calls.
    bool GetFirst(FileListPosition& position, FileListEntry& entry) const;
    bool GetNext(FileListPosition& position, FileListEntry& entry) const;
    // The same with the name converted to 8-bit text.
    bool GetFirstName(FileListPosition& position, std::string& name) const;
    bool GetNextName(FileListPosition& position, std::string& name) const;

    size_t GetCount() const { return m_Nodes.size(); }

    // Windows-style wildcard match of a 16-bit name, without case.
    static bool MatchPattern(const std::u16string& pattern, const std::u16string& name);

private:
    void Insert(FileListEntry entry);

    std::deque<FileListNode> m_Nodes; // stable addresses; order lives in the links
    FileListNode* m_Head = nullptr;
    FileListNode* m_Tail = nullptr;
};
