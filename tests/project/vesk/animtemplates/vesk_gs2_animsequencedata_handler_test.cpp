/*
 * Drives the sequence handler with small hand-made templates and records, then checks what it
 * plays, under which controllers, priorities and group, and when it hands the work to the owner's
 * movement instead. Time comes from s_fSeqClock, which the fixture installs in the handler, so a
 * test sets the time by assignment and then calls SetSequence or Update. Templates are registered
 * by ID and a record names one by that ID together with a start time. A due record already starts
 * inside SetSequence, so handler settings have to be made before it. The later tests reach the
 * same code through the client object, the game-scene view of templates and the template move.
 */
#include "project/vesk/animtemplates/vesk_gs2_animsequencedata_handler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/animation/kelto_animsequencecontext.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/vesk/animtemplates/vesk_gamescene_movegamescene.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/entity/physicalobject/moves/kelto_move_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using Entry = Vesk_Gamescene_AnimTemplate_Entry;
using Handler = Vesk_GS2_AnimSequenceData_Handler;

// A default query without any tag, passed wherever the choice of animation should not depend on
// context.
const Kelto_MetaTag_Query s_xSeqNoContext;
const u32 uSEQ_BANK = 0x51A79702;
const char* const szSEQ_SKIN = "gs2seq_skin";
// Shared by the tests through SeqClock. SetUp puts it back to 10.0, so a time left behind by one
// test does not reach the next.
f32 s_fSeqClock = 0.0f;
f32 s_fSeqFrame = 0.1f;

// A plain function because the handler takes its time source as a function pointer. It returns the
// variable's value at the moment of the call, so time stands still until a test assigns a new one.
f32 SeqClock()
{
    return s_fSeqClock;
}
f32 SeqFrame()
{
    return s_fSeqFrame;
}

// Returns the hash of a two-bone animation of the given length. The keys are filled in only when
// GetOrCreateHierarchyAnim returns true; otherwise the animation found under that name is used as
// it is, and a null result gives hash 0. A second call with the same name but another length may
// therefore leave the first length in place.
u32 SeqAnim(const char* szName, f32 fLength)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim))
    {
        pxAnim->Initialise(2, fLength, false);
        for (s32 t = 0; t < 2; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            // Both keys hold the same pose, so the bones stand still and only the length matters
            // to the tests. The second key sits at 1.0 whatever fLength is, for 0.5 seconds as
            // well as for 2.0.
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    return pxAnim ? pxAnim->GetHashID() : 0;
}

// Builds an unregistered entry that plays one animation. The flag marks the entry as having an
// animation, and a test that adds another flag has to keep this one. The default blend is an
// animated tween of 0.2.
Entry* SeqEntry(u32 uAnim, u32 uBlendType = Entry::BLEND_ANIMATED_TWEEN, f32 fBlend = 0.2f)
{
    Entry* pxEntry = new Entry;
    pxEntry->SetFlags(Entry::FLAG_CONTAINS_ANIM);
    pxEntry->SetAnimHashID(uAnim);
    pxEntry->SetBlend(uBlendType, fBlend, 0.0f);
    return pxEntry;
}

// Registers a template of entries linking the templates of the IDs.
Vesk_Gamescene_AnimTemplate* SeqTemplate(u32 uID, std::vector<Entry*> apxEntries, std::vector<u32> auLinks = {},
                                         Entry* pxExit = nullptr)
{
    Vesk_Gamescene_AnimTemplate* pxTemplate = new Vesk_Gamescene_AnimTemplate;
    pxTemplate->SetID(uID);
    for (Entry* px : apxEntries)
        pxTemplate->AddEntry(px);
    // Links are stored as bare IDs, so a template can link one that is registered later or not at
    // all. The fidget test depends on this.
    for (u32 u : auLinks)
    {
        Vesk_Gamescene_AnimTemplate::Link xLink;
        xLink.m_uTemplateID = u;
        pxTemplate->AddLink(xLink);
    }
    pxTemplate->SetExitEntry(pxExit);
    Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(pxTemplate);
    return pxTemplate;
}

// Registers a fidget template with a single entry. Rest times of zero let the fidget play as soon
// as its slot is filled, which spares the tests a wait.
Vesk_Gamescene_FidgetAnimTemplate* SeqFidget(u32 uID, u32 uAnim)
{
    Vesk_Gamescene_FidgetAnimTemplate* pxFidget = new Vesk_Gamescene_FidgetAnimTemplate;
    pxFidget->SetID(uID);
    pxFidget->SetRestTimes(0.0f, 0.0f);
    Vesk_Gamescene_FidgetAnimTemplate_Entry* pxEntry = new Vesk_Gamescene_FidgetAnimTemplate_Entry;
    pxEntry->SetFlags(Entry::FLAG_CONTAINS_ANIM);
    pxEntry->SetAnimHashID(uAnim);
    pxFidget->AddEntry(pxEntry);
    // Has to follow AddEntry, since the total is taken over the entries present at the time of the
    // call.
    pxFidget->ComputeTotalWeight();
    Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(pxFidget);
    return pxFidget;
}

// The place is the same in every record, (1, 2, 3). The movement tests rely on it, both when they
// read x back from a message and when they measure the distance still to go.
Vesk_GS2_AnimSequenceData SeqRecord(u32 uTemplate, f32 fStart, u32 uFlags = 0)
{
    Vesk_GS2_AnimSequenceData x;
    x.m_uAnimTemplateSequenceID = uTemplate;
    x.m_fStartTimer = fStart;
    x.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    x.m_uFlags = uFlags;
    return x;
}

// A client object that records the messages sent to it and does not act on them. A move start
// therefore shows up as data and no move begins.
class SeqOwner : public Kelto_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it itself. A
    // class derived from this one must repeat that initialiser, as SeqContextOwner does.
    explicit SeqOwner(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
    }
    ~SeqOwner() override
    {
        // Shuts the object down unless a test has already done so, which keeps the shutdown from
        // running twice. The call is qualified because a destructor no longer reaches overrides of
        // derived classes.
        if (!HasBeenShutdown())
            Kelto_ClientEntity_PhysicalObject::PreDestructionShutdown();
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        // The payload is copied into a vector, so a test can still inspect it after the message
        // has been released.
        m_axMessages.push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
        return true;
    }
    struct Seen
    {
        u16 usID;
        std::vector<u8> auc;
    };
    std::vector<Seen> m_axMessages;
};

// Replaces the playing of an exit entry with a list of the entries asked for. The base method is
// not called, so the test counts requests without an exit animation getting in the way.
class SeqExitHandler : public Handler
{
public:
    void PlayExitEntry(const Kelto_MetaTag_Query&, const Entry* pxExit) override { m_apxExits.push_back(pxExit); }
    std::vector<const Entry*> m_apxExits;
};

class GS2SequenceTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        StartClient(1001);
        // The bank can still be there from an earlier test, so it is created only when the lookup
        // gives a negative index. It is made current in either case, before the skin and the
        // animations are created.
        if (Kelto_Resource_System::FindResourceBankIndex(uSEQ_BANK) < 0)
            Kelto_Resource_System::CreateResourceBank(uSEQ_BANK, "SeqBank", 3);
        Kelto_Resource_System::SetCurrentResourceBank(uSEQ_BANK);
        Kelto_TestAnimationSkin(szSEQ_SKIN, 2);
        m_pxInstance.reset(new Kelto_Animation(Kelto_GetHashID(szSEQ_SKIN)));
        // Installed before a test makes a handler, so that no handler in these tests reads another
        // time source.
        Handler::SetClock(&SeqClock);
        Handler::SetFrameTime(&SeqFrame);
        // Records with a start time of 10.0 are due at once at this clock value, and those with
        // 11.0 or 12.0 lie ahead.
        s_fSeqClock = 10.0f;
        s_fSeqFrame = 0.1f;
        // A fixed seed makes choices drawn from the random generator repeat from run to run.
        Kelto_Random::SetSeed(120);
        // Three different lengths, 2.0, 1.0 and 0.5 seconds, let a test tell from a timer or a
        // duration which animation was taken.
        m_uIdle = SeqAnim("gs2seq_idle", 2.0f);
        m_uWave = SeqAnim("gs2seq_wave", 1.0f);
        m_uScratch = SeqAnim("gs2seq_scratch", 0.5f);
    }
    void TearDown() override
    {
        // Handlers and owners are locals of the test bodies and are already destroyed here, so the
        // instance they were given can go first.
        m_pxInstance.reset();
        Handler::SetClock(nullptr);
        Handler::SetFrameTime(nullptr);
        // The pointer is cleared only if it is the scene the movement tests install. Left set, it
        // would carry over into tests that expect no game scene.
        if (Kelto_MoveData_Animation::GetGameScene() == &Vesk_Gamescene_MoveGameScene::Get())
            Kelto_MoveData_Animation::SetGameScene(nullptr);
        Vesk_Gamescene_AnimTemplate_System::Shutdown();
        NetworkFixture::TearDown();
    }
    Kelto_AnimationController* Controller(u32 uHash) { return m_pxInstance->GetControllerAnimation(uHash); }

    std::unique_ptr<Kelto_Animation> m_pxInstance;
    u32 m_uIdle = 0, m_uWave = 0, m_uScratch = 0;
};
} // namespace

TEST_F(GS2SequenceTest, ARecordStartsOnceAtItsStartTimeAndANewStartTimeRestartsIt)
{
    // The idle lasts 2.0 seconds and the wave follows it, so a start at 11.0 puts the change of
    // entry at about 13.0.
    SeqTemplate(0x51A79710, {SeqEntry(m_uIdle), SeqEntry(m_uWave)});
    Handler xHandler;
    xHandler.SetAnimation(m_pxInstance.get());

    // A record whose start lies ahead is held.
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79710, 11.0f));
    EXPECT_TRUE(xHandler.IsSequencePending());
    EXPECT_FALSE(xHandler.IsFinished()) << "a record waiting for its start keeps the player";
    // Hash 0 stands for no controller: nothing has been started for the body while the record
    // waits.
    EXPECT_EQ(xHandler.GetBodyControllerHash(), 0u);
    s_fSeqClock = 11.0f;
    xHandler.Update(s_xSeqNoContext);
    EXPECT_FALSE(xHandler.IsSequencePending());
    EXPECT_TRUE(xHandler.WasSequenceStarted());
    EXPECT_EQ(xHandler.GetBodyAnimHash(), m_uIdle);
    const u32 uFirst = xHandler.GetBodyControllerHash();
    ASSERT_NE(Controller(uFirst), nullptr);
    EXPECT_EQ(Controller(uFirst)->GetPriority(), 0x2000u);

    // The same record again starts nothing.
    s_fSeqClock = 11.5f;
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79710, 11.0f));
    xHandler.Update(s_xSeqNoContext);
    EXPECT_FALSE(xHandler.WasSequenceStarted());
    EXPECT_EQ(xHandler.GetBodyControllerHash(), uFirst);
    // The clock is 0.5 seconds past the start and the idle lasts 2.0, so 0.5 / 2.0 = 0.25. Had the
    // repeated record restarted the entry, this would be 0.
    EXPECT_NEAR(xHandler.GetBodyParametricTime(), 0.25f, 1e-5f);

    // The next entry follows on the clock.
    s_fSeqClock = 13.5f;
    // 13.5 is 2.5 seconds after the start, beyond the 2.0 seconds of the idle and still within the
    // wave.
    xHandler.Update(s_xSeqNoContext);
    EXPECT_TRUE(xHandler.HasEntryChanged());
    EXPECT_EQ(xHandler.GetBodyAnimHash(), m_uWave);
    EXPECT_NE(xHandler.GetBodyControllerHash(), uFirst);

    // A new start time restarts the template from its first entry.
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79710, 13.5f));
    // The new start time equals the clock, so the restart happens inside SetSequence and is
    // visible without an Update.
    EXPECT_TRUE(xHandler.WasSequenceStarted());
    EXPECT_EQ(xHandler.GetBodyAnimHash(), m_uIdle);

    // No template: finished.
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0xFFFFFFFF, 13.5f));
    EXPECT_TRUE(xHandler.IsFinished());
}

TEST_F(GS2SequenceTest, LeavingATemplateForNoneCallsItsExitEntryOnce)
{
    Entry* pxExit = SeqEntry(m_uWave);
    SeqTemplate(0x51A79711, {SeqEntry(m_uIdle)}, {}, pxExit);
    SeqExitHandler xHandler;
    xHandler.SetAnimation(m_pxInstance.get());
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79711, 10.0f));
    EXPECT_TRUE(xHandler.m_apxExits.empty());
    // This ID was never registered. The handler treats it like 0xFFFFFFFF, so the change from a
    // playing template to this one counts as leaving for none and asks for the exit entry.
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79799, 10.0f));
    ASSERT_EQ(xHandler.m_apxExits.size(), 1u) << "an unregistered template is none";
    EXPECT_EQ(xHandler.m_apxExits[0], pxExit);
    EXPECT_TRUE(xHandler.IsFinished());
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0xFFFFFFFF, 10.0f));
    // With no template current there is nothing left to leave, so neither another empty record nor
    // an update may ask for the exit entry again.
    xHandler.Update(s_xSeqNoContext);
    EXPECT_EQ(xHandler.m_apxExits.size(), 1u);
}

TEST_F(GS2SequenceTest, FidgetSlotsHoldOnlyFidgetTemplatesAndFillOnceTheirLinkResolves)
{
    SeqTemplate(0x51A79720, {SeqEntry(m_uScratch)});
    SeqFidget(0x51A79721, m_uWave);
    // The three links cover the cases of a slot: a plain template, a fidget template, and an ID
    // that is not registered yet.
    SeqTemplate(0x51A79722, {SeqEntry(m_uIdle)}, {0x51A79720, 0x51A79721, 0x51A79723});
    Handler xHandler;
    xHandler.SetAnimation(m_pxInstance.get());
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79722, 10.0f));
    // Slots are made per link, resolved or not, so a slot's index equals its link's index. The
    // priorities below count on that.
    ASSERT_EQ(xHandler.GetNumFidgetSlots(), 3u);
    EXPECT_EQ(xHandler.GetFidgetSlot(0)->m_pxTemplate, nullptr) << "a plain template leaves its slot empty";
    EXPECT_NE(xHandler.GetFidgetSlot(1)->m_pxTemplate, nullptr);
    EXPECT_EQ(xHandler.GetFidgetSlot(2)->m_pxTemplate, nullptr);

    // With no rest, the fidget plays at once at the fidget priority plus its slot.
    const u32 uFidget = xHandler.GetFidgetControllerHash(1);
    ASSERT_NE(Controller(uFidget), nullptr);
    // The base is 0x1000 and the slot index is added: slot 1 gives 0x1001, and slot 2 further down
    // gives 0x1002. Both stay below the body's 0x2000.
    EXPECT_EQ(Controller(uFidget)->GetPriority(), 0x1001u);
    EXPECT_EQ(xHandler.GetFidgetSlot(1)->m_uAnimHash, m_uWave);
    // The full length of the wave, 1.0 second, since the clock has not moved since the start.
    EXPECT_FLOAT_EQ(xHandler.GetFidgetSlot(1)->m_fPlayTimer, 1.0f);

    // The missing link resolves later: the slot fills in the next update.
    SeqFidget(0x51A79723, m_uScratch);
    xHandler.Update(s_xSeqNoContext);
    EXPECT_NE(xHandler.GetFidgetSlot(2)->m_pxTemplate, nullptr);
    // The first update puts the template into the slot, and the controller is checked after a
    // second one. The clock stays at 10.0 throughout, so the step depends on updates and not on
    // elapsed time.
    xHandler.Update(s_xSeqNoContext);
    ASSERT_NE(Controller(xHandler.GetFidgetControllerHash(2)), nullptr);
    EXPECT_EQ(Controller(xHandler.GetFidgetControllerHash(2))->GetPriority(), 0x1002u);

    // A shared priority gives every slot the base.
    Handler xShared;
    xShared.SetAnimation(m_pxInstance.get());
    // These settings come before SetSequence because that call already starts the fidgets and
    // creates their controllers. The base of 0x3400 differs from the default, which shows that the
    // value set here is the one used.
    xShared.SetSharedFidgetPriority(true);
    xShared.SetUseExistingGroup(true);
    xShared.SetFidgetPriority(0x3400);
    xShared.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79722, 10.0f));
    ASSERT_NE(Controller(xShared.GetFidgetControllerHash(1)), nullptr);
    EXPECT_EQ(Controller(xShared.GetFidgetControllerHash(1))->GetPriority(), 0x3400u);
    EXPECT_EQ(xShared.GetGroupHash(), 0u) << "the existing root group, none of its own";
    // The result is 3, the number of links, although the first link names a plain template.
    // Afterwards the slot's controller hash is back to 0.
    EXPECT_EQ(xShared.StopFidgetAnimations(), 3u);
    EXPECT_EQ(xShared.GetFidgetControllerHash(1), 0u);
}

TEST_F(GS2SequenceTest, TheGameSceneGroupTakesItsFlagsAndATemporaryOneFadesWhenNothingPlays)
{
    SeqTemplate(0x51A79730, {SeqEntry(m_uIdle)});
    struct Case
    {
        bool bTemporary, bBlendAlways;
        // The expected values differ by one bit per setting. Starting from 0x40005, a temporary
        // group adds 0x2 and gives 0x40007, while switching blend-always off adds 0x10000 and
        // gives 0x50005.
        u32 uFlags;
    } axCases[] = {{false, true, 0x40005}, {true, true, 0x40007}, {false, false, 0x50005}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        // The group is looked up by a fixed hash, so each case needs its own instance; in a shared
        // one a case could find the group of the case before. It is declared ahead of the handler
        // and therefore outlives it.
        std::unique_ptr<Kelto_Animation> pxInstance(new Kelto_Animation(Kelto_GetHashID(szSEQ_SKIN)));
        Handler xHandler;
        xHandler.SetAnimation(pxInstance.get());
        xHandler.SetTemporaryGroup(c.bTemporary);
        xHandler.SetGroupBlendAlways(c.bBlendAlways);
        xHandler.SetGroupParameters(0, 512);
        xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79730, 10.0f));
        ASSERT_EQ(xHandler.GetGroupHash(), Handler::uGROUP_HASH);
        Kelto_AnimationController_Group* pxGroup = pxInstance->GetControllerGroup(Handler::uGROUP_HASH);
        ASSERT_NE(pxGroup, nullptr);
        // The mask keeps the low 20 bits, so flags above them do not affect the comparison.
        EXPECT_EQ(pxGroup->GetFlags() & 0xFFFFFu, c.uFlags);
        EXPECT_EQ(pxGroup->GetPriority(), 512u);
        EXPECT_STREQ(pxGroup->GetName(), "Gamescene Group");
        xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0xFFFFFFFF, 10.0f));
        EXPECT_EQ(xHandler.GetBodyControllerHash(), 0u);
        // Only a temporary group is let go here. A lasting one keeps its hash after the body has
        // stopped and remains there for the next sequence.
        EXPECT_EQ(xHandler.GetGroupHash(), c.bTemporary ? 0u : Handler::uGROUP_HASH)
            << "a temporary group is forgotten once nothing plays";
    }
}

TEST_F(GS2SequenceTest, AMovingSequenceGoesToTheOwnersMovementAndWithoutAnOwnerIsReported)
{
    SeqTemplate(0x51A79740, {SeqEntry(m_uIdle)});
    // Declared before the handler that receives its address, so the handler is destroyed first.
    SeqOwner xOwner(9001);
    Handler xHandler;
    xHandler.SetAnimation(m_pxInstance.get());
    xHandler.SetOwner(&xOwner);
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79740, 10.0f,
                                                    Vesk_GS2_AnimSequenceData::FLAG_OPTION |
                                                        Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED));
    ASSERT_EQ(xOwner.m_axMessages.size(), 1u);
    EXPECT_EQ(xOwner.m_axMessages[0].usID, KELTO_MSG_MOVE_START);
    const std::vector<u8>& auc = xOwner.m_axMessages[0].auc;
    // The checks below read the payload by byte offset: the move's number at 0, the template at
    // 12, the priority at 16, the x of the place at 24 and two single bytes at 52 and 53. A change
    // to the message's layout has to be matched here.
    ASSERT_EQ(auc.size(), 56u);
    u32 uWord = 0;
    // Copied out with memcpy because the bytes of a vector carry no promise of alignment for a
    // 32-bit read.
    std::memcpy(&uWord, auc.data(), 4);
    EXPECT_EQ(uWord, 0x591CE83Du) << "the number peers start the game-scene move under";
    std::memcpy(&uWord, auc.data() + 12, 4);
    EXPECT_EQ(uWord, 0x51A79740u);
    std::memcpy(&uWord, auc.data() + 16, 4);
    EXPECT_EQ(uWord, 0x2000u);
    f32 fX = 0.0f;
    std::memcpy(&fX, auc.data() + 24, 4);
    EXPECT_EQ(fX, 1.0f);
    EXPECT_EQ(auc[52], 0u);
    EXPECT_EQ(auc[53], 1u);
    EXPECT_EQ(xHandler.GetBodyControllerHash(), 0u) << "nothing plays directly";

    // Captures the report of the next part. A moving sequence without an owner has nowhere to send
    // the move, so it is reported and the entry is then played by the handler itself.
    Kelto_TestAssertCapture xReports;
    Handler xOwnerless;
    xOwnerless.SetAnimation(m_pxInstance.get());
    xOwnerless.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79740, 10.0f, Vesk_GS2_AnimSequenceData::FLAG_OPTION));
    EXPECT_TRUE(xReports.Has("Vesk_GS2_AnimSequenceData_Handler::UpdateAnimations - owner phy obj not set"));
    EXPECT_NE(xOwnerless.GetBodyControllerHash(), 0u) << "played directly";
}

TEST_F(GS2SequenceTest, TheClientObjectMakesAPlayerForARecordWithATemplateAndDropsItWhenFinished)
{
    SeqTemplate(0x51A79750, {SeqEntry(m_uIdle)});
    SeqOwner xOwner(9002);
    xOwner.SetAnimSequenceData(SeqRecord(0xFFFFFFFF, 10.0f));
    // A record without a template does not create a player, so objects that never run a sequence
    // carry none.
    EXPECT_EQ(xOwner.GetAnimSequenceHandler(), nullptr);
    xOwner.SetAnimSequenceData(SeqRecord(0x51A79750, 10.0f));
    ASSERT_NE(xOwner.GetAnimSequenceHandler(), nullptr);
    xOwner.UpdateAnimSequence();
    ASSERT_NE(xOwner.GetAnimSequenceHandler(), nullptr);
    EXPECT_EQ(xOwner.GetAnimSequenceHandler()->GetCurrentSequence().m_uAnimTemplateSequenceID, 0x51A79750u);
    xOwner.SetAnimSequenceData(SeqRecord(0xFFFFFFFF, 10.0f));
    // Setting the empty record leaves the player finished, and the check for its removal comes
    // after this update.
    xOwner.UpdateAnimSequence();
    EXPECT_EQ(xOwner.GetAnimSequenceHandler(), nullptr);

    // A record that starts later survives the updates before its start.
    xOwner.SetAnimSequenceData(SeqRecord(0x51A79750, 12.0f));
    // The clock is still 10.0 and the start is 12.0. A waiting record does not count as finished,
    // which is what keeps the player alive through this update.
    xOwner.UpdateAnimSequence();
    ASSERT_NE(xOwner.GetAnimSequenceHandler(), nullptr);
    s_fSeqClock = 12.0f;
    xOwner.UpdateAnimSequence();
    ASSERT_NE(xOwner.GetAnimSequenceHandler(), nullptr);
    EXPECT_EQ(xOwner.GetAnimSequenceHandler()->GetBodyEntry(),
              Vesk_Gamescene_AnimTemplate_System::GetTemplate(0x51A79750)->GetFirstEntry());
}

namespace
{
// Supplies a context with exactly one tag, so a test can follow that tag and its fallback mode
// into the game scene's tag list.
class SeqContextOwner : public SeqOwner
{
public:
    explicit SeqContextOwner(u32 uGuid) : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), SeqOwner(uGuid) {}
    void GetAnimSequenceContext(Kelto_AnimSequenceContext& rxContext) override
    {
        rxContext.m_xQuery.uNumElements = 1;
        rxContext.m_xQuery.axElements[0] =
            Kelto_MetaTag_QueryElement(0x51A79760, Kelto_MetaTag_FallbackModes::MODE_FALLBACK_TO_NO_TAG);
    }
};
} // namespace

TEST_F(GS2SequenceTest, TemplateMovesSeeTheRegisteredTemplatesAndTheOwnersPlayer)
{
    Entry* pxTurn = SeqEntry(m_uWave, Entry::BLEND_TWEEN, 0.5f);
    // The flag is added to the present ones, because FLAG_CONTAINS_ANIM from SeqEntry must stay
    // set for the entry to play its animation.
    pxTurn->SetFlags(pxTurn->GetFlags() | Entry::FLAG_MIRRORED);
    SeqTemplate(0x51A79761, {SeqEntry(m_uIdle, Entry::BLEND_NONE), pxTurn});
    Vesk_Gamescene_MoveGameScene& rxScene = Vesk_Gamescene_MoveGameScene::Get();
    EXPECT_EQ(rxScene.FindTemplate(0x51A79799), nullptr);
    Kelto_MoveAnimTemplate* pxView = rxScene.FindTemplate(0x51A79761);
    ASSERT_NE(pxView, nullptr);
    EXPECT_EQ(rxScene.FindTemplate(0x51A79761), pxView) << "one view per template";

    SeqContextOwner xOwner(9003);
    Kelto_MoveAnimTemplate_MetaTags xTags;
    rxScene.GetMetaTags(xOwner, xTags);
    ASSERT_EQ(xTags.uCount, 1u);
    EXPECT_EQ(xTags.auTags[0], 0x51A79760u);
    EXPECT_EQ(xTags.auModes[0], (u32)Kelto_MetaTag_FallbackModes::MODE_FALLBACK_TO_NO_TAG);

    // The idle gives 2.0, the tween into the second entry 0.5 and the wave 1.0, together 3.5. The
    // tween counts as time of its own and does not overlap the animations.
    EXPECT_FLOAT_EQ(pxView->GetDuration(xTags), 3.5f);
    f32 fOffset = 0.0f;
    const Kelto_MoveAnimTemplate_Entry* pxEntry = pxView->GetEntryAt(2.75f, xTags, fOffset);
    ASSERT_NE(pxEntry, nullptr);
    EXPECT_TRUE(pxEntry->bMirrored);
    EXPECT_EQ(pxEntry->uBlendType, (u32)Entry::BLEND_TWEEN);
    EXPECT_FLOAT_EQ(pxEntry->fBlendIn, 0.5f);
    // The wave begins after 2.0 + 0.5 = 2.5 seconds, so at 2.75 it is 0.25 in.
    EXPECT_NEAR(fOffset, 0.25f, 1e-5f);
    EXPECT_EQ(pxView->ChooseAnimation(*pxEntry, xTags, 9003), m_uWave);

    // The owner's player answers for the group and whether it is free.
    Kelto_MoveAnimation_AnimationInstance xAdapter(*m_pxInstance);
    // Both answers are checked before the owner has a player: no handler, and group 0 in place of
    // an error.
    EXPECT_FALSE(rxScene.HasSequenceHandler(xOwner));
    EXPECT_EQ(rxScene.GetSequenceGroup(xOwner, xAdapter), 0u);
    xOwner.SetAnimSequenceData(SeqRecord(0x51A79761, 10.0f));
    ASSERT_TRUE(rxScene.HasSequenceHandler(xOwner));
    EXPECT_TRUE(rxScene.IsSequenceHandlerFree(xOwner));
    // The group belongs to an animation instance, so the player is given one before its group is
    // asked for.
    xOwner.GetAnimSequenceHandler()->SetAnimation(m_pxInstance.get());
    EXPECT_EQ(rxScene.GetSequenceGroup(xOwner, xAdapter), Handler::uGROUP_HASH);
    // The scene comes from Get and outlasts the test, so it is cleared here, before TearDown shuts
    // down the templates its views were made for.
    rxScene.Clear();
}

TEST_F(GS2SequenceTest, AMovingSequenceStartsTheRegisteredTemplateMoveWhichANewSequenceAborts)
{
    // The owner's movement system holds the template move as a client physical object's does.
    Kelto_MoveData_Animation::SetGameScene(&Vesk_Gamescene_MoveGameScene::Get());
    SeqTemplate(0x51A79770, {SeqEntry(m_uIdle)});
    SeqTemplate(0x51A79771, {SeqEntry(m_uWave)});
    kelto_move_test::OwnerObj xOwner(9004);
    // The owner keeps its own table of animation lengths, separate from m_pxInstance. The template
    // move takes its 2.0 seconds from here.
    xOwner.Animation().m_axAnims[m_uIdle].fLength = 2.0f;
    typedef Kelto_Move_AnimTemplateAnim<Kelto_Move> TemplateMove;
    // Made before the sequence is set, since the start message has to find a move of this kind in
    // the owner's system. The check on GetCurrentMove shows that this very object is started.
    TemplateMove* pxMove = new TemplateMove(&xOwner.System());
    Frame(0.125);
    Handler xHandler;
    xHandler.SetAnimation(m_pxInstance.get());
    xHandler.SetOwner(&xOwner);
    Kelto_TestAssertCapture xReports;
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79770, 10.0f,
                                                    Vesk_GS2_AnimSequenceData::FLAG_OPTION |
                                                        Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED));
    EXPECT_FALSE(xReports.Has("failed to find move")) << xReports.Text();
    ASSERT_EQ(xOwner.System().GetCurrentMove(), pxMove) << "the template move plays the sequence";
    ASSERT_NE(pxMove->GetTemplateAnimationData(), nullptr);
    EXPECT_EQ(pxMove->GetPositionControl(), 2u) << "it carries the owner to the record's place";
    EXPECT_EQ(xHandler.GetBodyControllerHash(), 0u) << "nothing plays directly";
    // The move carries the owner towards the record's place.
    const f32 fBefore = (xOwner.GetPosition() - Kelto_Vector_3(1.0f, 2.0f, 3.0f)).Magnitude();
    // Four frames of 0.125 are 0.5 seconds, a quarter of the 2.0 second template. The owner is
    // still under way, so the test asks only for a shorter distance.
    for (int i = 0; i < 4; ++i)
    {
        Frame(0.125);
        xOwner.System().Update();
    }
    EXPECT_LT((xOwner.GetPosition() - Kelto_Vector_3(1.0f, 2.0f, 3.0f)).Magnitude(), fBefore);

    // A sequence that does not move the owner ends the running template move and plays itself.
    s_fSeqClock = 11.0f;
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79771, 11.0f));
    EXPECT_EQ(xOwner.System().GetCurrentMove(), nullptr) << "the game-scene move was aborted";
    EXPECT_NE(xHandler.GetBodyControllerHash(), 0u) << "and the entry plays directly";
}

TEST_F(GS2SequenceTest, AModeZeroLinksRecordCarriesTheSoldierToTheEndNodeOverTheTemplatesLength)
{
    // A link of mode 0 sends its template with the option flag and the end node's place as the record's (and a
    // soldier in the game scene is externally controlled), and takes the template's length as its own time:
    // the template move must have the soldier there by then.
    Kelto_MoveData_Animation::SetGameScene(&Vesk_Gamescene_MoveGameScene::Get());
    SeqTemplate(0x51A79772, {SeqEntry(m_uIdle)});
    kelto_move_test::OwnerObj xOwner(9005);
    xOwner.Animation().m_axAnims[m_uIdle].fLength = 2.0f;
    typedef Kelto_Move_AnimTemplateAnim<Kelto_Move> TemplateMove;
    TemplateMove* pxMove = new TemplateMove(&xOwner.System());
    Frame(0.125);
    Handler xHandler;
    xHandler.SetAnimation(m_pxInstance.get());
    xHandler.SetOwner(&xOwner);
    const Kelto_Vector_3 xStart = xOwner.GetPosition();
    const Kelto_Vector_3 xEndNode(1.0f, 2.0f, 3.0f);
    xHandler.SetSequence(s_xSeqNoContext, SeqRecord(0x51A79772, 10.0f,
                                                    Vesk_GS2_AnimSequenceData::FLAG_OPTION |
                                                        Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED));
    ASSERT_EQ(xOwner.System().GetCurrentMove(), pxMove);
    ASSERT_NE(pxMove->GetTemplateAnimationData(), nullptr);
    EXPECT_NEAR(pxMove->GetTemplateAnimationData()->GetLength(), 2.0f, 1e-4f) << "the link's time";

    const f32 fWhole = (xEndNode - xStart).Magnitude();
    std::vector<f32> afLeft;
    // Sixteen frames of 0.125 seconds make 2.0, exactly the template's length. Element i holds the
    // distance left after i + 1 frames.
    for (int i = 0; i < 16; ++i)
    {
        Frame(0.125);
        xOwner.System().Update();
        afLeft.push_back((xOwner.GetPosition() - xEndNode).Magnitude());
    }
    for (size_t i = 1; i < afLeft.size(); ++i)
        EXPECT_LE(afLeft[i], afLeft[i - 1] + 1e-5f) << "the soldier never steps back, frame " << i;
    // Element 6 is taken after 7 frames, 0.875 seconds, and element 8 after 9 frames, 1.125
    // seconds, on either side of the middle. Even progress would leave about 0.56 and 0.44 of the
    // way; the wide limits of 0.25 and 0.75 also admit a curve that eases in and out.
    EXPECT_GT(afLeft[6], 0.25f * fWhole) << "half way through the link it is still on its way";
    EXPECT_LT(afLeft[8], 0.75f * fWhole) << "half way through the link it has come a good part of the way";
    EXPECT_NEAR(afLeft.back(), 0.0f, 1e-3f) << "at the link's end it stands on the end node";
}
