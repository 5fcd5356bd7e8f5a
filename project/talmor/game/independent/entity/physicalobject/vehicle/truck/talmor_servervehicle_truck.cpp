/*
 * Runs the truck on the server: seats the level's soldiers, unloads them on a target, opens the
 * cab doors and saves and replicates the state. Each update first tries the one-time seating,
 * which waits for the client truck and the soldiers' client actors, and then the unloading if the
 * level asked for it. Opening the driver's door sets a flag that travels in both the client update
 * and the chunk stream, so that clients and saved levels know the driver is gone. Part keys for
 * the fuel caps come from the client truck on the same machine.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_servervehicle_truck.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_clientvehicle_truck.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicledoormessage.h"

namespace
{
Kelto_HashedList<Talmor_ServerVehicle_Truck>& Trucks()
{
    // Built on first use, so the list exists whenever the first truck or lookup needs it, whatever
    // the order of static initialisation.
    static Kelto_HashedList<Talmor_ServerVehicle_Truck> s_xServerTruckList(2);
    return s_xServerTruckList;
}
} // namespace

Talmor_ServerVehicle_Truck::Talmor_ServerVehicle_Truck(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_Vehicle(usClassification, uGuid, bMostDerived), m_xInitialPassengers(uNUM_SEATS),
      m_fMovementAngle(0.0f), m_xTargetTurnDirection(0.0f, 0.0f, 0.0f), m_bInitialPassengersSeated(false),
      m_bDismountOnTarget(false), m_bDismountOnTargetDone(false), m_uDriverHasDismounted(false)
{
    Trucks().AddToList(this, true);
}

Talmor_ServerVehicle_Truck::~Talmor_ServerVehicle_Truck()
{
    // Leaves the list only if the entry under this GUID is this very object, so an entry of
    // another truck stays in place.
    if (Trucks().FindEntity(GetGuid(), false) == this)
        Trucks().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerVehicle_Truck::Create(u32 uGuid)
{
    Talmor_ServerVehicle_Truck* pxTruck = KELTO_NEW Talmor_ServerVehicle_Truck(TALMOR_ENTITYCLASS_TRUCK, uGuid, true);
    if (!pxTruck)
        return nullptr;
    // The brain is made as a second step, on a fully constructed truck; one built through the
    // constructor alone does not get it here.
    pxTruck->CreateAndInitialiseBrain();
    return pxTruck;
}

Talmor_ServerVehicle_Truck* Talmor_ServerVehicle_Truck::FindByGUID(u32 uGuid) { return Trucks().FindEntity(uGuid, true); }

Kelto_HashedList<Talmor_ServerVehicle_Truck>& Talmor_ServerVehicle_Truck::GetList() { return Trucks(); }

Talmor_ClientVehicle_Truck* Talmor_ServerVehicle_Truck::FindClientTruck(u32 uGuid)
{
    return Talmor_ClientVehicle_Truck::FindByGUID(uGuid);
}

void Talmor_ServerVehicle_Truck::Update()
{
    Talmor_ServerEntity_Vehicle::Update();
    // The level's soldiers are seated once this machine shows the truck and every one of them.
    if (!m_bInitialPassengersSeated && FindClientTruck(GetGuid()) && m_xInitialPassengers.AllHaveClientActors())
    {
        m_xInitialPassengers.Seat(*this, &Talmor_ServerEntity_Actor::SetInTruckSeat);
        // Neither this flag nor the one for the finished dismount is written to the chunk stream,
        // so both start as false in a newly loaded truck.
        m_bInitialPassengersSeated = true;
    }
    if (m_bDismountOnTarget)
        UpdateDismountOnTarget();
}

void Talmor_ServerVehicle_Truck::UpdateDismountOnTarget()
{
    // Compares squares to avoid a square root: the limit of 1.0e-6 is a speed of 0.001. At 0.002
    // the square is 4.0e-6 and the truck still counts as moving, so the check is repeated on the
    // next update.
    if (GetVelocity().MagnitudeSquared() >= fSTANDING_SPEED_SQUARED)
        return;
    Talmor_VehicleBrainView* pxBrain = GetVehicleBrain();
    // A missing brain or target merely postpones the unloading, whereas the done flag ends it for
    // good.
    if (!pxBrain || pxBrain->GetTargetGuid() == KELTO_GUID_UNREGISTERED || m_bDismountOnTargetDone)
        return;
    // Set before the orders go out, so that they are given once even if the target remains or
    // changes.
    m_bDismountOnTargetDone = true;
    bool abSeats[uNUM_SEATS];
    // Marks just the seats that have a named passenger. With GUIDs in seats 0 and 3, those two are
    // true and the other six false.
    for (u32 u = 0; u < uNUM_SEATS; ++u)
        abSeats[u] = m_xInitialPassengers.GetGuid(u) != KELTO_GUID_UNREGISTERED;
    SetDismountOrdered(true);
    DismountPassengers(abSeats);
}

void Talmor_ServerVehicle_Truck::Activate()
{
    Talmor_ServerEntity_Vehicle::Activate();
    // Follows the base activation, so the passengers are activated for a truck that is itself
    // already active.
    m_xInitialPassengers.ActivateWaiting(GetGuid());
}

void Talmor_ServerVehicle_Truck::OpenDriverDoor(bool bAlerted)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const u32 uDoor = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(bAlerted ? uDRIVER_DOOR_ALERTED : uDRIVER_DOOR, 0) : 0;
    // Set even when the blueprint gives no door hash, because it also tells the clients to switch
    // the engine sounds off. The passenger's door leaves it alone.
    m_uDriverHasDismounted = true;
    Talmor_VehicleDoorMessage::Send(GetGuid(), uDoor, true, false);
}

void Talmor_ServerVehicle_Truck::OpenPassengerDoor(bool bAlerted)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    const u32 uDoor =
        pxBlueprint ? pxBlueprint->GetBlueprintValueHash(bAlerted ? uPASSENGER_DOOR_ALERTED : uPASSENGER_DOOR, 0) : 0;
    Talmor_VehicleDoorMessage::Send(GetGuid(), uDoor, false, false);
}

void Talmor_ServerVehicle_Truck::OnPassengerRemoved(u32 uGuid) { m_xInitialPassengers.Remove(uGuid); }

void Talmor_ServerVehicle_Truck::DetachInitialPassengers() { m_xInitialPassengers.Detach(); }

void Talmor_ServerVehicle_Truck::AttachInitialPassengers()
{
    // Once the truck is destroyed its passengers are attached to the wreck's GUID, still at this
    // truck's position and orientation.
    m_xInitialPassengers.Attach(GetBlueprint(), IsDestroyed() ? GetWreckGuid() : GetGuid(), GetPosition(),
                                GetOrientation());
}

u32 Talmor_ServerVehicle_Truck::GetFuelCapPartKey(u32 uIndex)
{
    // Gives 0 as long as this machine has no client truck. Index 0 maps to slot 11, any other
    // index to slot 13.
    const Talmor_ClientVehicle_Truck* pxClient = FindClientTruck(GetGuid());
    if (!pxClient)
        return 0;
    return pxClient->GetAttachmentKey(uIndex == 0 ? Talmor_ClientVehicle_Truck::uFUEL_CAP_0_PART
                                                  : Talmor_ClientVehicle_Truck::uFUEL_CAP_1_PART);
}

u32 Talmor_ServerVehicle_Truck::GetDestroyedContainerState(bool bViaFuelCap, u32 uFuelCap)
{
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    if (!pxBlueprint)
        return 0;
    // The cap number counts only when the truck was destroyed through a cap: (false, 1) picks
    // uWRECK_STATE, (true, 1) picks uWRECK_STATE_FUEL_CAP_1.
    const u32 uKey = !bViaFuelCap ? uWRECK_STATE : uFuelCap == 0 ? uWRECK_STATE_FUEL_CAP_0 : uWRECK_STATE_FUEL_CAP_1;
    return pxBlueprint->GetBlueprintValueHash(uKey, 0);
}

void Talmor_ServerVehicle_Truck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version precedes the base data, and each later version appends to the end. A version 2
    // stream yields the passengers and the dismount order but leaves the driver flag as it was.
    u32 uVersion = 0;
    xStream >> uVersion;
    Talmor_ServerEntity_Vehicle::ReadFromChunkStream(xStream);
    if (uVersion >= 1)
        m_xInitialPassengers.Read(xStream);
    if (uVersion >= 2)
        xStream >> m_bDismountOnTarget;
    if (uVersion >= 3)
        xStream >> m_uDriverHasDismounted;
}

void Talmor_ServerVehicle_Truck::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order must match ReadFromChunkStream. A new field goes at the end, with a higher
    // uCHUNK_VERSION and its own version test in the reader.
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_Vehicle::WriteToChunkStream(xStream);
    m_xInitialPassengers.Write(xStream);
    xStream << m_bDismountOnTarget << m_uDriverHasDismounted;
}

void Talmor_ServerVehicle_Truck::SendClientUpdate()
{
    Talmor_Msg_Truck_ClientUpdate xRecord;
    xRecord.Fill(*this, m_uDriverHasDismounted);
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_Truck_ClientUpdate::uSIZE, GetClassification());
    // Without a message this update is dropped, not queued.
    if (!pxMessage)
        return;
    // Writes into a payload allocated with uSIZE bytes, so the record's serialised form and that
    // constant must stay in step. The client truck ignores a record that arrives too short.
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
