/*
 * Sends the brain one message when the action starts, with a single byte telling whether movement
 * continues, and holds no state of its own to save beyond the base block.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_exitgamescene.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_exitgamescene.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_brain.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_EXIT_GAMESCENE, Vesk_Behaviour_BTA_ExitGamescene, Vesk_BehaviourParams_BTA_ExitGamescene)

bool Vesk_Behaviour_BTA_ExitGamescene::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_EXIT_GAMESCENE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_ExitGamescene::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    // The type test guards the cast below; parameters of another type end the start before a
    // message is allocated.
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_EXIT_GAMESCENE))
        return false;
    const u8 ucContinue =
        static_cast<const Vesk_BehaviourParams_BTA_ExitGamescene*>(pxParams)->m_bContinueMovement ? 1 : 0;
    // The size argument of 1 matches the single byte of ucContinue, so a wider payload must change
    // both together.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, 1, 0, &ucContinue);
    if (!pxMessage)
        return false;
    GetBrain()->PostMessage(pxMessage);
    // The message is allocated and freed within this method, so any new exit after the allocation
    // has to free it too.
    Kelto_Network::FreeMessage(pxMessage);
    return true;
}

bool Vesk_Behaviour_BTA_ExitGamescene::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: ";
    rsText += GetName();
    return true;
}

bool Vesk_Behaviour_BTA_ExitGamescene::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The version comes first in the block, and a refused version stops the read before the base
    // block is touched.
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_ExitGamescene", uVersion) &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTA_ExitGamescene::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
