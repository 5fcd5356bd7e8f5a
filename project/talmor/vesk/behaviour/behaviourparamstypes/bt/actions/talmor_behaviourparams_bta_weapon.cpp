/*
 * Registers the weapon, grenade and mounted turret blocks and streams them.
 * Talmor_BehaviourParams_BTA_Plain handles blocks that store only a version and the base block.
 * Fire Weapon and Change Weapon have fields, so they have their own readers and writers. Fire
 * Weapon has grown over several versions, and its reader accepts the shorter layouts.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_FIRE_WEAPON, Talmor_BehaviourParams_BTA_FireWeapon)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_RELOAD_WEAPON, Talmor_BehaviourParams_BTA_ReloadWeapon)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_CHANGE_WEAPON, Talmor_BehaviourParams_BTA_ChangeWeapon)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_THROW_GRENADE, Talmor_BehaviourParams_BTA_ThrowGrenade)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_REACT_TO_GRENADE, Talmor_BehaviourParams_BTA_ReactToGrenade)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_MOUNT_TURRET, Talmor_BehaviourParams_BTA_MountTurret)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_DISMOUNT_TURRET, Talmor_BehaviourParams_BTA_DismountTurret)

bool Talmor_BehaviourParams_BTA_Plain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // Version and class name are members here, not constants, so that one reader can serve many
    // classes.
    return Talmor_BT_ReadVersion(xReader, m_uVersion, m_szClass) &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_Plain::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The same member the reader checks against, so each derived class saves under its own
    // version.
    xStream << m_uVersion;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}

bool Talmor_BehaviourParams_BTA_FireWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    // The target has no version test of its own: every accepted version is read as having one.
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_FireWeapon") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xTarget.ReadFromChunkStream(xStream))
        return false;
    // Each flag was added by a later version, at the end, so the tests run in rising order.
    // Version 3 data, for example, gives the first two flags and leaves m_bUseSecondUsage as it
    // was.
    if (xReader.GetVersion() >= 2)
        xStream >> m_bFinishInsteadOfReloading;
    if (xReader.GetVersion() >= 3)
        xStream >> m_bFinishWhenTargetDead;
    if (xReader.GetVersion() >= 4)
        xStream >> m_bUseSecondUsage;
    return true;
}

void Talmor_BehaviourParams_BTA_FireWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    // All three flags are always written, in the order the reader tests for them. A new flag goes
    // last, with a higher uCHUNK_VERSION and its own test in the reader.
    xStream << m_bFinishInsteadOfReloading << m_bFinishWhenTargetDead << m_bUseSecondUsage;
}

bool Talmor_BehaviourParams_BTA_ChangeWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_ChangeWeapon") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Read whatever the version, unlike Fire Weapon's flags; it is skipped only when the version
    // or the base block fails.
    xStream >> m_iWeaponKind;
    return true;
}

void Talmor_BehaviourParams_BTA_ChangeWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    // Last, after the base block, because the reader looks for it there.
    xStream << m_iWeaponKind;
}
