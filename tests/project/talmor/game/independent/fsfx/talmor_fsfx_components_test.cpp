/*
 * Builds effect-component blocks byte by byte and checks how the displacement map and the stencil
 * component are created, read, cloned and counted. Blocks go through a helper that wraps them in a
 * template and runs the engine's reader, or straight into a map's Deserialize. The fixture
 * installs a stub texture lookup and start/stop hooks on the displacement map class; they bump
 * static counters, which SetUp zeroes, so a count covers one test. Damage is judged from three
 * sides: the captured assert report, the texture ID left behind, and whether the following block
 * still reads correctly.
 */
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_displacementmap.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_usestencil.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/fsfx/kelto_fsfx_component.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "project/talmor/game/independent/fsfx/talmor_fsfx_component_factory.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_bytes.h"

namespace
{
const u32 uMAP_TEXTURE_HASH = 0x7E57AB1Eu;

// Returning a reference to a function-local static lets the same call read, increment and reset
// the counter, as in FsfxLookups() = 0.
u32& FsfxLookups()
{
    static u32 s_u = 0;
    return s_u;
}
// Stands in for the texture manager: one hash is known and gives ID 12, any other gives the
// invalid ID. Calls are counted so that a test can prove no lookup took place.
s32 FsfxLookup(u32 uHash)
{
    ++FsfxLookups();
    return uHash == uMAP_TEXTURE_HASH ? 12 : TALMOR_FSFX_TEXTURE_INVALID;
}
u32& FsfxStarts()
{
    static u32 s_u = 0;
    return s_u;
}
u32& FsfxStops()
{
    static u32 s_u = 0;
    return s_u;
}
void FsfxStart() { ++FsfxStarts(); }
void FsfxStop() { ++FsfxStops(); }

// A block of a component: type, version, stored size (the payload's own by default), mask, payload.
Kelto_TestBytes& FsfxBlock(Kelto_TestBytes& x, s32 iType, s32 iVersion, const Kelto_TestBytes& xPayload, s32 iSize = -1,
                           u32 uMask = 127)
{
    // The stored size covers the payload alone, not the four 32-bit words before it: a stencil
    // payload of 8 bytes is stored as size 8 and takes 24 bytes in all. The default mask 127 sets
    // bits 0 to 6.
    return x.S32(iType).S32(iVersion).S32(iSize < 0 ? static_cast<s32>(xPayload.Size()) : iSize).U32(uMask).Bytes(
        xPayload.Get());
}

Kelto_TestBytes MapPayload(u32 uHash, f32 fParameter, const char* szName = "Haze.tga")
{
    Kelto_TestBytes x;
    x.U32(uHash).F32(fParameter).String(szName);
    return x;
}
Kelto_TestBytes StencilPayload(u32 uFirst, u32 uSecond)
{
    Kelto_TestBytes x;
    x.U32(uFirst).U32(uSecond);
    return x;
}

// A template of version 4 holding the blocks, read through the engine's template reader.
std::unique_ptr<Kelto_FSFX_Template> ReadFsfxTemplate(const Kelto_TestBytes& xBlocks, u32 uNumBlocks)
{
    Kelto_TestBytes x;
    // The block count is written separately from the blocks, so uNumBlocks must match what xBlocks
    // really holds; a count too low would leave bytes behind and fail the check below.
    x.U32(0x51A7B170u).String("Test").S32(5).U8(1).F32(0.0f).F32(0.0f).F32(1.0f).F32(1.0f).U32(uNumBlocks).Bytes(
        xBlocks.Get());
    auto pxTemplate = std::make_unique<Kelto_FSFX_Template>();
    Kelto_Chunk_Memory_Stream xStream(x.Size(), x.Get().data());
    // A fatal ASSERT needs a function that returns void, so these checks only record a failure and
    // the template is returned either way.
    EXPECT_TRUE(pxTemplate->Read(xStream, 4));
    EXPECT_EQ(xStream.GetBytesLeft(), 0u);
    return pxTemplate;
}

class FsfxComponentsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The counters are process-wide and keep their values from test to test, so they are
        // cleared before the hooks go in.
        FsfxLookups() = 0;
        FsfxStarts() = 0;
        FsfxStops() = 0;
        Talmor_FSFX_Component_DisplacementMap::SetTextureLookup(&FsfxLookup);
        Talmor_FSFX_Component_DisplacementMap::SetPlatformHooks(&FsfxStart, &FsfxStop);
    }
    void TearDown() override
    {
        // The test body's locals are already destroyed when this runs, so a map that lives to the
        // end of a test still meets the installed hooks in its destructor.
        Talmor_FSFX_Component_DisplacementMap::SetTextureLookup(nullptr);
        Talmor_FSFX_Component_DisplacementMap::SetPlatformHooks(nullptr, nullptr);
    }
};
} // namespace

TEST_F(FsfxComponentsTest, TheHookMakesTheGamesTwoTypesAndNoOther)
{
    std::unique_ptr<Kelto_FSFX_Component> pxMap(Kelto_FSFX_Component::Project_CreateOfType(1000));
    std::unique_ptr<Kelto_FSFX_Component> pxStencil(Kelto_FSFX_Component::Project_CreateOfType(1001));
    ASSERT_NE(pxMap, nullptr);
    ASSERT_NE(pxStencil, nullptr);
    // 999 lies just below the game's first number, 1000.
    EXPECT_EQ(Kelto_FSFX_Component::Project_CreateOfType(999), nullptr);
    EXPECT_EQ(Kelto_FSFX_Component::Project_CreateOfType(4), nullptr) << "an engine type is the engine's";

    struct Row
    {
        const Kelto_FSFX_Component* pxComponent;
        s32 iType;
        const char* szName;
        s32 iTextures;
        s32 iTextureID;
        bool bFlag;
    };
    // The stencil has no textures, yet asking it for texture 0 must still be answered, with -2,
    // the same ID a map holds before it has read anything.
    const Row axRows[] = {
        {pxMap.get(), 1000, "Talmor - DisplacementMap", 1, -2, false},
        {pxStencil.get(), 1001, "TLMR - Use Stencil Buffer", 0, -2, true},
    };
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.szName);
        EXPECT_EQ(r.pxComponent->GetType(), r.iType);
        EXPECT_STREQ(r.pxComponent->GetName(), r.szName);
        EXPECT_EQ(r.pxComponent->GetNumTextures(), r.iTextures);
        EXPECT_EQ(r.pxComponent->GetTextureID(0), r.iTextureID);
        EXPECT_EQ(r.pxComponent->GetFlag(), r.bFlag);
        EXPECT_EQ(r.pxComponent->GetVersion(), 1);
        EXPECT_TRUE(r.pxComponent->IsEnabledForPlatform(0)) << "the default mask holds bits 0 to 6";
    }
    // A map returns a name object even while it has no texture; the stencil, without a texture
    // slot, returns null.
    EXPECT_NE(pxMap->GetTextureName(0), nullptr);
    EXPECT_EQ(pxStencil->GetTextureName(0), nullptr);

    // The engine's factory hands the game's numbers to the hook.
    std::unique_ptr<Kelto_FSFX_Component> pxMade = Kelto_FSFX_EngineComponentFactory::GetEngineFactory().CreateOfType(1001);
    ASSERT_NE(pxMade, nullptr);
    EXPECT_EQ(pxMade->GetType(), 1001);
}

TEST_F(FsfxComponentsTest, TheDisplacementMapResolvesItsTextureAndACloneKeepsIt)
{
    struct Row
    {
        const char* szName;
        u32 uHash;
        s32 iTextureID;
        bool bReported;
    };
    // Hash 0 means no texture and ends as -1 without a report, while a hash the lookup rejects
    // ends as -2 and is reported.
    const Row axRows[] = {
        {"no texture", 0, -1, false},
        {"a known texture", uMAP_TEXTURE_HASH, 12, false},
        {"a texture the manager does not have", 0x1234u, -2, true},
    };
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.szName);
        Kelto_TestAssertCapture xReports;
        Kelto_TestBytes x;
        // Deserialize starts at the version, so the type word that FsfxBlock writes first is left
        // out here. Mask 5 differs from the default 127, which shows that the mask came from the
        // stream.
        x.S32(1).S32(static_cast<s32>(MapPayload(r.uHash, 0.5f).Size())).U32(5).Bytes(MapPayload(r.uHash, 0.5f).Get());
        Kelto_Chunk_Memory_Stream xStream(x.Size(), x.Get().data());
        Talmor_FSFX_Component_DisplacementMap xMap;
        xMap.Deserialize(xStream);
        EXPECT_EQ(xStream.GetBytesLeft(), 0u);
        EXPECT_EQ(xMap.GetTextureID(0), r.iTextureID);
        EXPECT_EQ(xMap.GetTextureNameHash(), r.uHash);
        EXPECT_FLOAT_EQ(xMap.GetParameter(), 0.5f);
        EXPECT_EQ(xMap.GetFlagMask(), 5u);
        EXPECT_TRUE(xMap.GetTextureName(0)->IsEmpty()) << "the data's name is not kept";
        EXPECT_EQ(xReports.Has("this->m_iTextureID != KELTO_TEXTURE_INVALID"), r.bReported);
    }

    Talmor_FSFX_Component_DisplacementMap xMap;
    xMap.SetTexture("Textures\\Haze.tga", 12);
    EXPECT_EQ(xMap.GetTextureNameHash(), Kelto_GetHashID_NoExtension("Textures\\Haze.tga"));
    // The rows above ran lookups of their own; clearing the count here makes the later zero speak
    // for the clone alone.
    FsfxLookups() = 0;
    std::unique_ptr<Kelto_FSFX_Component> pxClone(xMap.Clone());
    auto* pxMapClone = dynamic_cast<Talmor_FSFX_Component_DisplacementMap*>(pxClone.get());
    ASSERT_NE(pxMapClone, nullptr);
    EXPECT_EQ(pxMapClone->GetTextureID(0), 12);
    EXPECT_EQ(pxMapClone->GetTextureNameHash(), xMap.GetTextureNameHash());
    EXPECT_TRUE(*pxMapClone->GetTextureName(0) == "Textures\\Haze.tga");
    EXPECT_EQ(FsfxLookups(), 0u) << "a clone does not resolve its texture again";
    // The name is not empty, so the zero hash must come from the ID of -1.
    xMap.SetTexture("Gone.tga", -1);
    EXPECT_EQ(xMap.GetTextureNameHash(), 0u) << "no texture, no hash";
}

TEST_F(FsfxComponentsTest, TheStencilKeepsBitZeroOfEachFlag)
{
    Kelto_TestBytes xBlocks;
    // 3 is binary 11 and gives 1; 2 is binary 10 and gives 0. A plain non-zero test would turn the
    // 2 into 1, so this pair tells the two rules apart.
    FsfxBlock(xBlocks, 1001, 1, StencilPayload(3, 2));
    std::unique_ptr<Kelto_FSFX_Template> pxTemplate = ReadFsfxTemplate(xBlocks, 1);
    ASSERT_EQ(pxTemplate->m_apxComponents.size(), 1u);
    auto* pxStencil = dynamic_cast<Talmor_FSFX_Component_UseStencil*>(pxTemplate->m_apxComponents[0].get());
    ASSERT_NE(pxStencil, nullptr);
    EXPECT_EQ(pxStencil->GetStencilFlag0(), 1u);
    EXPECT_EQ(pxStencil->GetStencilFlag1(), 0u);
    std::unique_ptr<Kelto_FSFX_Component> pxClone(pxStencil->Clone());
    EXPECT_EQ(dynamic_cast<Talmor_FSFX_Component_UseStencil*>(pxClone.get())->GetStencilFlag0(), 1u);
}

// Every damaged block is reported once and skipped by its size: the stencil block after it reads
// its own flags (1 and 1), never bytes of the block before.
TEST_F(FsfxComponentsTest, ADamagedBlockIsSkippedWholeAndTheNextBlockReadsInStep)
{
    Kelto_TestBytes xNoName;
    xNoName.U32(0).F32(1.0f);
    Kelto_TestBytes xUnterminated;
    // Four letters with no terminator fill the block to its end, so a reader looking for the end
    // of the name would run on into the next block.
    xUnterminated.U32(0).F32(1.0f).Raw("abcd", 4);
    Kelto_TestBytes xLonger = MapPayload(0, 1.0f);
    xLonger.U32(0xFFFFFFFFu);
    Kelto_TestBytes xVersion2;
    // Ten words make the 40 bytes. Bit 0 of the fill is clear, so a stencil block that read these
    // bytes by mistake would show flags of 0 instead of 1.
    for (u32 u = 0; u < 10; ++u)
        xVersion2.U32(0x5A5A5A5Au);
    // Serves two rows: as a map it holds the hash and nothing after it, as a stencil the first
    // flag without the second.
    Kelto_TestBytes xFourBytes;
    xFourBytes.U32(3);
    struct Row
    {
        const char* szName;
        s32 iType;
        s32 iVersion;
        Kelto_TestBytes xPayload;
        const char* szReport;
        s32 iTextureID;
    };
    // The expected ID shows whether the fields were taken. Rejected maps stay at the initial -2,
    // but the longer map has its fields read, and its hash of 0 gives -1. Stencil rows give -2 in
    // any case.
    const Row axRows[] = {
        {"a map of version 2 and 40 bytes", 1000, 2, xVersion2,
         "Talmor_FSFX_Component_DisplacementMap version not supported. Skipping.", -2},
        {"a map of only its hash", 1000, 1, xFourBytes, "too short for its fields", -2},
        {"a map without a name", 1000, 1, xNoName, "too short for its fields", -2},
        {"a map whose name runs to the block's end", 1000, 1, xUnterminated, "too short for its fields", -2},
        {"a map longer than its fields", 1000, 1, xLonger,
         "Size mismatch in Talmor_FSFX_Component_DisplacementMap::Deserialize.", -1},
        {"a stencil of version 2", 1001, 2, StencilPayload(0, 0),
         "Talmor_FSFX_Component_UseStencil version not supported. Skipping.", -2},
        {"a stencil of one flag", 1001, 1, xFourBytes, "too short for its flags", -2},
        {"a stencil longer than its flags", 1001, 1, StencilPayload(0, 0).U32(7),
         "Size mismatch in Talmor_FSFX_Component_UseStencil::Deserialize.", -2},
    };
    for (const Row& r : axRows)
    {
        SCOPED_TRACE(r.szName);
        // Created inside the loop and before the read, so the count of 1 below belongs to this row
        // only.
        Kelto_TestAssertCapture xReports;
        Kelto_TestBytes xBlocks;
        FsfxBlock(xBlocks, r.iType, r.iVersion, r.xPayload);
        FsfxBlock(xBlocks, 1001, 1, StencilPayload(1, 1));
        std::unique_ptr<Kelto_FSFX_Template> pxTemplate = ReadFsfxTemplate(xBlocks, 2);
        EXPECT_TRUE(xReports.Has(r.szReport));
        EXPECT_EQ(xReports.Count(), 1u);
        // A damaged block still leaves a component in the list, so the good block is found at
        // index 1.
        ASSERT_EQ(pxTemplate->m_apxComponents.size(), 2u);
        EXPECT_EQ(pxTemplate->m_apxComponents[0]->GetTextureID(0), r.iTextureID);
        auto* pxNext = dynamic_cast<Talmor_FSFX_Component_UseStencil*>(pxTemplate->m_apxComponents[1].get());
        ASSERT_NE(pxNext, nullptr);
        EXPECT_EQ(pxNext->GetStencilFlag0(), 1u);
        EXPECT_EQ(pxNext->GetStencilFlag1(), 1u);
    }
}

TEST_F(FsfxComponentsTest, TheFirstMapStartsThePlatformsEffectAndTheLastStopsIt)
{
    // The instance count belongs to the class and is not reset by SetUp; a map leaked by an
    // earlier test would spoil the start and stop counts, hence the fatal check.
    const u32 uBefore = Talmor_FSFX_Component_DisplacementMap::GetNumInstances();
    ASSERT_EQ(uBefore, 0u);
    auto pxFirst = std::make_unique<Talmor_FSFX_Component_DisplacementMap>();
    // The clone raises the count from 1 to 2 but must not start the effect again.
    std::unique_ptr<Kelto_FSFX_Component> pxSecond(pxFirst->Clone());
    EXPECT_EQ(FsfxStarts(), 1u);
    EXPECT_EQ(Talmor_FSFX_Component_DisplacementMap::GetNumInstances(), 2u);
    // The original goes first: one instance remains, so the effect must keep running until the
    // clone is gone too.
    pxFirst.reset();
    EXPECT_EQ(FsfxStops(), 0u);
    pxSecond.reset();
    EXPECT_EQ(FsfxStops(), 1u);
    EXPECT_EQ(Talmor_FSFX_Component_DisplacementMap::GetNumInstances(), 0u);
    // The count rises from 0 to 1 a second time, so the start hook runs again and its total
    // becomes 2.
    Talmor_FSFX_Component_DisplacementMap xAgain;
    EXPECT_EQ(FsfxStarts(), 2u);
}
