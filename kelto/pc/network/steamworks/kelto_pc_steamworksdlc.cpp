/*
 * Loads the enciphered file lists of the content applications into the content system's file table
 * and rewrites game paths by that table. A list travels from its path through a size-limited read
 * into memory, is deciphered and checked there, and only then adds records keyed by the hash of
 * each name. RedirectPath later looks a path up among those records, so it finds content only
 * after the lists have been read. An install notice asks the content system to rebuild the whole
 * table.
 */
#include "kelto/pc/network/steamworks/kelto_pc_steamworksdlc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_encrypt.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_md5.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworkscallback.h"
#include "kelto_build_settings.h"

namespace
{
const u32 CONTENT_IDS[] = {KELTO_DLC_CONTENT_APP_ID};
const u32 PATH_LENGTH = 260;

Kelto_PC_SteamworksCallback<Kelto_PC_SteamDlcInstalled> s_xDlcInstalled(&Kelto_PC_SteamworksDLC::OnDlcInstalled);

// Points into the deciphered list buffer and owns nothing, so it must not outlive that buffer.
struct ListedName
{
    const char* szName;
};
} // namespace

void Kelto_PC_SteamworksDLC::RegisterInstalledCallback() { s_xDlcInstalled.Register(false); }
void Kelto_PC_SteamworksDLC::UnregisterInstalledCallback() { s_xDlcInstalled.Unregister(); }

void Kelto_PC_SteamworksDLC::OnDlcInstalled(Kelto_PC_SteamDlcInstalled*)
{
    Kelto_DLC_System::RebuildFileTable();
}

void Kelto_PC_SteamworksDLC::ReadAllFileLists()
{
    Kelto_DLC_System::ClearFileTable();
    for (u32 u = 0; u < GetNumContentIDs(); ++u)
    {
        char acPath[128];
        std::snprintf(acPath, sizeof(acPath), "DLC/%u/FileList.dat", GetContentID(u));
        // The result is ignored on purpose of the loop: one missing or refused list does not keep
        // the others from loading.
        ReadFileList(acPath);
    }
}

bool Kelto_PC_SteamworksDLC::ReadFileList(const char* szPath)
{
    char acResolved[PATH_LENGTH];
    // O_NONBLOCK keeps the open from hanging if the path is a FIFO; the S_ISREG test below then
    // refuses it.
    const int iFile = Kelto_FileAccess::Platform_ResolvePath(szPath, acResolved, sizeof(acResolved))
                          ? open(acResolved, O_RDONLY | O_CLOEXEC | O_NONBLOCK)
                          : -1;
    if (iFile < 0)
    {
        Kelto_DebugPrintf("[Steam] Failed to load steamworks DLC filelist %s\n", szPath);
        return false;
    }
    struct stat xInfo;
    // The open descriptor is examined, not the path, so the file that is checked is the one that
    // is read.
    if (fstat(iFile, &xInfo) != 0 || !S_ISREG(xInfo.st_mode))
    {
        close(iFile);
        Kelto_DebugPrintf("[Steam] Failed to load steamworks DLC filelist %s\n", szPath);
        return false;
    }
    // Tested before the buffer is allocated. The limit itself is allowed, and it keeps the size
    // well within u32 for the cast below.
    if (xInfo.st_size > (off_t)MAX_FILELIST_BYTES)
    {
        close(iFile);
        KELTO_ASSERTF(false, "File %s is suspiciously large (%d bytes), skipping", szPath, (int)xInfo.st_size);
        return false;
    }
    std::vector<u8> aucBytes((size_t)xInfo.st_size);
    // An empty file skips the read and passes as zero bytes; ReadFileListBytes then refuses it for
    // lacking a header. A short read counts as failure.
    const ssize_t iRead = aucBytes.empty() ? 0 : read(iFile, aucBytes.data(), aucBytes.size());
    close(iFile);
    if (iRead != (ssize_t)aucBytes.size())
    {
        KELTO_ASSERTF(false, "Failed to read from file %s", szPath);
        return false;
    }
    return ReadFileListBytes(aucBytes.data(), (u32)aucBytes.size(), szPath);
}

// Layout: version in clear at 0, then enciphered the digest at 4, content ID at 20, entry count at
// 24 and entries from 28. A size of 36 passes, as 36 - 4 = 32 is four blocks; 30 leaves 26 and is
// refused. Since the buffer is changed in place, it cannot be given to this method twice.
bool Kelto_PC_SteamworksDLC::ReadFileListBytes(u8* pucBytes, u32 uSize, const char* szPath)
{
    // The header must be there and the enciphered part must be whole cipher blocks.
    if (uSize < FILELIST_HEADER_BYTES || (uSize - 4) % 8 != 0)
    {
        KELTO_ASSERTF(false, "File list %s is damaged (%u bytes)", szPath, uSize);
        return false;
    }
    if (Kelto_Endian_LoadLE32(pucBytes) != FILELIST_VERSION)
    {
        KELTO_ASSERTF(false, "Wrong file list version in %s", szPath);
        return false;
    }
    {
        // The lists are written under the default key; the key in use is put back after.
        Kelto_TEA_KeyScope xKey(nullptr);
        Kelto_TEA_Decrypt(pucBytes + 4, uSize - 4);
    }
    u8 aucDigest[16];
    // The digest covers everything after itself, so the content ID, the count and any bytes behind
    // the last entry are included.
    Kelto_MD5_Digest(pucBytes + 20, uSize - 20, aucDigest);
    if (std::memcmp(aucDigest, pucBytes + 4, 16) != 0)
    {
        KELTO_ASSERTF(false, "Checksum failed on file list %s", szPath);
        return false;
    }
    const u32 uContentID = Kelto_Endian_LoadLE32(pucBytes + 20);
    const u32 uNumEntries = Kelto_Endian_LoadLE32(pucBytes + 24);
    // Every entry is checked before any is added, so a bad list leaves nothing behind.
    std::vector<ListedName> axNames;
    u32 uOffset = FILELIST_HEADER_BYTES;
    for (u32 u = 0; u < uNumEntries; ++u)
    {
        // uOffset never exceeds uSize, so the subtraction cannot wrap. Each pass uses up bytes or
        // fails, so a huge entry count ends at the buffer's end.
        if (uSize - uOffset < 4)
        {
            KELTO_ASSERTF(false, "File list %s: entry %u runs past the end", szPath, u);
            return false;
        }
        const u32 uLength = Kelto_Endian_LoadLE32(pucBytes + uOffset);
        uOffset += 4;
        // Comparing with the remainder avoids the overflow that uOffset + uLength could have. The
        // name needs its terminator inside its own length, so a length of 0 is refused as well.
        if (uLength > uSize - uOffset || !std::memchr(pucBytes + uOffset, 0, uLength))
        {
            KELTO_ASSERTF(false, "File list %s: entry %u runs past the end", szPath, u);
            return false;
        }
        axNames.push_back({reinterpret_cast<const char*>(pucBytes + uOffset)});
        uOffset += uLength;
    }
    for (const ListedName& rxName : axNames)
        Kelto_DLC_System::AddFileRecord(Kelto_GetHashID(rxName.szName), Kelto_DLC_FileRecord{0, uContentID});
    return true;
}

// With "Maps\a.dat" listed for content 5 as "Maps/a.dat", the result is "DLC/5/Maps/a.dat"; an
// unlisted path gets only its slashes changed. Null gives an empty path, and input beyond 259
// bytes is cut. The path is copied before pcOut is written, so both may be the same buffer.
void Kelto_PC_SteamworksDLC::RedirectPath(const char* szPath, char* pcOut, u32 uOutSize)
{
    if (!pcOut || uOutSize == 0)
        return;
    char acNormalised[PATH_LENGTH];
    u32 u = 0;
    for (; szPath && szPath[u] && u + 1 < sizeof(acNormalised); ++u)
        acNormalised[u] = szPath[u] == '\\' ? '/' : szPath[u];
    acNormalised[u] = 0;
    if (const Kelto_DLC_FileRecord* pxRecord = Kelto_DLC_System::FindDLCFile(acNormalised))
        std::snprintf(pcOut, uOutSize, "DLC/%u/%s", pxRecord->uContentID, acNormalised);
    else
        std::snprintf(pcOut, uOutSize, "%s", acNormalised);
}

u32 Kelto_PC_SteamworksDLC::GetNumContentIDs() { return sizeof(CONTENT_IDS) / sizeof(CONTENT_IDS[0]); }

// An index out of range gives 0 instead of reading past the array.
u32 Kelto_PC_SteamworksDLC::GetContentID(u32 uIndex)
{
    return uIndex < GetNumContentIDs() ? CONTENT_IDS[uIndex] : 0;
}

bool Kelto_PC_SteamworksDLC::GetContentFolder(u32 uContentID, char* pcOut, u32 uOutSize)
{
    std::snprintf(pcOut, uOutSize, "DLC/%u/", uContentID);
    return true;
}

void Kelto_PC_SteamworksDLC::Update() {}
void Kelto_PC_SteamworksDLC::Shutdown() {}
