/*
 * Checks how projectile blueprint records are turned into Data objects and kept in a static cache.
 * The fixture writes and loads a body of five small records. The tests then ask Data::Find for a
 * key, a type and a blueprint hash and compare what was decoded with what was written. The cache
 * is shared by the whole process, so it is emptied before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "support/kelto_test_asserts.h"

namespace
{
typedef Talmor_GenericProjectileData Data;
const u32 GENERICPROJECTILEDATA_TYPE = Data::uBLUEPRINT_TYPE;

TestParam FloatKeyedGenericprojectiledata(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
// The cast wraps modulo 2^32, so a negative value keeps its bits: -1 is stored as 0xFFFFFFFF.
TestParam IntKeyed(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
TestParam BoolKeyedGenericprojectiledata(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }

class ProjectileDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Find answers from the cache before it looks at a blueprint, so a record left under 0x100
        // by an earlier test would hide the one loaded here.
        Data::ClearAll();
        Kelto_Blueprint_System::Reset();
        const TestType xType = {
            GENERICPROJECTILEDATA_TYPE,
            {{0x100, 0x100, 0, {FloatKeyedGenericprojectiledata(0x06940745u, 3.5f)}},
             {0x101, 0x101, 0,
              {FloatKeyedGenericprojectiledata(0x6324AADAu, 90.0f), FloatKeyedGenericprojectiledata(0xF84C91C1u, -90.0f), FloatKeyedGenericprojectiledata(0x6B0B4369u, 180.0f),
               IntKeyed(0x808BB980u, 1), BoolKeyedGenericprojectiledata(0x45819193u, true), BoolKeyedGenericprojectiledata(0x181F8800u, true),
               FloatKeyedGenericprojectiledata(0x35E1B465u, 0.5f)}},
             {0x102, 0x102, 0, {FloatKeyedGenericprojectiledata(0x35E1B465u, 0.0f)}},
             {0x103, 0x103, 0, {IntKeyed(0xED23327Cu, 2), FloatKeyedGenericprojectiledata(0x35E1B465u, 0.5f)}},
             {0x104, 0x104, 0, {IntKeyed(0xED23327Cu, 7)}}}};
        LoadTestBody(WriteTestBody(3, false, {xType}), false);
    }
    void TearDown() override
    {
        Data::ClearAll();
        Kelto_Blueprint_System::Shutdown();
    }
};
} // namespace

TEST_F(ProjectileDataTest, OnlyTheFuseIsSetByATimerAlone)
{
    const Data* px = Data::Find(0x100, GENERICPROJECTILEDATA_TYPE, 0x100);
    ASSERT_NE(px, nullptr);
    EXPECT_FLOAT_EQ(px->GetFuseTime(), 3.5f);
    EXPECT_EQ(px->GetBlueprintHash(), 0x100u);
    EXPECT_EQ(px->GetSkin(), 0u);
    EXPECT_EQ(px->GetImpactDamageType(), 0u);
    // Record 0x100 sets one value, so these are the defaults of a record that leaves the rest out.
    // Angles are in radians: 1.5707963 is 90 degrees.
    EXPECT_FLOAT_EQ(px->GetValue68(), 1000.0f);
    EXPECT_FLOAT_EQ(px->GetExplosionOuterRadius(), 10.0f);
    EXPECT_FLOAT_EQ(px->GetRestitution(), 0.2f);
    EXPECT_FLOAT_EQ(px->GetMaxSpeedAfterImpact(), 5.0f);
    EXPECT_FLOAT_EQ(px->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(px->GetLaunchSpeed(), 20.0f);
    EXPECT_FLOAT_EQ(px->GetThrowAngle(), 0.2498f);
    EXPECT_FLOAT_EQ(px->GetThrowAngleMin(), -1.5707963f);
    EXPECT_FLOAT_EQ(px->GetThrowAngleMax(), 1.5707963f);
    EXPECT_FLOAT_EQ(px->GetAimAngle2(), 3.1415927f);
    EXPECT_EQ(px->GetCollisionProxy(), 0);
    EXPECT_EQ(px->GetImpactType(), 0);
    EXPECT_EQ(px->GetCollisionBox(), nullptr);
    EXPECT_EQ(px->GetFlags(), 0u);
}

TEST_F(ProjectileDataTest, DegreesFlagsAndTheBox)
{
    const Data* px = Data::Find(0x101, GENERICPROJECTILEDATA_TYPE, 0x101);
    ASSERT_NE(px, nullptr);
    // The blueprint gives degrees and the getter radians: 90 * pi / 180 = 1.5707963, and 180
    // becomes 3.1415927.
    EXPECT_FLOAT_EQ(px->GetThrowAngle(), 1.5707963f);
    EXPECT_FLOAT_EQ(px->GetThrowAngleMin(), -1.5707963f);
    EXPECT_FLOAT_EQ(px->GetAimAngle1(), 3.1415927f);
    EXPECT_EQ(px->GetImpactType(), 1);
    // Compared whole, so the two bools must set their own bits and no other.
    EXPECT_EQ(px->GetFlags(), Data::FLAG_AI_REACTS | Data::FLAG_IGNORE_POLYGON_FLAGS_202);
    ASSERT_NE(px->GetCollisionBox(), nullptr);

    const struct
    {
        u32 uHash;
        bool bBox;
        s32 iProxy;
    } axCases[] = {
        {0x102, false, 0},  // a size of 0 makes no box
        {0x103, false, 2},  // a skinned box needs a loaded skin
    };
    for (const auto& x : axCases)
    {
        const Data* pxCase = Data::Find(x.uHash, GENERICPROJECTILEDATA_TYPE, x.uHash);
        ASSERT_NE(pxCase, nullptr);
        EXPECT_EQ(pxCase->GetCollisionBox() != nullptr, x.bBox) << x.uHash;
        EXPECT_EQ(pxCase->GetCollisionProxy(), x.iProxy);
    }
    // The report comes while the record is decoded, which happens at its first Find, so the
    // capture has to exist before that call.
    Kelto_TestAssertCapture xCapture;
    const Data* pxBad = Data::Find(0x104, GENERICPROJECTILEDATA_TYPE, 0x104);
    ASSERT_NE(pxBad, nullptr);
    // The unknown value is reported but kept as it was read.
    EXPECT_EQ(pxBad->GetCollisionProxy(), 7);
    EXPECT_TRUE(xCapture.Has("Not a CollisionProxy"));
}

TEST_F(ProjectileDataTest, RecordsAreDecodedOnceUntilCleared)
{
    const Data* px = Data::Find(0x100, GENERICPROJECTILEDATA_TYPE, 0x100);
    EXPECT_EQ(Data::Find(0x100, GENERICPROJECTILEDATA_TYPE, 0x100), px);
    // One record is counted although five were loaded: decoding waits for a request.
    EXPECT_EQ(Data::GetNumCached(), 1u);

    // A missing blueprint still gives a cached record, with the proxy of a missing one.
    const Data* pxMissing = Data::Find(0x999, GENERICPROJECTILEDATA_TYPE, 0x999);
    ASSERT_NE(pxMissing, nullptr);
    EXPECT_EQ(pxMissing->GetCollisionProxy(), 4);
    EXPECT_EQ(Data::Find(0x999, GENERICPROJECTILEDATA_TYPE, 0x999), pxMissing);
    EXPECT_EQ(Data::GetNumCached(), 2u);

    // The key names the record; the first request's blueprint fills it.
    EXPECT_EQ(Data::Find(0x100, GENERICPROJECTILEDATA_TYPE, 0x101), px);
    EXPECT_FLOAT_EQ(px->GetFuseTime(), 3.5f);

    Data::ClearAll();
    EXPECT_EQ(Data::GetNumCached(), 0u);
    // With the cache empty, key 0x100 is filled again, now from blueprint 0x101. That one sets no
    // fuse, so the fuse is the default 5.0 and not 3.5.
    const Data* pxAgain = Data::Find(0x100, GENERICPROJECTILEDATA_TYPE, 0x101);
    ASSERT_NE(pxAgain, nullptr);
    EXPECT_FLOAT_EQ(pxAgain->GetThrowAngle(), 1.5707963f);
    EXPECT_FLOAT_EQ(pxAgain->GetFuseTime(), 5.0f);
}
