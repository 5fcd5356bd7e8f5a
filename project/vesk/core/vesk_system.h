#ifndef VESK_SYSTEM_H
#define VESK_SYSTEM_H

// The AI framework's system object: the list of live brains in registration
// order, the Behaviour and Knowledge Schedulers, the AI sound and move
// registries and the "AI." console items. Every frame "Vesk Update" ticks every
// brain and both schedulers. A project supplies a derived object through its
// hook; every state lives in the statics, and the static operations call the
// object's virtual ones so the project can extend each step.

#include "kelto/independent/collections/kelto_collection_linkedlist.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Scheduler;
class Vesk_Brain;
class Vesk_Move_Registry;
class Vesk_Sound_Registry;

class Vesk_System
{
public:
    typedef Vesk_System* (*CreateHook)();
    static constexpr f32 fDEFAULT_SCHEDULER_BUDGET = 0.002f;
    static constexpr f32 fDEFAULT_NAV_RENDER_RANGE = 40.0f;

    Vesk_System() {}
    virtual ~Vesk_System() {}
    Vesk_System(const Vesk_System&) = delete;
    Vesk_System& operator=(const Vesk_System&) = delete;

    static void Initialise();
    static void PostLoadInitialise();
    static void Update();
    static void Render();
    static void Reset();
    static void Shutdown();

    static void RegisterBrain(Vesk_Brain* pxBrain);
    static void UnregisterBrain(Vesk_Brain* pxBrain);
    // Null for GUID 999 (no entity), else the first brain whose owner has it.
    static Vesk_Brain* FindBrainByOwnerGUID(u32 uGuid);
    static const Kelto_Collection_LinkedList<Vesk_Brain*>& GetBrains();
    static Kelto_Scheduler& GetBehaviourScheduler();
    static Kelto_Scheduler& GetKnowledgeScheduler();
    static Vesk_Sound_Registry* GetSoundRegistry() { return s_pxSoundRegistry; }
    static Vesk_Move_Registry* GetMoveRegistry() { return s_pxMoveRegistry; }
    static Vesk_System* GetSystem() { return s_pxVeskSystem; }

    static bool IsUpdateEnabled() { return s_bUpdateEnabled; }
    static void SetUpdateEnabled(bool bEnabled) { s_bUpdateEnabled = bEnabled; }
    static f32 GetNavRenderRangeSquared() { return s_fNavRenderRangeSquared; }
    static u32 GetActorRenderLevel() { return s_uActorRenderLevel; }

    // The game's system object; null leaves the framework's own.
    static void SetProjectCreateHook(CreateHook pfnCreate) { s_pfnCreate = pfnCreate; }
    static CreateHook GetProjectCreateHook() { return s_pfnCreate; }

protected:
    // Where the next line of the scheduler statistics goes; each block moves it down.
    static Kelto_Vector_2& GetStatsTextPosition() { return s_xStatsTextPosition; }
    virtual void InitialiseThis();
    virtual void UpdateThis();
    virtual void RenderThis();
    virtual void ShutdownThis();
    virtual void ResetThis();
    virtual void PostLoadInitialiseThis();
    virtual Vesk_Sound_Registry* CreateSoundRegistry();
    virtual void DestroySoundRegistry(Vesk_Sound_Registry*& rpxRegistry);
    virtual Vesk_Move_Registry* CreateMoveRegistry();
    virtual void ResetSchedulerStats();
    virtual void RenderNavWaypoints();
    virtual void RenderNavLinks();
    virtual void RenderBlockedNavLinks();
    virtual void RenderSchedulerStats();

    // The frame's work with a given frame time: brains, schedulers, end updates, sounds.
    void UpdateWith(f32 fSeconds);
    // The handler of "AI.Actor.Render.All": switches the "AI Controlled" category and prints its state.
    static bool Cmd_RenderAll(bool bValue, bool bNoParameter, bool bHelp);

private:
    static void RegisterConsoleItems();
    static bool Cmd_BreakpointsToggle(unsigned uGuid, bool bNoParameter, bool bHelp);
    static bool Cmd_BreakpointsUnpause(unsigned uGuid, bool bNoParameter, bool bHelp);
    static bool Cmd_RenderGS2(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_RenderSpawners(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_NavLinksAll(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_NavLinksBlocked(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_NavRange(float fValue, bool bNoParameter, bool bHelp);
    static bool Cmd_NavWaypoints(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_SchedulerRender(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_SchedulerResetStats(bool bHelp);
    static bool Cmd_SystemUpdate(bool bValue, bool bNoParameter, bool bHelp);
    static bool Cmd_PrintAllocations(bool bHelp);
    static bool Cmd_PrintBehaviourSizes(bool bHelp);

    static Vesk_System* s_pxVeskSystem;
    static CreateHook s_pfnCreate;
    static Vesk_Sound_Registry* s_pxSoundRegistry;
    static Vesk_Move_Registry* s_pxMoveRegistry;
    static bool s_bUpdateEnabled;
    static bool s_bRenderNavWaypoints;
    static bool s_bRenderNavLinks;
    static bool s_bRenderBlockedNavLinks;
    static bool s_bRenderSchedulerStats;
    static f32 s_fNavRenderRangeSquared;
    static unsigned s_uActorRenderLevel;
    static Kelto_Vector_2 s_xStatsTextPosition;
};

#endif
