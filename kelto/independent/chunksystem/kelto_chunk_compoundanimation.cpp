/*
 * Registers readers for the animation family's chunks and writes one of them back, the compound
 * animation. Static registrars tie each chunk ID to a small adapter, which forwards to the
 * matching Process method. Four adapters are given a ready stream; the face and table adapters get
 * a file handle, and the two face readers build a body stream from it. Apart from the table, which
 * is refused outright, Process tests the version word before it touches the body. Three file-level
 * receiver pointers, set through SetReceiver, decide where the objects go, so a system has to be
 * installed before a load for its chunks to reach it.
 */
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"

#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation.h"

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/metaelements/kelto_metataggedresource_querycache.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"

namespace
{

// Not owned. Nothing in the readers clears it, so a receiver that is about to be destroyed has to
// be replaced through SetReceiver, with null if there is no successor.
Kelto_Chunk_CompoundAnimation_Receiver* s_pxCompoundReceiver = nullptr;
Kelto_Chunk_IK_Receiver* s_pxIKReceiver = nullptr;
// Shared by the face and the face-animation readers. Kelto_Chunk_FacialAnimation_Face::SetReceiver
// sets it for both.
Kelto_Chunk_FacialAnimation_Receiver* s_pxFacialReceiver = nullptr;

const u32 IK_NAME_BUFFER = 128;
const u32 RAGDOLL_NEWEST_VERSION = 19;

// Callback for the query cache. The context has to be a Kelto_Chunk_CompoundAnimation_Receiver
// pointer, because the cast from void* cannot check it; the cache reader below passes
// s_pxCompoundReceiver, which has exactly that type.
void* LookUpCompoundAnimation(u32 uHash, void* pContext)
{
    return static_cast<Kelto_Chunk_CompoundAnimation_Receiver*>(pContext)->FindCompoundAnimation(uHash);
}

// Before the compound-animation system is initialised (and in tools that load without it) the
// object stream's record is checked and stepped over: a version-2 record says how long it is,
// a version-1 record does not and ends the read.
bool SkipObjectRecord(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    u32 uClassHash = 0;
    // The version and the class hash take 4 bytes each. With 7 bytes left the function returns
    // false before it has consumed anything.
    if (xStream.GetBytesLeft() < 8)
        return false;
    xStream >> uVersion;
    if (uVersion != 1 && uVersion != 2)
    {
        KELTO_ASSERTF(false, "Unexpected chunk-version found when reading via class-factory (found %d, current %d)",
                      (int)uVersion, (int)Kelto_ClassFactory<Kelto_CompoundAnimation>::RECORD_VERSION);
        return false;
    }
    xStream >> uClassHash;
    // A zero class hash ends the read for both versions, so the size word of a version-2 record is
    // not looked at in that case.
    if (uClassHash == 0)
        return false;
    if (uVersion == 1)
        return false;
    u32 uSize = 0;
    if (xStream.GetBytesLeft() < 4)
        return false;
    xStream >> uSize;
    // GetBytesLeft is asked after the size word has been read. Of 20 bytes at the start, version,
    // hash and size use 12, so a size of 8 passes and 9 is refused.
    if (uSize > xStream.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Class-factory record of %08X claims %u bytes but only %u are left", uClassHash, uSize,
                      xStream.GetBytesLeft());
        return false;
    }
    // A skip that moves fewer bytes than the record claims counts as a failure.
    return xStream.SkipBytes(uSize) == uSize;
}

// The adapter's parameters choose how the body arrives: header and stream here, header and file
// handle for the faces and the table. It also turns the registrar's mutable header pointer into
// the const one that Process takes.
bool ReadCompoundAnimation(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_CompoundAnimation::Process(puHeader, xStream);
}
bool ReadCompoundQueryCache(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation::Process(puHeader, xStream);
}
bool ReadIKTemplate(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_IK_Template::Process(puHeader, xStream);
}
bool ReadRagdollDescription(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    return Kelto_Chunk_RagdollDescription::Process(puHeader, xStream);
}
bool ReadFace(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_FacialAnimation_Face::Process(puHeader, iFileHandle);
}
bool ReadFaceAnimation(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_FacialAnimation_FaceAnimation::Process(puHeader, iFileHandle);
}
bool ReadAnimationTable(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_AnimationTable::Process(puHeader, iFileHandle);
}

// These objects register during static initialisation and no other code names them. If this file
// is put in a static library, the linker needs some other reference into it, or the registrations
// do not happen.
const Kelto_Chunk_ReaderRegistrar g_xCompound(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), &ReadCompoundAnimation);
const Kelto_Chunk_ReaderRegistrar g_xCompoundCache(KELTO_CHUNK_ID('Q', 'C', 'C', 'A'), &ReadCompoundQueryCache);
const Kelto_Chunk_ReaderRegistrar g_xIKTemplate(KELTO_CHUNK_ID('I', 'K', 'T', 'M'), &ReadIKTemplate);
const Kelto_Chunk_ReaderRegistrar g_xRagdoll(KELTO_CHUNK_ID('R', 'A', 'G', 'D'), &ReadRagdollDescription);
const Kelto_Chunk_ReaderRegistrar g_xFace(KELTO_CHUNK_ID('F', 'A', 'C', 'E'), &ReadFace);
const Kelto_Chunk_ReaderRegistrar g_xFaceAnimation(KELTO_CHUNK_ID('F', 'A', 'A', 'N'), &ReadFaceAnimation);
const Kelto_Chunk_ReaderRegistrar g_xAnimationTable(KELTO_CHUNK_ID('A', 'T', 'B', 'L'), &ReadAnimationTable);

} // namespace

// Null is a valid argument: compound animations are then checked and stepped over instead of
// created.
void Kelto_Chunk_CompoundAnimation::SetReceiver(Kelto_Chunk_CompoundAnimation_Receiver* pxReceiver)
{
    s_pxCompoundReceiver = pxReceiver;
}

// True has two meanings: the receiver made an object, or there was no receiver and the record was
// stepped over cleanly. A caller cannot take it as proof that the animation exists.
bool Kelto_Chunk_CompoundAnimation::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // Only the low half of the version word is the version.
    const u32 uVersion = puHeader[2] & 0xFFFF;
    // A version word of 0x00030001 masks to 1 and passes; 0x00010000 masks to 0 and is refused.
    if (uVersion != 1)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_CompoundAnimation", (int)uVersion);
        return false;
    }
    // The hash precedes the object record. If fewer than 4 bytes are left it stays 0 and the read
    // still goes on to the next step.
    u32 uResourceHash = 0;
    if (xStream.GetBytesLeft() >= 4)
        xStream >> uResourceHash;
    if (s_pxCompoundReceiver)
        return s_pxCompoundReceiver->CreateFromChunkStream(xStream, uResourceHash) != nullptr;
    if (!SkipObjectRecord(xStream))
    {
        KELTO_ASSERT(false, "Failed to create a compound-animation from the specified chunk-stream.");
        return false;
    }
    return true;
}

// The chunk is opened before the lookup and closed on both paths, so BeginChunk and EndChunk stay
// paired. An animation that is not found leaves a chunk without a body, after the assertion.
void Kelto_Chunk_CompoundAnimation::Write(u32 uResourceHash, Kelto_Chunk_Stream& xStream)
{
    xStream.BeginChunk(KELTO_CHUNK_ID('C', 'P', 'A', 'N'), 1, 0);
    // Without a receiver there is nothing to search, so the animation counts as not found.
    const Kelto_CompoundAnimation* pxAnimation =
        s_pxCompoundReceiver ? s_pxCompoundReceiver->FindCompoundAnimation(uResourceHash) : nullptr;
    if (!pxAnimation)
    {
        KELTO_ASSERTF(false, "Failed to find compound-animation %08X to write.", uResourceHash);
    }
    else
    {
        // The hash has to come before the object, because Process reads it first and hands the
        // remainder to the object's reader.
        xStream << uResourceHash;
        Kelto_CompoundAnimation::GetClassFactory().WriteObject(xStream, pxAnimation);
    }
    xStream.EndChunk();
}

void Kelto_Chunk_CompoundAnimation::WriteToSaveBlock(u32 uResourceHash, Kelto_SaveBlockBase* pxSaveBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxSaveBlock);
    Write(uResourceHash, xStream);
}

// The lookup function and its context come from the same pointer, so they are both set or both
// null. The result is whatever the cache reports for its own read.
bool Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation::Process(const u32* puHeader,
                                                                          Kelto_Chunk_Stream& xStream)
{
    // Unlike its neighbours this chunk's whole version word is the version.
    if (puHeader[2] != 1)
    {
        KELTO_ASSERTF(
            false,
            "Unexpected chunk-version %d when reading \"Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation\"",
            (int)puHeader[2]);
        return false;
    }
    // The compound-animation system's set resolves the cached hashes; without it the cache's
    // entries are read, checked and dropped.
    return Kelto_MetaTaggedResource_QueryCache::GetCompoundAnimationCache().ReadFromChunkStream(
        xStream, s_pxCompoundReceiver ? &LookUpCompoundAnimation : nullptr, s_pxCompoundReceiver);
}

// Passing null returns IK templates to the template system's own receiver, so unlike the other two
// families they still have somewhere to go.
void Kelto_Chunk_IK_Template::SetReceiver(Kelto_Chunk_IK_Receiver* pxReceiver)
{
    s_pxIKReceiver = pxReceiver;
}

bool Kelto_Chunk_IK_Template::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    // The word is unsigned and tested whole, so 0 is the one accepted value. High bits are not
    // masked off as they are for compound animations: 0x00010000 is refused.
    if (puHeader[2] >= 1)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for IK Template", (int)puHeader[2]);
        return false;
    }
    char acName[IK_NAME_BUFFER];
    xStream.ReadString(acName, sizeof(acName));
    // Without a receiver of their own the templates go to the template system.
    Kelto_Chunk_IK_Receiver& rxReceiver =
        s_pxIKReceiver ? *s_pxIKReceiver : Kelto_Animation_IK_TemplateSystem::GetChunkReceiver();
    // The first template under a name hash stays. A later chunk with the same hash returns false
    // without an assertion, and its stream is left unread after the name.
    if (rxReceiver.HasTemplate(Kelto_GetHashID(acName)))
        return false;
    return rxReceiver.CreateAndReadTemplate(acName, xStream);
}

// Versions 0 to 19 are accepted, and the number is passed on so that the description can read the
// older layouts itself.
bool Kelto_Chunk_RagdollDescription::Process(const u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    const u32 uVersion = puHeader[2];
    if (uVersion > RAGDOLL_NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version %d for Kelto_Chunk_RagdollDescription", (int)uVersion);
        return false;
    }
    // The name leads the body and is needed to create the description, whose own read then starts
    // right behind it.
    Kelto_String xName;
    xStream >> xName;
    Kelto_Physics_Ragdoll_Description* pxDescription = Kelto_Physics_Ragdoll_Description::Create(xName);
    if (!pxDescription)
    {
        KELTO_ASSERTF(false, "Failed to create new ragdoll description. Name '%s' already in use?", xName.GetString());
        return false;
    }
    // The description reports its own refusals and stays registered, empty; the chunk counts as
    // read either way.
    pxDescription->ReadFromChunkStream(xStream, uVersion);
    return true;
}

void Kelto_Chunk_FacialAnimation_Face::SetReceiver(Kelto_Chunk_FacialAnimation_Receiver* pxReceiver)
{
    s_pxFacialReceiver = pxReceiver;
}

bool Kelto_Chunk_FacialAnimation_Face::Process(const u32* puHeader, s32 iFileHandle)
{
    // The whole word has to equal 1; a value in the high half is enough to refuse the chunk.
    if (puHeader[2] != 1)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found for this Tools facial-animation face.");
        return false;
    }
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    u32 uHash = 0;
    xBody >> uHash;
    if (!s_pxFacialReceiver)
    {
        // Tools that load without the facial animation system leave the chunk unread.
        return false;
    }
    // ReadFace returns nothing, so once the receiver has been called the chunk counts as read,
    // whatever became of the face. The stream it gets stands just after the hash.
    s_pxFacialReceiver->ReadFace(uHash, xBody);
    return true;
}

// Works as the face reader does, with the same receiver but its ReadFaceAnimation method.
bool Kelto_Chunk_FacialAnimation_FaceAnimation::Process(const u32* puHeader, s32 iFileHandle)
{
    if (puHeader[2] != 1)
    {
        KELTO_ASSERT(false, "Unexpected chunk-version found for this Tools facial-animation face-animation.");
        return false;
    }
    Kelto_Chunk_Body_Stream xBody(iFileHandle, puHeader, HEADER_SIZE);
    u32 uHash = 0;
    xBody >> uHash;
    if (!s_pxFacialReceiver)
    {
        // Tools that load without the facial animation system leave the chunk unread.
        return false;
    }
    s_pxFacialReceiver->ReadFaceAnimation(uHash, xBody);
    return true;
}

// Neither argument is looked at: an animation table reports and returns false whatever its
// version.
bool Kelto_Chunk_AnimationTable::Process(const u32*, s32)
{
    KELTO_ASSERT(false, "Anim table not supported");
    return false;
}
