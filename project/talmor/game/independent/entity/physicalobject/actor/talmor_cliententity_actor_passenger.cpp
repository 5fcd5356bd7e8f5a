// A soldier riding in a vehicle cannot play the ordinary death and flinch animations: the
// vehicle's blueprints give seat- and direction-specific ones instead.

#include <cstring>

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_reactionservices.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
// Chooses reactions for an actor linked to a vehicle from the vehicle's class, the seat bits in
// m_uVehiclePassengerFlags and, in places, the direction of the hit. The death path resolves
// animation hashes from blueprints, posts a move-start message to this machine's client entities
// and raises FLAG_BULLETCAM_DEATH_REACTION. The hit path ends in a direct call to the animation
// handler. Both reach the vehicle through a callback that must be installed first with
// SetVehicleLookup; until then they return false.
const u32 SEAT_SET_PARAMETER = 0x8C67E927;
const u32 SEAT_BLUEPRINT_TYPE = 0x14638F2C;
const u32 SEAT_ENTRY_FIRST = 0x992C9C1B;
const u32 DEATH_A = 0xBACDB057;
const u32 DEATH_B = 0xE96F670B;
const u32 DEATH_A_VARIANT = 0x9EE85ABA;
const u32 DEATH_B_VARIANT = 0x447D7A86;
const u32 SPECIAL_DEATH = 0x401EBA22;
const u32 DOOR_SEAT_9 = 0x813015D9;
const u32 DOOR_OTHER_SEATS = 0xEC18110A;
const u32 HIT_REACTION_SET_PARAMETER = 0x6E42665E;
const u32 HIT_REACTION_SET_TYPE = 0x29B7D08B;
// The first hash occupies bytes 60 to 63, so 64 bytes hold one hash and 68 hold a second one at
// offset 64.
const u32 GAME_MOVE_PAYLOAD_SIZE = 64;
const u32 GAME_MOVE_PAYLOAD_SIZE_PAIR = 68;
const u32 OPENDOOR_SIZE = 8;

// The masks must agree with the SeatNumber arguments used below: bit 0 is the tank commander, bits
// 1 to 8 are the truck (first bit 1, count 8) and bits 9 to 12 the car (first bit 9, count 4).
const u32 SEAT_TANK_COMMANDER = 1u << 0;
const u32 SEATS_TRUCK = 0xFFu << 1;
const u32 SEATS_CAR = 0xFu << 9;

// The lowest seat bit of the mask that is set, counted from the mask's first bit (1-based).
u32 SeatNumber(u32 uFlags, u32 uFirstBit, u32 uCount)
{
    // With uFlags 0x8 and uFirstBit 1 the match comes at u = 2, which gives seat 3. If several
    // bits are set, the lowest one wins.
    for (u32 u = 0; u < uCount; ++u)
        if (uFlags & (1u << (uFirstBit + u)))
            return u + 1;
    return 0;
}

// Resolves in two steps: the vehicle blueprint names a seat set, and the set names one blueprint
// per seat under consecutive keys. Seat 3, for example, reads SEAT_ENTRY_FIRST + 2.
const Kelto_Blueprint* FindSeat(const Kelto_Blueprint* pxVehicleBlueprint, u32 uSeat)
{
    // Seat 0 is SeatNumber's "no bit set"; without this test uSeat - 1 would wrap and read the key
    // just before the first entry.
    if (!pxVehicleBlueprint || uSeat == 0)
        return nullptr;
    const Kelto_Blueprint* pxSeatSet = Kelto_Blueprint_System::GetBlueprint(
        SEAT_BLUEPRINT_TYPE, pxVehicleBlueprint->GetBlueprintValueHash(SEAT_SET_PARAMETER, 0));
    if (!pxSeatSet)
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(SEAT_BLUEPRINT_TYPE,
                                                pxSeatSet->GetBlueprintValueHash(SEAT_ENTRY_FIRST + (uSeat - 1), 0));
}

// Holds parameter names, not animation hashes: each is looked up in a blueprint once the direction
// has been chosen.
struct DirectionKeys
{
    u32 uFirst;
    u32 uSecond;
};
} // namespace

namespace
{
Talmor_ClientEntity_Actor::VehicleLookup& Lookup()
{
    // A function-local static is ready by the first call, so the setter also works from another
    // file's static initialisation. Returning it by reference lets setter and reader share one
    // slot.
    static Talmor_ClientEntity_Actor::VehicleLookup s_pfnLookup = nullptr;
    return s_pfnLookup;
}
} // namespace

// Passing null removes the lookup; FindVehicle then returns null and both reactions decline.
void Talmor_ClientEntity_Actor::SetVehicleLookup(VehicleLookup pfnLookup) { Lookup() = pfnLookup; }

Talmor_ClientActor_Vehicle* Talmor_ClientEntity_Actor::FindVehicle(u32 uGuid)
{
    // The client vehicles install the lookup (each answers through its actor view).
    return Lookup() && uGuid != KELTO_GUID_UNREGISTERED ? Lookup()(uGuid) : nullptr;
}

// Projects the reversed hit direction on the actor's own axes, not the vehicle's. A hit travelling
// exactly against column 2 gives forward 1 and side 0.
void Talmor_ClientEntity_Actor::GetPassengerDirection(const Kelto_Vector_3& xHitDirection, f32& rfForward, f32& rfSide)
{
    Kelto_Vector_3 d = xHitDirection * -1.0f;
    const f32 fLength = d.Magnitude();
    // A zero direction is left as it is instead of being divided by zero. Both results are then 0,
    // and the callers end in their last direction branch.
    if (fLength > 0.0f)
        d = d * (1.0f / fLength);
    const Kelto_Matrix_3x3& xOrientation = GetOrientation();
    rfForward = d.Dot(xOrientation.GetColumn2());
    rfSide = d.Dot(xOrientation.GetColumn1());
}

bool Talmor_ClientEntity_Actor::SendVehicleDeathMove(u32 uMoveHash, u32 uFirst, u32 uSecond, u32 uPayloadSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, uPayloadSize, 0);
    if (!pxMessage)
        return false;
    u8* pucData = static_cast<u8*>(pxMessage->GetData());
    // The whole payload is cleared first because the writes below need not cover each byte of it.
    std::memset(pucData, 0, uPayloadSize);
    Kelto_Message_MoveStart xStart;
    xStart.Clear();
    xStart.SetMoveHash(uMoveHash);
    xStart.Write(pucData);
    pxMessage->WriteU32(60, uFirst);
    // Offset 64 lies inside the payload only for the 68-byte size; for the shorter one uSecond is
    // ignored.
    if (uPayloadSize >= GAME_MOVE_PAYLOAD_SIZE_PAIR)
        pxMessage->WriteU32(64, uSecond);
    pxMessage->SetFromGuid(GetGuid());
    pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}

// Each return of false comes before a message is sent or a flag is changed, so the caller can
// still choose another death.
bool Talmor_ClientEntity_Actor::PlayVehicleDeathReaction(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    if (GetLinkedParentGuid() == KELTO_GUID_UNREGISTERED)
        return false;
    Talmor_ClientActor_Vehicle* pxVehicle = FindVehicle(GetLinkedParentGuid());
    if (!pxVehicle)
        return false;
    const Kelto_Blueprint* pxVehicleBlueprint = pxVehicle->GetBlueprint();
    const u32 uSeats = m_uVehiclePassengerFlags;
    const bool bExploding = (m_uActorFlags & FLAG_INSIDE_EXPLODING_VEHICLE) != 0;
    u32 uA = 0;
    u32 uB = 0;

    switch (pxVehicle->GetClassification())
    {
    case usENTITYCLASS_TRUCK:
    {
        if ((uSeats & SEATS_TRUCK) == 0)
            return false;
        const u32 uSeat = SeatNumber(uSeats, 1, 8);
        const Kelto_Blueprint* pxSeat = FindSeat(pxVehicleBlueprint, uSeat);
        if (!pxSeat)
            return false;
        // Seats 1 and 2 have a single pair of hashes; higher seats draw one of several variants.
        if (uSeat <= 2)
        {
            uA = pxSeat->GetBlueprintValueHash(DEATH_A, 0);
            uB = pxSeat->GetBlueprintValueHash(DEATH_B, 0);
        }
        else
        {
            // One draw serves both keys, which keeps the two hashes from the same variant: n = 2
            // reads DEATH_A_VARIANT + 2 and DEATH_B_VARIANT + 2.
            const u32 n = static_cast<u32>(Kelto_Random::GetInt(0, 3));
            uA = pxSeat->GetBlueprintValueHash(DEATH_A_VARIANT + n, 0);
            uB = pxSeat->GetBlueprintValueHash(DEATH_B_VARIANT + n, 0);
        }
        break;
    }
    case usENTITYCLASS_TANK:
    {
        if ((uSeats & SEAT_TANK_COMMANDER) == 0 || !pxVehicleBlueprint)
            return false;
        f32 f = 0.0f;
        f32 s = 0.0f;
        GetPassengerDirection(xHit.m_xDirection, f, s);
        DirectionKeys xKeys;
        // 0.707 is about the cosine of 45 degrees. A vector 30 degrees off forward gives f = 0.866
        // and takes this branch; at 60 degrees f is 0.5 and the sign of s decides.
        if (f > 0.707f)
            xKeys = {0xFF357DE4, 0x0F7B099E};
        else if (f < -0.707f)
            xKeys = {0x4CCBA2DE, 0x4CCBA2DE};
        else if (s > 0.0f)
            xKeys = {0xD0507A88, 0xFBB8537A};
        else
            xKeys = {0x3A1537BB, 0xE768DE27};
        uA = pxVehicleBlueprint->GetBlueprintValueHash(xKeys.uFirst, 0);
        uB = pxVehicleBlueprint->GetBlueprintValueHash(xKeys.uSecond, 0);
        break;
    }
    case usENTITYCLASS_PASSENGERCAR:
    {
        if ((uSeats & SEATS_CAR) == 0)
            return false;
        const Kelto_Blueprint* pxSeat = FindSeat(pxVehicleBlueprint, SeatNumber(uSeats, 9, 4));
        if (!pxSeat)
            return false;
        // These are raw bit positions: bits 9 and 10 are the car's seats 1 and 2 as SeatNumber
        // counts them.
        const bool bSeat9 = (uSeats & (1u << 9)) != 0;
        const bool bSeat10 = (uSeats & (1u << 10)) != 0;
        if (xHit.m_abFlags[2] || bExploding || (!bSeat9 && !bSeat10))
        {
            uA = pxSeat->GetBlueprintValueHash(DEATH_A, 0);
            uB = pxSeat->GetBlueprintValueHash(DEATH_B, 0);
            // Leaves the switch, so this case shares the pair check and the sending at the end
            // with trucks and tanks.
            break;
        }
        // The special death needs one hash only. It is checked before the door message, so a seat
        // without it leaves the door untouched.
        uA = pxSeat->GetBlueprintValueHash(SPECIAL_DEATH, 0);
        if (uA == 0)
            return false;
        if (Kelto_Message* pxDoor = Kelto_Network::AllocateMessage(TALMOR_MSGID_OPENDOOR, OPENDOOR_SIZE, 0))
        {
            u8* pucData = static_cast<u8*>(pxDoor->GetData());
            std::memset(pucData, 0, OPENDOOR_SIZE);
            // Seats on bits 11 and 12 have already left the switch, so the second key is used for
            // bit 10 alone.
            const u32 uDoor = pxVehicleBlueprint ? pxVehicleBlueprint->GetBlueprintValueHash(
                                                       bSeat9 ? DOOR_SEAT_9 : DOOR_OTHER_SEATS, 0)
                                                 : 0;
            pxDoor->WriteU32(0, uDoor);
            pucData[4] = bSeat9 ? 1 : 0;
            pxDoor->SetFromGuid(GetGuid());
            pxDoor->SetToGuid(GetLinkedParentGuid());
            // The message goes straight to the vehicle instead of through SendMessage, so it is
            // freed here once handled. If its allocation fails, only the door is skipped and the
            // death still plays.
            pxVehicle->HandleMessage(pxDoor);
            Kelto_Network::FreeMessage(pxDoor);
        }
        SendVehicleDeathMove(uMOVE_VEHICLE_DEATH_SPECIAL, uA, 0, GAME_MOVE_PAYLOAD_SIZE);
        m_uActorFlags |= FLAG_BULLETCAM_DEATH_REACTION;
        return true;
    }
    default:
        return false;
    }

    // Both hashes are required, even for an exploding vehicle, whose move carries only uB.
    if (uA == 0 || uB == 0)
        return false;
    if (bExploding)
        SendVehicleDeathMove(uMOVE_VEHICLE_DEATH_IDLE_FROM_CHECKPOINT, uB, 0, GAME_MOVE_PAYLOAD_SIZE);
    else
        SendVehicleDeathMove(uMOVE_VEHICLE_DEATH, uA, uB, GAME_MOVE_PAYLOAD_SIZE_PAIR);
    // BulletCamKill and UnregisterBulletCam act on this flag, but leave the actor alone while its
    // vehicle death move is playing.
    m_uActorFlags |= FLAG_BULLETCAM_DEATH_REACTION;
    return true;
}

bool Talmor_ClientEntity_Actor::PlayVehicleHitReaction(const Talmor_ClientPhysicalObject_Hit& xHit)
{
    if (GetHealth() <= 0.0f || GetLinkedParentGuid() == KELTO_GUID_UNREGISTERED)
        return false;
    static const u32 s_uPassengerIdle = Kelto_GetHashID("Talmor_Move_VehiclePassengerIdle");
    // A flinch may interrupt only the passenger idle; while another move plays, the hit gets no
    // vehicle reaction.
    if (IsPlayingMove() && GetCurrentMoveHash() != s_uPassengerIdle)
        return false;
    Talmor_ClientActor_Vehicle* pxVehicle = FindVehicle(GetLinkedParentGuid());
    if (!pxVehicle)
        return false;
    const Kelto_Blueprint* pxVehicleBlueprint = pxVehicle->GetBlueprint();
    const u32 uSeats = m_uVehiclePassengerFlags;
    const u16 usClass = pxVehicle->GetClassification();
    // Trucks and cars take the set from the seat's blueprint, the tank from the vehicle's own. The
    // hash stays 0 when no seat fits.
    u32 uSetHash = 0;
    if (usClass == usENTITYCLASS_TRUCK && (uSeats & SEATS_TRUCK))
    {
        if (const Kelto_Blueprint* pxSeat = FindSeat(pxVehicleBlueprint, SeatNumber(uSeats, 1, 8)))
            uSetHash = pxSeat->GetBlueprintValueHash(HIT_REACTION_SET_PARAMETER, 0);
    }
    else if (usClass == usENTITYCLASS_PASSENGERCAR && (uSeats & SEATS_CAR))
    {
        if (const Kelto_Blueprint* pxSeat = FindSeat(pxVehicleBlueprint, SeatNumber(uSeats, 9, 4)))
            uSetHash = pxSeat->GetBlueprintValueHash(HIT_REACTION_SET_PARAMETER, 0);
    }
    else if (usClass == usENTITYCLASS_TANK && (uSeats & SEAT_TANK_COMMANDER) && pxVehicleBlueprint)
        uSetHash = pxVehicleBlueprint->GetBlueprintValueHash(HIT_REACTION_SET_PARAMETER, 0);
    const Kelto_Blueprint* pxSet = Kelto_Blueprint_System::GetBlueprint(HIT_REACTION_SET_TYPE, uSetHash);
    if (!pxSet)
        return false;

    f32 f = 0.0f;
    f32 s = 0.0f;
    GetPassengerDirection(xHit.m_xDirection, f, s);
    DirectionKeys xKeys;
    // The front quadrant uses the two side pairs the other way round: f = 0.8, s = 0.6 picks
    // 0xADD6E0E4, while f = 0.5, s = 0.6 picks 0x08E66943.
    if (f > 0.707f)
        xKeys = s > 0.0f ? DirectionKeys{0xADD6E0E4, 0xC03A7157} : DirectionKeys{0x08E66943, 0xA6657E70};
    else if (f < -0.707f)
        xKeys = {0x43BE8063, 0xE13D9590};
    else if (s > 0.0f)
        xKeys = {0x08E66943, 0xA6657E70};
    else
        xKeys = {0xADD6E0E4, 0xC03A7157};
    const u32 uFirst = pxSet->GetBlueprintValueHash(xKeys.uFirst, 0);
    // Only the first hash is mandatory; the second is passed on even when it is 0.
    if (uFirst != 0 && m_pxAnimHandler)
        m_pxAnimHandler->PlayVehicleHitReaction(uFirst, pxSet->GetBlueprintValueHash(xKeys.uSecond, 0));
    // The caller's own flinch still runs.
    return false;
}
