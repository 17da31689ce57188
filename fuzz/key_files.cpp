// The key-file readers on arbitrary text: the binding file of held keys, the keys file of
// console commands and the default keys, then every look-up the game makes on what they read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "input/DIEngine.h"
#include "gui/KeyChord.h"
#include "input/KeyMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CDIEngine engine;
    engine.LoadKeyMapText(text, "fuzz");
    engine.OnKeyMessage(17, 0, 0);
    engine.OnKeyMessage(65, 0, 'a');
    engine.IsKeyActive("KD_CAM_MOVE_LEFT");
    engine.GetChordForKey(text.substr(0, 32)).GetText();

    CKeyMap map;
    map.LoadKeyFileText(text);
    map.LoadDefaultKeysText(text);
    map.SetGuidContext(5101);
    map.SelectSubgroup(1);
    map.SelectBindingGroup(3);
    map.SetGroupMask(256);
    std::string command;
    map.FindCommand("CONTROL A", command);
    map.IsChordFree("CONTROL A", true);
    map.SelectKeyContext(1);

    CKeyChord chord(text);
    CKeyChord::Contains(chord, CKeyChord(std::string("SHIFT")));
    chord.GetDisplayText();
    return 0;
}
