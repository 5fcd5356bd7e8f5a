// The game server's ban list and its file: "bans_<game port>.dat" in the server's
// application-data folder, version 1, a signed record count, then 136-byte records
// (user ID low word, high word, 64 UTF-16LE code units of name), little-endian.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_stringutil.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_windows.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworksserver_internal.h"

namespace
{

typedef Kelto_PC_SteamworksServerBan Ban;

const u32 kuVersion = 1;
const u32 kuHeaderSize = 8;

Kelto_List<Ban*> s_xBans;
// The list holds what the file held when it was read, plus the changes made since.
bool s_bBansLoaded = false;
char s_szBanListFileName[KELTO_USER_APPDATA_PATH_LENGTH];
// Goes up with every record put on the list, read or added.
u32 s_uBansAdded = 0;

u32 ReadU32(const u8* puc)
{
    return (u32)puc[0] | ((u32)puc[1] << 8) | ((u32)puc[2] << 16) | ((u32)puc[3] << 24);
}

void WriteU32(u8* puc, u32 uValue)
{
    for (u32 u = 0; u < 4; ++u)
        puc[u] = (u8)(uValue >> (8 * u));
}

void AddReadBan(const Ban& rxBan, void*)
{
    s_xBans.AddToList(new Ban(rxBan), true);
    ++s_uBansAdded;
}

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const char* szPath, std::vector<u8>& raucData, bool& rbOpened)
{
    rbOpened = false;
    const int iFile = szPath[0] ? open(szPath, O_RDONLY | O_CLOEXEC) : -1;
    if (iFile < 0)
        return false;
    rbOpened = true;
    u8 aucBuffer[16384];
    for (;;)
    {
        const ssize_t iRead = read(iFile, aucBuffer, sizeof(aucBuffer));
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead < 0)
        {
            close(iFile);
            return false;
        }
        if (iRead == 0)
            break;
        raucData.insert(raucData.end(), aucBuffer, aucBuffer + iRead);
    }
    close(iFile);
    return true;
}

bool WriteAll(int iFile, const u8* puc, std::size_t uSize)
{
    while (uSize > 0)
    {
        const ssize_t iWritten = write(iFile, puc, uSize);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            return false;
        puc += iWritten;
        uSize -= (std::size_t)iWritten;
    }
    return true;
}

// Makes the rename itself survive a power cut.
bool SyncFolderOf(const char* szPath)
{
    char szFolder[KELTO_USER_APPDATA_PATH_LENGTH];
    std::snprintf(szFolder, sizeof(szFolder), "%s", szPath);
    char* pcSlash = std::strrchr(szFolder, '/');
    if (!pcSlash)
        return false;
    *(pcSlash == szFolder ? pcSlash + 1 : pcSlash) = '\0';
    const int iFolder = open(szFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (iFolder < 0)
        return false;
    const bool bSynced = fsync(iFolder) == 0;
    close(iFolder);
    return bSynced;
}

void LoadIfNeeded()
{
    if (!s_bBansLoaded)
        Kelto_PC_SteamworksServer::ReadBanList();
}

Kelto_List_Node<Ban*>* FindBan(u64 uSteamID)
{
    for (Kelto_List_Node<Ban*>* pxNode = s_xBans.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
        if (pxNode->m_xItem->m_uSteamID == uSteamID)
            return pxNode;
    return nullptr;
}

} // namespace

void Kelto_PC_SteamworksServer_FreeBans()
{
    while (Ban* pxBan = s_xBans.RemoveHead())
        delete pxBan;
    s_bBansLoaded = false;
}

Kelto_PC_SteamworksServer::BanFileResult Kelto_PC_SteamworksServer::ParseBanFile(const u8* pucData, std::size_t uSize,
                                                                                 BanRecordHandler pfHandler,
                                                                                 void* pvUser)
{
    if (!pucData || uSize < 4 || ReadU32(pucData) != kuVersion)
        return BANFILE_BAD_HEADER;
    if (uSize < kuHeaderSize)
        return BANFILE_SHORT_COUNT;
    const s32 iNumRecords = (s32)ReadU32(pucData + 4);
    if (iNumRecords == 0)
        return BANFILE_EMPTY;
    std::size_t uOffset = kuHeaderSize;
    for (s32 i = 0; i < iNumRecords; ++i)
    {
        if (uSize - uOffset < Ban::kuRecordSize)
            return BANFILE_SHORT_RECORD;
        const u8* pucRecord = pucData + uOffset;
        Ban xBan;
        xBan.m_uSteamID = (u64)ReadU32(pucRecord) | ((u64)ReadU32(pucRecord + 4) << 32);
        for (u32 u = 0; u < Ban::kuNameLength; ++u)
            xBan.m_wszName[u] = (Kelto_UnicodeChar)(pucRecord[8 + 2 * u] | (pucRecord[9 + 2 * u] << 8));
        // The name is shown as text: a record without a terminator must not run past it.
        xBan.m_wszName[Ban::kuNameLength - 1] = 0;
        if (pfHandler)
            pfHandler(xBan, pvUser);
        uOffset += Ban::kuRecordSize;
    }
    return BANFILE_OK;
}

void Kelto_PC_SteamworksServer::ReadBanList()
{
    // Read again from the start: adding to what is held would count each ban twice.
    Kelto_PC_SteamworksServer_FreeBans();
    s_bBansLoaded = true;

    // The folder is made here too, so that a first run can tell the operator where the list goes.
    char szPath[KELTO_USER_APPDATA_PATH_LENGTH] = {};
    if (!Platform_GetUserAppDataPath(szPath, GetBanListFileName(), true))
    {
        const int iError = errno;
        char szFolder[KELTO_USER_APPDATA_PATH_LENGTH] = {};
        Platform_GetUserAppDataFolder(szFolder, sizeof(szFolder));
        // The folder on a line of its own: a console line is cut at 127 characters.
        Kelto_CommandConsole::Printf("No ban list: %s its folder (set XDG_DATA_HOME to one it can write; until then "
                                     "bans are not kept):",
                                     iError == EACCES ? "this user may not make" : "this server could not make");
        Kelto_CommandConsole::Printf("  %s", szFolder);
        return;
    }
    std::vector<u8> aucData;
    bool bOpened = false;
    const bool bRead = ReadWholeFile(szPath, aucData, bOpened);
    if (!bOpened)
    {
        Kelto_CommandConsole::Printf("No ban list file at %s", szPath);
        return;
    }
    if (!bRead)
    {
        KELTO_ASSERT(false, "Problem reading steam server ban list");
        Kelto_CommandConsole::Printf("Error reading ban list file");
        return;
    }
    switch (ParseBanFile(aucData.data(), aucData.size(), &AddReadBan, nullptr))
    {
    case BANFILE_EMPTY:
        return;
    case BANFILE_BAD_HEADER:
    case BANFILE_SHORT_RECORD:
        KELTO_ASSERT(false, "Problem reading steam server ban list");
        Kelto_CommandConsole::Printf("Error reading ban list file");
        return;
    case BANFILE_SHORT_COUNT:
        Kelto_CommandConsole::Printf("Error reading ban list file");
        return;
    case BANFILE_OK:
        Kelto_CommandConsole::Printf("Read ban list, %u entries", s_xBans.GetCount());
        return;
    }
}

void Kelto_PC_SteamworksServer::WriteBanList()
{
    char szPath[KELTO_USER_APPDATA_PATH_LENGTH] = {};
    char szTemporary[KELTO_USER_APPDATA_PATH_LENGTH + 8] = {};
    int iFile = -1;
    if (Platform_GetUserAppDataPath(szPath, GetBanListFileName(), true))
    {
        std::snprintf(szTemporary, sizeof(szTemporary), "%s.tmp", szPath);
        iFile = open(szTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (iFile < 0)
    {
        Kelto_CommandConsole::Printf("failed to write to ban list file %s", szPath);
        return;
    }

    // The new list goes to a file beside the old one and replaces it only once
    // it is whole on disk: the old list stays readable until then.
    std::vector<u8> aucData(kuHeaderSize + (std::size_t)s_xBans.GetCount() * Ban::kuRecordSize);
    WriteU32(aucData.data(), kuVersion);
    WriteU32(aucData.data() + 4, s_xBans.GetCount());
    u8* pucRecord = aucData.data() + kuHeaderSize;
    for (Kelto_List_Node<Ban*>* pxNode = s_xBans.GetHead(); pxNode; pxNode = pxNode->m_pxNext)
    {
        const Ban& rxBan = *pxNode->m_xItem;
        WriteU32(pucRecord, (u32)rxBan.m_uSteamID);
        WriteU32(pucRecord + 4, (u32)(rxBan.m_uSteamID >> 32));
        for (u32 u = 0; u < Ban::kuNameLength; ++u)
        {
            pucRecord[8 + 2 * u] = (u8)rxBan.m_wszName[u];
            pucRecord[9 + 2 * u] = (u8)(rxBan.m_wszName[u] >> 8);
        }
        pucRecord += Ban::kuRecordSize;
    }

    const bool bWritten = WriteAll(iFile, aucData.data(), aucData.size());
    KELTO_ASSERT(bWritten, "Problem writing steam server ban list");
    const bool bSynced = bWritten && fsync(iFile) == 0;
    const bool bClosed = close(iFile) == 0;
    const bool bReplaced = bSynced && bClosed && rename(szTemporary, szPath) == 0;
    if (!bReplaced)
    {
        unlink(szTemporary);
        Kelto_CommandConsole::Printf("error writing to ban list file %s", szPath);
        return;
    }
    if (!SyncFolderOf(szPath))
        Kelto_CommandConsole::Printf("error writing to ban list file %s", szPath);
}

void Kelto_PC_SteamworksServer::AddBan(u64 uSteamID, const Kelto_UnicodeChar* wszName)
{
    // A change made while stopped must not write out a list that lacks the file's bans.
    LoadIfNeeded();
    if (FindBan(uSteamID))
        return;
    Ban* pxBan = new Ban;
    pxBan->m_uSteamID = uSteamID;
    if (wszName)
        Kelto_StringUtil::Copy_Wide(pxBan->m_wszName, wszName, Ban::kuNameLength);
    s_xBans.AddToList(pxBan, true);
    ++s_uBansAdded;
    WriteBanList();
}

void Kelto_PC_SteamworksServer::RemoveBan(u64 uSteamID)
{
    LoadIfNeeded();
    Kelto_List_Node<Ban*>* pxNode = FindBan(uSteamID);
    if (!pxNode)
    {
        KELTO_ASSERT(false, "Failed to find ban record to remove");
        return;
    }
    Ban* pxBan = pxNode->m_xItem;
    s_xBans.RemoveNode(pxNode);
    delete pxBan;
    WriteBanList();
}

bool Kelto_PC_SteamworksServer::IsBanned(u64 uSteamID)
{
    return FindBan(uSteamID) != nullptr;
}

u32 Kelto_PC_SteamworksServer::GetBansAdded()
{
    return s_uBansAdded;
}

Kelto_List<Kelto_PC_SteamworksServerBan*>& Kelto_PC_SteamworksServer::GetBanList()
{
    return s_xBans;
}

const char* Kelto_PC_SteamworksServer::GetBanListFileName()
{
    std::snprintf(s_szBanListFileName, sizeof(s_szBanListFileName), "bans_%d.dat", (s32)GetGamePort());
    return s_szBanListFileName;
}
