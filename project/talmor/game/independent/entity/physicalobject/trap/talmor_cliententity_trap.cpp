/*
 * Builds client traps and trip mines from the create message, shows them through a replaceable
 * presentation and records who destroyed them. Creation runs from the static create functions
 * through the message handler, with the blueprint and the create stream filling the fields that
 * the post-create step then uses to play the surface effect and, for a mine, to place the anchor
 * and the wire. The entity lists and the current presentation sit in one shared block reached
 * through S(). Effects and animations are held as plain handles, and an entity gives its own back
 * through the presentation when it is destroyed.
 */
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"

#include <unordered_map>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_serverentity_trap.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"

namespace
{
// The particle, shake, line-of-sight, collision-effect and animation systems.
class TrapSystemsPresentation : public Talmor_ClientTrap_Presentation
{
public:
    ~TrapSystemsPresentation() override
    {
        // The map owns its animations, so any whose handle was never given back are freed here.
        for (auto& rxEntry : m_xAnimations)
            delete rxEntry.second;
    }
    s32 CreateEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uFlags,
                     u32 uCreatorGuid, f32 fOwnerValue) override
    {
        // An effect the level does not hold shows nothing.
        if (!uEffect || !Kelto_PFX_System::FindEffectTemplate(uEffect))
            return 0;
        Talmor_ProjectileEffectScaler xScaler(fOwnerValue);
        return static_cast<s32>(
            Kelto_PFX_Effect::Create(xPosition, xOrientation, uEffect, nullptr, uFlags, uCreatorGuid, &xScaler));
    }
    void ReleaseEffect(s32 iHandle) override
    {
        // Undoes the cast made in CreateEffect and gives back the same 32 bits. A handle above
        // 0x7FFFFFFF is negative in between, which is why the trap tests its handle against 0 and
        // not for being positive.
        u32 uHandle = static_cast<u32>(iHandle);
        Kelto_PFX_System::ReleaseEffect(uHandle);
    }
    void StartShake(u32 uShake, u32 uGuid) override { Kelto_Shake_System::StartShake(uShake, uGuid); }
    bool QueryWorld(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength, u32 uIgnoreGuid,
                    f32& rfDistance, u32& ruMaterialLink) override
    {
        // A hit on something other than the static world counts as a miss, and both outputs are
        // then left untouched.
        const Kelto_LOS_Result* pxHit = Kelto_LOS::QueryWorld(Kelto_LOS_InputData(xStart, xDirection, uIgnoreGuid, fLength));
        if (!pxHit || !pxHit->m_bHitWorld)
            return false;
        rfDistance = pxHit->m_fDistanceToIntersection;
        // A hit without a material is still a hit: it returns true with link 0, and
        // PlaySurfaceEffectAt decides that there is nothing to show.
        ruMaterialLink = pxHit->m_uMaterialHash ? Talmor_CollisionFX_System::GetMaterialLink(pxHit->m_uMaterialHash) : 0;
        return true;
    }
    void PlayCollisionEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                             const Kelto_Vector_3& xNormal, u32 uMaterialLink, u32 uGuid, s32) override
    {
        Talmor_CollisionFX_System::StartLinkedSurfaceEffect(xPosition, xDirection, xNormal, uEffect, uGuid, uMaterialLink);
    }
    u32 CreateAnimation(u32 uSkin) override
    {
        // A skin the level does not hold makes no animation (the anchor is then the wire's end).
        if (!uSkin || !Kelto_Animation_System::FindSkin(uSkin))
            return 0;
        // The counter wraps to 0 after 0xFFFFFFFF, and 0 means no animation to the callers, so it
        // is stepped over.
        if (m_uNextHandle == 0)
            m_uNextHandle = 1;
        const u32 uHandle = m_uNextHandle++;
        m_xAnimations[uHandle] = KELTO_NEW Kelto_Animation(uSkin);
        return uHandle;
    }
    void DestroyAnimation(u32 uAnimation) override
    {
        // An unknown handle, 0 included, is ignored.
        auto it = m_xAnimations.find(uAnimation);
        if (it == m_xAnimations.end())
            return;
        // The animation is deleted while the iterator is still valid; erasing first would lose the
        // pointer to it.
        delete it->second;
        m_xAnimations.erase(it);
    }
    void PlaceAnimation(u32 uAnimation, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override
    {
        if (Kelto_Animation* pxAnimation = Find(uAnimation))
            pxAnimation->SetPositionAndOrientation(xPosition, xOrientation);
    }
    bool GetMarkerTransform(u32 uAnimation, u32 uMarker, Kelto_Vector_3& rxPosition,
                            Kelto_Matrix_3x3& rxOrientation) override
    {
        // An unknown handle and a missing marker both give false, and GetWireAnchor then falls
        // back to the wire's end.
        Kelto_Animation* pxAnimation = Find(uAnimation);
        return pxAnimation && pxAnimation->GetMarkerPointTransform(uMarker, &rxPosition, &rxOrientation, true);
    }
    bool GetNodeTransform(u32 uGuid, u32 uMarker, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        // This marker belongs to the entity's own model, so it is found by GUID and not by an
        // animation handle.
        Kelto_ClientEntity_PhysicalObject* pxObject = Kelto_ClientEntity_PhysicalObject::FindByGUID(uGuid);
        return pxObject && pxObject->GetNodeTransform(uMarker, &rxPosition, &rxOrientation, true);
    }
    // The wire's hold on the anchor only bends the drawn wire.
    u32 CreateWireAttachment(u32, u32) override { return 0; }
    void DestroyWireAttachment(u32) override {}
    // Advanced with its sounds; the drawing is left out, as this server draws nothing.
    void AdvanceAnimation(u32 uAnimation, u32) override
    {
        if (Kelto_Animation* pxAnimation = Find(uAnimation))
            pxAnimation->UpdateAndPlaySounds(-1.0f, true);
    }
    bool GetAnimationBounds(u32 uAnimation, Kelto_Bounding_Box& rxBox) override
    {
        Kelto_Animation* pxAnimation = Find(uAnimation);
        // On false the caller's box has not been written and must not be read.
        if (!pxAnimation)
            return false;
        pxAnimation->GetBoundingBox(rxBox);
        return true;
    }

    // Turns a handle into its animation, or null. Handle 0 is never given out, so it finds
    // nothing.
    Kelto_Animation* Find(u32 uAnimation) const
    {
        auto it = m_xAnimations.find(uAnimation);
        return it == m_xAnimations.end() ? nullptr : it->second;
    }

private:
    std::unordered_map<u32, Kelto_Animation*> m_xAnimations;
    // Starts at 1 to keep 0 free for "none".
    u32 m_uNextHandle = 1;
};
TrapSystemsPresentation s_xTrapSystemsPresentation;

// State shared by the client traps. A trip mine stands in both lists, because its base constructor
// adds it to xTraps before its own adds it to xTripMines.
struct ClientTrapStatics
{
    Kelto_HashedList<Talmor_ClientEntity_Trap> xTraps{4};
    Kelto_HashedList<Talmor_ClientEntity_TripMine> xTripMines{2};
    Talmor_ClientTrap_Presentation* pxPresentation = &s_xTrapSystemsPresentation;
};

ClientTrapStatics& S()
{
    // Made on the first call, so code that runs during static initialisation elsewhere still finds
    // the lists constructed.
    static ClientTrapStatics s_x;
    return s_x;
}

// The client actor that stands for the owner of a client projectile or trap.
Talmor_ClientEntity_Actor* OwnerActorOf(u32 uAttackerGuid)
{
    // Follows one step of ownership: the attacker's GUID is tried as a projectile, then as a trap,
    // and the owner found there is looked up as an actor. The result is null when the attacker is
    // neither, or when its owner has no client actor.
    if (const Talmor_ClientProjectile_GenericProjectile* pxProjectile =
            Talmor_ClientProjectile_GenericProjectile::FindByGUID(uAttackerGuid))
        return Talmor_ClientEntity_Actor::FindByGUID(pxProjectile->GetOwnerGuid());
    if (const Talmor_ClientEntity_Trap* pxTrap = Talmor_ClientEntity_Trap::FindByGUID(uAttackerGuid))
        return Talmor_ClientEntity_Actor::FindByGUID(pxTrap->GetOwnerGuid());
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// The trap

Talmor_ClientEntity_Trap::Talmor_ClientEntity_Trap(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_PhysicalObject(usClassification, false), m_uOwnerGuid(KELTO_GUID_UNREGISTERED),
      m_uExplosionEffectHash(0), m_iEffectHandle(0), m_uExplosionShakeHash(0), m_uUnused(0), m_bBlueprintFlag(false),
      m_bKilledByActor(false), m_uKillerPlayerInfoGuid(KELTO_GUID_UNREGISTERED), m_fPlacementTime(0.0f),
      m_fArmingDelay(0.0f), m_uSurfaceEffectHash(0)
{
    S().xTraps.AddToList(this, true);
}

Talmor_ClientEntity_Trap::~Talmor_ClientEntity_Trap()
{
    // The handle is that of the explosion effect, the one effect a trap holds on to.
    if (m_iEffectHandle && S().pxPresentation)
        S().pxPresentation->ReleaseEffect(m_iEffectHandle);
    // Removes the trap only when the entry under its GUID is this very object, so another entity
    // listed under the same GUID keeps its place.
    if (S().xTraps.FindEntity(GetGuid(), false) == this)
        S().xTraps.RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientEntity_Trap::Create(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return nullptr;
    // The trap is built with empty fields and then handed the message that asked for it. The
    // handler's result is not looked at, so the trap is returned even when that reports false.
    Talmor_ClientEntity_Trap* pxTrap = KELTO_NEW Talmor_ClientEntity_Trap(TALMOR_ENTITYCLASS_TRAP, true);
    if (pxTrap)
        pxTrap->HandleMessage(pxMessage);
    return pxTrap;
}

Talmor_ClientEntity_Trap* Talmor_ClientEntity_Trap::FindByGUID(u32 uGuid) { return S().xTraps.FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ClientEntity_Trap>& Talmor_ClientEntity_Trap::GetList() { return S().xTraps; }

void Talmor_ClientEntity_Trap::SetPresentation(Talmor_ClientTrap_Presentation* pxPresentation)
{
    // The presentation is not owned: one put in here must outlive its use, and the entities'
    // destructors still call it. Handles mean something only to the presentation that made them,
    // so swap it while no trap or mine holds any.
    S().pxPresentation = pxPresentation ? pxPresentation : &s_xTrapSystemsPresentation;
}

Talmor_ClientTrap_Presentation* Talmor_ClientEntity_Trap::GetPresentation() { return S().pxPresentation; }

void Talmor_ClientEntity_Trap::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ClientEntity_PhysicalObject::ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    // The second argument is the fallback for a missing value. The effect, the flag and the delay
    // keep what they had, while the shake and the surface effect go back to 0, so applying a
    // second blueprint without a shake clears the first one's.
    m_uExplosionEffectHash = pxBlueprint->GetBlueprintValueHash(uEXPLOSION_EFFECT, m_uExplosionEffectHash);
    m_uExplosionShakeHash = pxBlueprint->GetBlueprintValueHash(uEXPLOSION_SHAKE, 0);
    m_bBlueprintFlag = pxBlueprint->GetBlueprintValueBool(uBLUEPRINT_FLAG, m_bBlueprintFlag);
    m_fArmingDelay = pxBlueprint->GetBlueprintValueFloat(uARMING_DELAY, m_fArmingDelay);
    m_uSurfaceEffectHash = pxBlueprint->GetBlueprintValueHash(uSURFACE_EFFECT, 0);
}

bool Talmor_ClientEntity_Trap::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    const bool bResult = Talmor_ClientEntity_PhysicalObject::ReadClientCreateData(xStream, fTime);
    Talmor_CreateDataReader xReader(xStream);
    // The base class has taken its part of the stream first. The order of these reads is the order
    // of the data, so it must change together with the writer.
    xReader >> m_uOwnerGuid >> m_fPlacementTime;
    // Each class level adds the bytes its own reader wanted; a new field read through xReader is
    // counted without further work.
    AddCreateBytesWanted(xReader.GetWanted());
    return bResult;
}

void Talmor_ClientEntity_Trap::PostCreateInitialise()
{
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
    // Virtual, and called after the base has finished its set-up, since the effect is placed from
    // the object's position.
    PlaySurfaceEffect();
}

void Talmor_ClientEntity_Trap::PlaySurfaceEffect()
{
    PlaySurfaceEffectAt(Talmor_ClientEntity_PhysicalObject::GetPosition(), Talmor_ClientEntity_PhysicalObject::GetOrientation());
}

void Talmor_ClientEntity_Trap::PlaySurfaceEffectAt(const Kelto_Vector_3& xOrigin, const Kelto_Matrix_3x3& xOrientation)
{
    Talmor_ClientTrap_Presentation* pxShow = S().pxPresentation;
    if (!m_uSurfaceEffectHash || !pxShow)
        return;
    const Kelto_Vector_3 xUp = xOrientation.GetColumn1();
    // The ray starts below the origin and runs up through it. With the origin at height 10 and up
    // along y, it goes from 9.75 to 10.25, a length of 0.5, and a hit at distance 0.25 puts the
    // effect back at 10.
    const Kelto_Vector_3 xStart = xOrigin - xUp * fSURFACE_PROBE_HALF_LENGTH;
    f32 fDistance = 0.0f;
    u32 uMaterialLink = 0;
    // Without a material that links to a response there is nothing to show the surface with.
    if (!pxShow->QueryWorld(xStart, xUp, 2.0f * fSURFACE_PROBE_HALF_LENGTH, GetGuid(), fDistance, uMaterialLink) ||
        uMaterialLink == 0)
        return;
    // QueryWorld reports a distance and a material but no surface normal, so the normal is taken
    // as the reverse of the ray.
    pxShow->PlayCollisionEffect(m_uSurfaceEffectHash, xStart + xUp * fDistance, xUp,
                                Kelto_Vector_3(-xUp.x, -xUp.y, -xUp.z), uMaterialLink, GetGuid(), -1);
}

bool Talmor_ClientEntity_Trap::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // The first data byte tells an explosion from a plain removal. A destruct message with no
    // data, or with 0 there, shows nothing and just goes on to the base class.
    if (pxMessage->GetID() == KELTO_MSG_DESTRUCT && pxMessage->GetConstData() && pxMessage->GetDataSize() >= 1 &&
        static_cast<const u8*>(pxMessage->GetConstData())[0] != 0)
    {
        if (Talmor_ClientTrap_Presentation* pxShow = S().pxPresentation)
        {
            const Kelto_Vector_3 xPosition = Talmor_ClientEntity_PhysicalObject::GetPosition();
            if (m_uExplosionEffectHash)
            {
                // The explosion effect faces straight down, however the trap itself is turned.
                Kelto_Matrix_3x3 xDown;
                Kelto_Matrix_3x3::FromDirection(xDown, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
                // There is one slot for the handle, so an effect already held is released before
                // its handle is overwritten.
                if (m_iEffectHandle)
                    pxShow->ReleaseEffect(m_iEffectHandle);
                m_iEffectHandle =
                    pxShow->CreateEffect(m_uExplosionEffectHash, xPosition, xDown, uEXPLOSION_EFFECT_FLAGS, GetGuid(), 1.0f);
            }
            // Does not depend on the effect above: a trap without an explosion effect still starts
            // its shake.
            pxShow->StartShake(m_uExplosionShakeHash, GetGuid());
        }
    }
    // Every non-null message reaches the base class, an explosion's too, after the position and
    // GUID have been used.
    return Talmor_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
}

void Talmor_ClientEntity_Trap::OnKilled(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    Talmor_ClientEntity_Actor* pxKiller = Talmor_ClientEntity_Actor::FindByGUID(xHit.m_uAttackerGuid);
    // The flag marks a direct kill by an actor. A kill through a projectile or another trap leaves
    // it false but still credits the owner's player below.
    if (pxKiller)
        m_bKilledByActor = true;
    else
        pxKiller = OwnerActorOf(xHit.m_uAttackerGuid);
    // With no actor found, the killer's GUID stays as it was, which is KELTO_GUID_UNREGISTERED
    // from the constructor.
    if (pxKiller)
        m_uKillerPlayerInfoGuid = pxKiller->GetPlayerInfoGuid();
    Talmor_ClientEntity_PhysicalObject::OnKilled(xHit);
}

// ---------------------------------------------------------------------------
// The trip mine

Talmor_ClientEntity_TripMine::Talmor_ClientEntity_TripMine(u16 usClassification, bool)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(usClassification),
      Talmor_ClientEntity_Trap(usClassification, false), m_uAnchorSkinHash(0), m_uWireSkinHash(0),
      m_uAnchorAnimation(0), m_uWireAnimation(0), m_uWireAttachment(0), m_xWireEnd(0.0f, 0.0f, 0.0f),
      m_xWireOrientation(0.0f, 0.0f, 0.0f, 1.0f), m_xWireStart(0.0f, 0.0f, 0.0f)
{
    // A mine that never gets a wire animation keeps this identity and a start at the zero point.
    m_xWireStartOrientation.SetIdentity();
    S().xTripMines.AddToList(this, true);
}

Talmor_ClientEntity_TripMine::~Talmor_ClientEntity_TripMine()
{
    if (Talmor_ClientTrap_Presentation* pxShow = S().pxPresentation)
    {
        // Taken down in the reverse order of PostCreateInitialise: the attachment refers to the
        // wire's animation, so it goes first.
        if (m_uWireAttachment)
            pxShow->DestroyWireAttachment(m_uWireAttachment);
        if (m_uWireAnimation)
            pxShow->DestroyAnimation(m_uWireAnimation);
        if (m_uAnchorAnimation)
            pxShow->DestroyAnimation(m_uAnchorAnimation);
    }
    if (S().xTripMines.FindEntity(GetGuid(), false) == this)
        S().xTripMines.RemoveFromList(this);
}

Kelto_Entity_Client* Talmor_ClientEntity_TripMine::Create(Kelto_Message* pxMessage)
{
    if (!pxMessage || pxMessage->GetID() != KELTO_MSG_CLIENTCREATE)
        return nullptr;
    Talmor_ClientEntity_TripMine* pxMine = KELTO_NEW Talmor_ClientEntity_TripMine(TALMOR_ENTITYCLASS_TRIPMINE, true);
    if (pxMine)
        pxMine->HandleMessage(pxMessage);
    return pxMine;
}

Kelto_HashedList<Talmor_ClientEntity_TripMine>& Talmor_ClientEntity_TripMine::GetList() { return S().xTripMines; }

void Talmor_ClientEntity_TripMine::ApplyBlueprint(Kelto_Blueprint* pxBlueprint)
{
    Talmor_ClientEntity_Trap::ApplyBlueprint(pxBlueprint);
    if (!pxBlueprint)
        return;
    // A blueprint without a skin entry leaves the present hash in place. A hash of 0 means that
    // part is not made.
    m_uAnchorSkinHash = pxBlueprint->GetBlueprintValueHash(uANCHOR_SKIN, m_uAnchorSkinHash);
    m_uWireSkinHash = pxBlueprint->GetBlueprintValueHash(uWIRE_SKIN, m_uWireSkinHash);
}

bool Talmor_ClientEntity_TripMine::ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime)
{
    const bool bResult = Talmor_ClientEntity_Trap::ReadClientCreateData(xStream, fTime);
    Talmor_CreateDataReader xReader(xStream);
    // Follows the trap's owner and placement time in the stream. The wire's end comes first, then
    // its quaternion with w last.
    xReader >> m_xWireEnd.x >> m_xWireEnd.y >> m_xWireEnd.z;
    xReader >> m_xWireOrientation.x >> m_xWireOrientation.y >> m_xWireOrientation.z >> m_xWireOrientation.w;
    AddCreateBytesWanted(xReader.GetWanted());
    return bResult;
}

void Talmor_ClientEntity_TripMine::PlaySurfaceEffect()
{
    // The surface probed is the one at the far end of the wire, along the anchor's up axis, and
    // not the one under the mine.
    Kelto_Matrix_3x3 xOrientation;
    m_xWireOrientation.ToMatrix(xOrientation);
    PlaySurfaceEffectAt(m_xWireEnd, xOrientation);
}

void Talmor_ClientEntity_TripMine::GetWireAnchor(Kelto_Vector_3& rxPosition)
{
    Kelto_Matrix_3x3 xOrientation;
    Talmor_ClientTrap_Presentation* pxShow = S().pxPresentation;
    // The marker gives a useful point only once the anchor has been placed, so
    // PostCreateInitialise does that before asking. The marker's orientation is not used.
    if (pxShow && m_uAnchorAnimation &&
        pxShow->GetMarkerTransform(m_uAnchorAnimation, uWIRE_MARKER, rxPosition, xOrientation))
        return;
    rxPosition = m_xWireEnd;
}

void Talmor_ClientEntity_TripMine::PostCreateInitialise()
{
    // Goes past the trap's version on purpose of order: that one makes these same two calls, so
    // calling it as well would play the surface effect twice.
    Talmor_ClientEntity_PhysicalObject::PostCreateInitialise();
    PlaySurfaceEffect();
    Talmor_ClientTrap_Presentation* pxShow = S().pxPresentation;
    const Kelto_Vector_3 xPosition = Talmor_ClientEntity_PhysicalObject::GetPosition();
    const Kelto_Matrix_3x3 xOrientation = Talmor_ClientEntity_PhysicalObject::GetOrientation();
    // The skin takes the mine's transform before the mine's wire marker is asked for further down.
    if (Kelto_PhysicalObject_Skin* pxSkin = GetSkin())
        pxSkin->SetTransform(xPosition, xOrientation);
    if (!pxShow)
        return;
    // The anchor comes before the wire because the wire is aimed at the anchor's marker. If no
    // animation is made, the wire is aimed at m_xWireEnd instead.
    if (m_uAnchorSkinHash)
    {
        m_uAnchorAnimation = pxShow->CreateAnimation(m_uAnchorSkinHash);
        if (m_uAnchorAnimation)
        {
            Kelto_Matrix_3x3 xAnchorOrientation;
            m_xWireOrientation.ToMatrix(xAnchorOrientation);
            pxShow->PlaceAnimation(m_uAnchorAnimation, m_xWireEnd, xAnchorOrientation);
        }
    }
    if (!m_uWireSkinHash)
        return;
    m_uWireAnimation = pxShow->CreateAnimation(m_uWireSkinHash);
    if (!m_uWireAnimation)
        return;
    // These stand as the start when the model has no wire marker, which is why the result of
    // GetNodeTransform is not checked.
    m_xWireStart = xPosition;
    m_xWireStartOrientation = xOrientation;
    pxShow->GetNodeTransform(GetGuid(), uWIRE_MARKER, m_xWireStart, m_xWireStartOrientation);
    Kelto_Vector_3 xEnd;
    GetWireAnchor(xEnd);
    const Kelto_Vector_3 xWire = xEnd - m_xWireStart;
    // Turns the wire from its start towards the anchor: from (0, 1, 0) to (3, 1, 0) the direction
    // is (3, 0, 0). When the two points all but coincide there is no direction to take, and the
    // orientation from the marker, or else from the mine, stays.
    if (xWire.Magnitude() >= fMIN_WIRE_LENGTH)
        Kelto_Matrix_3x3::FromDirection(m_xWireStartOrientation, xWire);
    pxShow->PlaceAnimation(m_uWireAnimation, m_xWireStart, m_xWireStartOrientation);
    // May be 0, as it is with the default presentation, and the destructor then has no attachment
    // to destroy.
    m_uWireAttachment = pxShow->CreateWireAttachment(m_uWireAnimation, GetGuid());
}

void Talmor_ClientEntity_TripMine::Update()
{
    Talmor_ClientEntity_Trap::Update();
    Talmor_ClientTrap_Presentation* pxShow = S().pxPresentation;
    if (!pxShow)
        return;
    // Handle 0 stands for a part that was never made, so a mine may advance either animation, both
    // or none.
    if (m_uAnchorAnimation)
        pxShow->AdvanceAnimation(m_uAnchorAnimation, 0);
    if (m_uWireAnimation)
        pxShow->AdvanceAnimation(m_uWireAnimation, uWIRE_RENDER_FLAGS);
}

void Talmor_ClientEntity_TripMine::GetRenderBoundingBox(Kelto_Bounding_Box& rxBox)
{
    Talmor_ClientEntity_Trap::GetRenderBoundingBox(rxBox);
    // The anchor stands at the far end of the wire and can lie well outside the mine's own box, so
    // the box is grown to take it in. The wire's animation is not asked for its bounds.
    Kelto_Bounding_Box xAnchor;
    // xAnchor is read only after GetAnimationBounds has returned true, since otherwise nothing has
    // filled it.
    if (m_uAnchorAnimation && S().pxPresentation && S().pxPresentation->GetAnimationBounds(m_uAnchorAnimation, xAnchor))
        rxBox.Enclose(xAnchor);
}
