/*
 * Turns a bullet's path, its sequence IDs, the damaged body parts and the victim poses into a
 * packed bit stream and back. Pack writes the stream, Check walks it without storing the lists,
 * and Unpack runs Check before reading the same bits again into a record. The stream carries no
 * field tags, so the three must agree on the order and width of every field; a change to one alone
 * shifts everything after it. Check and Unpack return null on success and a reason otherwise,
 * while Pack returns false on failure.
 */
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"

#include "kelto/independent/core/kelto_bitpacker.h"
#include "project/talmor/game/independent/camera/talmor_bulletpathentry.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"

namespace
{
using MC = Talmor_MessageCompression;

// The widths of the game's packed fields (see the message compression).
const u32 uPOSITION_BITS = (MC::POSITION_INTEGER_BITS_X + MC::POSITION_FRACTION_BITS + 1) +
                           (MC::POSITION_INTEGER_BITS_Y + MC::POSITION_FRACTION_BITS + 1) +
                           (MC::POSITION_INTEGER_BITS_Z + MC::POSITION_FRACTION_BITS + 1);
// The words of x and y, and the sign of z.
const u32 uUNIT_VECTOR_BITS = 2 * MC::UNIT_WORD_BITS + 1;
const u32 uGUID_NONE = MC::GUID_NONE;
const u32 uNODE_COUNT_BITS = 5;
const u32 uPHASE_ID_BITS = 6;
const u32 uBODY_PART_COUNT_BITS = 4;
const u32 uPOSE_COUNT_BITS = 3;
const u32 uWOUND_OPTIONAL_WORDS = 6;
// Kinds 0 to 6 exist; 7 is no kind of path node.
const u32 uLAST_NODE_TYPE = TALMOR_BULLETPATH_ENTITY_EXIT;

// Reads only what the data holds: every read first checks the bits left, so a short record
// ends the walk instead of reading past its end.
class Reader
{
public:
    Reader(const u8* pData, u32 uSize) : m_xUnpacker(pData, uSize) {}

    // On false nothing is consumed and ruValue keeps its old value. A width of 0 succeeds and
    // gives 0 without calling the unpacker.
    bool Bits(u32 uNumBits, u32& ruValue)
    {
        if (m_xUnpacker.GetNumBitsRemaining() < uNumBits)
            return false;
        ruValue = uNumBits ? m_xUnpacker.Unpack(uNumBits) : 0;
        return true;
    }
    // Goes in steps of at most 32 bits, the most one u32 can take: 70 bits are skipped as 32, 32
    // and 6.
    bool Skip(u32 uNumBits)
    {
        u32 u = 0;
        while (uNumBits > 32)
        {
            if (!Bits(32, u))
                return false;
            uNumBits -= 32;
        }
        return Bits(uNumBits, u);
    }
    // One presence bit, then a 2-bit class that picks the width of the GUID from GUID_CLASS_BITS.
    // An absent GUID takes a single bit and reads as uGUID_NONE.
    bool Guid(u32& ruGuid)
    {
        u32 uPresent = 0, uClass = 0;
        if (!Bits(1, uPresent))
            return false;
        if (!uPresent)
        {
            ruGuid = uGUID_NONE;
            return true;
        }
        return Bits(2, uClass) && Bits(MC::GUID_CLASS_BITS[uClass], ruGuid);
    }
    bool OptionalU32()
    {
        u32 uPresent = 0;
        return Bits(1, uPresent) && (!uPresent || Skip(32));
    }
    // The 2-bit class selects how many bits of value follow; only the length matters here, so the
    // value is skipped.
    bool Float()
    {
        u32 uClass = 0;
        return Bits(2, uClass) && Skip(MC::FLOAT_WORD_BITS[uClass]);
    }
    u32 BitsLeft() const { return m_xUnpacker.GetNumBitsRemaining(); }

private:
    Kelto_BitUnpacker m_xUnpacker;
};

const char* const szTRUNCATED = "the record ends inside a field";

// Walks a wound: a position, six optional words, then a counted list of bone crossings. The
// crossing count is not compared with the record's room here; Unpack learns of too many from
// UnpackImpact.
const char* CheckWound(Reader& xReader)
{
    if (!xReader.Skip(uPOSITION_BITS))
        return szTRUNCATED;
    for (u32 u = 0; u < uWOUND_OPTIONAL_WORDS; ++u)
        if (!xReader.OptionalU32())
            return szTRUNCATED;
    u32 uCount = 0;
    if (!xReader.Bits(16, uCount))
        return szTRUNCATED;
    // The 16-bit count can claim 65535 entries, but each one must consume bits, so a false count
    // ends the loop when the data runs out.
    for (u32 u = 0; u < uCount; ++u)
        if (!xReader.Skip(uPOSITION_BITS + uUNIT_VECTOR_BITS) || !xReader.OptionalU32() || !xReader.Skip(16) ||
            !xReader.Float() || !xReader.Skip(1))
            return szTRUNCATED;
    return nullptr;
}

// The node type decides what follows the common fields. Entity hits and exits carry a GUID and
// perhaps a wound, world hits and ricochets an optional word, and the remaining types nothing
// more.
const char* CheckNode(Reader& xReader)
{
    u32 uType = 0;
    if (!xReader.Skip(uPOSITION_BITS) || !xReader.Bits(3, uType) || !xReader.Skip(7 + 1 + 1))
        return szTRUNCATED;
    if (uType > uLAST_NODE_TYPE)
        return "a path node of no known type";
    if (uType == TALMOR_BULLETPATH_ENTITY_HIT || uType == TALMOR_BULLETPATH_ENTITY_EXIT)
    {
        u32 uGuid = 0, uWound = 0;
        if (!xReader.Guid(uGuid) || !xReader.Bits(1, uWound))
            return szTRUNCATED;
        return uWound ? CheckWound(xReader) : nullptr;
    }
    if (uType == TALMOR_BULLETPATH_WORLD_HIT || uType == TALMOR_BULLETPATH_RICOCHET)
        return xReader.OptionalU32() ? nullptr : szTRUNCATED;
    return nullptr;
}
} // namespace

// ruFirerGuid is filled as soon as the first field is read, so it can hold a GUID even when a
// later field makes the result an error.
const char* Talmor_BulletCamRecord::Check(const u8* pData, u32 uSize, u32& ruFirerGuid)
{
    ruFirerGuid = uGUID_NONE;
    if (!pData || uSize == 0)
        return "no record";
    Reader xReader(pData, uSize);
    u32 uCount = 0;
    if (!xReader.Guid(ruFirerGuid) || !xReader.Bits(uNODE_COUNT_BITS, uCount))
        return szTRUNCATED;
    // Five bits can say 31. Unpack indexes axNodes with this count, so it must be held to the
    // array's size here.
    if (uCount > uMAX_PATH_NODES)
        return "more path nodes than the record holds";
    for (u32 u = 0; u < uCount; ++u)
        if (const char* szWhy = CheckNode(xReader))
            return szWhy;
    // The skip covers four 6-bit IDs and the dropped-phase flag, 25 bits in all.
    if (!xReader.Float() || !xReader.OptionalU32() || !xReader.Skip(4 * uPHASE_ID_BITS + 1) ||
        !xReader.Bits(uBODY_PART_COUNT_BITS, uCount))
        return szTRUNCATED;
    if (uCount > uMAX_DAMAGED_BODY_PARTS)
        return "more damaged body parts than the record holds";
    for (u32 u = 0; u < uCount; ++u)
        if (!xReader.OptionalU32())
            return szTRUNCATED;
    if (!xReader.Bits(uPOSE_COUNT_BITS, uCount))
        return szTRUNCATED;
    if (uCount > uMAX_VICTIM_POSES)
        return "more victim poses than the record holds";
    // A pose record is the animation handler's own packing; what can be told here is that
    // poses said to follow do follow (more than the last byte's padding), and that nothing
    // follows when none are said to.
    if (uCount != 0 && xReader.BitsLeft() < 8)
        return szTRUNCATED;
    // If the fields end at bit 83, 11 bytes leave 5 bits of padding and pass; a twelfth byte would
    // leave 13 and be refused.
    if (uCount == 0 && xReader.BitsLeft() >= 8)
        return "bytes past the end of the record";
    return nullptr;
}

bool Talmor_BulletCamRecord::Pack(const Record& rx, Kelto_BitPacker& rxPacker)
{
    // Tested before any bit is written, so this refusal leaves the packer untouched; a later
    // failure can leave part of a record in it.
    if (rx.uNumNodes > uMAX_PATH_NODES || rx.uNumDamagedBodyParts > uMAX_DAMAGED_BODY_PARTS ||
        rx.uNumVictimPoses > uMAX_VICTIM_POSES)
        return false;
    MC::PackGuid(rxPacker, rx.uFirerGuid);
    MC::PackBits(rxPacker, rx.uNumNodes, uNODE_COUNT_BITS);
    for (u32 u = 0; u < rx.uNumNodes; ++u)
        MC::PackImpact(rxPacker, rx.axNodes[u]);
    if (rxPacker.HasOverflowed())
        return false;
    MC::PackFloat(rxPacker, rx.fScore);
    MC::PackOptionalU32(rxPacker, rx.uSequenceBlueprint);
    // Unpack reads these four IDs back in this same order.
    for (u32 uID : {rx.uSequenceID, rx.uStartPhaseID, rx.uTravelPhaseID, rx.uHitPhaseID})
        MC::PackBits(rxPacker, uID, uPHASE_ID_BITS);
    MC::PackBool(rxPacker, rx.bStartPhaseDropped);
    MC::PackBits(rxPacker, rx.uNumDamagedBodyParts, uBODY_PART_COUNT_BITS);
    for (u32 u = 0; u < rx.uNumDamagedBodyParts; ++u)
        MC::PackOptionalU32(rxPacker, rx.auDamagedBodyParts[u]);
    if (rxPacker.HasOverflowed())
        return false;
    MC::PackBits(rxPacker, rx.uNumVictimPoses, uPOSE_COUNT_BITS);
    for (u32 u = 0; u < rx.uNumVictimPoses; ++u)
        if (!rx.axVictimPoses[u].Write(rxPacker))
            return false;
    return !rxPacker.HasOverflowed();
}

// Any result but null can leave rxRecord partly overwritten, since nodes are stored before a later
// one fails; use the record only after null.
const char* Talmor_BulletCamRecord::Unpack(const u8* pData, u32 uSize, Record& rxRecord)
{
    u32 uFirer = uGUID_NONE;
    // The walk proves every field is there and every list fits before anything is taken.
    if (const char* szWhy = Check(pData, uSize, uFirer))
        return szWhy;
    Kelto_BitUnpacker xReader(pData, uSize);
    Record& r = rxRecord;
    r.uFirerGuid = MC::UnpackGuid(xReader);
    r.uNumNodes = MC::UnpackBits(xReader, uNODE_COUNT_BITS);
    for (u32 u = 0; u < r.uNumNodes; ++u)
    {
        // The caller's record may be reused, so each node is emptied before its fields are read.
        r.axNodes[u].Clear();
        if (!MC::UnpackImpact(xReader, r.axNodes[u]))
            return "more bone crossings than the record holds";
    }
    r.fScore = MC::UnpackFloat(xReader);
    r.uSequenceBlueprint = MC::UnpackOptionalU32(xReader);
    r.uSequenceID = MC::UnpackBits(xReader, uPHASE_ID_BITS);
    r.uStartPhaseID = MC::UnpackBits(xReader, uPHASE_ID_BITS);
    r.uTravelPhaseID = MC::UnpackBits(xReader, uPHASE_ID_BITS);
    r.uHitPhaseID = MC::UnpackBits(xReader, uPHASE_ID_BITS);
    r.bStartPhaseDropped = MC::UnpackBool(xReader);
    // Check has already held this count to uMAX_DAMAGED_BODY_PARTS, so the loop needs no bound of
    // its own.
    r.uNumDamagedBodyParts = MC::UnpackBits(xReader, uBODY_PART_COUNT_BITS);
    for (u32 u = 0; u < r.uNumDamagedBodyParts; ++u)
        r.auDamagedBodyParts[u] = MC::UnpackOptionalU32(xReader);
    r.uNumVictimPoses = MC::UnpackBits(xReader, uPOSE_COUNT_BITS);
    // A pose cut short stops where its data ends; the counts above are what the record's room is judged by.
    for (u32 u = 0; u < r.uNumVictimPoses; ++u)
        r.axVictimPoses[u].Read(xReader);
    return nullptr;
}
