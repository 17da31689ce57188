/*
 * Reads and writes whole files for the picture classes and picks a picture type from a name.
 * CImageFile::Load ties the reading side together: it clears the object, fetches the file with
 * ReadImageFile and leaves the decoding to the derived class.
 */
#include "engine/images/ImageFile.h"

#include "core/EngineFile.h"
#include "core/File.h"
#include "core/Logger.h"

#include <algorithm>
#include <new>

namespace {

// No picture file of ours comes near this; a larger one is refused unread.
constexpr int64_t kMaxFileSize = int64_t(512) * 1024 * 1024;

} // namespace

bool ReadImageFile(const std::string& path, std::unique_ptr<uint8_t[]>& data, size_t& size)
{
    // The outputs are emptied first and filled after a complete read, so a failure returns null
    // and 0.
    data.reset();
    size = 0;
    CEngineFile file;
    if (!file.Open(path)) {
        Logger().Warning("Bilddatei %s nicht gefunden\n", path.c_str());
        return false;
    }
    const int64_t length = file.GetLength();
    if (length < 0 || length > kMaxFileSize) {
        Logger().Warning("Bilddatei %s kann nicht gelesen werden\n", path.c_str());
        return false;
    }
    // The extra byte gives even an empty file a real block; it is not initialised and not counted
    // in size.
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[size_t(length) + 1]);
    if (!block) {
        Logger().Error("Nicht genug Speicher f\xFC" "r Bilddatei %s\n", path.c_str());
        return false;
    }
    size_t got = 0;
    // A read may deliver less than requested, so it repeats until the length is reached; a read of
    // 0 ends it and the short result is refused below.
    while (got < size_t(length)) {
        const uint32_t n = file.Read(block.get() + got, static_cast<uint32_t>(size_t(length) - got));
        if (n == 0)
            break;
        got += n;
    }
    file.Close();
    if (got != size_t(length)) {
        Logger().Warning("Bilddatei %s kann nicht gelesen werden\n", path.c_str());
        return false;
    }
    data = std::move(block);
    size = got;
    return true;
}

bool WriteImageFile(const std::string& path, const uint8_t* data, size_t size)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
        Logger().Warning("Bilddatei %s kann nicht angelegt werden\n", path.c_str());
        return false;
    }
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        // Write takes a 32-bit count, so large data goes out in pieces of at most 1 GiB. With size
        // 0 the loop does not run and the file is still created.
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(size - done, 1u << 30));
        ok = file.Write(data + done, chunk);
        done += chunk;
    }
    if (!ok)
        file.Abort();
    else
        ok = file.Close();
    // The result of Close counts too, so a write is reported as successful after the file was
    // closed without error.
    if (!ok)
        Logger().Warning("Bilddatei %s konnte nicht geschrieben werden\n", path.c_str());
    return ok;
}

ImageFileType ImageFileTypeOf(const std::string& name)
{
    // The tests run in this order, so "a.bmp.tga" is taken as Bmp. Upper-case extensions give
    // Unknown.
    if (name.find(".bmp") != std::string::npos)
        return ImageFileType::Bmp;
    if (name.find(".tga") != std::string::npos)
        return ImageFileType::Tga;
    if (name.find(".jpg") != std::string::npos)
        return ImageFileType::Jpeg;
    return ImageFileType::Unknown;
}

CImageFile::~CImageFile() = default;

bool CImageFile::Load(const std::string& fileName)
{
    Clear();
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadImageFile(fileName, data, size))
        return false;
    // The data is freed on return, so a decoder must copy whatever it keeps.
    return LoadFromMemory(data.get(), size, fileName);
}
