// The shared bullet-camera record a server passes from one client to its partner.

#include <gtest/gtest.h>

#include <string>

#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"
#include "tests/project/talmor/game/independent/network/talmor_bulletcamrecord_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using talmor_bulletcam_test::PackRecord;
using talmor_bulletcam_test::RecordShape;

namespace
{
// Gives the reason for a refusal, or null when the record is taken; the firer's GUID comes back
// through ruFirer.
const char* Check(const std::vector<u8>& auc, u32& ruFirer)
{
    return Talmor_BulletCamRecord::Check(auc.data(), static_cast<u32>(auc.size()), ruFirer);
}

// Starts from the default shape and applies one change function. The lambdas passed in capture
// nothing, so they convert to the plain function pointer.
RecordShape Shape(void (*pfnChange)(RecordShape&))
{
    RecordShape x;
    pfnChange(x);
    return x;
}
} // namespace

TEST(BulletCamRecord, WholeRecordsWithinTheReplayRecordsRoomAreTaken)
{
    Kelto_TestAssertCapture xCapture;
    struct Case
    {
        const char* szName;
        RecordShape xShape;
    };
    // Several of these sit right on a limit: 20 path nodes, 10 body parts and 4 poses are taken
    // here, and one more of each is refused in the next test.
    const Case axCases[] = {
        {"the usual shot", RecordShape()},
        {"every path node the record holds", Shape([](RecordShape& x) { x.uNodes = 20; })},
        {"every damaged body part", Shape([](RecordShape& x) { x.uBodyParts = 10; })},
        {"no damaged body part", Shape([](RecordShape& x) { x.uBodyParts = 0; })},
        {"four victim poses", Shape([](RecordShape& x) {
             x.uPoses = 4;
             x.aucPoseBytes.assign(40, 0x5A);
         })},
        {"a firer in the widest GUID class", Shape([](RecordShape& x) { x.uFirer = 0xFFFFFF; })},
    };
    for (const Case& c : axCases)
    {
        u32 uFirer = 0;
        const std::vector<u8> auc = PackRecord(c.xShape);
        const char* szWhy = Check(auc, uFirer);
        // The reason is streamed only when the check fails, and then it is not null.
        EXPECT_EQ(szWhy, nullptr) << c.szName << ": " << szWhy;
        EXPECT_EQ(uFirer, c.xShape.uFirer) << c.szName;
    }
    // Taking a record must also be silent: no assertion may be raised on the way.
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

// A record is refused before any field is read past its end, and without a report of the
// reader's: the partner's reader would otherwise take what the record cannot hold.
TEST(BulletCamRecord, CountsBeyondTheRecordAndCutRecordsAreRefused)
{
    Kelto_TestAssertCapture xCapture;
    struct Case
    {
        const char* szName;
        RecordShape xShape;
        const char* szWhy;
    };
    // uNodes and uBodyParts change what is packed, while the count fields change only the number
    // written. A count of 9 over four nodes is within the limit, so the reader runs out of data;
    // 31 is refused for its size. Bytes left over are refused too, so a record may not be longer
    // than its contents.
    const Case axCases[] = {
        {"21 path nodes", Shape([](RecordShape& x) { x.uNodes = 21; }), "more path nodes"},
        {"a node count of 31 over four nodes", Shape([](RecordShape& x) { x.iNodeCountField = 31; }),
         "more path nodes"},
        {"11 damaged body parts", Shape([](RecordShape& x) { x.uBodyParts = 11; }), "more damaged body parts"},
        {"a body-part count of 15 over two", Shape([](RecordShape& x) { x.iBodyPartCountField = 15; }),
         "more damaged body parts"},
        {"five victim poses", Shape([](RecordShape& x) {
             x.uPoses = 5;
             x.aucPoseBytes.assign(40, 0x5A);
         }),
         "more victim poses"},
        {"a path node of kind 7", Shape([](RecordShape& x) { x.uNodeType7At = 1; }), "no known type"},
        {"more nodes said than sent", Shape([](RecordShape& x) { x.iNodeCountField = 9; }), "ends inside"},
        {"poses said but none sent", Shape([](RecordShape& x) { x.uPoses = 2; }), "ends inside"},
        {"bytes after a record without poses", Shape([](RecordShape& x) { x.aucPoseBytes.assign(3, 0); }),
         "past the end"},
    };
    for (const Case& c : axCases)
    {
        u32 uFirer = 0;
        const char* szWhy = Check(PackRecord(c.xShape), uFirer);
        ASSERT_NE(szWhy, nullptr) << c.szName;
        // Looks for part of the text, so each case must fail for its own reason and not just fail.
        EXPECT_NE(std::string(szWhy).find(c.szWhy), std::string::npos) << c.szName << ": " << szWhy;
    }
    // Cut anywhere, the record is refused: the last byte always holds some of its bits.
    const std::vector<u8> aucWhole = PackRecord(RecordShape());
    // Tries every shorter length, from 0 to one byte less than the whole.
    for (u32 uLength = 0; uLength < aucWhole.size(); ++uLength)
    {
        u32 uFirer = 0;
        const std::vector<u8> aucCut(aucWhole.begin(), aucWhole.begin() + uLength);
        // data() of an empty vector may or may not be null, so length 0 is paired with null
        // explicitly.
        EXPECT_NE(Talmor_BulletCamRecord::Check(aucCut.empty() ? nullptr : aucCut.data(), uLength, uFirer), nullptr)
            << uLength << " of " << aucWhole.size() << " bytes";
    }
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

// What the shooter's machine packs, the partner's reads back field for field.
TEST(BulletCamRecord, ARecordPacksAndUnpacksToTheSameFields)
{
    Talmor_BulletCamRecord::Record xOut;
    xOut.uFirerGuid = 10000001;
    xOut.uNumNodes = 3;
    xOut.axNodes[0].m_xPosition = Kelto_Vector_3(1.0f, -2.0f, 3.0f);
    xOut.axNodes[0].SetKind(TALMOR_BULLETPATH_START);
    xOut.axNodes[1].m_xPosition = Kelto_Vector_3(5.0f, -2.0f, 9.0f);
    xOut.axNodes[1].SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 12);
    // The kind and the flags share one field, so the flags are added after SetKind with an OR that
    // keeps the kind.
    xOut.axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_VICTIM | Talmor_BulletPathNode::FLAG_ACTOR;
    xOut.axNodes[1].m_uEntityGuid = 20000;
    xOut.axNodes[2].m_xPosition = Kelto_Vector_3(6.0f, -2.0f, 11.0f);
    xOut.axNodes[2].SetKind(TALMOR_BULLETPATH_WORLD_HIT);
    // The world hit carries a value that needs all 32 bits, where the entity hit has a small GUID;
    // both must come back unchanged.
    xOut.axNodes[2].m_uEntityGuid = 0xABCD1234u;
    xOut.fScore = 12.5f;
    xOut.uSequenceBlueprint = 0x12345678u;
    xOut.uSequenceID = 3;
    xOut.uStartPhaseID = 0;
    xOut.uTravelPhaseID = 16;
    xOut.uHitPhaseID = 2;
    xOut.bStartPhaseDropped = true;
    xOut.uNumDamagedBodyParts = 2;
    xOut.auDamagedBodyParts[0] = 0xCAFEF00Du;
    xOut.auDamagedBodyParts[1] = 7;
    // Two victims' poses: one without a controller tree, one with an empty root group.
    xOut.uNumVictimPoses = 2;
    // Only a few fields of each pose are set; the checks on m_aiRegion[1] and m_aiInterval[0] show
    // that entries left alone come back as -1.
    xOut.axVictimPoses[0].m_iMoveState = 3;
    xOut.axVictimPoses[0].m_aiRegion[0] = 2;
    xOut.axVictimPoses[1].m_iAimingState = 5;
    xOut.axVictimPoses[1].m_aiInterval[1] = 1;
    xOut.axVictimPoses[1].m_pxTree = new Talmor_AnimationSnapshot_Group();
    Kelto_BitPacker xPacker(512);
    ASSERT_TRUE(Talmor_BulletCamRecord::Pack(xOut, xPacker));
    u32 uSize = 0;
    const u8* pData = xPacker.GetPackedData(uSize);
    Talmor_BulletCamRecord::Record xIn;
    // Null means success, as with Check; otherwise the reason is returned.
    ASSERT_EQ(Talmor_BulletCamRecord::Unpack(pData, uSize, xIn), nullptr);
    EXPECT_EQ(xIn.uFirerGuid, xOut.uFirerGuid);
    ASSERT_EQ(xIn.uNumNodes, 3u);
    for (u32 u = 0; u < 3; ++u)
    {
        // Positions, like the score below, are compared with a tolerance because packing may round
        // them; flags, GUIDs and IDs must match exactly.
        EXPECT_NEAR((xIn.axNodes[u].m_xPosition - xOut.axNodes[u].m_xPosition).Magnitude(), 0.0f, 0.02f) << u;
        EXPECT_EQ(xIn.axNodes[u].m_uTypeAndFlags, xOut.axNodes[u].m_uTypeAndFlags) << u;
    }
    EXPECT_EQ(xIn.axNodes[1].m_uEntityGuid, 20000u);
    EXPECT_EQ(xIn.axNodes[2].m_uEntityGuid, 0xABCD1234u);
    EXPECT_NEAR(xIn.fScore, 12.5f, 0.01f);
    EXPECT_EQ(xIn.uSequenceBlueprint, 0x12345678u);
    EXPECT_EQ(xIn.uSequenceID, 3u);
    EXPECT_EQ(xIn.uStartPhaseID, 0u);
    EXPECT_EQ(xIn.uTravelPhaseID, 16u);
    EXPECT_EQ(xIn.uHitPhaseID, 2u);
    EXPECT_TRUE(xIn.bStartPhaseDropped);
    ASSERT_EQ(xIn.uNumDamagedBodyParts, 2u);
    EXPECT_EQ(xIn.auDamagedBodyParts[0], 0xCAFEF00Du);
    EXPECT_EQ(xIn.auDamagedBodyParts[1], 7u);
    ASSERT_EQ(xIn.uNumVictimPoses, 2u);
    EXPECT_EQ(xIn.axVictimPoses[0].m_iMoveState, 3);
    EXPECT_EQ(xIn.axVictimPoses[0].m_aiRegion[0], 2);
    EXPECT_EQ(xIn.axVictimPoses[0].m_aiRegion[1], -1);
    EXPECT_EQ(xIn.axVictimPoses[0].m_pxTree, nullptr);
    EXPECT_EQ(xIn.axVictimPoses[1].m_iAimingState, 5);
    EXPECT_EQ(xIn.axVictimPoses[1].m_aiInterval[0], -1);
    EXPECT_EQ(xIn.axVictimPoses[1].m_aiInterval[1], 1);
    EXPECT_NE(xIn.axVictimPoses[1].m_pxTree, nullptr) << "the second pose's tree follows the first pose";

    // A packer too small for the record: nothing is to be sent.
    Kelto_BitPacker xSmall(6);
    EXPECT_FALSE(Talmor_BulletCamRecord::Pack(xOut, xSmall));
    xOut.uNumNodes = 21;
    // Has the same 512 that was enough for the record above, so the refusal comes from the node
    // count: 21 is one over the limit of 20.
    Kelto_BitPacker xRoomy(512);
    EXPECT_FALSE(Talmor_BulletCamRecord::Pack(xOut, xRoomy)) << "more nodes than a reader takes";
}

// A refused record leaves the reader's record as it was: none of it is applied.
TEST(BulletCamRecord, ARefusedRecordChangesNothing)
{
    // Two counts over their limits and one record that ends too early, so that refusal is tried
    // for more than one reason.
    const RecordShape axShapes[] = {Shape([](RecordShape& x) { x.uNodes = 21; }),
                                    Shape([](RecordShape& x) { x.uBodyParts = 11; }),
                                    Shape([](RecordShape& x) { x.iNodeCountField = 9; })};
    for (const RecordShape& xShape : axShapes)
    {
        const std::vector<u8> auc = PackRecord(xShape);
        Talmor_BulletCamRecord::Record xIn;
        // A marker the refused record must not overwrite; a reader that filled xIn directly as it
        // went could replace it with the record's own firer.
        xIn.uFirerGuid = 4242;
        EXPECT_NE(Talmor_BulletCamRecord::Unpack(auc.data(), static_cast<u32>(auc.size()), xIn), nullptr);
        EXPECT_EQ(xIn.uFirerGuid, 4242u);
        EXPECT_EQ(xIn.uNumNodes, 0u);
    }
}
