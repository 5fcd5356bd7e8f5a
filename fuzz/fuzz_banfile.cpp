// The game server's ban file reader on arbitrary bytes: every record handed out
// lies inside the input, matches its bytes and carries a terminated name, and
// the result agrees with how far the bytes reach.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"

namespace
{
struct Seen
{
    const uint8_t* pucData;
    size_t uSize;
    size_t uRecords;
};

void Check(const Kelto_PC_SteamworksServerBan& rxBan, void* pvSeen)
{
    Seen& rxSeen = *static_cast<Seen*>(pvSeen);
    const size_t uOffset = 8 + rxSeen.uRecords * Kelto_PC_SteamworksServerBan::kuRecordSize;
    if (uOffset + Kelto_PC_SteamworksServerBan::kuRecordSize > rxSeen.uSize)
        __builtin_trap();
    u64 uSteamID = 0;
    for (u32 u = 0; u < 8; ++u)
        uSteamID |= (u64)rxSeen.pucData[uOffset + u] << (8 * u);
    if (uSteamID != rxBan.m_uSteamID)
        __builtin_trap();
    bool bTerminated = false;
    for (u32 u = 0; u < Kelto_PC_SteamworksServerBan::kuNameLength; ++u)
        bTerminated |= rxBan.m_wszName[u] == 0;
    if (!bTerminated)
        __builtin_trap();
    ++rxSeen.uRecords;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    Seen xSeen = {pucData, uSize, 0};
    const Kelto_PC_SteamworksServer::BanFileResult eResult =
        Kelto_PC_SteamworksServer::ParseBanFile(pucData, uSize, &Check, &xSeen);
    const size_t uWhole = uSize < 8 ? 0 : (uSize - 8) / Kelto_PC_SteamworksServerBan::kuRecordSize;
    if (xSeen.uRecords > uWhole)
        __builtin_trap();
    if (eResult == Kelto_PC_SteamworksServer::BANFILE_SHORT_RECORD && xSeen.uRecords != uWhole)
        __builtin_trap();
    return 0;
}
