/*
 * Keeps a counter and sends an output's message block when the counter passes that output's
 * threshold. Trigger messages raise the counter by one, untrigger messages lower it without
 * sending anything, and set or add messages evaluate the outputs only when their payload asks for
 * it. Sending goes through Fire, which disarms outputs that are not set to repeat. The outputs
 * live in an array owned by the entity and filled from the chunk; messages name them by ID, while
 * SetTriggerCount takes an index.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_countedtrigger.h"

#include <cstdint>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const u32 PROPERTY_TRIGGER_COUNTER = 0x8B66641A;
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
} // namespace

Kelto_ServerEntity_CountedTrigger::Kelto_ServerEntity_CountedTrigger(u16 usClassification, bool bInitiallyActive)
    : Kelto_ServerEntity_Trigger(usClassification, bInitiallyActive), m_iCounter(0), m_uNumberOfMessageBlocks(0),
      m_pxOutputs(nullptr)
{
}

Kelto_ServerEntity_CountedTrigger::Kelto_ServerEntity_CountedTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Trigger(usClassification, uGuid), m_iCounter(0), m_uNumberOfMessageBlocks(0),
      m_pxOutputs(nullptr)
{
}

Kelto_ServerEntity_CountedTrigger::~Kelto_ServerEntity_CountedTrigger() { FreeOutputs(); }

Kelto_Entity_Server* Kelto_ServerEntity_CountedTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_CountedTrigger(KeltoEntityClass_CountedTrigger, uGuid);
}

void Kelto_ServerEntity_CountedTrigger::FreeOutputs()
{
    // Pointer and count are cleared together, so loops over the outputs run zero times afterwards
    // and a second call deletes a null pointer, which does nothing.
    delete[] m_pxOutputs;
    m_pxOutputs = nullptr;
    m_uNumberOfMessageBlocks = 0;
}

bool Kelto_ServerEntity_CountedTrigger::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_CountedTrigger || Kelto_Entity::IsClassification(usClassification);
}

// Returns the first match, so with duplicate IDs the later outputs cannot be reached by message.
// An unknown ID gives null, which the message handler ignores.
Kelto_ServerEntity_CountedTrigger::Output* Kelto_ServerEntity_CountedTrigger::FindOutput(u32 uID)
{
    for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
        if (m_pxOutputs[u].m_uID == uID)
            return &m_pxOutputs[u];
    return nullptr;
}

void Kelto_ServerEntity_CountedTrigger::Fire(Output& rxOutput)
{
    // Disarming comes before sending, so a one-shot output is already disabled should its own
    // message lead back to this trigger.
    if (!(rxOutput.m_usFlags & OUTPUT_REPEAT))
        rxOutput.m_usFlags &= ~u16(OUTPUT_ENABLED);
    rxOutput.m_xBlock.Send(GetGuid(), 0.0f);
}

void Kelto_ServerEntity_CountedTrigger::EvaluateOutputs(s32 iFrom, s32 iTo) { EvaluateRange(iFrom, iTo); }

// The start of the range is excluded and the end included, in both directions: 2 to 5 passes
// thresholds 3, 4 and 5, while 5 to 2 passes 4, 3 and 2. Equal ends pass nothing. The 64-bit
// parameters let a caller pass the counter minus one even at the lowest 32-bit value.
void Kelto_ServerEntity_CountedTrigger::EvaluateRange(s64 iFrom, s64 iTo)
{
    // Thresholds passed while inactive are not remembered; activating the entity later does not
    // send them.
    if (!IsActive())
        return;
    for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
    {
        Output& rxOutput = m_pxOutputs[u];
        if (!(rxOutput.m_usFlags & OUTPUT_ENABLED))
            continue;
        const s64 iCount = rxOutput.m_iTriggerCount;
        const bool bPassed = iTo >= iFrom ? (iFrom < iCount && iCount <= iTo) : (iTo <= iCount && iCount < iFrom);
        if (bPassed)
            Fire(rxOutput);
    }
}

// Stores the new threshold even if the output is disabled or the entity inactive. With the counter
// at 5, moving a threshold from 8 to 5 or 3 fires, while moving it from 4 to 2 does not, because
// it had already been passed. Raising a threshold never fires.
void Kelto_ServerEntity_CountedTrigger::SetTriggerCount(u32 uOutput, s32 iTriggerCount)
{
    KELTO_ASSERT(uOutput < m_uNumberOfMessageBlocks, "uOutput < m_uNumberOfMessageBlocks");
    if (uOutput >= m_uNumberOfMessageBlocks)
        return;
    Output& rxOutput = m_pxOutputs[uOutput];
    const s32 iOld = rxOutput.m_iTriggerCount;
    rxOutput.m_iTriggerCount = iTriggerCount;
    // The threshold moved down onto or below the counter from above it: the counter has now passed it.
    if (IsActive() && (rxOutput.m_usFlags & OUTPUT_ENABLED) && iOld > m_iCounter && m_iCounter >= iTriggerCount)
        Fire(rxOutput);
}

void Kelto_ServerEntity_CountedTrigger::OnTrigger()
{
    const s32 iOld = m_iCounter;
    // The highest count stays where it is, as an added amount stops there.
    if (iOld == INT32_MAX)
        return;
    m_iCounter = iOld + 1;
    EvaluateOutputs(iOld, m_iCounter);
}

void Kelto_ServerEntity_CountedTrigger::OnUntrigger()
{
    // Lowering evaluates no outputs and stops at zero, which also lifts a negative counter to
    // zero. A repeating output with threshold 3 can therefore fire again when the counter goes
    // from 3 to 2 and back to 3.
    m_iCounter = m_iCounter > 0 ? m_iCounter - 1 : 0;
}

bool Kelto_ServerEntity_CountedTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (IsDestroyed())
        return true;
    if (!pxMessage)
        return Kelto_ServerEntity_Trigger::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_RESET:
        // Only the counter is reset: nothing is sent, and one-shot outputs that have fired stay
        // disabled.
        m_iCounter = 0;
        return true;
    case KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER:
    case KELTO_MSG_COUNTEDTRIGGER_ADDCOUNTER:
    {
        // The payload is a 32-bit value followed by two flag bytes at offsets 4 and 5. The size
        // check must come before the direct reads of those bytes; a message that fails it is
        // dropped as handled.
        if (!Kelto_Network::CheckDataSize(pxMessage, 6))
            return true;
        u32 uValue = 0;
        pxMessage->ReadU32(0, uValue);
        const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
        const bool bSend = pucData[4] != 0;
        const bool bFromPrevious = pucData[5] != 0;
        const s32 iOld = m_iCounter;
        // Setting takes the value as a signed number without limiting it, so the counter can
        // become negative this way.
        if (pxMessage->GetID() == KELTO_MSG_COUNTEDTRIGGER_SETCOUNTER)
            m_iCounter = static_cast<s32>(uValue);
        else
        {
            // The amount is signed, so 0xFFFFFFFE subtracts 2. Summing in 64 bits avoids overflow
            // before the result is held between 0 and the highest 32-bit count: 5 minus 2 gives 3,
            // and 1 minus 4 gives 0.
            const s64 iSum = static_cast<s64>(m_iCounter) + static_cast<s32>(uValue);
            m_iCounter = iSum < 0 ? 0 : (iSum > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<s32>(iSum));
        }
        // Going from 2 to 5 with the second flag set evaluates 2 to 5 and passes thresholds 3, 4
        // and 5. Without it the range is 4 to 5, so only a threshold equal to the new count fires.
        if (bSend)
            EvaluateRange(bFromPrevious ? iOld : static_cast<s64>(m_iCounter) - 1, m_iCounter);
        return true;
    }
    case KELTO_MSG_COUNTEDTRIGGER_ENABLEMESSAGE:
    case KELTO_MSG_COUNTEDTRIGGER_DISABLEMESSAGE:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uID = 0;
        pxMessage->ReadU32(0, uID);
        if (Output* pxOutput = FindOutput(uID))
        {
            // Enabling sends nothing by itself, even if the counter is already beyond the
            // threshold; the output waits for the next time it is passed.
            if (pxMessage->GetID() == KELTO_MSG_COUNTEDTRIGGER_ENABLEMESSAGE)
                pxOutput->m_usFlags |= OUTPUT_ENABLED;
            else
                pxOutput->m_usFlags &= ~u16(OUTPUT_ENABLED);
        }
        return true;
    }
    case KELTO_MSG_COUNTEDTRIGGER_SETTRIGGERCOUNT:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 8))
            return true;
        u32 uID = 0, uCount = 0;
        pxMessage->ReadU32(0, uID);
        pxMessage->ReadU32(4, uCount);
        if (Output* pxOutput = FindOutput(uID))
            SetTriggerCount(static_cast<u32>(pxOutput - m_pxOutputs), static_cast<s32>(uCount));
        return true;
    }
    default:
        return Kelto_ServerEntity_Trigger::HandleMessage(pxMessage);
    }
}

bool Kelto_ServerEntity_CountedTrigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                    const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_TRIGGER_COUNTER)
    {
        rxOut = Kelto_Any_Type(m_iCounter);
        return true;
    }
    return Kelto_ServerEntity_Trigger::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_CountedTrigger::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Trigger::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_TRIGGER_COUNTER, Kelto_Any_Type(static_cast<s32>(0)), PROPERTY_KIND_ARGUMENT,
                       ACCESS_READ_ONLY, "Trigger Counter", "The current trigger counter.");
}

void Kelto_ServerEntity_CountedTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::ReadFromChunkStream(xStream);
    // It has no per-frame work, whatever the chunk holds.
    SetUpdatesDisabled(true);
    s32 iVersion = 0;
    xStream >> iVersion;
    // Nothing after the version word is read for these versions, so the counter and outputs stay
    // as they were.
    if (iVersion <= 1)
    {
        KELTO_ASSERTF(0, "Version %d of counted trigger no longer supported", static_cast<int>(iVersion));
        return;
    }
    KELTO_ASSERT(iVersion <= KELTO_SERVERENTITY_COUNTEDTRIGGER_VERSION_NUMBER, "unknown counted trigger version number");
    if (iVersion > KELTO_SERVERENTITY_COUNTEDTRIGGER_VERSION_NUMBER)
        iVersion = KELTO_SERVERENTITY_COUNTEDTRIGGER_VERSION_NUMBER;
    u32 uCount = 0;
    xStream >> m_iCounter >> uCount;
    // The outputs and the extra-byte count must fit in what is left of the chunk.
    const u32 uLeft = xStream.GetBytesLeft();
    // Four bytes are set aside for the extra-byte count. Dividing the space left, instead of
    // multiplying the count, keeps a huge count from overflowing: with room for three outputs, 3
    // is accepted and 4 refused. On refusal the counter has already been replaced, but the
    // existing outputs remain.
    if (uCount > (uLeft >= 4 ? uLeft - 4 : 0) / uOUTPUT_SIZE)
    {
        KELTO_ASSERTF(false, "Counted trigger %u: %u outputs do not fit in its chunk", GetGuid(), uCount);
        return;
    }
    FreeOutputs();
    if (uCount)
        m_pxOutputs = KELTO_NEW Output[uCount];
    // The count is set only once the array exists, so it never describes outputs that have not
    // been allocated.
    m_uNumberOfMessageBlocks = uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        Output& rxOutput = m_pxOutputs[u];
        xStream >> rxOutput.m_uID >> rxOutput.m_iTriggerCount;
        rxOutput.m_xBlock.ReadFromChunkStream(xStream, iVersion == 2);
        xStream >> rxOutput.m_usFlags;
    }
    s32 iExtra = 0;
    xStream >> iExtra;
    // The negative test must precede the cast, which would turn -1 into a very large unsigned
    // number.
    if (iExtra < 0 || static_cast<u32>(iExtra) > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Counted trigger %u: %d extra bytes refused", GetGuid(), static_cast<int>(iExtra));
        return;
    }
    xStream.Skip(static_cast<u32>(iExtra));
}

void Kelto_ServerEntity_CountedTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Trigger::WriteToChunkStream(xStream);
    xStream << KELTO_SERVERENTITY_COUNTEDTRIGGER_VERSION_NUMBER << m_iCounter << m_uNumberOfMessageBlocks;
    for (u32 u = 0; u < m_uNumberOfMessageBlocks; ++u)
    {
        xStream << m_pxOutputs[u].m_uID << m_pxOutputs[u].m_iTriggerCount;
        m_pxOutputs[u].m_xBlock.WriteToChunkStream(xStream);
        // These are the current flags, so a one-shot output that has fired is saved as disabled
        // and stays so after loading.
        xStream << m_pxOutputs[u].m_usFlags;
    }
    // The reader expects an extra-byte count after the outputs; zero tells it that nothing more
    // follows.
    xStream << static_cast<s32>(0);
}
