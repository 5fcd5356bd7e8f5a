/*
 * Turns level-logic messages and per-frame updates into direct calls on a server-run cutscene or
 * into messages to the client entities. The shared state is one flag word, an event mask and a
 * running time: Start sets the time, Update advances it, and UpdatePlayingState corrects it along
 * with the playing flag. Activation and saving call UpdatePlayingState first, because the flag can
 * outlast the cutscene. Loading and SetState start nothing themselves; they mark a resume as
 * pending, and a later Update turns that into a Start at the stored time.
 */
#include "kelto/independent/debugging/kelto_refusalnote.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/cutscene/kelto_cutscenecontroller_cutscenes.h"
#include "kelto/independent/entity/kelto_clientrelaygate.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

#include <strings.h>

namespace
{
// Level logic can repeat these every frame.
Kelto_ReportLimiter s_xNotFound;
Kelto_ReportLimiter s_xUnhandled;
Kelto_ReportLimiter s_xAlreadyPlaying;
Kelto_ReportLimiter s_xEarlyDeactivate;
} // namespace

Kelto_HashedList<Kelto_ServerEntity_CutsceneController>& Kelto_ServerEntity_CutsceneController::GetList()
{
    // Function-local, so the list is built before the first controller adds itself, whatever the
    // order of other statics.
    static Kelto_HashedList<Kelto_ServerEntity_CutsceneController> s_xList(4);
    return s_xList;
}

Kelto_ServerEntity_CutsceneController::Kelto_ServerEntity_CutsceneController(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_CutsceneController(usClassification, uGuid, Kelto_String(""))
{
}

// FLAG_AUTOSTART_CHECK makes the first Update decide, once, whether the cutscene starts by itself.
// The mask lets all events through until a message, SetState or saved data changes it.
Kelto_ServerEntity_CutsceneController::Kelto_ServerEntity_CutsceneController(u16 usClassification, u32 uGuid,
                                                                             const Kelto_String& xName)
    : Kelto_Entity_Server(usClassification, uGuid), m_xName(xName), m_uFlags(FLAG_AUTOSTART_CHECK),
      m_uEventMask(ALL_EVENTS), m_fTime(0.0f)
{
    GetList().AddToList(this, true);
    RemoveFromPeriodicClientUpdateList();
}

// Stops only a cutscene that runs on the server; clients are sent nothing from here. The lookup
// bypasses FindCutscene, so a cutscene that is already gone is not reported.
Kelto_ServerEntity_CutsceneController::~Kelto_ServerEntity_CutsceneController()
{
    if (IsPlaying())
    {
        Kelto_CutsceneController_Cutscene* pxCutscene = Kelto_CutsceneController_Cutscenes::Find(GetCutsceneHash());
        if (pxCutscene && pxCutscene->RunsOnServer() && pxCutscene->IsPlaying())
            pxCutscene->Stop();
    }
    GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Kelto_ServerEntity_CutsceneController::Create(u32 uGuid)
{
    // The cutscene name comes later, from ReadFromChunkStream.
    return KELTO_NEW Kelto_ServerEntity_CutsceneController(KeltoEntityClass_CutsceneController, uGuid);
}

// If several controllers name the same cutscene, the first one in the list is returned.
Kelto_ServerEntity_CutsceneController* Kelto_ServerEntity_CutsceneController::FindByCutsceneName(const char* szName)
{
    if (!szName)
        return nullptr;
    Kelto_HashedList<Kelto_ServerEntity_CutsceneController>& rxList = GetList();
    for (Kelto_HashedList_It<Kelto_ServerEntity_CutsceneController> it(&rxList, true); !it.IsFinished(); it.Next())
    {
        Kelto_ServerEntity_CutsceneController* px = it.GetCurrent();
        if (px->m_xName.GetString() && strcasecmp(px->m_xName.GetString(), szName) == 0)
            return px;
    }
    return nullptr;
}

// Little-endian layout: hash at byte 0, start time at 4, event mask at 8, flags at 12. The last
// three bytes are zeroed because SendStart passes an uninitialised buffer, whose leftovers would
// otherwise be sent. The buffer must hold START_MESSAGE_BYTES.
void Kelto_ServerEntity_CutsceneController::WriteStartPayload(u8* pucData, u32 uHash, f32 fTime, u32 uEventMask,
                                                              u8 ucFlags)
{
    Kelto_Endian_StoreLE32(pucData, uHash);
    Kelto_Endian_StoreLEF32(pucData + 4, fTime);
    Kelto_Endian_StoreLE32(pucData + 8, uEventMask);
    pucData[12] = ucFlags;
    pucData[13] = pucData[14] = pucData[15] = 0;
}

// Computed from the name on each call, so it stays right when ReadFromChunkStream replaces the
// name.
u32 Kelto_ServerEntity_CutsceneController::GetCutsceneHash() const
{
    return Kelto_GetHashID(m_xName.GetString() ? m_xName.GetString() : "");
}

Kelto_CutsceneController_Cutscene* Kelto_ServerEntity_CutsceneController::FindCutscene() const
{
    Kelto_CutsceneController_Cutscene* pxCutscene = Kelto_CutsceneController_Cutscenes::Find(GetCutsceneHash());
    if (!pxCutscene)
        KELTO_LIMITED_ASSERTF(s_xNotFound, "failed to find cutscene (%s)", m_xName.GetString() ? m_xName.GetString() : "");
    return pxCutscene;
}

void Kelto_ServerEntity_CutsceneController::SendToClients(Kelto_Message* pxMessage)
{
    // Callers pass the result of AllocateMessage straight in, so a failed allocation ends here and
    // nothing is sent.
    if (pxMessage)
        SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
}

void Kelto_ServerEntity_CutsceneController::SendStart(u16 usID, f32 fTime, u32 uEventMask, u8 ucFlags)
{
    u8 aucData[START_MESSAGE_BYTES];
    WriteStartPayload(aucData, GetCutsceneHash(), fTime, uEventMask, ucFlags);
    SendToClients(Kelto_Network::AllocateMessage(usID, START_MESSAGE_BYTES, GetClassification(), aucData));
}

bool Kelto_ServerEntity_CutsceneController::TakesMessageFromClient(const Kelto_Message& rxMessage)
{
    // A client controller whose cutscene has ended tells the server so.
    return rxMessage.GetID() == KELTO_MSG_DEACTIVATE;
}

// The playing flag is refreshed first, or a cutscene that has run out could not be started again.
// With a duration of 10 and m_fTime at 10.2, a non-looping client cutscene loses the flag here and
// Start goes ahead; at 4.0 it still counts as playing and the activation does nothing. A disabled
// controller ignores the request but reports it as handled.
bool Kelto_ServerEntity_CutsceneController::ActivateAt(f32 fTime)
{
    if (IsDisabled())
        return true;
    UpdatePlayingState();
    if (!IsPlaying())
        Start(false, fTime);
    return true;
}

bool Kelto_ServerEntity_CutsceneController::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
    {
        KELTO_ASSERT(pxMessage, "pxMessage");
        return false;
    }
    const u16 usID = pxMessage->GetID();
    switch (usID)
    {
    case KELTO_MSG_ACTIVATE:
        return ActivateAt(0.0f);
    case KELTO_MSG_DEACTIVATE:
    {
        if (IsDisabled())
            return true;
        Kelto_CutsceneController_Cutscene* pxCutscene = FindCutscene();
        // The server machine plays its own copy, whose end messages level logic waits on: a
        // remote machine's report that its copy ended must not cut it short.
        if (pxMessage->IsReceived() && pxCutscene && !pxCutscene->RunsOnServer() && pxCutscene->IsPlaying())
        {
            KELTO_LIMITED_NOTEF(s_xEarlyDeactivate, "Cutscene '%s': a deactivation from machine %d dropped while it plays here",
                                pxCutscene->GetName(), pxMessage->GetSourceMachine());
            return true;
        }
        // Every machine hears of the end from here: a client repeating it must not repeat that.
        if (!Kelto_ClientRelayGate::Allow(*pxMessage))
            return true;
        // A server-run cutscene is stopped directly. Otherwise, also when the lookup failed, the
        // clients are told, since they may still hold a copy.
        if (pxCutscene && pxCutscene->RunsOnServer())
            pxCutscene->Stop();
        else
            SendToClients(Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, GetClassification()));
        m_uFlags &= ~FLAG_PLAYING;
        return true;
    }
    case KELTO_MSG_ACTIVATECUTSCENEWITHTIME:
    {
        // A payload that fails the size check is dropped, yet the message counts as handled.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        f32 fTime = 0.0f;
        pxMessage->ReadF32(0, fTime);
        return ActivateAt(fTime);
    }
    case KELTO_MSG_CUTSCENE_ENABLEEVENT:
    case KELTO_MSG_CUTSCENE_DISABLEEVENT:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uEvent = 0;
        pxMessage->ReadU32(0, uEvent);
        // Event numbers start at 1; the bit index wraps.
        const u32 uBit = 1u << ((uEvent - 1u) & 31u);
        // Event 1 is bit 0 and event 3 is 0x4. Event 33 folds onto bit 0 again, and event 0 onto
        // bit 31.
        if (usID == KELTO_MSG_CUTSCENE_ENABLEEVENT)
            m_uEventMask |= uBit;
        else
            m_uEventMask &= ~uBit;
        // The mask is kept here even when nothing plays, since Start hands it on. Clients receive
        // the whole mask rather than the single change.
        Kelto_CutsceneController_Cutscene* pxCutscene = FindCutscene();
        if (pxCutscene && pxCutscene->RunsOnServer())
            pxCutscene->SetEventMask(m_uEventMask);
        else
        {
            u8 aucMask[4];
            Kelto_Endian_StoreLE32(aucMask, m_uEventMask);
            SendToClients(Kelto_Network::AllocateMessage(KELTO_MSG_CUTSCENECONTROLLER_UPDATEEVENTSTATE, 4,
                                                         GetClassification(), aucMask));
        }
        return true;
    }
    case KELTO_MSG_CUTSCENE_SETCAMERA:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uCamera = 0;
        pxMessage->ReadU32(0, uCamera);
        Kelto_CutsceneController_Cutscene* pxCutscene = FindCutscene();
        // The payload is forwarded unchanged, so a camera hash of zero still reaches the clients;
        // the server branch ignores it.
        if (!pxCutscene || !pxCutscene->RunsOnServer())
            SendToClients(Kelto_Network::AllocateMessage(KELTO_MSG_CUTSCENE_SETCAMERA, pxMessage->GetDataSize(),
                                                         GetClassification(), pxMessage->GetConstData()));
        else if (pxCutscene->IsPlaying() && uCamera != 0)
            pxCutscene->SetCamera(uCamera);
        return true;
    }
    case KELTO_MSG_CUTSCENECONTROLLER_REQ_PROFILE_CUTSCENE:
    {
        Kelto_CutsceneController_Cutscene* pxCutscene = Kelto_CutsceneController_Cutscenes::Find(GetCutsceneHash());
        if (!pxCutscene)
        {
            KELTO_LIMITED_ASSERTF(s_xNotFound, "%s", "Failed to find cutscene");
            return false;
        }
        if (pxCutscene->RunsOnServer())
        {
            KELTO_ASSERT(false, "Not implemented.");
            return true;
        }
        // Profiling sends the cutscene's own event mask, not the controller's, and leaves
        // FLAG_PLAYING alone.
        SendStart(KELTO_MSG_CUTSCENECONTROLLER_PROFILE_CUTSCENE, 0.0f, pxCutscene->GetEventMask(),
                  pxCutscene->StartsAutomatically() ? START_FLAG_AUTO : 0);
        return true;
    }
    default:
        KELTO_LIMITED_ASSERTF(s_xUnhandled, "Unhandled message (%u)", (unsigned)usID);
        return false;
    }
}

// Starts the cutscene here or on the clients at the given time. In events-only mode it passes on
// the mask and refreshes the events without playing anything. A disabled controller or a failed
// lookup returns before any flag changes, so Update clears FLAG_RESUMING itself.
void Kelto_ServerEntity_CutsceneController::Start(bool bAutoStarted, f32 fTime)
{
    if (IsDisabled())
        return;
    Kelto_CutsceneController_Cutscene* pxCutscene = FindCutscene();
    if (!pxCutscene)
        return;
    if (!(m_uFlags & FLAG_EVENTS_ONLY))
    {
        if (pxCutscene->RunsOnServer())
        {
            if (pxCutscene->IsPlaying())
                KELTO_LIMITED_ASSERTF(s_xAlreadyPlaying, "cutscene '%s' already playing when activated",
                                      pxCutscene->GetName());
            else
            {
                pxCutscene->Play(true);
                pxCutscene->SetEventMask(m_uEventMask);
                if (fTime != 0.0f)
                    pxCutscene->AdvanceToTime(fTime);
            }
        }
        else
        {
            u8 ucFlags = bAutoStarted ? START_FLAG_AUTO : 0;
            if (m_uFlags & FLAG_RESUMING)
                ucFlags |= START_FLAG_RESUMING;
            SendStart(KELTO_MSG_CUTSCENECONTROLLER_ACTIVATE, fTime, m_uEventMask, ucFlags);
        }
        // Update switches updates off while nothing plays, so they are switched on again here for
        // the running time to advance.
        m_uFlags |= FLAG_PLAYING;
        SetUpdatesDisabled(false);
        m_fTime = pxCutscene->GetCurrentTime();
    }
    else
    {
        pxCutscene->SetEventMask(m_uEventMask);
        pxCutscene->RefreshEvents();
    }
    m_uFlags &= ~(FLAG_RESUME_PENDING | FLAG_RESUMING);
}

void Kelto_ServerEntity_CutsceneController::Update()
{
    // This clock is what UpdatePlayingState compares with the duration when the clients play the
    // cutscene.
    if (IsPlaying())
        m_fTime += Kelto_Timers::GetGameFrameTime();
    if (m_uFlags & FLAG_AUTOSTART_CHECK)
    {
        // Cleared before the lookup, so a missing cutscene is tried and reported once and not on
        // each update.
        m_uFlags &= ~FLAG_AUTOSTART_CHECK;
        Kelto_CutsceneController_Cutscene* pxCutscene = FindCutscene();
        if (!pxCutscene)
            return;
        if (pxCutscene->StartsAutomatically())
            Start(true, 0.0f);
    }
    if (m_uFlags & FLAG_RESUME_PENDING)
    {
        // FLAG_RESUMING stays set through Start so that the start message can carry
        // START_FLAG_RESUMING. The clock has already moved this frame: a time saved as 12.5 with a
        // frame of 0.03 restarts at 12.53.
        m_uFlags &= ~FLAG_RESUME_PENDING;
        if (IsPlaying())
            Start(false, m_fTime);
        m_uFlags &= ~FLAG_RESUMING;
    }
    if (!IsPlaying())
        SetUpdatesDisabled(true);
}

// Brings the playing flag and time into line with the cutscene. While a resume is pending it
// leaves both alone, since the cutscene has not restarted yet and would wipe the stored time.
void Kelto_ServerEntity_CutsceneController::UpdatePlayingState()
{
    if (!IsPlaying() || (m_uFlags & FLAG_RESUME_PENDING))
        return;
    Kelto_CutsceneController_Cutscene* pxCutscene = FindCutscene();
    if (!pxCutscene)
        return;
    // A server-run cutscene, or a machine that is not the server, can ask the cutscene itself.
    // Otherwise the end is worked out from the clock: duration 20 and m_fTime 20.1 means ended. A
    // looping cutscene, or one with duration 0, does not end this way.
    if (pxCutscene->RunsOnServer() || !Kelto_Network::IsServer())
    {
        if (pxCutscene->IsPlaying())
        {
            m_uFlags |= FLAG_PLAYING;
            m_fTime = pxCutscene->GetCurrentTime();
        }
        else
            m_uFlags &= ~FLAG_PLAYING;
    }
    else if (!pxCutscene->Loops() && pxCutscene->GetDuration() != 0.0f && m_fTime >= pxCutscene->GetDuration())
        m_uFlags &= ~FLAG_PLAYING;
    if (!IsPlaying())
        m_fTime = 0.0f;
}

// Enabling undoes only a disable that carries FLAG_DISABLED_BY_CALL; a FLAG_DISABLED standing
// alone stays.
void Kelto_ServerEntity_CutsceneController::SetDisabled(bool bDisabled)
{
    if (bDisabled)
        m_uFlags |= FLAG_DISABLED | FLAG_DISABLED_BY_CALL;
    else if (m_uFlags & FLAG_DISABLED_BY_CALL)
        m_uFlags &= ~(FLAG_DISABLED | FLAG_DISABLED_BY_CALL);
}

void Kelto_ServerEntity_CutsceneController::SetEventsOnly(bool bEventsOnly)
{
    if (bEventsOnly)
        m_uFlags |= FLAG_EVENTS_ONLY;
    else
        m_uFlags &= ~FLAG_EVENTS_ONLY;
}

// Replaces the controller's state from outside. A cutscene still playing is stopped first, through
// the normal deactivation path, before the flags it depends on are overwritten.
void Kelto_ServerEntity_CutsceneController::SetState(f32 fTime, u32 uEventMask, bool bPlaying, bool bDisabled,
                                                     bool bAutoStart)
{
    Kelto_CutsceneController_Cutscene* pxCutscene = Kelto_CutsceneController_Cutscenes::Find(GetCutsceneHash());
    if (pxCutscene && IsPlaying() && pxCutscene->IsPlaying())
    {
        Kelto_Message* pxStop = Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, GetClassification());
        if (pxStop)
        {
            pxStop->SetFromGuid(GetGuid());
            pxStop->SetToGuid(GetGuid());
            HandleMessage(pxStop);
            // HandleMessage does not free what it is given, so the locally made message is
            // released here.
            Kelto_Network::FreeMessage(pxStop);
        }
    }
    if (bAutoStart && pxCutscene && pxCutscene->StartsAutomatically())
        bPlaying = true;
    // Without this the next Update could auto-start the cutscene on top of the state being set.
    m_uFlags &= ~(FLAG_AUTOSTART_CHECK | FLAG_RESUME_PENDING);
    m_uEventMask = uEventMask;
    m_fTime = fTime;
    m_uFlags = bPlaying ? (m_uFlags | FLAG_PLAYING) : (m_uFlags & ~FLAG_PLAYING);
    m_uFlags = bDisabled ? (m_uFlags | FLAG_DISABLED) : (m_uFlags & ~FLAG_DISABLED);
    // The start waits for Update. FLAG_RESUMING marks it as a resume for the clients, which a
    // start after loading does not do.
    if (bPlaying && !bDisabled)
        m_uFlags |= FLAG_RESUME_PENDING | FLAG_RESUMING;
}

// Reads the fields in the order WriteToChunkStream writes them, filling in defaults for those an
// older version lacks. A version above CHUNK_VERSION is reported and then read as the current one.
void Kelto_ServerEntity_CutsceneController::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CHUNK_VERSION)
    {
        KELTO_ASSERT(CHUNK_VERSION >= uVersion, "Chunk version is too new; your code is out of date wrt this data.");
        uVersion = CHUNK_VERSION;
    }
    if (uVersion >= 7)
        Kelto_Entity_Server::ReadFromChunkStream(xStream);
    xStream.ReadStringObject(&m_xName);
    if (uVersion >= 1)
    {
        xStream >> m_uFlags;
        // Version 1 flags keep only the auto-start bit, so 0x0B becomes 0x01; version 2 flags lose
        // just FLAG_DISABLED_BY_CALL.
        if (uVersion == 1)
            m_uFlags &= FLAG_AUTOSTART_CHECK;
        else if (uVersion == 2)
            m_uFlags &= ~FLAG_DISABLED_BY_CALL;
    }
    else
        m_uFlags = FLAG_AUTOSTART_CHECK;
    m_fTime = 0.0f;
    if (uVersion >= 4)
        xStream >> m_fTime;
    // A version 5 mask is read to move the stream on, then replaced by ALL_EVENTS below.
    if (uVersion >= 5)
        xStream >> m_uEventMask;
    if (uVersion < 6)
        m_uEventMask = ALL_EVENTS;
    if (Kelto_CutsceneController_Cutscene* pxCutscene = Kelto_CutsceneController_Cutscenes::Find(GetCutsceneHash()))
        pxCutscene->SetEventMask(m_uEventMask);
    // A controller saved while playing resumes at its saved time on its first update.
    m_uFlags = (m_uFlags & FLAG_PLAYING) ? (m_uFlags | FLAG_RESUME_PENDING) : (m_uFlags & ~FLAG_RESUME_PENDING);
    m_uFlags &= ~FLAG_RESUMING;
}

void Kelto_ServerEntity_CutsceneController::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Run first so that a cutscene that has already ended is not saved as playing and resumed on
    // load.
    UpdatePlayingState();
    // A change to the fields or their order needs a new CHUNK_VERSION and a matching branch in
    // ReadFromChunkStream.
    xStream << CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream.WriteStringObject(m_xName);
    xStream << m_uFlags << m_fTime << m_uEventMask;
}
