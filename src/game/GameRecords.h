#pragma once
// Small records the game engine saves in its lists and arrays: count-downs, camera path keys,
// info frames, and the unit-name map (the light and quest records stand beside the engine). Each is written member by member in
// the order below; a load finds members by name and leaves a missing one as it was.
#include "core/RecordForms.h"
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CTextArchive;

// "m_CountDownList": "Flags", "Timer", "TimerID", "TextGuid" ints, "Position" int pair.
struct CountDownEntry {
    int32_t Flags = 0;
    int32_t Timer = 0;
    int32_t TimerID = 0;
    int32_t TextGuid = 0;
    IntXY Position;
};

// A stored camera position and a key of the queued camera moves ("m_CameraMoveList"): "at"
// vector, "duration" int, "from" vector, "roll" float, "FOV" float. The tangent and the mode
// belong to the flights of the level's camera move file and are not saved.
struct CameraKey {
    // Which spline's length times this key's segment: the longer one, the eye's, the look-at's.
    enum : int32_t { MODE_LONGER = 0, MODE_EYE = 1, MODE_AT = 2 };
    Vector3 from;
    Vector3 at;
    Vector3 tangent;
    float roll = 0.0f;
    float FOV = 0.0f;
    int32_t duration = 0;
    int32_t mode = MODE_EYE;
};

// One camera move of the level's camera move file: the names of its positions in flight order.
// AccTime and BreakTime are kept as read; no flight uses them.
struct CameraPath {
    std::vector<std::string> cameraNames;
    std::string Name;
    int32_t Duration = 0;
    int32_t AccTime = 0;
    int32_t BreakTime = 0;
    int32_t MoveType = 0;
};

// "m_InfoFrames" (int keys). One portrait field stands behind both "PortraitSize" and
// "PortraitID"; the later one wins on load. The fields marked unsaved are set up again when
// the frame is shown.
struct InfoFrameDesc {
    int32_t Flags = 0;
    std::string Background;
    int32_t TextFlags = 0;
    int32_t TextGuid = 0;
    int32_t unsavedText[2] = {};
    std::string TextFont;
    uint32_t TextColor = 0;
    RectRecord Extent;
    int32_t Portrait = 0;
    int32_t FrameID = 0;
    int32_t unsavedFrame[2] = {};
};

bool SerializeRecord(CTextArchive& archive, CountDownEntry& entry, int flags);
bool SerializeRecord(CTextArchive& archive, CameraKey& key, int flags);
bool SerializeRecord(CTextArchive& archive, InfoFrameDesc& frame, int flags);

// "m_UnitNames": one element per entry, named by the unit name and holding its HID list text,
// in map order. A load adds or replaces the entries it finds and keeps the others. Names that
// cannot be element names (empty) are not written.
bool SerializeUnitNames(CTextArchive& archive, const char* name, std::map<std::string, std::string>& names, int flags);
