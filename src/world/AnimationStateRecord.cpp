/*
 * Saves and restores the animation an instance plays, passing the same five members in the same
 * order in both directions. Saving takes them from the live instance. Loading reads all five into
 * locals first, checks name, time and speed, gets the model from the game and checks the animation
 * index last, because its upper bound is that model's own count. The caller's reference is emptied
 * before the first check, so a refused load leaves it empty.
 */
#include "world/AnimationStateRecord.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "engine/models/ModelShape.h"
#include "game/GameEngine.h"
#include "objects/LevelFileName.h"

#include <cmath>

bool SerializeRecord(CTextArchive& a, SMeshRef& mesh, int flags)
{
    if (!a.IsLoading()) {
        IModelInstance* object = mesh.Get();
        if (!object)
            return true;
        AnimationState state;
        object->GetAnimationState(state);
        // An instance without a model is written with an empty name, which a load answers through
        // MissingMember.
        std::string name = object->GetModel() ? object->GetModel()->GetName() : std::string();
        bool isStatic = object->IsShared();
        a.MemberInt("animindex", state.m_AnimationId, flags);
        a.MemberInt("animtime", state.m_Elapsed, flags);
        a.MemberFloat("animspeed", state.m_Speed, flags);
        a.SerializeString("name", name, flags);
        a.MemberBool("isStatic", isStatic, flags);
        return true;
    }
    int32_t index = -1;
    int32_t elapsed = 0;
    float speed = 0.0f;
    std::string name;
    bool isStatic = false;
    a.MemberInt("animindex", index, flags);
    a.MemberInt("animtime", elapsed, flags);
    a.MemberFloat("animspeed", speed, flags);
    a.SerializeString("name", name, flags);
    a.MemberBool("isStatic", isStatic, flags);
    mesh.Reset();
    if (name.empty())
        return a.MissingMember(flags);
    // The name picks a file: it must stay inside the game's data.
    if (!IsSafeLevelFileName(name) || elapsed < 0 || !std::isfinite(speed)) {
        Logger().Warning("Animation: Modell \"%s\" mit Zeit %d abgewiesen.\n", name.c_str(), elapsed);
        a.SetLoadFailed();
        return false;
    }
    CGameEngine* game = a.GetContext<CGameEngine>();
    if (!game)
        return a.MissingMember(flags);
    if (isStatic)
        mesh = CModelInstanceRef::Borrowed(game->LoadSharedModel(name, true));
    else
        mesh = game->LoadModel(name, true);
    IModelInstance* object = mesh.Get();
    if (!object)
        return a.MissingMember(flags);
    const int32_t count = object->GetModel() ? object->GetModel()->GetAnimationCount() : 0;
    // -1 means that no animation is started and passes for every model, even with a count of 0.
    // With three animations, -1 to 2 are accepted.
    if (index < -1 || index >= count) {
        Logger().Warning("Animation %d von \"%s\" gibt es nicht (%d Animationen).\n", index, name.c_str(), count);
        mesh.Reset();
        a.SetLoadFailed();
        return false;
    }
    if (index >= 0)
        object->StartAnimation(index, speed, false, elapsed);
    return true;
}
