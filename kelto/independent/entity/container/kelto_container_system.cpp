/*
 * Keeps the process-wide books on container parts: definitions stored by hash, instances made from
 * them, and the callbacks those instances have asked for. A client interface is registered under a
 * handle, and the tick, movement and timer lists hold that handle with a unique ID instead of a
 * pointer. Update resolves each entry just before its call, so an instance that has gone drops out
 * of the schedule. It runs timers, ticks and external movement first, then raises the events of
 * entities marked as changed. The shared state sits in one function-local static, reached through
 * State().
 */
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <algorithm>
#include <map>
#include <vector>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const int iCPU_PROFILE_CONTAINER_UPDATE = 86;
// CreateServerInstance follows eight attachments and still builds the part behind them; a ninth
// attachment in a row asserts and gives null.
const u32 uMAX_ATTACHMENT_LINKS = 8;

// A hash table used as a set: each GUID is stored as its own value, and only the key is read back.
typedef Kelto_Collection_HashTable<u32, u32> ChangedEntitySet;

// Each of the three schedule lists has this capacity for itself. The tick and movement lists hold
// an identifier once, whereas one instance may take several timer entries.
const u32 uSCHEDULE_CAPACITY = 1024;

struct TimerRecord
{
    // An absolute game time, not a duration: AddTimer adds the current time before it stores the
    // record.
    f32 m_fExpiry = 0.0f;
    // The adding order, so a walk can tell the records its own callbacks added.
    u64 m_uSerial = 0;
    // Its context hash goes back to the instance in OnTimerExpired, which lets one instance tell
    // several timers apart.
    Kelto_ContainerInstanceIdentifier m_xIdentifier;
};
// Kept sorted and free of duplicates by RegisterIn. Every search on it is a binary one, so an
// entry appended at the end would make lookups fail.
typedef Kelto_Collection_Vector<Kelto_ContainerInstanceIdentifier> IdentifierList;
// Kept sorted by ascending expiry, so the walk in UpdateTimers can stop at the first record that
// is not due.
typedef Kelto_Collection_Vector<TimerRecord> TimerList;

// The console variables are given pointers to fields in here, so the object has to stay at one
// address for as long as the console may use them.
struct SystemState
{
    Kelto_Container_Set xSet{"Container_Set"};
    ChangedEntitySet xClientChanged{Kelto_Container_System::uCHANGED_ENTITY_BUCKETS};
    ChangedEntitySet xServerChanged{Kelto_Container_System::uCHANGED_ENTITY_BUCKETS};
    Kelto_Collection_Vector<Kelto_Container_PhysicsBlockScore> xPhysicsBlocks{
        Kelto_Container_System::uPHYSICS_BLOCK_CAPACITY, nullptr};

    unsigned uMaxPhysicsBlocks = 64;
    bool bRenderOffInstances = false;
    unsigned uRenderClientEntityGuid = 999;
    unsigned uRenderServerEntityGuid = 999;
    bool bRenderStates = false;
    bool bRenderLinearForceVolumes = false;
    float fRenderLinearImpulseDuration = 0.0f;

    // Starts at the value that stands for no handle; the first registration steps it round to 0.
    u32 uLastInterfaceHandle = 0xFFFFFFFFu;
    // The pointers are not owned: unregistering erases the entry and leaves the interface alone.
    // An ordered map gives DebugRender its ascending handle order.
    std::map<u32, Kelto_ContainerInterface_ClientInstance*> xInterfaces;
    IdentifierList axExternalMovement{uSCHEDULE_CAPACITY, nullptr};
    IdentifierList axTick{uSCHEDULE_CAPACITY, nullptr};
    TimerList axTimers{uSCHEDULE_CAPACITY, nullptr};
    // The three peaks are taken at the start of each pass, so a list that grows and shrinks
    // between two updates does not show in them. Reset leaves them standing.
    u32 uMaxExternalMovement = 0;
    u32 uMaxTick = 0;
    u32 uMaxTimers = 0;
    // Only counts up, through Reset as well, because UpdateTimers compares serials to tell new
    // records from old.
    u64 uNextTimerSerial = 0;
};

// Definitions can be read while the program starts, before any system is initialised.
SystemState& State()
{
    // Built on the first call, so a static object in another source file may call in before this
    // file's own globals have been constructed.
    static SystemState s_xState;
    return s_xState;
}

// The container chunk reader makes its parts through the registry and hands them to the system.
class ChunkContainerSystem : public Kelto_Chunk_ContainerSystem
{
public:
    // The set exists from the start, so that the resource system's console items find it.
    ChunkContainerSystem()
    {
        // This call also settles the order at exit: the state is complete before this object is,
        // so it is destroyed after it.
        State();
        Kelto_Chunk_ContainerSystem::Install(this);
    }
    Kelto_Chunk_ContainerDefinition* CreateContainer(u32 uClassification) override
    {
        return Kelto_ContainerRegistry::CreateContainer(uClassification);
    }
    bool AddContainer(Kelto_Chunk_ContainerDefinition* pxDefinition) override
    {
        // The cast is unchecked, so the reader must hand over a Kelto_Container, such as
        // CreateContainer makes. A null pointer stays null through the cast and is refused by
        // AddContainer.
        return Kelto_Container_System::AddContainer(static_cast<Kelto_Container*>(pxDefinition));
    }
};
// It is here for its constructor, which installs the reader's hooks while the program starts.
ChunkContainerSystem g_xChunkContainerSystem;

// A name that exists is left as it is, so Initialise can run again without adding it twice. The
// pointer given the first time still holds, since the state is static.
void AddUIntVar(const Kelto_UnicodeChar* wszName, unsigned* puData, unsigned uLower, unsigned uUpper)
{
    if (!Kelto_CommandConsole::VarExists(wszName))
        Kelto_CommandConsole::AddVar_UInt(wszName, puData, uLower, uUpper);
}

void AddBoolVar(const Kelto_UnicodeChar* wszName, bool* pbData)
{
    if (!Kelto_CommandConsole::VarExists(wszName))
        Kelto_CommandConsole::AddVar_Bool(wszName, pbData);
}

void AddDumpCommand(const Kelto_UnicodeChar* wszName, bool (*pfnHandler)(bool))
{
    if (!Kelto_CommandConsole::CmdExists(wszName))
        Kelto_CommandConsole::AddCmd_Void(wszName, pfnHandler);
}

// The instance an identifier names, while its interface and the instance exist.
Kelto_ClientContainerInstance* Resolve(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    // The context hash plays no part in the lookup. The result should be used at once and not kept
    // across a callback, which may destroy the instance.
    Kelto_ContainerInterface_ClientInstance* pxInterface = Kelto_Container_System::FindInterface(xIdentifier.m_xHandle);
    return pxInterface ? pxInterface->FindPartInstance(xIdentifier.m_uUniqueID) : nullptr;
}

// The index of the first entry not below the identifier, or the size when there is none. With
// entries ordered as 1, 3, 5, a search for 3 gives 1, for 4 gives 2 and for 6 gives 3, so callers
// check the range before they read.
u32 LowerBound(const IdentifierList& ax, const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    const Kelto_ContainerInstanceIdentifier* pxBegin = ax.GetArray();
    return (u32)(std::lower_bound(pxBegin, pxBegin + ax.GetSize(), xIdentifier) - pxBegin);
}

// The index of the first entry above the identifier, whether or not the identifier itself is still
// listed: 3 gives 2 in the list 1, 3, 5 and gives 1 in the list 1, 5.
u32 UpperBound(const IdentifierList& ax, const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    const Kelto_ContainerInstanceIdentifier* pxBegin = ax.GetArray();
    return (u32)(std::upper_bound(pxBegin, pxBegin + ax.GetSize(), xIdentifier) - pxBegin);
}

bool Contains(const IdentifierList& ax, const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    const u32 uAt = LowerBound(ax, xIdentifier);
    return uAt < ax.GetSize() && ax[uAt] == xIdentifier;
}

void DumpIdentifiers(const IdentifierList& ax)
{
    for (u32 u = 0; u < ax.GetSize(); ++u)
    {
        const Kelto_ContainerInstanceIdentifier& x = ax[u];
        // Entries whose instance has gone are still printed, in the short form. They stay listed
        // until a pass drops them, and the dump itself changes nothing.
        if (const Kelto_ClientContainerInstance* pxInstance = Resolve(x))
            Kelto_DebugPrintf("- Interface %d, unique-ID %08X, container %08X, classification %d (context-hash = %08X)\n",
                              (int)x.m_xHandle, x.m_uUniqueID, pxInstance->GetContainerHash(),
                              (int)pxInstance->GetClassification(), x.m_uContextHash);
        else
            Kelto_DebugPrintf("- Interface %d, unique-ID %08X (context-hash = %08X)\n", (int)x.m_xHandle, x.m_uUniqueID,
                              x.m_uContextHash);
    }
}

// The title to the console and the debug output, the lines, then the end line.
bool RunDump(bool bHelp, const char* szEvent, const Kelto_UnicodeChar* wszEvent, void (*pfnLines)())
{
    // Help goes to the console alone and leaves the lists unread. The event name comes in twice
    // because the console takes wide text and the debug output narrow text.
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"Dumps the current state of all container-instances with \"%s\" events to the "
                                          u"output window.",
                                          wszEvent);
        return true;
    }
    Kelto_CommandConsole::Printf_Wide(u"Dumping client-instances registered for \"%s\" event...", wszEvent);
    Kelto_DebugPrintf("\nDumping client-instances registered for \"%s\" event...\n", szEvent);
    // A plain function pointer, so the lambdas passed in can capture nothing and fetch their list
    // through State().
    pfnLines();
    Kelto_DebugPrintf("...done.\n\n");
    return true;
}

// True means that the identifier is in the list afterwards, whether it was added now or before.
// False means that the insertion failed, and the instance will get no callbacks.
bool RegisterIn(IdentifierList& ax, const Kelto_ContainerInstanceIdentifier& xIdentifier, bool (*pfnDump)(bool))
{
    const u32 uAt = LowerBound(ax, xIdentifier);
    if (uAt < ax.GetSize() && ax[uAt] == xIdentifier)
        return true;
    // A full list is shown before the insertion reports it, so that the operator sees who holds it.
    if (ax.IsFull())
        pfnDump(false);
    // The lower bound is the one place where the insertion keeps the order that the searches
    // depend on.
    return ax.Insert(uAt, xIdentifier) != nullptr;
}

// False when the identifier was not listed, which is an ordinary case: DestroyClientInstance calls
// this without asking whether the instance had registered.
bool UnregisterFrom(IdentifierList& ax, const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    const u32 uAt = LowerBound(ax, xIdentifier);
    if (uAt >= ax.GetSize() || !(ax[uAt] == xIdentifier))
        return false;
    return ax.Erase(uAt);
}

// One pass in identifier order. A callback may register or unregister others: the walk goes on
// after the identifier just called, so nothing is skipped or called twice.
void Dispatch(IdentifierList& ax, u32& ruMax, void (*pfnCall)(Kelto_ClientContainerInstance&))
{
    // Measured before the walk, so entries that are about to be dropped as unresolvable count
    // towards the peak.
    if (ax.GetSize() > ruMax)
        ruMax = ax.GetSize();
    for (u32 u = 0; u < ax.GetSize();)
    {
        Kelto_ClientContainerInstance* pxInstance = Resolve(ax[u]);
        if (!pxInstance)
        {
            // The next entry slides into this index, so the index stays where it is; moving on
            // would skip that entry.
            ax.Erase(u);
            continue;
        }
        // A copy, because the callback may shift or erase the entry. Take 2, 4, 6 with 4 being
        // called at index 1. If it registers 3, index 1 holds 3, and the search for what follows 4
        // gives index 3, the 6. If it unregisters itself, the search gives index 1, again the 6. A
        // newly registered 5 is still called in this pass, a 3 only in the next.
        const Kelto_ContainerInstanceIdentifier xCurrent = ax[u];
        // The instance may be destroyed inside its own callback, so it must not be touched after
        // this call.
        pfnCall(*pxInstance);
        // Mostly the list is as it was: the search is needed only when the entry moved.
        if (u < ax.GetSize() && ax[u] == xCurrent)
            ++u;
        else
            u = UpperBound(ax, xCurrent);
    }
}
} // namespace

void Kelto_Container_System::Initialise()
{
    SystemState& s = State();
    Kelto_ClientContainer_StaticFlags::Clear();
    // The console gets the address of the field and the limits. The setters further down write
    // their fields directly and do not apply such limits.
    AddUIntVar(u"Containers.MaxPhysicsBlocks", &s.uMaxPhysicsBlocks, 1, 65535);
    AddDumpCommand(u"Containers.DumpExternalMovementData", &Kelto_Container_System::DumpExternalMovementData);
    AddDumpCommand(u"Containers.DumpTickData", &Kelto_Container_System::DumpTickData);
    AddDumpCommand(u"Containers.DumpTimersData", &Kelto_Container_System::DumpTimersData);
    // The client-side debug drawing keeps the category by its name's hash.
    Kelto_Primitive_Render::RegisterDebugFlag("Containers", true);
    AddBoolVar(u"Containers.Render.RenderOffInstances", &s.bRenderOffInstances);
    AddUIntVar(u"Containers.Render.ClientEntityGuid", &s.uRenderClientEntityGuid, 0, 0x7FFFFFFFu);
    AddUIntVar(u"Containers.Render.ServerEntityGuid", &s.uRenderServerEntityGuid, 0, 0x7FFFFFFFu);
    AddBoolVar(u"Containers.Render.RenderStates", &s.bRenderStates);
    AddBoolVar(u"Containers.Render.RenderLinearForceVolumes", &s.bRenderLinearForceVolumes);
    if (!Kelto_CommandConsole::VarExists(u"Containers.Render.RenderLinearImpulseDuration"))
        Kelto_CommandConsole::AddVar_Float(u"Containers.Render.RenderLinearImpulseDuration",
                                           &s.fRenderLinearImpulseDuration, 0.0f, 60.0f);
}

void Kelto_Container_System::Shutdown()
{
    // Definitions leave with their resource banks, or at exit.
    State().xClientChanged.Clear();
}

// Drops what is scheduled without calling anyone. Definitions, registered interfaces and their
// handles stay, so instances that still want callbacks have to register again.
void Kelto_Container_System::Reset()
{
    State().axExternalMovement.Clear();
    State().axTick.Clear();
    State().axTimers.Clear();
    State().xClientChanged.Clear();
}

// The order shows in the results. A timer callback that registers for ticks is ticked in the same
// update, while a timer added from a tick waits for the next one. Entities marked by any of these
// callbacks get their events before the update ends.
void Kelto_Container_System::Update()
{
    Kelto_CPUProfile_Scope xProfile(iCPU_PROFILE_CONTAINER_UPDATE, "Container Update");
    SystemState& s = State();
    if (Kelto_Network::IsServer())
    {
        // No physics-block scorer is installed, so the list stays empty.
        s.xPhysicsBlocks.Clear();
    }
    UpdateTimers();
    UpdateTick();
    UpdateExternalMovement();
    if (!s.xClientChanged.IsEmpty())
    {
        // The set holds GUIDs and not pointers, so an entity that went away after it was marked is
        // simply not found and is passed over.
        for (ChangedEntitySet::Iterator xIt = s.xClientChanged.GetBegin(); xIt.IsValid(); ++xIt)
            if (Kelto_ClientEntity_Container* pxEntity = Kelto_ClientEntity_Container::FindByGUID(*xIt.GetKey(), true))
                pxEntity->FireInstanceEvents();
        s.xClientChanged.Clear();
    }
    if (!s.xServerChanged.IsEmpty())
    {
        for (ChangedEntitySet::Iterator xIt = s.xServerChanged.GetBegin(); xIt.IsValid(); ++xIt)
        {
            Kelto_ServerEntity_Container* pxEntity = Kelto_ServerEntity_Container::FindByGUID(*xIt.GetKey(), true);
            // A server entity that is not active is passed over too, and its mark goes with the
            // others in the clear that follows.
            if (pxEntity && pxEntity->IsActive())
                pxEntity->RaiseContainerEvents();
        }
        s.xServerChanged.Clear();
    }
}

void Kelto_Container_System::DebugRender()
{
    const SystemState& s = State();
    Kelto_Vector_2 xAt(0.0f, 140.0f);
    // Each call prints and then moves 14 units down. The four summary lines stand at 140, 154, 168
    // and 182, and the first score, if there is one, at 196.
    auto Line = [&xAt](const char* szFormat, auto... xArguments)
    {
        Kelto_Primitive_Render::DebugPrintf(xAt, 0xFFFFFFFFu, szFormat, xArguments...);
        xAt.y += 14.0f;
    };
    Line("OnExternalMovement(): %d instances (max = %d):", (int)GetNumExternalMovement(), (int)GetMaxNumExternalMovement());
    Line("OnTick(): %d instances (max = %d):", (int)GetNumTick(), (int)GetMaxNumTick());
    Line("OnTimerExpired(): %d instances (max = %d):", (int)GetNumTimers(), (int)GetMaxNumTimers());
    Line("%d instances scored (max = %d):", (int)s.xPhysicsBlocks.GetSize(), (int)s.uMaxPhysicsBlocks);
    for (u32 u = 0; u < s.xPhysicsBlocks.GetSize(); ++u)
    {
        const Kelto_Container_PhysicsBlockScore& xScore = s.xPhysicsBlocks[u];
        Line("  %u/%u score %u%s", xScore.m_uGuid, xScore.m_uUniqueID, xScore.m_uScore, xScore.m_bForced ? " forced" : "");
    }
    // Each client interface in ascending handle order draws its own lines. A debug display may not add or
    // remove interfaces; a copy keeps the walk safe all the same.
    std::vector<Kelto_ContainerInterface_ClientInstance*> apxInterfaces;
    for (const auto& x : s.xInterfaces)
        apxInterfaces.push_back(x.second);
    for (Kelto_ContainerInterface_ClientInstance* pxInterface : apxInterfaces)
        pxInterface->DebugRender();
}

Kelto_Container_Set& Kelto_Container_System::GetSet()
{
    return State().xSet;
}

// True means that the set has taken the definition. On false the stored one, if any, stays in
// place and the new one has not been taken over.
bool Kelto_Container_System::AddContainer(Kelto_Container* pxDefinition)
{
    if (!pxDefinition)
        return false;
    const u32 uContainerHash = pxDefinition->GetHash();
    KELTO_ASSERT(uContainerHash != KELTO_HASH_ID_UNSET, "Hash not set for Kelto_Container!");
    Kelto_Container_Set& rxSet = State().xSet;
    Kelto_Container* pxStored = rxSet.GetResource(uContainerHash);
    if (!pxStored)
    {
        const bool bAdded = rxSet.AddResource(uContainerHash, pxDefinition, false);
        KELTO_ASSERTF(bAdded, "Failed to add container (hash 0x%08x) to resource set.", uContainerHash);
        return bAdded;
    }
    const u16 usNewVersionNumber = pxDefinition->GetVersionNumber();
    const u16 usOldVersionNumber = pxStored->GetVersionNumber();
    // Only a higher version replaces what is stored: with 3 in the set, a 4 goes in and the 3 is
    // deleted, while a 3 or a 2 is turned away.
    if (usNewVersionNumber > usOldVersionNumber)
    {
        // The set hands back the definition it held, and it is deleted here. A pointer that
        // FindContainer gave out for this hash before is dead from now on.
        delete rxSet.ReplaceResource(uContainerHash, pxDefinition);
        return true;
    }
    // At this point the new version is equal or lower. The assert fails only when both are 1; two
    // definitions of version 2, or a 1 after a 2, are refused without a message.
    KELTO_ASSERTF(usNewVersionNumber != usOldVersionNumber || usNewVersionNumber != 1,
                  "Tried to add container (hash 0x%08x) to resource set twice", uContainerHash);
    return false;
}

Kelto_Container* Kelto_Container_System::FindContainer(u32 uHash)
{
    return State().xSet.GetResource(uHash);
}

Kelto_ClientContainerInstance* Kelto_Container_System::CreateClientInstance(
    u32 uHash, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
{
    // A hash of 0 stands for no part, so it gives null before any lookup.
    if (uHash == 0)
        return nullptr;
    Kelto_Container* pxDefinition = FindContainer(uHash);
    if (!pxDefinition)
        return nullptr;
    Kelto_ClientContainerInstance* pxInstance =
        Kelto_ContainerRegistry::CreateClientInstance(pxDefinition, pxInterface, pxParent);
    // Counted only when the registry made an instance, so that each count matches one decrement in
    // DestroyClientInstance.
    if (pxInstance)
        pxDefinition->IncrementNumInstances();
    return pxInstance;
}

Kelto_ClientContainerInstance* Kelto_Container_System::CreatePersistentClientInstance(
    u32 uHash, Kelto_ContainerInterface_ClientInstance* pxInterface, Kelto_ClientContainerInstance* pxParent)
{
    if (uHash == 0)
        return nullptr;
    const Kelto_Container* pxDefinition = FindContainer(uHash);
    if (!pxDefinition)
        return nullptr;
    u32 uClassification = pxDefinition->GetClassification();
    // An attachment is judged by the class of what it attaches, so one that carries a health part
    // passes. The instance is still made from the attachment's own hash.
    if (uClassification == KeltoContainerClass_Attachment)
        uClassification = static_cast<const Kelto_Container_Attachment*>(pxDefinition)->GetAttachedClassification();
    if (!IsPersistentClassification(uClassification))
        return nullptr;
    return CreateClientInstance(uHash, pxInterface, pxParent);
}

// The classes that CreatePersistentClientInstance will build; for any other class it returns null.
bool Kelto_Container_System::IsPersistentClassification(u32 uClassification)
{
    return uClassification == KeltoContainerClass_Collection || uClassification == KeltoContainerClass_Health ||
           uClassification == KeltoContainerClass_WaypointBlocker;
}

void Kelto_Container_System::DestroyClientInstance(Kelto_ClientContainerInstance* pxInstance)
{
    if (!pxInstance)
        return;
    const u32 uHash = pxInstance->GetContainerHash();
    // The definition may have left the set while the instance lived. Then there is no count to
    // lower, and the rest of the clean-up goes on.
    if (Kelto_Container* pxDefinition = FindContainer(uHash))
    {
        const bool bCounted = pxDefinition->DecrementNumInstances();
        KELTO_ASSERTF(bCounted, "Instance count wrong for container (hash 0x%08x)", uHash);
    }
    // An instance without an interface has no handle, so there is no identifier under which
    // entries could be found. For the others the entries must go now: a later part with the same
    // handle and unique ID would otherwise receive callbacks meant for this one.
    if (Kelto_ContainerInterface_ClientInstance* pxInterface = pxInstance->GetInterface())
    {
        Kelto_ContainerInstanceIdentifier xIdentifier;
        xIdentifier.m_xHandle = pxInterface->GetHandle();
        xIdentifier.m_uUniqueID = pxInstance->GetUniqueID();
        UnregisterForTick(xIdentifier);
        RemoveTimers(xIdentifier);
        UnregisterForExternalMovement(xIdentifier);
    }
    // Comes last, since the hash, the interface and the unique ID are all read from the instance
    // above.
    delete pxInstance;
}

Kelto_ServerContainerInstance* Kelto_Container_System::CreateServerInstance(
    u32 uHash, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
{
    // On the server an attachment is the part it attaches. Data can chain attachments into a loop: the
    // chain is followed no further than a container tree is deep.
    for (u32 uLinks = 0; uHash != 0; ++uLinks)
    {
        // An attachment whose target is not in the set gives null, just as an unknown first hash
        // does.
        const Kelto_Container* pxDefinition = FindContainer(uHash);
        if (!pxDefinition)
            return nullptr;
        if (pxDefinition->GetClassification() != KeltoContainerClass_Attachment)
            return Kelto_ContainerRegistry::CreateServerInstance(pxDefinition, pxContext, pxParent);
        if (uLinks >= uMAX_ATTACHMENT_LINKS)
        {
            KELTO_ASSERTF(false, "Container attachment (0x%08x) is part of a chain of more than %u attachments", uHash,
                          uMAX_ATTACHMENT_LINKS);
            return nullptr;
        }
        // The next round looks up the attached part under the same context and parent, so the
        // attachment leaves no instance of its own. A hash of 0 here ends the loop, and the result
        // is null.
        uHash = static_cast<const Kelto_Container_Attachment*>(pxDefinition)->m_uAttachedPartHash;
    }
    return nullptr;
}

void Kelto_Container_System::DestroyServerInstance(Kelto_ServerContainerInstance* pxInstance)
{
    // No count or schedule entry to undo: CreateServerInstance does not count instances, and the
    // callback lists resolve to client instances only.
    delete pxInstance;
}

// The mark waits for the next pass over the set in Update. The entity is not looked up here, so a
// GUID without an entity is accepted.
bool Kelto_Container_System::MarkClientEntityChanged(u32 uGuid)
{
    return State().xClientChanged.Insert(uGuid, uGuid);
}

bool Kelto_Container_System::MarkServerEntityChanged(u32 uGuid)
{
    return State().xServerChanged.Insert(uGuid, uGuid);
}

u32 Kelto_Container_System::GetNumClientEntitiesChanged()
{
    return State().xClientChanged.GetSize();
}

u32 Kelto_Container_System::GetNumServerEntitiesChanged()
{
    return State().xServerChanged.GetSize();
}

u32 Kelto_Container_System::GetNumPhysicsBlocks()
{
    return State().xPhysicsBlocks.GetSize();
}

u32 Kelto_Container_System::GetMaxPhysicsBlocks()
{
    return State().uMaxPhysicsBlocks;
}

f32 Kelto_Container_System::GetLinearImpulseDrawDuration()
{
    return State().fRenderLinearImpulseDuration;
}

void Kelto_Container_System::SetLinearImpulseDrawDuration(f32 fSeconds)
{
    State().fRenderLinearImpulseDuration = fSeconds;
}

bool Kelto_Container_System::GetRenderStates()
{
    return State().bRenderStates;
}

bool Kelto_Container_System::GetRenderLinearForceVolumes()
{
    return State().bRenderLinearForceVolumes;
}

bool Kelto_Container_System::GetRenderOffInstances()
{
    return State().bRenderOffInstances;
}

void Kelto_Container_System::SetRenderStates(bool bOn)
{
    State().bRenderStates = bOn;
}

void Kelto_Container_System::SetRenderOffInstances(bool bOn)
{
    State().bRenderOffInstances = bOn;
}

u32 Kelto_Container_System::GetRenderClientEntityGuid()
{
    return State().uRenderClientEntityGuid;
}

void Kelto_Container_System::SetRenderClientEntityGuid(u32 uGuid)
{
    State().uRenderClientEntityGuid = uGuid;
}

u32 Kelto_Container_System::GetRenderServerEntityGuid()
{
    return State().uRenderServerEntityGuid;
}

void Kelto_Container_System::SetRenderServerEntityGuid(u32 uGuid)
{
    State().uRenderServerEntityGuid = uGuid;
}

u32 Kelto_Container_System::RegisterInterface(Kelto_ContainerInterface_ClientInstance* pxInterface)
{
    SystemState& s = State();
    for (;;)
    {
        // The counter moves before it is used: from its starting value 0xFFFFFFFF it wraps to 0,
        // the first handle, and then gives 1. From 0xFFFFFFFE it lands on the invalid value and is
        // stepped on to 0.
        ++s.uLastInterfaceHandle;
        if (s.uLastInterfaceHandle == 0xFFFFFFFFu)
            ++s.uLastInterfaceHandle;
        // An emplace on a handle in use changes nothing and reports false, so the loop tries the
        // next number. This matters after the counter has wrapped, when long-lived interfaces may
        // still hold low handles. The loop needs at least one free handle to end.
        if (s.xInterfaces.emplace(s.uLastInterfaceHandle, pxInterface).second)
            return s.uLastInterfaceHandle;
    }
}

// Sets the last handle given, not the next: after 7, the next registration gets 8 if that is free.
void Kelto_Container_System::SetInterfaceHandleCounter(u32 uValue)
{
    State().uLastInterfaceHandle = uValue;
}

// Entries scheduled under the handle are left in the lists. They no longer resolve, so the next
// pass drops them, or for timers the pass in which they fall due.
bool Kelto_Container_System::UnregisterInterface(u32 uHandle)
{
    return State().xInterfaces.erase(uHandle) != 0;
}

Kelto_ContainerInterface_ClientInstance* Kelto_Container_System::FindInterface(u32 uHandle)
{
    SystemState& s = State();
    auto xIt = s.xInterfaces.find(uHandle);
    // Null is the normal answer for a handle that has been unregistered, and Resolve relies on it.
    return xIt == s.xInterfaces.end() ? nullptr : xIt->second;
}

Kelto_ContainerInstanceIdentifier::Kelto_ContainerInstanceIdentifier(u32 xHandle, u32 uUniqueID, u32 uContextHash)
    : m_xHandle(xHandle), m_uUniqueID(uUniqueID), m_uContextHash(uContextHash)
{
    // Both checks hold for this constructor only. DestroyClientInstance fills a default-made
    // identifier field by field and does not pass through them.
    KELTO_ASSERT(xHandle != 0xFFFFFFFFu, "Creating an identifier with an invalid interface-handle.");
    KELTO_ASSERT(uUniqueID != uKELTO_CONTAINER_UNIQUE_ID_INVALID, "Creating an identifier with an invalid unique-ID.");
}

bool Kelto_Container_System::RegisterForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    return RegisterIn(State().axExternalMovement, xIdentifier, &DumpExternalMovementData);
}

bool Kelto_Container_System::UnregisterForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    return UnregisterFrom(State().axExternalMovement, xIdentifier);
}

bool Kelto_Container_System::IsRegisteredForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    return Contains(State().axExternalMovement, xIdentifier);
}

u32 Kelto_Container_System::GetNumExternalMovement()
{
    return State().axExternalMovement.GetSize();
}

bool Kelto_Container_System::RegisterForTick(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    return RegisterIn(State().axTick, xIdentifier, &DumpTickData);
}

bool Kelto_Container_System::UnregisterForTick(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    return UnregisterFrom(State().axTick, xIdentifier);
}

bool Kelto_Container_System::IsRegisteredForTick(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    return Contains(State().axTick, xIdentifier);
}

u32 Kelto_Container_System::GetNumTick()
{
    return State().axTick.GetSize();
}

// There is no check for duplicates: every call adds a record, even for an identifier that already
// has one. A duration of 0 or less is due at the next timer pass. False means that the list did
// not take the record.
bool Kelto_Container_System::AddTimer(f32 fDuration, const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    TimerList& ax = State().axTimers;
    TimerRecord xRecord;
    xRecord.m_fExpiry = Kelto_Timers::GetGameTime() + fDuration;
    xRecord.m_xIdentifier = xIdentifier;
    // The number is used up even when the insertion fails. Gaps do no harm, since serials are only
    // compared.
    xRecord.m_uSerial = State().uNextTimerSerial++;
    // Before the first record whose expiry is not below: the newest of equal expiries runs first.
    u32 uAt = 0;
    u32 uEnd = ax.GetSize();
    while (uAt < uEnd)
    {
        // The middle stays below the end, so the range shrinks in every round. For expiries 1, 3,
        // 3, 5 and a new 3, the middles 2, 1 and 0 lead to index 1, in front of both older
        // records.
        const u32 uMid = uAt + (uEnd - uAt) / 2;
        if (ax[uMid].m_fExpiry < xRecord.m_fExpiry)
            uAt = uMid + 1;
        else
            uEnd = uMid;
    }
    return ax.Insert(uAt, xRecord) != nullptr;
}

// Removes every timer of the instance, whatever its context hash. The list is sorted by expiry and
// not by identifier, so all of it has to be walked.
bool Kelto_Container_System::RemoveTimers(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    TimerList& ax = State().axTimers;
    bool bRemoved = false;
    for (u32 u = 0; u < ax.GetSize();)
    {
        const Kelto_ContainerInstanceIdentifier& x = ax[u].m_xIdentifier;
        if (x.m_xHandle == xIdentifier.m_xHandle && x.m_uUniqueID == xIdentifier.m_uUniqueID)
        {
            // The reference above refers to another record, or to none, after this call, so both
            // comparisons come first. The index stays, as the next record has moved into it.
            ax.Erase(u);
            bRemoved = true;
        }
        else
            ++u;
    }
    return bRemoved;
}

u32 Kelto_Container_System::GetNumTimers()
{
    return State().axTimers.GetSize();
}

u32 Kelto_Container_System::GetMaxNumExternalMovement()
{
    return State().uMaxExternalMovement;
}

u32 Kelto_Container_System::GetMaxNumTick()
{
    return State().uMaxTick;
}

u32 Kelto_Container_System::GetMaxNumTimers()
{
    return State().uMaxTimers;
}

void Kelto_Container_System::UpdateTimers()
{
    SystemState& s = State();
    // Read once, so every record in this pass is measured against the same moment, however long
    // the callbacks take.
    const f32 fNow = Kelto_Timers::GetGameTime();
    if (s.axTimers.GetSize() > s.uMaxTimers)
        s.uMaxTimers = s.axTimers.GetSize();
    // A callback may add timers, due at once when their time is 0: those wait for the next step,
    // or a timer that re-arms itself with no time left would keep this walk going for ever. They
    // sort in front of older records of the same expiry, so the walk steps over them.
    const u64 uFirstAddedInWalk = s.uNextTimerSerial;
    u32 uAt = 0;
    // A record that expires exactly now is due. At time 10, expiries 8, 10 and 12 run the first
    // two and stop at the third, and the sorting means that nothing behind it can be due.
    while (uAt < s.axTimers.GetSize() && !(s.axTimers[uAt].m_fExpiry > fNow))
    {
        if (s.axTimers[uAt].m_uSerial >= uFirstAddedInWalk)
        {
            ++uAt;
            continue;
        }
        const Kelto_ContainerInstanceIdentifier xIdentifier = s.axTimers[uAt].m_xIdentifier;
        Kelto_ClientContainerInstance* pxInstance = Resolve(xIdentifier);
        // Erased before the callback, while the index is still right. The callback may then remove
        // this instance's timers, or destroy it, without meeting this record again. When nothing
        // resolved, the record just goes, and the index already points at the next one.
        s.axTimers.Erase(uAt);
        if (pxInstance)
        {
            // The restart at the front still comes to an end, because each round uses up one older
            // record and the new ones are stepped over. A callback at time 10 that adds a timer of
            // 0 creates another expiry of 10, which runs in the next pass.
            pxInstance->OnTimerExpired(xIdentifier.m_uContextHash);
            // The callback may have added or removed records anywhere in front of this one.
            uAt = 0;
        }
    }
}

void Kelto_Container_System::UpdateTick()
{
    SystemState& s = State();
    // The lambda captures nothing, which is what lets it convert to the plain function pointer
    // that Dispatch takes.
    Dispatch(s.axTick, s.uMaxTick, [](Kelto_ClientContainerInstance& rxInstance) { rxInstance.OnTick(); });
}

void Kelto_Container_System::UpdateExternalMovement()
{
    SystemState& s = State();
    Dispatch(s.axExternalMovement, s.uMaxExternalMovement,
             [](Kelto_ClientContainerInstance& rxInstance) { rxInstance.OnExternalMovement(); });
}

// Serves both as a console command and as the dump that RegisterIn calls, with false, when the
// list is full.
bool Kelto_Container_System::DumpExternalMovementData(bool bHelp)
{
    return RunDump(bHelp, "OnExternalMovement()", u"OnExternalMovement()",
                   [] { DumpIdentifiers(State().axExternalMovement); });
}

bool Kelto_Container_System::DumpTickData(bool bHelp)
{
    return RunDump(bHelp, "OnTick()", u"OnTick()", [] { DumpIdentifiers(State().axTick); });
}

bool Kelto_Container_System::DumpTimersData(bool bHelp)
{
    return RunDump(bHelp, "OnTimerExpired()", u"OnTimerExpired()", [] {
        const TimerList& ax = State().axTimers;
        const f32 fNow = Kelto_Timers::GetGameTime();
        for (u32 u = 0; u < ax.GetSize(); ++u)
        {
            const Kelto_ContainerInstanceIdentifier& x = ax[u].m_xIdentifier;
            // Negative for a timer that is overdue: an expiry of 12.5 at time 13 prints -0.500s.
            const double dExpiresIn = (double)(ax[u].m_fExpiry - fNow);
            if (const Kelto_ClientContainerInstance* pxInstance = Resolve(x))
                Kelto_DebugPrintf("- Expires in %.3fs, Interface %d, unique-ID %08X, container %08X, classification %d "
                                  "(context-hash = %08X)\n",
                                  dExpiresIn, (int)x.m_xHandle, x.m_uUniqueID, pxInstance->GetContainerHash(),
                                  (int)pxInstance->GetClassification(), x.m_uContextHash);
            else
                Kelto_DebugPrintf("- Expires in %.3fs, Interface %d, unique-ID %08X (context-hash = %08X)\n", dExpiresIn,
                                  (int)x.m_xHandle, x.m_uUniqueID, x.m_uContextHash);
        }
    });
}
