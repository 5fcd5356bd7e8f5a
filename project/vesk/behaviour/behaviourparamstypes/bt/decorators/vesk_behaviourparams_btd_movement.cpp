/*
 * Saves and loads the parameters of three decorators that affect movement, turning blocks of
 * earlier versions into the current fields; the writers produce the newest layout only. Each
 * reader takes the version, the base block and then that version's fields. The path-find class
 * also owns a settings object whose kind is chosen by a stored number. That object reads and
 * writes its own block in the middle of the record, so a kind that has a block but cannot be
 * created ends the load. Replacing it goes through SetTestParams, which releases the one before.
 */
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
    // From version 1 the speed is a full meta value. Version 0 stored a bare float, which is
    // wrapped below as a constant so that both end up in the same field.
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
    // The ranges are inclusive, so 53 gives true and 54 false. ReadFromChunkStream uses the answer
    // to tell a kind without a block from one whose block it cannot step over.
    return iType == 10 || iType == 11 || (iType >= 50 && iType <= 53) || (iType >= 100 && iType <= 102);
}

void Vesk_BehaviourParams_BTD_ModifyPathFind::SetTestParams(Kelto_Navigation::FunctorParams* pxParams)
{
    // Passing the object already held releases nothing, so it is not destroyed while still in use.
    if (m_pxTestParams && m_pxTestParams != pxParams)
    {
        // The object goes back to the navigation system while there is one; without an instance it
        // is deleted directly.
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
    // Version 0 held one 32-bit value that is not kept; the search settings stay as they are.
    if (uVersion == 0)
    {
        s32 iDropped = 0;
        xStream >> iDropped;
        return true;
    }
    if (uVersion <= 2)
        return ReadOlderLayout(xStream, uVersion);
    xStream >> m_iSearchFunctorType;
    xStream >> m_iTestParamsType;
    // A type of 0 or below means no settings object, and passing null also drops one left from an
    // earlier load.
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
            // Drops the partly read object; the type number stays as read.
            SetTestParams(nullptr);
            return false;
        }
    }
    else if (MakesTestParams(m_iTestParamsType))
    {
        // A missing object is acceptable only for a kind that stores no block. For type 50, say,
        // the stream still holds bytes of unknown length, and reading on would take them for the
        // refine type and whatever follows.
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream - the block of test parameters of "
                      "type %d cannot be read",
                      static_cast<int>(m_iTestParamsType));
        return false;
    }
    xStream >> m_iRefineFunctorType;
    return true;
}

namespace
{
// Fields of the older layout, each stored whatever the switches say.
class OlderLayoutReader
{
public:
    explicit OlderLayoutReader(Kelto_Chunk_Stream& rxStream) : m_rxStream(rxStream) {}
    // The comma expression performs the read and then yields true; when the bytes run short, &&
    // leaves the target untouched.
    bool Bool(bool& rb) { return Take(1) && (m_rxStream >> rb, true); }
    bool Float(f32& rf) { return Take(4) && (m_rxStream >> rf, true); }
    bool Meta(Vesk_MetaValue& rxValue)
    {
        m_bOk = m_bOk && rxValue.ReadFromChunkStream(m_rxStream);
        return m_bOk;
    }
    bool Ok() const { return m_bOk; }

private:
    bool Take(u32 uBytes)
    {
        // Once a field fails, m_bOk stays false and later calls no longer touch the stream, so a
        // caller can read a row of fields and test Ok() once at the end.
        m_bOk = m_bOk && m_rxStream.GetBytesLeft() >= uBytes;
        return m_bOk;
    }
    Kelto_Chunk_Stream& m_rxStream;
    bool m_bOk = true;
};
} // namespace

bool Vesk_BehaviourParams_BTD_ModifyPathFind::ReadOlderLayout(Kelto_Chunk_Stream& xStream, u32 uVersion)
{
    // The older layout stored the fields of the type-11 search's default test parameters, which
    // that search gives up; without them the rest of the tree would be read out of step.
    Kelto_Navigation::FunctorParams* pxParams = nullptr;
    if (Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance())
    {
        // The functor is made only to supply its default parameters and is destroyed at once; the
        // parameters are kept beyond it.
        if (Kelto_Navigation::NavigationFunctor* pxFunctor = pxSystem->CreateSearchFunctor(static_cast<u32>(iOLDER_LAYOUT_SEARCH_TYPE)))
        {
            pxParams = pxFunctor->CreateParams();
            pxSystem->DestroySearchFunctor(pxFunctor);
        }
    }
    m_iSearchFunctorType = iOLDER_LAYOUT_SEARCH_TYPE;
    if (!pxParams)
    {
        // Nothing could say how many bytes the fields take.
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream - version %u needs the test "
                      "parameters of search type 11, which cannot be made",
                      uVersion);
        return false;
    }
    // The older layout stores no type number, so it is taken from the object. A later save then
    // writes a number that matches the block after it.
    m_iTestParamsType = static_cast<s32>(pxParams->GetTypeID());
    SetTestParams(pxParams);
    if (!pxParams->IsOfType(Kelto_Navigation::FUNCTOR_PARAMS_TACTICAL_PATH))
        return true;
    // The fields go into a copy that starts from the defaults, and the object changes only once
    // they have all been read.
    Kelto_Navigation::TacticalParamsBlock xRead = static_cast<Kelto_Navigation::TacticalPathParams*>(pxParams)->m_xTactical;
    OlderLayoutReader xReader(xStream);
    // Version 2 added a factor to each of the three groups; a version 1 block lacks them, so the
    // default factors stay.
    const bool bSecondVersion = uVersion >= 2;
    xReader.Bool(xRead.m_bUseLineOfFire);
    if (bSecondVersion)
        xReader.Float(xRead.m_fLineOfFireFactor);
    xReader.Bool(xRead.m_bWantLineOfFire);
    xReader.Meta(xRead.m_xLineOfFireTarget);
    xReader.Bool(xRead.m_bUseCoverDistance);
    if (bSecondVersion)
        xReader.Float(xRead.m_fCoverDistanceFactor);
    xReader.Float(xRead.m_fCoverReferenceDistance);
    xReader.Bool(xRead.m_bAvoid);
    if (bSecondVersion)
        xReader.Float(xRead.m_fAvoidFactor);
    xReader.Meta(xRead.m_xAvoidRadius);
    xReader.Meta(xRead.m_xAvoidPosition);
    if (!xReader.Ok())
    {
        KELTO_ASSERTF(false,
                      "Vesk_BehaviourParams_BTD_ModifyPathFind::ReadFromChunkStream - the version %u block of test "
                      "parameters runs short",
                      uVersion);
        // This destroys the object pxParams points to, so the pointer must not be used afterwards.
        SetTestParams(nullptr);
        return false;
    }
    static_cast<Kelto_Navigation::TacticalPathParams*>(pxParams)->m_xTactical = xRead;
    return true;
}

void Vesk_BehaviourParams_BTD_ModifyPathFind::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    xStream << m_iSearchFunctorType;
    xStream << m_iTestParamsType;
    // The settings block sits between the two type numbers, where the reader looks for it; with no
    // object, nothing marks its absence but the type number.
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
    // Starting from a fresh value keeps anything from an earlier load out of the converted
    // reference.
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
