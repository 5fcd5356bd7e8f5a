/*
 * Checks how the ammo store makes its types from blueprints, keeps their counts within a maximum,
 * and writes and reads itself as a save block or a client-create block. The fixture registers
 * three ammo blueprints before each test and shuts the blueprint system down afterwards. The block
 * tests write through one memory stream and hand the bytes to a second one for reading; old and
 * damaged blocks are put together word by word instead. Where reports matter, asserts raised
 * during a read are captured, so a test can demand silence or one particular text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"

using namespace talmor_inventory_test;

namespace
{
const u32 RIFLE_AMMO = 0x11110001;
const u32 EMPTY_AMMO = 0x11110002;
const u32 ODD_AMMO = 0x11110003;
// Has no blueprint in the fixture, so the store refuses it.
const u32 UNKNOWN_AMMO = 0x1111FFFF;
const u32 MAX_QUANTITY = 0x28B065EF;
const u32 BULLET_GRAVITY = 0x5390C70C;
const u32 TRAIL_PFX = 0x4C0F397C;

class TalmorAmmoStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The three cover a full set of values, no values at all, which leaves the defaults
        // (maximum 0, gravity 10), and a fractional maximum. A value fills the float field or the
        // hash field according to its type and leaves the other zero.
        AddItemBlueprints({{RIFLE_AMMO,
                            {{MAX_QUANTITY, BlueprintValue::FLOAT, 30.0f, 0},
                             {BULLET_GRAVITY, BlueprintValue::FLOAT, 4.5f, 0},
                             {TRAIL_PFX, BlueprintValue::HASH, 0.0f, 0xABCD}}},
                           {EMPTY_AMMO, {}},
                           {ODD_AMMO, {{MAX_QUANTITY, BlueprintValue::FLOAT, 29.6f, 0}}}});
    }
    void TearDown() override { Kelto_Blueprint_System::Shutdown(); }
};

// Copies the bytes up to the write position, so the vector's size is the exact length of the
// block.
std::vector<u8> BytesAmmostore(Kelto_Chunk_Memory_Stream& xStream)
{
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}
} // namespace

TEST_F(TalmorAmmoStoreTest, TypesComeFromTheirBlueprintAndCountsStayWithinTheMaximum)
{
    Talmor_AmmoStore xStore;
    // A hash without a blueprint gives null and must leave no entry behind, hence the count of 0
    // after both calls.
    EXPECT_EQ(xStore.GetOrCreateAmmoType(UNKNOWN_AMMO), nullptr);
    EXPECT_FALSE(xStore.AddAmmo(5, UNKNOWN_AMMO));
    EXPECT_EQ(xStore.GetNumAmmoTypes(), 0u);

    Talmor_AmmoType* pxRifle = xStore.GetOrCreateAmmoType(RIFLE_AMMO);
    ASSERT_NE(pxRifle, nullptr);
    EXPECT_EQ(pxRifle->GetMaxQuantity(), 30u);
    EXPECT_EQ(pxRifle->GetBulletGravity(), 4.5f);
    EXPECT_EQ(pxRifle->GetTrailPfx(), 0xABCDu);
    EXPECT_EQ(pxRifle->GetDamageModifier(), 1.0f);
    EXPECT_EQ(xStore.GetOrCreateAmmoType(ODD_AMMO)->GetMaxQuantity(), 30u) << "29.6 rounds to the nearest";
    EXPECT_EQ(xStore.GetOrCreateAmmoType(EMPTY_AMMO)->GetBulletGravity(), 10.0f);

    struct Case
    {
        // bGrew tells whether the count went up at all, not whether everything fitted: 28 + 5
        // stops at 30 and still returns true, while 30 + 1 returns false.
        u32 uHash, uHeld, uAdd, uExpected;
        bool bGrew;
    } axCases[] = {
        {RIFLE_AMMO, 28, 5, 30, true},
        {RIFLE_AMMO, 30, 1, 30, false},
        {RIFLE_AMMO, 0, 7, 7, true},
        // A huge count (a remote collect) fills the store instead of wrapping round to a few rounds.
        {RIFLE_AMMO, 10, 0xFFFFFFFA, 30, true},
        {EMPTY_AMMO, 0, 5, 0, false},
    };
    for (const Case& x : axCases)
    {
        Talmor_AmmoType* pxType = xStore.GetOrCreateAmmoType(x.uHash);
        pxType->SetQuantity(x.uHeld);
        // In the huge case a plain 32-bit sum would be 10 + 4294967290 = 4 after wrapping, so a
        // limit applied after the addition would not catch it. EMPTY_AMMO has a maximum of 0 and
        // takes no rounds.
        EXPECT_EQ(xStore.AddAmmo(x.uAdd, x.uHash), x.bGrew) << x.uHeld << " + " << x.uAdd;
        EXPECT_EQ(pxType->GetQuantity(), x.uExpected) << x.uHeld << " + " << x.uAdd;
    }

    pxRifle->SetQuantity(12);
    pxRifle->RemoveAmmo(12);
    EXPECT_EQ(pxRifle->GetQuantity(), 0u);
    pxRifle->SetQuantity(3);
    // Making a type infinite fills it from 3 to its maximum of 30; after that, removing changes
    // nothing and adding reports no growth.
    xStore.SetInfiniteAmmo(RIFLE_AMMO);
    EXPECT_TRUE(pxRifle->IsInfinite());
    EXPECT_EQ(pxRifle->GetQuantity(), 30u);
    pxRifle->RemoveAmmo(10);
    EXPECT_EQ(pxRifle->GetQuantity(), 30u);
    EXPECT_FALSE(xStore.AddAmmo(1, RIFLE_AMMO));
}

TEST_F(TalmorAmmoStoreTest, SaveAndClientCreateBlocksRoundTrip)
{
    Talmor_AmmoStore xStore;
    xStore.AddAmmo(17, RIFLE_AMMO);
    xStore.GetOrCreateAmmoType(EMPTY_AMMO);
    // Creates the type as well, since ODD_AMMO is not in the store yet; with the other two that
    // makes three records.
    xStore.SetInfiniteAmmo(ODD_AMMO);

    for (bool bClientCreate : {false, true})
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        bClientCreate ? xStore.WriteToClientCreateStream(xOut) : xStore.WriteToChunkStream(xOut);
        const std::vector<u8> aucBlock = BytesAmmostore(xOut);
        // A save block is version and count (8 bytes), then version, hash, quantity and infinite
        // flag per record (13): 8 + 39 = 47. The client-create block has neither version: 4 + 27 =
        // 31.
        EXPECT_EQ(aucBlock.size(), (bClientCreate ? 4u : 8u) + 3u * (bClientCreate ? 9u : 13u));

        Talmor_AmmoStore xCopy;
        // The reader already holds one of the written types, so the count of 3 below also shows
        // that the read does not add it a second time.
        xCopy.AddAmmo(3, ODD_AMMO);
        Kelto_Chunk_Memory_Stream xIn((u32)aucBlock.size(), static_cast<const void*>(aucBlock.data()));
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(bClientCreate ? xCopy.ReadFromClientCreateStream(xIn) : xCopy.ReadFromChunkStream(xIn));
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        ASSERT_EQ(xCopy.GetNumAmmoTypes(), 3u);
        EXPECT_EQ(xCopy.GetOrCreateAmmoType(RIFLE_AMMO)->GetQuantity(), 17u);
        EXPECT_EQ(xCopy.GetOrCreateAmmoType(RIFLE_AMMO)->GetMaxQuantity(), 30u);
        EXPECT_EQ(xCopy.GetOrCreateAmmoType(EMPTY_AMMO)->GetQuantity(), 0u);
        EXPECT_TRUE(xCopy.GetOrCreateAmmoType(ODD_AMMO)->IsInfinite());
        EXPECT_FALSE(xCopy.GetOrCreateAmmoType(RIFLE_AMMO)->IsInfinite());
    }
}

TEST_F(TalmorAmmoStoreTest, OldAndDamagedStoreBlocks)
{
    // A version-4 record: version, 24 skipped bytes, the hash, 28 skipped bytes: 60 bytes.
    {
        Kelto_Chunk_Memory_Stream xOut(128, true);
        xOut << (s32)0 << (u32)1 << (u32)4;
        for (int i = 0; i < 6; ++i)
            xOut << (u32)0x7777;
        xOut << RIFLE_AMMO;
        for (int i = 0; i < 7; ++i)
            xOut << (u32)0x7777;
        xOut << (u32)0xFEEDu; // what follows the store
        ASSERT_EQ(xOut.GetPosition(), 8u + 60u + 4u);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        Talmor_AmmoStore xStore;
        EXPECT_TRUE(xStore.ReadFromChunkStream(xIn));
        // 8 + 60 = 68, right before the marker word. A wrong skip length would shift everything
        // read after the store.
        EXPECT_EQ(xIn.GetPosition(), 68u);
        Talmor_AmmoType* pxType = xStore.GetOrCreateAmmoType(RIFLE_AMMO);
        // The filler words must not turn up as a quantity or a flag, and the maximum comes from
        // the blueprint, not from the block.
        EXPECT_EQ(pxType->GetQuantity(), 0u);
        EXPECT_FALSE(pxType->IsInfinite());
        EXPECT_EQ(pxType->GetMaxQuantity(), 30u);
    }
    // Two records of one hash keep the first and say so.
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        xOut << (s32)0 << (u32)2;
        xOut << (u32)14 << RIFLE_AMMO << (u32)4 << false;
        xOut << (u32)14 << RIFLE_AMMO << (u32)9 << false;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        Talmor_AmmoStore xStore;
        Kelto_TestAssertCapture xCapture;
        // The read still succeeds; the mismatch between 2 announced and 1 kept is only reported.
        EXPECT_TRUE(xStore.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xCapture.Has("number of ammo types wrong post load"));
        EXPECT_EQ(xStore.GetNumAmmoTypes(), 1u);
        EXPECT_EQ(xStore.GetOrCreateAmmoType(RIFLE_AMMO)->GetQuantity(), 4u);
    }
    // A newer store, or a count the block cannot hold, stops the reading and keeps what the
    // store held.
    struct Case
    {
        s32 iVersion;
        u32 uCount;
        const char* szReport;
    } axCases[] = {{1, 0, "Unexpected chunk-version found for AmmoStore."},
                   {0, 0x40000000, "more than the block holds"}};
    for (const Case& x : axCases)
    {
        Kelto_Chunk_Memory_Stream xOut(64, true);
        // Both cases carry one well-formed 13-byte record, so only the version or the count can
        // stop the read. The second announces over a billion records in a block of 21 bytes.
        xOut << x.iVersion << x.uCount << (u32)14 << RIFLE_AMMO << (u32)4 << false;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        Talmor_AmmoStore xStore;
        xStore.AddAmmo(2, EMPTY_AMMO);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(xStore.ReadFromChunkStream(xIn));
        EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        // The type held before and the rifle's record together would make two.
        EXPECT_LE(xStore.GetNumAmmoTypes(), 1u);
    }
    {
        Kelto_Chunk_Memory_Stream xOut(16, true);
        // The client-create form starts with its count, so these 4 bytes announce 1000 records and
        // then end.
        xOut << (u32)1000;
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        Talmor_AmmoStore xStore;
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(xStore.ReadFromClientCreateStream(xIn));
        EXPECT_EQ(xStore.GetNumAmmoTypes(), 0u);
    }
}
