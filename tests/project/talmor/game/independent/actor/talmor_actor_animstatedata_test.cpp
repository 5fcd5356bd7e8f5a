/*
 * Builds animation state entries and raw chunk bytes in memory, feeds them to the readers, and
 * checks both the values that come back and the asserts raised on the way. The byte helpers stack:
 * AnimStateRecord writes one entry through the class factory, AnimStatePasdBody places such
 * records in the cell table of one weapon, and AnimStateReadPasd passes that body to the chunk
 * reader, which fills the static weapon store. That store outlives a test, so the fixture empties
 * it each time. Two tests write 0x5E47 behind their data and read it back, which shows that the
 * reader stopped at exactly the right byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classfactory.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "support/kelto_test_asserts.h"

namespace
{
typedef Talmor_Actor_AnimStateData AnimState;

// Bytes written by a stream of their own.
class AnimStateBytes
{
public:
    // 64 is only the starting size. A pasd body with no entries already takes 17 + 176 = 193
    // bytes, so the stream has to grow while it is written.
    AnimStateBytes() : m_xStream(64, true) {}
    Kelto_Chunk_Memory_Stream& S() { return m_xStream; }
    std::vector<u8> Take() const
    {
        // Copies just the bytes up to the write position, not the whole buffer, so the result
        // stays valid after the stream is gone.
        return std::vector<u8>(m_xStream.GetBuffer(), m_xStream.GetBuffer() + m_xStream.GetPosition());
    }

private:
    Kelto_Chunk_Memory_Stream m_xStream;
};

// Flat index into a weapon's table of 4 aiming states by 11 move states by 4 speeds. One aiming
// state spans 11 * 4 = 44 cells, so (1, 10, 2) is 44 + 40 + 2 = 86 and the last cell (3, 10, 3) is
// 175. Arguments are not range-checked here.
u32 AnimStateCell(u32 uAiming, u32 uMove, u32 uSpeed) { return uAiming * 44 + uMove * 4 + uSpeed; }

// A "pasd" body for one weapon: the cells given hold the records given (class-factory records).
std::vector<u8> AnimStatePasdBody(u32 uWeapon, const std::map<u32, std::vector<u8>>& xCells, u32 uMoveStates = 11)
{
    AnimStateBytes x;
    // The bool takes one byte and each count four, so the weapon is at offset 1, the move state
    // count at 9 and the first cell at 17. PasdChunkEdges patches and cuts the body at these
    // offsets.
    x.S() << true << uWeapon << 4u << uMoveStates << 4u;
    // At most 11 move states of cells are written, even if the count in the header says more, so
    // the table never exceeds 4 * 11 * 4 = 176 cells.
    const u32 uCells = 4 * (uMoveStates < 11 ? uMoveStates : 11) * 4;
    for (u32 u = 0; u < uCells; ++u)
    {
        const auto it = xCells.find(u);
        // Each cell starts with a one-byte flag, and a record follows only if the flag is true.
        // The record goes in without a length in front, because it carries its own size.
        x.S() << (it != xCells.end());
        if (it != xCells.end())
            x.S().Write(static_cast<u32>(it->second.size()), it->second.data());
    }
    return x.Take();
}

std::vector<u8> AnimStateRecord(const AnimState& xEntry)
{
    AnimStateBytes x;
    // The factory writes the class hash and size ahead of the entry's body, which is what lets
    // CreateFromChunkStream choose the class again.
    AnimState::GetClassFactory().WriteObject(x.S(), &xEntry);
    return x.Take();
}

bool AnimStateReadPasd(const std::vector<u8>& aucBody, u32 uVersion = 2)
{
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(aucBody.size()), static_cast<const void*>(aucBody.data()));
    // The size in a chunk header counts the 16 header bytes as well as the body, though the stream
    // itself holds the body alone.
    const Kelto_Chunk_Header xHeader = {TALMOR_CHUNK_PASD, static_cast<s32>(aucBody.size() + 16), uVersion, 0};
    return Talmor_Chunk_AnimStateData::ReadFromChunkStream(xHeader, xStream);
}

// Gives each field it sets a different value, so a test can tell when two fields have been swapped
// in reading or copying. Fields not set here keep their constructor defaults.
Talmor_Actor_AnimStateData_Single MakeSingle(u32 uAnimation, u32 uFidget)
{
    Talmor_Actor_AnimStateData_Single x;
    x.m_uAnimationHash = uAnimation;
    x.m_fDurationScale = 2.0f;
    x.m_uFlinchBlueprintHash = 0x77;
    x.m_uPoseAnimation1Hash = 0x11;
    x.m_auRigAnimationHashes[2] = 0x33;
    x.m_uFidgetTemplate = uFidget;
    return x;
}

// Empties the weapon store after each test. A weapon left behind would make a later chunk for the
// same hash be turned away, and would upset the GetNumWeapons checks.
class AnimStateDataTest : public ::testing::Test
{
protected:
    void TearDown() override { AnimState::ClearAllWeaponData(); }
};
} // namespace

// A region anim is an entry type too, but it is read as part of its blend region and not created
// from a record by hash, so the factory must not know 0x5DA18984.
TEST_F(AnimStateDataTest, ThreeKindsAreRegisteredAndTheRegionAnimIsNot)
{
    const Kelto_ClassFactory<AnimState>& rxFactory = AnimState::GetClassFactory();
    EXPECT_TRUE(rxFactory.IsRegistered(0x0F5125B8, false));
    EXPECT_TRUE(rxFactory.IsRegistered(0xAA26D04F, false));
    EXPECT_TRUE(rxFactory.IsRegistered(0x59952F0F, false));
    EXPECT_FALSE(rxFactory.IsRegistered(0x5DA18984, false));
    EXPECT_EQ(rxFactory.GetNumClasses(), 3);
}

TEST_F(AnimStateDataTest, LookupsClampStatesAndReportMissingWeapons)
{
    AnimState** ppxCells = AnimState::AddWeaponData(0xBEEF);
    ASSERT_NE(ppxCells, nullptr);
    // The cell array belongs to the store, and the test never deletes the entry it puts there;
    // TearDown clears the store.
    ppxCells[AnimStateCell(1, 10, 2)] = new Talmor_Actor_AnimStateData_Single(MakeSingle(0xA1, 5));
    {
        Kelto_TestAssertCapture xAsserts;
        // Move state 12 is past the last one, 10, so the lookup asserts once and then uses 10,
        // landing on cell 86, which was filled above.
        EXPECT_EQ(AnimState::GetAnimStateData(0xBEEF, 1, 12, 2), ppxCells[AnimStateCell(1, 10, 2)]);
        EXPECT_TRUE(xAsserts.Has("Invalid player anim state.")) << xAsserts.Text();
        EXPECT_EQ(xAsserts.Count(), 1u);
    }
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(AnimState::GetAnimStateData(0, 0, 0, 0), nullptr);
        EXPECT_TRUE(xAsserts.Has("GetAnimStateData - failed to find weapon data for weapon 0x00000000"));
        EXPECT_EQ(xAsserts.Count(), 1u) << "weapon 0 is not a missing export: " << xAsserts.Text();
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // A nonzero weapon that is missing raises two asserts, the general lookup failure and the
        // one for missing state data. Weapon 0 raises only the first.
        EXPECT_EQ(AnimState::GetAnimStateData(0x1234, 0, 0, 0), nullptr);
        EXPECT_TRUE(xAsserts.Has("Unable to get weapon state data for weapon 0x00001234"));
        EXPECT_EQ(xAsserts.Count(), 2u);
    }
    {
        Kelto_TestAssertCapture xAsserts;
        // Both 9s are clamped to 3, giving cell 3 * 44 + 0 + 3 = 135. That cell is empty, so a
        // further assert names the clamped states, not the ones asked for.
        EXPECT_EQ(AnimState::GetAnimStateData(0xBEEF, 9, 0, 9), nullptr);
        EXPECT_TRUE(xAsserts.Has("Invalid player anim speed."));
        EXPECT_TRUE(xAsserts.Has("Invalid player anim aiming state."));
        EXPECT_TRUE(xAsserts.Has("no anim state data for weapon 0x0000beef and states: 3, 0, 3")) << xAsserts.Text();
    }
}

TEST_F(AnimStateDataTest, StateNames)
{
    struct Case
    {
        u32 uAiming, uMove, uSpeed;
        const char* szName;
    };
    // Some states add nothing to the name. Low aim and medium speed are left out, as in
    // "Prone.Move", and "Idle" appears only when no other part is left, so a standing, idle aim is
    // just "Aim".
    const Case axCases[] = {
        {TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_STAND, TALMOR_MOVESPEED_IDLE, "Idle"},
        {TALMOR_AIMINGSTATE_AIM, TALMOR_MOVESTATE_STAND, TALMOR_MOVESPEED_IDLE, "Aim"},
        {TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_PRONE, TALMOR_MOVESPEED_MEDIUM, "Prone.Move"},
        {TALMOR_AIMINGSTATE_NEUTRAL, TALMOR_MOVESTATE_COVER_FACELEFT, TALMOR_MOVESPEED_FAST,
         "Cover.FaceLeft.Move.Fast.Neutral"},
        {TALMOR_AIMINGSTATE_AIM, TALMOR_MOVESTATE_CROUCH, TALMOR_MOVESPEED_SLOW, "Crouch.Move.Slow.Aim"},
    };
    for (const Case& c : axCases)
    {
        char acName[64];
        EXPECT_TRUE(AnimState::BuildAnimStateName(acName, sizeof(acName), c.uAiming, c.uMove, c.uSpeed));
        EXPECT_STREQ(acName, c.szName);
    }
    // "Prone" and its terminator need 6 bytes; "Cover.FaceLeft.Move.Fast.Neutral" 33.
    char acSmall[33] = "junk";
    // The buffer starts as "junk", so an empty string afterwards shows that a failed build clears
    // it. Five bytes hold "Prone" but not its terminator.
    EXPECT_FALSE(AnimState::BuildAnimStateName(acSmall, 5, TALMOR_AIMINGSTATE_AIMLOW, TALMOR_MOVESTATE_PRONE,
                                               TALMOR_MOVESPEED_MEDIUM));
    EXPECT_STREQ(acSmall, "");
    // One byte short: the name has 32 characters and needs 33 with the terminator. The result must
    // be empty, not a name cut off at the end.
    EXPECT_FALSE(AnimState::BuildAnimStateName(acSmall, 32, TALMOR_AIMINGSTATE_NEUTRAL, TALMOR_MOVESTATE_COVER_FACELEFT,
                                               TALMOR_MOVESPEED_FAST));
    EXPECT_STREQ(acSmall, "");
    EXPECT_TRUE(AnimState::BuildAnimStateName(acSmall, 33, TALMOR_AIMINGSTATE_NEUTRAL, TALMOR_MOVESTATE_COVER_FACELEFT,
                                              TALMOR_MOVESPEED_FAST));

    // With the flag set, both cover facings, 4 and 5, share the name "Cover"; without it the
    // facing is added. Index 11 is the first past the end and is invalid either way.
    EXPECT_STREQ(AnimState::GetMoveStateName(5, true), "Cover");
    EXPECT_STREQ(AnimState::GetMoveStateName(4, true), "Cover");
    EXPECT_STREQ(AnimState::GetMoveStateName(5, false), "Cover.FaceRight");
    EXPECT_STREQ(AnimState::GetMoveStateName(11, false), "Invalid State");
    EXPECT_STREQ(AnimState::GetMoveStateName(11, true), "Invalid State");
    EXPECT_STREQ(AnimState::GetMoveSpeedName(4), "Invalid State");
    EXPECT_STREQ(AnimState::GetAimingStateName(1), "Cook");
}

// The body is a version, the Single body and then six rig hashes, with a seventh in version 0 that
// the reader must consume and drop. If it did not, the marker read would give 0xDEAD in version 0;
// if it always read seven, it would swallow the marker in version 1.
TEST_F(AnimStateDataTest, ASingleRigBodyOfVersionZeroHoldsASeventhHash)
{
    const Talmor_Actor_AnimStateData_Single xSingle = MakeSingle(0xA1, 9);
    for (u32 uVersion : {0u, 1u})
    {
        AnimStateBytes x;
        x.S() << uVersion;
        xSingle.WriteToChunkStream(x.S());
        for (u32 u = 0; u < 6; ++u)
            x.S() << (0x40u + u);
        if (uVersion == 0)
            x.S() << 0xDEADu;
        x.S() << 0x5E47u;
        const std::vector<u8> au = x.Take();
        Kelto_Chunk_Memory_Stream xRead(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        Talmor_Actor_AnimStateData_SingleRig xRig;
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(xRig.ReadFromChunkStream(xRead)) << uVersion;
        u32 uNext = 0;
        xRead >> uNext;
        EXPECT_EQ(uNext, 0x5E47u) << "version " << uVersion;
        // The six extra hashes continue the numbering of the base class's three, so the first one
        // written, 0x40, is rig animation 4 and the last, 0x45, is rig animation 9.
        EXPECT_EQ(xRig.GetRigAnimation4Hash(), 0x40u);
        EXPECT_EQ(xRig.GetRigAnimation9Hash(), 0x45u);
        EXPECT_EQ(xRig.GetAnimationHash(), 0xA1u);
        EXPECT_EQ(xRig.GetFidgetTemplate(), 9u);
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    }
}

TEST_F(AnimStateDataTest, EntriesRoundTripThroughTheirRecords)
{
    Talmor_Actor_AnimStateData_SingleRig xRig;
    // Assigns only the Single part of the object. It remains a SingleRig, so the record is written
    // under that class's hash and includes the extra rig hashes.
    static_cast<Talmor_Actor_AnimStateData_Single&>(xRig) = MakeSingle(0xB2, 3);
    // Index 5 here is rig animation 9, since this array starts at number 4.
    xRig.m_auMoreRigAnimationHashes[5] = 0x99;
    const std::vector<u8> au = AnimStateRecord(xRig);
    Kelto_Chunk_Memory_Stream xRead(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    AnimState* pxCopy = AnimState::CreateFromChunkStream(xRead);
    ASSERT_NE(pxCopy, nullptr);
    EXPECT_EQ(pxCopy->GetClassHashID(), 0xAA26D04Fu);
    EXPECT_EQ(pxCopy->GetAnimationHash(), 0xB2u);
    EXPECT_FLOAT_EQ(pxCopy->GetDurationScale(), 2.0f);
    EXPECT_EQ(pxCopy->GetFlinchBlueprintHash(), 0x77u);
    EXPECT_EQ(pxCopy->GetPoseAnimation1Hash(), 0x11u);
    EXPECT_EQ(pxCopy->GetRigAnimation3Hash(), 0x33u);
    EXPECT_EQ(pxCopy->GetRigAnimation9Hash(), 0x99u);
    EXPECT_EQ(pxCopy->GetFidgetTemplate(), 3u);
    EXPECT_FALSE(pxCopy->HasBlendRegions());
    // Nothing may be left over: the reader has to take exactly as many bytes as the writer put
    // out.
    EXPECT_EQ(xRead.GetBytesLeft(), 0u);
    delete pxCopy;
}

namespace
{
// Two regions with three anims each, with values built from the indices so that any slot can be
// recognised: region 1, anim 2 has value 10 * 1 + 2 = 12 and hash 0x1000 * 2 + 2 = 0x2002. The
// caller must delete the entry, which deletes its regions and their anims.
Talmor_Actor_AnimStateData_BlendRegions* MakeBlendRegions()
{
    Talmor_Actor_AnimStateData_BlendRegions* px = new Talmor_Actor_AnimStateData_BlendRegions();
    px->m_uRegionsValue = 6;
    px->m_uFidgetTemplate = 42;
    px->m_uNumBlendRegions = 2;
    for (u32 uRegion = 0; uRegion < 2; ++uRegion)
    {
        // Each region is given its entry, and each anim below its region. Lookups on an anim
        // follow these links upwards, so they must point at live parents.
        Talmor_Actor_AnimStateData_BlendRegion* pxRegion = new Talmor_Actor_AnimStateData_BlendRegion(px);
        px->m_apxRegions[uRegion] = pxRegion;
        pxRegion->m_fTweenStartAngle = -1.0f;
        pxRegion->m_fTweenEndAngle = 1.0f;
        pxRegion->m_uPoseAnimation2Hash = 0x200 + uRegion;
        pxRegion->m_auRigAnimationHashes[1] = 0x300 + uRegion;
        pxRegion->m_auOverlayAnimationHashes[0] = 0x400 + uRegion;
        pxRegion->m_uNumAnims = 3;
        for (u32 uAnim = 0; uAnim < 3; ++uAnim)
        {
            pxRegion->m_afAnimAngles[uAnim] = static_cast<f32>(uAnim);
            pxRegion->m_auAnimValues[uAnim] = 10 * uRegion + uAnim;
            pxRegion->m_apxAnims[uAnim] = new Talmor_Actor_AnimStateData_RegionAnim(pxRegion);
            pxRegion->m_apxAnims[uAnim]->m_uAnimationHash = 0x1000 * (uRegion + 1) + uAnim;
        }
    }
    return px;
}
} // namespace

TEST_F(AnimStateDataTest, ARegionAnimAnswersWithItsRegionAndItsEntry)
{
    Talmor_Actor_AnimStateData_BlendRegions* pxSource = MakeBlendRegions();
    const std::vector<u8> au = AnimStateRecord(*pxSource);
    delete pxSource;
    Kelto_Chunk_Memory_Stream xRead(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    Kelto_TestAssertCapture xAsserts;
    AnimState* pxEntry = AnimState::CreateFromChunkStream(xRead);
    ASSERT_NE(pxEntry, nullptr);
    // Must be checked before the out-of-range calls further down, which raise asserts into the
    // same capture.
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_TRUE(pxEntry->HasBlendRegions());
    EXPECT_EQ(pxEntry->GetRegionsValue(), 6u);
    ASSERT_EQ(pxEntry->GetNumBlendRegions(), 2u);
    const Talmor_Actor_AnimStateData_BlendRegion* pxRegion = pxEntry->GetBlendRegion(1);
    ASSERT_NE(pxRegion, nullptr);
    EXPECT_FLOAT_EQ(pxRegion->GetTweenEndAngle(), 1.0f);
    EXPECT_FLOAT_EQ(pxRegion->GetAnimAngle(2), 2.0f);
    EXPECT_EQ(pxRegion->GetAnimValue(2), 12u);
    const Talmor_Actor_AnimStateData_RegionAnim* pxAnim = pxRegion->GetAnim(2);
    ASSERT_NE(pxAnim, nullptr);
    EXPECT_EQ(pxAnim->GetAnimationHash(), 0x2002u);
    // The anim holds only its own animation hash. Pose, rig and overlay hashes come from its
    // region, here region 1, hence 0x201, 0x301 and 0x401, and the fidget template comes from the
    // entry above that.
    EXPECT_EQ(pxAnim->GetPoseAnimation2Hash(), 0x201u);
    EXPECT_EQ(pxAnim->GetRigAnimation2Hash(), 0x301u);
    EXPECT_EQ(pxAnim->GetOverlayAnimation1Hash(), 0x401u);
    EXPECT_EQ(pxAnim->GetFidgetTemplate(), 42u) << "the blend-regions entry's template";
    EXPECT_EQ(pxAnim->GetClassHashID(), 0x5DA18984u);
    // Out of range: reported, safe defaults.
    EXPECT_EQ(pxEntry->GetBlendRegion(2), nullptr);
    EXPECT_EQ(pxRegion->GetAnim(3), nullptr);
    EXPECT_FLOAT_EQ(pxRegion->GetAnimAngle(3), 0.0f);
    EXPECT_TRUE(xAsserts.Has("Invalid index for region."));
    EXPECT_TRUE(xAsserts.Has("Invalid index for region angle."));
    delete pxEntry;
}

TEST_F(AnimStateDataTest, ACloneOfBlendRegionsOwnsItsRegions)
{
    Talmor_Actor_AnimStateData_BlendRegions* pxSource = MakeBlendRegions();
    AnimState* pxCopy = pxSource->Clone();
    ASSERT_NE(pxCopy, nullptr);
    ASSERT_EQ(pxCopy->GetNumBlendRegions(), 2u);
    const Talmor_Actor_AnimStateData_BlendRegion* pxRegion = pxCopy->GetBlendRegion(0);
    EXPECT_NE(pxRegion, pxSource->GetBlendRegion(0));
    // The copied regions and anims must link to the copy, not to the source; otherwise the lookups
    // after the source is deleted would go through freed memory.
    EXPECT_EQ(pxRegion->GetOwner(), pxCopy);
    EXPECT_NE(pxRegion->GetAnim(1), pxSource->GetBlendRegion(0)->GetAnim(1));
    EXPECT_EQ(pxRegion->GetAnim(1)->GetRegion(), pxRegion);
    EXPECT_EQ(pxRegion->GetAnim(1)->GetAnimationHash(), 0x1001u);
    // Each deletes only its own regions and anims.
    delete pxSource;
    // Climbs from the anim through its region to the entry after the source is gone, so it
    // succeeds only if the whole chain was copied.
    EXPECT_EQ(pxCopy->GetBlendRegion(1)->GetAnim(2)->GetFidgetTemplate(), 42u);
    delete pxCopy;
}

// An entry keeps at most four regions and a region at most five anims. Extra ones must still be
// read in full, because the bytes after them, such as the fidget template 33, would otherwise be
// read from the wrong place.
TEST_F(AnimStateDataTest, SurplusRegionsAndAnimsAreReadAndDropped)
{
    // Five regions; the first holds six anims.
    Talmor_Actor_AnimStateData_RegionAnim xAnim(nullptr);
    xAnim.m_uAnimationHash = 0xAA;
    AnimStateBytes x;
    x.S() << 1u << 0u << 7u << 5u;
    for (u32 uRegion = 0; uRegion < 5; ++uRegion)
    {
        const u32 uAnims = uRegion == 0 ? 6u : 1u;
        // The anim count sits in the middle of the region's fixed fields, not directly before the
        // anims. The word after it is the first pose hash, 0x50 plus the region number, so region
        // 3 answers 0x53.
        x.S() << 0u << 0.5f << 1.5f << uAnims << (0x50u + uRegion) << 0u << 0.0f << 1.0f << 0u << 0u << 0u << 0u << 0u;
        for (u32 u = 0; u < uAnims; ++u)
        {
            x.S() << static_cast<f32>(u) << u;
            xAnim.WriteToChunkStream(x.S());
        }
    }
    x.S() << 33u << 0x5E47u;
    const std::vector<u8> au = x.Take();
    Kelto_Chunk_Memory_Stream xRead(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    Talmor_Actor_AnimStateData_BlendRegions xEntry;
    Kelto_TestAssertCapture xAsserts;
    xEntry.ReadFromChunkStream(xRead);
    u32 uNext = 0;
    xRead >> uNext;
    EXPECT_EQ(uNext, 0x5E47u) << "the surplus was read past";
    EXPECT_EQ(xEntry.GetNumBlendRegions(), 4u);
    EXPECT_EQ(xEntry.GetFidgetTemplate(), 33u);
    EXPECT_EQ(xEntry.GetBlendRegion(0)->GetNumAnims(), 5u);
    EXPECT_EQ(xEntry.GetBlendRegion(3)->GetAnim(0)->GetPoseAnimation1Hash(), 0x53u);
    EXPECT_TRUE(xAsserts.Has("Too many blend regions in chunk data, who's been messing with my code!"));
    EXPECT_TRUE(xAsserts.Has("Too many anims in blend region in chunk data, who's been messing with my code!"));
}

// Level 0 spoils the region count and level 1 the anim count. Each must be compared with the bytes
// that remain before looping, or the reader would run through millions of failed reads.
TEST_F(AnimStateDataTest, CountsTheDataCannotHoldAreRefusedBeforeAnyLoop)
{
    for (u32 uLevel : {0u, 1u})
    {
        AnimStateBytes x;
        x.S() << 1u << 0u << 7u;
        if (uLevel == 0)
            x.S() << 0x7FFFFFFFu;
        else
            x.S() << 1u << 0u << 0.0f << 0.0f << 0x10000000u << 0u << 0u << 0.0f << 0.0f << 0u << 0u << 0u << 0u << 0u;
        const std::vector<u8> au = x.Take();
        Kelto_Chunk_Memory_Stream xRead(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        Talmor_Actor_AnimStateData_BlendRegions xEntry;
        Kelto_TestAssertCapture xAsserts;
        EXPECT_FALSE(xEntry.ReadFromChunkStream(xRead));
        EXPECT_TRUE(xAsserts.Has(uLevel == 0 ? "Blend region count 2147483647 runs past the chunk data"
                                             : "Blend region anim count 268435456 runs past the chunk data"))
            << xAsserts.Text();
        EXPECT_FALSE(xAsserts.Has("Not enough data")) << "nothing read past the data";
    }
}

TEST_F(AnimStateDataTest, PasdChunksFillTheWeaponStore)
{
    const Talmor_Actor_AnimStateData_Single xFirst = MakeSingle(0xF1, 1);
    Talmor_Actor_AnimStateData_Single xNewer = MakeSingle(0xF2, 2);
    std::map<u32, std::vector<u8>> xCells;
    xCells[AnimStateCell(0, 0, 0)] = AnimStateRecord(xFirst);
    {
        // A cell of a class nobody registered: 12 body bytes stepped over by the record's size.
        AnimStateBytes x;
        // Size 12 covers everything after the size word, including the version, so the reader can
        // skip the three words without knowing the class.
        x.S() << 2u << 0xC1A55u << 12u << 1u << 2u << 3u;
        xCells[AnimStateCell(1, 2, 3)] = x.Take();
    }
    {
        // A newer Single than this reader knows: two fields it cannot place.
        AnimStateBytes x;
        const std::vector<u8> auPlain = AnimStateRecord(xNewer);
        u32 uSize = 0;
        // In a record the size is at offset 8, the version at 12 and the body at 16. The size
        // includes the 4-byte version, so uSize - 4 bytes of body are copied, and two extra words
        // raise the size by 8.
        std::memcpy(&uSize, &auPlain[8], 4);
        x.S() << 2u << 0x0F5125B8u << (uSize + 8u) << 5u;
        x.S().Write(uSize - 4, &auPlain[16]);
        x.S() << 0xAAAAu << 0xBBBBu;
        xCells[AnimStateCell(1, 2, 2)] = x.Take();
    }
    // The last cell of the table, 175. It reads correctly only if the newer record in cell 54 and
    // the unknown one in cell 55 were both stepped over by their full size.
    xCells[AnimStateCell(3, 10, 3)] = AnimStateRecord(MakeSingle(0xF3, 3));
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(AnimStateReadPasd(AnimStatePasdBody(0x5EED, xCells)));
        EXPECT_TRUE(xAsserts.Has("Failed to create class with hash-ID of 000C1A55 - has it been registered?"));
        EXPECT_TRUE(xAsserts.Has("Unknown chunk version (5), max version recognised is 1"));
        EXPECT_EQ(xAsserts.Count(), 2u) << xAsserts.Text();
    }
    ASSERT_NE(AnimState::FindWeaponData(0x5EED), nullptr);
    EXPECT_EQ(AnimState::GetAnimStateData(0x5EED, 0, 0, 0)->GetAnimationHash(), 0xF1u);
    // Looks at the cell array directly, because GetAnimStateData would raise an assert for an
    // empty cell.
    EXPECT_EQ(AnimState::FindWeaponData(0x5EED)[AnimStateCell(1, 2, 3)], nullptr) << "the unknown class's cell";
    const AnimState* pxNewer = AnimState::GetAnimStateData(0x5EED, 1, 2, 2);
    ASSERT_NE(pxNewer, nullptr);
    EXPECT_EQ(pxNewer->GetAnimationHash(), 0xF2u) << "its base body is read";
    EXPECT_EQ(pxNewer->GetFidgetTemplate(), 0xFFFFFFFFu) << "its own fields are not";
    EXPECT_EQ(AnimState::GetAnimStateData(0x5EED, 3, 10, 3)->GetAnimationHash(), 0xF3u) << "the next cell reads right";

    // A second chunk for the weapon keeps the first one's entries.
    std::map<u32, std::vector<u8>> xSecond;
    xSecond[AnimStateCell(0, 0, 0)] = AnimStateRecord(MakeSingle(0xE1, 1));
    xSecond[AnimStateCell(2, 0, 0)] = AnimStateRecord(MakeSingle(0xE2, 1));
    {
        Kelto_TestAssertCapture xAsserts;
        // The read still returns true although the weapon is already stored. The whole second
        // chunk is dropped, not merged: cell 0 keeps 0xF1, and cell 88, which the first chunk left
        // empty, stays empty.
        EXPECT_TRUE(AnimStateReadPasd(AnimStatePasdBody(0x5EED, xSecond)));
        EXPECT_TRUE(xAsserts.Has("Unable to add new weapon data for hash ID 0x00005eed"));
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
    }
    EXPECT_EQ(AnimState::GetAnimStateData(0x5EED, 0, 0, 0)->GetAnimationHash(), 0xF1u);
    EXPECT_EQ(AnimState::FindWeaponData(0x5EED)[AnimStateCell(2, 0, 0)], nullptr);
    EXPECT_EQ(AnimState::GetNumWeapons(), 1u);
}

TEST_F(AnimStateDataTest, PasdChunkEdges)
{
    {
        Kelto_TestAssertCapture xAsserts;
        // Only version 2 is accepted. Both older and newer chunks are refused before a weapon is
        // added, as the count of 0 below confirms.
        EXPECT_FALSE(AnimStateReadPasd(AnimStatePasdBody(0x0101, {}), 1));
        EXPECT_TRUE(xAsserts.Has("Old anim state data chunk detected, no longer supported."));
        EXPECT_FALSE(AnimStateReadPasd(AnimStatePasdBody(0x0101, {}), 3));
        EXPECT_TRUE(xAsserts.Has("Invalid chunk version (3)!"));
    }
    EXPECT_EQ(AnimState::GetNumWeapons(), 0u);
    {
        // Twelve move states are read as eleven.
        std::map<u32, std::vector<u8>> xCells;
        xCells[AnimStateCell(3, 10, 3)] = AnimStateRecord(MakeSingle(0xC3, 1));
        std::vector<u8> au = AnimStatePasdBody(0x0202, xCells);
        // Overwrites the move state count at offset 9 (1 flag byte, 4 for the weapon, 4 for the
        // aiming count) with 12. The cells still cover eleven states, so the last one is found
        // only if the reader steps by eleven.
        std::memcpy(&au[9], "\x0c\x00\x00\x00", 4);
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(AnimStateReadPasd(au));
        EXPECT_TRUE(xAsserts.Has("Chunk data inconsistent with code, does the common or character data need re-exporting?"));
        EXPECT_TRUE(xAsserts.Has("uNumMoveStates == TALMOR_MOVESTATE_END"));
        EXPECT_EQ(AnimState::GetAnimStateData(0x0202, 3, 10, 3)->GetAnimationHash(), 0xC3u);
    }
    {
        // A chunk that stops after a few cells.
        std::vector<u8> au = AnimStatePasdBody(0x0303, {});
        // Keeps the 17 header bytes and five empty cell flags out of 176. The reader must notice
        // the end before reading a sixth flag, so its own message appears and the stream's does
        // not; the chunk still counts as read.
        au.resize(17 + 5);
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(AnimStateReadPasd(au));
        EXPECT_TRUE(xAsserts.Has("Anim state data of weapon 0x00000303 ends before its last cell")) << xAsserts.Text();
        EXPECT_FALSE(xAsserts.Has("Not enough data"));
    }
}
