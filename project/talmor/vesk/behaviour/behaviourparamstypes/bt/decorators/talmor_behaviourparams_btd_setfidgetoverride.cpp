/*
 * Builds, loads and saves the settings of a node that may set an override at four moments, held in
 * two parallel arrays: a flag for whether to apply and the value to apply. Loading and saving
 * share one stream order, which must be changed in both together.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/decorators/talmor_behaviourparams_btd_setfidgetoverride.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE, Talmor_BehaviourParams_BTD_SetFidgetOverride)

Talmor_BehaviourParams_BTD_SetFidgetOverride::Talmor_BehaviourParams_BTD_SetFidgetOverride(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTD_Base(TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE, uBehaviourType)
{
    // Every flag starts false, so a node left as built asks for no override at any moment.
    for (u32 u = 0; u < NUM_MOMENTS; ++u)
    {
        m_abApply[u] = false;
        m_aiOverride[u] = -1;
    }
}

bool Talmor_BehaviourParams_BTD_SetFidgetOverride::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTD_SetFidgetOverride::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
    {
        // The rest of the node's data cannot be found: the tree is discarded.
        KELTO_ASSERTF(false, "Incorrect chunk version %d\n", static_cast<int>(uVersion));
        return false;
    }
    if (!Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    // Four flags in a row, then four values: the arrays are stored whole, not as pairs, so adding
    // a moment shifts the values and needs a new version.
    for (bool& rb : m_abApply)
        xStream >> rb;
    for (s32& ri : m_aiOverride)
        xStream >> ri;
    return true;
}

void Talmor_BehaviourParams_BTD_SetFidgetOverride::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    for (bool b : m_abApply)
        xStream << b;
    for (s32 i : m_aiOverride)
        xStream << i;
}
