#ifndef KELTO_FACIALANIMATION_SYSTEM_H
#define KELTO_FACIALANIMATION_SYSTEM_H

// The owner of what facial animation shares between entities: the faces and face animations
// loaded from level data, kept per resource bank under their hash IDs, and the registry of
// facial-animation handlers by the GUID of the entity or cutscene actor that wears the face.
// Once per frame (the last update step) it drives every registered handler. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_FacialAnimation_AnimationHandler;
class Kelto_FacialAnimation_Face;
class Kelto_FacialAnimation_FaceAnimation;

class Kelto_FacialAnimation_System
{
public:
    static constexpr u32 NUM_SET_BUCKETS = 1024;
    static constexpr int PROFILE_TIMER = 75;

    // Installs the system as the reader of the "FACE" and "FAAN" chunks.
    static void Initialise();
    // Both drop every handler registration; the handlers belong to their owners.
    static void ResetForLevel();
    static void Shutdown();
    static void Update();

    static bool AddAnimationHandler(u32 uGuid, Kelto_FacialAnimation_AnimationHandler* pxHandler);
    static bool RemoveAnimationHandler(u32 uGuid);
    static Kelto_FacialAnimation_AnimationHandler* FindAnimationHandler(u32 uGuid);
    static u32 GetNumAnimationHandlers();

    static Kelto_FacialAnimation_Face* FindFace(u32 uHash);
    static Kelto_FacialAnimation_Face* FindOrCreateFace(u32 uHash);
    static Kelto_FacialAnimation_Face* ReadFace(u32 uHash, Kelto_Chunk_Stream& rxStream);
    static Kelto_FacialAnimation_FaceAnimation* FindFaceAnimation(u32 uHash);
    static Kelto_FacialAnimation_FaceAnimation* FindOrCreateFaceAnimation(u32 uHash);
    static Kelto_FacialAnimation_FaceAnimation* ReadFaceAnimation(u32 uHash, Kelto_Chunk_Stream& rxStream);
    static u32 GetNumFaces();
    static u32 GetNumFaceAnimations();
    // Counts the faces and face animations destroyed: one found by hash stays the one found
    // while this stays, so the handlers, which look the same hashes up every frame, keep what
    // they found.
    static u64 GetNumDestroyed() { return s_uNumDestroyed; }
    static void NoteDestroyed() { ++s_uNumDestroyed; }

    // The chunk writers: chunk version 1, the hash, the object's record.
    static void WriteFaceChunk(u32 uHash, const Kelto_FacialAnimation_Face& rxFace, Kelto_Chunk_Stream& rxStream);
    static void WriteFaceAnimationChunk(u32 uHash, const Kelto_FacialAnimation_FaceAnimation& rxFaceAnimation,
                                        Kelto_Chunk_Stream& rxStream);

private:
    static inline u64 s_uNumDestroyed = 0;
};

#endif
