/*
 * Turns header fields into wire bytes and back, either as fixed little-endian fields or as a run
 * of bits in which an absent value costs one bit. Packing copies the fields into a raw header,
 * predicts the entry's size from it and writes nothing unless that size fits. Unpacking takes the
 * same fields in the same order through a reader that remembers a short read, so one check near
 * the end covers them. Writer, reader and size prediction share one layout and must change
 * together.
 */
#include "kelto/independent/network/kelto_message_header.h"

#include <cstring>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Game IDs and classifications follow the engine's in the packed numbering.
const u32 ENGINE_IDS = 215;
// 0x8000 - 0x7F29 is 215, so the first game ID lands right behind engine ID 214. Nine bits end at
// 511, which makes 0x8128 the last game ID that fits.
const u32 GAME_ID_OFFSET = 0x7F29;
const u32 ENGINE_CLASSES = 98;
// By the same scheme 0x8000 packs to 98, and 255, the last value of eight bits, stands for 0x809D.
const u32 GAME_CLASS_OFFSET = 0x7F9E;
const u32 ID_BITS = 9;
const u32 CLASS_BITS = 8;
const u32 SIZE_BITS = 11;
// The header without classification, GUIDs or data.
const u32 BASE_BITS = ID_BITS + 1 + 1 + 1 + 1 + 32 + 1;
const u32 DATA_BITS = 1 + SIZE_BITS;
// Field width and highest GUID by range, indexed by the 2-bit range number on the wire. GUID 3
// takes 2 bits, 4 takes 12 and 2048 takes 18.
const u32 RANGE_BITS[4] = {2, 12, 18, 24};
const u32 RANGE_LIMIT[4] = {3, 2047, 262143, 0xFFFFFFu};

u32 GuidRange(u32 uGuid)
{
    for (u32 u = 0; u < 3; ++u)
        if (uGuid <= RANGE_LIMIT[u])
            return u;
    return 3;
}

// Has to agree with PackGuid: a single 0 bit for an unregistered GUID, else flag, range and value.
// GUID 100 costs 1 + 2 + 12 = 15 bits.
u32 GuidBits(u32 uGuid) { return uGuid == KELTO_GUID_UNREGISTERED ? 1 : 1 + 2 + RANGE_BITS[GuidRange(uGuid)]; }

void PackGuid(Kelto_BitPacker& xPacker, u32 uGuid)
{
    xPacker.PackBool(uGuid != KELTO_GUID_UNREGISTERED);
    if (uGuid == KELTO_GUID_UNREGISTERED)
        return;
    KELTO_ASSERTF(uGuid < Kelto_Message_PackedHeader::GUID_LIMIT, "GUID %u too large for a packed header", uGuid);
    const u32 uRange = GuidRange(uGuid);
    xPacker.Pack(uRange, 2);
    // The limits have the form 2^n - 1 and so double as masks; a changed limit must keep that
    // form.
    xPacker.Pack(uGuid & RANGE_LIMIT[uRange], RANGE_BITS[uRange]);
}

// Reads fields only while the bits are there; a short read fails the whole header.
class CheckedReader
{
public:
    CheckedReader(const u8* pucData, u32 uBytes) : m_xUnpacker(pucData, uBytes) {}
    u32 Take(u32 uBits)
    {
        // After one failed read the later ones fail too, even those that would still fit, so no
        // field is taken from the wrong position.
        if (m_bFailed || m_xUnpacker.GetNumBitsRemaining() < uBits)
        {
            m_bFailed = true;
            return 0;
        }
        return m_xUnpacker.Unpack(uBits);
    }
    u32 TakeGuid()
    {
        // A failed read also ends up here as an unregistered GUID, so the result means nothing
        // until Failed() has been asked.
        if (!Take(1))
            return KELTO_GUID_UNREGISTERED;
        const u32 uRange = Take(2);
        return Take(RANGE_BITS[uRange]);
    }
    bool Failed() const { return m_bFailed; }
    // Rounds up because an entry's data starts on the next whole byte: 46 bits read make 6 bytes.
    u32 BytesRead() const { return (m_xUnpacker.GetNextBit() + 7) / 8; }

private:
    Kelto_BitUnpacker m_xUnpacker;
    bool m_bFailed = false;
};
} // namespace

// ---------------------------------------------------------------------------
// Raw header

Kelto_Message_RawHeader Kelto_Message_RawHeader::FromMessage(const Kelto_Message& xMessage)
{
    Kelto_Message_RawHeader xHeader;
    xHeader.m_usID = xMessage.GetID();
    xHeader.m_usClassification = xMessage.GetEntityClassification();
    xHeader.m_uToGuid = xMessage.GetToGuid();
    xHeader.m_uFromGuid = xMessage.GetFromGuid();
    xHeader.m_fTime = xMessage.GetTime();
    xHeader.SetDataSize(xMessage.GetDataSize());
    xHeader.SetGuaranteed(xMessage.IsUsingGuaranteedDelivery());
    return xHeader;
}

void Kelto_Message_RawHeader::SetDataSize(u32 uDataSize)
{
    // A refused size leaves the previous size in place, not zero.
    if (uDataSize > uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK)
    {
        KELTO_ASSERTF(false, "That's a rather large message... %u bytes", uDataSize);
        return;
    }
    m_uSizeAndFlags = (m_uSizeAndFlags & ~uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK) | uDataSize;
}

void Kelto_Message_RawHeader::SetGuaranteed(bool bGuaranteed)
{
    // The inverted mask is bit 31 alone, so the size survives either way.
    m_uSizeAndFlags = bGuaranteed ? (m_uSizeAndFlags | ~uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK)
                                  : (m_uSizeAndFlags & uKELTO_MESSAGE_HEADER_DATA_SIZE_MASK);
}

namespace
{
void PutU16(u8* p, u16 us)
{
    p[0] = (u8)us;
    p[1] = (u8)(us >> 8);
}
void PutU32(u8* p, u32 u)
{
    for (u32 i = 0; i < 4; ++i)
        p[i] = (u8)(u >> (8 * i));
}
u16 GetU16(const u8* p) { return (u16)(p[0] | (p[1] << 8)); }
// The casts matter: a byte of 0x80 or more shifted by 24 as a signed int would reach the sign bit.
u32 GetU32(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8) | ((u32)p[2] << 16) | ((u32)p[3] << 24); }
} // namespace

void Kelto_Message_RawHeader::Write(u8* pucOut) const
{
    u32 uTime = 0;
    // The float travels as its bit pattern, so Read restores exactly the time that was sent.
    std::memcpy(&uTime, &m_fTime, 4);
    PutU16(pucOut, m_usID);
    PutU16(pucOut + 2, m_usClassification);
    PutU32(pucOut + 4, m_uToGuid);
    PutU32(pucOut + 8, m_uFromGuid);
    PutU32(pucOut + 12, uTime);
    PutU32(pucOut + 16, m_uSizeAndFlags);
}

void Kelto_Message_RawHeader::Read(const u8* pucIn)
{
    m_usID = GetU16(pucIn);
    m_usClassification = GetU16(pucIn + 2);
    m_uToGuid = GetU32(pucIn + 4);
    m_uFromGuid = GetU32(pucIn + 8);
    const u32 uTime = GetU32(pucIn + 12);
    std::memcpy(&m_fTime, &uTime, 4);
    m_uSizeAndFlags = GetU32(pucIn + 16);
}

bool Kelto_Message_RawHeader::operator==(const Kelto_Message_RawHeader& xOther) const
{
    // Times are compared as bits: a NaN equals the same NaN, while 0.0 and -0.0 differ. That suits
    // checking that a header read back is the one written.
    return m_usID == xOther.m_usID && m_usClassification == xOther.m_usClassification &&
           m_uToGuid == xOther.m_uToGuid && m_uFromGuid == xOther.m_uFromGuid &&
           std::memcmp(&m_fTime, &xOther.m_fTime, 4) == 0 && m_uSizeAndFlags == xOther.m_uSizeAndFlags;
}

// ---------------------------------------------------------------------------
// Packed header

u32 Kelto_Message_PackedHeader::GetPackedHeaderBits(const Kelto_Message_RawHeader& xHeader)
{
    // The base of 46 bits already holds both GUID flags, hence the - 1 below. With every optional
    // field at its widest the sum is 46 + 8 + 26 + 26 + 12 = 118 bits, which gives the 15 of
    // MAX_BYTES.
    u32 uBits = BASE_BITS;
    if (xHeader.m_usClassification != 0)
        uBits += CLASS_BITS;
    uBits += GuidBits(xHeader.m_uToGuid) - 1;
    uBits += GuidBits(xHeader.m_uFromGuid) - 1;
    if (xHeader.GetDataSize() != 0)
        uBits += DATA_BITS;
    return uBits;
}

u32 Kelto_Message_PackedHeader::GetPackedSize(const Kelto_Message_RawHeader& xHeader)
{
    return (GetPackedHeaderBits(xHeader) + 7) / 8 + xHeader.GetDataSize();
}

u32 Kelto_Message_PackedHeader::Pack(u8* pucDest, u32 uSpace, const Kelto_Message& xMessage)
{
    const Kelto_Message_RawHeader xRaw = Kelto_Message_RawHeader::FromMessage(xMessage);
    const u32 uDataSize = xMessage.GetDataSize();
    const u32 uPredicted = GetPackedSize(xRaw);
    // Checked before the first byte is written, so a caller can flush and try again with its
    // buffer intact.
    if (uPredicted > uSpace || uDataSize > MAX_DATA_BYTES)
        return 0;

    const u32 uID = xMessage.GetID();
    // The subtraction is unsigned. IDs 0x7F29 to 0x7FFF would come out as 0 to 214 and pass for
    // engine IDs, so the assertion tests for 0x8000 as well as for the width.
    const u32 uPackedID = uID < ENGINE_IDS ? uID : uID - GAME_ID_OFFSET;
    KELTO_ASSERTF(uID < ENGINE_IDS || (uID >= 0x8000 && uPackedID < (1u << ID_BITS)),
                  "message ID %u cannot be packed", uID);
    const u32 uClass = xMessage.GetEntityClassification();
    const u32 uPackedClass = uClass < ENGINE_CLASSES ? uClass : uClass - GAME_CLASS_OFFSET;
    KELTO_ASSERTF(uClass < ENGINE_CLASSES || (uClass >= 0x8000 && uPackedClass < (1u << CLASS_BITS)),
                  "classification %u cannot be packed", uClass);

    // The bits are gathered in a zeroed local array, and the whole bytes are then copied out with
    // the data directly behind them.
    u8 aucHeader[MAX_BYTES + 1] = {};
    Kelto_BitPacker xPacker(aucHeader, sizeof(aucHeader));
    xPacker.Pack(uPackedID & ((1u << ID_BITS) - 1), ID_BITS);
    xPacker.PackBool(uClass != 0);
    if (uClass != 0)
        xPacker.Pack(uPackedClass & ((1u << CLASS_BITS) - 1), CLASS_BITS);
    PackGuid(xPacker, xMessage.GetToGuid());
    PackGuid(xPacker, xMessage.GetFromGuid());
    xPacker.PackBool(true);
    u32 uTimeBits = 0;
    const f32 fTime = xMessage.GetTime();
    std::memcpy(&uTimeBits, &fTime, 4);
    xPacker.Pack(uTimeBits, 32);
    xPacker.PackBool(uDataSize != 0);
    if (uDataSize != 0)
    {
        // Nothing is NetMsg-compressed on the sending side.
        xPacker.PackBool(false);
        xPacker.Pack(uDataSize, SIZE_BITS);
    }
    const u32 uHeaderBytes = xPacker.GetPackedLength();
    std::memcpy(pucDest, aucHeader, uHeaderBytes);
    if (uDataSize != 0)
        std::memcpy(pucDest + uHeaderBytes, xMessage.GetConstData(), uDataSize);
    const u32 uWritten = uHeaderBytes + uDataSize;
    KELTO_ASSERT(uWritten == uPredicted, "bytes written doesn't match predicted value");
    return uWritten;
}

u32 Kelto_Message_PackedHeader::Unpack(const u8* pucSource, u32 uAvailable, bool bGuaranteed,
                                       Kelto_Message_RawHeader& rxHeader, u32& ruCompressedSize,
                                       u32& ruWireDataSize)
{
    ruCompressedSize = 0;
    ruWireDataSize = 0;
    // No header is longer than MAX_BYTES, so the reader gets no view of the data beyond that.
    CheckedReader xReader(pucSource, uAvailable < MAX_BYTES ? uAvailable : MAX_BYTES);
    const u32 uPackedID = xReader.Take(ID_BITS);
    rxHeader.m_usID = (u16)(uPackedID < ENGINE_IDS ? uPackedID : uPackedID + GAME_ID_OFFSET);
    rxHeader.m_usClassification = 0;
    if (xReader.Take(1))
    {
        const u32 uPackedClass = xReader.Take(CLASS_BITS);
        rxHeader.m_usClassification = (u16)(uPackedClass < ENGINE_CLASSES ? uPackedClass : uPackedClass + GAME_CLASS_OFFSET);
    }
    rxHeader.m_uToGuid = xReader.TakeGuid();
    rxHeader.m_uFromGuid = xReader.TakeGuid();
    // A 0 can also mean that the bytes ran out. That case passes on to the common check below, so
    // the report is made just for a real 0 bit.
    if (!xReader.Take(1) && !xReader.Failed())
    {
        // Every sender writes the time: an entry without it is another machine's malformed data.
        static Kelto_ReportLimiter s_xNoTime;
        KELTO_LIMITED_DEBUGPRINTF(s_xNoTime, "A packed entry (ID %u) omits its sent time, which no sender does; dropped.\n",
                                  (unsigned)rxHeader.m_usID);
        return 0;
    }
    const u32 uTimeBits = xReader.Take(32);
    std::memcpy(&rxHeader.m_fTime, &uTimeBits, 4);
    u32 uDataSize = 0;
    bool bCompressed = false;
    if (xReader.Take(1))
    {
        bCompressed = xReader.Take(1) != 0;
        uDataSize = xReader.Take(SIZE_BITS);
    }
    if (xReader.Failed())
        return 0;
    // Set before the size is replaced by the decompressed one, because the caller steps over the
    // entry by this count.
    ruWireDataSize = uDataSize;
    if (bCompressed)
    {
        // The wire carries the compressed size; the full size has to come from the message's
        // description.
        const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(rxHeader.m_usID, rxHeader.m_usClassification);
        if (!pxNetMsg)
            pxNetMsg = static_cast<const Kelto_NetMsg*>(
                Kelto_Network::Project_GetNetMsgDescription(rxHeader.m_usID, rxHeader.m_usClassification));
        if (!pxNetMsg)
        {
            static Kelto_ReportLimiter s_xNoDescription;
            KELTO_LIMITED_DEBUGPRINTF(s_xNoDescription,
                                      "failed to find netmsg for decompression of a packed entry (ID %u, "
                                      "classification %u): skipped. Server & client build out of sync?\n",
                                      (unsigned)rxHeader.m_usID, (unsigned)rxHeader.m_usClassification);
        }
        // Without a description both sizes become 0 while ruWireDataSize keeps its value, and a
        // caller recognises the skipped entry by that difference.
        ruCompressedSize = pxNetMsg ? uDataSize : 0;
        uDataSize = pxNetMsg ? pxNetMsg->GetDataSize() : 0;
    }
    rxHeader.m_uSizeAndFlags = 0;
    rxHeader.SetDataSize(uDataSize);
    rxHeader.SetGuaranteed(bGuaranteed);
    // Counts the header alone. Whether the data behind it is really there is left to the caller to
    // check.
    return xReader.BytesRead();
}

// Has no range check, unlike Pack: the ID must be below 215 or from 0x8000 to 0x8128 to survive
// UnpackID.
u32 Kelto_Message_PackedHeader::PackID(u16 usID) { return usID < ENGINE_IDS ? usID : usID - GAME_ID_OFFSET; }

u16 Kelto_Message_PackedHeader::UnpackID(u32 uPackedID)
{
    return static_cast<u16>(uPackedID < ENGINE_IDS ? uPackedID : uPackedID + GAME_ID_OFFSET);
}

u32 Kelto_Message_PackedHeader::PackClassification(u16 usClassification)
{
    return usClassification < ENGINE_CLASSES ? usClassification : usClassification - GAME_CLASS_OFFSET;
}

u16 Kelto_Message_PackedHeader::UnpackClassification(u32 uPackedClassification)
{
    return static_cast<u16>(uPackedClassification < ENGINE_CLASSES ? uPackedClassification
                                                                   : uPackedClassification + GAME_CLASS_OFFSET);
}
