#ifndef KELTO_ENTITY_SERVER_H
#define KELTO_ENTITY_SERVER_H

#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/entity/kelto_entity.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"

// One entry of a server entity's event table; also its 4-byte chunk layout.
struct Kelto_EntityEventEntry
{
    static const u16 EVENT_UNSET = 0xFFFF;
    enum : u16
    {
        EVENT_ACTIVATED = 0,
        EVENT_DEACTIVATED = 1,
    };
    u16 m_usEventID = EVENT_UNSET;
    Kelto_StaticMessageBlockRef m_xBlock;
};

// What SkipChunkData reads from a server-entity chunk without an entity.
struct Kelto_EntityEventTable
{
    u32 m_uBlueprintHashID = 0;
    u32 m_uBlueprintTypeHashID = 0;
    Kelto_Entity_StateFlags m_ucState = KELTO_ENTITY_STATE_ACTIVE;
    Kelto_Entity_StateFlags m_ucTemplateState = KELTO_ENTITY_STATE_ACTIVE;
    bool m_bFreezable = true;
    s32 m_iNumEvents = 0;
    Kelto_EntityEventEntry* m_pxEvents = nullptr;
    // Set by the caller to keep the entries.
    bool m_bKeepEvents = false;

    void Free();
};

class Kelto_Entity_Server : public Kelto_Entity
{
public:
    enum
    {
        SERVER_FLAG_WAS_UPDATABLE = 1,
        SERVER_FLAG_WAS_PERIODIC = 2,
        SERVER_FLAG_WAS_CONTINUOUS = 4,
        SERVER_FLAG_IN_UPDATABLE_LIST = 8,
        SERVER_FLAG_SENT_BASE_EVENT = 16,
    };
    static const s32 CHUNK_VERSION = 6;
    static const u32 SCRATCH_STREAM_SIZE = 2048;

    Kelto_Entity_Server(u16 usClassification, u32 uGuid);
    ~Kelto_Entity_Server() override;

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Activate() override;
    void Deactivate() override;
    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    virtual bool SendsActivationToClients() { return true; }
    // Whether this class takes the message when it came from another machine: a class
    // answers yes only for what its clients send it. Anything else a client could use to
    // steer the entity (activate, trigger, teleport it...), so the entity system drops it.
    virtual bool TakesMessageFromClient(const Kelto_Message& rxMessage);
    virtual bool IsWrittenToEntityChunk() { return false; }
    virtual bool HasNoClientEntity() { return false; }
    virtual bool HasClientCreateMessage();
    virtual void SendCreateMessage(u32 uToGuid, bool bNotInPeriodicList);
    virtual void SendClientUpdate();

    void Destroy();
    void FireEvent(u16 usEventID);
    void WatchForEvents(u32 uProxyGuid);
    void StopWatchingForEvents(u32 uProxyGuid);
    u32 GetProxyTriggerGuid() const { return m_uProxyTriggerGuid; }
    bool ExpectsBaseEventMessage(u16 usMessageID);
    bool SentBaseEventMessage() const { return (m_uServerFlags & SERVER_FLAG_SENT_BASE_EVENT) != 0; }
    void SetUpdatesDisabled(bool bDisabled);
    bool IsInUpdatableList() const { return (m_uServerFlags & SERVER_FLAG_IN_UPDATABLE_LIST) != 0; }
    u32 GetServerFlags() const { return m_uServerFlags; }

    // Front ends of the client-update lists.
    void AddToPeriodicClientUpdateList(bool bContinuous);
    bool RemoveFromPeriodicClientUpdateList();
    void RequestClientUpdate();
    bool IsInClientUpdateLists();
    s32 GetPeriodicState();
    void SetConstantClientUpdate(bool bConstant);

    s32 GetNumEvents() const { return m_iNumEvents; }
    const Kelto_EntityEventEntry* GetEvents() const { return m_pxEvents; }

    // Reads the chunk layout without an entity; keeps the entries only when asked.
    static void SkipChunkData(Kelto_Chunk_Stream& xStream, Kelto_EntityEventTable* pxTable);
    static Kelto_Chunk_Memory_Stream& GetScratchStream();
    static Kelto_Classified_List<Kelto_Entity_Server>* GetEntityList();
    static Kelto_Classified_List<Kelto_Entity_Server>* GetUpdateableList();
    static void DestroyAllEntities();

protected:
    void MarkBaseEventMessageSent() { m_uServerFlags |= SERVER_FLAG_SENT_BASE_EVENT; }

private:
    void FreeEvents();

    s32 m_iNumEvents;
    Kelto_EntityEventEntry* m_pxEvents;
    u32 m_uProxyTriggerGuid;
    u32 m_uServerFlags;
};

#endif
