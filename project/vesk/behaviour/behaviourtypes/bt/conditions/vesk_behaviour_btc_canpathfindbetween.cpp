/*
 * Answers whether a path joins two positions by running a complete search inside DoTest. The node
 * holds one functor from its construction to its destruction, but DoTest only checks that it
 * exists and acquires a second one for the search, which it releases before returning. Both come
 * from the brain and must go back to it. The outcome flags, the stamp and the delay are saved; the
 * functors and the path are not.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_canpathfindbetween.h"

#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/ai/kelto_navigation_searchkinds.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canpathfindbetween.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
const u32 uCAN_PATHFIND_BETWEEN_BEHAVIOUR_TYPE = 906;
}

VESK_BT_REGISTER_NODE(uCAN_PATHFIND_BETWEEN_BEHAVIOUR_TYPE, Vesk_Behaviour_BTC_CanPathfindBetween,
                      Vesk_BehaviourParams_BTC_CanPathfindBetween)

Vesk_Behaviour_BTC_CanPathfindBetween::Vesk_Behaviour_BTC_CanPathfindBetween(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTC_Base(uType, pxBrain),
      m_fSearchDelay(Kelto_Random::GetFloatInRange(0.0f, 1.0f)),
      m_pxFTFunctor(pxBrain ? pxBrain->AcquirePathSearch(Kelto_Navigation::FUNCTOR_TYPE_PATH_FIND) : nullptr)
{
    // The functor is null when there is no brain or the brain gives none; DoTest then answers
    // false each time.
    KELTO_ASSERT(m_pxFTFunctor, "Vesk_Behaviour_BTC_CanPathfindBetween - could not create navigation functor");
}

Vesk_Behaviour_BTC_CanPathfindBetween::~Vesk_Behaviour_BTC_CanPathfindBetween()
{
    // The held functor goes back to the brain it came from, and the pointer is cleared so that it
    // cannot be used again.
    if (m_pxFTFunctor && GetBrain())
        GetBrain()->ReleasePathSearch(m_pxFTFunctor);
    m_pxFTFunctor = nullptr;
    m_xPath.RemoveAll();
}

bool Vesk_Behaviour_BTC_CanPathfindBetween::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == uCAN_PATHFIND_BETWEEN_BEHAVIOUR_TYPE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_CanPathfindBetween::OnStop()
{
    // Only a waypoint search still working needs to be stopped, and the type check must come
    // before the cast to WaypointSearchFunctor.
    if (m_pxFTFunctor && m_pxFTFunctor->GetStatus() == Kelto_Navigation::STATUS_WORKING &&
        m_pxFTFunctor->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_WAYPOINT_SEARCH))
        if (Kelto_AI_Navigation_System* pxSystem = Kelto_AI_Navigation_System::GetInstance())
            pxSystem->AsynchStopSearchingWaypoints(static_cast<Kelto_Navigation::WaypointSearchFunctor*>(m_pxFTFunctor));
    return Vesk_Behaviour_BTC_Base::OnStop();
}

void Vesk_Behaviour_BTC_CanPathfindBetween::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTC_Base::PerFrameUpdate(fSeconds);
    // A delay that has reached zero or less is replaced by a new one between 0 and 1.
    if (m_fSearchDelay <= 0.0f)
        m_fSearchDelay = Kelto_Random::GetFloatInRange(0.0f, 1.0f);
}

void Vesk_Behaviour_BTC_CanPathfindBetween::DrawWaitingDelay()
{
    // The span is at least 1, so the -1 of an unresolved interval still gives a usable range. With
    // an interval of 4 the jitter lies within 0.4 either way, and the delay is drawn from 0 up to
    // a limit between 3.6 and 4.4.
    const f32 fSpan = Kelto_Maths::Max(1.0f, GetTestInterval());
    const f32 fJitter = Kelto_Random::GetFloatInRange(-0.1f * fSpan, 0.1f * fSpan);
    m_fSearchDelay = Kelto_Random::GetFloatInRange(0.0f, fSpan + fJitter);
}

bool Vesk_Behaviour_BTC_CanPathfindBetween::DoTest(s32)
{
    if (!m_pxFTFunctor)
        return false;
    const Vesk_BehaviourParams* pxParams = GetParams();
    Vesk_Brain* pxBrain = GetBrain();
    bool bSetUp = pxParams && pxParams->IsBaseOrDerivativeOf(uCAN_PATHFIND_BETWEEN_BEHAVIOUR_TYPE) && pxBrain;
    Kelto_Vector_3 xStart(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 xEnd(0.0f, 0.0f, 0.0f);
    if (bSetUp)
    {
        const Vesk_BehaviourParams_BTC_CanPathfindBetween* pxOwn =
            static_cast<const Vesk_BehaviourParams_BTC_CanPathfindBetween*>(pxParams);
        // The end position is not resolved when the start fails. Either failure draws a new delay
        // and leads to the false answer below.
        if (!Kelto_Navigation::ResolveMetaVector(pxOwn->m_xStartPosition, this, xStart) ||
            !Kelto_Navigation::ResolveMetaVector(pxOwn->m_xEndPosition, this, xEnd))
        {
            DrawWaitingDelay();
            bSetUp = false;
        }
    }
    // A search of its own, of the kind the held one is (the game's, where the game makes its
    // own), run to its end at once: nothing of it outlives the call.
    Kelto_Navigation::NavigationFunctor* pxFunctor =
        bSetUp ? pxBrain->AcquirePathSearch(Kelto_Navigation::FUNCTOR_TYPE_PATH_FIND) : nullptr;
    // A functor of another kind cannot take the cast below, so it is given back and the test
    // fails. This exit clears m_bPathFound but leaves m_bHasResult and the stamp as the last
    // search set them.
    if (!pxFunctor || !pxFunctor->IsOfType(Kelto_Navigation::FUNCTOR_TYPE_PATH_FIND))
    {
        if (pxFunctor)
            pxBrain->ReleasePathSearch(pxFunctor);
        m_bPathFound = false;
        return false;
    }
    Kelto_Navigation::PathFindFunctor* pxSearch = static_cast<Kelto_Navigation::PathFindFunctor*>(pxFunctor);
    Kelto_Navigation::Path xPath;
    pxSearch->SetTestParams(pxBrain->GetPathSearchParameters());
    pxSearch->SetArrivalParams(pxBrain->GetPathRefineParameters());
    (void)pxSearch->SetStartAndGoal(xStart, xEnd);
    pxSearch->SetPath(&xPath);
    // Set before the run and whatever its outcome: a search that finds no way is a result too.
    m_bHasResult = true;
    const u32 uStatus = pxSearch->Run();
    // A search may end found without a single point (a kind of the game's that finishes
    // early): there is no way to walk then.
    m_bPathFound = uStatus == Kelto_Navigation::STATUS_COMPLETE && xPath.GetCount() > 0;
    // The stamp must be read while the functor is still held, before the release below.
    m_uSearchStamp = pxSearch->GetChangeStamp();
    // The functor points at the local path, so it is detached before it goes back to the brain;
    // otherwise it would keep a pointer to an object that ends with this call.
    pxSearch->SetPath(nullptr);
    xPath.RemoveAll();
    pxBrain->ReleasePathSearch(pxSearch);
    return m_bPathFound;
}

bool Vesk_Behaviour_BTC_CanPathfindBetween::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_CanPathfindBetween", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Versions 0 and 1 hold two values ahead of the delay. Both are read into the same object,
    // since only the stream's position matters.
    if (uVersion < 2)
    {
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream) || !xDropped.ReadFromChunkStream(xStream))
            return false;
    }
    xStream >> m_fSearchDelay;
    // Version 0 has no stamp, so the member keeps the value it had, which is 0 in a new object.
    if (uVersion >= 1)
        xStream >> m_uSearchStamp;
    xStream >> m_bHasResult >> m_bPathFound;
    return true;
}

void Vesk_Behaviour_BTC_CanPathfindBetween::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
    // Same order as the reads above, with the stamp between the delay and the two flags.
    xStream << m_fSearchDelay << m_uSearchStamp << m_bHasResult << m_bPathFound;
}
