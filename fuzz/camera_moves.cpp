// A level's camera move file (".cmm"), shipped beside a downloaded level. Whatever the text, the
// reader ends, every move it keeps names only positions it stored, and a flight along any kept
// move runs to its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "game/GameEngine.h"
#include "harness/TempInput.h"
#include "input/KVTCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempInputPath("moves.cmm");
    WriteTempInput(path, data, size);
    CGameEngine engine;
    engine.SetCamera(std::make_unique<CKVTCamera>());
    engine.LoadCameraMoves(path);
    for (const CameraPath& move : engine.GetCameraPaths()) {
        for (const std::string& name : move.cameraNames)
            if (!engine.HasNamedCamera(name))
                __builtin_trap();
        if (!engine.SelectCameraMove(move.Name))
            __builtin_trap();
        engine.StartCameraMove(0, false);
        for (int i = 0; i < 4; ++i)
            engine.UpdateCameraFlight(1000000);
    }
    return 0;
}
