/*
 * Counts the time left down by the game frame time and tells the trigger base class when it has
 * run out. Update does the counting and then calls the base update, which asks ShouldTrigger and
 * fires the event. ShouldTrigger also rearms the countdown, and for a one-shot trigger it
 * deactivates the entity. Elapsed time is not stored but derived from the trigger time and the
 * time left, so messages that change the one must adjust the other.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Shared by all time triggers. Null is accepted and means that no cutscene holds the countdown.
Kelto_ServerEntity_TimeTrigger::CameraCutsceneQuery s_pfnCameraCutscene = &Kelto_Cutscene::IsCameraCutscenePlaying;
} // namespace

void Kelto_ServerEntity_TimeTrigger::SetCameraCutsceneQuery(CameraCutsceneQuery pfnQuery) { s_pfnCameraCutscene = pfnQuery; }

Kelto_ServerEntity_TimeTrigger::Kelto_ServerEntity_TimeTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Trigger(usClassification, uGuid), m_fTriggerTime(0.0f), m_fRemainingTime(0.0f), m_uFlags(0)
{
}

Kelto_ServerEntity_TimeTrigger::Kelto_ServerEntity_TimeTrigger(u16 usClassification, f32 fTriggerTime,
                                                               bool bInitiallyActive)
    : Kelto_ServerEntity_Trigger(usClassification, bInitiallyActive), m_fTriggerTime(fTriggerTime),
      m_fRemainingTime(fTriggerTime), m_uFlags(0)
{
}

Kelto_Entity_Server* Kelto_ServerEntity_TimeTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_TimeTrigger(KeltoEntityClass_TimeTrigger, uGuid);
}

bool Kelto_ServerEntity_TimeTrigger::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_TimeTrigger || Kelto_Entity::IsClassification(usClassification);
}

// The base class calls this from OnActivate as well, so an activation starts a full countdown. A
// pause is left as it is.
void Kelto_ServerEntity_TimeTrigger::Reset()
{
    m_fRemainingTime = m_fTriggerTime;
    m_uFlags &= ~u32(FLAG_HAS_FIRED);
}

void Kelto_ServerEntity_TimeTrigger::Update()
{
    if (IsActive())
    {
        const bool bHeld = (m_uFlags & FLAG_PAUSED) ||
                           ((m_uFlags & FLAG_HOLD_IN_CAMERA_CUTSCENE) && s_pfnCameraCutscene && s_pfnCameraCutscene());
        // Time is taken off before the base update asks ShouldTrigger, so the trigger fires in the
        // very frame its time runs out.
        if (!bHeld)
            m_fRemainingTime -= Kelto_Timers::GetGameFrameTime();
        // Cleared only while active. A one-shot trigger deactivates as it fires, so its mark
        // outlasts that frame and stays until it is active again or reset.
        m_uFlags &= ~u32(FLAG_HAS_FIRED);
    }
    Kelto_ServerEntity_Trigger::Update();
}

// Changes state as well as answering, so an extra call could use up a firing. A repeating trigger
// of 2.0 found at -0.1 goes on with 1.9; found at -4.5 it goes on with 1.5 and fires once, not
// once per missed period. A trigger time of 0 bypasses fmod, which would give NaN, and fires on
// every update that is not paused.
bool Kelto_ServerEntity_TimeTrigger::ShouldTrigger()
{
    if (m_fRemainingTime > 0.0f || (m_uFlags & FLAG_PAUSED))
        return false;
    if (!(m_uFlags & FLAG_REPEAT))
    {
        SetActive(false);
        m_fRemainingTime = m_fTriggerTime;
        m_uFlags |= FLAG_HAS_FIRED;
        return true;
    }
    // This frame's overshoot is carried into the next period.
    m_fRemainingTime = m_fTriggerTime > 0.0f ? std::fmod(m_fRemainingTime, m_fTriggerTime) + m_fTriggerTime : 0.0f;
    return true;
}

bool Kelto_ServerEntity_TimeTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return Kelto_ServerEntity_Trigger::HandleMessage(pxMessage);
    if (IsDestroyed())
        return true;
    const u16 usID = pxMessage->GetID();
    switch (usID)
    {
    case KELTO_MSG_RESET:
        Reset();
        SetActive(true);
        return true;
    case KELTO_MSG_PAUSETIMER:
        m_uFlags |= FLAG_PAUSED;
        return true;
    case KELTO_MSG_UNPAUSETIMER:
        m_uFlags &= ~u32(FLAG_PAUSED);
        return true;
    case KELTO_MSG_SETTIMER:
    case KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME:
    case KELTO_MSG_TIMETRIGGER_ADDTIME:
    case KELTO_MSG_TIMETRIGGER_ADDTOTRIGGERTIME:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        f32 fValue = 0.0f;
        pxMessage->ReadF32(0, fValue);
        // Taken before the trigger time changes, as it is derived from it. Both messages that
        // change the trigger time keep this elapsed time: going from 10 to 6 with 4 elapsed leaves
        // 2, and going to 3 leaves -1, which is due at once.
        const f32 fElapsed = GetElapsedTime();
        // The value is time elapsed, not time left: with a trigger time of 10, a value of 3 leaves
        // 7. TIMETRIGGER_ADDTIME works on the time left instead, so a positive value puts the
        // firing off.
        if (usID == KELTO_MSG_SETTIMER)
            m_fRemainingTime = m_fTriggerTime - fValue;
        else if (usID == KELTO_MSG_TIMETRIGGER_SETTRIGGERTIME)
        {
            m_fTriggerTime = fValue;
            m_fRemainingTime = fValue - fElapsed;
        }
        else if (usID == KELTO_MSG_TIMETRIGGER_ADDTIME)
            m_fRemainingTime = m_fRemainingTime + fValue < 0.0f ? 0.0f : m_fRemainingTime + fValue;
        else
        {
            m_fTriggerTime = m_fTriggerTime + fValue < 0.0f ? 0.0f : m_fTriggerTime + fValue;
            m_fRemainingTime = m_fTriggerTime - fElapsed;
        }
        return true;
    }
    default:
        return Kelto_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_TimeTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The timer fields are read after the base part, so the saved countdown stands even if reading
    // that part led to a Reset.
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    // An older version leaves the timer fields as they were; a higher one is accepted and read as
    // the same three fields.
    if (iVersion < iCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Version %d is not supported by this class' ReadFromChunkStream", static_cast<int>(iVersion));
        return;
    }
    xStream >> m_fTriggerTime >> m_fRemainingTime >> m_uFlags;
}

void Kelto_ServerEntity_TimeTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    xStream << iCHUNK_VERSION << m_fTriggerTime << m_fRemainingTime << m_uFlags;
}
