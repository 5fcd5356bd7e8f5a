// Tactical route planning over tactical-node graphs read from arbitrary input. The first byte
// gives the number of nodes (1 to 16); each node is a GUID byte (one of 24 GUIDs, so that
// links meet nodes, missing GUIDs, self-links and cycles), a length byte and that many bytes
// of the node's level record, read by the tactical node's own reader. A flag byte marks some
// nodes for destruction. The last 28 bytes give a start and an end position, a direction and
// the route type. The start and end nodes are chosen from the positions, then routes are
// planned from every node to the chosen end and from the chosen start to every node, direct
// and flanking. Every plan must end with the record pool empty; a route that is found must run
// along the nodes' links from its first node to its goal, and a failed plan must leave the
// route as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/kelto_sortandsearch.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/entity/locations/tacticalnode/talmor_serverentity_tacticalnode.h"
#include "project/talmor/vesk/core/talmor_tacticalnavigation.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uFIRST_GUID = 31000;
const u32 uNUM_GUIDS = 24;
const u32 uMAX_NODES = 16;
const size_t uTAIL_BYTES = 28;

typedef Talmor_ServerEntity_TacticalNode TacticalNode;

void IgnoreMessage(Kelto_Message*) {}

// A node's record as the level data holds it: version 2, the node at a position, its links
// (stored last first, as the reader reverses them) and an empty second list.
std::vector<u8> NodeRecord(const Kelto_Vector_3& xAt, const std::vector<u32>& auLinks)
{
    Kelto_ServerEntity_Node xTemplate(uFIRST_GUID + 100);
    xTemplate.SetPosition(xAt);
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s32 iVersion = 2;
        s << iVersion;
        xTemplate.Kelto_ServerEntity_Node::WriteToChunkStream(s);
        u32 uCount = (u32)auLinks.size();
        s << uCount;
        for (auto it = auLinks.rbegin(); it != auLinks.rend(); ++it)
        {
            u32 uGuid = *it;
            s << uGuid;
        }
        u32 uNone = 0;
        s << uNone;
    });
}

void AppendNode(std::vector<u8>& rauc, u8 ucGuid, const Kelto_Vector_3& xAt, const std::vector<u32>& auLinks)
{
    const std::vector<u8> aucRecord = NodeRecord(xAt, auLinks);
    rauc.push_back(ucGuid);
    rauc.push_back((u8)aucRecord.size());
    rauc.insert(rauc.end(), aucRecord.begin(), aucRecord.end());
}

void AppendTail(std::vector<u8>& rauc, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u8 ucDirection,
                u8 ucType)
{
    const f32 af[6] = {xStart.x, xStart.y, xStart.z, xEnd.x, xEnd.y, xEnd.z};
    const size_t u = rauc.size();
    rauc.resize(u + sizeof(af));
    std::memcpy(rauc.data() + u, af, sizeof(af));
    rauc.push_back(ucDirection);
    rauc.push_back(ucType);
    rauc.push_back(0);
    rauc.push_back(0);
}

void WriteSeeds()
{
    const u32 g = uFIRST_GUID;
    {
        // A ring of six with a chord, a self-link and a link to a GUID that is no node.
        std::vector<u8> auc = {6};
        for (u8 u = 0; u < 6; ++u)
        {
            std::vector<u32> auLinks = {g + (u + 1) % 6u, g + (u + 5) % 6u};
            if (u == 0)
                auLinks.push_back(g + 3);
            if (u == 2)
                auLinks.push_back(g + 2);
            if (u == 4)
                auLinks.push_back(g + 20);
            AppendNode(auc, u, Kelto_Vector_3(10.0f * (f32)(u % 3), 0.0f, 10.0f * (f32)(u / 3)), auLinks);
        }
        auc.push_back(0);
        AppendTail(auc, Kelto_Vector_3(-5.0f, 0.0f, 0.0f), Kelto_Vector_3(25.0f, 0.0f, 10.0f), 0, 0);
        kelto_fuzz::WriteSeed("ring", auc);
        auc[auc.size() - 3] = 1;
        kelto_fuzz::WriteSeed("ring_flanking", auc);
    }
    {
        // A 4 by 4 grid linked both ways, one node marked for destruction.
        std::vector<u8> auc = {16};
        for (u8 u = 0; u < 16; ++u)
        {
            std::vector<u32> auLinks;
            const u32 c = u % 4, r = u / 4;
            if (c > 0)
                auLinks.push_back(g + u - 1);
            if (c < 3)
                auLinks.push_back(g + u + 1);
            if (r > 0)
                auLinks.push_back(g + u - 4);
            if (r < 3)
                auLinks.push_back(g + u + 4);
            AppendNode(auc, u, Kelto_Vector_3(8.0f * (f32)c, 0.0f, 8.0f * (f32)r), auLinks);
        }
        auc.push_back(0x20);
        AppendTail(auc, Kelto_Vector_3(-1.0f, 0.0f, -1.0f), Kelto_Vector_3(30.0f, 0.0f, 30.0f), 1, 1);
        kelto_fuzz::WriteSeed("grid", auc);
    }
    {
        // One node linked only to itself, and a pair linked one way.
        std::vector<u8> auc = {3};
        AppendNode(auc, 0, Kelto_Vector_3(0.0f, 0.0f, 0.0f), {g});
        AppendNode(auc, 1, Kelto_Vector_3(5.0f, 0.0f, 0.0f), {g + 2});
        AppendNode(auc, 2, Kelto_Vector_3(9.0f, 0.0f, 0.0f), {});
        auc.push_back(0);
        AppendTail(auc, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(9.0f, 0.0f, 0.0f), 2, 0);
        kelto_fuzz::WriteSeed("selfloop", auc);
    }
    Kelto_Entity_System::DestroyAllEntities();
}

f32 TailFloat(const uint8_t* puc)
{
    f32 f = 0.0f;
    std::memcpy(&f, puc, sizeof(f));
    // Far-off or undefined positions are brought within the level.
    if (!(f > -1.0e4f && f < 1.0e4f))
        f = 0.0f;
    return f;
}

bool IsLinked(const TacticalNode& xFrom, u32 uTo)
{
    for (u32 u = 0; u < xFrom.GetNumLinkedNodes(); ++u)
        if (xFrom.GetLinkedNodeGuid(u) == uTo)
            return true;
    return false;
}

// One plan between two node GUIDs; traps on a route that breaks the rules.
void Plan(u32 uFrom, u32 uTo, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u32 uType)
{
    Talmor_TacticalRoute xRoute;
    // A route the plan must keep when it fails.
    xRoute.m_puNodes = new u32[1]{777};
    xRoute.m_uNumNodes = 1;
    xRoute.m_uStartNode = uFrom;
    xRoute.m_uEndNode = uTo;
    const bool bFound = Talmor_TacticalNavigation::CreateRoute(xRoute, xStart, xEnd, uType);
    if (Kelto_GraphSearchPool::GetNumAllocated() != 0)
        __builtin_trap();
    if (!bFound)
    {
        if (xRoute.m_uNumNodes != 1 || xRoute.m_puNodes[0] != 777)
            __builtin_trap();
        return;
    }
    if (xRoute.m_uNumNodes == 0 || xRoute.m_puNodes[0] != uFrom || xRoute.m_puNodes[xRoute.m_uNumNodes - 1] != uTo)
        __builtin_trap();
    for (u32 u = 0; u + 1 < xRoute.m_uNumNodes; ++u)
    {
        const TacticalNode* pxNode = Talmor_TacticalNavigation::FindNode(xRoute.m_puNodes[u]);
        if (!pxNode || !IsLinked(*pxNode, xRoute.m_puNodes[u + 1]))
            __builtin_trap();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &IgnoreMessage;
    xParams.pfnProjectClientMessageHandler = &IgnoreMessage;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 + uTAIL_BYTES || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const size_t uBody = uSize - uTAIL_BYTES;
    const u32 uNodes = 1 + pucData[0] % uMAX_NODES;
    std::vector<TacticalNode*> apxNodes;
    size_t u = 1;
    for (u32 n = 0; n < uNodes && u + 2 <= uBody; ++n)
    {
        const u32 uGuid = uFIRST_GUID + pucData[u] % uNUM_GUIDS;
        size_t uLength = pucData[u + 1];
        u += 2;
        if (uLength > uBody - u)
            uLength = uBody - u;
        // A GUID that is taken is not made twice.
        if (!Kelto_Entity_System::FindServerEntity(uGuid, false))
        {
            TacticalNode* pxNode = new TacticalNode(uGuid);
            kelto_fuzz::ReadInChunk(pucData + u, uLength, [&](Kelto_Chunk_Stream& s) { pxNode->ReadFromChunkStream(s); });
            apxNodes.push_back(pxNode);
        }
        u += uLength;
    }
    const u8 ucMarked = u < uBody ? pucData[u] : 0;
    for (size_t i = 0; i < apxNodes.size() && i < 8; ++i)
        if (ucMarked & (1u << i))
            apxNodes[i]->MarkForDestruction();

    const uint8_t* pucTail = pucData + uBody;
    const Kelto_Vector_3 xStart(TailFloat(pucTail), TailFloat(pucTail + 4), TailFloat(pucTail + 8));
    const Kelto_Vector_3 xEnd(TailFloat(pucTail + 12), TailFloat(pucTail + 16), TailFloat(pucTail + 20));
    const Kelto_Vector_3 axDirections[4] = {Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f),
                                            Kelto_Vector_3(-0.6f, 0.0f, 0.8f), Kelto_Vector_3(0.0f, 0.0f, 0.0f)};
    const Kelto_Vector_3& xDirection = axDirections[pucTail[24] % 4];
    // Any value: every type other than flanking plans directly.
    const u32 uType = pucTail[25] < 128 ? pucTail[25] % 3 : pucTail[25];

    Talmor_TacticalRoute xChosen;
    Talmor_TacticalNavigation::ChooseStartNode(xChosen, xStart, xDirection);
    u32 uEnd = 0;
    Talmor_TacticalNavigation::ChooseEndNode(uEnd, xEnd, xDirection);
    Plan(xChosen.m_uStartNode, uEnd, xStart, xEnd, uType);
    for (TacticalNode* pxNode : apxNodes)
    {
        Plan(pxNode->GetGuid(), uEnd, xStart, xEnd, uType);
        Plan(xChosen.m_uStartNode, pxNode->GetGuid(), xStart, xEnd, uType == 1 ? 0 : 1);
        Plan(pxNode->GetGuid(), uFIRST_GUID + uNUM_GUIDS + 1, xStart, xEnd, uType);
    }
    Kelto_Entity_System::DestroyAllEntities();
    if (Kelto_GraphSearchPool::GetNumAllocated() != 0)
        __builtin_trap();
    return 0;
}
