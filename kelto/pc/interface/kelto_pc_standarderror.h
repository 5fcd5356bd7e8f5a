#ifndef KELTO_PC_STANDARDERROR_H
#define KELTO_PC_STANDARDERROR_H

// Standard error as this program writes it (assertion reports' first lines, the reasons
// of a failed start): whole lines that never wait for their reader.
//
// A line joins a bounded queue whole, or is dropped and counted when the queue has no
// room for it; the queue is offered to standard error through a description of its own
// opened non-blocking (the shell's stays as it was), or, where none can be opened (another
// user's output), to a writer thread of its own, so a terminal or a pipe that stops
// reading never holds up the thread that wrote. While a console window writes to the
// same terminal or pipe, that window takes the queued lines into its own output between
// its own lines (Kelto_PC_StandardError_TakeLines), so that neither splits a line of
// the other.
//
// Thread-safe: any thread may write a line. Not for signal handlers (it takes a lock);
// a handler writes through Kelto_PC_StandardError_WriteFromSignalHandler.

#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_PC_STANDARD_ERROR_QUEUE_BYTES = 8192;

// A description of the output of its own that never blocks: a terminal opened again by
// its name (or as /dev/tty, when it is the controlling terminal and its name refuses this
// user), a pipe through its /proc entry. O_NONBLOCK on the inherited description would
// reach the shell that shares it. -1 for anything else (a file never blocks), or when the
// output is another user's and no such road is open to this one.
int Kelto_PC_OpenNonBlockingOutput(int iHandle);

// For a pipe or a terminal that could not be opened again (made by another user, such as root
// for a server run with setpriv or sudo -u): the most bytes one write may offer once poll has
// said the output has room; 0 for an output that never blocks (a file, a device). A pipe with
// room has a free page (PIPE_BUF bytes). A terminal says only that it has some room: a small
// piece, which may still wait on a terminal that is nearly full. So the frame's writes go through
// a Kelto_PC_OutputWriter there; a signal handler, which may start no thread, writes pieces.
u32 Kelto_PC_PolledOutputPiece(int iHandle);
// Async-signal-safe. At most uPiece bytes when poll says the output has room now; -1 with
// EAGAIN when it has none. A reader that went away gives write's own error.
long Kelto_PC_WriteWhatFits(int iHandle, u32 uPiece, const char* pcBytes, u32 uLength);

// For a pipe or a terminal that could not be opened again: the one thread that writes to its
// inherited blocking description, so that no other thread ever waits in a write there. Bytes
// are taken into a bounded buffer of its own without waiting, and written in order.
class Kelto_PC_OutputWriter
{
public:
    explicit Kelto_PC_OutputWriter(int iHandle);
    // Never waits for a write under way: a reader that never reads again keeps only the thread,
    // which still writes what it had taken (wait with WaitUntilIdle first for it to be written).
    ~Kelto_PC_OutputWriter();
    Kelto_PC_OutputWriter(const Kelto_PC_OutputWriter&) = delete;
    Kelto_PC_OutputWriter& operator=(const Kelto_PC_OutputWriter&) = delete;

    // False when no thread could be started (nothing is taken then).
    bool IsRunning() const;
    // As many of the bytes as there is room for, at once: their count; -1 with EAGAIN when
    // there is none, -1 with EPIPE once a write failed (a reader that went away).
    long Offer(const char* pcBytes, u32 uLength);
    // Everything taken has been written.
    bool IsIdle() const;
    // At most the time given, for a reader that reads; true when everything was written.
    bool WaitUntilIdle(u32 uMilliseconds);

    // Bytes taken and not yet written: a few pages.
    static const u32 BUFFER_BYTES = 4096;

    struct State;

private:
    // Shared with the thread, which may outlive the owner; outside the tracked heap, as the
    // thread of standard error's road lives to the end of the process.
    State* m_pxState;
};

// Queues the text as one line (its first line end ends it; a line end is added) and
// offers what waits. False when it was dropped: the queue had no room.
bool Kelto_PC_StandardError_WriteLine(const char* pcText, u32 uLength);
// Offers what waits to standard error again (the console window calls it each frame).
void Kelto_PC_StandardError_Flush();
// At exit: offers what waits until it has all been written (the writer thread's bytes too), or
// the time given has passed, for a reader that stopped reading; the time a reader that reads needs.
void Kelto_PC_StandardError_FlushAtExit(u32 uMilliseconds);
// How long an exit waits for a reader to take the last lines (standard error's, and the console window's).
static const u32 KELTO_PC_EXIT_FLUSH_MILLISECONDS = 500;

// Lines dropped since the count was last taken; the count starts again from 0.
u32 Kelto_PC_StandardError_TakeDroppedLines();

// A console window whose output is the destination of standard error (the same terminal,
// pipe or file) takes the queue's lines from then on; true when it is. Only one window
// at a time; Unshare lets it go (only for the window that took it). Either way the road
// to standard error is open afterwards, for a fatal signal's note.
bool Kelto_PC_StandardError_ShareWith(const void* pxWindow, int iOutputHandle);
void Kelto_PC_StandardError_Unshare(const void* pxWindow);
// For the sharing window: moves the waiting lines (each with its line end) into the
// buffer, as many whole lines as fit; returns their bytes.
u32 Kelto_PC_StandardError_TakeLines(char* pcBuffer, u32 uSize);

// Async-signal-safe: the bytes as they are, straight to standard error's own road (never
// waiting), past the queue and the console window. Nothing before the first line or flush.
void Kelto_PC_StandardError_WriteFromSignalHandler(const char* pcBytes, u32 uLength);

#endif
