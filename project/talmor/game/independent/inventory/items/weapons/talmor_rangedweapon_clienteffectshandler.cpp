/*
 * Drives what is seen and heard of a ranged weapon: sounds, body and model animations, muzzle
 * flash, scope glint, camera shakes, bullet trails and ejected casings. Each handler serves one
 * weapon and reads its assets from an effect set, loaded once per blueprint hash and shared by all
 * handlers. PlayEffect turns a numbered event into animations and a sound, and the Stop methods
 * undo it through the ids and handles kept from the start. Trails share one static pool that must
 * be created first, while casings go through a replaceable physics service.
 */
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"

#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"

#include <cmath>
#include <vector>

#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/kelto_hierarchy_system.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "project/talmor/game/independent/specialfx/pfx/talmor_glintpfx.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
typedef Talmor_RangedWeapon_EffectSet Set;

const u32 uKEY_NEAR_MISS_ENTRY = 0x41633360;
const u32 uKEY_MUZZLE_MARKER = 0x9D24F895;
const u32 uKEY_MUZZLE_FLASH = 0xBBD6D0B3;
const u32 uKEY_GLINT_MARKER = 0x918FF0C0;
const u32 uKEY_GLINT_TEMPLATE = 0xE305166C;
const u32 uKEY_SHAKE = 0x27B6127F;
const u32 uKEY_SECOND_SHAKE = 0x618EDAAB;

// Pairs an event type with the blueprint key that holds its asset. The type is used directly as an
// array index in the effect set, so a new row must stay below that array's size.
struct TypedKey
{
    u32 uType;
    u32 uKey;
};
const TypedKey axSOUND_KEYS[] = {{7, 0xBBAAEC04}, {8, 0x4822FBE9}, {9, 0x4826103F},  {10, 0xAA486B55},
                                 {12, 0xC04316F6}, {15, 0x26BB6196}, {16, 0x8DA2F1DD}, {17, 0xF26E4FA3}};
// Types 13 and 14 appear only here, so the table for other listeners gets no sound for them from
// the blueprint.
const TypedKey axLOCAL_SOUND_KEYS[] = {{7, 0x17F88913},  {8, 0x328EBD8E},  {9, 0x36523C78},  {10, 0x823D5CA2},
                                       {12, 0x5C9989E1}, {13, 0xB50B0A07}, {14, 0xEC564EAC}, {15, 0x42D60B41},
                                       {16, 0x12BFED1A}, {17, 0xE90AA494}};
const TypedKey axWEAPON_ANIMATION_KEYS[] = {{0, 0xD09D9165}, {1, 0x2A510B08},  {2, 0x3816680D},  {3, 0x359907FF},
                                            {4, 0x367F40E4}, {5, 0xD96DF5B1},  {6, 0xC1DC32E9},  {9, 0x43A364AE},
                                            {10, 0x4517F044}, {11, 0x9932D46D}, {18, 0x34895373}};

// The actor animation keys by type.
const u32 uACTOR_KEY_3 = 0x5BA71648;
const u32 uACTOR_KEY_4 = 0x5C8D4F2D;
const u32 uACTOR_KEY_5 = 0xEB0D023A;
const u32 uACTOR_KEY_6 = 0x94F8AA40;
const u32 uACTOR_KEY_FIRE = 0xA0ACD2C5;
const u32 uACTOR_KEY_11 = 0xD99918C4;

const u32 uLOCAL_EFFECT_FLAG = 0x400;
const u32 uEFFECT_FLAGS = 0xF;
// StopWeaponAnimation clears this bit to let a running animation end without cutting it.
const u32 uLOOPING_FLAG = 0x10000;
// How the weapon model plays its animations: its controller flags, the flags that hold the last frame,
// the priority and the tween of the first three types.
const u32 uWEAPON_MODEL_CONTROLLER_FLAGS = 13;
const u32 uHOLD_LAST_FRAME_FLAGS = 0x80002;
const u32 uWEAPON_MODEL_PRIORITY = 10;
const f32 fWEAPON_MODEL_TWEEN_IN = 0.1f;

// The effect-set table, 32 bins by blueprint hash.
std::vector<Set*> s_aapxSets[Set::NUM_BINS];

// The radii are in degrees and are converted where the brightness is computed. The console can
// change each value while the game runs, so no result derived from them is cached.
struct ScopeGlintVariables
{
    f32 fInnerConeRadius = 5.0f;
    f32 fOuterConeRadius = 20.0f;
    f32 fInnerMinBrightness = 0.6f;
    f32 fOuterMinBrightness = 0.25f;
    f32 fAboutFireBrightness = 1.0f;
};
ScopeGlintVariables s_xGlint;

// The trail pool.
class TrailSpline : public Kelto_Spline
{
public:
    // A track through the points, its guide points repeating the ends.
    void SetPoints(const Kelto_Vector_3* pxPoints, u32 uCount)
    {
        // Three points A, B, C are stored as A, A, B, C, C. The repeated ends are guide points
        // that shape the curve but don't belong to the path, which is why readers of the spline
        // skip the first and last entry.
        if (uCount == 0)
        {
            SetNumberOfPoints(0);
            return;
        }
        SetNumberOfPoints(uCount + 2);
        m_pxPositions[0] = pxPoints[0];
        for (u32 u = 0; u < uCount; ++u)
            m_pxPositions[u + 1] = pxPoints[u];
        m_pxPositions[uCount + 1] = pxPoints[uCount - 1];
        for (u32 u = 0; u < uCount; ++u)
        {
            // Each segment counts as length 1 whatever its real size, so a place along the spline
            // is a point index and not a distance.
            m_pfCumulativeLengths[u] = static_cast<f32>(u);
            m_pucSegmentFlags[u] = 0;
        }
    }
};
// A slot is free when its effect id is 0. The spline is overwritten when the slot is next used,
// not when its effect ends.
struct TrailSlot
{
    TrailSpline xSpline;
    u32 uEffect = 0;
    f32 fAge = 0.0f;
};
// The particle system behind the pool: each trail is an effect whose trail sources follow the
// bullet's points.
class PFXTrailEffects : public Talmor_RangedWeapon_TrailEffects
{
public:
    u32 CreateWithDirection(u32 uTemplate, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection, u32 uFlags,
                            u32 uCreatorGuid, const Kelto_Spline& xSpline) override
    {
        const u32 uEffect =
            Kelto_PFX_Effect::CreateWithDirection(xPosition, xDirection, uTemplate, nullptr, uFlags, uCreatorGuid, nullptr);
        // The id may no longer lead to an effect, in which case the path is skipped and the id is
        // returned all the same. FreeEndedTrails later clears a slot whose effect is not valid.
        Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uEffect);
        // The spline's real points lie between its two guide points.
        const u32 uPoints = xSpline.GetNumberOfPoints();
        // More than two positions means at least one real point between the guides.
        if (pxEffect && uPoints > 2)
        {
            std::vector<Kelto_Vector_3> axPoints;
            axPoints.reserve(uPoints - 2);
            // Runs from the second entry to the last but one: a spline of 5 entries hands 3 points
            // to the effect.
            for (u32 u = 1; u + 1 < uPoints; ++u)
                axPoints.push_back(xSpline.GetPoint(u));
            pxEffect->SetTrailPath(axPoints.data(), (u32)axPoints.size(), nullptr);
        }
        return uEffect;
    }
    bool IsValid(u32 uEffect) override { return Kelto_PFX_System::IsEffectValid(uEffect); }
    void Release(u32 uEffect) override { Kelto_PFX_System::ReleaseEffect(uEffect); }
};
PFXTrailEffects s_xPFXTrailEffects;

// Null until the pool is created. CreateTrail, Update and the slot getters test it, whereas
// TakeTrailSlot relies on its caller having done so.
TrailSlot* s_pxTrailSlots = nullptr;
// Points at the particle system unless SetEffects puts something else in. The pool calls the
// object but does not own it.
Talmor_RangedWeapon_TrailEffects* s_pxTrailEffects = &s_xPFXTrailEffects;
Talmor_RangedWeapon_ShellServices* s_pxShellServices = nullptr;

// Effects end without telling the pool, so each slot's id is checked and cleared here. Without
// this, ended trails would keep their slots until they became the oldest.
void FreeEndedTrails()
{
    if (!s_pxTrailSlots)
        return;
    for (u32 u = 0; u < Talmor_RangedWeapon_TrailPool::NUM_SLOTS; ++u)
    {
        TrailSlot& rxSlot = s_pxTrailSlots[u];
        if (rxSlot.uEffect != 0 && (!s_pxTrailEffects || !s_pxTrailEffects->IsValid(rxSlot.uEffect)))
            rxSlot.uEffect = 0;
    }
}

// Returns a free slot if there is one, otherwise the slot with the greatest age after releasing
// its trail. A new trail is therefore never refused; it replaces an old one. Among equal ages the
// lowest index goes first.
TrailSlot* TakeTrailSlot()
{
    TrailSlot* pxOldest = nullptr;
    for (u32 u = 0; u < Talmor_RangedWeapon_TrailPool::NUM_SLOTS; ++u)
    {
        TrailSlot& rxSlot = s_pxTrailSlots[u];
        if (rxSlot.uEffect == 0)
            return &rxSlot;
        if (!pxOldest || rxSlot.fAge > pxOldest->fAge)
            pxOldest = &rxSlot;
    }
    s_pxTrailEffects->Release(pxOldest->uEffect);
    pxOldest->uEffect = 0;
    return pxOldest;
}

// Needs the pool to exist, which CreateTrail has checked. An empty stretch takes no slot, so it
// can't push out a running trail.
void StartTrail(const Kelto_Vector_3& xDirection, const Kelto_Vector_3* pxPoints, u32 uCount, u32 uTemplate)
{
    if (uCount == 0)
        return;
    TrailSlot* pxSlot = TakeTrailSlot();
    pxSlot->xSpline.SetPoints(pxPoints, uCount);
    // If creation gives 0 the slot simply remains free. The effect starts at the first point, and
    // the spline must be filled before this call because the path is read from it.
    pxSlot->uEffect = s_pxTrailEffects->CreateWithDirection(uTemplate, pxPoints[0], xDirection,
                                                            Talmor_RangedWeapon_TrailPool::uTRAIL_FLAGS,
                                                            Talmor_RangedWeapon_TrailPool::uTRAIL_CREATOR_GUID,
                                                            pxSlot->xSpline);
    pxSlot->fAge = 0.0f;
}

typedef Talmor_RangedWeapon_ClientEffectsHandler::ActorAnimationParams ActorAnimationParams;

// Gives an event type its animation key, blend times and one-shot flag. False means that the type
// has no body animation and leaves the parameters unwritten. For types 4 and 6 the blends are only
// a start: ResolveActorAnimation replaces them.
bool GetBaseActorParams(u32 uType, ActorAnimationParams& rxParams)
{
    switch (uType)
    {
    case 3:
        rxParams = {uACTOR_KEY_3, 0.2f, 0.0f, false};
        return true;
    case 4:
        rxParams = {uACTOR_KEY_4, 0.2f, 0.2f, false};
        return true;
    case 5:
        rxParams = {uACTOR_KEY_5, 0.0f, 0.2f, true};
        return true;
    case 6:
        rxParams = {uACTOR_KEY_6, 0.2f, 0.2f, false};
        return true;
    case 9:
    // Both fire events share one key and one set of blends, as they also share a sound.
    case 10:
        rxParams = {uACTOR_KEY_FIRE, 0.05f, 0.1f, true};
        return true;
    case 11:
        rxParams = {uACTOR_KEY_11, 0.2f, 0.2f, true};
        return true;
    default:
        return false;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Effect sets

Talmor_RangedWeapon_EffectSet* Talmor_RangedWeapon_EffectSet::Get(u32 uBlueprintHash)
{
    // Finds the set for a weapon blueprint or loads it on first use. Callers get a pointer to the
    // shared set and must not delete it. An unknown blueprint gives null and is not remembered, so
    // the next call looks it up again.
    std::vector<Set*>& rapxBin = s_aapxSets[uBlueprintHash % NUM_BINS];
    for (Set* pxSet : rapxBin)
        if (pxSet->m_uBlueprintHash == uBlueprintHash)
            return pxSet;
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, uBlueprintHash);
    if (!pxBlueprint)
        return nullptr;
    Set* pxSet = KELTO_NEW Set;
    pxSet->m_uBlueprintHash = uBlueprintHash;
    pxSet->m_uNearMissEntry = pxBlueprint->GetBlueprintValueHash(uKEY_NEAR_MISS_ENTRY, 0);
    // Keys missing from the blueprint are stored as 0, which the play methods take to mean that
    // there is nothing to play.
    for (const TypedKey& x : axSOUND_KEYS)
        pxSet->m_auSounds[x.uType] = pxBlueprint->GetBlueprintValueHash(x.uKey, 0);
    for (const TypedKey& x : axLOCAL_SOUND_KEYS)
        pxSet->m_auLocalSounds[x.uType] = pxBlueprint->GetBlueprintValueHash(x.uKey, 0);
    const u32 uMuzzleMarker = pxBlueprint->GetBlueprintValueHash(uKEY_MUZZLE_MARKER, 0);
    // A marker hash of 0 can't be looked up on a model, so the default replaces it and
    // m_uMuzzleMarker is set even for a blueprint that names none.
    pxSet->m_uMuzzleMarker = uMuzzleMarker != 0 ? uMuzzleMarker : uDEFAULT_MUZZLE_MARKER;
    pxSet->m_uMuzzleFlashTemplate = pxBlueprint->GetBlueprintValueHash(uKEY_MUZZLE_FLASH, 0);
    pxSet->m_uGlintMarker = pxBlueprint->GetBlueprintValueHash(uKEY_GLINT_MARKER, 0);
    pxSet->m_uGlintTemplate = pxBlueprint->GetBlueprintValueHash(uKEY_GLINT_TEMPLATE, 0);
    for (const TypedKey& x : axWEAPON_ANIMATION_KEYS)
        pxSet->m_auWeaponAnimations[x.uType] = pxBlueprint->GetBlueprintValueHash(x.uKey, 0);
    pxSet->m_uShake = pxBlueprint->GetBlueprintValueHash(uKEY_SHAKE, 0);
    pxSet->m_uSecondShake = pxBlueprint->GetBlueprintValueHash(uKEY_SECOND_SHAKE, 0);
    rapxBin.push_back(pxSet);
    return pxSet;
}

// Handlers hold plain pointers into this table, so they must be gone, or unused from here on,
// before it is emptied.
void Talmor_RangedWeapon_EffectSet::DeleteAll()
{
    for (std::vector<Set*>& rapxBin : s_aapxSets)
    {
        for (Set* pxSet : rapxBin)
            delete pxSet;
        rapxBin.clear();
        // clear alone keeps each bin's storage; this asks for the memory to be given back too.
        rapxBin.shrink_to_fit();
    }
}

u32 Talmor_RangedWeapon_EffectSet::GetNumSets()
{
    u32 uCount = 0;
    for (const std::vector<Set*>& rapxBin : s_aapxSets)
        uCount += static_cast<u32>(rapxBin.size());
    return uCount;
}

// ---------------------------------------------------------------------------
// Trail pool

void Talmor_RangedWeapon_TrailPool::SetEffects(Talmor_RangedWeapon_TrailEffects* pxEffects)
{
    // Null brings back the particle system. Ids already in the slots are afterwards checked and
    // released through the new object, so the swap belongs at a time when no trails are running.
    s_pxTrailEffects = pxEffects ? pxEffects : &s_xPFXTrailEffects;
}

void Talmor_RangedWeapon_TrailPool::Create()
{
    // Destroying first makes a second Create start over with empty slots instead of leaking the
    // old array.
    Destroy();
    s_pxTrailSlots = KELTO_NEW TrailSlot[NUM_SLOTS];
}

void Talmor_RangedWeapon_TrailPool::Destroy()
{
    if (!s_pxTrailSlots)
        return;
    // Running effects are released before their ids are lost with the array; nothing else in the
    // pool could stop them afterwards.
    for (u32 u = 0; u < NUM_SLOTS; ++u)
        if (s_pxTrailSlots[u].uEffect != 0 && s_pxTrailEffects)
            s_pxTrailEffects->Release(s_pxTrailSlots[u].uEffect);
    delete[] s_pxTrailSlots;
    s_pxTrailSlots = nullptr;
}

bool Talmor_RangedWeapon_TrailPool::Exists() { return s_pxTrailSlots != nullptr; }

// Copies the positions and returns the index of the first ricochet, or uCount if there is none.
// axPoints needs room for uCount entries. The result fits CreateTrail's uFirst: with a ricochet at
// entry 2 of 5, entries 0 and 1 form the first trail and 2 to 4 the second.
u32 Talmor_RangedWeapon_TrailPool::CopyPathPoints(const Talmor_BulletPathEntry* axPath, u32 uCount,
                                                   Kelto_Vector_3* axPoints)
{
    u32 uRicochet = uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        axPoints[u] = axPath[u].m_xPosition;
        if (uRicochet == uCount && axPath[u].GetType() == TALMOR_BULLETPATH_RICOCHET)
            uRicochet = u;
    }
    return uRicochet;
}

// Splits one bullet path into up to two trails, so that the part from uFirst on can look
// different. Each part takes a slot of its own. Without a pool or points nothing happens.
void Talmor_RangedWeapon_TrailPool::CreateTrail(const Kelto_Vector_3& xDirection, const Kelto_Vector_3* pxPoints,
                                                u32 uTotal, u32 uFirst, u32 uTemplate, u32 uSecondTemplate)
{
    if (!s_pxTrailSlots || !pxPoints)
        return;
    // Ended trails are cleared first so that their slots are reused before a running trail has to
    // give way.
    FreeEndedTrails();
    // Without this limit the first trail would read past the end of the points.
    if (uFirst > uTotal)
        uFirst = uTotal;
    StartTrail(xDirection, pxPoints, uFirst, uTemplate);
    // A second template of 0 continues with the first one, so the path stays visible after the
    // split.
    if (uTotal > uFirst)
        StartTrail(xDirection, pxPoints + uFirst, uTotal - uFirst, uSecondTemplate != 0 ? uSecondTemplate : uTemplate);
}

void Talmor_RangedWeapon_TrailPool::Update()
{
    if (!s_pxTrailSlots)
        return;
    FreeEndedTrails();
    // Age grows by the game's time scale per update and not by seconds: 1 at normal speed, 0.25 in
    // quarter-speed slow motion. It serves only to rank the slots, so its unit doesn't matter.
    const f32 fScale = Kelto_Timers::GetGameTimeScale();
    for (u32 u = 0; u < NUM_SLOTS; ++u)
        if (s_pxTrailSlots[u].uEffect != 0)
            s_pxTrailSlots[u].fAge += fScale;
}

u32 Talmor_RangedWeapon_TrailPool::GetSlotEffect(u32 uSlot)
{
    // A missing pool and an index out of range both give 0, the same answer as a free slot.
    return s_pxTrailSlots && uSlot < NUM_SLOTS ? s_pxTrailSlots[uSlot].uEffect : 0;
}

f32 Talmor_RangedWeapon_TrailPool::GetSlotAge(u32 uSlot)
{
    return s_pxTrailSlots && uSlot < NUM_SLOTS ? s_pxTrailSlots[uSlot].fAge : 0.0f;
}

const Kelto_Spline* Talmor_RangedWeapon_TrailPool::GetSlotSpline(u32 uSlot)
{
    return s_pxTrailSlots && uSlot < NUM_SLOTS ? &s_pxTrailSlots[uSlot].xSpline : nullptr;
}

// ---------------------------------------------------------------------------
// Shell ejector

void Talmor_RangedWeapon_ShellEjector::SetServices(Talmor_RangedWeapon_ShellServices* pxServices)
{
    // The pointer is kept, not owned. Without services Eject refuses and casings get no drawing,
    // sound or physics, so the object must outlive the ejectors or be replaced by null.
    s_pxShellServices = pxServices;
}

Talmor_RangedWeapon_ShellServices* Talmor_RangedWeapon_ShellEjector::GetServices() { return s_pxShellServices; }

bool Talmor_RangedWeapon_ShellServices::GetMarkerTransform(u32 uOwnerGuid, u32 uMarkerHash, bool bOnWeaponModel,
                                                           Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation)
{
    if (bOnWeaponModel)
    {
        // The weapon in the owner's hand carries the model.
        Talmor_ClientEntity_PhysicalObject* pxHolder = Talmor_ClientEntity_PhysicalObject::FindByGUID(uOwnerGuid, true);
        // Walks from the owner to its inventory, its weapon group, the current item and that
        // item's effects handler. Each step tolerates a null from the one before, so any gap ends
        // in false.
        Talmor_Inventory_System* pxInventory = pxHolder ? pxHolder->GetInventorySystem() : nullptr;
        Talmor_Inventory_Group* pxWeapons =
            pxInventory ? pxInventory->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON) : nullptr;
        // The cast gives null when the item in hand is not a ranged weapon, which then has no
        // marker to offer.
        const Talmor_InventoryWeapon_RangedWeapon* pxWeapon =
            dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(pxWeapons ? pxWeapons->GetCurrentItem() : nullptr);
        const Talmor_RangedWeapon_ClientEffectsHandler* pxEffects = pxWeapon ? pxWeapon->GetClientEffectsHandler() : nullptr;
        return pxEffects && pxEffects->GetWeaponMarkerTransform(uMarkerHash, rxPosition, rxOrientation);
    }
    // The owner's body is its model, which an actor's handler gives its animation to.
    Kelto_ClientEntity_PhysicalObject* pxOwner = Kelto_ClientEntity_PhysicalObject::FindByGUID(uOwnerGuid);
    Kelto_Animation* pxAnimation = pxOwner ? pxOwner->GetAnimation() : nullptr;
    return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarkerHash, &rxPosition, &rxOrientation, true);
}

// The number of casings is fixed here and the slots are reused in a ring, so uCount limits how
// many can lie about at once. A count of 0 is allowed and makes Eject refuse.
Talmor_RangedWeapon_ShellEjector::Talmor_RangedWeapon_ShellEjector(u32 uOwnerGuid, u32 uSkin, u32 uCount,
                                                                   u32 uBounceSound, bool bSecondProxy)
    : m_uOwnerGuid(uOwnerGuid), m_uSkin(uSkin), m_axShells(uCount), m_uNextShell(0), m_uBounceSound(uBounceSound),
      m_bSecondProxy(bSecondProxy), m_bAnyAlive(false), m_fVerticalLift(0.0f)
{
    // An unknown skin leaves the casings without a model; they still get a body and bounce sounds,
    // but nothing is drawn.
    if (m_uSkin != 0 && Kelto_Animation_System::FindSkin(m_uSkin))
        for (Shell& rxShell : m_axShells)
            rxShell.pxModel.reset(new Kelto_Animation(m_uSkin));
}

// Only the physics bodies need an explicit release, because the service knows them by id.
Talmor_RangedWeapon_ShellEjector::~Talmor_RangedWeapon_ShellEjector()
{
    for (Shell& rxShell : m_axShells)
        if (rxShell.uBody != 0 && s_pxShellServices)
            s_pxShellServices->DestroyBody(rxShell.uBody);
}

// Throws the next casing of the ring, creating its physics body when the slot has none. False
// means that none was thrown, and the ring does not advance, so the next call tries the same slot.
bool Talmor_RangedWeapon_ShellEjector::Eject(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                             const Kelto_Vector_3& xImpulse)
{
    // Casings are only for a local player's eyes: a machine without a local camera ejects none.
    if (!s_pxShellServices || m_axShells.empty())
        return false;
    Kelto_Vector_3 xCamera, xOwner;
    f32 fFieldOfView = 0.0f;
    if (!s_pxShellServices->GetLocalPlayerCamera(xCamera, fFieldOfView) ||
        !s_pxShellServices->GetOwnerPosition(m_uOwnerGuid, xOwner))
        return false;
    const Kelto_Vector_3 xOffset = xOwner - xCamera;
    // Distance is weighted by the field of view, so a zoomed view sees casings from farther off:
    // halving the field of view doubles the reach.
    if (std::sqrt(xOffset.Dot(xOffset)) * fFieldOfView > fMAX_VIEW_DISTANCE)
        return false;

    Shell& rxShell = m_axShells[m_uNextShell];
    // A slot reused while its casing is still alive keeps its body, which is simply moved to the
    // new place. So with more shots than slots the oldest casing vanishes from where it lay.
    if (rxShell.uBody == 0)
    {
        Kelto_Vector_3 xMin(0.0f, 0.0f, 0.0f), xMax(0.0f, 0.0f, 0.0f);
        s_pxShellServices->GetSkinBox(m_uSkin, xMin, xMax);
        // A box too thin to settle is widened about its centre.
        const f32 afMinimum[3] = {0.05f, 0.05f, 0.1f};
        f32* apfMin[3] = {&xMin.x, &xMin.y, &xMin.z};
        f32* apfMax[3] = {&xMax.x, &xMax.y, &xMax.z};
        for (u32 u = 0; u < 3; ++u)
        {
            const f32 fSize = *apfMax[u] - *apfMin[u];
            if (fSize < afMinimum[u])
            {
                // A width of 0.02 against a minimum of 0.05 adds 0.03, half of it on each side,
                // which keeps the centre where it was.
                const f32 fAdd = afMinimum[u] - fSize;
                *apfMin[u] -= 0.5f * fAdd;
                *apfMax[u] += 0.5f * fAdd;
                // Widening along the third axis is remembered, because placing and drawing have to
                // allow for it. The value stays 0 for a box that was deep enough.
                if (u == 2)
                    m_fVerticalLift = 0.5f * fAdd;
            }
        }
        rxShell.uBody = s_pxShellServices->CreateBody(xMin, xMax, m_bSecondProxy);
        if (rxShell.uBody == 0)
            return false;
    }
    // The body is placed lower by the lift and Update draws the model higher by the same amount,
    // so the two cancel and the model appears at the requested position. Changing one means
    // changing the other.
    const Kelto_Vector_3 xLift(0.0f, m_fVerticalLift, 0.0f);
    s_pxShellServices->PlaceBody(rxShell.uBody, xPosition - xLift, xOrientation);
    Kelto_Vector_3 xBodyPosition;
    Kelto_Matrix_3x3 xBodyOrientation;
    s_pxShellServices->GetBodyTransform(rxShell.uBody, xBodyPosition, xBodyOrientation);
    // The impulse acts 0.02 below the reported body position. A push that misses the centre of
    // mass can set the casing spinning as well as moving it.
    s_pxShellServices->ApplyImpulse(rxShell.uBody, xImpulse, xBodyPosition - Kelto_Vector_3(0.0f, 0.02f, 0.0f));
    // Lifetime and bounce count start anew for each throw, since the slot may carry values from
    // its last casing.
    rxShell.fLifetime = fLIFETIME;
    rxShell.uBounceSounds = 0;
    m_bAnyAlive = true;
    // Wraps to the start of the ring: with 8 slots, 7 is followed by 0. The early test for an
    // empty list guards this modulo as well.
    m_uNextShell = (m_uNextShell + 1) % static_cast<u32>(m_axShells.size());
    return true;
}

// Draws each living casing, plays its bounces, then counts down its lifetime. It has to run every
// frame, because the model is submitted for rendering here and nowhere else in this class.
void Talmor_RangedWeapon_ShellEjector::Update()
{
    bool bAnyAlive = false;
    for (Shell& rxShell : m_axShells)
    {
        // A lifetime at or below 0 marks a slot that was never used or has expired.
        if (rxShell.fLifetime <= 0.0f)
            continue;
        if (s_pxShellServices && rxShell.uBody != 0)
        {
            if (rxShell.pxModel)
            {
                Kelto_Vector_3 xModelPosition;
                Kelto_Matrix_3x3 xModelOrientation;
                s_pxShellServices->GetBodyTransform(rxShell.uBody, xModelPosition, xModelOrientation);
                rxShell.pxModel->SetPositionAndOrientation(xModelPosition + Kelto_Vector_3(0.0f, m_fVerticalLift, 0.0f),
                                                           xModelOrientation);
                rxShell.pxModel->Update(Kelto_Timers::GetGameFrameTime(), false);
                Kelto_Hierarchy_System::Render(rxShell.pxModel.get(), 0, 0);
            }
            // Only contact at a speed above 0.5, squared 0.25, counts as a bounce, so a casing at
            // rest stays silent. The count limits the sounds of one that keeps touching the ground
            // at speed.
            if (s_pxShellServices->IsTouching(rxShell.uBody) && s_pxShellServices->GetSpeedSquared(rxShell.uBody) > 0.25f &&
                rxShell.uBounceSounds < uMAX_BOUNCE_SOUNDS)
            {
                Kelto_Vector_3 xPosition;
                Kelto_Matrix_3x3 xOrientation;
                s_pxShellServices->GetBodyTransform(rxShell.uBody, xPosition, xOrientation);
                // Each bounce is quieter than the last: 1.0, then 0.84, then 0.68.
                s_pxShellServices->PlaySound(m_uBounceSound, xPosition, 1.0f - 0.16f * static_cast<f32>(rxShell.uBounceSounds));
                ++rxShell.uBounceSounds;
            }
        }
        rxShell.fLifetime -= Kelto_Timers::GetGameFrameTime();
        if (rxShell.fLifetime <= 0.0f)
        {
            if (s_pxShellServices && rxShell.uBody != 0)
                s_pxShellServices->DestroyBody(rxShell.uBody);
            // With the id cleared, the next throw from this slot creates a new body. The model is
            // kept for it.
            rxShell.uBody = 0;
        }
        else
            bAnyAlive = true;
    }
    // Recomputed from the casings still alive after the countdown, so the flag drops in the same
    // update in which the last one expires.
    m_bAnyAlive = bAnyAlive;
}

// ---------------------------------------------------------------------------
// Handler

Talmor_RangedWeapon_ClientEffectsHandler::Talmor_RangedWeapon_ClientEffectsHandler(
    Talmor_InventoryWeapon_RangedWeapon* pxWeapon, u32 uBlueprintHash, Kelto_PhysicalObject_AnimationAttachment* pxWeaponObject)
    : m_pxEffectSet(Talmor_RangedWeapon_EffectSet::Get(uBlueprintHash)), m_uOwnerGuid(KELTO_GUID_UNREGISTERED),
      m_pxWeapon(pxWeapon), m_pxWeaponObject(pxWeaponObject), m_uActorAnimationID(0), m_uActorAdditiveAnimationID(0),
      m_uWeaponAnimationID(0), m_uActorAnimationHash(0), m_uWeaponAnimationHash(0), m_iShakeHandle(-1),
      m_uLastActorAnimationType(uNO_TYPE), m_uNearMissEntryOverride(0), m_uMuzzleFlashOverride(0)
{
    // A handle of -1 means that no sound is held for the type. 0 is a valid handle, so the tests
    // compare with >= 0.
    for (s32& riHandle : m_aiSoundHandles)
        riHandle = -1;
    if (m_pxWeapon && m_pxWeapon->GetParentSystem())
        m_uOwnerGuid = m_pxWeapon->GetParentSystem()->GetOwnerGuid();
}

// The handles go with the handler, so its sounds have to be stopped now; nothing could reach them
// later.
Talmor_RangedWeapon_ClientEffectsHandler::~Talmor_RangedWeapon_ClientEffectsHandler() { StopSound(-1); }

void Talmor_RangedWeapon_ClientEffectsHandler::RegisterConsoleItems()
{
    // The console receives the addresses of the static values, so a change there reaches the very
    // next glint without further calls.
    ScopeGlintVariables& v = s_xGlint;
    Kelto_CommandConsole::AddVar_Float(u"Talmor.ScopeGlint.InnerConeRadius", &v.fInnerConeRadius, 1.0f, 30.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.ScopeGlint.OuterConeRadius", &v.fOuterConeRadius, 2.0f, 90.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.ScopeGlint.InnerMinBrightness", &v.fInnerMinBrightness, 0.1f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.ScopeGlint.OuterMinBrightness", &v.fOuterMinBrightness, 0.1f, 1.0f);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.ScopeGlint.AboutFireBrightness", &v.fAboutFireBrightness, 0.1f, 1.0f);
}

f32 Talmor_RangedWeapon_ClientEffectsHandler::GetOuterConeRadius() { return s_xGlint.fOuterConeRadius; }

// Out-of-range weights trip the assertion, and where execution continues they are held at the
// ends. The ends return their value directly and so without rounding.
f32 Talmor_RangedWeapon_ClientEffectsHandler::Lerp(f32 fFrom, f32 fTo, f32 fWeight)
{
    KELTO_ASSERT(fWeight >= 0.0f && fWeight <= 1.0f, "Invalid weight specified for Lerp.");
    if (fWeight <= 0.0f)
        return fFrom;
    if (fWeight >= 1.0f)
        return fTo;
    return fFrom + (fTo - fFrom) * fWeight;
}

// Turns the angle between aim and viewer into a brightness. With the default values, 0 degrees
// gives 1 before the cap, 5 gives 0.6, 12.5 gives 0.425 and 20 gives 0.25. Beyond the outer cone
// it returns false and leaves rfBrightness unwritten.
bool Talmor_RangedWeapon_ClientEffectsHandler::ComputeGlintBrightness(f32 fAngle, f32& rfBrightness)
{
    const f32 fDegreesToRadians = 3.14159265358979f / 180.0f;
    const f32 fInner = s_xGlint.fInnerConeRadius * fDegreesToRadians;
    const f32 fOuter = s_xGlint.fOuterConeRadius * fDegreesToRadians;
    fAngle = std::fabs(fAngle);
    if (fAngle > fOuter)
        return false;
    if (fAngle <= fInner)
    {
        // At 2.5 degrees the weight is (5 - 2.5) / 5 = 0.5, which gives 0.8. At the edge it is 0,
        // which gives the inner minimum.
        rfBrightness = Lerp(s_xGlint.fInnerMinBrightness, 1.0f, (fInner - fAngle) / fInner);
        if (rfBrightness > fGLINT_MAX_BRIGHTNESS)
            rfBrightness = fGLINT_MAX_BRIGHTNESS;
        return true;
    }
    KELTO_ASSERT(s_xGlint.fInnerMinBrightness > s_xGlint.fOuterMinBrightness,
                 "Outer cone min brightness is bigger than the inner cone one");
    // Reached only with an angle above the inner radius and not above the outer one, so the
    // divisor is greater than 0. At the inner edge the result meets the inner cone's minimum, and
    // the brightness doesn't jump.
    rfBrightness = Lerp(s_xGlint.fOuterMinBrightness, s_xGlint.fInnerMinBrightness, (fOuter - fAngle) / (fOuter - fInner));
    return true;
}

// Asks who operates the weapon, which for a turret is its occupier. IsOwnerLocalPlayer asks about
// the owner itself and so is false for a turret, even one the local player sits on.
bool Talmor_RangedWeapon_ClientEffectsHandler::IsUserLocalPlayer() const
{
    const Talmor_Inventory_System* pxSystem = m_pxWeapon ? m_pxWeapon->GetParentSystem() : nullptr;
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    if (!pxOwner)
        return false;
    if (pxOwner->IsInventoryOwnerTurret())
    {
        const Talmor_Inventory_Owner* pxOccupier =
            Talmor_Inventory_System::FindActor(pxOwner->GetInventoryTurretOccupierGuid(), true);
        return pxOccupier && pxOccupier->IsInventoryOwnerLocalPlayer();
    }
    return pxOwner->IsInventoryOwnerActor() && pxOwner->IsInventoryOwnerLocalPlayer();
}

bool Talmor_RangedWeapon_ClientEffectsHandler::IsOwnerLocalPlayer() const
{
    const Talmor_Inventory_System* pxSystem = m_pxWeapon ? m_pxWeapon->GetParentSystem() : nullptr;
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    return pxOwner && pxOwner->IsInventoryOwnerActor() && pxOwner->IsInventoryOwnerLocalPlayer();
}

// Body animations belong to whoever operates the weapon, so a turret's go to its occupier. Any
// other owner gets the id kept by the handler.
u32 Talmor_RangedWeapon_ClientEffectsHandler::GetAnimationUserGuid() const
{
    const Talmor_Inventory_System* pxSystem = m_pxWeapon ? m_pxWeapon->GetParentSystem() : nullptr;
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    if (pxOwner && pxOwner->IsInventoryOwnerTurret())
        return pxOwner->GetInventoryTurretOccupierGuid();
    return m_uOwnerGuid;
}

// ---------------------------------------------------------------------------
// Events

void Talmor_RangedWeapon_ClientEffectsHandler::PlayEffect(u32 uType)
{
    // The type indexes arrays of NUM_TYPES entries, so anything beyond them is refused before it
    // is used.
    if (uType >= NUM_TYPES)
    {
        KELTO_ASSERT(false, "Unhandled case");
        return;
    }
    // Types 13 and 14 are sounds alone. For the rest both animations are tried, and a type without
    // an animation passes through without effect.
    if (uType != 13 && uType != 14)
    {
        PlayActorAnimation(uType, 0.0f);
        PlayWeaponAnimation(uType);
    }
    // The local player's own weapon is silent while the player watches the bullet camera.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    const bool bMuted = pxPlayer && pxPlayer->IsBulletCameraActive() && IsOwnerLocalPlayer();
    // Muting plays the sound at volume 0 instead of skipping it, so its handle is requested just
    // as for an audible one.
    PlaySound(uType, bMuted ? 0.0f : 1.0f);
}

void Talmor_RangedWeapon_ClientEffectsHandler::StopEffects(bool bInstant)
{
    // Only the continuous fire sound is stopped here; other sounds are left to play out.
    if (IsSoundPlaying(8))
        StopSound(8);
    StopActorAnimation(bInstant);
    StopWeaponAnimation(bInstant);
    StopShake();
}

bool Talmor_RangedWeapon_ClientEffectsHandler::IsEffectPlaying(u32 uType) const
{
    const s32 iType = static_cast<s32>(uType);
    if (IsActorAnimationPlaying(iType) || IsWeaponAnimationPlaying(iType))
        return true;
    // Type 6 can stand in for type 4, as it falls back on the same animations, so a question about
    // 4 also looks for a running 6.
    if (uType == 4 && (IsActorAnimationPlaying(6) || IsWeaponAnimationPlaying(6)))
        return true;
    return uType == 8 && IsSoundPlaying(8);
}

// ---------------------------------------------------------------------------
// Sounds

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetSoundForType(u32 uType) const
{
    // Types below 7 have no sound. The operator of the weapon hears the local variant and everyone
    // else the other one, so the same event can differ between machines.
    if (!m_pxEffectSet || uType < 7 || uType >= NUM_TYPES)
        return 0;
    // The second fire event sounds as the first.
    const u32 uSoundType = uType == 10 ? 9 : uType;
    return IsUserLocalPlayer() ? m_pxEffectSet->m_auLocalSounds[uSoundType] : m_pxEffectSet->m_auSounds[uSoundType];
}

void Talmor_RangedWeapon_ClientEffectsHandler::PlaySound(u32 uType, f32 fVolume)
{
    const u32 uSound = GetSoundForType(uType);
    if (uSound == 0)
        return;
    // The continuous fire sound is not restarted while it plays.
    if (uType == 8 && IsSoundPlaying(8))
        return;
    // Each type has one handle. The old sound must be stopped before the new one takes its place,
    // or it could no longer be reached.
    if (IsSoundPlaying(static_cast<s32>(uType)))
        StopSound(static_cast<s32>(uType));
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    // Without a muzzle position there is nowhere to play the sound. The previous sound of this
    // type has already been stopped at this point.
    if (!GetMuzzleTransform(xPosition, xOrientation))
        return;
    if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(uSound))
        Kelto_SoundEvent_System::PlayEvent(pxEvent, &m_aiSoundHandles[uType], &xPosition, fVolume,
                                           static_cast<s32>(GetOwnerGuid()), 1.0f);
}

// A negative type stops all sounds, any other only its own.
void Talmor_RangedWeapon_ClientEffectsHandler::StopSound(s32 iType)
{
    for (u32 u = 0; u < NUM_TYPES; ++u)
    {
        if (iType >= 0 && static_cast<u32>(iType) != u)
            continue;
        // The sound fades out over its own fade-out time.
        Kelto_SoundEvent_System::StopEvent(&m_aiSoundHandles[u], -1.0f, true);
        // The handle is dropped at once, so IsSoundPlaying answers false while the sound is still
        // fading out.
        m_aiSoundHandles[u] = -1;
    }
}

bool Talmor_RangedWeapon_ClientEffectsHandler::IsSoundPlaying(s32 iType) const
{
    for (u32 u = 0; u < NUM_TYPES; ++u)
        if ((iType < 0 || static_cast<u32>(iType) == u) && m_aiSoundHandles[u] >= 0)
            return true;
    return false;
}

void Talmor_RangedWeapon_ClientEffectsHandler::UpdateSoundPosition(u32 uType)
{
    // Only the continuous fire sound follows the muzzle. The others stay where they were started.
    if (uType != 8 || !IsSoundPlaying(8))
        return;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (GetMuzzleTransform(xPosition, xOrientation))
        Kelto_SoundEvent_System::SetEventPosition(m_aiSoundHandles[8], &xPosition);
}

// ---------------------------------------------------------------------------
// Actor animations

u32 Talmor_RangedWeapon_ClientEffectsHandler::ResolveActorAnimation(u32 uType, ActorAnimationParams& rxParams, u32& ruKey,
                                                                     u32* puAdditive) const
{
    // Turns an event type into the animation to play for the weapon's current operator, with its
    // blends and the key that was used. 0 means that there is none, whether the type, the weapon
    // blueprint's animation set or the animation itself is missing.
    if (!m_pxWeapon || !GetBaseActorParams(uType, rxParams))
        return 0;
    Talmor_Weapon_AnimationView& rxView = Talmor_InventoryItem_Weapon::GetAnimationView();
    const u32 uUser = GetAnimationUserGuid();
    const Kelto_Blueprint* pxWeaponBlueprint = m_pxWeapon->FindBlueprint();
    const u32 uSet = pxWeaponBlueprint ? pxWeaponBlueprint->GetBlueprintValueHash(Talmor_InventoryItem_Weapon::uKEY_ANIMATION_SET, 0) : 0;
    const Kelto_Blueprint* pxSet =
        Kelto_Blueprint_System::GetBlueprint(Talmor_InventoryItem_Weapon::uANIMATION_SET_BLUEPRINT_TYPE, uSet);
    if (!pxSet)
        return 0;
    auto Resolve = [&](u32 uKey) { return rxView.ResolveAnimation(uUser, pxSet, uKey); };
    u32 uAnimation = Resolve(rxParams.uKey);
    ruKey = rxParams.uKey;
    // Type 6 without an animation of its own uses type 4's. ruKey records the switch so that the
    // additive animation below is looked up for the one that really plays.
    if (uType == 6 && uAnimation == 0)
    {
        ruKey = uACTOR_KEY_4;
        uAnimation = Resolve(uACTOR_KEY_4);
    }
    if (uType == 4 || uType == 6)
    {
        const bool bHasBegin = Resolve(uACTOR_KEY_3) != 0;
        const bool bHasEnd = Resolve(uACTOR_KEY_5) != 0;
        // Where a separate begin or end animation exists, the blend on that side is 0, because
        // that animation already leads in or out. With a begin but no end the blends are 0 and
        // 0.2; with neither they are 0.2 and 0.2, and the animation becomes a one-shot.
        rxParams.fBlendIn = bHasBegin ? 0.0f : 0.2f;
        rxParams.fBlendOut = bHasEnd ? 0.0f : 0.2f;
        rxParams.bOneShot = !bHasBegin && !bHasEnd;
    }
    // The additive partner's key is derived from the main key and the suffix. puAdditive is
    // written only when a main animation was found, so the caller has to start it at 0.
    if (uAnimation != 0 && puAdditive)
        *puAdditive = Resolve(Kelto_GetHashID_FromSeed(ruKey, ".Delta"));
    return uAnimation;
}

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetActorAnimationForType(u32 uType) const
{
    ActorAnimationParams xParams;
    u32 uKey = 0;
    // Only looks the animation up; nothing is started and no state changes.
    return ResolveActorAnimation(uType, xParams, uKey, nullptr);
}

void Talmor_RangedWeapon_ClientEffectsHandler::PlayActorAnimation(u32 uType, f32 fStart)
{
    Talmor_Weapon_AnimationView& rxView = Talmor_InventoryItem_Weapon::GetAnimationView();
    const u32 uUser = GetAnimationUserGuid();
    // Type 7 has no body animation of its own, so stopping the flinches is all it does here.
    if (uType == 7)
        rxView.StopFlinches(uUser);
    ActorAnimationParams xParams;
    u32 uKey = 0;
    u32 uAdditive = 0;
    const u32 uAnimation = ResolveActorAnimation(uType, xParams, uKey, &uAdditive);
    if (uAnimation == 0)
        return;
    if (uType == 8 && m_uActorAnimationID != 0 && rxView.IsControllerPlaying(uUser, m_uActorAnimationID) &&
        m_uActorAnimationHash == uAnimation)
        return;
    m_uActorAnimationHash = uAnimation;
    if (!rxView.HasAnimationHandler(uUser))
    {
        KELTO_ASSERT(false, "No anim handler");
        return;
    }
    bool bCut = false;
    // A running animation of another type is cut before the new one starts, and the view is told
    // about it. One of the same type is not cut, so repeated shots leave the join to the view.
    if (m_uLastActorAnimationType != uType && m_uActorAnimationID != 0 && rxView.IsControllerPlaying(uUser, m_uActorAnimationID))
    {
        rxView.CutWeaponGroup(uUser);
        bCut = true;
    }
    m_uLastActorAnimationType = uType;
    Talmor_Weapon_AnimationView::WeaponAnimation xAnimation;
    xAnimation.uAnimation = uAnimation;
    xAnimation.uAdditiveAnimation = uAdditive;
    xAnimation.fBlendIn = xParams.fBlendIn;
    xAnimation.fBlendOut = xParams.fBlendOut;
    xAnimation.bFiring = uType == 9 || uType == 10;
    xAnimation.bPreviousCut = bCut;
    xAnimation.bOneShot = xParams.bOneShot;
    xAnimation.fStartTime = fStart;
    // The two id members are handed over with the request. StopActorAnimation and the playing test
    // later use them to address what was started.
    rxView.PlayWeaponAnimation(uUser, xAnimation, m_uActorAnimationID, m_uActorAdditiveAnimationID);
}

void Talmor_RangedWeapon_ClientEffectsHandler::StopActorAnimation(bool bInstant)
{
    Talmor_Weapon_AnimationView& rxView = Talmor_InventoryItem_Weapon::GetAnimationView();
    const u32 uUser = GetAnimationUserGuid();
    if (!rxView.HasAnimationHandler(uUser))
    {
        // Ids only come from a handler: one that has gone has nothing left to stop.
        KELTO_ASSERT(m_uActorAnimationID == 0 && m_uActorAdditiveAnimationID == 0, "Unable to cast to vertebrate anim handler");
    }
    else
        rxView.StopWeaponAnimation(uUser, m_uActorAnimationID, m_uActorAdditiveAnimationID, bInstant);
    // Cleared even when there was no handler to stop anything, so a stale id can't be taken for a
    // running animation later on.
    m_uActorAnimationID = 0;
    m_uActorAdditiveAnimationID = 0;
}

bool Talmor_RangedWeapon_ClientEffectsHandler::IsActorAnimationPlaying(s32 iType) const
{
    if (m_uActorAnimationID == 0)
        return false;
    // One id serves all types, so the type last played decides whether the question is about the
    // current animation. A negative type accepts whatever is running.
    if (iType >= 0 && static_cast<u32>(iType) != m_uLastActorAnimationType)
        return false;
    return Talmor_InventoryItem_Weapon::GetAnimationView().IsControllerPlaying(GetAnimationUserGuid(), m_uActorAnimationID);
}

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetActorAnimationEvents() const
{
    // Without a running animation no events can have been crossed, so the view is not asked.
    if (m_uActorAnimationID == 0)
        return 0;
    return Talmor_InventoryItem_Weapon::GetAnimationView().GetEventFlagsCrossed(GetAnimationUserGuid(), m_uActorAnimationID);
}

// ---------------------------------------------------------------------------
// Weapon model animations

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetWeaponAnimationForType(u32 uType) const
{
    // Chooses the model's animation for a type, with fallbacks for weapons that supply only some
    // of them. Types not listed in the switch have none and give 0.
    if (!m_pxEffectSet || uType >= NUM_TYPES)
        return 0;
    const u32* auEntries = m_pxEffectSet->m_auWeaponAnimations;
    switch (uType)
    {
    case 0:
    case 3:
    case 4:
    case 5:
    case 9:
    case 10:
    case 11:
    case 18:
        return auEntries[uType];
    case 1:
        return auEntries[1] != 0 ? auEntries[1] : auEntries[0];
    // Type 2 prefers its own animation. Without one, an empty weapon takes entry 1 and otherwise
    // entry 0, so a weapon with only entries 0 and 1 still shows whether it is empty.
    case 2:
        if (auEntries[2] != 0)
            return auEntries[2];
        if (m_pxWeapon && m_pxWeapon->IsEmpty() && auEntries[1] != 0)
            return auEntries[1];
        return auEntries[0];
    case 6:
        return auEntries[6] != 0 ? auEntries[6] : auEntries[4];
    default:
        return 0;
    }
}

// Null when the weapon has no attached object, no model or no animation instance. The methods
// using it treat that as nothing to animate, not as an error.
Kelto_Animation* Talmor_RangedWeapon_ClientEffectsHandler::GetWeaponModelAnimation() const
{
    Kelto_PhysicalObject_Skin* pxModel = m_pxWeaponObject ? m_pxWeaponObject->GetChildAnimation() : nullptr;
    return pxModel ? pxModel->GetAnimationInstance() : nullptr;
}

// Types 0 to 2 are resting poses that hold their last frame. Higher types follow the body
// animation's blends, so that the weapon and the hands move together.
void Talmor_RangedWeapon_ClientEffectsHandler::PlayWeaponAnimation(u32 uType)
{
    const u32 uAnimation = GetWeaponAnimationForType(uType);
    Kelto_Animation* pxAnimation = GetWeaponModelAnimation();
    if (!pxAnimation || uAnimation == 0)
        return;
    m_uWeaponAnimationHash = uAnimation;
    u32 uFlags = uWEAPON_MODEL_CONTROLLER_FLAGS;
    bool bOneShot = false;
    Kelto_AnimationBlend* pxTween = nullptr;
    if (uType >= 3)
    {
        ActorAnimationParams xParams;
        GetBaseActorParams(uType, xParams);
        bOneShot = xParams.bOneShot;
        // One-shots blend out by themselves. The others hold their last frame until something
        // replaces or stops them.
        if (bOneShot)
            pxTween = KELTO_NEW Kelto_AnimationBlend_SecondaryTween(1.0f, xParams.fBlendIn, xParams.fBlendOut);
        else
        {
            pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(xParams.fBlendIn, xParams.fBlendOut, false);
            uFlags |= uHOLD_LAST_FRAME_FLAGS;
        }
    }
    else
    {
        pxTween = KELTO_NEW Kelto_AnimationBlend_Tween(fWEAPON_MODEL_TWEEN_IN, 0.0f, false);
        uFlags |= uHOLD_LAST_FRAME_FLAGS;
    }
    Kelto_AnimationController* pxController = pxAnimation->GetControllerData().CreateControllerAnimationAutoID(
        uFlags, uWEAPON_MODEL_PRIORITY, uAnimation, pxTween, nullptr, *pxAnimation);
    if (!pxController)
        return;
    // A one-shot has to be told to play, as does a controller that ended up without a tween.
    if (bOneShot || !pxController->GetTween())
        pxController->HandleMessage(KAC_MESSAGE_PLAY, nullptr);
    // Only types from 3 on are remembered. A resting pose is therefore neither stopped by
    // StopWeaponAnimation nor reported as playing, and it leaves the id of an earlier animation in
    // place.
    if (uType >= 3)
        m_uWeaponAnimationID = pxController->GetHashID();
}

// Instant removal destroys the controller. Otherwise the looping bit is cleared, so the animation
// finishes its present pass and then ends. In both cases the id is forgotten, and the handler no
// longer reports the animation as playing.
void Talmor_RangedWeapon_ClientEffectsHandler::StopWeaponAnimation(bool bInstant)
{
    Kelto_Animation* pxAnimation = GetWeaponModelAnimation();
    if (pxAnimation && m_uWeaponAnimationID != 0)
    {
        if (bInstant)
            pxAnimation->DestroyController(m_uWeaponAnimationID);
        else if (Kelto_AnimationController* pxController = pxAnimation->GetControllerAnimation(m_uWeaponAnimationID))
            pxController->SetFlags(pxController->GetFlags() & ~uLOOPING_FLAG);
    }
    m_uWeaponAnimationID = 0;
}

// Clears the store of the root controller group, which also covers the resting poses
// StopWeaponAnimation can't reach by id.
void Talmor_RangedWeapon_ClientEffectsHandler::ClearWeaponAnimations()
{
    Kelto_Animation* pxAnimation = GetWeaponModelAnimation();
    if (Kelto_AnimationController_Group* pxRoot = pxAnimation ? pxAnimation->GetRootControllerGroup() : nullptr)
        pxRoot->ClearTweenStore();
    m_uWeaponAnimationID = 0;
}

// The type is not looked at: any remembered model animation that has not finished counts.
// IsEffectPlaying therefore answers true for every type while one runs.
bool Talmor_RangedWeapon_ClientEffectsHandler::IsWeaponAnimationPlaying(s32 /*iType*/) const
{
    const Kelto_Animation* pxAnimation = GetWeaponModelAnimation();
    const Kelto_AnimationController* pxController =
        pxAnimation && m_uWeaponAnimationID != 0 ? pxAnimation->GetControllerAnimation(m_uWeaponAnimationID) : nullptr;
    return pxController && !pxController->IsFinished();
}

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetWeaponAnimationFlags() const
{
    Kelto_Animation* pxAnimation = GetWeaponModelAnimation();
    return pxAnimation ? pxAnimation->GetCombinedControllerFlags() : 0;
}

f32 Talmor_RangedWeapon_ClientEffectsHandler::GetWeaponAnimationLength(u32 uType) const
{
    // Without a weapon model the length is 0 even if the effect set names an animation.
    // HandleControls compares this length with its fire timer.
    const u32 uAnimation = GetWeaponModelAnimation() ? GetWeaponAnimationForType(uType) : 0;
    const Kelto_HierarchyAnim* pxAnim = uAnimation ? Kelto_Animation_System::FindHierarchyAnim(uAnimation) : nullptr;
    return pxAnim ? pxAnim->GetLength() : 0.0f;
}

// ---------------------------------------------------------------------------
// Muzzle, weapon effects and glint

bool Talmor_RangedWeapon_ClientEffectsHandler::GetMuzzleTransform(Kelto_Vector_3& rxPosition,
                                                                  Kelto_Matrix_3x3& rxOrientation) const
{
    // Looks for the muzzle marker on the weapon's model first and then on the owner's. False means
    // that neither has it, and callers then play no sound and create no effect. Without an effect
    // set the default marker is used.
    const u32 uMarker = m_pxEffectSet ? m_pxEffectSet->m_uMuzzleMarker : Talmor_RangedWeapon_EffectSet::uDEFAULT_MUZZLE_MARKER;
    auto MarkerOf = [&](Kelto_Animation* pxAnimation) {
        return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarker, &rxPosition, &rxOrientation, true);
    };
    // The weapon model's marker, else the one the owner's own model carries (its animation, which
    // an actor's handler gives it).
    Kelto_PhysicalObject_Skin* pxModel = m_pxWeaponObject ? m_pxWeaponObject->GetChildAnimation() : nullptr;
    if (pxModel && MarkerOf(pxModel->GetAnimationInstance()))
        return true;
    Kelto_ClientEntity_PhysicalObject* pxOwner = Kelto_ClientEntity_PhysicalObject::FindByGUID(GetOwnerGuid());
    return pxOwner && MarkerOf(pxOwner->GetAnimation());
}

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetNearMissEntry() const
{
    // An override replaces the effect set's entry as long as it is not 0. The muzzle flash below
    // works the same way.
    if (m_uNearMissEntryOverride != 0)
        return m_uNearMissEntryOverride;
    return m_pxEffectSet ? m_pxEffectSet->m_uNearMissEntry : 0;
}

u32 Talmor_RangedWeapon_ClientEffectsHandler::GetMuzzleFlashTemplate() const
{
    if (m_uMuzzleFlashOverride != 0)
        return m_uMuzzleFlashOverride;
    return m_pxEffectSet ? m_pxEffectSet->m_uMuzzleFlashTemplate : 0;
}

void Talmor_RangedWeapon_ClientEffectsHandler::CreateMuzzleFlash(u32 uTemplate)
{
    if (!m_pxEffectSet)
        return;
    // The window from 0 to 1 is the effect's whole life, which makes CreateWeaponEffect use a
    // plain effect. A template of 0 asks for the weapon's own flash.
    CreateWeaponEffect(uTemplate != 0 ? uTemplate : GetMuzzleFlashTemplate(), m_pxEffectSet->m_uMuzzleMarker, 0.0f, 1.0f);
}

bool Talmor_RangedWeapon_ClientEffectsHandler::GetWeaponMarkerTransform(u32 uMarker, Kelto_Vector_3& rxPosition,
                                                                        Kelto_Matrix_3x3& rxOrientation) const
{
    Kelto_Animation* pxAnimation = GetWeaponModelAnimation();
    return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarker, &rxPosition, &rxOrientation, true);
}

void Talmor_RangedWeapon_ClientEffectsHandler::CreateWeaponEffect(u32 uTemplate, u32 uMarker, f32 fStartAge,
                                                                  f32 fEndAge)
{
    if (uTemplate == 0)
        return;
    // Effects of the local player's weapon carry one more flag, including those of a turret the
    // player operates.
    const u32 uFlags = uEFFECT_FLAGS | (IsUserLocalPlayer() ? uLOCAL_EFFECT_FLAG : 0u);
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (GetWeaponMarkerTransform(uMarker, xPosition, xOrientation))
    {
        // Only a window short of the whole life needs the glint's ageing and early stop.
        if (fStartAge != 0.0f || fEndAge != 1.0f)
            Talmor_GlintPFX::Create(xPosition, xOrientation, uTemplate, fStartAge, fEndAge, uFlags, GetOwnerGuid());
        else
            Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplate, nullptr, uFlags, GetOwnerGuid(), nullptr);
        return;
    }
    // Without a weapon model: a plain effect where the owner stands, not attached.
    if (GetMuzzleTransform(xPosition, xOrientation))
        Kelto_PFX_Effect::Create(xPosition, xOrientation, uTemplate, nullptr, uFlags, GetOwnerGuid(), nullptr);
}

// Measures the angle at the owner between its aim and the direction to the local player: 0 when it
// aims straight at the player, pi when it aims directly away. False when either actor is missing
// or the player is the owner.
bool Talmor_RangedWeapon_ClientEffectsHandler::GetScopeGlintAngle(f32& rfAngle) const
{
    // The glint is seen from the local player's actor; the dedicated server has none.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    Talmor_ClientEntity_Actor* pxViewer = pxPlayer ? Talmor_ClientEntity_Actor::FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
    Talmor_ClientEntity_Actor* pxOwner = Talmor_ClientEntity_Actor::FindByGUID(GetOwnerGuid());
    if (!pxViewer || !pxOwner || pxViewer == pxOwner)
        return false;
    Kelto_Vector_3 xToViewer = static_cast<Kelto_Entity_Renderable*>(pxViewer)->GetPosition() -
                               static_cast<Kelto_Entity_Renderable*>(pxOwner)->GetPosition();
    Kelto_AVector3 xAimA;
    pxOwner->GetAimDirection(xAimA);
    Kelto_Vector_3 xAim(xAimA.x, xAimA.y, xAimA.z);
    const f32 fToViewer = xToViewer.Magnitude();
    const f32 fAim = xAim.Magnitude();
    // A zero length has no direction, and the division below would fail on it.
    if (fToViewer <= 0.0f || fAim <= 0.0f)
        return false;
    f32 fCos = (xToViewer.x * xAim.x + xToViewer.y * xAim.y + xToViewer.z * xAim.z) / (fToViewer * fAim);
    // Rounding can push the quotient slightly past 1, for example to 1.0000001, for which acos
    // returns NaN. The clamp prevents that.
    fCos = fCos > 1.0f ? 1.0f : (fCos < -1.0f ? -1.0f : fCos);
    rfAngle = std::fabs(std::acos(fCos));
    return true;
}

void Talmor_RangedWeapon_ClientEffectsHandler::CreateScopeGlint()
{
    // Both a template and a marker are needed, so a weapon without a scope glint in its data
    // returns here.
    if (!m_pxEffectSet || m_pxEffectSet->m_uGlintTemplate == 0 || m_pxEffectSet->m_uGlintMarker == 0)
        return;
    f32 fAngle = 0.0f;
    f32 fBrightness = 0.0f;
    if (!GetScopeGlintAngle(fAngle) || !ComputeGlintBrightness(fAngle, fBrightness))
        return;
    // The brightness serves as the effect's start age, and the effect ends 0.17 later: a
    // brightness of 0.6 plays the stretch from 0.6 to 0.77. So brightness picks a part of the
    // template's life and doesn't scale the light.
    CreateWeaponEffect(m_pxEffectSet->m_uGlintTemplate, m_pxEffectSet->m_uGlintMarker, fBrightness,
                       fBrightness + 0.17f);
}

// ---------------------------------------------------------------------------
// Shakes and view

void Talmor_RangedWeapon_ClientEffectsHandler::StartShake(u32 uTargetGuid)
{
    if (!m_pxEffectSet || m_pxEffectSet->m_uShake == 0)
        return;
    // A turret's shot shakes the camera of the one who sits on it.
    u32 uTarget = uTargetGuid;
    // The id is tried as an actor first and as a turret only if that fails. An id that is neither
    // is passed on unchanged.
    if (!Talmor_ClientEntity_Actor::FindByGUID(uTargetGuid))
        if (const Talmor_ClientEntity_Turret* pxTurret = Talmor_ClientEntity_Turret::FindByGUID(uTargetGuid))
            uTarget = pxTurret->GetOccupierGuid();
    // An automatic weapon keeps its first shake going while it fires and adds the second at each shot.
    if (m_pxWeapon && m_pxWeapon->IsAutomatic())
    {
        // The handle shows that the first shake is already running, so later shots don't stack
        // more of them. The second shake's handle is not kept; StopShake ends only the first.
        if (m_iShakeHandle < 0)
            m_iShakeHandle = Kelto_Shake_System::StartShake(m_pxEffectSet->m_uShake, uTarget);
        if (m_pxEffectSet->m_uSecondShake != 0)
            Kelto_Shake_System::StartShake(m_pxEffectSet->m_uSecondShake, uTarget);
        return;
    }
    // A weapon that is not automatic keeps no handle, so its shake runs its own course and
    // StopShake does not touch it.
    Kelto_Shake_System::StartShake(m_pxEffectSet->m_uShake, uTarget);
}

void Talmor_RangedWeapon_ClientEffectsHandler::StopShake()
{
    if (m_iShakeHandle >= 0)
        Kelto_Shake_System::StopShake(m_iShakeHandle);
    // Back to -1 so that the next burst starts the first shake again.
    m_iShakeHandle = -1;
}

void Talmor_RangedWeapon_ClientEffectsHandler::RequestActorViewState(f32 /*fValue*/)
{
    // A client actor keeps no view state, so no owner is ever in view state 18 to be asked for 16 or 17.
}

void Talmor_RangedWeapon_ClientEffectsHandler::Reset()
{
    // Forgets the animations without stopping them, unlike StopEffects, so call that first if they
    // should end. The last type may stay as it is, since IsActorAnimationPlaying checks the id
    // before the type. Sounds are really stopped.
    m_uActorAnimationID = 0;
    m_uActorAdditiveAnimationID = 0;
    m_uWeaponAnimationID = 0;
    m_uActorAnimationHash = 0;
    m_uWeaponAnimationHash = 0;
    StopSound(-1);
}
