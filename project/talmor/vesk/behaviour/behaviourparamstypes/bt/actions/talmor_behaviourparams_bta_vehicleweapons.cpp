/*
 * Registers the three vehicle gunner blocks and streams the two turret ones through a shared
 * reader and writer; the machine gun's streaming comes from Talmor_BehaviourParams_BTA_Plain.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_vehicleweapons.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_CAR_TURRET, Talmor_BehaviourParams_BTA_CarTurret)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_TANK_TURRET, Talmor_BehaviourParams_BTA_TankTurret)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_TANK_MACHINE_GUN, Talmor_BehaviourParams_BTA_TankMachineGun)

bool Talmor_BehaviourParams_BTA_VehicleTurret::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // m_szClass comes from the derived constructor, so this one reader can name the car's or the
    // tank's class.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, m_szClass) || !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 data has neither flag, so both keep their values, false on a new block; version 1
    // has both.
    if (xReader.GetVersion() >= 1)
        xStream >> m_bFireOnCommandOnly >> m_bSecondFlag;
    return true;
}

void Talmor_BehaviourParams_BTA_VehicleTurret::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_bFireOnCommandOnly << m_bSecondFlag;
}
