/*
 * Works out which entities stand inside a trigger's volumes. The mask in m_uTriggeringTypes picks
 * the tests: FindTriggeringEntity walks its bits from low to high and stops at the first match,
 * while CountOccupiers goes on through the rest and adds up. Both settle each candidate with
 * IsEntityInside, which places the entity's collision box in the world and holds it against the
 * volume group. The mask and the target vehicle's GUID are read from the chunk stream, and
 * PostLoadInitialise depends on that mask, so it has to come after the read. Each instance sits in
 * one shared list from construction to destruction.
 */
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_volumetrigger.h"

#include <vector>

#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/triggers/talmor_trigger_bodies.h"

namespace
{
// The player infos that FIRST_PLAYER and SECOND_PLAYER look up by GUID. 1000 is also the answer
// given when ALL_PLAYERS matches.
const u32 uFIRST_PLAYER_GUID = 1000;
const u32 uSECOND_PLAYER_GUID = 1001;
const u32 uLAST_MEANINGFUL_TYPE = Talmor_ServerEntity_VolumeTrigger::TALMOR_TRIGGERINGTYPE_TRIPMINE;


// Narrows a player by slot only for the two slot types; ANY_PLAYER takes the default and accepts
// everyone. The numbering runs crosswise: type 7 wants slot 1 and type 8 wants slot 0.
bool PlayerTypeAccepts(u32 uType, const Talmor_ServerEntity_PlayerInfo& rxInfo)
{
    switch (uType)
    {
    case Talmor_ServerEntity_VolumeTrigger::TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_1: return rxInfo.GetPlayerSlot() == 1;
    case Talmor_ServerEntity_VolumeTrigger::TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_0: return rxInfo.GetPlayerSlot() == 0;
    default: return true;
    }
}

// Looks the actor up afresh on each call, so no actor pointer is held between tests. The result
// can be null, and callers check it before use.
Talmor_ServerEntity_Actor* ActorOf(const Talmor_ServerEntity_PlayerInfo& rxInfo)
{
    return Talmor_ServerEntity_Actor::FindByGUID(rxInfo.GetPuppetGUID());
}

// Null covers both a player who is not there and a player whose actor is not found; the callers
// treat the two alike, as not inside.
Talmor_ServerEntity_Actor* ActorOfPlayer(u32 uPlayerGuid)
{
    const Talmor_ServerEntity_PlayerInfo* pxInfo = Talmor_ServerEntity_PlayerInfo::FindByGUID(uPlayerGuid);
    return pxInfo ? ActorOf(*pxInfo) : nullptr;
}
} // namespace

Kelto_HashedList<Talmor_ServerEntity_VolumeTrigger>& Talmor_ServerEntity_VolumeTrigger::GetList()
{
    // Built on the first call, so the list exists before the first constructor adds itself to it,
    // whatever the order of static initialisation.
    static Kelto_HashedList<Talmor_ServerEntity_VolumeTrigger> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerEntity_VolumeTrigger* Talmor_ServerEntity_VolumeTrigger::FindByGUID(u32 uGuid)
{
    // The unregistered GUID (999) means "no trigger", so it is answered with null without
    // searching the list.
    return uGuid == KELTO_GUID_UNREGISTERED ? nullptr : GetList().FindEntity(uGuid);
}

Kelto_Entity_Server* Talmor_ServerEntity_VolumeTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerEntity_VolumeTrigger(uGuid);
}

// Until a chunk is read the mask is 1 << 1 = 2, so a new trigger reacts to any player and has no
// target vehicle.
Talmor_ServerEntity_VolumeTrigger::Talmor_ServerEntity_VolumeTrigger(u32 uGuid)
    : Kelto_ServerEntity_VolumeTrigger(KeltoEntityClass_VolumeTrigger, uGuid),
      m_uTriggeringTypes(uDEFAULT_TRIGGERING_TYPES), m_uTargetVehicleGuid(KELTO_GUID_UNREGISTERED)
{
    GetList().AddToList(this, true);
}

// Leaving the list here keeps FindByGUID from handing out a pointer to a destroyed trigger.
Talmor_ServerEntity_VolumeTrigger::~Talmor_ServerEntity_VolumeTrigger() { GetList().RemoveFromList(this); }

void Talmor_ServerEntity_VolumeTrigger::PostLoadInitialise()
{
    Kelto_ServerEntity_VolumeTrigger::PostLoadInitialise();
    // Bit 10 (mask value 1024) marks a trigger that watches for trip mines. The flag is OR-ed in
    // so that those set earlier, by the base call included, survive. SetTriggeringTypes only
    // stores the mask, so changing this bit later does not change the flag.
    if (m_uTriggeringTypes & (1u << TALMOR_TRIGGERINGTYPE_TRIPMINE))
        SetFlags(GetFlags() | FLAG_CLIENT_SIDE);
}

// ---------------------------------------------------------------------------
// Who is inside

bool Talmor_ServerEntity_VolumeTrigger::IsEntityInside(Talmor_ServerEntity_PhysicalObject* pxEntity)
{
    // Null is accepted so that callers can pass a FindByGUID result straight in.
    if (!pxEntity || !pxEntity->IsActive())
        return false;
    // A player's actor counts even when dead; a dead AI actor or a destroyed vehicle does not.
    if (!pxEntity->IsPlayerControlled() && pxEntity->IsDead())
        return false;
    const Kelto_Physics_Object* pxBody = Talmor_Trigger_Bodies::FindPhysicsObject(*pxEntity);
    const Kelto_CollisionObject* pxShape = pxBody ? pxBody->GetCollisionProxyData() : nullptr;
    if (pxShape)
    {
        Kelto_Bounding_Box xBox;
        // The shape's box is relative to the entity, so it is turned first and moved second;
        // moving first would swing the offset round as well. Unturned, a box from -1 to 1 on x for
        // an entity at x = 10 ends up from 9 to 11.
        xBox.Transform(pxShape->GetBoundingBox(), pxEntity->GetOrientation(), false);
        xBox += pxEntity->GetPosition();
        return GetVolumeGroup().IntersectsBoundingBox(xBox);
    }
    // Reached when no physics object is found or when it has no collision shape. The point test
    // that follows is narrower: an entity that merely reaches into a volume is missed unless its
    // position lies within.
    KELTO_ASSERTF(false, "Could not get a collision object from the physics object from server or client\n"
                          "Position test will be used as a fallback\nObject GUID %u, Classification %u",
                          pxEntity->GetGuid(), (u32)pxEntity->GetClassification());
    return ContainsPoint(pxEntity->GetPosition());
}

// The lowest set bit that matches wins, so type numbers double as priorities. With mask 10 (bits 1
// and 3) the players are tried first, and the target vehicle is returned only when no player is
// inside.
u32 Talmor_ServerEntity_VolumeTrigger::FindTriggeringEntity()
{
    for (u32 uType = 0; uType < 32; ++uType)
    {
        if (!(m_uTriggeringTypes & (1u << uType)))
            continue;
        switch (uType)
        {
        case TALMOR_TRIGGERINGTYPE_TARGET_ACTOR:
        {
            const u32 uTarget = GetWatchedObject();
            // When the watched GUID names no actor, the null result simply counts as not inside
            // and the search moves on to the next type.
            if (IsEntityInside(Talmor_ServerEntity_Actor::FindByGUID(uTarget)))
                return uTarget;
            break;
        }
        case TALMOR_TRIGGERINGTYPE_ANY_PLAYER:
        case TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_1:
        case TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_0:
        {
            // The first accepted player in list order is returned, by the GUID of the actor rather
            // than of the player info. Players without an actor are passed over.
            Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                const Talmor_ServerEntity_PlayerInfo& rxInfo = *xIt.GetCurrent();
                Talmor_ServerEntity_Actor* pxActor = ActorOf(rxInfo);
                if (pxActor && PlayerTypeAccepts(uType, rxInfo) && IsEntityInside(pxActor))
                    return rxInfo.GetPuppetGUID();
            }
            break;
        }
        case TALMOR_TRIGGERINGTYPE_ANY_ACTOR:
        case TALMOR_TRIGGERINGTYPE_ANY_AI_ACTOR:
        {
            std::vector<Talmor_ServerEntity_Actor*> apxActors;
            // This is only the coarse pass, against the bounding box of the whole group. That box
            // can span space that belongs to no volume, so IsEntityInside still has to test each
            // actor against the volumes themselves.
            Talmor_Trigger_Bodies::CollectActorsOverlapping(GetVolumeGroup(), apxActors);
            for (Talmor_ServerEntity_Actor* pxActor : apxActors)
                if ((uType == TALMOR_TRIGGERINGTYPE_ANY_ACTOR || !pxActor->IsPlayerControlled()) &&
                    IsEntityInside(pxActor))
                    return pxActor->GetGuid();
            break;
        }
        case TALMOR_TRIGGERINGTYPE_TARGET_VEHICLE:
            if (Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_uTargetVehicleGuid))
                if (IsEntityInside(pxVehicle))
                    return m_uTargetVehicleGuid;
            break;
        case TALMOR_TRIGGERINGTYPE_ALL_PLAYERS:
        {
            // One player outside ends the whole search: later types are not tried.
            Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                Talmor_ServerEntity_Actor* pxActor = ActorOf(*xIt.GetCurrent());
                // A player without an actor is skipped and does not hold the others back.
                if (pxActor && !IsEntityInside(pxActor))
                    return KELTO_GUID_UNREGISTERED;
            }
            // A fixed player GUID stands for the whole party, so the answer is the same whoever
            // came in last.
            return uFIRST_PLAYER_GUID;
        }
        case TALMOR_TRIGGERINGTYPE_FIRST_PLAYER:
        case TALMOR_TRIGGERINGTYPE_SECOND_PLAYER:
        {
            // The fixed GUID finds the player info, which leads to the actor. What is returned is
            // that actor's GUID, not 1000 or 1001.
            Talmor_ServerEntity_Actor* pxActor =
                ActorOfPlayer(uType == TALMOR_TRIGGERINGTYPE_FIRST_PLAYER ? uFIRST_PLAYER_GUID : uSECOND_PLAYER_GUID);
            if (pxActor && IsEntityInside(pxActor))
                return pxActor->GetGuid();
            break;
        }
        default:
            KELTO_ASSERTF(false, "%s", "Unknown triggering type for volume trigger");
            break;
        }
    }
    return KELTO_GUID_UNREGISTERED;
}

// Sums over types, not over distinct entities. With mask 6 (bits 1 and 2), one player inside adds
// 1 as a player and 1 as an actor, giving 2.
u32 Talmor_ServerEntity_VolumeTrigger::CountOccupiers()
{
    u32 uCount = 0;
    for (u32 uType = 0; uType < 32; ++uType)
    {
        if (!(m_uTriggeringTypes & (1u << uType)))
            continue;
        switch (uType)
        {
        case TALMOR_TRIGGERINGTYPE_TARGET_ACTOR:
            uCount += IsEntityInside(Talmor_ServerEntity_Actor::FindByGUID(GetWatchedObject())) ? 1 : 0;
            break;
        case TALMOR_TRIGGERINGTYPE_ANY_PLAYER:
        case TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_1:
        case TALMOR_TRIGGERINGTYPE_PLAYER_SLOT_0:
        {
            Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                Talmor_ServerEntity_Actor* pxActor = ActorOf(*xIt.GetCurrent());
                if (pxActor && PlayerTypeAccepts(uType, *xIt.GetCurrent()) && IsEntityInside(pxActor))
                    ++uCount;
            }
            break;
        }
        case TALMOR_TRIGGERINGTYPE_ANY_ACTOR:
        case TALMOR_TRIGGERINGTYPE_ANY_AI_ACTOR:
        {
            // Same candidates and same filter as in FindTriggeringEntity. The two have to change
            // together, or one would name an entity that the other does not count.
            std::vector<Talmor_ServerEntity_Actor*> apxActors;
            Talmor_Trigger_Bodies::CollectActorsOverlapping(GetVolumeGroup(), apxActors);
            for (Talmor_ServerEntity_Actor* pxActor : apxActors)
                if ((uType == TALMOR_TRIGGERINGTYPE_ANY_ACTOR || !pxActor->IsPlayerControlled()) &&
                    IsEntityInside(pxActor))
                    ++uCount;
            break;
        }
        case TALMOR_TRIGGERINGTYPE_TARGET_VEHICLE:
            if (Talmor_ServerEntity_Vehicle* pxVehicle = Talmor_ServerEntity_Vehicle::FindByGUID(m_uTargetVehicleGuid))
                if (IsEntityInside(pxVehicle))
                    ++uCount;
            break;
        case TALMOR_TRIGGERINGTYPE_ALL_PLAYERS:
        {
            // All or nothing: two players with both inside add 2, and with one outside add 0.
            // Unlike in FindTriggeringEntity, a player outside does not end the search, so later
            // types are still counted. The tally rises before the actor is checked, so a player
            // without an actor is included in it.
            u32 uPlayers = 0;
            bool bAllInside = true;
            Kelto_HashedList_It<Talmor_ServerEntity_PlayerInfo> xIt(&Talmor_ServerEntity_PlayerInfo::GetList(), true);
            for (; !xIt.IsFinished(); xIt.Next())
            {
                ++uPlayers;
                Talmor_ServerEntity_Actor* pxActor = ActorOf(*xIt.GetCurrent());
                if (pxActor && !IsEntityInside(pxActor))
                    bAllInside = false;
            }
            if (bAllInside)
                uCount += uPlayers;
            break;
        }
        case TALMOR_TRIGGERINGTYPE_FIRST_PLAYER:
        case TALMOR_TRIGGERINGTYPE_SECOND_PLAYER:
        {
            Talmor_ServerEntity_Actor* pxActor =
                ActorOfPlayer(uType == TALMOR_TRIGGERINGTYPE_FIRST_PLAYER ? uFIRST_PLAYER_GUID : uSECOND_PLAYER_GUID);
            uCount += (pxActor && IsEntityInside(pxActor)) ? 1 : 0;
            break;
        }
        default:
            KELTO_ASSERTF(false, "%s", "Unknown triggering type for volume trigger");
            break;
        }
    }
    return uCount;
}

// ---------------------------------------------------------------------------
// Chunks and creation data

void Talmor_ServerEntity_VolumeTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This class's version comes before the base class's data and its own fields after it, the
    // order in which WriteToChunkStream puts them out.
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_ServerEntity_VolumeTrigger::ReadFromChunkStream(xStream);
    switch (iVersion)
    {
    // Version 0 carries only the mask; the vehicle GUID keeps the value it had, which is 999 on a
    // newly built trigger.
    case 0: xStream >> m_uTriggeringTypes; break;
    case 1: xStream >> m_uTriggeringTypes >> m_uTargetVehicleGuid; break;
    default:
        // The base data has been read by now, but the mask and the vehicle GUID keep their earlier
        // values.
        KELTO_ASSERTF(false, "%s", "Unexpected version for Talmor volume trigger");
        break;
    }
}

void Talmor_ServerEntity_VolumeTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Saving uses the current layout with both fields, so a trigger loaded from version 0 is
    // written back as version 1. A new field needs a higher version and its own case in
    // ReadFromChunkStream.
    xStream << iTALMOR_VOLUME_TRIGGER_CHUNK_VERSION;
    Kelto_ServerEntity_VolumeTrigger::WriteToChunkStream(xStream);
    xStream << m_uTriggeringTypes << m_uTargetVehicleGuid;
}

void Talmor_ServerEntity_VolumeTrigger::WriteClientCreateData(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_VolumeTrigger::WriteClientCreateData(xStream);
    // The mask follows the base data and must be read back in that order. The target vehicle's
    // GUID is not sent.
    xStream << m_uTriggeringTypes;
}
