#ifndef KELTO_LOGFILEMANAGER_H
#define KELTO_LOGFILEMANAGER_H

// Keeps up to 32 log files open for the whole run, each found by the hash of
// its redirected path and appended to under its own lock. The manager lock is
// always taken before a file's lock and released before the text is written.

#include <atomic>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/pc/core/kelto_platform_multithread.h"

const int KELTO_INVALID_LOGFILE_HANDLE = -1;

struct Kelto_LogFile_Metadata
{
    Kelto_LogFile_Type m_eType = LOGFILE_TYPE_PLAIN_TEXT;
    u32 m_uPathHash = 0;
    int m_xFileHandle = KELTO_INVALID_LOGFILE_HANDLE;
    bool m_bInUse = false;
    Kelto_CriticalSection m_xLock;
};

class Kelto_LogFile_Manager
{
public:
    static const u32 MAX_OPEN_LOGFILES = 32;

    // Constant-initialised, so the global manager works before (and during)
    // every other static initialiser.
    constexpr Kelto_LogFile_Manager() : m_xLock(), m_axMetadata(), m_uNumAllocated(0), m_bClosed(false),
                                        m_bReportingLimit(false) {}
    ~Kelto_LogFile_Manager();
    Kelto_LogFile_Manager(const Kelto_LogFile_Manager&) = delete;
    Kelto_LogFile_Manager& operator=(const Kelto_LogFile_Manager&) = delete;

    bool Open(const char* szPath, Kelto_LogFile_Type eLogfileType);
    bool Write(const char* szPath, const char* szText, u32 uLength, Kelto_LogFile_Type eLogfileType);
    void Close(const char* szPath);
    void Shutdown();

    u32 GetNumOpenFiles() const;

    static Kelto_LogFile_Manager& GetInstance();
    static u32 HashPath(const char* szPath);

private:
    // Called with the manager lock held; a new record comes back locked.
    // Sets rbLimitReached instead of reporting: the report must wait until
    // the manager lock is released (it writes the assertion log).
    Kelto_LogFile_Metadata* OpenInternal(const char* szRedirectedPath, Kelto_LogFile_Type eLogfileType,
                                         u32 uPathHash, Kelto_LogFile_Metadata* pxExistingMetadata,
                                         bool& rbLimitReached);
    Kelto_LogFile_Metadata* Find(u32 uPathHash);
    void ReportLimit();

    mutable Kelto_CriticalSection m_xLock;
    Kelto_LogFile_Metadata m_axMetadata[MAX_OPEN_LOGFILES];
    u32 m_uNumAllocated;
    bool m_bClosed;
    std::atomic<bool> m_bReportingLimit;
};

// File primitives of the platform, used only by the manager. Paths use "\" or "/".
int Platform_LogFile_Create(const char* szPath, Kelto_LogFile_Type eLogfileType);
bool Platform_LogFile_Write(int xHandle, const void* pData, u32 uBytes, u32* puBytesWritten);
void Platform_LogFile_Close(int xHandle);
bool Platform_LogFile_SeekBeforeClosingTag(int xHandle);

#endif
