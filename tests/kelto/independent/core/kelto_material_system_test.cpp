/*
 * Exercises the material table: handing out and releasing IDs, mapping a file's own material
 * numbers to IDs, ordering materials, and reading flags and textures through an animation frame.
 * The system is static, so the fixture initialises it before each test and shuts it down
 * afterwards. Tests get an ID from a create call, fill in the Kelto_Material behind it, and then
 * query by ID. MaterialAnimationsDouble stands in for the animation library once installed, and
 * Kelto_TestAssertCapture collects the reports that bad input causes.
 */
#include "kelto/independent/core/kelto_material_system.h"

#include <gtest/gtest.h>

#include <map>

#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "support/kelto_test_asserts.h"

namespace
{

// Texture animations by hash: each gives its current frame's set and clear masks and its
// two textures; an unknown hash cannot be evaluated.
class MaterialAnimationsDouble : public Kelto_TextureAnimation_Frames
{
public:
    struct Frame
    {
        u32 uSet = 0;
        u32 uClear = 0;
        // -1 stands for no texture, so a frame that is only given masks names no textures.
        s32 aiTextures[2] = {-1, -1};
    };
    std::map<u32, Frame> m_xFrames;

    // On an unknown hash the outputs stay as the caller left them, so the return value must be
    // checked before they are used.
    bool GetFrameTextures(u32 uHash, const Kelto_TextureAnimation_OwnerState*, s32 aiTextures[2]) override
    {
        auto it = m_xFrames.find(uHash);
        if (it == m_xFrames.end())
            return false;
        aiTextures[0] = it->second.aiTextures[0];
        aiTextures[1] = it->second.aiTextures[1];
        return true;
    }
    bool GetFrameFlagMasks(u32 uHash, const Kelto_TextureAnimation_OwnerState*, u32& ruSet, u32& ruClear) override
    {
        auto it = m_xFrames.find(uHash);
        if (it == m_xFrames.end())
            return false;
        ruSet = it->second.uSet;
        ruClear = it->second.uClear;
        return true;
    }
    // Returns null for every owner, because these tests need no surface override.
    const Kelto_TextureAnimation_SurfaceOverride* GetSurfaceOverride(const Kelto_TextureAnimation_OwnerState*) override
    {
        return nullptr;
    }
};

class MaterialSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { Kelto_Material_System::Initialise(); }
    void TearDown() override
    {
        // The animation double is a local of its test and is gone once the body ends, so the
        // pointer to it is removed before Shutdown runs.
        Kelto_TextureAnimation_Frames::Install(nullptr);
        Kelto_Material_System::Shutdown();
    }
};

TEST_F(MaterialSystemTest, IdsStartAt1000AfterResetAndTheSlotsRunOutAt1500)
{
    // One material is made before the Reset so that the ID 1000 below shows the numbering starting
    // again, not merely a table that was never used.
    Kelto_Material_System::CreateMaterial();
    Kelto_Material_System::Reset();
    EXPECT_EQ(Kelto_Material_System::CreateMaterial(), 1000);
    // An ID is 1000 plus the slot, so the 1500 slots give the IDs 1000 to 2499.
    for (s32 i = 1; i < KELTO_MAX_NO_OF_MATERIALS; ++i)
        ASSERT_EQ(Kelto_Material_System::CreateMaterial(), 1000 + i);
    EXPECT_EQ(Kelto_Material_System::GetFreeMaterialCount(), 0);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Kelto_Material_System::CreateMaterial(), -1);
    EXPECT_TRUE(xReports.Has("Unable to create another material. 1500 materials used already"));
    // A destroyed material's slot is the next one handed out.
    Kelto_Material_System::DestroyMaterial(1200);
    // The table was full, so slot 200, which is ID 1200, is the only one free.
    EXPECT_EQ(Kelto_Material_System::CreateMaterial(), 1200);
}

TEST_F(MaterialSystemTest, OutOfRangeAndDestroyedIdsHaveNoMaterialOrTexture)
{
    const s32 iLive = Kelto_Material_System::CreateMaterial();
    const s32 iDestroyed = Kelto_Material_System::CreateMaterial();
    Kelto_Material_System::GetMaterial(iLive)->m_aiTextures[0] = 7;
    Kelto_Material_System::DestroyMaterial(iDestroyed);
    Kelto_TestAssertCapture xReports;
    // The slot in the second report is the ID minus 1000: 999 gives -1 and 2500 gives 1500, the
    // first values below and above the table. A null szHex marks the destroyed ID, which lies in
    // range and must give null without a report.
    const struct
    {
        s32 iID;
        const char* szHex;
        const char* szSlot;
    } axCases[] = {{999, "0x000003E7", ": -1"}, {2500, "0x000009C4", ": 1500"}, {iDestroyed, nullptr, nullptr}};
    for (const auto& x : axCases)
    {
        // Cleared on each pass, or the reports of an earlier ID could satisfy the checks for this
        // one.
        xReports.Clear();
        EXPECT_EQ(Kelto_Material_System::GetMaterial(x.iID), nullptr) << x.iID;
        EXPECT_EQ(Kelto_Material_System::GetTextureID(x.iID, 0), -1) << x.iID;
        if (x.szHex)
        {
            EXPECT_TRUE(xReports.Has(std::string("Invalid material index: ") + x.szHex)) << x.iID;
            EXPECT_TRUE(xReports.Has(std::string("Invalid material index") + x.szSlot)) << x.iID;
        }
        else
            EXPECT_EQ(xReports.Count(), 0u);
    }
    EXPECT_EQ(Kelto_Material_System::GetTextureID(iLive, 0), 7);
    xReports.Clear();
    // -1 is the value for no material, so it is answered with null silently, unlike other IDs
    // outside the range.
    EXPECT_EQ(Kelto_Material_System::GetMaterial(-1), nullptr);
    EXPECT_EQ(xReports.Count(), 0u);
}

TEST_F(MaterialSystemTest, DestroyingAFreeSlotTwiceReleasesNothing)
{
    const s32 iFirst = Kelto_Material_System::CreateMaterial();
    Kelto_Material_System::DestroyMaterial(iFirst);
    Kelto_TestAssertCapture xReports;
    Kelto_Material_System::DestroyMaterial(iFirst);
    EXPECT_TRUE(xReports.Has("Material destroyed twice?"));
    // The count must stop at 0; a second release that was carried out would take it below.
    EXPECT_EQ(Kelto_Material_System::GetUsedMaterialCount(), 0);
    // Two later materials get two slots, not the one handed back twice.
    const s32 iA = Kelto_Material_System::CreateMaterial();
    const s32 iB = Kelto_Material_System::CreateMaterial();
    // If the slot had been put back twice, both creates could receive it and two owners would
    // share one material.
    EXPECT_NE(iA, iB);
    EXPECT_EQ(Kelto_Material_System::GetUsedMaterialCount(), 2);
}

TEST_F(MaterialSystemTest, TheConversionArrayGrowsAndKeepsTheFilesSize)
{
    Kelto_TestAssertCapture xReports;
    // The request exceeds the current capacity, so the array grows and the report names the size
    // needed. The new entries must all start at -1, which the first, a middle and the last index
    // sample.
    Kelto_Material_System::SetConversionArraySize(2000);
    EXPECT_TRUE(xReports.Has("at least 2000."));
    EXPECT_EQ(Kelto_Material_System::GetConversionArrayCapacity(), 2000);
    for (s32 i : {0, 1023, 1999})
        EXPECT_EQ(Kelto_Material_System::ConvertOriginalIndex(i), -1) << i;
    // The file's number and the ID are unrelated: number 1500 gets 1000 because this is the first
    // material created.
    EXPECT_EQ(Kelto_Material_System::CreateMaterialForOriginalIndex(1500), 1000);
    EXPECT_EQ(Kelto_Material_System::ConvertOriginalIndex(1500), 1000);

    // A later file of ten materials: the earlier file's entries are not its.
    xReports.Clear();
    Kelto_Material_System::SetConversionArraySize(10);
    // A smaller file leaves the capacity at 2000, so the range check has to use the file's size of
    // 10. Checked against the capacity, number 1500 would still give the earlier file's material
    // 1000.
    EXPECT_EQ(Kelto_Material_System::GetConversionArrayCapacity(), 2000);
    EXPECT_EQ(xReports.Count(), 0u);
    for (s32 i : {10, 1500, 2000})
    {
        xReports.Clear();
        EXPECT_EQ(Kelto_Material_System::ConvertOriginalIndex(i), -1) << i;
        EXPECT_TRUE(xReports.Has("Invalid original index")) << i;
    }
    xReports.Clear();
    EXPECT_EQ(Kelto_Material_System::ConvertOriginalIndex(-1), -1);
    // 9 is the last valid number for ten materials; it has no material yet, which is no error and
    // gives -1 silently.
    EXPECT_EQ(Kelto_Material_System::ConvertOriginalIndex(9), -1);
    EXPECT_EQ(xReports.Count(), 0u);

    // Creating outside the file's numbering writes nothing and creates nothing.
    const s32 iUsed = Kelto_Material_System::GetUsedMaterialCount();
    EXPECT_EQ(Kelto_Material_System::CreateMaterialForOriginalIndex(10), -1);
    EXPECT_EQ(Kelto_Material_System::CreateMaterialForOriginalIndex(-2), -1);
    EXPECT_EQ(Kelto_Material_System::GetUsedMaterialCount(), iUsed);

    xReports.Clear();
    Kelto_Material_System::SetConversionArraySize(-1);
    EXPECT_TRUE(xReports.Has("new Conversion List size should not be negative."));
    // The refused size leaves the previous one in force.
    EXPECT_EQ(Kelto_Material_System::GetConversionArraySize(), 10);
}

TEST_F(MaterialSystemTest, TheOrderPutsTheFlagBitsLastThenLargerTexturesAndIdsFirst)
{
    // Creates a material with just the fields the comparison looks at and returns its ID, which
    // serves as the final tie-break.
    auto Make = [](u32 uFlags, s32 iTexture0, s32 iTexture1) {
        const s32 iID = Kelto_Material_System::CreateMaterial();
        Kelto_Material* pxMaterial = Kelto_Material_System::GetMaterial(iID);
        pxMaterial->m_uFlags = uFlags;
        pxMaterial->m_aiTextures[0] = iTexture0;
        pxMaterial->m_aiTextures[1] = iTexture1;
        return iID;
    };
    const s32 iPlain = Make(0, 1, -1);
    // The flagged materials get texture 900, larger than the others, so they would sort first if
    // textures were compared before flags.
    const s32 iBit17 = Make(1u << 17, 900, -1);
    const s32 iBit12 = Make(1u << 12, 900, -1);
    const s32 iBit1 = Make(1u << 1, 900, -1);
    const s32 iBigTexture = Make(0, 50, -1);
    const s32 iSecondTexture = Make(0, 50, 3);
    const s32 iSameLater = Make(0, 50, 3);
    struct Case
    {
        s32 iA, iB, iExpected;
    };
    // A result of -1 puts the first material ahead. Together the cases give this order:
    // iSameLater, iSecondTexture, iBigTexture, iPlain, iBit1, iBit12, iBit17. iSecondTexture beats
    // iBigTexture because 50 ties and 3 is larger than -1, and iSameLater beats iSecondTexture on
    // its higher ID alone.
    const Case axCases[] = {
        {iPlain, iPlain, 0},         {iPlain, iBit17, -1},        {iBit17, iPlain, 1},
        {iBit12, iBit17, -1},        {iBit1, iBit12, -1},         {iPlain, iBit1, -1},
        {iBigTexture, iPlain, -1},   {iPlain, iBigTexture, 1},    {iSecondTexture, iBigTexture, -1},
        {iSameLater, iSecondTexture, -1}, {iSecondTexture, iSameLater, 1},
    };
    for (const Case& x : axCases)
        EXPECT_EQ(Kelto_Material_System::CompareMaterials(x.iA, x.iB), x.iExpected) << x.iA << " " << x.iB;
}

TEST_F(MaterialSystemTest, AnAnimatedFrameDrivesTheCurrentFlagsNotTheStoredWord)
{
    MaterialAnimationsDouble xAnimations;
    xAnimations.m_xFrames[0xABCD].uSet = 1u << 15;
    xAnimations.m_xFrames[0xABCD].uClear = 1u << 3;
    xAnimations.m_xFrames[0xABCD].aiTextures[0] = 41;
    xAnimations.m_xFrames[0xABCD].aiTextures[1] = 42;
    const s32 iID = Kelto_Material_System::CreateMaterial();
    Kelto_Material* pxMaterial = Kelto_Material_System::GetMaterial(iID);
    // The stored word holds just bit 3, which the frame clears while setting bit 15, so stored and
    // current flags share no bit once the frame applies.
    pxMaterial->m_uFlags = 1u << 3;
    pxMaterial->m_uTextureAnimationHash = 0xABCD;
    pxMaterial->m_aiSpecularMaps[0] = 12;

    // Without the library the frame cannot be evaluated: the stored word holds.
    EXPECT_FALSE(Kelto_Material_System::HasSpecularMap(iID));
    EXPECT_EQ(Kelto_Material_System::GetCurrentFlags(iID), 1u << 3);
    s32 aiTextures[2] = {-1, -1};
    EXPECT_FALSE(Kelto_Material_System::GetAnimatedTextures(iID, nullptr, aiTextures));

    Kelto_TextureAnimation_Frames::Install(&xAnimations);
    EXPECT_TRUE(Kelto_Material_System::HasSpecularMap(iID));
    EXPECT_TRUE(Kelto_Material_System::IsFlag15Set(iID));
    // GetFlags returns the stored word even while the frame applies; GetCurrentFlags gives (stored
    // | set) & ~clear, here bit 15 alone.
    EXPECT_EQ(Kelto_Material_System::GetFlags(iID), 1u << 3);
    EXPECT_EQ(Kelto_Material_System::GetCurrentFlags(iID), 1u << 15);
    EXPECT_FALSE(Kelto_Material_System::HasSecondSpecularMap(iID));
    ASSERT_TRUE(Kelto_Material_System::GetAnimatedTextures(iID, nullptr, aiTextures));
    EXPECT_EQ(aiTextures[0], 41);
    EXPECT_EQ(aiTextures[1], 42);
    // With bit 15 still set by the frame, removing the map is enough to turn the answer to false,
    // so both conditions are needed.
    pxMaterial->m_aiSpecularMaps[0] = -1;
    EXPECT_FALSE(Kelto_Material_System::HasSpecularMap(iID));
}

TEST_F(MaterialSystemTest, FindOrCreateByTextureTakesTheFirstLiveSlot)
{
    // This material takes texture 30 first and is destroyed later, so a search that did not skip
    // released slots could return it in place of iFirst.
    const s32 iGone = Kelto_Material_System::FindOrCreateMaterialForTexture(30, true);
    const s32 iFirst = Kelto_Material_System::CreateMaterial();
    const s32 iSecond = Kelto_Material_System::CreateMaterial();
    Kelto_Material_System::GetMaterial(iFirst)->m_aiTextures[0] = 30;
    Kelto_Material_System::GetMaterial(iSecond)->m_aiTextures[0] = 30;
    Kelto_Material_System::DestroyMaterial(iGone);
    EXPECT_EQ(Kelto_Material_System::FindOrCreateMaterialForTexture(30, false), iFirst);
    // -1 means no texture, so nothing is created for it even with the create flag on.
    EXPECT_EQ(Kelto_Material_System::FindOrCreateMaterialForTexture(-1, true), -1);
    EXPECT_EQ(Kelto_Material_System::FindOrCreateMaterialForTexture(31, false), -1);
    const s32 iUsed = Kelto_Material_System::GetUsedMaterialCount();
    const s32 iNew = Kelto_Material_System::FindOrCreateMaterialForTexture(31, true);
    EXPECT_EQ(Kelto_Material_System::GetUsedMaterialCount(), iUsed + 1);
    EXPECT_EQ(Kelto_Material_System::GetTextureID(iNew, 0), 31);
}

TEST_F(MaterialSystemTest, ReportGroupCountsTheGroupsSlots)
{
    Kelto_Material_System::CreateMaterial();
    Kelto_Material_System::CreateMaterial();
    const s32 iGroup = Kelto_Material_System::GetLoadGroup(1000);
    ASSERT_NE(iGroup, KELTO_TEXTURE_NOT_LOADED);
    Kelto_String xText;
    Kelto_Material_System::ReportGroup(iGroup, xText);
    // Each call appends one line to the same string. No material belongs to the next group, and
    // the last call counts the unused slots: 1500 - 2 = 1498.
    Kelto_Material_System::ReportGroup(iGroup + 1, xText);
    Kelto_Material_System::ReportGroup(KELTO_TEXTURE_NOT_LOADED, xText);
    EXPECT_STREQ(xText.GetString(), "Material:\t\t\t2 Materials\nMaterial:\t\t\tNone\nMaterial:\t\t\t1498 Materials\n");
    Kelto_Material_System::DestroyMaterialsInGroup(iGroup);
    EXPECT_EQ(Kelto_Material_System::GetUsedMaterialCount(), 0);
}

TEST_F(MaterialSystemTest, TextureSlotsOutsideTheTwoAreRefused)
{
    const s32 iID = Kelto_Material_System::CreateMaterial();
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Kelto_Material_System::GetTextureID(iID, 2), -1);
    EXPECT_EQ(Kelto_Material_System::GetNormalMapID(iID, -1), -1);
    EXPECT_EQ(Kelto_Material_System::GetSpecularMapID(iID, 2), -1);
    EXPECT_TRUE(xReports.Has("Invalid specular map index"));
    // Each refused call reports exactly once, for an index below the two slots as well as above
    // them.
    EXPECT_EQ(xReports.Count(), 3u);
}

} // namespace
