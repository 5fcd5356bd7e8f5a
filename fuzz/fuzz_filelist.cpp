// The content file-list reader after deciphering: the input is taken as a list's plain
// bytes (version, a digest slot, application ID, entry count, entries), padded to whole
// cipher blocks, given its digest and enciphered as the list tool does, then read back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_md5.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksdlc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    if (uSize > Kelto_PC_SteamworksDLC::MAX_FILELIST_BYTES)
        return 0;
    Kelto_Assert_IgnoreAll(true);
    std::vector<u8> aucList(pucData, pucData + uSize);
    if (aucList.size() >= Kelto_PC_SteamworksDLC::FILELIST_HEADER_BYTES)
    {
        aucList.resize(4 + (aucList.size() - 4 + 7) / 8 * 8, 0);
        Kelto_MD5_Digest(aucList.data() + 20, (u32)aucList.size() - 20, aucList.data() + 4);
        Kelto_TEA_KeyScope xKey(nullptr);
        Kelto_TEA_Encrypt(aucList.data() + 4, (u32)aucList.size() - 4, false);
    }
    Kelto_PC_SteamworksDLC::ReadFileListBytes(aucList.data(), (u32)aucList.size(), "fuzz list");
    Kelto_DLC_System::ClearFileTable();
    return 0;
}
