/*
 * Shows projectiles on a client: it applies the server's updates, links and launches, and adds a
 * trail, a loop sound and, where the presentation supports it, a model. A generic projectile is
 * built from a record read out of a message, and that message is then passed through its own
 * HandleMessage. Its constructor makes the model parts, while trail and sound start in Update and
 * are kept going there each frame. Visual work goes through one shared presentation object, which
 * can be replaced and defaults to plain particle trails. Handles are 0 when absent, except the
 * sound's, which is KELTO_INVALID_HANDLE.
 */
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"

#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// The particle system's trails. The model (its animation, the attached object, a trail held at
// its marker) is only drawn, and this server draws nothing: no animation is made, so the trail
// is free-standing and follows the projectile.
class TrailPresentation : public Talmor_ClientProjectile_Presentation
{
public:
    // Returning 0 means no animation, so the projectile skips attached objects and markers and
    // keeps its trail as a free effect. The bool is left as the caller set it, which keeps the
    // constructor's rest-animation assert quiet.
    u32 CreateAnimation(u32, u32, bool&) override { return 0; }
    void DestroyAnimation(u32) override {}
    bool HasMarker(u32, u32) override { return false; }
    u32 AttachObject(u32, u32, u32) override { return 0; }
    void DestroyAttachment(u32) override {}
    void ResetAnimationOffset(u32) override {}
    // Creates a free-standing trail and returns its handle, or 0 when there is none to show. The
    // projectile asks again in its next Update after a 0.
    u32 CreateEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uFlags,
                     u32 uCreatorGuid, f32 fScale) override
    {
        ReleasePlayedOut();
        // A trail the level does not hold shows nothing; asked every frame, it is not reported.
        if (!uEffect || !Kelto_PFX_System::FindEffectTemplate(uEffect))
            return 0;
        Talmor_ProjectileEffectScaler xScaler(fScale);
        return Kelto_PFX_Effect::Create(xPosition, xOrientation, uEffect, nullptr, uFlags, uCreatorGuid, &xScaler);
    }
    void MoveEffect(u32 uHandle, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        Kelto_PFX_System::MoveEffect(uHandle, xPosition, &xOrientation, 0);
    }
    void StopEmitting(u32 uHandle) override
    {
        ReleasePlayedOut();
        // Just a handle whose stop was accepted is remembered. Otherwise there is nothing to wait
        // for.
        if (!Kelto_PFX_System::StopEffect(uHandle, false))
            return;
        // Its particles play out; a trail parks in standby then, and nobody else holds its handle.
        m_auPlayingOut.push_back(uHandle);
    }
    u32 AttachEffect(u32, u32, u32) override { return 0; }

private:
    // Goes through the stopped trails and forgets each one that is no longer running or stopping.
    // It is called when a trail is created or stopped, not every frame, so a finished trail may
    // wait here until the next such call.
    void ReleasePlayedOut()
    {
        for (size_t u = 0; u < m_auPlayingOut.size();)
        {
            u32 uHandle = m_auPlayingOut[u];
            // Until the particle system takes the stop the effect still runs; then it plays out.
            const s32 iState = Kelto_PFX_System::GetEffectState(uHandle);
            if (iState == KELTO_PFX_EFFECT_RUNNING || iState == KELTO_PFX_EFFECT_STOPPING)
            {
                ++u;
                continue;
            }
            // Standby is the one state in which the effect still has to be given back. In any
            // other state that reaches this point the handle is just forgotten.
            if (iState == KELTO_PFX_EFFECT_STANDBY)
                Kelto_PFX_System::ReleaseEffect(uHandle);
            // The last entry fills the gap and u stays put, so the moved handle is examined next.
            // With A, B, C and A finished, the list becomes C, B and C is looked at in the next
            // round.
            m_auPlayingOut[u] = m_auPlayingOut.back();
            m_auPlayingOut.pop_back();
        }
    }

    std::vector<u32> m_auPlayingOut;
};
// The default presentation, and the one SetPresentation returns to when given null.
TrailPresentation s_xTrailPresentation;

struct ClientProjectileStatics
{
    // Each projectile is in xProjectiles, and the generic ones are in xGeneric as well. Each
    // class's constructor and destructor looks after its own list.
    Kelto_HashedList<Talmor_ClientEntity_Projectile> xProjectiles{6};
    Kelto_HashedList<Talmor_ClientProjectile_GenericProjectile> xGeneric{6};
    Talmor_ClientProjectile_Presentation* pxPresentation = &s_xTrailPresentation;
};

ClientProjectileStatics& S()
{
    static ClientProjectileStatics s_x;
    return s_x;
}
} // namespace

// ---------------------------------------------------------------------------
// The base

Talmor_ClientEntity_Projectile::Talmor_ClientEntity_Projectile(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false), m_uOwnerGuid(KELTO_GUID_UNREGISTERED),
      m_uParentMarkerHash(0), m_bLaunched(false)
{
    // Owner, parent marker and launched state hold their empty defaults until a message fills
    // them.
    S().xProjectiles.AddToList(this, true);
}

Talmor_ClientEntity_Projectile::~Talmor_ClientEntity_Projectile()
{
    // Removes the entry only if it is this very object. For a generic projectile this runs after
    // the derived destructor, which deals with xGeneric.
    if (S().xProjectiles.FindEntity(GetGuid(), false) == this)
        S().xProjectiles.RemoveFromList(this);
}

Kelto_HashedList<Talmor_ClientEntity_Projectile>& Talmor_ClientEntity_Projectile::GetBaseList() { return S().xProjectiles; }

// Takes the part of the record that plain and generic projectiles share. The caller must have read
// that part successfully, as no check is made here.
bool Talmor_ClientEntity_Projectile::ApplyUpdate(const Talmor_GenericProjectileClientUpdate& xRecord, f32 fTime)
{
    m_uOwnerGuid = xRecord.m_uOwnerGuid;
    m_bLaunched = xRecord.m_bLaunched;
    Kelto_ClientEntity_PhysicalObject::ApplyClientUpdate(&xRecord.m_xBase, fTime, true, KELTO_MSG_CLIENTUPDATE);
    return true;
}

bool Talmor_ClientEntity_Projectile::HandleLink(Kelto_Message* pxMessage)
{
    // A payload that fails the check still counts as handled, so the base class does not try to
    // read it.
    if (!CheckPayload(pxMessage, 8, "Link to parent"))
        return true;
    const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
    const u32 uParent = Kelto_Endian_LoadLE32(pucData);
    const u32 uMarker = Kelto_Endian_LoadLE32(pucData + 4);
    // The same link again changes nothing.
    if (uParent == GetParentGuid() && uMarker == m_uParentMarkerHash)
        return true;
    // A link to another parent or marker ends the present one first, using the message's time. The
    // new link is then made by the base handler below.
    if (IsLinked())
        UnlinkFromParent(pxMessage->GetTime());
    // The unregistered GUID as parent means no parent at all: the unlink above was the whole job,
    // and just the marker is left to clear.
    if (uParent == KELTO_GUID_UNREGISTERED)
    {
        m_uParentMarkerHash = 0;
        return true;
    }
    // Kept because the repeat test above compares the marker as well as the parent; the same
    // parent with another marker is a new link.
    m_uParentMarkerHash = uMarker;
    return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

bool Talmor_ClientEntity_Projectile::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        // The larger record is used because ApplyUpdate takes that type, but the qualified Read
        // fills just its base part. Code that ApplyUpdate runs must therefore not rely on generic
        // fields such as the target.
        Talmor_GenericProjectileClientUpdate xRecord;
        // The base record is all a plain projectile sends.
        if (CheckPayload(pxMessage, Talmor_ProjectileClientUpdate::uSIZE, "Projectile update") &&
            xRecord.Talmor_ProjectileClientUpdate::Read(static_cast<const u8*>(pxMessage->GetConstData()),
                                                        pxMessage->GetDataSize()))
            ApplyUpdate(xRecord, pxMessage->GetTime());
        return true;
    }
    case KELTO_MSG_LINK_TO_PARENT:
        return HandleLink(pxMessage);
    case KELTO_MSG_UNLINK_FROM_PARENT:
        // Cleared even when no link exists, so a marker from an ended link cannot match in
        // HandleLink's repeat test.
        m_uParentMarkerHash = 0;
        if (!IsLinked())
            return true;
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    default:
        return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
}

// ---------------------------------------------------------------------------
// The generic projectile

Talmor_ClientProjectile_GenericProjectile::Talmor_ClientProjectile_GenericProjectile(
    u16 usClassification, const Talmor_GenericProjectileClientUpdate& xRecord, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_Projectile(usClassification, false), m_uAnimation(0), m_pxProjectileData(nullptr),
      m_uTrailEffect(0), m_bTrailOnMarker(false), m_fScale(1.0f), m_iLoopSound(KELTO_INVALID_HANDLE), m_uAttachedObject(0),
      m_uTrailAttachment(0), m_uTargetGuid(KELTO_GUID_UNREGISTERED)
{
    SetBlueprintTypeHash(xRecord.m_uBPType);
    SetBlueprintHash(xRecord.m_uMyBP);
    // The data is looked up by three hashes from the record. The pointer may be null, and then the
    // projectile still exists and moves with updates but has no model, trail or loop sound and
    // ignores launches.
    m_pxProjectileData =
        Talmor_GenericProjectileData::Find(xRecord.m_xBase.m_uBlueprintHashID, xRecord.m_uBPType, xRecord.m_uMyBP);
    m_fScale = xRecord.m_fScale;
    Talmor_ClientProjectile_Presentation* pxShow = S().pxPresentation;
    if (m_pxProjectileData && pxShow && m_pxProjectileData->GetSkin())
    {
        // Starts as true so that a presentation which makes no animation and leaves the flag alone
        // does not trigger the assert.
        bool bRestAdded = true;
        m_uAnimation = pxShow->CreateAnimation(m_pxProjectileData->GetSkin(), m_pxProjectileData->GetRestAnimation(),
                                               bRestAdded);
        KELTO_ASSERT(bRestAdded, "Unable to create rest anim");
    }
    // A non-zero animation implies that both the data and the presentation exist, since it is set
    // only inside the block above. That is why neither pointer is tested again.
    if (m_uAnimation && m_pxProjectileData->GetAttachedObject() && m_pxProjectileData->GetAttachMarker())
        m_uAttachedObject =
            pxShow->AttachObject(m_uAnimation, m_pxProjectileData->GetAttachedObject(), m_pxProjectileData->GetAttachMarker());
    S().xGeneric.AddToList(this, true);
    // Trail and loop sound depend on this, because they are started in Update and not here.
    AddToUpdatableList();
}

Talmor_ClientProjectile_GenericProjectile::~Talmor_ClientProjectile_GenericProjectile()
{
    // Stopped, the sound fades out on its own and frees itself.
    if (Kelto_SoundEvent_System::GetInstance(m_iLoopSound))
        Kelto_SoundEvent_System::StopEvent(&m_iLoopSound, -1.0f, true);
    // The attached object and the trail attachment go before the animation they hang on. Just one
    // of m_uTrailAttachment and m_uTrailEffect can be set, depending on whether the trail sits on
    // a marker or is free.
    if (Talmor_ClientProjectile_Presentation* pxShow = S().pxPresentation)
    {
        if (m_uAttachedObject)
            pxShow->DestroyAttachment(m_uAttachedObject);
        if (m_uTrailAttachment)
            pxShow->DestroyAttachment(m_uTrailAttachment);
        // Live particles play out.
        if (m_uTrailEffect)
            pxShow->StopEmitting(m_uTrailEffect);
        if (m_uAnimation)
            pxShow->DestroyAnimation(m_uAnimation);
    }
    if (S().xGeneric.FindEntity(GetGuid(), false) == this)
        S().xGeneric.RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientProjectile_GenericProjectile::Create(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return nullptr;
    // The record is read before anything is allocated, because the constructor needs its hashes
    // and scale. A message that cannot be read creates nothing.
    Talmor_GenericProjectileClientUpdate xRecord;
    if (!Talmor_ReadProjectileRecord(xRecord, *pxMessage))
        return nullptr;
    Talmor_ClientProjectile_GenericProjectile* pxProjectile =
        KELTO_NEW Talmor_ClientProjectile_GenericProjectile(TALMOR_ENTITYCLASS_GENERICPROJECTILE, xRecord, true);
    if (!pxProjectile)
        return nullptr;
    // Handing over the same message lets a client update set the target, owner, launched state and
    // physical state through the normal path. The owner is then set again directly, so it holds
    // whichever message type led here.
    pxProjectile->HandleMessage(pxMessage);
    pxProjectile->m_uOwnerGuid = xRecord.m_uOwnerGuid;
    // The owner's thrown item sends this GUID back in its launch record.
    if (Talmor_ClientEntity_PhysicalObject* pxOwner = Talmor_ClientEntity_PhysicalObject::FindByGUID(xRecord.m_uOwnerGuid, true))
        if (Talmor_Inventory_System* pxInventory = pxOwner->GetInventorySystem())
            if (auto* pxItem = dynamic_cast<Talmor_InventoryItem_Projectile*>(pxInventory->GetCurrentItem(Talmor_Inventory_System::uGROUP_ITEM)))
                pxItem->SetProjectileGuid(pxProjectile->GetGuid());
    return pxProjectile;
}

Talmor_ClientProjectile_GenericProjectile* Talmor_ClientProjectile_GenericProjectile::FindByGUID(u32 uGuid)
{
    return S().xGeneric.FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ClientProjectile_GenericProjectile>& Talmor_ClientProjectile_GenericProjectile::GetList()
{
    return S().xGeneric;
}

void Talmor_ClientProjectile_GenericProjectile::SetPresentation(Talmor_ClientProjectile_Presentation* pxPresentation)
{
    // Stores the pointer without taking ownership, so the object must outlive its use here. Living
    // projectiles keep handles made by the earlier presentation and would pass them to the new
    // one, so change it while no generic projectile exists.
    S().pxPresentation = pxPresentation ? pxPresentation : &s_xTrailPresentation;
}

Talmor_ClientProjectile_Presentation* Talmor_ClientProjectile_GenericProjectile::GetPresentation()
{
    return S().pxPresentation;
}

// Handles the messages with a generic meaning itself and leaves links, unlinks and the rest to the
// base projectile. Client updates must not go on to the base, which would read just the shared
// part of the record.
bool Talmor_ClientProjectile_GenericProjectile::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_CLIENTUPDATE:
    {
        Talmor_GenericProjectileClientUpdate xRecord;
        if (Talmor_ReadProjectileRecord(xRecord, *pxMessage))
        {
            // Stored here because ApplyUpdate does not deal with the target.
            m_uTargetGuid = xRecord.m_uTargetGuid;
            ApplyUpdate(xRecord, pxMessage->GetTime());
        }
        return true;
    }
    case TALMOR_MSGID_LAUNCH_PROJECTILE:
    {
        Talmor_ProjectileLaunchData xLaunch;
        // A launch needs the projectile data as well as a readable record. The start time passed
        // on lies fLAUNCH_TIME_BACKDATE before the message's time, so the motion counts as already
        // under way when the message is handled.
        if (m_pxProjectileData && Talmor_ReadProjectileRecord(xLaunch, *pxMessage))
            InitialiseMovingObject(xLaunch.m_xPosition, xLaunch.m_xOrientation, xLaunch.m_xVelocity,
                                   pxMessage->GetTime() - fLAUNCH_TIME_BACKDATE);
        return true;
    }
    // Marked as handled with no effect, so the base classes never see damage messages for this
    // projectile.
    case TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY:
        return true;
    default:
        return Talmor_ClientEntity_Projectile::HandleMessage(pxMessage);
    }
}

bool Talmor_ClientProjectile_GenericProjectile::LinkToParent(u32 uParentGuid, u32 uMarkerHash, f32 fTime,
                                                             bool bWithPhysics)
{
    const bool bLinked = Talmor_ClientEntity_PhysicalObject::LinkToParent(uParentGuid, uMarkerHash, fTime, bWithPhysics);
    // The offset is reset only after a link that worked and only when there is a model; a failed
    // link leaves the animation untouched.
    if (bLinked && m_uAnimation && S().pxPresentation)
        S().pxPresentation->ResetAnimationOffset(m_uAnimation);
    return bLinked;
}

// Starts the trail once, keeps it in place and then looks after the sound. The base update comes
// last, so trail and sound use the position held before it runs.
void Talmor_ClientProjectile_GenericProjectile::Update()
{
    Talmor_ClientProjectile_Presentation* pxShow = S().pxPresentation;
    if (pxShow && m_pxProjectileData && m_pxProjectileData->GetTrailEffect())
    {
        const Kelto_Vector_3 xPosition = Talmor_ClientEntity_PhysicalObject::GetPosition();
        const Kelto_Matrix_3x3 xOrientation = Talmor_ClientEntity_PhysicalObject::GetOrientation();
        // A projectile marked for destruction may still move an existing trail but gets no new
        // one, which would be stopped again almost at once.
        if (m_uTrailEffect || IsMarkedForDestruction())
        {
            // Just a free trail is moved by hand. One attached to a marker is carried by the
            // model.
            if (!m_bTrailOnMarker && m_uTrailEffect)
                pxShow->MoveEffect(m_uTrailEffect, xPosition, xOrientation);
        }
        else if (!m_bTrailOnMarker)
        {
            // A result of 0 leaves both trail fields empty, so creation is tried again in the next
            // Update.
            const u32 uEffect = pxShow->CreateEffect(m_pxProjectileData->GetTrailEffect(), xPosition, xOrientation,
                                                     uTRAIL_EFFECT_FLAGS, m_uOwnerGuid, m_fScale);
            const u32 uMarker = m_pxProjectileData->GetAttachMarker();
            if (uEffect && m_uAnimation && pxShow->HasMarker(m_uAnimation, uMarker))
            {
                m_uTrailAttachment = pxShow->AttachEffect(m_uAnimation, uEffect, uMarker);
                // With the trail on a marker m_uTrailEffect stays 0, so this flag is what stops
                // the next Update from creating a second trail.
                m_bTrailOnMarker = m_uTrailAttachment != 0;
            }
            else
                m_uTrailEffect = uEffect;
        }
    }
    UpdateLoopSound();
    Talmor_ClientEntity_PhysicalObject::Update();
}

// Keeps one sound instance playing at the projectile's position. Each call drops a handle whose
// sound has ended, then either starts the event or moves the instance that is still playing.
void Talmor_ClientProjectile_GenericProjectile::UpdateLoopSound()
{
    if (!m_pxProjectileData || !m_pxProjectileData->GetLoopSound())
        return;
    const Kelto_Vector_3 xPosition = Talmor_ClientEntity_PhysicalObject::GetPosition();
    const Kelto_SoundEvent_Instance* pxInstance = Kelto_SoundEvent_System::GetInstance(m_iLoopSound);
    // A valid handle may point to an instance that is gone or has stopped. Both cases clear it, so
    // the event starts again further down in the same call, and even an event that ends by itself
    // repeats.
    if (m_iLoopSound != KELTO_INVALID_HANDLE && (!pxInstance || !pxInstance->IsPlaying()))
    {
        // A handle the sound system took back (its reset) is not finished with again.
        if (pxInstance && !pxInstance->HasNoExternalHandle())
            Kelto_SoundEvent_System::FinishWithHandle(&m_iLoopSound);
        m_iLoopSound = KELTO_INVALID_HANDLE;
    }
    // PlayEvent is given the handle's address to fill in. If the event is not found, the handle
    // stays invalid and the search is repeated in the next Update.
    if (m_iLoopSound == KELTO_INVALID_HANDLE)
    {
        // An event the level does not hold plays nothing; asked every frame, it is not reported.
        if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::FindEvent(m_pxProjectileData->GetLoopSound()))
            Kelto_SoundEvent_System::PlayEvent(pxEvent, &m_iLoopSound, &xPosition, 1.0f, static_cast<s32>(GetGuid()),
                                               1.0f);
    }
    else
        Kelto_SoundEvent_System::SetEventPosition(m_iLoopSound, &xPosition);
}
