#include "core/TextArchive.h"

#include "core/ChecksumFile.h"
#include "core/Logger.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
// One value for the whole program: a later load reports its first percent only when it
// differs from where the previous load ended.
int g_LastReportedPercent = -1;

int32_t TextToInt(const char* text)
{
    // Nearly every saved number is a plain decimal: read here as the C library reads it, which
    // a load asks millions of times.
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    // One comparison a digit; a value of more than 18 digits, which may have wrapped, is not
    // taken.
    const char* const first = p;
    uint64_t value = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) < 10; ++p)
        value = value * 10 + digit;
    const ptrdiff_t digits = p - first;
    if (digits > 0 && digits <= 18 && *p == '\0') {
        const auto magnitude = static_cast<int64_t>(value);
        return static_cast<int32_t>(negative ? -magnitude : magnitude);
    }
    // The C library's conversion: leading blanks, sign, digits; the rest is ignored.
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}
// "MsgParm%02d": every saved message block names each of its words.
void ParameterName(char* out, size_t size, int32_t index)
{
    if (index >= 0 && index <= 99 && size >= 10) {
        std::memcpy(out, "MsgParm", 7);
        out[7] = static_cast<char>('0' + index / 10);
        out[8] = static_cast<char>('0' + index % 10);
        out[9] = '\0';
        return;
    }
    std::snprintf(out, size, "MsgParm%02d", index);
}
} // namespace

CTextArchive::CTextArchive() = default;
CTextArchive::~CTextArchive() = default;

bool CTextArchive::Attach(CFile* stream, bool loading, bool checksumDump)
{
    m_Stream = stream;
    CChecksumFile* const checksum = dynamic_cast<CChecksumFile*>(stream);
    m_Checksum = checksum ? &checksum->Sum() : nullptr;
    m_IsLoading = loading;
    m_IsChecksumDump = checksumDump;
    if (!loading)
        return true;
    if (!stream) {
        Logger().Error("CTextArchive: Kein Datenstrom zum Laden.\n");
        m_LoadFailed = true;
        return false;
    }
    m_Reader.Attach(stream);
    m_Reader.SetByteLimit(m_ByteLimit);
    m_Root = m_Tree.NewNode();
    m_Current = m_Root;
    try {
        // Damaged input keeps what was read before the damage; only a load over the limits
        // is refused.
        const bool parsed = ParseTree(m_Root);
        m_Reader.Finish();
        return parsed;
    } catch (const std::bad_alloc&) {
        m_Reader.Finish();
        Logger().Error("CTextArchive: Zu wenig Speicher nach %d Elementen.\n", m_ElementCount);
    }
    m_LoadFailed = true;
    return false;
}

void CTextArchive::SetLoadLimits(uint64_t maxBytes, int32_t maxElements)
{
    m_ByteLimit = maxBytes;
    m_ElementLimit = maxElements;
}

// ------------------------------------------------------------------------------------------
// Parsing

bool CTextArchive::ParseTree(CTextArchiveNode* root)
{
    // The last child of each open element, so that appending needs no walk and no element
    // keeps a pointer for it.
    CTextArchiveNode* lastChild[LOAD_DEPTH_MAX + 1] = {};
    CTextArchiveNode* current = root;
    int32_t depth = 0;
    bool beyondRoot = false;
    CTextArchiveReader::Cursor cursor = m_Reader.Start();
    for (;;) {
        char* token = nullptr;
        bool isTag = false;
        bool escaped = false;
        size_t length = static_cast<size_t>(m_Reader.NextToken(cursor, token, isTag, escaped));
        if (length == 0)
            break;
        if (!isTag) {
            // Mixed content keeps the last text. The reader's scan saw whether the token holds
            // an escape; nearly none does.
            if (escaped)
                UnescapeInPlace(token);
            current->SetText(token);
        } else if (token[0] == '/') {
            // The name of a closing tag is not looked at.
            if (current == root) {
                beyondRoot = true;
                break;
            }
            current = current->GetParent();
            --depth;
        } else {
            if (m_ElementCount >= m_ElementLimit) {
                Logger().Error("CTextArchive: Mehr als %d Elemente, Laden abgebrochen.\n", m_ElementLimit);
                m_LoadFailed = true;
                return false;
            }
            if (depth >= LOAD_DEPTH_MAX) {
                Logger().Error("CTextArchive: Elemente tiefer als %d verschachtelt, Laden abgebrochen.\n",
                               LOAD_DEPTH_MAX);
                m_LoadFailed = true;
                return false;
            }
            if (escaped)
                length = UnescapeInPlace(token);
            CTextArchiveNode* node = m_Tree.NewNode();
            node->SetName(token, length);
            current->AppendChild(node, lastChild[depth]);
            lastChild[depth] = node;
            ++m_ElementCount;
            // Most elements are a value, "<name>text</>": read as one, the element is closed
            // at once.
            char* text = nullptr;
            if (m_Reader.TakeTextAndClose(cursor, text, escaped)) {
                if (escaped)
                    UnescapeInPlace(text);
                node->SetText(text);
                continue;
            }
            current = node;
            lastChild[++depth] = nullptr;
        }
    }
    // Everything before the damage stays in the tree; the damage is reported.
    switch (m_Reader.GetStop()) {
    case CTextArchiveReader::EStop::TooLarge:
        Logger().Error("CTextArchive: Eingabe gr\xF6\xDF" "er als %llu Bytes, Laden abgebrochen.\n",
                       static_cast<unsigned long long>(m_ByteLimit));
        m_LoadFailed = true;
        return false;
    case CTextArchiveReader::EStop::EndInTag:
        Logger().Error("CTextArchive: Datei endet mitten in einem Tag.\n");
        m_LoadFailed = true;
        break;
    case CTextArchiveReader::EStop::EmptyTag:
        Logger().Error("CTextArchive: Leeres Tag.\n");
        m_LoadFailed = true;
        break;
    case CTextArchiveReader::EStop::TooLong:
        Logger().Error("CTextArchive: Eintrag l\xE4nger als %d Bytes.\n", CTextArchiveReader::TOKEN_MAX);
        m_LoadFailed = true;
        break;
    default:
        break;
    }
    if (beyondRoot) {
        Logger().Error("CTextArchive: Schlie\xDF" "endes Tag ohne offenes Element.\n");
        m_LoadFailed = true;
    } else if (current != root) {
        // Also a stream cut inside a text: trailing text is only harmless at the top level.
        Logger().Error("CTextArchive: Element \"%s\" wird nicht geschlossen.\n",
                       current->GetNameRaw() ? current->GetNameRaw() : "");
        m_LoadFailed = true;
    }
    return true;
}

std::string CTextArchive::EscapeText(std::string_view text)
{
    // Like a C string, a text ends at its first zero byte.
    size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    if (text.find_first_of("<\x1b") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '<') {
            out += ESCAPE;
            out += 'l';
        } else if (c == ESCAPE) {
            out += ESCAPE;
            out += 'e';
        } else {
            out += c;
        }
    }
    return out;
}

std::string CTextArchive::EscapeName(std::string_view name)
{
    size_t end = name.find('\0');
    if (end != std::string_view::npos)
        name = name.substr(0, end);
    if (name.empty())
        return std::string{ESCAPE, '0'};
    if (name.find_first_of("<>/\x1b") == std::string_view::npos)
        return std::string(name);
    std::string out;
    out.reserve(name.size() + 8);
    for (char c : name) {
        switch (c) {
        case '<': out += ESCAPE; out += 'l'; break;
        case '>': out += ESCAPE; out += 'g'; break;
        case '/': out += ESCAPE; out += 's'; break;
        case ESCAPE: out += ESCAPE; out += 'e'; break;
        default: out += c; break;
        }
    }
    return out;
}

size_t CTextArchive::UnescapeInPlace(char* text)
{
    // Nearly every token has no escape: nothing before the first one moves.
    char* in = std::strchr(text, ESCAPE);
    if (!in)
        return std::strlen(text);
    char* out = in;
    while (*in) {
        if (*in == ESCAPE && in[1]) {
            char decoded = 0;
            bool known = true;
            switch (in[1]) {
            case 'l': decoded = '<'; break;
            case 'g': decoded = '>'; break;
            case 's': decoded = '/'; break;
            case 'e': decoded = ESCAPE; break;
            case '0': break; // the empty name
            default: known = false; break;
            }
            if (known) {
                if (decoded)
                    *out++ = decoded;
                in += 2;
                continue;
            }
        }
        *out++ = *in++;
    }
    *out = '\0';
    return static_cast<size_t>(out - text);
}

// ------------------------------------------------------------------------------------------
// Writing

void CTextArchive::WriteInBlocks()
{
    if (!m_Block)
        m_Block = std::make_unique_for_overwrite<char[]>(WRITE_BLOCK);
}

bool CTextArchive::FlushBlock()
{
    if (m_BlockFill == 0)
        return true;
    const size_t fill = m_BlockFill;
    m_BlockFill = 0;
    if (!m_Stream->Write(m_Block.get(), static_cast<uint32_t>(fill))) {
        m_WriteFailed = true;
        return false;
    }
    return true;
}

bool CTextArchive::WriteRaw(const char* data, size_t size)
{
    if (!m_Stream) {
        m_WriteFailed = true;
        return false;
    }
    m_BytesWritten += size;
    if (m_BytesWritten > LOAD_BYTES_MAX && m_BytesWritten - size <= LOAD_BYTES_MAX) {
        // Written whole it could never be loaded again.
        Logger().Error("CTextArchive: Mehr als %llu Bytes k\xF6nnen nicht gespeichert werden.\n",
                       static_cast<unsigned long long>(LOAD_BYTES_MAX));
        m_WriteFailed = true;
    }
    if (!m_Block) {
        if (m_Checksum) {
            m_Checksum->Add(data, static_cast<uint32_t>(size));
            return true;
        }
        if (!m_Stream->Write(data, static_cast<uint32_t>(size))) {
            m_WriteFailed = true;
            return false;
        }
        return true;
    }
    if (WRITE_BLOCK - m_BlockFill < size) {
        if (!FlushBlock())
            return false;
        if (size > WRITE_BLOCK) {
            if (!m_Stream->Write(data, static_cast<uint32_t>(size))) {
                m_WriteFailed = true;
                return false;
            }
            return true;
        }
    }
    std::memcpy(m_Block.get() + m_BlockFill, data, size);
    m_BlockFill += size;
    return true;
}

bool CTextArchive::WriteText(const char* text)
{
    if (!m_Stream) {
        m_WriteFailed = true;
        return false;
    }
    text = text ? text : "";
    bool ok;
    if (!std::strpbrk(text, "<\x1b")) {
        const size_t length = std::strlen(text);
        if (length > static_cast<size_t>(CTextArchiveReader::TOKEN_MAX)) {
            // It would be written, but no load could read it back.
            Logger().Error("CTextArchive: Text l\xe4nger als %d Bytes kann nicht gespeichert werden.\n",
                           CTextArchiveReader::TOKEN_MAX);
            m_WriteFailed = true;
        }
        ok = WriteRaw(text, length);
    } else {
        std::string escaped = EscapeText(text);
        if (escaped.size() > static_cast<size_t>(CTextArchiveReader::TOKEN_MAX)) {
            Logger().Error("CTextArchive: Text l\xe4nger als %d Bytes kann nicht gespeichert werden.\n",
                           CTextArchiveReader::TOKEN_MAX);
            m_WriteFailed = true;
        }
        ok = WriteRaw(escaped.data(), escaped.size());
    }
    return EndTopLevelWrite() && ok;
}

bool CTextArchive::WriteOpenTag(const char* name)
{
    if (!m_Stream) {
        m_WriteFailed = true;
        return false;
    }
    name = name ? name : "";
    ++m_WriteDepth;
    // Most names need no escape and are written as they stand; one pass finds both the first
    // byte to escape and, without one, the name's end. Only the rare others build a string: a
    // checksum writes every member of every object each step.
    const size_t clean = std::strcspn(name, "<>/\x1b");
    if (clean == 0 || name[clean] != '\0')
        return WriteTagName(EscapeName(name));
    return WriteTagName(std::string_view(name, clean));
}

bool CTextArchive::WriteTagName(std::string_view plain)
{
    if (plain.size() > static_cast<size_t>(CTextArchiveReader::TOKEN_MAX)) {
        Logger().Error("CTextArchive: Name l\xe4nger als %d Bytes kann nicht gespeichert werden.\n",
                       CTextArchiveReader::TOKEN_MAX);
        m_WriteFailed = true;
    }
    // Gathered in blocks, a usual name goes in as one piece with its brackets; a stream that
    // sees every write (the network checksum weighs bytes by their place in each) gets three.
    if (char* out = TakeBlockRoom(plain.size() + 2)) {
        out[0] = '<';
        std::memcpy(out + 1, plain.data(), plain.size());
        out[plain.size() + 1] = '>';
        return true;
    }
    char tag[64];
    if (m_Block && plain.size() + 2 <= sizeof tag) {
        tag[0] = '<';
        std::memcpy(tag + 1, plain.data(), plain.size());
        tag[plain.size() + 1] = '>';
        return WriteRaw(tag, plain.size() + 2);
    }
    bool ok = WriteRaw("<", 1);
    ok = WriteRaw(plain.data(), plain.size()) && ok;
    ok = WriteRaw(">", 1) && ok;
    return ok;
}

bool CTextArchive::WriteCloseTag(const char*)
{
    if (!m_Stream) {
        m_WriteFailed = true;
        return false;
    }
    --m_WriteDepth;
    if (char* out = TakeBlockRoom(3)) {
        std::memcpy(out, "</>", 3);
        return EndTopLevelWrite();
    }
    const bool ok = WriteRaw("</>", 3);
    return EndTopLevelWrite() && ok;
}

char* CTextArchive::TakeBlockRoom(size_t size)
{
    // Within the block and the size limit; anything else takes WriteRaw's way, which reports.
    if (!m_Block || !m_Stream || WRITE_BLOCK - m_BlockFill < size || m_BytesWritten + size > LOAD_BYTES_MAX)
        return nullptr;
    char* const out = m_Block.get() + m_BlockFill;
    m_BlockFill += size;
    m_BytesWritten += size;
    return out;
}

bool CTextArchive::WriteInteger(long long value)
{
    // Digits and a sign need no escape; a saved game writes millions of them.
    constexpr size_t longest = 20;
    if (char* out = TakeBlockRoom(longest)) {
        const auto result = std::to_chars(out, out + longest, value);
        const auto unused = longest - static_cast<size_t>(result.ptr - out);
        m_BlockFill -= unused;
        m_BytesWritten -= unused;
        return EndTopLevelWrite();
    }
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Digits and a sign need no escape.
    const bool ok = WriteRaw(buffer, static_cast<size_t>(result.ptr - buffer));
    return EndTopLevelWrite() && ok;
}

// ------------------------------------------------------------------------------------------
// Value operations

const char* CTextArchive::CurrentText() const
{
    if (!m_Current || !m_Current->GetTextRaw())
        return "";
    return m_Current->GetTextRaw();
}

bool CTextArchive::ValueText(std::string& value, int)
{
    if (!m_IsLoading)
        return WriteText(value.c_str());
    if (!m_Current)
        return false;
    value = CurrentText();
    StepProgress();
    return true;
}

bool CTextArchive::ValueInt(int32_t& value, int)
{
    if (!m_IsLoading)
        return WriteInteger(value);
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = TextToInt(text);
    return true;
}

bool CTextArchive::ValueIntD(int32_t& value, int)
{
    if (!m_IsLoading)
        return WriteInteger(value);
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = TextToInt(text);
    return true;
}

bool CTextArchive::ValueIntD(uint32_t& value, int flags)
{
    // Written as the signed value of the same bits ("%d").
    int32_t bits = static_cast<int32_t>(value);
    bool result = ValueIntD(bits, flags);
    if (m_IsLoading && result)
        value = static_cast<uint32_t>(bits);
    return result;
}

bool CTextArchive::ValueByte(uint8_t& value, int)
{
    if (!m_IsLoading)
        return WriteInteger(value);
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = static_cast<uint8_t>(TextToInt(text));
    return true;
}

bool CTextArchive::ValueSignedByte(int8_t& value, int)
{
    if (!m_IsLoading)
        return WriteInteger(value);
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = static_cast<int8_t>(TextToInt(text));
    return true;
}

bool CTextArchive::ValueSignedByte(char& value, int flags)
{
    int8_t byte = static_cast<int8_t>(value);
    bool result = ValueSignedByte(byte, flags);
    if (m_IsLoading && result)
        value = static_cast<char>(byte);
    return result;
}

bool CTextArchive::ValueWord(uint16_t& value, int)
{
    if (!m_IsLoading)
        return WriteInteger(value);
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = static_cast<uint16_t>(TextToInt(text));
    return true;
}

bool CTextArchive::ValueWord(char16_t& value, int flags)
{
    uint16_t unit = static_cast<uint16_t>(value);
    bool result = ValueWord(unit, flags);
    if (m_IsLoading && result)
        value = static_cast<char16_t>(unit);
    return result;
}

bool CTextArchive::ValueFloat(float& value, int)
{
    if (!m_IsLoading) {
        // Six decimals where they read back as the same float, more where they do not (a
        // growing tree's scale decides when it grows): every saved float loads bit for bit,
        // and the text stays what older savegames and readers know. The smallest float needs
        // 149 decimals, FLT_MAX 39 digits before the point.
        char buffer[200];
        for (int decimals = 6; decimals <= 149; ++decimals) {
            std::snprintf(buffer, sizeof buffer, "%.*f", decimals, static_cast<double>(value));
            const float back = static_cast<float>(std::strtod(buffer, nullptr));
            if (std::memcmp(&back, &value, sizeof value) == 0 || value != value)
                break;
        }
        return WriteText(buffer);
    }
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = static_cast<float>(std::strtod(text, nullptr));
    return true;
}

bool CTextArchive::ValueBool(bool& value, int)
{
    if (!m_IsLoading) {
        // As WriteText writes it, without looking for bytes to escape.
        const bool ok = WriteRaw(value ? "1" : "0", 1);
        return EndTopLevelWrite() && ok;
    }
    // Read where the text lies: a copy per value was a tenth of a large load.
    if (!m_Current)
        return false;
    const char* text = CurrentText();
    StepProgress();
    value = std::strcmp(text, "0") != 0;
    return true;
}

bool CTextArchive::ValueObject(CSerializable& object, int)
{
    if (!m_IsLoading) {
        object.Serialize(*this);
        return true;
    }
    if (!m_Current)
        return false;
    CTextArchiveNode* self = m_Current;
    StepProgress();
    object.Serialize(*this);
    // An unbalanced Serialize must not move its caller.
    m_Current = self;
    return true;
}

bool CTextArchive::ValueMessage(int32_t*& block, int flags)
{
    char name[24];
    if (!m_IsLoading) {
        if (!block)
            return true;
        MemberInt("MsgID", block[0], flags);
        MemberInt("MsgSize", block[1], flags);
        for (int32_t i = 0; i < block[1]; ++i) {
            ParameterName(name, sizeof name, i);
            MemberInt(name, block[2 + i], flags);
        }
        return true;
    }
    int32_t id = 0;
    int32_t count = 0;
    if (!MemberInt("MsgID", id, 1) || !MemberInt("MsgSize", count, 1))
        return true;
    if (count < 0 || count > MESSAGE_PARAMS_MAX) {
        Logger().Warning("CTextArchive: Nachricht 0x%X mit ung\xfc" "ltiger Parameterzahl %d.\n",
                         static_cast<unsigned>(id), count);
        m_LoadFailed = true;
        return false;
    }
    // Parameters whose element is missing stay 0.
    int32_t* fresh = new int32_t[static_cast<size_t>(count) + 2]();
    fresh[0] = id;
    fresh[1] = count;
    block = fresh;
    for (int32_t i = 0; i < count; ++i) {
        ParameterName(name, sizeof name, i);
        MemberInt(name, fresh[2 + i], flags);
    }
    return true;
}

bool CTextArchive::MemberIntD(const char* name, int32_t& value, int flags)
{
    return WithMember(name, flags, [&] { return ValueIntD(value, flags); });
}

// ------------------------------------------------------------------------------------------
// Sections, look-ups and iteration

CTextArchiveNode* CTextArchive::FindChild(CTextArchiveNode* node, const char* name)
{
    return m_Tree.FindChild(node, name);
}

bool CTextArchive::HasMember(const char* name)
{
    if (!m_IsLoading || !m_Current)
        return false;
    return FindChild(m_Current, name) != nullptr;
}

bool CTextArchive::BeginSection(const char* name, int flags)
{
    if (!m_IsLoading) {
        WriteOpenTag(name);
        return true;
    }
    CTextArchiveNode* child = m_Current ? FindChild(m_Current, name) : nullptr;
    if (!child)
        return MissingMember(flags);
    m_Current = child;
    child->MarkRead();
    StepProgress();
    return true;
}

bool CTextArchive::EndSection(const char* name)
{
    if (!m_IsLoading) {
        WriteCloseTag(name);
        return true;
    }
    LeaveElement();
    return true;
}

ArchivePosition CTextArchive::FirstChildPosition() const
{
    if (!m_IsLoading || !m_Current)
        return nullptr;
    return m_Current->GetFirstChildPosition();
}

void CTextArchive::EnterNextChild(ArchivePosition& position, std::string& name)
{
    CTextArchiveNode* child = CTextArchiveNode::GetNextChild(position);
    if (!child)
        return;
    m_Current = child;
    child->MarkRead();
    name = child->GetName();
}

namespace {
void CollectUnread(const CTextArchiveNode& node, const std::string& path, std::vector<std::string>& out)
{
    for (ArchivePosition pos = node.GetFirstChildPosition(); pos;) {
        const CTextArchiveNode* child = CTextArchiveNode::GetNextChild(pos);
        const std::string at = path.empty() ? child->GetName() : path + "/" + child->GetName();
        if (!child->WasRead())
            out.push_back(at);
        else
            CollectUnread(*child, at, out);
    }
}
} // namespace

std::vector<std::string> CTextArchive::UnreadElements() const
{
    std::vector<std::string> out;
    if (m_IsLoading && m_Root)
        CollectUnread(*m_Root, "", out);
    return out;
}

void CTextArchive::LeaveElement()
{
    // The root stays current: leaving it would leave nothing to read from.
    if (m_Current && m_Current != m_Root && m_Current->GetParent())
        m_Current = m_Current->GetParent();
}

bool CTextArchive::ReadCount(const char* sizeName, int32_t& count, int flags, int perItem)
{
    if (!m_Current || !HasMember(sizeName))
        return false;
    if (!MemberInt(sizeName, count, flags))
        return false;
    if (count < 0) {
        Logger().Warning("CTextArchive: Ung\xFC" "ltige Anzahl %d in \"%s\" von \"%s\".\n", count, sizeName,
                         m_Current->GetNameRaw() ? m_Current->GetNameRaw() : "");
        m_LoadFailed = true;
        return false;
    }
    // Every item has its element, so a count beyond the children is damaged data; the items
    // that are there still load, and the load stops at the first one missing.
    if (static_cast<long long>(count) * perItem > m_Current->GetChildCount()) {
        Logger().Warning("CTextArchive: Anzahl %d in \"%s\" von \"%s\" \xFC" "bersteigt die Eintr\xE4ge.\n", count,
                         sizeName, m_Current->GetNameRaw() ? m_Current->GetNameRaw() : "");
        m_LoadFailed = true;
        // No item can lie beyond the children; the loop never asks for more.
        count = m_Current->GetChildCount();
    }
    return true;
}

void CTextArchive::ReportBadFixedSize(int32_t saved, int32_t count)
{
    Logger().Warning("CTextArchive: Feld \"%s\" hat %d statt %d Eintr\xE4ge.\n",
                     m_Current && m_Current->GetNameRaw() ? m_Current->GetNameRaw() : "", saved, count);
    m_LoadFailed = true;
}

void CTextArchive::ItemName(char* out, size_t size, char letter, int index)
{
    // Saving writes one per list item: the usual indices without the formatter.
    if (index >= 0 && index <= 9999 && size >= 6) {
        out[0] = letter;
        for (int digit = 4; digit >= 1; --digit, index /= 10)
            out[digit] = static_cast<char>('0' + index % 10);
        out[5] = '\0';
        return;
    }
    std::snprintf(out, size, "%c%04d", letter, index);
}

// ------------------------------------------------------------------------------------------
// Progress, context, tag map

void CTextArchive::BeginProgress(CLoadProgressTarget* target)
{
    m_ProgressTotal = m_ElementCount >= 1 ? m_ElementCount : 1;
    m_ProgressCount = 0;
    m_ProgressTarget = target;
}

void CTextArchive::ReportProgress()
{
    ++m_ProgressCount;
    int percent = static_cast<int>(static_cast<long long>(m_ProgressCount) * 100 / m_ProgressTotal);
    if (percent != g_LastReportedPercent) {
        g_LastReportedPercent = percent;
        m_ProgressTarget->ShowLoadProgress(percent);
    }
}

bool CTextArchive::WriteTagMap(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Warning("CTextArchive: \"%s\" kann nicht geschrieben werden.\n", path.c_str());
        return false;
    }
    CTextArchive archive;
    archive.Attach(&file, false, false);
    archive.WithMember("m_TagMap", 0, [&] { return archive.MapStringInt(m_TagMap, 0); });
    if (archive.HasWriteFailed()) {
        file.Abort();
        Logger().Warning("CTextArchive: \"%s\" kann nicht geschrieben werden.\n", path.c_str());
        return false;
    }
    if (!file.Close()) {
        Logger().Warning("CTextArchive: \"%s\" kann nicht geschrieben werden.\n", path.c_str());
        return false;
    }
    return true;
}
