#include "kelto/pc/network/kelto_platform_keptplayerid.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "kelto/pc-cli/core/kelto_windows.h"

namespace
{

const u32 kuDigits = 16;

// The file's ID, or 0 when it holds anything but 16 hex digits (a newline after them allowed,
// and an operator's capitals).
u64 ReadKeptID(int iFile)
{
    char acText[kuDigits + 2] = {};
    ssize_t iRead;
    do
        iRead = pread(iFile, acText, sizeof(acText), 0);
    while (iRead < 0 && errno == EINTR);
    if (iRead != (ssize_t)kuDigits && !(iRead == (ssize_t)kuDigits + 1 && acText[kuDigits] == '\n'))
        return 0;
    u64 uID = 0;
    for (u32 u = 0; u < kuDigits; ++u)
    {
        const char c = acText[u];
        int iDigit = -1;
        if (c >= '0' && c <= '9')
            iDigit = c - '0';
        else if (c >= 'a' && c <= 'f')
            iDigit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            iDigit = c - 'A' + 10;
        if (iDigit < 0)
            return 0;
        uID = (uID << 4) | (u64)iDigit;
    }
    return uID;
}

// A new ID from the system's random source; 0 when it gives none. 0 is never drawn: the lobby
// reads an all-zero ID as none.
u64 DrawID()
{
    for (int iTry = 0; iTry < 4; ++iTry)
    {
        u64 uID = 0;
        if (getrandom(&uID, sizeof(uID), 0) != (ssize_t)sizeof(uID))
        {
            if (errno == EINTR)
                continue;
            return 0;
        }
        if (uID != 0)
            return uID;
    }
    return 0;
}

// Written in place under the lock: a rename would put a new file where another client takes
// its lock, so two could hold one slot.
bool WriteKeptID(int iFile, u64 uID)
{
    char acText[kuDigits + 2];
    std::snprintf(acText, sizeof(acText), "%016llx\n", (unsigned long long)uID);
    if (ftruncate(iFile, 0) != 0)
        return false;
    const ssize_t iWritten = pwrite(iFile, acText, kuDigits + 1, 0);
    return iWritten == (ssize_t)kuDigits + 1 && fsync(iFile) == 0;
}

} // namespace

Kelto_KeptPlayerID::~Kelto_KeptPlayerID()
{
    if (m_iFile >= 0)
        close(m_iFile);
}

bool Kelto_KeptPlayerID::Take()
{
    if (m_iFile >= 0)
        return true;
    for (u32 uSlot = 0; uSlot < kuNumSlots; ++uSlot)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "player_id_%u.txt", uSlot);
        char szPath[KELTO_USER_APPDATA_PATH_LENGTH];
        if (!Platform_GetUserAppDataPath(szPath, szName, true))
            return false;
        const int iFile = open(szPath, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (iFile < 0)
            continue;
        if (flock(iFile, LOCK_EX | LOCK_NB) != 0)
        {
            close(iFile);
            continue;
        }
        u64 uID = ReadKeptID(iFile);
        if (uID == 0)
        {
            uID = DrawID();
            // An ID that could not be kept would be another player's at the next start.
            if (uID == 0 || !WriteKeptID(iFile, uID))
            {
                close(iFile);
                return false;
            }
        }
        m_iFile = iFile;
        m_uID = uID;
        m_uSlot = uSlot;
        return true;
    }
    return false;
}
