/*
 * Writes small level files, loads them through the chunk loader and checks the environment, its
 * modules, the physics environment and the start positions that result. Builder functions produce
 * chunk bodies for a given version, including deliberately wrong ones, and the tables of cases
 * pair each file with the reports it must cause. Many files end with a marker start position,
 * which shows whether the loader found the next chunk after the one under test. The loaded state
 * is global, so the fixture resets it around each test and the table-driven tests reset it again
 * for each case.
 */
#include "kelto/independent/chunksystem/kelto_chunk_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_startposition.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/rendering/kelto_modulelist.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "support/kelto_test_collisionmesh.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

namespace
{

// A one-triangle collision mesh in its stored form.
std::vector<u8> MeshBytes()
{
    Kelto_TestMeshData x;
    x.axVertices = {Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(0, 0, 1)};
    x.AddTriangle(0, 1, 2);
    return Kelto_TestWriteCollisionMesh(x, 13);
}

struct Module
{
    u32 uRegion = 0;
    // Bit 0 is set for region 0, so a default module passes the region check.
    u32 uMask = 1;
    u32 uValue = 0;
    std::vector<u8> aucMesh = MeshBytes();
    // As -1 means "use the real size", it cannot be written itself; the negative case uses -4.
    s32 iStoredSize = -1; // written in place of the mesh's size when not -1
};

// The version only decides whether the extra word is written, so bodies for versions 5 and 8 have
// the version 6 layout. The module count is not part of the body; callers pass it separately,
// which lets a test state a false one.
std::vector<u8> ModuleListBody(u32 uVersion, const char* szName, const std::vector<Module>& axModules)
{
    Kelto_TestBytes x;
    x.String(szName);
    for (const Module& m : axModules)
    {
        x.String("module").F32(1.0f).F32(2.0f).F32(3.0f).U32(m.uRegion).U32(m.uMask).U32(m.uValue);
        if (uVersion == 7)
            x.U32(0xDDDDDDDDu);
        x.S32(m.iStoredSize != -1 ? m.iStoredSize : (s32)m.aucMesh.size()).Bytes(m.aucMesh);
    }
    return x.Get();
}

std::vector<u8> Word(u32 u)
{
    return Kelto_TestBytes().U32(u).Get();
}

// The 48 bytes of a start position's record after the header: orientation, then position.
std::vector<u8> Placement(f32 fX)
{
    Kelto_TestBytes x;
    // The matrix is not symmetric: the third value is 1 and the seventh is -1, so a transposed
    // read would swap the signs of e13 and e31.
    for (f32 f : {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f})
        x.F32(f);
    x.F32(fX).F32(5.0f).F32(6.0f);
    return x.Get();
}

// Version 1 stores neither index nor value, version 2 adds the index and version 3 the value. An
// argument the version does not store is silently left out of the file.
ChunkFileBuilder& StartPosition(ChunkFileBuilder& rxFile, u32 uVersion, u32 uIndex, f32 fX, u32 uValue = 0)
{
    Kelto_TestBytes xBody;
    if (uVersion >= 2)
        xBody.U32(uIndex);
    if (uVersion >= 3)
        xBody.U32(uValue);
    return rxFile.Chunk("STPS", Placement(fX), xBody.Get(), uVersion);
}

class EnvironmentChunkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        Kelto_Physics_Environment::Reset();
    }
    void TearDown() override
    {
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        Kelto_Physics_Environment::Reset();
        Kelto_FileAccess::Shutdown();
    }
    // Each call overwrites the same file in the test's own folder. The path is kept because one
    // report quotes it.
    bool Load(const ChunkFileBuilder& rxFile)
    {
        m_sPath = m_xFolder.Write("level.klt", rxFile.Bytes());
        return Kelto_Chunk_LoadFile(m_sPath.c_str());
    }
    // A start position after the chunk under test: read only when that chunk ended in step.
    static ChunkFileBuilder& Marker(ChunkFileBuilder& rxFile) { return StartPosition(rxFile, 1, 0, 42.0f); }
    // Needs an environment and an entry 0, and returns false without either. The value 42 is used
    // by no other start position here, and it is exact as a float, so equality is sufficient.
    static bool MarkerRead()
    {
        Kelto_Env* pxEnv = Kelto_Env_System::GetCurrent();
        return pxEnv && pxEnv->GetStartPosition(0) && pxEnv->GetStartPosition(0)->m_xPosition.x == 42.0f;
    }

    ScratchFolder m_xFolder;
    std::string m_sPath;
};

} // namespace

TEST_F(EnvironmentChunkTest, ModuleListVersionsAndModuleChecks)
{
    struct Case
    {
        const char* szName;
        u32 uVersion;
        std::vector<Module> axModules;
        std::vector<const char*> aszReports;
    };
    Module xNoMesh;
    // An empty mesh is stored as size 0 with no bytes after it. The module is reported but kept,
    // with a null collision mesh.
    xNoMesh.aucMesh.clear();
    Module xOutsideMask;
    // Region 3 needs bit 3, and 1 & 8 is 0, so the check fails.
    xOutsideMask.uRegion = 3;
    xOutsideMask.uMask = 1;
    Module xWideRegion;
    // The mask has all of bits 0 to 31 set, so only the region's range can put it outside.
    // Shifting a 32-bit 1 by 40 is undefined in C++, so the range has to be tested before the
    // shift.
    xWideRegion.uRegion = 40;
    xWideRegion.uMask = 0xFFFFFFFFu;
    Module xRegion5;
    // Region 5 needs bit 5, and 0x21 & 0x20 is not zero, so this module passes. It is second in
    // each list, so its values come out right only if the module before it was read to its exact
    // end.
    xRegion5.uRegion = 5;
    xRegion5.uMask = 0x21;
    xRegion5.uValue = 77;
    const Case axCases[] = {
        {"version 6", 6, {Module(), xRegion5}, {}},
        {"version 7 skips a word per module", 7, {Module(), xRegion5}, {}},
        {"version 5 is read as version 6", 5, {Module(), xRegion5}, {"Version >= 6"}},
        {"version 8 is read as version 6", 8, {Module(), xRegion5}, {"Unknown chunk version"}},
        {"a module without a mesh", 6, {xNoMesh, xRegion5}, {"No collision mesh for module. Re-export the level."}},
        {"a region outside its mask", 6, {xOutsideMask, xRegion5},
         {"pxDestEnvModule->m_uReqdRegions & (1u << pxDestEnvModule->m_uRegion)"}},
        {"a region beyond 31 is outside every mask", 6, {xWideRegion, xRegion5},
         {"pxDestEnvModule->m_uReqdRegions & (1u << pxDestEnvModule->m_uRegion)"}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Without this the environment of the previous case would still exist and the new one
        // would be refused.
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        ChunkFileBuilder xFile;
        xFile.Chunk("EMOD", Word((u32)c.axModules.size()), ModuleListBody(c.uVersion, "Quarry", c.axModules), c.uVersion);
        Marker(xFile).End();
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Load(xFile));
        // The exact count also catches reports that a case does not list.
        EXPECT_EQ(xCapture.Count(), c.aszReports.size()) << xCapture.Text();
        for (const char* sz : c.aszReports)
            EXPECT_TRUE(xCapture.Has(sz)) << sz;
        EXPECT_FALSE(xCapture.Has("didn't read")) << xCapture.Text();
        Kelto_Env* pxEnv = Kelto_Env_System::GetCurrent();
        ASSERT_NE(pxEnv, nullptr);
        EXPECT_STREQ(pxEnv->GetName().GetString(), "Quarry");
        EXPECT_EQ(pxEnv, Kelto_Env_System::Find(Kelto_GetHashID("Quarry")));
        ASSERT_EQ(pxEnv->GetNumberOfModules(), 2u);
        // The region is kept as stored, even when it was reported as outside its mask.
        EXPECT_EQ(pxEnv->GetModules()[0].m_uRegion, c.axModules[0].uRegion);
        EXPECT_EQ(pxEnv->GetModules()[1].m_uRegion, 5u);
        EXPECT_EQ(pxEnv->GetModules()[1].m_uRequiredRegionsMask, 0x21u);
        EXPECT_EQ(pxEnv->GetModules()[1].m_uValue, 77u);
        EXPECT_TRUE(MarkerRead());
        // The render-side modules keep the records' vectors and own their meshes.
        Kelto_ModuleList& rxModules = Kelto_ModuleList::Get();
        ASSERT_EQ(rxModules.GetNumberOfModules(), 2);
        for (s32 i = 0; i < 2; ++i)
        {
            EXPECT_EQ(rxModules.GetModule(i)->m_pxCollisionMesh != nullptr, !c.axModules[(size_t)i].aucMesh.empty()) << i;
            EXPECT_EQ(rxModules.GetModule(i)->m_xSecondVector.z, 3.0f) << i;
        }
    }
}

// Damaged module lists are refused whole; the file goes on with the next chunk.
TEST_F(EnvironmentChunkTest, ModuleListsTheChunkCannotHoldAreRefused)
{
    struct Case
    {
        const char* szName;
        u32 uCount;
        std::vector<Module> axModules;
        const char* szReport;
        bool bEnvironmentMade;
    };
    Module xNegative;
    // Only the stored size is false here and in the next module; the mesh bytes behind it are
    // intact.
    xNegative.iStoredSize = -4;
    Module xBeyond;
    xBeyond.iStoredSize = 4000;
    Module xLonger;
    // The stored size is taken from the lengthened vector, so it is 4 bytes more than the mesh
    // itself accounts for.
    xLonger.aucMesh.insert(xLonger.aucMesh.end(), 4, 0);
    // The first two cases fail on the count, before an environment is made. The others pass that
    // check and fail on a module, so the environment already exists. The count of 3 is one of
    // these, even though only one module is present.
    const Case axCases[] = {
        {"a count above the module limit", 40000, {Module()}, "Too many modules in environment. 40000 modules, maximum is 32767.",
         false},
        {"a count the bytes cannot hold", 100, {Module()}, "100 modules do not fit", false},
        {"a list that ends inside a module", 3, {Module()}, "Collision mesh of 0 bytes does not fit", true},
        {"a negative mesh size", 1, {xNegative}, "Collision mesh of -4 bytes does not fit", true},
        {"a mesh size beyond the chunk", 1, {xBeyond}, "Collision mesh of 4000 bytes does not fit", true},
        {"a mesh shorter than its size", 1, {xLonger}, "Incorrect chunk size", true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        ChunkFileBuilder xFile;
        xFile.Chunk("EMOD", Word(c.uCount), ModuleListBody(6, "Quarry", c.axModules), 6);
        Marker(xFile).End();
        Kelto_TestAssertCapture xCapture;
        // A refused chunk does not fail the file; the damage shows only in the reports and in what
        // was made.
        EXPECT_TRUE(Load(xFile));
        EXPECT_TRUE(xCapture.Has(c.szReport)) << xCapture.Text();
        EXPECT_EQ(Kelto_Env_System::GetCurrent() != nullptr, c.bEnvironmentMade);
        // Without an environment the marker has no table to go to.
        EXPECT_EQ(MarkerRead(), c.bEnvironmentMade);
    }
}

TEST_F(EnvironmentChunkTest, ASecondEnvironmentIsRefusedAndTheFirstStays)
{
    ChunkFileBuilder xFile;
    xFile.Chunk("EMOD", Word(1), ModuleListBody(7, "Quarry", {Module()}), 7);
    // Has two modules where the first list has one, so the count of 1 checked below shows that the
    // first environment was not altered.
    xFile.Chunk("EMOD", Word(2), ModuleListBody(7, "Skin", {Module(), Module()}), 7);
    Marker(xFile).End();
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Load(xFile));
    EXPECT_TRUE(xCapture.Has("Attempting to load an environment chunk when an envioronment already exists.\nOnly one "
                             "environment is expected in non-streaming builds.\nThis may happen if a skin file has been "
                             "exported as an environment by mistake.\nFile being loaded : " +
                             m_sPath))
        << xCapture.Text();
    // The refused environment must not be findable by its name either.
    EXPECT_EQ(Kelto_Env_System::Find(Kelto_GetHashID("Skin")), nullptr);
    ASSERT_NE(Kelto_Env_System::GetCurrent(), nullptr);
    EXPECT_STREQ(Kelto_Env_System::GetCurrent()->GetName().GetString(), "Quarry");
    EXPECT_EQ(Kelto_Env_System::GetCurrent()->GetNumberOfModules(), 1u);
    EXPECT_TRUE(MarkerRead());
}

TEST_F(EnvironmentChunkTest, PhysicsEnvironmentVersionsAndCounts)
{
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3)};
    const std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(-10, 0, -10), Kelto_Vector_3(10, 0, -10),
                                                    Kelto_Vector_3(10, 0, 10), Kelto_Vector_3(-10, 0, 10)};
    const std::vector<u8> aucFloor = Kelto_TestEnvironment_Write(axPolys, axVertices);
    // Counts that only the file's size, not the chunk's, could hold: the chunk is followed by
    // enough bytes of the next chunks to satisfy an unbounded check.
    std::vector<u8> aucLying = aucFloor;
    const u32 uLyingPolys = 200;
    // Overwrites the first word of the body with 200 and leaves the data for one polygon behind
    // it.
    std::memcpy(aucLying.data(), &uLyingPolys, 4);
    struct Case
    {
        const char* szName;
        u32 uVersion;
        // Points at the vectors above, which outlive the table.
        const std::vector<u8>* paucBody;
        u32 uPolygons;
        const char* szReport;
    };
    const Case axCases[] = {
        {"version 8", 8, &aucFloor, 1, nullptr},
        {"version 7", 7, &aucFloor, 0, "Physics environment chunk version is too old. You need to re-export."},
        {"version 9", 9, &aucFloor, 0, "Chunk version is too new. You need a new executable."},
        {"counts beyond the chunk", 8, &aucLying, 0, "do not fit the"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        Kelto_Physics_Environment::Reset();
        ChunkFileBuilder xFile;
        // An environment without modules, needed so that the marker has a table to go to.
        xFile.Chunk("EMOD", Word(0), ModuleListBody(6, "Quarry", {}), 6);
        xFile.Chunk("PHEN", {}, *c.paucBody, c.uVersion);
        Marker(xFile);
        // These chunks carry 40 * 64 = 2560 bytes of data, which a check against the end of the
        // file would count as room for polygons.
        for (int i = 0; i < 40; ++i)
            xFile.Chunk("LITE", {}, CountingBytes(64, 0));
        xFile.End();
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Load(xFile));
        // A refused chunk must leave the physics environment empty, as the reset above left it.
        EXPECT_EQ(Kelto_Physics_Environment::GetNumberOfPolygons(), c.uPolygons);
        if (c.szReport)
            EXPECT_TRUE(xCapture.Has(c.szReport)) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        EXPECT_TRUE(MarkerRead());
    }
}

TEST_F(EnvironmentChunkTest, StartPositionsFillTheCurrentEnvironmentsTable)
{
    struct Chunk
    {
        u32 uVersion;
        u32 uIndex;
        f32 fX;
        u32 uValue;
    };
    struct Case
    {
        const char* szName;
        std::vector<Chunk> axChunks;
        // As 0 stands for a default entry, no case may store a real start position at x 0.
        std::vector<f32> afX; // x of every entry afterwards (0 for a default entry)
        std::vector<u32> auValues;
        const char* szReport;
    };
    // The first chunk sets the table's size: index 2 gives three entries, and the later chunks
    // fill them. When index 1 comes after index 0 the table has to grow, which is reported, and
    // entry 0 falls back to the default, so x is 0 and not 10. The version 1 chunk names index 5,
    // but that number is never written, so it goes to entry 0. For the index 0xFFFFFFFF, index + 1
    // would wrap to 0 in 32 bits; it is refused and the table stays empty.
    const Case axCases[] = {
        {"highest index first", {{3, 2, 12, 7}, {3, 1, 11, 8}, {3, 0, 10, 9}}, {10, 11, 12}, {9, 8, 7}, nullptr},
        {"lowest index first", {{3, 0, 10, 9}, {3, 1, 11, 8}}, {0, 11}, {0, 8},
         "Not getting the start positions in the expected order"},
        {"version 1 writes entry 0", {{2, 1, 11, 0}, {1, 5, 10, 0}}, {10, 11}, {0, 0}, nullptr},
        {"version 2 keeps the value 0", {{2, 0, 10, 0}}, {10}, {0}, nullptr},
        {"an index no table can have", {{3, 0xFFFFFFFFu, 10, 0}}, {}, {}, "Start position index 4294967295 is beyond"},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        ChunkFileBuilder xFile;
        xFile.Chunk("EMOD", Word(0), ModuleListBody(6, "Quarry", {}), 6);
        for (const Chunk& x : c.axChunks)
            StartPosition(xFile, x.uVersion, x.uIndex, x.fX, x.uValue);
        xFile.End();
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(Load(xFile));
        if (c.szReport)
            EXPECT_TRUE(xCapture.Has(c.szReport)) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        Kelto_Env* pxEnv = Kelto_Env_System::GetCurrent();
        ASSERT_NE(pxEnv, nullptr);
        // Has to stop the test on a mismatch, because the loop dereferences an entry for each
        // expected value.
        ASSERT_EQ(pxEnv->GetNumberOfStartPositions(), c.afX.size());
        for (u32 u = 0; u < c.afX.size(); ++u)
        {
            const Kelto_Env_StartPosition& x = *pxEnv->GetStartPosition(u);
            EXPECT_EQ(x.m_uValue, c.auValues[u]) << u;
            if (c.afX[u] == 0.0f)
            {
                // A default entry: just above the ground at the origin, unrotated.
                EXPECT_EQ(x.m_xPosition.x, 0.0f);
                EXPECT_FLOAT_EQ(x.m_xPosition.y, -0.2f);
                EXPECT_EQ(x.m_xOrientation.e11, 1.0f);
                EXPECT_EQ(x.m_xOrientation.e33, 1.0f);
                // The remaining checks compare with the stored placement, which a default entry
                // does not have.
                continue;
            }
            EXPECT_EQ(x.m_xPosition.x, c.afX[u]) << u;
            EXPECT_EQ(x.m_xPosition.y, 5.0f);
            EXPECT_EQ(x.m_xOrientation.e13, 1.0f);
            EXPECT_EQ(x.m_xOrientation.e31, -1.0f);
        }
    }
}

TEST_F(EnvironmentChunkTest, AStartPositionWithoutAnEnvironmentIsRefused)
{
    ChunkFileBuilder xFile;
    // The file has no module list, so nothing has made an environment when this chunk is read.
    StartPosition(xFile, 3, 0, 10.0f, 1).End();
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Load(xFile));
    EXPECT_TRUE(xCapture.Has("Start position chunk without an environment")) << xCapture.Text();
    // The refused chunk must still be accounted for in full, so there is no complaint about unread
    // bytes.
    EXPECT_FALSE(xCapture.Has("didn't read")) << xCapture.Text();
    EXPECT_EQ(Kelto_Env_System::GetCurrent(), nullptr);
}
