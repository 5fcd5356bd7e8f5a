/*
 * Keeps a table of passenger GUIDs, one per seat, and uses it to put the server actors they name
 * into a vehicle and take them out again. The table is filled through SetGuid or Read, and
 * KELTO_GUID_UNREGISTERED marks an empty seat throughout. Seat and Attach turn a seat index into a
 * seat blueprint by way of the vehicle's seat set, while ActivateWaiting and Detach work from the
 * GUIDs alone. Actors are looked up again on each pass, so no actor pointer is held between calls.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_initialpassengers.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"

// The count is clamped to the size of m_auGuids because every loop here runs up to m_uNumSeats:
// asking for 10 seats gives 8.
Talmor_Vehicle_InitialPassengers::Talmor_Vehicle_InitialPassengers(u32 uNumSeats)
    : m_uNumSeats(uNumSeats < uMAX_SEATS ? uNumSeats : uMAX_SEATS)
{
    // The array has no initialiser of its own; an entry left unset would count as a passenger.
    for (u32 u = 0; u < uMAX_SEATS; ++u)
        m_auGuids[u] = KELTO_GUID_UNREGISTERED;
}

u32 Talmor_Vehicle_InitialPassengers::CountOccupied() const
{
    u32 uCount = 0;
    for (u32 u = 0; u < m_uNumSeats; ++u)
        if (m_auGuids[u] != KELTO_GUID_UNREGISTERED)
            ++uCount;
    return uCount;
}

void Talmor_Vehicle_InitialPassengers::Remove(u32 uGuid)
{
    for (u32 u = 0; u < m_uNumSeats; ++u)
        if (m_auGuids[u] == uGuid)
            m_auGuids[u] = KELTO_GUID_UNREGISTERED;
}

// Compares two counts: three passengers of whom two have client actors give 2 against 3, so false.
// With no passengers it is 0 against 0, so true.
bool Talmor_Vehicle_InitialPassengers::AllHaveClientActors() const
{
    u32 uWithClient = 0;
    for (u32 u = 0; u < m_uNumSeats; ++u)
        if (m_auGuids[u] != KELTO_GUID_UNREGISTERED && Talmor_ClientEntity_Actor::FindByGUID(m_auGuids[u]))
            ++uWithClient;
    return uWithClient == CountOccupied();
}

// Returns the seat set itself, not one seat's blueprint. Sets and seats share one blueprint type,
// which is why Attach uses the same type constant for its second lookup.
const Kelto_Blueprint* Talmor_Vehicle_InitialPassengers::FindSeatSet(const Kelto_Blueprint* pxVehicleBlueprint)
{
    if (!pxVehicleBlueprint)
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(uSEAT_BLUEPRINT_TYPE,
                                                pxVehicleBlueprint->GetBlueprintValueHash(uSEAT_SET, 0));
}

// The seats' keys are consecutive, so seat 2 is read under 0x992C9C1D. The result is also 0 when
// the set does not name the seat, so callers skip both cases alike. uSeat is not checked here and
// must be below uMAX_SEATS.
u32 Talmor_Vehicle_InitialPassengers::OccupiedSeatHash(const Kelto_Blueprint& xSeatSet, u32 uSeat) const
{
    if (m_auGuids[uSeat] == KELTO_GUID_UNREGISTERED)
        return 0;
    return xSeatSet.GetBlueprintValueHash(uFIRST_SEAT + uSeat, 0);
}

void Talmor_Vehicle_InitialPassengers::Seat(Talmor_ServerEntity_Vehicle& rxVehicle, SeatSetter pfnSetSeat) const
{
    const Kelto_Blueprint* pxSeatSet = FindSeatSet(rxVehicle.GetBlueprint());
    if (!pxSeatSet)
        return;
    for (u32 u = 0; u < m_uNumSeats; ++u)
    {
        const u32 uSeatHash = OccupiedSeatHash(*pxSeatSet, u);
        if (uSeatHash == 0)
            continue;
        // The vehicle is given the GUID whether or not the actor is found; only the record on the
        // actor below needs the actor itself.
        rxVehicle.CreateAndAddPassenger(m_auGuids[u], uSeatHash, u);
        if (Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auGuids[u]))
            (pxActor->*pfnSetSeat)(u, true);
    }
}

void Talmor_Vehicle_InitialPassengers::ActivateWaiting(u32 uVehicleGuid) const
{
    for (u32 u = 0; u < m_uNumSeats; ++u)
    {
        if (m_auGuids[u] == KELTO_GUID_UNREGISTERED)
            continue;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auGuids[u]);
        if (!pxActor || pxActor->IsActive())
            continue;
        if (Kelto_Message* pxActivate = Kelto_Network::AllocateMessage(KELTO_MSG_ACTIVATE, 0, 0))
        {
            pxActivate->SetFromGuid(uVehicleGuid);
            pxActivate->SetToGuid(m_auGuids[u]);
            Kelto_Network::SendMessage(pxActivate, true, true);
        }
        // Its brain waits paused until the actor leaves its seat.
        u8 aucPaused[uSET_PAUSED_SIZE] = {};
        aucPaused[4] = 1;
        if (Kelto_Message* pxPaused =
                Kelto_Network::AllocateMessage(KELTO_MSG_VESK_SET_PAUSED, uSET_PAUSED_SIZE, 0, aucPaused))
        {
            // This message is handed straight to the actor and never sent, so it has to be freed
            // here, unlike the activation above.
            pxPaused->SetToGuid(m_auGuids[u]);
            pxPaused->SetFromGuid(uVehicleGuid);
            pxActor->HandleMessage(pxPaused);
            Kelto_Network::FreeMessage(pxPaused);
        }
    }
}

void Talmor_Vehicle_InitialPassengers::Detach() const
{
    for (u32 u = 0; u < m_uNumSeats; ++u)
    {
        if (m_auGuids[u] == KELTO_GUID_UNREGISTERED)
            continue;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auGuids[u]);
        // The table keeps its GUIDs, so Attach can link the same passengers again later.
        if (pxActor && pxActor->GetParentGuid() != KELTO_GUID_UNREGISTERED)
            pxActor->UnlinkFromParent();
    }
}

void Talmor_Vehicle_InitialPassengers::Attach(const Kelto_Blueprint* pxVehicleBlueprint, u32 uParentGuid,
                                              const Kelto_Vector_3& xPosition,
                                              const Kelto_Matrix_3x3& xOrientation) const
{
    const Kelto_Blueprint* pxSeatSet = FindSeatSet(pxVehicleBlueprint);
    if (!pxSeatSet)
        return;
    for (u32 u = 0; u < m_uNumSeats; ++u)
    {
        const u32 uSeatHash = OccupiedSeatHash(*pxSeatSet, u);
        if (uSeatHash == 0)
            continue;
        const Kelto_Blueprint* pxSeat = Kelto_Blueprint_System::GetBlueprint(uSEAT_BLUEPRINT_TYPE, uSeatHash);
        const u32 uMarker = pxSeat ? pxSeat->GetBlueprintValueHash(uSEAT_MARKER, 0) : 0;
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_auGuids[u]);
        // This ends the pass, whereas an unnamed seat above is only skipped: with no actor for
        // seat 1, seat 0 stays linked and seats 2 and up are left untouched.
        if (uMarker == 0 || !pxActor)
            return;
        pxActor->LinkToParent(uParentGuid, uMarker, false);
        pxActor->SetPosition(xPosition);
        pxActor->SetOrientation(xOrientation);
    }
}

// The number of seats is not in the stream, so the reading object must have been built with the
// writer's seat count; otherwise whatever follows is read out of step. Write includes the empty
// seats for the same reason.
void Talmor_Vehicle_InitialPassengers::Read(Kelto_Chunk_Stream& xStream)
{
    for (u32 u = 0; u < m_uNumSeats; ++u)
        xStream >> m_auGuids[u];
}

void Talmor_Vehicle_InitialPassengers::Write(Kelto_Chunk_Stream& xStream) const
{
    for (u32 u = 0; u < m_uNumSeats; ++u)
        xStream << m_auGuids[u];
}
