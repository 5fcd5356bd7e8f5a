/*
 * Keeps a set of input bits, combines them into one result and sends one of two message blocks for
 * it. Messages drive it: a trigger message sends the current result, while an input message
 * changes one bit and sends only if the result flips. Evaluate computes the result afresh from the
 * inputs on each call, so no cached result has to be kept in step. The inputs come from the level
 * chunk, and the gate needs no per-frame update.
 */
#include "kelto/independent/entity/triggers/kelto_serverentity_logictrigger.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
const u32 PROPERTY_IS_TRIGGERED = 0x6D018FFD;
const u32 PROPERTY_KIND_ARGUMENT = 3;
const u32 ACCESS_READ_ONLY = 1;
} // namespace

Kelto_ServerEntity_LogicTrigger::Kelto_ServerEntity_LogicTrigger(u16 usClassification)
    : Kelto_ServerEntity_Activatable(usClassification, true), m_uNumberOfInputs(0), m_pxInputs(nullptr),
      m_uLogicType(LOGIC_AND), m_uFlags(FLAG_SEND_ON_CHANGE)
{
}

Kelto_ServerEntity_LogicTrigger::Kelto_ServerEntity_LogicTrigger(u16 usClassification, u32 uGuid)
    : Kelto_ServerEntity_Activatable(usClassification, uGuid), m_uNumberOfInputs(0), m_pxInputs(nullptr),
      m_uLogicType(LOGIC_AND), m_uFlags(FLAG_SEND_ON_CHANGE)
{
}

Kelto_ServerEntity_LogicTrigger::~Kelto_ServerEntity_LogicTrigger() { FreeInputs(); }

Kelto_Entity_Server* Kelto_ServerEntity_LogicTrigger::Create(u32 uGuid)
{
    return KELTO_NEW Kelto_ServerEntity_LogicTrigger(KeltoEntityClass_LogicTrigger, uGuid);
}

// Resets the pointer and the count together, so Evaluate never indexes a freed array and a second
// call does no harm.
void Kelto_ServerEntity_LogicTrigger::FreeInputs()
{
    delete[] m_pxInputs;
    m_pxInputs = nullptr;
    m_uNumberOfInputs = 0;
}

bool Kelto_ServerEntity_LogicTrigger::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_LogicTrigger || Kelto_Entity::IsClassification(usClassification);
}

bool Kelto_ServerEntity_LogicTrigger::Evaluate() const
{
    // Without inputs the result is false for each logic type, AND included. This also protects the
    // XOR case, which reads input 0 unconditionally.
    if (m_uNumberOfInputs == 0)
        return false;
    switch (m_uLogicType)
    {
    case LOGIC_AND:
        for (u32 u = 0; u < m_uNumberOfInputs; ++u)
            if (!(m_pxInputs[u].m_uState & 1u))
                return false;
        return true;
    case LOGIC_OR:
        for (u32 u = 0; u < m_uNumberOfInputs; ++u)
            if (m_pxInputs[u].m_uState & 1u)
                return true;
        return false;
    case LOGIC_XOR:
    {
        // XOR over several inputs is a parity test: states 1, 1, 1 give true, and 1, 1, 0 give
        // false. Only bit 0 of a state counts.
        bool bResult = (m_pxInputs[0].m_uState & 1u) != 0;
        for (u32 u = 1; u < m_uNumberOfInputs; ++u)
            if (m_pxInputs[u].m_uState & 1u)
                bResult = !bResult;
        return bResult;
    }
    default:
        KELTO_ASSERT(0, "Unexpected logic trigger type");
        return false;
    }
}

void Kelto_ServerEntity_LogicTrigger::SendResult(bool bResult)
{
    (bResult ? m_xBlockIfTrue : m_xBlockIfFalse).Send(GetGuid(), 0.0f);
}

bool Kelto_ServerEntity_LogicTrigger::HandleMessage(Kelto_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    // A destroyed gate reports the message as handled without acting on it.
    if (IsDestroyed())
        return true;
    switch (pxMessage->GetID())
    {
    // An explicit trigger sends the result even if it has not changed since the last send.
    case KELTO_MSG_TRIGGER:
        if (IsActive())
            SendResult(Evaluate());
        return true;
    case KELTO_MSG_SET_INPUT_ON:
    case KELTO_MSG_SET_INPUT_OFF:
    {
        // The data must hold the four-byte input ID; a message that fails the check is consumed
        // without changing an input.
        if (!Kelto_Network::CheckDataSize(pxMessage, 4))
            return true;
        u32 uID = 0;
        pxMessage->ReadU32(0, uID);
        for (u32 u = 0; u < m_uNumberOfInputs; ++u)
        {
            if (m_pxInputs[u].m_uID != uID)
                continue;
            // The result is taken before and after the change to detect a flip. With AND and
            // states 1, 0, switching the second on goes from false to true and sends the true
            // block; switching it on again sends nothing.
            const bool bBefore = Evaluate();
            if (pxMessage->GetID() == KELTO_MSG_SET_INPUT_ON)
                m_pxInputs[u].m_uState |= 1u;
            else
                m_pxInputs[u].m_uState &= ~1u;
            const bool bAfter = Evaluate();
            // An inactive gate still records the input, so a later trigger or change works from
            // current states, but it sends nothing now.
            if ((m_uFlags & FLAG_SEND_ON_CHANGE) && bBefore != bAfter && IsActive())
                SendResult(bAfter);
            // Only the first input with this ID is switched. An unknown ID changes nothing.
            break;
        }
        return true;
    }
    default:
        return Kelto_ServerEntity_Activatable::HandleMessage(pxMessage);
    }
}

bool Kelto_ServerEntity_LogicTrigger::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument)
{
    if (uPropertyID == PROPERTY_IS_TRIGGERED)
    {
        rxOut = Kelto_Any_Type(Evaluate());
        return true;
    }
    return Kelto_Entity::GetProperty(uPropertyID, rxOut, xArgument);
}

void Kelto_ServerEntity_LogicTrigger::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerEntity_Activatable::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_IS_TRIGGERED, Kelto_Any_Type(Evaluate()), PROPERTY_KIND_ARGUMENT, ACCESS_READ_ONLY,
                       "Is Triggered", "Whether this object has been triggered or not.");
}

void Kelto_ServerEntity_LogicTrigger::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::ReadFromChunkStream(xStream);
    SetUpdatesDisabled(true);
    s32 iVersion = 0;
    xStream >> iVersion;
    KELTO_ASSERT(iVersion >= 1 && iVersion <= KELTO_SERVERENTITY_LOGICTRIGGER_VERSION_NUMBER, "Unknown chunk version");
    // An unknown version is read with the newest layout.
    if (iVersion < 1 || iVersion > KELTO_SERVERENTITY_LOGICTRIGGER_VERSION_NUMBER)
        iVersion = KELTO_SERVERENTITY_LOGICTRIGGER_VERSION_NUMBER;
    u32 uCount = 0;
    xStream >> m_uLogicType >> uCount;
    // Chunks before version 3 make the blocks read themselves in a different mode, chosen by the
    // second argument.
    m_xBlockIfTrue.ReadFromChunkStream(xStream, iVersion < 3);
    m_xBlockIfFalse.ReadFromChunkStream(xStream, iVersion < 3);
    // Version 1 has no flags word, so the flags keep their current value, which the constructors
    // set to send on change.
    if (iVersion >= 2)
        xStream >> m_uFlags;
    // The inputs and the extra-byte count must fit in what is left of the chunk.
    const u32 uLeft = xStream.GetBytesLeft();
    // Four bytes are set aside for the extra-byte count. With 100 bytes left, 96 / 8 allows 12
    // inputs. Dividing instead of multiplying uCount keeps a huge count from overflowing the test.
    if (uCount > (uLeft >= 4 ? uLeft - 4 : 0) / uINPUT_SIZE)
    {
        KELTO_ASSERTF(false, "Logic trigger %u: %u inputs do not fit in its chunk", GetGuid(), uCount);
        // The old input array is still in place here, because it is freed only after the count has
        // been accepted.
        return;
    }
    FreeInputs();
    if (uCount)
        m_pxInputs = KELTO_NEW Input[uCount];
    m_uNumberOfInputs = uCount;
    for (u32 u = 0; u < uCount; ++u)
        xStream >> m_pxInputs[u].m_uID >> m_pxInputs[u].m_uState;
    s32 iExtra = 0;
    xStream >> iExtra;
    // The sign is tested first, since a negative count would turn into a huge unsigned one. The
    // inputs already read are kept on refusal.
    if (iExtra < 0 || static_cast<u32>(iExtra) > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Logic trigger %u: %d extra bytes refused", GetGuid(), static_cast<int>(iExtra));
        return;
    }
    xStream.Skip(static_cast<u32>(iExtra));
}

void Kelto_ServerEntity_LogicTrigger::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_ServerEntity_Activatable::WriteToChunkStream(xStream);
    xStream << KELTO_SERVERENTITY_LOGICTRIGGER_VERSION_NUMBER << m_uLogicType << m_uNumberOfInputs;
    m_xBlockIfTrue.WriteToChunkStream(xStream);
    m_xBlockIfFalse.WriteToChunkStream(xStream);
    xStream << m_uFlags;
    for (u32 u = 0; u < m_uNumberOfInputs; ++u)
        xStream << m_pxInputs[u].m_uID << m_pxInputs[u].m_uState;
    // No extra bytes are written, but the reader expects their count.
    xStream << static_cast<s32>(0);
}
