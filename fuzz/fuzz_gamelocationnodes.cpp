// The game's location-node readers fed arbitrary input, each around the engine record it
// wraps. The first byte chooses the class (game oriented node, guard zone, cover point,
// tactical node, shoot-at point, anchor point, sniper point); the rest is that class's record,
// of any version, read into a fresh node. Sniper points check their sectors against a small
// static world of boxes. The node then answers its queries, with guard points and actors
// placed from the input's last bytes, is written, and what it wrote must read back into
// another node that writes the same bytes again (a tactical node after two reads, since each
// read reverses its lists).
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"
#include "project/talmor/game/independent/entity/locations/guardzone/talmor_servernode_guardzone.h"
#include "project/talmor/game/independent/entity/locations/shootat/talmor_serverentity_shootat.h"
#include "project/talmor/game/independent/entity/locations/sniperpoint/talmor_servernode_sniperpoint.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/game/independent/entity/locations/talmor_node_actoraccess.h"
#include "project/talmor/game/independent/entity/locations/talmor_servernode_orientednode.h"
#include "tests/support/kelto_test_physicsenvironment.h"

namespace
{
// The clock and the platform have static storage because StartEntityServices is given them once,
// at start-up, and every later input runs on the services it started.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 30001;
// Must match the cases in MakeNode and the names in WriteSeeds. The last kind, 6, is reached
// through MakeNode's default case.
const u32 uNUM_KINDS = 7;

void GameHandler(Kelto_Message*) {}

// Two actors whose target points the input places.
class Actors : public Talmor_NodeActorAccess
{
public:
    // An actor exists when its GUID is a key of the map. The mapped value is its current anchor
    // point and may be KELTO_GUID_UNREGISTERED, which still counts as existing.
    bool ActorExists(u32 uGuid) override { return m_xAnchors.count(uGuid) != 0; }
    void SetAnchorPointGuid(u32 uGuid, u32 uAnchor) override { m_xAnchors[uGuid] = uAnchor; }
    void ClearAnchorPointGuidIf(u32 uGuid, u32 uAnchor) override
    {
        // Clears only when the actor still belongs to the anchor point that asks, so one anchor
        // point cannot wipe an assignment since made to another.
        if (m_xAnchors[uGuid] == uAnchor)
            m_xAnchors[uGuid] = KELTO_GUID_UNREGISTERED;
    }
    bool GetTargetPoint(u32 uGuid, Kelto_Vector_3& rxPoint) override
    {
        if (!ActorExists(uGuid))
            return false;
        // Both actors share one target point, so setting m_xTarget moves them together. For an
        // unknown GUID rxPoint is left untouched.
        rxPoint = m_xTarget;
        return true;
    }
    std::map<u32, u32> m_xAnchors;
    Kelto_Vector_3 m_xTarget{0.0f, 0.0f, 0.0f};
};
Actors g_xActors;

// Makes a fresh node of the class the byte selects, by remainder, so every byte is valid: 9 gives
// 9 % 7 = 2, a cover point. Callers never delete the result; they leave it to
// Kelto_Entity_System::DestroyAllEntities.
Kelto_ServerEntity_Node* MakeNode(u8 ucKind, u32 uGuid)
{
    // The case order is part of the input format. Renumbering changes what existing inputs mean
    // and puts the seed names in WriteSeeds out of step.
    switch (ucKind % uNUM_KINDS)
    {
    case 0: return new Talmor_ServerNode_OrientedNode(uGuid);
    case 1: return new Talmor_ServerNode_GuardZone(uGuid);
    case 2: return new Talmor_ServerNode_CoverpointNode(uGuid);
    case 3: return new Talmor_ServerEntity_TacticalNode(uGuid);
    case 4: return new Talmor_ServerEntity_ShootAt(uGuid);
    case 5: return new Talmor_ServerNode_AnchorPoint(uGuid);
    default: return new Talmor_ServerNode_SniperPoint(uGuid);
    }
}

// Walls on two sides of the origin, so that sectors there are turned and dropped.
void LoadWorld()
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<Kelto_TestEnvironmentPolygon> axPolys;
    // Each box is min and max x, then y, then z. The first is a wall across z from 5 to 5.5, the
    // second a long wall at x from -8 to -7.5.
    const float afBoxes[2][6] = {{-1.0f, 3.0f, -3.0f, 1.0f, 5.0f, 5.5f}, {-8.0f, -7.5f, -3.0f, 1.0f, -20.0f, 20.0f}};
    // Corner numbers are bit sets: bit 0 takes the max x, bit 1 the max y, bit 2 the max z, so
    // corner 5 is max x, min y, max z. Each row goes round the face's edge; 0, 1, 2, 3 would cross
    // over itself.
    const u32 auFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& b : afBoxes)
    {
        // Index of this box's first vertex, added to the face corners: the second box starts at 8,
        // so its corner 3 is vertex 11.
        const u32 u = (u32)axVertices.size();
        for (int i = 0; i < 8; ++i)
            axVertices.push_back(Kelto_Vector_3((i & 1) ? b[1] : b[0], (i & 2) ? b[3] : b[2], (i & 4) ? b[5] : b[4]));
        // Opposite faces are listed with the same winding, so one of each pair faces inwards. The
        // two-sided flag makes that harmless.
        for (const auto& f : auFaces)
            axPolys.push_back(Kelto_TestQuad(u + f[0], u + f[1], u + f[2], u + f[3],
                                             Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    }
    Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices));
}

// Each seed is produced by the class's own writer, so it follows the current record layout without
// a hand-made copy of it.
void WriteSeeds()
{
    const char* aszNames[uNUM_KINDS] = {"orientednode_v2", "guardzone_1000", "coverpoint_0",  "tacticalnode_v2",
                                        "shootat_1",       "anchorpoint_v100", "sniperpoint_v10"};
    for (u8 uc = 0; uc < uNUM_KINDS; ++uc)
    {
        Kelto_ServerEntity_Node* pxNode = MakeNode(uc, uGUID);
        pxNode->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        if (Talmor_ServerNode_AnchorPoint* pxAnchor = dynamic_cast<Talmor_ServerNode_AnchorPoint*>(pxNode))
        {
            // These are the actors LLVMFuzzerInitialize enters in g_xActors, which is why that has
            // to happen before the seeds are written.
            pxAnchor->AddActor(uGUID + 10);
            pxAnchor->AddActor(uGUID + 11);
        }
        std::vector<u8> aucBytes = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxNode->WriteToChunkStream(s); });
        // The kind byte goes in front, where LLVMFuzzerTestOneInput looks for it, so the seed is
        // read by the class that wrote it.
        aucBytes.insert(aucBytes.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucBytes);
        // The next turn makes its node under the same GUID, so this one has to be gone first.
        Kelto_Entity_System::DestroyAllEntities();
    }
}

// Maps a byte to -320 up to 317.5 in steps of 2.5, with 128 giving 0. Callers may pass uSize - 2
// or uSize - 3 for a shorter input: the unsigned subtraction wraps to a huge offset, which fails
// the bound and gives 0.
float FloatAt(const uint8_t* pucData, size_t uSize, size_t uOffset)
{
    // Whole units within a few hundred of the origin, so that every distance rule is reached.
    return uOffset < uSize ? (float)((int)pucData[uOffset] - 128) * 2.5f : 0.0f;
}

void AskGuardZone(Talmor_ServerNode_GuardZone& rxZone, const uint8_t* pucData, size_t uSize)
{
    // Game oriented nodes at the zone's first GUIDs, with orders and occupancy from the input.
    for (s32 i = 0; i < rxZone.GetNumGuardPoints() && i < 4; ++i)
    {
        const u32 uPointGuid = rxZone.GetGuardPointGuids()[i];
        // A record may repeat a GUID or name a node that already exists, even the zone itself; a
        // second entity must not be made under it.
        if (uPointGuid == KELTO_GUID_UNREGISTERED || Kelto_Entity_System::FindServerEntity(uPointGuid, false))
            continue;
        Talmor_ServerNode_OrientedNode* pxPoint = new Talmor_ServerNode_OrientedNode(uPointGuid);
        // Point 0 takes the last byte, point 1 the one before, and so on; the size test stops
        // short of the kind byte at index 0. A byte of 0x0B gives patrol index 3 and occupied.
        const u8 uc = uSize > (size_t)i + 1 ? pucData[uSize - 1 - i] : 0;
        pxPoint->SetPatrolIndex(uc & 7u);
        pxPoint->SetOccupied((uc & 8u) != 0);
    }
    rxZone.GetNearestGuardPoint(Kelto_Vector_3(FloatAt(pucData, uSize, uSize - 1), 0.0f, FloatAt(pucData, uSize, 1)));
    rxZone.GetRandomGuardPoint();
    for (s32 i = 0; i < rxZone.GetNumGuardPoints() && i < 4; ++i)
    {
        // Nothing is filtered here, so the queries are also asked about unregistered GUIDs in the
        // record.
        const u32 uPointGuid = rxZone.GetGuardPointGuids()[i];
        rxZone.GetNextLoopingGuardPoint(uPointGuid);
        rxZone.GetNextPingPongGuardPoint(uPointGuid);
        rxZone.GetNextPingPongGuardPoint(uPointGuid);
        rxZone.GetGuardPointGuidByPatrolIndex((u32)i);
    }
}

void AskSniperPoint(Talmor_ServerNode_SniperPoint& rxPoint, const uint8_t* pucData, size_t uSize)
{
    // One vector serves as direction, position and, later, the actors' target. It is not
    // normalised and can be zero, as when the last three bytes are all 128.
    const Kelto_Vector_3 xDirection(FloatAt(pucData, uSize, uSize - 1), FloatAt(pucData, uSize, uSize - 2),
                                    FloatAt(pucData, uSize, uSize - 3));
    for (u32 uPosture = 0; uPosture <= 3; ++uPosture)
    {
        u32 uSector = 0;
        rxPoint.FindSectorContainingDirection(uPosture, xDirection, uSector);
        rxPoint.GetSectorTowardsPosition(uPosture, xDirection);
        rxPoint.ChooseSector(uPosture, xDirection);
        Kelto_Vector_3 xOut;
        // The bounds here and in the linked-point loop are fixed, not taken from the record, so
        // the getters must cope with indices the record never filled.
        for (u32 u = 0; u <= 8; ++u)
            rxPoint.GetRandomDirectionInSector(uPosture, u, xOut);
        rxPoint.HasEnabledSector(uPosture);
    }
    rxPoint.GetScore();
    rxPoint.GetLowestAvailablePosture();
    for (u32 u = 0; u <= 10; ++u)
        rxPoint.GetLinkedSniperPointGuid(u);
    // The first linked point, if any, exists as another sniper point.
    const u32 uLinked = rxPoint.GetLinkedSniperPointGuid(0);
    // The linked node is left as constructed, with nothing read into it. It has to exist before
    // FindLinkedSniperPointWithView is called below.
    if (uLinked != KELTO_GUID_UNREGISTERED && !Kelto_Entity_System::FindServerEntity(uLinked, false))
        new Talmor_ServerNode_SniperPoint(uLinked);
    // Must precede the sight queries, which get the actor's position through GetTargetPoint;
    // otherwise they would use the point left by an earlier input.
    g_xActors.m_xTarget = xDirection;
    u32 uSector = 0, uPosture = 0, uGuid = 0;
    rxPoint.CanSeeActor(uGUID + 10, KELTO_GUID_UNREGISTERED, uSector, uPosture);
    rxPoint.CanSeeActor(uGUID + 10, uGUID + 10, uSector, uPosture);
    rxPoint.FindLinkedSniperPointWithView(uGUID + 10, uGuid, uSector, uPosture);
}

void AskAnchorPoint(Talmor_ServerNode_AnchorPoint& rxAnchor, const uint8_t* pucData, size_t uSize)
{
    rxAnchor.ContainsPosition(Kelto_Vector_3(FloatAt(pucData, uSize, uSize - 1), FloatAt(pucData, uSize, uSize - 2),
                                             FloatAt(pucData, uSize, uSize - 3)));
    rxAnchor.Activate();
    rxAnchor.AddActor(uGUID + 10);
    // This actor was not added by the calls above, so removal is also tried for one the anchor
    // point may not hold.
    rxAnchor.RemoveActor(uGUID + 11);
    rxAnchor.Deactivate();
    rxAnchor.RemoveActorGuid(uGUID + 10);
    rxAnchor.GetNearestWaypoint();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    // The nodes reach actors through this interface, so it is set before WriteSeeds or any input
    // makes a node.
    Talmor_NodeActorAccess::Set(&g_xActors);
    g_xActors.m_xAnchors[uGUID + 10] = KELTO_GUID_UNREGISTERED;
    g_xActors.m_xAnchors[uGUID + 11] = KELTO_GUID_UNREGISTERED;
    // Seeds are written before the world is loaded, so their nodes never meet the boxes.
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    LoadWorld();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0];
    Kelto_ServerEntity_Node* pxNode = MakeNode(ucKind, uGUID);
    // Whether the record was complete is not checked: a node left half filled by a short input
    // must still answer queries and survive the rewrite.
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxNode->ReadFromChunkStream(s); });

    if (Talmor_ServerNode_GuardZone* pxZone = dynamic_cast<Talmor_ServerNode_GuardZone*>(pxNode))
        AskGuardZone(*pxZone, pucData, uSize);
    if (Talmor_ServerEntity_TacticalNode* pxTactical = dynamic_cast<Talmor_ServerEntity_TacticalNode*>(pxNode))
    {
        // The inclusive bound asks for one index past the end as well; with no linked nodes that
        // is index 0.
        for (u32 u = 0; u <= pxTactical->GetNumLinkedNodes(); ++u)
            pxTactical->GetLinkedNodeGuid(u);
        for (u32 u = 0; u <= pxTactical->GetNumSecondaryNodes(); ++u)
            pxTactical->GetSecondaryNodeGuid(u);
    }
    if (Talmor_ServerEntity_ShootAt* pxShootAt = dynamic_cast<Talmor_ServerEntity_ShootAt*>(pxNode))
        pxShootAt->IsActorTarget();
    if (Talmor_ServerNode_AnchorPoint* pxAnchor = dynamic_cast<Talmor_ServerNode_AnchorPoint*>(pxNode))
        AskAnchorPoint(*pxAnchor, pucData, uSize);
    if (Talmor_ServerNode_SniperPoint* pxSniper = dynamic_cast<Talmor_ServerNode_SniperPoint*>(pxNode))
        AskSniperPoint(*pxSniper, pucData, uSize);
    Kelto_Any_Type xValue;
    // Every class is asked for all four properties, whether it knows them or not, and the answers
    // are discarded.
    for (u32 uProperty : {0x5588B123u, 0x359CD9F5u, 0x8BAFF477u, 0x333ABD65u})
        pxNode->GetProperty(uProperty, xValue, Kelto_Any_Type());

    // Written after the queries, so any change they made to the node is part of what must read
    // back.
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxNode->WriteToChunkStream(s); });
    Kelto_ServerEntity_Node* pxAgain = MakeNode(ucKind, uGUID + 1);
    // A tactical node's lists come back reversed from each read, so its bytes repeat after two.
    const bool bReversesLists = dynamic_cast<Talmor_ServerEntity_TacticalNode*>(pxNode) != nullptr;
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            if (bReversesLists)
            {
                // With a list A, B, C in aucWritten, the first read leaves C, B, A; writing that
                // and reading it again restores A, B, C, so the final write can match.
                const std::vector<u8> aucBetween =
                    kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
                kelto_fuzz::ReadInChunk(aucBetween.data(), aucBetween.size(),
                                        [&](Kelto_Chunk_Stream& x) { pxAgain->ReadFromChunkStream(x); });
            }
            // No whole-read result is taken from these nodes, so the comparison of bytes alone
            // decides.
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });

    // Also removes the guard points and the linked sniper point made by the queries, so the next
    // input can use the same GUIDs.
    Kelto_Entity_System::DestroyAllEntities();
    return 0;
}
