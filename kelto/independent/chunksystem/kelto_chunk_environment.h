#ifndef KELTO_CHUNK_ENVIRONMENT_H
#define KELTO_CHUNK_ENVIRONMENT_H

// A level's static world: "EMOD" names the level's environment, makes it current and gives
// its modules their regions and collision meshes; "PHEN" carries the physics environment,
// the static geometry rigid bodies collide with. Both read their bodies from the file.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

static const u32 KELTO_CHUNK_ENVIRONMENT_MODULELIST_VERSION = 7;
static const u32 KELTO_CHUNK_PHYSICSENVIRONMENT_VERSION = 8;

struct Kelto_Chunk_Environment_ModuleList
{
    static const u32 RECORD_SIZE = 20;
    static const u32 OLDEST_VERSION = 6;
    // The fewest bytes a module entry takes: an empty name, the vector, three words and the
    // mesh size.
    static const u32 MIN_MODULE_BYTES = 4 + 12 + 12 + 4;

    Kelto_Chunk_Header m_xHeader;
    u32 m_uNumberOfModules;

    static Kelto_Chunk_Environment_ModuleList FromHeader(const u32* puHeader);
    // False when the level has an environment already or the module list does not fit the
    // chunk (a count above the module limit, a mesh size outside the bytes left).
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_Environment_ModuleList) == 20, "the module-list record is 20 bytes of the file");

struct Kelto_Chunk_PhysicsEnvironment
{
    static const u32 RECORD_SIZE = 16;

    Kelto_Chunk_Header m_xHeader;

    static Kelto_Chunk_PhysicsEnvironment FromHeader(const u32* puHeader);
    // A refused chunk leaves the physics environment as it was.
    bool Process(s32 iFileHandle) const;
};
static_assert(sizeof(Kelto_Chunk_PhysicsEnvironment) == 16, "the physics-environment record is 16 bytes of the file");

#endif
