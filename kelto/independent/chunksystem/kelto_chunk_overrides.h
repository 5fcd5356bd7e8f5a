#ifndef KELTO_CHUNK_OVERRIDES_H
#define KELTO_CHUNK_OVERRIDES_H

// Override maps (map hash -> source hash -> replacement hash):
//   "AFSO" version 0: maps of the full-screen-effect template set;
//   "APFO" versions 0-2: maps of the particle source-template and particle-template sets,
//          and from version 2 of the trail-template set;
//   "AMRO" versions 0-1: maps of the material-response system, where a source hash of 0 is
//          a key like any other.
// Each list is checked against the chunk before any map is made. The first pair for a source
// hash wins, in the same chunk or a later one. The owning systems are reached through the
// interfaces below; until one is installed its lists are read, checked and dropped.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// An owning system's override map, as the readers hand it back to that system.
class Kelto_Chunk_OverrideMap
{
public:
    virtual ~Kelto_Chunk_OverrideMap() {}
};

// What the readers need of a template set's override part (Kelto_ResourceSetWithOverride).
class Kelto_Chunk_OverrideTemplateSet
{
public:
    enum Kind
    {
        KIND_FSFX,
        KIND_PFX_SOURCE,
        KIND_PFX_PARTICLE,
        KIND_PFX_TRAIL,
        KIND_COUNT
    };

    virtual ~Kelto_Chunk_OverrideTemplateSet() {}
    // Null when the set holds no map of the hash.
    virtual Kelto_Chunk_OverrideMap* FindOverrideMap(u32 uMapHash) = 0;
    // A new empty map; null when it could not be added.
    virtual Kelto_Chunk_OverrideMap* AddOverrideMap(u32 uMapHash) = 0;
    // The replacement of the hash, the hash itself when the map has no pair for it.
    virtual u32 Remap(Kelto_Chunk_OverrideMap* pxMap, u32 uHash) = 0;
    virtual void AddOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) = 0;

    // Kelto_ResourceSetWithOverride::ReadOverrideMaps: one map list (already checked to fit)
    // into the set; with no set the list is read and dropped.
    static void ReadOverrideMaps(Kelto_Chunk_Stream& rxStream, Kelto_Chunk_OverrideTemplateSet* pxSet);

    // Null for none; the caller keeps ownership.
    static void Install(Kind eKind, Kelto_Chunk_OverrideTemplateSet* pxSet);
    static Kelto_Chunk_OverrideTemplateSet* GetInstance(Kind eKind);
};

// What the "AMRO" reader needs of the material-response system's override maps
// (Kelto_MaterialResponse_System and Kelto_MaterialResponse_OverrideMap).
class Kelto_Chunk_MaterialResponseOverrideSystem
{
public:
    virtual ~Kelto_Chunk_MaterialResponseOverrideSystem() {}
    virtual Kelto_Chunk_OverrideMap* GetOverrideMap(u32 uMapHash) = 0;
    // A new map with the bucket count; null (reported by the system) when it cannot be made.
    virtual Kelto_Chunk_OverrideMap* CreateOverrideMap(u32 uMapHash, u32 uBuckets) = 0;
    virtual bool FindOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource) = 0;
    // A new record for the source with the replacement; false (reported by the system) when
    // it cannot be made.
    virtual bool CreateOverride(Kelto_Chunk_OverrideMap* pxMap, u32 uSource, u32 uReplacement) = 0;

    // The buckets of a map created for a count of pairs: the largest power of two not above
    // it, 1 for 0 and 1.
    static u32 GetBucketCount(u32 uPairs);

    // Null for none; the caller keeps ownership.
    static void Install(Kelto_Chunk_MaterialResponseOverrideSystem* pxSystem);
    static Kelto_Chunk_MaterialResponseOverrideSystem* GetInstance();
};

struct Kelto_Chunk_FSFXOverrides
{
    static const u32 NEWEST_VERSION = 0;
    Kelto_Chunk_Header m_xHeader;
    // False for a refused version or a list that does not fit the chunk.
    bool Process(s32 iFileHandle) const;
};

struct Kelto_Chunk_PFXOverrides
{
    static const u32 NEWEST_VERSION = 2;
    Kelto_Chunk_Header m_xHeader;
    bool Process(s32 iFileHandle) const;
};

struct Kelto_Chunk_MaterialResponseOverrides
{
    static const u32 NEWEST_VERSION = 1;
    Kelto_Chunk_Header m_xHeader;
    bool Process(s32 iFileHandle) const;
};

static_assert(sizeof(Kelto_Chunk_FSFXOverrides) == 16 && sizeof(Kelto_Chunk_PFXOverrides) == 16 &&
                  sizeof(Kelto_Chunk_MaterialResponseOverrides) == 16,
              "the override header records are the plain 16-byte header");

#endif
