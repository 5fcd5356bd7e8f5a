/*
 * Streams a set of switches, each a meta value and not a bare bool, behind a version word and the
 * decorator base block. The constructor gives each one a constant true, so in a new object a
 * switch that an older block does not hold stays on.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_modifytraversal.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL, Talmor_BehaviourParams_BTD_ModifyTraversal)

Talmor_BehaviourParams_BTD_ModifyTraversal::Talmor_BehaviourParams_BTD_ModifyTraversal(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTD_Base(TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL, uBehaviourType)
{
    for (Vesk_MetaValue& rxSwitch : m_axSwitches)
        rxSwitch = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(true));
}

bool Talmor_BehaviourParams_BTD_ModifyTraversal::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTD_ModifyTraversal::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uCHUNK_VERSION)
    {
        // The rest of the node's data cannot be found: the tree is discarded.
        KELTO_ASSERTF(false, "Incorrect chunk version %d\n", static_cast<int>(uVersion));
        return false;
    }
    if (!Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (!m_axSwitches[SWITCH_TURN_ON_THE_SPOT].ReadFromChunkStream(xStream))
        return false;
    // Version 0 holds the turn-on-the-spot switch alone. The other two switches keep what they
    // had, and the read still counts as a success.
    if (uVersion < 1)
        return true;
    return m_axSwitches[SWITCH_SPEED_CONTROL].ReadFromChunkStream(xStream) &&
           m_axSwitches[SWITCH_FACE_FINAL_ORIENTATION].ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTD_ModifyTraversal::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    // Writes in index order, while the read names its switches one by one, so the enumerators must
    // run turn on the spot, speed control, face final orientation. A switch added to the array is
    // written at once and needs a new version and a matching read.
    for (const Vesk_MetaValue& rxSwitch : m_axSwitches)
        rxSwitch.WriteToChunkStream(xStream);
}
