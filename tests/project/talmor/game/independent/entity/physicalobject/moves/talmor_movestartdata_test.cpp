/*
 * Checks that three kinds of move start record are written and read at fixed byte offsets, and
 * that a bad payload refuses the start. Hand-written little-endian byte images are the reference.
 * RequestFor wraps such bytes in a start message, and a Read function turns the message into READ,
 * REFUSED or NONE. The small wrappers give the three record kinds one function type, so one loop
 * can run the same checks over them. Refusals are reported through a limiter that keeps its count
 * between calls, so a test resets it before counting reports.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "support/kelto_test_asserts.h"

namespace
{
const f32 fSTART_NAN = std::numeric_limits<f32>::quiet_NaN();
const f32 fSTART_INF = std::numeric_limits<f32>::infinity();

// 60 bytes: header (move 0x12345678, flags 1), position (1, -2, 0.5), direction (0, 0, -1),
// auxiliary (3, 4, 2), key 0xAABBCCDD, blueprint 0x01020304, target 1001, stow, no placement.
const std::vector<u8> axGOLDEN_START_DATA = {
    0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00,                                     // header
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F,             // 8
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF,             // 20
    0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0x40,             // 32
    0xDD, 0xCC, 0xBB, 0xAA, 0x04, 0x03, 0x02, 0x01, 0xE9, 0x03, 0x00, 0x00,             // 44
    0x01, 0x01, 0x00, 0x00};                                                            // 56

// 36 bytes: move 0xF8485345, animation 0x11223344, turn 0.5, reference (2, -1, 3, 1, 7).
const std::vector<u8> axGOLDEN_TRANSITION = {
    0x45, 0x53, 0x48, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11,
    0x00, 0x00, 0x00, 0x3F, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
    0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00};

// 108 bytes as little-endian words: move 0x7DA488E7, target (1, 0, 3) mode 3, the orientation
// turned half round (row-major) mode 1, held, tweens 0.5 and 0.25, no early tween-out, no
// animation, keeps running, move state 2, in the states group, speed 1, its own duration 1.0.
std::vector<u8> GoldenTargetRecord()
{
    // The word index times four is the byte offset: word 5 is the position mode at 20, words 6 to
    // 14 are the matrix at 24 to 56, and word 26 is the duration at 104. Floats appear as their
    // bit patterns, so 0x3E800000 is 0.25.
    const u32 auWords[27] = {0x7DA488E7, 0x00000000, 0x3F800000, 0x00000000, 0x40400000, 3,
                             0xBF800000, 0,          0,          0,          0x3F800000, 0,
                             0,          0,          0xBF800000, 1,          1,          0x3F000000,
                             0x3E800000, 0,          0,          1,          2,          1,
                             1,          0,          0x3F800000};
    std::vector<u8> ax;
    // Shifting puts the low byte first whatever the host's byte order: 0x7DA488E7 becomes E7 88 A4
    // 7D.
    for (u32 u : auWords)
        for (u32 uByte = 0; uByte < 4; ++uByte)
            ax.push_back(static_cast<u8>(u >> (8 * uByte)));
    return ax;
}

// The object form of axGOLDEN_START_DATA. The two must change together, because the write test
// compares them byte for byte.
Talmor_MoveStartData GoldenStartData()
{
    Talmor_MoveStartData x;
    x.SetMoveHash(0x12345678);
    // Gives the 1 in the second header word, bytes 4 to 7.
    x.SetFlag0(true);
    x.m_xStartPosition = Kelto_Vector_3(1.0f, -2.0f, 0.5f);
    x.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
    x.m_xAuxiliaryVector = Kelto_Vector_3(3.0f, 4.0f, 2.0f);
    x.m_uAnimationKey = 0xAABBCCDD;
    x.m_uMoveBlueprintHash = 0x01020304;
    x.m_uTargetGuid = 1001;
    x.m_bStowWeapon = true;
    x.m_bNoValidPlacement = true;
    return x;
}

// The object form of GoldenTargetRecord, field for field, and it must be kept in step with it.
Talmor_TargetPosAndOriStartData GoldenTarget()
{
    Talmor_TargetPosAndOriStartData x;
    x.SetMoveHash(0x7DA488E7);
    x.m_xTargetPosition = Kelto_Vector_3(1.0f, 0.0f, 3.0f);
    x.m_uPositionMode = 3;
    // A half turn about y: x and z change sign and y stays. The last element, e33, lands at byte
    // 56.
    x.m_xTargetOrientation = Kelto_Matrix_3x3(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    x.m_uOrientationMode = 1;
    x.m_bLeaveAtEnd = true;
    x.m_fTweenIn = 0.5f;
    x.m_fTweenOut = 0.25f;
    x.m_bAnimatedTween = false;
    x.m_uAnimHash = 0;
    x.m_bMoveFlag = true;
    x.m_uMovementState = 2;
    x.m_bPlayInMovementGroup = true;
    x.m_uMovementSpeed = 1;
    // With this off the record's own m_fDuration counts, which is why a non-finite duration
    // refuses the start in the tests below.
    x.m_bDurationFromMove = false;
    x.m_fDuration = 1.0f;
    return x;
}

// The request the movement system hands a move for this payload.
Kelto_Message_MoveStart RequestFor(const std::vector<u8>& axPayload)
{
    Kelto_Message_MoveStart xRequest;
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // that return void.
    EXPECT_TRUE(xRequest.Read(axPayload.data(), static_cast<u32>(axPayload.size())));
    return xRequest;
}

// Overwrites four bytes of a payload with a float, low byte first, so 0.5 goes in as 00 00 00 3F.
// There is no bounds check: uOffset + 4 must not exceed the vector's size.
void PutFloat(std::vector<u8>& ax, u32 uOffset, f32 f)
{
    u32 u;
    // Copies the bits instead of converting the value, so NaN and infinity reach the payload
    // unchanged.
    std::memcpy(&u, &f, 4);
    for (u32 uByte = 0; uByte < 4; ++uByte)
        ax[uOffset + uByte] = static_cast<u8>(u >> (8 * uByte));
}

// One reader of a record over a payload, as a move's Start calls it.
struct StartDataReader
{
    const char* szName;
    // A whole, valid payload for this reader. Tests cut, extend or spoil copies of it.
    std::vector<u8> axRecord;
    Talmor_StartDataResult (*pfnRead)(const Kelto_Message_MoveStart*);
};

// The record read is a local that is dropped on return, so only the result and any report can be
// checked through this wrapper.
Talmor_StartDataResult ReadCommon(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData x;
    return Talmor_ReadMoveStartData(pxRequest, x);
}
Talmor_StartDataResult ReadTarget(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_TargetPosAndOriStartData x;
    return Talmor_ReadTargetPosAndOriStartData(pxRequest, x);
}
Talmor_StartDataResult ReadTransition(const Kelto_Message_MoveStart* pxRequest)
{
    Talmor_MoveStartData_MovementStateTransition x;
    return Talmor_ReadMovementStateTransitionStartData(pxRequest, x);
}

// Builds the table afresh on each call. A range-for over the returned temporary is fine, since the
// language keeps it alive until the loop ends.
std::vector<StartDataReader> Readers()
{
    return {{"common", axGOLDEN_START_DATA, &ReadCommon},
            {"targeted", GoldenTargetRecord(), &ReadTarget},
            {"transition", axGOLDEN_TRANSITION, &ReadTransition}};
}
} // namespace

TEST(MoveStartData, RecordsAreWrittenAndReadAtTheirOffsets)
{
    // The sizes are fatal checks because the reads below pass uSIZE, or 36 and 108 directly, as
    // the length of these arrays.
    ASSERT_EQ(axGOLDEN_START_DATA.size(), Talmor_MoveStartData::uSIZE);
    ASSERT_EQ(axGOLDEN_TRANSITION.size(), Talmor_MoveStartData_MovementStateTransition::uSIZE);
    ASSERT_EQ(GoldenTargetRecord().size(), Talmor_TargetPosAndOriStartData::uSIZE);

    // Stale bytes in the buffer must not survive a write.
    std::vector<u8> axWritten(Talmor_MoveStartData::uSIZE, 0xCD);
    GoldenStartData().Write(axWritten.data());
    // Bytes 58 and 59 follow the two flag bytes and are zero in the reference, so a Write that
    // skipped them would leave 0xCD there and fail.
    EXPECT_EQ(axWritten, axGOLDEN_START_DATA);
    Talmor_MoveStartData xRead;
    // Reads the reference bytes and not axWritten, so that a matching mistake in Write and Read
    // cannot cancel out.
    ASSERT_TRUE(xRead.Read(axGOLDEN_START_DATA.data(), Talmor_MoveStartData::uSIZE));
    EXPECT_EQ(xRead.GetMoveHash(), 0x12345678u);
    EXPECT_TRUE(xRead.GetFlag0());
    EXPECT_EQ(xRead.m_xStartPosition.y, -2.0f);
    EXPECT_EQ(xRead.m_xStartPosition.z, 0.5f);
    EXPECT_EQ(xRead.m_xStartDirection.z, -1.0f);
    EXPECT_EQ(xRead.m_xAuxiliaryVector.x, 3.0f);
    EXPECT_EQ(xRead.m_xAuxiliaryVector.y, 4.0f);
    EXPECT_EQ(xRead.m_uAnimationKey, 0xAABBCCDDu);
    EXPECT_EQ(xRead.m_uMoveBlueprintHash, 0x01020304u);
    EXPECT_EQ(xRead.m_uTargetGuid, 1001u);
    EXPECT_TRUE(xRead.m_bStowWeapon);
    EXPECT_TRUE(xRead.m_bNoValidPlacement);

    Talmor_MoveStartData_MovementStateTransition xTransition;
    xTransition.SetMoveHash(0xF8485345);
    xTransition.m_uAnimationHash = 0x11223344;
    xTransition.m_fTurnAngle = 0.5f;
    xTransition.m_iMoveSpeed = 2;
    // A negative value is stored as FF FF FF FF and must come back as -1, which shows the field
    // stays signed.
    xTransition.m_iAimingState = -1;
    xTransition.m_iMoveState = 3;
    xTransition.m_iBlendRegion = 1;
    xTransition.m_iAnimationIndex = 7;
    std::vector<u8> axTransition(Talmor_MoveStartData_MovementStateTransition::uSIZE, 0xCD);
    xTransition.Write(axTransition.data());
    EXPECT_EQ(axTransition, axGOLDEN_TRANSITION);
    Talmor_MoveStartData_MovementStateTransition xTransitionRead;
    ASSERT_TRUE(xTransitionRead.Read(axGOLDEN_TRANSITION.data(), 36));
    EXPECT_EQ(xTransitionRead.m_uAnimationHash, 0x11223344u);
    EXPECT_EQ(xTransitionRead.m_fTurnAngle, 0.5f);
    EXPECT_EQ(xTransitionRead.m_iMoveSpeed, 2);
    EXPECT_EQ(xTransitionRead.m_iAimingState, -1);
    EXPECT_EQ(xTransitionRead.m_iMoveState, 3);
    EXPECT_EQ(xTransitionRead.m_iBlendRegion, 1);
    EXPECT_EQ(xTransitionRead.m_iAnimationIndex, 7);

    std::vector<u8> axTarget(Talmor_TargetPosAndOriStartData::uSIZE, 0xCD);
    GoldenTarget().Write(axTarget.data());
    // Covers the matrix order too: row-major e11, e22 and e33 fall at bytes 24, 40 and 56.
    EXPECT_EQ(axTarget, GoldenTargetRecord());
    Talmor_TargetPosAndOriStartData xTargetRead;
    ASSERT_TRUE(xTargetRead.Read(axTarget.data(), 108));
    EXPECT_EQ(xTargetRead.m_xTargetPosition.z, 3.0f);
    EXPECT_EQ(xTargetRead.m_xTargetOrientation.e33, -1.0f);
    EXPECT_EQ(xTargetRead.m_fTweenOut, 0.25f);
    EXPECT_FALSE(xTargetRead.m_bDurationFromMove);
    EXPECT_EQ(xTargetRead.m_fDuration, 1.0f);
}

TEST(MoveStartData, APayloadShorterThanItsRecordRefusesTheStart)
{
    for (const StartDataReader& rxReader : Readers())
    {
        SCOPED_TRACE(rxReader.szName);
        const u32 uRecord = static_cast<u32>(rxReader.axRecord.size());
        // The two ends of the refused range: the bare message, and one byte under the record,
        // which is 59, 107 or 35 for the three readers.
        for (u32 uSize : {Kelto_Message_MoveStart::uSIZE, uRecord - 1})
        {
            SCOPED_TRACE(uSize);
            // Exactly as long as it came, so a read past its end is seen.
            const std::vector<u8> axShort(rxReader.axRecord.begin(), rxReader.axRecord.begin() + uSize);
            const Kelto_Message_MoveStart xRequest = RequestFor(axShort);
            // Without the reset, refusals counted in earlier passes could make the limiter swallow
            // this one, and the count of 1 would fail.
            Talmor_MoveStartData_GetReportLimiter().Reset();
            Kelto_TestAssertCapture xCapture;
            EXPECT_EQ(rxReader.pfnRead(&xRequest), Talmor_StartDataResult::REFUSED);
            EXPECT_EQ(xCapture.Count("fewer than"), 1u);
        }
        // One capture spans the remaining calls, so the zero count at the end covers the accepted
        // payloads as well as the requests without a record.
        Kelto_TestAssertCapture xCapture;
        const Kelto_Message_MoveStart xWhole = RequestFor(rxReader.axRecord);
        EXPECT_EQ(rxReader.pfnRead(&xWhole), Talmor_StartDataResult::READ);
        // Longer payloads carry what derived records append.
        std::vector<u8> axLonger = rxReader.axRecord;
        axLonger.resize(axLonger.size() + 4, 0);
        const Kelto_Message_MoveStart xLonger = RequestFor(axLonger);
        EXPECT_EQ(rxReader.pfnRead(&xLonger), Talmor_StartDataResult::READ);
        // A chained move, or a request built here, has no record and is not refused.
        Kelto_Message_MoveStart xBuiltHere;
        // The move hash is set, so NONE follows from the absent record and not from an empty
        // request.
        xBuiltHere.SetMoveHash(0x7DA488E7);
        EXPECT_EQ(rxReader.pfnRead(&xBuiltHere), Talmor_StartDataResult::NONE);
        EXPECT_EQ(rxReader.pfnRead(nullptr), Talmor_StartDataResult::NONE);
        EXPECT_EQ(xCapture.Count(), 0u);
    }
}

TEST(MoveStartData, AFloodOfShortPayloadsWritesOnlyAFewReports)
{
    // Twenty bytes hold the 8-byte header and the 12-byte start position, and end just where the
    // direction would begin.
    const std::vector<u8> axShort(axGOLDEN_START_DATA.begin(), axGOLDEN_START_DATA.begin() + 20);
    const Kelto_Message_MoveStart xRequest = RequestFor(axShort);
    Talmor_MoveStartData_GetReportLimiter().Reset();
    Kelto_TestAssertCapture xCapture;
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(ReadCommon(&xRequest), Talmor_StartDataResult::REFUSED);
    // The first four, then each power of two up to 512.
    EXPECT_EQ(xCapture.Count("fewer than"), 11u);
}

TEST(MoveStartData, NonFiniteVectorsRefuseTheStart)
{
    struct Case
    {
        const char* szName;
        std::vector<u8> axRecord;
        // Counted from the start of the payload, header included, so the first vector begins at 8
        // and its z is at 16.
        u32 uOffset;
        f32 fValue;
        Talmor_StartDataResult (*pfnRead)(const Kelto_Message_MoveStart*);
        const char* szReport; // null: the start goes on without a report
    };
    std::vector<u8> axOwnDuration = GoldenTargetRecord();
    std::vector<u8> axAnimDuration = GoldenTargetRecord();
    // Only this flag differs from axOwnDuration. It makes the reader ignore the float at 104,
    // which the last case then spoils.
    axAnimDuration[Talmor_TargetPosAndOriStartData::uOFFSET_DURATION_FROM_MOVE] = 1;
    const char* szSTART = "Invalid start position, direction or vector for move";
    // Each case spoils a single float. The same offset can mean different fields: 40 is the
    // auxiliary z in the common record (32 + 8) but e22 in the targeted one (24 + 4 * 4).
    const Case axCases[] = {
        {"start position x", axGOLDEN_START_DATA, 8, fSTART_NAN, &ReadCommon, szSTART},
        {"start position z", axGOLDEN_START_DATA, 16, fSTART_INF, &ReadCommon, szSTART},
        {"start direction y", axGOLDEN_START_DATA, 24, -fSTART_INF, &ReadCommon, szSTART},
        {"auxiliary z", axGOLDEN_START_DATA, 40, fSTART_NAN, &ReadCommon, szSTART},
        {"target x", axOwnDuration, 8, fSTART_NAN, &ReadTarget, "Invalid target position for move"},
        {"target z", axOwnDuration, 16, fSTART_INF, &ReadTarget, "Invalid target position for move"},
        {"orientation e22", axOwnDuration, 40, fSTART_NAN, &ReadTarget, "Invalid target orientation for move."},
        {"orientation e33", axOwnDuration, 56, fSTART_INF, &ReadTarget, "Invalid target orientation for move."},
        {"own duration", axOwnDuration, 104, fSTART_NAN, &ReadTarget, "Invalid track duration for move"},
        {"turn angle", axGOLDEN_TRANSITION, 12, fSTART_NAN, &ReadTransition, "Invalid turn angle for move"},
        // The animation's length is used, so the unused duration harms nothing.
        {"unused duration", axAnimDuration, 104, fSTART_NAN, &ReadTarget, nullptr},
    };
    for (const Case& rxCase : axCases)
    {
        SCOPED_TRACE(rxCase.szName);
        // A copy, because the case is const and its record must stay intact.
        std::vector<u8> axPayload = rxCase.axRecord;
        PutFloat(axPayload, rxCase.uOffset, rxCase.fValue);
        const Kelto_Message_MoveStart xRequest = RequestFor(axPayload);
        Talmor_MoveStartData_GetReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        if (rxCase.szReport)
        {
            EXPECT_EQ(rxCase.pfnRead(&xRequest), Talmor_StartDataResult::REFUSED);
            EXPECT_EQ(xCapture.Count(rxCase.szReport), 1u);
            // Together with the count above, this shows that the one report is the expected one
            // and that no second check fires on the same value.
            EXPECT_EQ(xCapture.Count(), 1u);
        }
        else
        {
            EXPECT_EQ(rxCase.pfnRead(&xRequest), Talmor_StartDataResult::READ);
            EXPECT_EQ(xCapture.Count(), 0u);
        }
    }
}
