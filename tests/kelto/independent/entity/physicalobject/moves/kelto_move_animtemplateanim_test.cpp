/*
 * Drives a move that plays a game-scene template on an object and is started by a message. The
 * fixture puts a scene double behind the move's animation data, with one template item of 3
 * seconds, and StartTemplate hands serialised requests to the movement system. From there the
 * tests look at what the move chose: how long it interpolates, what controls position and
 * orientation, which requests it refuses and what is left behind when it ends.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"

using namespace kelto_move_test;

namespace
{
const u32 MOVE_ANIMTEMPLATEANIM_GUID = 23201;
typedef Kelto_Move_AnimTemplateAnim<Kelto_Move> TemplateMove;

class AnimTemplateMoveTest : public MoveFixture
{
protected:
    void SetUp() override
    {
        MoveFixture::SetUp();
        Kelto_MoveData_Animation::SetGameScene(&m_xScene);
        Kelto_MoveAnimTemplate_Entry xEntry;
        xEntry.uBlendType = 1;
        // Comes back in the ending test as the value the scene is told when the move ends.
        xEntry.fBlendOut = 0.3f;
        m_xScene.m_xTemplate.m_axItems = {{xEntry, 3.0f, 0x61}};
        m_xScene.m_xTemplate.m_bLastLoops = true;
    }
    void TearDown() override
    {
        // The scene is a fixture member, so the static pointer to it has to go first.
        Kelto_MoveData_Animation::SetGameScene(nullptr);
        MoveFixture::TearDown();
    }

    // A start request for the template move; uSize bytes of it are sent.
    static bool StartTemplate(Kelto_Movement_System& rxSystem, const Kelto_Message_MoveStart_AnimTemplate& xFields,
                              u32 uSize = Kelto_Message_MoveStart_AnimTemplate::uSIZE)
    {
        std::vector<u8> aucData(Kelto_Message_MoveStart_AnimTemplate::uSIZE, 0);
        Kelto_Message_MoveStart xHeader;
        xHeader.SetMoveHash(TemplateMove::GetClassHash());
        xHeader.Write(aucData.data());
        xFields.Write(aucData.data());
        // The buffer is full-sized whatever is sent, so the writes above fit; uSize must not
        // exceed it, as the copy below reads that many bytes.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, uSize, 0);
        std::memcpy(pxMessage->GetData(), aucData.data(), uSize);
        pxMessage->SetFromGuid(rxSystem.GetOwnerGuid());
        pxMessage->SetToGuid(rxSystem.GetOwnerGuid());
        // Tells whether the message was consumed, not whether a move started: refused requests
        // give true as well.
        const bool bConsumed = rxSystem.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bConsumed;
    }

    static Kelto_Message_MoveStart_AnimTemplate Interpolating(f32 fElapsed)
    {
        Kelto_Message_MoveStart_AnimTemplate x;
        x.m_uTemplateID = 77;
        x.m_fElapsed = fElapsed;
        x.m_xFinalPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
        x.m_bInterpolate = true;
        return x;
    }

    GameSceneDouble m_xScene;
};

TEST_F(AnimTemplateMoveTest, InterpolationLastsWhatIsLeftOfTheTemplateButAtLeastAFifthOfASecond)
{
    OwnerObj xOwner(MOVE_ANIMTEMPLATEANIM_GUID);
    xOwner.Animation().m_axAnims[0x61].fLength = 1.0f;
    TemplateMove* pxMove = new TemplateMove(&xOwner.System());
    // The number peers and the game-scene sequence player start it under, not its name's hash.
    EXPECT_EQ(pxMove->GetHash(), 0x591CE83Du);
    EXPECT_NE(Kelto_GetHashID("Kelto_Move_AnimTemplateAnim"), 0x591CE83Du);
    EXPECT_EQ(xOwner.System().FindMove(0x591CE83Du), pxMove);
    Step();
    // The duration is what remains of the 3 seconds, with a floor of 0.2: 3.0 - 2.9 leaves 0.1 and
    // is raised, and 3.0 - 3.5 is negative and is raised too.
    const struct
    {
        f32 fElapsed;
        f32 fDuration;
    } axCases[] = {{0.0f, 3.0f}, {2.9f, 0.2f}, {3.5f, 0.2f}};
    for (const auto& c : axCases)
    {
        // The second and third requests arrive while the move is running and start it again with
        // the new elapsed time.
        ASSERT_TRUE(StartTemplate(xOwner.System(), Interpolating(c.fElapsed)));
        ASSERT_EQ(xOwner.System().GetCurrentMove(), pxMove) << c.fElapsed;
        EXPECT_FLOAT_EQ(pxMove->GetPositionData().GetDuration(), c.fDuration);
        EXPECT_FLOAT_EQ(pxMove->GetOrientationData().GetDuration(), c.fDuration);
        EXPECT_EQ(pxMove->GetPositionData().GetMovementOffsetOperation(), 3u);
        EXPECT_EQ(pxMove->GetPositionControl(), 2u);
        EXPECT_EQ(pxMove->GetOrientationControl(), 1u);
        EXPECT_EQ(pxMove->GetTemplateAnimationData()->m_fTimer, c.fElapsed);
    }
    EXPECT_TRUE(TakeSentMoves().empty()) << "requested moves are not announced";
}

TEST_F(AnimTemplateMoveTest, FlagsChooseWhatDrivesTheObject)
{
    OwnerObj xOwner(MOVE_ANIMTEMPLATEANIM_GUID);
    xOwner.Animation().m_axAnims[0x61].fLength = 1.0f;
    TemplateMove* pxMove = new TemplateMove(&xOwner.System());
    Step();
    Kelto_Message_MoveStart_AnimTemplate xRootMotion = Interpolating(0.0f);
    // Interpolating has set its own flag too; root motion wins, and no interpolation track is set
    // up even though the controls read the same.
    xRootMotion.m_bRootMotion = true;
    ASSERT_TRUE(StartTemplate(xOwner.System(), xRootMotion));
    EXPECT_EQ(pxMove->GetPositionControl(), 2u);
    EXPECT_EQ(pxMove->GetOrientationControl(), 1u);
    EXPECT_EQ(pxMove->GetPositionInterpolationData(), nullptr);

    Kelto_Message_MoveStart_AnimTemplate xVelocity = Interpolating(0.0f);
    xVelocity.m_bInterpolate = false;
    ASSERT_TRUE(StartTemplate(xOwner.System(), xVelocity));
    EXPECT_EQ(pxMove->GetPositionControl(), 1u);
    EXPECT_EQ(pxMove->GetOrientationControl(), 0u);
}

TEST_F(AnimTemplateMoveTest, NeverStartsByItselfAndRefusesShortOrNonFiniteRequests)
{
    OwnerObj xOwner(MOVE_ANIMTEMPLATEANIM_GUID);
    xOwner.Animation().m_axAnims[0x61].fLength = 1.0f;
    TemplateMove* pxMove = new TemplateMove(&xOwner.System());
    // It has to be asked for by message; as a next move it would be passed over.
    EXPECT_FALSE(pxMove->CanStart());
    Step();
    Kelto_Message_MoveStart_AnimTemplate xInfinite = Interpolating(std::numeric_limits<f32>::infinity());
    Kelto_Message_MoveStart_AnimTemplate xNaN = Interpolating(0.0f);
    xNaN.m_xFinalOrientation.w = std::numeric_limits<f32>::quiet_NaN();
    EXPECT_TRUE(StartTemplate(xOwner.System(), xInfinite));
    EXPECT_TRUE(StartTemplate(xOwner.System(), xNaN));
    EXPECT_TRUE(StartTemplate(xOwner.System(), Interpolating(0.0f), 55));
    EXPECT_TRUE(StartTemplate(xOwner.System(), Interpolating(0.0f), 8));
    // A refused request leaves no trace: the checks come before the move becomes current or gets
    // animation data.
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    EXPECT_EQ(pxMove->GetTemplateAnimationData(), nullptr);
}

TEST_F(AnimTemplateMoveTest, EndingTellsTheSequenceHandlerAndLeavesTheAnimationPlaying)
{
    OwnerObj xOwner(MOVE_ANIMTEMPLATEANIM_GUID);
    xOwner.Animation().m_axAnims[0x61].fLength = 1.0f;
    new TemplateMove(&xOwner.System());
    Step();
    ASSERT_TRUE(StartTemplate(xOwner.System(), Interpolating(0.0f)));
    xOwner.System().Update();
    ASSERT_EQ(xOwner.Animation().m_axControllers.size(), 1u);
    // 24 steps of 1/8 s make 3 seconds, the whole interpolation, so from here on the animation
    // alone holds the move.
    for (int i = 0; i < 24; ++i)
    {
        Step();
        xOwner.System().Update();
    }
    EXPECT_NE(xOwner.System().GetCurrentMove(), nullptr) << "the template's animation still plays";
    EXPECT_TRUE(m_xScene.m_afEnded.empty());
    xOwner.Animation().FinishAll();
    Step();
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    EXPECT_EQ(m_xScene.m_afEnded, std::vector<f32>{0.3f});
    EXPECT_EQ(xOwner.Animation().m_axControllers.size(), 1u) << "the controller stays in the owner's animation";
    EXPECT_EQ(xOwner.Animation().m_uDestroyed, 0u);
    // The interpolation led to x = 3 without writing the owner's transform, so the old place shows
    // again.
    EXPECT_FLOAT_EQ(xOwner.GetPosition().x, 0.0f) << "the owner takes its own position again";
}

TEST_F(AnimTemplateMoveTest, UnknownTemplateAbortsTheMoveOnItsFirstUpdate)
{
    OwnerObj xOwner(MOVE_ANIMTEMPLATEANIM_GUID);
    TemplateMove* pxMove = new TemplateMove(&xOwner.System());
    Step();
    Kelto_Message_MoveStart_AnimTemplate xUnknown = Interpolating(0.0f);
    xUnknown.m_uTemplateID = 78;
    Kelto_TestAssertCapture xAsserts;
    // The start goes through since the template is looked up later; the failure appears in the
    // first Update.
    ASSERT_TRUE(StartTemplate(xOwner.System(), xUnknown));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), pxMove);
    xOwner.System().Update();
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr);
    EXPECT_TRUE(xAsserts.Has("could not find template with ID 78"));
}
} // namespace
