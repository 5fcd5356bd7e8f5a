/*
 * Starts the brain's own movement behaviour as a child and leaves the driving to it. Activate runs
 * the base first, takes the threat setting from the parameters, makes sure the brain has a
 * vehicle, then creates the child and keeps it under the tank or the truck pointer according to
 * the vehicle's class. Loading and saving put a version word in front of the base's block.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/vehicle/talmor_behaviour_bta_vehiclemovement.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/vehicle/talmor_behaviourparams_bta_vehiclemovement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_tank_movement.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/talmor_behaviour_truck_movement.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"

TALMOR_BT_REGISTER_VEHICLE_BEHAVIOUR(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, Talmor_Behaviour_BTA_VehicleMovement)

Talmor_Behaviour_BTA_VehicleMovement::Talmor_Behaviour_BTA_VehicleMovement(Talmor_Brain_Vehicle* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, pxBrain),
      m_pxVehicleBrain(pxBrain),
      m_pxTankMovement(nullptr),
      m_pxTruckMovement(nullptr)
{
}

bool Talmor_Behaviour_BTA_VehicleMovement::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_VehicleMovement::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    // Stays true when there are no parameters or they belong to another node type, so a tank then
    // stops for any threat.
    bool bStopForAnyThreat = true;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (pxParams && pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT))
        bStopForAnyThreat = static_cast<const Talmor_BehaviourParams_BTA_VehicleMovement*>(pxParams)->m_bStopForAnyThreat;
    // Without its vehicle (reported by the brain) the brain cannot build either movement.
    const Talmor_ServerEntity_Vehicle* pxVehicle = m_pxVehicleBrain->GetOwnerVehicle();
    if (!pxVehicle)
        return false;
    Vesk_Behaviour* pxChild = CreateChildWithType(TALMOR_BT_TYPE_MOVEMENT, nullptr, true);
    if (!pxChild)
        return false;
    // The casts below are unchecked: the brain must build a tank movement for the tank class and a
    // truck movement for every other class. Only the tank branch takes the threat setting.
    if (pxVehicle->GetClassification() == TALMOR_ENTITYCLASS_TANK)
    {
        m_pxTankMovement = static_cast<Talmor_Behaviour_Tank_Movement*>(pxChild);
        m_pxTankMovement->SetStopForAnyThreat(bStopForAnyThreat);
    }
    else
        m_pxTruckMovement = static_cast<Talmor_Behaviour_Truck_Movement*>(pxChild);
    return bStarted;
}

bool Talmor_Behaviour_BTA_VehicleMovement::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: Vehicle Movement ";
    return true;
}

bool Talmor_Behaviour_BTA_VehicleMovement::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // A refused version ends the load here, before the base reads its block.
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_VehicleMovement") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_VehicleMovement::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The version word must stay ahead of the base block, because the reader takes them in that
    // order.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
