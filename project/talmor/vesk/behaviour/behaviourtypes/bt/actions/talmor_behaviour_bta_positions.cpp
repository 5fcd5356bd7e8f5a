/*
 * These actions do their work inside Activate and report through the finished and failed flags, so
 * a tree gets its answer in the same call. Find Position Behind Node steps back from a node
 * against its facing and stores the point in a variable. Select Emerge Point filters a cover
 * point's emerge points by their clear distance towards the threat, picks one through a
 * replaceable index picker, and writes its position, orientation and matching animation pair to
 * the output parameters. Get Squad Targeting Data just settles its flags from the base class's
 * start. The file-level helpers supply node facing, animation choice and the shared start of chunk
 * reading.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_positions.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_positions.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_system.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE, Talmor_Behaviour_BTA_FindPositionBehindNode)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, Talmor_Behaviour_BTA_SelectEmergePoint)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA, Talmor_Behaviour_BTA_GetSquadTargetingData)

namespace
{
const u32 uNO_GUID = KELTO_GUID_UNREGISTERED;
// Emerge sight distances are whole units below this.
const f32 fSIGHT_LIMIT = 256.0f;

// The upper bound passed is the last index, so three candidates ask for 0 to 2. uCount must be at
// least 1; SelectEmergePoint ensures this by leaving early when there are no points and refilling
// an empty candidate list.
u32 PickRandomIndex(u32 uCount) { return static_cast<u32>(Kelto_Random::GetIntInRange(0, static_cast<int>(uCount) - 1)); }

// One picker serves all Select Emerge Point actions, so replacing it affects every soldier at
// once.
Talmor_Behaviour_BTA_SelectEmergePoint::IndexPicker s_pfnPicker = &PickRandomIndex;

// Reads an action's version word through the versioned reader and the action base block.
bool ReadActionHead(Kelto_Chunk_Stream& xStream, u32 uNewest, const char* szClass, Kelto_Chunk_VersionedReader<>& rxReader,
                    Vesk_Behaviour_BTA_Base& rxAction)
{
    // The qualified call bypasses virtual dispatch. A plain call would land in the derived
    // ReadFromChunkStream, which calls this helper, and would recurse. If the version is refused,
    // the base block is left unread.
    return Talmor_BT_ReadVersion(rxReader, uNewest, szClass) && rxAction.Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}
} // namespace

Kelto_Vector_3 Talmor_GetNodeFacing(const Kelto_ServerEntity_Node& xNode)
{
    // A node placed without an orientation faces along +z.
    if (const Kelto_ServerNode_OrientedNode* pxOriented = dynamic_cast<const Kelto_ServerNode_OrientedNode*>(&xNode))
        return pxOriented->GetOrientation().GetColumn2();
    return Kelto_Vector_3(0.0f, 0.0f, 1.0f);
}

bool Talmor_GetCoverAnimations(Kelto_ServerNode_Coverpoint& rxCover, const Kelto_Vector_3& xEmergePosition, u32& ruEmerge,
                               u32& ruReturn)
{
    const Kelto_Vector_3 xSide = rxCover.GetOrientation().GetColumn0();
    // Signed offset of the emerge point from the cover point along the cover's own x axis. With
    // that axis at (1, 0, 0), an emerge point at x = 5 and the cover at x = 3 give 2, the positive
    // side.
    const f32 fSide = xSide.Dot(xEmergePosition) - xSide.Dot(rxCover.GetPosition());
    // Index of an emerge and return pair in the table: 0 to 2 are low cover on the positive side,
    // the negative side and the centre, 3 and 4 are high cover on the positive and negative side.
    // High cover has no centre pair, so a zero offset there returns false and leaves both outputs
    // untouched. Pair 3 reads entries 6 and 7, so the table's order must match this numbering.
    u32 uPair = 0;
    if (rxCover.IsLowCover())
        uPair = fSide > 0.0f ? 0 : (fSide < 0.0f ? 1 : 2);
    else if (fSide != 0.0f)
        uPair = fSide > 0.0f ? 3 : 4;
    else
        return false;
    ruEmerge = Talmor_AI_EmergeAnimations[2 * uPair];
    ruReturn = Talmor_AI_EmergeAnimations[2 * uPair + 1];
    return true;
}

// ---------------------------------------------------------------- Find Position Behind Node

Talmor_Behaviour_BTA_FindPositionBehindNode::Talmor_Behaviour_BTA_FindPositionBehindNode(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE, pxBrain), m_uNodeGUID(uNO_GUID), m_fDistance(0.0f)
{
}

bool Talmor_Behaviour_BTA_FindPositionBehindNode::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_FindPositionBehindNode::Activate()
{
    bool bOk = Vesk_Behaviour_BTA_Base::Activate();
    if (!bOk)
        return false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (pxBase && pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE))
    {
        const Talmor_BehaviourParams_BTA_FindPositionBehindNode& xParams =
            *static_cast<const Talmor_BehaviourParams_BTA_FindPositionBehindNode*>(pxBase);
        Kelto_Any_Guid xNode;
        const bool bNode = xParams.m_xNode.GetValueAs(this, xNode);
        // Both values are fetched before they are combined, so the distance is read even when the
        // node could not be. The node GUID member changes only after a successful read.
        const bool bDistance = xParams.m_xDistance.GetValueAs(this, m_fDistance);
        bOk = bNode && bDistance;
        if (bNode)
            m_uNodeGUID = xNode.m_uGuid;
        const Kelto_ServerEntity_Node* pxNode = bOk ? Kelto_ServerEntity_Node::FindByGUID(m_uNodeGUID) : nullptr;
        if (pxNode)
        {
            // Minus the facing means behind: a node at (10, 0, 4) facing +z with distance 3 gives
            // (10, 0, 1). A negative distance would put the point in front.
            const Kelto_Vector_3 xBehind = pxNode->GetPosition() - Talmor_GetNodeFacing(*pxNode) * m_fDistance;
            bOk = SetVariable(xParams.m_xOutput, Kelto_Any_Type(xBehind));
        }
    }
    // A failure is reported through the flag, while the return value stays true because the action
    // did start.
    SetFailed(!bOk);
    SetFinished(true);
    return true;
}

bool Talmor_Behaviour_BTA_FindPositionBehindNode::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: Find Position Behind Node ";
    return true;
}

bool Talmor_Behaviour_BTA_FindPositionBehindNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return ReadActionHead(xStream, uCHUNK_VERSION, "Talmor_Behaviour_BTA_FindPositionBehindNode", xReader, *this);
}

void Talmor_Behaviour_BTA_FindPositionBehindNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------- Select Emerge Point

Talmor_Behaviour_BTA_SelectEmergePoint::Talmor_Behaviour_BTA_SelectEmergePoint(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, pxBrain), m_xThreatPosition(0.0f, 0.0f, 0.0f),
      m_uCoverPointGUID(uNO_GUID), m_xEmergePosition(0.0f, 0.0f, 0.0f), m_xEmergeOrientation(0.0f, 0.0f, 0.0f, 1.0f),
      m_bUseThreat(true)
{
}

bool Talmor_Behaviour_BTA_SelectEmergePoint::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

void Talmor_Behaviour_BTA_SelectEmergePoint::SetIndexPicker(IndexPicker pfnPicker)
{
    // Null restores the random picker, so s_pfnPicker can be called without a check. A replacement
    // stays in force until the next call here.
    s_pfnPicker = pfnPicker ? pfnPicker : &PickRandomIndex;
}

bool Talmor_Behaviour_BTA_SelectEmergePoint::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (pxBase && pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT))
    {
        const Talmor_BehaviourParams_BTA_SelectEmergePoint& xParams =
            *static_cast<const Talmor_BehaviourParams_BTA_SelectEmergePoint*>(pxBase);
        Kelto_Any_Guid xCover;
        // If the read fails, the GUID from an earlier activation or from the chunk stream stays in
        // use.
        if (xParams.m_xCoverPoint.GetValueAs(this, xCover))
            m_uCoverPointGUID = xCover.m_uGuid;
        // Once the threat could not be found the soldier picks among every emerge point for good.
        if (!xParams.m_xThreatPosition.GetValueAs(this, m_xThreatPosition))
            m_bUseThreat = false;
    }
    // The selection runs after the inputs are stored, since it works from the members and not from
    // the input parameters.
    SetFailed(!SelectEmergePoint());
    SetFinished(true);
    return true;
}

bool Talmor_Behaviour_BTA_SelectEmergePoint::SelectEmergePoint()
{
    Kelto_ServerNode_Coverpoint* pxCover = Kelto_ServerNode_Coverpoint::FindCoverpoint(m_uCoverPointGUID);
    if (!pxCover)
        return false;
    const u32 uNumPoints = pxCover->GetNumEmergePoints();
    if (uNumPoints == 0)
    {
        // Level data: every soldier sent to the point reports it again.
        static Kelto_ReportLimiter s_xNoEmergePoints;
        KELTO_LIMITED_ASSERTF(s_xNoEmergePoints, "Coverpoint %d has no emerge points", static_cast<int>(m_uCoverPointGUID));
        return false;
    }
    // Holds indices of emerge points, not positions. Each pass adds a point at most once and the
    // fallback pass starts from an empty list, so uNumPoints entries are enough as long as that
    // count stays within MAX_EMERGE_POINTS.
    u32 auAcceptable[Kelto_ServerNode_Coverpoint::MAX_EMERGE_POINTS];
    u32 uNumAcceptable = 0;
    const f32 fCoverHeight = pxCover->GetCoverHeight();
    for (u32 u = 0; u < uNumPoints; ++u)
    {
        // Without a threat every point is acceptable and no sight test is made.
        bool bAcceptable = !m_bUseThreat;
        if (m_bUseThreat)
        {
            // The world's y axis points down: the sight line starts the cover height above the point.
            Kelto_Vector_3 xFrom = pxCover->GetEmergePointPosition(u);
            xFrom.y -= fCoverHeight;
            Kelto_Vector_3 xTo = m_xThreatPosition - xFrom;
            const f32 fDistance = xTo.Magnitude();
            // A threat at this distance or beyond makes the point unacceptable without a cell
            // lookup.
            if (fDistance < fSIGHT_LIMIT)
            {
                // Turns the offset into a unit direction for the cell lookup. A threat exactly at
                // the start of the sight line keeps the zero vector, which avoids a division by
                // zero.
                if (fDistance > 0.0f)
                    xTo = xTo * (1.0f / fDistance);
                // The comparison is strict and uses the rounded distance. With cover height 2, an
                // emerge point at the origin and a threat at (3, -2, 4), the line starts at (0,
                // -2, 0) and is 5 long: a clear distance of 6 accepts the point, 5 does not.
                const u32 uRounded = static_cast<u32>(std::nearbyint(fDistance));
                bAcceptable = uRounded < pxCover->GetEmergeCell(u, xTo).m_ucClearDistance;
            }
        }
        if (bAcceptable)
            auAcceptable[uNumAcceptable++] = u;
    }
    // When no point has a clear line, all of them become candidates, so a soldier still gets a
    // place to emerge from. From here on uNumAcceptable is at least 1, which the picker and the
    // clamp below rely on.
    if (uNumAcceptable == 0)
        for (u32 u = 0; u < uNumPoints; ++u)
            auAcceptable[uNumAcceptable++] = u;
    u32 uPick = s_pfnPicker(uNumAcceptable);
    // A replaced picker may return anything, so the pick is held to the last candidate: 7 out of 3
    // becomes 2.
    if (uPick >= uNumAcceptable)
        uPick = uNumAcceptable - 1;
    // The pick counts within the candidates and must be mapped back to the cover's own numbering:
    // with points 1 and 4 acceptable, pick 1 means point 4.
    const u32 uChosen = auAcceptable[uPick];
    m_xEmergePosition = pxCover->GetEmergePointPosition(uChosen);
    m_xEmergeOrientation = Kelto_Quat(pxCover->GetEmergePointOrientation(uChosen));

    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase || !pxBase->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT))
        return false;
    const Talmor_BehaviourParams_BTA_SelectEmergePoint& xParams =
        *static_cast<const Talmor_BehaviourParams_BTA_SelectEmergePoint*>(pxBase);
    bool bOk = xParams.m_xEmergePosition.SetValue(this, Kelto_Any_Type(m_xEmergePosition), Kelto_Any_Type());
    // The call stands before "&& bOk" so that short-circuiting cannot skip it: each output is
    // still written when an earlier one failed. The two animation writes below keep the same
    // order.
    bOk = xParams.m_xEmergeOrientation.SetValue(this, Kelto_Any_Type(m_xEmergeOrientation), Kelto_Any_Type()) && bOk;
    u32 uEmerge = 0;
    u32 uReturn = 0;
    // By now the position and orientation have been written, so a cover without a fitting pair
    // fails the action but leaves those two outputs set.
    if (!Talmor_GetCoverAnimations(*pxCover, m_xEmergePosition, uEmerge, uReturn))
        return false;
    bOk = xParams.m_xEmergeAnimation.SetValue(this, Kelto_Any_Type(Kelto_Any_HashID(uEmerge, uTALMOR_ANIMATION_HASH_TYPE)),
                                              Kelto_Any_Type()) &&
          bOk;
    bOk = xParams.m_xReturnAnimation.SetValue(this, Kelto_Any_Type(Kelto_Any_HashID(uReturn, uTALMOR_ANIMATION_HASH_TYPE)),
                                              Kelto_Any_Type()) &&
          bOk;
    return bOk;
}

bool Talmor_Behaviour_BTA_SelectEmergePoint::GetDebugText(Kelto_String& rsText)
{
    rsText = "A: Select Emerge Point";
    return true;
}

bool Talmor_Behaviour_BTA_SelectEmergePoint::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!ReadActionHead(xStream, uCHUNK_VERSION, "Talmor_Behaviour_BTA_SelectEmergePoint", xReader, *this))
        return false;
    // Blocks older than version 2 end after the base data. Reading on would consume what follows
    // in the stream, so the members keep the values they have.
    if (xReader.GetVersion() < 2)
        return true;
    xStream >> m_xThreatPosition.x >> m_xThreatPosition.y >> m_xThreatPosition.z >> m_uCoverPointGUID;
    xStream >> m_xEmergePosition.x >> m_xEmergePosition.y >> m_xEmergePosition.z;
    xStream >> m_xEmergeOrientation.x >> m_xEmergeOrientation.y >> m_xEmergeOrientation.z >> m_xEmergeOrientation.w;
    return true;
}

void Talmor_Behaviour_BTA_SelectEmergePoint::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    // The order has to match the reads in ReadFromChunkStream field by field, with the
    // quaternion's w last. A changed layout needs a higher uCHUNK_VERSION and a matching branch in
    // the reader.
    xStream << m_xThreatPosition.x << m_xThreatPosition.y << m_xThreatPosition.z << m_uCoverPointGUID;
    xStream << m_xEmergePosition.x << m_xEmergePosition.y << m_xEmergePosition.z;
    xStream << m_xEmergeOrientation.x << m_xEmergeOrientation.y << m_xEmergeOrientation.z << m_xEmergeOrientation.w;
}

// ---------------------------------------------------------------- Get Squad Targeting Data

Talmor_Behaviour_BTA_GetSquadTargetingData::Talmor_Behaviour_BTA_GetSquadTargetingData(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA, pxBrain)
{
}

bool Talmor_Behaviour_BTA_GetSquadTargetingData::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_GetSquadTargetingData::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    // The flag is the inverse of the return value, and the action counts as finished in either
    // case.
    SetFailed(!bStarted);
    SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_BTA_GetSquadTargetingData::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return ReadActionHead(xStream, uCHUNK_VERSION, "Talmor_Behaviour_BTA_GetSquadTargetingData", xReader, *this);
}

void Talmor_Behaviour_BTA_GetSquadTargetingData::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
