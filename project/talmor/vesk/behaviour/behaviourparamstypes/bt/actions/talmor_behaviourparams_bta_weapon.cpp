#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Talmor_BehaviourParams_BTA_Plain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, m_uVersion, m_szClass, uVersion) &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_Plain::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_uVersion;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}

bool Talmor_BehaviourParams_BTA_FireWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_FireWeapon", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream) || !m_xTarget.ReadFromChunkStream(xStream))
        return false;
    if (uVersion >= 2)
        xStream >> m_bFinishInsteadOfReloading;
    if (uVersion >= 3)
        xStream >> m_bFinishWhenTargetDead;
    if (uVersion >= 4)
        xStream >> m_bUseSecondUsage;
    return true;
}

void Talmor_BehaviourParams_BTA_FireWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xTarget.WriteToChunkStream(xStream);
    xStream << m_bFinishInsteadOfReloading << m_bFinishWhenTargetDead << m_bUseSecondUsage;
}

bool Talmor_BehaviourParams_BTA_ChangeWeapon::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_ChangeWeapon", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_iWeaponKind;
    return true;
}

void Talmor_BehaviourParams_BTA_ChangeWeapon::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_iWeaponKind;
}
