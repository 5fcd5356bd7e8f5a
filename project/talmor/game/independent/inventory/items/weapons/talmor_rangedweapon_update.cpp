// The ranged weapon between shots: the per-frame client-state update that
// drives ready, fire, burst and reload, the reload and its message between the
// copies, the state-change and usage hooks, the model attachments and shell
// ejectors, and the calls that make the client effects animate, sound and shake.

#include <algorithm>
#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_owner.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Usage types of a gun.
const u32 uUSAGE_RELOAD = 1;
const u32 uUSAGE_CONTINUOUS = 2;
const u32 uUSAGE_BURST = 3;

// Effect types the client effects handler plays.
enum : u32
{
    EFFECT_LOADED = 0,
    EFFECT_EMPTY = 1,
    EFFECT_READY = 2,
    EFFECT_RELOAD_START = 3,
    EFFECT_PARTIAL_RELOAD = 4,
    EFFECT_RELOAD_END = 5,
    EFFECT_RELOAD_FROM_EMPTY = 6,
    EFFECT_FIRE_START = 7,
    EFFECT_FIRE_LOOP = 8,
    EFFECT_SHOT = 9,
    EFFECT_LAST_SHOT = 10,
    EFFECT_FIRE_END = 11,
    EFFECT_DRAW = 18,
};
// Passed to IsEffectPlaying to ask whether anything at all is playing. Zero could not serve for
// that, because it is already the value of EFFECT_LOADED.
const u32 uANY_EFFECT = 0xFFFFFFFF;

// Animation event and flag bits of a reload.
const u32 uEVENT_RELOAD_DONE = 1u << 9;
// Read from the weapon's animation flags in UpdateClientState, while the reload bits below are
// read from the actor's events. Only the magazine-out bit is looked for in both words.
const u32 uFLAG_CASE_EJECT = 1u << 16;
const u32 uEVENT_MAGAZINE_OUT = 1u << 17;
const u32 uEVENT_MAGAZINE_TO_HAND = 1u << 24;
const u32 uEVENT_MAGAZINE_BACK = 1u << 27;

const u32 uHAND_MARKER = 0x3B33BED5;
const u32 uSHELL_EJECT_MARKER = 0x36687B54;
// A spent case leaves within 20 degrees of the port's x axis.
const f32 fSHELL_CONE_COSINE = 0.93969262f;
const f32 fSHELL_IMPULSE = 2.0f;
const f32 fPI = 3.14159265358979f;
const u32 uDEFAULT_SHELL_SKIN = 0x3880AD49;
const u32 uSHELL_BOUNCE_SOUND = 0x94DD9381;
const u32 uAI_SHELL_RING = 2;
const u32 uMAX_SHELL_RING = 10;
// Three u32 fields: the group hash at offset 0, the item's blueprint at 4 and the two packed
// counts at 8. CompleteReload writes this layout and HandleMessage checks the size against it, so
// both must change together.
const u32 uRELOAD_PAYLOAD_SIZE = 12;
const u32 uATTACHMENT_STATE_ON = 3551;
const s32 iPROJECTILE_LAUNCHER_TYPE = 5;
const s32 iSCOPED_TYPE = 1;

// Clamps instead of truncating, so a count that does not fit in sixteen bits reads as full and not
// as some small remainder: 70000 becomes 65535, where a plain cast would give 4464.
u16 SaturateU16(u32 u) { return static_cast<u16>(u > 0xFFFFu ? 0xFFFFu : u); }
} // namespace

// ---------------------------------------------------------------------------
// Which copy this is

bool Talmor_InventoryWeapon_RangedWeapon::IsOwnerPlayerControlledClient() const
{
    // A missing system or client actor counts as "no", so the camera and scope work that depends
    // on this answer is skipped on such copies.
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxActor = pxSystem ? pxSystem->GetClientActor() : nullptr;
    return pxActor && pxActor->IsInventoryOwnerPlayerControlled();
}

// Null when the weapon has no system or the system no owner. Callers have to test the result
// before using it.
Kelto_PhysicalObject_AttachmentManager* Talmor_InventoryWeapon_RangedWeapon::GetOwnerManager() const
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    return pxOwner ? pxOwner->GetInventoryAttachmentManager() : nullptr;
}

// ---------------------------------------------------------------------------
// Model attachments

void Talmor_InventoryWeapon_RangedWeapon::AttachExtra(u32 uIndex, bool bAttach)
{
    // The index must be below 3, as nothing here checks it. An ID of 0 means that this weapon has
    // no such extra, and the call then does nothing, which lets callers show or hide extras
    // without knowing the model.
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager();
    Kelto_PhysicalObject_Attachment* pxAttachment =
        pxManager && m_auExtraAttachmentIDs[uIndex] != 0 ? pxManager->FindAttachment(m_auExtraAttachmentIDs[uIndex]) : nullptr;
    if (!pxAttachment)
        return;
    if (!bAttach)
    {
        // Asking for the state the extra already has changes nothing, so the per-frame calls
        // during firing and the overlapping calls during a reload are harmless.
        if (pxAttachment->IsAttached())
            pxAttachment->Detach();
        return;
    }
    if (!pxAttachment->IsAttached())
        pxAttachment->Attach(GetAttachmentID());
}

// Changes only the marker the extra hangs from, not whether it is attached. Callers that also need
// it visible follow up with AttachExtra.
void Talmor_InventoryWeapon_RangedWeapon::MoveExtra(u32 uIndex, u32 uMarker)
{
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager();
    if (pxManager && m_auExtraAttachmentIDs[uIndex] != 0)
        pxManager->SetAttachmentMarker(m_auExtraAttachmentIDs[uIndex], uMarker);
}

// Builds the extras on any copy that has a manager, then the ejectors on client-side copies only.
// Whatever already exists is kept, so a repeated call adds no second set; DetachFromOwner clears
// the IDs and pointers that make a fresh build possible. The result is that of the base class
// alone, and a missing extra does not alter it.
bool Talmor_InventoryWeapon_RangedWeapon::AttachToOwner(u32 uTypeHash, Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    const bool bAttached = Talmor_InventoryItem_Weapon::AttachToOwner(uTypeHash, pxManager);
    if (pxManager)
    {
        // The order fixes the indices used everywhere else: 0 is the magazine that reloads move
        // about, and 1 is the piece hidden while the clip is empty.
        const u32 auHashes[3] = {m_uAttachmentHash, m_uSecondAttachmentHash, m_uThirdAttachmentHash};
        for (u32 u = 0; u < 3; ++u)
        {
            const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(uTypeHash, auHashes[u]);
            if (!pxBlueprint || m_auExtraAttachmentIDs[u] != 0)
                continue;
            m_auExtraAttachmentIDs[u] = pxManager->CreateAttachment(pxBlueprint, 0, 0, GetAttachmentID());
            if (m_auExtraAttachmentIDs[u] != 0)
                pxManager->SetAttachmentState(m_auExtraAttachmentIDs[u], uATTACHMENT_STATE_ON, 0);
        }
        // An empty gun starts with extra 1 hidden. CompleteReload's caller and the ACTIVATING
        // state show it again.
        if (m_uRoundsInClip == 0)
            AttachExtra(1, false);
    }
    if (!IsClientSideCopy())
        return bAttached;

    // A client-side copy must have a parent system by now, since the pointer is used below without
    // a test.
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!m_pxShellEjector)
    {
        Talmor_AmmoStore* pxStore = pxSystem->GetAmmoStore();
        const Talmor_AmmoType* pxAmmo = pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr;
        const u32 uSkin = pxAmmo && pxAmmo->GetShellCasingSkin() != 0 ? pxAmmo->GetShellCasingSkin() : uDEFAULT_SHELL_SKIN;
        // An AI soldier's gun keeps few cases in the air; a player's up to half a second of fire.
        u32 uCount = uAI_SHELL_RING;
        if (!pxSystem->IsAIControlled())
        {
            const f32 fHalfSecond = 5.0f * m_fRateOfFire;
            // Converting a float too large for a u32 is undefined, so the value is compared first
            // with the largest float below 2^32. A negative or NaN rate falls through to 0. With a
            // rate of 1.2 and a clip of 30, the product is 6, and min(10, 30, 6) gives a ring of
            // 6.
            const u32 uByRate = fHalfSecond > 0.0f ? (fHalfSecond < 4294967040.0f ? static_cast<u32>(fHalfSecond) : 0xFFFFFFFFu) : 0;
            uCount = std::min(std::min(uMAX_SHELL_RING, m_uClipSize), uByRate);
        }
        m_pxShellEjector =
            KELTO_NEW Talmor_RangedWeapon_ShellEjector(pxSystem->GetOwnerGuid(), uSkin, uCount, uSHELL_BOUNCE_SOUND, true);
    }
    if (!m_pxClipEjector)
    {
        // The dropped magazine takes its skin from the blueprint of extra 0. Without a blueprint
        // or a skin there is no clip ejector, and UpdateReload then hides the magazine without
        // throwing one.
        const Kelto_Blueprint* pxMagazine = Kelto_Blueprint_System::GetBlueprint(uTypeHash, m_uAttachmentHash);
        const u32 uSkin = pxMagazine ? pxMagazine->GetBlueprintValueHash(Kelto_GetHashID("Skin"), 0) : 0;
        if (uSkin != 0)
            m_pxClipEjector = KELTO_NEW Talmor_RangedWeapon_ShellEjector(pxSystem->GetOwnerGuid(), uSkin, 1, 0, false);
    }
    return bAttached;
}

// Undoes AttachToOwner and also deletes the effects handler that Setup made, so every later user
// of these three pointers must cope with null. The extras go before the base class lets go of the
// weapon itself.
void Talmor_InventoryWeapon_RangedWeapon::DetachFromOwner(Kelto_PhysicalObject_AttachmentManager* pxManager)
{
    for (u32& ruID : m_auExtraAttachmentIDs)
    {
        if (pxManager && ruID != 0)
            pxManager->RemoveAttachment(ruID);
        // Zeroed even without a manager, because AttachToOwner creates an extra only where the ID
        // is 0.
        ruID = 0;
    }
    delete m_pxShellEjector;
    m_pxShellEjector = nullptr;
    delete m_pxClipEjector;
    m_pxClipEjector = nullptr;
    delete m_pxClientEffectsHandler;
    m_pxClientEffectsHandler = nullptr;
    Talmor_InventoryItem_Weapon::DetachFromOwner(pxManager);
}

bool Talmor_InventoryWeapon_RangedWeapon::MoveAttachment(u32 uMarkerHash)
{
    return Talmor_InventoryItem_Weapon::MoveAttachment(uMarkerHash);
}

// The handler exists only on client-side copies. That is why the shared code in this class tests
// it before use, and why the server's timing has to work without it.
void Talmor_InventoryWeapon_RangedWeapon::Setup()
{
    Talmor_InventoryItem_Weapon::Setup();
    if (!IsClientSideCopy())
        return;
    if (!m_pxClientEffectsHandler)
        CreateClientEffectsHandler();
    // Relies on CreateClientEffectsHandler having left a handler in the member, as there is no
    // test in between.
    m_pxClientEffectsHandler->PlayEffect(EFFECT_READY);
}

// Also false before the ejectors are made and after DetachFromOwner has deleted them.
bool Talmor_InventoryWeapon_RangedWeapon::AreEjectedPiecesAlive() const
{
    return (m_pxShellEjector && m_pxShellEjector->IsAnyAlive()) || (m_pxClipEjector && m_pxClipEjector->IsAnyAlive());
}

void Talmor_InventoryWeapon_RangedWeapon::UpdateEjectors()
{
    if (m_pxShellEjector)
        m_pxShellEjector->Update();
    if (m_pxClipEjector)
        m_pxClipEjector->Update();
}

// ---------------------------------------------------------------------------
// Reload

void Talmor_InventoryWeapon_RangedWeapon::Reload()
{
    // Moves rounds from the owner's reserve into the clip. With no ammunition record nothing
    // moves, yet the loaded effect still plays if the clip holds something.
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_AmmoStore* pxStore = pxSystem ? pxSystem->GetAmmoStore() : nullptr;
    Talmor_AmmoType* pxAmmo = pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr;
    if (pxAmmo)
    {
        // The comparison keeps the subtraction from wrapping should the clip ever hold more than
        // its size.
        const u32 uWanted = m_bSingleRoundReload ? 1 : (m_uClipSize > m_uRoundsInClip ? m_uClipSize - m_uRoundsInClip : 0);
        const u32 uHeld = pxAmmo->GetQuantity();
        // Only a player runs dry; AI soldiers and infinite ammunition always get what they want.
        u32 uMoved = uWanted;
        // For a clip of 30 holding 12 the wish is 18. A player with 5 in reserve gets 5 and ends
        // at 17, while an AI soldier or an owner with infinite ammunition gets all 18.
        if (uHeld < uWanted && !pxSystem->HasInfiniteAmmo() && pxSystem->IsPlayerControlled())
            uMoved = uHeld;
        pxAmmo->RemoveAmmo(uMoved);
        AddSyncAmmo(uMoved);
    }
    if (m_pxClientEffectsHandler && m_uRoundsInClip != 0)
        m_pxClientEffectsHandler->PlayEffect(EFFECT_LOADED);
}

// Only the master copy moves rounds and tells the others. Slaves change their counts when the
// message arrives, so running this on them as well would count the reload twice.
void Talmor_InventoryWeapon_RangedWeapon::CompleteReload()
{
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsMaster())
        return;
    Reload();
    // Read after Reload, because the message carries the resulting totals and not the number
    // moved. A receiver can then simply take them over, even if its own counts had drifted.
    Talmor_AmmoStore* pxStore = pxSystem->GetAmmoStore();
    const Talmor_AmmoType* pxAmmo = pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_INVENTORY_ITEM_RELOAD, uRELOAD_PAYLOAD_SIZE, 0);
    if (!pxMessage)
        return;
    const u32 uGroupHash = GetGroup() ? GetGroup()->GetGroupHash() : 0;
    pxMessage->WriteU32(0, uGroupHash);
    // The handler in this class reads only the counts at offset 8; the two hashes before them tell
    // which item is meant.
    pxMessage->WriteU32(4, GetBlueprint());
    // The clip goes in the low half and the reserve in the high half: 30 in the clip and 90 in
    // reserve become 0x005A001E. Both are clamped first, since an oversized clip count would spill
    // into the reserve's bits.
    const u32 uCounts = static_cast<u32>(SaturateU16(m_uRoundsInClip)) |
                        (static_cast<u32>(SaturateU16(pxAmmo ? pxAmmo->GetQuantity() : 0)) << 16);
    pxMessage->WriteU32(8, uCounts);
    pxMessage->SetToGuid(pxSystem->GetOwnerGuid());
    pxMessage->SetFromGuid(pxSystem->GetOwnerGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// Gives the dropped magazine the speed of the hand or bone it leaves. A movement of 0.1 units in
// 0.02 seconds gives 5 units a second, scaled down to the maximum with its direction kept if that
// is too fast.
Kelto_Vector_3 Talmor_InventoryWeapon_RangedWeapon::ComputeClipVelocity(const Kelto_Vector_3& xMovement, f32 fDeltaTime)
{
    const f32 fMaximum = GetMaxClipVelocity();
    // Without time passing the movement gives no speed at all; a jump of a unit or more is a teleport,
    // not a throw.
    if (!(fDeltaTime > 0.0f) || !(xMovement.Magnitude() < 1.0f))
        return Kelto_Vector_3(0.0f, fMaximum, 0.0f);
    Kelto_Vector_3 xVelocity = xMovement * (1.0f / fDeltaTime);
    const f32 fSpeed = xVelocity.Magnitude();
    if (fSpeed > fMaximum)
        xVelocity = xVelocity * (fMaximum / fSpeed);
    return xVelocity;
}

// Returns the impulse in the port's own axes, with x pointing out of the port; EjectShellCase
// turns it into the world. Drawing the cosine evenly, and not the angle, spreads the directions
// evenly over the cone's cap.
Kelto_Vector_3 Talmor_InventoryWeapon_RangedWeapon::MakeShellCaseImpulse(Kelto_RandomGenerator& rxRandom)
{
    const f32 fCosine = rxRandom.GetFloat(fSHELL_CONE_COSINE, 1.0f);
    // The clamp keeps rounding from putting a tiny negative number under the root. For a cosine of
    // 0.94 the sine is about 0.34, so with a turn of 0 the impulse is roughly (1.88, 0.68, 0), of
    // length 2.
    const f32 fSine = std::sqrt(Kelto_Maths::Max(0.0f, 1.0f - fCosine * fCosine));
    const f32 fTurn = rxRandom.GetFloat(0.0f, 2.0f * fPI);
    return Kelto_Vector_3(fCosine, fSine * std::cos(fTurn), fSine * std::sin(fTurn)) * fSHELL_IMPULSE;
}

// Runs once a frame while a reload is in use. It moves the magazine along with the animation
// events, completes the reload once, and on the master decides what follows. The handler must not
// be null, which UpdateClientState makes sure of.
void Talmor_InventoryWeapon_RangedWeapon::UpdateReload(f32 fDeltaTime)
{
    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = m_pxClientEffectsHandler;
    pxHandler->StopShake();
    const u32 uActorEvents = pxHandler->GetActorAnimationEvents();
    const u32 uWeaponFlags = pxHandler->GetWeaponAnimationFlags();
    const bool bLauncher = GetItemType() == iPROJECTILE_LAUNCHER_TYPE;
    // References, not copies, because both flags must outlast the frame. The first tells a later
    // event that the hand has already dropped a magazine; the second keeps the rounds from being
    // moved twice in one cycle.
    bool& rbMagazineInHand = m_abEffectFlags[0];
    bool& rbReloadCompleted = m_abEffectFlags[1];
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager();
    if (pxManager)
    {
        // Where the hand and the magazine's bone on the weapon are this frame.
        Talmor_RangedWeapon_ShellServices* pxServices = Talmor_RangedWeapon_ShellEjector::GetServices();
        const u32 uOwner = GetOwnerGuid();
        Kelto_Vector_3 xHand, xBone;
        Kelto_Matrix_3x3 xHandOrientation, xBoneOrientation;
        const bool bHand = pxServices && pxServices->GetMarkerTransform(uOwner, uHAND_MARKER, false, xHand, xHandOrientation);
        const bool bBone =
            pxServices && pxServices->GetMarkerTransform(uOwner, m_uAttachmentMarker, true, xBone, xBoneOrientation);
        // The three events are handled in the order out, to hand, back, so a frame in which
        // several arrive together still goes through them in sequence. One course is: to hand
        // moves the fitted magazine onto the hand marker, out drops it and sets the flag, the next
        // to hand shows a magazine again at that marker, and back returns it to the weapon.
        if ((uActorEvents | uWeaponFlags) & uEVENT_MAGAZINE_OUT)
        {
            AttachExtra(0, false);
            AttachExtra(1, false);
            // The hand drops the magazine when the body's animation says so, else it falls from the weapon.
            const bool bFromHand = (uActorEvents & uEVENT_MAGAZINE_OUT) != 0;
            if (m_pxClipEjector && (bFromHand ? bHand : bBone))
            {
                const Kelto_Vector_3& xNow = bFromHand ? xHand : xBone;
                // Last frame's position of the same source. Mixing hand and bone would turn the
                // distance between them into speed.
                const Kelto_Vector_3& xBefore = bFromHand ? m_xEjectPosition : m_xWeaponNodePosition;
                m_pxClipEjector->Eject(xNow, bFromHand ? xHandOrientation : xBoneOrientation,
                                       ComputeClipVelocity(xNow - xBefore, fDeltaTime));
            }
            if (bFromHand)
                rbMagazineInHand = true;
        }
        // Stored only after the ejection above has used the old values. When no time passes they
        // are left alone, so the next real frame still measures its movement from the last real
        // one.
        if (fDeltaTime != 0.0f)
        {
            if (bHand)
                m_xEjectPosition = xHand;
            if (bBone)
                m_xWeaponNodePosition = xBone;
        }
        if (uActorEvents & uEVENT_MAGAZINE_TO_HAND)
        {
            if (rbMagazineInHand)
            {
                AttachExtra(0, true);
                AttachExtra(1, true);
            }
            else if (bLauncher)
            {
                // A launcher carries extra 1 in the hand instead of the magazine. Its home marker
                // is not a member of its own, so it is saved here for the magazine-back event and
                // for a reload that is cut short.
                m_uSavedAttachmentMarker = m_auExtraAttachmentIDs[1] ? pxManager->GetAttachmentMarker(m_auExtraAttachmentIDs[1]) : 0;
                MoveExtra(1, uHAND_MARKER);
                AttachExtra(1, true);
            }
            else
                MoveExtra(0, uHAND_MARKER);
        }
        if (uActorEvents & uEVENT_MAGAZINE_BACK)
        {
            if (bLauncher)
                MoveExtra(1, m_uSavedAttachmentMarker);
            else
                MoveExtra(0, m_uAttachmentMarker);
            rbMagazineInHand = false;
        }
    }

    const bool bPartialReloadPlaying = pxHandler->IsEffectPlaying(EFFECT_PARTIAL_RELOAD);
    // The rounds move at the animation's done event, or at the latest when the partial reload
    // effect is no longer playing. The flag then holds until OnBeginUsageReload clears it for the
    // next cycle.
    if ((!bPartialReloadPlaying || (uActorEvents & uEVENT_RELOAD_DONE)) && !rbReloadCompleted)
    {
        rbReloadCompleted = true;
        CompleteReload();
        AttachExtra(1, true);
    }
    // The rounds may already have moved while the animation is still running, so the master waits
    // for the effect to finish before it leaves the state. Other copies never choose the next
    // state here.
    if (bPartialReloadPlaying || !IsMasterCopy())
        return;
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    Talmor_AmmoStore* pxStore = pxSystem->GetAmmoStore();
    const Talmor_AmmoType* pxAmmo = pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr;
    // A gun loaded round by round goes through a full cycle for each round: with 3 missing and 2
    // in reserve it runs twice, then idles because the reserve is empty.
    if (m_bSingleRoundReload && pxAmmo && pxAmmo->GetQuantity() > 0 && !IsFull())
    {
        // The item stays in its use; the next round starts a reload cycle of its own.
        if (BeginUsing(GetCurrentState(), uUSAGE_RELOAD, TRANSITION_ORDINARY))
            OnBeginUsage(uUSAGE_RELOAD, TRANSITION_ORDINARY);
    }
    else
    {
        BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
        m_bReloadStarted = false;
    }
}

// ---------------------------------------------------------------------------
// Per-frame update

void Talmor_InventoryWeapon_RangedWeapon::UpdateClientState()
{
    const f32 fDeltaTime = Kelto_Timers::GetGameFrameTime();
    // An inactive weapon skips the prediction, and so does one whose owner is not a player.
    if (GetCurrentState() != INACTIVE && IsOwnerPlayerControlledClient())
        PredictScopeImpact();
    Talmor_InventoryItem_Weapon::UpdateClientState();
    UpdateSpread(fDeltaTime);
    // Outside USING the wait between shots runs down here. Inside it the firing code takes care of
    // the timer, and taking the frame time off here too would shorten the wait.
    if (GetCurrentState() != USING && m_fFireTimer > 0.0f)
        m_fFireTimer -= fDeltaTime;

    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = m_pxClientEffectsHandler;
    const bool bMaster = IsMasterCopy();
    // False in the frame a state is entered. The steps that test it hold a state for at least one
    // frame, so they cannot pass straight through.
    const bool bTimePassed = GetTimeInState() > 0.0f;
    // Taken once before the switch; the calls below can change the item's state, and the rest of
    // the frame still works with the usage it began with.
    const u32 uUsage = GetCurrentUsageType();
    switch (GetCurrentState())
    {
    case IDLING:
        if (bTimePassed)
            TryAutoReload();
        break;
    case BEGIN_USING:
        // The reload-start effect has to finish first. OnStateChange plays it only for a reload,
        // so a fire usage has nothing of the sort to wait for.
        if (pxHandler && !pxHandler->IsEffectPlaying(EFFECT_RELOAD_START))
            ProgressUsage();
        break;
    case USING:
        if (uUsage == uUSAGE_RELOAD)
        {
            if (pxHandler)
                UpdateReload(fDeltaTime);
        }
        else if (uUsage == uUSAGE_CONTINUOUS)
        {
            // A copy that is not the master just stops shooting here and leaves the state change
            // to the master.
            if (!CanContinueFiring())
            {
                if (bMaster)
                {
                    if (pxHandler)
                        pxHandler->StopShake();
                    BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
                }
            }
            else
                FireShots(uUsage, fDeltaTime);
        }
        else if (uUsage == uUSAGE_BURST)
        {
            // While shots are left, every copy fires them, the master here and the others in the
            // last branch. Only the master goes on to decide when the burst is over.
            if (bMaster && m_uBurstShotsLeft > 0)
                FireShots(uUsage, fDeltaTime);
            // A copy without effects (the AI's master on a server) has no shot or fire-end animation
            // to wait for: its burst ends once the last shot's wait is over.
            else if (bMaster && m_bRefireFromAnimation)
            {
                if (!pxHandler || (!pxHandler->IsWeaponAnimationPlaying(EFFECT_SHOT) &&
                                   !pxHandler->IsWeaponAnimationPlaying(EFFECT_LAST_SHOT)))
                    BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
            }
            else if (bMaster)
            {
                m_fFireTimer -= fDeltaTime;
                const f32 fFireEnd = pxHandler ? pxHandler->GetWeaponAnimationLength(EFFECT_FIRE_END) : 0.0f;
                // The burst is left early enough for the fire-end animation to fill the rest of
                // the wait. With an animation of 0.25 seconds and a frame of 0.02, a timer of 0.28
                // stays for now and one of 0.26 ends the burst; the remainder then runs down
                // outside USING.
                if (bTimePassed && fFireEnd + fDeltaTime >= m_fFireTimer)
                    BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
            }
            else if (m_uBurstShotsLeft > 0)
                FireShots(uUsage, fDeltaTime);
        }
        // On the other copies a launcher's extra 1 disappears as soon as it is in a fire usage.
        // Calling this every frame is fine, since AttachExtra skips an extra that is already
        // detached.
        if ((uUsage == uUSAGE_CONTINUOUS || uUsage == uUSAGE_BURST) && !bMaster && GetItemType() == iPROJECTILE_LAUNCHER_TYPE)
            AttachExtra(1, false);
        break;
    case END_USING:
    {
        // A reload waiting behind a fire usage cuts the ending short: neither the fire timer nor
        // the shot and fire-end effects hold it up. With 0.4 seconds left on the timer the weapon
        // still moves on, though not in the frame the state began.
        const bool bReloadPending = GetPendingUsageType() == uUSAGE_RELOAD && uUsage != uUSAGE_RELOAD;
        if (!bTimePassed || (m_fFireTimer > 0.0f && !bReloadPending))
            break;
        bool bMoveOn = false;
        if (uUsage == uUSAGE_RELOAD)
            bMoveOn = !pxHandler || !pxHandler->IsEffectPlaying(EFFECT_RELOAD_END);
        else
            bMoveOn = bReloadPending || !m_bRefireFromAnimation || !pxHandler ||
                      (!pxHandler->IsEffectPlaying(EFFECT_SHOT) && !pxHandler->IsEffectPlaying(EFFECT_LAST_SHOT) &&
                       !pxHandler->IsEffectPlaying(EFFECT_FIRE_END));
        if (!bMoveOn)
            break;
        // Ending a usage can lead to rest or to putting the weapon away, and the destination state
        // tells which.
        if (GetDestinationState() == INACTIVE)
            ProgressDeactivation();
        else
            ProgressIdling();
        // The post-fire timer belongs to the local player's actor, which this server never has.
        if (pxHandler)
            pxHandler->StopShake();
        break;
    }
    default:
        break;
    }

    // The flag set by a shot is cleared only once the animation raises its eject bit, so the case
    // can leave some frames after the shot. An automatic weapon needs no flag and follows the bit
    // alone.
    if ((m_bFiredThisFrame || IsAutomatic()) && pxHandler && (pxHandler->GetWeaponAnimationFlags() & uFLAG_CASE_EJECT))
    {
        m_bFiredThisFrame = false;
        EjectShellCase();
    }

    if (IsOwnerPlayerControlledClient() && GetCurrentState() != INACTIVE)
    {
        // Only this machine's own player aims through a camera.
        const Talmor_RangedWeapon_OwnerView xOwner = Talmor_RangedWeapon_ShotWorld::Get().GetOwnerView(GetOwnerGuid());
        if (xOwner.bLocalPlayer && xOwner.bHasCamera)
        {
            Kelto_Vector_3 xStart;
            Kelto_Matrix_3x3 xOrientation;
            const f32 fDistance = AimFromCamera(1000.0f, xStart, xOrientation);
            // The old point is kept before the new one replaces it, so both this frame's and the
            // last frame's aim are at hand. The new one lies along the third column of the
            // camera's orientation, at the distance AimFromCamera returned.
            m_xPreviousAimPoint = m_xAimPoint;
            m_xAimPoint = xStart + xOrientation.GetColumn2() * fDistance;
        }
    }
}

// Places one spent case at the weapon's eject marker. A model without that marker gives a
// rate-limited report and no case, since this could otherwise repeat with every shot.
void Talmor_InventoryWeapon_RangedWeapon::EjectShellCase()
{
    // Spent cases are for a local camera's eyes: without the shells' services there is nothing to place.
    Talmor_RangedWeapon_ShellServices* pxServices = Talmor_RangedWeapon_ShellEjector::GetServices();
    if (!m_pxShellEjector || !pxServices || !IsClientSideCopy())
        return;
    Kelto_Vector_3 xPort;
    Kelto_Matrix_3x3 xPortOrientation;
    if (!pxServices->GetMarkerTransform(GetOwnerGuid(), uSHELL_EJECT_MARKER, true, xPort, xPortOrientation))
    {
        static Kelto_ReportLimiter s_xMissingPort;
        KELTO_LIMITED_ASSERTF(s_xMissingPort, "Missing Bullet_Eject markerpoint on weapon.");
        return;
    }
    // The product turns the impulse from the port's axes into the world's, so the case flies out
    // sideways from the gun however it is held. The random numbers come from the generator kept
    // for effects.
    const Kelto_Vector_3 xImpulse = MakeShellCaseImpulse(Talmor_RangedWeapon_ShotWorld::GetEffectsRandom()) * xPortOrientation;
    m_pxShellEjector->Eject(xPort, xPortOrientation, xImpulse);
}

// Ends the current state at once instead of waiting for timers and effects as UpdateClientState
// does. States not named here are left to the base class.
void Talmor_InventoryWeapon_RangedWeapon::SkipClientState()
{
    const bool bMaster = IsMasterCopy();
    switch (GetCurrentState())
    {
    case END_USING:
        if (GetDestinationState() == INACTIVE)
            ProgressDeactivation();
        else
            ProgressIdling();
        break;
    case USING:
        if (GetCurrentUsageType() == uUSAGE_RELOAD && m_pxClientEffectsHandler)
            m_pxClientEffectsHandler->StopEffects(true);
        if (GetCurrentUsageType() == uUSAGE_BURST)
        {
            if (m_pxClientEffectsHandler)
                m_pxClientEffectsHandler->StopEffects(true);
            // Cleared on every copy, because one that is not the master stays in USING and would
            // go on firing the remaining shots in its next update.
            m_uBurstShotsLeft = 0;
        }
        if (bMaster)
            BeginIdling(GetCurrentState(), false, TRANSITION_ORDINARY);
        break;
    default:
        Talmor_InventoryItem_Weapon::SkipClientState();
        break;
    }
}

// ---------------------------------------------------------------------------
// State changes and usage hooks

void Talmor_InventoryWeapon_RangedWeapon::OnStateChange(u32 uFrom, u32 uTo)
{
    // Read before the base class runs, so the usage being left and the usage being entered below
    // are judged by the same value.
    const u32 uUsage = GetCurrentUsageType();
    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = m_pxClientEffectsHandler;
    if (uFrom == INACTIVE && uTo != INACTIVE && IsClientSideCopy() && pxHandler)
    {
        Talmor_AmmoStore* pxStore = GetParentSystem()->GetAmmoStore();
        // When the weapon leaves INACTIVE the ammunition's own effects replace the handler's,
        // before the switch below plays any of them.
        if (const Talmor_AmmoType* pxAmmo = pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr)
            pxAmmo->ApplyEffectsOverrides(*pxHandler);
    }
    // A server copy would also destroy the server entity the item holds, but a ranged weapon never
    // holds one (its GUID stays unregistered).
    const bool bToRest = uTo == INACTIVE || uTo == IDLING;
    // Resetting the magazine is held back until the weapon comes to rest. A normal reload goes
    // from USING to END_USING with flag 0, which leaves the magazine as it is, and from END_USING
    // to IDLING with flag 1, which puts it home. One that drops from USING straight to rest gets
    // flag 1 at once.
    if ((uFrom == BEGIN_USING || uFrom == END_USING) && uUsage == uUSAGE_RELOAD && bToRest)
        OnUsageStateChange(uUSAGE_RELOAD, 1);
    if (uFrom == USING)
        OnUsageStateChange(uUsage, uUsage == uUSAGE_RELOAD && bToRest ? 1 : 0);

    Talmor_InventoryItem_Weapon::OnStateChange(uFrom, uTo);

    switch (uTo)
    {
    case INACTIVE:
        if (pxHandler)
        {
            if (pxHandler->IsEffectPlaying(uANY_EFFECT))
                pxHandler->ClearWeaponAnimations();
            // After the reset the ready effect is played again, which leaves the handler as Setup
            // left it.
            pxHandler->Reset();
            pxHandler->PlayEffect(EFFECT_READY);
        }
        break;
    case ACTIVATING:
        // Drawing the weapon starts from the base spread with no recovery delay, so nothing
        // carries over from the last time it was out.
        m_fSpread = m_fSpreadBase;
        m_fSpreadRecoverDelay = 0.0f;
        if (pxHandler)
            pxHandler->PlayEffect(EFFECT_DRAW);
        if (GetItemType() == iPROJECTILE_LAUNCHER_TYPE && m_uRoundsInClip != 0)
            AttachExtra(1, true);
        break;
    case IDLING:
        if (pxHandler)
            pxHandler->PlayEffect(m_uRoundsInClip == 0 ? EFFECT_EMPTY : EFFECT_LOADED);
        break;
    case BEGIN_USING:
        if (uUsage == uUSAGE_RELOAD && pxHandler)
            pxHandler->PlayEffect(EFFECT_RELOAD_START);
        break;
    case USING:
        OnBeginUsage(uUsage, GetTransitionType());
        break;
    case END_USING:
        // The fire-end effect is played only with rounds left. When the clip ran dry, OnShotsFired
        // has already played the last-shot and empty effects.
        if (pxHandler && (uUsage == uUSAGE_CONTINUOUS || uUsage == uUSAGE_BURST) && m_uRoundsInClip != 0)
            pxHandler->PlayEffect(EFFECT_FIRE_END);
        else if (pxHandler && uUsage == uUSAGE_RELOAD)
            pxHandler->PlayEffect(EFFECT_RELOAD_END);
        break;
    default:
        break;
    }
}

// Starts a usage as it enters USING, and again from UpdateReload for each further round of a
// single-round reload, so it must reset whatever belongs to one cycle.
void Talmor_InventoryWeapon_RangedWeapon::OnBeginUsage(u32 uUsageType, u32 /*uTransition*/)
{
    switch (uUsageType)
    {
    case uUSAGE_RELOAD:
        OnBeginUsageReload();
        break;
    case uUSAGE_CONTINUOUS:
        m_bCanFire = true;
        // Also drops what is left of an earlier burst.
        m_uBurstShotsLeft = 0;
        OnBeginFireUsage();
        break;
    case uUSAGE_BURST:
    {
        m_bCanFire = true;
        // The limits are cut to the largest s32 before the cast, which would otherwise turn a huge
        // value negative. A maximum below the minimum is raised to it: 3 and 0 become the range 3
        // to 3.
        const s32 iMin = static_cast<s32>(std::min(m_uBurstMin, 0x7FFFFFFFu));
        const s32 iMax = static_cast<s32>(std::min(std::max(m_uBurstMax, m_uBurstMin), 0x7FFFFFFFu));
        m_uBurstLength = static_cast<u32>(Kelto_Random::GetIntInRange(iMin, iMax));
        m_uBurstShotsLeft = m_uBurstLength;
        OnBeginFireUsage();
        break;
    }
    default:
        break;
    }
}

void Talmor_InventoryWeapon_RangedWeapon::OnBeginUsageReload()
{
    // Cleared before the owner is tested, so the new cycle can move rounds even when the method
    // returns early without an effect.
    m_abEffectFlags[1] = false;
    m_uBurstShotsLeft = 0;
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    const Talmor_Inventory_Owner* pxOwner = pxSystem ? pxSystem->GetOwner() : nullptr;
    KELTO_ASSERT(pxOwner != NULL, "No client owner");
    if (!pxOwner)
        return;
    if (m_pxClientEffectsHandler)
        m_pxClientEffectsHandler->PlayEffect(m_uRoundsInClip != 0 ? EFFECT_PARTIAL_RELOAD : EFFECT_RELOAD_FROM_EMPTY);
}

// Cleans up when a usage leaves its state. For a reload, a nonzero flag means that the weapon is
// going to rest and that the extras must return to their places; with 0 only the effects are
// stopped.
void Talmor_InventoryWeapon_RangedWeapon::OnUsageStateChange(u32 uUsageType, u32 uFlag)
{
    if (uUsageType == uUSAGE_CONTINUOUS || uUsageType == uUSAGE_BURST)
    {
        OnFireUsageStateChange();
        return;
    }
    if (uUsageType != uUSAGE_RELOAD)
        return;
    if (m_pxClientEffectsHandler)
        m_pxClientEffectsHandler->StopEffects(uFlag != 0);
    Kelto_PhysicalObject_AttachmentManager* pxManager = GetOwnerManager();
    if (uFlag == 0 || !pxManager)
        return;
    // The magazine goes home, whatever point the reload was cut at.
    m_abEffectFlags[0] = false;
    MoveExtra(0, m_uAttachmentMarker);
    AttachExtra(0, true);
    // A launcher's extra 1 that is not back on its saved marker means the reload was cut before
    // the magazine-back event. It is put home and hidden. After a finished reload the markers
    // match and it stays visible. A saved marker of 0 means none was recorded.
    if (GetItemType() == iPROJECTILE_LAUNCHER_TYPE && m_uSavedAttachmentMarker != 0 && m_auExtraAttachmentIDs[1] != 0 &&
        pxManager->GetAttachmentMarker(m_auExtraAttachmentIDs[1]) != m_uSavedAttachmentMarker)
    {
        MoveExtra(1, m_uSavedAttachmentMarker);
        AttachExtra(1, false);
    }
}

// ---------------------------------------------------------------------------
// Messages

bool Talmor_InventoryWeapon_RangedWeapon::HandleMessage(Kelto_Message* pxMessage)
{
    // Returning true marks a message as dealt with, and that includes reload messages that are
    // dropped as malformed, too old or not meant for this copy. Only unknown IDs go on to the base
    // class.
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_INVENTORY_ITEM_RELOAD:
    {
        u32 uCounts = 0;
        if (!Kelto_Network::CheckDataSize(pxMessage, uRELOAD_PAYLOAD_SIZE) || !pxMessage->ReadU32(8, uCounts))
            return true;
        // Messages can arrive out of order, and an older one must not undo the counts of a newer
        // one. One with the same time is still accepted.
        if (pxMessage->GetTime() < m_fLastReloadTime)
            return true;
        Talmor_Inventory_System* pxSystem = GetParentSystem();
        // The master made these counts itself, so only slaves take them over.
        if (!pxSystem || !pxSystem->IsSlave())
            return true;
        // A magazine never holds more than it can, whatever the message says; and a reload moves
        // rounds from the reserve into the magazine, so the server's copy never comes out of one
        // holding more rounds than it held before.
        Talmor_AmmoStore* pxStore = pxSystem->GetAmmoStore();
        Talmor_AmmoType* pxAmmo = pxStore ? pxStore->GetOrCreateAmmoType(m_uAmmoType) : nullptr;
        const bool bBounded = IsServerSideCopy() && !pxSystem->HasInfiniteAmmo();
        // Summed in 64 bits because two u32 counts could wrap.
        const u64 uHeld = static_cast<u64>(m_uRoundsInClip) + (pxAmmo ? pxAmmo->GetQuantity() : 0u);
        u32 uClip = std::min(uCounts & 0xFFFFu, m_uClipSize);
        if (bBounded)
            uClip = static_cast<u32>(std::min<u64>(uClip, uHeld));
        SetSyncAmmo(uClip);
        if (pxAmmo)
        {
            u32 uReserve = std::min(uCounts >> 16, pxAmmo->GetMaxQuantity());
            if (bBounded)
                uReserve = static_cast<u32>(std::min<u64>(uReserve, uHeld - uClip));
            pxAmmo->SetQuantity(uReserve);
        }
        m_fLastReloadTime = pxMessage->GetTime();
        return true;
    }
    case TALMOR_MSGID_INVENTORY_REMOVE_ITEM:
        m_uRoundsInClip = 0;
        if (IsClientSideCopy() && GetItemType() == iPROJECTILE_LAUNCHER_TYPE)
            AttachExtra(1, false);
        return true;
    case TALMOR_MSGID_PLAY_GLINT_EFFECT:
        if (GetItemType() == iSCOPED_TYPE)
            PlayScopeGlint();
        return true;
    default:
        return Talmor_InventoryItem_Weapon::HandleMessage(pxMessage);
    }
}

// Works in two steps. A copy with a handler shows the glint itself; a server copy without one
// sends the message, and on the receiving side HandleMessage calls this method again.
void Talmor_InventoryWeapon_RangedWeapon::PlayScopeGlint()
{
    if (m_pxClientEffectsHandler)
    {
        m_pxClientEffectsHandler->CreateScopeGlint();
        return;
    }
    Talmor_Inventory_System* pxSystem = GetParentSystem();
    if (!pxSystem || !pxSystem->IsServerSide())
    {
        KELTO_ASSERT(false, "A scope glint needs a client effects handler or a server copy to send it");
        return;
    }
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_PLAY_GLINT_EFFECT, 0, 0);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    pxMessage->SetFromGuid(pxSystem->GetOwnerGuid());
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// Fire effects

f32 Talmor_InventoryWeapon_RangedWeapon::GetNormalisedZoom() const
{
    // Only a player's own machine has the camera whose field of view shows the zoom; every copy
    // here answers as one without a camera.
    return 1.0f;
}

// Sets up one spell of firing, whose effects UpdateFireEffects then carries on. An empty clip
// starts no effect, but the loop flag is reset all the same.
void Talmor_InventoryWeapon_RangedWeapon::OnBeginFireUsage()
{
    if (m_pxClientEffectsHandler && m_uRoundsInClip != 0)
    {
        m_pxClientEffectsHandler->RequestActorViewState(m_pxScopeCurve ? m_pxScopeCurve->Evaluate(GetNormalisedZoom()) : 0.0f);
        m_fAimAnimTimer = 1.0f;
        m_pxClientEffectsHandler->PlayEffect(EFFECT_FIRE_START);
    }
    // Lets UpdateFireEffects start the loop again, once for each fire usage.
    m_bFireAnimStarted = false;
}

void Talmor_InventoryWeapon_RangedWeapon::UpdateFireEffects(u32 uUsageType)
{
    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = m_pxClientEffectsHandler;
    if (!pxHandler)
        return;
    // The loop waits for the fire-start animation to end, and the flag keeps it from being
    // restarted every frame after that.
    if (m_uRoundsInClip != 0 && !m_bFireAnimStarted && !pxHandler->IsWeaponAnimationPlaying(EFFECT_FIRE_START))
    {
        m_bFireAnimStarted = true;
        pxHandler->PlayEffect(EFFECT_FIRE_LOOP);
    }
    pxHandler->UpdateSoundPosition(EFFECT_FIRE_LOOP);
    if (uUsageType == uUSAGE_CONTINUOUS && m_uRoundsInClip != 0)
    {
        // The view state is asked for again after each second of continuous fire, counted from the
        // request in OnBeginFireUsage. Bursts make do with that first request.
        m_fAimAnimTimer = std::max(0.0f, m_fAimAnimTimer - Kelto_Timers::GetGameFrameTime());
        if (m_fAimAnimTimer <= 0.0f)
        {
            pxHandler->RequestActorViewState(m_pxScopeCurve ? m_pxScopeCurve->Evaluate(GetNormalisedZoom()) : 0.0f);
            m_fAimAnimTimer = 1.0f;
        }
    }
}

// Expects the clip count to be already reduced by the shot: 0 here means that the shot just fired
// was the last one, which picks the last-shot effect and adds the empty one after it.
void Talmor_InventoryWeapon_RangedWeapon::OnShotsFired()
{
    // The scope curve goes to the input handler of a player's own camera, which lives on that player's machine.
    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = m_pxClientEffectsHandler;
    if (!pxHandler)
        return;
    // Scoped shots hide the flash only from the shooter's own scope view, which no copy here shows.
    pxHandler->CreateMuzzleFlash(pxHandler->GetMuzzleFlashTemplate());
    pxHandler->PlayEffect(m_uRoundsInClip == 0 ? EFFECT_LAST_SHOT : EFFECT_SHOT);
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    pxHandler->StartShake(pxSystem ? pxSystem->GetOwnerGuid() : KELTO_GUID_UNREGISTERED);
    if (m_uRoundsInClip == 0)
        pxHandler->PlayEffect(EFFECT_EMPTY);
}

// An effect of 0 means that the phase has none.
void Talmor_InventoryWeapon_RangedWeapon::PlayStartPhaseEffect(u32 uEffect)
{
    if (uEffect != 0 && m_pxClientEffectsHandler)
        m_pxClientEffectsHandler->CreateMuzzleFlash(uEffect);
}

// Stops the start and loop effects when a fire usage ends, leaving a shot effect alone if neither
// of them is playing. The prone check below is made in either case.
void Talmor_InventoryWeapon_RangedWeapon::OnFireUsageStateChange()
{
    Talmor_RangedWeapon_ClientEffectsHandler* pxHandler = m_pxClientEffectsHandler;
    if (!pxHandler)
        return;
    if (pxHandler->IsEffectPlaying(EFFECT_FIRE_LOOP) || pxHandler->IsEffectPlaying(EFFECT_FIRE_START))
        pxHandler->StopEffects(false);
    const Talmor_Inventory_System* pxSystem = GetParentSystem();
    // Null when there is no client actor or it is of another class, and the prone check is then
    // skipped.
    Talmor_ClientEntity_Actor* pxActor =
        pxSystem ? dynamic_cast<Talmor_ClientEntity_Actor*>(pxSystem->GetClientActor()) : nullptr;
    if (pxActor && GetSlot() == 0 && pxActor->GetStance(false) == TALMOR_ACTORSTANCE_PRONE)
    {
        // A prone owner that crawls puts its long gun's fire effects away, actor animation and all.
        if (pxActor->GetMovementState(false) != 0)
            pxHandler->StopEffects(true);
    }
}

// Meant for server-side copies, and any other gets null after the assert. The result is also null
// when the matching client item is missing or is not a ranged weapon, so callers must test it.
Talmor_InventoryWeapon_RangedWeapon* Talmor_InventoryWeapon_RangedWeapon::GetCorrespondingClientWeapon() const
{
    KELTO_ASSERT(GetParentSystem() && GetParentSystem()->IsServerSide(),
                 "trying to get the corresponding client weapon from a non-server weapon");
    if (!IsServerSideCopy())
        return nullptr;
    return dynamic_cast<Talmor_InventoryWeapon_RangedWeapon*>(GetCorrespondingClientItem());
}
