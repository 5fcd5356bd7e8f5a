/*
 * Supplies the game's own scoring rules for choosing a node, actor or other object, and gathers
 * the candidates that those rules judge. A factory hook turns a type id into a score item, which
 * then reads its settings from a chunk stream. The object type item fills an array of candidate
 * records, and the other items score one record at a time through ScoreNodeInternal. Items that
 * depend on a blackboard value resolve it once in PrepareForScoring, so that call has to come
 * before scoring. Candidates are passed as plain entities, so an item that needs a special kind
 * looks it up again by guid and has a fixed answer for when the lookup fails.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_choosenode_scoreitems.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_environmentcache.h"
#include "kelto/independent/physics/kelto_physics_placement.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_positions.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_choosenode_pickitems.h"
#include "project/vesk/behaviour/vesk_behaviour.h"

namespace
{
const u32 uNO_GUID = KELTO_GUID_UNREGISTERED;
const f32 fPASS = Vesk_ChooseNode_ScoreItem::fPASS;
const f32 fREJECT = Vesk_ChooseNode_ScoreItem::fREJECT;

f32 PassOrReject(bool bPass) { return bPass ? fPASS : fREJECT; }

// A version word this reader does not know is reported; the block is still read as
// version 0, which is all any of the game's kinds has.
void ReadGameVersion(Kelto_Chunk_Stream& xStream, const char* szClass, u32& ruVersion)
{
    // Zeroed first so that the caller has a defined version even if the stream delivers nothing.
    ruVersion = 0;
    xStream >> ruVersion;
    KELTO_ASSERTF(ruVersion == 0, "%s::ReadFromChunkStream - unhandled chunk version (%u)", szClass, ruVersion);
}

// The default placement test. It builds the collision box and a fresh environment cache on each
// call, so nothing is carried over from one candidate to the next.
bool PlaceBoxInWorld(const Kelto_Vector_3& xPoint, const Kelto_Bounding_Box& xBox)
{
    const Kelto_CollisionObject_Box xObject(xBox);
    Kelto_Physics_EnvironmentCache xCache;
    Kelto_Physics_EnvironmentCacheFeatures xFeatures(xCache);
    return Kelto_Physics_Placement::CanPlaceBoxAt(xPoint, xObject, 0, 0xFFFFFFFFu, 0xFFFF, true, true, xFeatures);
}

// Shared by all the drop body items. It starts at the default and SetPlacementTest never stores
// null, which is why the scoring code calls it without a check.
Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::PlacementTest s_pfnPlacementTest = &PlaceBoxInWorld;

Vesk_Project_Brain* ProjectBrainOf(Vesk_Behaviour* pxBehaviour)
{
    // The dynamic_cast gives null for a brain of another type as well as for no brain, so callers
    // have one case to handle.
    return pxBehaviour ? dynamic_cast<Vesk_Project_Brain*>(pxBehaviour->GetBrain()) : nullptr;
}

bool InRange(const Kelto_Vector_3& xAt, const Kelto_Vector_3& xCentre, f32 fRange)
{
    // Comparing squares spares a square root, and the edge counts as inside: with a range of 10,
    // an offset of (6, 0, 8) gives 36 + 64 = 100, which is not above 100 and passes.
    return (xAt - xCentre).MagnitudeSquared() <= fRange * fRange;
}

// Appends a record and moves the count on. It does no bounds check, so callers must have tested
// ruCount against uMax first. The object must not be null, because the scoring items dereference
// it unchecked.
void AddCandidate(Vesk_ChooseNode_ObjectData* pxData, u32& ruCount, Kelto_Entity* pxObject, const Kelto_Vector_3& xAt)
{
    Vesk_ChooseNode_ObjectData& rxRecord = pxData[ruCount++];
    rxRecord.m_pxObject = pxObject;
    rxRecord.m_xPosition = xAt;
    rxRecord.m_fScore = 0.0f;
}

// Appends to whatever ruCount already holds and stops when the array is full. Death is not tested
// here; a tree that cares about it needs the IsDead item.
void GatherActors(bool bPlayers, f32 fRange, const Kelto_Vector_3& xCentre, Vesk_ChooseNode_ObjectData* pxData,
                  u32& ruCount, u32 uMax)
{
    for (Kelto_HashedList_It<Talmor_ServerEntity_Actor> it(&Talmor_ServerEntity_Actor::GetList(), true);
         !it.IsFinished() && ruCount < uMax; it.Next())
    {
        Talmor_ServerEntity_Actor* pxActor = it.GetCurrent();
        // Players and AI soldiers share one list, so this comparison is what separates the two
        // object types.
        if (!pxActor->IsActive() || pxActor->IsMarkedForDestruction() || pxActor->IsPlayerControlled() != bPlayers)
            continue;
        if (InRange(pxActor->GetPosition(), xCentre, fRange))
            AddCandidate(pxData, ruCount, pxActor, pxActor->GetPosition());
    }
}
} // namespace

// ---------------------------------------------------------------- Hooks

Vesk_ChooseNode_ScoreItem* Talmor_ChooseNode_CreateScoreItem(u32 uType)
{
    // The first two ids are engine kinds that are answered with the game's subclasses. The object
    // is created with new and no reference is kept here, so it belongs to the caller. A new game
    // kind needs its own case, since an unlisted id gives null.
    switch (uType)
    {
    case VESK_CHOOSENODE_SCOREITEM_NODETYPE: return new Talmor_ChooseNode_ScoreItem_NodeType;
    case VESK_CHOOSENODE_SCOREITEM_OBJECTTYPE: return new Talmor_ChooseNode_ScoreItem_ObjectType;
    case TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_EXPOSURE: return new Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure;
    case TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_SCORE: return new Talmor_ChooseNode_ScoreItem_SniperPoint_Score;
    case TALMOR_CHOOSENODE_SCOREITEM_ISCONNECTEDTO: return new Talmor_ChooseNode_ScoreItem_IsConnectedTo;
    case TALMOR_CHOOSENODE_SCOREITEM_FACESTOWARDS: return new Talmor_ChooseNode_ScoreItem_FacesTowards;
    case TALMOR_CHOOSENODE_SCOREITEM_COVERPOINT_DROPBODYOK:
        return new Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk;
    case TALMOR_CHOOSENODE_SCOREITEM_SET_FOR_SEARCH: return new Talmor_ChooseNode_ScoreItem_Set_For_Search;
    case TALMOR_CHOOSENODE_SCOREITEM_SNIPERPOINT_EXCLUDECURRENT:
        return new Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent;
    case TALMOR_CHOOSENODE_SCOREITEM_ISDEAD: return new Talmor_ChooseNode_ScoreItem_IsDead;
    default: return nullptr;
    }
}

// The game adds no pick kinds, so every id gets null.
Vesk_ChooseNode_PickItem* Talmor_ChooseNode_CreatePickItem(u32) { return nullptr; }

void Talmor_ChooseNode_InstallHooks(bool bInstall)
{
    // Both hooks are set or cleared together; passing false puts null back in each.
    Vesk_ChooseNode_ScoreItem::SetProjectFactory(bInstall ? &Talmor_ChooseNode_CreateScoreItem : nullptr);
    Vesk_ChooseNode_PickItem::SetProjectFactory(bInstall ? &Talmor_ChooseNode_CreatePickItem : nullptr);
}

// ---------------------------------------------------------------- NodeType, ObjectType

bool Talmor_ChooseNode_ScoreItem_NodeType::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    // The game's version word stands in front of the engine's block. It has to be consumed first,
    // or the engine reader would take it for its own data.
    ReadGameVersion(xStream, "Talmor_ChooseNode_ScoreItem_NodeType", uVersion);
    return Vesk_ChooseNode_ScoreItem_NodeType::ReadFromChunkStream(xStream);
}

void Talmor_ChooseNode_ScoreItem_NodeType::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uGAME_CHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem_NodeType::WriteToChunkStream(xStream);
}

bool Talmor_ChooseNode_ScoreItem_ObjectType::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    ReadGameVersion(xStream, "Talmor_ChooseNode_ScoreItem_ObjectType", uVersion);
    return Vesk_ChooseNode_ScoreItem_ObjectType::ReadFromChunkStream(xStream);
}

void Talmor_ChooseNode_ScoreItem_ObjectType::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Written ahead of the engine's block to match the reader above.
    xStream << uGAME_CHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem_ObjectType::WriteToChunkStream(xStream);
}

// Players and AI soldiers report the same class, so the classification alone cannot tell them
// apart; BuildObjectDataList makes that split.
u16 Talmor_ChooseNode_ScoreItem_ObjectType::GetObjectClassification() const
{
    switch (m_uObjectType)
    {
    case VESK_CHOOSENODE_OBJECT_NODE: return KeltoEntityClass_Node;
    case TALMOR_CHOOSENODE_OBJECT_PLAYER_ACTOR:
    case TALMOR_CHOOSENODE_OBJECT_AI_ACTOR: return TALMOR_ENTITYCLASS_ACTOR;
    case TALMOR_CHOOSENODE_OBJECT_TACTICAL_NODE: return TALMOR_ENTITYCLASS_TACTICALNODE;
    default: return Vesk_ChooseNode_ScoreItem_ObjectType::GetObjectClassification();
    }
}

// An upper limit taken before any filtering by range, state or control. With 4 players and 20 AI
// actors in the list, both actor types answer 24, although each can yield only its own share.
u32 Talmor_ChooseNode_ScoreItem_ObjectType::GetMaxObjectCount() const
{
    switch (m_uObjectType)
    {
    case VESK_CHOOSENODE_OBJECT_NODE: return Kelto_ServerEntity_Node::GetList().GetNumEntries();
    case TALMOR_CHOOSENODE_OBJECT_PLAYER_ACTOR:
    case TALMOR_CHOOSENODE_OBJECT_AI_ACTOR: return Talmor_ServerEntity_Actor::GetList().GetNumEntries();
    case TALMOR_CHOOSENODE_OBJECT_TACTICAL_NODE: return Talmor_ServerEntity_TacticalNode::GetList().GetNumEntries();
    default: return Vesk_ChooseNode_ScoreItem_ObjectType::GetMaxObjectCount();
    }
}

// Fills pxData from ruCount upwards, never beyond uMax. Each of the game's object types drops
// entities that are inactive, marked for destruction or out of range; nodes must also pass the
// occupancy and anchor tests.
void Talmor_ChooseNode_ScoreItem_ObjectType::BuildObjectDataList(Vesk_Behaviour* pxBehaviour, f32 fRange,
                                                                 const Kelto_Vector_3& xPosition,
                                                                 Vesk_ChooseNode_ObjectData* pxData, u32& ruCount,
                                                                 u32 uMax) const
{
    switch (m_uObjectType)
    {
    case TALMOR_CHOOSENODE_OBJECT_PLAYER_ACTOR: GatherActors(true, fRange, xPosition, pxData, ruCount, uMax); return;
    case TALMOR_CHOOSENODE_OBJECT_AI_ACTOR: GatherActors(false, fRange, xPosition, pxData, ruCount, uMax); return;
    case TALMOR_CHOOSENODE_OBJECT_TACTICAL_NODE:
        for (Kelto_HashedList_It<Talmor_ServerEntity_TacticalNode> it(&Talmor_ServerEntity_TacticalNode::GetList(), true);
             !it.IsFinished() && ruCount < uMax; it.Next())
        {
            Talmor_ServerEntity_TacticalNode* pxNode = it.GetCurrent();
            if (pxNode->IsActive() && !pxNode->IsMarkedForDestruction() && InRange(pxNode->GetPosition(), xPosition, fRange))
                AddCandidate(pxData, ruCount, pxNode, pxNode->GetPosition());
        }
        return;
    case VESK_CHOOSENODE_OBJECT_NODE:
    {
        // An anchored soldier only chooses nodes inside its anchor.
        Talmor_ServerNode_AnchorPoint* pxAnchor = nullptr;
        // Without a project brain or an actor the anchor stays null, and the anchor test below
        // then lets each node through.
        if (Vesk_Project_Brain* pxBrain = ProjectBrainOf(pxBehaviour))
            if (const Talmor_ServerEntity_Actor* pxActor = pxBrain->GetServerActor())
                pxAnchor = Talmor_ServerNode_AnchorPoint::FindByGUID(pxActor->GetAnchorPointGuid());
        // The callback returns nothing and so cannot end the search. Once the array is full the
        // remaining nodes are still visited, but the first test drops them.
        Kelto_ServerEntity_Node::FindAllInRange(xPosition, fRange, [&](Kelto_ServerEntity_Node* const& pxNode) {
            if (ruCount >= uMax || !pxNode->IsActive() || pxNode->IsMarkedForDestruction())
                return;
            // Occupied nodes are left out unless the item was set up to include them.
            if (!m_bIncludeOccupied && !pxNode->IsFree())
                return;
            if (pxAnchor && !pxAnchor->ContainsPosition(pxNode->GetPosition()))
                return;
            AddCandidate(pxData, ruCount, pxNode, pxNode->GetPosition());
        });
        return;
    }
    default: Vesk_ChooseNode_ScoreItem_ObjectType::BuildObjectDataList(pxBehaviour, fRange, xPosition, pxData, ruCount, uMax);
    }
}

// ---------------------------------------------------------------- The game's kinds

bool Talmor_ChooseNode_ScoreItem_Plain::ReadHead(Kelto_Chunk_Stream& xStream, u32& ruVersion)
{
    // The class name given at construction is used only to label a version report. The version
    // itself is handed back so that a kind with extra data can decide whether to read it.
    ReadGameVersion(xStream, m_szClass, ruVersion);
    return Vesk_ChooseNode_ScoreItem::ReadFromChunkStream(xStream);
}

bool Talmor_ChooseNode_ScoreItem_Plain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return ReadHead(xStream, uVersion);
}

void Talmor_ChooseNode_ScoreItem_Plain::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Subclasses with settings of their own call this first and append theirs, the same order in
    // which ReadHead and their readers consume them.
    xStream << uCHUNK_VERSION;
    Vesk_ChooseNode_ScoreItem::WriteToChunkStream(xStream);
}

f32 Talmor_ChooseNode_ScoreItem_SniperPoint_Exposure::ScoreNodeInternal(Vesk_Behaviour*,
                                                                         const Vesk_ChooseNode_ObjectData& xCandidate)
{
    const Talmor_ServerNode_SniperPoint* pxPoint = Talmor_ServerNode_SniperPoint::FindByGUID(xCandidate.m_pxObject->GetGuid());
    // Less exposure scores higher: an exposure of 0 gives 1.0, 25 gives 0.75 and 100 gives 0.0. A
    // candidate that is not a sniper point gets the same 0.0 as a fully exposed one.
    return pxPoint ? 1.0f - pxPoint->m_fExposure / 100.0f : 0.0f;
}

f32 Talmor_ChooseNode_ScoreItem_SniperPoint_Score::ScoreNodeInternal(Vesk_Behaviour*,
                                                                      const Vesk_ChooseNode_ObjectData& xCandidate)
{
    const Talmor_ServerNode_SniperPoint* pxPoint = Talmor_ServerNode_SniperPoint::FindByGUID(xCandidate.m_pxObject->GetGuid());
    // Maps a point's score from 0 to 100 onto 0.5 to 1.0, so 0 gives 0.5, 60 gives 0.8 and 100
    // gives 1.0. The raised floor keeps even a point scored 0 above a candidate that is no sniper
    // point.
    return pxPoint ? static_cast<f32>((pxPoint->GetScore() / 100.0f) * 0.5f + 0.5f) : 0.0f;
}

Talmor_ChooseNode_ScoreItem_IsConnectedTo::Talmor_ChooseNode_ScoreItem_IsConnectedTo()
    : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_ISCONNECTEDTO, "Talmor_ChooseNode_ScoreItem_IsConnectedTo"),
      m_uTargetClassification(TALMOR_ENTITYCLASS_TACTICALNODE), m_uTargetGUID(uNO_GUID),
      m_xTarget(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()), m_uResolvedNodeGUID(uNO_GUID)
{
}

bool Talmor_ChooseNode_ScoreItem_IsConnectedTo::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!ReadHead(xStream, uVersion))
        return false;
    // These two words hold their place in the stream, but PrepareForScoring overwrites both as
    // soon as the target value resolves.
    xStream >> m_uTargetClassification >> m_uTargetGUID;
    return m_xTarget.ReadFromChunkStream(xStream);
}

void Talmor_ChooseNode_ScoreItem_IsConnectedTo::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Talmor_ChooseNode_ScoreItem_Plain::WriteToChunkStream(xStream);
    xStream << m_uTargetClassification << m_uTargetGUID;
    m_xTarget.WriteToChunkStream(xStream);
}

bool Talmor_ChooseNode_ScoreItem_IsConnectedTo::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    // Cleared before anything can fail, so that a target from an earlier run is not used when this
    // one does not resolve.
    m_uResolvedNodeGUID = uNO_GUID;
    Kelto_Any_Object xTarget;
    if (!m_xTarget.GetValueAs(pxBehaviour, xTarget))
        return false;
    // Only the low 16 bits are kept for the comparison with the entity class: 0x00050012 would
    // become 0x0012.
    m_uTargetClassification = xTarget.m_uClassification & 0xFFFFu;
    m_uTargetGUID = xTarget.m_uGuid;
    if (m_uTargetClassification != TALMOR_ENTITYCLASS_TACTICALNODE)
        return false;
    // A tactical node that cannot be found is not a failure here. The call still returns true, the
    // resolved guid stays unset, and scoring then rejects the candidates.
    if (Talmor_ServerEntity_TacticalNode::FindByGUID(m_uTargetGUID))
        m_uResolvedNodeGUID = m_uTargetGUID;
    return true;
}

f32 Talmor_ChooseNode_ScoreItem_IsConnectedTo::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    if (m_uTargetClassification != TALMOR_ENTITYCLASS_TACTICALNODE)
        return fREJECT;
    // The node is found again by guid for each candidate, because only its guid is kept between
    // preparing and scoring.
    const Talmor_ServerEntity_TacticalNode* pxNode = Talmor_ServerEntity_TacticalNode::FindByGUID(m_uResolvedNodeGUID);
    if (!pxNode)
        return fREJECT;
    const u32 uCandidate = xCandidate.m_pxObject->GetGuid();
    // Only the target's own link list is searched, so a link recorded solely on the candidate's
    // side does not count.
    for (u32 u = 0; u < pxNode->GetNumLinkedNodes(); ++u)
        if (pxNode->GetLinkedNodeGuid(u) == uCandidate)
            return fPASS;
    return fREJECT;
}

Talmor_ChooseNode_ScoreItem_FacesTowards::Talmor_ChooseNode_ScoreItem_FacesTowards()
    : Talmor_ChooseNode_ScoreItem_Plain(TALMOR_CHOOSENODE_SCOREITEM_FACESTOWARDS, "Talmor_ChooseNode_ScoreItem_FacesTowards"),
      m_xTargetPosition(VESK_METAVALUE_SOURCE_BLACKBOARD, Kelto_Any_Type()), m_xResolvedPosition(0.0f, 0.0f, 0.0f)
{
}

bool Talmor_ChooseNode_ScoreItem_FacesTowards::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return ReadHead(xStream, uVersion) && m_xTargetPosition.ReadFromChunkStream(xStream);
}

void Talmor_ChooseNode_ScoreItem_FacesTowards::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Talmor_ChooseNode_ScoreItem_Plain::WriteToChunkStream(xStream);
    m_xTargetPosition.WriteToChunkStream(xStream);
}

bool Talmor_ChooseNode_ScoreItem_FacesTowards::PrepareForScoring(Vesk_Behaviour* pxBehaviour)
{
    // The position is stored in the item and read by ScoreNodeInternal for each candidate, so a
    // moving target is seen where it was when this ran.
    return m_xTargetPosition.GetValueAs(pxBehaviour, m_xResolvedPosition);
}

f32 Talmor_ChooseNode_ScoreItem_FacesTowards::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    // An actor or another object has no facing of a node: kept, without preference.
    Kelto_ServerEntity_Node* pxNode = Kelto_ServerEntity_Node::FindByGUID(xCandidate.m_pxObject->GetGuid());
    if (!pxNode)
        return 0.0f;
    const Kelto_Vector_3 xFacing = Talmor_GetNodeFacing(*pxNode);
    Kelto_Vector_3 xTo = m_xResolvedPosition - pxNode->GetPosition();
    // Height is dropped so that a target above or below the node does not lower the score.
    xTo.y = 0.0f;
    // A target straight above, below or at the node leaves a zero vector, which has no direction
    // to normalise; the dot product and the score are then 0.
    if (xTo.MagnitudeSquared() > 0.0f)
        xTo.Normalise();
    const f32 fDot = xTo.Dot(xFacing);
    // With a facing of (0, 0, 1) and a target offset of (3, 5, 4), the flattened direction is
    // (0.6, 0, 0.8) and the score 0.8. Targets to the side or behind score 0 instead of going
    // negative.
    return fDot > 0.0f ? fDot : 0.0f;
}

// The point lies behind the cover, against its facing: from (10, 0, 10) with facing (0, 0, 1) and
// a distance of 1.5 it is (10, 0, 8.5). Without the blueprint the default distance applies.
Kelto_Vector_3 Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::GetDropPoint(const Kelto_Vector_3& xPosition,
                                                                               const Kelto_Vector_3& xFacing)
{
    f32 fDistance = fDEFAULT_DROP_DISTANCE;
    if (const Kelto_Blueprint* pxDrop = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uDROP_BLUEPRINT))
        fDistance = pxDrop->GetBlueprintValueFloat(uDROP_DISTANCE, fDEFAULT_DROP_DISTANCE);
    return xPosition - xFacing * fDistance;
}

void Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::SetPlacementTest(PlacementTest pfnTest)
{
    // Null restores the world test, which keeps the pointer callable. The change affects all the
    // drop body items at once.
    s_pfnPlacementTest = pfnTest ? pfnTest : &PlaceBoxInWorld;
}

f32 Talmor_ChooseNode_ScoreItem_Coverpoint_DropBodyOk::ScoreNodeInternal(Vesk_Behaviour*,
                                                                          const Vesk_ChooseNode_ObjectData& xCandidate)
{
    Kelto_ServerNode_Coverpoint* pxCover = Kelto_ServerNode_Coverpoint::FindCoverpoint(xCandidate.m_pxObject->GetGuid());
    // Anything that is not a coverpoint is rejected outright, unlike the facing and sniper items,
    // which answer 0 for a candidate of the wrong kind.
    if (!pxCover)
        return fREJECT;
    const Kelto_Vector_3 xPoint = GetDropPoint(pxCover->GetPosition(), pxCover->GetOrientation().GetColumn2());
    const Kelto_Blueprint* pxBox = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE, uBOX_BLUEPRINT);
    if (!pxBox)
    {
        KELTO_ASSERT(false, "Could not load volume test params from blueprint, test will fail");
        return fREJECT;
    }
    // Zero is the fallback for each side, so an axis with neither side set ends up as 0 and 0 and
    // is caught by the test below.
    const Kelto_Bounding_Box xBox(pxBox->GetBlueprintValueFloat(0x47E96FB3, 0.0f), pxBox->GetBlueprintValueFloat(0x47E96EC5, 0.0f),
                                  pxBox->GetBlueprintValueFloat(0x47E9E412, 0.0f), pxBox->GetBlueprintValueFloat(0x47E9E324, 0.0f),
                                  pxBox->GetBlueprintValueFloat(0x47EA5871, 0.0f), pxBox->GetBlueprintValueFloat(0x47EA5783, 0.0f));
    // An axis is refused only when both its sides are zero. A box from -0.5 to 0 is accepted,
    // since one side may lie on the origin.
    if ((xBox.MinX == 0.0f && xBox.MaxX == 0.0f) || (xBox.MinY == 0.0f && xBox.MaxY == 0.0f) ||
        (xBox.MinZ == 0.0f && xBox.MaxZ == 0.0f))
    {
        KELTO_ASSERT(false, "Width and/or height and/or depth of volume test is Zero!!, test will fail");
        return fREJECT;
    }
    // Sides in the wrong order are reported, but this check has no return of its own as the zero
    // test above does.
    KELTO_ASSERTF(xBox.MinX < xBox.MaxX && xBox.MinY < xBox.MaxY && xBox.MinZ < xBox.MaxZ,
                  "Volume Box %08X, has its dimensions incorrectly set up, this is likely to cause volume tests errors",
                  uBOX_BLUEPRINT);
    return PassOrReject(s_pfnPlacementTest(xPoint, xBox));
}

bool Talmor_ChooseNode_ScoreItem_Set_For_Search::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!ReadHead(xStream, uVersion))
        return false;
    // Only version 0 is known to carry the flag.
    if (uVersion == 0)
        xStream >> m_bInSet;
    return true;
}

void Talmor_ChooseNode_ScoreItem_Set_For_Search::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Talmor_ChooseNode_ScoreItem_Plain::WriteToChunkStream(xStream);
    xStream << m_bInSet;
}

f32 Talmor_ChooseNode_ScoreItem_Set_For_Search::ScoreNodeInternal(Vesk_Behaviour* pxBehaviour,
                                                                  const Vesk_ChooseNode_ObjectData& xCandidate)
{
    Vesk_Project_Brain* pxBrain = ProjectBrainOf(pxBehaviour);
    Talmor_ServerEntity_Squad* pxSquad = pxBrain ? pxBrain->GetSquad() : nullptr;
    if (!pxSquad)
        return fREJECT;
    // Only an infantry squad remembers the nodes it searched.
    const Talmor_ServerEntity_Squad_Infantry* pxInfantry = dynamic_cast<Talmor_ServerEntity_Squad_Infantry*>(pxSquad);
    // Another kind of squad counts every node as not searched. Its candidates therefore all pass
    // when m_bInSet is false and are all rejected when it is true.
    const bool bSearched = pxInfantry && pxInfantry->IsNodeSearched(xCandidate.m_pxObject->GetGuid());
    // The flag picks the side to keep: true passes only searched nodes, false only unsearched
    // ones. A behaviour without a squad never gets here and is rejected under either setting.
    return PassOrReject(bSearched == m_bInSet);
}

f32 Talmor_ChooseNode_ScoreItem_SniperPoint_ExcludeCurrent::ScoreNodeInternal(Vesk_Behaviour* pxBehaviour,
                                                                               const Vesk_ChooseNode_ObjectData& xCandidate)
{
    Kelto_Any_Type xValue;
    Kelto_Any_Object xCurrent;
    Vesk_Brain* pxBrain = pxBehaviour ? pxBehaviour->GetBrain() : nullptr;
    // With no brain, no stored sniper point or a value that is not an object there is nothing to
    // exclude, so the candidate scores 0 and is not rejected.
    if (!pxBrain || !pxBrain->GetProperty(uCURRENT_SNIPER_POINT, xValue, Kelto_Any_Type()) || !xValue.GetValue(xCurrent))
        return 0.0f;
    // Compared by guid, so only the very point held in the brain's property is rejected.
    return PassOrReject(xCandidate.m_pxObject->GetGuid() != xCurrent.m_uGuid);
}

bool Talmor_ChooseNode_ScoreItem_IsDead::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!ReadHead(xStream, uVersion))
        return false;
    // Read whatever the version word said, unlike the searched flag above.
    xStream >> m_bWantDead;
    return true;
}

void Talmor_ChooseNode_ScoreItem_IsDead::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    Talmor_ChooseNode_ScoreItem_Plain::WriteToChunkStream(xStream);
    xStream << m_bWantDead;
}

f32 Talmor_ChooseNode_ScoreItem_IsDead::ScoreNodeInternal(Vesk_Behaviour*, const Vesk_ChooseNode_ObjectData& xCandidate)
{
    const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(xCandidate.m_pxObject->GetGuid());
    // A candidate that is not an actor can be neither dead nor alive, so it scores 0 under both
    // settings.
    if (!pxActor)
        return 0.0f;
    // With m_bWantDead true the dead pass and the living are rejected; with false it is the other
    // way round.
    return PassOrReject(pxActor->IsDead() == m_bWantDead);
}
