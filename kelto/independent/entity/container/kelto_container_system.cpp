#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <algorithm>
#include <map>
#include <vector>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const int iCPU_PROFILE_CONTAINER_UPDATE = 86;
const u32 uMAX_ATTACHMENT_LINKS = 8;

typedef Kelto_Collection_HashTable<u32, u32> ChangedEntitySet;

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

    u32 uLastInterfaceHandle = 0xFFFFFFFFu;
    std::map<u32, Kelto_ContainerInterface_ClientInstance*> xInterfaces;
    std::vector<Kelto_ContainerInstanceIdentifier> axExternalMovement;
};

const u32 uEXTERNAL_MOVEMENT_CAPACITY = 1024;

// Definitions can be read while the program starts, before any system is initialised.
SystemState& State()
{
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
        State();
        Kelto_Chunk_ContainerSystem::Install(this);
    }
    Kelto_Chunk_ContainerDefinition* CreateContainer(u32 uClassification) override
    {
        return Kelto_ContainerRegistry::CreateContainer(uClassification);
    }
    bool AddContainer(Kelto_Chunk_ContainerDefinition* pxDefinition) override
    {
        return Kelto_Container_System::AddContainer(static_cast<Kelto_Container*>(pxDefinition));
    }
};
ChunkContainerSystem g_xChunkContainerSystem;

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
} // namespace

void Kelto_Container_System::Initialise()
{
    SystemState& s = State();
    // Waiting for the client-side containers: Kelto_ClientContainer_StaticFlags::Clear() of the five flags.
    AddUIntVar(u"Containers.MaxPhysicsBlocks", &s.uMaxPhysicsBlocks, 1, 65535);
    // Waiting for the client-instance event scheduling: Kelto_Container_System::DumpExternalMovementData(),
    // DumpTickData() and DumpTimersData() as "Containers.DumpExternalMovementData", "Containers.DumpTickData"
    // and "Containers.DumpTimersData".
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

void Kelto_Container_System::Reset()
{
    State().axExternalMovement.clear();
    // Waiting for the client-instance event scheduling: the lists of Kelto_Container_System::RegisterForTick()
    // and Kelto_Container_System::AddTimer() emptied, in that order.
    State().xClientChanged.Clear();
}

void Kelto_Container_System::Update()
{
    Kelto_CPUProfile_Scope xProfile(iCPU_PROFILE_CONTAINER_UPDATE, "Container Update");
    SystemState& s = State();
    if (Kelto_Network::IsServer())
    {
        // No physics-block scorer is installed, so the list stays empty.
        s.xPhysicsBlocks.Clear();
    }
    // Waiting for the client-instance event scheduling: Kelto_Container_System::UpdateTimers().
    // Waiting for the client-instance event scheduling: Kelto_Container_System::UpdateTick().
    UpdateExternalMovement();
    if (!s.xClientChanged.IsEmpty())
    {
        for (ChangedEntitySet::Iterator xIt = s.xClientChanged.GetBegin(); xIt.IsValid(); ++xIt)
        {
            // Waiting for the client-side containers: Kelto_ClientEntity_Container::FindByGUID(*xIt.GetKey()),
            // whose entity, when it exists, raises the container events of its changed instances.
        }
        s.xClientChanged.Clear();
    }
    if (!s.xServerChanged.IsEmpty())
    {
        for (ChangedEntitySet::Iterator xIt = s.xServerChanged.GetBegin(); xIt.IsValid(); ++xIt)
        {
            Kelto_ServerEntity_Container* pxEntity = Kelto_ServerEntity_Container::FindByGUID(*xIt.GetKey(), true);
            if (pxEntity && pxEntity->IsActive())
                pxEntity->RaiseContainerEvents();
        }
        s.xServerChanged.Clear();
    }
}

void Kelto_Container_System::DebugRender()
{
    // Waiting for the client-instance event scheduling and the client-side containers, which hold what this
    // shows: Kelto_Container_System::UpdateTick(); then the OnExternalMovement, OnTick and OnTimerExpired
    // counts, the "%d instances scored (max = %d):" line with "Containers.MaxPhysicsBlocks", and each client
    // interface's label go to the debug text from (0, 140) down 14 pixels a line in 0xFFFFFFFF.
}

Kelto_Container_Set& Kelto_Container_System::GetSet()
{
    return State().xSet;
}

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
    if (usNewVersionNumber > usOldVersionNumber)
    {
        delete rxSet.ReplaceResource(uContainerHash, pxDefinition);
        return true;
    }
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
    if (uHash == 0)
        return nullptr;
    Kelto_Container* pxDefinition = FindContainer(uHash);
    if (!pxDefinition)
        return nullptr;
    Kelto_ClientContainerInstance* pxInstance =
        Kelto_ContainerRegistry::CreateClientInstance(pxDefinition, pxInterface, pxParent);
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
    if (uClassification == KeltoContainerClass_Attachment)
        uClassification = static_cast<const Kelto_Container_Attachment*>(pxDefinition)->GetAttachedClassification();
    if (!IsPersistentClassification(uClassification))
        return nullptr;
    return CreateClientInstance(uHash, pxInterface, pxParent);
}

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
    if (Kelto_Container* pxDefinition = FindContainer(uHash))
    {
        const bool bCounted = pxDefinition->DecrementNumInstances();
        KELTO_ASSERTF(bCounted, "Instance count wrong for container (hash 0x%08x)", uHash);
    }
    // Waiting for the client-instance event scheduling: the instance's identifier (its interface handle, its
    // unique ID, context 0) taken off by Kelto_Container_System::UnregisterForTick() and
    // Kelto_Container_System::RemoveTimers() first.
    if (Kelto_ContainerInterface_ClientInstance* pxInterface = pxInstance->GetInterface())
    {
        Kelto_ContainerInstanceIdentifier xIdentifier;
        xIdentifier.m_xHandle = pxInterface->GetHandle();
        xIdentifier.m_uUniqueID = pxInstance->GetUniqueID();
        UnregisterForExternalMovement(xIdentifier);
    }
    delete pxInstance;
}

Kelto_ServerContainerInstance* Kelto_Container_System::CreateServerInstance(
    u32 uHash, Kelto_ServerContainerInstanceContext* pxContext, Kelto_ServerContainerInstance* pxParent)
{
    // On the server an attachment is the part it attaches. Data can chain attachments into a loop: the
    // chain is followed no further than a container tree is deep.
    for (u32 uLinks = 0; uHash != 0; ++uLinks)
    {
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
        uHash = static_cast<const Kelto_Container_Attachment*>(pxDefinition)->m_uAttachedPartHash;
    }
    return nullptr;
}

void Kelto_Container_System::DestroyServerInstance(Kelto_ServerContainerInstance* pxInstance)
{
    delete pxInstance;
}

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

bool Kelto_Container_System::GetRenderStates()
{
    return State().bRenderStates;
}

bool Kelto_Container_System::GetRenderOffInstances()
{
    return State().bRenderOffInstances;
}

u32 Kelto_Container_System::RegisterInterface(Kelto_ContainerInterface_ClientInstance* pxInterface)
{
    SystemState& s = State();
    for (;;)
    {
        ++s.uLastInterfaceHandle;
        if (s.uLastInterfaceHandle == 0xFFFFFFFFu)
            ++s.uLastInterfaceHandle;
        if (s.xInterfaces.emplace(s.uLastInterfaceHandle, pxInterface).second)
            return s.uLastInterfaceHandle;
    }
}

bool Kelto_Container_System::UnregisterInterface(u32 uHandle)
{
    return State().xInterfaces.erase(uHandle) != 0;
}

Kelto_ContainerInterface_ClientInstance* Kelto_Container_System::FindInterface(u32 uHandle)
{
    SystemState& s = State();
    auto xIt = s.xInterfaces.find(uHandle);
    return xIt == s.xInterfaces.end() ? nullptr : xIt->second;
}

bool Kelto_Container_System::RegisterForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    std::vector<Kelto_ContainerInstanceIdentifier>& ax = State().axExternalMovement;
    auto xAt = std::lower_bound(ax.begin(), ax.end(), xIdentifier);
    if (xAt != ax.end() && *xAt == xIdentifier)
        return true;
    if (ax.size() >= uEXTERNAL_MOVEMENT_CAPACITY)
    {
        KELTO_ASSERT(false, "Array size has reached capacity");
        return false;
    }
    ax.insert(xAt, xIdentifier);
    return true;
}

bool Kelto_Container_System::UnregisterForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    std::vector<Kelto_ContainerInstanceIdentifier>& ax = State().axExternalMovement;
    auto xAt = std::lower_bound(ax.begin(), ax.end(), xIdentifier);
    if (xAt == ax.end() || !(*xAt == xIdentifier))
        return false;
    ax.erase(xAt);
    return true;
}

bool Kelto_Container_System::IsRegisteredForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier)
{
    const std::vector<Kelto_ContainerInstanceIdentifier>& ax = State().axExternalMovement;
    return std::binary_search(ax.begin(), ax.end(), xIdentifier);
}

u32 Kelto_Container_System::GetNumExternalMovement()
{
    return (u32)State().axExternalMovement.size();
}

void Kelto_Container_System::UpdateExternalMovement()
{
    std::vector<Kelto_ContainerInstanceIdentifier>& ax = State().axExternalMovement;
    for (size_t u = 0; u < ax.size();)
    {
        Kelto_ContainerInterface_ClientInstance* pxInterface = FindInterface(ax[u].m_xHandle);
        Kelto_ClientContainerInstance* pxInstance = pxInterface ? pxInterface->FindPartInstance(ax[u].m_uUniqueID) : nullptr;
        if (!pxInstance)
        {
            ax.erase(ax.begin() + (std::ptrdiff_t)u);
            continue;
        }
        // The callback may register or unregister others: carry on after this identifier.
        const Kelto_ContainerInstanceIdentifier xCurrent = ax[u];
        pxInstance->OnExternalMovement();
        u = (size_t)(std::upper_bound(ax.begin(), ax.end(), xCurrent) - ax.begin());
    }
}
