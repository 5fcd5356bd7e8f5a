/*
 * Runs a clock over a list of timed outputs and sends the message block of each enabled output
 * whose time the clock passes. Update advances the clock through SetTime, the same path the timer
 * messages take, so a jump forward sends what it skips. SetTime hands the stretch it covered to
 * FireBetween and ends or wraps the run against GetEndTime. Messages name an output by ID, which
 * FindOutput turns into an index. Loading replaces the whole list, and whatever changes the list
 * or an output's time has to drop the cached end time.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_timelinetrigger.h"

#include <cmath>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

// An end time of -1 means not worked out yet; GetEndTime fills it in when first asked.
Kelto_ServerEntity_TimelineTrigger::Kelto_ServerEntity_TimelineTrigger(u16 usClassification)
    : Kelto_ServerEntity_Activatable(usClassification, true), m_uNumberOfMessageBlocks(0), m_pxOutputs(nullptr),
      m_fCurrentTime(0.0f), m_uFlags(0), m_fEndTime(-1.0f)
{
}

Kelto_ServerEntity_TimelineTrigger::Kelto_ServerEntity_TimelineTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_uNumberOfMessageBlocks(0), m_pxOutputs(nullptr),
      m_fCurrentTime(0.0f), m_uFlags(0), m_fEndTime(-1.0f)
{
}

Kelto_ServerEntity_TimelineTrigger::~Kelto_ServerEntity_TimelineTrigger() { FreeOutputs(); }

Kelto_Entity_Server* Kelto_ServerEntity_TimelineTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_TimelineTrigger(KeltoEntityClass_TimelineTrigger, uGuid);
}

// Drops the cached end time too, as it belonged to the freed list. The trigger is left empty but
// usable, which a reload relies on.
void Kelto_ServerEntity_TimelineTrigger::FreeOutputs()
{
    delete[] m_pxOutputs;
    m_pxOutputs = nullptr;
    m_uNumberOfMessageBlocks = 0;
    m_fEndTime = -1.0f;
}

bool Kelto_ServerEntity_TimelineTrigger::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_TimelineTrigger || Kelto_Entity::IsClassification(usClassification);
}

// Scans for the latest output time and keeps it until it is set back to -1. The scan starts at 0,
// so the result is never negative and cannot be mistaken for the unset mark, even with an empty
// list. Disabled outputs count too: an enabled one at 3 and a disabled one at 8 give 8.
f32 Kelto_ServerEntity_TimelineTrigger::GetEndTime()
{
    if (m_fEndTime < 0.0f)
    {
        m_fEndTime = 0.0f;
        for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
            if (m_pxOutputs[u].m_fTime > m_fEndTime)
                m_fEndTime = m_pxOutputs[u].m_fTime;
    }
    return m_fEndTime;
}

// The range takes in fFrom but not fTo, so two steps that meet never send an output twice. With
// one at 2.0, the step from 1.5 to 2.0 leaves it and the step from 2.0 to 2.5 sends it.
void Kelto_ServerEntity_TimelineTrigger::FireBetween(f32 fFrom, f32 fTo)
{
    // In list order, not time order.
    for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
    {
        const Output& rxOutput = m_pxOutputs[u];
        if ((rxOutput.m_usFlags & OUTPUT_ENABLED) && fFrom <= rxOutput.m_fTime && rxOutput.m_fTime < fTo)
            rxOutput.m_xBlock.Send(GetGuid(), 0.0f);
    }
}

// The clock is set whatever the state, but outputs are sent only for a forward move while active
// and not paused. A move back sends nothing, and the outputs ahead of the new time can then fire
// again.
void Kelto_ServerEntity_TimelineTrigger::SetTime(f32 fNewTime)
{
    const f32 fOld = m_fCurrentTime;
    m_fCurrentTime = fNewTime;
    if (!IsActive() || (m_uFlags & FLAG_PAUSED) || m_uNumberOfMessageBlocks == 0 || !(fNewTime > fOld))
        return;
    const bool bLoop = (m_uFlags & FLAG_LOOP) != 0;
    // The comparison is strict because FireBetween leaves out its upper bound: with the clock
    // exactly at the end time the last output is still unsent, so the trigger has to stay active
    // for one more step.
    if (!bLoop && GetEndTime() < m_fCurrentTime)
        SetActive(false);
    // Runs even if the trigger was deactivated just above; otherwise the last outputs would be
    // lost.
    FireBetween(fOld, m_fCurrentTime);
    if (!bLoop || !IsActive())
        return;
    const f32 fEnd = GetEndTime();
    if (m_fCurrentTime > fEnd)
    {
        // An end time of 0 cannot be used with fmod, which would give NaN. The clock goes back to
        // 0 instead, so an enabled output at 0 fires on every advance.
        if (fEnd > 0.0f)
        {
            // With an end time of 10, a step from 9.5 to 10.2 wraps to about 0.2 and also sends
            // the outputs from 0 up to there. A jump to 25 wraps to 5 and sends 0 up to 5 once;
            // the whole rounds in between are not replayed.
            m_fCurrentTime = std::fmod(m_fCurrentTime, fEnd);
            FireBetween(0.0f, m_fCurrentTime);
        }
        else
            m_fCurrentTime = 0.0f;
    }
}

// With the clock at 5, moving an output from 8 to 3 sends it at once, while moving it from 4 to 3
// does not, as the clock had already passed it. One moved from 3 to 8 fires again when the clock
// gets there.
void Kelto_ServerEntity_TimelineTrigger::SetOutputTime(u32 uOutput, f32 fNewTime)
{
    KELTO_ASSERT(uOutput < m_uNumberOfMessageBlocks, "uOutput < m_uNumberOfMessageBlocks");
    if (uOutput >= m_uNumberOfMessageBlocks)
        return;
    Output& rxOutput = m_pxOutputs[uOutput];
    const f32 fOld = rxOutput.m_fTime;
    rxOutput.m_fTime = fNewTime;
    // The moved output may have been the latest one, or may be so now.
    m_fEndTime = -1.0f;
    // Carried from not yet reached to already passed: it fires now, as the clock went by it.
    if (IsActive() && !(m_uFlags & FLAG_PAUSED) && (rxOutput.m_usFlags & OUTPUT_ENABLED) && fNewTime < m_fCurrentTime &&
        m_fCurrentTime <= fOld)
        rxOutput.m_xBlock.Send(GetGuid(), 0.0f);
}

void Kelto_ServerEntity_TimelineTrigger::Update()
{
    if (IsActive() && m_uNumberOfMessageBlocks > 0 && !(m_uFlags & FLAG_PAUSED))
        SetTime(m_fCurrentTime + Kelto_Timers::GetGameFrameTime());
}

// Gives the first output with this ID, so a later duplicate cannot be reached by message. The
// index is written only on a match.
Kelto_ServerEntity_TimelineTrigger::Output* Kelto_ServerEntity_TimelineTrigger::FindOutput(u32 uID, u32* puIndex)
{
    for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
        if (m_pxOutputs[u].m_uID == uID)
        {
            *puIndex = u;
            return &m_pxOutputs[u];
        }
    return nullptr;
}

bool Kelto_ServerEntity_TimelineTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // A destroyed trigger reports messages as handled without acting on them or passing them to
    // the base class.
    if (IsDestroyed())
        return true;
    const u16 usID = pxMessage->GetID();
    u32 uIndex = 0;
    switch (usID)
    {
    case KELTO_MSG_RESET:
        // Set directly rather than through SetTime, so rewinding sends nothing. A pause stays in
        // force.
        m_fCurrentTime = 0.0f;
        SetActive(true);
        return true;
    case KELTO_MSG_PAUSETIMER:
        m_uFlags |= FLAG_PAUSED;
        return true;
    case KELTO_MSG_UNPAUSETIMER:
        m_uFlags &= ~u32(FLAG_PAUSED);
        return true;
    case KELTO_MSG_TIMELINETRIGGER_ENABLEMESSAGE:
    case KELTO_MSG_TIMELINETRIGGER_DISABLEMESSAGE:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uOutputID = 0;
        pxMessage->ReadU32(0, uOutputID);
        if (Output* pxOutput = FindOutput(uOutputID, &uIndex))
        {
            if (usID == KELTO_MSG_TIMELINETRIGGER_ENABLEMESSAGE)
                pxOutput->m_usFlags |= OUTPUT_ENABLED;
            else
                pxOutput->m_usFlags &= ~u16(OUTPUT_ENABLED);
        }
        return true;
    }
    case KELTO_MSG_SETTIMER:
    case KELTO_MSG_TIMELINETRIGGER_ADDTIME:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        f32 fValue = 0.0f;
        pxMessage->ReadF32(0, fValue);
        SetTime(usID == KELTO_MSG_SETTIMER ? fValue : m_fCurrentTime + fValue);
        return true;
    }
    case KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME:
    case KELTO_MSG_TIMELINETRIGGER_ADDTOTRIGGERTIME:
    {
        // The data holds the output's ID at byte 0 and the time at byte 4. An unknown ID changes
        // nothing, yet the message still counts as handled.
        if (!Kelto_Network::CheckDataSize(pxMessage, 8))
            return true;
        u32 uOutputID = 0;
        f32 fValue = 0.0f;
        pxMessage->ReadU32(0, uOutputID);
        pxMessage->ReadF32(4, fValue);
        if (Output* pxOutput = FindOutput(uOutputID, &uIndex))
            SetOutputTime(uIndex, usID == KELTO_MSG_TIMELINETRIGGER_SETTRIGGERTIME ? fValue : pxOutput->m_fTime + fValue);
        return true;
    }
    default:
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_TimelineTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The newer layouts put their version ahead of the activatable block, which starts with
    // a version of its own of at most 4.
    s32 iVersion = static_cast<s32>(xStream.PeekInt());
    if (iVersion >= 1000)
    {
        xStream >> iVersion;
        Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    }
    else
    {
        Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
        xStream >> iVersion;
    }
    if (iVersion != 0 && iVersion != 1 && iVersion != 1000 && iVersion != 1001)
    {
        KELTO_ASSERTF(false, "Kelto_ServerEntity_TimelineTrigger::ReadFromChunkStream - unhandled chunk version (%d)",
                      static_cast<int>(iVersion));
        return;
    }
    u32 uCount = 0;
    xStream >> m_fCurrentTime >> uCount;
    // The outputs (and the words after them) must fit in what is left of the chunk.
    const u32 uTrailing = iVersion == 0 ? 4 : 8;
    const u32 uLeft = xStream.GetBytesLeft();
    // Dividing the space left avoids the overflow that multiplying uCount could bring, and the
    // test against uTrailing keeps the subtraction from wrapping. With 40 bytes left and 8
    // trailing, 32 / 12 allows at most 2 outputs.
    if (uCount > (uLeft >= uTrailing ? uLeft - uTrailing : 0) / uOUTPUT_SIZE)
    {
        KELTO_ASSERTF(false, "Timeline trigger %u: %u outputs do not fit in its chunk", GetGuid(), uCount);
        return;
    }
    // The old list is dropped only now, so a refused version or count leaves the earlier outputs
    // in place.
    FreeOutputs();
    if (uCount)
        m_pxOutputs = KELTO_NEW Output[uCount];
    m_uNumberOfMessageBlocks = uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        Output& rxOutput = m_pxOutputs[u];
        xStream >> rxOutput.m_uID >> rxOutput.m_fTime;
        rxOutput.m_xBlock.ReadFromChunkStream(xStream, iVersion != 1001);
        xStream >> rxOutput.m_usFlags;
    }
    // Version 0 has no flags word, so such a trigger neither loops nor starts paused.
    m_uFlags = 0;
    if (iVersion != 0)
        xStream >> m_uFlags;
    s32 iExtra = 0;
    xStream >> iExtra;
    if (iExtra < 0 || static_cast<u32>(iExtra) > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Timeline trigger %u: %d extra bytes refused", GetGuid(), static_cast<int>(iExtra));
        return;
    }
    xStream.Skip(static_cast<u32>(iExtra));
}

// The version goes ahead of the activatable block, where the reader peeks for a value of 1000 or
// more. The closing 0 says that no extra bytes follow. Field order has to match
// ReadFromChunkStream.
void Kelto_ServerEntity_TimelineTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << iCHUNK_VERSION;
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << m_fCurrentTime << m_uNumberOfMessageBlocks;
    for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
    {
        xStream << m_pxOutputs[u].m_uID << m_pxOutputs[u].m_fTime;
        m_pxOutputs[u].m_xBlock.WriteToChunkStream(xStream);
        xStream << m_pxOutputs[u].m_usFlags;
    }
    xStream << m_uFlags << static_cast<s32>(0);
}
