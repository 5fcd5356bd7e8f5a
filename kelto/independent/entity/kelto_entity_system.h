#ifndef KELTO_ENTITY_SYSTEM_H
#define KELTO_ENTITY_SYSTEM_H

// Owns every entity: the server and client entity lists, the GUIDs, the
// delivery of messages to entities, players and client entities (creating
// client entities from the messages that concern them), the deletion queue,
// the recently destroyed GUIDs, the per-frame "Entity Update" and the reset
// between levels. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Entity;
class Kelto_Entity_Client;
class Kelto_Entity_Server;
class Kelto_Message;
class Kelto_Vector_3;
struct Kelto_ApplyForceData;
class Kelto_EntityHandlingStats;
class Kelto_LOS_InputData;
class Kelto_LOS_Result;
class Kelto_PhysicsResultGuids;
class Kelto_ReportLimiter;

class Kelto_Entity_System
{
public:
    static const u32 MAX_DELIVERY_DEPTH = 20;
    static const u32 DELETION_QUEUE_SIZE = 16;
    static const u32 uMAX_NUM_PHYSICS_RESULTS = 128;
    // A destroyed GUID stays remembered for one to two of these.
    static constexpr f32 RECENTLY_DESTROYED_PERIOD = 5.0f;

    typedef bool (*DeliveryHook)(Kelto_Message* pxMessage);
    // The game's radial force: (force, centre, sender GUID, GUID to leave out).
    typedef void (*RadialForceHook)(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xPosition,
                                    u32 uSenderGuid, u32 uIgnoreGuid);
    enum : u32
    {
        STATS_CLIENT_UPDATE = 0,
        STATS_CLIENT_RENDER = 1,
        STATS_SERVER_UPDATE = 2,
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void DestroyAllEntities();
    // Asked of every entity a list lookup finds (Kelto_Entity::IsMarkedForDestruction): read in line.
    static bool IsDestroyingAllEntities() { return s_bDestroyingAll; }
    static void ApplyAllBlueprints();
    static void PostLoadInitialiseAll();
    static void PostCreateInitialise();
    static bool HasDonePostCreateInitialise();

    static u32 GenerateGameCreatedGuid();
    static void AssignGameCreatedGuid(Kelto_Entity* pxEntity);
    static void NoteLoadedGuid(u32 uGuid);
    static void TakePendingCreationGuid(Kelto_Entity_Client* pxEntity);
    static void SetPendingCreationGuid(u32 uGuid);
    static u32 GetPendingCreationGuid();

    static Kelto_Entity_Server* FindServerEntity(u32 uGuid, bool bSkipMarked);
    static Kelto_Entity_Client* FindClientEntity(u32 uGuid, bool bSkipMarked);

    static bool DeliverToServerEntity(Kelto_Message* pxMessage);
    // Whether the server entity a message from another machine names takes it from a
    // client; a refusal is reported (a few lines, then every power of two).
    static bool IsTakenFromClient(const Kelto_Message& rxMessage);
    static u32 GetNumRefusedClientMessages();
    static bool DeliverToClientEntities(Kelto_Message* pxMessage);
    // Counts the messages from the wire dropped for a client entity this machine has not created
    // yet (a few lines, then every power of two).
    static Kelto_ReportLimiter& GetMessagesBeforeCreationLimiter();
    static bool DeliverToPlayer(Kelto_Message* pxMessage);
    static bool DeliverToOtherPlayers(Kelto_Message* pxMessage);
    static bool DeliverToAllPlayers(Kelto_Message* pxMessage);
    static u32 GetDeliveryDepth();

    static bool CreateClientEntityFromMessage(Kelto_Message* pxMessage);
    static void RequestCreateMessage(u32 uGuid, u16 usClassification);
    static bool IsClientMessageAccepted(const Kelto_Message* pxMessage);

    static bool RegisterUpdateMessage(u16 usMessageID, u16 usClassification);
    static f32 GetUpdateMessageParameter(u16 usMessageID, u16 usClassification);

    static void QueueForDeletion(Kelto_Entity* pxEntity);
    static void RemoveFromDeletionQueue(Kelto_Entity* pxEntity);
    static void ProcessDeletions();

    static void RememberDestroyedGuid(u32 uGuid);
    static bool IsRecentlyDestroyed(u32 uGuid);
    static void StepRecentlyDestroyed();
    static void ResetRecentlyDestroyed();

    static void Update();
    static void UpdateClients(bool bSendTick);

    // Rendering, debug rendering and profiling (the "Entity Render" and
    // "Entity Debug Render" frame steps and the "Entity." console items).
    static void Render();
    static void DebugRender();
    static void RegisterConsoleItems();
    static void RegisterDebugRenderCategories();
    static void RemoveDebugRenderCategories();
    // A category the game adds at the end of "Entity.DebugRender", switched off; and takes out again.
    static void AddDebugRenderCategory(u32 uLabelHash, void (*pfnFunction)(), const char* szFunctionText,
                                       const char* szLabel, u32 uCPUProfileType);
    static void RemoveDebugRenderCategory(u32 uLabelHash);
    static bool IsDebugRenderCategoryEnabled(u32 uLabelHash);
    static void ToggleDebugRenderCategory(u32 uLabelHash);
    static void SetDebugRenderEnabled(bool bEnabled);
    static bool IsDebugRenderEnabled();
    static void SetRenderingUsesBVH(bool bUsesBVH);
    static bool IsClientDebugRendered(Kelto_Entity_Client* pxEntity);
    static void AddClientDebugRender(Kelto_Entity_Client* pxEntity);
    static void RemoveClientDebugRender(Kelto_Entity_Client* pxEntity);
    static bool IsServerDebugRendered(Kelto_Entity_Server* pxEntity);
    static void AddServerDebugRender(Kelto_Entity_Server* pxEntity);
    static void RemoveServerDebugRender(Kelto_Entity_Server* pxEntity);
    static bool AreStatisticsActive();
    static void SetStatisticsForced(bool bForced);
    static void PublishStatistics(Kelto_EntityHandlingStats& rxStats, const char* szPath, u32 uKind);
    static void LogStatistics();
    static void ClearStatistics();
    static Kelto_EntityHandlingStats& GetStatistics(u32 uWhich);
    // Console command bodies, reachable for the project's own consoles.
    static bool Command_ToggleGuid(const char* szText, bool bHelp);
    static bool Command_EnumerateProperties(const char* szText, bool bHelp);
    static bool Command_GetProperty(const char* szText, bool bHelp);

    // The entity part of a line-of-sight query: every test only lowers the result's distance.
    static void QueryLineOfSight(const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxResult);
    static void QueryLOS(const Kelto_LOS_InputData* pxInput, Kelto_LOS_Result* pxResult)
    {
        QueryLineOfSight(pxInput, pxResult);
    }

    static void ApplyRadialForce(Kelto_Message* pxMessage);
    // Where a force from the entity starts: a physical object's position, or a container's average
    // physics position; false when neither has the GUID.
    static bool FindForceSourcePosition(u32 uGuid, Kelto_Vector_3& rxPosition);
    // Pushes every body within the force's far distance of the position, each owner once.
    static void ApplyRadialForceToAll(const Kelto_ApplyForceData& xForce, const Kelto_Vector_3& xPosition,
                                      u32 uSenderGuid, u32 uIgnoreGuid);
    // The owners of the bodies whose bounds meet the box of the given radius around the position, sorted, each
    // kept once (its other entries become 999).
    static void CollectRadialForceOwners(const Kelto_Vector_3& xPosition, f32 fRadius,
                                         Kelto_PhysicsResultGuids& rxOwners);
    static void SetServerDeliveryHook(DeliveryHook pfnHook);
    // The game's list of what a client may send an entity, asked before the entity's own rule: false
    // drops the message (the list notes it). Null (the default) leaves each entity's rule alone.
    typedef bool (*ClientMessageList)(const Kelto_Message& rxMessage, const Kelto_Entity_Server& rxEntity);
    static void SetClientMessageList(ClientMessageList pfnList);
    // The game's replacement of ApplyRadialForceToAll; null restores the engine's.
    static void SetRadialForceHook(RadialForceHook pfnHook);

    // The game's answers (defined by the game).
    static bool Project_AcceptClientMessage(const Kelto_Message* pxMessage);
    static bool Project_IsMessageIgnorableWithoutClientEntity(const Kelto_Message* pxMessage);
    static bool Project_RegisterUpdateMessage(u16 usMessageID, u16 usClassification);
    static f32 Project_GetUpdateHeartbeatInterval(u16 usMessageID, u16 usClassification);

private:
    static inline bool s_bDestroyingAll = false;
    static bool EnterDelivery(const Kelto_Message* pxMessage);
    static void LeaveDelivery();
};

#endif
