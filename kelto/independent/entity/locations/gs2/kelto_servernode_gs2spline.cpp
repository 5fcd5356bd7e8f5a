/*
 * Turns elapsed time into a place on a curve and keeps track of the actors travelling it.
 * SampleAtTime and GetTangentAtTime both go through GetFractionAtTime, which picks its formula
 * from the mode flags, the speed curve and the two durations, and both return the overrun past
 * GetDuration. EnterSpline and ExitSpline must be called in pairs for an actor, since the list
 * they keep decides the occupied state and who receives relayed messages. The ownership flag
 * decides whether the behaviour tree behind the key is released, offered messages and written out
 * with the spline, or merely referred to by key.
 */
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2spline.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugoverlay.h"
#include "kelto/independent/entity/locations/gs2/kelto_gs2_embeddedtree.h"
#include "kelto/independent/network/kelto_message.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
const u32 uOCCUPIER_CLASSIFICATION = 2;
const float fMAX_SPEED = 1.0e30f;
const u32 uCLAMP_BOTH = 3;
const u32 uCOLOUR_INACTIVE = 0xFFA0A0A0u;
const u32 uCOLOUR_FREE = 0xFF00FF00u;
const u32 uCOLOUR_NOT_FREE = 0xFFFF0000u;
const float fDEBUG_TEXT_LINE = 10.0f;

// The constant 1.75 over normalised time: the four construction keys all hold it.
Kelto_Graph<float>* NewDefaultGraph()
{
    Kelto_Graph<float>* pxGraph =
        KELTO_NEW Kelto_Graph<float>(Kelto_ServerNode_GS2Spline::DEFAULT_GRAPH_SAMPLES,
                                     Kelto_ServerNode_GS2Spline::DEFAULT_SPEED,
                                     Kelto_ServerNode_GS2Spline::DEFAULT_SPEED, 0.0f, 1.0f);
    // The lower limit of 0 keeps the speed from going negative, which would carry an actor
    // backwards along the spline.
    pxGraph->SetClamping(uCLAMP_BOTH, 0.0f, fMAX_SPEED);
    return pxGraph;
}
} // namespace

Kelto_ServerNode_GS2Spline::Kelto_ServerNode_GS2Spline(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_Spline(uGuid, usClassification), m_uGS2SplineFlags(GS2_SPLINE_DEFAULT_FLAGS),
      m_pxSpeedGraph(nullptr), m_fTraverseTime(0.0f), m_fOverrideTime(0.0f), m_uBehaviourTreeKey(0)
{
    // The spline has a usable curve before any chunk is read. Both durations are still 0 at this
    // point, so GetDuration and GetFractionAtTime return 0 until a read fills them in.
    m_pxSpeedGraph = NewDefaultGraph();
    GetList().AddToList(this, true);
}

Kelto_ServerNode_GS2Spline::~Kelto_ServerNode_GS2Spline()
{
    delete m_pxSpeedGraph;
    m_pxSpeedGraph = nullptr;
    ReleaseOwnedTree();
    m_xOccupierGuids.RemoveAll();
    // Removes the registry entry only if it is this very object, so another spline registered
    // under the same GUID keeps its place.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerNode_GS2Spline::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_GS2Spline(uGuid, KeltoEntityClass_GS2Spline);
}

Kelto_HashedList<Kelto_ServerNode_GS2Spline>& Kelto_ServerNode_GS2Spline::GetList()
{
    // Built on first use, so the registry exists before the first constructor adds itself,
    // whatever the order of static initialisation.
    static Kelto_HashedList<Kelto_ServerNode_GS2Spline> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_GS2Spline* Kelto_ServerNode_GS2Spline::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Gives up the tree only when the flag says it belongs to this spline; a tree that is merely
// referred to by key is left alone. Clearing the flag makes a second call harmless. The key itself
// is not reset here.
void Kelto_ServerNode_GS2Spline::ReleaseOwnedTree()
{
    if (OwnsBehaviourTree())
        Kelto_GS2_EmbeddedTree::ReleaseOwnedTree(m_uBehaviourTreeKey);
    m_uGS2SplineFlags &= ~GS2_SPLINE_FLAG_OWNS_TREE;
}

bool Kelto_ServerNode_GS2Spline::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_GS2Spline || Kelto_ServerNode_Spline::IsClassification(usClassification);
}

void Kelto_ServerNode_GS2Spline::EnterSpline(u32 uActorGuid)
{
    KELTO_ASSERT(!m_xOccupierGuids.Find(uActorGuid), "Kelto_ServerNode_GS2Spline::EnterSpline - guid already registered");
    SetOccupied(true);
    // New actors go in at the head, so the list runs from the latest arrival to the earliest.
    m_xOccupierGuids.AddHead(uActorGuid);
    // Fired last, so that whoever reacts to the event finds the spline occupied and the actor on
    // the list.
    FireEvent(EVENT_ENTERED);
}

void Kelto_ServerNode_GS2Spline::ExitSpline(u32 uActorGuid)
{
    KELTO_ASSERT(m_xOccupierGuids.Find(uActorGuid), "Kelto_ServerNode_GS2Spline::ExitSpline - guid not registered");
    // Fired before the removal, so the leaving actor is still on the list while the event is
    // handled.
    FireEvent(EVENT_LEFT);
    m_xOccupierGuids.Remove(uActorGuid);
    // The spline stays occupied until the last actor leaves: with two on it, the first exit leaves
    // a count of 1 and the state remains true.
    SetOccupied(m_xOccupierGuids.GetCount() > 0);
}

Vesk_BehaviourTree* Kelto_ServerNode_GS2Spline::GetBehaviourTree() const
{
    return Vesk_BehaviourTree_System::FindTree(m_uBehaviourTreeKey);
}

// Returns null for a tree that is only referred to by key, even when that tree exists;
// GetBehaviourTree finds either sort.
Vesk_BehaviourParams* Kelto_ServerNode_GS2Spline::GetOwnBehaviourTreeRoot() const
{
    if (!OwnsBehaviourTree())
        return nullptr;
    const Vesk_BehaviourTree* pxTree = GetBehaviourTree();
    return pxTree ? pxTree->GetRootNode() : nullptr;
}

float Kelto_ServerNode_GS2Spline::GetDuration() const
{
    // Either mode flag makes the override time the real length of the traversal; without them the
    // traverse time counts.
    const float fDuration = (m_uGS2SplineFlags & (GS2_SPLINE_FLAG_POSITION_CURVE | GS2_SPLINE_FLAG_STRETCHED))
                                ? m_fOverrideTime
                                : m_fTraverseTime;
    // A duration below 0 is none: the traversal is over as soon as it starts.
    return fDuration > 0.0f ? fDuration : 0.0f;
}

// Maps time to a fraction of the curve's length. In position curve mode the graph gives the
// fraction directly. Otherwise it gives distance per unit of traverse time, which is scaled by T1
// and divided by the length. Times before the start or past the end are clamped to the ends of the
// graph.
float Kelto_ServerNode_GS2Spline::GetFractionAtTime(float fTime) const
{
    const float T1 = m_fTraverseTime;
    const float T2 = m_fOverrideTime;
    const bool bPositionCurve = (m_uGS2SplineFlags & GS2_SPLINE_FLAG_POSITION_CURVE) != 0;
    const bool bStretched = (m_uGS2SplineFlags & GS2_SPLINE_FLAG_STRETCHED) != 0;
    // Guards the divisions below. The negated comparisons also catch NaN, which a plain test for 0
    // or less would let through.
    if (((bPositionCurve || bStretched) && !(T2 > 0.0f)) || !(T1 > 0.0f) || !m_pxSpeedGraph)
        return 0.0f;
    if (bPositionCurve)
        return m_pxSpeedGraph->EvaluateDiscreteSamples(Kelto_Maths::ClampToRange(fTime / T2, 0.0f, 1.0f));
    // Stretching changes only how fast the graph is run through, not the distance, because the
    // result is still scaled by T1. With a constant speed of 1.75, T1 = 4 and a length of 7, time
    // 2 gives u = 0.5, v = 0.875 and 0.875 * 4 / 7 = 0.5. Stretched to T2 = 8, the same halfway
    // point is reached at time 4.
    const float u = Kelto_Maths::ClampToRange(bStretched ? fTime / T2 : fTime / T1, 0.0f, 1.0f);
    // With the flag set the samples already hold distance and are read as they are; otherwise they
    // hold speed and have to be integrated up to u.
    const float v = (m_uGS2SplineFlags & GS2_SPLINE_FLAG_SAMPLED_DISTANCE) ? m_pxSpeedGraph->EvaluateDiscreteSamples(u)
                                                                          : m_pxSpeedGraph->EvaluateIntegral(u);
    // A curve of no length is crossed as soon as it is entered: the actor is at its end.
    const float fLength = GetTotalLength();
    if (!(fLength > 0.0f))
        return 1.0f;
    return v * T1 / fLength;
}

float Kelto_ServerNode_GS2Spline::GetOverrun(float fTime) const
{
    const float fDuration = GetDuration();
    return fTime > fDuration ? fTime - fDuration : 0.0f;
}

// With a duration of 4, a time of 4.5 samples the same place as time 4 and returns 0.5; any time
// within the duration returns 0.
float Kelto_ServerNode_GS2Spline::SampleAtTime(float fTime, Kelto_Vector_3& rxPosition, Kelto_Quat& rxOrientation)
{
    SampleAtParameter(GetFractionAtTime(fTime), rxPosition, &rxOrientation);
    return GetOverrun(fTime);
}

float Kelto_ServerNode_GS2Spline::GetTangentAtTime(float fTime, Kelto_Vector_3& rxTangent) const
{
    GetTangentAtParameter(GetFractionAtTime(fTime), rxTangent);
    return GetOverrun(fTime);
}

bool Kelto_ServerNode_GS2Spline::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_OCCUPIER_GUID)
    {
        rxOut = Kelto_Any_Type(
            Kelto_Any_Object(Kelto_GS2_EmbeddedTree::GetEarliestOccupier(m_xOccupierGuids), uOCCUPIER_CLASSIFICATION));
        return true;
    }
    return Kelto_ServerNode_Spline::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerNode_GS2Spline::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerNode_Spline::EnumerateProperties(rxSink);
    rxSink.AddProperty(
        PROPERTY_OCCUPIER_GUID,
        Kelto_Any_Type(
            Kelto_Any_Object(Kelto_GS2_EmbeddedTree::GetEarliestOccupier(m_xOccupierGuids), uOCCUPIER_CLASSIFICATION)),
        uPROPERTY_KIND, uPROPERTY_READ_ONLY, "Occupier Guid", "The first guid to occupy this node.");
}

void Kelto_ServerNode_GS2Spline::RenderDebugInfo()
{
    Kelto_ServerNode_Spline::RenderDebugInfo();
    const u32 uColour = !IsActive() ? uCOLOUR_INACTIVE : (IsFree() ? uCOLOUR_FREE : uCOLOUR_NOT_FREE);
    Kelto_ServerEntity_Node* pxStart = Kelto_ServerEntity_Node::FindByGUID(m_uStartNodeGuid);
    Kelto_ServerEntity_Node* pxEnd = Kelto_ServerEntity_Node::FindByGUID(m_uEndNodeGuid);
    // Either end may fail to resolve, in which case no line is drawn. The line does not depend on
    // the on-screen test, which concerns only the text.
    if (pxStart && pxEnd)
        Kelto_DebugDraw_Null3(pxStart->GetPosition(), pxEnd->GetPosition(), uColour, 0.025f, 0.0f);
    if (!m_bOnScreen)
        return;
    char szText[48];
    std::snprintf(szText, sizeof(szText), "GS2 Spline: %u", GetGuid());
    Kelto_DebugOverlay::AddDebugString(false, false, szText, m_xScreenPosition, uColour);
    // Moves the shared text position down, so that text added after this does not land on the same
    // line.
    m_xScreenPosition.y += fDEBUG_TEXT_LINE;
}

bool Kelto_ServerNode_GS2Spline::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_ServerNode_Spline::HandleMessage(pxMessage);
    // An owned tree gets the first chance at each message, and one that it takes goes neither to
    // the occupiers nor to the base. A tree referred to by key is not asked.
    if (OwnsBehaviourTree() && Kelto_GS2_EmbeddedTree::OfferToTree(m_uBehaviourTreeKey, pxMessage))
        return true;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_USE_NODE:
    case KELTO_MSG_CONTAINER_CHANGE_STATE:
    case KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED:
    case KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS:
    case KELTO_MSG_VESK_SET_BEHAVIOUR_TREE:
    case KELTO_MSG_ATTACHMENT_CREATE:
    case KELTO_MSG_ATTACHMENT_DESTROY:
    case KELTO_MSG_ATTACHMENT_DETACH:
    case KELTO_MSG_ATTACHMENT_HIDE:
    case KELTO_MSG_ATTACHMENT_UNHIDE:
    case KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE:
    case KELTO_MSG_EXPRESSION:
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
        Kelto_GS2_EmbeddedTree::ForwardToOccupiers(m_xOccupierGuids, pxMessage, GetGuid());
        // Counts as handled even when nobody is on the spline, so the base class does not see
        // these messages.
        return true;
    default: return Kelto_ServerNode_Spline::HandleMessage(pxMessage);
    }
}

void Kelto_ServerNode_GS2Spline::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    Kelto_ServerNode_Spline::ReadFromChunkStream(xStream);
    if (uVersion != 4 && uVersion != 5)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_GS2Spline::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return;
    }
    // Must come before the flags and key are read, because those members still say which tree is
    // owned; overwriting them first would lose track of it.
    ReleaseOwnedTree();
    m_xOccupierGuids.RemoveAll();

    xStream >> m_uGS2SplineFlags;
    delete m_pxSpeedGraph;
    // The stored samples span normalised time 0 to 1.
    m_pxSpeedGraph = KELTO_NEW Kelto_Graph<float>(0, 0.0f, 0.0f, 0.0f, 1.0f);
    m_pxSpeedGraph->ReadFromChunkStream(xStream);
    xStream >> m_fTraverseTime >> m_fOverrideTime;
    if (!Kelto_GS2_EmbeddedTree::ReadOccupiers(xStream, m_xOccupierGuids, "Kelto_ServerNode_GS2Spline", GetGuid()))
    {
        // The flags just read may claim a tree that has not been loaded, while the key is still
        // the earlier one. Dropping the claim stops a later release from acting on a tree this
        // spline does not own.
        m_uGS2SplineFlags &= ~GS2_SPLINE_FLAG_OWNS_TREE;
        return;
    }
    char szName[40];
    std::snprintf(szName, sizeof(szName), "GS2 Spline %u BT", GetGuid());
    // Version 4 stores its tree in the old form whatever the flag says, so ownership follows from
    // whether that read succeeds. Version 5 trusts the flag: set means a tree follows, clear means
    // just a key.
    if (uVersion == 4)
    {
        s32 iDropped = 0;
        xStream >> iDropped;
        u32 uKey = 0;
        if (Kelto_GS2_EmbeddedTree::ReadOldFormTree(xStream, szName, uKey))
        {
            m_uGS2SplineFlags |= GS2_SPLINE_FLAG_OWNS_TREE;
            m_uBehaviourTreeKey = uKey;
        }
        else
            m_uGS2SplineFlags &= ~GS2_SPLINE_FLAG_OWNS_TREE;
    }
    else if (m_uGS2SplineFlags & GS2_SPLINE_FLAG_OWNS_TREE)
    {
        u32 uKey = 0;
        if (Kelto_GS2_EmbeddedTree::ReadOwnedTree(xStream, szName, false, uKey))
            m_uBehaviourTreeKey = uKey;
        else
        {
            m_uGS2SplineFlags &= ~GS2_SPLINE_FLAG_OWNS_TREE;
            m_uBehaviourTreeKey = 0;
        }
    }
    else
        xStream >> m_uBehaviourTreeKey;
    u16 usReserved = 0;
    xStream >> usReserved;
}

// The order has to match the version 5 path of ReadFromChunkStream field by field, as nothing in
// the stream marks where a field begins.
void Kelto_ServerNode_GS2Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CURRENT_CHUNK_VERSION;
    xStream << uVersion;
    Kelto_ServerNode_Spline::WriteToChunkStream(xStream);
    xStream << m_uGS2SplineFlags;
    if (m_pxSpeedGraph)
        m_pxSpeedGraph->WriteToChunkStream(xStream);
    xStream << m_fTraverseTime << m_fOverrideTime;
    Kelto_GS2_EmbeddedTree::WriteOccupiers(xStream, m_xOccupierGuids);
    if (OwnsBehaviourTree())
        Kelto_GS2_EmbeddedTree::WriteOwnedTree(
            xStream, m_uBehaviourTreeKey,
            "Kelto_ServerNode_GS2Spline::WriteToChunkStream - we must have a BT to write or the chunk data will be wrong");
    else
        xStream << m_uBehaviourTreeKey;
    // The reader consumes these two bytes at the end, so they have to be written even though they
    // carry nothing.
    const u16 usReserved = 0;
    xStream << usReserved;
}

void Kelto_ServerNode_GS2Spline::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Writing changes nothing; the curve's interface just does not promise it.
    const_cast<Kelto_ServerNode_GS2Spline*>(this)->WriteToChunkStream(xStream);
}
