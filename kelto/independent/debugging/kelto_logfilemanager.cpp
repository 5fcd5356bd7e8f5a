/*
 * Puts log text into files that stay open between calls, each found by the hash of its redirected
 * path. Write finds the record of that hash or opens one on first use, then sends the text in
 * cleaned chunks. Open creates or reopens a file ahead of any text, Close gives its record back,
 * and Shutdown ends logging for the rest of the run. The record table and its count change only
 * under the manager lock, and a file's handle is used under that file's own lock.
 */
#include "kelto/independent/debugging/kelto_logfilemanager.h"

#include <cstring>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// sizeof of these arrays counts the terminating zero, so each write passes sizeof - 1 to keep it
// out of the file.
const char XML_HEADER[] = "<?xml version=\"1.0\"?><kelto>";
// Must end in exactly XML_CLOSING_TAG, because each append steps back over that tag and writes it
// again.
const char XML_CLOSED_HEADER[] = "<?xml version=\"1.0\"?><kelto></kelto>";
const char XML_CLOSING_TAG[] = "</kelto>";
// Includes the terminating zero. A chunk is also the unit of locking in Write, so a longer text
// can have another thread's text between its pieces.
const u32 CHUNK_BYTES = 1024;

// Registered first, so destroyed last: the memory manager's exit report, which
// runs after every ordinary static object, still has its log files.
constinit Kelto_LogFile_Manager s_xLogFileManager __attribute__((init_priority(101)));

// A short write counts as a failure, though the bytes that did go out stay in the file.
bool WriteAll(int xHandle, const void* pData, u32 uBytes)
{
    u32 uWritten = 0;
    return Platform_LogFile_Write(xHandle, pData, uBytes, &uWritten) && uWritten == uBytes;
}

// Copies the next piece of text into the chunk, writing a carriage return
// before each line feed that does not follow one in the text. Returns the
// chunk's length; rbDone is set once the terminating zero was copied.
u32 FillChunk(const char*& rpxCursor, const char* pxTextStart, char* pxChunk, bool& rbDone)
{
    u32 uUsed = 0;
    rbDone = false;
    // One pass adds at most two bytes and the terminating zero needs a third. With 1021 bytes used
    // a "\r\n" pair still fits and the zero lands at index 1023; with 1022 used the chunk is
    // complete.
    while (CHUNK_BYTES - uUsed >= 3)
    {
        char c = *rpxCursor;
        if (c == 0)
        {
            pxChunk[uUsed] = 0;
            rbDone = true;
            return uUsed;
        }
        // Looks back in the source text, not in the chunk, so a "\r" that ended the previous chunk
        // is still seen. The start test keeps the first character from reading before the text.
        if (c == '\n' && (rpxCursor == pxTextStart || rpxCursor[-1] != '\r'))
            pxChunk[uUsed++] = '\r';
        // Log lines carry outside text (names, file lines): a control character
        // or escape sequence of theirs would act on the terminal of whoever reads
        // the log. C0 controls but tab, line feed and carriage return, DEL, and
        // the C1 controls in their UTF-8 form become '?'.
        const unsigned char ucByte = static_cast<unsigned char>(c);
        // Readable even at the last character, where it is the terminating zero.
        const unsigned char ucNext = static_cast<unsigned char>(rpxCursor[1]);
        if (ucByte == 0xC2 && ucNext >= 0x80 && ucNext <= 0x9F)
        {
            pxChunk[uUsed++] = '?';
            rpxCursor += 2;
            continue;
        }
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative, fall
        // below 0x20 and turn all UTF-8 text into '?'.
        if ((ucByte < 0x20 && c != '\t' && c != '\n' && c != '\r') || ucByte == 0x7F)
            c = '?';
        pxChunk[uUsed++] = c;
        ++rpxCursor;
    }
    pxChunk[uUsed] = 0;
    return uUsed;
}
} // namespace

Kelto_LogFile_Manager& Kelto_LogFile_Manager::GetInstance()
{
    return s_xLogFileManager;
}

u32 Kelto_LogFile_Manager::HashPath(const char* szPath)
{
    // The name hash folds case and reads "\" as "/", so spellings of one path share a file.
    return Kelto_GetHashID(szPath);
}

// Does nothing more after an explicit Shutdown, which has already set m_bClosed.
Kelto_LogFile_Manager::~Kelto_LogFile_Manager()
{
    Shutdown();
}

// Counts records in use, which includes one whose reopening failed and that has no valid handle.
u32 Kelto_LogFile_Manager::GetNumOpenFiles() const
{
    Platform_EnterCriticalSection(&m_xLock);
    u32 uCount = m_uNumAllocated;
    Platform_LeaveCriticalSection(&m_xLock);
    return uCount;
}

// The caller holds m_xLock. The in-use flag decides whether a record counts, because a free one
// merely has its hash set to 0.
Kelto_LogFile_Metadata* Kelto_LogFile_Manager::Find(u32 uPathHash)
{
    for (Kelto_LogFile_Metadata& rxMetadata : m_axMetadata)
    {
        if (rxMetadata.m_bInUse && rxMetadata.m_uPathHash == uPathHash)
            return &rxMetadata;
    }
    return nullptr;
}

void Kelto_LogFile_Manager::ReportLimit()
{
    // The report's own log writes may come back here when they need a new
    // file; the flag keeps them from reporting again.
    if (m_bReportingLimit.exchange(true))
        return;
    KELTO_ASSERT(false, "Need to increase MAX_OPEN_LOGFILES!");
    m_bReportingLimit.store(false);
}

// Works in two ways. With an existing record, whose lock the caller holds and whose handle is
// already closed, it only puts in a new handle, so a reopening succeeds even with all 32 records
// taken. Without one it claims a free record. After Shutdown it returns null with rbLimitReached
// false, so a late write fails quietly.
Kelto_LogFile_Metadata* Kelto_LogFile_Manager::OpenInternal(const char* szRedirectedPath,
                                                            Kelto_LogFile_Type eLogfileType, u32 uPathHash,
                                                            Kelto_LogFile_Metadata* pxExistingMetadata,
                                                            bool& rbLimitReached)
{
    rbLimitReached = false;
    if (m_bClosed)
        return nullptr;
    if (!pxExistingMetadata && m_uNumAllocated >= MAX_OPEN_LOGFILES)
    {
        rbLimitReached = true;
        return nullptr;
    }
    if (pxExistingMetadata)
    {
        KELTO_ASSERT(pxExistingMetadata->m_xFileHandle == KELTO_INVALID_LOGFILE_HANDLE, "");
        KELTO_ASSERT(pxExistingMetadata->m_eType == eLogfileType, "");
        KELTO_ASSERT(pxExistingMetadata->m_uPathHash == uPathHash, "");
    }

    // Created before a record is claimed, so a failure leaves the table and the count as they
    // were.
    int xHandle = Platform_LogFile_Create(szRedirectedPath, eLogfileType);
    if (xHandle == KELTO_INVALID_LOGFILE_HANDLE)
        return nullptr;

    Kelto_LogFile_Metadata* pxMetadata = pxExistingMetadata;
    if (pxMetadata)
    {
        pxMetadata->m_xFileHandle = xHandle;
    }
    else
    {
        // Finds a free record every time: the count was below MAX_OPEN_LOGFILES, and count and
        // flags change together under m_xLock.
        for (Kelto_LogFile_Metadata& rxMetadata : m_axMetadata)
        {
            if (!rxMetadata.m_bInUse)
            {
                pxMetadata = &rxMetadata;
                break;
            }
        }
        pxMetadata->m_bInUse = true;
        pxMetadata->m_eType = eLogfileType;
        pxMetadata->m_uPathHash = uPathHash;
        pxMetadata->m_xFileHandle = xHandle;
        ++m_uNumAllocated;
        // Taken while the caller still holds m_xLock. A thread that finds the new record later has
        // to wait until the XML header is in the file.
        Platform_EnterCriticalSection(&pxMetadata->m_xLock);
    }

    switch (eLogfileType)
    {
    case LOGFILE_TYPE_PLAIN_TEXT:
        break;
    case LOGFILE_TYPE_XML:
        WriteAll(xHandle, XML_HEADER, sizeof(XML_HEADER) - 1);
        break;
    case LOGFILE_TYPE_XML_CLOSED:
        WriteAll(xHandle, XML_CLOSED_HEADER, sizeof(XML_CLOSED_HEADER) - 1);
        break;
    default:
        KELTO_ASSERT(false, "");
        break;
    }
    return pxMetadata;
}

// A path already known has its handle closed and the file created again in the same record, which
// must have been opened with the same type.
bool Kelto_LogFile_Manager::Open(const char* szPath, Kelto_LogFile_Type eLogfileType)
{
    char szRedirected[KELTO_LOGFILE_MAX_PATH];
    const char* szRedirectedPath = Kelto_LogFile_RedirectPath(szPath, szRedirected, sizeof(szRedirected));
    u32 uPathHash = HashPath(szRedirectedPath);

    bool bLimitReached = false;
    Platform_EnterCriticalSection(&m_xLock);
    Kelto_LogFile_Metadata* pxMetadata = Find(uPathHash);
    bool bOpen;
    if (pxMetadata)
    {
        Platform_EnterCriticalSection(&pxMetadata->m_xLock);
        if (pxMetadata->m_xFileHandle != KELTO_INVALID_LOGFILE_HANDLE)
        {
            Platform_LogFile_Close(pxMetadata->m_xFileHandle);
            pxMetadata->m_xFileHandle = KELTO_INVALID_LOGFILE_HANDLE;
        }
        OpenInternal(szRedirectedPath, eLogfileType, uPathHash, pxMetadata, bLimitReached);
        // Read from the record, since a failed reopening leaves the record in use with an invalid
        // handle. Write then returns false for this path until a later Open succeeds or Close
        // frees the record.
        bOpen = pxMetadata->m_xFileHandle != KELTO_INVALID_LOGFILE_HANDLE;
        Platform_LeaveCriticalSection(&pxMetadata->m_xLock);
    }
    else
    {
        pxMetadata = OpenInternal(szRedirectedPath, eLogfileType, uPathHash, nullptr, bLimitReached);
        bOpen = pxMetadata != nullptr;
        if (pxMetadata)
            Platform_LeaveCriticalSection(&pxMetadata->m_xLock);
    }
    Platform_LeaveCriticalSection(&m_xLock);
    if (bLimitReached)
        ReportLimit();
    return bOpen;
}

// Opens the file on the first text for a path. Null text gives false; empty text gives true
// without opening anything.
bool Kelto_LogFile_Manager::Write(const char* szPath, const char* szText, u32 uLength, Kelto_LogFile_Type eLogfileType)
{
    (void)uLength; // the text is zero-terminated; the chunking walks it to its end
    if (!szText)
        return false;
    char szRedirected[KELTO_LOGFILE_MAX_PATH];
    const char* szRedirectedPath = Kelto_LogFile_RedirectPath(szPath, szRedirected, sizeof(szRedirected));
    u32 uPathHash = HashPath(szRedirectedPath);

    bool bResult = true;
    bool bDone = false;
    const char* pxCursor = szText;
    char acChunk[CHUNK_BYTES];
    while (bResult && !bDone)
    {
        u32 uChunkBytes = FillChunk(pxCursor, szText, acChunk, bDone);
        // Reached with empty text, or when the last chunk was filled just as the text ended: 1022
        // plain letters fill one chunk with bDone still false, and the next call returns 0.
        if (uChunkBytes == 0)
            return true;

        bool bLimitReached = false;
        Platform_EnterCriticalSection(&m_xLock);
        Kelto_LogFile_Metadata* pxMetadata = Find(uPathHash);
        // Locked before the manager lock is dropped. In between, Close could otherwise free the
        // record and another path could claim it.
        if (pxMetadata)
            Platform_EnterCriticalSection(&pxMetadata->m_xLock);
        else
            pxMetadata = OpenInternal(szRedirectedPath, eLogfileType, uPathHash, nullptr, bLimitReached);
        Platform_LeaveCriticalSection(&m_xLock);
        if (!pxMetadata)
        {
            if (bLimitReached)
                ReportLimit();
            return false;
        }

        // Plain text may go into an open XML document.
        bool bTypeMatches = (pxMetadata->m_eType == eLogfileType) ||
                            ((pxMetadata->m_eType == LOGFILE_TYPE_XML) && (eLogfileType == LOGFILE_TYPE_PLAIN_TEXT));
        // The record's type, not the argument, decides how the text is placed, so a mismatched
        // call still leaves a closed XML document complete.
        Kelto_LogFile_Type eRecordType = pxMetadata->m_eType;
        int xHandle = pxMetadata->m_xFileHandle;
        if (xHandle == KELTO_INVALID_LOGFILE_HANDLE)
            bResult = false;
        // The text overwrites the closing tag, which is then written again: "<kelto></kelto>" plus
        // "abc" gives "<kelto>abc</kelto>". This is repeated for each chunk.
        if (bResult && eRecordType == LOGFILE_TYPE_XML_CLOSED)
            bResult = Platform_LogFile_SeekBeforeClosingTag(xHandle);
        if (bResult)
            bResult = WriteAll(xHandle, acChunk, uChunkBytes);
        if (bResult && eRecordType == LOGFILE_TYPE_XML_CLOSED)
            bResult = WriteAll(xHandle, XML_CLOSING_TAG, sizeof(XML_CLOSING_TAG) - 1);
        Platform_LeaveCriticalSection(&pxMetadata->m_xLock);

        // Reported outside the file's lock: the report writes log files itself.
        if (!bTypeMatches)
        {
            KELTO_ASSERT((pxMetadata->m_eType == eLogfileType) ||
                             ((pxMetadata->m_eType == LOGFILE_TYPE_XML) && (eLogfileType == LOGFILE_TYPE_PLAIN_TEXT)),
                         "Mismatched macro usage?");
        }
    }
    return bResult;
}

// Frees the record for any other path. A later Write to the same path claims a record anew and
// creates the file again.
void Kelto_LogFile_Manager::Close(const char* szPath)
{
    char szRedirected[KELTO_LOGFILE_MAX_PATH];
    const char* szRedirectedPath = Kelto_LogFile_RedirectPath(szPath, szRedirected, sizeof(szRedirected));
    u32 uPathHash = HashPath(szRedirectedPath);

    Platform_EnterCriticalSection(&m_xLock);
    Kelto_LogFile_Metadata* pxMetadata = Find(uPathHash);
    if (pxMetadata)
    {
        Platform_EnterCriticalSection(&pxMetadata->m_xLock);
        if (pxMetadata->m_xFileHandle != KELTO_INVALID_LOGFILE_HANDLE)
            Platform_LogFile_Close(pxMetadata->m_xFileHandle);
        pxMetadata->m_xFileHandle = KELTO_INVALID_LOGFILE_HANDLE;
        pxMetadata->m_bInUse = false;
        pxMetadata->m_uPathHash = 0;
        Platform_LeaveCriticalSection(&pxMetadata->m_xLock);
        --m_uNumAllocated;
    }
    Platform_LeaveCriticalSection(&m_xLock);
    // Raised after the lock is released and only tests for null, since the record may already
    // belong to another path.
    KELTO_ASSERTF(pxMetadata, "Close() called on unexpected file %s", szPath);
}

// Final: m_bClosed is never cleared, so OpenInternal refuses every later request.
void Kelto_LogFile_Manager::Shutdown()
{
    Platform_EnterCriticalSection(&m_xLock);
    if (!m_bClosed)
    {
        for (Kelto_LogFile_Metadata& rxMetadata : m_axMetadata)
        {
            if (!rxMetadata.m_bInUse)
                continue;
            // Waits for a write in progress, which holds only the file's lock by then.
            Platform_EnterCriticalSection(&rxMetadata.m_xLock);
            if (rxMetadata.m_xFileHandle != KELTO_INVALID_LOGFILE_HANDLE)
                Platform_LogFile_Close(rxMetadata.m_xFileHandle);
            rxMetadata.m_xFileHandle = KELTO_INVALID_LOGFILE_HANDLE;
            rxMetadata.m_bInUse = false;
            rxMetadata.m_uPathHash = 0;
            Platform_LeaveCriticalSection(&rxMetadata.m_xLock);
        }
        m_uNumAllocated = 0;
        m_bClosed = true;
    }
    Platform_LeaveCriticalSection(&m_xLock);
}
