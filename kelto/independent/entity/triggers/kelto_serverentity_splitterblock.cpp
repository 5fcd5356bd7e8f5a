/*
 * Passes a trigger on to one or more outputs, at once or after a random delay. OnTrigger picks the
 * outputs in turn, by weight or all together, and FireOutput either sends an output's block or
 * starts its timer, which Update counts down. The output and timer arrays are owned here and share
 * one index below m_uNumberOfOutputs. Timers are allocated only when the flags ask for a random
 * delay that does not wait in the queue; with a null timer array, FireOutput hands the delay to
 * Send.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_splitterblock.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"

// Starts active but without outputs; those come with ReadFromChunkStream.
Kelto_ServerEntity_SplitterBlock::Kelto_ServerEntity_SplitterBlock(u16 usClassification)
    : Kelto_ServerEntity_Activatable(usClassification, true), m_fMinimumDelay(0.0f), m_fMaximumDelay(0.0f), m_uFlags(0),
      m_uNumberOfOutputs(0), m_pxOutputs(nullptr), m_pfOutputTimers(nullptr), m_uNextOutput(0)
{
}

Kelto_ServerEntity_SplitterBlock::Kelto_ServerEntity_SplitterBlock(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_fMinimumDelay(0.0f), m_fMaximumDelay(0.0f),
      m_uFlags(0), m_uNumberOfOutputs(0), m_pxOutputs(nullptr), m_pfOutputTimers(nullptr), m_uNextOutput(0)
{
}

Kelto_ServerEntity_SplitterBlock::~Kelto_ServerEntity_SplitterBlock() { FreeOutputs(); }

Kelto_Entity_Server* Kelto_ServerEntity_SplitterBlock::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_SplitterBlock(KeltoEntityClass_SplitterBlock, uGuid);
}

// Clearing the pointers and the count allows a second call: reading frees the old outputs, and the
// destructor frees what is there at the end.
void Kelto_ServerEntity_SplitterBlock::FreeOutputs()
{
    delete[] m_pxOutputs;
    delete[] m_pfOutputTimers;
    m_pxOutputs = nullptr;
    m_pfOutputTimers = nullptr;
    m_uNumberOfOutputs = 0;
}

bool Kelto_ServerEntity_SplitterBlock::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_SplitterBlock || Kelto_Entity::IsClassification(usClassification);
}

// ReadFromChunkStream works out the same condition from the values it has just read. The two must
// agree, since they decide whether each stored output is followed by a timer.
bool Kelto_ServerEntity_SplitterBlock::UsesOwnTimers() const
{
    return m_uNumberOfOutputs > 0 && (m_uFlags & FLAG_RANDOM_DELAY) && !(m_uFlags & FLAG_DELAY_IN_QUEUE);
}

void Kelto_ServerEntity_SplitterBlock::FireOutput(u32 uIndex, bool bUseRandomDelay)
{
    if (uIndex >= m_uNumberOfOutputs)
        return;
    const f32 fDelay = bUseRandomDelay ? Kelto_Random::GetFloatInRange(m_fMinimumDelay, m_fMaximumDelay) : 0.0f;
    // Sent directly when there is nothing to wait for, when the queue does the waiting, or when
    // there are no timers to wait with.
    if (fDelay == 0.0f || (m_uFlags & FLAG_DELAY_IN_QUEUE) || !m_pfOutputTimers)
    {
        m_pxOutputs[uIndex].m_xBlock.Send(GetGuid(), fDelay);
        // Disabled when the block is sent and not when a timer starts, so a delayed output stays
        // enabled until its timer runs out.
        if (m_uFlags & FLAG_DISABLE_ON_FIRE)
            m_pxOutputs[uIndex].m_usFlags &= ~u16(OUTPUT_ENABLED);
        return;
    }
    // A second firing before the first runs out only brings it forward.
    f32& rfTimer = m_pfOutputTimers[uIndex];
    // Zero means that no timer is running. With 3.0 left, a new delay of 1.5 shortens the wait to
    // 1.5, while one of 5.0 leaves it at 3.0.
    rfTimer = rfTimer > 0.0f ? (fDelay < rfTimer ? fDelay : rfTimer) : fDelay;
}

void Kelto_ServerEntity_SplitterBlock::OnTrigger()
{
    const bool bRandomDelay = (m_uFlags & FLAG_RANDOM_DELAY) != 0;
    // This flag is tested before FLAG_RANDOM, so it wins if both are set.
    if (m_uFlags & FLAG_SEQUENTIAL)
    {
        // Tries each output at most once, so the loop ends even if all are disabled. With 3
        // outputs, m_uNextOutput at 2 and output 2 disabled, the index goes to 3, wraps to 0,
        // fires output 0 and leaves 1 for the next trigger.
        for (u32 uStep = 0; uStep < m_uNumberOfOutputs; ++uStep)
        {
            // Wrapping before use also catches a stored index that is too large for the present
            // number of outputs.
            if (m_uNextOutput >= m_uNumberOfOutputs)
                m_uNextOutput = 0;
            const u32 uIndex = m_uNextOutput++;
            if (m_pxOutputs[uIndex].m_usFlags & OUTPUT_ENABLED)
            {
                FireOutput(uIndex, bRandomDelay);
                return;
            }
        }
        return;
    }
    if (m_uFlags & FLAG_RANDOM)
    {
        // Only enabled outputs count towards the sum, which is held in 64 bits to leave room for
        // large weights.
        u64 uTotal = 0;
        for (u32 u = 0; u < m_uNumberOfOutputs; ++u)
            if (m_pxOutputs[u].m_usFlags & OUTPUT_ENABLED)
                uTotal += m_pxOutputs[u].m_uWeight;
        // Nothing enabled has any weight. Going on would take a remainder by zero.
        if (uTotal == 0)
            return;
        u64 uDrawn = Kelto_Random::GetIntU() % uTotal;
        for (u32 u = 0; u < m_uNumberOfOutputs; ++u)
        {
            if (!(m_pxOutputs[u].m_usFlags & OUTPUT_ENABLED))
                continue;
            // The draw walks through the weights. With weights 1, 0 and 3 the total is 4: a draw
            // of 0 picks the first, while 1 to 3 become 0 to 2 after the first is subtracted, pass
            // the zero weight and pick the third.
            if (m_pxOutputs[u].m_uWeight > uDrawn)
            {
                FireOutput(u, bRandomDelay);
                return;
            }
            uDrawn -= m_pxOutputs[u].m_uWeight;
        }
        return;
    }
    // With neither flag set, every enabled output fires, each with its own random delay if delays
    // are on.
    for (u32 u = 0; u < m_uNumberOfOutputs; ++u)
        if (m_pxOutputs[u].m_usFlags & OUTPUT_ENABLED)
            FireOutput(u, bRandomDelay);
}

// Drops the firings still waiting in timers, so they do not go out after a later activation.
// Delays already handed to Send are not touched here.
void Kelto_ServerEntity_SplitterBlock::OnDeactivate()
{
    if (m_pfOutputTimers)
        for (u32 u = 0; u < m_uNumberOfOutputs; ++u)
            m_pfOutputTimers[u] = 0.0f;
    Kelto_ServerEntity_Activatable::OnDeactivate();
}

void Kelto_ServerEntity_SplitterBlock::Update()
{
    if (!m_pfOutputTimers || !IsActive())
        return;
    const f32 fElapsed = Kelto_Timers::GetGameFrameTime();
    for (u32 u = 0; u < m_uNumberOfOutputs; ++u)
    {
        // Idle timers are skipped; otherwise every output would fire on each frame.
        if (m_pfOutputTimers[u] <= 0.0f)
            continue;
        m_pfOutputTimers[u] -= fElapsed;
        if (m_pfOutputTimers[u] <= 0.0f)
        {
            m_pfOutputTimers[u] = 0.0f;
            // False sends the block now. With true a new delay could be drawn, and the output
            // would start waiting again.
            FireOutput(u, false);
        }
    }
}

bool Kelto_ServerEntity_SplitterBlock::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_SPLITTER_ACTIVATEOUTPUT:
    case KELTO_MSG_SPLITTER_DEACTIVATEOUTPUT:
    case KELTO_MSG_SPLITTER_TRIGGEROUTPUT:
    {
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uIndex = 0;
        pxMessage->ReadU32(0, uIndex);
        if (uIndex >= m_uNumberOfOutputs)
        {
            KELTO_ASSERT(uIndex < m_uNumberOfOutputs, "Output index to activate/deactivate is too large");
            return true;
        }
        Output& rxOutput = m_pxOutputs[uIndex];
        if (pxMessage->GetID() == KELTO_MSG_SPLITTER_TRIGGEROUTPUT)
        {
            // Triggering a single output obeys the same rules as OnTrigger: the block must be
            // active and the output enabled.
            if (IsActive() && (rxOutput.m_usFlags & OUTPUT_ENABLED))
                FireOutput(uIndex, (m_uFlags & FLAG_RANDOM_DELAY) != 0);
            return true;
        }
        if (pxMessage->GetID() == KELTO_MSG_SPLITTER_ACTIVATEOUTPUT)
            rxOutput.m_usFlags |= OUTPUT_ENABLED;
        else
            rxOutput.m_usFlags &= ~u16(OUTPUT_ENABLED);
        // Update does not look at the enabled bit, so a timer left running would still fire an
        // output that has just been disabled.
        if (m_pfOutputTimers && !(rxOutput.m_usFlags & OUTPUT_ENABLED))
            m_pfOutputTimers[uIndex] = 0.0f;
        return true;
    }
    default:
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}

void Kelto_ServerEntity_SplitterBlock::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion >= 1 && iVersion <= KELTO_SERVERENTITY_SPLITTERBLOCK_VERSION_NUMBER, "Unknown chunk version");
    // After the assert, a version out of range is read as the current layout.
    if (iVersion < 1 || iVersion > KELTO_SERVERENTITY_SPLITTERBLOCK_VERSION_NUMBER)
        iVersion = KELTO_SERVERENTITY_SPLITTERBLOCK_VERSION_NUMBER;
    FreeOutputs();
    u32 uCount = 0;
    xStream >> m_uFlags >> uCount;
    // UsesOwnTimers cannot be asked here, since m_uNumberOfOutputs is still 0 after FreeOutputs.
    const bool bOwnTimers = uCount > 0 && (m_uFlags & FLAG_RANDOM_DELAY) && !(m_uFlags & FLAG_DELAY_IN_QUEUE);
    const u32 uPerOutput = uOUTPUT_SIZE + (bOwnTimers ? 4 : 0);
    // An output with a timer takes 4 bytes more. A count that does not fit leaves the block
    // without outputs, and as the rest of the stream cannot be placed, reading stops.
    if (uCount > xStream.GetBytesLeft() / uPerOutput)
    {
        KELTO_ASSERTF(false, "Splitter block %u: %u outputs do not fit in its chunk", GetGuid(), uCount);
        SetUpdatesDisabled(true);
        return;
    }
    if (uCount)
        m_pxOutputs = KELTO_NEW Output[uCount];
    // The empty brackets set all timers to zero, which means idle.
    if (bOwnTimers)
        m_pfOutputTimers = KELTO_NEW f32[uCount]();
    m_uNumberOfOutputs = uCount;
    for (u32 u = 0; u < uCount; ++u)
    {
        Output& rxOutput = m_pxOutputs[u];
        rxOutput.m_xBlock.ReadFromChunkStream(xStream, iVersion <= 6);
        xStream >> rxOutput.m_usFlags >> rxOutput.m_uWeight;
        if (bOwnTimers)
            xStream >> m_pfOutputTimers[u];
        // Of the output flags in version 1 chunks, only the enabled bit is kept.
        if (iVersion == 1)
            rxOutput.m_usFlags &= OUTPUT_ENABLED;
    }
    // Blocks up to version 2 neither choose by weight nor disable outputs on firing, whatever
    // those bits held.
    if (iVersion <= 2)
        m_uFlags &= ~u32(FLAG_RANDOM | FLAG_DISABLE_ON_FIRE);
    // Fields missing from an older version keep the values they had, which are zero after
    // construction.
    if (iVersion >= 3)
        xStream >> m_fMinimumDelay >> m_fMaximumDelay;
    if (iVersion >= 4)
        xStream >> m_uNextOutput;
    if (iVersion >= 5)
    {
        // A byte count followed by that many bytes to pass over. The sign is tested before the
        // cast, which would turn -1 into 4294967295.
        s32 iExtra = 0;
        xStream >> iExtra;
        if (iExtra < 0 || static_cast<u32>(iExtra) > xStream.GetBytesLeft())
            KELTO_ASSERTF(false, "Splitter block %u: %d extra bytes refused", GetGuid(), static_cast<int>(iExtra));
        else
            xStream.Skip(static_cast<u32>(iExtra));
    }
    // Update only counts down timers, so without them it need not be called.
    if (!m_pfOutputTimers)
        SetUpdatesDisabled(true);
}

void Kelto_ServerEntity_SplitterBlock::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << KELTO_SERVERENTITY_SPLITTERBLOCK_VERSION_NUMBER << m_uFlags << m_uNumberOfOutputs;
    const bool bOwnTimers = UsesOwnTimers();
    KELTO_ASSERT(!bOwnTimers || m_pfOutputTimers, "m_pfOutputTimers");
    for (u32 u = 0; u < m_uNumberOfOutputs; ++u)
    {
        m_pxOutputs[u].m_xBlock.WriteToChunkStream(xStream);
        xStream << m_pxOutputs[u].m_usFlags << m_pxOutputs[u].m_uWeight;
        // The reader expects a timer after each output when these flags are set, so a zero is
        // written even if the array is missing; leaving it out would shift everything behind it.
        if (bOwnTimers)
            xStream << (m_pfOutputTimers ? m_pfOutputTimers[u] : 0.0f);
    }
    // The final zero is the count of extra bytes, of which none are written. It has to be an s32,
    // the type the reader takes.
    xStream << m_fMinimumDelay << m_fMaximumDelay << m_uNextOutput << static_cast<s32>(0);
}
