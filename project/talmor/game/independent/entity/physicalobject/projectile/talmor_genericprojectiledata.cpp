/*
 * Decodes projectile blueprints into records and keeps them in one static tree, looked up by the
 * caller's key. Find returns a cached record straight away; on a miss it adds a
 * default-constructed record and has Decode fill it in place. The constructor and Decode work as a
 * pair: reads fall back on the value the field already holds, so a parameter absent from the
 * blueprint keeps the constructor's default. ClearAll deletes the records, which ends the life of
 * every pointer Find has handed out.
 */
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"

namespace
{
const f32 DEGREES_TO_RADIANS = 0.017453292f;
const f32 PI = 3.14159265f;
const u32 COLLISION_BOX_SIZE = 0x35E1B465u;
const s32 COLLISION_PROXY_SKINNED_BOX = 2;

// Compares instead of subtracting, because an unsigned difference wraps: 1 - 0xFFFFFFFF gives 2,
// which would sort 1 after the largest key.
int CompareKeys(u32 uA, u32 uB) { return uA < uB ? -1 : (uA > uB ? 1 : 0); }

typedef Kelto_TemplateTree<u32, Talmor_GenericProjectileData*, &CompareKeys> ProjectileDataTree;

// The tree is built on the first call, so it is ready even for a caller that runs during static
// initialisation.
ProjectileDataTree& Tree()
{
    static ProjectileDataTree s_xProjectileDataTree;
    return s_xProjectileDataTree;
}

// Traverse callback for ClearAll. The tree holds raw pointers, so the record is deleted here, and
// the slot is nulled so that the node doesn't keep a dangling pointer until it is removed.
void DeleteRecord(u32, Talmor_GenericProjectileData** ppxData)
{
    delete *ppxData;
    *ppxData = nullptr;
}

// The field is both fallback and destination: its present value is passed as the default and comes
// back when the blueprint has none.
void ReadHash(const Kelto_Blueprint& xBlueprint, u32 uKey, u32& ruField)
{
    ruField = xBlueprint.GetBlueprintValueHash(uKey, ruField);
}
void ReadUInt(const Kelto_Blueprint& xBlueprint, u32 uKey, u32& ruField)
{
    ruField = xBlueprint.GetBlueprintValueUInt(uKey, ruField);
}
void ReadFloat(const Kelto_Blueprint& xBlueprint, u32 uKey, f32& rfField)
{
    rfField = xBlueprint.GetBlueprintValueFloat(uKey, rfField);
}
// Looks for the parameter first because the field already holds radians. Used as the fallback it
// would be converted again, turning a default of PI into about 0.055. A blueprint value of 45 is
// stored as about 0.785.
void ReadDegrees(const Kelto_Blueprint& xBlueprint, u32 uKey, f32& rfField)
{
    if (xBlueprint.FindParameter(uKey, true))
        rfField = xBlueprint.GetBlueprintValueFloat(uKey, 0.0f) * DEGREES_TO_RADIANS;
}
void ReadFlag(const Kelto_Blueprint& xBlueprint, u32 uKey, u32 uBit, u32& ruFlags)
{
    // The bit's current state is the fallback, and the other bits are kept. With flags 1 and bit
    // 2, a true value gives 3 and a false one leaves 1.
    const bool bSet = xBlueprint.GetBlueprintValueBool(uKey, (ruFlags & uBit) != 0);
    ruFlags = bSet ? (ruFlags | uBit) : (ruFlags & ~uBit);
}
} // namespace

// These are the values a record keeps for whatever its blueprint leaves out, and for everything
// but the hash and the collision proxy when the blueprint is missing. Angles are already in
// radians: the throw angle of 0.2498 is about 14.3 degrees, with limits of -90 and 90.
Talmor_GenericProjectileData::Talmor_GenericProjectileData()
    : m_uSkin(0), m_uAttachedObject(0), m_uTrailEffect(0), m_uCollisionEffectHash(0), m_uValue16(0),
      m_uAttachMarker(0), m_uHoldMarker(0), m_uRestAnimation(0), m_uLoopSound(0), m_uBlueprintHash(0),
      m_uImpactDamageType(0), m_uExplosionDamageType(0), m_uCameraShakeHash(0), m_uValue52(0), m_fImpactDamage(0.0f),
      m_fImpactForce(0.0f), m_fValue64(0.0f), m_fValue68(1000.0f), m_fExplosionDamage(0.0f), m_fExplosionForce(0.0f),
      m_fExplosionInnerRadius(0.0f), m_fExplosionOuterRadius(10.0f), m_fValue88(1.0f), m_fValue92(1.0f),
      m_fRestitution(0.2f), m_fMaxSpeedAfterImpact(5.0f), m_fFriction(1.0f), m_fGravityScale(1.0f), m_fMass(1.0f),
      m_fLaunchSpeed(20.0f), m_fThrowAngle(0.2498f), m_fThrowAngleMin(-PI * 0.5f), m_fThrowAngleMax(PI * 0.5f),
      m_fFuseTime(5.0f), m_iCollisionProxy(0), m_iImpactType(0), m_pxCollisionBox(nullptr), m_fAimAngle1(PI),
      m_fAimAngle2(PI), m_fAimAngle3(PI), m_fArmingTime(0.0f), m_uPickupBlueprint(0), m_uFlags(0)
{
}

Talmor_GenericProjectileData::~Talmor_GenericProjectileData() { delete m_pxCollisionBox; }

// Only uKey selects the record; type and hash matter on a miss alone. A later call with the same
// key and another hash still gets the first record.
const Talmor_GenericProjectileData* Talmor_GenericProjectileData::Find(u32 uKey, u32 uBlueprintType,
                                                                       u32 uBlueprintHash)
{
    ProjectileDataTree& rxTree = Tree();
    if (Talmor_GenericProjectileData** ppxFound = rxTree.Find(uKey, false))
        return *ppxFound;
    Talmor_GenericProjectileData* pxData = KELTO_NEW Talmor_GenericProjectileData;
    Talmor_GenericProjectileData** ppxAdded = rxTree.Add(uKey, pxData);
    // A record the tree refused has no owner, so it is deleted here and the caller must handle
    // null.
    if (!ppxAdded)
    {
        delete pxData;
        KELTO_ASSERT(false, "Unable to add new projectile data to tree");
        return nullptr;
    }
    // The tree stores the pointer, so decoding after Add fills the cached record itself. A missing
    // blueprint is cached too, and isn't looked up again until ClearAll.
    pxData->Decode(uBlueprintHash, uBlueprintType);
    return pxData;
}

void Talmor_GenericProjectileData::ClearAll()
{
    ProjectileDataTree& rxTree = Tree();
    // The records go before the nodes, since the nodes hold the pointers needed to delete them.
    rxTree.Traverse(&DeleteRecord);
    rxTree.RemoveAll();
}

u32 Talmor_GenericProjectileData::GetNumCached() { return static_cast<u32>(Tree().GetNumberOfNodes()); }

// Expects a freshly constructed record: the defaults must be in place and no box allocated yet, as
// the box pointer is overwritten without a delete.
void Talmor_GenericProjectileData::Decode(u32 uBlueprintHash, u32 uBlueprintType)
{
    m_uBlueprintHash = uBlueprintHash;
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uBlueprintType, uBlueprintHash);
    if (!pxBlueprint)
    {
        // Marks the record as having no blueprint. The hash is already stored, so the record still
        // tells which one was asked for.
        m_iCollisionProxy = static_cast<s32>(uCOLLISION_PROXY_MISSING);
        return;
    }
    const Kelto_Blueprint& x = *pxBlueprint;
    ReadHash(x, 0x0035E57Du, m_uSkin);
    ReadHash(x, 0x34274E25u, m_uAttachedObject);
    ReadHash(x, 0x599CBA04u, m_uTrailEffect);
    ReadHash(x, 0xABA3CEA7u, m_uCollisionEffectHash);
    ReadUInt(x, 0x32D3284Cu, m_uValue16);
    ReadHash(x, 0x0054AA30u, m_uAttachMarker);
    ReadHash(x, 0x29494A90u, m_uHoldMarker);
    ReadHash(x, 0xD0A1AD65u, m_uRestAnimation);
    ReadHash(x, 0x0688C90Fu, m_uLoopSound);
    ReadHash(x, 0xFF85A8EFu, m_uImpactDamageType);
    ReadHash(x, 0xDE875A88u, m_uExplosionDamageType);
    ReadHash(x, 0xC76DDD6Cu, m_uCameraShakeHash);
    ReadUInt(x, 0xCA24922Du, m_uValue52);
    ReadFloat(x, 0x0ACE07EDu, m_fImpactDamage);
    ReadFloat(x, 0x2B2E5EF3u, m_fImpactForce);
    ReadFloat(x, 0x153FDB8Fu, m_fValue64);
    ReadFloat(x, 0xD97B9BCCu, m_fValue68);
    ReadFloat(x, 0x3E470834u, m_fExplosionDamage);
    ReadFloat(x, 0x66D5678Cu, m_fExplosionForce);
    ReadFloat(x, 0xEAE512D6u, m_fExplosionInnerRadius);
    ReadFloat(x, 0x5C3EDFA5u, m_fExplosionOuterRadius);
    ReadFloat(x, 0xE8F54096u, m_fValue88);
    ReadFloat(x, 0x8DEE22FBu, m_fValue92);
    ReadFloat(x, 0xD97F79B9u, m_fRestitution);
    ReadFloat(x, 0xC63B91C9u, m_fMaxSpeedAfterImpact);
    ReadFloat(x, 0xAB1486FAu, m_fFriction);
    ReadFloat(x, 0xB65BD7BCu, m_fGravityScale);
    ReadFloat(x, 0x003306F4u, m_fMass);
    ReadFloat(x, 0xDA28923Eu, m_fLaunchSpeed);
    // Blueprint angles are in degrees and are held in radians from here on.
    ReadDegrees(x, 0x6324AADAu, m_fThrowAngle);
    ReadDegrees(x, 0xF84C91C1u, m_fThrowAngleMin);
    ReadDegrees(x, 0xEB32B7D3u, m_fThrowAngleMax);
    ReadFloat(x, 0x06940745u, m_fFuseTime);
    m_iCollisionProxy = x.GetBlueprintValueInt(0xED23327Cu, m_iCollisionProxy);
    KELTO_ASSERT(m_iCollisionProxy >= 0 && m_iCollisionProxy <= 4, "Not a CollisionProxy");
    m_iImpactType = x.GetBlueprintValueInt(0x808BB980u, m_iImpactType);
    KELTO_ASSERT(m_iImpactType == 0 || m_iImpactType == 1, "Not an impact type");
    ReadDegrees(x, 0x6B0B4369u, m_fAimAngle1);
    ReadDegrees(x, 0x4A8263E0u, m_fAimAngle2);
    ReadDegrees(x, 0x1B2AB5C3u, m_fAimAngle3);
    ReadFloat(x, 0xFA448933u, m_fArmingTime);
    ReadHash(x, 0xC5150A7Cu, m_uPickupBlueprint);
    ReadFlag(x, 0x59C43147u, FLAG_0, m_uFlags);
    ReadFlag(x, 0x45819193u, FLAG_AI_REACTS, m_uFlags);
    ReadFlag(x, 0xCDC0C752u, FLAG_2, m_uFlags);
    ReadFlag(x, 0x181F8800u, FLAG_IGNORE_POLYGON_FLAGS_202, m_uFlags);

    const f32 fSize = x.GetBlueprintValueFloat(COLLISION_BOX_SIZE, -1.0f);
    // An absent size reads as -1 and leaves the box null. Written as a negated test, it turns away
    // NaN as well, which a plain "<= 0" would let through.
    if (!(fSize > 0.0f))
        return;
    if (m_iCollisionProxy == COLLISION_PROXY_SKINNED_BOX)
    {
        // The box spans -size..size in x and y and the skin's box in z; without the skin no box is made.
        const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(m_uSkin);
        if (!pxSkin)
            return;
        m_pxCollisionBox = KELTO_NEW Kelto_CollisionObject_Box(-fSize, fSize, -fSize, fSize, pxSkin->GetBoundingBox().MinZ,
                                                               pxSkin->GetBoundingBox().MaxZ);
        return;
    }
    // The size is a half extent: 0.1 makes a cube from -0.1 to 0.1 on each axis, 0.2 wide.
    m_pxCollisionBox = KELTO_NEW Kelto_CollisionObject_Box(-fSize, fSize, -fSize, fSize, -fSize, fSize);
}
