/*
 * Builds the bodies of particle, source, effect and trail template chunks byte by byte and checks
 * the templates that the readers store. ProcessBody runs one reader directly on a memory stream,
 * so its result and read position can be checked, while Load and LoadWrittenChunkFile go through
 * the whole loader to test several chunks together. Stored templates land in one SetDouble per
 * kind, keyed by hash. Effects look up their sources and trails there, so those must be stored
 * first. Texture names are resolved by whichever texture manager is installed, if any.
 */
#include "kelto/independent/chunksystem/kelto_chunk_pfx.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_texture.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_particle_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_source_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"

namespace
{

// A sampled graph block (format 10003 with the samples flag) of floats, each sample
// uComponents floats wide.
Kelto_TestBytes& Graph(Kelto_TestBytes& rx, u32 uComponents, const std::vector<float>& afValues)
{
    // The sample count is the number of floats divided by the width, so four floats of width 4
    // make one sample. The list's length must be a multiple of the width, and an empty list gives
    // a graph without samples.
    rx.U32(10003).U32(1).U32((u32)afValues.size() / uComponents);
    for (float f : afValues)
        rx.F32(f);
    return rx;
}
// Without an argument it writes an empty graph, which still takes its three leading words in the
// stream.
Kelto_TestBytes& FloatGraph(Kelto_TestBytes& rx, const std::vector<float>& af = {}) { return Graph(rx, 1, af); }

// A texture part of version uVersion; version 2 adds the fourth flag.
Kelto_TestBytes& TexturePart(Kelto_TestBytes& rx, u32 uVersion, const char* szName = "fx\\spark.tga")
{
    // The 3 comes back as the render mode, and the ParticleTemplatesOfEachVersion test reads the
    // other values back from the template.
    rx.U32(uVersion).String(szName).U32(3);
    rx.U32(1).U32(2).F32(0).F32(0).F32(0.5f).F32(0.5f).F32(0).F32(0.5f).F32(0.5f).F32(1).F32(1).F32(0.5f);
    // The zero among the three flags is the timed flag; the other two come back set.
    rx.F32(12.0f).U8(1).U8(0).U8(1);
    if (uVersion >= 2)
        rx.U8(1);
    return rx;
}

struct ParticleFields
{
    // The three values that tests vary; the rest of the body is fixed. fLegacy reaches the stream
    // at version 18 alone.
    u32 uFlags = 0;
    float fLegacy = 0.0f;
    const char* szTexture = "fx\\spark.tga";
};

// Any version but 18 gets the version 19 layout, so 17 and 20 are refused for their number and not
// for a misshapen body. pxSizeGraph replaces the size curve with raw bytes, to test other stored
// forms of a graph.
std::vector<u8> ParticleBody(u32 uVersion, const ParticleFields& rx = {}, const Kelto_TestBytes* pxSizeGraph = nullptr)
{
    Kelto_TestBytes x;
    x.String("Spark");
    Graph(x, 4, {1, 0.5f, 0.25f, 1});
    if (pxSizeGraph)
        x.Bytes(pxSizeGraph->Get());
    else
        FloatGraph(x, {2.0f});
    FloatGraph(x, {3.0f});
    FloatGraph(x);
    TexturePart(x, 2, rx.szTexture);
    x.F32(2.0f).F32(0.25f).F32(0.2f).F32(30.0f).U32(4);
    // A conspicuous value: a reader that does not skip this word would take it for the near fade
    // end and shift the fields that follow.
    if (uVersion == 18)
        x.U32(0xDEADBEEFu);
    x.F32(3.0f).F32(1.5f).U32(rx.uFlags).F32(150.0f).F32(250.0f).F32(7.5f).U32(0x5EEDu);
    if (uVersion == 18)
        x.F32(rx.fLegacy);
    return x.Get();
}

std::vector<u8> SourceBody()
{
    Kelto_TestBytes x;
    x.String("Emitter");
    FloatGraph(x, {5.0f});
    Graph(x, 3, {0, 1, 0});
    FloatGraph(x);
    Graph(x, 3, {});
    FloatGraph(x, {20.0f, 40.0f});
    FloatGraph(x);
    FloatGraph(x);
    FloatGraph(x);
    x.F32(0).F32(-9.8f).F32(0).U32(0xAB12u);
    // Ten rising values, so that a slip by one field shows: the first is read as the duration, 1,
    // and the last as the activation time, 10.
    for (int i = 1; i <= 10; ++i)
        x.F32((float)i);
    x.U32(64).S32(2).F32(0.75f).U32(0x801u);
    return x.Get();
}

struct SourceEntryFields
{
    u32 uHash = 0x51u;
    s32 iVolumeType = 0;
    // Must agree with iVolumeType, since the reader takes as many floats as the type calls for: 0,
    // 6, 1, 3, 2 and 3 for types 0 to 5.
    u32 uVolumeFloats = 0;
    bool bTrail = false;
};

// The fixed parts add up to 64 bytes in front of the volume's floats and 6 behind them, which
// makes 70 for an entry with none. That is the least an entry can take.
void SourceEntry(Kelto_TestBytes& rx, const SourceEntryFields& rxEntry)
{
    rx.U32(rxEntry.uHash).F32(1).F32(2).F32(3);
    // Indices 0, 4 and 8 get 1, which are the diagonal places of a 3 by 3 identity matrix.
    for (int i = 0; i < 9; ++i)
        rx.F32(i % 4 == 0 ? 1.0f : 0.0f);
    rx.F32(0.5f).S32(rxEntry.iVolumeType).U32(3);
    // The floats count up from 1, so the last of six is 6 and its place in the volume can be
    // checked.
    for (u32 u = 0; u < rxEntry.uVolumeFloats; ++u)
        rx.F32((float)(u + 1));
    // The byte 0xFF is read back as the signed trail index -1, and the byte after it tells whether
    // the hash names a trail or a source template.
    rx.S32(7).U8(0xFF).U8(rxEntry.bTrail ? 1 : 0);
}

std::vector<u8> EffectBody(u32 uVersion, const std::vector<SourceEntryFields>& axEntries = {}, u32 uFlags = 0x23u,
                           s32 iStoredCount = -1)
{
    // A negative iStoredCount stores the true number of entries. Any other value is stored as it
    // is, which lets a test claim more entries than follow.
    Kelto_TestBytes x;
    x.String("Blast");
    Graph(x, 4, {});
    FloatGraph(x, {1.0f});
    x.S32(9).F32(2).F32(0.5f).F32(50).F32(5).U32(iStoredCount < 0 ? (u32)axEntries.size() : (u32)iStoredCount);
    for (const SourceEntryFields& rxEntry : axEntries)
        SourceEntry(x, rxEntry);
    // The five words between the flags and the sound event are read past by the loader, so a sound
    // event of 0x50F7 shows that the right number of bytes was skipped.
    x.F32(4.0f).U32(uFlags).U32(2).U32(1).U32(2).U32(3).U32(4).U32(0x50F7u);
    // Version 20 stores the lighting blend itself. Version 19 has no such field and takes the
    // value left by earlier particle templates.
    if (uVersion >= 20)
        x.F32(0.875f);
    return x.Get();
}

std::vector<u8> TrailBody()
{
    Kelto_TestBytes x;
    x.String("Smoke");
    FloatGraph(x, {1.0f});
    x.F32(0).F32(0).F32(1);
    FloatGraph(x);
    x.F32(2).F32(3).F32(4);
    Graph(x, 3, {1, 1, 1});
    x.F32(5);
    // Uses version 1 of the texture part, the one without the fourth flag, so that a reader
    // expecting it would shift the rest of the trail.
    TexturePart(x, 1);
    x.F32(6);
    Graph(x, 4, {1, 1, 1, 1});
    FloatGraph(x);
    FloatGraph(x, {0.5f});
    FloatGraph(x);
    // The values run from 10 to 20; the first ends up in m_afRendererValues[0] and the last in
    // m_fFarFadeEnd.
    for (int i = 0; i < 11; ++i)
        x.F32(10.0f + (float)i);
    x.U32(0x8001u);
    return x.Get();
}

// Stands in for the template storage of one kind. It owns what it is given, and it serves both as
// the reader's target and as the place where a test plants templates before a load.
template <class T>
class SetDouble : public Kelto_Chunk_PFXTemplateSet<T>
{
public:
    // The set it replaces goes back, so that later tests load into the program's own storage.
    SetDouble() : m_pxReplaced(Kelto_Chunk_PFXTemplateSet<T>::GetInstance())
    {
        Kelto_Chunk_PFXTemplateSet<T>::Install(this);
    }
    ~SetDouble() override { Kelto_Chunk_PFXTemplateSet<T>::Install(m_pxReplaced); }
    T* Find(u32 uHash) override
    {
        auto it = m_xTemplates.find(uHash);
        return it == m_xTemplates.end() ? nullptr : it->second.get();
    }
    // Keeps the calls in order and repeats included, so a test can check that a stored template
    // got one reference and no more.
    void AddBankReference(u32 uHash) override { m_auBankReferences.push_back(uHash); }
    bool Add(u32 uHash, std::unique_ptr<T>& rpxTemplate) override
    {
        // Refusing leaves the pointer with the caller, who still owns the template; accepting
        // empties it. A template already stored under the hash would be replaced.
        if (m_bRefuse)
            return false;
        m_xTemplates[uHash] = std::move(rpxTemplate);
        return true;
    }
    bool DoesHashExist(u32 uHash) override { return m_xTemplates.count(uHash) != 0; }
    // Plants a template with its default values, so a test can tell whether a chunk of the same
    // hash overwrote any of them.
    void Store(u32 uHash) { m_xTemplates[uHash].reset(new T); }

    Kelto_Chunk_PFXTemplateSet<T>* m_pxReplaced;
    std::map<u32, std::unique_ptr<T>> m_xTemplates;
    std::vector<u32> m_auBankReferences;
    // Makes Add fail, to reach the reader's path for a set that does not take a template.
    bool m_bRefuse = false;
};

class TextureManagerDouble : public Kelto_PFX_TextureManager
{
public:
    TextureManagerDouble() { Install(this); }
    // Clears the instance rather than restoring one, unlike SetDouble and LevelTextureTable.
    ~TextureManagerDouble() override { Install(nullptr); }
    s32 FindTextureByName(const char* szName) override
    {
        auto it = m_xIDs.find(szName);
        return it == m_xIDs.end() ? -1 : it->second;
    }
    // Two names with distinct handles, so that a refreshed handle can be told from one found for
    // the default texture.
    std::map<std::string, s32> m_xIDs{{"fx\\spark.tga", 17}, {"fx\\other.tga", 23}};
};

// A texture table that holds only the textures a level's texture names chunks loaded, as the
// engine's does for a level: the templates look their textures up in it.
class LevelTextureTable : public Kelto_Chunk_TextureTarget, public Kelto_PFX_TextureManager
{
public:
    LevelTextureTable()
        : m_pxOldTarget(Kelto_Chunk_TextureTarget::GetInstance()), m_pxOldManager(Kelto_PFX_TextureManager::GetInstance())
    {
        // One object plays both roles: the texture chunks load names into it, and the templates
        // then find the same names in it.
        Kelto_Chunk_TextureTarget::Install(this);
        Kelto_PFX_TextureManager::Install(this);
    }
    ~LevelTextureTable() override
    {
        Kelto_Chunk_TextureTarget::Install(m_pxOldTarget);
        Kelto_PFX_TextureManager::Install(m_pxOldManager);
    }
    void MakeConversionList(u32) override {}
    s32 GetCurrentGroup() override { return 0; }
    s32 LoadTextureWithConversion(const char* szName, u32, s32) override
    {
        // emplace leaves an existing entry alone, so a name loaded twice keeps its first handle.
        // The new handle is worked out before the insertion, which gives 1 to the first name and 2
        // to the second.
        return m_xIDs.emplace(szName, (s32)m_xIDs.size() + 1).first->second;
    }
    s32 ConvertOriginalIndex(s32) override { return KELTO_TEXTURE_NONE; }
    u32 GetTextureFlags(s32) override { return 0; }
    void SetTextureFlags(s32, u32) override {}
    s32 GetTextureIndex(u32) override { return KELTO_TEXTURE_NONE; }
    void SetStreamingFileName(const char*) override {}
    void SetWorldTextureCount(u32) override {}
    bool SetStreamingEntry(u32, u32, u32, u32, u32) override { return false; }
    void AddTile(const Kelto_TiledTexture&) override {}
    s32 FindTextureByName(const char* szName) override
    {
        auto it = m_xIDs.find(szName);
        return it == m_xIDs.end() ? KELTO_TEXTURE_NONE : it->second;
    }
    // Starts empty, so a template's texture is found just when a chunk before it loaded that name.
    std::map<std::string, s32> m_xIDs;

private:
    Kelto_Chunk_TextureTarget* m_pxOldTarget;
    Kelto_PFX_TextureManager* m_pxOldManager;
};

// The template hash travels as the chunk's extra header word, in front of the body and apart from
// it.
std::vector<u8> Hash(u32 uHash)
{
    return Kelto_TestBytes().U32(uHash).Get();
}

// One chunk processed by its reader directly on a stream over its body.
template <class TRecord>
bool ProcessBody(const char* szCode, u32 uVersion, u32 uHash, const std::vector<u8>& aucBody, u32* puRead = nullptr)
{
    TRecord xRecord;
    // Copies the four characters as they stand, which gives the type word the same bytes as in a
    // file.
    std::memcpy(&xRecord.m_xHeader.m_uType, szCode, 4);
    // Four header words and the template hash make 20 bytes, and the body comes on top.
    xRecord.m_xHeader.m_iSize = (s32)(20 + aucBody.size());
    xRecord.m_xHeader.m_uVersion = uVersion;
    xRecord.m_xHeader.m_uFlags = 0;
    xRecord.m_uTemplateHash = uHash;
    // The stream holds the body alone, because the header and the hash have been filled in by
    // hand.
    Kelto_Chunk_Memory_Stream xStream((u32)aucBody.size(), (const void*)aucBody.data());
    const bool bResult = xRecord.Process(xStream);
    // Tests compare this with the body's length to show that the reader took all of it, or with
    // zero to show that it took none.
    if (puRead)
        *puRead = xStream.GetPosition();
    return bResult;
}

class PFXChunkTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_FileAccess::Initialise(); }
    void TearDown() override { Kelto_FileAccess::Shutdown(); }

    bool Load(ChunkFileBuilder& rxFile, const char* szName = "pfx.klt")
    {
        // Closes the file itself, so callers pass a builder on which End has not been called.
        return Kelto_Chunk_LoadFile(m_xFolder.Write(szName, rxFile.End().Bytes()).c_str());
    }
    std::vector<float> Samples(const Kelto_Graph<float>& rx)
    {
        // Copies the samples out by pointer range, so whole curves can be compared in one
        // expectation; a graph without samples gives an empty list.
        return std::vector<float>(rx.GetDiscreteSamples(), rx.GetDiscreteSamples() + rx.GetNumberOfDiscreteSamples());
    }

    ScratchFolder m_xFolder;
    // The four sets are installed as the fixture is built and taken out as it is destroyed, so
    // they cover the whole test, set-up and clean-up included.
    SetDouble<Kelto_PFX_Particle_Template> m_xParticles;
    SetDouble<Kelto_PFX_Source_Template> m_xSources;
    SetDouble<Kelto_PFX_Effect_Template> m_xEffects;
    SetDouble<Kelto_PFX_Trail_Template> m_xTrails;
};

} // namespace

TEST_F(PFXChunkTest, ParticleTemplatesOfEachVersion)
{
    struct Case
    {
        u32 uVersion;
        bool bStored;
        const char* szReport;
    };
    const Case axCases[] = {
        {17, false, "This chunk version (17) is no longer supported outside tools"},
        {18, true, nullptr},
        {19, true, nullptr},
        {20, false, "Unknown chunk version (20), max version recognised is 19"},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.uVersion);
        // The rounds share hash 0x77. If the template of version 18 stayed, version 19 would
        // refresh it instead of storing its own fields.
        m_xParticles.m_xTemplates.clear();
        Kelto_TestAssertCapture xReports;
        u32 uRead = 0;
        // The reader's result is true for the versions it stores and false for those it refuses,
        // which is why one field of the table serves both checks.
        EXPECT_EQ(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", rxCase.uVersion, 0x77u, ParticleBody(rxCase.uVersion), &uRead),
                  rxCase.bStored);
        EXPECT_EQ(xReports.Count(), rxCase.szReport ? 1u : 0u) << xReports.Text();
        if (rxCase.szReport)
        {
            EXPECT_TRUE(xReports.Has(rxCase.szReport)) << xReports.Text();
        }
        ASSERT_EQ(m_xParticles.m_xTemplates.size(), rxCase.bStored ? 1u : 0u);
        if (!rxCase.bStored)
            continue;
        const Kelto_PFX_Particle_Template& x = *m_xParticles.m_xTemplates.at(0x77u);
        // Both accepted versions are read to the last byte, including the two extra fields of
        // version 18.
        EXPECT_EQ(uRead, (u32)ParticleBody(rxCase.uVersion).size());
        EXPECT_STREQ(x.m_xName.GetString(), "Spark");
        EXPECT_EQ(Samples(x.m_xSizeGraph), std::vector<float>{2.0f});
        EXPECT_EQ(x.m_xColourGraph.GetNumberOfDiscreteSamples(), 1u);
        EXPECT_EQ(x.m_xSizeVariationGraph.GetNumberOfDiscreteSamples(), 0u);
        EXPECT_EQ(x.m_fLifetime, 2.0f);
        EXPECT_EQ(x.m_fLifetimeVariation, 0.25f);
        EXPECT_EQ(x.m_fStretchTime, 0.2f);
        EXPECT_EQ(x.m_fRotation, 30.0f);
        EXPECT_EQ(x.m_uNumRotationSteps, 4u);
        // Version 18's extra word after the rotation steps is skipped.
        EXPECT_EQ(x.m_fNearFadeEnd, 3.0f);
        EXPECT_EQ(x.m_fNearFadeStart, 1.5f);
        EXPECT_EQ(x.m_uFlags, 0u);
        EXPECT_EQ(x.m_fFarFadeStart, 150.0f);
        EXPECT_EQ(x.m_fFarFadeEnd, 250.0f);
        EXPECT_EQ(x.m_fStoredValue, 7.5f);
        EXPECT_EQ(x.m_uSoundEventHash, 0x5EEDu);
        EXPECT_EQ(x.m_xTextureAnimation.m_iRenderMode, 3);
        EXPECT_EQ(x.m_xTextureAnimation.m_xFrames.GetSize(), 2u);
        EXPECT_EQ(x.m_xTextureAnimation.m_fFrameRate, 12.0f);
        EXPECT_TRUE(x.m_xTextureAnimation.m_bLoop && !x.m_xTextureAnimation.m_bTimed &&
                    x.m_xTextureAnimation.m_bCrossfade && x.m_xTextureAnimation.m_bRandomStartFrame);
        // No texture manager: the handle stays unresolved, with no report.
        EXPECT_EQ(x.m_xTextureAnimation.m_iTextureHandle, -2);
    }
}

TEST_F(PFXChunkTest, ConstantRotationFlagGivesAFlatCurveOf1000AndIsCleared)
{
    ParticleFields xFields;
    // Bit 0x4 asks for the constant rotation, and 0x20000 is there to show that clearing the first
    // bit leaves the others alone.
    xFields.uFlags = 0x4u | 0x20000u;
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", 19, 0x78u, ParticleBody(19, xFields)));
    const Kelto_PFX_Particle_Template& x = *m_xParticles.m_xTemplates.at(0x78u);
    EXPECT_EQ(x.m_uFlags, 0x20000u);
    // The body's own rotation curve has one sample of 3.0; 16 samples of 1000 have taken its
    // place.
    EXPECT_EQ(Samples(x.m_xRotationGraph), std::vector<float>(16, 1000.0f));
    EXPECT_EQ(x.m_xRotationGraph.GetMinX(), 0.0f);
    EXPECT_EQ(x.m_xRotationGraph.GetMaxX(), 1.0f);
    // The replaced curve has control points, while a curve read from samples has none, as
    // GraphBlockForms checks.
    EXPECT_NE(x.m_xRotationGraph.GetControlPoints(), nullptr);
    // Without the flag the stored curve stays.
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", 19, 0x79u, ParticleBody(19)));
    EXPECT_EQ(Samples(m_xParticles.m_xTemplates.at(0x79u)->m_xRotationGraph), std::vector<float>{3.0f});
}

TEST_F(PFXChunkTest, GraphBlockForms)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBlock;
        const char* szReport;
    };
    // Each block begins with keys, which are read past, and gets its samples in the loop below. In
    // the oldest form the first word is the key count itself, here 3. In the newer ones it is a
    // format number from 10000 up, followed by what that format stores. In the last case the flag
    // word is 0 although samples follow, which is reported and still read.
    Case axCases[] = {
        {"three old keys", Kelto_TestBytes().U32(3).F32(0).F32(9).F32(0.5f).F32(9).F32(1).F32(9), nullptr},
        {"keys and clamping", Kelto_TestBytes().U32(10001).U32(2).F32(0).F32(9).F32(1).F32(9).U32(1).F32(0).F32(1), nullptr},
        {"keys without clamping", Kelto_TestBytes().U32(10000).U32(1).F32(0).F32(9), nullptr},
        {"samples without the flag", Kelto_TestBytes().U32(10002).U32(0), "Should not be loading spline data outside tools"},
    };
    for (Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // Appends the part common to all forms: two samples, 4 and 8.
        rxCase.xBlock.U32(2).F32(4.0f).F32(8.0f);
        m_xParticles.m_xTemplates.clear();
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", 19, 0x80u, ParticleBody(19, {}, &rxCase.xBlock)));
        EXPECT_EQ(xReports.Count(), rxCase.szReport ? 1u : 0u) << xReports.Text();
        if (rxCase.szReport)
        {
            EXPECT_TRUE(xReports.Has(rxCase.szReport)) << xReports.Text();
        }
        const Kelto_PFX_Particle_Template& x = *m_xParticles.m_xTemplates.at(0x80u);
        EXPECT_EQ(Samples(x.m_xSizeGraph), (std::vector<float>{4.0f, 8.0f}));
        EXPECT_EQ(x.m_xSizeGraph.GetControlPoints(), nullptr);
        EXPECT_EQ(x.m_xSizeGraph.GetMaxX(), 1.0f);
        // Halfway between two samples over the range 0 to 1 the value is interpolated: 4 + 0.5 *
        // (8 - 4) = 6.
        EXPECT_EQ(x.m_xSizeGraph.EvaluateDiscreteSamples(0.5f), 6.0f);
        // The fields after the graph are in place.
        EXPECT_EQ(Samples(x.m_xRotationGraph), std::vector<float>{3.0f});
        EXPECT_EQ(x.m_uSoundEventHash, 0x5EEDu);
    }
}

TEST_F(PFXChunkTest, TexturePartVersionsAndTheTextureLookup)
{
    TextureManagerDouble xTextures;
    {
        // Version 1 has no fourth flag; the trail's fields after the part stay in place.
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_TrailTemp>("FXTT", 8, 0x90u, TrailBody()));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        const Kelto_PFX_Trail_Template& x = *m_xTrails.m_xTemplates.at(0x90u);
        EXPECT_FALSE(x.m_xTextureAnimation.m_bRandomStartFrame);
        EXPECT_TRUE(x.m_xTextureAnimation.m_bCrossfade);
        // 17 is the handle that the texture double gives for the spark texture named in the body.
        EXPECT_EQ(x.m_xTextureAnimation.m_iTextureHandle, 17);
        EXPECT_EQ(x.m_fRendererValue, 6.0f);
        EXPECT_EQ(x.m_xColourGraph.GetNumberOfDiscreteSamples(), 1u);
        EXPECT_EQ(x.m_afRendererValues[0], 10.0f);
        EXPECT_EQ(x.m_fFarFadeEnd, 20.0f);
        EXPECT_EQ(x.m_uFlags, 0x8001u);
    }
    {
        // A name the texture manager does not know.
        ParticleFields xFields;
        xFields.szTexture = "fx\\missing.tga";
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", 19, 0x91u, ParticleBody(19, xFields)));
        EXPECT_TRUE(xReports.Has("Required PFX texture (fx\\missing.tga) not loaded")) << xReports.Text();
        // The message and the failed condition are both expected for a name that cannot be
        // resolved, yet the template is stored, with the handle -1.
        EXPECT_TRUE(xReports.Has("KELTO_TEXTURE_NONE != m_iTextureHandle"));
        EXPECT_EQ(m_xParticles.m_xTemplates.at(0x91u)->m_xTextureAnimation.m_iTextureHandle, -1);
    }
    {
        // Version 3 stops after its word: the particle's life is read from the next bytes.
        Kelto_TestBytes xBody;
        xBody.String("Old");
        for (int i = 0; i < 4; ++i)
            FloatGraph(xBody);
        // The word 3 is the texture part's whole content as far as the reader goes. 2.5 follows
        // directly and must come out as the particle's lifetime.
        xBody.U32(3).F32(2.5f).F32(0).F32(0).F32(0).U32(1);
        // These seven words fill the fields from the near fade end to the sound event, so the
        // template is complete and the one report is about the part's version.
        for (int i = 0; i < 7; ++i)
            xBody.U32(0);
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", 19, 0x92u, xBody.Get()));
        EXPECT_TRUE(xReports.Has("Unknown chunk version (3), max version recognised is 2")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        const Kelto_PFX_Particle_Template& x = *m_xParticles.m_xTemplates.at(0x92u);
        EXPECT_EQ(x.m_fLifetime, 2.5f);
        EXPECT_STREQ(x.m_xTextureAnimation.m_xTextureName.GetString(), "\\specialfx\\partclfx.tga");
        // A texture manager is installed here, yet the handle keeps its starting value: with the
        // part refused, no lookup is made for the default name either.
        EXPECT_EQ(x.m_xTextureAnimation.m_iTextureHandle, -2);
        EXPECT_EQ(x.m_xTextureAnimation.m_iRenderMode, 1);
    }
}

TEST_F(PFXChunkTest, SourceTemplateFieldsInStreamOrder)
{
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_SourceTemp>("FXST", 8, 0x51u, SourceBody()));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    const Kelto_PFX_Source_Template& x = *m_xSources.m_xTemplates.at(0x51u);
    EXPECT_STREQ(x.m_xName.GetString(), "Emitter");
    EXPECT_EQ(Samples(x.m_xEmissionRateGraph), (std::vector<float>{20.0f, 40.0f}));
    EXPECT_EQ(x.m_xDirectionGraph.GetNumberOfDiscreteSamples(), 1u);
    EXPECT_EQ(x.m_xAcceleration.y, -9.8f);
    EXPECT_EQ(x.m_uParticleTemplateHash, 0xAB12u);
    EXPECT_EQ(x.m_fDuration, 1.0f);
    EXPECT_EQ(x.m_fActivationTime, 10.0f);
    EXPECT_EQ(x.m_uMaxParticles, 64u);
    EXPECT_EQ(x.m_iParentSource, 2);
    EXPECT_EQ(x.m_fWindResponse, 0.75f);
    EXPECT_EQ(x.m_uFlags, 0x801u);
    // Version 8 is the one read; its neighbours on both sides are refused with one report each and
    // leave nothing in the set.
    for (u32 uVersion : {7u, 9u})
    {
        Kelto_TestAssertCapture xRefused;
        EXPECT_FALSE(ProcessBody<Kelto_Chunk_PFX_SourceTemp>("FXST", uVersion, 0x52u, SourceBody()));
        EXPECT_EQ(xRefused.Count(), 1u) << xRefused.Text();
    }
    EXPECT_EQ(m_xSources.m_xTemplates.count(0x52u), 0u);
}

// A particle template of a stored hash only refreshes the stored one's texture handle; a source
// template of a stored hash is not read at all.
TEST_F(PFXChunkTest, TemplatesAlreadyStored)
{
    TextureManagerDouble xTextures;
    m_xParticles.Store(0x60u);
    // The body holds a lifetime of 2.0, so 9.0 surviving the load shows that the stored template
    // was not overwritten.
    m_xParticles.m_xTemplates.at(0x60u)->m_fLifetime = 9.0f;
    ParticleFields xFields;
    xFields.szTexture = "fx\\other.tga";
    u32 uRead = 0;
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_ParticleTemp>("FXPT", 19, 0x60u, ParticleBody(19, xFields), &uRead));
    const Kelto_PFX_Particle_Template& x = *m_xParticles.m_xTemplates.at(0x60u);
    EXPECT_EQ(x.m_xTextureAnimation.m_iTextureHandle, 23);
    EXPECT_EQ(x.m_fLifetime, 9.0f);
    // The planted template has no curves, and the body's curves did not reach it: the body is read
    // for its texture alone.
    EXPECT_EQ(x.m_xSizeGraph.GetNumberOfDiscreteSamples(), 0u);
    EXPECT_EQ(m_xParticles.m_auBankReferences, std::vector<u32>{0x60u});

    m_xSources.Store(0x61u);
    Kelto_TestAssertCapture xReports;
    // Here the reader returns false without touching the stream. For a particle template of a
    // stored hash it returns true, since that body had to be read to reach the texture name.
    EXPECT_FALSE(ProcessBody<Kelto_Chunk_PFX_SourceTemp>("FXST", 8, 0x61u, SourceBody(), &uRead));
    EXPECT_EQ(uRead, 0u);
    // 32 is the value of a freshly made template, while the body carries 64.
    EXPECT_EQ(m_xSources.m_xTemplates.at(0x61u)->m_uMaxParticles, 32u);
    EXPECT_EQ(m_xSources.m_auBankReferences, std::vector<u32>{0x61u});
    // Through the loader the unread body is skipped without a report.
    ChunkFileBuilder xFile;
    // The second chunk has a new hash. That it is stored shows that the loader moved past the
    // unread body of the first to the right place.
    xFile.Chunk("FXST", Hash(0x61u), SourceBody(), 8).Chunk("FXST", Hash(0x62u), SourceBody(), 8);
    EXPECT_TRUE(Load(xFile));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_EQ(m_xSources.m_xTemplates.count(0x62u), 1u);
}

TEST_F(PFXChunkTest, EffectTemplateSourcesVolumesAndFlags)
{
    // The effect checks each entry's hash against the sets, so the templates it names have to be
    // there before it is read.
    m_xSources.Store(0x51u);
    m_xTrails.Store(0x71u);
    // One entry for each volume type from 0 to 5, each with the number of floats its type takes.
    // The last one is marked as a trail and names a hash that is in the trail set alone.
    const std::vector<SourceEntryFields> axEntries = {
        {0x51u, 0, 0, false}, {0x51u, 1, 6, false}, {0x51u, 2, 1, false}, {0x51u, 3, 3, false},
        {0x51u, 4, 2, false}, {0x71u, 5, 3, true},
    };
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE1u, EffectBody(20, axEntries)));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    const Kelto_PFX_Effect_Template& x = *m_xEffects.m_xTemplates.at(0xE1u);
    ASSERT_EQ(x.m_uNumSources, 6u);
    for (u32 u = 0; u < 6; ++u)
    {
        SCOPED_TRACE(u);
        // The entries are in order of volume type, so the index is also the expected type.
        EXPECT_EQ(x.m_pxSources[u].m_xEmissionVolume.m_uType, u);
        EXPECT_EQ(x.m_pxSources[u].m_xEmissionVolume.m_uFlags, 3u);
        EXPECT_EQ(x.m_pxSources[u].m_iStoredValue, 7);
        EXPECT_EQ(x.m_pxSources[u].m_iTrailIndex, -1);
        EXPECT_EQ(x.m_pxSources[u].m_fStartTime, 0.5f);
    }
    // The six floats of the box are 1 to 6, and its last field gets 6.
    EXPECT_EQ(x.m_pxSources[1].m_xEmissionVolume.m_xBox.MaxZ, 6.0f);
    EXPECT_EQ(x.m_pxSources[3].m_xEmissionVolume.m_afParameters[2], 3.0f);
    EXPECT_TRUE(x.m_pxSources[5].m_bIsTrail);
    EXPECT_EQ(x.m_pxSources[5].m_xLocalPosition.z, 3.0f);
    EXPECT_EQ(x.m_iStoredValue, 9);
    EXPECT_EQ(x.m_afLightValues[3], 5.0f);
    EXPECT_EQ(x.m_fDuration, 4.0f);
    // Bit 5 is cleared at load; the skipped records leave the sound event in place.
    EXPECT_EQ(x.m_uFlags, 0x03u);
    EXPECT_EQ(x.m_uSoundEventHash, 0x50F7u);
    EXPECT_EQ(x.m_fLightingBlend, 0.875f);

    // No sources: the duration follows the count at once.
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE2u, EffectBody(20)));
    EXPECT_EQ(m_xEffects.m_xTemplates.at(0xE2u)->m_uNumSources, 0u);
    EXPECT_EQ(m_xEffects.m_xTemplates.at(0xE2u)->m_fDuration, 4.0f);
}

TEST_F(PFXChunkTest, EffectSourceProblems)
{
    m_xSources.Store(0x51u);
    {
        // A trail entry naming a source template, and an unknown volume type whose entry is
        // read on from where the volume stopped.
        Kelto_TestAssertCapture xReports;
        // Hash 0x51 is in the source set, but the first entry claims to be a trail, so the search
        // goes to the trail set and finds nothing. The message gives the hash in hexadecimal.
        EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE3u,
                                                            EffectBody(20, {{0x51u, 0, 0, true}, {0x51u, 6, 0, false}})));
        EXPECT_TRUE(xReports.Has("Failed to find source template with hash 51")) << xReports.Text();
        EXPECT_TRUE(xReports.Has("bFoundTemplate"));
        EXPECT_TRUE(xReports.Has("Unknown volume type"));
        // Three texts but two reports: the message about the missing template and its failed
        // condition belong to the same one.
        EXPECT_EQ(xReports.Count(), 2u) << xReports.Text();
        const Kelto_PFX_Effect_Template& x = *m_xEffects.m_xTemplates.at(0xE3u);
        // The unknown type 6 falls back to 0 and takes no floats, which suits this entry since it
        // stores none.
        EXPECT_EQ(x.m_pxSources[1].m_xEmissionVolume.m_uType, 0u);
        EXPECT_EQ(x.m_pxSources[1].m_iStoredValue, 7);
        EXPECT_EQ(x.m_uSoundEventHash, 0x50F7u);
    }
    {
        // A count whose entries (70 bytes each at least) cannot fit the bytes left is refused
        // before any entry is made.
        Kelto_TestAssertCapture xReports;
        // One real entry under a claimed count of 2147483647. The check must come before the array
        // is made, or a false count would decide how much memory is asked for.
        EXPECT_FALSE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE4u, EffectBody(20, {{}}, 0, 0x7FFFFFFF)));
        EXPECT_TRUE(xReports.Has("PFX effect template: 2147483647 sources cannot fit")) << xReports.Text();
        EXPECT_EQ(m_xEffects.m_xTemplates.count(0xE4u), 0u);
        // One entry exactly fits when the rest of the body is there.
        EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE5u, EffectBody(20, {{}}, 0, 1)));
    }
    {
        // A body cut short is refused, not stored with zeros.
        std::vector<u8> auc = EffectBody(20, {{}});
        // Six bytes take away the lighting blend, which is 4 bytes, and half of the sound event's
        // hash, so the body ends in the middle of a field.
        auc.resize(auc.size() - 6);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE6u, auc));
        EXPECT_TRUE(xReports.Has("PFX effect template \"Blast\" runs past the end of its chunk")) << xReports.Text();
        // Reading past the end is noticed before the template is handed over, so a half-read
        // effect does not become visible to others.
        EXPECT_EQ(m_xEffects.m_xTemplates.count(0xE6u), 0u);
    }
}

TEST_F(PFXChunkTest, TrailTemplateVersions)
{
    struct Case
    {
        u32 uVersion;
        // A list, since the versions beyond the known range raise two reports and the older ones
        // raise one.
        std::vector<const char*> aszReports;
    };
    const Case axCases[] = {
        {2, {"Naughty naughty, you've been playing with trails before they were officially released"}},
        {5, {"This chunk version (5) is no longer supported outside tools"}},
        {9, {"Wrong version number", "Unknown chunk version (9), max version recognised is 8"}},
        {0xFFFFFFFFu, {"0 <= Version && Version <= CHUNK_VERSION", "Unknown chunk version (-1)"}},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.uVersion);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(ProcessBody<Kelto_Chunk_PFX_TrailTemp>("FXTT", rxCase.uVersion, 0x72u, TrailBody()));
        // The count is checked as well as the texts, so an extra report fails the test even when
        // all the expected ones are there.
        EXPECT_EQ(xReports.Count(), rxCase.aszReports.size()) << xReports.Text();
        for (const char* sz : rxCase.aszReports)
            EXPECT_TRUE(xReports.Has(sz)) << sz << "\n" << xReports.Text();
    }
    EXPECT_TRUE(m_xTrails.m_xTemplates.empty());
    m_xTrails.m_bRefuse = true;
    Kelto_TestAssertCapture xReports;
    // The reader still returns true when the set turns the template down; the failure shows in the
    // report.
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_TrailTemp>("FXTT", 8, 0x73u, TrailBody()));
    EXPECT_TRUE(xReports.Has("Failed to add PFX trail template \"Smoke\".")) << xReports.Text();
}

// Version-18 particle templates leave a value for the version-19 effect template after them in
// the same file.
TEST_F(PFXChunkTest, PendingEffectValueRunsFromParticlesToTheNextOldEffect)
{
    struct Case
    {
        const char* szName;
        std::vector<std::pair<u32, float>> axParticles; // flags, legacy value
        float fExpected;
    };
    // The expected value is the average of the legacy values of particles whose flag bit 0 is set:
    // (0.3 + 0.7) / 2 = 0.5. The flags 0 and 0x4 both lack that bit, so such particles add nothing
    // and the effect gets 0.
    const Case axCases[] = {
        {"two equal", {{1, 0.3f}, {1, 0.3f}}, 0.3f},
        {"two different", {{1, 0.3f}, {1, 0.7f}}, 0.5f},
        {"none", {}, 0.0f},
        {"unlit particles", {{0, 0.3f}, {0x4, 0.7f}}, 0.0f},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        m_xEffects.m_xTemplates.clear();
        ChunkFileBuilder xFile;
        // Starts over in each case while the particle set is not emptied, so from the second case
        // on the hashes are already stored. The average of 0.5 shows that such particles still add
        // their legacy value.
        u32 uHash = 0x100u;
        for (const auto& x : rxCase.axParticles)
        {
            ParticleFields xFields;
            xFields.uFlags = x.first;
            xFields.fLegacy = x.second;
            xFile.Chunk("FXPT", Hash(uHash++), ParticleBody(18, xFields), 18);
        }
        // A newer effect keeps its own value and leaves the pending one; the next old one takes
        // it, and the one after that finds none.
        xFile.Chunk("FXET", Hash(0xE20u), EffectBody(20), 20)
            .Chunk("FXET", Hash(0xE19u), EffectBody(19), 19)
            .Chunk("FXET", Hash(0xE18u), EffectBody(19), 19);
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(Load(xFile));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(m_xEffects.m_xTemplates.at(0xE20u)->m_fLightingBlend, 0.875f);
        EXPECT_EQ(m_xEffects.m_xTemplates.at(0xE19u)->m_fLightingBlend, rxCase.fExpected);
        EXPECT_EQ(m_xEffects.m_xTemplates.at(0xE18u)->m_fLightingBlend, 0.0f);
    }
}

// A file loaded between the particle templates and their effect template neither takes nor
// changes the value they left.
TEST_F(PFXChunkTest, PendingEffectValueBelongsToItsFile)
{
    ChunkFileBuilder xNested;
    ParticleFields xFields;
    xFields.uFlags = 1;
    xFields.fLegacy = 0.9f;
    // The nested file tries both ways of interfering. Its effect comes first and would take the
    // outer 0.3 if the value were shared, and its particle then leaves 0.9 for whatever follows.
    xNested.Chunk("FXET", Hash(0xB1u), EffectBody(19), 19).Chunk("FXPT", Hash(0xB2u), ParticleBody(18, xFields), 18);
    // Has to be written before the outer file, whose "RSCF" chunk carries the path returned here.
    const std::string sNested = m_xFolder.Write("nested.klt", xNested.End().Bytes());

    ChunkFileBuilder xFile;
    xFields.fLegacy = 0.3f;
    xFile.Chunk("FXPT", Hash(0xA1u), ParticleBody(18, xFields), 18)
        .Chunk("RSCF", Kelto_TestBytes().U32(6).U32(7).U32(0).Get(), Kelto_TestBytes().String(sNested.c_str()).Get())
        .Chunk("FXET", Hash(0xA2u), EffectBody(19), 19);
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(Load(xFile));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_EQ(m_xEffects.m_xTemplates.at(0xB1u)->m_fLightingBlend, 0.0f);
    // Had the two files shared one value, the outer effect would not get 0.3 back: it would find
    // the nested file's 0.9, alone or averaged in.
    EXPECT_EQ(m_xEffects.m_xTemplates.at(0xA2u)->m_fLightingBlend, 0.3f);
}

TEST_F(PFXChunkTest, WithoutTemplateSetsTemplatesAreReadAndDropped)
{
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Source_Template>::Install(nullptr);
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Effect_Template>::Install(nullptr);
    Kelto_TestAssertCapture xReports;
    u32 uRead = 0;
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_SourceTemp>("FXST", 8, 0x51u, SourceBody(), &uRead));
    // The body is read to its end although nobody takes the template, so a missing set does not
    // change how far the reader gets.
    EXPECT_EQ(uRead, (u32)SourceBody().size());
    // Sources are not checked without the sets.
    EXPECT_TRUE(ProcessBody<Kelto_Chunk_PFX_EffectTemp>("FXET", 20, 0xE1u, EffectBody(20, {{0x999u, 0, 0, false}})));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_TRUE(m_xSources.m_xTemplates.empty());
    EXPECT_TRUE(m_xEffects.m_xTemplates.empty());
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Source_Template>::Install(&m_xSources);
    Kelto_Chunk_PFXTemplateSet<Kelto_PFX_Effect_Template>::Install(&m_xEffects);
}

// The generated level's effect chunks load whole and quietly, with every source found and the
// texture its templates name, which the level loads itself; its damaged ones give one report each
// and store nothing.
TEST_F(PFXChunkTest, GeneratedEffectChunks)
{
    // Must be in place before the load: it receives the level's texture names and answers the
    // templates' lookups for them.
    LevelTextureTable xTextures;
    {
        // The braces end this capture before the one for the damaged chunks begins, so the reports
        // of the two loads are counted apart.
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(LoadWrittenChunkFile(m_xFolder, &Talmor_LevelData_WriteEffectChunks));
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    EXPECT_EQ(m_xParticles.m_xTemplates.size(), 2u);
    EXPECT_EQ(m_xSources.m_xTemplates.size(), 1u);
    EXPECT_EQ(m_xTrails.m_xTemplates.size(), 1u);
    ASSERT_EQ(m_xEffects.m_xTemplates.size(), 2u);
    const Kelto_PFX_Effect_Template& x19 = *m_xEffects.m_xTemplates.at(TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH);
    EXPECT_EQ(x19.m_fLightingBlend, 0.25f);
    EXPECT_EQ(x19.m_uNumSources, 7u);
    EXPECT_EQ(x19.m_pxSources[5].m_xEmissionVolume.m_uType, 5u);
    EXPECT_EQ(x19.m_pxSources[5].m_iTrailIndex, 6);
    EXPECT_EQ(x19.m_uFlags, 0x02u);
    EXPECT_EQ(m_xEffects.m_xTemplates.at(TALMOR_LEVELDATA_EFFECT_TEMPLATE_HASH + 0x10u)->m_fLightingBlend, 0.5f);
    const Kelto_PFX_Particle_Template& x18 = *m_xParticles.m_xTemplates.at(TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH);
    EXPECT_EQ(Samples(x18.m_xSizeGraph), (std::vector<float>{1.0f, 2.0f}));
    // Checked first, because the comparison below would also hold if the texture had not been
    // loaded and both sides were KELTO_TEXTURE_NONE.
    EXPECT_NE(x18.m_xTextureAnimation.m_iTextureHandle, KELTO_TEXTURE_NONE);
    EXPECT_EQ(x18.m_xTextureAnimation.m_iTextureHandle, xTextures.FindTextureByName(TALMOR_LEVELDATA_EFFECT_TEXTURE));
    EXPECT_EQ(x18.m_uSoundEventHash, 0u);
    EXPECT_EQ(m_xParticles.m_xTemplates.at(TALMOR_LEVELDATA_PARTICLE_TEMPLATE_HASH + 0x10u)->m_uFlags, 0x20000u);
    EXPECT_EQ(m_xTrails.m_xTemplates.at(TALMOR_LEVELDATA_TRAIL_TEMPLATE_HASH)->m_uFlags, 1u);
    EXPECT_EQ(m_xSources.m_xTemplates.at(TALMOR_LEVELDATA_SOURCE_TEMPLATE_HASH)->m_uFlags, 0x1001u);

    Kelto_TestAssertCapture xReports;
    // Loaded on top of the good chunks without emptying the sets, so the sizes compared at the end
    // would show a damaged template slipping in.
    EXPECT_TRUE(LoadWrittenChunkFile(m_xFolder, &Talmor_LevelData_WriteDamagedEffectChunks));
    EXPECT_TRUE(xReports.Has("This chunk version (17) is no longer supported outside tools")) << xReports.Text();
    EXPECT_TRUE(xReports.Has("Naughty naughty, you've been playing with trails before they were officially released"));
    EXPECT_TRUE(xReports.Has("Unexpected chunk version found."));
    EXPECT_TRUE(xReports.Has("FSFX template 'Broken': component payload of 4096 bytes does not fit the 0 bytes left"));
    // The damaged level's displacement map of a version the game's component does not read.
    EXPECT_TRUE(xReports.Has("Talmor_FSFX_Component_DisplacementMap version not supported. Skipping."));
    // One for each of the five texts above, so no damaged chunk sets off a second message.
    EXPECT_EQ(xReports.Count(), 5u) << xReports.Text();
    EXPECT_EQ(m_xParticles.m_xTemplates.size(), 2u);
    EXPECT_EQ(m_xTrails.m_xTemplates.size(), 1u);
}

// Every stored curve form reads the same two samples; the form whose samples flag is clear is
// reported once per curve and still read.
TEST_F(PFXChunkTest, GeneratedCurveForms)
{
    for (u32 uForm = 0; uForm < TALMOR_LEVELDATA_CURVE_FORMS; ++uForm)
    {
        SCOPED_TRACE(uForm);
        // Each form writes hash 0x33 again, so the template of the round before has to go, or it
        // could be taken for the new one.
        m_xTrails.m_xTemplates.clear();
        Kelto_TestAssertCapture xReports;
        EXPECT_TRUE(LoadWrittenChunkFile(m_xFolder, [uForm](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteTrailTemplateChunk(s, 8, 0x33u, uForm);
        }));
        EXPECT_EQ(xReports.Count("Should not be loading spline data outside tools"),
                  uForm == TALMOR_LEVELDATA_CURVE_UNFLAGGED_SAMPLES ? 1u : 0u);
        EXPECT_EQ(Samples(m_xTrails.m_xTemplates.at(0x33u)->m_xDriftGraph), (std::vector<float>{1.0f, 2.0f}));
        // The flags are the last thing in a trail's body, so the expected 1 shows that each form
        // of curve was read to its exact length.
        EXPECT_EQ(m_xTrails.m_xTemplates.at(0x33u)->m_uFlags, 1u);
    }
}
