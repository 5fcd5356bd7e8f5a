// Reads arbitrary bytes as level or network input to the movie, music, look-at, debug waypoint
// and camera-volume classes. The first byte picks the reader: the chunk of the movie trigger,
// the music trigger, the look-at trigger, the debug waypoint trigger or the server camera
// volume (each written again and read back into a fresh object of the class), the client
// camera volume's chunk (its region then asked about a point), a look-at trigger's count
// reports (173) of the next byte's size, a client look-at trigger's create message (153) and a
// few polls, or a client debug waypoint's create message (153) followed by a flags update
// (152) of the next byte's size, updates and renders. A camera double stands in for the local
// players and cameras. Every message must be back in the pool.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_network_support.h"
#include "fuzz/fuzz_support.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_cameravolume.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_debugwaypointtrigger.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_lookattrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_cameravolume.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_debugwaypointtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_dynamicmusictrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_fmvtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_lookattrigger.h"
#include "kelto/independent/entity/triggers/kelto_trigger_cameraview.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"

namespace
{
// Time moves only when a reader adds to m_iNow, which makes a run repeatable. Each step is
// followed by Platform_Update before anything is updated.
kelto_fuzz::Clock g_xClock;
kelto_fuzz::SilentPlatform g_xPlatform;
// Does nothing; it fills both project handler slots that StartServer sets.
void GameHandler(Kelto_Message*) {}

// Guid of the first object a reader makes. A second object of the same kind takes GUID + 1,
// because both exist at once.
const u32 GUID = 32000;

// Two local players, each with a camera that looks down +z from the origin.
class Cameras : public Kelto_Trigger_CameraView
{
public:
    u32 GetNumberOfLocalPlayers() override { return 2; }
    bool GetLocalPlayer(u32 uIndex, u32& ruGuid) override
    {
        // The guids are 1000 and 1001. ClientVolume passes 1000 to ask on behalf of the first
        // player.
        ruGuid = 1000 + uIndex;
        return true;
    }
    u32 GetNumberOfCameras() override { return 2; }
    s32 GetCurrentCameraIndex() override { return m_iCurrent; }
    // Stores the index as given, without a range check.
    void SetCurrentCamera(s32 iIndex) override { m_iCurrent = iIndex; }
    // The index is also the z position, so the two cameras differ: camera 0 stands at the origin
    // and camera 1 one unit along z.
    Kelto_Vector_3 GetCameraPosition() override { return Kelto_Vector_3(0.0f, 0.0f, (f32)m_iCurrent); }
    Kelto_Vector_3 GetForwardVector() override { return Kelto_Vector_3(0.0f, 0.0f, 1.0f); }
    f32 GetCurrentVerticalFOV() override { return 1.0f; }
    Kelto_Vector_3 ProjectToScreen(const Kelto_Vector_3& x) override { return Kelto_Vector_3(x.x, x.y, x.z); }
    Kelto_Vector_3 ProjectToViewport(const Kelto_Vector_3& x) override { return x * 100.0f; }
    // Everything with positive z counts as in view, however far to the side; a point at z = 0,
    // such as the origin, does not.
    bool IsInFrustum(const Kelto_Vector_3& x) override { return x.z > 0.0f; }
    bool IsVisible(const Kelto_Bounding_Box&) override { return true; }
    s32 m_iCurrent = 0;
};
Cameras g_xCameras;

// Fixes the entity class, so the constructor takes a guid alone, as the new T(GUID) in
// ReadWriteRead requires.
class ServerVolume : public Kelto_ServerEntity_CameraVolume
{
public:
    explicit ServerVolume(u32 uGuid) : Kelto_ServerEntity_CameraVolume(KeltoEntityClass_CameraVolume, uGuid) {}
};

// Loads one object from the input, writes it, loads a second from those bytes, then runs three
// updates with both in place. The two are not compared; the second read only has to get through. T
// needs a constructor from a guid and the chunk read and write methods.
template <class T> void ReadWriteRead(const uint8_t* pucData, size_t uSize)
{
    T* pxFirst = new T(GUID);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& xStream) { pxFirst->ReadFromChunkStream(xStream); });
    // Runs between the read and the write, so whatever it changes in the loaded object also goes
    // into the written bytes.
    pxFirst->PostLoadInitialise();
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxFirst->WriteToChunkStream(xStream); });
    T* pxSecond = new T(GUID + 1);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxSecond->ReadFromChunkStream(xStream); });
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 100000000;
        Platform_Update();
        Kelto_Entity_System::Update();
    }
}

// Carries one message through its whole life: allocate, address, handle, free. The message stays
// the caller's, so it is freed here once the entity has handled it. If none can be allocated, the
// entity is not called.
void Send(Kelto_Entity* pxEntity, u16 usID, u16 usClass, const uint8_t* pucData, u32 uSize)
{
    // With no payload the source is null, because pucData may then point just past the end of the
    // input.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, usClass, uSize ? pucData : nullptr);
    if (!pxMessage)
        return;
    pxMessage->SetFromGuid(GUID);
    pxMessage->SetToGuid(GUID);
    pxEntity->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
}

void ClientVolume(const uint8_t* pucData, size_t uSize)
{
    Kelto_ClientEntity_CameraVolume* px = new Kelto_ClientEntity_CameraVolume(KeltoEntityClass_CameraVolume, GUID, true);
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& xStream) { px->ReadFromChunkStream(xStream); });
    // The answer is dropped; the lookup only has to cope with whatever region was loaded.
    Kelto_ClientEntity_CameraVolume::FindCameraVolume(Kelto_Vector_3(0.0f, 0.0f, 0.0f), GUID, 1000);
    // The server writes its client's region; a fresh client reads it back.
    ServerVolume* pxServer = new ServerVolume(GUID);
    // The server half was made with the client's guid, which is what ties the two together; the
    // copy below needs a guid of its own.
    const std::vector<u8> aucWritten =
        kelto_fuzz::Write([&](Kelto_Chunk_Stream& xStream) { pxServer->WriteToChunkStream(xStream); });
    Kelto_ClientEntity_CameraVolume* pxCopy =
        new Kelto_ClientEntity_CameraVolume(KeltoEntityClass_CameraVolume, GUID + 1, true);
    kelto_fuzz::ReadInChunk(aucWritten.data(), aucWritten.size(),
                            [&](Kelto_Chunk_Stream& xStream) { pxCopy->ReadFromChunkStream(xStream); });
}

// Cuts the input into equal reports, sized by its first byte, and follows each with an update. In
// the seed the size byte is 8 and 16 bytes follow, which gives two reports.
void CountReports(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    Kelto_ServerEntity_LookAtTrigger* px = new Kelto_ServerEntity_LookAtTrigger(GUID);
    // No chunk is read here, so the trigger has to be made active by hand.
    px->SetActive(true);
    // Gives 0 to 11 bytes, so empty and cut-off reports occur as well.
    const u32 uEach = pucData[0] % 12;
    // A tail shorter than one report is left out. A size of 0 still steps by one byte, otherwise
    // the loop would never end. The limit of 193 stops long inputs: at 8 bytes each, at most 24
    // reports are sent.
    for (size_t u = 1; u + uEach <= uSize && u < 1 + 16 * 12; u += uEach ? uEach : 1)
    {
        Send(px, KELTO_MSG_LOOKATTRIGGER_CLIENTCOUNTCHANGE, 0, pucData + u, uEach);
        // Reset before each update, so every report is followed by an update that starts from the
        // same timer value.
        px->SetPollTimer(-1.0f);
        g_xClock.m_iNow += 16000000;
        Platform_Update();
        px->Update();
    }
}

// Uses the whole input as the body of one create message, then updates the trigger three times if
// one was made.
void ClientLookAt(const uint8_t* pucData, size_t uSize)
{
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)uSize,
                                                             KeltoEntityClass_LookAtTrigger, uSize ? pucData : nullptr);
    if (!pxCreate)
        return;
    pxCreate->SetFromGuid(GUID);
    Kelto_ClientEntity_LookAtTrigger* px =
        static_cast<Kelto_ClientEntity_LookAtTrigger*>(Kelto_ClientEntity_LookAtTrigger::CreateFromCreateMessage(pxCreate));
    // Freed before the null test, so the message returns to the pool whether or not the body was
    // accepted.
    Kelto_Network::FreeMessage(pxCreate);
    if (!px)
        return;
    for (int i = 0; i < 3; ++i)
    {
        px->SetPollTimer(0.0f);
        px->Update();
    }
}

// The input is a size byte, the create body, then the flags update. The update is taken from the
// end, so the create body gets all the bytes between.
void ClientWaypoint(const uint8_t* pucData, size_t uSize)
{
    if (uSize < 1)
        return;
    const u32 uUpdate = pucData[0] % 8;
    // In the seed 456 bytes follow the size byte, which is 4: 452 go to the create and 4 to the
    // update. The comparison keeps the unsigned subtraction from wrapping: with 3 bytes left and
    // an update size of 5, the create body is empty and all 3 go to the update.
    const size_t uCreate = uSize - 1 > uUpdate ? uSize - 1 - uUpdate : 0;
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)uCreate,
                                                             KeltoEntityClass_DebugWaypointTrigger,
                                                             uCreate ? pucData + 1 : nullptr);
    if (!pxCreate)
        return;
    pxCreate->SetFromGuid(GUID);
    // Names the guid for the entity about to be created. It is cleared right after the call,
    // before any return, so no later entity picks it up.
    Kelto_Entity_System::SetPendingCreationGuid(GUID);
    Kelto_ClientEntity_DebugWaypointTrigger* px = static_cast<Kelto_ClientEntity_DebugWaypointTrigger*>(
        Kelto_ClientEntity_DebugWaypointTrigger::CreateFromCreateMessage(pxCreate));
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    Kelto_Network::FreeMessage(pxCreate);
    if (!px)
        return;
    // At most 7 bytes, since the update size is taken modulo 8.
    const u32 uRest = (u32)(uSize - 1 - uCreate);
    Send(px, KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_DebugWaypointTrigger, pucData + 1 + uCreate, uRest);
    for (int i = 0; i < 3; ++i)
    {
        g_xClock.m_iNow += 16000000;
        Platform_Update();
        px->Update();
        px->Render();
    }
    // Comes after the renders, so text they queued is drawn too.
    Kelto_ClientEntity_DebugWaypointTrigger::DrawQueuedText(-1);
}

// Starts the network as a server that also has one local player, since the readers make both
// server and client halves. It runs for each input and is matched by EndServerRun.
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

// Each seed begins with the byte that picks its reader in LLVMFuzzerTestOneInput, followed by what
// that reader expects. Numbers are laid out low byte first.
void WriteSeeds()
{
    auto Seed = [](const char* szName, std::vector<u8> auBytes) { kelto_fuzz::WriteSeed(szName, auBytes); };
    // Activatable v4 with an empty server part, trigger part v6.
    const std::vector<u8> aucParts = {4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 6, 0, 0, 0};
    std::vector<u8> auMovie = {0x00};
    auMovie.insert(auMovie.end(), aucParts.begin(), aucParts.end());
    // The name is stored as its length, 4, then its characters with the closing zero.
    auMovie.insert(auMovie.end(), {2, 0, 0, 0, 4, 0, 0, 0, 'a', '.', 'b', 0, 1, 0, 0, 0, 2, 1, 0, 0});
    Seed("movie", auMovie);
    std::vector<u8> auMusic = {0x01};
    auMusic.insert(auMusic.end(), aucParts.begin(), aucParts.end());
    auMusic.insert(auMusic.end(), {3, 0, 0, 0, 1, 0, 0xED, 0x5E, 1, 0, 0, 0});
    Seed("music", auMusic);
    std::vector<u8> auWaypoint = {0x03};
    auWaypoint.insert(auWaypoint.end(), aucParts.begin(), aucParts.end());
    auWaypoint.insert(auWaypoint.end(), {12, 0, 0, 0});
    Seed("waypoint", auWaypoint);
    std::vector<u8> auVolume = {0x05, 0, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0,
                                0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0};
    // Six floats that alternate between -0.5 (0xBF000000) and 1.0 (0x3F800000); only their two
    // upper bytes differ.
    for (int i = 0; i < 6; ++i)
        auVolume.insert(auVolume.end(), {0, 0, (u8)(i % 2 ? 0x80 : 0x00), (u8)(i % 2 ? 0x3F : 0xBF)});
    auVolume.insert(auVolume.end(), {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 60, 0, 0, 0});
    Seed("client_volume", auVolume);
    Seed("count_reports", {0x06, 8, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    std::vector<u8> auLookAt = {0x07};
    // Floats given as bit patterns, mixed with plain integers: 0x41200000 is 10.0, 0x3F5DB22D
    // about 0.866 and 0x3F800000 is 1.0. The inner loop splits each word into bytes, lowest first,
    // so the 14 words make 56 bytes.
    for (u32 u : {0x41200000u, 0u, 0x3F5DB22Du, 0x3F800000u, 0x3F800000u, 1u, 0u, 0u, 0u, 0x41200000u, 0u, 0u,
                  0x3F800000u, 0u})
        for (int i = 0; i < 4; ++i)
            auLookAt.push_back((u8)(u >> (8 * i)));
    Seed("client_lookat", auLookAt);
    std::vector<u8> auClientWaypoint = {0x08, 4};
    // The 2 stands for the reader byte and the size byte, so offsets into the create body below
    // are written as 2 plus the place in the body.
    auClientWaypoint.resize(2 + 452, 0);
    // Sets only the highest byte of the float at 56, which gives 0x40000000.
    auClientWaypoint[2 + 56 + 3] = 0x40;  // radius 2.0
    auClientWaypoint[2 + 76] = 0x29;      // radius test, view test, active
    // The 4 bytes promised by the size byte. Against the 0x29 set above, 0x21 clears bit 3 and
    // leaves bits 0 and 5 set.
    auClientWaypoint.insert(auClientWaypoint.end(), {0x21, 0, 0, 0});
    Seed("client_waypoint", auClientWaypoint);
}
} // namespace

// Runs once, before any input. The services, the console and the camera double stay in place for
// all inputs, while the network is started anew for each.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartEntityServices(g_xClock, &g_xPlatform);
    Kelto_CommandConsole::Initialise();
    // Only the address is handed over, so the double is a global that lasts as long as the
    // process.
    Kelto_Trigger_CameraView::Install(&g_xCameras);
    if (kelto_fuzz::WantSeeds())
        WriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // Returns before StartServer, so a rejected input leaves no server to end.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    StartServer();
    const uint8_t* pucRest = pucData + 1;
    const size_t uRest = uSize - 1;
    // The remainder gives every byte value a reader: 9 picks the movie trigger again, as 0 does.
    switch (pucData[0] % 9)
    {
    case 0: ReadWriteRead<Kelto_ServerEntity_FMVTrigger>(pucRest, uRest); break;
    case 1: ReadWriteRead<Kelto_ServerEntity_DynamicMusicTrigger>(pucRest, uRest); break;
    case 2: ReadWriteRead<Kelto_ServerEntity_LookAtTrigger>(pucRest, uRest); break;
    case 3: ReadWriteRead<Kelto_ServerEntity_DebugWaypointTrigger>(pucRest, uRest); break;
    case 4: ReadWriteRead<ServerVolume>(pucRest, uRest); break;
    case 5: ClientVolume(pucRest, uRest); break;
    case 6: CountReports(pucRest, uRest); break;
    case 7: ClientLookAt(pucRest, uRest); break;
    case 8: ClientWaypoint(pucRest, uRest); break;
    }
    // Readers that give up early still come through here, so each StartServer gets its matching
    // end.
    kelto_fuzz::EndServerRun();
    return 0;
}
