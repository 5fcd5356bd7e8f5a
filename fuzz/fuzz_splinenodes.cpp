// The readers of the level's curves and places fed arbitrary input. The first byte chooses
// the class (spline node, lift node, lift spline, server start point, teleport destination,
// client start point); the rest is that class's chunk part, of any version. The entity then
// answers its questions (positions, orientations and tangents along the curve, ride timing,
// the stop flag), is written, and what it wrote must read back into another entity of the
// class that writes the same bytes again. The client start point has no writer: it is read
// beside a server twin read from the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/orientednode/liftnode/kelto_servernode_liftnode.h"
#include "kelto/independent/entity/locations/spline/liftspline/kelto_servernode_liftspline.h"
#include "kelto/independent/entity/spawners/kelto_cliententity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_startpoint.h"
#include "kelto/independent/entity/spawners/kelto_serverentity_teleportdestination.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Exercises curve and place entities with positions and times taken from the same bytes that fed
// their reader. MakeEntity supplies the server object for seeds, for the first read and for the
// second read. Ask then picks its questions by the object's actual class, and the rewrite check
// follows. Entities share fixed guids from one input to the next, so each pass has to end with
// DestroyAllEntities.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 31001;
const u8 ucKINDS = 6;

void GameHandler(Kelto_Message*) {}

// Kinds 3 and 5 both reach the default and give a server start point. For 5 that object is the
// twin that is queried and written, while the client one is made separately from the chunk.
Kelto_Entity_Server* MakeEntity(u8 ucKind, u32 uGuid)
{
    switch (ucKind % ucKINDS)
    {
    case 0: return new Kelto_ServerNode_Spline(uGuid, KeltoEntityClass_Spline);
    case 1: return new Kelto_ServerNode_LiftNode(uGuid, KeltoEntityClass_LiftNode);
    case 2: return new Kelto_ServerNode_LiftSpline(uGuid, KeltoEntityClass_LiftSpline);
    case 4: return new Kelto_ServerEntity_TeleportDestination(uGuid, KeltoEntityClass_TeleportDestination);
    default: return new Kelto_ServerEntity_StartPoint(uGuid, KeltoEntityClass_StartPoint);
    }
}

void WriteSeeds()
{
    // The order must follow the kind numbers, since the loop index is both the name's index and
    // the seed's first byte. The last name belongs to a server start point's record under kind 5.
    const char* aszNames[] = {"spline_v7", "liftnode_v0", "liftspline_v2", "startpoint_v2", "teleportdestination_v1",
                              "cliententity_startpoint_v2"};
    for (u8 uc = 0; uc < ucKINDS; ++uc)
    {
        Kelto_Entity_Server* pxEntity = MakeEntity(uc, uGUID);
        std::vector<u8> aucBytes = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
        aucBytes.insert(aucBytes.begin(), uc);
        kelto_fuzz::WriteSeed(aszNames[uc], aucBytes);
        Kelto_Entity_System::DestroyAllEntities();
    }
}

// Maps a byte to quarter steps around 100: 0 gives -25, 100 gives 0 and 255 gives 38.75. An offset
// outside the input gives 0.
float FloatAt(const uint8_t* pucData, size_t uSize, size_t uOffset)
{
    return uOffset < uSize ? (float)((int)pucData[uOffset] - 100) * 0.25f : 0.0f;
}

void Ask(Kelto_Entity_Server* pxEntity, const uint8_t* pucData, size_t uSize)
{
    if (Kelto_ServerNode_Spline* pxSpline = dynamic_cast<Kelto_ServerNode_Spline*>(pxEntity))
    {
        for (size_t u = 0; u < 4; ++u)
        {
            // Takes the last four bytes, from the end backwards. With fewer than four the unsigned
            // subtraction wraps to a huge offset, which FloatAt turns into 0: for two bytes, u = 2
            // does this.
            const float f = FloatAt(pucData, uSize, uSize - 1 - u);
            Kelto_Vector_3 xPosition, xTangent;
            Kelto_Quat xOrientation;
            // The scaling gives distances from -250 to 387.5 and parameters from -2.5 to 3.875, so
            // negative values are asked too. Each sample is taken with and without an orientation
            // to fill.
            pxSpline->SampleAtDistance(f * 10.0f, xPosition, &xOrientation);
            pxSpline->SampleAtDistance(f * 10.0f, xPosition, nullptr);
            pxSpline->SampleAtParameter(f * 0.1f, xPosition, &xOrientation);
            pxSpline->SampleAtParameter(f * 0.1f, xPosition, nullptr);
            pxSpline->SampleTangentAtDistance(f * 10.0f, xTangent);
            pxSpline->GetTangentAtParameter(f * 0.1f, xTangent);
            if (Kelto_ServerNode_LiftSpline* pxLift = dynamic_cast<Kelto_ServerNode_LiftSpline*>(pxSpline))
            {
                // The unscaled value serves as the time, from -25 to 38.75, so a ride is also
                // asked about moments before zero.
                pxLift->GetFractionAtTime(f);
                pxLift->SampleAtTime(f, xPosition, xOrientation);
                pxLift->GetDuration();
            }
        }
        for (u32 u = 0; u < pxSpline->GetNumberOfEvents(); ++u)
        {
            pxSpline->GetEventDistance(u);
            pxSpline->IsReverseEvent(u);
        }
    }
    if (Kelto_ServerNode_LiftNode* pxNode = dynamic_cast<Kelto_ServerNode_LiftNode*>(pxEntity))
        pxNode->ShouldStop();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The services and the network have to be up before WriteSeeds, which already constructs
    // entities.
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
    // Reduced here and not only in MakeEntity, because the test for 5 below needs the remainder:
    // byte 11 must count as 5 and get its client read.
    const u8 ucKind = pucData[0] % ucKINDS;
    Kelto_Entity_Server* pxEntity = MakeEntity(ucKind, uGUID);
    kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { pxEntity->ReadFromChunkStream(s); });
    if (ucKind == 5)
    {
        // Starts as null so that the delete below is harmless if no object was made.
        Kelto_ClientEntity_StartPoint* pxClient = nullptr;
        // A second ReadInChunk over the same range starts again at the first record byte,
        // independent of how far the server's read went.
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) {
            pxClient = static_cast<Kelto_ClientEntity_StartPoint*>(Kelto_ClientEntity_StartPoint::CreateFromChunk(uGUID, s));
        });
        // The client object is deleted by hand before the questions start. It carries the same
        // guid as its server twin, so it does not live on beside it.
        delete pxClient;
    }
    Ask(pxEntity, pucData, uSize);

    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxEntity->WriteToChunkStream(s); });
    // Needs its own guid because the first entity lives until DestroyAllEntities. Ask is not run
    // on this one: it only reads and writes.
    Kelto_Entity_Server* pxAgain = MakeEntity(ucKind, uGUID + 1);
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& s) {
            pxAgain->ReadFromChunkStream(s);
            return true;
        },
        [&](Kelto_Chunk_Stream& s) { pxAgain->WriteToChunkStream(s); });

    Kelto_Entity_System::DestroyAllEntities();
    return 0;
}
