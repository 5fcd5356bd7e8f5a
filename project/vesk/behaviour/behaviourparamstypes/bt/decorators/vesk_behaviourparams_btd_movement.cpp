#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_movement.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

// ---------------------------------------------------------------------------
// Movement Speed

bool Vesk_BehaviourParams_BTD_Speed::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_SPEED || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Speed::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Speed", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion >= 1)
        return m_xSpeed.ReadFromChunkStream(xStream);
    f32 fSpeed = 0.5f;
    xStream >> fSpeed;
    m_xSpeed = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(fSpeed));
    return true;
}

void Vesk_BehaviourParams_BTD_Speed::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    m_xSpeed.WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Modify Path Find

bool Vesk_BehaviourParams_BTD_ModifyPathFind::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_MODIFY_PATH_FIND || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

Vesk_BehaviourParams_BTD_ModifyPathFind::~Vesk_BehaviourParams_BTD_ModifyPathFind() { SetTestParams(nullptr); }

bool Vesk_BehaviourParams_BTD_ModifyPathFind::MakesTestParams(s32 iType)
{
    return iType == 10 || iType == 11 || (iType >= 50 && iType <= 53) || (iType >= 100 && iType <= 102);
}

void Vesk_BehaviourParams_BTD_ModifyPathFind::SetTestParams(Kelto_Navigation::FunctorParams* pxParams)
{
    if (m_pxTestParams && m_pxTestParams != pxParams)
    {
        if (Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance())
            pxSystem->DestroyFunctorParams(m_pxTestParams);
        else
            delete m_pxTestParams;
    }
    m_pxTestParams = pxParams;
}

bool Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_ModifyPathFind", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion == 0)
    {
        s32 iDropped = 0;
        xStream >> iDropped;
        return true;
    }
    if (uVersion <= 2)
    {
        // The older layout stored the fields of the type-11 search's default test parameters;
        // without them the rest of the tree would be read out of step.
        m_iSearchFunctorType = 11;
        // Waiting for the navigation system: Kelto_AI_Navigation_System::CreateFunctor() of type 11 gives up
        // its default test parameters, whose type-10 fields are read here.
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream - version %u needs the test "
                      "parameters of search type 11, which cannot be made",
                      uVersion);
        return false;
    }
    xStream >> m_iSearchFunctorType;
    xStream >> m_iTestParamsType;
    SetTestParams(m_iTestParamsType > 0
                      ? Kelto_Navigation::CreateFunctorParamsOfKind(static_cast<u32>(m_iTestParamsType))
                      : nullptr);
    if (m_pxTestParams)
    {
        if (!m_pxTestParams->ReadFromChunkStream(xStream))
        {
            KELTO_ASSERTF(false,
                          "Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream - the block of test parameters "
                          "of type %d was refused",
                          static_cast<int>(m_iTestParamsType));
            SetTestParams(nullptr);
            return false;
        }
    }
    else if (MakesTestParams(m_iTestParamsType))
    {
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream - the block of test parameters of "
                      "type %d cannot be read",
                      static_cast<int>(m_iTestParamsType));
        return false;
    }
    xStream >> m_iRefineFunctorType;
    return true;
}

void Vesk_BehaviourParams_BTD_ModifyPathFind::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_iSearchFunctorType;
    xStream << m_iTestParamsType;
    if (m_pxTestParams)
        m_pxTestParams->WriteToChunkStream(xStream);
    xStream << m_iRefineFunctorType;
}

// ---------------------------------------------------------------------------
// Lock Node

bool Vesk_BehaviourParams_BTD_LockNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_LOCK_NODE || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_LockNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_LockNode", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion >= 1)
        return m_xNode.ReadFromChunkStream(xStream);
    // The first blocks named the node's variable by its reference alone.
    Kelto_Any_BlackboardVar xReference;
    xStream >> xReference.m_uBlackboardHashID;
    xStream >> xReference.m_uVariableHashID;
    m_xNode = Vesk_MetaValue();
    m_xNode.SetValueAny(Kelto_Any_Type(xReference));
    return true;
}

void Vesk_BehaviourParams_BTD_LockNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    m_xNode.WriteToChunkStream(xStream);
}
