/*
 * Loads and saves a Serial manager, whose block is a version word followed by the shared manager
 * block. After reading, two execution modes are replaced by ones that a Serial runs.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

bool Vesk_BehaviourParams_BTM_Serial::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_SERIAL || Vesk_BehaviourParams_BTM_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTM_Serial::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTM_Serial", uVersion) ||
        !Vesk_BehaviourParams_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    // Runs after the base read, which brings in the stored mode. The two corrections do not chain:
    // EXECUTE_CONTINUOUSLY becomes EXECUTE_ALL, which the next test leaves alone.
    if (m_iExecutionMode == EXECUTE_CONTINUOUSLY)
    {
        KELTO_ASSERTF(false,
                      "Changed Serial manager '%s' to use EXECUTE_ALL execution scheme.\nYou will need to insert a "
                      "looping decorator above this now.",
                      GetName());
        m_iExecutionMode = EXECUTE_ALL;
    }
    if (m_iExecutionMode == EXECUTE_ONE)
    {
        KELTO_ASSERTF(false, "Changed Serial manager '%s' to use EXECUTE_UNTIL_FAILURE execution scheme.", GetName());
        m_iExecutionMode = EXECUTE_UNTIL_FAILURE;
    }
    return true;
}

void Vesk_BehaviourParams_BTM_Serial::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    // The base writes the current mode, so a manager corrected on reading is saved with its new
    // policy and is not reported on the next load.
    Vesk_BehaviourParams_BTM_Base::WriteToChunkStream(xStream);
}
