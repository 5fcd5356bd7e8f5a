/*
 * Loads and saves the parameter records of the node, spline and attractor behaviours, and
 * registers a maker for each so that they can be created by type number. Every read takes the
 * class's version, then the base's block, then the fields that version holds; fields an old
 * version lacks are derived, set or left at their present value. Writers put out the current
 * version, so a new field needs a higher version and a matching branch in the reader. The node
 * record can also be changed by a message.
 */
#include "project/vesk/behaviour/behaviourparamstypes/vesk_behaviourparams_gs2.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"

namespace
{
// Records of old levels stored a radius only; a radius this small meant none.
const f32 fRADIUS_IN_USE = 0.005f;

// One maker per record class, in the form that Register takes. The new record is returned as a
// base pointer.
template <class PARAMS> Vesk_BehaviourParams* MakeGS2Params(u32 uParamsType, u32 uBehaviourType)
{
    return KELTO_NEW PARAMS(uParamsType, uBehaviourType);
}

// Registration runs while the program's static objects are set up. The calls are chained with &&,
// so a refused one stops those after it and leaves the flag false.
const bool s_bGS2ParamsRegistered =
    Vesk_BT_NodeTypes::Register(VESK_BP_TYPE_GS2_NODE, 0, nullptr, &MakeGS2Params<Vesk_BehaviourParams_GS2Node>) &&
    Vesk_BT_NodeTypes::Register(VESK_BP_TYPE_GS2_SPLINE, 0, nullptr, &MakeGS2Params<Vesk_BehaviourParams_GS2Spline>) &&
    Vesk_BT_NodeTypes::Register(VESK_BP_TYPE_GS2_ATTRACTOR_ENROUTE, 0, nullptr,
                                &MakeGS2Params<Vesk_BehaviourParams_GS2AttractorEnRoute>);
} // namespace

// ---------------------------------------------------------------------------
// Node

Vesk_BehaviourParams_GS2Node::Vesk_BehaviourParams_GS2Node(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams(uParamsType, uBehaviourType), m_bFinishAtOnce(false), m_uAnimTemplateId(0xFFFFFFFFu),
      m_eExitCondition(0), m_fMinTimeout(0.0f), m_fMaxTimeout(0.0f)
{
    (void)s_bGS2ParamsRegistered;
    // Notification is on for a new record; loading may change it through the base's block.
    SetNotifyBrainOnFinish(true);
}

bool Vesk_BehaviourParams_GS2Node::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BP_TYPE_GS2_NODE || Vesk_BehaviourParams::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_GS2Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_GS2Node", uVersion) ||
        !Vesk_BehaviourParams::ReadFromChunkStream(xStream))
        return false;
    // These five fields are the same in versions 0 and 1, so they are read without a version test.
    xStream >> m_bFinishAtOnce >> m_uAnimTemplateId >> m_eExitCondition >> m_fMinTimeout >> m_fMaxTimeout;
    // Version 0 data gets the notification whatever its base block says, so this must come after
    // the base read. From version 1 the loaded setting stands.
    if (uVersion == 0)
        SetNotifyBrainOnFinish(true);
    return true;
}

void Vesk_BehaviourParams_GS2Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams::WriteToChunkStream(xStream);
    xStream << m_bFinishAtOnce << m_uAnimTemplateId << m_eExitCondition << m_fMinTimeout << m_fMaxTimeout;
}

// Changes the fields picked by a mask and leaves the others alone. True means the message was this
// record's to handle, even when its payload was too short and nothing changed.
bool Vesk_BehaviourParams_GS2Node::HandleMessage(const Kelto_Message* pxMessage)
{
    if (pxMessage->GetID() != KELTO_MSG_VESK_GS2_SET_NODE_PARAMS)
        return false;
    // Level logic sends this; a short payload would be read past its end.
    if (pxMessage->GetDataSize() < uSET_NODE_PARAMS_PAYLOAD)
        return true;
    // The values lie at fixed offsets: mask at 0, flag byte at 4, template at 8, exit condition at
    // 12, least timeout at 16 and greatest at 20. The last one ends at byte 24, the size checked
    // above.
    u32 uMask = 0, uTemplate = 0, uCondition = 0;
    f32 fMin = 0.0f, fMax = 0.0f;
    pxMessage->ReadU32(0, uMask);
    const bool bFinishAtOnce = static_cast<const u8*>(pxMessage->GetConstData())[4] != 0;
    pxMessage->ReadU32(8, uTemplate);
    pxMessage->ReadU32(12, uCondition);
    pxMessage->ReadF32(16, fMin);
    pxMessage->ReadF32(20, fMax);
    // One bit per field, from bit 0 for the finish flag to bit 4 for the greatest timeout. A mask
    // of 24 (8 + 16) changes both timeouts and nothing else.
    if (uMask & 1u)
        m_bFinishAtOnce = bFinishAtOnce;
    if (uMask & 2u)
        m_uAnimTemplateId = uTemplate;
    if (uMask & 4u)
        m_eExitCondition = static_cast<s32>(uCondition);
    if (uMask & 8u)
        m_fMinTimeout = fMin;
    if (uMask & 16u)
        m_fMaxTimeout = fMax;
    return true;
}

// ---------------------------------------------------------------------------
// Spline

Vesk_BehaviourParams_GS2Spline::Vesk_BehaviourParams_GS2Spline(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams(uParamsType, uBehaviourType), m_uAnimTemplateId(0xFFFFFFFFu), m_eMoveMode(3),
      m_fOffsetRadius(0.0f), m_bKeepMomentum(false), m_bUseOffsetRadius(false), m_bAuxFlag(false), m_iRetries(1)
{
    SetNotifyBrainOnFinish(true);
}

bool Vesk_BehaviourParams_GS2Spline::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BP_TYPE_GS2_SPLINE || Vesk_BehaviourParams::IsBaseOrDerivativeOf(uType);
}

// Fields are added version by version, so a block is read up to the point its version reached. A
// version 2 block ends at the offset flag: retries keep their value, 1 in a new record, the
// auxiliary flag is cleared and notification is turned on.
bool Vesk_BehaviourParams_GS2Spline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_GS2Spline", uVersion) ||
        !Vesk_BehaviourParams::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uAnimTemplateId >> m_eMoveMode >> m_fOffsetRadius;
    if (uVersion >= 1)
        xStream >> m_bKeepMomentum;
    // Before version 2 the use of the offset has to be judged from the radius: 0.5 turns it on,
    // while 0 or 0.005 itself leaves it off.
    if (uVersion >= 2)
        xStream >> m_bUseOffsetRadius;
    else
        m_bUseOffsetRadius = m_fOffsetRadius > fRADIUS_IN_USE;
    if (uVersion >= 3)
        xStream >> m_iRetries;
    if (uVersion >= 4)
        xStream >> m_bAuxFlag;
    else
        m_bAuxFlag = false;
    // Later than the version 4 field on purpose: version 4 data has the auxiliary flag but still
    // gets the notification forced on. Version 5 keeps what the base's block gave.
    if (uVersion <= 4)
        SetNotifyBrainOnFinish(true);
    return true;
}

void Vesk_BehaviourParams_GS2Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams::WriteToChunkStream(xStream);
    // Stream order, not member order: the retries go before the auxiliary flag, as versions 3 and
    // 4 added them.
    xStream << m_uAnimTemplateId << m_eMoveMode << m_fOffsetRadius << m_bKeepMomentum << m_bUseOffsetRadius << m_iRetries
            << m_bAuxFlag;
}

// ---------------------------------------------------------------------------
// Attractor en-route

Vesk_BehaviourParams_GS2AttractorEnRoute::Vesk_BehaviourParams_GS2AttractorEnRoute(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams(uParamsType, uBehaviourType), m_bUseOffsetRadius(false), m_fOffsetRadius(0.0f), m_iRetries(1)
{
}

bool Vesk_BehaviourParams_GS2AttractorEnRoute::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BP_TYPE_GS2_ATTRACTOR_ENROUTE || Vesk_BehaviourParams::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_GS2AttractorEnRoute::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_GS2AttractorEnRoute", uVersion) ||
        !Vesk_BehaviourParams::ReadFromChunkStream(xStream))
        return false;
    // Versions 0 and 1 start with a word that is no longer kept. It still has to be read, or the
    // radius or flag behind it would be taken from the wrong bytes.
    u32 uDropped = 0;
    switch (uVersion)
    {
    case 0:
        xStream >> uDropped >> m_fOffsetRadius;
        m_bUseOffsetRadius = m_fOffsetRadius > fRADIUS_IN_USE;
        break;
    case 1: xStream >> uDropped >> m_bUseOffsetRadius >> m_fOffsetRadius; break;
    case 2: xStream >> m_bUseOffsetRadius >> m_fOffsetRadius; break;
    // Version 3, the one written now, adds the retries. Older blocks leave them as they were, 1 in
    // a new record.
    default: xStream >> m_bUseOffsetRadius >> m_fOffsetRadius >> m_iRetries; break;
    }
    return true;
}

void Vesk_BehaviourParams_GS2AttractorEnRoute::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams::WriteToChunkStream(xStream);
    xStream << m_bUseOffsetRadius << m_fOffsetRadius << m_iRetries;
}
