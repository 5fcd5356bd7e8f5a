/*
 * Runs two behaviour tree actions on the weapons of the actor behind a behaviour's brain, which
 * the shared helpers look up afresh on each call instead of keeping a pointer. Reloading is a
 * small state machine: Activate resets it, then PerFrameUpdate moves it from RELOAD through
 * RELOADING to RELOADED and reports the result one update later. Changing weapon has no states,
 * since Activate makes the request and settles success or failure before it returns. Its weapon
 * kind must therefore be in place, from the stream or from HandleParams, before Activate runs.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_weapon.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_RELOAD_WEAPON, Talmor_Behaviour_BTA_ReloadWeapon)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_CHANGE_WEAPON, Talmor_Behaviour_BTA_ChangeWeapon)

Vesk_Project_Brain* Talmor_WeaponActions::GetProjectBrain(const Vesk_Behaviour& xBehaviour)
{
    // Only the actor brain builds these actions.
    return static_cast<Vesk_Project_Brain*>(xBehaviour.GetBrain());
}

Talmor_ServerEntity_Actor* Talmor_WeaponActions::GetActor(const Vesk_Behaviour& xBehaviour)
{
    const Vesk_Project_Brain* pxBrain = GetProjectBrain(xBehaviour);
    // A missing brain gives a null actor, which GetCurrentWeapon passes on as a null weapon, so
    // callers need only one null check at the end of the chain.
    return pxBrain ? pxBrain->GetServerActor() : nullptr;
}

Talmor_Inventory_Item* Talmor_WeaponActions::GetCurrentWeapon(const Vesk_Behaviour& xBehaviour)
{
    Talmor_ServerEntity_Actor* pxActor = GetActor(xBehaviour);
    return pxActor ? pxActor->GetCurrentWeapon() : nullptr;
}

// ---------------------------------------------------------------------------
// Reload

Talmor_Behaviour_BTA_ReloadWeapon::Talmor_Behaviour_BTA_ReloadWeapon(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uTYPE, pxBrain), m_uReloadState(RELOAD), m_bDone(false), m_bDialogueAsked(false)
{
}

bool Talmor_Behaviour_BTA_ReloadWeapon::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_ReloadWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The && stops at a refused version, so the base block is not read from a stream whose layout
    // is unknown.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_ReloadWeapon") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_ReloadWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version word has to come before the base block because ReadFromChunkStream takes them in
    // that order.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

bool Talmor_Behaviour_BTA_ReloadWeapon::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    // State left by an earlier run is cleared even when the base refuses to start, so a later run
    // begins in RELOAD and may speak its line again.
    m_uReloadState = RELOAD;
    m_bDialogueAsked = false;
    if (!bStarted)
        return false;
    const Talmor_Inventory_Item* pxWeapon = Talmor_WeaponActions::GetCurrentWeapon(*this);
    if (!pxWeapon)
    {
        m_bDone = true;
        return false;
    }
    // A full magazine counts as success: the action is finished here and no usage is requested
    // from the weapon.
    if (pxWeapon->IsMagazineFull())
    {
        m_bDone = true;
        SetFinished(true);
        return true;
    }
    m_bDone = false;
    return true;
}

// Advances at most one state per update. If the weapon is ready on update 1 the reload is
// requested then; if it is next seen ready on update 5 the state becomes RELOADED, and update 6
// marks the action finished.
void Talmor_Behaviour_BTA_ReloadWeapon::PerFrameUpdate(f32 fSeconds)
{
    Talmor_Inventory_Item* pxWeapon = Talmor_WeaponActions::GetCurrentWeapon(*this);
    // Losing the weapon sends the switch to its default case, which ends the action as failed. The
    // RELOAD and RELOADING cases use pxWeapon without a check and rely on this.
    if (!pxWeapon)
        m_uReloadState = UNSET;
    switch (m_uReloadState)
    {
    case RELOAD:
        // While the weapon is busy the state stays RELOAD and the request is tried again on the
        // next update.
        if (pxWeapon->IsReadyToUse())
        {
            pxWeapon->RequestBeginUsage(1, 0);
            m_uReloadState = RELOADING;
        }
        if (!m_bDialogueAsked)
        {
            // Set before the actor is looked up, so the line is tried once even if there is no
            // actor to speak it. It does not wait for the weapon to become ready.
            m_bDialogueAsked = true;
            if (Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this))
                pxActor->PlayDialogue(iDIALOGUE_RELOADING);
        }
        break;
    case RELOADING:
        if (pxWeapon->IsReadyToUse())
        {
            m_uReloadState = RELOADED;
            // Interruption is allowed from here on, one update before the action reports itself
            // finished.
            m_bDone = true;
        }
        break;
    case RELOADED:
        SetFinished(true);
        SetFailed(false);
        break;
    default:
        m_bDone = true;
        SetFinished(true);
        SetFailed(true);
        break;
    }
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
}

// Until the reload is done, only a grenade reaction may break it off; without a brain the answer
// is no.
bool Talmor_Behaviour_BTA_ReloadWeapon::CanBeInterrupted()
{
    if (m_bDone)
        return true;
    const Vesk_Project_Brain* pxBrain = Talmor_WeaponActions::GetProjectBrain(*this);
    return pxBrain && pxBrain->IsReactingToGrenade();
}

const char* Talmor_Behaviour_BTA_ReloadWeapon::GetStateName(u32 uState)
{
    switch (uState)
    {
    case UNSET: return "UNSET";
    case RELOAD: return "RELOAD";
    case RELOADING: return "RELOADING";
    case RELOADED: return "RELOADED";
    default: return "UNSET";
    }
}

bool Talmor_Behaviour_BTA_ReloadWeapon::GetDebugText(Kelto_String& rsText)
{
    char acLine[64];
    std::snprintf(acLine, sizeof(acLine), "A: Reload weapon state: %s ", GetStateName(m_uReloadState));
    rsText = acLine;
    return true;
}

// ---------------------------------------------------------------------------
// Change weapon

Talmor_Behaviour_BTA_ChangeWeapon::Talmor_Behaviour_BTA_ChangeWeapon(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uTYPE, pxBrain), m_iWeaponKind(Talmor_Inventory_Item::WEAPON_KIND_RIFLE)
{
}

bool Talmor_Behaviour_BTA_ChangeWeapon::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uTYPE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_ChangeWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_ChangeWeapon") ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The kind follows the base block, matching WriteToChunkStream. It is not range checked here
    // but in DoChangeWeapon.
    xStream >> m_iWeaponKind;
    return true;
}

void Talmor_Behaviour_BTA_ChangeWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_iWeaponKind;
}

void Talmor_Behaviour_BTA_ChangeWeapon::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    // The type test must come before the static_cast, which checks nothing itself. Null or foreign
    // parameters leave the kind as it was, which is rifle if nothing else has set it.
    if (pxParams && pxParams->IsBaseOrDerivativeOf(uTYPE))
        m_iWeaponKind = static_cast<const Talmor_BehaviourParams_BTA_ChangeWeapon*>(pxParams)->m_iWeaponKind;
}

bool Talmor_Behaviour_BTA_ChangeWeapon::Activate()
{
    Vesk_Behaviour_BTA_Base::Activate();
    if (DoChangeWeapon())
    {
        SetFinished(true);
        return true;
    }
    SetFailed(true);
    SetFinished(true);
    return false;
}

// Returns true only if the weapons group accepts the request. It tests the group's own current
// item instead of calling GetCurrentWeapon, which can give a turret's weapon.
bool Talmor_Behaviour_BTA_ChangeWeapon::DoChangeWeapon()
{
    Talmor_ServerEntity_Actor* pxActor = Talmor_WeaponActions::GetActor(*this);
    Talmor_Inventory_System* pxInventory = pxActor ? pxActor->GetInventorySystem() : nullptr;
    Talmor_Inventory_Group* pxGroup = pxInventory ? pxInventory->GetGroup(uWEAPONS_GROUP) : nullptr;
    if (!pxGroup || pxGroup->GetState() != Talmor_Inventory_Group::GROUP_ACTIVE)
        return false;
    const Talmor_Inventory_Item* pxCurrent = pxGroup->GetCurrentItem();
    // A group with no current item, or one whose item is still busy, refuses the change; nothing
    // here waits or retries.
    if (!pxCurrent || !pxCurrent->IsReadyToUse())
        return false;
    // The test treats the kinds as one unbroken range from RIFLE to OTHER, so a new kind must lie
    // between those two or the bounds must move with it.
    if (m_iWeaponKind < Talmor_Inventory_Item::WEAPON_KIND_RIFLE || m_iWeaponKind > Talmor_Inventory_Item::WEAPON_KIND_OTHER)
    {
        KELTO_ASSERT(false, "Talmor_Behaviour_BTA_ChangeWeapon::DoChangeWeapon() - Tried to change to unknown weapon type");
        return false;
    }
    return pxGroup->RequestItem(pxGroup->FindFirstItemOfWeaponKind(m_iWeaponKind), false);
}

const char* Talmor_Behaviour_BTA_ChangeWeapon::GetKindName(s32 iKind)
{
    switch (iKind)
    {
    case Talmor_Inventory_Item::WEAPON_KIND_RIFLE: return "RIFLE";
    case Talmor_Inventory_Item::WEAPON_KIND_PISTOL: return "PISTOL";
    case Talmor_Inventory_Item::WEAPON_KIND_OTHER: return "OTHER";
    // Reached when a kind from the stream or the parameters is out of range, as the debug text can
    // be asked for before DoChangeWeapon has rejected it.
    default: return "UNKNOWN";
    }
}

bool Talmor_Behaviour_BTA_ChangeWeapon::GetDebugText(Kelto_String& rsText)
{
    char acLine[64];
    std::snprintf(acLine, sizeof(acLine), "Change Weapon To: %s ", GetKindName(m_iWeaponKind));
    rsText = acLine;
    return true;
}
