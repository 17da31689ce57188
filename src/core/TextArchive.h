#pragma once
// The named-member text archive: savegames, the settings file, profiles, multiplayer
// checksums and checksum dumps. Every persistent object has one Serialize that calls the
// member operations below with its members' names; the archive is either saving (each
// operation appends text to the stream) or loading (the whole stream was parsed into an
// element tree by Attach, and each operation looks its element up by name).
//
// Format: "<" name ">" content "</>", no header, no white space, one line. Content is a value
// text or nested elements. Members may come in any order; unknown ones are skipped; the first
// of two equal names wins.
//
// Escaping: ordinary text is written byte for byte. Only bytes that would break the format are
// escaped, with the escape byte 0x1B (which ordinary Latin-1 text does not contain):
//   in texts  "<" -> ESC 'l', ESC -> ESC 'e'
//   in names  "<" -> ESC 'l', ">" -> ESC 'g', "/" -> ESC 's', ESC -> ESC 'e', "" -> ESC '0'
// The reader undoes them while parsing. An unknown escape is kept as it stands.
//
// Flags of every member operation: -1 marks the member optional (missing counts as success).
//
// Damaged input (a truncated file, an unclosed element, a token longer than 65535 bytes, a
// closing tag beyond the top level, "<>") ends the parse there: the elements read so far stay,
// Attach still succeeds and HasLoadFailed reports the damage with a log line. A container size
// beyond the element's children loads the items that are there and is reported the same way.
// Input over the load limits (bytes, elements) is refused: Attach fails with a log line.
#include "core/File.h"
#include "core/IntList.h"
#include "core/Serializable.h"
#include "core/TextArchiveNode.h"
#include "core/TextArchiveReader.h"
#include "core/TextArchiveTree.h"
#include "core/TimedHidList.h"

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

struct ChecksumSum;

// Receives the percentage of a savegame load (the main control shows it on the loading screen).
class CLoadProgressTarget {
public:
    virtual ~CLoadProgressTarget() = default;
    virtual void ShowLoadProgress(int percent) = 0;
};

namespace archive_detail {
template <class T> struct IsStdVector : std::false_type {};
template <class T, class A> struct IsStdVector<std::vector<T, A>> : std::true_type {};
template <class T> struct IsUniquePtr : std::false_type {};
template <class T, class D> struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {};

template <class T>
concept MapLike = requires(T& m, const typename T::key_type& k) {
    typename T::key_type;
    typename T::mapped_type;
    m.begin();
    m.end();
    m[k];
};
template <class T>
concept ListLike = !MapLike<T> && !IsStdVector<T>::value && !std::same_as<T, std::string> &&
                   requires(T& l, const typename T::value_type& v) {
                       typename T::value_type;
                       l.push_back(v);
                       l.clear();
                       l.size();
                       l.begin();
                       l.end();
                   };
template <class T>
concept IntPairLike = requires(T& p) {
    requires std::same_as<std::remove_cvref_t<decltype(p.x)>, int32_t>;
    requires std::same_as<std::remove_cvref_t<decltype(p.y)>, int32_t>;
};
template <class T>
concept Vector3Like = requires(T& v) {
    requires std::same_as<std::remove_cvref_t<decltype(v.x)>, float>;
    requires std::same_as<std::remove_cvref_t<decltype(v.y)>, float>;
    requires std::same_as<std::remove_cvref_t<decltype(v.z)>, float>;
};
} // namespace archive_detail

class CTextArchive {
public:
    // Largest message block read back (parameters); larger "MsgSize" values are refused.
    static constexpr int32_t MESSAGE_PARAMS_MAX = 4096;
    // Load limits. Loads are capped by their size and their nesting, not by a count of
    // elements that a large game reaches (every walking unit writes some 1,700): the byte cap
    // holds a game of some 10,000 walking units (about 25 KB of text each) and bounds what a
    // crafted stream makes the parser allocate (the text once, 48 bytes an element). Each
    // closed element takes at least six bytes ("<a></>"), so no stream within the byte cap
    // reaches the element cap, which only bounds a caller's own limits. Savegames nest a few
    // dozen deep.
    static constexpr uint64_t LOAD_BYTES_MAX = 256ull << 20;
    static constexpr int32_t LOAD_ELEMENTS_MAX = static_cast<int32_t>(LOAD_BYTES_MAX / 6);
    static constexpr int32_t LOAD_DEPTH_MAX = 256;
    static constexpr char ESCAPE = '\x1b';

    CTextArchive();
    ~CTextArchive();
    CTextArchive(const CTextArchive&) = delete;
    CTextArchive& operator=(const CTextArchive&) = delete;

    // Binds the stream (owned by the caller). Loading parses the whole stream at once; it
    // fails, with a log line, without a stream or over the load limits, and keeps what was
    // read from damaged input (see HasLoadFailed). Saving always succeeds; without a stream
    // every write fails quietly.
    bool Attach(CFile* stream, bool loading, bool checksumDump = false);
    // Replaces the load limits before Attach (tests, tools).
    void SetLoadLimits(uint64_t maxBytes, int32_t maxElements);
    bool IsLoading() const { return m_IsLoading; }
    // Serializers write extra members into checksum-error dumps when this is set.
    bool IsChecksumDump() const { return m_IsChecksumDump; }
    // True once any write to the stream failed or a text could not be written; the save is
    // then incomplete and must be reported as failed.
    bool HasWriteFailed() const { return m_WriteFailed; }
    // True once the loaded text proved damaged: it was cut off or malformed (the tree holds
    // what came before), over the limits, or a container size or message size was impossible.
    // A savegame loader treats the whole load as failed; settings keep what was read.
    bool HasLoadFailed() const { return m_LoadFailed; }
    // The elements of the loaded text that no read entered, as paths from the root ("a/b"), in
    // text order: a member saved but never loaded (a round-trip test's question).
    std::vector<std::string> UnreadElements() const;
    // For the records' own range checks: the loaded text is damaged (the caller logs why).
    void SetLoadFailed() { m_LoadFailed = true; }

    // Save mode: gathers the text in blocks of WRITE_BLOCK bytes and hands each to the stream
    // whole, when it is full and whenever the writer is back at the top level (so the stream
    // holds every finished top-level member, as without blocks). For streams that do not weigh
    // how their input is divided: savegames and dumps, not the multiplayer checksum.
    void WriteInBlocks();
    static constexpr size_t WRITE_BLOCK = size_t{1} << 16;

    // Raw writes (save mode). Without blocks each call is one Write of the stream: the
    // multiplayer checksum weights bytes by their position within each write, so the division
    // must not change.
    bool WriteText(const char* text);
    bool WriteOpenTag(const char* name);
    bool WriteCloseTag(const char* name);

    // Value operations: save formats the value into the stream, load reads the current
    // element's text.
    bool ValueInt(int32_t& value, int flags);
    bool ValueIntD(int32_t& value, int flags);
    bool ValueIntD(uint32_t& value, int flags);
    bool ValueByte(uint8_t& value, int flags);
    bool ValueSignedByte(int8_t& value, int flags);
    bool ValueSignedByte(char& value, int flags);
    bool ValueWord(uint16_t& value, int flags);
    bool ValueWord(char16_t& value, int flags);
    bool ValueFloat(float& value, int flags);
    bool ValueBool(bool& value, int flags);
    bool ValueText(std::string& value, int flags);
    bool ValueObject(CSerializable& object, int flags);
    // A heap block {id, n, n parameters} of exactly n + 2 ints, made with new[] (free with
    // delete[]). Load stores a new block in block; callers pass a null pointer.
    bool ValueMessage(int32_t*& block, int flags);
    template <archive_detail::Vector3Like V> bool ValueVector3(V& v, int flags);
    template <archive_detail::IntPairLike P> bool ValueIntXY(P& p, int flags);

    // Result of a member operation whose element is missing on load.
    bool MissingMember(int flags) const { return flags == -1; }

    // Sections: a named element around a group of members.
    bool BeginSection(const char* name, int flags);
    bool EndSection(const char* name);
    bool HasMember(const char* name);

    // Walking children whose names are data (e.g. object ids as "%08X"): enter each child,
    // read it with member operations, leave it before entering the next.
    ArchivePosition FirstChildPosition() const;
    void EnterNextChild(ArchivePosition& position, std::string& name);
    void LeaveElement();

    void BeginProgress(CLoadProgressTarget* target);
    // Inline: every value read steps, and most loads show no progress.
    void StepProgress()
    {
        if (m_ProgressTarget)
            ReportProgress();
    }

    // What the objects being loaded need to resolve references (the game being loaded, the AI
    // module instance that owns the one being read, ...): one slot per type, the type defined
    // by the folder that uses it, so the archive knows no game names. SetContext(&object)
    // before the load, GetContext<Type>() inside a Serialize; an unset slot is null.
    template <class T> void SetContext(T* context) { m_Contexts[ContextKey<T>()] = context; }
    template <class T> T* GetContext() const
    {
        auto it = m_Contexts.find(ContextKey<T>());
        return it == m_Contexts.end() ? nullptr : static_cast<T*>(it->second);
    }

    std::map<std::string, int32_t>& GetTagMap() { return m_TagMap; }
    // Writes the tag map as "m_TagMap" to a file (replaced only when complete).
    bool WriteTagMap(const std::string& path);

    // ---- single members ----
    // One named member of any type the archive knows (see Item below).
    template <class T> bool Member(const char* name, T& value, int flags);

    bool MemberInt(const char* name, int32_t& value, int flags) { return Member(name, value, flags); }
    bool MemberIntD(const char* name, int32_t& value, int flags);
    bool MemberDword(const char* name, uint32_t& value, int flags) { return Member(name, value, flags); }
    bool MemberBool(const char* name, bool& value, int flags) { return Member(name, value, flags); }
    bool MemberFloat(const char* name, float& value, int flags) { return Member(name, value, flags); }
    bool SerializeString(const char* name, std::string& value, int flags) { return Member(name, value, flags); }
    bool MemberWord(const char* name, uint16_t& value, int flags) { return Member(name, value, flags); }
    bool MemberByte(const char* name, uint8_t& value, int flags) { return Member(name, value, flags); }
    bool MemberSignedByte(const char* name, int8_t& value, int flags) { return Member(name, value, flags); }
    bool MemberMessage(const char* name, int32_t*& block, int flags) { return Member(name, block, flags); }
    bool MemberObject(const char* name, CSerializable& object, int flags) { return Member(name, object, flags); }
    bool MemberPoint3D(const char* name, CSerializable& point, int flags) { return Member(name, point, flags); }
    bool MemberAnimList(const char* name, CSerializable& list, int flags) { return Member(name, list, flags); }
    template <archive_detail::Vector3Like V> bool MemberVector3(const char* name, V& v, int flags)
    {
        return Member(name, v, flags);
    }
    template <archive_detail::IntPairLike P> bool MemberIntXY(const char* name, P& p, int flags)
    {
        return Member(name, p, flags);
    }
    bool MemberTimedHid(const char* name, TimedHid& value, int flags) { return Member(name, value, flags); }

    // ---- fixed-size arrays: "fixedsize", then items by position ----
    template <class T> bool MemberFixedArray(const char* name, T* items, int count, int flags);
    template <class T> bool FixedArrayBody(T* items, int count, int flags);

    bool MemberIntArray(const char* name, int32_t* items, int count, int flags)
    {
        return MemberFixedArray(name, items, count, flags);
    }
    bool SerializeFixedArray(int32_t* items, int count, int flags) { return FixedArrayBody(items, count, flags); }
    bool MemberWCharArray(const char* name, char16_t* items, int count, int flags)
    {
        return MemberFixedArray(name, items, count, flags);
    }
    template <class M> bool MemberMapArray(const char* name, M* maps, int count, int flags)
    {
        return MemberFixedArray(name, maps, count, flags);
    }
    bool MemberIntListArray(const char* name, CIntList* lists, int count, int flags)
    {
        return MemberFixedArray(name, lists, count, flags);
    }
    bool MemberFixedIntLists(CIntList* lists, int count, int flags) { return FixedArrayBody(lists, count, flags); }
    bool MemberTimedHidListArray(const char* name, CTimedHidList* lists, int count, int flags)
    {
        return MemberFixedArray(name, lists, count, flags);
    }

    // ---- lists: "listsize", then "i%04d" by name ----
    // Loading empties the list first. The archive frees nothing it did not allocate: a list of
    // message blocks is emptied (and its blocks freed) by its owner before a load.
    template <class L> bool MemberList(const char* name, L& list, int flags);
    template <class L> bool ListBody(L& list, int flags);
    bool MemberIntList(const char* name, CIntList& list, int flags) { return MemberList(name, list, flags); }
    bool IntListBody(CIntList& list, int flags) { return ListBody(list, flags); }
    bool MemberTimedHidList(const char* name, CTimedHidList& list, int flags) { return MemberList(name, list, flags); }
    bool TimedHidListBody(CTimedHidList& list, int flags) { return ListBody(list, flags); }
    template <class L> bool MemberStringList(const char* name, L& list, int flags)
    {
        return MemberList(name, list, flags);
    }
    // Text of a list of the engine's accounting entries.
    template <class L> bool MemberAccountingList(const char* name, L& list, int flags)
    {
        return MemberList(name, list, flags);
    }

    // ---- owned lists: a list the owner may leave none; none is written as an empty element ----
    template <class L> bool MemberOwnedList(const char* name, std::unique_ptr<L>& list, int flags);
    template <class L> bool OwnedListBody(std::unique_ptr<L>& list, int flags);

    // ---- growable arrays: "arraysize", then "i%04d" ----
    template <class T, class A> bool MemberArray(const char* name, std::vector<T, A>& array, int flags);
    template <class T, class A> bool ArrayBody(std::vector<T, A>& array, int flags);
    bool SerializeArray(const char* name, std::vector<int32_t>& array, int flags)
    {
        return MemberArray(name, array, flags);
    }

    // ---- maps with 32-bit keys: "mapsize", then "k%04d" / "v%04d"; load does not empty ----
    template <class M> bool MemberMap(const char* name, M& map, int flags);
    template <class M> bool MapBody(M& map, int flags);
    template <class M> bool SerializeIntMap(const char* name, M& map, int flags) { return MemberMap(name, map, flags); }
    template <class M> bool SerializeMapBody(M& map, int flags) { return MapBody(map, flags); }
    template <class M> bool MemberIntBoolMap(const char* name, M& map, int flags) { return MemberMap(name, map, flags); }
    // Map of int maps; load empties the outer map and skips entries whose key is missing.
    template <class M> bool MapOfMaps(M& map, int flags);
    // Text-keyed map of ints; load empties the map.
    template <class M> bool MapStringInt(M& map, int flags);

    // Item of any container, and the body of Member: the value operation of its type, a
    // container body, or, for records the archive does not know, a free function
    // `bool SerializeRecord(CTextArchive&, T&, int flags)` found next to the record's type.
    template <class T> bool Item(T& value, int flags);

    // Escaping (see the top of this file).
    static std::string EscapeText(std::string_view text);
    static std::string EscapeName(std::string_view name);
    // The open tag of a name already escaped.
    bool WriteTagName(std::string_view plain);
    // Undoes either escaping in place; returns the new length.
    static size_t UnescapeInPlace(char* text);

    // Parses the attached reader's stream below root; false (with a log line) on damaged input.
    bool ParseTree(CTextArchiveNode* root);
    int GetElementCount() const { return m_ElementCount; }
    CTextArchiveNode* GetRoot() const { return m_Root; }
    CTextArchiveNode* GetCurrent() const { return m_Current; }

private:
    // The single-member pattern: open tag, body, close tag on save; find, enter, body, leave on load.
    template <class F> bool WithMember(const char* name, int flags, F&& body);
    // First child of the current element with that name (indexed for elements with many children).
    CTextArchiveNode* FindChild(CTextArchiveNode* node, const char* name);
    void ReportProgress();
    bool WriteRaw(const char* data, size_t size);
    bool FlushBlock();
    // Back at the top level: what is gathered goes to the stream.
    bool EndTopLevelWrite() { return m_WriteDepth > 0 || FlushBlock(); }
    // Decimal, as "%lld" writes it.
    bool WriteInteger(long long value);
    // The next size bytes of the block, taken (counted as written), when they fit; else null.
    char* TakeBlockRoom(size_t size);
    const char* CurrentText() const;
    // A fixed array whose saved size or item count is not the array's: logged, load failed.
    void ReportBadFixedSize(int32_t saved, int32_t count);
    // Reads a container size and checks it against what the element can hold.
    bool ReadCount(const char* sizeName, int32_t& count, int flags, int perItem);
    // The load side of every container body: the size element, then begin() (which empties or
    // creates the container) and item(n) for n = 0 .. size-1; an item that is missing or
    // fails ends the load there, keeping the items before it.
    template <class Begin, class ReadItem>
    bool LoadContainer(const char* sizeName, int sizeFlags, int flags, int perItem, Begin&& begin, ReadItem&& item);
    // Item n of a container, found by its name ("i%04d", "k%04d", "v%04d" for letter i, k, v).
    template <class T> bool NamedItem(char letter, int32_t n, T& value, int flags);
    static void ItemName(char* out, size_t size, char letter, int index);
    template <class T> static void ResetItem(T& item);
    // Items are copied into their container so that the item variable keeps its values for
    // the next item; only owned pointers are moved.
    template <class T> static decltype(auto) Handover(T& item)
    {
        if constexpr (archive_detail::IsUniquePtr<T>::value)
            return std::move(item);
        else
            return static_cast<const T&>(item);
    }

    CFile* m_Stream = nullptr;
    ChecksumSum* m_Checksum = nullptr; // the sum of m_Stream when it only sums
    std::unique_ptr<char[]> m_Block;
    size_t m_BlockFill = 0;
    int32_t m_WriteDepth = 0;
    uint64_t m_BytesWritten = 0;
    bool m_IsLoading = false;
    CTextArchiveNode* m_Root = nullptr;
    CTextArchiveNode* m_Current = nullptr;
    CLoadProgressTarget* m_ProgressTarget = nullptr;
    int32_t m_ProgressCount = 0;
    int32_t m_ProgressTotal = 1;
    int32_t m_ElementCount = 0;
    // One distinct address per context type; works for types only declared here.
    template <class T> static const void* ContextKey()
    {
        static const char key = 0;
        return &key;
    }
    std::map<const void*, void*> m_Contexts;
    std::map<std::string, int32_t> m_TagMap;
    CTextArchiveTree m_Tree;
    CTextArchiveReader m_Reader;
    bool m_IsChecksumDump = false;
    bool m_WriteFailed = false;
    bool m_LoadFailed = false;
    uint64_t m_ByteLimit = LOAD_BYTES_MAX;
    int32_t m_ElementLimit = LOAD_ELEMENTS_MAX;
};

// ------------------------------------------------------------------------------------------
// Template definitions

template <class F> bool CTextArchive::WithMember(const char* name, int flags, F&& body)
{
    if (!m_IsLoading) {
        WriteOpenTag(name);
        body();
        WriteCloseTag(name);
        return true;
    }
    CTextArchiveNode* child = m_Current ? FindChild(m_Current, name) : nullptr;
    if (!child)
        return MissingMember(flags);
    CTextArchiveNode* parent = m_Current;
    m_Current = child;
    child->MarkRead();
    body();
    m_Current = parent;
    return true;
}

template <class T> bool CTextArchive::Member(const char* name, T& value, int flags)
{
    return WithMember(name, flags, [&] { return Item(value, flags); });
}

template <archive_detail::Vector3Like V> bool CTextArchive::ValueVector3(V& v, int flags)
{
    MemberFloat("x", v.x, flags);
    MemberFloat("y", v.y, flags);
    MemberFloat("z", v.z, flags);
    return true;
}

template <archive_detail::IntPairLike P> bool CTextArchive::ValueIntXY(P& p, int flags)
{
    MemberIntD("x", p.x, flags);
    MemberIntD("y", p.y, flags);
    return true;
}

template <class Begin, class ReadItem>
bool CTextArchive::LoadContainer(const char* sizeName, int sizeFlags, int flags, int perItem, Begin&& begin,
                                 ReadItem&& item)
{
    if (!m_Current)
        return false;
    StepProgress();
    int32_t count = 0;
    if (!ReadCount(sizeName, count, sizeFlags, perItem))
        return HasMember(sizeName) ? false : MissingMember(flags);
    begin();
    for (int32_t n = 0; n < count; ++n)
        if (!item(n))
            return false;
    return true;
}

template <class T> bool CTextArchive::NamedItem(char letter, int32_t n, T& value, int flags)
{
    char name[24];
    ItemName(name, sizeof name, letter, n);
    return HasMember(name) && Member(name, value, flags);
}

template <class T> void CTextArchive::ResetItem(T& item)
{
    // A pointer never goes to the container twice; a map item would otherwise gather the
    // entries of every earlier item, since map loads do not empty.
    if constexpr (std::is_pointer_v<T> || archive_detail::IsUniquePtr<T>::value)
        item = nullptr;
    else if constexpr (archive_detail::MapLike<T>)
        item = T{};
}


template <class T> bool CTextArchive::Item(T& value, int flags)
{
    using namespace archive_detail;
    if constexpr (std::same_as<T, bool>)
        return ValueBool(value, flags);
    else if constexpr (std::same_as<T, int32_t>)
        return ValueInt(value, flags);
    else if constexpr (std::same_as<T, uint32_t>)
        return ValueIntD(value, flags);
    else if constexpr (std::same_as<T, float>)
        return ValueFloat(value, flags);
    else if constexpr (std::same_as<T, uint16_t> || std::same_as<T, char16_t>)
        return ValueWord(value, flags);
    else if constexpr (std::same_as<T, int8_t> || std::same_as<T, char>)
        return ValueSignedByte(value, flags);
    else if constexpr (std::same_as<T, uint8_t>)
        return ValueByte(value, flags);
    else if constexpr (std::same_as<T, std::string>)
        return ValueText(value, flags);
    else if constexpr (std::same_as<T, int32_t*>)
        return ValueMessage(value, flags);
    else if constexpr (std::is_base_of_v<CSerializable, T>)
        return ValueObject(value, flags);
    else if constexpr (std::same_as<T, TimedHid>) {
        MemberInt("HID", value.HID, flags);
        MemberInt("TimeStamp", value.TimeStamp, flags);
        return true;
    } else if constexpr (IsUniquePtr<T>::value) {
        // An owned list, or an owned record whose form its own folder defines.
        if constexpr (ListLike<typename T::element_type>)
            return OwnedListBody(value, flags);
        else
            return SerializeRecord(*this, value, flags);
    }
    else if constexpr (IsStdVector<T>::value)
        return ArrayBody(value, flags);
    else if constexpr (MapLike<T>)
        return MapBody(value, flags);
    else if constexpr (ListLike<T>)
        return ListBody(value, flags);
    else if constexpr (requires { SerializeRecord(*this, value, flags); })
        // A record with a form of its own, even when it looks like a pair or a vector.
        return SerializeRecord(*this, value, flags);
    else if constexpr (IntPairLike<T>)
        return ValueIntXY(value, flags);
    else if constexpr (Vector3Like<T>)
        return ValueVector3(value, flags);
    else
        return SerializeRecord(*this, value, flags);
}

template <class T> bool CTextArchive::MemberFixedArray(const char* name, T* items, int count, int flags)
{
    return WithMember(name, flags, [&] { return FixedArrayBody(items, count, flags); });
}

template <class T> bool CTextArchive::FixedArrayBody(T* items, int count, int flags)
{
    if (count < 0)
        count = 0;
    char name[24];
    if (!m_IsLoading) {
        int32_t size = count;
        MemberInt("fixedsize", size, flags);
        for (int i = 0; i < count; ++i) {
            ItemName(name, sizeof name, 'i', i);
            Member(name, items[i], flags);
        }
        return true;
    }
    if (!m_Current)
        return MissingMember(flags);
    CTextArchiveNode* self = m_Current;
    int32_t size = -1;
    if (!MemberInt("fixedsize", size, flags) || !HasMember("fixedsize"))
        return MissingMember(flags);
    if (size != count) {
        // Nothing is read: the items would land in the wrong places or beyond the array.
        ReportBadFixedSize(size, count);
        return MissingMember(flags);
    }
    // Items are taken by position after the size element, which the writer puts first.
    ArchivePosition pos = self->GetFirstChildPosition();
    CTextArchiveNode::GetNextChild(pos);
    int i = 0;
    bool result = true;
    while (pos) {
        CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        if (i >= count) {
            ReportBadFixedSize(self->GetChildCount() - 1, count);
            result = MissingMember(flags);
            break;
        }
        m_Current = child;
        child->MarkRead();
        Item(items[i], flags);
        m_Current = self;
        ++i;
    }
    m_Current = self;
    return result;
}

template <class L> bool CTextArchive::MemberList(const char* name, L& list, int flags)
{
    return WithMember(name, flags, [&] { return ListBody(list, flags); });
}

template <class L> bool CTextArchive::ListBody(L& list, int flags)
{
    using T = typename L::value_type;
    char name[24];
    if (!m_IsLoading) {
        int32_t count = static_cast<int32_t>(list.size());
        MemberInt("listsize", count, flags);
        int i = 0;
        for (auto& item : list) {
            ItemName(name, sizeof name, 'i', i++);
            if (!Member(name, item, flags))
                return false;
        }
        return true;
    }
    T item{};
    return LoadContainer("listsize", flags, flags, 1, [&] { list.clear(); }, [&](int32_t n) {
        ResetItem(item);
        if (!NamedItem('i', n, item, flags))
            return false;
        list.push_back(Handover(item));
        return true;
    });
}

template <class L> bool CTextArchive::MemberOwnedList(const char* name, std::unique_ptr<L>& list, int flags)
{
    return WithMember(name, flags, [&] { return OwnedListBody(list, flags); });
}

template <class L> bool CTextArchive::OwnedListBody(std::unique_ptr<L>& list, int flags)
{
    if (!m_IsLoading) {
        if (!list)
            return MissingMember(flags);
        return ListBody(*list, flags);
    }
    // An empty element (no "listsize") reads back as none.
    list.reset();
    typename L::value_type item{};
    return LoadContainer("listsize", 0, flags, 1, [&] { list = std::make_unique<L>(); }, [&](int32_t n) {
        ResetItem(item);
        if (!NamedItem('i', n, item, flags))
            return false;
        list->push_back(Handover(item));
        return true;
    });
}

template <class T, class A> bool CTextArchive::MemberArray(const char* name, std::vector<T, A>& array, int flags)
{
    return WithMember(name, flags, [&] { return ArrayBody(array, flags); });
}

template <class T, class A> bool CTextArchive::ArrayBody(std::vector<T, A>& array, int flags)
{
    char name[24];
    if (!m_IsLoading) {
        int32_t count = static_cast<int32_t>(array.size());
        MemberInt("arraysize", count, flags);
        for (int32_t i = 0; i < count; ++i) {
            ItemName(name, sizeof name, 'i', i);
            Member(name, array[static_cast<size_t>(i)], flags);
        }
        return true;
    }
    T item{};
    return LoadContainer("arraysize", flags, flags, 1, [&] { array.clear(); }, [&](int32_t n) {
        ResetItem(item);
        if (!NamedItem('i', n, item, flags))
            return false;
        array.push_back(Handover(item));
        return true;
    });
}

template <class M> bool CTextArchive::MemberMap(const char* name, M& map, int flags)
{
    return WithMember(name, flags, [&] { return MapBody(map, flags); });
}

template <class M> bool CTextArchive::MapBody(M& map, int flags)
{
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static_assert(std::same_as<K, int32_t> || std::same_as<K, uint32_t>, "map keys are 32-bit integers");
    // A file may repeat a key; an owning value type frees what the repeat replaces.
    static_assert(!std::is_pointer_v<V>, "map values that own memory must be std::unique_ptr");
    char name[24];
    if (!m_IsLoading) {
        int32_t count = static_cast<int32_t>(map.size());
        MemberInt("mapsize", count, flags);
        int n = 0;
        for (auto& entry : map) {
            int32_t key = static_cast<int32_t>(entry.first);
            ItemName(name, sizeof name, 'k', n);
            MemberInt(name, key, flags);
            ItemName(name, sizeof name, 'v', n);
            Member(name, entry.second, flags);
            ++n;
        }
        return true;
    }
    // The map is not emptied: entries absent from the file stay.
    int32_t key = 0;
    V value{};
    return LoadContainer("mapsize", flags, flags, 2, [] {}, [&](int32_t n) {
        ResetItem(value);
        if (!NamedItem('k', n, key, flags) || !NamedItem('v', n, value, flags))
            return false;
        map[static_cast<K>(key)] = Handover(value);
        return true;
    });
}

template <class M> bool CTextArchive::MapOfMaps(M& map, int flags)
{
    using K = typename M::key_type;
    using Inner = typename M::mapped_type;
    char name[24];
    if (!m_IsLoading) {
        int32_t count = static_cast<int32_t>(map.size());
        MemberInt("mapsize", count, flags);
        int n = 0;
        for (auto& entry : map) {
            int32_t key = static_cast<int32_t>(entry.first);
            ItemName(name, sizeof name, 'k', n);
            MemberInt(name, key, flags);
            ItemName(name, sizeof name, 'v', n);
            MemberMap(name, entry.second, flags);
            ++n;
        }
        return true;
    }
    return LoadContainer("mapsize", flags, flags, 1, [&] { map.clear(); }, [&](int32_t n) {
        // Entries without their key are skipped, not the end of the map.
        ItemName(name, sizeof name, 'k', n);
        if (!HasMember(name))
            return true;
        int32_t key = 0;
        Inner inner{};
        if (!NamedItem('k', n, key, flags) || !NamedItem('v', n, inner, flags))
            return false;
        map[static_cast<K>(key)] = std::move(inner);
        return true;
    });
}

template <class M> bool CTextArchive::MapStringInt(M& map, int flags)
{
    static_assert(std::same_as<typename M::key_type, std::string>, "text keys");
    char name[24];
    if (!m_IsLoading) {
        int32_t count = static_cast<int32_t>(map.size());
        MemberInt("mapsize", count, flags);
        int n = 0;
        for (auto& entry : map) {
            std::string key = entry.first;
            ItemName(name, sizeof name, 'k', n);
            SerializeString(name, key, flags);
            ItemName(name, sizeof name, 'v', n);
            MemberInt(name, entry.second, flags);
            ++n;
        }
        return true;
    }
    std::string key;
    int32_t value = 0;
    return LoadContainer("mapsize", flags, flags, 2, [&] { map.clear(); }, [&](int32_t n) {
        if (!NamedItem('k', n, key, flags) || !NamedItem('v', n, value, flags))
            return false;
        map[key] = value;
        return true;
    });
}
