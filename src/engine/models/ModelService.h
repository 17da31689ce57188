#pragma once
// IModelService: how game code gets model instances, by model file name. Game code asks this
// service and never a model manager: the program fills it with its own manager, a game without a
// window with one of its view, and with none at all every answer is empty. What it hands out is
// the device-free instance interface.
//
// Threads: main thread only.
#include <cstdint>
#include <string>

#include "engine/object3d/ModelRef.h"

class CModelManager;

class IModelService {
public:
    virtual ~IModelService() = default;
    // Whether there are models to ask at all; a game without them loads none and logs nothing.
    virtual bool HasModels() const = 0;
    // An instance of its own (the model is loaded on the first request and stays cached); empty
    // when the file does not load.
    virtual CModelInstanceRef CreateObject(const std::string& file, int32_t mipShift, int32_t textureLevels) = 0;
    // The model's shared instance, kept by the models: never deleted by the caller.
    virtual IModelInstance* GetSharedObject(const std::string& file, int32_t mipShift, int32_t textureLevels) = 0;
};

// The models of one manager, or of whichever manager the getter names at each call.
class CModelManagerService final : public IModelService {
public:
    using Getter = CModelManager* (*)(const void* context);
    explicit CModelManagerService(CModelManager* manager) : m_pManager(manager) {}
    CModelManagerService(Getter getter, const void* context) : m_Getter(getter), m_pContext(context) {}

    bool HasModels() const override { return Manager() != nullptr; }
    CModelInstanceRef CreateObject(const std::string& file, int32_t mipShift, int32_t textureLevels) override;
    IModelInstance* GetSharedObject(const std::string& file, int32_t mipShift, int32_t textureLevels) override;

private:
    CModelManager* Manager() const { return m_Getter ? m_Getter(m_pContext) : m_pManager; }

    CModelManager* m_pManager = nullptr;
    Getter m_Getter = nullptr;
    const void* m_pContext = nullptr;
};

// The program's models: its model manager as it is at each call (none before the program made
// one, as in tests and tools). The engine's model manager installs it when the first one is
// made, so that the simulation, which links no engine, finds the program's models without
// naming the manager.
IModelService& ProgramModels();
void InstallProgramModels(IModelService* models);
