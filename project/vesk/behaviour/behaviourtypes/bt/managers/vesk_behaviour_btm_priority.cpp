/*
 * Runs children one after another, with m_pxActiveChild naming the one in progress. StartChild
 * sets that field, and OnActiveChildFinished records the child's result, stops it, clears the
 * field and applies the execution mode. Activate walks the children until one keeps running or the
 * manager finishes; Update drives that child and, once it has ended, looks for the next in sibling
 * order, wrapping round. The record of finished children, the result flags and the active child
 * are saved by index.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_priority.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_priority.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTM_SERIAL, Vesk_Behaviour_BTM_Serial, Vesk_BehaviourParams_BTM_Serial)

Vesk_Behaviour_BTM_Serial::Vesk_Behaviour_BTM_Serial(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(uType, pxBrain), m_bAnyChildFailed(false), m_bAnyChildSucceeded(false),
      m_pxActiveChild(nullptr)
{
}

Vesk_Behaviour_BTM_Serial::~Vesk_Behaviour_BTM_Serial() {}

bool Vesk_Behaviour_BTM_Serial::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_SERIAL || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTM_Serial::DoUpdate(f32 fSeconds)
{
    if (IsActive())
        Update(fSeconds);
}

bool Vesk_Behaviour_BTM_Serial::StartChild(Vesk_Behaviour* pxChild)
{
    // Set before the start, because a child that ends at once is handed to OnActiveChildFinished,
    // which finds it through this field.
    m_pxActiveChild = pxChild;
    return pxChild->Activate() && !pxChild->IsFinished();
}

bool Vesk_Behaviour_BTM_Serial::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    m_xFinishedChildren.RemoveAll();
    m_bAnyChildFailed = false;
    m_bAnyChildSucceeded = false;
    m_pxActiveChild = nullptr;
    if (!GetFirstChild())
    {
        SetFinished(true);
        return true;
    }
    // If every child ends in its start and the mode does not finish the manager, the loop runs out
    // with no active child, and the next Update begins again at the first.
    for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        if (StartChild(pxChild))
            break;
        OnActiveChildFinished();
        if (IsFinished())
            break;
    }
    return true;
}

void Vesk_Behaviour_BTM_Serial::Update(f32 fSeconds)
{
    // Kept aside because OnActiveChildFinished clears m_pxActiveChild, and the search below needs
    // to know where to go on from.
    Vesk_Behaviour* pxPrevious = m_pxActiveChild;
    if (m_pxActiveChild)
    {
        m_pxActiveChild->DoUpdate(fSeconds);
        if (m_pxActiveChild->IsFinished())
            OnActiveChildFinished();
    }
    Vesk_Behaviour_BTM_Base::Update(fSeconds);
    // Either the mode has finished the manager or the child is still running; in both cases
    // nothing new may start.
    if (IsFinished() || m_pxActiveChild)
        return;
    // On from the child after the one that ran; one pass at most, so no child is tried
    // twice in an update.
    Vesk_Behaviour* pxNext = (pxPrevious && pxPrevious->GetSibling()) ? pxPrevious->GetSibling() : GetFirstChild();
    // With children A, B and C where B just ended, C is tried, then A, and the walk stops on
    // reaching B. An only child is its own predecessor, so it is not restarted here but in the
    // next update.
    while (pxNext && pxNext != pxPrevious)
    {
        if (StartChild(pxNext))
            return;
        // With no child before it, the first one tried marks where the pass must end.
        if (!pxPrevious)
            pxPrevious = pxNext;
        // OnActiveChildFinished clears the active child, so the place in the sibling chain is held
        // here.
        Vesk_Behaviour* pxTried = pxNext;
        OnActiveChildFinished();
        if (IsFinished())
            return;
        pxNext = pxTried->GetSibling() ? pxTried->GetSibling() : GetFirstChild();
        if (pxNext == pxPrevious)
            pxNext = nullptr;
    }
    m_pxActiveChild = nullptr;
}

void Vesk_Behaviour_BTM_Serial::OnActiveChildFinished()
{
    Vesk_Behaviour* pxChild = m_pxActiveChild;
    if (!pxChild)
        return;
    const bool bFailed = pxChild->HasFailed();
    m_bAnyChildFailed |= bFailed;
    m_bAnyChildSucceeded |= !bFailed;
    // Children come round again under modes that keep running; recording each once makes the count
    // below one of distinct children.
    if (!m_xFinishedChildren.Find(pxChild))
        m_xFinishedChildren.AddTail(pxChild);
    pxChild->Stop();
    m_pxActiveChild = nullptr;
    const bool bAllRecorded = m_xFinishedChildren.GetCount() >= CountChildren(true);
    switch (m_iExecutionMode)
    {
    case EXECUTE_ONE:
        SetFailed(m_bAnyChildFailed);
        SetFinished(true);
        break;
    case EXECUTE_UNTIL_FAILURE:
        if (m_bAnyChildFailed || bAllRecorded)
        {
            SetFailed(m_bAnyChildFailed);
            SetFinished(true);
        }
        break;
    case EXECUTE_UNTIL_SUCCESS:
        // Two failures out of three children leave the manager running. A success on the third
        // ends it as succeeded, a third failure as failed.
        if (m_bAnyChildSucceeded || bAllRecorded)
        {
            SetFailed(!m_bAnyChildSucceeded);
            SetFinished(true);
        }
        break;
    case EXECUTE_ALL:
        if (bAllRecorded)
        {
            SetFailed(m_bAnyChildFailed);
            SetFinished(true);
        }
        break;
    // Nothing to decide: the active child is already cleared, so the caller moves on to the next.
    case EXECUTE_CONTINUOUSLY:
        break;
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTM_Serial::PerFrameUpdate - bad execution policy (%d)", m_iExecutionMode);
        SetFailed(m_bAnyChildFailed);
        SetFinished(true);
        break;
    }
}

// ---------------------------------------------------------------------------
// Saved state: children by their index among the direct children.

bool Vesk_Behaviour_BTM_Serial::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Serial", uVersion) ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    u32 uNumRecorded = 0;
    if (!ReadChildIndexCount(xStream, "Vesk_Behaviour_BTM_Serial", uNumRecorded))
        return false;
    m_xFinishedChildren.RemoveAll();
    for (u32 u = 0; u < uNumRecorded; ++u)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        Vesk_Behaviour* pxChild = ChildAt(uIndex);
        if (pxChild && !m_xFinishedChildren.Find(pxChild))
            m_xFinishedChildren.AddTail(pxChild);
    }
    xStream >> m_bAnyChildFailed;
    // Version 0 data has no success flag, and the member then keeps its present value. The active
    // child follows in both versions.
    if (uVersion >= 1)
        xStream >> m_bAnyChildSucceeded;
    bool bHasActiveChild = false;
    xStream >> bHasActiveChild;
    m_pxActiveChild = nullptr;
    if (bHasActiveChild)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        // If the index matches no child this stays null, and the next Update starts from the first
        // child.
        m_pxActiveChild = ChildAt(uIndex);
    }
    return true;
}

void Vesk_Behaviour_BTM_Serial::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_xFinishedChildren.GetCount();
    for (Kelto_LinkList_Node<Vesk_Behaviour*>* pxNode = m_xFinishedChildren.GetHead(); pxNode; pxNode = pxNode->GetNext())
        xStream << IndexOf(pxNode->GetValue());
    xStream << m_bAnyChildFailed;
    xStream << m_bAnyChildSucceeded;
    // The flag tells the reader whether an index follows, so the index is written only when there
    // is an active child.
    xStream << (m_pxActiveChild != nullptr);
    if (m_pxActiveChild)
        xStream << IndexOf(m_pxActiveChild);
}
