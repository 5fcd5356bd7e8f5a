/*
 * Runs an attractor that offers itself to physical objects by message until one of them is
 * recorded in m_uAttractedGuid. That GUID is the shared state: while it is set, pulsing stops and
 * game-scene commands are relayed to that actor instead of the node's occupiers. Update counts
 * down to the next pulse, and activation pulses at once. Pulse picks candidates by target and
 * order mode, and PulseEntity sends each offer. Deactivation cancels a running attraction first,
 * while letting go through StopAttractingMe clears the GUID and then deactivates. An en-route tree
 * is either owned, and saved inside the chunk, or just referred to by key.
 */
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"

#include <cstdio>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/locations/gs2/kelto_gs2_embeddedtree.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

namespace
{
// The factors spread each wait between 0.225 and 0.275 seconds, so attractors activated together
// do not keep pulsing in the same frame.
const float fPULSE_JITTER_LOW = 0.9f;
const float fPULSE_JITTER_HIGH = 1.1f;

// Distances stay squared throughout, so they are compared with the squared radius and need no
// square root.
float DistanceSquared(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    const Kelto_Vector_3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

struct Candidate
{
    u32 uGuid;
    float fDistanceSquared;
};
} // namespace

Kelto_ServerNode_GS2Attractor::Kelto_ServerNode_GS2Attractor(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_GS2Node(uGuid, usClassification), m_uPulseCounter(0), m_fPulseTimer(0.0f), m_fRadius(0.0f),
      m_iOrderMode(ORDER_ROTATION), m_iTargetMode(TARGET_ANY), m_uTargetGuid(KELTO_GUID_UNREGISTERED_VALUE),
      m_xBlueprintFilter(0, 0), m_uAttractedGuid(KELTO_GUID_UNREGISTERED_VALUE), m_uEnRouteTreeKey(0),
      m_bOwnsEnRouteTree(false)
{
    GetList().AddToList(this, true);
    // Pulsing is driven from Update, so updates have to be on for the timer to run.
    SetUpdatesDisabled(false);
}

Kelto_ServerNode_GS2Attractor::~Kelto_ServerNode_GS2Attractor()
{
    ReleaseEnRouteTree();
    // Removal happens only if the entry under this GUID is this very object; another attractor
    // listed under the same GUID must stay.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerNode_GS2Attractor::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerNode_GS2Attractor(uGuid, KeltoEntityClass_GS2Attractor);
}

Kelto_HashedList<Kelto_ServerNode_GS2Attractor>& Kelto_ServerNode_GS2Attractor::GetList()
{
    static Kelto_HashedList<Kelto_ServerNode_GS2Attractor> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Kelto_ServerNode_GS2Attractor* Kelto_ServerNode_GS2Attractor::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

// Clearing the flag makes a second call harmless, as when a chunk is read again and the attractor
// is destroyed later. The tree of a key that is merely referred to is left alone.
void Kelto_ServerNode_GS2Attractor::ReleaseEnRouteTree()
{
    if (m_bOwnsEnRouteTree)
        Kelto_GS2_EmbeddedTree::ReleaseOwnedTree(m_uEnRouteTreeKey);
    m_bOwnsEnRouteTree = false;
}

bool Kelto_ServerNode_GS2Attractor::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_GS2Attractor || Kelto_ServerNode_GS2Node::IsClassification(usClassification);
}

Vesk_BehaviourTree* Kelto_ServerNode_GS2Attractor::GetEnRouteTree() const
{
    return Vesk_BehaviourTree_System::FindTree(m_uEnRouteTreeKey);
}

void Kelto_ServerNode_GS2Attractor::StopAttractingMe(u32 uAttractedGuid)
{
    KELTO_ASSERTF(uAttractedGuid == m_uAttractedGuid,
                  "Kelto_ServerNode_GS2Attractor::StopAttractingMe - wrong guid requesting (ours: %u, requesting: %u)",
                  m_uAttractedGuid, uAttractedGuid);
    // The GUID is cleared before deactivating, so that CancelAttraction, called from
    // OnDeactivated, finds nobody and sends no cancel message to the actor that is already letting
    // go.
    m_uAttractedGuid = KELTO_GUID_UNREGISTERED_VALUE;
    // One actor per activation.
    SetActive(false);
}

void Kelto_ServerNode_GS2Attractor::Update()
{
    Kelto_ServerNode_GS2Node::Update();
    UpdatePulse(Kelto_Timers::GetGameFrameTime());
}

void Kelto_ServerNode_GS2Attractor::UpdatePulse(float fGameFrameTime)
{
    // The timer stands still while the attractor is inactive or has its actor, and goes on from
    // the same value afterwards.
    if (!IsActive() || IsAttracting())
        return;
    m_fPulseTimer -= fGameFrameTime;
    // The timer starts at 0, so the first frame with any game time pulses. A frame time of 0
    // leaves it at 0 and does not. One call pulses at most once, however long the frame was.
    if (m_fPulseTimer < 0.0f)
    {
        Pulse();
        m_fPulseTimer = PULSE_INTERVAL * Kelto_Random::GetFloatInRange(fPULSE_JITTER_LOW, fPULSE_JITTER_HIGH);
    }
}

void Kelto_ServerNode_GS2Attractor::OnActivated()
{
    Kelto_ServerNode_GS2Node::OnActivated();
    // This pulse does not touch the timer, so the next timed one may follow sooner than a full
    // interval.
    Pulse();
}

void Kelto_ServerNode_GS2Attractor::OnDeactivated()
{
    // The attraction is cancelled before the base class handles the deactivation, while the GUID
    // of the attracted actor is still known.
    CancelAttraction();
    Kelto_ServerNode_GS2Node::OnDeactivated();
}

void Kelto_ServerNode_GS2Attractor::CancelAttraction()
{
    if (IsAttracting())
    {
        Kelto_ServerEntity_PhysicalObject* pxActor = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uAttractedGuid);
        // An actor that is gone, inactive or dead gets no message, but the GUID is cleared below
        // in every case, so the attractor is free again.
        if (pxActor && pxActor->IsActive() && !pxActor->IsDead())
        {
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_ATTRACTOR_CANCEL, 4, 0);
            if (pxMessage)
            {
                pxMessage->WriteU32(0, GetGuid());
                SendMessage(pxMessage, m_uAttractedGuid);
            }
        }
    }
    m_uAttractedGuid = KELTO_GUID_UNREGISTERED_VALUE;
}

void Kelto_ServerNode_GS2Attractor::PulseEntity(Kelto_ServerEntity_PhysicalObject* pxEntity)
{
    // Null is accepted because Pulse passes on the result of a GUID lookup, and the actor may have
    // gone since it was listed.
    if (!pxEntity)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_VESK_GS2_ATTRACTOR_PULSE, 4, 0);
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, GetGuid());
    SendMessage(pxMessage, pxEntity->GetGuid());
}

// The distance is written only once the state and blueprint tests have passed, so callers may use
// it only when the result is true.
bool Kelto_ServerNode_GS2Attractor::Qualifies(Kelto_ServerEntity_PhysicalObject* pxCandidate, float& rfDistanceSquared)
{
    if (!pxCandidate->IsActive() || pxCandidate->IsDead())
        return false;
    if (m_iTargetMode == TARGET_BLUEPRINT && (pxCandidate->GetBlueprintTypeHash() != m_xBlueprintFilter.m_uTypeHashID ||
                                              pxCandidate->GetBlueprintHash() != m_xBlueprintFilter.m_uBlueprintHashID))
        return false;
    rfDistanceSquared = DistanceSquared(pxCandidate->GetPosition(), m_xPosition);
    // A radius of 0 or less means no limit. With a radius of 10 the limit is 100, and a candidate
    // exactly on it still qualifies.
    return !(m_fRadius > 0.0f) || rfDistanceSquared <= m_fRadius * m_fRadius;
}

void Kelto_ServerNode_GS2Attractor::Pulse()
{
    // Every mode other than any and blueprint is treated as one named target, and the order mode
    // plays no part in it.
    if (m_iTargetMode != TARGET_ANY && m_iTargetMode != TARGET_BLUEPRINT)
    {
        if (m_uTargetGuid == KELTO_GUID_UNREGISTERED_VALUE)
            return;
        Kelto_ServerEntity_PhysicalObject* pxTarget = Kelto_ServerEntity_PhysicalObject::FindByGUID(m_uTargetGuid);
        if (!pxTarget || !pxTarget->IsActive() || pxTarget->IsDead())
            return;
        if (m_fRadius == 0.0f || DistanceSquared(pxTarget->GetPosition(), m_xPosition) < m_fRadius * m_fRadius)
            PulseEntity(pxTarget);
        return;
    }
    Kelto_HashedList<Kelto_ServerEntity_PhysicalObject>* pxRegistry = Kelto_ServerEntity_PhysicalObject::GetRegistry();
    if (!pxRegistry)
        return;
    if (m_iOrderMode == ORDER_ROTATION)
    {
        // Each pulse serves the quarter of the actors whose two lowest GUID bits equal the
        // counter. From 0 it runs 1, 2, 3, 0, so GUID 1234 (1234 & 3 = 2) is tried on the second
        // pulse and then on every fourth.
        m_uPulseCounter = (m_uPulseCounter + 1) & 3u;
        Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(pxRegistry, true);
        // Delivery is immediate, so an acceptance can set the attracted GUID within PulseEntity;
        // testing it at each step ends the offers there.
        for (; !xIt.IsFinished() && !IsAttracting(); xIt.Next())
        {
            Kelto_ServerEntity_PhysicalObject* pxCandidate = xIt.GetCurrent();
            float fDistanceSquared = 0.0f;
            if ((pxCandidate->GetGuid() & 3u) == m_uPulseCounter && Qualifies(pxCandidate, fDistanceSquared))
                PulseEntity(pxCandidate);
        }
        return;
    }
    // Offers go out after the walk, by GUID: an offer is delivered at once and its
    // receiver may destroy other candidates.
    std::vector<Candidate> axCandidates;
    {
        // Any order mode other than rotation and nearest first sorts farthest first.
        const bool bNearestFirst = m_iOrderMode == ORDER_NEAREST_FIRST;
        Kelto_HashedList_It<Kelto_ServerEntity_PhysicalObject> xIt(pxRegistry, true);
        for (; !xIt.IsFinished(); xIt.Next())
        {
            Kelto_ServerEntity_PhysicalObject* pxCandidate = xIt.GetCurrent();
            float fDistanceSquared = 0.0f;
            if (!Qualifies(pxCandidate, fDistanceSquared))
                continue;
            // Among equal distances the candidate found later goes first.
            auto xAt = axCandidates.begin();
            // The list stays sorted as it grows: nearest first, squared distances arriving as 25,
            // 9, 16 end up as 9, 16, 25.
            while (xAt != axCandidates.end() && (bNearestFirst ? xAt->fDistanceSquared < fDistanceSquared
                                                              : xAt->fDistanceSquared > fDistanceSquared))
                ++xAt;
            axCandidates.insert(xAt, Candidate{pxCandidate->GetGuid(), fDistanceSquared});
        }
    }
    for (const Candidate& rxCandidate : axCandidates)
    {
        if (IsAttracting())
            break;
        PulseEntity(Kelto_ServerEntity_PhysicalObject::FindByGUID(rxCandidate.uGuid));
    }
}

bool Kelto_ServerNode_GS2Attractor::HandleMessage(Kelto_Message* pxMessage)
{
    // The attractor's own handling comes first, because the node's handler would send the same
    // commands to the occupiers.
    if (HandleAttractorMessage(pxMessage))
        return true;
    return Kelto_ServerNode_GS2Node::HandleMessage(pxMessage);
}

bool Kelto_ServerNode_GS2Attractor::HandleAttractorMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (m_bOwnsEnRouteTree && Kelto_GS2_EmbeddedTree::OfferToTree(m_uEnRouteTreeKey, pxMessage))
        return true;
    // Without an attracted actor the commands are left unhandled, so they reach the node's handler
    // and through it the occupiers.
    if (!IsAttracting())
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE:
    case KELTO_MSG_VESK_GS2_DONT_STOP_AT_NODE:
    case KELTO_MSG_VESK_GS2_TAKE_LINK:
    case KELTO_MSG_VESK_GS2_LEAVE_NODE:
    case KELTO_MSG_VESK_GS2_EXIT_GAMESCENE:
    case KELTO_MSG_VESK_GS2_ANIM_CHANGE:
    case KELTO_MSG_VESK_GS2_USE_NODE:
        Kelto_Network::ForwardMessage(pxMessage, m_uAttractedGuid, GetGuid(), true, false);
        return true;
    default: return false;
    }
}

void Kelto_ServerNode_GS2Attractor::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // The base class reads its part even for a version rejected below; the attractor's own fields
    // then keep their earlier values.
    Kelto_ServerNode_GS2Node::ReadFromChunkStream(xStream);
    if (uVersion != 4 && uVersion != 5)
    {
        KELTO_ASSERTF(false, "Kelto_ServerNode_GS2Attractor::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return;
    }
    // This must come before the key and flag are overwritten, or the tree from an earlier read
    // would stay registered with no owner.
    ReleaseEnRouteTree();
    xStream >> m_fRadius;
    // Version 4 records hold neither an order mode nor a blueprint filter, so both are reset to
    // defaults that only version 5 overwrites.
    m_iOrderMode = ORDER_ROTATION;
    if (uVersion >= 5)
        xStream >> m_iOrderMode;
    xStream >> m_iTargetMode >> m_uTargetGuid;
    m_xBlueprintFilter = Kelto_Any_Blueprint(0, 0);
    if (uVersion >= 5)
        xStream >> m_xBlueprintFilter.m_uTypeHashID >> m_xBlueprintFilter.m_uBlueprintHashID;
    xStream >> m_uAttractedGuid;
    u8 ucOwnsTree = 0;
    xStream >> ucOwnsTree;
    // A zero byte is followed by just the key of a tree kept elsewhere; otherwise a whole tree
    // record follows.
    if (ucOwnsTree == 0)
    {
        xStream >> m_uEnRouteTreeKey;
        return;
    }
    char szName[48];
    // The longest name, with a ten-digit GUID, takes 36 characters and the terminator, so it fits
    // the buffer.
    std::snprintf(szName, sizeof(szName), "GS2 Attractor %u En-Route BT", GetGuid());
    u32 uKey = 0;
    m_bOwnsEnRouteTree = Kelto_GS2_EmbeddedTree::ReadOwnedTree(xStream, szName, false, uKey);
    // After a failed read the attractor owns nothing and its key is 0, so no later release can
    // remove a tree that belongs to someone else.
    m_uEnRouteTreeKey = m_bOwnsEnRouteTree ? uKey : 0;
}

void Kelto_ServerNode_GS2Attractor::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = CURRENT_CHUNK_VERSION;
    xStream << uVersion;
    Kelto_ServerNode_GS2Node::WriteToChunkStream(xStream);
    // The order of the fields has to match the version 5 path of ReadFromChunkStream exactly,
    // since nothing in the stream names them.
    xStream << m_fRadius << m_iOrderMode << m_iTargetMode << m_uTargetGuid;
    xStream << m_xBlueprintFilter.m_uTypeHashID << m_xBlueprintFilter.m_uBlueprintHashID;
    xStream << m_uAttractedGuid;
    const u8 ucOwnsTree = m_bOwnsEnRouteTree ? 1 : 0;
    xStream << ucOwnsTree;
    if (m_bOwnsEnRouteTree)
        Kelto_GS2_EmbeddedTree::WriteOwnedTree(xStream, m_uEnRouteTreeKey,
                                               "Kelto_ServerNode_GS2Attractor::WriteToChunkStream - we must have a BT to "
                                               "write or the chunk data will be wrong");
    else
        xStream << m_uEnRouteTreeKey;
}
