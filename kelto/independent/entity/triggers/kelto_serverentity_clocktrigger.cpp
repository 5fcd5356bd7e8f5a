/*
 * Polls the clock about once per second of game time and sends message blocks when the reading has
 * changed in a particular way since the previous one. The previous reading is the state that all
 * these tests share, so it is replaced only after the last of them. A change of hour can also
 * start a series of chimes, which is counted down on every update and not just at the one-second
 * check. The hands are turned only when their hour or minute changes.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_clocktrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_message.h"

namespace
{
const f32 fPI = 3.14159265358979f;
} // namespace

Kelto_ServerEntity_ClockTrigger::Kelto_ServerEntity_ClockTrigger(u16 usClassification, bool bInitiallyActive)
    : Kelto_ServerEntity_Trigger(usClassification, bInitiallyActive), m_fCheckTimer(0.0f),
      m_xLastTime(Kelto_Time_System::GetCurrentTime()), m_iChimeState(0), m_ucChimesLeft(0), m_fChimeTimer(0.0f),
      m_uFlags(0), m_bChimesEnabled(false), m_fChimeInterval(0.0f), m_fSecondFloat(0.0f), m_iAlarmHour(0),
      m_iAlarmMinute(0), m_iAlarmSecond(0), m_uHourHand(KELTO_GUID_UNREGISTERED), m_uMinuteHand(KELTO_GUID_UNREGISTERED)
{
}

// The last reading starts at the present time, so the first check does not mistake creation for a
// change of hour. The check timer starts at zero, so that check happens on the first update.
Kelto_ServerEntity_ClockTrigger::Kelto_ServerEntity_ClockTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Trigger(usClassification, uGuid), m_fCheckTimer(0.0f),
      m_xLastTime(Kelto_Time_System::GetCurrentTime()), m_iChimeState(0), m_ucChimesLeft(0), m_fChimeTimer(0.0f),
      m_uFlags(0), m_bChimesEnabled(false), m_fChimeInterval(0.0f), m_fSecondFloat(0.0f), m_iAlarmHour(0),
      m_iAlarmMinute(0), m_iAlarmSecond(0), m_uHourHand(KELTO_GUID_UNREGISTERED), m_uMinuteHand(KELTO_GUID_UNREGISTERED)
{
}

Kelto_Entity_Server* Kelto_ServerEntity_ClockTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_ClockTrigger(KeltoEntityClass_ClockTrigger, uGuid);
}

// Replaces only the z angle and keeps the other two from the hand's current orientation, so a
// tilted clock face stays tilted. A hand that is unset or cannot be found is skipped.
void Kelto_ServerEntity_ClockTrigger::SetHand(u32 uHandGuid, f32 fAngle)
{
    if (uHandGuid == KELTO_GUID_UNREGISTERED)
        return;
    Kelto_ServerEntity_PhysicalObject* pxHand = Kelto_ServerEntity_PhysicalObject::FindByGUID(uHandGuid);
    if (!pxHand)
        return;
    Kelto_Euler_3 xAngles;
    xAngles.FromMatrix(pxHand->GetOrientation());
    xAngles.z = fAngle;
    Kelto_Matrix_3x3 xOrientation;
    xAngles.ToMatrix(xOrientation);
    pxHand->SetOrientation(xOrientation);
    pxHand->RequestClientUpdate();
}

void Kelto_ServerEntity_ClockTrigger::Update()
{
    if (IsDestroyed())
        return;
    const f32 fElapsed = Kelto_Timers::GetGameFrameTime();
    m_fCheckTimer -= fElapsed;
    if (m_fCheckTimer <= 0.0f)
    {
        // Adding a second, not resetting to one, carries the overshoot along: 0.01 left minus a
        // 0.03 frame gives -0.02, and the next check is due in 0.98.
        m_fCheckTimer += 1.0f;
        const Kelto_DateTime xNow = Kelto_Time_System::GetCurrentTime();
        // The quarter tests want two neighbouring minutes, here 14 and then 15, so a clock that
        // jumps from 10 to 15 sends nothing.
        if ((m_uFlags & FLAG_QUARTER_PAST) && xNow.uMinute == 15 && m_xLastTime.uMinute == 14)
            m_axBlocks[BLOCK_QUARTER_PAST].Send(GetGuid(), 0.0f);
        if ((m_uFlags & FLAG_HALF_PAST) && xNow.uMinute == 30 && m_xLastTime.uMinute == 29)
            m_axBlocks[BLOCK_HALF_PAST].Send(GetGuid(), 0.0f);
        if ((m_uFlags & FLAG_QUARTER_TO) && xNow.uMinute == 45 && m_xLastTime.uMinute == 44)
            m_axBlocks[BLOCK_QUARTER_TO].Send(GetGuid(), 0.0f);
        // Any change of hour counts, including a clock that is set back.
        if ((m_uFlags & FLAG_HOUR) && xNow.uHour != m_xLastTime.uHour)
        {
            m_axBlocks[BLOCK_HOUR].Send(GetGuid(), 0.0f);
            if (m_bChimesEnabled)
            {
                m_iChimeState = 1;
                // Chimes follow the twelve-hour dial: hour 15 gives 3, and both 0 and 12 give 12.
                m_ucChimesLeft = static_cast<u8>(xNow.uHour % 12 == 0 ? 12 : xNow.uHour % 12);
                m_fChimeTimer = m_fChimeInterval;
            }
        }
        if (m_uFlags & FLAG_ALARM)
        {
            auto AtAlarm = [this](const Kelto_DateTime& x) {
                return x.uHour == m_iAlarmHour && x.uMinute == m_iAlarmMinute && x.uSecond == m_iAlarmSecond;
            };
            // Comparing with the last reading sends the alarm once even if two checks fall within
            // the same second.
            if (AtAlarm(xNow) && !AtAlarm(m_xLastTime))
                m_axBlocks[BLOCK_ALARM].Send(GetGuid(), 0.0f);
        }
        // The hour hand moves in whole steps of a twelfth of a turn: hour 15 becomes 3, which is
        // pi/2. The minute hand below moves by a sixtieth, so minute 45 is 3pi/2.
        if (xNow.uHour != m_xLastTime.uHour)
            SetHand(m_uHourHand, fPI * (1.0f / 6.0f) * static_cast<f32>(xNow.uHour % 12));
        if (xNow.uMinute != m_xLastTime.uMinute)
            SetHand(m_uMinuteHand, fPI * (1.0f / 30.0f) * static_cast<f32>(xNow.uMinute));
        // Must stay after the comparisons above; moved earlier, they would compare the new reading
        // with itself and never see a change.
        m_xLastTime = xNow;
    }
    // State 1 waits for the first chime and state 2 for a later one; 0 means none are due. With an
    // interval of 2 at three o'clock, chimes come about 2, 4 and 6 seconds after the hour, and the
    // third returns the state to 0.
    if (m_iChimeState == 1 || m_iChimeState == 2)
    {
        m_fChimeTimer -= fElapsed;
        if (m_fChimeTimer <= 0.0f)
        {
            m_axBlocks[BLOCK_CHIME].Send(GetGuid(), 0.0f);
            // The counter is an unsigned byte, so decrementing it at zero would wrap to 255.
            if (m_ucChimesLeft > 0)
                --m_ucChimesLeft;
            if (m_ucChimesLeft == 0)
                m_iChimeState = 0;
            else
            {
                m_iChimeState = 2;
                m_fChimeTimer += m_fChimeInterval;
            }
        }
    }
}

void Kelto_ServerEntity_ClockTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    // A newer version is refused, not clamped: the base part has been read, but the fields of this
    // class keep their previous values.
    if (iVersion > ChunkData::CURRENT_VERSION)
    {
        KELTO_ASSERT(iVersion <= ChunkData::CURRENT_VERSION,
                     "FATAL ERROR: unknown version number for Kelto_ServerEntity_ClockTrigger");
        return;
    }
    s32 iFlags = 0;
    xStream >> iFlags >> m_bChimesEnabled;
    m_uFlags = static_cast<u32>(iFlags);
    // From version 1 on, three filler bytes follow the chime flag; WriteToChunkStream emits them
    // as zeros.
    if (iVersion >= 1)
        xStream.Skip(3);
    xStream >> m_fChimeInterval >> m_fSecondFloat >> m_iAlarmHour >> m_iAlarmMinute >> m_iAlarmSecond;
    // Version 0 has no hands, so the GUIDs stay as they were; after construction that is
    // unregistered, which SetHand ignores.
    if (iVersion >= 1)
        xStream >> m_uHourHand >> m_uMinuteHand;
    // Blocks are stored in the order of the Block enum, so reordering the enum would give saved
    // blocks a different meaning. The second argument marks data older than version 2.
    for (Kelto_StaticMessageBlockRef& rxBlock : m_axBlocks)
        rxBlock.ReadFromChunkStream(xStream, iVersion < 2);
}

void Kelto_ServerEntity_ClockTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    xStream << ChunkData::CURRENT_VERSION << static_cast<s32>(m_uFlags) << m_bChimesEnabled;
    xStream << static_cast<u8>(0) << static_cast<u8>(0) << static_cast<u8>(0);
    xStream << m_fChimeInterval << m_fSecondFloat << m_iAlarmHour << m_iAlarmMinute << m_iAlarmSecond;
    xStream << m_uHourHand << m_uMinuteHand;
    for (const Kelto_StaticMessageBlockRef& rxBlock : m_axBlocks)
        rxBlock.WriteToChunkStream(xStream);
}
