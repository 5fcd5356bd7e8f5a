#ifndef TALMOR_AMMOSTORE_H
#define TALMOR_AMMOSTORE_H

// The ammunition an inventory's owner carries, counted per ammo type. A type's
// record is made from its blueprint on first use, so it also serves as the
// typed copy of the blueprint that weapons read their ballistics from.

#include <functional>

#include "kelto/independent/collections/kelto_collection_hashtable.h"
#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Talmor_RangedWeapon_ClientEffectsHandler;

class Talmor_AmmoType
{
public:
    static const u32 uCHUNK_VERSION = 14;
    // The smallest record a known version writes (version 14: version, hash, quantity, flag).
    static const u32 uMIN_SAVED_SIZE = 13;
    static const u32 uCLIENT_CREATE_SIZE = 9;

    explicit Talmor_AmmoType(u32 uHash = 0);

    bool InitialiseFromBlueprint();

    u32 GetHash() const { return m_uHash; }
    u32 GetImpactDamageType() const { return m_uImpactDamageType; }
    u32 GetCollisionType() const { return m_uCollisionType; }
    u32 GetRicochetCollisionType() const { return m_uRicochetCollisionType; }
    u32 GetHitRecordHash() const { return m_uHitRecordHash; }
    u32 GetTrailPfx() const { return m_uTrailPfx; }
    u32 GetRicochetTrailPfx() const { return m_uRicochetTrailPfx; }
    u32 GetEffectsDataOverride() const { return m_uEffectsDataOverride; }
    u32 GetMuzzleFlashPfx() const { return m_uMuzzleFlashPfx; }
    u32 GetShellCasingSkin() const { return m_uShellCasingSkin; }
    f32 GetBulletWindDrift() const { return m_fBulletWindDrift; }
    f32 GetBulletGravity() const { return m_fBulletGravity; }
    f32 GetDamageModifier() const { return m_fDamageModifier; }
    f32 GetImpulseStrength() const { return m_fImpulseStrength; }

    u32 GetQuantity() const { return m_bInfinite ? m_uMaxQuantity : m_uQuantity; }
    void SetQuantity(u32 uQuantity)
    {
        if (!m_bInfinite)
            m_uQuantity = uQuantity;
    }
    void RemoveAmmo(u32 uCount);
    void SetInfinite() { m_bInfinite = true; }
    bool IsInfinite() const { return m_bInfinite; }
    u32 GetMaxQuantity() const { return m_uMaxQuantity; }
    bool IsFull() const { return m_uQuantity >= m_uMaxQuantity; }

    // Puts the effects-data and muzzle-flash overrides, when set, into a weapon's client effects.
    void ApplyEffectsOverrides(Talmor_RangedWeapon_ClientEffectsHandler& rxHandler) const;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    void ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream);
    void WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const;

private:
    u32 m_uHash;
    u32 m_uImpactDamageType;
    u32 m_uCollisionType;
    u32 m_uRicochetCollisionType;
    u32 m_uHitRecordHash;
    u32 m_uTrailPfx;
    u32 m_uRicochetTrailPfx;
    u32 m_uEffectsDataOverride;
    u32 m_uMuzzleFlashPfx;
    u32 m_uShellCasingSkin;
    u32 m_uQuantity;
    u32 m_uMaxQuantity;
    bool m_bInfinite;
    f32 m_fBulletWindDrift;
    f32 m_fBulletGravity;
    f32 m_fDamageModifier;
    f32 m_fImpulseStrength;
};

class Talmor_AmmoStore
{
public:
    static const s32 CHUNK_VERSION = 0;
    static const u32 uNUM_BUCKETS = 16;

    Talmor_AmmoStore();
    ~Talmor_AmmoStore();
    Talmor_AmmoStore(const Talmor_AmmoStore&) = delete;
    Talmor_AmmoStore& operator=(const Talmor_AmmoStore&) = delete;

    void Clear();
    // Null when no blueprint describes the type; asking adds the type (with nothing held).
    Talmor_AmmoType* GetOrCreateAmmoType(u32 uHash);
    // True only when the count grew.
    bool AddAmmo(u32 uCount, u32 uHash);
    void SetInfiniteAmmo(u32 uHash);
    u32 GetNumAmmoTypes() const { return m_xAmmoTree.GetSize(); }
    // Every type held, in the order the blocks write them.
    void ForEachAmmoType(const std::function<void(const Talmor_AmmoType&)>& xVisit) const;

    // False when the block was refused and nothing after it may be read.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    bool ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream);
    void WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const;

private:
    // Record order in both blocks: buckets ascending, each chain from its head.
    template <class F> void ForEachRecord(F&& xVisit) const;
    bool Insert(Talmor_AmmoType* pxType);

    Kelto_Collection_HashTable<u32, Talmor_AmmoType*> m_xAmmoTree;
};

#endif
