#ifndef KELTO_CHUNK_HIERARCHY_H
#define KELTO_CHUNK_HIERARCHY_H

// Readers of the hierarchy chunks: skins ("HSKN"), their level-of-detail skins ("HSKL"),
// marker points ("HMPT") and section boxes ("HSBB"), compressed animations ("HCAN"; the old
// uncompressed "HANM" is refused), the animation query cache ("QCHA") and the sound
// definitions of skins and animations ("HSND").
//
// What they build goes to the animation system through a Kelto_Chunk_Hierarchy_Receiver.
// With none installed the bodies are still read and checked in full, and what they made is
// dropped: there is no skin set to look owners up in, so nothing is refused or reported for
// a missing owner.

#include <vector>

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Hierarchy;
class Kelto_HierarchyAnim;
struct Kelto_Hierarchy_SoundDefinition;

static const u32 KELTO_CHUNK_HIERARCHY_SKIN_VERSION = 14;
static const u32 KELTO_CHUNK_HIERARCHY_SECTIONBBS_VERSION = 1;
static const u32 KELTO_CHUNK_HIERARCHY_SOUNDS_VERSION = 6;
static const u32 KELTO_CHUNK_HIERARCHY_COMPRESSEDANIM_VERSION = 11;

// The animation system's side of the skin and animation sets.
class Kelto_Chunk_Hierarchy_Receiver
{
public:
    virtual ~Kelto_Chunk_Hierarchy_Receiver() {}
    virtual Kelto_Hierarchy* FindSkin(u32 uHash) = 0;
    // Takes the new skin into the skin set (it owns it from now on).
    virtual void AddSkin(Kelto_Hierarchy* pxSkin) = 0;
    // The game's skin factory, for level-of-detail skins.
    virtual Kelto_Hierarchy* CreateHierarchy() = 0;
    virtual Kelto_HierarchyAnim* FindHierarchyAnim(u32 uHash) = 0;
    // Takes the new animation into the animation set and files it in the hierarchy-animation
    // meta-tag library under its tag list.
    virtual void AddHierarchyAnim(Kelto_HierarchyAnim* pxAnim) = 0;
};

class Kelto_Chunk_Hierarchy
{
public:
    // Null removes it.
    static void SetReceiver(Kelto_Chunk_Hierarchy_Receiver* pxReceiver);
    static Kelto_Chunk_Hierarchy_Receiver* GetReceiver();
    static Kelto_Hierarchy* FindSkinByName(const char* szName);
    static Kelto_HierarchyAnim* FindHierarchyAnimByName(const char* szName);
};

struct Kelto_Chunk_Hierarchy_Skin
{
    static constexpr u32 HEADER_SIZE = 24;
    static const u32 FLAG_BONE_COLLISION_MESHES = 0x1;
    static const u32 FLAG_BOUNDING_BOX = 0x2;
    static const u32 FLAG_COLLISION_MESH = 0x4;
    static const u32 FLAG_OBSOLETE_28 = 0x10;
    static const u32 FLAG_OBSOLETE_4 = 0x20;
    static const u32 FLAG_NO_VERTICES = 0x40;
    static const u32 FLAG_BONE_HASHES = 0x80;

    static bool Process(const u32* puHeader, s32 iFileHandle);
    // With a pre-allocated skin the body fills it; otherwise a new skin is made and handed to
    // the receiver. Null when refused (a skin of that name exists, too many bones, counts the
    // chunk cannot hold, a parent outside the skeleton); nothing is kept then.
    static Kelto_Hierarchy* ReadBody(const u32* puHeader, Kelto_Chunk_Stream& xStream,
                                     Kelto_Hierarchy* pxPreAllocatedSkin, bool bRemapMaterials);
};

struct Kelto_Chunk_Hierarchy_SkinLOD
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream, Kelto_Hierarchy* pxPreAllocatedSkin,
                        char* pcRootNameOut, u32 uRootNameCapacity);
};

struct Kelto_Chunk_Hierarchy_MarkerPoints
{
    static constexpr u32 HEADER_SIZE = 20;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

struct Kelto_Chunk_Hierarchy_SectionBBs
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

struct Kelto_Chunk_Hierarchy_Anim
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, s32 iFileHandle);
};

struct Kelto_Chunk_Hierarchy_CompressedAnim
{
    static constexpr u32 HEADER_SIZE = 16;
    static const u32 FLAG_BONE_LENGTHS = 0x1;
    static const u32 FLAG_ANIM_BIT_0 = 0x2;
    static const u32 FLAG_BOUNDING_BOX = 0x8;
    static const u32 FLAG_EXTRA_TRACK = 0x10;
    static const u32 FLAG_SHORT_TRACKS = 0x20;
    static const u32 FLAG_ANIM_BIT_1 = 0x200;
    static const u32 FLAG_ANIM_BIT_2 = 0x400;
    static const u32 FLAG_ANIM_BIT_3 = 0x800;
    static const u32 FLAG_BONE_HASHES = 0x1000;

    // Always true: a refused body is skipped to the chunk's end here.
    static bool Process(const u32* puHeader, s32 iFileHandle);
    // True when a new animation was read and handed over.
    static bool ReadBody(const u32* puHeader, Kelto_Chunk_Stream& xStream);
    // A rotation key of the format of versions 0 to 4.
    static void UnpackOldRotation(u32 uPacked, f32& rfX, f32& rfY, f32& rfZ, f32& rfW);
};

struct Kelto_Chunk_MetaTaggedResource_QueryCache_HierarchyAnim
{
    static constexpr u32 HEADER_SIZE = 16;
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
};

struct Kelto_Chunk_Hierarchy_Sounds
{
    static constexpr u32 HEADER_SIZE = 20;
    static const u32 FLAG_ANIMATION = 0x1;

    static bool Process(const u32* puHeader, s32 iFileHandle);
    // With bLookUpOwner the owner is found by name and given the definitions; otherwise they go
    // to the caller's vector. The owner's name is copied to pcNameOut when given.
    static bool ReadBody(const u32* puHeader, Kelto_Chunk_Stream& xStream, bool bLookUpOwner,
                         std::vector<Kelto_Hierarchy_SoundDefinition>* paxDefinitionsOut, char* pcNameOut, u32 uNameCapacity);
};

#endif
