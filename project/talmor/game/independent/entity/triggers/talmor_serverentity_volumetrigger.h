#ifndef TALMOR_SERVERENTITY_VOLUMETRIGGER_H
#define TALMOR_SERVERENTITY_VOLUMETRIGGER_H

// Every level volume trigger is this class: the engine's trigger decides when to fire, and
// this class answers who counts as inside, by a level-set mask of triggering types. Trip
// mines are judged on the machine where the player sits, so a trigger that watches for them
// hands the whole test to its client halves.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"

class Talmor_ServerEntity_PhysicalObject;

class Talmor_ServerEntity_VolumeTrigger : public Kelto_ServerEntity_VolumeTrigger
{
public:
    static const s32 iTALMOR_VOLUME_TRIGGER_CHUNK_VERSION = 1;
    static const u32 REGISTRY_LOG2_BINS = 3;
    enum TriggeringType : u32
    {
        TALMOR_TRIGGERINGTYPE_TARGET_ACTOR = 0,
        TALMOR_TRIGGERINGTYPE_ANY_PLAYER = 1,
        TALMOR_TRIGGERINGTYPE_ANY_ACTOR = 2,
        TALMOR_TRIGGERINGTYPE_TARGET_VEHICLE = 3,
        TALMOR_TRIGGERINGTYPE_ALL_PLAYERS = 4,
        TALMOR_TRIGGERINGTYPE_FIRST_PLAYER = 5,
        TALMOR_TRIGGERINGTYPE_SECOND_PLAYER = 6,
        TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_1 = 7,
        TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_0 = 8,
        TALMOR_TRIGGERINGTYPE_ANY_AI_ACTOR = 9,
        TALMOR_TRIGGERINGTYPE_TRIPMINE = 10,
    };
    static const u32 uDEFAULT_TRIGGERING_TYPES = 1u << TALMOR_TRIGGERINGTYPE_ANY_PLAYER;

    explicit Talmor_ServerEntity_VolumeTrigger(u32 uGuid);
    ~Talmor_ServerEntity_VolumeTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_VolumeTrigger* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_VolumeTrigger>& GetList();

    void PostLoadInitialise() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteClientCreateData(Kelto_Chunk_Stream& xStream) override;
    u32 GetTriggeringObject() override { return FindTriggeringEntity(); }
    s32 GetNumberOfOccupiers() override { return (s32)CountOccupiers(); }

    // The first entity the mask selects that is inside; 999 when none.
    u32 FindTriggeringEntity();
    // Every selected entity inside, once per type that selects it.
    u32 CountOccupiers();
    // One actor or vehicle against the volumes (its collision box, or its position when it has none).
    bool IsEntityInside(Talmor_ServerEntity_PhysicalObject* pxEntity);

    u32 GetTriggeringTypes() const { return m_uTriggeringTypes; }
    void SetTriggeringTypes(u32 uTypes) { m_uTriggeringTypes = uTypes; }
    u32 GetTargetVehicleGuid() const { return m_uTargetVehicleGuid; }

private:
    u32 m_uTriggeringTypes;
    u32 m_uTargetVehicleGuid;
};

#endif
