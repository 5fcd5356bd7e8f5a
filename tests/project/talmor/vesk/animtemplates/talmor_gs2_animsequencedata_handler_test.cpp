/*
 * Drives the sequence handler with hand-made templates and records, then checks which animation it
 * plays, which weapon requests it sends and which prop it attaches. The fixture replaces the
 * handler's clock, frame time and random range with functions of its own, so a sequence's start
 * depends on s_fClock and a drawn weight is known beforehand. A test feeds a record in through
 * Play, sets group flags or the actor's stowed state, and calls Update. Results come back by three
 * routes: the controller behind GetPlayingAnimation, the messages SentRequests records from the
 * delivery hook, and the actor's attachment manager. The hooks and systems are process-wide, so
 * TearDown has to undo what SetUp installed.
 */
#include "project/talmor/vesk/animtemplates/talmor_gs2_animsequencedata_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/metaelements/kelto_metatag_query.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
typedef Vesk_Gamescene_AnimTemplate_Entry Entry;
typedef Talmor_GS2_AnimSequenceData_Handler Handler;

const u32 uACTOR = 9510;
const u32 uBANK = 0x51A79DA3u;
const u32 uTEMPLATE = 0x51A79DA4u;
const char* const szSKIN = "talmor_gs2seq_skin";
// The template's prop: a container of two inputs carried at the soldier's marker.
const u32 uPROP = 0x51A79DB5u;
const u32 uPROP_CONTAINER = 0x51A79DB6u;
const u32 uPROP_STATE = 0x51A79DB7u;
const u32 uPROP_MARKER = 0x51A79DB8u;
// The key under which the prop's blueprint stores the hash of its container; SetUp pairs it with
// uPROP_CONTAINER.
const u32 uCONTAINER_KEY = 0xE7814C81u;
const Kelto_MetaTag_Query s_xNoContext;
// The time the handler reads through Clock. It is shared by the tests and SetUp does not reset it,
// so a test that moves it has to move it back.
f32 s_fClock = 10.0f;
f32 Clock() { return s_fClock; }
f32 SeqFrameTime() { return 0.1f; }

// The limits passed to the latest DrawnWeight call. They let a test prove that an entry's own
// range reached the draw, which the fixed result of 0.35 could not show.
f32 s_afDrawn[2] = {};
f32 DrawnWeight(f32 fMin, f32 fMax)
{
    s_afDrawn[0] = fMin;
    s_afDrawn[1] = fMax;
    return 0.35f;
}

// An animation of two bones; a flag carried over its whole length when one is given.
u32 Anim(const char* szName, f32 fLength, s32 iFlagRange = 0)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The keys are built only when this call returns true. In either case the hash returned at the
    // end comes from the pointer the call left behind, or is 0 when it left none, so asking for
    // the same name in each SetUp is fine.
    if (Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim))
    {
        if (iFlagRange)
        {
            Kelto_HierarchyAnim_FlagRange xRange;
            xRange.m_iFlags = iFlagRange;
            xRange.m_fStart = 0.0f;
            xRange.m_fEnd = 1.0f;
            pxAnim->m_axFlagRanges.push_back(xRange);
        }
        pxAnim->Initialise(2, fLength, false);
        for (s32 t = 0; t < 2; ++t)
        {
            pxAnim->GetBoneAnim(t)->Initialise(2, false);
            // Both keys of a bone hold the same pose, so the animation moves nothing. The tests
            // care about its length, its flags and its controller, not about the pose.
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
            pxAnim->SetKeyFrame(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
        }
        pxAnim->MakeCompressedKeyFrames();
    }
    return pxAnim ? pxAnim->GetHashID() : 0;
}

// Returns a new entry that the caller must own: some tests wrap it in a unique_ptr, while SetUp
// hands its two to the template. The 0.4 passed as the last blend argument is the same for each
// entry and turns up in none of the durations the tests expect.
Entry* MakeEntry(u32 uAnim, u32 uBlendType, f32 fBlend)
{
    Entry* pxEntry = new Entry;
    pxEntry->SetFlags(Entry::FLAG_CONTAINS_ANIM);
    pxEntry->SetAnimHashID(uAnim);
    pxEntry->SetBlend(uBlendType, fBlend, 0.4f);
    return pxEntry;
}

// A soldier whose weapon a test stows.
class StowingActor : public Talmor_ClientEntity_Actor
{
public:
    // The two base classes above the actor are virtual, so this most derived class has to
    // construct them itself. The GUID given here is the unregistered one; the uACTOR that the
    // requests are addressed with is set by SetUp as the pending creation GUID just before the
    // actor is made.
    StowingActor()
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, KELTO_GUID_UNREGISTERED),
          Kelto_ClientEntity_PhysicalObject(Talmor_ClientEntity_Actor::CLASS_ID),
          Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID)
    {
        // The skin is a member, so it exists by the time this body runs but not while the base
        // classes are being built. It needs the marker because the prop's blueprint names it as
        // its MarkerPoint.
        SetSkin(&m_xSkin);
        m_xSkin.m_xMarkers = {uPROP_MARKER};
    }
    // Members are destroyed before base classes, so leaving this to the base destructor would
    // reach attachments whose skin is already gone.
    ~StowingActor() override
    {
        // The skin is this class's: the attachments carried on it go while it exists.
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
    kelto_attachment_test::AnimationDouble m_xSkin;
    // Answers with what the test has set. A request that is sent does not change it, which is why
    // the same request is expected again on the next Update.
    bool IsWeaponStowed() override { return m_bStowed; }
    bool m_bStowed = false;
};

// Records what the entity system would deliver to the server while Hook is installed. The list
// outlives a single test, so whoever counts has to clear it first.
struct SentRequests
{
    static std::vector<kelto_network_test::SeenMessage>& Seen()
    {
        static std::vector<kelto_network_test::SeenMessage> s_ax;
        return s_ax;
    }
    static bool Hook(Kelto_Message* pxMessage)
    {
        Seen().push_back(kelto_network_test::See(pxMessage));
        return true;
    }
    // Counts only guaranteed messages that the actor addresses to itself. One with the right ID
    // but another sender, receiver or delivery is left out here yet still adds to Seen().size(),
    // so comparing both numbers exposes it.
    static u32 Count(u16 usID)
    {
        u32 u = 0;
        for (const kelto_network_test::SeenMessage& x : Seen())
            u += x.usID == usID && x.uTo == uACTOR && x.uFrom == uACTOR && x.bGuaranteed ? 1u : 0u;
        return u;
    }
};

class GameSequenceHandlerTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        // Remembers whether this fixture started the list system, so that TearDown shuts it down
        // only in that case and leaves one started elsewhere running.
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        // TearDown does not remove the bank, so later tests find it by its index and must not
        // create it a second time.
        if (Kelto_Resource_System::FindResourceBankIndex(uBANK) < 0)
            Kelto_Resource_System::CreateResourceBank(uBANK, "TalmorSeqBank", 3);
        Kelto_Resource_System::SetCurrentResourceBank(uBANK);
        Kelto_TestAnimationSkin(szSKIN, 2);
        m_pxInstance.reset(new Kelto_Animation(Kelto_GetHashID(szSKIN)));
        // These are static setters on the handler classes, not settings of one handler. TearDown
        // passes nullptr to each, or they would still point at this file's functions in later
        // tests.
        Vesk_GS2_AnimSequenceData_Handler::SetClock(&Clock);
        Vesk_GS2_AnimSequenceData_Handler::SetFrameTime(&SeqFrameTime);
        Handler::SetRandomRange(&DrawnWeight);
        m_uIdle = Anim("talmor_gs2seq_idle", 2.0f);
        m_uExit = Anim("talmor_gs2seq_exit", 1.0f);
        // Describes the prop the template refers to by uPROP: which container it uses, the marker
        // it hangs on and the state its container starts with. The prop test reads that state back
        // as input 0.
        kelto_attachment_test::AddBlueprint(Handler::uPROP_BLUEPRINT_TYPE, uPROP,
                                            {kelto_attachment_test::Param::HashKey(uCONTAINER_KEY, uPROP_CONTAINER),
                                             kelto_attachment_test::Param::Hash("MarkerPoint", uPROP_MARKER),
                                             kelto_attachment_test::Param::HashKey(Handler::uPROP_CONTAINER_STATE, uPROP_STATE)});
        m_pxSystems = std::make_unique<kelto_attachment_test::SystemsDouble>();
        // Has to come right before the actor is constructed, since its constructor passes no GUID
        // of its own.
        Kelto_Entity_System::SetPendingCreationGuid(uACTOR);
        m_pxActor = new StowingActor;
        m_pxActor->SetHealth(100.0f, 0.0f);
        m_pxHandler = std::make_unique<Handler>();
        m_pxHandler->SetOwner(m_pxActor);
        m_pxHandler->SetAnimation(m_pxInstance.get());
        // The template receives this entry as its exit entry. The fixture keeps the raw pointer
        // only so that tests can play it directly, and does not delete it.
        m_pxExit = MakeEntry(m_uExit, Entry::BLEND_TWEEN, 0.3f);
        Vesk_Gamescene_AnimTemplate* pxTemplate = new Vesk_Gamescene_AnimTemplate;
        pxTemplate->SetID(uTEMPLATE);
        pxTemplate->AddEntry(MakeEntry(m_uIdle, Entry::BLEND_ANIMATED_TWEEN, 0.2f));
        pxTemplate->SetExitEntry(m_pxExit);
        pxTemplate->SetBlueprintHashID(uPROP);
        Vesk_Gamescene_AnimTemplate_System::RegisterTemplate(pxTemplate);
        // Messages left by an earlier test are dropped before the hook goes in, so each test
        // counts from zero.
        SentRequests::Seen().clear();
        Kelto_Entity_System::SetServerDeliveryHook(&SentRequests::Hook);
    }
    // Takes things down from user to used. The hook goes first so that nothing sent during the
    // shutdown is recorded; the handler goes before the actor and the animation instance because
    // SetUp gave it plain pointers to both.
    void TearDown() override
    {
        Kelto_Entity_System::SetServerDeliveryHook(nullptr);
        m_pxHandler.reset();
        m_pxActor->PreDestructionShutdown();
        delete m_pxActor;
        m_pxSystems.reset();
        Kelto_Blueprint_System::Shutdown();
        m_pxInstance.reset();
        Vesk_GS2_AnimSequenceData_Handler::SetClock(nullptr);
        Vesk_GS2_AnimSequenceData_Handler::SetFrameTime(nullptr);
        Handler::SetRandomRange(nullptr);
        Vesk_Gamescene_AnimTemplate_System::Shutdown();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        NetworkFixture::TearDown();
    }
    // Starts a template at the current clock, so its entry is due at once; a later m_fStartTimer
    // would leave it queued. Tests pass 0xFFFFFFFF to leave the current template.
    void Play(u32 uTemplate)
    {
        Vesk_GS2_AnimSequenceData x;
        x.m_uAnimTemplateSequenceID = uTemplate;
        x.m_fStartTimer = s_fClock;
        m_pxHandler->SetSequence(s_xNoContext, x);
    }
    // Gives nullptr both when the handler reports no animation and when the hash it reports no
    // longer has a controller in the instance.
    Kelto_AnimationController* Playing() const
    {
        const u32 uHash = m_pxHandler->GetPlayingAnimation();
        return uHash ? m_pxInstance->GetControllerAnimation(uHash) : nullptr;
    }
    void SetGroupFlags(u32 uFlags)
    {
        Kelto_AnimationController_Group* pxGroup = m_pxHandler->GetOrCreateGroup(true);
        ASSERT_NE(pxGroup, nullptr);
        pxGroup->SetFlags(pxGroup->GetFlags() | uFlags);
    }

    bool m_bOwnLists = false;
    std::unique_ptr<kelto_attachment_test::SystemsDouble> m_pxSystems;
    std::unique_ptr<Kelto_Animation> m_pxInstance;
    // Owned by the fixture although it is a plain pointer: TearDown runs PreDestructionShutdown on
    // it and then deletes it.
    StowingActor* m_pxActor = nullptr;
    std::unique_ptr<Handler> m_pxHandler;
    Entry* m_pxExit = nullptr;
    u32 m_uIdle = 0, m_uExit = 0;
};

// Plays one entry per blend type through PlayExitEntry, which takes any entry as long as a
// template is current, and looks at the tween its controller got. The initial Play supplies that
// template.
TEST_F(GameSequenceHandlerTest, AnEntryBlendsInByItsBlendType)
{
    EXPECT_EQ(m_pxHandler->GetPlayingAnimation(), 0u);
    Play(uTEMPLATE);
    struct Case
    {
        u32 uType;
        f32 fTime;
        bool bAnimated, bSecondary;
        f32 fTweenIn;
        bool bPlayNextOnTweenedIn;
    };
    // The plain tweens let the next animation play once tweened in, and the animated ones do not.
    // The row with type 7 expects the same as BLEND_NONE: it is given 0.7 s, yet tweens in over 0
    // s with a plain tween.
    const Case axCases[] = {
        {Entry::BLEND_TWEEN, 0.3f, false, false, 0.3f, true},
        {Entry::BLEND_ANIMATED_TWEEN, 0.6f, true, false, 0.6f, false},
        {Entry::BLEND_SECONDARY_TWEEN, 0.5f, true, true, 0.5f, false},
        {Entry::BLEND_NONE, 0.7f, false, false, 0.0f, true},
        {7, 0.7f, false, false, 0.0f, true},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uType);
        std::unique_ptr<Entry> pxEntry(MakeEntry(m_uExit, c.uType, c.fTime));
        // Each entry gets the range 0.2 to 0.6, but only the secondary tween is checked for using
        // it: the limits must arrive in DrawnWeight and its 0.35 must become the weight factor.
        pxEntry->SetRandomStart(0.2f, 0.6f);
        const u32 uBefore = m_pxHandler->GetPlayingAnimation();
        m_pxHandler->PlayExitEntry(s_xNoContext, pxEntry.get());
        // Each case plays the same m_uExit animation, yet the hash must change. It names the
        // controller, so every play has to create a fresh one instead of reusing the last.
        ASSERT_NE(m_pxHandler->GetPlayingAnimation(), uBefore);
        Kelto_AnimationController* pxController = Playing();
        ASSERT_NE(pxController, nullptr);
        EXPECT_EQ(pxController->GetPriority(), m_pxHandler->GetBodyPriority());
        // Compared through the mask, so the controller may carry further flags without failing the
        // test.
        EXPECT_EQ(pxController->GetFlags() & Handler::uPLAY_FLAGS, Handler::uPLAY_FLAGS);
        const Kelto_AnimationBlend_Tween* pxTween = dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxController->GetTween());
        ASSERT_NE(pxTween, nullptr);
        EXPECT_FLOAT_EQ(pxTween->GetTweenInDuration(), c.fTweenIn);
        EXPECT_FLOAT_EQ(pxTween->GetTweenOutDuration(), 0.0f);
        // A secondary tween also counts as an animated one, so its row sets both bools. The casts
        // test the class hierarchy, not an exact type.
        EXPECT_EQ(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxTween) != nullptr, c.bAnimated);
        EXPECT_EQ(pxTween->IsPlayNextOnTweenedIn(), c.bPlayNextOnTweenedIn);
        const Kelto_AnimationBlend_SecondaryTween* pxSecondary =
            dynamic_cast<const Kelto_AnimationBlend_SecondaryTween*>(pxTween);
        ASSERT_EQ(pxSecondary != nullptr, c.bSecondary);
        if (pxSecondary)
        {
            EXPECT_FLOAT_EQ(pxSecondary->GetWeightFactor(), 0.35f);
            EXPECT_FLOAT_EQ(s_afDrawn[0], 0.2f);
            EXPECT_FLOAT_EQ(s_afDrawn[1], 0.6f);
        }
    }
}

TEST_F(GameSequenceHandlerTest, NothingPlaysForAnUnresolvedAnimationADeadOwnerOrWithoutATemplate)
{
    // One names an animation nobody loaded, the other has none and no tags to find one by.
    std::unique_ptr<Entry> pxUnknown(MakeEntry(0x51A79DA5u, Entry::BLEND_TWEEN, 0.3f));
    std::unique_ptr<Entry> pxNone(MakeEntry(0, Entry::BLEND_TWEEN, 0.3f));
    // MakeEntry marks each entry as containing an animation, so the mark has to be cleared for
    // this entry to have neither a hash nor a claim to one.
    pxNone->SetFlags(0);
    // Played before any Play call on purpose: the same entry that works two lines further down
    // must do nothing while no template is current.
    m_pxHandler->PlayExitEntry(s_xNoContext, m_pxExit);
    EXPECT_EQ(m_pxHandler->GetPlayingAnimation(), 0u) << "no template is current";
    Play(uTEMPLATE);
    m_pxHandler->PlayExitEntry(s_xNoContext, m_pxExit);
    const u32 uPlaying = m_pxHandler->GetPlayingAnimation();
    ASSERT_NE(uPlaying, 0u);
    for (Entry* pxEntry : {pxUnknown.get(), pxNone.get()})
    {
        m_pxHandler->PlayExitEntry(s_xNoContext, pxEntry);
        EXPECT_EQ(m_pxHandler->GetPlayingAnimation(), uPlaying) << "the playing animation is kept";
        // Checks the instance as well as the handler, since a controller made for the unknown hash
        // would not show in GetPlayingAnimation.
        EXPECT_EQ(m_pxInstance->GetControllerAnimation(0x51A79DA5u), nullptr);
    }
    m_pxActor->SetHealth(0.0f, 0.0f);
    ASSERT_TRUE(m_pxActor->IsDead());
    m_pxHandler->PlayExitEntry(s_xNoContext, m_pxExit);
    EXPECT_EQ(m_pxHandler->GetPlayingAnimation(), uPlaying) << "a dead soldier plays no more entries";
}

// Leaves the same template twice, first with no controller asking for the exit entry and then with
// one asking, and expects the exit animation only the second time.
TEST_F(GameSequenceHandlerTest, TheExitEntryIsPlayedOnlyWhenAControllerAsksAndHoldsTheSequenceWhilePlaying)
{
    Play(uTEMPLATE);
    EXPECT_EQ(m_pxHandler->CanPlayExitEntry(), 0u);
    // Leaving the template without the controllers' flag skips its exit entry.
    Play(0xFFFFFFFFu);
    EXPECT_EQ(m_pxHandler->GetPlayingAnimation(), 0u);
    EXPECT_TRUE(m_pxHandler->IsFinished());

    Play(uTEMPLATE);
    // An animation whose whole length carries the flag asks for the exit entry.
    const u32 uAsking = Anim("talmor_gs2seq_asking", 1.0f, static_cast<s32>(Handler::uCONTROLLER_FLAG_EXIT));
    // Created on the instance itself and not through the handler, so the answer has to come from
    // looking at the instance's controllers and not just at the handler's own animation.
    Kelto_AnimationController* pxAsking = m_pxInstance->GetControllerData().CreateControllerAnimationAutoID(
        0x7, 1, uAsking, nullptr, nullptr, *m_pxInstance);
    ASSERT_NE(pxAsking, nullptr);
    // The question is put only after one update. That update brings the 1.0 s animation to 0.1 s,
    // inside the range its flag covers.
    m_pxInstance->Update(0.1f, true);
    EXPECT_EQ(m_pxHandler->CanPlayExitEntry(), Handler::uEXIT_ENTRY_ANSWER);
    Play(0xFFFFFFFFu);
    ASSERT_NE(Playing(), nullptr) << "the exit entry plays";
    EXPECT_FALSE(m_pxHandler->IsFinished()) << "while the exit entry's animation runs";
    // Nothing tells the handler that the controller is gone; IsFinished has to find that out from
    // the instance.
    m_pxInstance->DestroyController(m_pxHandler->GetPlayingAnimation());
    EXPECT_TRUE(m_pxHandler->IsFinished());
}

// Each case runs two updates under one flag. A request that would change the weapon's state is
// expected twice, because m_bStowed stays as the test set it; one that would change nothing is
// expected not at all.
TEST_F(GameSequenceHandlerTest, WeaponRequestsRepeatWhileTheirFlagHoldsAndOnlyWhenTheyChangeSomething)
{
    Play(uTEMPLATE);
    struct Case
    {
        u32 uFlag;
        bool bStowed;
        u16 usExpected;
        u32 uCount;
    };
    const Case axCases[] = {
        {Handler::uFLAG_STOW, false, TALMOR_MSGID_STOW_WEAPON, 2},
        {Handler::uFLAG_STOW, true, TALMOR_MSGID_STOW_WEAPON, 0},
        {Handler::uFLAG_UNSTOW, true, TALMOR_MSGID_UNSTOW_WEAPON, 2},
        {Handler::uFLAG_UNSTOW, false, TALMOR_MSGID_UNSTOW_WEAPON, 0},
        {Handler::uFLAG_BINK_STOW, false, TALMOR_MSGID_BINK_STOW_WEAPON, 2},
        {Handler::uFLAG_BINK_STOW, true, TALMOR_MSGID_BINK_STOW_WEAPON, 0},
        // Stowing wins over the others.
        {Handler::uFLAG_STOW | Handler::uFLAG_UNSTOW, false, TALMOR_MSGID_STOW_WEAPON, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlag);
        SentRequests::Seen().clear();
        Kelto_AnimationController_Group* pxGroup = m_pxHandler->GetOrCreateGroup(true);
        ASSERT_NE(pxGroup, nullptr);
        // Only the three weapon flags are stripped. Whatever else the group carries is kept and
        // put back after the case, so cases do not leak into each other.
        const u32 uKept = pxGroup->GetFlags() & ~(Handler::uFLAG_STOW | Handler::uFLAG_UNSTOW | Handler::uFLAG_BINK_STOW);
        pxGroup->SetFlags(uKept | c.uFlag);
        m_pxActor->m_bStowed = c.bStowed;
        m_pxHandler->Update(s_xNoContext);
        m_pxHandler->Update(s_xNoContext);
        EXPECT_EQ(SentRequests::Count(c.usExpected), c.uCount);
        // Together with the count above, this rules out a second kind of request in the same
        // updates.
        EXPECT_EQ(SentRequests::Seen().size(), c.uCount) << "nothing else";
        pxGroup->SetFlags(uKept);
    }
    SentRequests::Seen().clear();
    m_pxHandler->Update(s_xNoContext);
    EXPECT_TRUE(SentRequests::Seen().empty()) << "no flag, no request";
}

// Attaches the prop twice over and removes it in two ways: by the flag that asks for its removal
// and by the flag that takes the weapon out.
TEST_F(GameSequenceHandlerTest, TheTemplatesPropIsAttachedOnceAndRemovedWhenTheEntriesAskOrTheWeaponComesOut)
{
    Play(uTEMPLATE);
    Kelto_PhysicalObject_AttachmentManager* pxAttachments = m_pxActor->GetAttachmentManager();
    ASSERT_NE(pxAttachments, nullptr);
    Kelto_AnimationController_Group* pxGroup = m_pxHandler->GetOrCreateGroup(true);
    ASSERT_NE(pxGroup, nullptr);
    const u32 uKept = pxGroup->GetFlags();
    m_pxHandler->Update(s_xNoContext);
    EXPECT_EQ(pxAttachments->GetNumAttachments(), 0u) << "no entry asks for it";

    for (u32 uRemovedBy : {Handler::uFLAG_REMOVE_PROP, Handler::uFLAG_UNSTOW})
    {
        SCOPED_TRACE(uRemovedBy);
        pxGroup->SetFlags(uKept | Handler::uFLAG_ATTACH_PROP);
        m_pxHandler->Update(s_xNoContext);
        m_pxHandler->Update(s_xNoContext);
        EXPECT_EQ(pxAttachments->GetNumAttachments(), 1u) << "one per blueprint, however often asked";
        // Without an "ID" of its own the attachment takes its blueprint's hash.
        ASSERT_EQ(m_pxHandler->GetAttachedProp(), uPROP);
        Kelto_PhysicalObject_InputState xState;
        ASSERT_TRUE(pxAttachments->GetAttachmentObject(uPROP)->GetInputState(xState));
        EXPECT_EQ(xState.GetInput(0), uPROP_STATE) << "the blueprint's container state";
        // uKept was read before the attach flag was set, so this also stops asking for the prop.
        // Otherwise the same update would be told both to attach and to remove it.
        pxGroup->SetFlags(uKept | uRemovedBy);
        // The weapon has to be stowed for the unstow flag to have something to change. It stays so
        // into the second pass, where the prop is attached with the weapon stowed.
        m_pxActor->m_bStowed = true;
        m_pxHandler->Update(s_xNoContext);
        EXPECT_EQ(pxAttachments->GetNumAttachments(), 0u);
        EXPECT_EQ(m_pxHandler->GetAttachedProp(), 0u);
    }
}

// Uses the actor's own handler instead of the fixture's. It must not exist until the first record
// arrives, and the cast shows that it is then the game's class and not merely its base.
TEST_F(GameSequenceHandlerTest, TheGamesClientObjectsPlayTheirSequencesWithTheGamesHandler)
{
    EXPECT_EQ(m_pxActor->GetAnimSequenceHandler(), nullptr);
    Vesk_GS2_AnimSequenceData xRecord;
    xRecord.m_uAnimTemplateSequenceID = uTEMPLATE;
    xRecord.m_fStartTimer = s_fClock;
    m_pxActor->SetAnimSequenceData(xRecord);
    const Handler* pxHandler = dynamic_cast<const Handler*>(m_pxActor->GetAnimSequenceHandler());
    ASSERT_NE(pxHandler, nullptr);
    EXPECT_EQ(pxHandler->GetTemplate(), Vesk_Gamescene_AnimTemplate_System::GetTemplate(uTEMPLATE));
}

// Follows one record through its life. With the clock at 10 and the start at 11 it is queued; once
// the clock reads 11 an Update plays its entry; leaving the template ends it.
TEST_F(GameSequenceHandlerTest, ASequenceHasAQueuedOrActiveEntryFromItsRecordToItsEnd)
{
    EXPECT_FALSE(m_pxHandler->HasQueuedOrActiveEntry());
    Vesk_GS2_AnimSequenceData xLater;
    xLater.m_uAnimTemplateSequenceID = uTEMPLATE;
    xLater.m_fStartTimer = s_fClock + 1.0f;
    m_pxHandler->SetSequence(s_xNoContext, xLater);
    EXPECT_TRUE(m_pxHandler->HasQueuedOrActiveEntry()) << "queued until its start";
    s_fClock += 1.0f;
    m_pxHandler->Update(s_xNoContext);
    EXPECT_TRUE(m_pxHandler->HasQueuedOrActiveEntry()) << "its entry plays";
    Play(0xFFFFFFFFu);
    EXPECT_FALSE(m_pxHandler->HasQueuedOrActiveEntry());
    // Puts the shared clock back for the other tests. This line is reached even after a failed
    // check because the test uses only EXPECT, which does not return early.
    s_fClock -= 1.0f;
}
} // namespace
