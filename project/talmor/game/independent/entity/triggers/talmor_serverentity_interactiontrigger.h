#ifndef TALMOR_SERVERENTITY_INTERACTIONTRIGGER_H
#define TALMOR_SERVERENTITY_INTERACTIONTRIGGER_H

// A level volume that a player operates with the interact control. The player's own machine
// decides; this server half records who operated it, fires the level's triggered and
// untriggered events and tells every client. The search trigger builds on it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"

static const u16 TALMOR_ENTITYCLASS_INTERACTION_TRIGGER = 0x801A;

class Talmor_ServerEntity_InteractionTrigger : public Kelto_ServerEntity_VolumeTrigger
{
public:
    static const u32 uTALMOR_INTERACTION_TRIGGER_CHUNK_VERSION = 2;
    static const u32 REGISTRY_LOG2_BINS = 3;
    // The older prompt scheme's values above this meant "no prompt".
    static const u32 uLAST_OLD_PROMPT = 64;

    Talmor_ServerEntity_InteractionTrigger(u16 usClassification, u32 uGuid);
    ~Talmor_ServerEntity_InteractionTrigger() override;

    // Sets the triggers-on-client bit of what it built: the client half decides.
    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_InteractionTrigger* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_InteractionTrigger>& GetList();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool TakesMessageFromClient(const Kelto_Message& rxMessage) override;
    bool SendsActivationToClients() override { return true; }
    bool HasNoClientEntity() override { return false; }
    void OnTrigger() override;
    void OnUntrigger() override;
    u32 GetTriggeringObject() override { return KELTO_GUID_UNREGISTERED; }
    s32 GetNumberOfOccupiers() override { return 0; }
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;

    // The actor that operated the trigger; 999 when none.
    virtual u32 GetTriggeringEntity() const { return m_uTriggeringEntity; }

    bool RequiresFacing() const { return m_bRequireFacing; }
    f32 GetFacingAngle() const { return m_fFacingAngle; }
    const Kelto_Vector_3& GetFacingDirection() const { return m_xFacingDirection; }
    u32 GetPromptTextPage() const { return m_uPromptTextPage; }
    u32 GetPromptTextID() const { return m_uPromptTextID; }

    // Whether an actor GUID named in a request may be taken: the request came from this machine,
    // or the GUID is a live player-controlled actor of a player on the sending machine. A refusal
    // is reported (a few lines, then rarely).
    static bool AcceptsNamedActor(const Kelto_Message& rxMessage, u32 uActorGuid);
    // The u32 a request carries; false when it carries fewer than four bytes.
    static bool ReadNamedGuid(const Kelto_Message& rxMessage, u32& ruGuid);

protected:
    // Whether the operator of a request stands at the trigger as the server holds it: the named
    // actor, or, when none is named, one of the sending machine's own actors (the server's own
    // requests always are).
    bool IsOperatedFromSender(const Kelto_Message& rxMessage, u32 uOperator);
    bool IsWithinReach(u32 uActorGuid);
    void SendToClientEntities(u16 usMessageID, const u32* puGuid = nullptr);

private:
    bool m_bRequireFacing;
    f32 m_fFacingAngle;
    Kelto_Vector_3 m_xFacingDirection;
    u32 m_uPromptTextPage;
    u32 m_uPromptTextID;
    u32 m_uTriggeringEntity;
};

#endif
