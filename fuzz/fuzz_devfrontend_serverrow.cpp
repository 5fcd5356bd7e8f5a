// Reads arbitrary bytes as a LAN host's 136-byte game information record, as the developers'
// launcher shows it on its server row: the row must stay one terminated text inside its
// buffer, with the record's texts no longer than their fields, whatever the record holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/talmor_developmentfrontend.h"

namespace
{
constexpr u32 RECORD_SIZE = Talmor_Settings_NetworkSession::SIZE;
constexpr u32 ROW_SIZE = 256;

void WriteSeeds()
{
    std::vector<u8> auc(RECORD_SIZE, 0);
    auc[0] = RECORD_SIZE;
    const char szPath[] = "envs\\Level\\Level.pc";
    std::memcpy(auc.data() + Talmor_Settings_NetworkSession::LEVEL_PATH_OFFSET, szPath, sizeof(szPath));
    const char szText[] = "COOP";
    std::memcpy(auc.data() + Talmor_Settings_NetworkSession::TEXT_OFFSET, szText, sizeof(szText));
    kelto_fuzz::WriteSeed("record", auc);
    kelto_fuzz::WriteSeed("unterminated", std::vector<u8>(RECORD_SIZE, 'A'));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    // The record as it arrives, then (past it) the size the finder reported.
    std::vector<u8> aucRecord(RECORD_SIZE, 0);
    std::memcpy(aucRecord.data(), pucData, uSize < RECORD_SIZE ? uSize : RECORD_SIZE);
    const u32 uReported = uSize > RECORD_SIZE ? pucData[RECORD_SIZE] + RECORD_SIZE - 128 : RECORD_SIZE;
    char acRow[ROW_SIZE + 1];
    std::memset(acRow, 0x7F, sizeof(acRow));
    Talmor_DevelopmentFrontEnd::GetLANServerText("Host", "10.0.0.1", 12, 1, 2, aucRecord.data(), uReported, acRow,
                                                 ROW_SIZE);
    if (acRow[ROW_SIZE] != 0x7F || std::memchr(acRow, 0, ROW_SIZE) == nullptr)
        __builtin_trap();
    // Name, address and figures take 30 characters; the two texts then at most their fields.
    if (std::strlen(acRow) > 30 + 3 + (Talmor_Settings_NetworkSession::TEXT_SIZE - 1) + 4 +
                                 (Talmor_Settings_NetworkSession::LEVEL_PATH_SIZE - 1) + 1)
        __builtin_trap();
    return 0;
}
