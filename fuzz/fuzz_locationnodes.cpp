// The location-node chunk readers fed arbitrary input. The first byte chooses the class
// (node, oriented node, guard zone, cover point); the rest is that class's chunk part, of
// any version, read into a fresh node. The node then answers its questions (splines, a
// free guard point, cover from threats placed by the input), is written, and what it wrote
// must read back into another node that writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/guardzone/kelto_servernode_guardzone.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 30001;

void GameHandler(Kelto_Message*) {}

Kelto_ServerEntity_Node* MakeNode(u8 ucKind, u32 uGuid)
{
    switch (ucKind % 4)
    {
    case 0: return new Kelto_ServerEntity_Node(uGuid, KeltoEntityClass_Node);
    case 1: return new Kelto_ServerNode_OrientedNode(uGuid, KeltoEntityClass_OrientedNode);
    case 2: return new Kelto_ServerNode_GuardZone(uGuid, KeltoEntityClass_GuardZone);
    default: return new Kelto_ServerNode_Coverpoint(uGuid, KeltoEntityClass_CoverpointNode);
    }
}

void WriteSeeds()
{
    // Each class as it writes itself, at a position off the origin.
    for (u8 uc = 0; uc < 4; ++uc)
    {
        Kelto_ServerEntity_Node* pxNode = MakeNode(uc, uGUID);
        pxNode->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        std::vector<u8> aucBytes = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxNode->WriteToChunkStream(s); });
        aucBytes.insert(aucBytes.begin(), uc);
        const char* aszNames[] = {"node_v3", "oriented_v1", "guardzone_v2", "coverpoint_v12"};
        kelto_fuzz::WriteSeed(aszNames[uc], aucBytes);
        Kelto_Entity_System::DestroyAllEntities();
    }
}

float FloatAt(const uint8_t* pucData, size_t uSize, size_t uOffset)
{
    // Whole units within a few hundred of the node, so that every answer is reached.
    return uOffset < uSize ? (float)((int)pucData[uOffset] - 128) * 2.5f : 0.0f;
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
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u8 ucKind = pucData[0];
    Kelto_ServerEntity_Node* pxNode = MakeNode(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxNode->ReadFromChunkStream(s); });

    for (u32 u = 0; u < pxNode->GetNumberLinks(); ++u)
        pxNode->GetSplineGuid(u);
    // Guard points that exist: the guard zone's own GUID and the one after it.
    Kelto_ServerEntity_Node* pxOther = MakeNode(0, uGUID + 2);
    if (Kelto_ServerNode_GuardZone* pxZone = dynamic_cast<Kelto_ServerNode_GuardZone*>(pxNode))
        pxZone->GetRandomUnoccupiedGuardPoint();
    if (Kelto_ServerNode_Coverpoint* pxCover = dynamic_cast<Kelto_ServerNode_Coverpoint*>(pxNode))
    {
        for (size_t u = 0; u < 4; ++u)
        {
            const Kelto_Vector_3 xThreat = pxCover->GetPosition() + Kelto_Vector_3(FloatAt(pucData, uSize, uSize - 1 - 3 * u),
                                                                                   FloatAt(pucData, uSize, uSize - 2 - 3 * u),
                                                                                   FloatAt(pucData, uSize, uSize - 3 - 3 * u));
            pxCover->ProvidesCoverFrom(xThreat);
            pxCover->ProvidesCoverFromAndCanSeePosition(xThreat);
        }
        for (u32 u = 0; u < 3; ++u)
        {
            pxCover->GetEmergePointPosition(u);
            pxCover->GetEmergeCell(u, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        }
    }
    (void)pxOther;
    Kelto_ServerEntity_Node::BuildKDTree();
    Kelto_ServerEntity_Node::FindAllInRange(pxNode->GetPosition(), 10.0f, [](Kelto_ServerEntity_Node* const&) {});

    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxNode->WriteToChunkStream(s); });
    Kelto_ServerEntity_Node* pxAgain = MakeNode(ucKind, uGUID + 1);
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });

    Kelto_ServerEntity_Node::ClearKDTree();
    Kelto_Entity_System::DestroyAllEntities();
    return 0;
}
