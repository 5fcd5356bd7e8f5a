/*
 * Runs one child at a time, chosen by a weighted random draw. StartNextChild asks PickChild for a
 * child, which gets its weights from GatherWeights, and starts it; OnActiveChildFinished records
 * each result, clears m_pxActiveChild and applies the execution mode. Update drives the active
 * child and calls StartNextChild again once it has ended, passing it along so that the draw can
 * try to avoid it. Recorded children, result flags and the active child are saved, but not the
 * weights, which are gathered anew for each pick.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/managers/vesk_behaviour_btm_probability.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/managers/vesk_behaviourparams_btm_probability.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTM_PROBABILITY, Vesk_Behaviour_BTM_Probability, Vesk_BehaviourParams_BTM_Probability)

namespace
{
// The weights of a family up to this size are kept on the stack; a larger one takes room of
// its own for each pick.
const u32 uWEIGHTS_ON_STACK = 32;
} // namespace

Vesk_Behaviour_BTM_Probability::Vesk_Behaviour_BTM_Probability(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTM_Base(uType, pxBrain), m_bAnyChildFailed(false), m_bAnyChildSucceeded(false),
      m_pxActiveChild(nullptr)
{
}

Vesk_Behaviour_BTM_Probability::~Vesk_Behaviour_BTM_Probability() {}

bool Vesk_Behaviour_BTM_Probability::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTM_PROBABILITY || Vesk_Behaviour_BTM_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTM_Probability::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTM_Base::HandleParams(pxParams);
    // The capacity serves as the target for EXECUTE_ALL, which finishes when the recorded children
    // fill it, so it has to follow the number of children.
    m_xFinishedChildren.Reserve(CountChildren(true));
}

void Vesk_Behaviour_BTM_Probability::DoUpdate(f32 fSeconds)
{
    if (IsActive())
        Update(fSeconds);
}

// Fills pfWeights in the order of the enabled parameter nodes, so that entry n belongs to the nth
// child. One weight that is missing or not a float makes the whole result false, and PickChild
// then ignores whatever was already stored.
bool Vesk_Behaviour_BTM_Probability::GatherWeights(f32* pfWeights, u32 uMax, u32& ruCount, f32& rfTotal)
{
    ruCount = 0;
    rfTotal = 0.0f;
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTM_PROBABILITY))
        return false;
    const Vesk_BehaviourParams_BTM_Probability* pxProbability =
        static_cast<const Vesk_BehaviourParams_BTM_Probability*>(pxParams);
    for (const Vesk_BehaviourParams* pxChild = pxParams->GetFirstChild(); pxChild; pxChild = pxChild->GetSibling())
    {
        // A disabled node has no behaviour: the weights stay in step with the children.
        if (!pxChild->IsEnabled())
            continue;
        // Weights are found by node ID and evaluated with this behaviour as context, so their
        // values may differ from one pick to the next.
        const Vesk_MetaValue* pxWeight = pxProbability->FindWeight(pxChild->GetNodeID());
        Kelto_Any_Type xValue;
        f32 fWeight = 0.0f;
        if (!pxWeight || !pxWeight->GetValue(this, xValue, Kelto_Any_Type()) || !xValue.GetValue(fWeight))
            return false;
        // Weights past the children have no child to go with.
        if (ruCount == uMax)
            break;
        pfWeights[ruCount++] = fWeight;
        rfTotal += fWeight;
    }
    return true;
}

// Draws a number between zero and the total and takes the first child whose running sum reaches
// it. With weights 1 and 3, a draw of 2.5 passes the first sum of 1 and stops at 4, the second
// child.
Vesk_Behaviour* Vesk_Behaviour_BTM_Probability::PickChild(Vesk_Behaviour* pxPrevious)
{
    const u32 uNumChildren = CountChildren(true);
    if (uNumChildren == 0)
        return nullptr;
    // An only child is returned even if it was the previous one, so it can start again in the
    // update in which it ended.
    if (uNumChildren == 1)
        return GetFirstChild();
    f32 afStack[uWEIGHTS_ON_STACK];
    Kelto_Collection_Vector<f32> xHeap;
    f32* pfWeights = afStack;
    if (uNumChildren > uWEIGHTS_ON_STACK)
    {
        // Stays null if the room cannot be reserved, which turns the draw into a uniform one
        // instead of failing the pick.
        pfWeights = nullptr;
        if (xHeap.Reserve(uNumChildren))
        {
            // Reserve gives room but no elements; they have to exist before GatherWeights writes
            // through the pointer.
            for (u32 u = 0; u < uNumChildren; ++u)
                xHeap.PushBack(0.0f);
            pfWeights = &xHeap[0];
        }
    }
    u32 uNumWeights = 0;
    f32 fTotal = 0.0f;
    // Missing or unresolvable weights make every child equally likely for this draw.
    const bool bUniform = !pfWeights || !GatherWeights(pfWeights, uNumChildren, uNumWeights, fTotal);
    if (bUniform)
    {
        // Each child now counts as 1.0. Among four children the total is 4, and a draw of 2.3
        // falls to the third.
        uNumWeights = uNumChildren;
        fTotal = static_cast<f32>(uNumChildren);
    }
    // A draw that chooses nothing keeps the earlier choice.
    Vesk_Behaviour* pxChosen = nullptr;
    // One draw plus up to iREDRAWS more, eleven in all, from the same weights. The previous child
    // is avoided, not barred: with two equal children it returns only if all eleven draws name it,
    // a chance of 1 in 2048.
    for (s32 iCountdown = iREDRAWS;; --iCountdown)
    {
        const f32 fDraw = Kelto_Random::GetFloatInRange(0.0f, fTotal);
        f32 fSum = 0.0f;
        u32 u = 0;
        for (Vesk_Behaviour* pxChild = GetFirstChild(); pxChild && u < uNumWeights;
             pxChild = pxChild->GetSibling(), ++u)
        {
            fSum += bUniform ? 1.0f : pfWeights[u];
            if (fSum >= fDraw)
            {
                pxChosen = pxChild;
                break;
            }
        }
        if ((pxChosen && pxChosen != pxPrevious) || iCountdown == 0)
            break;
    }
    // Reached when no draw matched a child, for instance because no weights were gathered. Any
    // child may then be taken, the previous one included.
    if (!pxChosen)
        pxChosen = ChildAt(static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<s32>(uNumChildren) - 1)));
    return pxChosen;
}

// The number of tries is bounded by the number of children, so children that end in their start
// cannot hold up the update. Draws may repeat, so some children may go untried. If no try
// succeeds, no child is active and the next Update tries again.
void Vesk_Behaviour_BTM_Probability::StartNextChild(Vesk_Behaviour* pxPrevious)
{
    const u32 uNumChildren = CountChildren(true);
    for (u32 u = 0; u < uNumChildren; ++u)
    {
        Vesk_Behaviour* pxChild = PickChild(pxPrevious);
        // Set before Activate, since OnActiveChildFinished works on the active child.
        m_pxActiveChild = pxChild;
        if (!pxChild)
            continue;
        if (pxChild->Activate() && !pxChild->IsFinished())
            return;
        // The child that just ended becomes the one for the next draw to avoid.
        pxPrevious = pxChild;
        OnActiveChildFinished();
        if (IsFinished())
            return;
    }
}

bool Vesk_Behaviour_BTM_Probability::Activate()
{
    if (!Vesk_Behaviour_BTM_Base::Activate())
        return false;
    m_xFinishedChildren.Clear();
    // A behaviour never bound to its parameters still has room for every child.
    m_xFinishedChildren.Reserve(CountChildren(true));
    m_bAnyChildFailed = false;
    m_bAnyChildSucceeded = false;
    m_pxActiveChild = nullptr;
    if (!GetFirstChild())
    {
        SetFinished(true);
        return true;
    }
    StartNextChild(nullptr);
    return true;
}

void Vesk_Behaviour_BTM_Probability::Update(f32 fSeconds)
{
    // Saved first, because OnActiveChildFinished clears the field and the next draw still needs
    // the child.
    Vesk_Behaviour* pxPrevious = m_pxActiveChild;
    if (m_pxActiveChild)
    {
        m_pxActiveChild->DoUpdate(fSeconds);
        if (m_pxActiveChild->IsFinished())
            OnActiveChildFinished();
    }
    Vesk_Behaviour_BTM_Base::Update(fSeconds);
    if (IsFinished() || m_pxActiveChild)
        return;
    StartNextChild(pxPrevious);
}

void Vesk_Behaviour_BTM_Probability::OnActiveChildFinished()
{
    Vesk_Behaviour* pxChild = m_pxActiveChild;
    if (!pxChild)
        return;
    const bool bFailed = pxChild->HasFailed();
    m_bAnyChildFailed |= bFailed;
    m_bAnyChildSucceeded |= !bFailed;
    u32 uIndex = 0;
    // The same child can be drawn many times, but it counts once towards EXECUTE_ALL.
    if (!m_xFinishedChildren.FindIndex(pxChild, uIndex))
        m_xFinishedChildren.PushBack(pxChild);
    pxChild->Stop();
    m_pxActiveChild = nullptr;
    switch (m_iExecutionMode)
    {
    case EXECUTE_ONE:
        SetFailed(m_bAnyChildFailed);
        SetFinished(true);
        break;
    // Drawing at random reaches no end of the children: these wait for the result they name.
    case EXECUTE_UNTIL_FAILURE:
        // Children that keep succeeding leave the manager running, however many have been
        // recorded.
        if (m_bAnyChildFailed)
        {
            SetFailed(true);
            SetFinished(true);
        }
        break;
    case EXECUTE_UNTIL_SUCCESS:
        if (m_bAnyChildSucceeded)
        {
            SetFailed(false);
            SetFinished(true);
        }
        break;
    case EXECUTE_ALL:
        // With children A, B and C drawn as A, B, A, C, the record holds two after the third
        // result and the manager finishes on the fourth.
        if (m_xFinishedChildren.GetSize() >= m_xFinishedChildren.GetCapacity())
        {
            SetFailed(m_bAnyChildFailed);
            SetFinished(true);
        }
        break;
    case EXECUTE_CONTINUOUSLY:
        break;
    default:
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTM_Probability::OnActiveChildFinished - bad execution policy (%d)",
                      m_iExecutionMode);
        SetFailed(m_bAnyChildFailed);
        SetFinished(true);
        break;
    }
}

// ---------------------------------------------------------------------------
// Saved state: children by their index among the direct children.

bool Vesk_Behaviour_BTM_Probability::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // EXECUTE_ALL compares against this capacity after loading too, so the room is set before the
    // record is filled.
    m_xFinishedChildren.Reserve(CountChildren(true));
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTM_Probability", uVersion) ||
        !Vesk_Behaviour_BTM_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion < 2)
    {
        // Old blocks kept the weights of their last draw and a running total.
        u32 uNumWeights = 0;
        xStream >> uNumWeights;
        if (uNumWeights > xStream.GetBytesLeft() / sizeof(f32))
        {
            KELTO_ASSERTF(false,
                          "Vesk_Behaviour_BTM_Probability::ReadFromChunkStream - %u weights do not fit the data",
                          uNumWeights);
            return false;
        }
        // The extra one covers the running total: three weights skip sixteen bytes. Nothing is
        // kept, as PickChild gathers its own weights.
        xStream.Skip((uNumWeights + 1) * static_cast<u32>(sizeof(f32)));
    }
    u32 uNumRecorded = 0;
    if (!ReadChildIndexCount(xStream, "Vesk_Behaviour_BTM_Probability", uNumRecorded))
        return false;
    m_xFinishedChildren.Clear();
    for (u32 u = 0; u < uNumRecorded; ++u)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        Vesk_Behaviour* pxChild = ChildAt(uIndex);
        u32 uFound = 0;
        if (pxChild && !m_xFinishedChildren.FindIndex(pxChild, uFound))
            m_xFinishedChildren.PushBack(pxChild);
    }
    xStream >> m_bAnyChildFailed;
    if (uVersion >= 1)
        xStream >> m_bAnyChildSucceeded;
    bool bHasActiveChild = false;
    xStream >> bHasActiveChild;
    m_pxActiveChild = nullptr;
    if (bHasActiveChild)
    {
        u32 uIndex = 0;
        xStream >> uIndex;
        // An index that matches no child leaves no active child, and the next Update draws a new
        // one.
        m_pxActiveChild = ChildAt(uIndex);
    }
    return true;
}

void Vesk_Behaviour_BTM_Probability::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The weights left the format with version 2, which is why the reader skips them only for
    // lower versions. The order below has to stay that of ReadFromChunkStream.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTM_Base::WriteToChunkStream(xStream);
    xStream << m_xFinishedChildren.GetSize();
    for (u32 u = 0; u < m_xFinishedChildren.GetSize(); ++u)
        xStream << IndexOf(m_xFinishedChildren[u]);
    xStream << m_bAnyChildFailed;
    xStream << m_bAnyChildSucceeded;
    xStream << (m_pxActiveChild != nullptr);
    if (m_pxActiveChild)
        xStream << IndexOf(m_pxActiveChild);
}
