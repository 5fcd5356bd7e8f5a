/*
 * Loads and saves the execution mode shared by the managers, stored after this class's version and
 * the nested base block.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_base.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(u32 uType) const
{
    // Matches the whole manager category, so a derived manager that passes the question up also
    // answers to it.
    return uType == VESK_BT_CATEGORY_MANAGER || Vesk_BehaviourParams_BT_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Base", uVersion) ||
        !Vesk_BehaviourParams_BT_Base::ReadFromChunkStream(xStream))
        return false;
    // Replaces the mode set by the constructors. Derived managers that restrict the policy must
    // therefore correct it after this call returns.
    xStream >> m_iExecutionMode;
    return true;
}

void Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BT_Base::WriteToChunkStream(xStream);
    xStream << m_iExecutionMode;
}
