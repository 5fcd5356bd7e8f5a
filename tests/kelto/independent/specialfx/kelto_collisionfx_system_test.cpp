/*
 * Drives the collision-effect table directly, without a transport: contact reports go in through
 * Tick, and the tests inspect the entries, effects and packed bits that come out. Tests of the
 * sending side start the system with true and pack the table into records; tests of the receiving
 * side start it with false and hand it message bodies built by the fixture's helpers. The system,
 * its tuning values and the recipe for new effects are shared static state, so a test sets them
 * before the reports that depend on them. Times are game times that advance by 1/16 s per plain
 * Tick, which is what the linger and slide counts below rest on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/specialfx/kelto_compressedfloat.h"
#include "tests/kelto/independent/specialfx/kelto_collisionfx_testfixture.h"

using namespace kelto_cfx_test;

namespace
{
// The ascending order matters: impact keys put the larger GUID first, so box against crate is
// filed as crate, box. Several tests also count upwards from uBOX to get a run of distinct bodies.
const u32 uBOX = 12350;
const u32 uCRATE = 12351;
const u32 uBARREL = 12352;
const u32 uSOUND = 0x51A7B1A4u;

// Adds to the shared fixture a way to build update bodies with the real packer and to pass them to
// the real handlers, so a test can forge a message's contents and its time stamp independently.
class CollisionFXSystemTest : public CollisionFXTest
{
protected:
    // A client message as the network layer hands it over.
    static void Deliver(u16 usID, const std::vector<u8>& auc, float fStamp)
    {
        // The message is sized to the body exactly, since the handlers judge leftover data by the
        // message's size. A failed assertion here leaves this helper only; the calling test runs
        // on.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)auc.size(), 0);
        ASSERT_NE(pxMessage, nullptr);
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes. The empty update takes this path.
        if (!auc.empty())
            std::memcpy(pxMessage->GetData(), auc.data(), auc.size());
        // The stamp must be in place before the handler runs: it decides whether an update is too
        // old, merely late, or the newest so far.
        pxMessage->SetTime(fStamp);
        if (usID == KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL)
            Kelto_CollisionFX_System::HandleCreateDecalMessage(pxMessage);
        else
            Kelto_CollisionFX_System::HandleClientUpdateMessage(pxMessage);
        // The handlers do not take ownership, so the message is freed here, after the call that
        // reads it.
        Kelto_Network::FreeMessage(pxMessage);
    }
    // Packs the records in list order, which is also the order the reader gets them in. The list
    // has to fit m_axEntries and must not be empty: an update without records is an empty body,
    // which tests pass as {}.
    static std::vector<u8> UpdateBody(std::initializer_list<Kelto_CollisionFX_ClientUpdateEntry> axRecords)
    {
        Kelto_CollisionFX_ClientUpdate xUpdate;
        for (const Kelto_CollisionFX_ClientUpdateEntry& x : axRecords)
            xUpdate.m_axEntries[xUpdate.m_uNumEntries++] = x;
        Kelto_BitPacker xPacker(Kelto_CollisionFX_System::uBITPACKER_SIZE);
        xUpdate.Pack(xPacker);
        return Packed(xPacker);
    }
    // A record for an effect whose particle part has just started. That one flag makes the packer
    // send template, position and normal without their change flags. The type keeps its default,
    // so the result is looked up as an impact, type 0.
    static Kelto_CollisionFX_ClientUpdateEntry Started(u32 uGuid1, u32 uGuid2)
    {
        Kelto_CollisionFX_ClientUpdateEntry x;
        x.m_uGuid1 = uGuid1;
        x.m_uGuid2 = uGuid2;
        x.m_uFlags = KELTO_CFX_PFX_STARTED;
        x.m_uPFXEffectID = uPFX_HIT;
        x.m_uPFXFlags = 15;
        x.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        return x;
    }
};

// One parameter value, so the tests of this suite run once each. Without an instantiation a TEST_P
// suite has no tests to run.
INSTANTIATE_TEST_SUITE_P(Silent, CollisionFXSystemTest, ::testing::Values(false));
} // namespace

// The cases cover two rules. For types 0 and 1 the larger GUID comes first, so both orders of box
// and crate give crate, box. For type 5 the given order is kept, except that the world's 0 moves
// to second place: 0, box becomes box, 0.
TEST_P(CollisionFXSystemTest, KeysOfImpactsAndSlidesAndWorldContactsNormalise)
{
    struct Case
    {
        u32 uGuid1, uGuid2;
        s32 iType;
        u32 uKey1, uKey2;
    } axCases[] = {
        {uBOX, uCRATE, 0, uCRATE, uBOX}, {uCRATE, uBOX, 0, uCRATE, uBOX}, {uBOX, uCRATE, 1, uCRATE, uBOX},
        {0, uBOX, 0, uBOX, 0},           {0, uBOX, 5, uBOX, 0},           {uBOX, uCRATE, 5, uBOX, uCRATE},
        {uCRATE, uBOX, 5, uCRATE, uBOX},
    };
    for (const Case& c : axCases)
    {
        // Needs no running system: the constructor alone normalises the key and leaves the effect
        // null and the times zero. That is why the other tests can build throwaway entries as
        // lookup keys.
        const Kelto_CollisionFX_Entry x(c.uGuid1, c.uGuid2, c.iType);
        EXPECT_EQ(x.m_uGuid1, c.uKey1) << c.uGuid1 << "/" << c.uGuid2 << " type " << c.iType;
        EXPECT_EQ(x.m_uGuid2, c.uKey2) << c.uGuid1 << "/" << c.uGuid2 << " type " << c.iType;
        EXPECT_EQ(x.m_pxEffect, nullptr);
        EXPECT_EQ(x.m_fSlideTime, 0.0f);
        EXPECT_EQ(x.m_fDestroyTime, 0.0f);
    }
}

TEST_P(CollisionFXSystemTest, APairCountsOncePerFrameInEitherOrderUnlessItsEffectIsFireAndForget)
{
    // Four reports in one frame name two pairs, as the two orders fold into one key. Hence two
    // effects and two entries.
    StartSystem(true);
    Tick([] {
        Impact(uBOX, uCRATE);
        Impact(uCRATE, uBOX);
        Impact(0, uBARREL);
        Impact(uBARREL, 0);
    });
    EXPECT_EQ(TheRecipe().iCreated, 2);
    std::vector<Kelto_CollisionFX_Entry*> apx = Entries();
    ASSERT_EQ(apx.size(), 2u);
    for (Kelto_CollisionFX_Entry* px : apx)
    {
        ASSERT_NE(px->m_pxEffect, nullptr);
        EXPECT_TRUE(px->m_pxEffect->IsActive());
        EXPECT_EQ(px->m_pxEffect->GetEntry(), px);
        // The linger time is 2 s from the last report, not from the creation, so repeated contact
        // keeps an entry alive.
        EXPECT_FLOAT_EQ(px->m_fDestroyTime, px->m_fLastTime + 2.0f);
    }
    // Later frames touch the pair's entry and update its effect.
    Tick([] { Impact(uCRATE, uBOX); });
    EXPECT_EQ(TheRecipe().iCreated, 2);
    EXPECT_EQ(Entries().size(), 2u);

    // The recipe applies to effects created from now on; the two existing ones keep their flags.
    // The next pair uses a new body, so no earlier entry can absorb its reports, and the totals go
    // from 2 to 4.
    TheRecipe().uTypeFlags = KELTO_CFX_FIRE_AND_FORGET;
    Tick([] {
        Impact(uBOX, 12353);
        Impact(12353, uBOX);
    });
    EXPECT_EQ(TheRecipe().iCreated, 4) << "each impact of a fire-and-forget effect is new";
    EXPECT_EQ(Entries().size(), 4u);
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();

    // The table as the debug output lists it: both fire-and-forget entries of the one pair.
    Kelto_CollisionFX_System::DumpTable();
    const std::string sDump = m_xAsserts.DebugOutput();
    EXPECT_NE(sDump.find("Collision FX Table:  Number of entries: 4   (time = "), std::string::npos) << sDump;
    EXPECT_NE(sDump.find("Num    Guid 1   Guid 2   Type      Start       Last      Slide    Destroy\n"), std::string::npos);
    size_t uPairLines = 0;
    // Matches the GUID and type columns of one row and resumes one character further on. Both rows
    // read 12353, 12350 although the reports came in opposite orders, because the table holds
    // normalised keys.
    for (size_t u = sDump.find("    12353    12350      0 "); u != std::string::npos; u = sDump.find("    12353    12350      0 ", u + 1))
        ++uPairLines;
    EXPECT_EQ(uPairLines, 2u) << sDump;
}

TEST_P(CollisionFXSystemTest, ReportsAreClassifiedBySpeedAndAngleAndNothingRunsWhilePaused)
{
    StartSystem(true);
    // Velocities are judged in two steps: the speed against this minimum, then the cosine between
    // velocity and contact normal. For (1, -0.27, 0) the cosine is 0.27 / 1.036 = 0.261, an
    // impact; for (1, -0.1, 0) it is 0.0995, a graze.
    Kelto_CollisionFX_Tuning::m_fMinSpeed = 0.5f;
    struct Case
    {
        Kelto_Vector_3 xVelocity;
        bool bSlides;
        s32 iType; // -1: dropped
    } axCases[] = {
        {{0.0f, -0.4f, 0.0f}, true, -1},  // slower than the minimum speed
        {{0.0f, -0.6f, 0.0f}, false, 0},  // straight in
        {{1.0f, -0.27f, 0.0f}, false, 0}, // |cosine| just above 0.2588
        {{1.0f, -0.1f, 0.0f}, false, -1}, // grazing, slides off
        {{1.0f, -0.1f, 0.0f}, true, 1},   // grazing, slides on: a placeholder
    };
    // A fresh body for each case, so an entry left by an earlier case cannot satisfy a later
    // lookup.
    u32 uGuid = 12360;
    for (const Case& c : axCases)
    {
        Kelto_CollisionFX_Tuning::m_bSlidesEnabled = c.bSlides;
        Tick([&] { Impact(uGuid, 0, c.xVelocity); });
        const Kelto_CollisionFX_Entry* px = Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(uGuid, 0, c.iType));
        if (c.iType < 0)
        {
            // A dropped report must leave neither an impact nor a slide. The lookup above used
            // type -1 for these cases and says nothing about that.
            EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(uGuid, 0, 0)), nullptr) << uGuid;
            EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(uGuid, 0, 1)), nullptr) << uGuid;
        }
        else
        {
            ASSERT_NE(px, nullptr) << uGuid;
            // An impact gets its effect at once. A slide entry starts without one and merely times
            // the run of reports until the slide has lasted long enough.
            EXPECT_EQ(px->m_pxEffect != nullptr, c.iType == 0) << uGuid;
        }
        ++uGuid;
    }
    const size_t uBefore = Entries().size();
    // With a time scale of 0 the game time stands still, so the 3 s tick, longer than the 2 s
    // linger, must not expire anything.
    Kelto_Timers::SetGameTimeScale(0.0f);
    Tick([] { Impact(12370, 0); });
    Tick(3.0f);
    EXPECT_EQ(Entries().size(), uBefore) << "paused: no report taken, nothing expired";
    Kelto_Timers::SetGameTimeScale(1.0f);
    // 40 ticks of 1/16 s are 2.5 s, past the 2 s linger of the last entry made.
    for (int i = 0; i < 40; ++i)
        Tick();
    EXPECT_TRUE(Entries().empty()) << "entries expire their linger time after the last report";
}

TEST_P(CollisionFXSystemTest, ASlideStartsAfterHalfASecondOfCloseReportsAndStopsAfterTheirEnd)
{
    StartSystem(true);
    Kelto_CollisionFX_Tuning::m_bSlidesEnabled = true;
    // Looks the entry up afresh at each use, so the checks follow whatever the table holds for the
    // key at that moment.
    auto Slide = [] { return Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(uBOX, 0, 1)); };
    // Reports 1/16 s apart, with one gap of 1/4 s (longer than 0.2 s) that starts the run again.
    Tick([] { Graze(uBOX, 0); });
    ASSERT_NE(Slide(), nullptr);
    const float fFirst = Slide()->m_fSlideTime;
    for (int i = 0; i < 4; ++i)
        Tick([] { Graze(uBOX, 0); });
    Tick(0.25f);
    Tick([] { Graze(uBOX, 0); });
    EXPECT_GT(Slide()->m_fSlideTime, fFirst);
    const float fRunStart = Slide()->m_fSlideTime;
    // m_fSlideTime holds the start of the current run, so a report after too long a gap sets it to
    // the present. Exact equality works because steps of 1/16 s and 1/4 s have exact binary
    // values.
    EXPECT_EQ(Slide()->m_fSlideTime, Kelto_Timers::GetGameTime());
    // Seven more reports bring the run to 7/16 = 0.4375 s, still short of the half second. The
    // eighth, after the loop, reaches 0.5 s exactly and creates the effect.
    for (int i = 1; i < 8; ++i)
    {
        Tick([] { Graze(uBOX, 0); });
        EXPECT_EQ(Slide()->m_pxEffect, nullptr) << "at " << Kelto_Timers::GetGameTime() - fRunStart;
    }
    Tick([] { Graze(uBOX, 0); });
    ASSERT_NE(Slide()->m_pxEffect, nullptr) << "0.5 s of sliding";
    Kelto_CFX_Effect* pxEffect = Slide()->m_pxEffect;
    EXPECT_TRUE(pxEffect->HasFlags(KELTO_CFX_SLIDING | KELTO_CFX_ACTIVE));
    EXPECT_EQ(TheRecipe().iCreated, 1);
    // One more report with the effect running, so that the time-out below is measured from a
    // report that continued the slide, not from the one that began the effect.
    Tick([] { Graze(uBOX, 0); });
    const float fLast = Slide()->m_fLastTime;
    // 0.375 s without reports: still running; 0.4375 s: stopped by the expiry's time-out.
    for (int i = 0; i < 6; ++i)
    {
        Tick();
        EXPECT_TRUE(pxEffect->IsActive()) << i;
    }
    Tick();
    EXPECT_FALSE(pxEffect->IsActive());
    // After the stop the field no longer holds the start of the run but the time of the last
    // report plus 0.1 s.
    EXPECT_FLOAT_EQ(Slide()->m_fSlideTime, fLast + 0.1f);
    EXPECT_EQ(Slide()->m_pxEffect, pxEffect) << "a stopped effect stays with its entry until it expires";
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(CollisionFXSystemTest, GoldenUpdateRecordsAndTheirRoundTrip)
{
    Kelto_CollisionFX_ClientUpdateEntry axRecords[4];
    // Compact key, both parts started: sound ID and a volume below 0.99, template ID, flags 15.
    axRecords[0].m_uGuid1 = 100005;
    axRecords[0].m_uFlags = KELTO_CFX_ACTIVE | KELTO_CFX_SOUND_STARTED | KELTO_CFX_PFX_STARTED;
    axRecords[0].m_uSoundEventID = uSOUND;
    // A volume goes out as one bit for present and seven bits of value. 0.5 falls in bin 64,
    // written 1000000. From 0.99 up the bit is 0, nothing follows, and the reader takes 1.0.
    axRecords[0].m_fVolume = 0.5f;
    axRecords[0].m_uPFXEffectID = uPFX_HIT;
    axRecords[0].m_uPFXFlags = 15;
    // A coordinate is whole part, six bits of 1/64 steps, then the sign. The whole part has nine
    // bits for x and z but five for y. So 1.5 is 000000001 100000 0 and, on y, -2.25 is 00010
    // 010000 1.
    axRecords[0].m_xPosition = Kelto_Vector_3(1.5f, -2.25f, 0.0f);
    // A normal takes 16 bits, with five bits to an axis: a sign and four bits of size, x in the
    // lowest five. For (0, -1, 0) the y group is 11111, for (0, 1, 0) it is 01111, and (1, 0, 0)
    // ends in 01111.
    axRecords[0].m_xNormal = Kelto_Vector_3(0.0f, -1.0f, 0.0f);
    // Full key (GUIDs of 12 and 24 bits, type 2): only the position changed.
    axRecords[1].m_uGuid1 = 5;
    axRecords[1].m_uGuid2 = 300000;
    axRecords[1].m_iType = 2;
    axRecords[1].m_uFlags = KELTO_CFX_POSITION_CHANGED;
    axRecords[1].m_xPosition = Kelto_Vector_3(-0.5f, 0.0f, 2.0f);
    // Full key (an 18-bit GUID, the world, type 3): normal and volume changed, volume 0.995 not sent.
    axRecords[2].m_uGuid1 = 200000;
    axRecords[2].m_iType = 3;
    axRecords[2].m_uFlags = KELTO_CFX_NORMAL_CHANGED | KELTO_CFX_VOLUME_CHANGED;
    axRecords[2].m_fVolume = 0.995f;
    axRecords[2].m_xNormal = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    // Compact slide key, the particle part started with flags of its own.
    axRecords[3].m_uGuid1 = 116383;
    // 116383 is the last GUID the compact key can hold: it stores the distance from 100000 in 14
    // bits, here 16383 or all ones, followed by one bit for the type. It suits contacts with the
    // world of type 0 or 1.
    axRecords[3].m_iType = 1;
    axRecords[3].m_uFlags = KELTO_CFX_PFX_STARTED;
    axRecords[3].m_uPFXEffectID = uPFX_HIT;
    axRecords[3].m_uPFXFlags = 0x80;
    axRecords[3].m_xPosition = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    axRecords[3].m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    Kelto_CollisionFX_ClientUpdate xUpdate;
    xUpdate.m_uNumEntries = 4;
    for (int i = 0; i < 4; ++i)
        xUpdate.m_axEntries[i] = axRecords[i];
    Kelto_BitPacker xPacker(Kelto_CollisionFX_System::uBITPACKER_SIZE);
    xUpdate.Pack(xPacker);
    // The first five bits are the record count less one: 00011 for four, with 32 as the largest
    // count. A leading 0 in a record means a full key: per GUID a two-bit width code (00, 01, 10,
    // 11 for 2, 12, 18, 24 bits) and the value, then three bits of type. Two bits then tell
    // whether sound and particles started; if neither did, three more bits flag changes of
    // position, normal and volume. Changing any width or order here breaks the exchange between
    // server and client.
    const std::vector<u8> aucGolden = Bits(
        "00011 "
        // record 0
        "1 00000000000101 0  1 1  01010001101001111011000110100100  1 1000000 "
        "01010001101001111011000110100000 0  "
        "000000001 100000 0  00010 010000 1  000000000 000000 0  0000001111100000 "
        // record 1
        "0 01 000000000101 11 000001001001001111100000 010  0 0  1 0 0  "
        "000000000 100000 1  00000 000000 0  000000010 000000 0 "
        // record 2
        "0 10 110000110101000000 00 00 011  0 0  0 1 1  0  0000000000001111 "
        // record 3
        "1 11111111111111 1  0 1  01010001101001111011000110100000 1 0000000010000000 "
        "000000000 000000 0  00001 000000 0  000000000 000000 0  0000000111100000");
    EXPECT_EQ(Packed(xPacker), aucGolden);

    Kelto_BitUnpacker xUnpacker(aucGolden.data(), (u32)aucGolden.size());
    Kelto_CollisionFX_ClientUpdate xRead;
    xRead.Unpack(xUnpacker);
    ASSERT_EQ(xRead.m_uNumEntries, 4u);
    // The reader gets the middle of bin 64, not the 0.5 that was packed: (64 - 0.5) / 126 is about
    // 0.504.
    const float fHalf = 63.5f / 126.0f;
    struct Expected
    {
        u32 uFlags;
        float fVolume;
        u32 uPFXFlags;
    } axExpected[] = {
        {KELTO_CFX_SOUND_STARTED | KELTO_CFX_PFX_STARTED, fHalf, 15},
        {KELTO_CFX_POSITION_CHANGED, 1.0f, 15},
        {KELTO_CFX_NORMAL_CHANGED | KELTO_CFX_VOLUME_CHANGED, 1.0f, 15},
        {KELTO_CFX_PFX_STARTED, 1.0f, 0x80},
    };
    for (int i = 0; i < 4; ++i)
    {
        const Kelto_CollisionFX_ClientUpdateEntry& x = xRead.m_axEntries[i];
        EXPECT_EQ(x.m_uGuid1, axRecords[i].m_uGuid1) << i;
        EXPECT_EQ(x.m_uGuid2, axRecords[i].m_uGuid2) << i;
        EXPECT_EQ(x.m_iType, axRecords[i].m_iType) << i;
        EXPECT_EQ(x.m_uFlags, axExpected[i].uFlags) << i;
        EXPECT_FLOAT_EQ(x.m_fVolume, axExpected[i].fVolume) << i;
        EXPECT_EQ(x.m_uPFXFlags, axExpected[i].uPFXFlags) << i;
        // Compares a field just where the record carried it. A start of either part brings the
        // position, but the normal comes with a particle start or its own change flag, not with a
        // sound start.
        if (x.m_uFlags & (KELTO_CFX_POSITION_CHANGED | KELTO_CFX_SOUND_STARTED | KELTO_CFX_PFX_STARTED))
        {
            EXPECT_EQ(x.m_xPosition, axRecords[i].m_xPosition) << i;
        }
        if (x.m_uFlags & (KELTO_CFX_NORMAL_CHANGED | KELTO_CFX_PFX_STARTED))
        {
            EXPECT_TRUE(Near(x.m_xNormal, axRecords[i].m_xNormal)) << i;
        }
    }
    EXPECT_EQ(xRead.m_axEntries[0].m_uSoundEventID, uSOUND);
    EXPECT_EQ(xRead.m_axEntries[3].m_uPFXEffectID, uPFX_HIT);
    // Fewer than eight bits may be left over: the padding that fills the last byte. More would
    // mean the reader stopped short of what the packer wrote.
    EXPECT_EQ(xUnpacker.GetNumBitsRemaining(), 8 * aucGolden.size() - xUnpacker.GetNextBit());
    EXPECT_LT(xUnpacker.GetNumBitsRemaining(), 8u);
}

TEST_P(CollisionFXSystemTest, SevenBitVolumesKeepTheirBins)
{
    // Bins 0 and 127 are kept for exactly 0 and 1; the 126 between them share the open range and
    // read back as their middles. So 1e-6 lands in bin 1 and reads as 0.5 / 126, about 0.004: a
    // faint sound does not turn into silence.
    struct Case
    {
        float fValue;
        u32 uBin;
        float fRead;
    } axCases[] = {
        {0.0f, 0, 0.0f}, {1.0f, 127, 1.0f}, {1e-6f, 1, 0.5f / 126.0f}, {0.5f, 64, 63.5f / 126.0f},
    };
    for (const Case& c : axCases)
    {
        Kelto_CompressedFloat x(0.0f, 1.0f, 7);
        x.Compress(c.fValue);
        EXPECT_EQ(x.m_uData, c.uBin) << c.fValue;
        EXPECT_FLOAT_EQ(x.Decompress(), c.fRead) << c.fValue;
    }
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(CollisionFXSystemTest, TheUpdateCarriesTheFirstThirtyTwoReplicableEffectsOnly)
{
    StartSystem(true);
    Kelto_BitPacker& rxPacker = Kelto_CollisionFX_System::GetInstance()->GetBitPacker();
    // Starts from an empty packer on every call and returns what PackClientUpdate reports through
    // its flag. Packing is not a mere read: it clears the change flags of the effects it writes,
    // so the number of calls matters.
    auto Pack = [&] {
        rxPacker.Reset();
        bool bSent = false;
        Kelto_CollisionFX_System::GetInstance()->PackClientUpdate(rxPacker, bSent);
        return bSent;
    };
    // Local-only and stopped effects are not replicated: nothing to send.
    TheRecipe().uTypeFlags = KELTO_CFX_LOCAL_ONLY;
    Tick([] { Impact(12398, 0); });
    Tick([] { Impact(12399, 0, Kelto_Vector_3(0.0f, -4.0f, 0.0f)); });
    // This effect was created local-only like the other. Clearing that flag first makes its being
    // stopped the sole reason it is left out, so the two exclusions are tested apart.
    Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(12399, 0, 0))->m_pxEffect->SetTypeFlags(0);
    Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(12399, 0, 0))->m_pxEffect->Stop(true);
    EXPECT_FALSE(Pack());
    // Both go before the main part, which counts exactly 33 entries and relies on their positions.
    Kelto_CollisionFX_System::RemoveEntriesOfGuid(12398, true);
    Kelto_CollisionFX_System::RemoveEntriesOfGuid(12399, true);

    TheRecipe().uTypeFlags = 0;
    Tick([] {
        // 33 is one more than an update can hold, since its five-bit count ends at 32.
        for (u32 u = 0; u < 33; ++u)
            Impact(12350 + u, 0);
    });
    const std::vector<Kelto_CollisionFX_Entry*> apx = Entries();
    ASSERT_EQ(apx.size(), 33u);
    for (Kelto_CollisionFX_Entry* px : apx)
        ASSERT_TRUE(px->m_pxEffect->HasFlags(KELTO_CFX_PFX_STARTED | KELTO_CFX_POSITION_CHANGED));
    ASSERT_TRUE(Pack());
    const std::vector<u8> auc = Packed(rxPacker);
    Kelto_BitUnpacker xUnpacker(auc.data(), (u32)auc.size());
    Kelto_CollisionFX_ClientUpdate xRead;
    xRead.Unpack(xUnpacker);
    ASSERT_EQ(xRead.m_uNumEntries, 32u);
    for (u32 u = 0; u < 32; ++u)
    {
        // Records follow the table's order, so record u belongs to entry u and the one left out is
        // the last, apx[32].
        EXPECT_EQ(xRead.m_axEntries[u].m_uGuid1, apx[u]->m_uGuid1) << u;
        // A change flag is cleared once its change has been written, otherwise the next update
        // would send it again.
        EXPECT_EQ(apx[u]->m_pxEffect->GetFlags() & KELTO_CFX_CHANGE_BITS, 0u) << u;
        EXPECT_TRUE(apx[u]->m_pxEffect->IsActive()) << u;
    }
    EXPECT_TRUE(apx[32]->m_pxEffect->HasFlags(KELTO_CFX_PFX_STARTED | KELTO_CFX_POSITION_CHANGED))
        << "the one left out keeps its changes for the next update";
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(CollisionFXSystemTest, AClientRebuildsEffectsFromTheNewestUpdateOnly)
{
    StartSystem(false);
    Tick();
    // The stamps below are set relative to this synced time, which becomes the newest stamp the
    // client has accepted.
    const float fNow = Kelto_Timers::GetSyncedTime();
    Deliver(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, UpdateBody({Started(100001, 0), Started(12350, 12351)}), fNow);
    std::vector<Kelto_CollisionFX_Entry*> apx = Entries();
    ASSERT_EQ(apx.size(), 2u);
    for (Kelto_CollisionFX_Entry* px : apx)
    {
        ASSERT_NE(px->m_pxEffect, nullptr);
        EXPECT_TRUE(px->m_pxEffect->IsActive());
        EXPECT_EQ(px->m_pxEffect->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
        EXPECT_NE(px->m_pxEffect->GetPFXPart()->m_uPFXEffectID, 0u);
    }
    // The effects are held by pointer, so the checks further down show that later updates alter
    // these same objects and do not replace them.
    Kelto_CFX_Effect* pxWorld = Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(100001, 0, 0))->m_pxEffect;
    Kelto_CFX_Effect* pxPair = Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(12350, 12351, 0))->m_pxEffect;

    // More than a second old: ignored. Older than the newest: only touches, stops nothing.
    Tick();
    // Carries a position change and no start, so it can move an existing effect but has no
    // template to build one from.
    Kelto_CollisionFX_ClientUpdateEntry xMoved = Started(100001, 0);
    xMoved.m_uFlags = KELTO_CFX_POSITION_CHANGED;
    xMoved.m_xPosition = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
    Deliver(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, UpdateBody({xMoved}), Kelto_Timers::GetSyncedTime() - 1.5f);
    EXPECT_EQ(pxWorld->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    // The entry's last time has stayed behind the clock, so the stale update did not even touch
    // it. A touch would have put off its expiry.
    EXPECT_LT(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(100001, 0, 0))->m_fLastTime,
              Kelto_Timers::GetGameTime());
    Deliver(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, UpdateBody({xMoved}), fNow - 0.5f);
    EXPECT_EQ(pxWorld->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << "an older update only touches";
    // This update is late but within a second of the clock, about 0.56 s old. It proves the effect
    // was alive, so it renews the linger time, while its outdated position is dropped.
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(100001, 0, 0))->m_fLastTime,
              Kelto_Timers::GetGameTime());
    // The late update did not name the pair, yet the pair runs on: leaving an effect out stops it
    // only in an update newer than the last one.
    EXPECT_TRUE(pxPair->IsActive());

    // The newest moves what it names and stops what it leaves out.
    Deliver(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, UpdateBody({xMoved}), fNow + 0.1f);
    EXPECT_EQ(pxWorld->GetPosition(), Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxWorld->IsActive());
    EXPECT_FALSE(pxPair->IsActive());
    // The system remembers the message's stamp and not the time of arrival, so updates that arrive
    // out of order can still be ranked.
    EXPECT_FLOAT_EQ(Kelto_CollisionFX_System::GetLastUpdateTime(), fNow + 0.1f);
    // An empty update stops everything; the entries go after their linger time.
    Tick();
    // A body of no bytes stands for no effects, because the count less one cannot express zero.
    // Its stamp must be newer than the previous 0.1 s, or it would stop nothing.
    Deliver(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, {}, fNow + 0.2f);
    EXPECT_FALSE(pxWorld->IsActive());
    for (int i = 0; i < 40; ++i)
        Tick();
    EXPECT_TRUE(Entries().empty());
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

TEST_P(CollisionFXSystemTest, MalformedServerMessagesAreReportedAFewTimesAndWhatWasReadApplies)
{
    StartSystem(false);
    Tick();
    std::vector<u8> auc = UpdateBody({Started(100002, 0)});
    // Two bytes more than the records: beyond the one byte of slack a body may have.
    auc.push_back(0xAB);
    auc.push_back(0xCD);
    // The stamp is the current time, so the updates pass the age test and what is checked is the
    // handling of their length.
    for (int i = 0; i < 50; ++i)
        Deliver(KELTO_MSG_COLLISIONFX_CLIENTUPDATE, auc, Kelto_Timers::GetSyncedTime());
    EXPECT_NE(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(100002, 0, 0)), nullptr)
        << "the records read are applied";
    const size_t uUnread = m_xAsserts.Count("Didn't read all of the bitpacked message data");
    // Fifty bad messages must give at least one report and at most ten: the fault shows up, but
    // repeats are throttled.
    EXPECT_GE(uUnread, 1u);
    EXPECT_LE(uUnread, 10u) << "a server sending the same bad message cannot flood the log";

    // A decal body with non-zero bits after its end: reported, and the decal is still asked for.
    Kelto_CollisionFX_CreateDecal xDecal;
    xDecal.m_xParameters.m_uID = uDECAL_SET;
    xDecal.m_xParameters.m_uIndex = 0;
    xDecal.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xDecal.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    // Given with length 2 on purpose: the tangent is brought to unit length, so its x group is
    // 01111 in the golden bits and it reads back as (1, 0, 0).
    xDecal.SetTangent(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    Kelto_BitPacker xPacker(64);
    xDecal.Pack(xPacker);
    std::vector<u8> aucDecal = Packed(xPacker);
    // The fields take 118 bits: 32 + 7 + 2 for the parameters, 44 for the position, 16 for the
    // normal, 1 + 16 for the tangent. That fills 15 bytes with two bits of padding.
    EXPECT_EQ(aucDecal, Bits("01010001101001111011000110100001 0000000 0 0 "
                             "000000001 000000 0  00010 000000 0  000000011 000000 0  "
                             "0000000111100000 1 0000000000001111"));
    // Drops the reports of the update messages above, which have the same text and would spoil the
    // counts that follow.
    m_xAsserts.Clear();
    Deliver(KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL, aucDecal, 0.0f);
    EXPECT_EQ(DecalsAskedFor(), 1);
    EXPECT_EQ(m_xAsserts.Count("Didn't read all"), 0u);
    // Sets the last of the two padding bits. The length stays right, so this shows that the reader
    // also checks the value of the bits after the end.
    aucDecal.back() |= 0x01;
    for (int i = 0; i < 50; ++i)
        Deliver(KELTO_MSG_COLLISIONFX_CLIENTCREATEDECAL, aucDecal, 0.0f);
    // One good decal and fifty bad ones: the throttle limits the reports, not the decals.
    EXPECT_EQ(DecalsAskedFor(), 51);
    EXPECT_GE(m_xAsserts.Count("Didn't read all of the bitpacked message data"), 1u);
    EXPECT_LE(m_xAsserts.Count("Didn't read all of the bitpacked message data"), 10u);

    // Reads the altered body. The stray bit lies behind the last field, so the values are still
    // those packed.
    Kelto_BitUnpacker xUnpacker(aucDecal.data(), (u32)aucDecal.size());
    Kelto_CollisionFX_CreateDecal xRead;
    xRead.Unpack(xUnpacker);
    EXPECT_EQ(xRead.m_xParameters.m_uID, uDECAL_SET);
    EXPECT_FLOAT_EQ(xRead.m_xParameters.m_fScale, 1.0f);
    EXPECT_EQ(xRead.m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Near(xRead.m_xNormal, Kelto_Vector_3(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(xRead.m_bHasTangent);
    EXPECT_TRUE(Near(xRead.m_xTangent, Kelto_Vector_3(1.0f, 0.0f, 0.0f)));
}

TEST_P(CollisionFXSystemTest, WithoutAProjectFactoryThereIsNoInstanceAndNothingHappens)
{
    // Must come before Initialise, which uses the factory to make the instance. From here to
    // Shutdown the calls run with a null instance and have to do nothing, without an assert.
    Kelto_CollisionFX_System::SetProjectFactory(nullptr);
    StartNetwork(true);
    Kelto_CollisionFX_System::Initialise();
    EXPECT_EQ(Kelto_CollisionFX_System::GetInstance(), nullptr);
    Tick([] { Impact(uBOX, 0); });
    Kelto_CollisionFX_System::SendClientUpdateMessage();
    Kelto_CollisionFX_System::Reset();
    EXPECT_TRUE(Entries().empty());
    Kelto_CollisionFX_System::Shutdown();

    Kelto_CollisionFX_System::SetProjectFactory(&TestCFXSystem::Create);
    Kelto_CollisionFX_System::Initialise();
    // The second call is the point: it reports once, and the system goes on working with the
    // instance it has.
    Kelto_CollisionFX_System::Initialise();
    EXPECT_EQ(m_xAsserts.Count("system already initialised"), 1u);
    // 40 bodies are more than one update can carry. The limit of 32 belongs to the message, and
    // the table takes them all.
    Tick([] {
        for (u32 u = 0; u < 40; ++u)
            Impact(uBOX + u, 0);
    });
    EXPECT_EQ(Entries().size(), 40u);
    EXPECT_EQ(TheRecipe().iCreated, 40);
    // A level reset stops and frees every entry and effect.
    Kelto_CollisionFX_System::Reset();
    EXPECT_TRUE(Entries().empty());
    // With no entries there is nothing to expire, so the next check goes back to the value that
    // means none is due.
    EXPECT_EQ(Kelto_CollisionFX_System::GetNextCheckTime(), Kelto_CollisionFX_System::fNO_CHECK);
    Tick([] { Impact(uBOX, 0); });
    EXPECT_EQ(Entries().size(), 1u) << "the table works on after a reset";
    // The one report is the repeated initialisation, so the calls without an instance and the
    // reset raised none.
    EXPECT_EQ(m_xAsserts.Count(), 1u) << m_xAsserts.Text();
}

TEST_P(CollisionFXSystemTest, LookupsFindExactlyTheTablesEntriesThroughGrowthAndEveryKindOfRemoval)
{
    StartSystem(true);
    // 300 pairs of 25 bodies, either type: the lookup index grows twice on the way.
    std::vector<Kelto_CollisionFX_Entry> axKeys;
    // 25 bodies give 25 * 24 / 2 = 300 pairs. Each pair occurs once, with a type taken from the
    // parity of its sum, so asking for the other type must find nothing.
    for (u32 uA = 12900; uA < 12925; ++uA)
        for (u32 uB = uA + 1; uB < 12925; ++uB)
            axKeys.emplace_back(uB, uA, (s32)((uA + uB) % 2));
    ASSERT_EQ(axKeys.size(), 300u);
    // Allocates straight from the keys, with no reports or effects, so the lookups are tested on
    // their own. The keys are copies held by the test and stay usable after the entries are gone.
    for (const Kelto_CollisionFX_Entry& rxKey : axKeys)
        ASSERT_NE(Kelto_CollisionFX_System::AllocateEntry(rxKey), nullptr);
    // Checks the lookups against a walk over the table: an entry must be found by its own key as
    // that very pointer. Run after each kind of change, it catches an index that still points to a
    // removed entry or has lost a remaining one.
    auto ExpectAgreement = [&](const char* szWhen) {
        SCOPED_TRACE(szWhen);
        const std::vector<Kelto_CollisionFX_Entry*> apx = Entries();
        EXPECT_EQ(apx.size(), Kelto_CollisionFX_System::GetNumEntries());
        for (Kelto_CollisionFX_Entry* px : apx)
        {
            EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(*px), px) << px->m_uGuid1 << " " << px->m_uGuid2;
            // Either order names the same entry; the other type names none.
            EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(px->m_uGuid2, px->m_uGuid1, px->m_iType)), px);
            EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(px->m_uGuid1, px->m_uGuid2, 1 - px->m_iType)),
                      nullptr);
        }
    };
    ExpectAgreement("after the inserts");

    Kelto_CollisionFX_System::RemoveEntriesOfGuid(12905, true);
    // The body 12905 meets each of the other 24 once, so 24 entries go and 276 are left.
    EXPECT_EQ(Kelto_CollisionFX_System::GetNumEntries(), 300u - 24u);
    for (u32 u = 12900; u < 12925; ++u)
        for (s32 iType : {0, 1})
            EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(12905, u, iType)), nullptr) << u;
    ExpectAgreement("after a body's entries went");

    // Every third remaining key by its own removal, in both orders of the pair.
    u32 uRemoved = 0;
    for (size_t u = 0; u < axKeys.size(); u += 3)
    {
        const Kelto_CollisionFX_Entry& rxKey = axKeys[u];
        // These pairs went with the body above, so removing them again would return false and
        // upset the count.
        if (rxKey.m_uGuid1 == 12905 || rxKey.m_uGuid2 == 12905)
            continue;
        // The first call names the pair the other way round, which the key's normalisation must
        // undo. The second, in the stored order, finds nothing, since each key had a single entry.
        EXPECT_TRUE(Kelto_CollisionFX_System::RemoveEntry(rxKey.m_uGuid2, rxKey.m_uGuid1, rxKey.m_iType, true));
        EXPECT_FALSE(Kelto_CollisionFX_System::RemoveEntry(rxKey.m_uGuid1, rxKey.m_uGuid2, rxKey.m_iType, true));
        ++uRemoved;
    }
    EXPECT_EQ(Kelto_CollisionFX_System::GetNumEntries(), 276u - uRemoved);
    ExpectAgreement("after single removals");

    // A reset forgets them all; the same keys can be made again.
    Kelto_CollisionFX_System::Reset();
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(axKeys[0]), nullptr);
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(axKeys[299]), nullptr);
    // The index starts over after a reset, so it has to take an old key as new and return the new
    // entry for it.
    Kelto_CollisionFX_Entry* pxAgain = Kelto_CollisionFX_System::AllocateEntry(axKeys[7]);
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(axKeys[7]), pxAgain);
    ExpectAgreement("after the reset");
}

TEST_P(CollisionFXSystemTest, AKeyNamesItsNewestEntryAndEachRemovalTakesTheNewestLeft)
{
    StartSystem(true);
    // Three entries of one key, as fire-and-forget impacts of one pair make them, among others.
    const Kelto_CollisionFX_Entry xKey(uBOX, uCRATE, 0);
    Kelto_CollisionFX_Entry* apx[3];
    // Entries of a second key that shares the box are made in between, so the three of xKey are
    // not neighbours in the table and the lookup has to tell the two keys apart.
    for (Kelto_CollisionFX_Entry*& rpx : apx)
    {
        rpx = Kelto_CollisionFX_System::AllocateEntry(xKey);
        ASSERT_NE(rpx, nullptr);
        ASSERT_NE(Kelto_CollisionFX_System::AllocateEntry(Kelto_CollisionFX_Entry(uBARREL, uBOX, 0)), nullptr);
    }
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(xKey), apx[2]);
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(uCRATE, uBOX, 0)), apx[2]);

    ASSERT_TRUE(Kelto_CollisionFX_System::RemoveEntry(uCRATE, uBOX, 0, true));
    std::vector<Kelto_CollisionFX_Entry*> apxLeft = Entries();
    // Compares the pointer's value without reading through it, as the entry it named is already
    // freed.
    EXPECT_EQ(std::count(apxLeft.begin(), apxLeft.end(), apx[2]), 0) << "the newest went first";
    // The removal must uncover the next older entry of the key. An index that kept just one entry
    // per key would find nothing here although two are left.
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(xKey), apx[1]);

    // An older entry leaving by a walk leaves the key on the newest.
    Kelto_CollisionFX_System::RemoveEntriesOfGuid(uBARREL, true);
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(xKey), apx[1]);
    ASSERT_TRUE(Kelto_CollisionFX_System::RemoveEntry(uBOX, uCRATE, 0, true));
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(xKey), apx[0]);
    ASSERT_TRUE(Kelto_CollisionFX_System::RemoveEntry(uBOX, uCRATE, 0, true));
    EXPECT_EQ(Kelto_CollisionFX_System::FindEntry(xKey), nullptr);
    EXPECT_FALSE(Kelto_CollisionFX_System::RemoveEntry(uBOX, uCRATE, 0, true));
    // The three entries of xKey went one by one and the three of the barrel together, which
    // accounts for all six.
    EXPECT_EQ(Kelto_CollisionFX_System::GetNumEntries(), 0u);
}

TEST_P(CollisionFXSystemTest, AResetGivesBackAllTheMemoryTheTableAndItsLookupsTook)
{
    StartSystem(true);
    // Taken after the system has started, so its own memory is part of the baseline and the
    // difference is what the entries and lookups add.
    const std::size_t uBefore = Kelto_MemoryManagement_GetCurrentBytes();
    // More bodies than any other test touches, so that the lookups grow here whatever ran before.
    for (u32 u = 0; u < 1000; ++u)
        ASSERT_NE(Kelto_CollisionFX_System::AllocateEntry(Kelto_CollisionFX_Entry(13000 + u, 0, 0)), nullptr);
    EXPECT_GT(Kelto_MemoryManagement_GetCurrentBytes(), uBefore);
    Kelto_CollisionFX_System::Reset();
    // Exact equality means that the reset has to release the storage the lookups grew into.
    // Emptying them and keeping their capacity would fail here.
    EXPECT_EQ(Kelto_MemoryManagement_GetCurrentBytes(), uBefore) << "what the server's leak report lists at its end";
    // With the storage released, the first insert has to build the lookups up again from nothing.
    ASSERT_NE(Kelto_CollisionFX_System::AllocateEntry(Kelto_CollisionFX_Entry(13000, 0, 0)), nullptr);
    EXPECT_NE(Kelto_CollisionFX_System::FindEntry(Kelto_CollisionFX_Entry(13000, 0, 0)), nullptr) << "and works on after it";
}
