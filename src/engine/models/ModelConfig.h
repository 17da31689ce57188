#pragma once
// A model's configuration beside its model file: animations (file, id, largest box) with the
// models attached while each plays, always-attached models, upgrade ids, texture variants
// and two flags. Text form ".cfg" (keywords found anywhere in a line, blocks closed by "}")
// and binary form ".dat" (fixed records, little-endian). "dir/lod_x.qmo" reads the
// configuration of "dir/x.qmo".
//
// Both readers check what they read: counts, record sizes and slot numbers; a bad file
// stops its reading with a log line and leaves what was applied so far. Attached models are
// loaded through the manager on the calling thread; animations are only looked up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class AnimationResource;
class CModel;
class CModelManager;

constexpr size_t MODELCFG_HEADER_SIZE = 280;
constexpr size_t MODELCFG_NAME_SIZE = 256;
constexpr size_t MODELCFG_VARIANT_SIZE = 260;
constexpr size_t MODELCFG_SUBOBJECT_SIZE = 268;
constexpr size_t MODELCFG_ANIMATION_SIZE = 292;
constexpr size_t MODELCFG_TIMELABEL_SIZE = 268;

// Bit 0 tries the binary file, bit 1 the text file.
extern std::atomic<int> g_nModelConfigMask;

// What the readers need from outside; ReadTextModelConfig and ReadBinaryModelConfig take it
// from the manager and the engine's files.
struct ModelConfigContext {
    std::function<bool(const std::string&)> fileExists;
    std::function<CModel*(const std::string&)> findOrLoadModel;
    std::function<AnimationResource*(const std::string&)> findAnimation;
};

// False when no configuration was read. malformed (optional) is set when a file exists but
// is refused; the manager then leaves the model out.
bool LoadModelConfig(CModelManager* manager, CModel* model, bool* malformed = nullptr);
bool ReadTextModelConfig(const std::string& path, CModelManager* manager, CModel* model, bool* malformed = nullptr);
bool ReadBinaryModelConfig(const std::string& path, CModelManager* manager, CModel* model,
                           bool* malformed = nullptr);

// The configuration file names of a model path; false when it has none (not ".qmo").
bool ModelConfigFileNames(const std::string& modelPath, std::string& datName, std::string& cfgName);

// The readers on file contents already in memory; name is used in log lines. False (with a
// log line) for a refused file.
bool ParseTextModelConfig(const std::string& text, const std::string& name, const ModelConfigContext& context,
                          CModel* model);
bool ParseBinaryModelConfig(const uint8_t* data, size_t size, const std::string& name,
                            const ModelConfigContext& context, CModel* model);
