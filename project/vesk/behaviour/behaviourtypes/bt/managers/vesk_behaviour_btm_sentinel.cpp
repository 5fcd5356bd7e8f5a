/*
 * Takes a node through its main, success and final parts as a state machine. Activate clears the
 * flags and makes the first step, each Update until the finish makes another, and Step goes
 * through as many states as it can until a part has to be waited for. The part pointers are not
 * kept between steps: FindParts gets them from the parameters, so a save needs only the state
 * number and three flags beside the base class's data. The failure flags gathered on the way
 * decide the Sentinel's own result at the end.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_sentinel.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_sentinel.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTM_SENTINEL, Vesk_Behaviour_BTM_Sentinel, Vesk_BehaviourParams_BTM_Sentinel)

Vesk_Behaviour_BTM_Sentinel::Vesk_Behaviour_BTM_Sentinel(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(uType, pxBrain), m_uState(STATE_START_MAIN), m_bInterruptRequested(false),
      m_bMainFailed(false), m_bSuccessFailed(false)
{
}

Vesk_Behaviour_BTM_Sentinel::~Vesk_Behaviour_BTM_Sentinel() {}

bool Vesk_Behaviour_BTM_Sentinel::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_SENTINEL || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTM_Sentinel::DoUpdate(f32 fSeconds)
{
    // The running part's own DoUpdate is called from RunPart, inside Step, not from here.
    if (IsActive())
        Update(fSeconds);
}

void Vesk_Behaviour_BTM_Sentinel::FindParts(Parts& rxParts) const
{
    rxParts = Parts();
    const Vesk_BehaviourParams* pxParams = GetParams();
    // GetParams can give default parameters when the node is not found again. The check keeps the
    // cast to records of the right type; otherwise all three parts stay null and Step passes them
    // by.
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_SENTINEL))
        return;
    const Vesk_BehaviourParams_BTM_Sentinel* pxSentinel = static_cast<const Vesk_BehaviourParams_BTM_Sentinel*>(pxParams);
    // An ID of 0 means the part is not set, so no search is made for it.
    rxParts.m_pxMain = pxSentinel->m_uMainNodeID ? FindChildWithNodeID(pxSentinel->m_uMainNodeID) : nullptr;
    rxParts.m_pxSuccess = pxSentinel->m_uSuccessNodeID ? FindChildWithNodeID(pxSentinel->m_uSuccessNodeID) : nullptr;
    rxParts.m_pxFinal = pxSentinel->m_uFinalNodeID ? FindChildWithNodeID(pxSentinel->m_uFinalNodeID) : nullptr;
}

bool Vesk_Behaviour_BTM_Sentinel::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    m_uState = STATE_START_MAIN;
    m_bInterruptRequested = false;
    m_bMainFailed = false;
    m_bSuccessFailed = false;
    // The first part starts inside Activate. With no parts at all the states run 0, 3, 6, 9, 10
    // here, and the Sentinel is already finished and not failed when true is returned.
    Step(0.0f);
    return true;
}

void Vesk_Behaviour_BTM_Sentinel::Update(f32 fSeconds)
{
    Vesk_Behaviour_BTM_Base::Update(fSeconds);
    if (m_uState != STATE_FINISHED)
        Step(fSeconds);
}

bool Vesk_Behaviour_BTM_Sentinel::StartPart(Vesk_Behaviour* pxPart, bool& rbStartFailed)
{
    const bool bStarted = pxPart->Activate();
    rbStartFailed = !bStarted;
    // A part that finished in its start has not failed, whatever its bit says.
    if (!bStarted || pxPart->IsFinished())
        return false;
    if (!m_bInterruptRequested)
        return true;
    // With an interrupt pending, a part that can be interrupted at once is not waited for: false
    // sends Step to the stop state, and rbStartFailed stays false.
    if (pxPart->IsInterruptible())
        return false;
    pxPart->RequestInterrupt();
    return true;
}

bool Vesk_Behaviour_BTM_Sentinel::RunPart(Vesk_Behaviour* pxPart, f32 fSeconds)
{
    pxPart->DoUpdate(fSeconds);
    // The part gets its update before the request is looked at, so a pending interrupt ends the
    // wait only once the part itself is interruptible.
    return !pxPart->IsFinished() && !(m_bInterruptRequested && pxPart->IsInterruptible());
}

void Vesk_Behaviour_BTM_Sentinel::Step(f32 fSeconds)
{
    Parts xParts;
    FindParts(xParts);
    bool bStartFailed = false;
    // Each pass returns or moves to a higher state, so the loop ends. A part that starts here gets
    // its first RunPart in a later Step, so fSeconds goes to one part at most.
    for (;;)
    {
        switch (m_uState)
        {
        case STATE_START_MAIN:
            if (!xParts.m_pxMain)
            {
                m_uState = STATE_START_SUCCESS;
                break;
            }
            if (StartPart(xParts.m_pxMain, bStartFailed))
            {
                m_bMainFailed = bStartFailed;
                m_uState = STATE_RUN_MAIN;
                return;
            }
            m_bMainFailed = bStartFailed;
            m_uState = STATE_STOP_MAIN;
            break;
        case STATE_RUN_MAIN:
            if (xParts.m_pxMain)
            {
                if (RunPart(xParts.m_pxMain, fSeconds))
                    return;
                // An interrupted part is judged by its own failed bit; the interrupt alone is no
                // failure.
                m_bMainFailed = xParts.m_pxMain->HasFailed();
            }
            m_uState = STATE_STOP_MAIN;
            break;
        case STATE_STOP_MAIN:
            // Also reached after a failed start, so Stop follows a refused Activate too.
            if (xParts.m_pxMain)
                xParts.m_pxMain->Stop();
            // A failed main part or a pending interrupt goes from state 2 to 6, past the success
            // part; otherwise 2 leads to 3.
            m_uState = (m_bMainFailed || m_bInterruptRequested) ? STATE_START_FINAL : STATE_START_SUCCESS;
            break;
        case STATE_START_SUCCESS:
            if (!xParts.m_pxSuccess)
            {
                m_uState = STATE_START_FINAL;
                break;
            }
            if (StartPart(xParts.m_pxSuccess, bStartFailed))
            {
                m_bSuccessFailed = bStartFailed;
                m_uState = STATE_RUN_SUCCESS;
                return;
            }
            m_bSuccessFailed = bStartFailed;
            m_uState = STATE_STOP_SUCCESS;
            break;
        case STATE_RUN_SUCCESS:
            if (xParts.m_pxSuccess)
            {
                if (RunPart(xParts.m_pxSuccess, fSeconds))
                    return;
                m_bSuccessFailed = xParts.m_pxSuccess->HasFailed();
            }
            m_uState = STATE_STOP_SUCCESS;
            break;
        case STATE_STOP_SUCCESS:
            if (xParts.m_pxSuccess)
                xParts.m_pxSuccess->Stop();
            m_uState = STATE_START_FINAL;
            break;
        case STATE_START_FINAL:
            if (!xParts.m_pxFinal)
            {
                m_uState = STATE_FINISH;
                break;
            }
            // The final part's result is not recorded.
            if (StartPart(xParts.m_pxFinal, bStartFailed))
            {
                m_uState = STATE_RUN_FINAL;
                return;
            }
            m_uState = STATE_STOP_FINAL;
            break;
        case STATE_RUN_FINAL:
            if (xParts.m_pxFinal && RunPart(xParts.m_pxFinal, fSeconds))
                return;
            m_uState = STATE_STOP_FINAL;
            break;
        case STATE_STOP_FINAL:
            if (xParts.m_pxFinal)
                xParts.m_pxFinal->Stop();
            m_uState = STATE_FINISH;
            break;
        case STATE_FINISH:
            // A failed final part does not count: main and success both good with final failed
            // still gives success.
            SetFailed(m_bMainFailed || m_bSuccessFailed);
            SetFinished(true);
            m_uState = STATE_FINISHED;
            return;
        default:
            return;
        }
    }
}

bool Vesk_Behaviour_BTM_Sentinel::CanBeInterrupted()
{
    Parts xParts;
    FindParts(xParts);
    switch (m_uState)
    {
    case STATE_RUN_MAIN:
        return !xParts.m_pxSuccess && !xParts.m_pxFinal;
    case STATE_RUN_SUCCESS:
        return !xParts.m_pxFinal;
    case STATE_RUN_FINAL:
    case STATE_FINISHED:
        return true;
    // Step returns only in a running state or the finished one, so this answers calls made while a
    // part is being started or stopped.
    default:
        return false;
    }
}

bool Vesk_Behaviour_BTM_Sentinel::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Sentinel", uVersion) ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    u32 uState = 0;
    xStream >> uState;
    // Checked before it is stored: a state of 11 would fall to the default in Step and never
    // finish.
    if (uState > STATE_FINISHED)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTM_Sentinel::ReadFromChunkStream - state %u is not a state", uState);
        return false;
    }
    m_uState = uState;
    xStream >> m_bInterruptRequested;
    xStream >> m_bMainFailed;
    xStream >> m_bSuccessFailed;
    return true;
}

void Vesk_Behaviour_BTM_Sentinel::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    // Same order as ReadFromChunkStream takes them; the two must change together.
    xStream << m_uState;
    xStream << m_bInterruptRequested;
    xStream << m_bMainFailed;
    xStream << m_bSuccessFailed;
}
