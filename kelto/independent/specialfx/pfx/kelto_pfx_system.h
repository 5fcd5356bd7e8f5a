#ifndef KELTO_PFX_SYSTEM_H
#define KELTO_PFX_SYSTEM_H

// Owner of every live particle effect. Game code and the update workers hand it requests
// (commands, moves, sounds) through lock-free queues; they are applied at one point per frame
// (UpdateDependencies) on the main thread. Update runs the particle update of all effects on
// the task workers; each render pass waits for it and empties its render type's queue.
//
// The registries, the threaded update list and the effects themselves change on the main
// thread only, and only while the update task is idle.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

class Kelto_PFX_Effect_Template;
class Kelto_PFX_RenderQueue;
class Kelto_PFX_Source;
class Kelto_Task;

enum Kelto_PFX_Command : s32
{
    KELTO_PFX_COMMAND_ADD_NEW_EFFECT = 0,
    KELTO_PFX_COMMAND_RESTART = 1,
    KELTO_PFX_COMMAND_STOP_EMITTING = 2,
    KELTO_PFX_COMMAND_STOP_NOW = 3,
    KELTO_PFX_COMMAND_RELEASE = 4,
    KELTO_PFX_COMMAND_HIDE = 5,
    KELTO_PFX_COMMAND_SHOW = 6,
};

enum Kelto_PFX_RenderType : u32
{
    KELTO_PFX_RENDER_TYPE_PRE_TONEMAP = 0,
    KELTO_PFX_RENDER_TYPE_HUD = 1,
    KELTO_PFX_RENDER_TYPE_SKYBOX = 2,
    KELTO_PFX_RENDER_TYPE_PROJECT_EFFECTS = 3,
    KELTO_PFX_RENDER_TYPE_UNDRAWN = 4,
    NUM_KELTO_PFX_RENDER_TYPES = 5,
};

// The registries an effect's set-up fills through AddEffectToTree.
enum Kelto_PFX_Registry : u32
{
    KELTO_PFX_REGISTRY_EFFECTS = 0,
    KELTO_PFX_REGISTRY_MAIN_THREAD = 1,
    KELTO_PFX_REGISTRY_SOUND = 2,
    KELTO_PFX_REGISTRY_PHOTONS = 3,
    KELTO_PFX_REGISTRY_LIT = 4,
    KELTO_PFX_REGISTRY_RENDER_BOUNDS = 5,
    NUM_KELTO_PFX_REGISTRIES = 6,
};

const u32 KELTO_PFX_MAX_ACTIVE_EFFECTS = 1024;

#define KELTO_PFX_EFFECT_STATS_FILE "logfiles\\pfx_effect_stats.txt"
#define KELTO_PFX_SOURCE_STATS_FILE "logfiles\\pfx_source_stats.txt"

struct Kelto_PFX_MoveRequest
{
    u32 m_uEffectID;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
    u8 m_ucHasOrientation;
    u8 m_ucFlag;
};

struct Kelto_PFX_SoundRequest
{
    u32 m_uSoundEventHash;
    Kelto_Vector_3 m_xPosition;
};

// A game hook that may give render type 3 to effects that have no render type yet.
class Kelto_PFX_RenderTypeOverride
{
public:
    virtual ~Kelto_PFX_RenderTypeOverride() {}
    virtual bool IsEnabled() const = 0;
    virtual bool ShouldOverride(const Kelto_PFX_Effect* pxEffect) const = 0;
};

class Kelto_PFX_System
{
public:
    static const u32 COMMAND_QUEUE_CAPACITY = 1024;
    static const u32 MOVE_QUEUE_CAPACITY = 1024;
    static const u32 SOUND_QUEUE_CAPACITY = 32;
    static const u32 THREADED_UPDATE_CAPACITY = 1024;
    static const u32 SOUND_SOURCE_GUID = 999;

    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Also called by the level and save loader before it loads. Effect IDs keep counting.
    static void ClearAll();
    static void UnloadTemplates();
    // The game switches this off at its pre-initialisation, so a reset keeps the templates.
    static void SetUnloadTemplatesOnReset(bool bUnload);
    static bool GetUnloadTemplatesOnReset();

    static void UpdateDependencies();
    static void Update();
    static void RenderEffects(u32 uRenderType);

    static bool CanCreateEffect();
    static u32 RegisterEffect(Kelto_PFX_Effect* pxEffect);
    static void AddEffectToTree(Kelto_PFX_Effect* pxEffect, Kelto_PFX_Registry eRegistry, bool bWarnIfPresent);
    static void QueueAddEffect(Kelto_PFX_Effect* pxEffect);
    static void AddEffectToThreadedUpdate(Kelto_PFX_Effect* pxEffect) { QueueAddEffect(pxEffect); }
    static void RemoveEffect(Kelto_PFX_Effect* pxEffect);

    static bool RestartEffect(u32 uEffectID);
    static bool StopEffect(u32 uEffectID, bool bNow);
    // Writes 0 into the handle. A release the command queue cannot take is kept and applied
    // at the next UpdateDependencies, so the effect is never left running without a handle.
    static u32& ReleaseEffect(u32& ruEffectID);
    static bool SetEffectHidden(u32 uEffectID, bool bHidden);
    static bool MoveEffect(u32& ruEffectID, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation,
                           u8 ucFlag);
    static bool MoveEffectWithDirection(u32& ruEffectID, const Kelto_Vector_3& xPosition,
                                        const Kelto_Vector_3& xDirection, u8 ucFlag);
    static bool SetEffectPosition(u32& ruEffectID, const Kelto_Vector_3& xPosition, u8 ucFlag);
    static bool MoveEffectPosition(u32& ruEffectID, const Kelto_Vector_3& xPosition, u8 ucFlag)
    {
        return SetEffectPosition(ruEffectID, xPosition, ucFlag);
    }
    static void SetEffectActive(u32 uEffectID, bool bActive, const Kelto_Vector_3& xPosition, u8 ucFlag);

    static Kelto_PFX_Effect* GetEffect(u32 uEffectID);
    static Kelto_PFX_Effect* GetMainThreadEffect(u32 uEffectID);
    static bool DoesEffectExist(u32 uEffectID) { return GetEffect(uEffectID) != nullptr; }
    static bool IsEffectValid(u32 uEffectID) { return DoesEffectExist(uEffectID); }
    static s32 GetEffectState(u32 uEffectID);
    static f32 GetEffectProgress(u32 uEffectID);
    static f32 GetLifeFraction(u32 uEffectID) { return GetEffectProgress(uEffectID); }
    static const Kelto_Bounding_Box* GetEffectRenderBounds(u32 uEffectID);
    static const Kelto_PFX_Effect_Template* GetEffectTemplate(u32 uEffectID);
    // The effect template of a hash, through the active override set.
    static const Kelto_PFX_Effect_Template* FindEffectTemplate(u32 uTemplateHash);

    // Any thread; false when the sound queue is full.
    static bool PlaySoundDeferred(u32 uSoundEventHash, const Kelto_Vector_3& xPosition);
    // Any thread, during the threaded update.
    static void AddToRenderQueue(u32 uRenderType, Kelto_PFX_Source* pxSource, u32 uPriority);
    static void RenderQueue(u32 uRenderType) { RenderEffects(uRenderType); }
    static Kelto_PFX_RenderQueue* GetRenderQueue(u32 uRenderType);

    static void CacheGlobalWind();
    static const Kelto_Vector_3& GetGlobalWind();
    // The type being drawn, 0 outside a render pass.
    static u32 GetCurrentRenderType();

    // Owned; replaces (and deletes) the previous hook. Null removes it.
    static void SetRenderTypeOverride(Kelto_PFX_RenderTypeOverride* pxOverride);
    static Kelto_PFX_RenderTypeOverride* GetRenderTypeOverride();

    static float GetMaxLightingLuminance();
    static bool* GetDumpStatsVariable();

    // For tests: the effects the threaded update runs, and the update task's items in the last
    // update (the threads it could share the effects among, its starter one of them).
    static u32 GetNumThreadedEffects();
    static u32 GetNumRegistered(Kelto_PFX_Registry eRegistry);
    static u32 GetUpdateTaskItems();
    static void DumpStats();

    // The update task's callback: every item takes effects by the shared index until none is
    // left, so each effect is updated once whatever the number of items.
    static void ThreadedUpdate(u32 uFirst, u32 uCount, u32 uTotal, void* pData);

private:
    static void PlayQueuedSound(u32 uSoundEventHash, const Kelto_Vector_3& xPosition);
    static void RenderHeatHaze();
    static void WaitForUpdate();
    static bool QueueCommand(s32 iCommand, u32 uEffectID);
    static bool PushMove(u32 uEffectID, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3* pxOrientation, u8 ucFlag);
};

#endif
