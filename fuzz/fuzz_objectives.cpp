// Reads arbitrary bytes as level or network input to objectives and their markers. The first
// byte picks the reader: a server objective's chunk (then a message of the next byte's choice
// with some of the input as its data, and a few frames with its timer running), a server
// marker's chunk (then an attach message), a client objective's create message followed by
// client updates cut from the rest, or a client marker's create message followed by an attach
// message. Server halves are written again, and what they wrote must read back into a fresh
// object that writes the same bytes; their create bodies must build client halves that read
// them whole. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objective.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objective.h"
#include "kelto/independent/entity/objective/kelto_serverentity_objectivemarker.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
// Shared by the whole process: StartEntityServices hands it to the timers and Frames steps it.
// Nothing here sets it back, so a later input starts at the time the last one reached.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
void GameHandler(Kelto_Message*) {}
void TestPoint(Kelto_Vector_3& rx) { rx = Kelto_Vector_3(1.0f, 2.0f, 3.0f); }

// Base of the ids used by one input: the entity under test takes GUID, the copy made for the
// rewrite GUID + 1 and the client half GUID + 10, so all three can exist side by side. The next
// input uses the same ids again, after EndServerRun has destroyed their holders.
const u32 GUID = 32000;

// Calls the entity's handler directly instead of sending through the network, with the entity as
// both sender and receiver. A size of 0 passes a null data pointer, and a failed allocation drops
// the message without a trace.
void Deliver(Kelto_Entity* pxEntity, u16 usID, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, pxEntity->GetClassification(),
                                                              uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetToGuid(pxEntity->GetGuid());
    pxMessage->SetFromGuid(pxEntity->GetGuid());
    pxEntity->HandleMessage(pxMessage);
    // The message stays owned by this function after the handler returns; without the free it
    // would still count as allocated.
    Kelto_Network::FreeMessage(pxMessage);
}

// Steps the clock before the platform and entity updates, so that each frame runs at a later time
// than the one before. Three frames move it by 300000000.
void Frames(u32 uCount)
{
    for (u32 u = 0; u < uCount; ++u)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
}

// A client half made from a create body, as the entity system makes one.
template <class T> T* CreateClient(u32 uGuid, u16 usClassification, const uint8_t* pucData, u32 uSize)
{
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, uSize, usClassification, uSize ? pucData : nullptr);
    if (!pxMessage)
        return nullptr;
    pxMessage->SetFromGuid(uGuid);
    // The id for the new entity is passed through this global setting, not as an argument. It is
    // put back to unregistered straight after the creation, so that no later creation picks up a
    // stale id.
    Kelto_Entity_System::SetPendingCreationGuid(uGuid);
    Kelto_Entity_Client* pxClient = T::CreateFromCreateMessage(pxMessage);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxMessage);
    // The cast is unchecked, so T must be the class that its own CreateFromCreateMessage makes. A
    // null result stays null, and callers that use the client test for it.
    return static_cast<T*>(pxClient);
}

std::vector<u8> CreateBody(Kelto_ServerEntity_Objective* px)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); });
}

std::vector<u8> CreateBody(Kelto_ServerEntity_ObjectiveMarker* px)
{
    return kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteClientCreateData(x); });
}

void ServerObjective(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 2)
        return;
    // The index is taken modulo the table's size, so adding or moving an entry changes which
    // message an existing input sends.
    static const u16 s_ausIDs[] = {KELTO_MSG_OBJECTIVE_READY,        KELTO_MSG_OBJECTIVE_COMPLETE,
                                   KELTO_MSG_OBJECTIVE_FAIL,         KELTO_MSG_OBJECTIVE_SKIP,
                                   KELTO_MSG_OBJECTIVE_INCREMENT,    KELTO_MSG_OBJECTIVE_BEGIN_TIMER,
                                   KELTO_MSG_OBJECTIVE_ADJUST_TIMER, KELTO_MSG_OBJECTIVE_SET_TIMER_SPEED,
                                   KELTO_MSG_OBJECTIVE_ADJUST_TIMELIMIT, KELTO_MSG_CLIENT_REQUESTCREATEMSG};
    const u16 usID = s_ausIDs[pucData[0] % (sizeof(s_ausIDs) / sizeof(s_ausIDs[0]))];
    const u32 uMessageSize = pucData[1] % 8;
    // Layout after the two leading bytes: the chunk, then the message at the end. With uSize 20
    // and a second byte of 13, the message gets 13 % 8 = 5 bytes and the chunk the 13 before them.
    // When the rest is no longer than the wanted message, the chunk is empty and the message takes
    // what there is: uSize 5 and a wanted 7 give 3 bytes.
    const size_t uChunk = uSize - 2 > uMessageSize ? uSize - 2 - uMessageSize : 0;
    // Not deleted here: the entities made by this function stay until EndServerRun destroys them.
    Kelto_ServerEntity_Objective* px = new Kelto_ServerEntity_Objective(GUID);
    kelto_fuzz::ReadInChunk(pucData + 2, uChunk, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    px->PostLoadInitialise();
    // An empty begin-timer message goes first, so the chosen message and the frames below act on
    // an objective that has already been told to start its timer.
    Deliver(px, KELTO_MSG_OBJECTIVE_BEGIN_TIMER, nullptr, 0);
    Deliver(px, usID, pucData + 2 + uChunk, (u32)(uSize - 2 - uChunk));
    Frames(3);
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    // Taken after the message and the frames, so the client half is built from the state they left
    // and not just from the chunk.
    const std::vector<u8> aucBody = CreateBody(px);
    CreateClient<Kelto_ClientEntity_Objective>(GUID + 10, KeltoEntityClass_Objective, aucBody.data(),
                                               (u32)aucBody.size());
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    Kelto_ServerEntity_Objective* pxAgain = new Kelto_ServerEntity_Objective(GUID + 1);
    // The second object gets no PostLoadInitialise and no messages: reading alone must restore all
    // that WriteToChunkStream puts out.
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            pxAgain->ReadFromChunkStream(x);
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
}

void ServerMarker(const uint8_t* pucData, size_t uSize)
{
    const u32 uMessageSize = uSize ? pucData[0] % 6 : 0;
    // The first byte asks for a message of 0 to 5 bytes, cut from the end. With uSize 10 and a
    // first byte of 9 the message has 3 bytes, the chunk the 6 at offsets 1 to 6, and uUsed
    // becomes 7.
    const size_t uChunk = uSize > 1 + uMessageSize ? uSize - 1 - uMessageSize : 0;
    Kelto_ServerEntity_ObjectiveMarker* px = static_cast<Kelto_ServerEntity_ObjectiveMarker*>(
        Kelto_ServerEntity_ObjectiveMarker::Create(GUID));
    if (uSize)
        kelto_fuzz::ReadInChunk(pucData + 1, uChunk, [&](Kelto_Chunk_Stream& x) { px->ReadFromChunkStream(x); });
    // An empty input has no size byte to step over, so the offset stays 0; the marker then skips
    // the read and gets an empty attach message.
    const size_t uUsed = uSize ? 1 + uChunk : 0;
    Deliver(px, KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY, pucData + uUsed, (u32)(uSize - uUsed));
    const std::vector<u8> aucBody = CreateBody(px);
    CreateClient<Kelto_ClientEntity_ObjectiveMarker>(GUID + 10, KeltoEntityClass_ObjectiveMarker, aucBody.data(),
                                                     (u32)aucBody.size());
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
    Kelto_ServerEntity_ObjectiveMarker* pxAgain = static_cast<Kelto_ServerEntity_ObjectiveMarker*>(
        Kelto_ServerEntity_ObjectiveMarker::Create(GUID + 1));
    kelto_fuzz::RequireEqualRewrite(
        aucWritten,
        [&](Kelto_Chunk_Stream& x) {
            pxAgain->ReadFromChunkStream(x);
            return true;
        },
        [&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); });
}

// The first byte gives the create body's size; the rest is cut into client updates.
void ClientObjective(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    // Capped at what follows the size byte, so a large value leaves no bytes for updates.
    const size_t uBody = pucData[0] < uSize - 1 ? pucData[0] : uSize - 1;
    // The input's length decides: odd installs TestPoint, even runs without a callback. It is set
    // before the creation so that the new client can already meet it.
    Kelto_ClientEntity_Objective::SetGetPositionCallback((uSize & 1) ? &TestPoint : nullptr);
    Kelto_ClientEntity_Objective* px =
        CreateClient<Kelto_ClientEntity_Objective>(GUID, KeltoEntityClass_Objective, pucData + 1, (u32)uBody);
    if (!px)
        return;
    px->PostCreateInitialise();
    size_t uAt = 1 + uBody;
    while (uAt < uSize)
    {
        // With 26 bytes or more left, a piece is 20 to 25 long, chosen by its own first byte,
        // which is also part of the data. Otherwise the piece is all that remains, so the loop
        // ends exactly at uSize. From 60 bytes, a first byte of 9 gives 23, then a first byte of 1
        // gives 21, and the last piece is 16.
        const u32 uPiece = (u32)(uSize - uAt < 26 ? uSize - uAt : 20 + pucData[uAt] % 6);
        Deliver(px, KELTO_MSG_CLIENTUPDATE, pucData + uAt, uPiece);
        px->GetTimerValue();
        Frames(1);
        uAt += uPiece;
    }
    // The callback is static and would outlive this client.
    Kelto_ClientEntity_Objective::SetGetPositionCallback(nullptr);
}

void ClientMarker(const uint8_t* pucData, size_t uSize)
{
    // The last four bytes are the attach message. The client_marker seed has 25 bytes after the
    // mode byte, so 21 form the create body; an input of four or fewer leaves the body empty.
    const size_t uBody = uSize > 4 ? uSize - 4 : 0;
    Kelto_ClientEntity_ObjectiveMarker* px =
        CreateClient<Kelto_ClientEntity_ObjectiveMarker>(GUID, KeltoEntityClass_ObjectiveMarker, pucData, (u32)uBody);
    if (!px)
        return;
    px->ContainsPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Deliver(px, KELTO_MSG_OBJECTIVE_ATTACH_MARKER_TO_ENTITY, pucData + uBody, (u32)(uSize - uBody));
    Frames(1);
}

// Runs for each input and is paired with EndServerRun, which shuts the network down again.
void StartServer()
{
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
}

void WriteSeeds()
{
    auto Seed = [](const char* szName, std::vector<u8> auBytes) { kelto_fuzz::WriteSeed(szName, auBytes); };
    // Server entity part v6, active, no events.
    const std::vector<u8> aucPart = {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0};
    // Objective v7: ready, number 1, target 5, a 60 s limit, one marker, one timed message.
    std::vector<u8> auObjective = {0, 5, 4, 7, 0, 0, 0};
    auObjective.insert(auObjective.end(), aucPart.begin(), aucPart.end());
    auObjective.insert(auObjective.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0x5A, 0x6E, 0xA0, 0x3F, 1, 0, 0, 0, 0, 0, 0, 0,
                                           5, 0, 0, 0, 0, 0, 0x70, 0x42, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0,
                                           0xE8, 0x17, 0, 0, 0, 1, 0, 0, 0x80, 0x3F, 1, 0, 0, 0,
                                           1, 0, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 3, 0, 0, 0, 0, 0, 0x20, 0x40});
    // Traced through the readers: 0 picks ServerObjective, 5 % 10 picks the begin-timer message
    // and 4 % 8 gives it four bytes, the closing 0, 0, 0x20, 0x40.
    Seed("server_objective", auObjective);
    // Marker v2 at (1, 2, 3), unattached, with volumes: an empty group.
    std::vector<u8> auMarker = {1, 2, 0, 0, 0};
    auMarker.insert(auMarker.end(), aucPart.begin(), aucPart.end());
    auMarker.insert(auMarker.end(), {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0xE7, 3, 0, 0, 0, 0, 0, 0,
                                     1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0});
    Seed("server_marker", auMarker);
    // A create body of 43 bytes (two markers), then two client updates.
    std::vector<u8> auClient = {2, 43, 1, 0, 0, 0, 0, 0x5A, 0x6E, 0xA0, 0x3F, 1, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0,
                                0, 0, 0x70, 0x42, 0, 1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 2; ++i)
        auClient.insert(auClient.end(), {1, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x20, 0x41, 0, 0, 0x80, 0x3F,
                                         0, 0, 0x70, 0x42});
    Seed("client_objective", auClient);
    std::vector<u8> auClientMarker = {3, 0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40, 0xE7, 3, 0, 0,
                                      0, 0, 0, 0, 0, 0x10, 0x27, 0, 0};
    Seed("client_marker", auClientMarker);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    // The seeds are literal bytes, so they can be written before any network has been started.
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // Must come before the readers, since they allocate messages from this network.
    StartServer();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    switch (pucData[0] % 4)
    {
    case 0:
        ServerObjective(pucRest, uRest);
        break;
    case 1:
        ServerMarker(pucRest, uRest);
        break;
    case 2:
        ClientObjective(pucRest, uRest);
        break;
    default:
        ClientMarker(pucRest, uRest);
        break;
    }
    // Kept outside the readers because they return early on short input or a failed creation, and
    // the network has to be ended on those paths too.
    kelto_fuzz::EndServerRun();
    return 0;
}
