/*
 * Answers its test from one static flag that a console command changes, so a single command
 * affects every node of this class at once. The constructor takes care that the command exists,
 * and the flag is not part of the saved block.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_hasthreat.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_commandconsole_iteminfo.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_hasthreat.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_HAS_THREAT, Vesk_Behaviour_BTC_HasThreat, Vesk_BehaviourParams_BTC_HasThreat)

bool Vesk_Behaviour_BTC_HasThreat::s_bHasThreat = false;

Vesk_Behaviour_BTC_HasThreat::Vesk_Behaviour_BTC_HasThreat(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTC_Base(uType, pxBrain)
{
    // The constructor runs for each node, so this check keeps later nodes from adding the command
    // again.
    if (Kelto_CommandConsole::CmdExists(u"AI.Actor.SetHasThreat"))
        return;
    Kelto_CommandConsole_ItemInfo* pxInfo = Kelto_CommandConsole::AddCmd_Bool(u"AI.Actor.SetHasThreat", &Cmd_SetHasThreat);
    // If no item comes back the access flags are skipped and the node is still built.
    if (pxInfo)
        pxInfo->SetAccessFlags(1u);
}

bool Vesk_Behaviour_BTC_HasThreat::Cmd_SetHasThreat(bool bValue, bool bNoParameter, bool bHelp)
{
    // Help returns before the flag is touched.
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "AI.Actor.SetHasThreat");
        return true;
    }
    // Called without a parameter, the command leaves the flag alone and just prints it, so bValue
    // is ignored then.
    if (!bNoParameter)
        s_bHasThreat = bValue;
    Kelto_CommandConsole::Printf("Has Threat: %s", s_bHasThreat ? "On" : "Off");
    return true;
}

bool Vesk_Behaviour_BTC_HasThreat::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_HAS_THREAT || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_HasThreat::DoTest(s32)
{
    return s_bHasThreat;
}

bool Vesk_Behaviour_BTC_HasThreat::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_HasThreat", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_HasThreat::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The flag is left out, so loading a node does not alter what the console has set.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
