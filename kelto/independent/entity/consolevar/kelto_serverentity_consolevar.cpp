/*
 * Each update first copies a tracked trigger's value towards the variable, then compares a boolean
 * variable with the state remembered in m_uFlags and fires an event on a flip. The server half
 * never writes the variable itself: tracked values leave as set messages to the client halves, and
 * incoming change messages are relayed to them. It keeps no name either, so finding the variable
 * and saving the entity both go through the client entity with the same GUID. The chunk reader and
 * writer must keep the same field order.
 */
#include "kelto/independent/entity/consolevar/kelto_serverentity_consolevar.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/consolevar/kelto_cliententity_consolevar.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
typedef Kelto_CommandConsole_VarRepository VarRepository;
// Reports made every frame while a level is wrong.
Kelto_ReportLimiter s_xNoClientHalf;
Kelto_ReportLimiter s_xNoTracked;
Kelto_ReportLimiter s_xWrongTracked;
Kelto_ReportLimiter s_xWrongVarType;

// Rounds to the nearest integer, with halves going to the even neighbour in the default rounding
// mode (2.5 gives 2, 3.5 gives 4), and clamps to the 32-bit signed range.
s64 Nearest(f32 fValue)
{
    const f32 fRounded = std::nearbyint(fValue);
    // Only NaN differs from itself. It has to be caught here because both range tests below are
    // false for it and the cast would be undefined.
    if (!(fRounded == fRounded))
        return 0;
    // A float cannot hold 2147483647 exactly, so the test uses the next power of two, which it
    // can.
    if (fRounded >= 2147483648.0f)
        return 2147483647;
    if (fRounded <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<s64>(fRounded);
}
} // namespace

Kelto_HashedList<Kelto_ServerEntity_ConsoleVar>& Kelto_ServerEntity_ConsoleVar::GetList()
{
    static Kelto_HashedList<Kelto_ServerEntity_ConsoleVar> s_xList(4);
    return s_xList;
}

// The remembered boolean starts as false, so a variable that is already true at the first update
// fires event 2, unless the flags read from a chunk say otherwise.
Kelto_ServerEntity_ConsoleVar::Kelto_ServerEntity_ConsoleVar(u32 uGuid)
    : Kelto_Entity_Server(KeltoEntityClass_ConsoleVar, uGuid), m_eType(Kelto_ClientEntity_ConsoleVar::TYPE_INVALID),
      m_uEntityToTrackGuid(KELTO_GUID_UNREGISTERED), m_uFlags(0), m_fLastSendTime(0.0f)
{
    GetList().AddToList(this, true);
    RemoveFromPeriodicClientUpdateList();
}

Kelto_ServerEntity_ConsoleVar::~Kelto_ServerEntity_ConsoleVar() { GetList().RemoveFromList(this); }

Kelto_Entity_Server* Kelto_ServerEntity_ConsoleVar::Create(u32 uGuid) { return KELTO_NEW Kelto_ServerEntity_ConsoleVar(uGuid); }

// Null means either that the client half is missing, which is reported, or that it has no name
// hash or no registered variable, which is silent. The lookup is repeated on each call, so no
// pointer is kept to a variable that may be released in between.
VarRepository::Var* Kelto_ServerEntity_ConsoleVar::FindConsoleVar()
{
    Kelto_ClientEntity_ConsoleVar* pxClient =
        dynamic_cast<Kelto_ClientEntity_ConsoleVar*>(Kelto_Entity_System::FindClientEntity(GetGuid(), true));
    if (!pxClient)
    {
        KELTO_LIMITED_ASSERTF(s_xNoClientHalf, "%s", "Kelto_ServerEntity_ConsoleVar: Couldn't find client entity");
        return nullptr;
    }
    return pxClient->GetVarNameHash() ? Kelto_CommandConsole::FindVarByHash(pxClient->GetVarNameHash()) : nullptr;
}

bool Kelto_ServerEntity_ConsoleVar::HandleMessage(Kelto_Message* pxMessage)
{
    if (pxMessage && pxMessage->GetID() == KELTO_MSG_CHANGE_CONSOLEVAR)
    {
        Kelto_Network::ForwardMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES, GetGuid(), true, false);
        // A relayed change also restarts the send interval, so an unforced clock value may wait
        // after it.
        m_fLastSendTime = Kelto_Timers::GetSyncedTime();
        return true;
    }
    return Kelto_Entity_Server::HandleMessage(pxMessage);
}

void Kelto_ServerEntity_ConsoleVar::Update()
{
    Kelto_Entity_Server::Update();
    if (m_uEntityToTrackGuid != KELTO_GUID_UNREGISTERED)
        TrackEntity();
    VarRepository::Var* pxVar = FindConsoleVar();
    // Events belong to boolean variables only; integer and float variables stop here.
    if (!pxVar || pxVar->GetType() != VarRepository::TYPE_BOOLEAN || !pxVar->m_xData.uPtrVal.pb)
        return;
    // The value is read from the variable's own storage, so a flip counts whoever made it: a
    // message, code or the console.
    const bool bNow = *pxVar->m_xData.uPtrVal.pb;
    const bool bLast = (m_uFlags & FLAG_LAST_BOOLEAN) != 0;
    if (bNow == bLast)
        return;
    if (bNow)
    {
        FireEvent(2);
        // The new state is remembered so that one flip fires one event. The bit is saved with the
        // other flags, so a reloaded entity does not fire again for a state it has already
        // announced.
        m_uFlags |= FLAG_LAST_BOOLEAN;
    }
    else
    {
        FireEvent(4);
        m_uFlags &= ~u32(FLAG_LAST_BOOLEAN);
    }
}

void Kelto_ServerEntity_ConsoleVar::TrackEntity()
{
    Kelto_Entity_Server* pxTracked = Kelto_Entity_System::FindServerEntity(m_uEntityToTrackGuid, true);
    if (!pxTracked)
    {
        KELTO_LIMITED_ASSERTF(s_xNoTracked, "%s", "Couldn't find entity to track");
        return;
    }
    // The clock takes the float overload, whose sends may be held back; the count takes the
    // integer overload, whose sends are forced.
    if (Kelto_ServerEntity_TimeTrigger* pxTimer = dynamic_cast<Kelto_ServerEntity_TimeTrigger*>(pxTracked))
        SendIfChanged((m_uFlags & FLAG_TRACK_ELAPSED) ? pxTimer->GetElapsedTime() : pxTimer->GetRemainingTime());
    else if (Kelto_ServerEntity_CountedTrigger* pxCounted = dynamic_cast<Kelto_ServerEntity_CountedTrigger*>(pxTracked))
        SendIfChanged(pxCounted->GetCounter());
    else
        KELTO_LIMITED_ASSERTF(s_xWrongTracked, "%s",
                              "Kelto_ServerEntity_ConsoleVar: Unexpected classification for entity to track!");
}

// The comparison is made in the variable's own type, so a change it cannot show sends nothing: a
// count going from 2 to 3 leaves a true boolean alone.
void Kelto_ServerEntity_ConsoleVar::SendIfChanged(s32 iValue)
{
    VarRepository::Var* pxVar = FindConsoleVar();
    if (!pxVar || !pxVar->m_xData.uPtrVal.pv)
        return;
    bool bDiffers = false;
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        bDiffers = *pxVar->m_xData.uPtrVal.pb != (iValue != 0);
        break;
    case VarRepository::TYPE_INT:
        bDiffers = *pxVar->m_xData.uPtrVal.pi != iValue;
        break;
    case VarRepository::TYPE_FLOAT:
        bDiffers = *pxVar->m_xData.uPtrVal.pf != static_cast<f32>(iValue);
        break;
    default:
        KELTO_LIMITED_ASSERTF(s_xWrongVarType, "%s", "Unexpected console variable type.");
        return;
    }
    // Counts go at once and for certain.
    if (bDiffers)
        SendChange(static_cast<f32>(iValue), true);
}

void Kelto_ServerEntity_ConsoleVar::SendIfChanged(f32 fValue)
{
    VarRepository::Var* pxVar = FindConsoleVar();
    if (!pxVar || !pxVar->m_xData.uPtrVal.pv)
        return;
    bool bDiffers = false;
    switch (pxVar->GetType())
    {
    case VarRepository::TYPE_BOOLEAN:
        bDiffers = *pxVar->m_xData.uPtrVal.pb != (fValue != 0.0f);
        break;
    case VarRepository::TYPE_INT:
        // With 12 stored, a clock at 12.4 rounds to 12 and sends nothing, while 12.6 rounds to 13
        // and does.
        bDiffers = *pxVar->m_xData.uPtrVal.pi != Nearest(fValue);
        break;
    case VarRepository::TYPE_FLOAT:
        bDiffers = *pxVar->m_xData.uPtrVal.pf != fValue;
        break;
    default:
        KELTO_LIMITED_ASSERTF(s_xWrongVarType, "%s", "Unexpected console variable type.");
        return;
    }
    if (bDiffers)
        SendChange(fValue, false);
}

// A value held back here is not queued. The variable still differs at the next update, so
// SendIfChanged tries again with the value of that moment.
void Kelto_ServerEntity_ConsoleVar::SendChange(f32 fValue, bool bForce)
{
    // With a last send at 10.0, an unforced value at 10.05 is dropped and one at 10.2 goes out. A
    // synced time that has stepped backwards gives a negative difference, which is let through
    // rather than blocking sends until the clock catches up.
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    // A clock changes every frame: while networked it goes out at most every tenth of a second.
    if (!bForce && Kelto_Network::IsExternalNetworkActive() && fNow - m_fLastSendTime >= 0.0f &&
        fNow - m_fLastSendTime < fSEND_INTERVAL)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CHANGE_CONSOLEVAR, 8, 0);
    // The send time is left unchanged on failure, so the next attempt is not delayed.
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, Kelto_ClientEntity_ConsoleVar::OPERATION_SET);
    pxMessage->WriteF32(4, fValue);
    pxMessage->SetGuaranteedDelivery(bForce);
    SendMessage(pxMessage, KELTO_GUID_MY_CLIENT_ENTITIES);
    m_fLastSendTime = fNow;
}

void Kelto_ServerEntity_ConsoleVar::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    s32 iVersion = 0;
    xStream >> iVersion;
    Kelto_Entity_Server::ReadFromChunkStream(xStream);
    if (iVersion < 0 || iVersion > CURRENT_CHUNK_VERSION)
    {
        KELTO_ASSERT(false, "Kelto_ServerEntity_ConsoleVar: Invalid chunk version");
        // A negative version gives up after the base data. One that is too high is read with the
        // current layout.
        if (iVersion < 0)
            return;
        iVersion = CURRENT_CHUNK_VERSION;
    }
    u32 uLength = 0;
    xStream >> m_eType >> uLength;
    if (uLength >= Kelto_ClientEntity_ConsoleVar::uMAX_NAME)
        KELTO_ASSERT(false, "Kelto_ServerEntity_ConsoleVar: Error: String too long!");
    // Nothing after the name can be located in this case, so the tracked GUID and the flags keep
    // their earlier values.
    if (uLength > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_ConsoleVar: name of %u bytes does not fit in the chunk", uLength);
        return;
    }
    if (uLength > 0)
    {
        // The name is stepped over because the client half supplies it. The alignment skip matches
        // the padding that the writer adds, and neither happens for a length of zero.
        xStream.Skip(uLength);
        xStream.SkipToAlignment();
    }
    // Version 0 chunks end before these two fields, so such an entity keeps its defaults and
    // tracks nothing.
    if (iVersion >= 1)
        xStream >> m_uEntityToTrackGuid >> m_uFlags;
}

void Kelto_ServerEntity_ConsoleVar::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << CURRENT_CHUNK_VERSION;
    Kelto_Entity_Server::WriteToChunkStream(xStream);
    xStream << m_eType;
    const Kelto_ClientEntity_ConsoleVar* pxClient =
        dynamic_cast<Kelto_ClientEntity_ConsoleVar*>(Kelto_Entity_System::FindClientEntity(GetGuid(), true));
    const char* szName = pxClient ? pxClient->GetVarName() : nullptr;
    if (!pxClient)
        KELTO_ASSERT(false, "Couldn't find client entity");
    if (szName)
    {
        u32 uLength = 0;
        while (szName[uLength])
            ++uLength;
        // The stored length includes the terminator: "abc" is written as 4.
        ++uLength;
        xStream << uLength;
        xStream.Write(uLength, szName);
        xStream.WriteAlignmentPadding(0);
    }
    else
        xStream << 0u;
    xStream << m_uEntityToTrackGuid << m_uFlags;
}
