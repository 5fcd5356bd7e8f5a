#ifndef KELTO_CONTAINER_SYSTEM_H
#define KELTO_CONTAINER_SYSTEM_H

// Everything about containers that no one entity owns: the loaded part definitions by name hash
// (a newer definition version replaces an older one), the making and counting of instances, the
// per-frame "Container Update" step and the "Containers." console items. A dedicated server runs
// both the server container entities and their client counterparts. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/entity/container/kelto_container.h"

class Kelto_ClientContainerInstance;
class Kelto_ContainerInterface_ClientInstance;
class Kelto_ServerContainerInstance;
class Kelto_ServerContainerInstanceContext;

// One scored physics part of the physics-block list.
struct Kelto_Container_PhysicsBlockScore
{
    u32 m_uGuid = 0;
    u32 m_uUniqueID = 0;
    u32 m_uScore = 0;
    bool m_bForced = false;

    // Parts that are not forced first, then the lower score.
    bool operator<(const Kelto_Container_PhysicsBlockScore& xOther) const
    {
        if (m_bForced != xOther.m_bForced)
            return !m_bForced;
        return m_uScore < xOther.m_uScore;
    }
};

typedef Kelto_HashedResourceSet<Kelto_Container, 1024> Kelto_Container_Set;

// Names one client instance without holding it: its interface's handle, its unique ID and a value
// of the requester's. Ordered field by field.
struct Kelto_ContainerInstanceIdentifier
{
    Kelto_ContainerInstanceIdentifier() {}
    // Reports an invalid handle or unique ID.
    Kelto_ContainerInstanceIdentifier(u32 xHandle, u32 uUniqueID, u32 uContextHash);

    u32 m_xHandle = 0xFFFFFFFFu;
    u32 m_uUniqueID = 0xFFFFFFFFu;
    u32 m_uContextHash = 0;

    bool operator<(const Kelto_ContainerInstanceIdentifier& xOther) const
    {
        if (m_xHandle != xOther.m_xHandle)
            return m_xHandle < xOther.m_xHandle;
        if (m_uUniqueID != xOther.m_uUniqueID)
            return m_uUniqueID < xOther.m_uUniqueID;
        return m_uContextHash < xOther.m_uContextHash;
    }
    bool operator==(const Kelto_ContainerInstanceIdentifier& xOther) const
    {
        return m_xHandle == xOther.m_xHandle && m_uUniqueID == xOther.m_uUniqueID &&
               m_uContextHash == xOther.m_uContextHash;
    }
};

class Kelto_Container_System
{
public:
    static const u32 uPHYSICS_BLOCK_CAPACITY = 1024;
    static const u32 uCHANGED_ENTITY_BUCKETS = 32;

    static void Initialise();
    static void Shutdown();
    static void Reset();
    static void Update();
    static void DebugRender();

    static Kelto_Container_Set& GetSet();
    // Takes the definition when the result is true; the caller destroys one it refuses.
    static bool AddContainer(Kelto_Container* pxDefinition);
    static Kelto_Container* FindContainer(u32 uHash);

    static Kelto_ClientContainerInstance* CreateClientInstance(u32 uHash, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                               Kelto_ClientContainerInstance* pxParent);
    // Only for the kinds that stay instantiated while their collection is off.
    static Kelto_ClientContainerInstance* CreatePersistentClientInstance(u32 uHash,
                                                                         Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                                         Kelto_ClientContainerInstance* pxParent);
    static bool IsPersistentClassification(u32 uClassification);
    static void DestroyClientInstance(Kelto_ClientContainerInstance* pxInstance);
    static Kelto_ServerContainerInstance* CreateServerInstance(u32 uHash, Kelto_ServerContainerInstanceContext* pxContext,
                                                               Kelto_ServerContainerInstance* pxParent);
    static void DestroyServerInstance(Kelto_ServerContainerInstance* pxInstance);

    // Client interfaces by handle (the first is 0; 0xFFFFFFFF is never given out).
    static u32 RegisterInterface(Kelto_ContainerInterface_ClientInstance* pxInterface);
    static bool UnregisterInterface(u32 uHandle);
    static Kelto_ContainerInterface_ClientInstance* FindInterface(u32 uHandle);
    // The value the next handle is counted on from (0xFFFFFFFF at start), for tools and tests
    // that must see the counter wrap.
    static void SetInterfaceHandleCounter(u32 uValue);
    // The instances whose OnExternalMovement() runs every frame, kept sorted and without
    // duplicates (1024 at most). True when registered, already or now.
    static bool RegisterForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    // True when it was registered.
    static bool UnregisterForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    static bool IsRegisteredForExternalMovement(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    static u32 GetNumExternalMovement();
    // The same for OnTick(), every frame.
    static bool RegisterForTick(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    static bool UnregisterForTick(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    static bool IsRegisteredForTick(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    static u32 GetNumTick();
    // OnTimerExpired() with the identifier's context hash once the game time reaches now plus the
    // duration; timers of one expiry run newest first (1024 at most, duplicates allowed).
    static bool AddTimer(f32 fDuration, const Kelto_ContainerInstanceIdentifier& xIdentifier);
    // Every timer of the identifier's instance, whatever its context hash; true when one went.
    static bool RemoveTimers(const Kelto_ContainerInstanceIdentifier& xIdentifier);
    static u32 GetNumTimers();
    // The largest sizes the lists had at the start of a dispatch.
    static u32 GetMaxNumExternalMovement();
    static u32 GetMaxNumTick();
    static u32 GetMaxNumTimers();
    // The dispatch steps of the update: each calls the instances that still exist and drops the
    // others; callbacks may register and unregister.
    static void UpdateTimers();
    static void UpdateTick();
    static void UpdateExternalMovement();
    // "Containers.DumpExternalMovementData", "Containers.DumpTickData", "Containers.DumpTimersData".
    static bool DumpExternalMovementData(bool bHelp);
    static bool DumpTickData(bool bHelp);
    static bool DumpTimersData(bool bHelp);

    // True when the GUID was not marked yet this frame.
    static bool MarkClientEntityChanged(u32 uGuid);
    static bool MarkServerEntityChanged(u32 uGuid);
    static u32 GetNumClientEntitiesChanged();
    static u32 GetNumServerEntitiesChanged();
    static u32 GetNumPhysicsBlocks();
    // "Containers.MaxPhysicsBlocks".
    static u32 GetMaxPhysicsBlocks();
    // "Containers.Render.RenderStates" and "Containers.Render.RenderOffInstances".
    static bool GetRenderStates();
    static bool GetRenderLinearForceVolumes();
    static bool GetRenderOffInstances();
    // "Containers.Render.RenderLinearImpulseDuration", in seconds.
    static f32 GetLinearImpulseDrawDuration();
    static void SetLinearImpulseDrawDuration(f32 fSeconds);
    static void SetRenderStates(bool bOn);
    static void SetRenderOffInstances(bool bOn);
    // "Containers.Render.ClientEntityGuid": the client container entity whose tree the debug display shows.
    static u32 GetRenderClientEntityGuid();
    static void SetRenderClientEntityGuid(u32 uGuid);
    // "Containers.Render.ServerEntityGuid": the server entity whose tree the debug panel shows.
    static u32 GetRenderServerEntityGuid();
    static void SetRenderServerEntityGuid(u32 uGuid);
};

#endif
