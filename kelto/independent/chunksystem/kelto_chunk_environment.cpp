/*
 * Loads a level's static world from two kinds of chunk: a module list, which creates the current
 * environment and fills its modules, and a physics environment, whose body goes to the physics
 * code. The module list checks its count against the limit and the bytes left before it creates
 * anything. It then walks the environment's modules and the render-side modules in step, and
 * ReadModule takes one entry from the body for both. Each reader works on a stream limited to its
 * chunk's body and treats an overrun as failure.
 */
#include "kelto/independent/chunksystem/kelto_chunk_environment.h"

#include <climits>
#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_body_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/mesh/kelto_collisionmesh.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/rendering/kelto_modulelist.h"

static_assert(sizeof(Kelto_Chunk_Environment_ModuleList) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_Environment_ModuleList) <= uKELTO_MAX_CHUNKHEADER_SIZE");
static_assert(sizeof(Kelto_Chunk_PhysicsEnvironment) <= uKELTO_MAX_CHUNKHEADER_SIZE,
              "sizeof(Kelto_Chunk_PhysicsEnvironment) <= uKELTO_MAX_CHUNKHEADER_SIZE");
// The check in Process uses MAX_MODULES while its message prints SHRT_MAX; this keeps the two
// equal.
static_assert(Kelto_Env::MAX_MODULES == SHRT_MAX, "an environment holds at most SHRT_MAX modules");

namespace
{

bool ReadModuleListChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_Environment_ModuleList::FromHeader(puHeader).Process(iFileHandle);
}
bool ReadPhysicsEnvironmentChunk(u32* puHeader, s32 iFileHandle)
{
    return Kelto_Chunk_PhysicsEnvironment::FromHeader(puHeader).Process(iFileHandle);
}
const Kelto_Chunk_ReaderRegistrar g_xModuleListRegistrar(KELTO_CHUNK_ID('E', 'M', 'O', 'D'), &ReadModuleListChunk);
const Kelto_Chunk_ReaderRegistrar g_xPhysicsRegistrar(KELTO_CHUNK_ID('P', 'H', 'E', 'N'), &ReadPhysicsEnvironmentChunk);

const char* FileNameOf(s32 iFileHandle)
{
    // A handle outside the file table gives an empty name for the message and is not looked up.
    return (iFileHandle >= 0 && iFileHandle < (s32)KELTO_FILEACCESS_MAX_FILES) ? Kelto_FileAccess::GetFileName(iFileHandle)
                                                                                : "";
}

// One module entry; false when its mesh size does not fit the chunk.
// The render-side module (null when the list has none for it) keeps the second vector and
// takes the collision mesh.
bool ReadModule(Kelto_Chunk_Body_Stream& xBody, u32 Version, Kelto_Env_Module& rxModule, Kelto_Module* pxModule)
{
    char acModuleName[512];
    xBody.ReadString(acModuleName, sizeof(acModuleName));
    // Read into locals because these 12 bytes must be consumed even without a render-side module;
    // otherwise the region and all later fields would come from the wrong offset.
    f32 afSecondVector[3];
    xBody >> afSecondVector[0] >> afSecondVector[1] >> afSecondVector[2];
    if (pxModule)
        pxModule->m_xSecondVector = Kelto_Vector_3(afSecondVector[0], afSecondVector[1], afSecondVector[2]);
    // A module's own region must be in its mask: region 3 needs bit 3 (value 8), so a mask of 0x0A
    // passes the check below and 0x05 does not.
    xBody >> rxModule.m_uRegion >> rxModule.m_uRequiredRegionsMask >> rxModule.m_uValue;
    // A region beyond the mask's 32 bits cannot be in it.
    KELTO_ASSERT(rxModule.m_uRegion < 32 && (rxModule.m_uRequiredRegionsMask & (1u << rxModule.m_uRegion)),
                 "pxDestEnvModule->m_uReqdRegions & (1u << pxDestEnvModule->m_uRegion)");
    // Version 7 entries have four more bytes at this point than version 6 entries. They are not
    // used, but the mesh size comes right after them.
    if (Version == 7)
        xBody.SkipBytes(4);
    s32 iChunkSize = 0;
    xBody >> iChunkSize;
    // The size is held against the bytes left before a buffer is allocated for it, so a size of
    // 2000000000 in a chunk with 5000 bytes left is refused without the allocation.
    if (xBody.HasOverrun() || iChunkSize < 0 || (u32)iChunkSize > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Collision mesh of %d bytes does not fit the %u bytes left of the environment chunk",
                      iChunkSize, xBody.GetBytesLeft());
        return false;
    }
    // A missing mesh is reported but is no failure: the size is the entry's last field, so the
    // next entry starts right here.
    if (iChunkSize == 0)
    {
        KELTO_ASSERT(false, "No collision mesh for module. Re-export the level.");
        return true;
    }
    // Copying the mesh out moves the body past the whole entry, however many of the bytes the mesh
    // reader uses. The next entry therefore starts at the right place even when the position check
    // below reports a mismatch.
    std::vector<u8> acChunkBuffer((size_t)iChunkSize);
    if (xBody.Read((u32)iChunkSize, acChunkBuffer.data()) != (u32)iChunkSize)
        return false;
    Kelto_Chunk_Memory_Stream xMeshStream((u32)iChunkSize, static_cast<const void*>(acChunkBuffer.data()));
    Kelto_CollisionMesh* pxMesh = new Kelto_CollisionMesh;
    pxMesh->ReadFromChunkStream(xMeshStream, true, nullptr);
    KELTO_ASSERT(xMeshStream.GetPosition() == (u32)iChunkSize, "Incorrect chunk size");
    // Nothing can take the mesh, so it is deleted here. The entry has been consumed in full, and
    // true lets the remaining modules load.
    if (!pxModule)
    {
        delete pxMesh;
        return true;
    }
    if (pxModule->m_pxCollisionMesh)
    {
        // The first mesh stays: the module's polygons were built from it.
        KELTO_ASSERT(false, "Module already has a collision mesh");
        delete pxMesh;
        return true;
    }
    pxModule->m_pxCollisionMesh = pxMesh;
    return true;
}

} // namespace

Kelto_Chunk_Environment_ModuleList Kelto_Chunk_Environment_ModuleList::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_Environment_ModuleList xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_Environment_ModuleList::Process(s32 iFileHandle) const
{
    const u32 Version = m_xHeader.m_uVersion;
    KELTO_ASSERT(Version <= KELTO_CHUNK_ENVIRONMENT_MODULELIST_VERSION, "Unknown chunk version");
    KELTO_ASSERT(Version >= OLDEST_VERSION, "Version >= 6");
    // The chunk size includes the record, so a size of 500 leaves a body of 480 bytes. A size
    // below 20, negative ones included, gives an empty body where the subtraction would wrap to a
    // huge unsigned length.
    Kelto_Chunk_Body_Stream xBody(iFileHandle, m_xHeader.m_iSize >= (s32)RECORD_SIZE ? (u32)m_xHeader.m_iSize - RECORD_SIZE : 0);

    char acName[512];
    // The name comes first in the body, so it is read before any check; the test of the module
    // count below relies on the bytes left after it.
    xBody.ReadString(acName, sizeof(acName));
    if (Kelto_Env_System::GetCurrent())
    {
        KELTO_ASSERTF(false,
                      "Attempting to load an environment chunk when an envioronment already exists.\nOnly one environment "
                      "is expected in non-streaming builds.\nThis may happen if a skin file has been exported as an "
                      "environment by mistake.\nFile being loaded : %s",
                      FileNameOf(iFileHandle));
        return false;
    }
    // Modules the chunk cannot hold would be left without their entries.
    const u32 numberOfModules = m_uNumberOfModules;
    if (numberOfModules > Kelto_Env::MAX_MODULES)
    {
        KELTO_ASSERTF(false, "Too many modules in environment. %d modules, maximum is %d.", (int)numberOfModules,
                      (int)SHRT_MAX);
        return false;
    }
    // At 32 bytes or more for an entry, 100 modules need 3200 bytes; with 3000 left the chunk is
    // refused before an environment is created.
    if ((u64)numberOfModules * MIN_MODULE_BYTES > xBody.GetBytesLeft())
    {
        KELTO_ASSERTF(false, "Environment \"%s\": %u modules do not fit the %u bytes left of the chunk", acName,
                      numberOfModules, xBody.GetBytesLeft());
        return false;
    }

    Kelto_Env* pxEnv = Kelto_Env_System::GetOrCreate(acName);
    if (!pxEnv)
    {
        KELTO_ASSERTF(false, "Failed to get environment \"%s\" when loading file \"%s\".", acName, FileNameOf(iFileHandle));
        return false;
    }
    Kelto_Env_System::SetCurrent(pxEnv);
    KELTO_ASSERT(!pxEnv->IsValid(), "Created modules twice!");
    pxEnv->CreateModules(numberOfModules);
    Kelto_ModuleList& rxModules = Kelto_ModuleList::Get();
    // The render-side list is built from the environment, so this has to follow CreateModules and
    // come before the loop that looks up each module's counterpart.
    rxModules.Create(*pxEnv);

    for (u32 u = 0; u < pxEnv->GetNumberOfModules(); ++u)
    {
        // The same index means the same module in both lists. With 10 modules and a render-side
        // list of 8, entries 8 and 9 get null and are still read, which keeps the body in step.
        Kelto_Module* pxModule = (s32)u < rxModules.GetNumberOfModules() ? rxModules.GetModule((s32)u) : nullptr;
        if (!ReadModule(xBody, Version, pxEnv->GetModules()[u], pxModule))
            return false;
    }
    // ReadModule makes its own overrun check, so this one matters most for a list of no modules,
    // where only the name has been read.
    return !xBody.HasOverrun();
}

Kelto_Chunk_PhysicsEnvironment Kelto_Chunk_PhysicsEnvironment::FromHeader(const u32* puHeader)
{
    Kelto_Chunk_PhysicsEnvironment xRecord;
    std::memcpy(&xRecord, puHeader, sizeof(xRecord));
    return xRecord;
}

bool Kelto_Chunk_PhysicsEnvironment::Process(s32 iFileHandle) const
{
    // Only version 8 gets past these two tests, which differ in their report: 9 asks for a newer
    // executable, 7 for a new export. Both return before any of the body is read.
    if (m_xHeader.m_uVersion > KELTO_CHUNK_PHYSICSENVIRONMENT_VERSION)
    {
        KELTO_ASSERT(false, "Chunk version is too new. You need a new executable.");
        return false;
    }
    if (m_xHeader.m_uVersion < KELTO_CHUNK_PHYSICSENVIRONMENT_VERSION)
    {
        KELTO_ASSERT(false, "Physics environment chunk version is too old. You need to re-export.");
        return false;
    }
    Kelto_Chunk_Body_Stream xBody(iFileHandle, m_xHeader.m_iSize >= (s32)RECORD_SIZE ? (u32)m_xHeader.m_iSize - RECORD_SIZE : 0);
    // The overrun is asked for after the physics reader has run, so a reader that reports success
    // on a body that was too short still gives false.
    return Kelto_Physics_Environment::ReadFromChunkStream(xBody) && !xBody.HasOverrun();
}
