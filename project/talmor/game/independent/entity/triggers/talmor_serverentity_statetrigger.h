#ifndef TALMOR_SERVERENTITY_STATETRIGGER_H
#define TALMOR_SERVERENTITY_STATETRIGGER_H

// Lets level logic branch on the game being played: once per activation it tests its
// conditions (game mode, difficulties, a profile option, bullet drop), fires its triggered
// event when all hold, and switches itself off.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_trigger.h"

static const u16 TALMOR_ENTITYCLASS_STATE_TRIGGER = 0x8019;

class Talmor_ServerEntity_StateTrigger : public Kelto_ServerEntity_Trigger
{
public:
    static const u32 uCURRENT_CHUNK_VERSION = 0;
    static const u32 REGISTRY_LOG2_BINS = 3;
    enum Condition : u32
    {
        CONDITION_SINGLE_PLAYER = 1u << 0,
        CONDITION_COOP = 1u << 1,
        CONDITION_COOP_LEVEL_FLAG_SET = 1u << 2,
        CONDITION_COOP_LEVEL_FLAG_CLEAR = 1u << 3,
        CONDITION_PROFILE_OPTION = 1u << 4,
        CONDITION_FIRST_WEAPON_DIFFICULTY = 1u << 5,
        CONDITION_FIRST_AI_DIFFICULTY = 1u << 8,
        CONDITION_FIRST_TACTICAL_DIFFICULTY = 1u << 11,
        CONDITION_BULLET_DROP = 1u << 14,
    };
    // The blueprint names "easy", "medium" and "hard".
    static constexpr u32 auDIFFICULTY_NAME_HASHES[3] = {0x002F6402, 0xBFBE8F75, 0x0030C0EB};
    static constexpr u32 uPARAM_BULLET_DROP = 0xA5344705;

    explicit Talmor_ServerEntity_StateTrigger(u32 uGuid);
    ~Talmor_ServerEntity_StateTrigger() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_StateTrigger* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_StateTrigger>& GetList();

    bool ShouldTrigger() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    u32 GetConditions() const { return m_uConditions; }
    void SetConditions(u32 uConditions) { m_uConditions = uConditions; }

private:
    u32 m_uConditions;
};

#endif
