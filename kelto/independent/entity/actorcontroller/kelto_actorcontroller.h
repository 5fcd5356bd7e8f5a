#ifndef KELTO_ACTORCONTROLLER_H
#define KELTO_ACTORCONTROLLER_H

// An actor controller (class 8) stands for its puppet, an entity created at
// run time: it answers property queries with the puppet's properties, passes
// the messages that concern the puppet on to it and tells its client halves
// which puppet it controls. The game derives its own controllers from these.

#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/network/kelto_message.h"

// The data of the controller's client update: the puppet GUID.
struct Kelto_Msg_ActorController_ClientUpdate
{
    static const u32 SIZE = 4;
    u32 m_uPuppetGuid;
};

class Kelto_ServerEntity_ActorController : public Kelto_Entity_Server
{
public:
    static const u32 PUPPET_ROWS = 16;
    enum : u32
    {
        PROPERTY_PUPPET = 0x204B76EFu,
    };

    Kelto_ServerEntity_ActorController(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_ActorController() override;

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    bool SetProperty(u32 uPropertyID, const Kelto_Any_Type& xValue) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsWrittenToEntityChunk() override { return true; }
    void SendClientUpdate() override;

    virtual void ChangePuppetGuid(u32 uGuid);
    virtual void OnPuppetHook() {}
    virtual void ReleasePuppet() { ChangePuppetGuid(KELTO_GUID_UNREGISTERED); }
    virtual bool IsMessageForPuppet(const Kelto_Message* pxMessage);

    u32 GetPuppetGUID() const { return m_uPuppetGuid; }

    static Kelto_ServerEntity_ActorController* Find(u32 uGuid);
    static Kelto_ServerEntity_ActorController* FindByPuppet(u32 uPuppetGuid);

private:
    void RemovePuppetEntry();
    void AddPuppetEntry();

    u32 m_uPuppetGuid;
};

class Kelto_ClientEntity_ActorController : public Kelto_Entity_Client
{
public:
    Kelto_ClientEntity_ActorController(u16 usClassification, u32 uGuid);
    ~Kelto_ClientEntity_ActorController() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    // Derived classes react to a new puppet here.
    virtual void SetPuppetGuid(u32 uGuid) { m_uPuppetGuid = uGuid; }

    u32 GetPuppetGUID() const { return m_uPuppetGuid; }
    float GetLastUpdateTime() const { return m_fLastUpdateTime; }

    static Kelto_ClientEntity_ActorController* Find(u32 uGuid);

protected:
    // Applies a puppet GUID stamped newer than the last one applied; false for an older one.
    bool ApplyPuppetUpdate(u32 uPuppetGuid, float fTime);

private:
    u32 m_uPuppetGuid;
    float m_fLastUpdateTime;
};

#endif
