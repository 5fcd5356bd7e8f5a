/*
 * Builds component blocks and template records byte by byte in memory, reads them back through a
 * memory stream, and checks the fields, the reports and the stream position that result. The later
 * tests register such templates and drive handlers, which keep one entry per template ID. A value
 * set on a handler goes into the entry's envelope and shows after the next update. The registry,
 * handlers, resource banks and textures are state shared through static systems, so the fixture
 * starts textures before the effects system and takes them down in reverse for each test.
 */
#include "kelto/independent/fsfx/kelto_fsfx_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/fsfx/kelto_fsfx_component.h"
#include "kelto/independent/fsfx/kelto_fsfx_registry.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "support/kelto_test_asserts.h"

namespace
{
const u32 uBANK_A = 0x51A7B160u;
const u32 uBANK_B = 0x51A7B161u;
const u32 uID_A = 0x51A7B162u;
const u32 uID_B = 0x51A7B163u;
const u32 uID_C = 0x51A7B164u;

// Appends values one after another and returns itself, so that a whole record can be written as
// one chained expression. The reference is into the same object, so a chain begun on a temporary
// has to be copied or used before the statement ends.
class Bytes
{
public:
    Bytes& U32(u32 u)
    {
        // The bytes go in with the machine's own order, and memcpy needs no alignment from the
        // buffer.
        u8 auc[4];
        std::memcpy(auc, &u, 4);
        m_auc.insert(m_auc.end(), auc, auc + 4);
        return *this;
    }
    Bytes& S32(s32 i) { return U32((u32)i); }
    Bytes& F32(f32 f)
    {
        // Keeps the float's bit pattern; a cast to u32 would convert the number instead.
        u32 u;
        std::memcpy(&u, &f, 4);
        return U32(u);
    }
    Bytes& Byte(u8 uc)
    {
        // No padding follows, so whatever comes next may be unaligned: Byte(1) and three floats
        // make 13 bytes.
        m_auc.push_back(uc);
        return *this;
    }
    Bytes& Str(const char* sz)
    {
        // The terminator is stored too, then zeros up to a multiple of four of the whole buffer,
        // not of the string. At an aligned start "" takes 4 bytes and "grade.tga" takes 12.
        m_auc.insert(m_auc.end(), sz, sz + std::strlen(sz) + 1);
        while (m_auc.size() % 4)
            m_auc.push_back(0);
        return *this;
    }
    Bytes& Append(const Bytes& x)
    {
        m_auc.insert(m_auc.end(), x.m_auc.begin(), x.m_auc.end());
        return *this;
    }
    // A component block: version, size of the parameters, mask, parameters.
    Bytes& Block(s32 iVersion, const Bytes& xParameters, u32 uMask = 127, s32 iSize = -1)
    {
        // A negative iSize writes the true length of the parameters; any other value is written as
        // it is, whatever follows. The three numbers make a header of 12 bytes, which the size
        // doesn't count.
        S32(iVersion).S32(iSize < 0 ? (s32)xParameters.m_auc.size() : iSize).U32(uMask);
        return Append(xParameters);
    }
    std::vector<u8> m_auc;
};

// A component of the type read from one block, with the reports of its reading.
struct Read
{
    std::unique_ptr<Kelto_FSFX_Component_Engine> pxComponent;
    // Stream position after Deserialize, which is where a following block would be read from.
    u32 uEnd = 0;
    std::string sReports;
    size_t uReports = 0;
};
// The type has to be one that Create knows, as its result is used without a check. The capture
// starts after creation, so the reports are those of Deserialize alone, and they are copied out
// before the capture ends.
Read ReadBlock(s32 iType, const Bytes& xBlock)
{
    Read x;
    x.pxComponent.reset(Kelto_FSFX_Component_Engine::Create(iType));
    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xStream((u32)xBlock.m_auc.size(), (const void*)xBlock.m_auc.data());
    x.pxComponent->Deserialize(xStream);
    x.uEnd = xStream.GetPosition();
    x.sReports = xReports.Text();
    x.uReports = xReports.Count();
    return x;
}

// A count of zero gives an empty Bytes, which Template takes to mean the default viewport.
Bytes Floats(u32 uCount, f32 f = 0.25f)
{
    Bytes x;
    for (u32 u = 0; u < uCount; ++u)
        x.F32(f);
    return x;
}

// A template record of version 4 with the components (type, block) given.
Bytes Template(u32 uID, const char* szName, s32 iPriority, bool bExclusive,
               const std::vector<std::pair<s32, Bytes>>& axComponents, const Bytes& xViewport = Floats(0))
{
    Bytes x;
    // The single byte for exclusivity leaves all that follows off a four-byte boundary. Strings
    // inside a component block are still padded from the start of their own block, because each
    // block was built in its own buffer.
    x.U32(uID).Str(szName).S32(iPriority).Byte(bExclusive ? 1 : 0);
    if (xViewport.m_auc.empty())
        x.F32(0).F32(0).F32(1).F32(1);
    else
        x.Append(xViewport);
    x.S32((s32)axComponents.size());
    for (const auto& rx : axComponents)
        x.S32(rx.first).Append(rx.second);
    return x;
}

// The version isn't part of the record and is passed beside it. The caller has to give the
// returned object an owner: a unique_ptr or the system's AddTemplate.
Kelto_FSFX_Template* ReadTemplate(const Bytes& x, u32 uVersion = 4)
{
    Kelto_FSFX_Template* pxTemplate = new Kelto_FSFX_Template;
    Kelto_Chunk_Memory_Stream xStream((u32)x.m_auc.size(), (const void*)x.m_auc.data());
    pxTemplate->Read(xStream, uVersion);
    return pxTemplate;
}

class FSFXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Texture_Management::Initialise();
        Kelto_FSFX_System::Initialise();
    }
    void TearDown() override
    {
        // The effects system goes first, while the banks and textures still exist. Both banks are
        // destroyed whether or not the test made them, and the component factory hook is cleared
        // so that it doesn't reach the next test.
        Kelto_FSFX_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(uBANK_A);
        Kelto_Resource_System::DestroyResourceBank(uBANK_B);
        Kelto_FSFX_ComponentFactory::Install(nullptr);
        Kelto_Texture_Management::Shutdown();
    }
    // A template with no components, registered.
    static Kelto_FSFX_Template* Add(u32 uID, s32 iPriority = 5, bool bExclusive = true)
    {
        Kelto_FSFX_Template* px = ReadTemplate(Template(uID, "T", iPriority, bExclusive, {}));
        EXPECT_TRUE(Kelto_FSFX_System::AddTemplate(px));
        // Looks the template up again rather than returning px: for an ID already registered the
        // registry keeps the first object, so px may not be the one in use.
        return Kelto_FSFX_System::GetTemplate(uID);
    }
    // Samples after each update, so the first value is the envelope one frame in, not its starting
    // value.
    static std::vector<f32> Steps(Kelto_FSFX_Envelope& e, u32 uSteps, f32 fFrame)
    {
        std::vector<f32> af;
        for (u32 u = 0; u < uSteps; ++u)
        {
            e.Update(fFrame);
            af.push_back(e.m_fCurrent);
        }
        return af;
    }
};
} // namespace

// Each engine type with a refused version: reported, skipped by its size, defaults and the
// block's mask kept; and with a good block, read to the block's end without a report.
TEST_F(FSFXTest, EveryTypeReadsItsBlockAndRefusesOtherVersions)
{
    struct Case
    {
        s32 iType;
        s32 iGood;
        Bytes xGood;
        s32 iBad;
        const char* szRefused;
        // What field 0 must hold, read as a float, when the block was refused.
        f32 fFirstDefault;
    };
    // The accepted versions differ by type: some start at 0, while types 13 and 17 refuse 0 as too
    // old and type 15 takes 3 but refuses 1.
    const Case axCases[] = {
        {0, 1, Bytes().Byte(1).Append(Floats(3)), 2, "Kelto_FSFX_Component_Test version not supported. Skipping", 0},
        {1, 1, Floats(2), 0, "Kelto_FSFX_Component_BrightnessAndContrast version not supported. Skipping", 0},
        {2, 1, Floats(1), 4, "Kelto_FSFX_Component_Noise version not supported. Skipping", 0},
        {4, 1, Floats(5), 2, "Kelto_FSFX_Component_RadialBlur version not supported. Skipping", 1},
        {7, 1, Floats(1), 2, "Kelto_FSFX_Component_Gamma version not supported. Skipping", 1},
        {8, 1, Floats(3), 2, "Kelto_FSFX_Component_RGBGamma version not supported. Skipping", 1},
        {9, 1, Floats(4), 2, "Kelto_FSFX_Component_DesaturateAndTint version not supported. Skipping", 50},
        {10, 1, Bytes().Append(Floats(8)).Byte(1).Append(Floats(1)).S32(2).Byte(0).Append(Floats(1)), 2,
         "Kelto_FSFX_Component_SM30_Bloom version not supported. Skipping", 0.5f},
        {11, 0, Bytes().Str(""), 1, "Kelto_FSFX_Component_ColourMap version not supported. Skipping", 0},
        {12, 1, Bytes().F32(3).S32(4).Byte(1).Append(Floats(6)), 4, "Unknown chunk version (4), max version recognised is 3", 2},
        {13, 1, Bytes().Append(Floats(4)).S32(1), 0, "This chunk version (0) is no longer supported outside tools", 1},
        {14, 1, Floats(12), 2, "Kelto_FSFX_Component_SM30_DoubleVision version not supported. Skipping.", 0},
        {15, 3, Floats(4), 1, "Kelto_FSFX_Component_SM30_MotionBlur version not supported. Skipping", 0.5f},
        {16, 0, Bytes().Str("").Append(Floats(6)).S32(2), 2, "Unknown chunk version (2), max version recognised is 1", 0},
        {17, 1, Bytes().Str("grade.tga"), 0, "This chunk version (0) is no longer supported outside tools", 0},
    };
    for (const Case& rx : axCases)
    {
        SCOPED_TRACE(rx.iType);
        const Read xGood = ReadBlock(rx.iType, Bytes().Block(rx.iGood, rx.xGood, 5));
        EXPECT_EQ(xGood.uReports, 0u) << xGood.sReports;
        // The 12 header bytes plus the parameters. Type 10 has 32 + 1 + 4 + 4 + 1 + 4 = 46 bytes
        // of them and ends at 58.
        EXPECT_EQ(xGood.uEnd, 12 + rx.xGood.m_auc.size());
        EXPECT_EQ(xGood.pxComponent->GetType(), rx.iType);

        // The three floats of 9 match no default, so a refused block that was read all the same
        // would show in field 0. Skipping it by its size ends at 12 + 12 = 24.
        const Read xBad = ReadBlock(rx.iType, Bytes().Block(rx.iBad, Floats(3, 9.0f), 6));
        EXPECT_NE(xBad.sReports.find(rx.szRefused), std::string::npos) << xBad.sReports;
        EXPECT_EQ(xBad.uReports, 1u) << xBad.sReports;
        EXPECT_EQ(xBad.uEnd, 24u);
        // The mask stands in the header, ahead of the parameters, and so is kept even when they
        // are skipped.
        EXPECT_EQ(xBad.pxComponent->GetPlatformMask(), 6u);
        // Field 0 isn't compared as a float for these types: the block of type 0 starts with a
        // byte, those of 11, 16 and 17 with a string, and the float of type 2 is field 1.
        if (xBad.pxComponent->GetNumFields() && rx.iType != 11 && rx.iType != 16 && rx.iType != 17 && rx.iType != 2 &&
            rx.iType != 0)
        {
            EXPECT_EQ(xBad.pxComponent->GetValue(0).f, rx.fFirstDefault);
        }
    }
}

TEST_F(FSFXTest, TheIssuesBlockCases)
{
    // Gamma version 2, size 4: 4 bytes skipped, gamma 1, no size message.
    const Read xGamma = ReadBlock(7, Bytes().Block(2, Floats(1, 3.0f)));
    EXPECT_EQ(xGamma.uEnd, 16u);
    EXPECT_EQ(xGamma.pxComponent->GetValue(0).f, 1.0f);
    EXPECT_EQ(xGamma.sReports.find("Size"), std::string::npos);

    // Noise version 1 with size 8 reads one float: the size message with both positions.
    const Read xNoise = ReadBlock(2, Bytes().Block(1, Floats(2, 0.5f)));
    // File is where the reading stopped, 12 + 4 = 16, and Calculated is where the header's size
    // ends, 12 + 8 = 20. The header wins: the stream is left at 20.
    EXPECT_NE(xNoise.sReports.find("Size missmatch in Kelto_FSFX_Component_Noise::Deserialize. File = 0x00000010 "
                                   "Calculated = 0x00000014"),
              std::string::npos)
        << xNoise.sReports;
    EXPECT_EQ(xNoise.uEnd, 20u);
    EXPECT_EQ(xNoise.pxComponent->GetValue(1).f, 0.5f);
    // -1 stands for a texture slot with no texture registered. A component with no slot at all
    // answers -2, as Radial Blur does below.
    EXPECT_EQ(xNoise.pxComponent->GetTextureID(0), -1);

    // Depth of Field version 1: the later fields keep their defaults.
    const Read xDof = ReadBlock(12, Bytes().Block(1, Bytes().F32(3).S32(4).Byte(1).Append(Floats(6))));
    const Kelto_FSFX_Component_Engine& rxDof = *xDof.pxComponent;
    EXPECT_TRUE(rxDof.GetTextureName(0)->IsEmpty());
    EXPECT_EQ(rxDof.GetTextureID(0), -1);
    // A value is read through the member that fits its field: f, i or b. The block holds nine
    // values, so fields 10 to 14 come from the defaults.
    EXPECT_EQ(std::vector<f32>({rxDof.GetValue(10).f, rxDof.GetValue(11).f, rxDof.GetValue(12).f, rxDof.GetValue(13).f}),
              std::vector<f32>({0, 0, 1, 1}));
    EXPECT_FALSE(rxDof.GetValue(14).b);
    EXPECT_EQ(rxDof.GetValue(1).i, 4);

    // FishEye version 3 registers no texture; Texture Blend version 0 does.
    const u32 uTexturesBefore = (u32)Kelto_Texture_Management::GetTextureCount();
    const Read xFish = ReadBlock(13, Bytes().Block(3, Bytes().Append(Floats(4)).S32(1).U32(0).Append(Floats(4))));
    EXPECT_EQ(xFish.uReports, 0u) << xFish.sReports;
    EXPECT_EQ(xFish.pxComponent->GetTextureID(0), -1);
    EXPECT_EQ((u32)Kelto_Texture_Management::GetTextureCount(), uTexturesBefore);
    const Read xBlend = ReadBlock(16, Bytes().Block(0, Bytes().Str("blend_51a7.tga").Append(Floats(6)).S32(2)));
    EXPECT_EQ(xBlend.uReports, 0u) << xBlend.sReports;
    EXPECT_GE(xBlend.pxComponent->GetTextureID(0), 0);
    // The block ends with the eighth value, so field 8 isn't in it and stays false.
    EXPECT_FALSE(xBlend.pxComponent->GetValue(8).b);

    // Radial Blur has no texture, an empty Colour Map a texture it could not name.
    EXPECT_EQ(ReadBlock(4, Bytes().Block(1, Floats(5))).pxComponent->GetTextureID(0), -2);
    EXPECT_EQ(ReadBlock(11, Bytes().Block(0, Bytes().Str(""))).pxComponent->GetTextureID(0), -1);
}

// Mended: a component that reads past its block stops at the block's end, so the next
// block's header stays in step.
TEST_F(FSFXTest, AComponentNeverReadsIntoTheNextBlock)
{
    // The Gamma block declares no parameters, yet Gamma wants a float. The next four bytes are the
    // type number 8 of the following component; if they stayed consumed, its version 1 would be
    // taken for the type.
    const Bytes xRecord = Template(uID_A, "over", 5, true,
                                   {{7, Bytes().Block(1, Bytes())}, {8, Bytes().Block(1, Floats(3, 2.0f))}});
    Kelto_TestAssertCapture xReports;
    std::unique_ptr<Kelto_FSFX_Template> pxTemplate(ReadTemplate(xRecord));
    EXPECT_TRUE(xReports.Has("Size missmatch in Kelto_FSFX_Component_Gamma::Deserialize")) << xReports.Text();
    ASSERT_EQ(pxTemplate->m_apxComponents.size(), 2u);
    // The template stores its components by their base class. The cast holds because type 8 is one
    // of the engine's own types.
    const auto& rxRGB = static_cast<const Kelto_FSFX_Component_Engine&>(*pxTemplate->m_apxComponents[1]);
    EXPECT_EQ(rxRGB.GetType(), 8);
    EXPECT_EQ(rxRGB.GetValue(2).f, 2.0f);
}

TEST_F(FSFXTest, CreationCloningAndThePlatformMask)
{
    {
        // The inner scope ends this capture before the creations that follow.
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_FSFX_Component::CreateOfType(3), nullptr);
        EXPECT_TRUE(xReports.Has("Create rule not set for type 3 in Kelto_FSFX_Component::CreateOfType"));
    }
    // The game's numbers go to its hook.
    std::unique_ptr<Kelto_FSFX_Component> px1000 = Kelto_FSFX_Component::CreateOfType(1000);
    ASSERT_TRUE(px1000);
    EXPECT_EQ(px1000->GetType(), 1000);
    std::unique_ptr<Kelto_FSFX_Component> px17 = Kelto_FSFX_Component::CreateOfType(17);
    ASSERT_TRUE(px17);
    EXPECT_STREQ(px17->GetName(), "Colour Correction");
    EXPECT_EQ(px17->GetNumTextures(), 0);

    Read x = ReadBlock(7, Bytes().Block(1, Floats(1, 2.2f), 2));
    // Mask 2 has just bit 1 set, which leaves platform 0 out. Platform 33 counts as enabled, which
    // fits a shift that wraps at 32 bits, 33 - 32 = 1.
    EXPECT_FALSE(x.pxComponent->IsEnabledForPlatform(0));
    EXPECT_TRUE(x.pxComponent->IsEnabledForPlatform(33));
    // Clone hands back a new object under the base class, and the caller owns it. Writing to the
    // clone's value shows that the two share no field storage.
    std::unique_ptr<Kelto_FSFX_Component_Engine> pxClone(
        static_cast<Kelto_FSFX_Component_Engine*>(x.pxComponent->Clone()));
    pxClone->GetValue(0).f = 5.0f;
    EXPECT_EQ(x.pxComponent->GetValue(0).f, 2.2f);
    EXPECT_EQ(pxClone->GetPlatformMask(), 2u);
}

TEST_F(FSFXTest, TemplateRecordsAndTheRegistry)
{
    // Version 1: defaults, the count right after the name.
    std::unique_ptr<Kelto_FSFX_Template> px1(ReadTemplate(Bytes().U32(7).Str("one").S32(0), 1));
    // None of these values is in a version 1 record, so they show what a template starts with.
    EXPECT_EQ(px1->m_iPriority, 5);
    EXPECT_TRUE(px1->m_bExclusive);
    EXPECT_EQ(std::vector<f32>(px1->m_afEnvelope, px1->m_afEnvelope + 4), std::vector<f32>({0, 0, 1, 1}));

    // An unknown type between two known ones: two components, the block skipped exactly.
    {
        Kelto_TestAssertCapture xReports;
        std::unique_ptr<Kelto_FSFX_Template> px(ReadTemplate(Template(
            9, "mid", 5, true,
            {{7, Bytes().Block(1, Floats(1))}, {5, Bytes().Block(1, Floats(3))}, {1, Bytes().Block(1, Floats(2, 4.0f))}})));
        EXPECT_TRUE(xReports.Has("FSFX Component type 5 not recognised in template 'mid'. Skipping block"));
        // The record counts three components but two are kept, so an index here isn't the position
        // in the record: the third one is found at index 1.
        ASSERT_EQ(px->m_apxComponents.size(), 2u);
        EXPECT_EQ(static_cast<const Kelto_FSFX_Component_Engine&>(*px->m_apxComponents[1]).GetValue(1).f, 4.0f);
    }

    // Version 4 viewport kept; an entry made from it is clamped.
    const Bytes xViewport = Bytes().F32(0.5f).F32(0.5f).F32(1).F32(1);
    Kelto_FSFX_System::AddTemplate(ReadTemplate(Template(uID_A, "vp", 5, true, {}, xViewport)));
    Kelto_FSFX_Template* pxA = Kelto_FSFX_System::GetTemplate(uID_A);
    EXPECT_EQ(pxA->m_afEnvelope[2], 1.0f);
    // Setting a value through the system makes the entry in the default handler, and the entry
    // takes its viewport from the template.
    Kelto_FSFX_System::SetValue(uID_A, 1.0f, 0.0f);
    const f32* pf = Kelto_FSFX_System::GetDefaultHandler()->FindEntry(uID_A)->m_afViewport;
    // The corner stays at 0.5 and the size is cut to what is left of the screen, 1 - 0.5 = 0.5.
    // The template itself keeps the size of 1.
    EXPECT_EQ(std::vector<f32>(pf, pf + 4), std::vector<f32>({0.5f, 0.5f, 0.5f, 0.5f}));

    // The same ID in banks A and B lives while either holds it; the same chunk twice in one
    // bank is silent and keeps the first.
    Kelto_FSFX_System::Shutdown();
    Kelto_FSFX_System::Initialise();
    {
        Kelto_TestAssertCapture xReports;
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel62 a", 0));
        Kelto_FSFX_Template* pxFirst = Add(uID_B);
        Add(uID_B);
        EXPECT_EQ(Kelto_FSFX_System::GetTemplate(uID_B), pxFirst);
        ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_B, "TestLevel62 b", 0));
        // Gives bank B its own hold on the ID while the first object stays registered. That is why
        // the template outlives bank A and goes with bank B.
        Add(uID_B);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        Kelto_Resource_System::DestroyResourceBank(uBANK_A);
        EXPECT_EQ(Kelto_FSFX_System::GetTemplate(uID_B), pxFirst);
        Kelto_Resource_System::DestroyResourceBank(uBANK_B);
        EXPECT_EQ(Kelto_FSFX_System::GetTemplate(uID_B), nullptr);
    }

    // Map A -> B gives B's template for A; adding a new A still adds it.
    Kelto_FSFX_Registry& rxRegistry = Kelto_FSFX_System::GetRegistry();
    Kelto_FSFX_Template* pxB = Add(uID_B);
    // GetTemplate follows a map once it is enabled; adding the override alone isn't enough.
    rxRegistry.AddOverride(rxRegistry.AddOverrideMap(0xD58C1FB1u), uID_A, uID_B);
    rxRegistry.EnableOverrideMap(0xD58C1FB1u, true);
    EXPECT_EQ(Kelto_FSFX_System::GetTemplate(uID_A), pxB);
    Kelto_FSFX_Template* pxNewA = ReadTemplate(Template(uID_A, "a", 5, true, {}));
    EXPECT_TRUE(Kelto_FSFX_System::AddTemplate(pxNewA));
    // GetResource looks past the override maps, while GetTemplate would still answer with B's
    // template here. For that reason the new template isn't added through the fixture's Add, which
    // returns what GetTemplate finds.
    EXPECT_EQ(rxRegistry.GetResource(uID_A), pxNewA);
    rxRegistry.DisableOverrideMaps();

    // Keys compare unsigned within a bucket.
    for (u32 u : {0xFFFFFFC0u, 128u, 64u})
        Add(u);
    EXPECT_EQ(rxRegistry.GetResourceByPosition(0)->m_uTemplateHash, 64u);
    EXPECT_EQ(rxRegistry.GetResourceByPosition(1)->m_uTemplateHash, 128u);
    EXPECT_EQ(rxRegistry.GetResourceByPosition(2)->m_uTemplateHash, 0xFFFFFFC0u);
}

TEST_F(FSFXTest, EnvelopesStepAsTheHandlersDriveThem)
{
    Kelto_FSFX_Envelope e;
    e.SetNow(1.0f);
    // SetNow stores the target; the current value moves with the next Update.
    EXPECT_EQ(e.m_fCurrent, 0.0f);
    EXPECT_EQ(Steps(e, 1, 0.5f), std::vector<f32>({1.0f}));

    Kelto_FSFX_Envelope r;
    r.RampTo(1.0f, 2.0f);
    // Two seconds in frames of 0.5 give 0.25 a step. The fourth update holds 0.75 and the fifth
    // lands on the target, one update more than 2 / 0.5.
    EXPECT_EQ(Steps(r, 5, 0.5f), std::vector<f32>({0.25f, 0.5f, 0.75f, 0.75f, 1.0f}));

    Kelto_FSFX_Envelope a;
    a.SetAttackSustainDecay(1, 0, 1, 1, 1);
    // Two updates climb to the peak of 1 and two more hold it. The decay then falls to 0.5, stays
    // there for one update and ends on 0.
    EXPECT_EQ(Steps(a, 7, 0.5f), std::vector<f32>({0.5f, 1, 1, 1, 0.5f, 0.5f, 0}));

    Kelto_FSFX_HandlerEntry xEntry;
    xEntry.SetViewport(0.5f, 0.5f, 1, 1);
    EXPECT_EQ(std::vector<f32>(xEntry.m_afViewport, xEntry.m_afViewport + 4), std::vector<f32>({0.5f, 0.5f, 0.5f, 0.5f}));
    xEntry.SetViewport(2, 0, 1, 1);
    // The corner is clamped from 2 to 1, which leaves a width of 1 - 1 = 0; the height still has
    // the full range.
    EXPECT_EQ(std::vector<f32>(xEntry.m_afViewport, xEntry.m_afViewport + 4), std::vector<f32>({1, 0, 0, 1}));
}

TEST_F(FSFXTest, ExclusivityPriorityAndHandlers)
{
    Kelto_FSFX_Handler* px = Kelto_FSFX_System::GetDefaultHandler();
    Add(uID_A);
    Add(uID_B);
    Add(uID_C, 5, false);
    px->SetValue(uID_C, 1, 0);
    px->SetValue(uID_A, 1, 0);
    px->SetValue(uID_B, 1, 0);
    px->Update();
    f32 f = 0;
    // The exclusive entry that lost is set to 0 but not removed, so it is still found. The
    // non-exclusive one takes no part and keeps its 1.
    EXPECT_TRUE(px->GetValue(uID_A, f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uID_B), 1.0f);
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uID_C), 1.0f);
    // Value 0 leaves the other exclusive; an envelope with peak 0 clears it.
    px->SetValue(uID_A, 0, 0);
    px->Update();
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uID_B), 1.0f);
    // The kind of call decides, not the level it reaches: an envelope claims exclusivity even with
    // a peak of 0, so B is cleared although A shows nothing.
    px->SetAttackSustainDecayValues(uID_A, 0, 0, 1, 1, 1);
    px->Update();
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uID_B), 0.0f);

    // Priority 1 walks first.
    Add(0x51A7B165u, 1);
    px->SetValue(0x51A7B165u, 1, 0);
    EXPECT_EQ(px->Walk().front().uID, 0x51A7B165u);

    // Handlers: a second 1 is refused, a second removal reported; the first handler with an
    // entry answers the system's value.
    {
        Kelto_TestAssertCapture xReports;
        // Handler 1 is there from the system's own start, so its number is already taken.
        EXPECT_EQ(Kelto_FSFX_System::AddHandler(1), nullptr);
        EXPECT_TRUE(xReports.Has("Handler already exists"));
        Kelto_FSFX_Handler* pxGame = Kelto_FSFX_System::AddHandler(999);
        pxGame->SetValue(uID_A, 0.7f, 0);
        pxGame->SetValue(0x51A7B166u, 1, 0);
        EXPECT_TRUE(xReports.Has("Cant find FSFX template to SetValue()"));
        pxGame->Update();
        // The default handler has an entry for A and is asked first. Its 0 is a real answer, so
        // the 0.7 of the later handler isn't reached.
        EXPECT_EQ(Kelto_FSFX_System::GetValue(uID_A), 0.0f);
        EXPECT_EQ(Kelto_FSFX_System::GetValue(0x51A7B166u), 0.0f);
        Kelto_FSFX_System::RemoveHandler(pxGame);
        Kelto_FSFX_System::RemoveHandler(pxGame);
        EXPECT_TRUE(xReports.Has("Cant find FSFX handler to remove"));
    }

    // The listing is switched off with the render layer's flag: nothing printed.
    *Kelto_FSFX_System::GetPrintRenderedVariable() = true;
    {
        Kelto_TestAssertCapture xReports;
        Kelto_FSFX_System::Render();
        EXPECT_EQ(xReports.DebugOutput(), "");
    }
    *Kelto_FSFX_System::GetPrintRenderedVariable() = false;
}

// Mended: entries are keyed by ID, so an override map or a released bank cannot lose them.
TEST_F(FSFXTest, EntriesStayFoundWhateverTheIDsResolveTo)
{
    Kelto_FSFX_Handler* px = Kelto_FSFX_System::GetDefaultHandler();
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel62 a", 0));
    Add(uID_A, 9);
    Add(uID_B, 1);
    Add(uID_C, 5, false);
    for (u32 u : {uID_A, uID_B, uID_C})
        px->SetValue(u, 1, 0);
    Kelto_FSFX_Registry& rxRegistry = Kelto_FSFX_System::GetRegistry();
    // While the map is on, A resolves to C's template, so its priority reads as 5 instead of 9. An
    // entry ordered by what its ID resolves to would be looked for in the wrong place.
    rxRegistry.AddOverride(rxRegistry.AddOverrideMap(0xD58C1FB1u), uID_A, uID_C);
    rxRegistry.EnableOverrideMap(0xD58C1FB1u, true);
    px->Update();
    rxRegistry.DisableOverrideMaps();
    for (u32 u : {uID_A, uID_B, uID_C})
        EXPECT_NE(px->FindEntry(u), nullptr) << u;
    EXPECT_EQ(px->GetNumEntries(), 3u);
    Kelto_Resource_System::DestroyResourceBank(uBANK_A);
    // The bank has taken A's template with it, but the entry remains. The call has to find that
    // entry and not add a fourth.
    px->SetValue(uID_A, 1, 0);
    EXPECT_EQ(px->GetNumEntries(), 3u);
    for (u32 u : {uID_A, uID_B, uID_C})
        EXPECT_NE(px->FindEntry(u), nullptr) << u;
}

TEST_F(FSFXTest, SavedStateSkipsUnresolvedTemplatesAndReadsBack)
{
    Kelto_FSFX_Handler* px = Kelto_FSFX_System::GetDefaultHandler();
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK_A, "TestLevel62 a", 0));
    Add(uID_A);
    Add(uID_B, 5, false);
    px->SetValue(uID_A, 0.5f, 2);
    px->SetValue(uID_B, 1, 0);
    px->Update();
    // The entries of both templates stay in the handler. Adding B again makes it resolve at the
    // time of saving, while A doesn't.
    Kelto_Resource_System::DestroyResourceBank(uBANK_A);
    Add(uID_B, 5, false);
    Kelto_Chunk_Memory_Stream xOut(64, true);
    px->SaveState(xOut);
    const std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    // 48 bytes leave room for one entry, so A wasn't written. The word at offset 4 is 1 to match.
    ASSERT_EQ(auc.size(), 8u + 4 + 4 + 32);
    EXPECT_EQ(auc[4], 1u);

    // This handler stands outside the system and starts empty, so what it holds afterwards came
    // from the stream.
    Kelto_FSFX_Handler xLoaded(7);
    Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
    xLoaded.LoadState(xIn);
    ASSERT_NE(xLoaded.FindEntry(uID_B), nullptr);
    EXPECT_EQ(xLoaded.FindEntry(uID_B)->m_xEnvelope.m_fCurrent, 1.0f);
    EXPECT_EQ(xLoaded.GetNumEntries(), 1u);

    Kelto_TestAssertCapture xReports;
    // The first word is the version, and 2 is refused.
    const u32 auBad[] = {2, 1};
    Kelto_Chunk_Memory_Stream xBad(sizeof(auBad), (const void*)auBad);
    xLoaded.LoadState(xBad);
    EXPECT_TRUE(xReports.Has("Unexpected version number found."));
}

namespace
{
// What the callback needs, passed through ForEach as an untyped pointer, and the IDs it was called
// with in their order.
struct CallOut
{
    Kelto_FSFX_Handler* pxHandler;
    u32 uNewID;
    std::vector<u32> auSeen;
};
void StartAnotherAndClear(void* pUser, u32 uTemplateID, f32, Kelto_FSFX_Template*)
{
    CallOut& rx = *static_cast<CallOut*>(pUser);
    rx.auSeen.push_back(uTemplateID);
    // Three calls made in the middle of a walk: a new entry, which is refused, a change to the
    // entry being visited, which works, and a clear, which is refused.
    rx.pxHandler->SetValue(rx.uNewID, 1, 0);
    rx.pxHandler->SetValue(uTemplateID, 0.5f, 0);
    rx.pxHandler->Clear();
}
} // namespace

// While a walk calls out, the map neither takes a new entry nor clears under the walk; an
// entry already there is still set. Once the walk ends both work.
TEST_F(FSFXTest, AWalkThatCallsOutHoldsTheMapStill)
{
    const u32 uFIRST = 0x51A7B210u;
    const u32 uSECOND = 0x51A7B211u;
    const u32 uNEW = 0x51A7B212u;
    Kelto_FSFX_Handler* px = Kelto_FSFX_System::GetDefaultHandler();
    Add(uFIRST, 5, false);
    Add(uSECOND, 6, false);
    // The new template is registered beforehand, so its refusal comes from the walk and not from
    // an ID that can't be found.
    Add(uNEW, 5, false);
    px->SetValue(uFIRST, 1, 0);
    px->SetValue(uSECOND, 1, 0);
    px->Update();
    bool* pbFlag = Kelto_Render::GetStaticFlagStorage(17);
    // The pointer is written through below. The flag is static storage, so it is set for the walk
    // and cleared right after it.
    ASSERT_NE(pbFlag, nullptr);
    *pbFlag = true;
    CallOut xCallOut{px, uNEW, {}};
    {
        Kelto_TestAssertCapture xReports;
        px->ForEach(&StartAnotherAndClear, &xCallOut, 0);
        EXPECT_TRUE(xReports.Has("Cannot add a binary-tree node during iteration.")) << xReports.Text();
        EXPECT_TRUE(xReports.Has("This binary-tree is still being iterated over.")) << xReports.Text();
    }
    *pbFlag = false;
    // The refused Clear didn't cut the walk short: both entries were visited, priority 5 before 6.
    EXPECT_EQ(xCallOut.auSeen, (std::vector<u32>{uFIRST, uSECOND}));
    EXPECT_EQ(px->FindEntry(uNEW), nullptr);
    EXPECT_EQ(px->GetNumEntries(), 2u);
    // The 0.5 set inside the walk waits in the envelopes until an update brings it out.
    px->Update();
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uFIRST), 0.5f);
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uSECOND), 0.5f);

    Kelto_TestAssertCapture xReports;
    px->SetValue(uNEW, 1, 0);
    EXPECT_NE(px->FindEntry(uNEW), nullptr);
    px->Clear();
    EXPECT_EQ(px->GetNumEntries(), 0u);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
}

// Under detailed special-effects profiling the update and render steps run under their own
// timers; without it they name none.
TEST_F(FSFXTest, TheStepsRunUnderTheirDetailedTimers)
{
    // The console starts before the profiler and stops after it, as the profiling setting is
    // changed through console lines.
    Kelto_CommandConsole::Initialise();
    Kelto_CPUProfile::Initialise();
    for (bool bDetailed : {false, true})
    {
        SCOPED_TRACE(bDetailed);
        bool bResult = false;
        Kelto_CommandConsole::ExecuteLineAllAccess(bDetailed ? u"Profiling.DetailedSpecialFX true"
                                                             : u"Profiling.DetailedSpecialFX false",
                                                   &bResult, nullptr);
        EXPECT_TRUE(bResult);
        // Names from an earlier round would otherwise let the later checks pass without a timer
        // having run.
        Kelto_CPUProfile::ClearTimerNames();
        Kelto_FSFX_System::Update();
        Kelto_FSFX_System::Render();
        // A depth of 0 shows that the timers begun during both steps were ended.
        EXPECT_EQ(Kelto_CPUProfile::GetDepth(), 0u);
        const char* szUpdate = Kelto_CPUProfile::GetTimerName(4);
        const char* szRender = Kelto_CPUProfile::GetTimerName(5);
        // The name may be null, and a std::string can't be built from a null pointer.
        EXPECT_EQ(std::string(szUpdate ? szUpdate : ""), bDetailed ? "SpecialFX - FSFX Update" : "");
        EXPECT_EQ(std::string(szRender ? szRender : ""), bDetailed ? "SpecialFX - FSFX Render" : "");
    }
    bool bResult = false;
    // The loop ends with detailed profiling on, so it is switched off while the console still
    // runs.
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Profiling.DetailedSpecialFX false", &bResult, nullptr);
    Kelto_CPUProfile::Shutdown();
    Kelto_CommandConsole::Shutdown();
}
