#ifndef KELTO_SERVERENTITY_TRIGGER_H
#define KELTO_SERVERENTITY_TRIGGER_H

// The server triggers that decide for themselves, frame by frame, when they
// fire and when they stop. A derived class answers the two questions; the base
// fires the level's events bound to triggering (2), untriggering (4) and
// destruction (119), shows "Is Triggered", and reads the trigger part of the
// entity chunk, old trigger data included.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_ServerEntity_Trigger : public Kelto_ServerEntity_Activatable
{
public:
    static const s32 iCHUNK_VERSION = 6;
    enum : u16
    {
        EVENT_TRIGGERED = 2,
        EVENT_UNTRIGGERED = 4,
        EVENT_DESTROYED = 119,
    };

    Kelto_ServerEntity_Trigger(u16 usClassification, bool bInitiallyActive);
    Kelto_ServerEntity_Trigger(u16 usClassification, u32 uGuid);
    ~Kelto_ServerEntity_Trigger() override;

    void Update() override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void OnActivate() override;
    void OnTrigger() override;
    void OnUntrigger() override;
    void OnDestruction() override;

    virtual bool ShouldTrigger() = 0;
    virtual bool ShouldUntrigger() { return false; }
    virtual void Reset() {}
    virtual bool IsTriggered() { return false; }
    // The event table as a client create message carries it.
    virtual void WriteClientCreateData(Kelto_Chunk_Stream& xStream);

    // The trigger part alone (after the activatable part), shared with the client reader so that
    // both stop at the same byte; each reports in its own words.
    static void ReadTriggerPart(Kelto_Chunk_Stream& xStream, bool bClient = false);
    static Kelto_HashedList<Kelto_ServerEntity_Trigger>& GetList();
};

#endif
