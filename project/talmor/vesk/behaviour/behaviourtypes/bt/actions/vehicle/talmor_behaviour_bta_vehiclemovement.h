#ifndef TALMOR_BEHAVIOUR_BTA_VEHICLEMOVEMENT_H
#define TALMOR_BEHAVIOUR_BTA_VEHICLEMOVEMENT_H

// The Vehicle Movement action of a vehicle tree: it makes the vehicle drive by starting the
// brain's movement (the tank's or the wheeled vehicles') as its child, and tells a tank whether
// to stop for any threat. It never finishes by itself.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Talmor_Behaviour_Tank_Movement;
class Talmor_Behaviour_Truck_Movement;
class Talmor_Brain_Vehicle;

class Talmor_Behaviour_BTA_VehicleMovement : public Vesk_Behaviour_BTA_Base
{
public:
    static constexpr u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTA_VehicleMovement(Talmor_Brain_Vehicle* pxBrain);

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

    Talmor_Behaviour_Tank_Movement* GetTankMovement() const { return m_pxTankMovement; }
    Talmor_Behaviour_Truck_Movement* GetTruckMovement() const { return m_pxTruckMovement; }

private:
    Talmor_Brain_Vehicle* m_pxVehicleBrain;
    Talmor_Behaviour_Tank_Movement* m_pxTankMovement;
    Talmor_Behaviour_Truck_Movement* m_pxTruckMovement;
};

#endif
