/*
 * Registers the vehicle movement parameters under their node type and streams them as a version
 * word, the action base block and one bool. Reading and writing must keep the same order, since
 * each part is found only by where the one before it ends.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/vehicle/talmor_behaviourparams_bta_vehiclemovement.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, Talmor_BehaviourParams_BTA_VehicleMovement)

Talmor_BehaviourParams_BTA_VehicleMovement::Talmor_BehaviourParams_BTA_VehicleMovement(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, uBehaviourType), m_bStopForAnyThreat(true)
{
}

bool Talmor_BehaviourParams_BTA_VehicleMovement::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_VehicleMovement::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_VehicleMovement") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // A version 0 block ends before this flag, so the read depends on the version. The constructor
    // has already set true, which gives the field a value in either case.
    xReader.ReadBoolIfVersion(1, m_bStopForAnyThreat);
    return true;
}

void Talmor_BehaviourParams_BTA_VehicleMovement::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_bStopForAnyThreat;
}
