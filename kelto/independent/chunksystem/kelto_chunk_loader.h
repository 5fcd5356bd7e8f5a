#ifndef KELTO_CHUNK_LOADER_H
#define KELTO_CHUNK_LOADER_H

// Loading of data files: the file's magic is checked, then every chunk goes to the reader
// of its four-letter code until the zero end marker, a broken chunk or an abort request.
// The loader knows the engine's codes with their header sizes; each subsystem installs the
// reader of its codes as it starts (usually through a Kelto_Chunk_ReaderRegistrar). Codes
// the loader does not know go to the project's chunk handler. Loads nest: a reader may load
// another file, but never one that the running load on its thread still has open (reported
// and refused, so that files naming themselves or each other cannot recurse).

#include <cstring>
#include <functional>
#include <type_traits>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

// The loader's header buffer holds the largest header a reader may declare.
static const u32 uKELTO_MAX_CHUNKHEADER_SIZE = 512;

// Readers get the header buffer, filled with their declared header, and either the stream
// or the file handle under it; true when the chunk was read. They must not read beyond it.
typedef bool (*Kelto_Chunk_StreamReader)(u32* puHeader, Kelto_Chunk_Stream& xStream);
typedef bool (*Kelto_Chunk_HandleReader)(u32* puHeader, s32 iFileHandle);
// The project handler gets the buffer with only the code read; for a code it takes it reads
// the header itself (GetNewChunkHeader) and the data; for any other it reads nothing and
// returns false.
typedef bool (*Kelto_Chunk_ProjectHandler)(u32* puHeader, Kelto_Chunk_Stream& xStream);
typedef void (*Kelto_Chunk_FileBeginCallback)(const char* szFileName);
typedef void (*Kelto_Chunk_FileEndCallback)(bool bSucceeded);

enum Kelto_Chunk_ReaderKind : u8
{
    KELTO_CHUNK_READER_SKIPPED = 0, // header read, data skipped without a message
    KELTO_CHUNK_READER_STREAM = 1,
    KELTO_CHUNK_READER_HANDLE = 2,
};

bool Kelto_Chunk_LoadFile(const char* szPath);
bool Kelto_Chunk_LoadFileEx(const char* szPath, bool bFailureHandledExternally);
// Processes a file that the caller opened and will close.
bool Kelto_Chunk_ProcessOpenFile(s32 iHandle);
// False when the magic is bad or processing stopped because the stream broke (a reader that
// overran its chunk, data cut short); chunks whose readers failed but were skipped cleanly
// still count as loaded.
bool Kelto_Chunk_ProcessFile(s32 iHandle);
// Reads and dispatches one chunk; false when there is no further chunk to process.
bool Kelto_Chunk_ProcessNextChunk(Kelto_Chunk_Stream& xStream);

void Kelto_Chunk_SetProjectChunkHandler(Kelto_Chunk_ProjectHandler pfnHandler);
void Kelto_Chunk_SetFileCallbacks(Kelto_Chunk_FileBeginCallback pfnBegin, Kelto_Chunk_FileEndCallback pfnEnd);
s32 Kelto_Chunk_GetLoadDepth();
// Readers that keep state between the chunks of one file key it by the load reading them: each
// processing of a file has an ID of its own (never 0), current on its thread while its chunks are
// read; a nested load has its own and the outer one is current again when it returns. 0 outside
// any load.
u32 Kelto_Chunk_GetCurrentLoadID();
// Called on the loading thread when a processing of a file ends (nested ones too), with its ID,
// so that a reader can finish and drop what it kept for that load. Installed during static
// initialisation; at most KELTO_CHUNK_MAX_LOADEND_CALLBACKS.
typedef void (*Kelto_Chunk_LoadEndCallback)(u32 uLoadID);
static const u32 KELTO_CHUNK_MAX_LOADEND_CALLBACKS = 16;
void Kelto_Chunk_AddLoadEndCallback(Kelto_Chunk_LoadEndCallback pfnCallback);
// Called by readers once per element of long loops.
void Kelto_Chunk_LoadingTick();
// Rewrites the prefix of szPath that names the loading file's directory with that file's
// own spelling of it; szPath is unchanged otherwise.
void Kelto_Chunk_MatchPathToLoadingFile(s32 iHandle, char* szPath);
// Asks every running file loop to stop at its next chunk; nothing when no file is loading.
void Kelto_Chunk_RequestAbort();
bool Kelto_Chunk_IsAbortRequested();

// What a reader enters into a table that the frame also reads (the blueprint types, the entities)
// is entered on the main thread, the frame's: the reader builds what it read apart, then hands the
// entering to this, which returns once it has run. Outside a worker's load it runs at once; on the
// asynchronous loader's worker it runs on the main thread (Kelto_AsyncLoader), the worker waiting.
void Kelto_Chunk_RunOnMainThread(const std::function<void()>& xEnter);
// Installed by the loader that runs loads on a thread of its own (null: none); the runner decides
// by the calling thread whether to hand the work over or run it at once.
typedef void (*Kelto_Chunk_MainThreadRunner)(const std::function<void()>& xWork);
void Kelto_Chunk_SetMainThreadRunner(Kelto_Chunk_MainThreadRunner pfnRunner);

// Installs the reader of a code of the loader's table and returns the one it replaces (null
// for none). A code outside the table, or of another reader kind, is reported and refused.
Kelto_Chunk_StreamReader Kelto_Chunk_SetStreamReader(u32 uCode, Kelto_Chunk_StreamReader pfnReader);
Kelto_Chunk_HandleReader Kelto_Chunk_SetHandleReader(u32 uCode, Kelto_Chunk_HandleReader pfnReader);
Kelto_Chunk_StreamReader Kelto_Chunk_GetStreamReader(u32 uCode);
// The loader's entry for a code: false when the code is not in its table.
bool Kelto_Chunk_GetTableEntry(u32 uCode, Kelto_Chunk_ReaderKind* peKind, u32* puHeaderSize);

// State that a reader carries from one chunk to later chunks of the same file (a value that
// earlier chunks leave for a later one to take). Every file being processed has its own: a
// nested load starts from the initial value, and when it ends the file that started it goes
// on with its own value. Files are processed on one thread each, so the values are per thread;
// a reader called outside any load (directly on a stream) uses one more value of its thread.
// Objects of this kind are globals, made during static initialisation.
class Kelto_Chunk_FileStateSlot
{
protected:
    explicit Kelto_Chunk_FileStateSlot(u64 uInitialBits);
    // The value of the file this thread is processing.
    u64& Bits() const;

private:
    u32 m_uSlot;
};

template <class T>
class Kelto_Chunk_FileState : private Kelto_Chunk_FileStateSlot
{
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(u64), "a file state is a small plain value");

public:
    explicit Kelto_Chunk_FileState(T xInitial) : Kelto_Chunk_FileStateSlot(ToBits(xInitial)) {}
    T Get() const
    {
        T x;
        std::memcpy(&x, &Bits(), sizeof(T));
        return x;
    }
    void Set(T x) { Bits() = ToBits(x); }

private:
    static u64 ToBits(T x)
    {
        u64 u = 0;
        std::memcpy(&u, &x, sizeof(T));
        return u;
    }
};

// A global object of this kind installs a reader during static initialisation.
class Kelto_Chunk_ReaderRegistrar
{
public:
    Kelto_Chunk_ReaderRegistrar(u32 uCode, Kelto_Chunk_StreamReader pfnReader)
    {
        Kelto_Chunk_SetStreamReader(uCode, pfnReader);
    }
    Kelto_Chunk_ReaderRegistrar(u32 uCode, Kelto_Chunk_HandleReader pfnReader)
    {
        Kelto_Chunk_SetHandleReader(uCode, pfnReader);
    }
};

#endif
