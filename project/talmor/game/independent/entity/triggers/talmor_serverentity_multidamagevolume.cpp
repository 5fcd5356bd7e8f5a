/*
 * Counts down game time and, on each pass that falls due, gathers candidate actors, puts each
 * through the inside test and sends a damage request message to those on the wanted side. Both
 * constructors end in Initialise, which sets the defaults and enters the volume in the registry;
 * level data read later can override them. ApplyDamage takes one frame's time off the countdown
 * per call, so a second call in the same frame would bring the next damage forward.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_multidamagevolume.h"

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_bodies.h"

namespace
{
} // namespace

Kelto_HashedList<Talmor_ServerEntity_MultiDamageVolume>& Talmor_ServerEntity_MultiDamageVolume::GetList()
{
    static Kelto_HashedList<Talmor_ServerEntity_MultiDamageVolume> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_MultiDamageVolume* Talmor_ServerEntity_MultiDamageVolume::FindByGUID(u32 uGuid)
{
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Server* Talmor_ServerEntity_MultiDamageVolume::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_MultiDamageVolume(uGuid);
}

Talmor_ServerEntity_MultiDamageVolume::Talmor_ServerEntity_MultiDamageVolume(u32 uGuid)
    : Kelto_ServerEntity_MultiDamageVolume(KeltoEntityClass_MultiDamageVolume, uGuid)
{
    Initialise();
}

Talmor_ServerEntity_MultiDamageVolume::Talmor_ServerEntity_MultiDamageVolume(const Kelto_Bounding_Box& xBox,
                                                                             bool bInitiallyActive)
    : Kelto_ServerEntity_MultiDamageVolume(KeltoEntityClass_MultiDamageVolume, xBox, bInitiallyActive)
{
    Initialise();
}

void Talmor_ServerEntity_MultiDamageVolume::Initialise()
{
    m_iDamageBits |= iTARGET_ACTORS;
    m_fDamageInterval = 1.0f;
    m_bDamageOutside = false;
    m_uDamageTypeHash = uDEFAULT_DAMAGE_TYPE;
    // Nothing to wait for at first: the first pass with the clock running is due at once.
    m_fTimeToNextDamage = 0.0f;
    GetList().AddToList(this, true);
}

Talmor_ServerEntity_MultiDamageVolume::~Talmor_ServerEntity_MultiDamageVolume() { GetList().RemoveFromList(this); }

void Talmor_ServerEntity_MultiDamageVolume::ApplyDamage()
{
    // A stopped game clock ends the call here, ahead of the lethal test, so even a lethal volume
    // does nothing while time stands still.
    if (!(Kelto_Timers::GetGameTimeScale() > 0.0f))
        return;
    m_fTimeToNextDamage -= Kelto_Timers::GetGameFrameTime();
    const bool bLethal = (m_uVolumeFlags & uVOLUME_FLAG_LETHAL) != 0;
    // With an interval of 1.0 and frames of 0.4 s the countdown goes 0.6, 0.2, -0.2, and the third
    // frame damages.
    if (!bLethal && m_fTimeToNextDamage > 0.0f)
        return;
    if (m_iDamageBits & iTARGET_ACTORS)
    {
        // Collected first: a damage request may take an actor out of the list.
        std::vector<Talmor_ServerEntity_Actor*> apxActors;
        // Outside damage has to start from the full actor list, because the overlap query returns
        // the very actors it is meant to spare.
        if (!m_bDamageOutside)
            Talmor_Trigger_Bodies::CollectActorsOverlapping(GetVolumeGroup(), apxActors);
        else
        {
            Kelto_HashedList_It<Talmor_ServerEntity_Actor> xIt(&Talmor_ServerEntity_Actor::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
                apxActors.push_back(xIt.GetCurrent());
        }
        // The inequality picks the side: a true inside test is hit when the outside switch is off,
        // a false one when it is on.
        for (Talmor_ServerEntity_Actor* pxActor : apxActors)
            if (IsActorInside(pxActor) != m_bDamageOutside)
                DamageActor(pxActor);
    }
    // Set afresh rather than added to, so a frame's overshoot is dropped and one long frame cannot
    // cause several passes.
    m_fTimeToNextDamage = m_fDamageInterval;
}

bool Talmor_ServerEntity_MultiDamageVolume::IsActorInside(Talmor_ServerEntity_Actor* pxActor)
{
    if (!pxActor || !pxActor->IsActive() || !pxActor->CanTakeDamage())
        return false;
    const Kelto_Physics_Object* pxBody = Talmor_Trigger_Bodies::FindPhysicsObject(*pxActor);
    if (const Kelto_CollisionObject* pxShape = pxBody ? pxBody->GetCollisionProxyData() : nullptr)
    {
        // Placing the shape's bounding box by the actor's position and orientation lets a body
        // that reaches into the volume count even when the actor's position lies outside it; the
        // fallback below sees the position alone.
        const Kelto_OBB xBox(pxShape->GetBoundingBox(), Kelto_AVector3(pxActor->GetPosition()),
                             Kelto_AMatrix3x3(pxActor->GetOrientation()));
        return GetVolumeGroup().IntersectsOBB(xBox);
    }
    KELTO_ASSERTF(false, "%s",
                          "Could not get a collision object from the physics object from server or client\n"
                          "Position test will be used as a fallback");
    return ContainsPoint(pxActor->GetPosition());
}

void Talmor_ServerEntity_MultiDamageVolume::DamageActor(Talmor_ServerEntity_Actor* pxActor)
{
    if (!pxActor)
    {
        KELTO_ASSERTF(false, "%s", "NULL Actor pointer passed in!");
        return;
    }
    const f32 fAmount = (m_uVolumeFlags & uVOLUME_FLAG_LETHAL) ? fLETHAL_DAMAGE : m_fDamageAmount;
    const bool abHitFlags[6] = {false, false, false, false, false, false};
    // The response token means something only on this machine and is never read remotely.
    const Talmor_EntityDamage_RequestVictim xRequest(
        m_uDamageTypeHash, nullptr, GetGuid(), KELTO_GUID_UNREGISTERED, 0, fAmount, Kelto_Timers::GetSyncedTime(), 0,
        pxActor->GetGuid(), pxActor->GetPosition(), Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f),
        1.0f, nullptr, 0, -1, -1, -1, abHitFlags);
    Talmor_EntityDamage_Message_RequestVictim::Send(xRequest, GetGuid(), pxActor->GetGuid(), 0.0f, 0);
}

void Talmor_ServerEntity_MultiDamageVolume::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The activatable's version, which opens the entity data, says whether the game's data follows.
    const s32 iActivatableVersion = (s32)xStream.PeekInt();
    // The base reader takes the version from the stream itself, which is why it was peeked and not
    // read; after this call it is too late to peek.
    Kelto_ServerEntity_MultiDamageVolume::ReadFromChunkStream(xStream);
    if (iActivatableVersion <= 1)
        m_iDamageBits |= iTARGET_ACTORS;
    // Data this old has no game block, so reading on would eat bytes that belong to whatever
    // follows; the defaults from Initialise stay.
    if (iActivatableVersion < 4)
        return;
    s32 iVersion = 0;
    // A game version below 5 gives the interval alone, 5 adds the side and 6 the damage type; a
    // field that is absent keeps its default.
    xStream >> iVersion >> m_fDamageInterval;
    if (iVersion >= 5)
        xStream >> m_bDamageOutside;
    if (iVersion >= 6)
        xStream >> m_uDamageTypeHash;
}

void Talmor_ServerEntity_MultiDamageVolume::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_MultiDamageVolume::WriteToChunkStream(xStream);
    // The order must match the reader's. A new field goes at the end, with a higher version and
    // its own check there.
    xStream << iGAME_CHUNK_VERSION << m_fDamageInterval << m_bDamageOutside << m_uDamageTypeHash;
}
