/*
 * Checks the stores that keep effect, source, particle and trail templates by hash, and how
 * resource banks own what the stores hold. Templates come in by a direct Add, or from a chunk that
 * a writer puts into a memory stream and a reader processes back out. A bank has to be created
 * before the templates it is to own, since sharing and release are tracked per bank. The stores
 * are shared objects that outlive a test, so the fixture empties them around each one. The last
 * test leaves the stores aside and looks at how templates copy themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_pfx.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "support/kelto_test_asserts.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"

namespace
{
const u32 uBANK_A = 0x51A7B060u;
const u32 uBANK_B = 0x51A7B061u;
const u32 uHASH_ONE = 0x51A7B062u;
const u32 uHASH_TWO = 0x51A7B063u;
const u32 uSET = 0x51A7B064u;

// Hands out a new texture handle on every look-up.
class CountingTextures : public Kelto_PFX_TextureManager
{
public:
    // The previous manager is read in the initialiser list, before the body installs this one. The
    // other way round, the destructor would put back a pointer to this very object.
    CountingTextures() : m_pxPrevious(GetInstance()) { Install(this); }
    // Restoring here brings the old manager back even when a failed ASSERT leaves the test early.
    ~CountingTextures() override { Install(m_pxPrevious); }
    // Counted up before it is returned, so the first look-up gives 101. The name is ignored: two
    // look-ups of one texture still differ, which shows that a second look-up took place.
    s32 FindTextureByName(const char*) override { return ++m_iNext; }

private:
    Kelto_PFX_TextureManager* m_pxPrevious;
    s32 m_iNext = 100;
};

// One whole chunk as the writer made it, through its reader.
template <class TRecord, class F> bool ReadChunk(F&& fnWrite)
{
    Kelto_Chunk_Memory_Stream xOut(64, true);
    fnWrite(xOut);
    // Takes just the bytes up to the write position, so spare room in the buffer does not count as
    // part of the chunk.
    std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    TRecord xRecord;
    // The record's own bytes open the chunk. The writer must therefore put out at least
    // sizeof(TRecord) bytes, and TRecord must be a type that memcpy may fill.
    std::memcpy(&xRecord, auc.data(), sizeof(xRecord));
    // The reader gets what follows the record: a chunk of 100 bytes with a record of 16 leaves a
    // body of 84. The stream is given a pointer into auc, which is declared earlier and so
    // outlives it.
    Kelto_Chunk_Memory_Stream xBody((u32)(auc.size() - sizeof(xRecord)), (const void*)(auc.data() + sizeof(xRecord)));
    return xRecord.Process(xBody);
}

class PFXTemplateStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { Clear(); }
    void TearDown() override
    {
        // These calls are made whatever the test did, also when it created neither bank or has
        // already destroyed both.
        Kelto_Resource_System::DestroyResourceBank(uBANK_A);
        Kelto_Resource_System::DestroyResourceBank(uBANK_B);
        Clear();
    }
    // Clearing a store drops its override maps and active set along with its templates, so an
    // override from one test can't redirect look-ups in the next.
    static void Clear()
    {
        Kelto_PFX_EffectTemplateStorage::Get().Clear();
        Kelto_PFX_SourceTemplateStorage::Get().Clear();
        Kelto_PFX_ParticleTemplateStorage::Get().Clear();
        Kelto_PFX_TrailTemplateStorage::Get().Clear();
    }
};
} // namespace

// Chunk readers reach a store through a set singleton or an override kind, other code through the
// storage class. Equal addresses prove that both ways lead to one object; otherwise a template
// that was read from a chunk would be missing from the store's Find.
TEST_F(PFXTemplateStorageTest, TheFourStoresAreTheReadersSetsUnderTheirNames)
{
    EXPECT_EQ(Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Effect_Template>::GetInstance(), &Kelto_PFX_EffectTemplateStorage::Get());
    EXPECT_EQ(Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Source_Template>::GetInstance(), &Kelto_PFX_SourceTemplateStorage::Get());
    EXPECT_EQ(Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Particle_Template>::GetInstance(),
              &Kelto_PFX_ParticleTemplateStorage::Get());
    EXPECT_EQ(Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Trail_Template>::GetInstance(), &Kelto_PFX_TrailTemplateStorage::Get());
    EXPECT_EQ(Kelto_Chunk_OverrideTemplateSet::GetInstance(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_SOURCE),
              &Kelto_PFX_SourceTemplateStorage::Get());
    EXPECT_EQ(Kelto_Chunk_OverrideTemplateSet::GetInstance(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_PARTICLE),
              &Kelto_PFX_ParticleTemplateStorage::Get());
    EXPECT_EQ(Kelto_Chunk_OverrideTemplateSet::GetInstance(Kelto_Chunk_OverrideTemplateSet::KIND_PFX_TRAIL),
              &Kelto_PFX_TrailTemplateStorage::Get());
    // The name shows up in assert text: the duplicate report in the next test ends in
    // Kelto_PFX_Source_Template.
    EXPECT_STREQ(Kelto_PFX_EffectTemplateStorage::Get().GetResourceSet().GetName(), "Kelto_PFX_Effect_Template");
    EXPECT_STREQ(Kelto_PFX_SourceTemplateStorage::Get().GetResourceSet().GetName(), "Kelto_PFX_Source_Template");
    EXPECT_STREQ(Kelto_PFX_ParticleTemplateStorage::Get().GetResourceSet().GetName(), "Kelto_PFX_Particle_Template");
    EXPECT_STREQ(Kelto_PFX_TrailTemplateStorage::Get().GetResourceSet().GetName(), "Kelto_PFX_Trail_Template");
}

TEST_F(PFXTemplateStorageTest, BanksShareATemplateAndTheLastReleaseFreesIt)
{
    Kelto_PFX_SourceTemplateStorage& rxStore = Kelto_PFX_SourceTemplateStorage::Get();
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel46 a", 0));
    // Add hands this object over to the store. Once the last bank lets go, pxFirst dangles, so the
    // loop further down looks templates up by hash instead.
    Kelto_PFX_Source_Template* pxFirst = new Kelto_PFX_Source_Template;
    pxFirst->m_uMaxParticles = 7;
    ASSERT_TRUE(rxStore.Add(uHASH_ONE, pxFirst, "First"));
    EXPECT_STREQ(rxStore.Find(uHASH_ONE, false)->m_xName.GetString(), "First");

    {
        // The same hash again from the same bank: reported, the first kept, the offered one deleted
        // (the sanitizer would see it leak otherwise).
        Kelto_TestAssertCapture xAsserts;
        // Add answers true for a duplicate too, so the result says that the hash is present, not
        // that the offered object was taken. The caller must not touch that object afterwards.
        EXPECT_TRUE(rxStore.Add(uHASH_ONE, new Kelto_PFX_Source_Template, "Second"));
        EXPECT_TRUE(xAsserts.Has("Resource already present in this Resource Bank for Resource Set Kelto_PFX_Source_Template"));
        EXPECT_EQ(rxStore.Find(uHASH_ONE, false), pxFirst);
        EXPECT_EQ(rxStore.Find(uHASH_ONE, false)->m_uMaxParticles, 7u);
    }

    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_B, "TestLevel46 b", 0));
    {
        Kelto_TestAssertCapture xAsserts;
        // The call names no bank; the mask below shows that the reference went to bank B, the one
        // created last. An unknown hash gives false without an assert, so a caller may use this to
        // ask whether a template still has to be added.
        EXPECT_TRUE(rxStore.AddBankReferenceTo(uHASH_ONE));
        EXPECT_FALSE(rxStore.AddBankReferenceTo(uHASH_TWO));
        EXPECT_EQ(xAsserts.Count(), 0u);
    }
    const int iA = Kelto_Resource_System::FindResourceBankIndex(uBANK_A);
    const int iB = Kelto_Resource_System::FindResourceBankIndex(uBANK_B);
    // One bit per bank index: banks at indexes 0 and 1 would give 1 | 2 = 3. The indexes are
    // looked up, not assumed.
    EXPECT_EQ(rxStore.GetResourceSet().GetBanksOfResource(uHASH_ONE), (1u << iA) | (1u << iB));

    // Released in either order, the template lives while one bank still owns it.
    for (bool bAFirst : {true, false})
    {
        // The first pass uses the two owners made above. It ends with both banks destroyed and the
        // store empty, so the second pass has to build everything again.
        if (!bAFirst)
        {
            ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel46 a", 0));
            ASSERT_TRUE(rxStore.Add(uHASH_ONE, new Kelto_PFX_Source_Template, "First"));
            ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_B, "TestLevel46 b", 0));
            ASSERT_TRUE(rxStore.AddBankReferenceTo(uHASH_ONE));
        }
        Kelto_Resource_System::DestroyResourceBank(bAFirst ? uBANK_A : uBANK_B);
        EXPECT_NE(rxStore.Find(uHASH_ONE, false), nullptr) << bAFirst;
        Kelto_Resource_System::DestroyResourceBank(bAFirst ? uBANK_B : uBANK_A);
        EXPECT_EQ(rxStore.Find(uHASH_ONE, false), nullptr) << bAFirst;
        EXPECT_EQ(rxStore.GetResourceSet().GetNumResources(), 0u);
    }
}

// Reading a chunk whose hash is already stored adds the current bank as an owner and looks the
// texture up again, but leaves fields such as length and lifetime alone.
TEST_F(PFXTemplateStorageTest, AParticleOrTrailTemplateReadAgainKeepsItsDataAndTakesTheNewHandle)
{
    // Has to stand before the first read, because the expected handles count look-ups: trail 101
    // and particle 102, then 103 and 104 in the second round. Swapping two reads would swap their
    // handles.
    CountingTextures xTextures;
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel46 a", 0));
    ASSERT_TRUE(ReadChunk<Kelto_Chunk_PFX_TrailTemp>(
        [](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteTrailTemplateChunk(s, 8, uHASH_ONE, 0); }));
    ASSERT_TRUE(ReadChunk<Kelto_Chunk_PFX_ParticleTemp>(
        [](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteParticleTemplateChunk(s, 19, uHASH_TWO, 0, 0.0f, 0); }));
    Kelto_PFX_Trail_Template* pxTrail = Kelto_PFX_TrailTemplateStorage::Get().Find(uHASH_ONE, false);
    Kelto_PFX_Particle_Template* pxParticle = Kelto_PFX_ParticleTemplateStorage::Get().Find(uHASH_TWO, false);
    ASSERT_NE(pxTrail, nullptr);
    ASSERT_NE(pxParticle, nullptr);
    EXPECT_STREQ(pxTrail->m_xName.GetString(), "Smoke");
    EXPECT_EQ(pxTrail->m_xTextureAnimation.m_iTextureHandle, 101);
    EXPECT_EQ(pxParticle->m_xTextureAnimation.m_iTextureHandle, 102);
    // Values set by hand that the chunk did not supply: a second read that filled the templates
    // again would wipe them out.
    pxTrail->m_fLength = 42.0f;
    pxParticle->m_fLifetime = 9.0f;

    // The second read has to happen under another bank, or the release of bank A at the end would
    // free both templates.
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_B, "TestLevel46 b", 0));
    ASSERT_TRUE(ReadChunk<Kelto_Chunk_PFX_TrailTemp>(
        [](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteTrailTemplateChunk(s, 8, uHASH_ONE, 0); }));
    ASSERT_TRUE(ReadChunk<Kelto_Chunk_PFX_ParticleTemp>(
        [](Kelto_Chunk_Stream& s) { Talmor_LevelData_WriteParticleTemplateChunk(s, 19, uHASH_TWO, 0, 0.0f, 0); }));
    // The address is the same as before, so pointers held to a template stay valid when its chunk
    // is read again.
    EXPECT_EQ(Kelto_PFX_TrailTemplateStorage::Get().Find(uHASH_ONE, false), pxTrail);
    EXPECT_EQ(pxTrail->m_fLength, 42.0f);
    EXPECT_EQ(pxTrail->m_xTextureAnimation.m_iTextureHandle, 103);
    EXPECT_EQ(Kelto_PFX_ParticleTemplateStorage::Get().Find(uHASH_TWO, false), pxParticle);
    EXPECT_EQ(pxParticle->m_fLifetime, 9.0f);
    EXPECT_EQ(pxParticle->m_xTextureAnimation.m_iTextureHandle, 104);
    // The second bank owns them too: releasing the first keeps them.
    Kelto_Resource_System::DestroyResourceBank(uBANK_A);
    EXPECT_EQ(Kelto_PFX_TrailTemplateStorage::Get().Find(uHASH_ONE, false), pxTrail);
    EXPECT_EQ(Kelto_PFX_ParticleTemplateStorage::Get().Find(uHASH_TWO, false), pxParticle);
}

TEST_F(PFXTemplateStorageTest, OverrideSetsMapHashesOnlyWhileActive)
{
    Kelto_PFX_ParticleTemplateStorage& rxStore = Kelto_PFX_ParticleTemplateStorage::Get();
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel46 a", 0));
    Kelto_PFX_Particle_Template* pxOne = new Kelto_PFX_Particle_Template;
    Kelto_PFX_Particle_Template* pxTwo = new Kelto_PFX_Particle_Template;
    ASSERT_TRUE(rxStore.Add(uHASH_ONE, pxOne, "One"));
    ASSERT_TRUE(rxStore.Add(uHASH_TWO, pxTwo, "Two"));
    // Making a map does not activate it; the check for an active set of 0 below depends on that.
    Kelto_Chunk_OverrideMap* pxMap = rxStore.AddOverrideMap(uSET);
    ASSERT_NE(pxMap, nullptr);
    EXPECT_EQ(rxStore.FindOverrideMap(uSET), pxMap);
    rxStore.AddOverride(pxMap, uHASH_ONE, uHASH_TWO);
    // A second pair for the same hash keeps the first.
    rxStore.AddOverride(pxMap, uHASH_ONE, 0x51A7B065u);
    // Remap works on the map it is given, active or not. A hash without an entry comes back
    // unchanged, as uHASH_TWO does on the next line.
    EXPECT_EQ(rxStore.Remap(pxMap, uHASH_ONE), uHASH_TWO);
    EXPECT_EQ(rxStore.Remap(pxMap, uHASH_TWO), uHASH_TWO);

    // No set active: with overrides is a plain find.
    EXPECT_EQ(rxStore.GetActiveOverrideSet(), 0u);
    // The third hash is in neither the store nor the map, so both kinds of look-up have to agree
    // on a miss as well.
    for (u32 uHash : {uHASH_ONE, uHASH_TWO, 0x51A7B066u})
        EXPECT_EQ(rxStore.Find(uHash, true), rxStore.Find(uHash, false)) << std::hex << uHash;
    EXPECT_TRUE(rxStore.DoesHashExist(uHASH_ONE));

    rxStore.SetActiveOverrideSet(uSET);
    // The active map turns uHASH_ONE into uHASH_TWO, and the store then gives pxTwo. Passing false
    // skips the map.
    EXPECT_EQ(rxStore.Find(uHASH_ONE, true), pxTwo);
    EXPECT_EQ(rxStore.Find(uHASH_ONE, false), pxOne) << "the readers never see the override";
    // An active hash that names no set leaves hashes as they are.
    rxStore.SetActiveOverrideSet(0x51A7B067u);
    EXPECT_EQ(rxStore.Find(uHASH_ONE, true), pxOne);

    // With a real set active, Clear has three things to undo: the active hash, the map and the
    // templates. It does so although bank A still exists.
    rxStore.SetActiveOverrideSet(uSET);
    rxStore.Clear();
    EXPECT_EQ(rxStore.GetActiveOverrideSet(), 0u);
    EXPECT_EQ(rxStore.FindOverrideMap(uSET), nullptr);
    EXPECT_EQ(rxStore.Find(uHASH_ONE, false), nullptr);
}

// Copy construction treats names by kind: sources and effects get "Copy" appended, particles and
// trails end up with an empty name. Buffers must be duplicated, so that changing or destroying one
// object leaves the other intact.
TEST_F(PFXTemplateStorageTest, CopiesAreDeepAndNamedAsEachKindAsks)
{
    Kelto_PFX_Source_Template xSource;
    xSource.m_xName = "Emitter";
    xSource.m_xSpeedGraph.SetLinear(4, 1.0f, 2.0f, 0.0f, 1.0f);
    xSource.m_uMaxParticles = 12;
    Kelto_PFX_Source_Template xSourceCopy(xSource);
    EXPECT_STREQ(xSourceCopy.m_xName.GetString(), "EmitterCopy");
    EXPECT_EQ(xSourceCopy.m_uMaxParticles, 12u);
    ASSERT_EQ(xSourceCopy.m_xSpeedGraph.GetNumberOfDiscreteSamples(), 4u);
    EXPECT_NE(xSourceCopy.m_xSpeedGraph.GetDiscreteSamples(), xSource.m_xSpeedGraph.GetDiscreteSamples());
    EXPECT_NE(xSourceCopy.m_xSpeedGraph.GetControlPoints(), xSource.m_xSpeedGraph.GetControlPoints());
    // Assignment differs from copy construction: the target keeps its own name and takes over the
    // data, here the 12 particles.
    Kelto_PFX_Source_Template xAssigned;
    xAssigned.m_xName = "Kept";
    xAssigned = xSource;
    EXPECT_STREQ(xAssigned.m_xName.GetString(), "Kept");
    EXPECT_EQ(xAssigned.m_uMaxParticles, 12u);

    Kelto_PFX_Particle_Template xParticle;
    xParticle.m_xName = "Spark";
    xParticle.m_fLifetime = 3.0f;
    Kelto_PFX_TextureFrame xFrame;
    xFrame.m_fMaxU = 0.5f;
    xParticle.m_xTextureAnimation.m_xFrames.Reserve(2);
    xParticle.m_xTextureAnimation.m_xFrames.PushBack(xFrame);
    Kelto_PFX_Particle_Template xParticleCopy(xParticle);
    EXPECT_TRUE(xParticleCopy.m_xName.IsEmpty());
    EXPECT_EQ(xParticleCopy.m_fLifetime, 3.0f);
    ASSERT_EQ(xParticleCopy.m_xTextureAnimation.m_xFrames.GetSize(), 1u);
    // Changed after the copy was made: if the two shared one list, the copy would read 0.25 as
    // well.
    xParticle.m_xTextureAnimation.m_xFrames[0].m_fMaxU = 0.25f;
    EXPECT_EQ(xParticleCopy.m_xTextureAnimation.m_xFrames[0].m_fMaxU, 0.5f) << "the frame list is its own";

    Kelto_PFX_Trail_Template xTrail;
    xTrail.m_xName = "Smoke";
    xTrail.m_fLength = 5.0f;
    const Kelto_PFX_Trail_Template xTrailCopy(xTrail);
    EXPECT_TRUE(xTrailCopy.m_xName.IsEmpty());
    EXPECT_EQ(xTrailCopy.m_fLength, 5.0f);

    Kelto_PFX_Effect_Template xEffect;
    xEffect.m_xName = "Blast";
    xEffect.m_uInstanceCount = 3;
    // The array pointer carries no length, so this count must match the allocation below. The mark
    // goes on the last entry, where a copy that stopped after the first would be noticed.
    xEffect.m_uNumSources = 2;
    xEffect.m_pxSources.reset(new Kelto_PFX_SourceEntry[2]);
    xEffect.m_pxSources[1].m_uTemplateHash = uHASH_TWO;
    const Kelto_PFX_Effect_Template xEffectCopy(xEffect);
    EXPECT_STREQ(xEffectCopy.m_xName.GetString(), "BlastCopy");
    EXPECT_EQ(xEffectCopy.m_uInstanceCount, 0u);
    ASSERT_EQ(xEffectCopy.m_uNumSources, 2u);
    EXPECT_NE(xEffectCopy.m_pxSources.get(), xEffect.m_pxSources.get());
    EXPECT_EQ(xEffectCopy.m_pxSources[1].m_uTemplateHash, uHASH_TWO);
}
