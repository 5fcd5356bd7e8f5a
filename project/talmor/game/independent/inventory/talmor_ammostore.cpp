/*
 * Builds, counts, saves and replicates ammunition records held by pointer in a hash table keyed by
 * type hash. A record takes its fixed properties from its blueprint, so the streams carry little
 * more than the hash, the quantity and the infinite flag. The store owns the records: they enter
 * the table through Insert and are freed by Clear, which the destructor and both readers call.
 * Both writers put the record count first, and the readers check it against the bytes left before
 * they allocate anything.
 */
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"

namespace
{
const u32 uITEM_BLUEPRINT_TYPE = 0x2D6282F8;

const u32 uKEY_IMPACT_DAMAGE_TYPE = 0xFF85A8EF;
const u32 uKEY_COLLISION_TYPE = 0x627EED6C;
const u32 uKEY_RICOCHET_COLLISION_TYPE = 0x65254B95;
const u32 uKEY_HIT_RECORD = 0x2561750E;
const u32 uKEY_TRAIL_PFX = 0x4C0F397C;
const u32 uKEY_TRAIL_RICOCHET_PFX = 0xEEDDACE5;
const u32 uKEY_EFFECTS_DATA_OVERRIDE = 0x06426847;
const u32 uKEY_MUZZLE_FLASH_PFX = 0xBBD6D0B3;
const u32 uKEY_SHELL_CASING_SKIN = 0x0D4A151A;
const u32 uKEY_MAX_QUANTITY = 0x28B065EF;
const u32 uKEY_BULLET_WIND_DRIFT = 0xE089C9DF;
const u32 uKEY_BULLET_GRAVITY = 0x5390C70C;
const u32 uKEY_DAMAGE_MODIFIER = 0xEF6FAF46;
const u32 uKEY_IMPULSE_STRENGTH = 0x5B2F3036;

bool InRange(u32 uVersion, u32 uFirst, u32 uLast) { return uVersion >= uFirst && uVersion <= uLast; }

// Blueprint counts are floats; a negative or out-of-range one holds nothing rather than wrapping.
u32 RoundCount(f32 fValue)
{
    // In the default rounding mode ties go to the even number, so 2.5 gives 2 and 3.5 gives 4.
    const f32 fRounded = std::nearbyint(fValue);
    // Written as a negated comparison so that NaN also ends here and gives 0.
    if (!(fRounded > 0.0f))
        return 0;
    // 4294967040 is the largest f32 below 2^32. Converting a float beyond the u32 range is
    // undefined, so values from here up saturate before the cast.
    if (fRounded >= 4294967040.0f)
        return 0xFFFFFFFFu;
    return static_cast<u32>(fRounded);
}
} // namespace

// Gravity 10 and damage modifier 1 repeat the fallbacks in InitialiseFromBlueprint, so a record
// whose blueprint is not found holds the same values as one whose blueprint leaves those keys out.
Talmor_AmmoType::Talmor_AmmoType(u32 uHash)
    : m_uHash(uHash), m_uImpactDamageType(0), m_uCollisionType(0), m_uRicochetCollisionType(0), m_uHitRecordHash(0),
      m_uTrailPfx(0), m_uRicochetTrailPfx(0), m_uEffectsDataOverride(0), m_uMuzzleFlashPfx(0), m_uShellCasingSkin(0),
      m_uQuantity(0), m_uMaxQuantity(0), m_bInfinite(false), m_fBulletWindDrift(0.0f), m_fBulletGravity(10.0f),
      m_fDamageModifier(1.0f), m_fImpulseStrength(0.0f)
{
}

// A hash of 0 means no override, and the handler is then not called, so it keeps what it already
// has.
void Talmor_AmmoType::ApplyEffectsOverrides(Talmor_RangedWeapon_ClientEffectsHandler& rxHandler) const
{
    if (m_uEffectsDataOverride != 0)
        rxHandler.SetNearMissEntryOverride(m_uEffectsDataOverride);
    if (m_uMuzzleFlashPfx != 0)
        rxHandler.SetMuzzleFlashOverride(m_uMuzzleFlashPfx);
}

// Returns false before touching any field when the blueprint is not found. On success the held
// quantity is reset to 0, so a reader must call this before it stores the quantity it read.
bool Talmor_AmmoType::InitialiseFromBlueprint()
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uITEM_BLUEPRINT_TYPE, m_uHash);
    if (!pxBlueprint)
        return false;
    SetQuantity(0);
    m_uMaxQuantity = RoundCount(pxBlueprint->GetBlueprintValueFloat(uKEY_MAX_QUANTITY, 0.0f));
    m_uImpactDamageType = pxBlueprint->GetBlueprintValueHash(uKEY_IMPACT_DAMAGE_TYPE, 0);
    m_uCollisionType = pxBlueprint->GetBlueprintValueHash(uKEY_COLLISION_TYPE, 0);
    m_uRicochetCollisionType = pxBlueprint->GetBlueprintValueHash(uKEY_RICOCHET_COLLISION_TYPE, 0);
    m_uHitRecordHash = pxBlueprint->GetBlueprintValueHash(uKEY_HIT_RECORD, 0);
    m_uTrailPfx = pxBlueprint->GetBlueprintValueHash(uKEY_TRAIL_PFX, 0);
    m_uRicochetTrailPfx = pxBlueprint->GetBlueprintValueHash(uKEY_TRAIL_RICOCHET_PFX, 0);
    m_uEffectsDataOverride = pxBlueprint->GetBlueprintValueHash(uKEY_EFFECTS_DATA_OVERRIDE, 0);
    m_uMuzzleFlashPfx = pxBlueprint->GetBlueprintValueHash(uKEY_MUZZLE_FLASH_PFX, 0);
    m_uShellCasingSkin = pxBlueprint->GetBlueprintValueHash(uKEY_SHELL_CASING_SKIN, 0);
    m_fBulletWindDrift = pxBlueprint->GetBlueprintValueFloat(uKEY_BULLET_WIND_DRIFT, 0.0f);
    m_fBulletGravity = pxBlueprint->GetBlueprintValueFloat(uKEY_BULLET_GRAVITY, 10.0f);
    m_fDamageModifier = pxBlueprint->GetBlueprintValueFloat(uKEY_DAMAGE_MODIFIER, 1.0f);
    m_fImpulseStrength = pxBlueprint->GetBlueprintValueFloat(uKEY_IMPULSE_STRENGTH, 0.0f);
    return true;
}

// Removing more than is held stops at 0: 5 from 3 leaves 0 rather than wrapping. For an infinite
// type SetQuantity ignores the write, so nothing is used up.
void Talmor_AmmoType::RemoveAmmo(u32 uCount)
{
    const u32 uHeld = GetQuantity();
    SetQuantity(uCount < uHeld ? uHeld - uCount : 0);
}

// Reads one record of any version up to the current one. No skip range reaches version 14, so such
// a record is just version, hash, quantity and flag, 13 bytes. The order of the skips is the
// layout of the older records; moving one shifts every later field. A new version must keep these
// ranges as they are.
bool Talmor_AmmoType::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!xReader.ReadVersion(uCHUNK_VERSION, 0xFFFFFFFF))
        return false;
    const u32 v = xReader.GetVersion();
    // Older records carried values that now come from the blueprint: their words are passed over.
    if (InRange(v, 4, 13))
        xStream.Skip(4);
    if (InRange(v, 3, 7))
        xStream.Skip(20);
    xStream >> m_uHash;
    InitialiseFromBlueprint();
    // One word per true entry. Version 4 matches the first, fifth and seventh, so 12 bytes are
    // passed over; version 13 matches five entries, so 20 bytes.
    const bool abSkipped[] = {InRange(v, 0, 13), InRange(v, 9, 13), v == 13, InRange(v, 9, 13),
                              InRange(v, 0, 4),  InRange(v, 5, 13), InRange(v, 0, 4)};
    for (bool b : abSkipped)
        if (b)
            xStream.Skip(4);
    // Versions below 5 have no quantity read from them, so the 0 set from the blueprint stands.
    if (v >= 5)
    {
        u32 uQuantity = 0;
        xStream >> uQuantity;
        m_uQuantity = uQuantity;
    }
    if (InRange(v, 1, 4))
        xStream.Skip(4);
    if (InRange(v, 5, 13))
        xStream.Skip(4);
    if (v >= 6)
        xStream >> m_bInfinite;
    const bool abLater[] = {InRange(v, 2, 7),  InRange(v, 8, 13),  InRange(v, 2, 13), InRange(v, 2, 13),
                            InRange(v, 7, 13), InRange(v, 11, 13), InRange(v, 11, 13)};
    for (bool b : abLater)
        if (b)
            xStream.Skip(4);
    if (InRange(v, 12, 13))
        xStream.Skip(68);
    return true;
}

void Talmor_AmmoType::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION << m_uHash << m_uQuantity << m_bInfinite;
}

void Talmor_AmmoType::ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    xStream >> m_uHash;
    InitialiseFromBlueprint();
    u32 uQuantity = 0;
    xStream >> uQuantity >> m_bInfinite;
    // Stored directly because the infinite flag has already been read, and SetQuantity would drop
    // the number for an infinite type.
    m_uQuantity = uQuantity;
}

// There is no version word here, so this order must match ReadFromClientCreateStream exactly. A
// change in size must also be carried into uCLIENT_CREATE_SIZE, which the store uses to check its
// count.
void Talmor_AmmoType::WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_uHash << m_uQuantity << m_bInfinite;
}

// ---------------------------------------------------------------------------

Talmor_AmmoStore::Talmor_AmmoStore() : m_xAmmoTree(uNUM_BUCKETS) {}

Talmor_AmmoStore::~Talmor_AmmoStore() { Clear(); }

// The next pointer is read after the visit, so a visitor must not add or remove table entries. It
// may delete the record itself, as Clear does, because the node holds only a pointer to it.
template <class F> void Talmor_AmmoStore::ForEachRecord(F&& xVisit) const
{
    for (u32 uBucket = 0; uBucket < m_xAmmoTree.GetBucketCount(); ++uBucket)
        for (const auto* pxNode = m_xAmmoTree.GetBucketHead(uBucket); pxNode; pxNode = pxNode->m_pxNext)
            xVisit(pxNode->m_xPair.m_tValue);
}

void Talmor_AmmoStore::ForEachAmmoType(const std::function<void(const Talmor_AmmoType&)>& xVisit) const
{
    ForEachRecord([&](const Talmor_AmmoType* pxType) { xVisit(*pxType); });
}

// The records go first, while the table can still be walked; the table is then emptied so that no
// dangling pointers stay in it.
void Talmor_AmmoStore::Clear()
{
    ForEachRecord([](Talmor_AmmoType* pxType) { delete pxType; });
    m_xAmmoTree.Clear();
}

// Takes ownership in either case. When the table refuses the record it is deleted here, so after
// false the caller must not use the pointer again.
bool Talmor_AmmoStore::Insert(Talmor_AmmoType* pxType)
{
    if (m_xAmmoTree.Insert(pxType->GetHash(), pxType))
        return true;
    delete pxType;
    return false;
}

Talmor_AmmoType* Talmor_AmmoStore::GetOrCreateAmmoType(u32 uHash)
{
    if (Talmor_AmmoType** ppxFound = m_xAmmoTree.Find(uHash))
        return *ppxFound;
    // The record joins the table only once its blueprint has been found, so an unknown hash leaves
    // the store unchanged.
    Talmor_AmmoType* pxType = KELTO_NEW Talmor_AmmoType(uHash);
    if (!pxType->InitialiseFromBlueprint())
    {
        delete pxType;
        return nullptr;
    }
    return Insert(pxType) ? pxType : nullptr;
}

bool Talmor_AmmoStore::AddAmmo(u32 uCount, u32 uHash)
{
    Talmor_AmmoType* pxType = GetOrCreateAmmoType(uHash);
    if (!pxType)
        return false;
    const u32 uOld = pxType->GetQuantity();
    // A large count (a pickup, a remote collect) must fill the store, not wrap round to a few rounds.
    const u32 uSum = uCount > 0xFFFFFFFFu - uOld ? 0xFFFFFFFFu : uOld + uCount;
    // With 50 held and a maximum of 60, adding 20 gives 70, which is cut to 60, and the result is
    // true; adding again returns false. An infinite type already reports its maximum, so it also
    // returns false.
    const u32 uNew = uSum < pxType->GetMaxQuantity() ? uSum : pxType->GetMaxQuantity();
    pxType->SetQuantity(uNew);
    return uOld < uNew;
}

void Talmor_AmmoStore::SetInfiniteAmmo(u32 uHash)
{
    if (Talmor_AmmoType* pxType = GetOrCreateAmmoType(uHash))
        pxType->SetInfinite();
}

bool Talmor_AmmoStore::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // Checked before Clear, so a refused version leaves the current contents in place, whereas a
    // refused count further down leaves the store empty.
    if (iVersion > CHUNK_VERSION)
    {
        // A newer store puts its records in a form this reader cannot follow; what comes after
        // it would be read from the wrong place.
        KELTO_ASSERT(iVersion <= CHUNK_VERSION, "Unexpected chunk-version found for AmmoStore.");
        return false;
    }
    Clear();
    u32 uCount = 0;
    xStream >> uCount;
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 40
    // bytes left and 13 per record at least, a count of 4 is refused before the loop allocates
    // anything.
    if (uCount > xStream.GetBytesLeft() / Talmor_AmmoType::uMIN_SAVED_SIZE)
    {
        KELTO_ASSERTF(false, "AmmoStore record count %u is more than the block holds.", uCount);
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_AmmoType* pxType = KELTO_NEW Talmor_AmmoType;
        pxType->ReadFromChunkStream(xStream);
        Insert(pxType);
    }
    KELTO_ASSERT(m_xAmmoTree.GetSize() == uCount, "number of ammo types wrong post load");
    return true;
}

void Talmor_AmmoStore::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The reader loops on this count, so it must equal the number of records written after it.
    // Insert reads the hash through the pointer, so a null record cannot enter the table that way.
    xStream << CHUNK_VERSION << m_xAmmoTree.GetSize();
    ForEachRecord([&](const Talmor_AmmoType* pxType) {
        KELTO_ASSERT(pxType, "Missing ammo type on chunk save");
        if (pxType)
            pxType->WriteToChunkStream(xStream);
    });
}

// Replaces the whole contents instead of merging. The records have a fixed size of 9 bytes, so 40
// bytes left allow at most 4 of them.
bool Talmor_AmmoStore::ReadFromClientCreateStream(Kelto_Chunk_Stream& xStream)
{
    Clear();
    u32 uCount = 0;
    xStream >> uCount;
    if (uCount > xStream.GetBytesLeft() / Talmor_AmmoType::uCLIENT_CREATE_SIZE)
    {
        KELTO_ASSERTF(false, "AmmoStore record count %u is more than the block holds.", uCount);
        return false;
    }
    for (u32 u = 0; u < uCount; ++u)
    {
        Talmor_AmmoType* pxType = KELTO_NEW Talmor_AmmoType;
        pxType->ReadFromClientCreateStream(xStream);
        Insert(pxType);
    }
    KELTO_ASSERT(m_xAmmoTree.GetSize() == uCount, "number of ammo types wrong post client create");
    return true;
}

// Starts directly with the count, without the store version that WriteToChunkStream puts first, so
// the two blocks cannot be read by each other's reader.
void Talmor_AmmoStore::WriteToClientCreateStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_xAmmoTree.GetSize();
    ForEachRecord([&](const Talmor_AmmoType* pxType) {
        KELTO_ASSERT(pxType, "Missing ammo type on client create");
        if (pxType)
            pxType->WriteToClientCreateStream(xStream);
    });
}
