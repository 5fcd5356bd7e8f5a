/*
 * Plays a film on the machines of a network game and lets level logic know once when it is over.
 * The server controller draws nothing: it forwards play and stop messages to its client halves,
 * keeps one bit for each machine still playing, and fires its completion event when the bits are
 * gone or the wait after the first end runs out. The client controller takes a renderer from the
 * installed video layer, steps it from Update and reports the end to the server. Speakers place
 * the sound; on the server, speakers and controllers hold each other's GUIDs and unlink themselves
 * when destroyed.
 */
#include "kelto/independent/entity/fmvcontroller/kelto_fmvcontroller.h"

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_clientrelaygate.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const char* const FMV_OUTPUT_TEXTURE = "/FMV_Output.bmp";

// Returns a reference to the one slot that Install writes and Get reads. It holds null until a
// layer is installed.
Kelto_FMV_VideoLayer*& InstalledLayer()
{
    static Kelto_FMV_VideoLayer* s_pxLayer = nullptr;
    return s_pxLayer;
}

// A count read from level data must fit in the bytes that follow it.
bool ReadGuidCount(Kelto_Chunk_Stream& xStream, u32& ruCount, const char* szWhat)
{
    xStream >> ruCount;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // With 10 bytes left, 10 / 4 = 2 GUIDs pass and 3 are refused. Dividing the bytes left avoids
    // the overflow that ruCount * 4 could have.
    if (ruCount > uBytesLeft / 4u)
    {
        KELTO_ASSERTF(false, "%s: %u linked GUIDs claimed with only %u bytes left", szWhat, ruCount, uBytesLeft);
        // Set to zero so that a caller which ignores the result, as the client controller does,
        // loops over nothing.
        ruCount = 0;
        return false;
    }
    return true;
}

// Fills a server link set: 999 is skipped, a repeat reported and ignored.
void ReadLinkedGuids(Kelto_Chunk_Stream& xStream, Kelto_FMV_GuidSet& rxSet, const char* szWhat,
                     const char* szRepeatFormat)
{
    u32 uCount = 0;
    if (!ReadGuidCount(xStream, uCount, szWhat))
        return;
    for (u32 u = 0; u < uCount; ++u)
    {
        u32 uGuid = 0;
        // Read before any test, so that skipped and repeated GUIDs still move the stream on to the
        // next one.
        xStream >> uGuid;
        if (uGuid == KELTO_GUID_UNREGISTERED)
            continue;
        // The lookup comes first, so a repeat is never inserted. A repeat and a failed insertion
        // give the same report.
        const bool pxGuid = !rxSet.Find(uGuid).IsValid() && rxSet.Insert(uGuid, 0) != nullptr;
        KELTO_ASSERTF(pxGuid, szRepeatFormat, uGuid);
    }
}

void RemoveLink(Kelto_FMV_GuidSet& rxSet, u32 uGuid)
{
    // The two sides read their links from separate chunks, so one may name the other without being
    // named back. An absent link is passed over.
    if (rxSet.Find(uGuid).IsValid())
        rxSet.Remove(uGuid);
}
} // namespace

// Only the pointer is stored, so the layer must live as long as it is installed. Passing null
// takes it away again.
void Kelto_FMV_VideoLayer::Install(Kelto_FMV_VideoLayer* pxLayer) { InstalledLayer() = pxLayer; }

Kelto_FMV_VideoLayer* Kelto_FMV_VideoLayer::Get() { return InstalledLayer(); }

// ---------------------------------------------------------------------------
// Create record

Kelto_Message_FMVController_ClientCreate::Kelto_Message_FMVController_ClientCreate(
    const Kelto_ServerEntity_FMVController& xController)
    : m_acFMVName(), m_uVideoFlags(xController.GetVideoFlags()), m_fResumeTime(xController.GetResumeTime())
{
    const char* szName = xController.GetFMVName().IsEmpty() ? "" : xController.GetFMVName().GetString();
    const std::size_t uLength = std::strlen(szName);
    KELTO_ASSERTF(uLength < s_FMVNameLength, "Kelto_Message_FMVController_ClientCreate FMVName too long [%d chars]",
                  static_cast<int>(uLength));
    // Copies at most s_FMVNameLength - 1 characters into an array the initialiser has zeroed. A
    // name that is too long is therefore cut, and the last byte remains the terminator that Read
    // insists on.
    std::memcpy(m_acFMVName, szName, uLength < s_FMVNameLength ? uLength : s_FMVNameLength - 1);
}

// Needs room for s_FMVNameLength + 8 bytes at pucData: the whole name field, then the flags, then
// the resume time.
void Kelto_Message_FMVController_ClientCreate::Write(u8* pucData) const
{
    std::memcpy(pucData, m_acFMVName, s_FMVNameLength);
    // Written byte by byte, lowest first, so the layout depends neither on the machine's byte
    // order nor on struct padding: flags of 0x01020304 go out as 04 03 02 01.
    for (u32 u = 0; u < 4; ++u)
        pucData[s_FMVNameLength + u] = static_cast<u8>(m_uVideoFlags >> (8 * u));
    u32 uBits = 0;
    // The float travels as its bit pattern. Copying the bits avoids a pointer cast that would
    // break the aliasing rules.
    std::memcpy(&uBits, &m_fResumeTime, 4);
    for (u32 u = 0; u < 4; ++u)
        pucData[s_FMVNameLength + 4 + u] = static_cast<u8>(uBits >> (8 * u));
}

// Sees only a pointer, so the caller must have checked that SIZE bytes are there. A refused record
// leaves all fields as they were.
bool Kelto_Message_FMVController_ClientCreate::Read(const void* pvData)
{
    const u8* pucData = static_cast<const u8*>(pvData);
    // The name is later taken as a C string. Without a zero inside the field, reading it would run
    // on past the array.
    if (!std::memchr(pucData, 0, s_FMVNameLength))
    {
        // A peer can send this at will.
        static Kelto_ReportLimiter s_xReports;
        KELTO_LIMITED_ASSERTF(s_xReports, "FMV controller create record refused: the name is not terminated");
        return false;
    }
    std::memcpy(m_acFMVName, pucData, s_FMVNameLength);
    m_uVideoFlags = 0;
    u32 uBits = 0;
    for (u32 u = 0; u < 4; ++u)
    {
        m_uVideoFlags |= static_cast<u32>(pucData[s_FMVNameLength + u]) << (8 * u);
        uBits |= static_cast<u32>(pucData[s_FMVNameLength + 4 + u]) << (8 * u);
    }
    std::memcpy(&m_fResumeTime, &uBits, 4);
    return true;
}

// ---------------------------------------------------------------------------
// Server controller

Kelto_HashedList<Kelto_ServerEntity_FMVController>& Kelto_ServerEntity_FMVController::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_FMVController> s_xList(2);
    return s_xList;
}

Kelto_ServerEntity_FMVController* Kelto_ServerEntity_FMVController::Find(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_Entity_Server* Kelto_ServerEntity_FMVController::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_FMVController(uGuid);
}

// Negative times mean unset: a resume time is used only above zero, and m_fFirstEndTime counts as
// a moment only from zero up.
Kelto_ServerEntity_FMVController::Kelto_ServerEntity_FMVController(u32 uGuid)
    : Kelto_ServerEntity_Activatable(KeltoEntityClass_FMVController, uGuid), m_uVideoFlags(0), m_fResumeTime(-1.0f),
      m_uSoundMixerHash(0), m_uMixerPresetHash(0), m_bFilmPlaying(false), m_uMachinesPlaying(0),
      m_fFirstEndTime(-1.0f)
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_FMVController::~Kelto_ServerEntity_FMVController()
{
    // Takes this controller out of the sets of those speakers that still exist, so they do not go
    // on to save a link to it. Only the speakers' sets change during the walk, not the one being
    // iterated.
    Kelto_FMV_GuidSet::Iterator xIt = m_xLinkedSpeakers.Begin();
    for (; xIt.IsValid(); xIt.Next())
        if (Kelto_ServerEntity_FMVSpeaker* pxSpeaker = Kelto_ServerEntity_FMVSpeaker::Find(xIt.GetKey()))
            RemoveLink(pxSpeaker->GetLinkedControllers(), GetGuid());
    GetList().RemoveFromList(this);
    m_xLinkedSpeakers.Clear();
}

// The clients see this controller as the sender, while the delivery mode of the incoming message
// is kept. The message must not be null, which HandleMessage has tested.
void Kelto_ServerEntity_FMVController::ForwardToClients(const Kelto_Message* pxMessage)
{
    Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(),
                                  pxMessage->IsUsingGuaranteedDelivery(), true);
}

bool Kelto_ServerEntity_FMVController::HandleMessage(Kelto_Message* pxMessage)
{
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_FMV_CONTROLLER_PLAY:
        // Without a name nothing is started or forwarded, so no completion is waited for.
        if (m_xFMVName.IsEmpty())
        {
            KELTO_ASSERT(false, "No FMV selected");
            return true;
        }
        StartFilm();
        ForwardToClients(pxMessage);
        return true;
    case KELTO_MSG_FMV_CONTROLLER_STOP:
        // Cleared before the message is forwarded. A client that stops answers with a play
        // complete, and that report must find no film playing, or a stop would fire the completion
        // event.
        m_bFilmPlaying = false;
        m_uMachinesPlaying = 0;
        ForwardToClients(pxMessage);
        return true;
    // Not forwarded, as the client half asserts when it receives this message.
    case KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE: return TakePlayComplete(*pxMessage);
    default:
        // The clients' controllers play on a trigger and stop on an untrigger as on play and stop.
        if (pxMessage->GetID() == KELTO_MSG_TRIGGER)
            StartFilm();
        else if (pxMessage->GetID() == KELTO_MSG_UNTRIGGER)
        {
            m_bFilmPlaying = false;
            m_uMachinesPlaying = 0;
        }
        ForwardToClients(pxMessage);
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_FMVController::StartFilm()
{
    // A play during a running film starts the bookkeeping afresh: the mask is rebuilt and the
    // first end is forgotten.
    m_bFilmPlaying = true;
    m_fFirstEndTime = -1.0f;
    // Bit 0 stands for this machine and is set only if it has a video layer, since without one its
    // client has no renderer whose end it could report. Bits 1 to 31 stand for the players'
    // machines. With a layer here and players on machines 0, 2 and 3, the mask is 1 + 4 + 8 = 13.
    m_uMachinesPlaying = Kelto_FMV_VideoLayer::Get() ? 1u : 0u;
    for (u32 u = 0; u < Kelto_Network::GetNumberOfPlayers(); ++u)
    {
        const s32 iMachine = Kelto_Network::GetMachineOfPlayer(Kelto_Network::GetPlayerGuid(u), true);
        // Two players on one machine set the same bit. Machine 0 is covered above, and a number
        // from 32 up is not waited for, as a 32-bit mask has no bit for it and the shift would be
        // undefined.
        if (iMachine > 0 && iMachine < 32)
            m_uMachinesPlaying |= 1u << iMachine;
    }
}

bool Kelto_ServerEntity_FMVController::TakePlayComplete(const Kelto_Message& rxMessage)
{
    // Level logic hangs on the completion: it fires once for each film, and never without one.
    static Kelto_ReportLimiter s_xRefused;
    // A message that did not come over the network was sent on this machine, which the mask counts
    // as machine 0.
    const s32 iMachine = rxMessage.IsReceived() ? rxMessage.GetSourceMachine() : 0;
    // A machine number outside 0 to 31 gets an empty bit, which the mask test below refuses.
    const u32 uBit = iMachine >= 0 && iMachine < 32 ? 1u << iMachine : 0u;
    // The tests run in order, so the relay gate is asked only about a report that is really
    // awaited. A second report from the same machine fails at the mask, because the first one
    // cleared its bit.
    const char* szWhy = !m_bFilmPlaying                            ? "no film plays"
                        : !(m_uMachinesPlaying & uBit)             ? "its machine plays none or has ended it"
                        : !Kelto_ClientRelayGate::Allow(rxMessage) ? "over the relay budget"
                                                                   : nullptr;
    if (szWhy)
    {
        u32 uUnwritten = 0;
        // A client can repeat this message at will, so the log line is limited and carries the
        // number of those left out.
        if (s_xRefused.Allow(&uUnwritten))
            Kelto_DebugPrintf("FMV controller %u: a play complete from machine %d dropped: %s (%u more not shown).\n",
                              GetGuid(), (int)iMachine, szWhy, uUnwritten);
        return true;
    }
    // One machine's end is its own: the film plays on where it has not ended.
    m_uMachinesPlaying &= ~uBit;
    // Only the first end starts the clock. Later ones must not move it, or each would put off the
    // deadline for the machines still playing.
    if (m_fFirstEndTime < 0.0f)
        m_fFirstEndTime = Kelto_Timers::GetSyncedTime();
    EndFilmIfEnded();
    return true;
}

void Kelto_ServerEntity_FMVController::EndFilmIfEnded()
{
    if (!m_bFilmPlaying)
        return;
    // Rebuilds the mask from the players present now, so a machine that left is no longer waited
    // for. A mask of 13 (machines 0, 2 and 3) becomes 9 once machine 2 has no player. Bit 0 is
    // carried over without needing a player.
    u32 uStill = m_uMachinesPlaying & 1u;
    for (u32 u = 0; u < Kelto_Network::GetNumberOfPlayers(); ++u)
    {
        const s32 iMachine = Kelto_Network::GetMachineOfPlayer(Kelto_Network::GetPlayerGuid(u), true);
        if (iMachine > 0 && iMachine < 32)
            uStill |= m_uMachinesPlaying & (1u << iMachine);
    }
    m_uMachinesPlaying = uStill;
    // The limit runs from the first reported end and not from the start, so a long film is not cut
    // short. As long as no machine has ended, the negative time keeps this false.
    const bool bLate = m_fFirstEndTime >= 0.0f && Kelto_Timers::GetSyncedTime() - m_fFirstEndTime >= fOTHERS_END_WITHIN;
    if (m_uMachinesPlaying != 0 && !bLate)
        return;
    // Cleared before the event fires, so that a new play set off by it is not wiped afterwards and
    // the same film cannot complete twice.
    m_bFilmPlaying = false;
    m_uMachinesPlaying = 0;
    FireEvent(EVENT_FMV_COMPLETE);
}

void Kelto_ServerEntity_FMVController::Update()
{
    // Only a film some machine has ended can be waiting on a machine that left or takes too long.
    if (m_bFilmPlaying && m_fFirstEndTime >= 0.0f)
        EndFilmIfEnded();
}

bool Kelto_ServerEntity_FMVController::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // A client's controller reports the end of its playback.
    return rxMessage.GetID() == KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE ||
           Kelto_ServerEntity_Activatable::TakesMessageFromClient(rxMessage);
}

void Kelto_ServerEntity_FMVController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // The base part lies between the version and the controller's own fields. It is read even when
    // the version is then refused.
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    KELTO_ASSERT((iVersion >= 0) && (iVersion <= CURRENT_CHUNK_VERSION),
                 "Kelto_ServerEntity_FMVController: Invalid chunk version");
    if (iVersion < 0)
        return;
    // A newer chunk is read as far as the current layout goes, and whatever follows stays unread
    // in the stream.
    if (iVersion > CURRENT_CHUNK_VERSION)
        iVersion = CURRENT_CHUNK_VERSION;
    xStream >> m_uVideoFlags;
    xStream >> m_xFMVName;
    // Later versions appended their fields. A version 1 chunk gives flags, name and speakers,
    // while the resume time stays at -1 and both hashes at 0.
    if (iVersion >= 1)
        ReadLinkedGuids(xStream, m_xLinkedSpeakers, "Kelto_ServerEntity_FMVController", "Unable to add FMV Speaker Guid %u");
    if (iVersion >= 2)
        xStream >> m_fResumeTime;
    if (iVersion >= 3)
        xStream >> m_uSoundMixerHash >> m_uMixerPresetHash;
}

void Kelto_ServerEntity_FMVController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << m_uVideoFlags;
    xStream << m_xFMVName;
    u32 uCount = static_cast<u32>(m_xLinkedSpeakers.GetSize());
    xStream << uCount;
    Kelto_FMV_GuidSet::Iterator xIt = m_xLinkedSpeakers.Begin();
    for (; xIt.IsValid(); xIt.Next())
    {
        u32 uGuid = xIt.GetKey();
        if (!Kelto_ServerEntity_FMVSpeaker::Find(uGuid))
        {
            KELTO_ASSERTF(false, "FMV Controller linked to non-existent Speaker Guid [%u]", uGuid);
            // The count has already been written, so a missing speaker must still fill its place.
            // The readers skip this value.
            uGuid = KELTO_GUID_UNREGISTERED;
        }
        xStream << uGuid;
    }
    // Saves where the film stands now, not the m_fResumeTime that was loaded. The position comes
    // from the client half on this machine; without one, or without a renderer, -1 is saved and
    // nothing resumes on loading.
    float fResumeTime = -1.0f;
    Kelto_ClientEntity_FMVController* pxClient = Kelto_ClientEntity_FMVController::Find(GetGuid());
    if (pxClient && pxClient->GetVideoRenderer())
        fResumeTime = pxClient->GetVideoRenderer()->GetTime();
    xStream << fResumeTime;
    xStream << m_uSoundMixerHash << m_uMixerPresetHash;
}

// ---------------------------------------------------------------------------
// Server speaker

Kelto_HashedList<Kelto_ServerEntity_FMVSpeaker>& Kelto_ServerEntity_FMVSpeaker::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_FMVSpeaker> s_xList(2);
    return s_xList;
}

Kelto_ServerEntity_FMVSpeaker* Kelto_ServerEntity_FMVSpeaker::Find(u32 uGuid) { return GetList().FindEntity(uGuid, true); }

Kelto_Entity_Server* Kelto_ServerEntity_FMVSpeaker::Create(u32 uGuid) { return KELTO_NEW Kelto_ServerEntity_FMVSpeaker(uGuid); }

Kelto_ServerEntity_FMVSpeaker::Kelto_ServerEntity_FMVSpeaker(u32 uGuid)
    : Kelto_ServerEntity_ActivatableWithPosition(KeltoEntityClass_FMVSpeaker, uGuid), m_afAudioRange{0.5f, 1.5f}
{
    GetList().AddToList(this, true);
}

Kelto_ServerEntity_FMVSpeaker::~Kelto_ServerEntity_FMVSpeaker()
{
    // The counterpart of the controller's destructor: whichever of the two goes first removes
    // itself from the other's set, and the survivor then finds no link to follow.
    Kelto_FMV_GuidSet::Iterator xIt = m_xLinkedControllers.Begin();
    for (; xIt.IsValid(); xIt.Next())
        if (Kelto_ServerEntity_FMVController* pxController = Kelto_ServerEntity_FMVController::Find(xIt.GetKey()))
            RemoveLink(pxController->GetLinkedSpeakers(), GetGuid());
    GetList().RemoveFromList(this);
    m_xLinkedControllers.Clear();
}

bool Kelto_ServerEntity_FMVSpeaker::HandleMessage(Kelto_Message* pxMessage)
{
    // Taken and dropped once the speaker is marked, before the base class sees the message.
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return false;
    return Kelto_ServerEntity_ActivatableWithPosition::HandleMessage(pxMessage);
}

void Kelto_ServerEntity_FMVSpeaker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_ServerEntity_ActivatableWithPosition::ReadFromChunkStream(xStream);
    KELTO_ASSERT((iVersion >= 0) && (iVersion <= CURRENT_CHUNK_VERSION),
                 "Kelto_ServerEntity_FMVSpeaker: Invalid chunk version");
    if (iVersion < 0)
        return;
    // The two range values are present from version 0 on, the controller links only from version
    // 1.
    xStream >> m_afAudioRange[0] >> m_afAudioRange[1];
    if (iVersion >= 1)
        ReadLinkedGuids(xStream, m_xLinkedControllers, "Kelto_ServerEntity_FMVSpeaker",
                        "Unable to add FMV Controller Guid %u");
}

void Kelto_ServerEntity_FMVSpeaker::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = CURRENT_CHUNK_VERSION;
    xStream << iVersion;
    Kelto_ServerEntity_ActivatableWithPosition::WriteToChunkStream(xStream);
    xStream << m_afAudioRange[0] << m_afAudioRange[1];
    u32 uCount = static_cast<u32>(m_xLinkedControllers.GetSize());
    xStream << uCount;
    Kelto_FMV_GuidSet::Iterator xIt = m_xLinkedControllers.Begin();
    for (; xIt.IsValid(); xIt.Next())
    {
        u32 uGuid = xIt.GetKey();
        if (!Kelto_ServerEntity_FMVController::Find(uGuid))
        {
            KELTO_ASSERTF(false, "FMV Speaker linked to non-existent Controller Guid [%u]", uGuid);
            // Holds the place of a controller that is gone, since the count written above includes
            // it.
            uGuid = KELTO_GUID_UNREGISTERED;
        }
        xStream << uGuid;
    }
}

// ---------------------------------------------------------------------------
// Client controller

Kelto_HashedList<Kelto_ClientEntity_FMVController>& Kelto_ClientEntity_FMVController::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_FMVController> s_xList(2);
    return s_xList;
}

Kelto_ClientEntity_FMVController* Kelto_ClientEntity_FMVController::Find(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

Kelto_Entity_Client* Kelto_ClientEntity_FMVController::CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ClientEntity_FMVController* pxController = KELTO_NEW Kelto_ClientEntity_FMVController(uGuid);
    pxController->ReadFromChunkStream(xStream);
    return pxController;
}

Kelto_ClientEntity_FMVController::Kelto_ClientEntity_FMVController(u32 uGuid)
    : Kelto_Entity(KeltoEntityClass_FMVController, uGuid),
      Kelto_ClientEntity_Activatable(KeltoEntityClass_FMVController, uGuid, false), m_uVideoFlags(0),
      m_bPlaying(false), m_fResumeTime(-1.0f), m_uSoundMixerHash(0), m_uMixerPresetHash(0),
      m_pxVideoRenderer(nullptr)
{
    GetList().AddToList(this, true);
    AddToUpdatableList();
    // Created here and not at the first play, so the settings read from the chunk have a renderer
    // to go to. It stays null when no layer is installed.
    CreateRenderer();
}

Kelto_ClientEntity_FMVController::~Kelto_ClientEntity_FMVController()
{
    m_xSpeakerGuids.Clear();
    StopAndDeleteRenderer();
    GetList().RemoveFromList(this);
    RemoveFromUpdatableList();
}

void Kelto_ClientEntity_FMVController::CreateRenderer()
{
    Kelto_FMV_VideoLayer* pxLayer = Kelto_FMV_VideoLayer::Get();
    // Without a video layer (tests of the controller alone) there is no movie to play, which
    // is not a fault of the controller.
    if (!pxLayer)
        return;
    m_pxVideoRenderer = pxLayer->CreateRenderer();
    KELTO_ASSERT(m_pxVideoRenderer, "Kelto_ClientEntity_FMVController::m_pxVideoRenderer is NULL!");
}

void Kelto_ClientEntity_FMVController::StopAndDeleteRenderer()
{
    // Several paths end here, among them a stop when nothing is playing, so a missing renderer is
    // normal.
    if (!m_pxVideoRenderer)
        return;
    m_pxVideoRenderer->Stop(false);
    // The null makes the next Play create a fresh renderer and keeps Update from stepping the
    // stopped one.
    m_pxVideoRenderer = nullptr;
}

void Kelto_ClientEntity_FMVController::SendPlayComplete()
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE, 0, 0);
    if (!pxMessage)
        return;
    // The server and client halves of a controller share one GUID, so it serves as both sender and
    // recipient.
    pxMessage->SetToGuid(GetGuid());
    pxMessage->SetFromGuid(GetGuid());
    Kelto_Network::SendMessage(pxMessage, true, true);
}

void Kelto_ClientEntity_FMVController::Play()
{
    // A film that ended or was stopped left no renderer behind. The new one knows nothing of the
    // old one's settings, so it is given the flags and hashes here and the speakers by
    // PostCreateInitialise.
    if (!m_pxVideoRenderer)
    {
        CreateRenderer();
        if (m_pxVideoRenderer)
        {
            m_pxVideoRenderer->SetFlags(m_uVideoFlags);
            m_pxVideoRenderer->SetMixerHash(m_uSoundMixerHash);
            m_pxVideoRenderer->SetMixerPresetHash(m_uMixerPresetHash);
        }
        PostCreateInitialise();
    }
    // Playing is only a flag here. The next Update opens and starts the film if the renderer is
    // still in its created state, so a second play during a running film changes nothing.
    m_bPlaying = true;
}

void Kelto_ClientEntity_FMVController::Stop()
{
    // Sent even when nothing was playing. The server drops a report it is not waiting for.
    SendPlayComplete();
    StopAndDeleteRenderer();
    m_bPlaying = false;
}

bool Kelto_ClientEntity_FMVController::HandleMessage(Kelto_Message* pxMessage)
{
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return false;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_TRIGGER:
    case KELTO_MSG_FMV_CONTROLLER_PLAY: Play(); return true;
    case KELTO_MSG_UNTRIGGER:
    case KELTO_MSG_FMV_CONTROLLER_STOP: Stop(); return true;
    case KELTO_MSG_CLIENTCREATE:
    {
        // A running film keeps its name and settings, whatever a later create record says.
        if (m_bPlaying)
            return true;
        Kelto_Message_FMVController_ClientCreate xRecord;
        // The size is checked first, because Read goes through the whole record without knowing
        // its length.
        if (!Kelto_Network::CheckDataSize(pxMessage, Kelto_Message_FMVController_ClientCreate::SIZE) ||
            !xRecord.Read(pxMessage->GetConstData()))
            return true;
        m_xFMVName = xRecord.m_acFMVName;
        m_uVideoFlags = xRecord.m_uVideoFlags;
        m_fResumeTime = xRecord.m_fResumeTime;
        return true;
    }
    case KELTO_MSG_FMV_CONTROLLER_PLAY_COMPLETE:
        KELTO_ASSERT(false, "FMV Controller client receiving a server message!");
        return true;
    default: return Kelto_ClientEntity_Activatable::HandleMessage(pxMessage);
    }
}

void Kelto_ClientEntity_FMVController::PostCreateInitialise()
{
    // The list is walked and not emptied, because each new renderer that Play creates needs the
    // speakers again.
    Kelto_Collection_LinkedList<u32>::Iterator xIt = m_xSpeakerGuids.Begin();
    for (; xIt.IsValid(); ++xIt)
    {
        const u32 uGuid = *xIt.GetData();
        Kelto_ClientEntity_FMVSpeaker* pxSpeaker = Kelto_ClientEntity_FMVSpeaker::Find(uGuid);
        // A missing speaker is reported and left out; the remaining ones are still added.
        if (!pxSpeaker)
        {
            KELTO_ASSERTF(false, "FMV Speaker doesn't exist (yet) [%d]", static_cast<int>(uGuid));
            continue;
        }
        if (m_pxVideoRenderer)
            m_pxVideoRenderer->AddSpeaker(pxSpeaker->GetPositionRef(), pxSpeaker->GetAudioRange(0),
                                          pxSpeaker->GetAudioRange(1));
    }
    Kelto_ClientEntity_Activatable::PostCreateInitialise();
}

void Kelto_ClientEntity_FMVController::Update()
{
    if (IsMarkedForDestruction())
        return;
    if (m_pxVideoRenderer && m_bPlaying)
    {
        // The renderer's state decides the step for this frame: a created one is opened, an ended
        // or failed one is reported, and any other state is left to run.
        const u32 uState = m_pxVideoRenderer->GetState();
        if (uState == Kelto_FMV_VideoRenderer::STATE_CREATED)
        {
            Kelto_FMV_VideoLayer* pxLayer = Kelto_FMV_VideoLayer::Get();
            // The film is drawn into a texture of the library, so the index is needed before Open.
            // Without a layer the lookup counts as failed, and playback is given up.
            const s32 iTexture = pxLayer ? pxLayer->FindTextureByName(FMV_OUTPUT_TEXTURE) : -1;
            if (iTexture == -1)
            {
                KELTO_ASSERTF(false, "/FMV_Output.bmp doesn't exist in texture library. Aborting \"%s\" playback.",
                              m_xFMVName.IsEmpty() ? "" : m_xFMVName.GetString());
                m_xSpeakerGuids.Clear();
                StopAndDeleteRenderer();
                m_bPlaying = false;
            }
            else if (m_pxVideoRenderer->Open(m_xFMVName.IsEmpty() ? "" : m_xFMVName.GetString(), iTexture, 0))
            {
                // The seek stands between Open and Play, so playback begins at the resume point
                // and does not first show the start. Zero or a negative time plays from the
                // beginning.
                if (m_fResumeTime > 0.0f)
                    m_pxVideoRenderer->Seek(m_fResumeTime);
                m_pxVideoRenderer->Play();
            }
        }
        else if (uState == Kelto_FMV_VideoRenderer::STATE_ENDED || uState == Kelto_FMV_VideoRenderer::STATE_FAILED)
        {
            // A film that failed is reported like one that ended, so the server does not go on
            // waiting for this machine. Clearing the renderer and the flag afterwards keeps the
            // report to one for each film.
            SendPlayComplete();
            StopAndDeleteRenderer();
            m_bPlaying = false;
        }
    }
    Kelto_ClientEntity_Activatable::Update();
}

void Kelto_ClientEntity_FMVController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    // The fields must be read in the order in which the server controller writes them, base part
    // included. A field added there needs the same version test here.
    Kelto_ClientEntity_Activatable::ReadFromChunkStream(xStream);
    KELTO_ASSERT((iVersion>=0) && (iVersion <= Kelto_ServerEntity_FMVController::CURRENT_CHUNK_VERSION),
                 "Kelto_ClientEntity_FMVController: Invalid chunk version");
    if (iVersion >= 0)
    {
        if (iVersion > Kelto_ServerEntity_FMVController::CURRENT_CHUNK_VERSION)
            iVersion = Kelto_ServerEntity_FMVController::CURRENT_CHUNK_VERSION;
        xStream >> m_uVideoFlags;
        xStream >> m_xFMVName;
        if (iVersion >= 1)
        {
            u32 uCount = 0;
            ReadGuidCount(xStream, uCount, "Kelto_ClientEntity_FMVController");
            for (u32 u = 0; u < uCount; ++u)
            {
                u32 uGuid = 0;
                xStream >> uGuid;
                if (uGuid != KELTO_GUID_UNREGISTERED)
                    m_xSpeakerGuids.PushBack(uGuid);
            }
        }
        if (iVersion >= 2)
            xStream >> m_fResumeTime;
        if (iVersion >= 3)
            xStream >> m_uSoundMixerHash >> m_uMixerPresetHash;
    }
    // The constructor made the renderer before these values were known, so they are handed over
    // now. A renderer created later gets them in Play.
    if (m_pxVideoRenderer)
    {
        m_pxVideoRenderer->SetFlags(m_uVideoFlags);
        m_pxVideoRenderer->SetMixerHash(m_uSoundMixerHash);
        m_pxVideoRenderer->SetMixerPresetHash(m_uMixerPresetHash);
    }
    // A time above zero means that a film was under way when the level was saved. With 12.5 the
    // controller counts as playing at once, and Update opens the film and seeks to 12.5 without a
    // play message; with -1 it stays idle.
    if (m_fResumeTime > 0.0f)
        m_bPlaying = true;
}

// ---------------------------------------------------------------------------
// Client speaker

Kelto_HashedList<Kelto_ClientEntity_FMVSpeaker>& Kelto_ClientEntity_FMVSpeaker::GetList()
{
    static Kelto_HashedList<Kelto_ClientEntity_FMVSpeaker> s_xList(2);
    return s_xList;
}

Kelto_ClientEntity_FMVSpeaker* Kelto_ClientEntity_FMVSpeaker::Find(u32 uGuid) { return GetList().FindEntity(uGuid, true); }

Kelto_Entity_Client* Kelto_ClientEntity_FMVSpeaker::CreateFromChunk(u32 uGuid, Kelto_Chunk_Stream& xStream)
{
    Kelto_ClientEntity_FMVSpeaker* pxSpeaker = KELTO_NEW Kelto_ClientEntity_FMVSpeaker(uGuid);
    pxSpeaker->ReadFromChunkStream(xStream);
    return pxSpeaker;
}

Kelto_ClientEntity_FMVSpeaker::Kelto_ClientEntity_FMVSpeaker(u32 uGuid)
    : Kelto_Entity(KeltoEntityClass_FMVSpeaker, uGuid),
      Kelto_ClientEntity_ActivatableWithPosition(KeltoEntityClass_FMVSpeaker, uGuid, false), m_afAudioRange{0.0f, 0.0f}
{
    GetList().AddToList(this, true);
}

Kelto_ClientEntity_FMVSpeaker::~Kelto_ClientEntity_FMVSpeaker() { GetList().RemoveFromList(this); }

bool Kelto_ClientEntity_FMVSpeaker::HandleMessage(Kelto_Message* pxMessage)
{
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return false;
    return Kelto_ClientEntity_ActivatableWithPosition::HandleMessage(pxMessage);
}

void Kelto_ClientEntity_FMVSpeaker::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_ClientEntity_ActivatableWithPosition::ReadFromChunkStream(xStream);
    KELTO_ASSERT(iVersion>=0 && iVersion <= CURRENT_CHUNK_VERSION, "Kelto_ClientEntity_FMVSpeaker: Invalid chunk version");
    if (iVersion < 0)
        return;
    // Only the range is taken. The controller links that the server speaker writes after its range
    // are not read here, since on the client the links run from controller to speaker alone.
    xStream >> m_afAudioRange[0] >> m_afAudioRange[1];
}
