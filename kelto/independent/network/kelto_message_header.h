#ifndef KELTO_MESSAGE_HEADER_H
#define KELTO_MESSAGE_HEADER_H

// The two forms a message takes on the wire. Alone it is the 20-byte raw
// header followed by its data (one datagram of the transport). Packed it is a
// bit-packed header of 6 to 15 bytes followed by its data, and many such
// entries, unaligned, make up the data of one KELTO_MSG_PACKEDMESSAGES.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Message;

static const u32 uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK = 0x7FFFFFFFu;

struct Kelto_Message_RawHeader
{
    static const u32 SIZE = 20;

    u16 m_usID = 0;
    u16 m_usClassification = 0;
    u32 m_uToGuid = 999;
    u32 m_uFromGuid = 999;
    f32 m_fTime = 0.0f;
    // Bits 0 to 30 the data size, bit 31 guaranteed delivery.
    u32 m_uSizeAndFlags = 0;

    static Kelto_Message_RawHeader FromMessage(const Kelto_Message& xMessage);

    u32 GetDataSize() const { return m_uSizeAndFlags & uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK; }
    bool IsGuaranteed() const { return (m_uSizeAndFlags & ~uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK) != 0; }
    // A size that does not fit 31 bits is reported and the guaranteed bit kept.
    void SetDataSize(u32 uDataSize);
    void SetGuaranteed(bool bGuaranteed);

    // Little-endian, 20 bytes.
    void Write(u8* pucOut) const;
    void Read(const u8* pucIn);

    bool operator==(const Kelto_Message_RawHeader& xOther) const;
};

class Kelto_Message_PackedHeader
{
public:
    static const u32 MAX_BYTES = 15;
    static const u32 MAX_DATA_BYTES = 2047;
    // GUIDs at or above this do not fit the largest range.
    static const u32 GUID_LIMIT = 1u << 24;

    // Writes the header and the message's data; the bytes written, or 0 (nothing
    // written) when the entry does not fit the space.
    static u32 Pack(u8* pucDest, u32 uSpace, const Kelto_Message& xMessage);

    // Reads one header from at most uAvailable bytes: the bytes it took, or 0 when
    // the header is malformed or runs past them. The guaranteed bit comes from the
    // argument. ruCompressedSize is the NetMsg-compressed byte count, else 0;
    // ruWireDataSize is what follows the header on the wire either way.
    static u32 Unpack(const u8* pucSource, u32 uAvailable, bool bGuaranteed, Kelto_Message_RawHeader& rxHeader,
                      u32& ruCompressedSize, u32& ruWireDataSize);

    // Message IDs in 9 bits and classifications in 8: game values (from 0x8000)
    // follow the engine's.
    static u32 PackID(u16 usID);
    static u16 UnpackID(u32 uPackedID);
    static u32 PackClassification(u16 usClassification);
    static u16 UnpackClassification(u32 uPackedClassification);
    static const u32 PACKED_ID_BITS = 9;
    static const u32 PACKED_CLASSIFICATION_BITS = 8;

    // The bytes an entry with these fields occupies, data included.
    static u32 GetPackedSize(const Kelto_Message_RawHeader& xHeader);
    static u32 GetPackedHeaderBits(const Kelto_Message_RawHeader& xHeader);
};

#endif
