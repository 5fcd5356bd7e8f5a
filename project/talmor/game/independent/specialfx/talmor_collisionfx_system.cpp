/*
 * Chooses and builds the effect for a contact or a direct call. Contacts come in through
 * CreateEffect, which takes an effect hash and a material link from the bodies involved and
 * applies the speed limits. Direct calls go through StartEffectAt, which makes up a report and
 * allocates and starts its own entry. Both paths meet in CreateEffectFromBlueprint, where the link
 * may replace the hash before the blueprint is read. A hash of 0 stands for nothing found in all
 * these lookups, so their results can be passed on without separate error values.
 */
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_effect.h"

namespace
{
const Kelto_UnicodeChar* const wszMIN_DECAL_SIZE = u"Talmor.CFX.MinObjectSizeForDecals";
// The console variable writes straight into this float, so a changed setting shows in the next
// GetMinObjectSizeForDecals.
float s_fMinObjectSizeForDecals = 0.25f;

// A direct call's report stands for a contact at this speed along its direction.
const float fDIRECT_SPEED = 100.0f;

Kelto_AVector3 ToAligned(const Kelto_Vector_3& xV) { return Kelto_AVector3(xV.x, xV.y, xV.z); }

// An object of another class gives null, just as a null lookup does, so callers have one case to
// test before they try the containers.
Talmor_ServerEntity_PhysicalObject* FindPhysicalObject(u32 uGuid)
{
    return dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::FindByGUID(uGuid));
}

u32 BlueprintPartOf(const Kelto_ServerEntity_Container& rxContainer, u32 uType)
{
    const Kelto_Container_Blueprint* pxPart = rxContainer.GetBlueprintPart(uType);
    return pxPart ? pxPart->GetHash() : 0;
}

// A negative handle or a body that no longer exists counts as standing still. The square is enough
// because the results are only compared with each other.
float SquaredSpeedOf(s32 iHandle)
{
    if (iHandle < 0)
        return 0.0f;
    const Kelto_Physics_RigidBodyInstance* pxBody = Kelto_Physics_RigidBodyInstance::FromHandle(iHandle);
    return pxBody ? pxBody->m_xLinearVelocity.MagnitudeSquared() : 0.0f;
}
} // namespace

Kelto_CollisionFX_System* Talmor_CollisionFX_System::Create()
{
    // An operator's setting: reachable from the server's console.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_DEFAULT | KELTO_CONSOLE_ACCESS_CONSOLE);
    // The variable outlives a single system object, so a second Create must not register it again.
    if (!Kelto_CommandConsole::VarExists(wszMIN_DECAL_SIZE))
        Kelto_CommandConsole::AddVar_Float(wszMIN_DECAL_SIZE, &s_fMinObjectSizeForDecals, 0.0f, 100.0f);
    return new (std::nothrow) Talmor_CollisionFX_System();
}

float Talmor_CollisionFX_System::GetMinObjectSizeForDecals() { return s_fMinObjectSizeForDecals; }

void Talmor_CollisionFX_System::InitialiseInstance()
{
    // The tuning and the body flag switches are set before the base initialises, so that its
    // initialisation already finds them in place.
    Kelto_CollisionFX_Tuning::m_fMinSpeed = fMIN_SPEED;
    Kelto_CollisionFX_Tuning::m_bSlidesEnabled = true;
    // Container meshes' bodies report their collisions too (body flags 0x20000 and 0x40000).
    Kelto_ClientContainerInstance_Mesh::SetBodyFlagSwitches(true, true);
    Kelto_CollisionFX_System::InitialiseInstance();
}

Kelto_CFX_Effect* Talmor_CollisionFX_System::CreateEffect(const Kelto_Physics_CollisionFXReport& xReport, s32 iType)
{
    const float fSpeed = xReport.GetVelocity().Magnitude();
    // For type 0 with an actor as the first body, a contact at 2.0 makes no effect, while one at
    // exactly 2.5 goes on to the blueprint's own limit.
    if (iType == 0 && fSpeed < fACTOR_MIN_IMPACT_SPEED)
    {
        const Talmor_ServerEntity_PhysicalObject* pxObject = FindPhysicalObject(xReport.GetFirstGuid());
        if (pxObject && pxObject->GetClassification() == TALMOR_ENTITYCLASS_ACTOR)
            return nullptr;
    }
    u32 uEffectHash = 0;
    u32 uLinkHash = 0;
    // A second GUID of 0 stands for the static world, so the first body is the one that can supply
    // an effect.
    if (xReport.GetSecondGuid() == 0)
    {
        uEffectHash = GetEffectBlueprintOf(xReport.GetFirstGuid());
        uLinkHash = GetWorldMaterialLink(xReport.GetSurfaceValue());
    }
    else
    {
        // The faster body supplies the effect and the slower one the material. At speeds 3 and 4
        // the squares are 9 and 16, so the second body's effect meets the first body's material;
        // on a tie the first body counts as the faster.
        const bool bFirstFaster = SquaredSpeedOf(xReport.GetFirstHandle()) >= SquaredSpeedOf(xReport.GetSecondHandle());
        uEffectHash = GetEffectBlueprintOf(bFirstFaster ? xReport.GetFirstGuid() : xReport.GetSecondGuid());
        uLinkHash = GetMaterialLinkOf(bFirstFaster ? xReport.GetSecondGuid() : xReport.GetFirstGuid());
    }
    // The limit comes from the body's own blueprint, before the material link can replace it. The
    // default of -1 lies below any speed, so a blueprint without the parameter refuses nothing,
    // and a hash without an effect blueprint skips the test.
    if (const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uEFFECT_BLUEPRINT_TYPE, uEffectHash))
        if (pxBlueprint->GetBlueprintValueFloat(uMIN_SPEED_PARAM, -1.0f) > fSpeed)
            return nullptr;
    return CreateEffectFromBlueprint(uEffectHash, uLinkHash, iType);
}

Talmor_CollisionFX_Effect* Talmor_CollisionFX_System::CreateEffectFromBlueprint(u32 uEffectHash, u32 uLinkHash, s32 iKind)
{
    // The link is applied first because the sound, particles and decals must come from the
    // replacement blueprint, not from the one passed in.
    uEffectHash = ApplyMaterialLink(uEffectHash, uLinkHash);
    if (uEffectHash == 0)
        return nullptr;
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uEFFECT_BLUEPRINT_TYPE, uEffectHash);
    if (!pxBlueprint)
        return nullptr;
    const u32 uSound = pxBlueprint->GetBlueprintValueHash(uSOUND_PARAM, 0);
    Kelto_Collection_Vector<Kelto_Hash_ID> xParticles;
    pxBlueprint->ReadArrayParameter(Kelto_GetHashID("PFX."), 2, xParticles);
    u32 uMain = 0;
    // The first particle entry becomes the main part and is taken out of the list, so that it is
    // not started a second time as an extra. Without entries the main template stays 0.
    if (xParticles.GetSize() > 0)
    {
        uMain = xParticles[0];
        xParticles.Erase(0);
    }

    Talmor_CollisionFX_Effect* pxEffect = nullptr;
    const u32 uDecalSet = pxBlueprint->GetBlueprintValueHash(Kelto_GetHashID("DecalSet"), 0);
    if (const Kelto_Decal_Set* pxSet = uDecalSet != 0 ? Kelto_Decal_Manager::FindSet(uDecalSet) : nullptr)
    {
        if (pxSet->GetNumDecals() > 0)
        {
            // With four decals the limits are 0 and 3. The size test above keeps an empty set from
            // giving the limits 0 and -1.
            const u32 uIndex = static_cast<u32>(Kelto_Random::GetInt(0, pxSet->GetNumDecals() - 1));
            const Kelto_DecalParameters xDecal(uDecalSet, uIndex, 1.0f, 0.0f, 0);
            pxEffect = new (std::nothrow) Talmor_CollisionFX_Effect(uMain, uSound, &xDecal, 1.0f);
            if (!pxEffect)
                return nullptr;
        }
        else
            KELTO_ASSERTF(false, "No Decals in Set %s", pxSet->m_xName.GetString());
    }
    // Reached without an effect when the blueprint names no decal set, the set is not found or it
    // is empty; particles and sound are still made, just without a decal.
    if (!pxEffect)
        pxEffect = new (std::nothrow) Talmor_CollisionFX_Effect(uMain, uSound, nullptr, 1.0f);
    if (!pxEffect)
        return nullptr;
    // The result is not needed: if the list cannot be reserved, the effect still has its main
    // particle, sound and decal.
    pxEffect->SetExtraParticles(xParticles);
    // The kind is also the contact type handed on by CreateEffect, so type 0 gets fire-and-forget
    // alone and is not marked local. Kind 4 adds local-only, and kind 3 also turns the decal along
    // the velocity.
    const u32 uKindBits = iKind == iKIND_SURFACE ? (KELTO_CFX_FIRE_AND_FORGET | KELTO_CFX_LOCAL_ONLY | KELTO_CFX_DECAL_ALONG_VELOCITY)
                          : iKind == iKIND_IMPACT ? (KELTO_CFX_FIRE_AND_FORGET | KELTO_CFX_LOCAL_ONLY)
                                                  : KELTO_CFX_FIRE_AND_FORGET;
    pxEffect->SetTypeFlags(uKindBits);
    return pxEffect;
}

void Talmor_CollisionFX_System::StartEffectAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                              const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uLinkHash,
                                              u32 uGuid1, u32 uGuid2, s32 iKind)
{
    // The report's velocity is the direction times 100, so (0, 0, -1) becomes (0, 0, -100). The
    // handles of -1 say that no rigid bodies are given. The speed and actor tests of CreateEffect
    // do not apply on this path.
    const Kelto_Physics_CollisionFXReport xReport(ToAligned(xPosition), ToAligned(xDirection * fDIRECT_SPEED),
                                                  ToAligned(xNormal), uGuid1, -1, uGuid2, -1, 0);
    Talmor_CollisionFX_Effect* pxEffect = CreateEffectFromBlueprint(uEffectHash, uLinkHash, iKind);
    if (!pxEffect)
        return;
    // The effect is made before the entry, so a hash that leads to no effect takes up no entry. If
    // no entry can be had, the effect still belongs to this function and is deleted here.
    Kelto_CollisionFX_Entry* pxEntry = AllocateEntry(Kelto_CollisionFX_Entry(uGuid1, uGuid2, iKind));
    if (!pxEntry)
    {
        delete pxEffect;
        return;
    }
    // Once attached, the effect is left to the entry and must not be deleted here. The entry is
    // given its linger time before the effect starts.
    pxEntry->SetEffect(pxEffect);
    pxEntry->Touch(pxEffect->GetLingerTime());
    pxEffect->Start(xReport);
}

void Talmor_CollisionFX_System::StartSurfaceEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                                   const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uMaterialHash,
                                                   u32 uGuid)
{
    // A material without a response gives link 0, which leaves the effect hash as passed in. The
    // second GUID is 0, as in a contact with the static world.
    StartEffectAt(xPosition, xDirection, xNormal, uEffectHash, GetMaterialLink(uMaterialHash), uGuid, 0, iKIND_SURFACE);
}

void Talmor_CollisionFX_System::StartLinkedSurfaceEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                                         const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uGuid,
                                                         u32 uLinkHash)
{
    StartEffectAt(xPosition, xDirection, xNormal, uEffectHash, uLinkHash, uGuid, 0, iKIND_SURFACE);
}

void Talmor_CollisionFX_System::StartImpactEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                                  const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uMaterialHash,
                                                  u32 uGuid)
{
    StartEffectAt(xPosition, xDirection, xNormal, uEffectHash, GetMaterialLink(uMaterialHash), uGuid, 0, iKIND_IMPACT);
}

void Talmor_CollisionFX_System::StartLinkedImpactEffect(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                                        const Kelto_Vector_3& xNormal, u32 uEffectHash, u32 uGuid1,
                                                        u32 uGuid2, u32 uLinkHash)
{
    // Here both sides are known, so both GUIDs go into the report and the entry.
    StartEffectAt(xPosition, xDirection, xNormal, uEffectHash, uLinkHash, uGuid1, uGuid2, iKIND_IMPACT);
}

// Physical objects are tried before containers. An object's surface type serves directly as the
// hash of a collision-material blueprint, the same kind of value as a container's material part.
u32 Talmor_CollisionFX_System::GetMaterialLinkOf(u32 uGuid)
{
    if (const Talmor_ServerEntity_PhysicalObject* pxObject = FindPhysicalObject(uGuid))
        return pxObject->GetSurfaceType();
    if (const Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uGuid, false))
        return BlueprintPartOf(*pxContainer, uMATERIAL_BLUEPRINT_TYPE);
    return 0;
}

// Without an effect of its own, a body answers with its material hash. That hash can still lead to
// an effect, because ApplyMaterialLink looks it up as a parameter name in the other side's
// material blueprint.
u32 Talmor_CollisionFX_System::GetEffectBlueprintOf(u32 uGuid)
{
    if (const Talmor_ServerEntity_PhysicalObject* pxObject = FindPhysicalObject(uGuid))
        return pxObject->GetCollisionEffect() != 0 ? pxObject->GetCollisionEffect() : pxObject->GetSurfaceType();
    if (const Kelto_ServerEntity_Container* pxContainer = Kelto_ServerEntity_Container::FindByGUID(uGuid, false))
    {
        const u32 uEffect = BlueprintPartOf(*pxContainer, uEFFECT_BLUEPRINT_TYPE);
        return uEffect != 0 ? uEffect : BlueprintPartOf(*pxContainer, uMATERIAL_BLUEPRINT_TYPE);
    }
    return 0;
}

u32 Talmor_CollisionFX_System::GetMaterialLink(u32 uMaterialHash)
{
    const Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::GetMaterialResponse(uMaterialHash, true);
    return pxResponse ? Talmor_GetMaterialResponseLink(pxResponse) : 0;
}

u32 Talmor_CollisionFX_System::GetWorldMaterialLink(u32)
{
    // The static world's reports carry the face hit, not a material: the effect is the body's own.
    return 0;
}

u32 Talmor_CollisionFX_System::ApplyMaterialLink(u32 uEffectHash, u32 uLinkHash)
{
    if (uLinkHash == 0)
        return uEffectHash;
    const Kelto_Blueprint* pxMaterial = Kelto_Blueprint_System::GetBlueprint(uMATERIAL_BLUEPRINT_TYPE, uLinkHash);
    // The effect hash is both the parameter name and the default: if the material maps effect A to
    // B the result is B, and if it does not mention A the result stays A.
    return pxMaterial ? pxMaterial->GetBlueprintValueHash(uEffectHash, uEffectHash) : uEffectHash;
}
