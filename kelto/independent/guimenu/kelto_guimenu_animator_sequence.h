#ifndef KELTO_GUIMENU_ANIMATOR_SEQUENCE_H
#define KELTO_GUIMENU_ANIMATOR_SEQUENCE_H

// Animator sequences: named key-frame tracks that menu objects play through their animators.
// A sequence holds frames of one data type, the start of each frame as a fraction of its
// duration, playback flags, an optional easing, an optional console variable that drives the
// position instead of time, and its trigger list. Sequences come from "UIAN" chunks and live in
// one global store keyed by the hash of their name until DeleteAllSequences; a name already in
// the store is never read again (its block is skipped byte for byte).
//
// Counts read from the file (frames, sequences, folder entries and sub-folders) are checked
// against the bytes left before anything is allocated, and folders nest at most
// MAX_FOLDER_DEPTH deep. No frame access reads outside the arrays.
//
// Threads: chunks are read on the loader's thread; the store is guarded by the GUI lock, which
// the "UIAN" reader holds for its chunk and every store operation takes.

#include <memory>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

class Kelto_Chunk_Stream;

enum Kelto_GUIMenu_Animator_DataType : u32
{
    KELTO_GUIMENU_ANIMATOR_DATA_TYPE_NONE = 0,
    KELTO_GUIMENU_ANIMATOR_DATA_TYPE_FLOAT = 1,
    KELTO_GUIMENU_ANIMATOR_DATA_TYPE_INT = 2,
    KELTO_GUIMENU_ANIMATOR_DATA_TYPE_VECTOR2 = 3,
    KELTO_GUIMENU_ANIMATOR_DATA_TYPE_UVSET = 4,
    KELTO_GUIMENU_ANIMATOR_DATA_TYPE_RGBA = 5,
};

class Kelto_GUIMenu_Animator_Sequence
{
public:
    // Playback flags.
    static constexpr u32 FLAG_LOOP = 0x1;
    static constexpr u32 FLAG_INTERPOLATE = 0x2;
    static constexpr u32 FLAG_PING_PONG = 0x4;
    // An animator that stops being active runs on to either end.
    static constexpr u32 FLAG_PLAY_TO_END = 0x8;
    // UV sets hand both neighbouring frames and the fraction to the owner.
    static constexpr u32 FLAG_UV_CROSS_FADE = 0x10;
    static constexpr u32 HIGHEST_VERSION = 5;
    // Frame counts from here on are reported (and read when the bytes hold them).
    static constexpr u32 LARGE_FRAME_COUNT = 1024;
    static constexpr u32 MAX_FOLDER_DEPTH = 32;

    // Registers the sequence under the hash of the name; a hash already in the store is
    // reported and the store keeps the sequence it had.
    explicit Kelto_GUIMenu_Animator_Sequence(const char* szName);
    // Leaves the store when the store's entry of its hash is this sequence.
    ~Kelto_GUIMenu_Animator_Sequence();
    Kelto_GUIMenu_Animator_Sequence(const Kelto_GUIMenu_Animator_Sequence&) = delete;
    Kelto_GUIMenu_Animator_Sequence& operator=(const Kelto_GUIMenu_Animator_Sequence&) = delete;

    static Kelto_GUIMenu_Animator_Sequence* FindSequence(u32 uHashID);
    static void DeleteAllSequences();
    static u32 GetSequenceCount();

    // The sequence block (versions 0 to 5). False for an unknown version or a block the bytes
    // left cannot hold; the sequence then keeps what it had.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    // Reads one sequence block and drops it.
    static bool SkipChunkData(Kelto_Chunk_Stream& rxStream);
    // Reads one folder block (and its sub-folders) and drops it.
    static bool ReadAnimatorFolder(Kelto_Chunk_Stream& rxStream);
    // The contents of a "UIAN" chunk of that version: the sequences, then (version 1) the folders.
    static bool ReadChunk(Kelto_Chunk_Stream& rxStream, u32 uChunkVersion);

    // 0 (reported "invalid frame") for an index outside the frames.
    f32 GetFrameKey(u32 uFrame) const;
    // Null (reported "invalid frame") for an index outside the frames.
    const void* GetFrameValue(u32 uFrame) const;
    // Bytes of one value; 0 (reported "invalid data type") for another type.
    static u32 GetFrameSize(u32 eDataType);
    static void CopyFrameValue(void* pDestination, u32 uDestinationIndex, const void* pSource, u32 uSourceIndex,
                               u32 eDataType);

    u32 GetHashID() const { return m_uHashID; }
    u32 GetStateMask() const { return m_uStateMask; }
    u32 GetModifierType() const { return m_eModifierType; }
    u32 GetDataType() const { return m_eDataType; }
    u32 GetNumberOfFrames() const { return m_uNumberOfFrames; }
    f32 GetDuration() const { return m_fDuration; }
    u32 GetFlags() const { return m_uFlags; }
    bool GetInterpolate() const { return (m_uFlags & FLAG_INTERPOLATE) != 0; }
    bool IsLooping() const { return (m_uFlags & FLAG_LOOP) != 0; }
    bool IsPingPong() const { return (m_uFlags & FLAG_PING_PONG) != 0; }
    bool IsPlayToEnd() const { return (m_uFlags & FLAG_PLAY_TO_END) != 0; }
    Kelto_GUIMenu_ConsoleVar& GetDrivingVar() { return m_xDrivingVar; }
    bool UsesGlobalClock() const { return m_bUseGlobalClock; }
    bool IsSmoothingDrivingVar() const { return m_bSmoothDrivingVar; }
    f32 GetSmoothingTime() const { return m_fSmoothingTime; }
    u32 GetEasing() const { return m_eEasing; }
    Kelto_GUIMenu_Trigger& GetTriggers() { return m_xTriggers; }

    static bool IsLegacyStateMode();
    static f32 GetGlobalClock();
    // The GUI render advances the clock by the frame time.
    static void AdvanceGlobalClock(f32 fSeconds);

private:
    static bool ReadFolder(Kelto_Chunk_Stream& rxStream, u32 uDepth);

    u32 m_uStateMask = 0;
    u32 m_eModifierType = 0;
    u32 m_eDataType = KELTO_GUIMENU_ANIMATOR_DATA_TYPE_NONE;
    u32 m_uNumberOfFrames = 0;
    std::unique_ptr<f32[]> m_pfFrameKeys;
    // Values by frame, each GetFrameSize bytes, in 32-bit words.
    std::unique_ptr<u32[]> m_puFrameData;
    f32 m_fDuration = 0.0f;
    Kelto_GUIMenu_ConsoleVar m_xDrivingVar;
    bool m_bUseGlobalClock = false;
    bool m_bSmoothDrivingVar = false;
    f32 m_fSmoothingTime = 0.0f;
    u32 m_eEasing = 0;
    u32 m_uFlags = 0;
    u32 m_uHashID = 0;
    Kelto_GUIMenu_Trigger m_xTriggers;
};

#endif
