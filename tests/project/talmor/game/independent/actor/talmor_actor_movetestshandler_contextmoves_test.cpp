#include <gtest/gtest.h>

#include "project/talmor/game/independent/camera/talmor_actor_camera.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/triggers/talmor_cliententity_airlock.h"
#include "project/talmor/game/independent/entity/triggers/talmor_serverentity_airlock.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/talmor_actor_movetestshandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_clientactor_frameservices.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_actor_fixture.h"

namespace
{
typedef Talmor_Actor_MoveTestsHandler CtxMoves;

u32 CtxLoad32(const std::vector<u8>& auc, u32 uOffset)
{
    u32 u = 0;
    for (u32 b = 0; b < 4; ++b)
        u |= static_cast<u32>(auc[uOffset + b]) << (8 * b);
    return u;
}

f32 CtxLoadF32(const std::vector<u8>& auc, u32 uOffset)
{
    const u32 u = CtxLoad32(auc, uOffset);
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}

// What the starts hand on: each message as it went, locally or to the network.
class CtxOutlet : public Talmor_MoveTests_Outlet
{
public:
    struct Record
    {
        u16 usID;
        std::vector<u8> aucData;
        bool bGuaranteed;
        bool bLocal;
        u32 uFrom, uTo;
    };
    void HandLocally(Talmor_ClientEntity_Actor&, Kelto_Message* pxMessage) override { Keep(pxMessage, true); }
    void Send(Kelto_Message* pxMessage) override
    {
        Keep(pxMessage, false);
        Kelto_Network::FreeMessage(pxMessage);
    }
    std::vector<Record> m_axRecords;

private:
    void Keep(const Kelto_Message* pxMessage, bool bLocal)
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        m_axRecords.push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize()),
                               pxMessage->IsUsingGuaranteedDelivery(), bLocal, pxMessage->GetFromGuid(),
                               pxMessage->GetToGuid()});
    }
};

std::vector<u8> CtxRecordOf(Talmor_ContextMove eKind, const CtxMoves::StartFacts& xFacts, bool* pbGuaranteed)
{
    Talmor_MoveStartData xData;
    xData.Clear();
    xData.m_xStartPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    bool bGuaranteed = false;
    std::vector<u8> auc(Talmor_MoveStartData::uSIZE, 0xEE);
    if (!CtxMoves::FillStartData(eKind, xFacts, xData, bGuaranteed))
        return {};
    xData.Write(auc.data());
    if (pbGuaranteed)
        *pbGuaranteed = bGuaranteed;
    return auc;
}
} // namespace

TEST(MoveTestsContextMoves, EachKindsStartRecordCarriesItsKeysHashesTargetAndFlags)
{
    struct Row
    {
        const char* szCase;
        Talmor_ContextMove eKind;
        bool bInCover, bRunning, bVariant;
        const char* szMove;
        u32 uKey, uBlueprint, uTarget;
        bool bStow, bGuaranteed;
    };
    const u32 uT = 9251;
    const Row axRows[] = {
        {"vault", 1, false, false, false, "Talmor_Move_Vault", 0xCCD2D71F, 0x9E788B94, 0, false, false},
        {"vault variant", 1, false, false, true, "Talmor_Move_Vault", 0xDFF8F904, 0x9E788B94, 0, false, false},
        {"vault in cover", 1, true, false, false, "Talmor_Move_Vault", 0x49A25A81, 0x679A7B6A, 0, false, false},
        {"vault running variant", 1, false, true, true, "Talmor_Move_Vault", 0xC7ADDD7C, 0x9FF132FE, 0, false, false},
        {"mantle", 2, false, false, false, "Talmor_Move_MantleOn", 0xBF86F17D, 0x0FD1C153, 0, false, false},
        {"mantle in cover", 2, true, false, false, "Talmor_Move_MantleOn", 0xBF86F17D, 0x317411CB, 0, false, false},
        {"mantle running", 2, false, true, false, "Talmor_Move_MantleOn", 0xE7D31E5E, 0x8A4EED9F, 0, false, false},
        {"climb", 3, false, false, false, "Talmor_Move_ClimbUp", 0xD34B9D5B, 0x451AEDB1, 0, true, false},
        {"climb in cover", 3, true, false, false, "Talmor_Move_ClimbUp", 0xD34B9D5B, 0x9644E1AD, 0, true, false},
        {"climb running", 3, false, true, false, "Talmor_Move_ClimbUp", 0x8A45D05A, 0x9B764E01, 0, true, false},
        {"high climb", 7, false, false, false, "Talmor_Move_ClimbUp", 0x3154DA5B, 0x45C8EAB1, 0, true, false},
        {"high climb in cover", 7, true, false, false, "Talmor_Move_ClimbUp", 0x3154DA5B, 0xF96344AD, 0, true, false},
        {"high climb running", 7, false, true, false, "Talmor_Move_ClimbUp", 0x774952FC, 0xE8D17101, 0, true, false},
        {"enter cover", 4, false, false, false, "Talmor_Move_EnterCover", 0, 0, 0, false, false},
        {"stand", 9, false, false, false, "Talmor_Move_ToStand", 0, 0, 0, false, false},
        {"crouch", 10, false, false, false, "Talmor_Move_ToCrouch", 0, 0, 0, false, false},
        {"corner turn", 12, false, false, false, "Talmor_Move_Cover_CornerTurn", 0, 0, 0, false, false},
        {"re-enter cover", 14, false, false, false, "Talmor_Move_EnterCover", 0, 0, 0, false, false},
        {"resuscitate", 19, false, false, false, "Talmor_Move_ResuscitationStart", 0x2A6DE81B, 0, 0, false, false},
        {"mount", 20, false, false, false, "Talmor_Move_Mount", 0x892B4CE9, 0, uT, false, false},
        {"dismount", 21, false, false, false, "Talmor_Move_Dismount", 0x9E22DD7B, 0, 0, false, false},
        {"grab body", 22, false, false, false, "Talmor_Move_GrabBody", 0, 0x51A79D01, uT, false, true},
        {"drop body", 26, false, false, false, "Talmor_Move_DropBody", 0x8E398EB5, 0, uT, false, true},
        {"drop body variant", 26, false, false, true, "Talmor_Move_DropBody", 0x38E5BA12, 0, uT, false, true},
        {"stealth kill", 28, false, false, false, "Talmor_Move_StealthKill", 0x5DBB8516, 0x9356C105, uT, false, true},
        {"stealth kill crouched", 28, false, false, true, "Talmor_Move_StealthKill", 0x81CA4C69, 0x9B4A7182, uT, false, true},
        {"stop at end", 29, false, false, false, "Talmor_Move_Cover_StopAtEnd", 0, 0, 0, false, false},
        {"search corpse", 32, false, false, false, "Talmor_Move_SearchCorpse", 0x22330324, 0, 0, false, false},
        {"use crate", 33, false, false, false, "Talmor_Move_UseCrate", 0xEF57FA9C, 0, 0, false, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        CtxMoves::StartFacts xFacts;
        xFacts.bInCover = x.bInCover;
        xFacts.bRunning = x.bRunning;
        xFacts.bVariant = x.bVariant;
        xFacts.uTargetGuid = uT;
        xFacts.uGrabPointHash = 0x51A79D01;
        xFacts.xTestDirection = Kelto_Vector_3(0.6f, 0.0f, 0.8f);
        xFacts.bPlainExitFree = true;
        bool bGuaranteed = false;
        const std::vector<u8> auc = CtxRecordOf(x.eKind, xFacts, &bGuaranteed);
        ASSERT_EQ(auc.size(), 60u);
        EXPECT_EQ(CtxLoad32(auc, 0), Talmor_GetMoveID(x.szMove));
        EXPECT_EQ(CtxLoad32(auc, 4), 0u);
        EXPECT_EQ(CtxLoadF32(auc, 8), 1.0f);
        EXPECT_EQ(CtxLoadF32(auc, 28), 1.0f);
        EXPECT_EQ(CtxLoadF32(auc, 32), 0.6f);
        EXPECT_EQ(CtxLoadF32(auc, 40), 0.8f);
        EXPECT_EQ(CtxLoad32(auc, 44), x.uKey);
        EXPECT_EQ(CtxLoad32(auc, 48), x.uBlueprint);
        EXPECT_EQ(CtxLoad32(auc, 52), x.uTarget);
        EXPECT_EQ(auc[56], x.bStow ? 1 : 0);
        EXPECT_EQ(auc[57], 0);
        EXPECT_EQ(bGuaranteed, x.bGuaranteed);
    }
}

TEST(MoveTestsContextMoves, StateDependentFieldsOfTheCoverStanceAndEdgeStarts)
{
    CtxMoves::StartFacts xFacts;
    xFacts.xTestDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xFacts.xFacing = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    // A prone request turns the cover entry into the crouch it waits for.
    xFacts.bProneRequested = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(4, xFacts, nullptr), 0), Talmor_GetMoveID("Talmor_Move_ToCrouch"));
    xFacts.bProneRequested = false;
    // The exit: sideways round the end at once, a plain exit when there is room, else the blocked one.
    xFacts.bInCover = true;
    xFacts.bEmergeSideways = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(5, xFacts, nullptr), 44), 0x92E9FC98u);
    xFacts.bSecondCoverSide = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(5, xFacts, nullptr), 44), 0x566E1C85u);
    xFacts.bPushTimeZero = false;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(5, xFacts, nullptr), 44), 0xFC836EEAu);
    xFacts.bPlainExitFree = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(5, xFacts, nullptr), 44), 0u);
    xFacts.bPlainExitFree = false;
    xFacts.bStanceRequestPending = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(5, xFacts, nullptr), 44), 0u);
    // The emerge: its auxiliary vector says which way.
    std::vector<u8> auc = CtxRecordOf(13, xFacts, nullptr);
    EXPECT_EQ(CtxLoadF32(auc, 32), 1.0f);
    EXPECT_EQ(CtxLoadF32(auc, 40), 0.0f);
    xFacts.bEmergeSideways = false;
    auc = CtxRecordOf(13, xFacts, nullptr);
    EXPECT_EQ(CtxLoadF32(auc, 32), 0.0f);
    EXPECT_EQ(CtxLoadF32(auc, 40), 1.0f);
    xFacts.bInCover = false;
    EXPECT_EQ(CtxLoadF32(CtxRecordOf(13, xFacts, nullptr), 40), 1.0f);
    // Prone: the stationary transition only when the body had to be shifted.
    EXPECT_EQ(CtxLoad32(CtxRecordOf(8, xFacts, nullptr), 44), 0u);
    xFacts.bProneShifted = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(8, xFacts, nullptr), 44), 0x209AEBDDu);
    xFacts.bWasCrouching = true;
    EXPECT_EQ(CtxLoad32(CtxRecordOf(8, xFacts, nullptr), 44), 0x772AE7C1u);
    // Going down without a place to lie; the edge turn carries the facing.
    EXPECT_EQ(CtxRecordOf(18, xFacts, nullptr)[57], 0);
    xFacts.bNoValidPlacement = true;
    EXPECT_EQ(CtxRecordOf(18, xFacts, nullptr)[57], 1);
    auc = CtxRecordOf(30, xFacts, nullptr);
    EXPECT_EQ(CtxLoad32(auc, 0), Talmor_GetMoveID("Talmor_Move_Prone_EdgeTurn"));
    EXPECT_EQ(CtxLoadF32(auc, 32), 1.0f);
}

TEST(MoveTestsContextMoves, KindsStartedElsewhereAreUnknownAndSendNothing)
{
    for (Talmor_ContextMove eKind : {0u, 6u, 11u, 15u, 16u, 17u, 23u, 24u, 25u, 27u, 31u, 34u})
    {
        SCOPED_TRACE(eKind);
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(CtxRecordOf(eKind, CtxMoves::StartFacts(), nullptr).empty());
        EXPECT_TRUE(xCapture.Has("Requested start of unknown move"));
    }
}

TEST(MoveTestsContextMoves, EveryStartAPlayersMachineSendsIsOneTheServerPassesOn)
{
    // The body grab goes as its own message, which the server checks and turns into the start.
    u32 uStarted = 0;
    for (Talmor_ContextMove eKind = 0; eKind < 64; ++eKind)
        for (const bool bProneRequested : {false, true})
        {
            SCOPED_TRACE(eKind);
            CtxMoves::StartFacts xFacts;
            xFacts.bProneRequested = bProneRequested;
            Kelto_TestAssertCapture xUnknown;
            const std::vector<u8> auc = CtxRecordOf(eKind, xFacts, nullptr);
            if (auc.empty() || eKind == 22)
                continue;
            ++uStarted;
            EXPECT_TRUE(Talmor_IsMoveStartedByPlayersMachine(CtxLoad32(auc, 0))) << std::hex << CtxLoad32(auc, 0);
        }
    EXPECT_GT(uStarted, 0u);
}

TEST(MoveTestsContextMoves, StanceAnimationKeysFollowTheStanceComeFromSpeedAndMovement)
{
    enum : u32
    {
        C = TALMOR_ACTORSTANCE_CROUCHING,
        PR = TALMOR_ACTORSTANCE_PRONE,
        S = TALMOR_ACTORSTANCE_STANDING,
        I = TALMOR_ACTORSTANCE_INCAPACITATED,
    };
    struct Row
    {
        Talmor_ContextMove eKind;
        u32 uStance, uPrevious, uSpeed;
        bool bMoving, bEmerging;
        f32 fZ;
        bool bFound;
        u32 uKey;
    };
    const Row axRows[] = {
        {8, I, S, 0, false, false, 0, true, 0x083A40F3},   {8, C, S, 2, true, false, 0, true, 0x62CE588F},
        {8, C, S, 2, false, false, 0, true, 0x772AE7C1},   {8, S, C, 1, true, false, 0, true, 0x4ADB6550},
        {8, S, C, 3, true, false, 0, true, 0x23F47B12},    {8, S, C, 0, true, false, 0, true, 0x209AEBDD},
        // Already prone: the stance it came from decides.
        {8, PR, C, 0, false, false, 0, true, 0x772AE7C1},  {9, PR, S, 2, true, false, 0, true, 0x87B1AEE4},
        {9, PR, S, 1, true, false, 0, true, 0x995C50B9},   {9, C, S, 2, true, false, 0, true, 0xD25617FA},
        {9, C, S, 0, false, false, 0, true, 0xCC8ACC4F},   {9, S, I, 0, false, false, 0, false, 0},
        {10, I, S, 0, false, false, 0, true, 0xEC0625AF},  {10, PR, S, 2, true, false, 0, true, 0x2247575E},
        {10, PR, S, 0, true, false, 0, true, 0x28896177},  {10, S, C, 1, true, false, 0, true, 0xFD898CF2},
        {10, S, C, 1, false, false, 0, true, 0xDFBAD805},  {18, C, S, 0, false, false, 0, true, 0x54A31EF9},
        {18, PR, S, 0, false, false, 0, true, 0x6E069963}, {18, S, C, 0, false, false, 0, true, 0xD74B4715},
        {5, S, C, 0, false, true, 0, true, 0xCC8ACC4F},    {5, C, S, 0, false, true, 0, false, 0},
        {5, C, S, 0, false, false, 0, true, 0x31A89E51},   {5, C, S, 1, false, false, 1, true, 0x5656A6FB},
        {5, C, S, 1, false, false, -1, true, 0x4F83447F},  {5, C, S, 1, false, false, 0, true, 0x960F1702},
        {1, S, S, 0, false, false, 0, true, 0},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(testing::Message() << x.eKind << " " << x.uStance << " " << x.uPrevious << " " << x.uSpeed);
        CtxMoves::StanceFacts xFacts;
        xFacts.uStance = x.uStance;
        xFacts.uPreviousStance = x.uPrevious;
        xFacts.uSpeedLevel = x.uSpeed;
        xFacts.bMoving = x.bMoving;
        xFacts.bEmerging = x.bEmerging;
        xFacts.xDirection = Kelto_Vector_3(0.0f, 0.0f, x.fZ);
        u32 uKey = 1;
        EXPECT_EQ(CtxMoves::ChooseStanceAnimationKey(x.eKind, xFacts, uKey), x.bFound);
        if (x.bFound)
        {
            EXPECT_EQ(uKey, x.uKey);
        }
    }
}

TEST(MoveTestsContextMoves, TheCoverSearchAlternatesSidesAndNeverRunsOutsideOneToThirtyTwoRays)
{
    Kelto_Vector_3 ax[40];
    const Kelto_Vector_3 xView(0.0f, 0.0f, 1.0f);
    ASSERT_EQ(CtxMoves::GetCoverSearchDirections(xView, 8, ax, 40), 9u);
    // The view, then 22.5 to one side and the other, then 67.5, 112.5 and 157.5 degrees, alternating.
    const f32 afDegrees[9] = {0.0f, -22.5f, 22.5f, -67.5f, 67.5f, -112.5f, 112.5f, -157.5f, 157.5f};
    // Whichever way the first turn goes, the rest alternate from it.
    const f32 fSign = std::atan2(ax[1].x, ax[1].z) < 0.0f ? 1.0f : -1.0f;
    for (u32 u = 0; u < 9; ++u)
    {
        SCOPED_TRACE(u);
        EXPECT_NEAR(std::atan2(ax[u].x, ax[u].z) / 0.017453293f, afDegrees[u] * fSign, 1e-3f);
        EXPECT_NEAR(ax[u].y, 0.0f, 1e-6f);
    }
    EXPECT_EQ(CtxMoves::GetCoverSearchDirections(xView, 0, ax, 40), 2u);
    EXPECT_EQ(CtxMoves::GetCoverSearchDirections(xView, 1000, ax, 40), 33u);
}

namespace
{
const u32 uCTX_ACTOR_GUID = 9250;
const u32 uCTX_BODY_GUID = 9251;
const u32 uCTX_PLAYER_GUID = 9252;
const u32 uCTX_OFFSET_A = 0x51A79D02;
const u32 uCTX_OFFSET_B = 0x51A79D03;
const u32 uCTX_ANIMSET_TYPE = 0x29B7D08B;
// An AI soldier of the shared test level the script test grabs.
const u32 uCTX_LEVEL_SOLDIER_GUID = 7403;

std::string CtxHex(const std::vector<u8>& auc)
{
    static const char acDigits[] = "0123456789abcdef";
    std::string s;
    for (u8 uc : auc)
    {
        s += acDigits[uc >> 4];
        s += acDigits[uc & 15];
    }
    return s;
}

TestParam CtxHashParam(u32 uKey, u32 uValue) { return {uKey, 0, 3, uValue, ""}; }
TestParam CtxFloatParam(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}

class MoveTestsContextMovesActorTest : public talmor_moves_fixture::Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Talmor_MoveTests_Outlet::Set(&m_xOutlet);
        CtxMoves::ResetParameters();
    }
    void TearDown() override
    {
        Talmor_MoveTests_Outlet::Set(nullptr);
        CtxMoves::ResetParameters();
        Fixture::TearDown();
    }
    // The context-move parameters naming the two offset blueprints, the offsets and the animation set.
    void LoadMoveTestBlueprints(bool bOffsets)
    {
        std::vector<TestBlueprint> axContext = {
            {CtxMoves::uPARAM_BLUEPRINT, CtxMoves::uPARAM_BLUEPRINT, 0,
             {CtxHashParam(0x8318E217, uCTX_OFFSET_A), CtxHashParam(0xE059C20C, uCTX_OFFSET_B)}}};
        if (bOffsets)
        {
            axContext.push_back({uCTX_OFFSET_A, uCTX_OFFSET_A, 0,
                                 {CtxFloatParam(0x4488FEC4, 0.75f), CtxFloatParam(0x4488FEC6, -0.5f)}});
            axContext.push_back({uCTX_OFFSET_B, uCTX_OFFSET_B, 0,
                                 {CtxFloatParam(0x4488FEC4, -0.75f), CtxFloatParam(0x4488FEC5, 9.0f)}});
        }
        LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE, axContext},
                        {uCTX_ANIMSET_TYPE,
                         {{talmor_moves_fixture::uANIM_SET, talmor_moves_fixture::uANIM_SET, 0,
                           {CtxHashParam(0xDFBAD805, 0x51A79D04)}}}}});
        Kelto_TestAssertCapture xQuiet;
        CtxMoves::LoadParameters(true);
    }
    std::vector<CtxOutlet::Record>& Sent() { return m_xOutlet.m_axRecords; }

    CtxOutlet m_xOutlet;
};
} // namespace

TEST_F(MoveTestsContextMovesActorTest, AIRequestsTheAIMayNotMakeOrCannotMakeNowSendNothing)
{
    LoadMoveTestBlueprints(true);
    talmor_moves_fixture::Actor* pxAI = MakeActor(uCTX_ACTOR_GUID, true);
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    MakeActor(uCTX_BODY_GUID, true);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(CtxMoves::RequestAIMove(1, pxAI, 0, nullptr, false));
        EXPECT_TRUE(xCapture.Has("AI requested a move it should not have access to!!"));
    }
    Kelto_TestAssertCapture xCapture;
    // A player's actor is never moved this way.
    EXPECT_FALSE(CtxMoves::RequestAIMove(22, pxPlayer, uCTX_BODY_GUID, nullptr, true));
    EXPECT_FALSE(CtxMoves::RequestAIMove(22, nullptr, uCTX_BODY_GUID, nullptr, true));
    // No turret of that GUID, or already on one.
    EXPECT_FALSE(CtxMoves::RequestAIMove(20, pxAI, 9260, nullptr, true));
    pxAI->SetTurretGuids(KELTO_GUID_UNREGISTERED, 9261);
    EXPECT_FALSE(CtxMoves::RequestAIMove(20, pxAI, 9260, nullptr, true));
    pxAI->SetTurretGuids(KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED);
    // No drop without a body, no resuscitation with one.
    EXPECT_FALSE(CtxMoves::RequestAIMove(26, pxAI, uCTX_BODY_GUID, nullptr, true));
    pxAI->SetCarryingBody(true);
    EXPECT_FALSE(CtxMoves::RequestAIMove(19, pxAI, 0, nullptr, true));
    pxAI->SetCarryingBody(false);
    // A body that is not there, and the actor itself: a grab of oneself would start a move inside its own.
    EXPECT_FALSE(CtxMoves::RequestAIMove(22, pxAI, 9262, nullptr, true));
    EXPECT_FALSE(CtxMoves::RequestAIMove(22, pxAI, uCTX_ACTOR_GUID, nullptr, true));
    EXPECT_EQ(pxAI->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);
    // A stance move without its animation in the set.
    EXPECT_FALSE(CtxMoves::RequestAIMove(8, pxAI, 0, nullptr, true));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(xCapture.Count(), 0u);
}

TEST_F(MoveTestsContextMovesActorTest, AnAIGrabRecordsTheBodyAndTakesTheOffsetBlueprintOfItsSide)
{
    LoadMoveTestBlueprints(true);
    talmor_moves_fixture::Actor* pxAI = MakeActor(uCTX_ACTOR_GUID, true);
    talmor_moves_fixture::Actor* pxBody = MakeActor(uCTX_BODY_GUID, true);
    const Kelto_Vector_3 xBodyAt = pxBody->GetPosition();
    for (bool bOffsetA : {true, false})
    {
        SCOPED_TRACE(bOffsetA);
        Sent().clear();
        ASSERT_TRUE(CtxMoves::RequestAIMove(22, pxAI, uCTX_BODY_GUID, nullptr, bOffsetA));
        EXPECT_EQ(pxAI->GetCarriedBodyGuid(), uCTX_BODY_GUID);
        ASSERT_EQ(Sent().size(), 2u);
        // Started here first, then sent on as already started.
        EXPECT_TRUE(Sent()[0].bLocal);
        EXPECT_FALSE(Sent()[1].bLocal);
        for (const CtxOutlet::Record& x : Sent())
        {
            EXPECT_EQ(x.usID, KELTO_MSG_MOVE_START);
            EXPECT_EQ(x.uFrom, uCTX_ACTOR_GUID);
            EXPECT_EQ(x.uTo, uCTX_ACTOR_GUID);
            ASSERT_EQ(x.aucData.size(), 60u);
            EXPECT_EQ(CtxLoad32(x.aucData, 0), Talmor_GetMoveID("Talmor_Move_GrabBody"));
            EXPECT_EQ(CtxLoadF32(x.aucData, 8), xBodyAt.x);
            EXPECT_EQ(CtxLoadF32(x.aucData, 16), xBodyAt.z);
            EXPECT_EQ(CtxLoad32(x.aucData, 48), bOffsetA ? uCTX_OFFSET_A : uCTX_OFFSET_B);
            EXPECT_EQ(CtxLoad32(x.aucData, 52), uCTX_BODY_GUID);
        }
        EXPECT_EQ(CtxLoad32(Sent()[0].aucData, 4) & 1u, 0u);
        EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 4) & 1u, 1u);
    }
    // A stance move whose animation the set has: its key goes with it, at the place asked for.
    Sent().clear();
    const Kelto_Vector_3 xAt(7.0f, 0.0f, 8.0f);
    ASSERT_TRUE(CtxMoves::RequestAIMove(10, pxAI, 0, &xAt, false));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_ToCrouch"));
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 44), 0xDFBAD805u);
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 8), 7.0f);
}

TEST_F(MoveTestsContextMovesActorTest, AIOffsetsComeFromTheirTwoBlueprintsAndAreZeroWithout)
{
    LoadMoveTestBlueprints(true);
    EXPECT_EQ(CtxMoves::GetAIOffsetA(), Kelto_Vector_3(0.75f, 0.0f, -0.5f));
    // Only X and Z are read.
    EXPECT_EQ(CtxMoves::GetAIOffsetB(), Kelto_Vector_3(-0.75f, 0.0f, 0.0f));
    CtxMoves::ResetParameters();
    LoadMoveTestBlueprints(false);
    EXPECT_EQ(CtxMoves::GetAIOffsetA(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(CtxMoves::GetAIOffsetB(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

TEST_F(MoveTestsContextMovesActorTest, APlayersStartsGoLocallyThenToTheNetworkTheGrabAsItsOwnMessage)
{
    LoadMoveTestBlueprints(true);
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves xHandler(pxPlayer);
    xHandler.Refresh();
    xHandler.SetTestDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    xHandler.SetMoveStart(Kelto_Vector_3(1.0f, 0.0f, 2.0f), Kelto_Vector_3(0.0f, 0.5f, 2.0f));
    xHandler.SetGrabPointHash(0x51A79D05);
    pxPlayer->SetCarriedBodyGuid(uCTX_LEVEL_SOLDIER_GUID);
    xHandler.SetContextMove(22);
    ASSERT_TRUE(xHandler.StartMove(false));
    EXPECT_TRUE(xHandler.IsMoveStarted());
    EXPECT_EQ(xHandler.GetContextMove(), 0u);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_TRUE(Sent()[0].bLocal);
    EXPECT_EQ(Sent()[0].usID, KELTO_MSG_MOVE_START);
    const CtxOutlet::Record& xGrab = Sent()[1];
    EXPECT_EQ(xGrab.usID, TALMOR_MSGID_GRAB_BODY);
    EXPECT_TRUE(xGrab.bGuaranteed);
    EXPECT_EQ(xGrab.uFrom, uCTX_PLAYER_GUID);
    EXPECT_EQ(xGrab.uTo, uCTX_PLAYER_GUID);
    // The server relays these very bytes: the golden record of a grab (flag bit 0 clear, the direction
    // flattened, the grab point at +48 and the body at +52). tests/scripts/server_context_moves_test.sh
    // sends the same record to the server.
    const std::string sGolden = "5c83db94000000000000803f000000000000004000000000000000000000803f"
                                "00000000000000000000803f00000000059da751eb1c000000000000";
    EXPECT_EQ(CtxHex(xGrab.aucData), sGolden);
    EXPECT_EQ(CtxHex(Sent()[0].aucData), sGolden);

    // A stealth kill goes as a guaranteed move start, marked as already started.
    Sent().clear();
    pxPlayer->SetStealthKillVictimGuid(uCTX_BODY_GUID);
    xHandler.SetContextMove(28);
    ASSERT_TRUE(xHandler.StartMove(false));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1].usID, KELTO_MSG_MOVE_START);
    EXPECT_TRUE(Sent()[1].bGuaranteed);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 4) & 1u, 1u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 52), uCTX_BODY_GUID);

    // A kind no start is made of here sends nothing and marks nothing.
    Sent().clear();
    xHandler.ClearMoveStarted();
    xHandler.SetContextMove(17);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(xHandler.StartMove(false));
        EXPECT_TRUE(xCapture.Has("Requested start of unknown move"));
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(xHandler.IsMoveStarted());
}

// An emerge from cover without a move starts the actor's camera from the body's own position and orientation.
TEST_F(MoveTestsContextMovesActorTest, AnEmergeWithoutAMoveSnapsTheCameraToTheBody)
{
    LoadMoveTestBlueprints(true);
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    pxPlayer->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
    pxPlayer->PostCreateInitialise();
    Talmor_Actor_Camera* pxCamera = pxPlayer->GetCamera();
    ASSERT_NE(pxCamera, nullptr);
    pxCamera->SetPosition(Kelto_Vector_3(9.0f, 9.0f, 9.0f));
    CtxMoves xHandler(pxPlayer);
    xHandler.Refresh();
    const Kelto_Vector_3 xAhead(0.0f, 0.0f, 1.0f);
    xHandler.SetViewDirection(xAhead);
    xHandler.SetFacingDirection(xAhead);
    pxPlayer->SetMovementState(1);
    xHandler.SetCoverMove(13);
    EXPECT_FALSE(xHandler.StartMove(true));
    ASSERT_EQ(pxPlayer->GetMovementState(false), 4u);
    EXPECT_EQ(pxCamera->GetPosition(), pxPlayer->GetPosition());
    EXPECT_EQ(pxCamera->GetOrientation().GetColumn2(), pxPlayer->GetOrientation().GetColumn2());
}

TEST_F(MoveTestsContextMovesActorTest, CoverExitEmergeAndReentryChangeTheMovementStateWithoutAMove)
{
    LoadMoveTestBlueprints(true);
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves xHandler(pxPlayer);
    xHandler.Refresh();
    const Kelto_Vector_3 xAhead(0.0f, 0.0f, 1.0f);
    xHandler.SetViewDirection(xAhead);
    xHandler.SetFacingDirection(xAhead);
    // Looking along the facing passes the emerge direction test: out of cover at once (5), emerging (13).
    pxPlayer->SetMovementState(1);
    xHandler.SetContextMove(5);
    EXPECT_FALSE(xHandler.StartMove(false));
    EXPECT_EQ(pxPlayer->GetMovementState(false), 0u);
    pxPlayer->SetMovementState(1);
    xHandler.SetCoverMove(13);
    EXPECT_FALSE(xHandler.StartMove(true));
    EXPECT_EQ(pxPlayer->GetMovementState(false), 4u);
    // Back into cover facing exactly the cover direction: pressed flat at once.
    xHandler.SetCoverMovePlace(Kelto_Vector_3(0.0f, 0.0f, 0.0f), xAhead);
    xHandler.SetContextMove(14);
    EXPECT_FALSE(xHandler.StartMove(false));
    EXPECT_EQ(pxPlayer->GetMovementState(false), 11u);
    EXPECT_TRUE(Sent().empty());
    // Looking away, the emerge is a move, out from the wall; the way back into cover is kept.
    xHandler.SetViewDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxPlayer->SetMovementState(1);
    xHandler.SetCoverMovePlace(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    xHandler.SetCoverMove(13);
    EXPECT_TRUE(xHandler.StartMove(true));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_CoverEmerge"));
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 28), -1.0f);
    EXPECT_EQ(xHandler.GetCoverMoveDirection(), xAhead);
}

namespace
{
// The player's side of the scan as a test drives it: controls held, a camera, the HUD's prompts.
class CtxPlayerSide : public Talmor_MoveTests_PlayerSide
{
public:
    bool HasInputHandler() override { return true; }
    bool IsControlHeld(u32 uControl) override
    {
        for (u32 u : m_auHeld)
            if (u == uControl)
                return true;
        return false;
    }
    bool HasFoundInteraction() override { return false; }
    bool IsContextMovePrompted() override { return m_bPrompted; }
    bool HasCamera() override { return true; }
    bool HasSpecialView() override { return false; }
    bool IsAimingThroughSights() override { return false; }
    bool IsExternallyControlled() override { return false; }
    bool IsItemInUse() override { return false; }
    bool IsWeaponBusy() override { return false; }
    void ShowPrompts(Talmor_ContextMove eContextMove, Talmor_ContextMove eCoverMove) override
    {
        m_eShownContext = eContextMove;
        m_eShownCover = eCoverMove;
        ++m_uShown;
    }
    void ClearPrompts() override { ++m_uCleared; }
    u32 GetAimingMode() override { return m_uAim; }
    bool IsReloading() override { return m_bReloading; }

    u32 m_uAim = 1;
    bool m_bReloading = false;
    std::vector<u32> m_auHeld;
    bool m_bPrompted = true;
    Talmor_ContextMove m_eShownContext = 0, m_eShownCover = 0;
    u32 m_uShown = 0, m_uCleared = 0;
};

// The actors with a physics world of the test's walls (Y down, each wall a quad facing the actor).
class MoveTestsInteractionsTest : public MoveTestsContextMovesActorTest
{
protected:
    void SetUp() override
    {
        MoveTestsContextMovesActorTest::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Physics_System::SetStepsThisFrame(1.0f);
        Kelto_Physics_System::SetFirstSubStep(true);
    }
    void TearDown() override
    {
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_Environment::Reset();
        MoveTestsContextMovesActorTest::TearDown();
    }
    // A wall across z at that depth, from the floor up to fHeight, facing -z.
    static void LoadWallAcrossZ(f32 fZ, f32 fHeight)
    {
        const std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, fZ}, {5.0f, 0.0f, fZ}, {5.0f, -fHeight, fZ}, {-5.0f, -fHeight, fZ}};
        // Both faces, whichever way the query meets them.
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
    static void Place(Talmor_ClientEntity_Actor* pxActor, const Kelto_Vector_3& xAt, f32 fYaw)
    {
        Kelto_Matrix_3x3 m;
        Kelto_Matrix_3x3::FromDirection(m, Kelto_Vector_3(std::sin(fYaw), 0.0f, std::cos(fYaw)));
        pxActor->SetTransform(xAt, m);
    }
    // A player's handler at the origin looking along +z.
    CtxMoves* PlayerHandler(talmor_moves_fixture::Actor* pxPlayer)
    {
        m_pxHandler = std::make_unique<CtxMoves>(pxPlayer);
        Place(pxPlayer, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f);
        m_pxHandler->Refresh();
        m_pxHandler->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        m_pxHandler->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_pxHandler->SetPlayerSide(&m_xSide);
        return m_pxHandler.get();
    }
public:
    void LoadBlueprintsForTest(const std::vector<TestType>& axTypes) { LoadBlueprints(axTypes); }

protected:
    CtxPlayerSide m_xSide;
    std::unique_ptr<CtxMoves> m_pxHandler;
};

const f32 fCTX_PI = 3.14159265f;
} // namespace

TEST_F(MoveTestsInteractionsTest, AStealthKillIsOfferedFromBehindAnEnemyInReachOnly)
{
    LoadMoveTestBlueprints(false);
    // The built-in reach and angles.
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxVictim = MakeActor(uCTX_BODY_GUID, true);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    struct Row
    {
        const char* szCase;
        f32 fZ, fYaw;
        bool bWall, bOffered;
    };
    const Row axRows[] = {
        {"behind it, in reach", 1.0f, 0.0f, false, true},
        {"beyond the reach", 1.6f, 0.0f, false, false},
        // Its back must be within 45 degrees of the way to it.
        {"turned 40 degrees", 1.0f, 40.0f * fCTX_PI / 180.0f, false, true},
        {"turned 50 degrees", 1.0f, 50.0f * fCTX_PI / 180.0f, false, false},
        {"facing the actor", 1.0f, fCTX_PI, false, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        Place(pxVictim, Kelto_Vector_3(0.0f, 0.0f, x.fZ), x.fYaw);
        pxHandler->SetContextMove(0);
        pxHandler->SetTestFlags(0);
        EXPECT_EQ(pxHandler->TestStealthKill(), x.bOffered);
        EXPECT_EQ(pxHandler->GetContextMove(), x.bOffered ? 28u : 0u);
        EXPECT_EQ(pxPlayer->GetStealthKillVictimGuid(), x.bOffered ? uCTX_BODY_GUID : KELTO_GUID_UNREGISTERED);
        EXPECT_TRUE(pxHandler->GetTestFlags() & CtxMoves::TEST_SKIP_STEALTH_KILL);
        if (x.bOffered)
        {
            // Towards the victim's back, at its feet.
            EXPECT_NEAR(pxHandler->GetMoveStartDirection().z, -1.0f * std::cos(x.fYaw), 1e-4f);
            EXPECT_NEAR(pxHandler->GetMoveStartPosition().z, x.fZ, 1e-4f);
        }
    }
    // A wall between them.
    LoadWallAcrossZ(0.5f, 3.0f);
    Place(pxVictim, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FALSE(pxHandler->TestStealthKill());
}

TEST_F(MoveTestsInteractionsTest, AResuscitationNeedsThePartnerWithinReachHeightViewAndSight)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxPartner = MakeActor(uCTX_BODY_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    struct Row
    {
        const char* szCase;
        Kelto_Vector_3 xAt;
        bool bForce, bOffered;
    };
    const Row axRows[] = {
        {"ahead within 2 m", {0.0f, 0.0f, 1.9f}, false, true},
        {"ahead beyond 2 m", {0.0f, 0.0f, 2.1f}, false, false},
        {"0.9 m higher", {0.0f, -0.9f, 1.0f}, false, true},
        {"1.1 m higher", {0.0f, -1.1f, 1.0f}, false, false},
        {"1.1 m lower", {0.0f, 1.1f, 1.0f}, false, false},
        // The view within 60 degrees of the way to the partner, unless forced.
        {"55 degrees aside", {std::sin(55.0f * fCTX_PI / 180.0f), 0.0f, std::cos(55.0f * fCTX_PI / 180.0f)}, false, true},
        {"65 degrees aside", {std::sin(65.0f * fCTX_PI / 180.0f), 0.0f, std::cos(65.0f * fCTX_PI / 180.0f)}, false, false},
        {"behind", {0.0f, 0.0f, -1.0f}, false, false},
        {"behind, forced", {0.0f, 0.0f, -1.0f}, true, true},
        {"right underfoot", {0.0f, 0.0f, 0.001f}, false, true},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        Place(pxPartner, x.xAt, 0.0f);
        pxHandler->SetContextMove(0);
        EXPECT_EQ(pxHandler->TestResuscitate(pxPartner, x.bForce), x.bOffered);
        EXPECT_EQ(pxHandler->GetContextMove(), x.bOffered ? 19u : 0u);
    }
    EXPECT_FALSE(pxHandler->TestResuscitate(nullptr, true));
    // Out of sight behind a wall.
    LoadWallAcrossZ(0.5f, 3.0f);
    Place(pxPartner, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FALSE(pxHandler->TestResuscitate(pxPartner, true));
}

TEST_F(MoveTestsInteractionsTest, TheCarriedBodyIsDroppedWhereItsBoxIsFreeOrTheAlternativeOnesAre)
{
    // The drop needs 1 m ahead; the alternative only 0.4 m, and its swing room tests moving bodies only.
    const Kelto_Bounding_Box xDrop(-0.3f, 0.3f, -1.0f, -0.1f, 0.2f, 1.0f);
    const Kelto_Bounding_Box xAlternative(-0.3f, 0.3f, -1.0f, -0.1f, 0.1f, 0.4f);
    auto Box = [](u32 uHash, const Kelto_Bounding_Box& b) {
        return TestBlueprint{uHash, uHash, 0,
                             {CtxFloatParam(0x47E96FB3, b.MinX), CtxFloatParam(0x47E96EC5, b.MaxX),
                              CtxFloatParam(0x47E9E412, b.MinY), CtxFloatParam(0x47E9E324, b.MaxY),
                              CtxFloatParam(0x47EA5871, b.MinZ), CtxFloatParam(0x47EA5783, b.MaxZ)}};
    };
    LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE,
                     {{CtxMoves::uPARAM_BLUEPRINT, CtxMoves::uPARAM_BLUEPRINT, 0, {}},
                      Box(0xDD0103BF, xDrop), Box(0xAB1016A8, xAlternative), Box(0x770F52BC, xDrop)}}});
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    pxHandler->SetTestDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    // Open ground: the plain drop.
    EXPECT_TRUE(pxHandler->TestDropBody());
    EXPECT_EQ(pxHandler->GetContextMove(), 26u);
    EXPECT_FALSE(pxHandler->GetTestFlags() & CtxMoves::TEST_VARIANT);
    // A wall 0.7 m ahead: only the alternative fits; the static wall does not count in its swing room.
    LoadWallAcrossZ(0.7f, 3.0f);
    pxHandler->SetContextMove(0);
    EXPECT_TRUE(pxHandler->TestDropBody());
    EXPECT_EQ(pxHandler->GetContextMove(), 26u);
    EXPECT_TRUE(pxHandler->GetTestFlags() & CtxMoves::TEST_VARIANT);
    // A wall 0.3 m ahead: nowhere to drop it.
    Kelto_Physics_Environment::Reset();
    LoadWallAcrossZ(0.3f, 3.0f);
    pxHandler->SetContextMove(0);
    pxHandler->SetTestFlags(0);
    EXPECT_FALSE(pxHandler->TestDropBody());
    EXPECT_EQ(pxHandler->GetContextMove(), 0u);
}

TEST_F(MoveTestsInteractionsTest, TheScanStartsWhatItOffersOnlyWithItsControlAndDismountsWithNothingOffered)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxVictim = MakeActor(uCTX_BODY_GUID, true);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    Place(pxVictim, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
    // Unprompted: nothing is even looked for while the context-move control is up.
    m_xSide.m_bPrompted = false;
    pxHandler->SetMoveInputDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxHandler->UpdateContextMoves();
    EXPECT_EQ(pxHandler->GetContextMove(), 0u);
    EXPECT_TRUE(Sent().empty());
    // Pressed: the kill is found and started on that frame.
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    pxHandler->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_StealthKill"));
    EXPECT_TRUE(pxHandler->IsMoveStarted());
    EXPECT_GE(m_xSide.m_uCleared, 1u);

    // Prompted, with nothing pressed, the offer goes to the HUD and nothing starts.
    Sent().clear();
    m_xSide.m_bPrompted = true;
    m_xSide.m_auHeld.clear();
    pxHandler->ClearMoveStarted();
    pxHandler->UpdateContextMoves();
    EXPECT_EQ(m_xSide.m_eShownContext, 28u);
    EXPECT_TRUE(Sent().empty());

    // A drop while carrying: the context-move control leaves it, the carry-corpse control starts it.
    const Kelto_Bounding_Box xDrop(-0.3f, 0.3f, -1.0f, -0.1f, 0.2f, 1.0f);
    pxPlayer->SetCarryingBody(true);
    pxPlayer->SetCarriedBodyGuid(uCTX_BODY_GUID);
    LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE,
                     {{0xDD0103BF, 0xDD0103BF, 0,
                       {CtxFloatParam(0x47E96FB3, xDrop.MinX), CtxFloatParam(0x47E96EC5, xDrop.MaxX),
                        CtxFloatParam(0x47E9E412, xDrop.MinY), CtxFloatParam(0x47E9E324, xDrop.MaxY),
                        CtxFloatParam(0x47EA5871, xDrop.MinZ), CtxFloatParam(0x47EA5783, xDrop.MaxZ)}}}}});
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    pxHandler->UpdateContextMoves();
    EXPECT_EQ(pxHandler->GetContextMove(), 26u);
    EXPECT_TRUE(Sent().empty());
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CARRY_CORPSE};
    pxHandler->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_DropBody"));
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 52), uCTX_BODY_GUID);
    pxPlayer->SetCarryingBody(false);

    // On a turret with nothing offered, the context-move control dismounts.
    Sent().clear();
    pxHandler->ClearMoveStarted();
    pxPlayer->SetTurretGuids(KELTO_GUID_UNREGISTERED, 9263);
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    pxHandler->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_Dismount"));
    pxPlayer->SetTurretGuids(KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED);
}

TEST_F(MoveTestsInteractionsTest, CoverIsFoundAtAWallAheadOnGroundThatMayBeStoodOnAndNotBeyondTheSearch)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    struct Row
    {
        const char* szCase;
        f32 fWallZ;
        u16 usFloorFlags;
        bool bOffered;
    };
    const Row axRows[] = {
        {"a wall 0.8 m ahead", 0.8f, 0, true},
        {"a wall 2 m ahead", 2.0f, 0, false},
        // The ground in front of the wall is flagged as no place to lie or crouch on.
        {"ground flagged 0x2000", 0.8f, 0x2000, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        Kelto_Physics_Environment::Reset();
        const f32 z = x.fWallZ;
        const std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f},
            {-5.0f, 0.0f, z}, {5.0f, 0.0f, z}, {5.0f, -1.0f, z}, {-5.0f, -1.0f, z}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
            Kelto_TestQuad(0, 3, 2, 1, x.usFloorFlags), Kelto_TestQuad(0, 1, 2, 3, x.usFloorFlags),
            Kelto_TestQuad(4, 7, 6, 5), Kelto_TestQuad(4, 5, 6, 7)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
        pxHandler->SetCoverMove(0);
        EXPECT_EQ(pxHandler->TestEnterCover(), x.bOffered);
        EXPECT_EQ(pxHandler->GetCoverMove(), x.bOffered ? 4u : 0u);
        if (x.bOffered)
        {
            // Facing out from the wall, on the ground the cover distance in front of it.
            EXPECT_NEAR(pxHandler->GetCoverMoveDirection().z, -1.0f, 1e-4f);
            EXPECT_NEAR(pxHandler->GetCoverMovePosition().z, z - CtxMoves::GetParameters().fCoverDistance, 0.01f);
            EXPECT_NEAR(pxHandler->GetCoverMovePosition().y, 0.0f, 0.02f);
        }
    }
}

TEST_F(MoveTestsContextMovesActorTest, TheServerActorsRescueOffsetsAndStanceMovesComeThroughTheAIRequests)
{
    LoadMoveTestBlueprints(true);
    MakeActor(uCTX_ACTOR_GUID, true);
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    Kelto_Vector_3 xFirst, xSecond;
    ASSERT_TRUE(rxWorld.GetRescueOffsets(uCTX_ACTOR_GUID, xFirst, xSecond));
    EXPECT_EQ(xFirst, Kelto_Vector_3(0.75f, 0.0f, -0.5f));
    EXPECT_EQ(xSecond, Kelto_Vector_3(-0.75f, 0.0f, 0.0f));
    // No twin, or no offset blueprints: no place beside the body.
    EXPECT_FALSE(rxWorld.GetRescueOffsets(9264, xFirst, xSecond));
    // The stance change the server plays is started on the twin towards the point given.
    const Kelto_Vector_3 xTo(2.0f, 0.0f, 5.0f);
    rxWorld.StartTwinMove(uCTX_ACTOR_GUID, 10, &xTo);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_ToCrouch"));
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 16), 5.0f);
    CtxMoves::ResetParameters();
    LoadMoveTestBlueprints(false);
    EXPECT_FALSE(rxWorld.GetRescueOffsets(uCTX_ACTOR_GUID, xFirst, xSecond));
}

TEST_F(MoveTestsInteractionsTest, CoverAskedForWhileProneWaitsForTheCrouchAndIsEnteredAtOnceOtherwise)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    const std::vector<Kelto_Vector_3> axVertices = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f},
        {-5.0f, 0.0f, 0.8f},  {5.0f, 0.0f, 0.8f},  {5.0f, -1.0f, 0.8f}, {-5.0f, -1.0f, 0.8f}};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3),
                                                         Kelto_TestQuad(4, 7, 6, 5), Kelto_TestQuad(4, 5, 6, 7)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    m_xSide.m_auHeld = {CtxMoves::CONTROL_COVER};
    // Prone: the cover move waits for the crouch the actor is asked for; nothing is started yet.
    pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_PRONE, true);
    pxHandler->UpdateContextMoves();
    EXPECT_EQ(pxPlayer->GetTransitionStance(), static_cast<u32>(TALMOR_ACTORSTANCE_PRONE));
    EXPECT_EQ(pxHandler->GetCoverMove(), 4u);
    EXPECT_TRUE(Sent().empty());
    // Standing: the cover is entered at once.
    pxPlayer->ChangeStance(TALMOR_ACTORSTANCE_STANDING, true);
    pxPlayer->SetTransitionStance(TALMOR_ACTORSTANCE_NONE);
    pxHandler->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_EnterCover"));
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 28), -1.0f, 1e-4f);
}

TEST_F(MoveTestsInteractionsTest, OnlyTheFirstFreeTurretInReachWithAClearApproachIsOffered)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    // Two turrets ahead facing away from the actor, registered in this order.
    std::vector<std::unique_ptr<Talmor_ClientEntity_Turret>> axTurrets;
    const u32 auGuids[2] = {9265, 9266};
    const f32 afX[2] = {0.3f, -0.3f};
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_Entity_System::SetPendingCreationGuid(auGuids[u]);
        axTurrets.push_back(std::make_unique<Talmor_ClientEntity_Turret>(TALMOR_ENTITYCLASS_TURRET, true));
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        axTurrets.back()->SetHealth(100.0f, 0.0f);
        Kelto_Matrix_3x3 m;
        Kelto_Matrix_3x3::FromDirection(m, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        axTurrets.back()->SetTransform(Kelto_Vector_3(afX[u], 0.0f, 1.5f), m);
    }
    auto Offered = [&]() {
        pxHandler->SetContextMove(0);
        pxHandler->SetTestFlags(0);
        const bool b = pxHandler->TestTurretMount();
        EXPECT_TRUE(pxHandler->GetTestFlags() & CtxMoves::TEST_SKIP_TURRET);
        return b ? pxPlayer->GetTurretGuid() : 0u;
    };
    EXPECT_EQ(Offered(), auGuids[0]);
    EXPECT_EQ(pxHandler->GetContextMove(), 20u);
    EXPECT_NEAR(pxHandler->GetMoveStartPosition().x, afX[0], 1e-4f);
    EXPECT_NEAR(pxHandler->GetMoveStartDirection().z, 1.0f, 1e-4f);
    // One in use is never offered: the next one is.
    axTurrets[0]->SetOccupierGuid(9267);
    EXPECT_EQ(Offered(), auGuids[1]);
    // Out of reach, or looked away from: none, and the pending turret is cleared.
    axTurrets[0]->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
    pxHandler->SetViewDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(Offered(), 0u);
    EXPECT_EQ(pxPlayer->GetTurretGuid(), KELTO_GUID_UNREGISTERED);
    pxHandler->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxHandler->SetPosition(Kelto_Vector_3(0.0f, 0.0f, -2.0f));
    EXPECT_EQ(Offered(), 0u);
    // A wall across the approach.
    pxHandler->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    LoadWallAcrossZ(0.5f, 3.0f);
    EXPECT_EQ(Offered(), 0u);
    for (auto& px : axTurrets)
        px->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
}

TEST_F(MoveTestsInteractionsTest, TheTurretIsTestedFirstAndWinsOverAStealthKillAlsoPossible)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxVictim = MakeActor(uCTX_BODY_GUID, true);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    Place(pxVictim, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
    Kelto_Entity_System::SetPendingCreationGuid(9268);
    Talmor_ClientEntity_Turret xTurret(TALMOR_ENTITYCLASS_TURRET, true);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    xTurret.SetHealth(100.0f, 0.0f);
    Kelto_Matrix_3x3 m;
    Kelto_Matrix_3x3::FromDirection(m, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    xTurret.SetTransform(Kelto_Vector_3(0.4f, 0.0f, 1.5f), m);
    pxHandler->SetMoveInputDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    pxHandler->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_Mount"));
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 52), 9268u);
}

// The actor's handlers and frame services ask the move tests through the handler; the frame's scan is left out
// where the actor cannot make a context move.
TEST_F(MoveTestsInteractionsTest, TheActorsServicesAnswerThroughTheHandlerAndTheFrameSkipsTheScanWhereItMust)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxVictim = MakeActor(uCTX_BODY_GUID, true);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    Place(pxVictim, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0.0f);
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    Talmor_ClientActor_FrameServices xServices;
    Talmor_ClientActor_Handlers xHandlers;
    // Without a handler: absent, and standing up from incapacitation is let through.
    EXPECT_FALSE(xServices.HasMoveTests());
    EXPECT_FALSE(xHandlers.HasMoveTests());
    EXPECT_TRUE(xServices.CanStandFromIncapacitation());
    EXPECT_TRUE(xHandlers.RequestStanceTransition(TALMOR_ACTORSTANCE_STANDING, TALMOR_ACTORSTANCE_CROUCHING));
    xServices.UpdateMoveTests();
    EXPECT_TRUE(Sent().empty());
    xServices.SetMoveTestsHandler(pxHandler);
    xHandlers.SetMoveTestsHandler(pxHandler);

    // In a cover state, or the frame after a start: no scan.
    pxPlayer->SetMovementState(1);
    xServices.UpdateMoveTests();
    EXPECT_TRUE(Sent().empty());
    pxPlayer->SetMovementState(0);
    pxHandler->SetTestFlags(CtxMoves::TEST_MOVE_STARTED);
    EXPECT_TRUE(xServices.IsMoveTestRequestPending());
    xServices.UpdateMoveTests();
    EXPECT_TRUE(Sent().empty());
    xServices.ClearMoveTestRequest();
    EXPECT_FALSE(xServices.IsMoveTestRequestPending());
    // Otherwise the frame refreshes and scans: the kill ahead starts with the control held.
    xServices.UpdateMoveTests();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_StealthKill"));
    EXPECT_TRUE(xServices.IsMoveTestRequestPending());

    // A search started at once, a crate use only offered; other tests are no requests.
    Sent().clear();
    xServices.RequestMoveTest(32, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_SearchCorpse"));
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 44), 0x22330324u);
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 20), 1.0f);
    Sent().clear();
    xServices.RequestMoveTest(33, Kelto_Vector_3(1.0f, 0.0f, 0.0f), false);
    EXPECT_EQ(xHandlers.GetPendingMoveKind(), 33u);
    xServices.RequestMoveTest(5, Kelto_Vector_3(1.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(xHandlers.GetPendingMoveKind(), 33u);
    EXPECT_TRUE(Sent().empty());

    // The stance the actor changes to makes its move pending, which the actor then starts.
    xHandlers.SetMoveTestsStance(TALMOR_ACTORSTANCE_CROUCHING);
    EXPECT_EQ(xHandlers.GetPendingMoveKind(), 10u);
    EXPECT_TRUE(xHandlers.StartPendingTransition());
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_ToCrouch"));
    EXPECT_FALSE(xHandlers.StartPendingTransition());
    Kelto_Vector_3 xSlide(9.0f, 9.0f, 9.0f);
    EXPECT_TRUE(xHandlers.GetMoveTestsVelocity(xSlide));
    EXPECT_EQ(xSlide, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // Standing up from incapacitation is the handler's crouch test: without the crouching posture in the level
    // the body is not known to fit, so it stays down.
    EXPECT_FALSE(xServices.CanStandFromIncapacitation());

    // An AI soldier's handler never scans, whatever is in reach.
    Sent().clear();
    talmor_moves_fixture::Actor* pxSoldier = MakeActor(uCTX_ACTOR_GUID, true);
    Place(pxSoldier, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f);
    CtxMoves xSoldierTests(pxSoldier);
    xSoldierTests.SetPlayerSide(&m_xSide);
    xSoldierTests.UpdateMoveTests();
    EXPECT_EQ(xSoldierTests.GetContextMove(), 0u);
    EXPECT_EQ(xSoldierTests.GetPlayerSide(), &m_xSide);
    EXPECT_TRUE(Sent().empty());
    xServices.SetMoveTestsHandler(nullptr);
    xHandlers.SetMoveTestsHandler(nullptr);
}

// The rays within half the search angle of the view reach the search distance (1.5 m), the others only the side
// distance (1.0 m): a wall behind is found at 0.8 m over the shoulder but not at 1.2 m, one ahead at 1.2 m.
TEST_F(MoveTestsInteractionsTest, CoverRaysBehindTheViewReachOnlyTheSideDistance)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    struct Row
    {
        const char* szCase;
        f32 fWallZ;
        bool bOffered;
    };
    const Row axRows[] = {
        {"ahead at 1.2 m", 1.2f, true},
        {"behind at 0.8 m", -0.8f, true},
        {"behind at 1.2 m", -1.2f, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        Kelto_Physics_Environment::Reset();
        const f32 z = x.fWallZ;
        const std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f},
            {-5.0f, 0.0f, z},     {5.0f, 0.0f, z},     {5.0f, -1.0f, z},   {-5.0f, -1.0f, z}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3),
                                                             Kelto_TestQuad(4, 7, 6, 5), Kelto_TestQuad(4, 5, 6, 7)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
        pxHandler->SetCoverMove(0);
        EXPECT_EQ(pxHandler->TestEnterCover(), x.bOffered);
        if (x.bOffered)
        {
            // Facing out from the wall found.
            EXPECT_NEAR(pxHandler->GetCoverMoveDirection().z, z > 0.0f ? -1.0f : 1.0f, 1e-3f);
        }
    }
}

namespace
{
// A solid block between the two corners, every face both ways round.
void CtxAddBlock(std::vector<Kelto_Vector_3>& rxVertices, std::vector<Kelto_TestEnvironmentPolygon>& rxPolys,
                 const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    const u16 us = static_cast<u16>(rxVertices.size());
    for (u32 u = 0; u < 8; ++u)
        rxVertices.push_back({(u & 1) ? b.x : a.x, (u & 2) ? b.y : a.y, (u & 4) ? b.z : a.z});
    const u16 aaFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : aaFaces)
    {
        rxPolys.push_back(Kelto_TestQuad(us + f[0], us + f[1], us + f[2], us + f[3]));
        rxPolys.push_back(Kelto_TestQuad(us + f[3], us + f[2], us + f[1], us + f[0]));
    }
}

// A player in cover with his back to a wall 0.6 m behind him along +z: he faces -z and looks over the wall.
class MoveTestsCoverMovementTest : public MoveTestsInteractionsTest
{
protected:
    void SetUp() override
    {
        MoveTestsInteractionsTest::SetUp();
        // The exit animation away from the wall is in the set, so the exit is a move that can be seen.
        LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE, {{CtxMoves::uPARAM_BLUEPRINT, CtxMoves::uPARAM_BLUEPRINT, 0, {}}}},
                        {uCTX_ANIMSET_TYPE,
                         {{talmor_moves_fixture::uANIM_SET, talmor_moves_fixture::uANIM_SET, 0,
                           {CtxHashParam(0x4F83447F, 0x51A79D06)}}}}});
        CtxMoves::ResetParameters();
        m_pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
        m_pxTests = PlayerHandler(m_pxPlayer);
        Place(m_pxPlayer, Kelto_Vector_3(0.0f, 0.0f, 0.0f), fCTX_PI);
        m_pxPlayer->SetMovementState(1);
    }
    // The floor, and the wall behind from x = -5 to fEndX, 0.3 m thick.
    static void LoadCover(f32 fHeight, f32 fEndX)
    {
        Kelto_Physics_Environment::Reset();
        std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
        CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(-5.0f, -fHeight, 0.6f), Kelto_Vector_3(fEndX, 0.0f, 0.9f));
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
    // One frame of the cover movement with the stick (x sideways, z forward as the camera sees it).
    Kelto_Vector_3 Frame(const Kelto_Vector_3& xStick, f32 fTime = 0.1f)
    {
        m_pxTests->Refresh();
        m_pxTests->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        m_pxTests->ClearMoveStarted();
        Kelto_Vector_3 v = xStick;
        m_pxTests->UpdateCoverMovement(v, false, false, false, fTime);
        return v;
    }
    talmor_moves_fixture::Actor* m_pxPlayer = nullptr;
    CtxMoves* m_pxTests = nullptr;
};
} // namespace

// Pushing the stick away from the wall for longer than the exit push time leaves cover that way; letting go
// first starts the count again.
TEST_F(MoveTestsCoverMovementTest, PushingAwayLongEnoughLeavesCoverThatWayAndLettingGoResetsTheTimer)
{
    LoadCover(2.0f, 5.0f);
    const Kelto_Vector_3 xAway(0.0f, 0.0f, -1.0f);
    // The push only counts: the actor does not walk off the wall.
    EXPECT_EQ(Frame(xAway, 0.3f), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(m_pxTests->GetCoverPushTime(), 0.3f, 1e-6f);
    Frame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.3f);
    EXPECT_EQ(m_pxTests->GetCoverPushTime(), 0.0f);
    // Along the wall is no push either.
    Frame(Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0.3f);
    EXPECT_EQ(m_pxTests->GetCoverPushTime(), 0.0f);
    Frame(xAway, 0.3f);
    EXPECT_TRUE(Sent().empty());
    Frame(xAway, 0.3f);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_ExitCover"));
    // Away from the wall in the cover frame.
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 28), -1.0f, 1e-4f);
    EXPECT_EQ(m_pxTests->GetCoverPushTime(), 0.0f);
    EXPECT_EQ(m_pxPlayer->GetMovementState(false), 0u);
}

// Aiming in cover: over a low wall the actor emerges over the top; a tall wall's middle offers nothing; at a tall
// wall's end he comes round the side.
TEST_F(MoveTestsCoverMovementTest, AimingEmergesOverALowWallAndRoundTheEndOfATallOne)
{
    m_xSide.m_uAim = 2;
    LoadCover(1.0f, 5.0f);
    Frame(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_CoverEmerge"));
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 32), 0.0f);
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 40), 1.0f);
    EXPECT_FALSE(m_pxTests->GetTestFlags() & CtxMoves::TEST_EMERGE_SIDEWAYS);

    Sent().clear();
    LoadCover(2.0f, 5.0f);
    Frame(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Sent().empty());

    // The side the actor comes out on, in the frame facing the wall.
    Kelto_Matrix_3x3 xIntoWall;
    Kelto_Matrix_3x3::FromDirection(xIntoWall, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const f32 fSide = xIntoWall.GetColumn0().x > 0.0f ? 1.0f : -1.0f;
    // The wall goes on the other way (x = -5), so it only ends on this side; a block to the far side stands in
    // for the other end.
    if (fSide < 0.0f)
    {
        Kelto_Physics_Environment::Reset();
        std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
        CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(-0.15f, -2.0f, 0.6f), Kelto_Vector_3(5.0f, 0.0f, 0.9f));
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
    else
        LoadCover(2.0f, 0.15f);
    Frame(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_CoverEmerge"));
    EXPECT_EQ(CtxLoadF32(Sent()[1].aucData, 32), 1.0f);
    // Out past the end of the wall.
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 8), 0.3f * fSide, 1e-3f);
}

// Reloading while emerged goes back into cover: straight back from the first emerge state, with the re-entry move
// from the others.
TEST_F(MoveTestsCoverMovementTest, ReloadingWhileEmergedReturnsToCover)
{
    LoadCover(1.0f, 5.0f);
    m_xSide.m_uAim = 2;
    m_xSide.m_bReloading = true;
    m_pxTests->SetCoverMovePlace(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    m_pxPlayer->SetMovementState(4);
    EXPECT_EQ(Frame(Kelto_Vector_3(1.0f, 0.0f, 0.0f)), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_pxPlayer->GetMovementState(false), 11u);
    EXPECT_TRUE(Sent().empty());

    m_pxPlayer->SetMovementState(5);
    m_pxTests->SetCoverMovePlace(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
    Frame(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_EnterCover"));

    // Still aiming and not reloading: he stays out.
    Sent().clear();
    m_xSide.m_bReloading = false;
    m_pxPlayer->SetMovementState(5);
    Frame(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(m_pxPlayer->GetMovementState(false), 5u);
}

// Sliding along a tall wall goes on; where its top drops away the actor stops at the end with the stop-at-end move,
// his body's half width short of the drop.
TEST_F(MoveTestsCoverMovementTest, AWallWhoseTopDropsAwayStopsTheSlideAtItsEnd)
{
    Kelto_Matrix_3x3 xIntoWall;
    Kelto_Matrix_3x3::FromDirection(xIntoWall, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const f32 fSide = xIntoWall.GetColumn0().x > 0.0f ? 1.0f : -1.0f;
    auto LoadWall = [&](f32 fDropAt) {
        Kelto_Physics_Environment::Reset();
        std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
        // Tall on the actor's side of the drop, 0.5 m high beyond it (towards the side he moves to).
        const f32 fDrop = fDropAt * fSide;
        CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(fSide > 0.0f ? -5.0f : fDrop, -1.2f, 0.56f),
                    Kelto_Vector_3(fSide > 0.0f ? fDrop : 5.0f, 0.0f, 0.9f));
        CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(fSide > 0.0f ? fDrop : -5.0f, -0.5f, 0.56f),
                    Kelto_Vector_3(fSide > 0.0f ? 5.0f : fDrop, 0.0f, 0.9f));
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    };
    // Moving towards side 1.
    const Kelto_Vector_3 xRight(1.0f, 0.0f, 0.0f);
    m_pxPlayer->SetMovementState(13);
    LoadWall(4.0f);
    EXPECT_EQ(Frame(xRight), xRight);
    EXPECT_TRUE(Sent().empty());
    EXPECT_NEAR(m_pxTests->GetCoverSlideDirection().x, fSide, 1e-4f);

    LoadWall(0.6f);
    EXPECT_EQ(Frame(xRight), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_Cover_StopAtEnd"));
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 8), 0.3f * fSide, 0.02f);
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 12), 0.0f, 0.02f);
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 20), fSide, 1e-4f);
    EXPECT_EQ(m_pxPlayer->GetMovementState(false), 1u);
}

// A wall at right angles across the way the actor slides, meeting his cover: he turns the corner onto it.
TEST_F(MoveTestsCoverMovementTest, AWallAtRightAnglesAheadOffersTheCornerTurnOntoIt)
{
    Kelto_Matrix_3x3 xIntoWall;
    Kelto_Matrix_3x3::FromDirection(xIntoWall, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const f32 fSide = xIntoWall.GetColumn0().x > 0.0f ? 1.0f : -1.0f;
    Kelto_Physics_Environment::Reset();
    std::vector<Kelto_Vector_3> axVertices = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
    CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(-5.0f, -1.2f, 0.6f), Kelto_Vector_3(5.0f, 0.0f, 0.9f));
    const f32 fNear = 0.8f * fSide, fFar = 1.1f * fSide;
    CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(fNear < fFar ? fNear : fFar, -1.2f, -3.0f),
                Kelto_Vector_3(fNear < fFar ? fFar : fNear, 0.0f, 0.6f));
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    m_pxPlayer->SetMovementState(13);
    EXPECT_EQ(Frame(Kelto_Vector_3(1.0f, 0.0f, 0.0f)), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_Cover_CornerTurn"));
    // Out from the new wall, back towards where the actor came from.
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 20), -fSide, 1e-3f);
    // Its cover distance in front of it.
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 8), fNear - 0.56f * fSide, 0.02f);
}

namespace
{
const u32 uCTX_AIRLOCK_GUID = 9894;
const u32 uCTX_BODY_B_GUID = 9895;
const u32 uCTX_GRAB_POINT = 0x51A79E70;

// A floor and a wall 1 m high across z at fWallZ facing the actor.
void CtxLoadWallAhead(f32 z)
{
    Kelto_Physics_Environment::Reset();
    const std::vector<Kelto_Vector_3> axVertices = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f},
        {-5.0f, 0.0f, z},     {5.0f, 0.0f, z},     {5.0f, -1.0f, z},   {-5.0f, -1.0f, z}};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3),
                                                         Kelto_TestQuad(4, 7, 6, 5), Kelto_TestQuad(4, 5, 6, 7)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}

// A client airlock whose one volume is a sphere, made from its create message as a client receives it.
Talmor_ClientEntity_Airlock* CtxAirlock(u32 uGuid, const Kelto_Vector_3& xCentre, f32 fRadius, bool bBlocks,
                                        bool bInverted)
{
    Kelto_Chunk_Memory_Stream x(256, true);
    x << static_cast<s32>(0) << 0u << static_cast<u32>(KELTO_GUID_UNREGISTERED) << -1.0f;
    Kelto_VolumeGroup xGroup;
    Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
    pxSphere->SetRadius(fRadius);
    pxSphere->SetPosition(xCentre);
    xGroup.AddVolume(pxSphere);
    xGroup.Write(x, false);
    x << 0.0f << 0.0f << 1.0f << bBlocks << bInverted;
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, x.GetPosition(),
                                                             TALMOR_ENTITYCLASS_AIRLOCK, x.GetBuffer());
    pxCreate->SetFromGuid(uGuid);
    Talmor_ClientEntity_Airlock* pxAirlock =
        static_cast<Talmor_ClientEntity_Airlock*>(Talmor_ClientEntity_Airlock::CreateFromCreateMessage(pxCreate));
    Kelto_Network::FreeMessage(pxCreate);
    pxAirlock->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    return pxAirlock;
}
} // namespace

// An airlock that blocks cover between the actor and the wall he would take cover at: the wall is no cover. The
// inverted airlock rejects the other way round, a wall outside it seen from inside; one that does not block
// cover, or is not active, rejects nothing.
TEST_F(MoveTestsInteractionsTest, AnAirlockBetweenTheActorAndTheWallRejectsTheCover)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    CtxLoadWallAhead(0.8f);
    // Round the wall where the three forward rays meet it, or round the actor only.
    const Kelto_Vector_3 xAtWall(0.0f, -0.5f, 0.8f), xAtActor(0.0f, 0.0f, 0.0f);
    struct Row
    {
        const char* szCase;
        bool bAirlock;
        Kelto_Vector_3 xCentre;
        f32 fRadius;
        bool bBlocks, bInverted, bActive, bOffered;
    };
    const Row axRows[] = {
        {"no airlock", false, xAtWall, 0.6f, false, false, true, true},
        {"blocking, round the wall", true, xAtWall, 0.6f, true, false, true, false},
        {"not blocking, round the wall", true, xAtWall, 0.6f, false, false, true, true},
        {"blocking, round the wall, inactive", true, xAtWall, 0.6f, true, false, false, true},
        {"blocking and inverted, round the wall", true, xAtWall, 0.6f, true, true, true, true},
        {"blocking and inverted, round the actor", true, xAtActor, 0.5f, true, true, true, false},
        {"blocking, round the actor", true, xAtActor, 0.5f, true, false, true, true},
        {"blocking, round both", true, xAtActor, 2.0f, true, false, true, true},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        Talmor_ClientEntity_Airlock* pxAirlock = nullptr;
        {
            Kelto_TestAssertCapture xCapture;
            if (x.bAirlock)
            {
                pxAirlock = CtxAirlock(uCTX_AIRLOCK_GUID, x.xCentre, x.fRadius, x.bBlocks, x.bInverted);
                if (!x.bActive)
                    pxAirlock->SetActiveValue(0);
            }
            EXPECT_EQ(xCapture.Count(), 0u) << "the create message reads whole";
        }
        pxHandler->SetCoverMove(0);
        EXPECT_EQ(pxHandler->TestEnterCover(), x.bOffered);
        EXPECT_EQ(pxHandler->GetCoverMove(), x.bOffered ? 4u : 0u);
        delete pxAirlock;
    }
}

// The rays turn -180/n from the view, then alternate sides by growing steps of 360/n, n + 1 of them; rays within
// half the search angle of the view reach the search distance, the others only the side distance: with a
// search angle of 120 degrees the 67.5-degree rays no longer reach a wall 1.2 m to the side.
TEST_F(MoveTestsInteractionsTest, TheCoverRaysAlternateSidesAndReachByTheSearchAngle)
{
    const Kelto_Vector_3 xView(0.0f, 0.0f, 1.0f);
    struct Order
    {
        s32 iRays;
        std::vector<f32> afDegrees;
    };
    const Order axOrders[] = {
        {8, {0.0f, -22.5f, 22.5f, -67.5f, 67.5f, -112.5f, 112.5f, -157.5f, 157.5f}},
        {4, {0.0f, -45.0f, 45.0f, -135.0f, 135.0f}},
        {3, {0.0f, -60.0f, 60.0f, -180.0f}},
        {1, {0.0f, -180.0f}},
    };
    // The side the first turn goes to, in the frame's own sense, fixes the sign for every count.
    Kelto_Vector_3 axFirst[2];
    ASSERT_EQ(CtxMoves::GetCoverSearchDirections(xView, 2, axFirst, 2), 2u);
    const f32 fSign = -std::atan2(axFirst[1].x, axFirst[1].z) / (90.0f * fCTX_PI / 180.0f);
    ASSERT_NEAR(std::fabs(fSign), 1.0f, 1e-4f);
    for (const Order& o : axOrders)
    {
        SCOPED_TRACE(o.iRays);
        Kelto_Vector_3 ax[40];
        ASSERT_EQ(CtxMoves::GetCoverSearchDirections(xView, o.iRays, ax, 40), o.afDegrees.size());
        for (size_t u = 0; u < o.afDegrees.size(); ++u)
        {
            const f32 fWant = fSign * o.afDegrees[u] * fCTX_PI / 180.0f;
            const Kelto_Vector_3 xWant(std::sin(fWant), 0.0f, std::cos(fWant));
            EXPECT_NEAR(ax[u].Dot(xWant), 1.0f, 1e-5f) << u;
        }
    }

    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    // A wall 1.2 m to the side, along z: only the 67.5- and 112.5-degree rays can meet it, 1.3 m out.
    auto LoadSideWall = [](f32 x) {
        Kelto_Physics_Environment::Reset();
        const std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f},
            {x, 0.0f, -5.0f},     {x, 0.0f, 5.0f},     {x, -1.0f, 5.0f},   {x, -1.0f, -5.0f}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3),
                                                             Kelto_TestQuad(4, 7, 6, 5), Kelto_TestQuad(4, 5, 6, 7)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    };
    struct Row
    {
        const char* szCase;
        f32 fSearchAngle;
        bool bOffered;
    };
    for (const Row& x : {Row{"search angle 180", 180.0f, true}, Row{"search angle 120", 120.0f, false}})
    {
        SCOPED_TRACE(x.szCase);
        LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE,
                         {{CtxMoves::uPARAM_BLUEPRINT, CtxMoves::uPARAM_BLUEPRINT, 0,
                           {CtxFloatParam(0xFE4693A8, x.fSearchAngle), CtxFloatParam(0x0A1461D0, 1.5f),
                            CtxFloatParam(0x6E61FE9B, 1.0f), CtxFloatParam(0xB37DC800, 1.0f),
                            CtxFloatParam(0x71FA37CD, 1.0f), CtxFloatParam(0x7BCD6395, 0.1f),
                            CtxFloatParam(0x1E705D08, 5.0f), CtxFloatParam(0x857488BB, 45.0f),
                            TestParam{0xDE718751, 0, 0, 8u, ""}}}}}});
        {
            Kelto_TestAssertCapture xQuiet;
            CtxMoves::LoadParameters(true);
        }
        ASSERT_EQ(CtxMoves::GetParameters().iCoverSearchRays, 8);
        CtxMoves* pxHandler = PlayerHandler(pxPlayer);
        for (f32 fSide : {1.2f, -1.2f})
        {
            SCOPED_TRACE(fSide);
            LoadSideWall(fSide);
            pxHandler->SetCoverMove(0);
            EXPECT_EQ(pxHandler->TestEnterCover(), x.bOffered);
            if (x.bOffered)
            {
                EXPECT_NEAR(pxHandler->GetCoverMoveDirection().x, fSide > 0.0f ? -1.0f : 1.0f, 1e-3f);
            }
        }
    }
}

namespace
{
// A block 0.54 m wide, 1 m high and 0.4 m deep straight ahead along +z: from 3 degrees off its face the
// obstacle face test no longer finds it on both sides, so only a test straight at it offers the vault.
// bToTheRight: the same block along +x instead, its face towards -x.
void CtxLoadNarrowBlockAhead(bool bToTheRight = false)
{
    Kelto_Physics_Environment::Reset();
    std::vector<Kelto_Vector_3> axVertices = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
    const Kelto_Vector_3 a = bToTheRight ? Kelto_Vector_3(0.5f, -1.0f, -0.27f) : Kelto_Vector_3(-0.27f, -1.0f, 0.5f);
    const Kelto_Vector_3 b = bToTheRight ? Kelto_Vector_3(0.9f, 0.0f, 0.27f) : Kelto_Vector_3(0.27f, 0.0f, 0.9f);
    const u32 us = static_cast<u32>(axVertices.size());
    for (u32 u = 0; u < 8; ++u)
        axVertices.push_back({(u & 1) ? b.x : a.x, (u & 2) ? b.y : a.y, (u & 4) ? b.z : a.z});
    const u32 aaFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : aaFaces)
    {
        axPolys.push_back(Kelto_TestQuad(us + f[0], us + f[1], us + f[2], us + f[3]));
        axPolys.push_back(Kelto_TestQuad(us + f[3], us + f[2], us + f[1], us + f[0]));
    }
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}

// The vault's clearance and landing boxes, with the built-in context-move values.
template <class FIXTURE> void CtxLoadVaultBoxes(FIXTURE& rxFixture)
{
    const Kelto_Bounding_Box xClearance(-0.3f, 0.3f, -1.8f, -0.05f, 0.0f, 1.0f);
    const Kelto_Bounding_Box xLanding(-0.3f, 0.3f, -2.8f, -1.0f, -0.6f, 0.6f);
    auto Box = [](u32 uHash, const Kelto_Bounding_Box& b) {
        return TestBlueprint{uHash, uHash, 0,
                             {CtxFloatParam(0x47E96FB3, b.MinX), CtxFloatParam(0x47E96EC5, b.MaxX),
                              CtxFloatParam(0x47E9E412, b.MinY), CtxFloatParam(0x47E9E324, b.MaxY),
                              CtxFloatParam(0x47EA5871, b.MinZ), CtxFloatParam(0x47EA5783, b.MaxZ)}};
    };
    rxFixture.LoadBlueprintsForTest({{CtxMoves::uBLUEPRINT_TYPE, {Box(0x4FB5DF88, xClearance), Box(0x3F1A0F83, xLanding)}}});
    CtxMoves::ResetParameters();
}

Kelto_Vector_3 CtxYaw(f32 fDegrees)
{
    const f32 a = fDegrees * fCTX_PI / 180.0f;
    return Kelto_Vector_3(std::sin(a), 0.0f, std::cos(a));
}
} // namespace

// The scan tests along the movement input first; along the view only when it lies more than SecondDirectionAngle
// (10 degrees) from the input, and, standing still, along the facing only when that lies as far from the view.
TEST_F(MoveTestsInteractionsTest, TheSecondAndThirdSearchDirectionsRunOnlyPastTheSecondDirectionAngle)
{
    CtxLoadVaultBoxes(*this);
    CtxLoadNarrowBlockAhead();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    struct Row
    {
        const char* szCase;
        f32 fInput, fView, fFacing;
        u32 uSpeed;
        bool bVault;
    };
    const Row axRows[] = {
        {"along the input, straight at it", 0.0f, 0.0f, 0.0f, 1, true},
        {"the view 12 degrees from the input", 12.0f, 0.0f, 0.0f, 1, true},
        {"the view 8 degrees from the input", 8.0f, 0.0f, 0.0f, 1, false},
        {"still, the facing 12 degrees from the view", 12.0f, 12.0f, 0.0f, 0, true},
        {"still, the facing 8 degrees from the view", 8.0f, 8.0f, 0.0f, 0, false},
        {"walking, the facing 12 degrees from the view", 12.0f, 12.0f, 0.0f, 1, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        pxHandler->SetMoveInputDirection(CtxYaw(x.fInput));
        pxHandler->SetViewDirection(CtxYaw(x.fView));
        pxHandler->SetFacingDirection(CtxYaw(x.fFacing));
        pxHandler->SetStateFlags((pxHandler->GetStateFlags() & ~CtxMoves::STATE_SPEED_MASK) | x.uSpeed);
        pxHandler->UpdateContextMoves();
        EXPECT_EQ(pxHandler->GetContextMove(), x.bVault ? CtxMoves::eMOVE_VAULT : 0u);
    }
}

// A crouching enemy is killed from the front: the facing test takes its back the other way, and the start is the
// crouched variant. A standing one facing the actor is not offered.
TEST_F(MoveTestsInteractionsTest, ACrouchedVictimFacingTheActorIsOfferedAsTheCrouchedVariant)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    talmor_moves_fixture::Actor* pxVictim = MakeActor(uCTX_BODY_GUID, true);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    Kelto_Animation* pxAnimation = pxVictim->GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    struct Row
    {
        const char* szCase;
        bool bCrouched;
        f32 fYaw;
        bool bOffered;
    };
    const Row axRows[] = {
        {"standing, back turned", false, 0.0f, true},
        {"standing, facing the actor", false, fCTX_PI, false},
        {"crouched, facing the actor", true, fCTX_PI, true},
        {"crouched, back turned", true, 0.0f, false},
    };
    for (const Row& x : axRows)
    {
        SCOPED_TRACE(x.szCase);
        pxAnimation->GetControllerData().SetCombinedFlags(x.bCrouched ? 1u << 12 : 0u);
        Place(pxVictim, Kelto_Vector_3(0.0f, 0.0f, 1.0f), x.fYaw);
        pxHandler->SetContextMove(0);
        pxHandler->SetTestFlags(0);
        EXPECT_EQ(pxHandler->TestStealthKill(), x.bOffered);
        if (!x.bOffered)
            continue;
        EXPECT_EQ((pxHandler->GetTestFlags() & CtxMoves::TEST_VARIANT) != 0, x.bCrouched);
        // The victim's back as the kill takes it: turned away from the actor either way.
        EXPECT_NEAR(pxHandler->GetMoveStartDirection().z, -1.0f, 1e-4f);
        CtxMoves::StartFacts xFacts;
        xFacts.bVariant = (pxHandler->GetTestFlags() & CtxMoves::TEST_VARIANT) != 0;
        xFacts.uTargetGuid = uCTX_BODY_GUID;
        const std::vector<u8> auc = CtxRecordOf(28, xFacts, nullptr);
        ASSERT_EQ(auc.size(), 60u);
        EXPECT_EQ(CtxLoad32(auc, 44), x.bCrouched ? 0x81CA4C69u : 0x5DBB8516u);
        EXPECT_EQ(CtxLoad32(auc, 48), x.bCrouched ? 0x9B4A7182u : 0x9356C105u);
    }
    pxAnimation->GetControllerData().SetCombinedFlags(0);
}

namespace
{
// The player with a body of his own for the grab's sweeps, ignored by his handler's probes.
class MoveTestsBodyGrabTest : public MoveTestsInteractionsTest
{
protected:
    void SetUp() override
    {
        MoveTestsInteractionsTest::SetUp();
        // The animation set lists one grab point, at the body's own place.
        LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE, {{uCTX_GRAB_POINT, uCTX_GRAB_POINT, 0, {}}}},
                        {uCTX_ANIMSET_TYPE,
                         {{talmor_moves_fixture::uANIM_SET, talmor_moves_fixture::uANIM_SET, 0,
                           {CtxHashParam(Kelto_GetHashID_FromSeed(0xFA0690C2, "01"), uCTX_GRAB_POINT)}}}}});
        CtxMoves::ResetParameters();
        m_pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
        m_pxOwnBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        m_pxOwnBody->SetCollisionProxyData(&m_xProxy);
        m_pxOwnBody->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_pxPlayer->SetPhysicsObject(m_pxOwnBody);
        m_pxTests = PlayerHandler(m_pxPlayer);
        m_pxTests->SetPhysicsHandle(m_pxOwnBody->GetHandle());
        m_pxTests->SetTestDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        m_pxTests->SetMoveInputDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        for (talmor_moves_fixture::Actor* px : m_apxBodies)
            Talmor_ClientEntity_Actor::GetRagdollList().RemoveFromList(px);
        m_pxPlayer->SetPhysicsObject(nullptr);
        Kelto_Physics_Object::Destroy(m_pxOwnBody);
        MoveTestsInteractionsTest::TearDown();
    }
    // A dead soldier lying there, its ragdoll listed.
    talmor_moves_fixture::Actor* Body(u32 uGuid, const Kelto_Vector_3& xAt)
    {
        talmor_moves_fixture::Actor* pxBody = MakeActor(uGuid, true);
        Place(pxBody, xAt, 0.0f);
        Talmor_ClientEntity_Actor::GetRagdollList().AddToList(pxBody, true);
        m_apxBodies.push_back(pxBody);
        return pxBody;
    }
    Kelto_CollisionObject_Box m_xProxy = Kelto_CollisionObject_Box(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    talmor_moves_fixture::Actor* m_pxPlayer = nullptr;
    Kelto_Physics_Object* m_pxOwnBody = nullptr;
    CtxMoves* m_pxTests = nullptr;
    std::vector<talmor_moves_fixture::Actor*> m_apxBodies;
};
} // namespace

// A body grab offered while the context-move control is held does not start: the carry-corpse control starts it.
TEST_F(MoveTestsBodyGrabTest, ABodyGrabWaitsForTheCarryControlNotTheContextMoveControl)
{
    CtxLoadWallAhead(4.0f);
    Body(uCTX_BODY_GUID, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    m_pxTests->UpdateContextMoves();
    EXPECT_EQ(m_pxTests->GetContextMove(), CtxMoves::eMOVE_GRAB_BODY);
    EXPECT_EQ(m_pxPlayer->GetCarriedBodyGuid(), uCTX_BODY_GUID);
    EXPECT_TRUE(Sent().empty());
    EXPECT_FALSE(m_pxTests->IsMoveStarted());
    EXPECT_EQ(m_xSide.m_eShownContext, CtxMoves::eMOVE_GRAB_BODY);
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CARRY_CORPSE};
    m_pxTests->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1].usID, TALMOR_MSGID_GRAB_BODY);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 48), uCTX_GRAB_POINT);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 52), uCTX_BODY_GUID);
    EXPECT_TRUE(m_pxTests->IsMoveStarted());
}

// Two bodies in reach: the first whose grab point the actor cannot reach past a wall is passed over for the next.
TEST_F(MoveTestsBodyGrabTest, ABodyWhoseGrabPointsAreWalledOffIsSkippedForTheNext)
{
    talmor_moves_fixture::Actor* pxA = Body(uCTX_BODY_GUID, Kelto_Vector_3(-0.6f, 0.0f, 1.0f));
    talmor_moves_fixture::Actor* pxB = Body(uCTX_BODY_B_GUID, Kelto_Vector_3(0.6f, 0.0f, 1.0f));
    // The body the list gives first is the one walled off.
    bool bAFirst = false;
    {
        Kelto_HashedList_It<Talmor_ClientEntity_Actor> xIt(&Talmor_ClientEntity_Actor::GetRagdollList(), true);
        ASSERT_FALSE(xIt.IsFinished());
        bAFirst = xIt.GetCurrent() == pxA;
    }
    talmor_moves_fixture::Actor* pxWalled = bAFirst ? pxA : pxB;
    talmor_moves_fixture::Actor* pxFree = bAFirst ? pxB : pxA;
    const f32 fWalledX = pxWalled->GetPosition().x;
    Kelto_Physics_Environment::Reset();
    std::vector<Kelto_Vector_3> axVertices = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
    // A wall across the way to the walled body only, on its side of the actor.
    const f32 fNear = fWalledX > 0.0f ? 0.35f : -1.5f, fFar = fWalledX > 0.0f ? 1.5f : -0.35f;
    const u32 us = static_cast<u32>(axVertices.size());
    axVertices.insert(axVertices.end(), {{fNear, 0.0f, 0.5f}, {fFar, 0.0f, 0.5f}, {fFar, -2.0f, 0.5f}, {fNear, -2.0f, 0.5f}});
    axPolys.push_back(Kelto_TestQuad(us, us + 1, us + 2, us + 3));
    axPolys.push_back(Kelto_TestQuad(us + 3, us + 2, us + 1, us));
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    EXPECT_TRUE(m_pxTests->TestBodyGrab());
    EXPECT_EQ(m_pxPlayer->GetCarriedBodyGuid(), pxFree->GetGuid());
    EXPECT_NEAR(m_pxTests->GetMoveStartPosition().x, pxFree->GetPosition().x, 1e-4f);
    // Walled off on both sides: nothing to grab.
    axVertices.insert(axVertices.end(), {{-fFar, 0.0f, 0.5f}, {-fNear, 0.0f, 0.5f}, {-fNear, -2.0f, 0.5f}, {-fFar, -2.0f, 0.5f}});
    axPolys.push_back(Kelto_TestQuad(us + 4, us + 5, us + 6, us + 7));
    axPolys.push_back(Kelto_TestQuad(us + 7, us + 6, us + 5, us + 4));
    Kelto_Physics_Environment::Reset();
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    EXPECT_FALSE(m_pxTests->TestBodyGrab());
    EXPECT_EQ(m_pxPlayer->GetCarriedBodyGuid(), KELTO_GUID_UNREGISTERED);
}

// Sliding along cover towards a bend of 8 degrees in the wall, the bend ahead is recorded as an inside corner for
// that side; the slide goes on. Once the wall behind the actor is the bent part, the record turns him onto it with
// the corner turn and both records are cleared.
TEST_F(MoveTestsCoverMovementTest, AnInsideCornerIsRecordedThenUsedForTheTurnAndCleared)
{
    Kelto_Matrix_3x3 xIntoWall;
    Kelto_Matrix_3x3::FromDirection(xIntoWall, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    const f32 fSide = xIntoWall.GetColumn0().x > 0.0f ? 1.0f : -1.0f;
    const f32 fBend = 8.0f * fCTX_PI / 180.0f, fBendX = 0.6f;
    Kelto_Physics_Environment::Reset();
    std::vector<Kelto_Vector_3> axVertices = {
        {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
    // The straight part behind the actor, to the bend on the side he moves to.
    const f32 fFar = -5.0f * fSide, fNear = fBendX * fSide;
    CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(fFar < fNear ? fFar : fNear, -2.0f, 0.6f),
                Kelto_Vector_3(fFar < fNear ? fNear : fFar, 0.0f, 0.9f));
    // From the bend on, the wall turns 8 degrees towards the actor's side.
    const Kelto_Vector_3 xAlong(std::cos(fBend) * fSide, 0.0f, -std::sin(fBend));
    const Kelto_Vector_3 xBend(fNear, 0.0f, 0.6f), xEnd = xBend + xAlong * 3.0f;
    const u32 us = static_cast<u32>(axVertices.size());
    axVertices.insert(axVertices.end(), {xBend, xEnd, xEnd + Kelto_Vector_3(0.0f, -2.0f, 0.0f),
                                         xBend + Kelto_Vector_3(0.0f, -2.0f, 0.0f)});
    axPolys.push_back(Kelto_TestQuad(us, us + 1, us + 2, us + 3));
    axPolys.push_back(Kelto_TestQuad(us + 3, us + 2, us + 1, us));
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));

    const Kelto_Vector_3 xRight(1.0f, 0.0f, 0.0f);
    m_pxPlayer->SetMovementState(13);
    EXPECT_FALSE(m_pxTests->HasCornerRecord(true));
    EXPECT_EQ(Frame(xRight), xRight);
    EXPECT_TRUE(m_pxTests->HasCornerRecord(true)) << "the bend ahead is recorded";
    EXPECT_FALSE(m_pxTests->HasCornerRecord(false));
    EXPECT_TRUE(Sent().empty());
    // Still with the straight part behind: the record waits and the slide goes on.
    EXPECT_EQ(Frame(xRight), xRight);
    EXPECT_TRUE(m_pxTests->HasCornerRecord(true));
    EXPECT_TRUE(Sent().empty());

    // Further along, his back to the bent part: the turn onto it goes in and the records are spent.
    const Kelto_Vector_3 xOut(-std::sin(fBend) * fSide, 0.0f, -std::cos(fBend));
    const Kelto_Vector_3 xOnBent = xBend + xAlong * 0.9f + xOut * CtxMoves::GetParameters().fCoverDistance;
    Place(m_pxPlayer, xOnBent, std::atan2(xOut.x, xOut.z));
    EXPECT_EQ(Frame(xRight), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_Cover_CornerTurn"));
    // Facing out from the bent part.
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 20), xOut.x, 1e-3f);
    EXPECT_NEAR(CtxLoadF32(Sent()[1].aucData, 28), xOut.z, 1e-3f);
    EXPECT_FALSE(m_pxTests->HasCornerRecord(true));
    EXPECT_FALSE(m_pxTests->HasCornerRecord(false));
}

// A wall that ends 0.3 m to the side of where the view meets it does not cover a body there: the spot moves along
// the wall until its edge meets the wall's end, 0.2 m back from the end's side.
TEST_F(MoveTestsInteractionsTest, ACoverSpotNearTheWallsEndIsShiftedBackAlongTheWall)
{
    LoadMoveTestBlueprints(false);
    CtxMoves::ResetParameters();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    auto Load = [](f32 fEndX) {
        Kelto_Physics_Environment::Reset();
        std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
        CtxAddBlock(axVertices, axPolys, Kelto_Vector_3(-5.0f, -1.0f, 0.8f), Kelto_Vector_3(fEndX, 0.0f, 1.1f));
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    };
    Load(5.0f);
    ASSERT_TRUE(pxHandler->TestEnterCover());
    const Kelto_Vector_3 xLongWall = pxHandler->GetCoverMovePosition();
    Load(0.3f);
    pxHandler->SetCoverMove(0);
    ASSERT_TRUE(pxHandler->TestEnterCover());
    EXPECT_NEAR(pxHandler->GetCoverMovePosition().x - xLongWall.x, -0.2f, 0.01f);
    EXPECT_NEAR(pxHandler->GetCoverMovePosition().z, xLongWall.z, 1e-3f);
    EXPECT_NEAR(pxHandler->GetCoverMoveDirection().z, -1.0f, 1e-4f);
}

// Unprompted, nothing is even looked for while the context-move control is up: the vault ahead is found and started
// on the frame the control goes down.
TEST_F(MoveTestsInteractionsTest, UnpromptedAVaultIsFoundAndStartedOnlyOnTheFrameItsControlIsPressed)
{
    CtxLoadVaultBoxes(*this);
    CtxLoadNarrowBlockAhead();
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    pxHandler->SetMoveInputDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    m_xSide.m_bPrompted = false;
    pxHandler->UpdateContextMoves();
    EXPECT_EQ(pxHandler->GetContextMove(), 0u);
    EXPECT_TRUE(Sent().empty());
    m_xSide.m_auHeld = {CtxMoves::CONTROL_CONTEXT_MOVE};
    pxHandler->UpdateContextMoves();
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(CtxLoad32(Sent()[1].aucData, 0), Talmor_GetMoveID("Talmor_Move_Vault"));
    EXPECT_TRUE(pxHandler->IsMoveStarted());
}

// A turret in reach and a vault along the movement input both possible: the turret is tested first and its mount is
// what the scan offers; without the turret the vault is.
TEST_F(MoveTestsInteractionsTest, WithATurretAndAVaultBothPossibleTheMountWins)
{
    CtxLoadVaultBoxes(*this);
    CtxLoadNarrowBlockAhead(true);
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    for (bool bTurret : {true, false})
    {
        SCOPED_TRACE(bTurret);
        std::unique_ptr<Talmor_ClientEntity_Turret> pxTurret;
        if (bTurret)
        {
            Kelto_Entity_System::SetPendingCreationGuid(9897);
            pxTurret = std::make_unique<Talmor_ClientEntity_Turret>(TALMOR_ENTITYCLASS_TURRET, true);
            Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
            pxTurret->SetHealth(100.0f, 0.0f);
            Kelto_Matrix_3x3 m;
            Kelto_Matrix_3x3::FromDirection(m, Kelto_Vector_3(0.0f, 0.0f, 1.0f));
            pxTurret->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 1.5f), m);
        }
        // The view at the turret, the movement input at the block to the right.
        pxHandler->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        pxHandler->SetFacingDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
        pxHandler->SetMoveInputDirection(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        pxHandler->UpdateContextMoves();
        EXPECT_EQ(pxHandler->GetContextMove(), bTurret ? CtxMoves::eMOVE_MOUNT : CtxMoves::eMOVE_VAULT);
        EXPECT_EQ(pxPlayer->GetTurretGuid(), bTurret ? 9897u : KELTO_GUID_UNREGISTERED);
    }
}

// With a single search ray the view meets a wall at 60 degrees where it is too low to cover a body: the glancing
// hit is tried again 22.5 degrees further round, where the same wall stands taller, and the cover is found there.
// Where the wall is low all along nothing is found.
TEST_F(MoveTestsInteractionsTest, AGlancingHitThatIsNoCoverIsRetriedTwentyTwoAndAHalfDegreesOver)
{
    LoadBlueprints({{CtxMoves::uBLUEPRINT_TYPE,
                     {{CtxMoves::uPARAM_BLUEPRINT, CtxMoves::uPARAM_BLUEPRINT, 0,
                       {CtxFloatParam(0xFE4693A8, 180.0f), CtxFloatParam(0x0A1461D0, 1.5f),
                        CtxFloatParam(0x6E61FE9B, 1.0f), CtxFloatParam(0xB37DC800, 1.0f),
                        CtxFloatParam(0x71FA37CD, 1.0f), CtxFloatParam(0x7BCD6395, 0.1f),
                        CtxFloatParam(0x1E705D08, 5.0f), CtxFloatParam(0x857488BB, 45.0f),
                        CtxFloatParam(0x456F0463, 135.034f), CtxFloatParam(0x456F0375, 178.0f),
                        TestParam{0xDE718751, 0, 0, 1u, ""}}}}}});
    {
        Kelto_TestAssertCapture xQuiet;
        CtxMoves::LoadParameters(true);
    }
    ASSERT_EQ(CtxMoves::GetParameters().iCoverSearchRays, 1);
    talmor_moves_fixture::Actor* pxPlayer = MakeActor(uCTX_PLAYER_GUID, false);
    CtxMoves* pxHandler = PlayerHandler(pxPlayer);
    // The wall through (0, 0, 0.7), its normal 60 degrees off the view towards +x; along it s runs towards +z.
    const Kelto_Vector_3 xNormal(0.8660254f, 0.0f, -0.5f), xAlong(0.5f, 0.0f, 0.8660254f), xFoot(0.0f, 0.0f, 0.7f);
    auto Load = [&](f32 fTallTo) {
        Kelto_Physics_Environment::Reset();
        std::vector<Kelto_Vector_3> axVertices = {
            {-5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, -5.0f}, {5.0f, 0.0f, 5.0f}, {-5.0f, 0.0f, 5.0f}};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 3, 2, 1), Kelto_TestQuad(0, 1, 2, 3)};
        // 2 m tall up to s = fTallTo, 0.6 m beyond.
        auto Quad = [&](f32 fFrom, f32 fTo, f32 fHeight) {
            const u32 us = static_cast<u32>(axVertices.size());
            const Kelto_Vector_3 a = xFoot + xAlong * fFrom, b = xFoot + xAlong * fTo;
            axVertices.insert(axVertices.end(), {a, b, b + Kelto_Vector_3(0.0f, -fHeight, 0.0f),
                                                 a + Kelto_Vector_3(0.0f, -fHeight, 0.0f)});
            axPolys.push_back(Kelto_TestQuad(us, us + 1, us + 2, us + 3));
            axPolys.push_back(Kelto_TestQuad(us + 3, us + 2, us + 1, us));
        };
        Quad(-2.0f, fTallTo, 2.0f);
        Quad(fTallTo, 2.0f, 0.6f);
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    };
    Load(0.25f);
    ASSERT_TRUE(pxHandler->TestEnterCover());
    EXPECT_NEAR(pxHandler->GetCoverMoveDirection().Dot(xNormal), 1.0f, 1e-3f);
    // On the tall part, 0.34 back along the wall from where the view met it.
    const Kelto_Vector_3 xAt = pxHandler->GetCoverMovePosition() - xNormal * CtxMoves::GetParameters().fCoverDistance;
    EXPECT_LT((xAt - xFoot).Dot(xAlong), 0.0f);
    Load(-2.0f);
    pxHandler->SetCoverMove(0);
    EXPECT_FALSE(pxHandler->TestEnterCover());
}
