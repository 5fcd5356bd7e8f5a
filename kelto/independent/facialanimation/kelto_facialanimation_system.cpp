/*
 * Connects face data from level chunks, and the frame update, to the objects that use them. A
 * chunk record reaches the receiver installed by Initialise, which passes its hash and stream to
 * ReadFace or ReadFaceAnimation; these find or create the object under that hash and let it read
 * itself. Handlers live apart from those sets, in a tree keyed by GUID that Update walks. The tree
 * holds bare pointers, so a handler must be removed from it before its owner destroys it.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourceset.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_animationhandler.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"

namespace
{
typedef Kelto_TemplateTree<u32, Kelto_FacialAnimation_AnimationHandler*> HandlerTree;
typedef Kelto_TemplateTree_It<u32, Kelto_FacialAnimation_AnimationHandler*> HandlerIterator;

Kelto_HashedResourceSet<Kelto_FacialAnimation_Face, Kelto_FacialAnimation_System::NUM_SET_BUCKETS> s_xFaceSet("FaceSet");
Kelto_HashedResourceSet<Kelto_FacialAnimation_FaceAnimation, Kelto_FacialAnimation_System::NUM_SET_BUCKETS>
    s_xFaceAnimationSet("FaceAnimSet");

// The tree is a local static, built on the first call, so code that runs during static
// construction elsewhere can already use it.
HandlerTree& Handlers()
{
    static HandlerTree s_xHandlers;
    return s_xHandlers;
}

// The two IDs serve the chunk writers at the end; reading is routed by the receiver's two methods
// instead.
const u32 FACE_CHUNK = KELTO_CHUNK_ID('F', 'A', 'C', 'E');
const u32 FACE_ANIMATION_CHUNK = KELTO_CHUNK_ID('F', 'A', 'A', 'N');

class FacialAnimationReceiver : public Kelto_Chunk_FacialAnimation_Receiver
{
public:
    void ReadFace(u32 uHash, Kelto_Chunk_Stream& rxStream) override
    {
        Kelto_FacialAnimation_System::ReadFace(uHash, rxStream);
    }
    void ReadFaceAnimation(u32 uHash, Kelto_Chunk_Stream& rxStream) override
    {
        Kelto_FacialAnimation_System::ReadFaceAnimation(uHash, rxStream);
    }
};
// Initialise hands out this object's address, so it needs static lifetime.
FacialAnimationReceiver s_xReceiver;
} // namespace

void Kelto_FacialAnimation_System::Initialise()
{
    Kelto_Chunk_FacialAnimation_Face::SetReceiver(&s_xReceiver);
}

void Kelto_FacialAnimation_System::ResetForLevel()
{
    // Drops the registrations and leaves both resource sets as they are.
    Handlers().RemoveAll();
}

void Kelto_FacialAnimation_System::Shutdown()
{
    Handlers().RemoveAll();
}

void Kelto_FacialAnimation_System::Update()
{
    Kelto_CPUProfile_Scope xProfile(PROFILE_TIMER, "Facial Animation Update");
    // Read once before the walk, so that the handlers of one frame advance by the same time step.
    // An entry that holds a null pointer is skipped.
    const f32 fTimeStep = Kelto_Timers::GetGameFrameTime();
    // The snapshot defers removals asked for by the handlers until it ends and refuses insertions.
    for (HandlerIterator xIterator(&Handlers()); !xIterator.Done(); xIterator.Next())
        if (Kelto_FacialAnimation_AnimationHandler* pxHandler = *xIterator.GetCurrent())
            pxHandler->Update(fTimeStep);
}

// The first registration of a GUID wins: a second one asserts, returns false and leaves the first
// in place. To replace a handler, remove the old one first. The result is also false when the tree
// hands back no entry, so callers should check it.
bool Kelto_FacialAnimation_System::AddAnimationHandler(u32 uGuid, Kelto_FacialAnimation_AnimationHandler* pxHandler)
{
    if (Handlers().Find(uGuid, false))
    {
        KELTO_ASSERTF(false, "Already have a facial-animation animation-handler for GUID %d.", (int)uGuid);
        return false;
    }
    return Handlers().Add(uGuid, pxHandler) != nullptr;
}

bool Kelto_FacialAnimation_System::RemoveAnimationHandler(u32 uGuid)
{
    // Looked up first so that an unknown GUID is reported to the caller as false.
    if (!Handlers().Find(uGuid, false))
    {
        KELTO_ASSERTF(false, "Cannot find the facial-animation animation-handler for GUID %d.", (int)uGuid);
        return false;
    }
    Handlers().Remove(uGuid);
    return true;
}

Kelto_FacialAnimation_AnimationHandler* Kelto_FacialAnimation_System::FindAnimationHandler(u32 uGuid)
{
    // The tree answers with the address of its stored pointer, null when the GUID is unknown. A
    // GUID registered with a null handler therefore gives the same answer as an unregistered one.
    Kelto_FacialAnimation_AnimationHandler** ppxHandler = Handlers().Find(uGuid, false);
    return ppxHandler ? *ppxHandler : nullptr;
}

u32 Kelto_FacialAnimation_System::GetNumAnimationHandlers()
{
    return static_cast<u32>(Handlers().GetNumberOfNodes());
}

Kelto_FacialAnimation_Face* Kelto_FacialAnimation_System::FindFace(u32 uHash)
{
    return s_xFaceSet.GetResource(uHash);
}

// A hash that is already present gives back the existing object, so a record read again under the
// same hash refills that object and pointers to it stay valid.
Kelto_FacialAnimation_Face* Kelto_FacialAnimation_System::FindOrCreateFace(u32 uHash)
{
    if (Kelto_FacialAnimation_Face* pxFace = s_xFaceSet.GetResource(uHash))
        return pxFace;
    Kelto_FacialAnimation_Face* pxFace = KELTO_NEW Kelto_FacialAnimation_Face;
    // Until the set accepts the face it belongs to this function, which deletes it on refusal.
    // Deleting null does nothing, so a failed allocation can take the same path.
    if (!pxFace || !s_xFaceSet.AddResource(uHash, pxFace, true))
    {
        delete pxFace;
        return nullptr;
    }
    return pxFace;
}

Kelto_FacialAnimation_Face* Kelto_FacialAnimation_System::ReadFace(u32 uHash, Kelto_Chunk_Stream& rxStream)
{
    // When no face can be had, nothing is read from the stream and the caller gets null.
    Kelto_FacialAnimation_Face* pxFace = FindOrCreateFace(uHash);
    if (pxFace)
        pxFace->ReadFromChunkStream(rxStream);
    return pxFace;
}

Kelto_FacialAnimation_FaceAnimation* Kelto_FacialAnimation_System::FindFaceAnimation(u32 uHash)
{
    return s_xFaceAnimationSet.GetResource(uHash);
}

Kelto_FacialAnimation_FaceAnimation* Kelto_FacialAnimation_System::FindOrCreateFaceAnimation(u32 uHash)
{
    if (Kelto_FacialAnimation_FaceAnimation* pxFaceAnimation = s_xFaceAnimationSet.GetResource(uHash))
        return pxFaceAnimation;
    Kelto_FacialAnimation_FaceAnimation* pxFaceAnimation = KELTO_NEW Kelto_FacialAnimation_FaceAnimation;
    // Same ownership rule as for faces: the new object is deleted here unless the set took it.
    if (!pxFaceAnimation || !s_xFaceAnimationSet.AddResource(uHash, pxFaceAnimation, true))
    {
        delete pxFaceAnimation;
        return nullptr;
    }
    return pxFaceAnimation;
}

Kelto_FacialAnimation_FaceAnimation* Kelto_FacialAnimation_System::ReadFaceAnimation(u32 uHash,
                                                                                     Kelto_Chunk_Stream& rxStream)
{
    Kelto_FacialAnimation_FaceAnimation* pxFaceAnimation = FindOrCreateFaceAnimation(uHash);
    if (pxFaceAnimation)
        pxFaceAnimation->ReadFromChunkStream(rxStream);
    return pxFaceAnimation;
}

u32 Kelto_FacialAnimation_System::GetNumFaces()
{
    return s_xFaceSet.GetNumResources();
}

u32 Kelto_FacialAnimation_System::GetNumFaceAnimations()
{
    return s_xFaceAnimationSet.GetNumResources();
}

void Kelto_FacialAnimation_System::WriteFaceChunk(u32 uHash, const Kelto_FacialAnimation_Face& rxFace,
                                                  Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(FACE_CHUNK, 1, 0);
    // The hash goes ahead of the record because ReadFace is given it separately, with the stream
    // handed on for the record alone.
    rxStream << uHash;
    rxFace.WriteToChunkStream(rxStream);
    rxStream.EndChunk();
}

void Kelto_FacialAnimation_System::WriteFaceAnimationChunk(u32 uHash,
                                                           const Kelto_FacialAnimation_FaceAnimation& rxFaceAnimation,
                                                           Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(FACE_ANIMATION_CHUNK, 1, 0);
    // Hash first, then the record, in the same layout as a face chunk; changing the order would
    // break the reading side.
    rxStream << uHash;
    rxFaceAnimation.WriteToChunkStream(rxStream);
    rxStream.EndChunk();
}
