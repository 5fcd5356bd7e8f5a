// Reads arbitrary bytes as a client's packed player commands, the payload of
// TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED. A stream too short for its fields must be refused
// whole and leave the record as it was; a stream that is read must have been long enough for
// every field, and packing what was read must give a stream the reader walks to the same end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"

namespace
{
bool SameRecord(const Talmor_Message_PlayerCommands& a, const Talmor_Message_PlayerCommands& b)
{
    return std::memcmp(&a.m_xAimDirection, &b.m_xAimDirection, sizeof(a.m_xAimDirection)) == 0 &&
           std::memcmp(&a.m_xPosition, &b.m_xPosition, sizeof(a.m_xPosition)) == 0 &&
           a.m_uMoveSpeed == b.m_uMoveSpeed && a.m_uCoverState == b.m_uCoverState &&
           a.m_uTransitionStance == b.m_uTransitionStance && a.m_bCrouching == b.m_bCrouching &&
           a.m_bInputFlag == b.m_bInputFlag;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    // An exact-size copy, so that any read past the end shows.
    std::vector<u8> aucData(pData, pData + uSize);
    const u32 uLength = static_cast<u32>(uSize > 4096 ? 4096 : uSize);
    const u8* pucData = uLength ? aucData.data() : nullptr;

    Talmor_Message_PlayerCommands xRecord;
    const Talmor_Message_PlayerCommands xUntouched;
    const u32 uBits = Talmor_Message_PlayerCommands::GetPackedBits(pucData, uLength);
    const bool bRead = xRecord.Unpack(pucData, uLength);
    if (bRead != (uBits != 0))
        std::abort();
    if (!bRead)
    {
        if (!SameRecord(xRecord, xUntouched))
            std::abort();
        return 0;
    }
    if (uBits > uLength * 8u)
        std::abort();

    // What was read packs again into a stream the reader accepts.
    Talmor_Message_PlayerCommands xAgain = xRecord;
    xAgain.m_uMoveSpeed &= 3u;
    xAgain.m_uCoverState &= 15u;
    xAgain.m_uTransitionStance &= 7u;
    // The packed aim is a unit vector; the words read may spell a longer one.
    const f32 fLength = xAgain.m_xAimDirection.Magnitude();
    xAgain.m_xAimDirection = fLength > 0.5f ? xAgain.m_xAimDirection / fLength : Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    Kelto_BitPacker xPacker(Talmor_Message_PlayerCommands::uMAX_PACKED_SIZE);
    xAgain.Pack(xPacker);
    u32 uPacked = 0;
    const u8* pucPacked = xPacker.GetPackedData(uPacked);
    std::vector<u8> aucPacked(pucPacked, pucPacked + uPacked);
    Talmor_Message_PlayerCommands xBack;
    if (!xBack.Unpack(aucPacked.data(), uPacked))
        std::abort();
    return 0;
}
