#ifndef KELTO_CHUNK_COMPOUNDANIMATION_H
#define KELTO_CHUNK_COMPOUNDANIMATION_H

// Readers of the animation family's object chunks: compound animations ("CPAN") and their
// query cache ("QCCA"), IK templates ("IKTM"), ragdoll descriptions ("RAGD"), faces and face
// animations ("FACE", "FAAN") and the refused animation table ("ATBL"). Each checks its
// header and hands the object's own stream to the system that owns it; the compound-animation,
// IK and facial-animation systems are reached through narrow receivers.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_SaveBlockBase;
class Kelto_CompoundAnimation;

// The compound-animation system's side, installed by its Initialise.
class Kelto_Chunk_CompoundAnimation_Receiver
{
public:
    virtual ~Kelto_Chunk_CompoundAnimation_Receiver() {}
    // Reads one object stream; the object takes the resource hash and joins the resource set
    // and the meta-tag library. Null (reported) when no object results.
    virtual Kelto_CompoundAnimation* CreateFromChunkStream(Kelto_Chunk_Stream& xStream, u32 uResourceHash) = 0;
    virtual Kelto_CompoundAnimation* FindCompoundAnimation(u32 uResourceHash) = 0;
};

// The IK template system's side: templates are kept by the hash of their name.
class Kelto_Chunk_IK_Receiver
{
public:
    virtual ~Kelto_Chunk_IK_Receiver() {}
    virtual bool HasTemplate(u32 uNameHash) = 0;
    // Creates the template under the name, reads its stream and keeps it; false (the template
    // destroyed again) when its read fails.
    virtual bool CreateAndReadTemplate(const char* szName, Kelto_Chunk_Stream& xStream) = 0;
};

// The facial-animation system's side: the object under the hash, made when missing, reads its
// stream.
class Kelto_Chunk_FacialAnimation_Receiver
{
public:
    virtual ~Kelto_Chunk_FacialAnimation_Receiver() {}
    virtual void ReadFace(u32 uHash, Kelto_Chunk_Stream& xStream) = 0;
    virtual void ReadFaceAnimation(u32 uHash, Kelto_Chunk_Stream& xStream) = 0;
};

struct Kelto_Chunk_CompoundAnimation
{
    static constexpr u32 HEADER_SIZE = 16;
    static void SetReceiver(Kelto_Chunk_CompoundAnimation_Receiver* pxReceiver);

    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
    static void Write(u32 uResourceHash, Kelto_Chunk_Stream& xStream);
    static void WriteToSaveBlock(u32 uResourceHash, Kelto_SaveBlockBase* pxSaveBlock);
};

struct Kelto_Chunk_MetaTaggedResource_QueryCache_CompoundAnimation
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
};

struct Kelto_Chunk_IK_Template
{
    static constexpr u32 HEADER_SIZE = 16;
    static void SetReceiver(Kelto_Chunk_IK_Receiver* pxReceiver);
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
};

struct Kelto_Chunk_RagdollDescription
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
};

struct Kelto_Chunk_FacialAnimation_Face
{
    static constexpr u32 HEADER_SIZE = 16;
    static void SetReceiver(Kelto_Chunk_FacialAnimation_Receiver* pxReceiver);
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

struct Kelto_Chunk_FacialAnimation_FaceAnimation
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

struct Kelto_Chunk_AnimationTable
{
    static constexpr u32 HEADER_SIZE = 24;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

#endif
