/*
 * Resolves the value parameter into a local and writes it through the variable parameter, all
 * within Activate, so the node keeps no state and needs no per-frame update. Saves hold just the
 * version and the base's block, but the reader still steps through the older layouts to leave the
 * stream at the right place.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_setvariable.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_setvariable.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_SET_VARIABLE, Vesk_Behaviour_BTA_SetVariable, Vesk_BehaviourParams_BTA_SetVariable)

bool Vesk_Behaviour_BTA_SetVariable::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_SET_VARIABLE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTA_SetVariable::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    // Set ahead of the checks, so each return below leaves the node finished, including the one
    // for parameters of another kind.
    SetFinished(true);
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_SET_VARIABLE))
        return false;
    const Vesk_BehaviourParams_BTA_SetVariable* pxSet = static_cast<const Vesk_BehaviourParams_BTA_SetVariable*>(pxParams);
    Kelto_Any_Type xValue;
    // The test stops at the first failure, so the variable is not written when the value does not
    // resolve.
    if (!pxSet->m_xValue.GetValue(this, xValue, Kelto_Any_Type()) ||
        !pxSet->m_xVariable.SetValue(this, xValue, Kelto_Any_Type()))
    {
        SetFailed(true);
        return false;
    }
    return true;
}

bool Vesk_Behaviour_BTA_SetVariable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTA_SetVariable", uVersion) ||
        !Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Older blocks copied the parameters; they come from the parameters now.
    u32 auReferences[4] = {};
    // Versions 0 to 2 put four words, 16 bytes in all, before the value; they are read just to get
    // past them.
    if (uVersion <= 2)
        for (u32& ruWord : auReferences)
            xStream >> ruWord;
    Kelto_Any_Type xValue;
    Vesk_MetaValue xMeta;
    // After those words, versions 0 and 1 hold a plain value in two different encodings and
    // version 2 a metavalue. Version 3 has two metavalues and no words, and version 4 has nothing.
    // The results are dropped, but a failed read still fails the load.
    switch (uVersion)
    {
    case 0: return xValue.OldReadFromChunkStream(xStream);
    case 1: return xValue.ReadCheckedFromChunkStream(xStream);
    case 2: return xMeta.ReadFromChunkStream(xStream);
    case 3: return xMeta.ReadFromChunkStream(xStream) && xMeta.ReadFromChunkStream(xStream);
    default: return true;
    }
}

void Vesk_Behaviour_BTA_SetVariable::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

bool Vesk_Behaviour_BTA_SetVariable::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_SET_VARIABLE))
        return false;
    Kelto_Any_Type xValue;
    // Resolved just to see whether it can be; the value itself is not shown.
    const bool bResolved =
        static_cast<const Vesk_BehaviourParams_BTA_SetVariable*>(pxParams)->m_xValue.GetValue(this, xValue, Kelto_Any_Type());
    rsText = "A: ";
    rsText += GetName();
    if (!bResolved)
        rsText += " - ERROR - can't resolve RHS to a value";
    return true;
}
