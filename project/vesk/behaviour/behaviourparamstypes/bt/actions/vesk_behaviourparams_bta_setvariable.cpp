/*
 * Loads and saves the Set Variable parameters, turning block versions 0 to 3 into a pair of
 * metavalues, the destination and the value. Saving writes the version 3 layout.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_setvariable.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BehaviourParams_BTA_SetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_SET_VARIABLE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_SetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTA_SetVariable", uVersion) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Tested for equality, so a higher uCHUNK_VERSION would send new blocks into the old layouts
    // below unless this line changes too.
    if (uVersion == 3)
        return m_xVariable.ReadFromChunkStream(xStream) && m_xValue.ReadFromChunkStream(xStream);
    // Older blocks named the variable by its reference alone.
    Kelto_Any_BlackboardVar xReference;
    xStream >> xReference.m_uBlackboardHashID;
    xStream >> xReference.m_uVariableHashID;
    m_xVariable = Vesk_MetaValue();
    m_xVariable.SetValueAny(Kelto_Any_Type(xReference));
    // Version 2 already stored the value as a metavalue; versions 0 and 1 stored a bare
    // Kelto_Any_Type, wrapped below as a constant.
    if (uVersion == 2)
        return m_xValue.ReadFromChunkStream(xStream);
    Kelto_Any_Type xValue;
    const bool bRead = uVersion == 0 ? xValue.OldReadFromChunkStream(xStream) : xValue.ReadCheckedFromChunkStream(xStream);
    m_xValue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, xValue);
    // The value is assigned even when its read failed, so on false the members have already
    // changed.
    return bRead;
}

void Vesk_BehaviourParams_BTA_SetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xVariable.WriteToChunkStream(xStream);
    m_xValue.WriteToChunkStream(xStream);
}
