#ifndef TALMOR_SERVERENTITY_MULTIDAMAGEVOLUME_H
#define TALMOR_SERVERENTITY_MULTIDAMAGEVOLUME_H

// Every level damage area is this class: at a fixed interval of game time it sends a damage
// request for each actor inside its volumes (or, if the level asks, outside them); a lethal
// area kills in every frame.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_multidamagevolume.h"

class Talmor_ServerEntity_Actor;

class Talmor_ServerEntity_MultiDamageVolume : public Kelto_ServerEntity_MultiDamageVolume
{
public:
    static const s32 iGAME_CHUNK_VERSION = 6;
    static const u32 REGISTRY_LOG2_BINS = 4;
    static const s32 iTARGET_ACTORS = 2;
    static const u32 uVOLUME_FLAG_LETHAL = 4;
    static constexpr f32 fLETHAL_DAMAGE = 1023.0f;
    static const u32 uDEFAULT_DAMAGE_TYPE = 0x002E06D1;

    explicit Talmor_ServerEntity_MultiDamageVolume(u32 uGuid);
    Talmor_ServerEntity_MultiDamageVolume(const Kelto_Bounding_Box& xBox, bool bInitiallyActive);
    ~Talmor_ServerEntity_MultiDamageVolume() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_MultiDamageVolume* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_MultiDamageVolume>& GetList();

    // The damage passes; the engine's update calls it each frame while the volume is active.
    void ApplyDamage() override;
    void UpdateDamage() { ApplyDamage(); }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    bool IsActorInside(Talmor_ServerEntity_Actor* pxActor);
    void DamageActor(Talmor_ServerEntity_Actor* pxActor);

    f32 GetDamageInterval() const { return m_fDamageInterval; }
    bool DamagesOutside() const { return m_bDamageOutside; }
    u32 GetDamageTypeHash() const { return m_uDamageTypeHash; }

private:
    void Initialise();

    f32 m_fDamageInterval;
    bool m_bDamageOutside;
    u32 m_uDamageTypeHash;
    f32 m_fTimeToNextDamage;
};

#endif
