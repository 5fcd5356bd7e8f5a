#ifndef KELTO_CONTAINER_UID_H
#define KELTO_CONTAINER_UID_H

// Two small values that travel through all container code. A unique ID names one part instance
// in a container entity's tree as a path of bytes from the root (each byte a child index plus 1,
// the highest non-zero byte first, so at most four levels below the root). An input state is the
// list of 1 to 8 state hashes that drives a container instance's state machine.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

typedef u32 Kelto_Container_UniqueID;

const Kelto_Container_UniqueID uKELTO_CONTAINER_UNIQUE_ID_ROOT = 0u;
const Kelto_Container_UniqueID uKELTO_CONTAINER_UNIQUE_ID_INVALID = 0xFFFFFFFFu;
const u32 uKELTO_MAX_NUM_CONTAINER_INPUTS = 8;

namespace Kelto_Container_UID
{
// p * 256 + i + 1; INVALID when the parent is already four levels deep or the index above 254.
Kelto_Container_UniqueID MakeChildID(Kelto_Container_UniqueID uParent, u32 uChildIndex);
u32 GetDepth(Kelto_Container_UniqueID uID);
inline bool IsInvalid(Kelto_Container_UniqueID uID) { return uID == uKELTO_CONTAINER_UNIQUE_ID_INVALID; }
inline bool IsRoot(Kelto_Container_UniqueID uID) { return uID == uKELTO_CONTAINER_UNIQUE_ID_ROOT; }
// The ID moved up so that its first level is the top byte (0 stays 0).
Kelto_Container_UniqueID MakeRelative(Kelto_Container_UniqueID uID);
u32 GetFirstChildIndex(Kelto_Container_UniqueID uRelativeID);
Kelto_Container_UniqueID Descend(Kelto_Container_UniqueID uRelativeID);
} // namespace Kelto_Container_UID

class Kelto_Container_InputState
{
public:
    // One input, 0.
    Kelto_Container_InputState();
    // One input holding the value.
    explicit Kelto_Container_InputState(u32 uInput);

    u32 GetCount() const { return m_uCount; }
    // Clamped to 1 .. 8.
    void SetCount(u32 uCount);
    // 0 with a report for an index above 7.
    u32 GetInput(u32 uIndex) const;
    // An index above 7 is reported and changes nothing.
    void SetInput(u32 uIndex, u32 uHash);
    // Every input below the count becomes the off state.
    void ResetAll();
    // For each index below both the count and the size, a non-zero element replaces the input.
    void SetFromArray(const u32* puHashes, u32 uSize);

    bool operator==(const Kelto_Container_InputState& xOther) const;
    bool operator!=(const Kelto_Container_InputState& xOther) const { return !(*this == xOther); }

    // u32 count, then that many u32 inputs; values beyond the eighth are read and dropped. False
    // (and nothing changed) when the stored values do not fit the bytes left.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    static const Kelto_Container_InputState& GetOneInputOff();
    static const Kelto_Container_InputState& GetOneInputOn();

private:
    u32 m_uCount;
    u32 m_auInputs[uKELTO_MAX_NUM_CONTAINER_INPUTS];
};

#endif
