// The teleport and attractor systems and their level entities fed arbitrary input. The first
// byte chooses:
// 0: the rest is a run of messages {ID choice, data length, data} for the teleport system's
//    handler, with a frame update after each;
// 1: the same for the attractor system's handler over a level of four attractors with its
//    tree, then a ray and a box query;
// 2: the rest is a teleporter's entity chunk, then it is enabled, triggered and asked to move
//    an entity;
// 3: the rest is an attractor controller's entity chunk, then it is switched on and off.
// Entities are destroyed after every input and every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/entity/attractors/kelto_serverentity_attractorcontroller.h"
#include "kelto/independent/entity/intangible/kelto_serverentity_teleporter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/teleport/kelto_teleport_system.h"

namespace
{
// Start-up, the seed writer and the test entry all use these services, so they live at file scope
// and stay in place from one input to the next.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
const u32 uGUID = 5950;

void GameHandler(Kelto_Message*) {}

// Does nothing with the attractor it is given: the queries are run for their walk through the
// tree, not for their result.
bool Collect(void*, Kelto_Attractor_Compiled*) { return true; }

// RunMessages picks an entry by a byte modulo the table's length, so the order is part of the
// input format. In the teleport seed choice 0 means KELTO_MSGID_BEGIN_PLAYER_TELEPORT; a reordered
// or longer table changes what stored inputs and the seeds below send.
const u16 g_ausTeleportIDs[] = {KELTO_MSGID_BEGIN_PLAYER_TELEPORT, KELTO_MSGID_TELEPORT};
const u16 g_ausAttractorIDs[] = {KELTO_MSG_ATTRACTOR_FLAGS, KELTO_MSG_SET_ATTRACTOR_LINKS};
const u16 g_ausTeleporterIDs[] = {KELTO_MSG_ACTIVATE, KELTO_MSG_DEACTIVATE, KELTO_MSG_TRIGGER,
                                  KELTO_MSGID_TELEPORT_ENTITY};

// Hands a run of {ID choice, length, data} messages to pfnHandle.
template <size_t N, class F> void RunMessages(const uint8_t* pucData, size_t uSize, const u16 (&ausIDs)[N], F&& fnHandle)
{
    size_t u = 0;
    // At most 64 messages per input, and a lone last byte is ignored, since a header needs two.
    for (u32 uCount = 0; uCount < 64 && u + 2 <= uSize; ++uCount)
    {
        const u16 usID = ausIDs[pucData[u] % N];
        u32 uLength = pucData[u + 1];
        u += 2;
        // A length beyond the input is cut to what is left: a length byte of 72 with 5 bytes
        // remaining gives a 5-byte message. The subtraction cannot wrap, because the loop
        // condition left room for both header bytes.
        if (uLength > uSize - u)
            uLength = (u32)(uSize - u);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uLength, 0);
        if (!pxMessage)
            break;
        if (uLength)
            std::memcpy(pxMessage->GetData(), pucData + u, uLength);
        u += uLength;
        pxMessage->SetFromGuid(KELTO_GUID_SERVER);
        // The handler only borrows the message. It is freed here after each call, which the pool
        // check at the end of the input depends on.
        fnHandle(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
}

void FillAttractors()
{
    Kelto_Attractor_System* pxSystem = Kelto_Attractor_System::GetInstance();
    pxSystem->AllocateCompiledAttractors(4);
    for (s32 i = 0; i < 4; ++i)
    {
        // Four parallel segments, 10 long in x, at y = 0, 10, 20 and 30, with IDs 100 to 103. The
        // attractor and controller seeds use 100 and 101 from this range.
        Kelto_Attractor_Compiled* px = pxSystem->GetCompiledAttractor(i);
        px->SetNode(0, Kelto_Vector_3(0.0f, 10.0f * i, 0.0f));
        px->SetNode(1, Kelto_Vector_3(10.0f, 10.0f * i, 0.0f));
        px->SetID(100 + i);
    }
    // The table has to be set before attractor 0 is linked, because the link takes the pointer the
    // system returns. The tree is built last, once all the nodes are in place.
    pxSystem->SetLinkTable(2, new u32[2]{1, 2});
    pxSystem->GetCompiledAttractor(0)->SetLinks(2, pxSystem->GetLinkTable());
    pxSystem->BuildTree();
}

void WriteSeeds()
{
    Kelto_Teleport_BeginMessageData xBegin;
    xBegin.m_uDestinationMask = 3;
    xBegin.m_fFadeTime = 0.25f;
    xBegin.m_uColour = 0xFF000000u;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSGID_BEGIN_PLAYER_TELEPORT, 72, 0);
    xBegin.Write(*pxMessage);
    // Mode 0, ID choice 0, length 72, then the payload. The bytes are copied out before the
    // message goes back to the pool.
    std::vector<u8> aucTeleport = {0, 0, 72};
    const u8* pucBegin = static_cast<const u8*>(pxMessage->GetConstData());
    aucTeleport.insert(aucTeleport.end(), pucBegin, pucBegin + 72);
    Kelto_Network::FreeMessage(pxMessage);
    kelto_fuzz::WriteSeed("teleport", aucTeleport);
    // Mode 1 with two messages: choice 0 with 16 bytes (the words 1, 0, 1, 101), then choice 1
    // with 12 bytes (the words 100, 1, 9). Words are low byte first, and each length byte must
    // match the bytes that follow it.
    kelto_fuzz::WriteSeed("attractors", {1, 0, 16, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 101, 0, 0, 0,
                                         1, 12, 100, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0});
    Kelto_ServerEntity_Teleporter* pxTeleporter =
        static_cast<Kelto_ServerEntity_Teleporter*>(Kelto_ServerEntity_Teleporter::Create(uGUID));
    std::vector<u8> aucTeleporter = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxTeleporter->WriteToChunkStream(s); });
    aucTeleporter.insert(aucTeleporter.begin(), 2);
    kelto_fuzz::WriteSeed("teleporter", aucTeleporter);
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_ServerEntity_AttractorController* pxController =
        static_cast<Kelto_ServerEntity_AttractorController*>(Kelto_ServerEntity_AttractorController::Create(uGUID + 1));
    std::vector<u8> aucController = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { pxController->WriteToChunkStream(s); });
    // The empty list's count becomes two IDs.
    aucController.resize(aucController.size() - 4);
    // The count 2, then the IDs 100 and 101. This holds only while the list's count is the last
    // word the controller writes.
    aucController.insert(aucController.end(), {2, 0, 0, 0, 100, 0, 0, 0, 101, 0, 0, 0});
    aucController.insert(aucController.begin(), 3);
    kelto_fuzz::WriteSeed("controller", aucController);
    Kelto_Entity_System::DestroyAllEntities();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Services and network come up before the two systems, and the seeds are written last because
    // they allocate messages and create entities.
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_Network_InitParams xParams;
    xParams.bExternalNetwork = false;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = &GameHandler;
    xParams.pfnProjectClientMessageHandler = &GameHandler;
    xParams.uMaxNumberOfPlayers = 16;
    xParams.uMaxNumberOfMachines = 4;
    Kelto_Network::Initialise(xParams);
    Kelto_Attractor_System::Create();
    Kelto_Teleport_System::Initialise();
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    const u32 uMessagesBefore = Kelto_Network::GetNumMessagesAllocated();
    // Repeated for every input, so that a destination or a fade left by the last one does not
    // decide how this one runs.
    Kelto_Teleport_System::Initialise();
    // Destination 0 names GUID 5952, under which no entity is created here, so a teleport to it
    // has to cope with a failed lookup.
    Kelto_Teleport_System::SetDestinationEntity(0, uGUID + 2);
    switch (pucData[0] % 4)
    {
    case 0:
        RunMessages(pucData + 1, uSize - 1, g_ausTeleportIDs, [](Kelto_Message* pxMessage) {
            Kelto_Teleport_System::HandleMessage(pxMessage);
            Kelto_Teleport_System::Update();
        });
        break;
    case 1:
    {
        FillAttractors();
        RunMessages(pucData + 1, uSize - 1, g_ausAttractorIDs,
                    [](Kelto_Message* pxMessage) { Kelto_Attractor_System::HandleMessage(pxMessage); });
        Kelto_Attractor_System* pxSystem = Kelto_Attractor_System::GetInstance();
        // The ray rises from y = -5 at x = 5, towards the middle of each of the four segments; the
        // box below encloses all of them.
        pxSystem->QueryRay(Kelto_Vector_3(5.0f, -5.0f, 0.0f), Kelto_Vector_3(0.0f, 1.0f, 0.0f), 0.0f, 40.0f, &Collect,
                           nullptr, true);
        pxSystem->QueryBox(Kelto_Bounding_Box(0.0f, 10.0f, 0.0f, 30.0f, -1.0f, 1.0f), &Collect, nullptr);
        Kelto_Attractor_System::Reset();
        break;
    }
    case 2:
    {
        Kelto_ServerEntity_Teleporter* px =
            static_cast<Kelto_ServerEntity_Teleporter*>(Kelto_ServerEntity_Teleporter::Create(uGUID));
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        // Three messages in RunMessages' format: choice 0 (activate) and choice 2 (trigger)
        // without data, then choice 3 (teleport entity) with the 4-byte word 0x1760, which is
        // 5984.
        const uint8_t aucRun[] = {0, 0, 2, 0, 3, 4, 0x60, 0x17, 0, 0};
        RunMessages(aucRun, sizeof(aucRun), g_ausTeleporterIDs, [&](Kelto_Message* pxMessage) { px->HandleMessage(pxMessage); });
        // Lets the network deal with what the entity sent before the pool is counted.
        Kelto_Network::Update();
        break;
    }
    default:
    {
        Kelto_ServerEntity_AttractorController* px =
            static_cast<Kelto_ServerEntity_AttractorController*>(Kelto_ServerEntity_AttractorController::Create(uGUID));
        kelto_fuzz::ReadInChunk(pucData + 1, uSize - 1, [&](Kelto_Chunk_Stream& s) { px->ReadFromChunkStream(s); });
        // Called directly and not by message, on whatever state the chunk left, even when it ended
        // early.
        px->OnActivated();
        px->OnDeactivated();
        Kelto_Network::Update();
        break;
    }
    }
    Kelto_Entity_System::DestroyAllEntities();
    // Compared with the count taken at the start and not with zero, so messages held since
    // start-up do not matter. The trap makes the fuzzer keep the input that leaked.
    if (Kelto_Network::GetNumMessagesAllocated() != uMessagesBefore)
        __builtin_trap();
    return 0;
}
