#pragma once
// One animation of a model as read from its file: timing, bone tracks (skeletal), object
// tracks (per sub-object position, rotation and scale keys), morph tracks (whole-mesh
// vertex frames) and time labels. The model resource binds the tracks to its bones and
// sub-objects by name; the playback samples them through KeyTrack.h.
//
// Bone tracks link into their own table, so the resource is neither copied nor moved.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/maths/KeyTrack.h"

constexpr int32_t ANIMATION_FORMAT_TAG = 6000;
constexpr int32_t DEFAULT_TIME_LABEL_CAPACITY = 20;

// Record sizes of the file.
constexpr size_t ANIM_HEADER_SIZE = 820;
constexpr size_t ANIM_BONE_TRACK_SIZE = 300;
constexpr size_t ANIM_POSE_SIZE = 312;
constexpr size_t ANIM_OBJECT_TRACK_SIZE = 368;
constexpr size_t ANIM_MORPH_TRACK_SIZE = 316;
constexpr size_t ANIM_MORPH_FRAME_SIZE = 16;
constexpr size_t ANIM_TIME_LABEL_SIZE = 268;
constexpr size_t ANIM_POSITION_KEY_SIZE = 16;
constexpr size_t ANIM_ROTATION_KEY_SIZE = 20;
constexpr size_t ANIM_SCALE_KEY_SIZE = 32;

struct TimeLabel {
    int32_t m_Id = 0;
    std::string m_Name;
    int32_t m_Frame = 0;
    uint32_t m_Time = 0;
};

class AnimationResource {
public:
    AnimationResource() = default;
    AnimationResource(const AnimationResource&) = delete;
    AnimationResource& operator=(const AnimationResource&) = delete;

    // False when the file cannot be opened (resource unchanged) or is malformed (logged;
    // the resource is left empty).
    bool Load(const std::string& path);
    bool LoadFromMemory(const uint8_t* data, size_t size, const std::string& path);
    void Clear();

    // Length in ticks, one less when it is not a whole number of frames.
    uint32_t GetLength() const;
    const TimeLabel* FindTimeLabel(int32_t id) const;
    // False (label not taken) for a repeated id or a full table.
    bool AddTimeLabel(std::unique_ptr<TimeLabel> label);
    void ResetTimeLabels(int32_t capacity);
    int32_t GetTimeLabelCapacity() const { return m_TimeLabelCapacity; }
    const std::vector<std::unique_ptr<TimeLabel>>& GetTimeLabels() const { return m_TimeLabels; }

    int32_t m_FormatTag = ANIMATION_FORMAT_TAG;
    std::string m_Name;
    std::string m_Path;
    uint32_t m_Length = 0;
    uint32_t m_TicksPerFrame = 0;
    int32_t m_FramesPerSecond = 0;
    float m_TimeScale = 1.0f;
    int32_t m_StartFrame = 0;
    int32_t m_Loop = 1;
    int32_t m_SeamBlend = 1;
    std::string m_Text;
    std::vector<BoneTrack> m_BoneTracks;
    std::vector<ObjectTrack> m_ObjectTracks;
    std::vector<MorphTrack> m_MorphTracks;

private:
    bool Parse(const uint8_t* data, size_t size, std::string& error);

    int32_t m_TimeLabelCapacity = DEFAULT_TIME_LABEL_CAPACITY;
    std::vector<std::unique_ptr<TimeLabel>> m_TimeLabels;
};
