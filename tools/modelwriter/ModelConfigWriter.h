#pragma once
// Writes the text form of a model configuration (".cfg"): flags, upgrade ids, texture
// variants, always-attached models and animation slots with their time labels and
// attached models. The reader finds keywords by substring, so names written here must not
// contain a keyword of their block.
#include <cstdint>
#include <string>
#include <vector>

struct ConfigAttachment {
    std::string m_File;
    int32_t m_Index = -1;
    int32_t m_Start = 0;
    int32_t m_Loop = 1;
};

struct ConfigTimeLabel {
    std::string m_Name;
    uint32_t m_Id = 0;
    int32_t m_Frame = 0;
    uint32_t m_Time = 0;
};

struct ConfigAnimation {
    std::string m_File;
    int32_t m_Guid = 0;
    float m_Box[6] = {0, 0, 0, 0, 0, 0};
    std::vector<ConfigTimeLabel> m_Labels;
    std::vector<ConfigAttachment> m_Attachments;
};

struct ModelConfig {
    int32_t m_LodEnabled = 0;
    int32_t m_CastShadow = 0;
    std::vector<int32_t> m_UpgradeIds;
    std::vector<std::pair<int32_t, std::string>> m_TextureVariants;
    std::vector<ConfigAttachment> m_Attachments;
    std::vector<ConfigAnimation> m_Animations;
};

std::string FormatModelConfig(const ModelConfig& config);
bool WriteModelConfigFile(const ModelConfig& config, const std::string& path);
// "dir/lod_name.qmo" and "dir/name.qmo" both give "dir/name.cfg".
std::string ModelConfigPath(const std::string& modelPath);
