#ifndef TALMOR_SERVERENTITY_LIFT_H
#define TALMOR_SERVERENTITY_LIFT_H

// A level lift (class 21) as the game has it: the engine's lift, which does the travel,
// sounds and replication, joined with the game's physical object, which adds the game's
// state and messages. The engine lift decides first, the game object second. Its client
// copy is made from its first client update, never from a create message.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_lift.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"

class Talmor_ServerEntity_Lift : public Talmor_ServerEntity_PhysicalObject, public virtual Kelto_ServerEntity_Lift
{
public:
    static constexpr u32 uCHUNK_VERSION = 0;

    Talmor_ServerEntity_Lift(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Talmor_ServerEntity_Lift() override;

    // The registry's create function for class 21.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_Lift* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_Lift>& GetList();
    static Kelto_ReportLimiter& GetReportLimiter();

    void PostLoadInitialise() override;
    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override;
    bool HasNoClientEntity() override { return true; }
    bool HasClientCreateMessage() override { return false; }
};

#endif
