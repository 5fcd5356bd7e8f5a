/*
 * Runs its children side by side and ends by the execution mode. Activate starts them in order,
 * Update drives the active ones, and both pass a child that has ended to OnActiveChildFinished,
 * which records it and applies the mode. WindDown then either finishes the manager at once or
 * raises m_bStopping, after which Update waits until IsInterruptible holds. The recorded children
 * and the three flags are saved and read back in one fixed order.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_parallel.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_parallel.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTM_PARALLEL, Vesk_Behaviour_BTM_Parallel, Vesk_BehaviourParams_BTM_Parallel)

Vesk_Behaviour_BTM_Parallel::Vesk_Behaviour_BTM_Parallel(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(uType, pxBrain), m_bAnyChildFailed(false), m_bAnyChildSucceeded(false),
      m_bStopping(false)
{
}

Vesk_Behaviour_BTM_Parallel::~Vesk_Behaviour_BTM_Parallel() {}

bool Vesk_Behaviour_BTM_Parallel::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_PARALLEL || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTM_Parallel::DoUpdate(f32 fSeconds)
{
    if (IsActive())
        Update(fSeconds);
}

bool Vesk_Behaviour_BTM_Parallel::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    m_xFinishedChildren.Clear();
    // The capacity doubles as the number of children to wait for: OnActiveChildFinished compares
    // the size with it. A larger capacity would keep that test false for good, as a child is
    // recorded only once.
    m_xFinishedChildren.Reserve(CountChildren(true));
    m_bAnyChildFailed = false;
    m_bAnyChildSucceeded = false;
    m_bStopping = false;
    if (!GetFirstChild())
    {
        // Without children no result would ever arrive to finish the manager.
        SetFinished(true);
        return true;
    }
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        // A child that refuses to start is handled like one that finished during its start.
        if (pxChild->Activate() && !pxChild->IsFinished())
            continue;
        OnActiveChildFinished(pxChild);
        // The children after this one are never started.
        if (IsFinished() || m_bStopping)
            break;
    }
    return true;
}

void Vesk_Behaviour_BTM_Parallel::Update(f32 fSeconds)
{
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        if (!pxChild->IsActive())
            continue;
        pxChild->DoUpdate(fSeconds);
        if (!pxChild->IsFinished())
            continue;
        // Winding down, results no longer count.
        if (m_bStopping)
        {
            pxChild->Stop();
            continue;
        }
        OnActiveChildFinished(pxChild);
        if (IsFinished())
            break;
    }
    // Reached after WindDown and also after an interrupt request, since OnInterruptRequest raises
    // the same flag. The failed state stays as it was last set.
    if (m_bStopping && IsInterruptible())
        SetFinished(true);
    Vesk_Behaviour_BTM_Base::Update(fSeconds);
}

void Vesk_Behaviour_BTM_Parallel::WindDown(bool bFailed)
{
    // The verdict is fixed before the wait, because Update ignores the results of children that
    // end while m_bStopping is set.
    SetFailed(bFailed);
    if (IsInterruptible())
    {
        SetFinished(true);
        return;
    }
    RequestInterrupt();
    m_bStopping = true;
}

void Vesk_Behaviour_BTM_Parallel::OnActiveChildFinished(Vesk_Behaviour* pxChild)
{
    if (!pxChild)
        return;
    // Read before Stop, so the result does not hang on what Stop does to the child's state.
    const bool bFailed = pxChild->HasFailed();
    m_bAnyChildFailed |= bFailed;
    m_bAnyChildSucceeded |= !bFailed;
    u32 uFound = 0;
    // A child restarted under EXECUTE_CONTINUOUSLY can finish many times, so the search keeps the
    // size a count of distinct children.
    if (!m_xFinishedChildren.FindIndex(pxChild, uFound))
        m_xFinishedChildren.PushBack(pxChild);
    pxChild->Stop();
    const bool bAllRecorded = m_xFinishedChildren.GetSize() >= m_xFinishedChildren.GetCapacity();
    switch (m_iExecutionMode)
    {
    case EXECUTE_ONE:
        WindDown(m_bAnyChildFailed);
        break;
    case EXECUTE_UNTIL_FAILURE:
        if (m_bAnyChildFailed || bAllRecorded)
            WindDown(m_bAnyChildFailed);
        break;
    case EXECUTE_UNTIL_SUCCESS:
        // With three children, a failure and then a success end the manager as succeeded on the
        // second result; three failures end it as failed on the third.
        if (m_bAnyChildSucceeded || bAllRecorded)
            WindDown(!m_bAnyChildSucceeded);
        break;
    case EXECUTE_ALL:
        // By now each child has ended and been stopped, so there is nothing to wind down and the
        // manager finishes directly.
        if (bAllRecorded)
        {
            SetFailed(m_bAnyChildFailed);
            SetFinished(true);
        }
        break;
    case EXECUTE_CONTINUOUSLY:
        // Started again at once; a child that finishes in that start is seen at the next update.
        pxChild->Activate();
        break;
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTM_Parallel::OnActiveChildFinished - bad execution policy (%d)",
                      m_iExecutionMode);
        SetFailed(m_bAnyChildFailed);
        SetFinished(true);
        break;
    }
}

// ---------------------------------------------------------------------------
// Saved state: children by their index among the direct children.

bool Vesk_Behaviour_BTM_Parallel::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Parallel", uVersion) ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    m_xFinishedChildren.Reserve(CountChildren(true));
    u32 uNumRecorded = 0;
    if (!ReadChildIndexCount(xStream, "Vesk_Behaviour_BTM_Parallel", uNumRecorded))
        return false;
    m_xFinishedChildren.Clear();
    for (u32 u = 0; u < uNumRecorded; ++u)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        Vesk_Behaviour* pxChild = ChildAt(uIndex);
        u32 uFound = 0;
        // Unknown indices and repeats are dropped, as a repeat would bring the size up to the
        // capacity too early.
        if (pxChild && !m_xFinishedChildren.FindIndex(pxChild, uFound))
            m_xFinishedChildren.PushBack(pxChild);
    }
    xStream >> m_bAnyChildFailed;
    // Version 0 data holds only the failure flag; version 1 adds success and version 2 stopping. A
    // flag the data lacks keeps its present value.
    if (uVersion >= 1)
        xStream >> m_bAnyChildSucceeded;
    if (uVersion >= 2)
        xStream >> m_bStopping;
    return true;
}

void Vesk_Behaviour_BTM_Parallel::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // ReadFromChunkStream takes the values in exactly this order. A new field needs a higher
    // version and a matching version test there.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_xFinishedChildren.GetSize();
    for (u32 u = 0; u < m_xFinishedChildren.GetSize(); ++u)
        xStream << IndexOf(m_xFinishedChildren[u]);
    xStream << m_bAnyChildFailed;
    xStream << m_bAnyChildSucceeded;
    xStream << m_bStopping;
}
