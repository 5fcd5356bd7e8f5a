/*
 * Runs the AI as one replaceable singleton: static entry points forward to an instance made by a
 * hook or by default. Initialise builds the registries and the animation and behaviour-tree
 * support; each Update then runs the brains, two time-budgeted schedulers and an end call for the
 * brains that want it. Brains join through RegisterBrain and leave through UnregisterBrain, and a
 * change counter keeps the lookup by owner GUID from using outdated slots. The brain list outlives
 * the instance, so brains have to be gone before Shutdown or Reset. Console commands read and flip
 * the debug switches.
 */
#include "project/vesk/core/vesk_system.h"

#include <cmath>
#include <optional>

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/core/kelto_anytype_poolkeeper.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_sequences.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_movegamescene.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "kelto/independent/rendering/kelto_font.h"

Vesk_System* Vesk_System::s_pxVeskSystem = nullptr;
// Has to be set before Initialise, which asks it for the instance; a null hook, or one that
// returns null, gives the plain Vesk_System.
Vesk_System::CreateHook Vesk_System::s_pfnCreate = nullptr;
// Static, yet tied to the instance: InitialiseThis fills both registry pointers and ShutdownThis
// nulls them, so code outside that span finds null.
Vesk_Sound_Registry* Vesk_System::s_pxSoundRegistry = nullptr;
Vesk_Move_Registry* Vesk_System::s_pxMoveRegistry = nullptr;
bool Vesk_System::s_bUpdateEnabled = true;
bool Vesk_System::s_bRenderNavWaypoints = false;
bool Vesk_System::s_bRenderNavLinks = false;
bool Vesk_System::s_bRenderBlockedNavLinks = false;
bool Vesk_System::s_bRenderSchedulerStats = false;
// Kept squared: Cmd_NavRange stores an entered 30 as 900 and takes the root again to print it.
f32 Vesk_System::s_fNavRenderRangeSquared = Vesk_System::fDEFAULT_NAV_RENDER_RANGE * Vesk_System::fDEFAULT_NAV_RENDER_RANGE;
unsigned Vesk_System::s_uActorRenderLevel = 0;
Kelto_Vector_2 Vesk_System::s_xStatsTextPosition(0.0f, 0.0f);

namespace
{
const int iCPU_PROFILE_VESK_UPDATE = 61;
const u32 uSET_PAUSED_PAYLOAD = 8;

// Built on first use: brains can exist before the program's main code runs
// only in tests, but the list must never be used before it is constructed.
Kelto_Collection_LinkedList<Vesk_Brain*>& Brains()
{
    static Kelto_Collection_LinkedList<Vesk_Brain*> s_xBrains;
    return s_xBrains;
}

// Counts every brain registered or unregistered: a brain found by its owner's GUID is kept only
// while the list holds the same brains.
u32& BrainsVersion()
{
    static u32 s_uVersion = 0;
    return s_uVersion;
}

// Behaviours read entity properties into variants every frame, most of them made and dropped at
// once: while any brain is registered the variants' pools keep their blocks rather than take one
// from the allocator and free it again for each read.
std::optional<Kelto_Any_PoolKeeper>& VariantPoolKeeper()
{
    static std::optional<Kelto_Any_PoolKeeper> s_xKeeper;
    return s_xKeeper;
}

// Walks the list in registration order and gives the first match, so the cost grows with the
// number of brains; FindBrainByOwnerGUID puts its slots in front of this.
Vesk_Brain* FindBrainInList(u32 uGuid)
{
    for (auto xIt = Brains().Begin(); xIt.IsValid(); xIt.Next())
        if ((*xIt.GetData())->GetOwnerGUID() == uGuid)
            return *xIt.GetData();
    return nullptr;
}

// Built on first use and not destroyed by ShutdownThis, so the same object serves a system that is
// initialised again.
Kelto_Scheduler& BehaviourScheduler()
{
    static Kelto_Scheduler s_xScheduler;
    return s_xScheduler;
}

Kelto_Scheduler& KnowledgeScheduler()
{
    static Kelto_Scheduler s_xScheduler;
    return s_xScheduler;
}

const char* OnOff(bool b)
{
    return b ? "On" : "Off";
}

bool PrintHelp(const char* szName, const char* szHelp)
{
    Kelto_CommandConsole::Printf("%s", szName);
    Kelto_CommandConsole::Printf("%s", szHelp);
    return true;
}

// The system registers its items at every initialisation; an item that a
// project system already put in place is kept.
template <class THandler>
void AddCmdOnce(const Kelto_UnicodeChar* wszName, THandler pfnHandler,
                Kelto_CommandConsole_ItemInfo* (*pfnAdd)(const Kelto_UnicodeChar*, THandler))
{
    if (!Kelto_CommandConsole::CmdExists(wszName))
        pfnAdd(wszName, pfnHandler);
}

// Sets an entity debug-render category to the value (toggling it only when it differs).
bool RenderCategoryCommand(const char* szCategory, const char* szLine, bool bValue, bool bNoParameter)
{
    const u32 uHash = Kelto_GetHashID(szCategory);
    if (!bNoParameter && Kelto_Entity_System::IsDebugRenderCategoryEnabled(uHash) != bValue)
        Kelto_Entity_System::ToggleDebugRenderCategory(uHash);
    Kelto_CommandConsole::Printf(szLine, OnOff(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uHash)));
    return true;
}

// szLine is a format with one %s for On or Off. Without a parameter the switch stays as it is and
// its state is just printed.
bool SwitchCommand(bool& rbSwitch, const char* szLine, bool bValue, bool bNoParameter)
{
    if (!bNoParameter)
        rbSwitch = bValue;
    Kelto_CommandConsole::Printf(szLine, OnOff(rbSwitch));
    return true;
}
}

// ---------------------------------------------------------------------------
// Life

void Vesk_System::Initialise()
{
    KELTO_ASSERT(( s_pxVeskSystem == NULL ), "Vesk_System::Initialise - system already initialised");
    // A second set-up would replace the registries and pools the running system holds.
    if (s_pxVeskSystem)
        return;
    s_pxVeskSystem = s_pfnCreate ? s_pfnCreate() : nullptr;
    if (!s_pxVeskSystem)
        s_pxVeskSystem = KELTO_NEW Vesk_System();
    // The pointer is set before the set-up, so code that InitialiseThis calls can already reach
    // the system.
    s_pxVeskSystem->InitialiseThis();
}

void Vesk_System::PostLoadInitialise()
{
    KELTO_ASSERT(s_pxVeskSystem, "Vesk_System::PostLoadInitialise - system is not initialised");
    if (s_pxVeskSystem)
        s_pxVeskSystem->PostLoadInitialiseThis();
}

void Vesk_System::Update()
{
    Kelto_CPUProfile::StartTimer(iCPU_PROFILE_VESK_UPDATE);
    if (s_pxVeskSystem)
        s_pxVeskSystem->UpdateThis();
    Kelto_CPUProfile::StopTimer(iCPU_PROFILE_VESK_UPDATE);
}

void Vesk_System::Render()
{
    if (s_pxVeskSystem)
        s_pxVeskSystem->RenderThis();
}

void Vesk_System::Reset()
{
    if (s_pxVeskSystem)
        s_pxVeskSystem->ResetThis();
}

void Vesk_System::Shutdown()
{
    if (!s_pxVeskSystem)
        return;
    // Runs while the object is whole and the static pointer still set, so the clean-up can reach
    // the system. A second Shutdown finds null and does nothing.
    s_pxVeskSystem->ShutdownThis();
    delete s_pxVeskSystem;
    s_pxVeskSystem = nullptr;
}

void Vesk_System::InitialiseThis()
{
    RegisterConsoleItems();
    // A factory may return null: the system then runs without that registry, which is why the
    // calls on it are guarded.
    s_pxMoveRegistry = CreateMoveRegistry();
    if (s_pxMoveRegistry)
        s_pxMoveRegistry->Initialise();
    // The animation-template system comes up before its sequences and game scene are handed to the
    // brains and the move data; ShutdownThis takes both pointers back before it shuts that system
    // down.
    Vesk_Gamescene_AnimTemplate_System::Initialise();
    Vesk_Brain::SetAnimSequences(&Vesk_Gamescene_AnimTemplate_Sequences::Get());
    Kelto_MoveData_Animation::SetGameScene(&Vesk_Gamescene_MoveGameScene::Get());
    Vesk_BehaviourTree_System::Initialise();
    Vesk_Brain::InitialiseStatic();
    Kelto_Scheduler::Initialise();
    // Set at each initialisation, as the scheduler objects persist between systems and could hold
    // another budget.
    BehaviourScheduler().SetTimeBudget(fDEFAULT_SCHEDULER_BUDGET);
    KnowledgeScheduler().SetTimeBudget(fDEFAULT_SCHEDULER_BUDGET);
    s_pxSoundRegistry = CreateSoundRegistry();
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Initialise();
}

void Vesk_System::UpdateThis()
{
    UpdateWith(Kelto_Timers::GetGameFrameTime());
}

// One frame of AI in three passes: per-frame updates of the active brains, then scheduled work,
// then the end calls. The argument lets a caller step the brains by a time other than the frame's;
// the sound registry is still updated through its own Update, which by default uses the game frame
// time.
void Vesk_System::UpdateWith(f32 fSeconds)
{
    if (s_bUpdateEnabled)
    {
        // A brain's update may delete another brain's owner: the next link is taken first.
        for (auto xIt = Brains().Begin(); xIt.IsValid();)
        {
            Vesk_Brain* pxBrain = *xIt.GetData();
            xIt.Next();
            if (pxBrain->IsActive())
                pxBrain->DoPerFrameUpdate(fSeconds);
        }
        // Behaviours go before knowledge, and both before the end calls, so an end update sees
        // what this frame's scheduled work has changed.
        BehaviourScheduler().Update();
        KnowledgeScheduler().Update();
        for (auto xIt = Brains().Begin(); xIt.IsValid();)
        {
            Vesk_Brain* pxBrain = *xIt.GetData();
            xIt.Next();
            // Asked after the passes above and apart from IsActive, so a brain skipped in the
            // first loop can still get its end call.
            if (pxBrain->ShouldCallEndUpdate())
                pxBrain->DoOnEndUpdate();
        }
    }
    // Outside the switch: noises keep ageing while AI.System.Update is off, so they do not pile up
    // during a long stop.
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Update();
}

void Vesk_System::RenderThis()
{
    // Back to its start for each frame, since RenderSchedulerStats moves the position down as it
    // prints.
    s_xStatsTextPosition = Kelto_Vector_2(20.0f, 20.0f);
    Kelto_Font_System::SelectDefaultFont();
    if (s_bUpdateEnabled && s_bRenderSchedulerStats)
        RenderSchedulerStats();
    if (s_bRenderNavWaypoints)
        RenderNavWaypoints();
    if (s_bRenderNavLinks)
        RenderNavLinks();
    if (s_bRenderBlockedNavLinks)
        RenderBlockedNavLinks();
}

// Brains must be unregistered by now: they would be left without the static brain data, behaviour
// trees and animation sequences that are released below.
void Vesk_System::ShutdownThis()
{
    KELTO_ASSERT(Brains().IsEmpty(), "Vesk_System::ShutdownThis - brains still exist");
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Shutdown();
    DestroySoundRegistry(s_pxSoundRegistry);
    delete s_pxMoveRegistry;
    s_pxMoveRegistry = nullptr;
    Kelto_Scheduler::Shutdown();
    Vesk_Brain::ShutdownStatic();
    Vesk_BehaviourTree_System::Shutdown();
    Vesk_Brain::SetAnimSequences(nullptr);
    // Withdrawn only if it is still this system's own, so a game scene set by other code in the
    // meantime is left in place.
    if (Kelto_MoveData_Animation::GetGameScene() == &Vesk_Gamescene_MoveGameScene::Get())
        Kelto_MoveData_Animation::SetGameScene(nullptr);
    Vesk_Gamescene_MoveGameScene::Get().Clear();
    Vesk_Gamescene_AnimTemplate_System::Shutdown();
}

// Lighter than a shutdown: drops the noises and keeps the registries and moves for further use.
void Vesk_System::ResetThis()
{
    KELTO_ASSERT(Brains().IsEmpty(), "Vesk_System::ResetThis - brains still exist");
    if (s_pxSoundRegistry)
        s_pxSoundRegistry->Clear();
}

void Vesk_System::PostLoadInitialiseThis()
{
    ResetSchedulerStats();
}

Vesk_Sound_Registry* Vesk_System::CreateSoundRegistry()
{
    return KELTO_NEW Vesk_Sound_Registry();
}

// Partner of CreateSoundRegistry: an override of one that allocates in another way needs an
// override of the other. The pointer comes by reference so that the static is null afterwards, as
// its users test it.
void Vesk_System::DestroySoundRegistry(Vesk_Sound_Registry*& rpxRegistry)
{
    delete rpxRegistry;
    rpxRegistry = nullptr;
}

// ShutdownThis frees the result with a plain delete and has no matching destroy method, so an
// override has to return an object that delete can free.
Vesk_Move_Registry* Vesk_System::CreateMoveRegistry()
{
    return KELTO_NEW Vesk_Move_Registry();
}

void Vesk_System::ResetSchedulerStats()
{
    BehaviourScheduler().ResetStatistics();
    KnowledgeScheduler().ResetStatistics();
}

void Vesk_System::RenderNavWaypoints()
{
    if (Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance())
        pxNavigation->DebugDrawWaypoints(0xFFFFFFFF, 4, 2);
}

void Vesk_System::RenderNavLinks()
{
    if (Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance())
        pxNavigation->DebugDrawLinks(0xFFFFFFFF);
}

void Vesk_System::RenderBlockedNavLinks()
{
    // Another colour than RenderNavLinks uses; RenderThis draws these after all links, so blocked
    // ones stand out when both switches are on.
    if (Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance())
        pxNavigation->DebugDrawBlockedLinks(0xFFFF0000);
}

void Vesk_System::RenderSchedulerStats()
{
    // A reference, so each step moves the shared position on for whatever prints next. Each block
    // takes a title line and five lines of figures: with a font height of 10 and a start at 20,
    // the first figures begin at 30, the second title is at 80, its figures at 90, and the next
    // free line is at 140.
    Kelto_Vector_2& rxAt = s_xStatsTextPosition;
    Kelto_Font_System::Printf(rxAt.x, rxAt.y, 1.0f, 0xFFFFFFFF, 0x1000, "Behaviour Scheduler:");
    rxAt.y += Kelto_Font_System::GetFontHeight();
    BehaviourScheduler().RenderStatistics(rxAt.x, rxAt.y);
    rxAt.y += 5.0f * Kelto_Font_System::GetFontHeight();
    Kelto_Font_System::Printf(rxAt.x, rxAt.y, 1.0f, 0xFFFFFFFF, 0x1000, "Knowledge Scheduler:");
    rxAt.y += Kelto_Font_System::GetFontHeight();
    KnowledgeScheduler().RenderStatistics(rxAt.x, rxAt.y);
    rxAt.y += 5.0f * Kelto_Font_System::GetFontHeight();
}

// ---------------------------------------------------------------------------
// Brains

void Vesk_System::RegisterBrain(Vesk_Brain* pxBrain)
{
    // A second registration is reported and ignored, as a brain listed twice would be updated
    // twice a frame.
    const bool bNew = Brains().FindIterator(pxBrain).IsInvalid();
    KELTO_ASSERT(bNew, "Vesk_System::RegisterBrain - brain already registered");
    if (bNew)
    {
        // Tested before the push, so the keeper is made with the first brain; UnregisterBrain
        // drops it with the last.
        if (Brains().IsEmpty())
            VariantPoolKeeper().emplace();
        Brains().PushBack(pxBrain);
        ++BrainsVersion();
    }
}

void Vesk_System::UnregisterBrain(Vesk_Brain* pxBrain)
{
    const bool bKnown = Brains().FindIterator(pxBrain).IsValid();
    KELTO_ASSERT(bKnown, "Vesk_System::UnregisterBrain - brain not registered");
    if (bKnown)
    {
        Brains().Remove(pxBrain);
        // Makes the slots of FindBrainByOwnerGUID stale, so that none can return this brain after
        // its memory is freed.
        ++BrainsVersion();
        if (Brains().IsEmpty())
            VariantPoolKeeper().reset();
    }
}

Vesk_Brain* Vesk_System::FindBrainByOwnerGUID(u32 uGuid)
{
    if (uGuid == 999u)
        return nullptr;
    // The slots are plain statics without a lock, so just the main thread uses them; other threads
    // walk the list at full cost.
    if (!Kelto_Core::IsMainThread())
        return FindBrainInList(uGuid);
    // A squad asks after each member's brain many times a frame, and the walk asks every brain's
    // owner: a brain found is kept in a slot by the GUID's low bits (a squad's GUIDs run in a row)
    // while the list holds the same brains, and is given again only while its owner still has the
    // GUID. What is not found is looked for again each time: an owner may take the GUID later.
    struct Slot
    {
        u32 uGuid;
        Vesk_Brain* pxBrain;
    };
    static const u32 uSLOTS = 64;
    static Slot s_axSlots[uSLOTS] = {};
    static u32 s_uVersion = 0;
    static bool s_bValid = false;
    // A brain added or removed since the last call empties all 64 slots, because a slot cannot
    // show whether its pointer is still alive, and the GUID test below reads through that pointer.
    if (!s_bValid || BrainsVersion() != s_uVersion)
    {
        for (Slot& rxSlot : s_axSlots)
            rxSlot = Slot{0, nullptr};
        s_uVersion = BrainsVersion();
        s_bValid = true;
    }
    // GUIDs 100 to 107 take slots 36 to 43 without a clash, while 2, 66 and 130 share slot 2 and
    // push each other out, which costs a new walk but gives no wrong answer.
    Slot& rxSlot = s_axSlots[uGuid % uSLOTS];
    // An empty slot holds GUID 0, so the pointer test keeps a lookup of 0 from matching it. The
    // owner is asked again since its GUID can change without a change to the list.
    if (rxSlot.pxBrain && rxSlot.uGuid == uGuid && rxSlot.pxBrain->GetOwnerGUID() == uGuid)
        return rxSlot.pxBrain;
    Vesk_Brain* pxBrain = FindBrainInList(uGuid);
    if (pxBrain)
        rxSlot = Slot{uGuid, pxBrain};
    return pxBrain;
}

const Kelto_Collection_LinkedList<Vesk_Brain*>& Vesk_System::GetBrains() { return Brains(); }

Kelto_Scheduler& Vesk_System::GetBehaviourScheduler() { return BehaviourScheduler(); }

Kelto_Scheduler& Vesk_System::GetKnowledgeScheduler() { return KnowledgeScheduler(); }

// ---------------------------------------------------------------------------
// Console

void Vesk_System::RegisterConsoleItems()
{
    AddCmdOnce(u"AI.Actor.Breakpoints.Toggle", &Cmd_BreakpointsToggle, &Kelto_CommandConsole::AddCmd_UInt);
    AddCmdOnce(u"AI.Actor.Breakpoints.Unpause", &Cmd_BreakpointsUnpause, &Kelto_CommandConsole::AddCmd_UInt);
    AddCmdOnce(u"AI.Actor.Render.All", &Cmd_RenderAll, &Kelto_CommandConsole::AddCmd_Bool);
    // The console is given the address of the static, so the level needs no handler and can be set
    // whether or not a system exists.
    if (!Kelto_CommandConsole::VarExists(u"AI.Actor.Render.Level"))
        Kelto_CommandConsole::AddVar_UInt(u"AI.Actor.Render.Level", &s_uActorRenderLevel, 0u, 2147483647u);
    AddCmdOnce(u"AI.GS2.Render", &Cmd_RenderGS2, &Kelto_CommandConsole::AddCmd_Bool);
    AddCmdOnce(u"AI.Nav.Render.Links.All", &Cmd_NavLinksAll, &Kelto_CommandConsole::AddCmd_Bool);
    AddCmdOnce(u"AI.Nav.Render.Links.Blocked", &Cmd_NavLinksBlocked, &Kelto_CommandConsole::AddCmd_Bool);
    AddCmdOnce(u"AI.Nav.Render.Range", &Cmd_NavRange, &Kelto_CommandConsole::AddCmd_Float);
    AddCmdOnce(u"AI.Nav.Render.WPs", &Cmd_NavWaypoints, &Kelto_CommandConsole::AddCmd_Bool);
    AddCmdOnce(u"AI.Scheduler.Render", &Cmd_SchedulerRender, &Kelto_CommandConsole::AddCmd_Bool);
    if (!Kelto_CommandConsole::CmdExists(u"AI.Scheduler.ResetStats"))
        Kelto_CommandConsole::AddCmd_Void(u"AI.Scheduler.ResetStats", &Cmd_SchedulerResetStats);
    AddCmdOnce(u"AI.Spawners.Render", &Cmd_RenderSpawners, &Kelto_CommandConsole::AddCmd_Bool);
    AddCmdOnce(u"AI.System.Update", &Cmd_SystemUpdate, &Kelto_CommandConsole::AddCmd_Bool);
    if (!Kelto_CommandConsole::CmdExists(u"AI.System.PrintAllocations"))
        Kelto_CommandConsole::AddCmd_Void(u"AI.System.PrintAllocations", &Cmd_PrintAllocations);
    if (!Kelto_CommandConsole::CmdExists(u"AI.System.PrintBehaviourSizes"))
        Kelto_CommandConsole::AddCmd_Void(u"AI.System.PrintBehaviourSizes", &Cmd_PrintBehaviourSizes);
}

bool Vesk_System::Cmd_BreakpointsToggle(unsigned uGuid, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Actor.Breakpoints.Toggle", "Toggles breakpoints on or off for an actor.");
    // The parameter is the actor's GUID, not an on or off value: giving it flips that actor's
    // state. With no parameter the report is for owner GUID 0 and nothing changes.
    const u32 uOwner = bNoParameter ? 0u : uGuid;
    Vesk_Brain* pxBrain = FindBrainByOwnerGUID(uOwner);
    if (!pxBrain)
    {
        Kelto_CommandConsole::Printf("Could not find a brain with owner guid %u.", uOwner);
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf("Actor %u has breakpoints %s", uOwner,
                                     pxBrain->AreBreakpointsDisabled() ? "disabled" : "enabled");
        return true;
    }
    pxBrain->SetBreakpointsDisabled(!pxBrain->AreBreakpointsDisabled());
    if (pxBrain->AreBreakpointsDisabled())
        Kelto_CommandConsole::Printf("Actor %u breakpoints disabled.", uOwner);
    else
        Kelto_CommandConsole::Printf("Actor %u breakpoints enabled.", uOwner);
    return true;
}

// With a GUID it unpauses by posting a message and not by a direct call, so the change takes the
// brain's usual message path. Without one it just reports on owner GUID 0.
bool Vesk_System::Cmd_BreakpointsUnpause(unsigned uGuid, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Actor.Breakpoints.Unpause",
                         "Unpauses an actor that has been paused (by a breakpoint or message).");
    const u32 uOwner = bNoParameter ? 0u : uGuid;
    Vesk_Brain* pxBrain = FindBrainByOwnerGUID(uOwner);
    if (!pxBrain)
    {
        Kelto_CommandConsole::Printf("Could not find a brain with owner guid %u.", uOwner);
        return true;
    }
    if (bNoParameter)
    {
        Kelto_CommandConsole::Printf("Actor %u is %s", uOwner, pxBrain->IsPaused() ? "paused" : "not paused");
        return true;
    }
    if (!pxBrain->IsPaused())
    {
        Kelto_CommandConsole::Printf("Actor %u is not paused.", uOwner);
        return true;
    }
    const u8 aucPayload[uSET_PAUSED_PAYLOAD] = {};
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, uSET_PAUSED_PAYLOAD, 0, aucPayload);
    if (pxMessage)
    {
        pxMessage->SetFromGuid(uOwner);
        pxMessage->SetToGuid(uOwner);
        pxBrain->PostMessage(pxMessage);
        // Still owned here after PostMessage, so it is freed here.
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_CommandConsole::Printf("Actor %u unpaused.", uOwner);
    return true;
}

bool Vesk_System::Cmd_RenderAll(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Actor.Render.All", "Toggles AI rendering for all actors.");
    // The category is found by the hash of this text, so a changed letter would name another
    // category.
    return RenderCategoryCommand("AI Controlled", "Render All Actors: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_RenderGS2(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.GS2.Render", "Toggles rendering of GS2 objects.");
    return RenderCategoryCommand("GS2", "Render GS2 Objects: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_RenderSpawners(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Spawners.Render", "Toggles rendering of Spawners.");
    return RenderCategoryCommand("Spawners", "Render Spawners: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_NavLinksAll(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Nav.Render.Links.All", "Toggles rendering of all Nav Links.");
    return SwitchCommand(s_bRenderNavLinks, "Render All Nav Links: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_NavLinksBlocked(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Nav.Render.Links.Blocked", "Toggles rendering of Blocked Nav Links.");
    return SwitchCommand(s_bRenderBlockedNavLinks, "Render Blocked Nav Links: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_NavRange(float fValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Nav.Render.Range", "Sets the Range to render NAV data.");
    // Squaring drops the sign, so -30 and 30 both give a range of 30.
    if (!bNoParameter)
        s_fNavRenderRangeSquared = fValue * fValue;
    Kelto_CommandConsole::Printf("Nav data render range: %f", (double)std::sqrt(s_fNavRenderRangeSquared));
    return true;
}

bool Vesk_System::Cmd_NavWaypoints(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Nav.Render.WPs", "Toggles rendering of Nav Waypoints.");
    return SwitchCommand(s_bRenderNavWaypoints, "Render Nav WPs: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_SchedulerRender(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Scheduler.Render", "Toggles the rendering of the scheduler.");
    return SwitchCommand(s_bRenderSchedulerStats, "Render Scheduler: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_SchedulerResetStats(bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.Scheduler.ResetStats", "Resets the scheduler statistics.");
    // ShutdownThis leaves the console items in place, so the command may run when there is no
    // system.
    if (s_pxVeskSystem)
        s_pxVeskSystem->ResetSchedulerStats();
    Kelto_CommandConsole::Printf("%s", "Reset scheduler statistics.");
    return true;
}

bool Vesk_System::Cmd_SystemUpdate(bool bValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.System.Update", "Toggles the AI updating.");
    // Off stops the brains and both schedulers and hides the scheduler figures; the drawing of
    // navigation data and the ageing of noises go on.
    return SwitchCommand(s_bUpdateEnabled, "Update AI: %s", bValue, bNoParameter);
}

bool Vesk_System::Cmd_PrintAllocations(bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.System.PrintAllocations", "Prints the memory allocations associated with the AI.");
    // A static report, so it needs no running system; navigation adds its own figures if it
    // exists.
    Vesk_Brain::PrintAllocations();
    if (Kelto_AI_Navigation_System* pxNavigation = Kelto_AI_Navigation_System::GetInstance())
        pxNavigation->ReportMemory();
    return true;
}

bool Vesk_System::Cmd_PrintBehaviourSizes(bool bHelp)
{
    if (bHelp)
        return PrintHelp("AI.System.PrintBehaviourSizes", "Prints the size of the AI behaviours.");
    Vesk_Brain::PrintBehaviourSizes();
    return true;
}
