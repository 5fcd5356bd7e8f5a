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
const char* Check(const std::vector<u8>& auc, u32& ruFirer)
{
    return Talmor_BulletCamRecord::Check(auc.data(), static_cast<u32>(auc.size()), ruFirer);
}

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
        EXPECT_EQ(szWhy, nullptr) << c.szName << ": " << szWhy;
        EXPECT_EQ(uFirer, c.xShape.uFirer) << c.szName;
    }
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
        EXPECT_NE(std::string(szWhy).find(c.szWhy), std::string::npos) << c.szName << ": " << szWhy;
    }
    // Cut anywhere, the record is refused: the last byte always holds some of its bits.
    const std::vector<u8> aucWhole = PackRecord(RecordShape());
    for (u32 uLength = 0; uLength < aucWhole.size(); ++uLength)
    {
        u32 uFirer = 0;
        const std::vector<u8> aucCut(aucWhole.begin(), aucWhole.begin() + uLength);
        EXPECT_NE(Talmor_BulletCamRecord::Check(aucCut.empty() ? nullptr : aucCut.data(), uLength, uFirer), nullptr)
            << uLength << " of " << aucWhole.size() << " bytes";
    }
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}
