/*
 * Checks that the entity damage messages carry their records from writer to reader, in the plain
 * form of single player and the bit-packed form of multiplayer. Small helpers build records with
 * known values; a message writes them and a second message of the same class reads its bytes back.
 * Other tests feed hand-made bits, short images and garbage to a reader. The form follows the
 * global single-player setting, so a test sets that before making its messages. The fixture loads
 * a few damage types first, because the packed form sends a type as an index into a table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"

typedef Talmor_MessageCompression MC;

namespace
{
// These four hashes are the damage types that SetUp loads. A hash outside them, such as the 0x4444
// used further down, has no index in the table and cannot survive a packed round trip.
const u32 BASE = MC::DAMAGETYPE_BASE_BLUEPRINT;
const u32 BULLET = 0x11;
const u32 EXPLOSIVE = 0x22;
const u32 GRENADE = 0x33;

// Spells out the first uNumBits bits as text, counting from the top bit of each byte, so that
// packed data can be compared with a written bit string. Bit 9, for example, is read from byte 1
// shifted right by 7 - 1 = 6. The caller must ask for no more bits than the data holds.
std::string BitsOf(const void* pData, u32 uNumBits)
{
    const u8* puc = static_cast<const u8*>(pData);
    std::string s;
    for (u32 u = 0; u < uNumBits; ++u)
        s += (puc[u / 8] >> (7 - u % 8)) & 1 ? '1' : '0';
    return s;
}

// The inverse of BitsOf: the first character becomes the top bit of byte 0. The size rounds up to
// whole bytes, so 10 characters give (10 + 7) / 8 = 2 bytes, and the unused low bits of the last
// one stay zero.
std::vector<u8> BytesOf(const std::string& sBits)
{
    std::vector<u8> au((sBits.size() + 7) / 8, 0);
    for (u32 u = 0; u < sBits.size(); ++u)
        if (sBits[u] == '1')
            au[u / 8] |= static_cast<u8>(0x80 >> (u % 8));
    return au;
}

// Sets the fields shared by the damage records. The damage of 37.5 has a fraction of one half,
// which the packed form's 5 fraction bits hold exactly, so tests can compare it without a
// quantisation tolerance.
void FillBase(Talmor_EntityDamage& x, u32 uType)
{
    x.m_uDamageTypeHash = uType;
    x.m_pxItemBlueprint = nullptr;
    x.m_uAttackerGuid = 1001;
    x.m_uInstigatorGuid = 10000005;
    x.m_uSequenceId = 7;
    x.m_fDamage = 37.5f;
    x.m_fTime = 12.25f;
}

// Adds the fields common to the three hit records on top of FillBase. The direction and normal lie
// along axes, which keeps them exact when packed; the fields special to one kind of hit, such as
// its victim, are left for the caller to set.
void FillApply(Talmor_EntityDamage_Apply& x)
{
    FillBase(x, EXPLOSIVE);
    x.m_xPosition = Kelto_Vector_3(10.5f, -2.25f, 300.0f);
    x.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    x.m_xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    x.m_uCollisionEffectHash = 0xC0FFEE;
}

// Builds a victim request through the record's long constructor, which takes its arguments by
// position. After the type come attacker 1001, sequence 3, damage 25 and time 4.5; 20001 is the
// victim, 6.0f the impulse, 0x1234 the collision effect, and 5, -1, -1 are the hit part, secondary
// hit part and container part.
Talmor_EntityDamage_RequestVictim MakeVictim()
{
    // The pattern is neither uniform nor the same read backwards, so flags that were shifted or
    // reversed on the way would fail the comparison.
    const bool abFlags[6] = {true, false, true, false, false, true};
    return Talmor_EntityDamage_RequestVictim(GRENADE, nullptr, 1001, 999, 3, 25.0f, 4.5f, 0xABCD, 20001,
                                             Kelto_Vector_3(1.0f, 2.0f, 3.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                             Kelto_Vector_3(0.0f, 0.0f, -1.0f), 6.0f, nullptr, 0x1234, 5, -1, -1,
                                             abFlags);
}

// A radial request with a full-damage radius of 2 and a zero-damage radius of 8. The weapon and
// collision effect hashes are 0 and the ignored Guid is 999, so the round trip also covers absent
// values.
Talmor_EntityDamage_RequestRadial MakeRadial()
{
    Talmor_EntityDamage_RequestRadial x;
    FillBase(x, EXPLOSIVE);
    x.m_uWeaponHash = 0;
    x.m_fImpulse = 40.0f;
    x.m_uIgnoreGuid = 999;
    x.m_uCollisionEffectHash = 0;
    x.m_fRadiusFor100PercentDamage = 2.0f;
    x.m_fRadiusFor0PercentDamage = 8.0f;
    x.m_bRequireLineOfSight = true;
    x.m_xCentre = Kelto_Vector_3(100.0f, -5.0f, 200.0f);
    return x;
}

// Health 62.5 and damage applied 37.5 need only one fraction bit, so both come back exact from
// either form. The container part of -1 covers a part that is not set, while the other two part
// numbers are 4.
Talmor_EntityDamage_ApplyToEntity MakeApplyToEntity()
{
    Talmor_EntityDamage_ApplyToEntity x;
    FillApply(x);
    x.m_uVictimGuid = 20001;
    x.m_fHealth = 62.5f;
    x.m_fDamageApplied = 37.5f;
    x.m_pxMaterialResponse = nullptr;
    x.m_fImpulse = 3.0f;
    x.m_iHitPart = 4;
    x.m_iReactionPart = 4;
    x.m_auSkinElementFlags[0] = 0;
    x.m_auSkinElementFlags[1] = 0;
    x.m_iContainerPartId = -1;
    x.m_abFlags[0] = true;
    x.m_abFlags[1] = false;
    x.m_abFlags[2] = true;
    return x;
}

// Builds a trail whose points advance by (3, -0.5, 7.25) a step and whose split lies at half the
// count, so 20 points split at 10. The whole array is filled whatever uNumPoints says; tests also
// use a small trail as the destination of a refused read, to see that its count stays put.
Talmor_EntityDamage_Trail MakeTrail(u32 uNumPoints)
{
    Talmor_EntityDamage_Trail x;
    x.m_uNumPoints = uNumPoints;
    x.m_uSplitIndex = uNumPoints / 2;
    x.m_xOrigin = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    for (u32 i = 0; i < TALMOR_DAMAGE_MAX_TRAIL_POINTS; ++i)
        x.m_axPoints[i] = Kelto_Vector_3(10.0f + 3.0f * i, -1.0f - 0.5f * i, 20.0f + 7.25f * i);
    x.m_uFirstOwnerGuid = 1001;
    x.m_uSecondOwnerGuid = 0;
    return x;
}

// Gives the tests below a known set of damage types and resets the global settings around them.
// Settings, blueprints and damage types are static state shared by the process, so what one test
// leaves behind would otherwise reach the next.
class DamageMessagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What an earlier test may have left is cleared before anything is loaded. The blueprint
        // body has to be loaded before InitialiseDamageTypes, since the damage types come from it.
        Talmor_Settings::ResetState();
        Kelto_Blueprint_System::Reset();
        MC::ShutdownDamageTypes();
        const TestType xType = {MC::DAMAGETYPE_BLUEPRINT_TYPE,
                                {{BASE, BASE, 0, {}},
                                 {BULLET, BULLET, BASE, {}},
                                 {EXPLOSIVE, EXPLOSIVE, BASE, {}},
                                 {GRENADE, GRENADE, EXPLOSIVE, {}}}};
        LoadTestBody(WriteTestBody(3, false, {xType}), false);
        MC::InitialiseDamageTypes();
        MC::SetPositionCompression();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the damage types go before the blueprint
        // system they were loaded through.
        MC::ShutdownDamageTypes();
        Kelto_Blueprint_System::Shutdown();
        Talmor_Settings::ResetState();
    }
    // Chooses the form for messages made afterwards: multiplayer means compressed, single player
    // means plain. The setting is global and stays until it is changed or the fixture resets it.
    static void SetMultiplayer(bool bMultiplayer) { Talmor_Settings::SetIsSinglePlayer(!bMultiplayer); }

    // Writes in the current form and reads the bytes back in the same form.
    template <class Message, class Record> static bool RoundTrip(const Record& xIn, Record& rxOut)
    {
        // The reader gets a copy of the written bytes and nothing else of the writer, so a field
        // can reach rxOut only through the data. The copy lives until ReadRecord has returned.
        // rxOut keeps whatever the caller put in it for fields that a read does not set, which the
        // time test relies on.
        Message xWriter;
        xWriter.WriteRecord(xIn);
        const std::vector<u8> au(static_cast<const u8*>(xWriter.GetData()),
                                 static_cast<const u8*>(xWriter.GetData()) + xWriter.GetDataSize());
        Message xReader(au.data(), static_cast<u32>(au.size()));
        return xReader.ReadRecord(rxOut);
    }
};

// With a tolerance of 0, as used for the plain form, EXPECT_NEAR demands equal values on each
// axis.
void ExpectNearEntitydamageMessages(const Kelto_Vector_3& xA, const Kelto_Vector_3& xB, f32 fTolerance, const char* szWhat)
{
    EXPECT_NEAR(xA.x, xB.x, fTolerance) << szWhat;
    EXPECT_NEAR(xA.y, xB.y, fTolerance) << szWhat;
    EXPECT_NEAR(xA.z, xB.z, fTolerance) << szWhat;
}

// Takes the sent record first and the one read back second; the order matters because the item
// blueprint must be null in the second. The time is left out on purpose: some compressed forms do
// not carry it, and a test of its own covers that.
void ExpectBaseEqual(const Talmor_EntityDamage& xA, const Talmor_EntityDamage& xB)
{
    EXPECT_EQ(xA.m_uDamageTypeHash, xB.m_uDamageTypeHash);
    EXPECT_EQ(xB.m_pxItemBlueprint, nullptr);
    EXPECT_EQ(xA.m_uAttackerGuid, xB.m_uAttackerGuid);
    EXPECT_EQ(xA.m_uInstigatorGuid, xB.m_uInstigatorGuid);
    EXPECT_EQ(xA.m_uSequenceId, xB.m_uSequenceId);
    EXPECT_FLOAT_EQ(xA.m_fDamage, xB.m_fDamage);
}
} // namespace

TEST_F(DamageMessagesTest, EveryRecordComesBackInBothForms)
{
    for (bool bMultiplayer : {false, true})
    {
        SCOPED_TRACE(bMultiplayer ? "compressed" : "plain");
        SetMultiplayer(bMultiplayer);
        // Quantisation of the compressed form: floats below 16 keep 8 fraction bits, unit vectors 6.
        const f32 fTolerance = bMultiplayer ? 1.0f / 64.0f : 0.0f;

        const Talmor_EntityDamage_RequestVictim xVictim = MakeVictim();
        Talmor_EntityDamage_RequestVictim xVictimOut;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_RequestVictim>(xVictim, xVictimOut)));
        ExpectBaseEqual(xVictim, xVictimOut);
        EXPECT_EQ(xVictimOut.m_uWeaponHash, 0xABCDu);
        EXPECT_EQ(xVictimOut.m_uVictimGuid, 20001u);
        ExpectNearEntitydamageMessages(xVictimOut.m_xPosition, xVictim.m_xPosition, fTolerance, "position");
        ExpectNearEntitydamageMessages(xVictimOut.m_xDirection, xVictim.m_xDirection, fTolerance, "direction");
        ExpectNearEntitydamageMessages(xVictimOut.m_xNormal, xVictim.m_xNormal, fTolerance, "normal");
        EXPECT_FLOAT_EQ(xVictimOut.m_fImpulse, 6.0f);
        EXPECT_EQ(xVictimOut.m_uCollisionEffectHash, 0x1234u);
        EXPECT_EQ(xVictimOut.m_iHitPart, 5);
        EXPECT_EQ(xVictimOut.m_iSecondaryHitPart, -1);
        EXPECT_EQ(xVictimOut.m_iContainerPartId, -1);
        // Compared one by one, with the index in the message, so a failure tells which flag moved.
        for (u32 i = 0; i < 6; ++i)
            EXPECT_EQ(xVictimOut.m_abHitFlags[i], xVictim.m_abHitFlags[i]) << i;
        EXPECT_FLOAT_EQ(xVictimOut.m_fTime, 4.5f);

        const Talmor_EntityDamage_RequestRadial xRadial = MakeRadial();
        Talmor_EntityDamage_RequestRadial xRadialOut;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_RequestRadial>(xRadial, xRadialOut)));
        ExpectBaseEqual(xRadial, xRadialOut);
        EXPECT_FLOAT_EQ(xRadialOut.m_fRadiusFor100PercentDamage, 2.0f);
        EXPECT_FLOAT_EQ(xRadialOut.m_fRadiusFor0PercentDamage, 8.0f);
        EXPECT_TRUE(xRadialOut.m_bRequireLineOfSight);
        ExpectNearEntitydamageMessages(xRadialOut.m_xCentre, xRadial.m_xCentre, fTolerance, "centre");
        EXPECT_FLOAT_EQ(xRadialOut.m_fImpulse, 40.0f);
        EXPECT_EQ(xRadialOut.m_uIgnoreGuid, 999u);
        EXPECT_EQ(xRadialOut.m_uCollisionEffectHash, 0u);

        const Talmor_EntityDamage_ApplyToEntity xEntity = MakeApplyToEntity();
        Talmor_EntityDamage_ApplyToEntity xEntityOut;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyToEntity>(xEntity, xEntityOut)));
        ExpectBaseEqual(xEntity, xEntityOut);
        // This position has a z of 300, far above the range in which 8 fraction bits are kept, so
        // the bound is widened to 16 / 64 = 0.25. In the plain form it remains 0 * 16 = 0, an
        // exact comparison.
        ExpectNearEntitydamageMessages(xEntityOut.m_xPosition, xEntity.m_xPosition, fTolerance * 16.0f, "position");
        ExpectNearEntitydamageMessages(xEntityOut.m_xDirection, xEntity.m_xDirection, fTolerance, "direction");
        EXPECT_EQ(xEntityOut.m_uCollisionEffectHash, 0xC0FFEEu);
        EXPECT_EQ(xEntityOut.m_uVictimGuid, 20001u);
        EXPECT_FLOAT_EQ(xEntityOut.m_fHealth, 62.5f);
        EXPECT_FLOAT_EQ(xEntityOut.m_fDamageApplied, 37.5f);
        EXPECT_FLOAT_EQ(xEntityOut.m_fImpulse, 3.0f);
        EXPECT_EQ(xEntityOut.m_iHitPart, 4);
        EXPECT_EQ(xEntityOut.m_iReactionPart, 4);
        EXPECT_EQ(xEntityOut.m_iContainerPartId, -1);
        EXPECT_TRUE(xEntityOut.m_abFlags[0]);
        EXPECT_FALSE(xEntityOut.m_abFlags[1]);
        EXPECT_TRUE(xEntityOut.m_abFlags[2]);

        Talmor_EntityDamage_ApplyExitToEntity xExit;
        FillApply(xExit);
        xExit.m_uVictimGuid = 20002;
        // Any non-null address will do here. It has to differ from null so that the check below
        // shows the reader clearing the reference rather than passing on a null that was sent.
        xExit.m_pxMaterialResponse = &xExit;
        Talmor_EntityDamage_ApplyExitToEntity xExitOut;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyExitToEntity>(xExit, xExitOut)));
        ExpectBaseEqual(xExit, xExitOut);
        EXPECT_EQ(xExitOut.m_uVictimGuid, 20002u);
        // A reference means nothing to the receiver.
        EXPECT_EQ(xExitOut.m_pxMaterialResponse, nullptr);

        Talmor_EntityDamage_ApplyToEnvironment xEnvironment;
        FillApply(xEnvironment);
        xEnvironment.m_uHitEntityGuid = 0;
        xEnvironment.m_uSurfaceId = 0x1234;
        xEnvironment.m_uCameraShakeHash = 0xBEEF;
        Talmor_EntityDamage_ApplyToEnvironment xEnvironmentOut;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyToEnvironment>(xEnvironment, xEnvironmentOut)));
        ExpectBaseEqual(xEnvironment, xEnvironmentOut);
        EXPECT_EQ(xEnvironmentOut.m_uHitEntityGuid, 0u);
        EXPECT_EQ(xEnvironmentOut.m_uSurfaceId, 0x1234u);
        EXPECT_EQ(xEnvironmentOut.m_uCameraShakeHash, 0xBEEFu);
        EXPECT_EQ(xEnvironmentOut.m_uCollisionEffectHash, 0xC0FFEEu);

        // The two ends of the range: an empty trail, whose split is 0, and a full one of 20
        // points, whose split is 10.
        for (u32 uNumPoints : {0u, 20u})
        {
            const Talmor_EntityDamage_Trail xTrail = MakeTrail(uNumPoints);
            Talmor_EntityDamage_Trail xTrailOut = MakeTrail(0);
            ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_Trail>(xTrail, xTrailOut)));
            EXPECT_EQ(xTrailOut.m_uNumPoints, uNumPoints);
            EXPECT_EQ(xTrailOut.m_uSplitIndex, uNumPoints / 2);
            ExpectNearEntitydamageMessages(xTrailOut.m_xOrigin, xTrail.m_xOrigin, fTolerance, "origin");
            // Each point is the previous decoded point plus a decoded difference: the error stays
            // within a quantum per point.
            for (u32 i = 0; i < uNumPoints; ++i)
                ExpectNearEntitydamageMessages(xTrailOut.m_axPoints[i], xTrail.m_axPoints[i], bMultiplayer ? (i + 1) / 64.0f : 0.0f,
                           "point");
            EXPECT_EQ(xTrailOut.m_uFirstOwnerGuid, 1001u);
            EXPECT_EQ(xTrailOut.m_uSecondOwnerGuid, 0u);
        }
    }
}

// A miss that flew on below the floor leaves a last step longer than the packed position holds
// (127 m up or down, 511 m across): the compressed trail ends where that range does, along the
// step, rather than bending it with a clamped axis and reporting it. The plain form keeps it whole.
TEST_F(DamageMessagesTest, ACompressedTrailEndsWhereItsPackedRangeDoesAlongItsLastStep)
{
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xLongStep;
        // The share of the long step that fits the packed range: the limit of the axis that
        // overruns, divided by its length. 127 / 254 halves the first step to (30, -127, 15), so
        // all three axes shrink together and the direction is kept.
        f32 fScale;
    };
    const Case axCases[] = {
        {"down and on", Kelto_Vector_3(60.0f, -254.0f, 30.0f), 127.0f / 254.0f},
        {"across", Kelto_Vector_3(1022.0f, 0.0f, -10.0f), 511.0f / 1022.0f},
        {"within range", Kelto_Vector_3(100.0f, -120.0f, 400.0f), 1.0f},
    };
    for (bool bMultiplayer : {true, false})
        for (const Case& xCase : axCases)
        {
            SCOPED_TRACE(xCase.szName);
            SCOPED_TRACE(bMultiplayer ? "compressed" : "plain");
            SetMultiplayer(bMultiplayer);
            Talmor_EntityDamage_Trail xTrail = MakeTrail(4);
            // The split is put at the count so that cutting the trail must also bring the split
            // down, from 4 to 3.
            xTrail.m_uSplitIndex = 4;
            // The long step leads from point 1 to point 2, and point 3 lies one metre beyond. When
            // the step is cut, point 2 becomes the shortened end and point 3 is dropped, which
            // leaves three points. In the first case point 1 is (13, -1.5, 27.25), so the trail
            // ends near (43, -128.5, 42.25).
            xTrail.m_axPoints[2] = xTrail.m_axPoints[1] + xCase.xLongStep;
            xTrail.m_axPoints[3] = xTrail.m_axPoints[2] + Kelto_Vector_3(1.0f, 0.0f, 0.0f);
            // The capture must exist before the round trip, because it is the writer that would
            // report an axis out of range.
            Kelto_TestAssertCapture xAsserts;
            Talmor_EntityDamage_Trail xOut = MakeTrail(0);
            ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_Trail>(xTrail, xOut)));
            EXPECT_FALSE(xAsserts.Has("out of range")) << xAsserts.Text();
            const bool bCut = bMultiplayer && xCase.fScale < 1.0f;
            EXPECT_EQ(xOut.m_uNumPoints, bCut ? 3u : 4u);
            EXPECT_EQ(xOut.m_uSplitIndex, xOut.m_uNumPoints);
            // Differences are decoded one after another, so the error grows by up to a quantum per
            // point; point 2 is the third, hence 3 / 64.
            const f32 fTolerance = bMultiplayer ? 3.0f / 64.0f : 0.0f;
            ExpectNearEntitydamageMessages(xOut.m_axPoints[1], xTrail.m_axPoints[1], fTolerance, "the last short step");
            const Kelto_Vector_3 xEnd =
                xTrail.m_axPoints[1] + xCase.xLongStep * (bMultiplayer ? xCase.fScale : 1.0f);
            ExpectNearEntitydamageMessages(xOut.m_axPoints[2], xEnd, fTolerance, "the long step's end");
        }
}

// The compressed radial request and the two compressed hits carry no time. Read into a record
// that held another's (here far beyond any clock), the time must be the reader's own: the server
// passes a radial request's time on in the hit of every victim, whose packing refuses such a value.
TEST_F(DamageMessagesTest, ACompressedFormWithoutATimeTakesTheReadersTime)
{
    const f32 fStale = 3.0e35f;
    const f32 fNow = 812.5f;
    // Sets the synced clock to a value that differs from both the stale time and the 12.25 that
    // was sent, so each possible source of the time can be told apart in the result.
    Kelto_Timers::UpdateSyncedTime(fNow, 0.0f, true);
    for (bool bMultiplayer : {true, false})
    {
        SCOPED_TRACE(bMultiplayer ? "compressed" : "plain");
        SetMultiplayer(bMultiplayer);
        // The plain form carries the time it was sent with.
        const f32 fExpected = bMultiplayer ? fNow : 12.25f;

        // The destination starts as an ordinary record with just its time spoilt, so the time
        // found after the read shows whether the reader replaced it.
        Talmor_EntityDamage_RequestRadial xRadialOut = MakeRadial();
        xRadialOut.m_fTime = fStale;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_RequestRadial>(MakeRadial(), xRadialOut)));
        EXPECT_FLOAT_EQ(xRadialOut.m_fTime, fExpected) << "radial request";

        Talmor_EntityDamage_ApplyExitToEntity xExit;
        FillApply(xExit);
        xExit.m_uVictimGuid = 20002;
        xExit.m_pxMaterialResponse = nullptr;
        Talmor_EntityDamage_ApplyExitToEntity xExitOut = xExit;
        xExitOut.m_fTime = fStale;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyExitToEntity>(xExit, xExitOut)));
        EXPECT_FLOAT_EQ(xExitOut.m_fTime, fExpected) << "exit hit";

        Talmor_EntityDamage_ApplyToEnvironment xEnvironment;
        FillApply(xEnvironment);
        xEnvironment.m_uHitEntityGuid = 0;
        xEnvironment.m_uSurfaceId = 0x1234;
        xEnvironment.m_uCameraShakeHash = 0;
        Talmor_EntityDamage_ApplyToEnvironment xEnvironmentOut = xEnvironment;
        xEnvironmentOut.m_fTime = fStale;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyToEnvironment>(xEnvironment, xEnvironmentOut)));
        EXPECT_FLOAT_EQ(xEnvironmentOut.m_fTime, fExpected) << "environment hit";

        // The hit on an entity carries its time in both forms.
        Talmor_EntityDamage_ApplyToEntity xEntityOut = MakeApplyToEntity();
        xEntityOut.m_fTime = fStale;
        ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyToEntity>(MakeApplyToEntity(), xEntityOut)));
        EXPECT_FLOAT_EQ(xEntityOut.m_fTime, 12.25f) << "entity hit";
    }
    // The fixture's TearDown does not touch the timers, so the clock is put back here.
    Kelto_Timers::Reset();
}

TEST_F(DamageMessagesTest, TheFormDecidesTheIdAndTheSize)
{
    const Talmor_EntityDamage_ApplyToEntity xRecord = MakeApplyToEntity();
    Talmor_EntityDamage_ApplyExitToEntity xExit;
    FillApply(xExit);
    xExit.m_uVictimGuid = 20002;
    xExit.m_pxMaterialResponse = nullptr;

    SetMultiplayer(false);
    Talmor_EntityDamage_Message_ApplyToEntity xPlain;
    xPlain.WriteRecord(xRecord);
    // For the hit on an entity the plain id is 0x8056 and the compressed one is the next, 0x8057.
    // The exit hit has them the other way round, 0x806A plain and 0x8069 compressed, so one id
    // cannot be derived from the other by adding one.
    EXPECT_EQ(xPlain.GetMessageID(), 0x8056);
    EXPECT_EQ(xPlain.GetDataSize(), 116u);
    // The image: an unread leading word, then the fields little-endian at their offsets.
    const u8* puc = static_cast<const u8*>(xPlain.GetData());
    EXPECT_EQ(puc[4], EXPLOSIVE);
    // The victim's Guid starts at offset 72. 20001 is 0x4E21, so byte 72 holds 0x21 and byte 73
    // holds 0x4E, and 0x21 | 0x4E00 gives 20001 again.
    EXPECT_EQ(puc[72] | (puc[73] << 8), 20001);
    Talmor_EntityDamage_Message_ApplyExitToEntity xExitPlain;
    xExitPlain.WriteRecord(xExit);
    EXPECT_EQ(xExitPlain.GetMessageID(), 0x806A);
    EXPECT_EQ(xExitPlain.GetDataSize(), 80u);

    SetMultiplayer(true);
    Talmor_EntityDamage_Message_ApplyToEntity xPacked;
    xPacked.WriteRecord(xRecord);
    EXPECT_EQ(xPacked.GetMessageID(), 0x8057);
    EXPECT_LT(xPacked.GetDataSize(), 116u);
    EXPECT_GT(xPacked.GetDataSize(), 0u);
    Talmor_EntityDamage_Message_ApplyExitToEntity xExitPacked;
    xExitPacked.WriteRecord(xExit);
    EXPECT_EQ(xExitPacked.GetMessageID(), 0x8069);

    // These messages are only constructed, not written: the id is already settled by the form in
    // force. The array must therefore be built while multiplayer is set, or the plain ids would
    // appear here.
    const struct
    {
        u16 usSent;
        u16 usCompressed;
        u32 uSize;
    } axSizes[] = {
        {Talmor_EntityDamage_Message_RequestVictim().GetMessageID(), 0x8055, Talmor_EntityDamage_Message_RequestVictim::uPLAIN_SIZE},
        {Talmor_EntityDamage_Message_ApplyToEnvironment().GetMessageID(), 0x8059, Talmor_EntityDamage_Message_ApplyToEnvironment::uPLAIN_SIZE},
        {Talmor_EntityDamage_Message_RequestRadial().GetMessageID(), 0x805B, Talmor_EntityDamage_Message_RequestRadial::uPLAIN_SIZE},
        {Talmor_EntityDamage_Message_Trail().GetMessageID(), 0x805D, Talmor_EntityDamage_Message_Trail::uPLAIN_SIZE},
    };
    // In the order of axSizes, in bytes. The trail's 268 equals two counts, an origin, 20 points
    // and two owners at 4 bytes a number: 4 + 4 + 12 + 240 + 8. A change to a plain image's size
    // shows up here.
    const u32 auExpectedSizes[] = {108, 84, 72, 268};
    for (u32 i = 0; i < 4; ++i)
    {
        EXPECT_EQ(axSizes[i].usSent, axSizes[i].usCompressed) << i;
        EXPECT_EQ(axSizes[i].uSize, auExpectedSizes[i]) << i;
    }
}

TEST_F(DamageMessagesTest, GuidsAndDamageTakeTheirBitStrings)
{
    SetMultiplayer(true);
    // The exit message starts with the victim's Guid.
    const struct
    {
        u32 uGuid;
        const char* szBits;
    } axGuids[] = {
        {999, "0"},
        {3, "10011"},
        {2047, "101011111111111"},
        {262143, "110111111111111111111"},
        {10000000, "111100110001001011010000000"},
    };
    for (const auto& x : axGuids)
    {
        Talmor_EntityDamage_ApplyExitToEntity xExit;
        FillApply(xExit);
        xExit.m_uVictimGuid = x.uGuid;
        xExit.m_pxMaterialResponse = nullptr;
        Talmor_EntityDamage_Message_ApplyExitToEntity xMessage;
        xMessage.WriteRecord(xExit);
        const std::string sExpected = x.szBits;
        // Only the leading bits are compared, as many as the expected string has; the fields that
        // follow the Guid are not looked at.
        EXPECT_EQ(BitsOf(xMessage.GetData(), static_cast<u32>(sExpected.size())), sExpected) << x.uGuid;
        Talmor_EntityDamage_ApplyExitToEntity xOut;
        Talmor_EntityDamage_Message_ApplyExitToEntity xReader(xMessage.GetData(), xMessage.GetDataSize());
        ASSERT_TRUE(xReader.ReadRecord(xOut));
        EXPECT_EQ(xOut.m_uVictimGuid, x.uGuid);
    }

    // Health is the first Damage field after a victim of 999: 10 integer bits, 5 fraction bits, sign.
    const struct
    {
        f32 fHealth;
        const char* szBits;
        f32 fRead;
        bool bReported;
    } axDamage[] = {
        {1023.0f, "1111111111000000", 1023.0f, false},
        {1023.5f, "1111111111100000", 1023.5f, true},
        {1024.0f, "1111111111000000", 1023.0f, true},
        {-2.5f, "0000000010100001", -2.5f, false},
    };
    for (const auto& x : axDamage)
    {
        Talmor_EntityDamage_ApplyToEntity xRecord = MakeApplyToEntity();
        // A victim of 999 packs into one bit, which places health at bit 1. Another Guid would be
        // longer and move it.
        xRecord.m_uVictimGuid = 999;
        xRecord.m_fHealth = x.fHealth;
        Kelto_TestAssertCapture xCapture;
        Talmor_EntityDamage_Message_ApplyToEntity xMessage;
        xMessage.WriteRecord(xRecord);
        EXPECT_EQ(xCapture.Has("Too large a damage value set in damage message"), x.bReported) << x.fHealth;
        // 17 bits are the victim's single bit and the 16 of health; substr(1) drops the first.
        EXPECT_EQ(BitsOf(xMessage.GetData(), 17).substr(1), x.szBits) << x.fHealth;
        Talmor_EntityDamage_ApplyToEntity xOut;
        Talmor_EntityDamage_Message_ApplyToEntity xReader(xMessage.GetData(), xMessage.GetDataSize());
        ASSERT_TRUE(xReader.ReadRecord(xOut));
        EXPECT_FLOAT_EQ(xOut.m_fHealth, x.fRead) << x.fHealth;
    }
}

TEST_F(DamageMessagesTest, CentresAreClampedToTheirAxisWidths)
{
    SetMultiplayer(true);
    Talmor_EntityDamage_RequestRadial xRadial = MakeRadial();
    // Each axis has its own width. An x of 511.9 still fits and comes back within a quantum, while
    // a y of 128 is past the vertical limit and is clamped to 127. The z of -3 shows that a clamp
    // on one axis leaves the others alone.
    xRadial.m_xCentre = Kelto_Vector_3(511.9f, 128.0f, -3.0f);
    Kelto_TestAssertCapture xCapture;
    Talmor_EntityDamage_RequestRadial xOut;
    ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_RequestRadial>(xRadial, xOut)));
    EXPECT_NEAR(xOut.m_xCentre.x, 511.9f, 1.0f / 64.0f);
    EXPECT_FLOAT_EQ(xOut.m_xCentre.y, 127.0f);
    EXPECT_FLOAT_EQ(xOut.m_xCentre.z, -3.0f);
    EXPECT_TRUE(xCapture.Has("out of range for NetMsg compression")) << xCapture.DebugOutput();
}

TEST_F(DamageMessagesTest, TheSecondDirectionAndTheUnknownTypeAsSent)
{
    SetMultiplayer(true);
    // A victim request whose two direction copies differ: the reader keeps the second.
    Kelto_BitPacker xPacker(256);
    // The packing order here is the wire order: victim, position, direction, normal, then the
    // second direction. The reader takes fields by position alone, so a change of order in the
    // message must be matched here.
    MC::PackGuid(xPacker, 20001);
    MC::PackVector(xPacker, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    MC::PackUnitVector(xPacker, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    MC::PackUnitVector(xPacker, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    MC::PackUnitVector(xPacker, Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    u32 uLength = 0;
    const u8* puc = xPacker.GetPackedData(uLength);
    Talmor_EntityDamage_Message_RequestVictim xReader(puc, uLength);
    Talmor_EntityDamage_RequestVictim xOut;
    ASSERT_TRUE(xReader.ReadRecord(xOut));
    EXPECT_EQ(xOut.m_uVictimGuid, 20001u);
    ExpectNearEntitydamageMessages(xOut.m_xDirection, Kelto_Vector_3(0.0f, 0.0f, -1.0f), 1e-6f, "second copy");
    ExpectNearEntitydamageMessages(xOut.m_xNormal, Kelto_Vector_3(0.0f, 1.0f, 0.0f), 1e-6f, "normal");
    // Everything past the bytes that arrived reads as zeros: absent values.
    EXPECT_EQ(xOut.m_uAttackerGuid, 999u);
    EXPECT_EQ(xOut.m_uCollisionEffectHash, 0u);
    EXPECT_EQ(xOut.m_iHitPart, -1);
    EXPECT_EQ(xOut.m_iContainerPartId, -1);

    // A type outside the table packs as index 0 (the table's first entry) with a report.
    Talmor_EntityDamage_ApplyExitToEntity xExit;
    FillApply(xExit);
    // 0x4444 is not among the types SetUp loaded. The message is still sent and read, so the
    // receiver gets a valid type, though not the one that was asked for.
    xExit.m_uDamageTypeHash = 0x4444;
    xExit.m_uVictimGuid = 999;
    xExit.m_pxMaterialResponse = nullptr;
    Kelto_TestAssertCapture xCapture;
    Talmor_EntityDamage_ApplyExitToEntity xExitOut;
    ASSERT_TRUE((RoundTrip<Talmor_EntityDamage_Message_ApplyExitToEntity>(xExit, xExitOut)));
    EXPECT_TRUE(xCapture.Has("ConvertDamageHashToIndex failed. Damage Type Hash is: 0x00004444"));
    EXPECT_EQ(xExitOut.m_uDamageTypeHash, MC::ConvertIndexToDamageHash(0));
}

TEST_F(DamageMessagesTest, ShortOrOverlongDataIsRefused)
{
    // A plain image shorter than its record is refused, with a limited report.
    SetMultiplayer(false);
    // The counter is static and keeps counting across reads, so the test compares differences
    // instead of absolute values.
    const u32 uRefusedBefore = Talmor_EntityDamage_MessageBase::GetNumRefused();
    // One byte short of the radial request's 72, the closest a truncated image can come.
    const std::vector<u8> auShort(71, 0xAB);
    {
        Kelto_TestAssertCapture xCapture;
        for (u32 u = 0; u < 40; ++u)
        {
            Talmor_EntityDamage_RequestRadial xOut = MakeRadial();
            Talmor_EntityDamage_Message_RequestRadial xReader(auShort.data(), static_cast<u32>(auShort.size()));
            EXPECT_FALSE(xReader.ReadRecord(xOut));
            // The damage keeps the value MakeRadial gave it, which shows that a refused read
            // leaves it alone instead of filling it from the 0xAB bytes.
            EXPECT_FLOAT_EQ(xOut.m_fDamage, 37.5f);
        }
        // Another machine's bytes: a note in the debug output, never an assertion report.
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        // All 40 refusals are counted, but at most 8 may be written out, and at least one must be.
        // The loop below restarts one character past each match, so it counts every occurrence.
        const std::string sNotes = xCapture.DebugOutput();
        u32 uNotes = 0;
        for (size_t uAt = sNotes.find("shorter than its record"); uAt != std::string::npos;
             uAt = sNotes.find("shorter than its record", uAt + 1))
            ++uNotes;
        EXPECT_LE(uNotes, 8u);
        EXPECT_GE(uNotes, 1u);
    }
    EXPECT_EQ(Talmor_EntityDamage_MessageBase::GetNumRefused() - uRefusedBefore, 40u);
    {
        // The empty case: no data at all is refused like a short image. The plain form is still in
        // force here.
        Talmor_EntityDamage_Message_Trail xReader(nullptr, 0);
        Talmor_EntityDamage_Trail xOut = MakeTrail(3);
        EXPECT_FALSE(xReader.ReadRecord(xOut));
    }

    // A trail may announce more points than the record holds: refused. A split past the count is
    // brought back to it.
    for (bool bMultiplayer : {false, true})
    {
        SetMultiplayer(bMultiplayer);
        const struct
        {
            u32 uCount;
            u32 uSplit;
            bool bRead;
            u32 uSplitRead;
        } axCases[] = {{21, 0, false, 0}, {31, 31, false, 0}, {5, 9, true, 5}, {20, 20, true, 20}};
        for (const auto& x : axCases)
        {
            std::vector<u8> au;
            if (bMultiplayer)
            {
                // The packed trail begins with count and split, 5 bits each, highest bit first. A
                // count of 5 and a split of 9 give 00101 01001, the bytes 0x2A 0x40. Nothing
                // follows them, and ReadRecord still takes this body, as the missing bits read as
                // zeros; the static Read in the next test refuses a body cut short.
                std::string sBits;
                for (int i = 4; i >= 0; --i)
                    sBits += (x.uCount >> i) & 1 ? '1' : '0';
                for (int i = 4; i >= 0; --i)
                    sBits += (x.uSplit >> i) & 1 ? '1' : '0';
                au = BytesOf(sBits);
            }
            else
            {
                // The plain image keeps the count at offset 0 and the split at offset 4,
                // little-endian. Both fit the low byte, and the zeros around them complete the two
                // words and fill the rest of the record at full size.
                au.assign(Talmor_EntityDamage_Message_Trail::uPLAIN_SIZE, 0);
                au[0] = static_cast<u8>(x.uCount);
                au[4] = static_cast<u8>(x.uSplit);
            }
            Kelto_TestAssertCapture xCapture;
            Talmor_EntityDamage_Message_Trail xReader(au.data(), static_cast<u32>(au.size()));
            Talmor_EntityDamage_Trail xOut = MakeTrail(2);
            EXPECT_EQ(xReader.ReadRecord(xOut), x.bRead) << x.uCount;
            if (x.bRead)
            {
                EXPECT_EQ(xOut.m_uNumPoints, x.uCount);
                EXPECT_EQ(xOut.m_uSplitIndex, x.uSplitRead);
            }
            else
            {
                // The destination was made with 2 points, a count that none of the cases
                // announces, so finding 2 again means the refused data did not reach it.
                EXPECT_EQ(xOut.m_uNumPoints, 2u);
                EXPECT_TRUE(xCapture.Has("Trail of")) << x.uCount;
            }
        }
    }
}

// A compressed trail is read through its message as a client's comes: one whose body ends inside
// its record, or a garbage body, is refused with a note (never an assertion report, as a bit
// reader's read past its end would be) and the record is kept as it was.
TEST_F(DamageMessagesTest, ACompressedTrailCutShortOrGarbledIsRefusedWithANote)
{
    SetMultiplayer(true);
    // The messages come from the network's pool.
    Kelto_Platform_RecordMainThread();
    Kelto_Network_InitParams xParams;
    xParams.bServer = true;
    xParams.pfnProjectServerMessageHandler = [](Kelto_Message*) {};
    xParams.uNumberOfLocalPlayers = 1;
    xParams.uMaxNumberOfPlayers = 2;
    xParams.uMaxNumberOfMachines = 1;
    ASSERT_TRUE(Kelto_Network::Initialise(xParams));
    Talmor_EntityDamage_Message_Trail xWriter;
    xWriter.WriteRecord(MakeTrail(12));
    const u8* pucWritten = static_cast<const u8*>(xWriter.GetData());
    const std::vector<u8> aucWhole(pucWritten, pucWritten + xWriter.GetDataSize());
    // Makes sure that half of the body is at least 4 bytes, so the cut leaves a readable count and
    // split and the refusal comes from what is missing after them.
    ASSERT_GT(aucWhole.size(), 8u);
    // 18 points announced (10010), then bytes of no meaning.
    std::vector<u8> aucGarbage(42);
    for (u32 u = 0; u < aucGarbage.size(); ++u)
        aucGarbage[u] = static_cast<u8>(0x5Au ^ (u * 37u));
    // 0x90 sets the top five bits to 10010, a count of 18, which is within the limit, so the
    // reader has to go on into the garbage. The low three bits, the start of the split, keep their
    // garbage value.
    aucGarbage[0] = static_cast<u8>(0x90u | (aucGarbage[0] & 0x07u));
    struct Case
    {
        const char* szName;
        std::vector<u8> aucBody;
        int iTaken; // 1 taken, 0 refused, -1 either
        bool bCountedShort; // counted with the short images (whose notes a limiter picks)
    };
    const Case axCases[] = {
        {"whole", aucWhole, 1, false},
        {"cut to half", std::vector<u8>(aucWhole.begin(), aucWhole.begin() + aucWhole.size() / 2), 0, true},
        {"its first byte only", std::vector<u8>(aucWhole.begin(), aucWhole.begin() + 1), 0, true},
        {"a garbage body of 42 bytes", aucGarbage, -1, false},
        {"31 points announced", std::vector<u8>(42, 0xFF), 0, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(
            TALMOR_MSGID_ENTITYDAMAGE_TRAIL_COMPRESSED, static_cast<u32>(x.aucBody.size()), 0, x.aucBody.data());
        ASSERT_NE(pxMessage, nullptr);
        Kelto_TestAssertCapture xCapture;
        const u32 uRefusedBefore = Talmor_EntityDamage_MessageBase::GetNumRefused();
        Talmor_EntityDamage_Trail xOut = MakeTrail(2);
        const bool bTaken = Talmor_EntityDamage_Message_Trail::Read(xOut, *pxMessage);
        // Freed before the checks: the result is in bTaken and xOut by now, and the message goes
        // back to the pool whichever checks fail.
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        if (x.iTaken >= 0)
        {
            EXPECT_EQ(bTaken, x.iTaken == 1);
        }
        if (bTaken && x.iTaken == 1)
        {
            EXPECT_EQ(xOut.m_uNumPoints, 12u);
        }
        if (!bTaken)
        {
            EXPECT_EQ(xOut.m_uNumPoints, 2u) << "a refused record is kept as it was";
        }
        if (x.bCountedShort)
        {
            EXPECT_EQ(Talmor_EntityDamage_MessageBase::GetNumRefused() - uRefusedBefore, 1u);
        }
    }
    Kelto_Network::Shutdown();
}
