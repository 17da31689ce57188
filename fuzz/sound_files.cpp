// Sound files a mod ships: the music table (musicconfig.ini), the named event sounds
// (otherevents.ini) and the sound files themselves (WAV, Ogg) as our decoder reads them. The
// first byte picks the reader, the rest is the file. No sound device: nothing is played.
#include "core/Logger.h"
#include "harness/TempInput.h"
#include "platform/AudioDecoder.h"
#include "sound/MusicBox.h"
#include "sound/SoundManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Logger().SetOutputFlags(0, ~0u);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const std::string path = TempInputPath("sound.ini");
    static CSoundManager manager;
    switch (data[0] % 3) {
    case 0: {
        WriteTempInput(path, data + 1, size - 1);
        CMusicBox music(manager, path);
        for (int32_t nation = -1; nation <= static_cast<int32_t>(music.GetPoolCount()) + 1; ++nation)
            music.SelectNation(nation);
        break;
    }
    case 1:
        WriteTempInput(path, data + 1, size - 1);
        manager.LoadOtherEvents(path);
        break;
    default: {
        std::vector<int16_t> pcm;
        int32_t rate = 0, channels = 0;
        std::string error;
        CAudioDecoder::DecodeAll(data + 1, size - 1, (data[0] & 0x80) != 0, pcm, rate, channels, error);
        // A stream reads on in pieces, seeking back as a loop does.
        auto stream = CAudioDecoder::FromMemory(std::vector<uint8_t>(data + 1, data + size), error);
        if (stream) {
            std::vector<int16_t> piece(256 * static_cast<size_t>(stream->GetChannels() > 0 ? stream->GetChannels() : 1));
            for (int i = 0; i < 4 && stream->Read(piece.data(), 256) > 0; ++i) {
            }
            stream->Seek(0);
            stream->Read(piece.data(), 256);
        }
        break;
    }
    }
    return 0;
}
