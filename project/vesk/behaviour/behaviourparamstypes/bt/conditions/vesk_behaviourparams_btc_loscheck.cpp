/*
 * Names the test-against settings and builds, saves and loads the line-of-sight parameters. The
 * writer stores just the newest layout, while the reader also accepts older ones by skipping the
 * fields a block's version lacks. Since later versions put new fields between old ones, the order
 * of the version tests matters as much as their numbers.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_loscheck.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"

// Any value outside the two named cases, such as 7, gives the Everything text, so the result is
// never null.
const char* Vesk_GetLOSTestAgainstName(s32 iTestAgainst)
{
    switch (iTestAgainst)
    {
    case VESK_LOS_TEST_AGAINST_ENVIRONMENT:
        return "Test Against Environment";
    case VESK_LOS_TEST_AGAINST_ENTITIES:
        return "Test Against Entities";
    default:
        return "Test Against Everything";
    }
}

Vesk_BehaviourParams_BTC_LOSCheck::Vesk_BehaviourParams_BTC_LOSCheck(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTC_Base(uParamsType, uBehaviourType), m_uFromMarker(0), m_uToMarker(0), m_fMaxRange(100.0f),
      m_uQueryClass(10), m_uPolyFlags(0xFFFFFFFFu), m_bQueryFlag(true), m_iTestAgainst(VESK_LOS_TEST_AGAINST_ENVIRONMENT)
{
    // Re-tested whenever game time has moved on.
    m_xTestInterval.SetConstant(0.0f);
}

bool Vesk_BehaviourParams_BTC_LOSCheck::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_LOS_CHECK || Vesk_BehaviourParams_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTC_LOSCheck::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // Version 3 passes and 4 is refused before any of the base's data is read.
    if (uVersion > uCHUNK_VERSION)
    {
        // The report of this reader never named its class.
        KELTO_ASSERTF(false, "Unhandled chunk version (%u)", uVersion);
        return false;
    }
    if (!Vesk_BehaviourParams_BTC_Base::ReadFromChunkStream(xStream) || !m_xFrom.ReadFromChunkStream(xStream))
        return false;
    // Each field is read from the version that brought it; older blocks keep the defaults.
    if (uVersion >= 2)
        xStream >> m_uFromMarker;
    if (!m_xTo.ReadFromChunkStream(xStream))
        return false;
    if (uVersion >= 2)
        xStream >> m_uToMarker;
    if (uVersion >= 3 && !m_xTargetObject.ReadFromChunkStream(xStream))
        return false;
    // A version 1 block goes from m_xTo straight to this range, with no markers or objects, and
    // then to the query settings. A version 0 block ended at m_xTo.
    if (uVersion >= 1)
        xStream >> m_fMaxRange;
    if (uVersion >= 3 && !m_xIgnoreObject.ReadFromChunkStream(xStream))
        return false;
    if (uVersion >= 1)
    {
        // The writer casts the signed setting to u32, so it is read as one and cast back.
        u32 uTestAgainst = 0;
        xStream >> m_uQueryClass >> m_uPolyFlags >> m_bQueryFlag >> uTestAgainst;
        m_iTestAgainst = static_cast<s32>(uTestAgainst);
    }
    return true;
}

void Vesk_BehaviourParams_BTC_LOSCheck::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTC_Base::WriteToChunkStream(xStream);
    m_xFrom.WriteToChunkStream(xStream);
    xStream << m_uFromMarker;
    m_xTo.WriteToChunkStream(xStream);
    xStream << m_uToMarker;
    m_xTargetObject.WriteToChunkStream(xStream);
    xStream << m_fMaxRange;
    m_xIgnoreObject.WriteToChunkStream(xStream);
    xStream << m_uQueryClass << m_uPolyFlags << m_bQueryFlag << static_cast<u32>(m_iTestAgainst);
}
