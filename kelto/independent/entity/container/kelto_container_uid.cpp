/*
 * Packs a path through the container tree into 32 bits, and keeps, compares and streams the state
 * hashes that drive an instance. MakeChildID builds an ID one byte at a time going down. To walk
 * it back from the root, MakeRelative moves the first level to the top byte, then
 * GetFirstChildIndex reads that level and Descend shifts it out, until the value is 0. An input
 * state has a fixed array of eight slots and a count from 1 to 8; comparing and writing use only
 * the slots below the count.
 */
#include "kelto/independent/entity/container/kelto_container_uid.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"

Kelto_Container_UniqueID Kelto_Container_UID::MakeChildID(Kelto_Container_UniqueID uParent, u32 uChildIndex)
{
    // A parent above 0x00FFFFFF has its top byte in use, so multiplying by 256 would lose its
    // first level. Index 255 would store 256 and carry into the parent's byte. Example: parent
    // 0x03 with index 4 gives 0x0305.
    if (uParent > 0x00FFFFFFu || uChildIndex > 254)
        return uKELTO_CONTAINER_UNIQUE_ID_INVALID;
    return uParent * 256u + uChildIndex + 1u;
}

u32 Kelto_Container_UID::GetDepth(Kelto_Container_UniqueID uID)
{
    if (IsInvalid(uID))
    {
        KELTO_ASSERT(false, "Trying to determine depth of invalid Unique ID");
        return 0;
    }
    u32 uDepth = 0;
    // Levels are counted by shifting bytes out: 0x0305 takes two shifts, the root none.
    for (; uID != 0; uID >>= 8)
        ++uDepth;
    return uDepth;
}

Kelto_Container_UniqueID Kelto_Container_UID::MakeRelative(Kelto_Container_UniqueID uID)
{
    // Without this return the loop below would never end, as 0 stays 0 under shifting.
    if (uID == 0)
        return 0;
    // Example: 0x0305 becomes 0x03050000.
    while (uID < 0x01000000u)
        uID <<= 8;
    return uID;
}

u32 Kelto_Container_UID::GetFirstChildIndex(Kelto_Container_UniqueID uRelativeID)
{
    if (uRelativeID < 0x01000000u || IsInvalid(uRelativeID))
    {
        KELTO_ASSERT(false, "Invalid container child ID.");
        // The top byte less one all the same: the caller's range test turns it away.
    }
    return (uRelativeID >> 24) - 1u;
}

Kelto_Container_UniqueID Kelto_Container_UID::Descend(Kelto_Container_UniqueID uRelativeID)
{
    KELTO_ASSERT(!IsInvalid(uRelativeID), "Invalid relative container UID");
    // Example: 0x03050000 becomes 0x05000000, and after one more step 0, the end of the path.
    return uRelativeID << 8;
}

// ---------------------------------------------------------------------------

Kelto_Container_InputState::Kelto_Container_InputState() : m_uCount(1), m_auInputs{}
{
    m_auInputs[0] = 0;
}

Kelto_Container_InputState::Kelto_Container_InputState(u32 uInput) : m_uCount(1), m_auInputs{}
{
    m_auInputs[0] = uInput;
}

void Kelto_Container_InputState::SetCount(u32 uCount)
{
    // Slots are not cleared here, so raising the count exposes whatever they last held.
    m_uCount = uCount < 1 ? 1 : (uCount > uKELTO_MAX_NUM_CONTAINER_INPUTS ? uKELTO_MAX_NUM_CONTAINER_INPUTS : uCount);
}

u32 Kelto_Container_InputState::GetInput(u32 uIndex) const
{
    // The test is against the array size, not the count: a slot between the two can be read.
    if (uIndex >= uKELTO_MAX_NUM_CONTAINER_INPUTS)
    {
        KELTO_ASSERT(( uIndex < uKELTO_MAX_NUM_CONTAINER_INPUTS ), "Kelto_FixedArray:: const [] illegal index");
        return 0;
    }
    return m_auInputs[uIndex];
}

void Kelto_Container_InputState::SetInput(u32 uIndex, u32 uHash)
{
    // A wrong index must not land on another input or beyond the array.
    if (uIndex >= uKELTO_MAX_NUM_CONTAINER_INPUTS)
    {
        KELTO_ASSERT(( uIndex < uKELTO_MAX_NUM_CONTAINER_INPUTS ), "Kelto_FixedArray::[] illegal index");
        return;
    }
    m_auInputs[uIndex] = uHash;
}

void Kelto_Container_InputState::ResetAll()
{
    for (u32 u = 0; u < m_uCount; ++u)
        m_auInputs[u] = Kelto_ContainerState::GetOffStateHash();
}

void Kelto_Container_InputState::SetFromArray(const u32* puHashes, u32 uSize)
{
    if (uSize == 0)
    {
        KELTO_ASSERT(false, "Zero array size");
        return;
    }
    if (!puHashes)
    {
        KELTO_ASSERT(false, "Null pointer");
        return;
    }
    // Zero means "leave as it is": with a count of 2, the array {0, A, B} keeps input 0, sets
    // input 1 to A and ignores B.
    for (u32 u = 0; u < m_uCount && u < uSize; ++u)
        if (puHashes[u] != 0)
            m_auInputs[u] = puHashes[u];
}

bool Kelto_Container_InputState::operator==(const Kelto_Container_InputState& xOther) const
{
    if (m_uCount != xOther.m_uCount)
        return false;
    for (u32 u = 0; u < m_uCount; ++u)
        if (m_auInputs[u] != xOther.m_auInputs[u])
            return false;
    return true;
}

bool Kelto_Container_InputState::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uStoredCount = 0;
    xStream >> uStoredCount;
    const u32 uBytesLeft = xStream.GetBytesLeft();
    // The product is 64-bit because a stored count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass.
    if ((u64)uStoredCount * 4u > uBytesLeft)
    {
        KELTO_ASSERTF(false, "Container input state: %u inputs do not fit the %u bytes left", uStoredCount, uBytesLeft);
        return false;
    }
    SetCount(uStoredCount);
    // The loop runs to the stored count, not the clamped one, so the stream ends up behind the
    // whole record.
    for (u32 u = 0; u < uStoredCount; ++u)
    {
        u32 uValue = 0;
        xStream >> uValue;
        if (u < m_uCount)
            m_auInputs[u] = uValue;
    }
    return true;
}

void Kelto_Container_InputState::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << m_uCount;
    for (u32 u = 0; u < m_uCount; ++u)
        xStream << m_auInputs[u];
}

const Kelto_Container_InputState& Kelto_Container_InputState::GetOneInputOff()
{
    static const Kelto_Container_InputState s_xOff(Kelto_ContainerState::GetOffStateHash());
    return s_xOff;
}

const Kelto_Container_InputState& Kelto_Container_InputState::GetOneInputOn()
{
    static const Kelto_Container_InputState s_xOn(Kelto_ContainerState::GetOnStateHash());
    return s_xOn;
}
