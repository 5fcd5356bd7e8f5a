/*
 * Writes IK template bodies as bytes, reads them back, and checks both the template and the chains
 * a solver gets from it. A body helper writes the header with its chain count, chain helpers
 * append the chains, and the read helper wraps the bytes in a chunk and returns how many the
 * reader left over. Some tests then turn the result into solver chains for a five-bone leg.
 * Templates are looked up by name hash in a shared system, so the fixture resets that system
 * before a test and shuts it down afterwards.
 */
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/ik/kelto_animation_ik_chain_los.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_markerpoint.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_chain_tail.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_solver.h"
#include "kelto/independent/chunksystem/kelto_chunk_compoundanimation.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto_animation_ik_template_test_support.h"
#include "kelto_animation_ik_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

namespace
{
// Gives a test an empty template system and an animation on the leg skin. The skin belongs to the
// animation system's set and is only borrowed here, while the animation is owned by the fixture.
// Its destructor runs after TearDown, so after the template system's shutdown.
class IKTemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_Animation_IK_TemplateSystem::Reset();
        m_axOffsets = Kelto_IKTestLegOffsets();
        m_pxSkin = Kelto_IKTestLegSkin("ik_template_leg", m_axOffsets);
        m_pxAnimation.reset(new Kelto_Animation(m_pxSkin->GetHashID()));
    }
    void TearDown() override { Kelto_Animation_IK_TemplateSystem::Shutdown(); }

    std::vector<Kelto_Vector_3> m_axOffsets;
    Kelto_Hierarchy* m_pxSkin = nullptr;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
};
} // namespace

TEST_F(IKTemplateTest, ATemplateWithoutChainsReadsAndBuildsNothing)
{
    Kelto_Animation_IK_Template* pxTemplate = new Kelto_Animation_IK_Template("ik_empty");
    bool bOK = false;
    // The count returned is the bytes left unread, so 0 together with bOK shows that the reader
    // consumed the body exactly.
    EXPECT_EQ(Kelto_IKTemplateTestRead(*pxTemplate, Kelto_IKTemplateTestBody(0), bOK), 0u);
    EXPECT_TRUE(bOK);
    EXPECT_EQ(pxTemplate->GetReserved(), 0x5A5Au);
    EXPECT_EQ(Kelto_Animation_IK_TemplateSystem::FindTemplate(Kelto_GetHashID("ik_empty")), pxTemplate);
    Kelto_Animation_IK_Solver* pxSolver =
        Kelto_Animation_IK_Solver::CreateFromTemplate(Kelto_GetHashID("ik_empty"), m_pxAnimation.get());
    ASSERT_NE(pxSolver, nullptr);
    EXPECT_EQ(pxSolver->GetChainCount(), 0u);
    delete pxSolver;
    // An unknown hash is answered with null before the animation matters, which is why a null
    // animation can be passed here.
    EXPECT_EQ(Kelto_Animation_IK_Solver::CreateFromTemplate(Kelto_GetHashID("ik_missing"), nullptr), nullptr);
    // Deleting a template also takes its name out of the system; the lookup that follows would
    // otherwise find a dangling pointer.
    delete pxTemplate;
    EXPECT_EQ(Kelto_Animation_IK_TemplateSystem::FindTemplate(Kelto_GetHashID("ik_empty")), nullptr);
}

TEST_F(IKTemplateTest, TheCommonVersionDecidesWhichTuningIsRead)
{
    struct Case
    {
        s32 iVersion;
        f32 fNear, fFar, fFOV, fReach, fMove;
        u32 uKey;
    };
    // Columns are version, near, far, reference FOV, reach margin, move limit and key. The body
    // holds 11 and 22 from version 1, the key from 2, 0.07 and 0.8 from 3, and 60 from 5; earlier
    // versions show the defaults. Version 3 is the odd one: its two floats are in the stream and
    // must be consumed, yet the template keeps 0.05 and 0.5 until version 4.
    const Case axCases[] = {{0, 15.0f, 30.0f, 46.7f, 0.05f, 0.5f, 0},  {1, 11.0f, 22.0f, 46.7f, 0.05f, 0.5f, 0},
                            {2, 11.0f, 22.0f, 46.7f, 0.05f, 0.5f, 0x77}, {3, 11.0f, 22.0f, 46.7f, 0.05f, 0.5f, 0x77},
                            {4, 11.0f, 22.0f, 46.7f, 0.07f, 0.8f, 0x77}, {5, 11.0f, 22.0f, 60.0f, 0.07f, 0.8f, 0x77}};
    for (const Case& c : axCases)
    {
        // Lives for one pass only, so the next version can register under the same name.
        Kelto_Animation_IK_Template xTemplate("ik_versions");
        Kelto_IKTemplateTestChain xChain;
        xChain.iVersion = c.iVersion;
        Kelto_TestBytes b = Kelto_IKTemplateTestBody(1);
        Kelto_IKTemplateTestLOS(b, xChain, Kelto_Vector_3(0.0f, 2.0f, 0.0f));
        bool bOK = false;
        EXPECT_EQ(Kelto_IKTemplateTestRead(xTemplate, b, bOK), 0u) << c.iVersion;
        ASSERT_TRUE(bOK) << c.iVersion;
        const Kelto_Animation_IK_Template_Chain* pxChain = xTemplate.GetChainTemplate(0);
        ASSERT_NE(pxChain, nullptr);
        // Written for every version, so a wrong value here means the read lost its place in the
        // stream.
        EXPECT_EQ(pxChain->GetPositionSmoothingSpeed(), 2.5f);
        EXPECT_EQ(pxChain->GetNearDistance(), c.fNear) << c.iVersion;
        EXPECT_EQ(pxChain->GetFarDistance(), c.fFar) << c.iVersion;
        EXPECT_FLOAT_EQ(pxChain->GetReferenceFOVDegrees(), c.fFOV) << c.iVersion;
        EXPECT_FLOAT_EQ(pxChain->GetReachMargin(), c.fReach) << c.iVersion;
        EXPECT_FLOAT_EQ(pxChain->GetMoveLimit(), c.fMove) << c.iVersion;
        EXPECT_EQ(pxChain->GetKey(), c.uKey) << c.iVersion;
    }
    // A common version above 5 is refused.
    Kelto_Animation_IK_Template xTemplate("ik_version_6");
    Kelto_IKTemplateTestChain xChain;
    xChain.iVersion = 6;
    Kelto_TestBytes b = Kelto_IKTemplateTestBody(1);
    Kelto_IKTemplateTestLOS(b, xChain, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_TestAssertCapture xAsserts;
    // Starts as the opposite of what is expected, so that the false below can only come from the
    // read.
    bool bOK = true;
    Kelto_IKTemplateTestRead(xTemplate, b, bOK);
    EXPECT_FALSE(bOK);
    EXPECT_TRUE(xAsserts.Has("Unrecognised chunk version 6 for IK chain template"));
}

TEST_F(IKTemplateTest, AnUnknownChainTypeEndsTheRead)
{
    Kelto_Animation_IK_Template xTemplate("ik_type_3");
    Kelto_IKTemplateTestChain xChain;
    // The header promises three chains: a good LOS chain, a chain of type 3, and a well-formed
    // marker chain behind it. The marker chain would be readable if the reader stepped over the
    // unknown type word, so the empty slot 2 proves that the read stopped there.
    Kelto_TestBytes b = Kelto_IKTemplateTestBody(3);
    Kelto_IKTemplateTestLOS(b, xChain, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    b.S32(3);
    Kelto_IKTemplateTestMarker(b, xChain);
    Kelto_TestAssertCapture xAsserts;
    bool bOK = true;
    Kelto_IKTemplateTestRead(xTemplate, b, bOK);
    EXPECT_FALSE(bOK);
    EXPECT_TRUE(xAsserts.Has("Unrecognised IK chain type 3"));
    // The count comes from the header and stays 3 after the failure. Users of a failed template
    // must therefore expect null slots.
    EXPECT_EQ(xTemplate.GetChainTemplateCount(), 3u);
    EXPECT_NE(xTemplate.GetChainTemplate(0), nullptr);
    EXPECT_EQ(xTemplate.GetChainTemplate(1), nullptr);
    EXPECT_EQ(xTemplate.GetChainTemplate(2), nullptr);
}

TEST_F(IKTemplateTest, TailVersionsConsumeWhatTheyHold)
{
    // Each tail version has its own layout: a spare word up to version 2, two floats from 1, three
    // more from 2, a radius and a flag byte from 4. Version 3 only drops the word. Zero bytes left
    // over shows that values without a checked getter are consumed too.
    for (s32 iVersion = 0; iVersion <= 4; ++iVersion)
    {
        Kelto_Animation_IK_Template xTemplate("ik_tail_versions");
        Kelto_IKTemplateTestChain xChain;
        Kelto_TestBytes b = Kelto_IKTemplateTestBody(1);
        Kelto_IKTemplateTestTail(b, xChain, iVersion);
        bool bOK = false;
        EXPECT_EQ(Kelto_IKTemplateTestRead(xTemplate, b, bOK), 0u) << iVersion;
        ASSERT_TRUE(bOK) << iVersion;
        const Kelto_Animation_IK_Template_Chain_Tail* pxTail =
            static_cast<const Kelto_Animation_IK_Template_Chain_Tail*>(xTemplate.GetChainTemplate(0));
        ASSERT_NE(pxTail, nullptr);
        EXPECT_EQ(pxTail->GetType(), 2);
        EXPECT_FLOAT_EQ(pxTail->GetVelocityGain(), iVersion >= 1 ? 0.6f : 0.5f) << iVersion;
        EXPECT_FLOAT_EQ(pxTail->GetGravityStep(), iVersion >= 2 ? 0.02f : 0.01f) << iVersion;
        EXPECT_FLOAT_EQ(pxTail->GetCollisionRadius(), iVersion >= 4 ? 0.09f : 0.05f) << iVersion;
        EXPECT_EQ(pxTail->GetEnvironmentCollision(), iVersion >= 4) << iVersion;
    }
    // One version past the newest is refused, with a single report rather than a string of
    // follow-up errors.
    Kelto_Animation_IK_Template xTemplate("ik_tail_5");
    Kelto_IKTemplateTestChain xChain;
    Kelto_TestBytes b = Kelto_IKTemplateTestBody(1);
    Kelto_IKTemplateTestTail(b, xChain, 5);
    Kelto_TestAssertCapture xAsserts;
    bool bOK = true;
    Kelto_IKTemplateTestRead(xTemplate, b, bOK);
    EXPECT_FALSE(bOK);
    EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
}

TEST_F(IKTemplateTest, MalformedBoneArraysFailTheRead)
{
    struct Case
    {
        std::vector<s32> aiBones;
        bool bTruncate;
    };
    // A bone array must end in -1. The cases are an empty array, one without its terminator, and a
    // count that outruns the data; in the last one the bones listed serve only the failure
    // message.
    const Case axCases[] = {{{}, false}, {{1, 2, 3}, false}, {{1, 2, 3, -1}, true}};
    for (const Case& c : axCases)
    {
        Kelto_Animation_IK_Template xTemplate("ik_bad_bones");
        Kelto_TestBytes b = Kelto_IKTemplateTestBody(1);
        // The hand-written body claims 1000000 bones but holds two bone words, so the count has to
        // be checked against the bytes left before it is used.
        if (c.bTruncate)
        {
            // A count far beyond the bytes that follow.
            b.S32(0).U32(1).S32(5).U32(1000000).U32(0x7).S32(1).S32(-1);
        }
        else
        {
            Kelto_IKTemplateTestChain xChain;
            xChain.aiBones = c.aiBones;
            Kelto_IKTemplateTestLOS(b, xChain, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        }
        Kelto_TestAssertCapture xAsserts;
        bool bOK = true;
        Kelto_IKTemplateTestRead(xTemplate, b, bOK);
        EXPECT_FALSE(bOK) << c.aiBones.size();
        EXPECT_TRUE(xAsserts.Has("Bad bone array in IK chain template")) << xAsserts.Text();
        // A chain that fails halfway is not left in its slot.
        EXPECT_EQ(xTemplate.GetChainTemplate(0), nullptr);
    }
}

TEST_F(IKTemplateTest, CreateChainsBuildsOwnedKeyedChainsWithBendAxes)
{
    Kelto_Animation_IK_Template* pxTemplate = new Kelto_Animation_IK_Template("ik_body");
    Kelto_IKTemplateTestChain xLeg;
    xLeg.uKey = 11;
    Kelto_IKTemplateTestChain xArm;
    xArm.uKey = 12;
    xArm.uFlags = 0x8;  // no smoothing, second bones
    // Runs parallel to the four entries of aiBones: only the middle link, bone 2, gets a second
    // bone, 4. The -1 entries mean none.
    xArm.aiSecond = {-1, 4, -1, -1};
    Kelto_IKTemplateTestChain xTail;
    xTail.aiBones = {1, 2, 3, 4, -1};
    // Key 0 keeps a chain out of the solver's index, so the tail can only be reached through the
    // chain list.
    xTail.uKey = 0;
    Kelto_IKTemplateTestChain xOutside;
    // Bone 9 lies outside the five-bone skin. Reading accepts it, since a template knows no skin;
    // CreateChains drops that chain.
    xOutside.aiBones = {1, 2, 9, -1};
    xOutside.uKey = 14;
    Kelto_TestBytes b = Kelto_IKTemplateTestBody(4);
    Kelto_IKTemplateTestLOS(b, xLeg, Kelto_Vector_3(0.0f, 2.0f, 0.0f));
    Kelto_IKTemplateTestMarker(b, xArm);
    Kelto_IKTemplateTestTail(b, xTail, 4);
    Kelto_IKTemplateTestLOS(b, xOutside, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    bool bOK = false;
    EXPECT_EQ(Kelto_IKTemplateTestRead(*pxTemplate, b, bOK), 0u);
    ASSERT_TRUE(bOK);

    Kelto_TestAssertCapture xAsserts;
    Kelto_Animation_IK_Solver xSolver;
    pxTemplate->CreateChains(xSolver, m_pxAnimation.get());
    EXPECT_EQ(xAsserts.Count("names a bone outside skin ik_template_leg"), 1u) << xAsserts.Text();
    ASSERT_EQ(xSolver.GetChainCount(), 3u);
    // Four chains are written and one dropped, which leaves 3; the tail has no key, which leaves 2
    // in the index.
    EXPECT_EQ(xSolver.GetIndexedChainCount(), 2);
    Kelto_Animation_IK_Chain_LOS* pxLeg = dynamic_cast<Kelto_Animation_IK_Chain_LOS*>(xSolver.GetChain(11));
    ASSERT_NE(pxLeg, nullptr);
    EXPECT_TRUE(pxLeg->IsOwnedBySolver());
    EXPECT_TRUE(pxLeg->GetRootBoneShift());
    EXPECT_EQ(pxLeg->GetLOSDirection(), Kelto_Vector_3(0.0f, 1.0f, 0.0f)) << "normalised";
    EXPECT_EQ(pxLeg->GetFreezeMask(), 0x40u);
    EXPECT_EQ(pxLeg->GetNearDistance(), 11.0f);
    EXPECT_NEAR(pxLeg->GetReferenceFOV(), 60.0f * Kelto_Maths::Pi / 180.0f, 1e-6f);
    EXPECT_EQ(pxLeg->GetFlags() & 0x60u, 0u);
    // Hip to knee is (0, 0.45, 0.02) and knee to ankle (0, 0.45, -0.02). Their cross product has
    // only an x part, so the axis is x, with either sign allowed.
    EXPECT_NEAR(std::fabs(pxLeg->GetLink(1)->m_xBendAxis.x), 1.0f, 1e-4f) << "bend axes from the rest pose";
    Kelto_Animation_IK_Chain_MarkerPoint* pxArm =
        dynamic_cast<Kelto_Animation_IK_Chain_MarkerPoint*>(xSolver.GetChain(12));
    ASSERT_NE(pxArm, nullptr);
    EXPECT_EQ(pxArm->GetMarkerHash(), Kelto_GetHashID("grip"));
    EXPECT_TRUE(pxArm->GetUseMarkerOrientation());
    EXPECT_EQ(pxArm->GetAnimation(), m_pxAnimation.get());
    EXPECT_EQ(pxArm->GetFlags() & 0x61u, 0x60u);
    EXPECT_EQ(pxArm->GetLink(1)->m_iSecondBoneID, 4);
    // The tail follows the arm in the list because chains keep the order they have in the
    // template.
    Kelto_Animation_IK_Chain_Tail* pxTail = dynamic_cast<Kelto_Animation_IK_Chain_Tail*>(pxArm->GetNextChain());
    ASSERT_NE(pxTail, nullptr);
    EXPECT_EQ(pxTail->GetLinkCount(), 4u);
    EXPECT_NE(pxTail->GetFlags() & Kelto_Animation_IK_Chain::FLAG_ENVIRONMENT_COLLISION, 0u);
    EXPECT_FLOAT_EQ(pxTail->GetCollisionRadius(), 0.09f);

    // Template-made chains go with the solver.
    xAsserts.Clear();
    // Removal reports an assert but still unlinks the chain, from the list and the index. The
    // solver no longer owns it then, so the test deletes it.
    xSolver.RemoveChain(pxLeg);
    EXPECT_TRUE(xAsserts.Has("Not expecting IK chains created by templates to be removed in this way"));
    EXPECT_EQ(xSolver.GetChain(11), nullptr);
    delete pxLeg;
}

TEST_F(IKTemplateTest, AZeroDirectionStillBuildsALOSChain)
{
    Kelto_Animation_IK_Template xTemplate("ik_no_direction");
    Kelto_IKTemplateTestChain xChain;
    xChain.uKey = 0xABCD;
    Kelto_TestBytes b = Kelto_IKTemplateTestBody(1);
    // LOS version 0 holds no freeze mask, which is why the mask is expected to be 0. The zero
    // direction passes the read and is reported only when the chain is built, where it stays zero
    // instead of being divided by its length.
    Kelto_IKTemplateTestLOS(b, xChain, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0);
    bool bOK = false;
    Kelto_IKTemplateTestRead(xTemplate, b, bOK);
    ASSERT_TRUE(bOK);
    Kelto_TestAssertCapture xAsserts;
    Kelto_Animation_IK_Solver xSolver;
    xTemplate.CreateChains(xSolver, m_pxAnimation.get());
    EXPECT_TRUE(xAsserts.Has("LOS chain with hash 0x0000ABCD has invalid direction")) << xAsserts.Text();
    ASSERT_EQ(xSolver.GetChainCount(), 1u);
    Kelto_Animation_IK_Chain_LOS* pxLOS = static_cast<Kelto_Animation_IK_Chain_LOS*>(xSolver.GetFirstChain());
    EXPECT_EQ(pxLOS->GetLOSDirection(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxLOS->GetFreezeMask(), 0u);
}

TEST_F(IKTemplateTest, TheChunkReaderHandsTemplatesToTheSystem)
{
    // A damaged chunk's template is deleted again, so a later chunk of that name loads.
    Kelto_TestBytes xBad = Kelto_IKTemplateTestBody(1);
    // The header promises one chain, but after its type word, 3, the data ends.
    xBad.S32(3);
    Kelto_TestBytes xGood = Kelto_IKTemplateTestBody(0);
    Kelto_TestAssertCapture xAsserts;
    for (const Kelto_TestBytes* pxBody : {&xBad, &xGood})
    {
        Kelto_TestBytes xChunk;
        xChunk.String("ik_from_chunk").Bytes(pxBody->Get());
        Kelto_TestReadChunk(xChunk.AsChunk(KELTO_IK_TEMPLATE_TEST_CHUNK, 0, 0), [&](Kelto_Chunk_Stream& xStream, const u32* puHeader) {
            Kelto_Chunk_IK_Template::Process(puHeader, xStream);
        });
        if (pxBody == &xBad)
        {
            EXPECT_EQ(Kelto_Animation_IK_TemplateSystem::FindTemplate(Kelto_GetHashID("ik_from_chunk")), nullptr);
        }
    }
    // Both chunks carry the same name. One report and one registered template show that the second
    // load succeeded and nothing of the first remained.
    EXPECT_EQ(xAsserts.Count("Unrecognised IK chain type 3"), 1u);
    EXPECT_NE(Kelto_Animation_IK_TemplateSystem::FindTemplate(Kelto_GetHashID("ik_from_chunk")), nullptr);
    EXPECT_EQ(Kelto_Animation_IK_TemplateSystem::GetTemplateCount(), 1);
}
