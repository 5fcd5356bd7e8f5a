#include "kelto/pc/interface/kelto_pc_standarderror.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <cstdlib>
#include <new>

#include "kelto/independent/core/kelto_printf.h"

namespace
{
enum class Road
{
    NOT_OPENED,
    // A description of its own opened non-blocking.
    OWN_DESCRIPTION,
    // A socket (a service manager's journal): sent without waiting.
    SOCKET,
    // A pipe or a terminal that could not be opened again: written only as far as it has room.
    POLLED,
    // A file or a device that never blocks.
    PLAIN,
    // Nothing to write to.
    NONE,
};

struct StandardErrorState
{
    char acQueue[KELTO_PC_STANDARD_ERROR_QUEUE_BYTES];
    u32 uQueued = 0;
    u32 uDropped = 0;
    Road eRoad = Road::NOT_OPENED;
    int iHandle = -1;
    // What standard error was when the road was opened: a new one (redirected) gets a new road.
    dev_t xDevice = 0;
    ino_t xNode = 0;
    const void* pxSharer = nullptr;
    // For Road::POLLED, the most one write offers, and the thread that does write there
    // (none when it could not be started: then only what fits is written).
    u32 uPiece = 0;
    Kelto_PC_OutputWriter* pxWriter = nullptr;
};

// Standard error's writer lives in place, like the rest of this state: nothing to free at exit.
alignas(Kelto_PC_OutputWriter) unsigned char s_acWriter[sizeof(Kelto_PC_OutputWriter)];

// A plain mutex: it has no destructor to run before the reports written at exit.
std::mutex s_xLock;
StandardErrorState s;
std::atomic<int> s_iSignalHandle{-1};
std::atomic<bool> s_bSignalSocket{false};
std::atomic<u32> s_uSignalPiece{0};
// A terminal that has room says only that: a piece of a few lines.
const u32 TERMINAL_PIECE = 128;

void OpenRoad()
{
    if (s.eRoad != Road::NOT_OPENED)
        return;
    struct stat xStat;
    if (fstat(STDERR_FILENO, &xStat) != 0)
    {
        s.eRoad = Road::NONE;
        return;
    }
    s.xDevice = xStat.st_dev;
    s.xNode = xStat.st_ino;
    s.iHandle = Kelto_PC_OpenNonBlockingOutput(STDERR_FILENO);
    if (s.iHandle >= 0)
        s.eRoad = Road::OWN_DESCRIPTION;
    else
    {
        s.iHandle = STDERR_FILENO;
        s.uPiece = Kelto_PC_PolledOutputPiece(STDERR_FILENO);
        s.eRoad = S_ISSOCK(xStat.st_mode) ? Road::SOCKET : s.uPiece ? Road::POLLED : Road::PLAIN;
        if (s.eRoad == Road::POLLED)
        {
            s.pxWriter = new (s_acWriter) Kelto_PC_OutputWriter(STDERR_FILENO);
            if (!s.pxWriter->IsRunning())
            {
                s.pxWriter->~Kelto_PC_OutputWriter();
                s.pxWriter = nullptr;
            }
        }
    }
    s_bSignalSocket.store(s.eRoad == Road::SOCKET);
    s_uSignalPiece.store(s.eRoad == Road::POLLED ? s.uPiece : 0);
    s_iSignalHandle.store(s.iHandle);
}

// Before a line is queued: standard error may have been given another destination.
void FollowStandardError()
{
    struct stat xStat;
    if (s.eRoad == Road::NOT_OPENED || fstat(STDERR_FILENO, &xStat) != 0 ||
        (xStat.st_dev == s.xDevice && xStat.st_ino == s.xNode))
        return;
    if (s.eRoad == Road::OWN_DESCRIPTION)
    {
        s_iSignalHandle.store(-1);
        close(s.iHandle);
    }
    if (s.pxWriter)
        s.pxWriter->~Kelto_PC_OutputWriter();
    s.pxWriter = nullptr;
    s.iHandle = -1;
    s.eRoad = Road::NOT_OPENED;
    OpenRoad();
}

ssize_t Offer(const char* pcBytes, u32 uLength)
{
    if (s.eRoad == Road::SOCKET)
        return send(s.iHandle, pcBytes, uLength, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (s.eRoad == Road::POLLED)
        return s.pxWriter ? s.pxWriter->Offer(pcBytes, uLength)
                          : Kelto_PC_WriteWhatFits(s.iHandle, s.uPiece, pcBytes, uLength);
    return write(s.iHandle, pcBytes, uLength);
}

// Under the lock. True when nothing waits any more.
bool FlushLocked()
{
    if (s.uQueued == 0)
        return true;
    OpenRoad();
    if (s.pxSharer)
        return s.uQueued == 0;
    if (s.eRoad == Road::NONE)
        s.uQueued = 0;
    while (s.uQueued)
    {
        const ssize_t iWritten = Offer(s.acQueue, s.uQueued);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (iWritten <= 0)
        {
            // A reader that went away takes nothing more: Assert!.txt has the reports.
            s.uQueued = 0;
            break;
        }
        std::memmove(s.acQueue, s.acQueue + iWritten, s.uQueued - static_cast<u32>(iWritten));
        s.uQueued -= static_cast<u32>(iWritten);
    }
    return true;
}

bool AppendLocked(const char* pcText, u32 uLength)
{
    if (uLength + 1 > sizeof(s.acQueue) - s.uQueued)
        return false;
    std::memcpy(s.acQueue + s.uQueued, pcText, uLength);
    s.uQueued += uLength;
    s.acQueue[s.uQueued++] = '\n';
    return true;
}

// What a reader that came back was not shown; only where no console window says it.
void NoteDroppedLocked()
{
    if (!s.uDropped || s.pxSharer || s.uQueued)
        return;
    char acNote[128];
    const int iLength = Kelto_PrintfToBfr(
        acNote, "(%u lines of standard error not shown: the output was not read; see Assert!.txt)", sizeof(acNote),
        true, s.uDropped);
    if (iLength > 0 && AppendLocked(acNote, static_cast<u32>(iLength)))
    {
        s.uDropped = 0;
        FlushLocked();
    }
}
} // namespace

int Kelto_PC_OpenNonBlockingOutput(int iHandle)
{
    struct stat xStat;
    if (iHandle < 0 || fstat(iHandle, &xStat) != 0)
        return -1;
    if (isatty(iHandle))
    {
        const char* szName = ttyname(iHandle);
        const int iOwn = szName ? open(szName, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
        // A terminal another user made (a server run with setpriv or runuser in root's terminal)
        // refuses that open; when it is this process's controlling terminal, /dev/tty reaches it
        // for anyone.
        if (iOwn < 0 && tcgetsid(iHandle) != -1)
            return open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        return iOwn;
    }
    if (!S_ISFIFO(xStat.st_mode))
        return -1;
    char szPath[64];
    Kelto_PrintfToBfr(szPath, "/proc/self/fd/%d", sizeof(szPath), true, iHandle);
    return open(szPath, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

u32 Kelto_PC_PolledOutputPiece(int iHandle)
{
    struct stat xStat;
    if (iHandle < 0 || fstat(iHandle, &xStat) != 0)
        return 0;
    if (isatty(iHandle))
        return TERMINAL_PIECE;
    return S_ISFIFO(xStat.st_mode) ? PIPE_BUF : 0;
}

long Kelto_PC_WriteWhatFits(int iHandle, u32 uPiece, const char* pcBytes, u32 uLength)
{
    pollfd xPoll = {iHandle, POLLOUT, 0};
    const int iReady = poll(&xPoll, 1, 0);
    if (iReady < 0)
        return -1;
    // A reader that went away shows as an error or a hang-up: the write then says so at once.
    if (iReady == 0 || !(xPoll.revents & (POLLOUT | POLLERR | POLLHUP)))
    {
        errno = EAGAIN;
        return -1;
    }
    return write(iHandle, pcBytes, uLength < uPiece ? uLength : uPiece);
}

struct Kelto_PC_OutputWriter::State
{
    std::mutex xLock;
    // Told when bytes arrive or the owner leaves, and when what was taken has been written.
    std::condition_variable xWork;
    std::condition_variable xIdle;
    char acBuffer[BUFFER_BYTES];
    u32 uLength = 0;
    bool bWriting = false;
    bool bFailed = false;
    bool bStop = false;
    int iHandle = -1;
    // The owner and the thread: the last to let go frees it.
    std::atomic<int> iUsers{1};
};

namespace
{
void ReleaseWriterState(Kelto_PC_OutputWriter::State* pxState)
{
    if (pxState->iUsers.fetch_sub(1) != 1)
        return;
    close(pxState->iHandle);
    pxState->~State();
    std::free(pxState);
}

void* RunOutputWriter(void* pxArgument)
{
    Kelto_PC_OutputWriter::State& rxState = *static_cast<Kelto_PC_OutputWriter::State*>(pxArgument);
    char acWriting[Kelto_PC_OutputWriter::BUFFER_BYTES];
    {
        std::unique_lock<std::mutex> xGuard(rxState.xLock);
        for (;;)
        {
            rxState.xWork.wait(xGuard, [&rxState] { return rxState.bStop || rxState.uLength; });
            // What was taken before the owner left is still written: the owner's exit waits for
            // it a bounded while (Kelto_PC_OutputWriter::WaitUntilIdle), nothing else does.
            if (rxState.bStop && (rxState.uLength == 0 || rxState.bFailed))
                break;
            const u32 uLength = rxState.uLength;
            std::memcpy(acWriting, rxState.acBuffer, uLength);
            rxState.uLength = 0;
            rxState.bWriting = true;
            xGuard.unlock();
            bool bFailed = false;
            for (u32 uWritten = 0; uWritten < uLength && !bFailed;)
            {
                const ssize_t iWritten = write(rxState.iHandle, acWriting + uWritten, uLength - uWritten);
                if (iWritten > 0)
                    uWritten += static_cast<u32>(iWritten);
                else if (!(iWritten < 0 && errno == EINTR))
                    bFailed = true;
            }
            xGuard.lock();
            rxState.bWriting = false;
            rxState.bFailed = rxState.bFailed || bFailed;
            if (rxState.bFailed)
                rxState.uLength = 0;
            rxState.xIdle.notify_all();
        }
    }
    ReleaseWriterState(&rxState);
    return nullptr;
}
} // namespace

Kelto_PC_OutputWriter::Kelto_PC_OutputWriter(int iHandle) : m_pxState(nullptr)
{
    // A description of its own, the same open file: the owner's handle may be closed or reused
    // while a write of this thread still waits.
    const int iOwn = iHandle >= 0 ? fcntl(iHandle, F_DUPFD_CLOEXEC, 0) : -1;
    void* pxMemory = iOwn >= 0 ? std::malloc(sizeof(State)) : nullptr;
    if (!pxMemory)
    {
        if (iOwn >= 0)
            close(iOwn);
        return;
    }
    m_pxState = new (pxMemory) State;
    m_pxState->iHandle = iOwn;
    m_pxState->iUsers.store(2);
    pthread_attr_t xAttributes;
    pthread_t xThread;
    bool bStarted = pthread_attr_init(&xAttributes) == 0;
    if (bStarted)
    {
        pthread_attr_setdetachstate(&xAttributes, PTHREAD_CREATE_DETACHED);
        bStarted = pthread_create(&xThread, &xAttributes, RunOutputWriter, m_pxState) == 0;
        pthread_attr_destroy(&xAttributes);
    }
    if (!bStarted)
    {
        m_pxState->iUsers.store(1);
        ReleaseWriterState(m_pxState);
        m_pxState = nullptr;
    }
}

Kelto_PC_OutputWriter::~Kelto_PC_OutputWriter()
{
    if (!m_pxState)
        return;
    {
        std::lock_guard<std::mutex> xGuard(m_pxState->xLock);
        m_pxState->bStop = true;
        m_pxState->xWork.notify_all();
    }
    ReleaseWriterState(m_pxState);
}

bool Kelto_PC_OutputWriter::IsRunning() const
{
    return m_pxState != nullptr;
}

long Kelto_PC_OutputWriter::Offer(const char* pcBytes, u32 uLength)
{
    if (!m_pxState)
    {
        errno = EPIPE;
        return -1;
    }
    std::lock_guard<std::mutex> xGuard(m_pxState->xLock);
    if (m_pxState->bFailed)
    {
        errno = EPIPE;
        return -1;
    }
    const u32 uRoom = BUFFER_BYTES - m_pxState->uLength;
    if (uRoom == 0)
    {
        errno = EAGAIN;
        return -1;
    }
    const u32 uTaken = uLength < uRoom ? uLength : uRoom;
    std::memcpy(m_pxState->acBuffer + m_pxState->uLength, pcBytes, uTaken);
    m_pxState->uLength += uTaken;
    m_pxState->xWork.notify_one();
    return uTaken;
}

bool Kelto_PC_OutputWriter::IsIdle() const
{
    if (!m_pxState)
        return true;
    std::lock_guard<std::mutex> xGuard(m_pxState->xLock);
    return m_pxState->uLength == 0 && !m_pxState->bWriting;
}

bool Kelto_PC_OutputWriter::WaitUntilIdle(u32 uMilliseconds)
{
    if (!m_pxState)
        return true;
    std::unique_lock<std::mutex> xGuard(m_pxState->xLock);
    return m_pxState->xIdle.wait_for(xGuard, std::chrono::milliseconds(uMilliseconds), [this] {
        return m_pxState->uLength == 0 && !m_pxState->bWriting;
    });
}

bool Kelto_PC_StandardError_WriteLine(const char* pcText, u32 uLength)
{
    if (!pcText)
        return false;
    u32 uLine = 0;
    while (uLine < uLength && pcText[uLine] && pcText[uLine] != '\n' && pcText[uLine] != '\r')
        ++uLine;
    std::lock_guard<std::mutex> xGuard(s_xLock);
    FollowStandardError();
    FlushLocked();
    NoteDroppedLocked();
    if (!AppendLocked(pcText, uLine))
    {
        ++s.uDropped;
        return false;
    }
    FlushLocked();
    return true;
}

void Kelto_PC_StandardError_FlushAtExit(u32 uMilliseconds)
{
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(uMilliseconds);
    std::lock_guard<std::mutex> xGuard(s_xLock);
    for (;;)
    {
        FlushLocked();
        NoteDroppedLocked();
        // A sharing console window writes the queue itself; a road that is gone takes nothing.
        if (s.pxSharer || s.eRoad == Road::NONE || s.eRoad == Road::NOT_OPENED ||
            (s.uQueued == 0 && (!s.pxWriter || s.pxWriter->IsIdle())))
            return;
        const auto xNow = std::chrono::steady_clock::now();
        if (xNow >= xEnd)
            return;
        const u32 uWait = static_cast<u32>(
            std::min<long long>(10, std::chrono::duration_cast<std::chrono::milliseconds>(xEnd - xNow).count() + 1));
        if (s.pxWriter)
            s.pxWriter->WaitUntilIdle(uWait);
        else
        {
            pollfd xPoll = {s.iHandle, POLLOUT, 0};
            poll(&xPoll, 1, static_cast<int>(uWait));
        }
    }
}

void Kelto_PC_StandardError_Flush()
{
    std::lock_guard<std::mutex> xGuard(s_xLock);
    FlushLocked();
    NoteDroppedLocked();
}

u32 Kelto_PC_StandardError_TakeDroppedLines()
{
    std::lock_guard<std::mutex> xGuard(s_xLock);
    const u32 uDropped = s.uDropped;
    s.uDropped = 0;
    return uDropped;
}

bool Kelto_PC_StandardError_ShareWith(const void* pxWindow, int iOutputHandle)
{
    std::lock_guard<std::mutex> xGuard(s_xLock);
    // Opened now in any case, so that a fatal signal's note finds the road.
    OpenRoad();
    FollowStandardError();
    struct stat xOutput;
    if (!pxWindow || iOutputHandle < 0 || fstat(iOutputHandle, &xOutput) != 0 || s.eRoad == Road::NONE ||
        xOutput.st_dev != s.xDevice || xOutput.st_ino != s.xNode)
        return false;
    if (s.pxSharer && s.pxSharer != pxWindow)
        return false;
    s.pxSharer = pxWindow;
    return true;
}

void Kelto_PC_StandardError_Unshare(const void* pxWindow)
{
    std::lock_guard<std::mutex> xGuard(s_xLock);
    if (s.pxSharer != pxWindow)
        return;
    s.pxSharer = nullptr;
    FlushLocked();
}

u32 Kelto_PC_StandardError_TakeLines(char* pcBuffer, u32 uSize)
{
    if (!pcBuffer)
        return 0;
    std::lock_guard<std::mutex> xGuard(s_xLock);
    u32 uTaken = s.uQueued < uSize ? s.uQueued : uSize;
    while (uTaken && s.acQueue[uTaken - 1] != '\n')
        --uTaken;
    std::memcpy(pcBuffer, s.acQueue, uTaken);
    std::memmove(s.acQueue, s.acQueue + uTaken, s.uQueued - uTaken);
    s.uQueued -= uTaken;
    return uTaken;
}

void Kelto_PC_StandardError_WriteFromSignalHandler(const char* pcBytes, u32 uLength)
{
    const int iHandle = s_iSignalHandle.load();
    if (iHandle < 0 || !pcBytes)
        return;
    const u32 uPiece = s_uSignalPiece.load();
    // A polled road gets what fits now, a piece at a time: a crash's note never waits for a reader.
    for (u32 uWritten = 0; uPiece && uWritten < uLength;)
    {
        const long iWritten = Kelto_PC_WriteWhatFits(iHandle, uPiece, pcBytes + uWritten, uLength - uWritten);
        if (iWritten <= 0)
            return;
        uWritten += static_cast<u32>(iWritten);
    }
    if (uPiece)
        return;
    ssize_t iIgnored = s_bSignalSocket.load() ? send(iHandle, pcBytes, uLength, MSG_DONTWAIT | MSG_NOSIGNAL)
                                              : write(iHandle, pcBytes, uLength);
    (void)iIgnored;
}
