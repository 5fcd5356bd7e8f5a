/*
 * Runs the server passenger car: it tracks the soldiers assigned to its seats, announces opening
 * doors, saves itself and sends its state to the client halves. The level data or the setter
 * supplies the passenger GUIDs, Activate wakes those waiting, and Update seats them in a single
 * step when both halves of everything exist. The passenger work itself is delegated to a helper
 * object, to which the car passes its GUID, blueprint and transform. Saving and loading must keep
 * the same field order.
 */
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_servervehicle_passengercar.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/passengercar/talmor_clientvehicle_passengercar.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_msg_vehicle.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicledoormessage.h"

namespace
{
Kelto_HashedList<Talmor_ServerVehicle_PassengerCar>& Cars()
{
    // Built on the first call, so the list exists before the first car tries to join it.
    static Kelto_HashedList<Talmor_ServerVehicle_PassengerCar> s_xServerPassengerCarList(2);
    return s_xServerPassengerCarList;
}
} // namespace

Talmor_ServerVehicle_PassengerCar::Talmor_ServerVehicle_PassengerCar(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity_Server(usClassification, uGuid),
      Kelto_ServerEntity_PhysicalObject(usClassification, uGuid, false),
      Talmor_ServerEntity_Vehicle(usClassification, uGuid, bMostDerived), m_xInitialPassengers(uNUM_CAR_SEATS),
      m_bInitialPassengersSeated(false), m_fMovementAngle(0.0f), m_xTargetTurnDirection(0.0f, 0.0f, 0.0f)
{
    Cars().AddToList(this, true);
}

Talmor_ServerVehicle_PassengerCar::~Talmor_ServerVehicle_PassengerCar()
{
    // Only the car that the list holds under this GUID is taken out, so a different car registered
    // under the same GUID keeps its entry.
    if (Cars().FindEntity(GetGuid(), false) == this)
        Cars().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerVehicle_PassengerCar::Create(u32 uGuid)
{
    Talmor_ServerVehicle_PassengerCar* pxCar =
        KELTO_NEW Talmor_ServerVehicle_PassengerCar(TALMOR_ENTITYCLASS_PASSENGERCAR, uGuid, true);
    if (!pxCar)
        return nullptr;
    pxCar->CreateAndInitialiseBrain();
    return pxCar;
}

Talmor_ServerVehicle_PassengerCar* Talmor_ServerVehicle_PassengerCar::FindByGUID(u32 uGuid)
{
    return Cars().FindEntity(uGuid, true);
}

Kelto_HashedList<Talmor_ServerVehicle_PassengerCar>& Talmor_ServerVehicle_PassengerCar::GetList() { return Cars(); }

Talmor_ClientVehicle_PassengerCar* Talmor_ServerVehicle_PassengerCar::FindClientPassengerCar(u32 uGuid)
{
    return Talmor_ClientVehicle_PassengerCar::FindByGUID(uGuid);
}

void Talmor_ServerVehicle_PassengerCar::Update()
{
    Talmor_ServerEntity_Vehicle::Update();
    // Tried again on each update until all three tests pass. The flag then stops the passengers
    // from being seated a second time, for instance after one has got out.
    if (!m_bInitialPassengersSeated && FindClientPassengerCar(GetGuid()) && m_xInitialPassengers.AllHaveClientActors())
    {
        // The seating helper is not tied to one kind of vehicle, so the car passes the actor
        // method that suits its own seats.
        m_xInitialPassengers.Seat(*this, &Talmor_ServerEntity_Actor::SetInPassengerCarSeat);
        m_bInitialPassengersSeated = true;
    }
}

void Talmor_ServerVehicle_PassengerCar::Activate()
{
    Talmor_ServerEntity_Vehicle::Activate();
    m_xInitialPassengers.ActivateWaiting(GetGuid());
}

void Talmor_ServerVehicle_PassengerCar::OpenDoor(bool, bool bDriverSide, bool bRear)
{
    // For example, bDriverSide true with bRear false picks uFRONT_DRIVER_DOOR, and both false
    // picks uFRONT_OTHER_DOOR.
    const u32 uKey = bRear ? (bDriverSide ? uREAR_DRIVER_DOOR : uREAR_OTHER_DOOR)
                           : (bDriverSide ? uFRONT_DRIVER_DOOR : uFRONT_OTHER_DOOR);
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    // Without a blueprint the message still goes out, with 0 in place of the door's hash; the two
    // side flags are sent either way.
    Talmor_VehicleDoorMessage::Send(GetGuid(), pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uKey, 0) : 0, bDriverSide,
                                    bRear);
}

void Talmor_ServerVehicle_PassengerCar::OnPassengerRemoved(u32 uGuid) { m_xInitialPassengers.Remove(uGuid); }

void Talmor_ServerVehicle_PassengerCar::DetachInitialPassengers() { m_xInitialPassengers.Detach(); }

void Talmor_ServerVehicle_PassengerCar::AttachInitialPassengers()
{
    // Once the car is destroyed its passengers belong to the wreck, so they are attached to the
    // wreck's GUID while the position and orientation still come from the car.
    m_xInitialPassengers.Attach(GetBlueprint(), IsDestroyed() ? GetWreckGuid() : GetGuid(), GetPosition(),
                                GetOrientation());
}

u32 Talmor_ServerVehicle_PassengerCar::GetDestroyedContainerState(bool, u32)
{
    // The car has a single wreck state, so neither the cause nor the fuel cap matters. The result
    // is 0 without a blueprint.
    const Kelto_Blueprint* pxBlueprint = GetBlueprint();
    return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uWRECK_STATE, 0) : 0;
}

void Talmor_ServerVehicle_PassengerCar::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version comes first because it decides whether passenger data follows the base vehicle's
    // data.
    xStream >> uVersion;
    Talmor_ServerEntity_Vehicle::ReadFromChunkStream(xStream);
    // Unlike the truck's, a first-version record carries no passengers.
    if (uVersion >= 2)
        m_xInitialPassengers.Read(xStream);
}

void Talmor_ServerVehicle_PassengerCar::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The order is version, base vehicle, passengers, exactly as ReadFromChunkStream takes them. A
    // change to this layout needs a new version number and a matching branch there.
    xStream << uCHUNK_VERSION;
    Talmor_ServerEntity_Vehicle::WriteToChunkStream(xStream);
    m_xInitialPassengers.Write(xStream);
}

void Talmor_ServerVehicle_PassengerCar::SendClientUpdate()
{
    Talmor_Msg_PassengerCar_ClientUpdate xRecord;
    xRecord.Fill(*this);
    // The message is allocated at exactly the record's size, since Serialise writes straight into
    // its buffer. If no message can be had, this update is dropped.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, Talmor_Msg_PassengerCar_ClientUpdate::uSIZE,
                                                              GetClassification());
    if (!pxMessage)
        return;
    xRecord.Serialise(static_cast<u8*>(pxMessage->GetData()));
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}
