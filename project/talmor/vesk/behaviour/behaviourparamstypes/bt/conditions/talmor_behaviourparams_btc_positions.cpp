/*
 * Streams the parameters of three position conditions and registers each under its node type. Each
 * block is a version word, the condition base block and then the class's own values, written in
 * the order in which they are read. The choose-position class also owns a heap object whose class
 * is known only from a kind number in the stream: the read creates the object from that number,
 * lets it read its own block and hands it to SetFunctorParams. IsKindWithoutParams decides on both
 * sides whether such a block is there at all.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/conditions/talmor_behaviourparams_btc_positions.h"

#include "kelto/independent/ai/kelto_navigation_functorparams.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

// This class is registered under the tactical-node type although its name speaks of an encountered
// enemy; the type is what links it to a node.
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE, Talmor_BehaviourParams_BTC_HasEncounteredEnemy)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT, Talmor_BehaviourParams_BTC_IsAtEmergePoint)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION, Talmor_BehaviourParams_BTC_CanChoosePosition)

namespace
{
// Class number that goes with the unregistered GUID in the default cover point, so that the empty
// value still has a type.
const u32 uCOVER_POINT_CLASS = 56;
}

// ---------------------------------------------------------------- Should Use Tactical Node

Talmor_BehaviourParams_BTC_HasEncounteredEnemy::Talmor_BehaviourParams_BTC_HasEncounteredEnemy(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE, uBehaviourType)
{
}

bool Talmor_BehaviourParams_BTC_HasEncounteredEnemy::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTC_HasEncounteredEnemy::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A newer block is read as the newest known one.
    KELTO_ASSERTF(uVersion <= uCHUNK_VERSION,
                  "Talmor_BehaviourParams_BTC_HasEncounteredEnemy::ReadFromChunkStream\nUnknown chunck version ( %d ) "
                  "being read in",
                  static_cast<int>(uVersion));
    // Versions 0 and 1 take the same path: the version only feeds the assertion, and a false
    // result can come only from these two reads.
    return Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xValue.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTC_HasEncounteredEnemy::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xValue.WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Is At Emerge Point

Talmor_BehaviourParams_BTC_IsAtEmergePoint::Talmor_BehaviourParams_BTC_IsAtEmergePoint(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT, uBehaviourType),
      m_xCoverPoint(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(KELTO_GUID_UNREGISTERED, uCOVER_POINT_CLASS))),
      m_xPosition(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 0.0f))),
      m_xDistance(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(0.0f))
{
}

bool Talmor_BehaviourParams_BTC_IsAtEmergePoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTC_IsAtEmergePoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Unlike in the tactical-node read, any version but the known one ends the read here, since
    // the parts below are laid out for that version alone.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false,
                      "Talmor_BehaviourParams_BTC_IsAtEmergePoint::ReadFromChunkStream\nUnknown chunck version ( %d ) "
                      "being read in",
                      static_cast<int>(uVersion));
        return false;
    }
    // The constructor lists no value for m_xReturnAnimation, so it stays default-constructed until
    // this last read is reached.
    return Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) && m_xCoverPoint.ReadFromChunkStream(xStream) &&
           m_xPosition.ReadFromChunkStream(xStream) && m_xDistance.ReadFromChunkStream(xStream) &&
           m_xReturnAnimation.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTC_IsAtEmergePoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    // Same order as the read: cover point, position, distance, return animation. Swapping two of
    // them here would put each into the other's field on the next load.
    m_xCoverPoint.WriteToChunkStream(xStream);
    m_xPosition.WriteToChunkStream(xStream);
    m_xDistance.WriteToChunkStream(xStream);
    m_xReturnAnimation.WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Can Choose Position

Talmor_BehaviourParams_BTC_CanChoosePosition::Talmor_BehaviourParams_BTC_CanChoosePosition(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION, uBehaviourType),
      m_iFunctorKind(iPOSITION_SEARCH_KIND), m_iFunctorParamsKind(0), m_pxFunctorParams(nullptr)
{
}

// Defined here, where the functor header makes the class complete; a delete that sees only the
// forward declaration could not run the object's destructor. A null pointer needs no test, as
// delete ignores it.
Talmor_BehaviourParams_BTC_CanChoosePosition::~Talmor_BehaviourParams_BTC_CanChoosePosition()
{
    delete m_pxFunctorParams;
}

bool Talmor_BehaviourParams_BTC_CanChoosePosition::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

// Read and write both ask this function, so they agree on whether an object block follows the
// kind. After kind 510 the search position comes at once; after kind 513 the object's block comes
// first. Adding a kind here therefore changes how existing blocks of that kind are read.
bool Talmor_BehaviourParams_BTC_CanChoosePosition::IsKindWithoutParams(s32 iKind)
{
    return iKind == 0 || iKind == 12 || iKind == 510 || iKind == 511;
}

void Talmor_BehaviourParams_BTC_CanChoosePosition::SetFunctorParams(s32 iKind, Kelto_Navigation::FunctorParams* pxParams)
{
    // Frees the object held before, so a second read does not leak the first one's. pxParams must
    // not be that same object, and the caller must not delete it afterwards. Kind and pointer
    // change together because the write relies on them matching.
    delete m_pxFunctorParams;
    m_iFunctorParamsKind = iKind;
    m_pxFunctorParams = pxParams;
}

bool Talmor_BehaviourParams_BTC_CanChoosePosition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_BehaviourParams_BTC_CanChoosePosition::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    s32 iParamsKind = 0;
    // m_iFunctorKind goes straight into the member, while the parameter kind waits in a local
    // until its object has been read.
    xStream >> m_iFunctorKind >> iParamsKind;
    Kelto_Navigation::FunctorParams* pxParams = nullptr;
    if (!IsKindWithoutParams(iParamsKind))
    {
        // The object's block can only be found by the object of its kind: a kind the navigation
        // system does not know leaves the rest of the tree out of step.
        pxParams = Kelto_Navigation::CreateFunctorParamsOfKind(static_cast<u32>(iParamsKind));
        if (!pxParams)
        {
            KELTO_ASSERTF(false,
                          "Talmor_BehaviourParams_BTC_CanChoosePosition::ReadFromChunkStream - unknown functor parameter "
                          "kind (%d)",
                          static_cast<int>(iParamsKind));
            return false;
        }
        // The object still belongs to this method, so a failure frees it here;
        // m_iFunctorParamsKind and m_pxFunctorParams keep their earlier values.
        if (!pxParams->ReadFromChunkStream(xStream))
        {
            delete pxParams;
            return false;
        }
    }
    // Also called with null for a kind without parameters, which drops any object left from an
    // earlier read. From here on the member owns the object, so a failure in the last two reads
    // needs no cleanup.
    SetFunctorParams(iParamsKind, pxParams);
    return m_xSearchPosition.ReadFromChunkStream(xStream) && m_xResult.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTC_CanChoosePosition::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    // A kind whose object is missing is written as one without: its reader then stays in step.
    const s32 iKind = m_pxFunctorParams || IsKindWithoutParams(m_iFunctorParamsKind) ? m_iFunctorParamsKind : 0;
    // With no object held, kind 700 goes out as 0 and kind 12 stays 12, and neither is followed by
    // a block.
    xStream << m_iFunctorKind << iKind;
    // Tests the kind as well as the pointer: an object set under kind 12 is not written, because
    // the reader expects no block after 12.
    if (m_pxFunctorParams && !IsKindWithoutParams(iKind))
        m_pxFunctorParams->WriteToChunkStream(xStream);
    m_xSearchPosition.WriteToChunkStream(xStream);
    m_xResult.WriteToChunkStream(xStream);
}
