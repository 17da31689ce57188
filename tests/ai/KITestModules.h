#pragma once
// Modules for the AI tests, assembled from our assembler's text, and a control with engines to
// run them in.
#include "KIAssembler.h"
#include "ai/KIControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The template of a source; the test fails on an assembler error.
inline std::unique_ptr<CKIModuleObject> AssembleTemplate(const std::string& source)
{
    KIAssembledModule out;
    std::string error;
    EXPECT_TRUE(AssembleModule(source, "test.kia", out, error)) << error;
    auto made = std::make_unique<CKIModuleObject>(nullptr, out.name, "", out.text, "data/kimodules/", out.id,
                                                  out.parameterCount);
    EXPECT_TRUE(made->LoadModuleData(out.file.data(), out.file.size()));
    return made;
}

inline std::vector<uint8_t> AssembleFile(const std::string& source)
{
    KIAssembledModule out;
    std::string error;
    EXPECT_TRUE(AssembleModule(source, "test.kia", out, error)) << error;
    return out.file;
}

// A control without a game, with an engine for player 0.
struct KIWorld {
    KIWorld()
    {
        control.CreateEngine(0);
        engine = control.GetEngine(0);
    }
    CKIModuleObject& Add(const std::string& source) { return *control.InsertTemplate(AssembleTemplate(source)); }
    // A free-standing instance of module id (not a handle), as the engine would make it.
    std::unique_ptr<CKIModuleObject> Instance(int32_t id, const std::vector<int32_t>& stack = {})
    {
        auto instance = control.FindTemplate(id)->CreateInstance(engine, nullptr, false);
        std::vector<int32_t> params{static_cast<int32_t>(stack.size())};
        params.insert(params.end(), stack.begin(), stack.end());
        instance->SetParams(params);
        return instance;
    }
    // Runs until the module ends (at most limit Run calls); the number of calls.
    static int RunToEnd(CKIModuleObject& module, int limit = 10000)
    {
        int calls = 0;
        while (!(module.GetStatus() & KIST_ENDED) && calls < limit) {
            module.Run(false, 6);
            ++calls;
        }
        return calls;
    }
    CKIControl control{nullptr};
    CKIEngine* engine = nullptr;
};
