// A client physical object left with its own skin: the replicated skin, animation, flags and
// animation changes reach its skin instance, which owns the animation the object advances.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_network_test;

namespace
{
const u32 SKINADAPTER_GUID = 12500;
// A raw id that no skin made by this fixture is registered under, so a record carrying it
// exercises the path where the skin lookup finds nothing.
const u32 SKINADAPTER_UNKNOWN_SKIN = 0x51A7B1D0;
const char* const SKINADAPTER_SKIN_A = "TestLevel69_skin_a";
const char* const SKINADAPTER_SKIN_B = "TestLevel69_skin_b";
const char* const SKINADAPTER_ANIM_1 = "TestLevel69_anim_1";
const char* const SKINADAPTER_ANIM_2 = "TestLevel69_anim_2";

// Fills a named animation with keys for three bones over one second. Each bone slides one unit
// along y: bone 2, for example, goes from (2, 0, 0) at time 0 to (2, 1, 0) at time 1.
void SkinAdapterAnim(const char* szName)
{
    Kelto_HierarchyAnim* pxAnim = nullptr;
    // The lookup may return an animation that an earlier test already filled. One that has bones
    // is left as it stands, because initialising it again would redo finished data.
    if (!Kelto_Animation_System::GetOrCreateHierarchyAnim(szName, pxAnim) || !pxAnim->BoneAnims.empty())
        return;
    pxAnim->Initialise(2, 1.0f, true);
    for (s32 t = 0; t < 3; ++t)
    {
        pxAnim->GetBoneAnim(t)->Initialise(2, false);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
        pxAnim->SetKeyFrame(Kelto_Vector_3((f32)t, 1.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
    }
    // Compression comes last because it works from the key frames, so both keys of every bone have
    // to be in place by now.
    pxAnim->MakeCompressedKeyFrames();
}

// Constructible with just a guid, so a test can make objects directly. It names Kelto_Entity in
// its initialiser list because that is a virtual base, which the most derived class must construct
// itself; the guid gets in by that route.
class OwnSkinObject : public Kelto_ClientEntity_PhysicalObject
{
public:
    explicit OwnSkinObject(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        // With no interpolator set, the object relies on the records and messages each test hands
        // it directly.
        SetInterpolator(nullptr);
    }
};

// Message payloads are arrays of u32, so a float travels as its bit pattern: 1.0f becomes
// 0x3F800000. The memcpy gives those bits without breaking the aliasing rules, whereas a cast
// would convert the value to 1.
u32 SkinAdapterFloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

class SkinAdapterTest : public NetworkFixture
{
protected:
    // Both skins and both animations are registered before the object exists, so a record can name
    // any of them by hash from the first update on.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_TestAnimationSkin(SKINADAPTER_SKIN_A, 2);
        Kelto_TestAnimationSkin(SKINADAPTER_SKIN_B, 2);
        SkinAdapterAnim(SKINADAPTER_ANIM_1);
        SkinAdapterAnim(SKINADAPTER_ANIM_2);
        m_pxObject = new OwnSkinObject(SKINADAPTER_GUID);
    }

    // Builds a complete update record that differs from the next one only in what the test passes.
    // A second skin id of 0 means slot 1 is empty, and a first skin id of 0 asks for the model to
    // be removed.
    Kelto_PhysicalObject_ClientUpdate Record(u32 uSkin0, u32 uAnim, u32 uSkin1 = 0, u32 uPOFlags = 0) const
    {
        Kelto_PhysicalObject_ClientUpdate x;
        // Everything not set below goes out as zero, so two records built from the same arguments
        // describe the same state.
        std::memset(&x, 0, sizeof(x));
        // The zero fill leaves a quaternion of length 0, which is no rotation, so the identity has
        // to be written explicitly.
        x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        x.m_fHealth = 10.0f;
        x.m_auSkinID[0] = uSkin0;
        x.m_auSkinID[1] = uSkin1;
        x.m_uAnimID = uAnim;
        x.m_iAnimFlags = Kelto_ClientEntity_PhysicalObject::iANIM_FLAG_DEFAULT_END;
        // Matches the one second length given to the animations in SkinAdapterAnim, so the
        // replicated range covers the whole animation.
        x.m_fAnimEndTime = 1.0f;
        x.m_uPhysicalObjectFlags = uPOFlags;
        x.m_uParentGuid = KELTO_GUID_UNREGISTERED;
        return x;
    }
    // Every call moves the clock on by a second, so no update carries the same or an earlier time
    // than the one before it.
    void Apply(const Kelto_PhysicalObject_ClientUpdate& xRecord)
    {
        m_fTime += 1.0f;
        m_pxObject->ApplyClientUpdate(&xRecord, m_fTime, true, KELTO_MSG_CLIENTUPDATE);
    }
    // Sends an animation change straight to the object. Start and end are each preceded by a word
    // saying whether they count, so a range of 0.0 with its word at 0 means "not given" rather
    // than "start at 0". The result is false if no message could be allocated or the object did
    // not handle it.
    bool ChangeAnimation(u32 uAnim, u32 uHasStart, f32 fStart, u32 uHasEnd, f32 fEnd)
    {
        const u32 auWords[8] = {uAnim, 0, 0, 0, uHasStart, SkinAdapterFloatBits(fStart), uHasEnd, SkinAdapterFloatBits(fEnd)};
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CHANGE_ANIMATION, sizeof(auWords), 0, auWords);
        if (!pxMessage)
            return false;
        const bool bHandled = m_pxObject->HandleMessage(pxMessage);
        // The test allocated the message, so it frees it here whether or not the object handled
        // it. The result is kept in bHandled first so that both outcomes pass this line.
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }

    // The records and messages name skins and animations by hash, so these must come from the same
    // strings that SetUp registers.
    const u32 m_uSkinA = Kelto_GetHashID(SKINADAPTER_SKIN_A);
    const u32 m_uSkinB = Kelto_GetHashID(SKINADAPTER_SKIN_B);
    const u32 m_uAnim1 = Kelto_GetHashID(SKINADAPTER_ANIM_1);
    const u32 m_uAnim2 = Kelto_GetHashID(SKINADAPTER_ANIM_2);
    OwnSkinObject* m_pxObject = nullptr;
    // The one clock for all updates, links and unlinks in a test. The link fixture advances it
    // too, which keeps times in order across several objects.
    f32 m_fTime = 0.0f;
};

TEST_F(SkinAdapterTest, TheReplicatedSkinsAndAnimationMakeAndReplaceTheSkinInstancesAnimation)
{
    // Held by reference for the whole test: animations come and go inside this instance while the
    // instance itself stays with the object.
    Kelto_Skin_Instance& rxInstance = m_pxObject->GetSkinInstance();
    ASSERT_NE(m_pxObject->GetSkin(), nullptr) << "every client object has a skin from the start";
    EXPECT_FALSE(m_pxObject->HasAnimation());
    EXPECT_EQ(m_pxObject->GetAnimation(), nullptr);

    // A skin nobody loaded makes no animation.
    Apply(Record(SKINADAPTER_UNKNOWN_SKIN, m_uAnim1));
    EXPECT_EQ(rxInstance.GetAnimation(), nullptr);

    Apply(Record(m_uSkinA, m_uAnim1, m_uSkinB));
    // Kept to compare with later: a change of animation on the same skin must leave this same
    // object in place.
    Kelto_Animation* pxAnimation = rxInstance.GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    EXPECT_EQ(m_pxObject->GetAnimation(), pxAnimation) << "the object advances the animation its skin instance owns";
    EXPECT_TRUE(m_pxObject->HasAnimation());
    EXPECT_EQ(rxInstance.GetSkinHash(), m_uSkinA);
    EXPECT_EQ(pxAnimation->GetSkinHashID(1), m_uSkinB) << "skin 1 is dressed once skin 0 made the animation";
    EXPECT_EQ(m_pxObject->GetSkin()->GetAnimID(), m_uAnim1);
    EXPECT_EQ(pxAnimation->GetEntityGuid(), SKINADAPTER_GUID);
    // Also kept for comparison only. Its address tells whether a later update left the running
    // controller alone or started another.
    Kelto_AnimationController_Animation* pxFirst = rxInstance.GetCurrentController();
    ASSERT_NE(pxFirst, nullptr);
    EXPECT_FLOAT_EQ(m_pxObject->GetSkin()->GetAnimEndTime(), 1.0f);

    // The same state again starts nothing; a new animation on the skin starts a new controller.
    Apply(Record(m_uSkinA, m_uAnim1, m_uSkinB));
    EXPECT_EQ(rxInstance.GetCurrentController(), pxFirst);
    Apply(Record(m_uSkinA, m_uAnim2, m_uSkinB));
    // Skin 0 is unchanged, so the Kelto_Animation survives and only the controller on it is
    // replaced.
    EXPECT_EQ(rxInstance.GetAnimation(), pxAnimation);
    EXPECT_EQ(m_pxObject->GetSkin()->GetAnimID(), m_uAnim2);
    EXPECT_NE(rxInstance.GetCurrentController(), pxFirst);

    // Skin 0 takes the model away.
    Apply(Record(0, m_uAnim2));
    EXPECT_EQ(rxInstance.GetAnimation(), nullptr);
    EXPECT_FALSE(m_pxObject->HasAnimation());
    EXPECT_EQ(m_pxObject->GetAnimation(), nullptr);
}

TEST_F(SkinAdapterTest, ReplicatedFlagsSetAndClearTheSkinInstancesBits)
{
    // Pairs of a replicated object flag and the skin instance bit it must turn into. The bits do
    // not keep their positions, as 0x8000 becoming 0x1000 shows, so each pair is spelled out.
    const struct
    {
        u32 uPOFlag;
        u32 uSkinFlag;
    } axCases[] = {{0x1, 0x2}, {0x20, 0x4}, {0x8000, 0x1000}, {0x100, 0x80}, {0x800, 0x200}};
    Kelto_Skin_Instance& rxInstance = m_pxObject->GetSkinInstance();
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(xCase.uPOFlag);
        Apply(Record(m_uSkinA, m_uAnim1, 0, xCase.uPOFlag));
        // The mask 0x1286 is the five skin bits of the table combined: 0x2 + 0x4 + 0x80 + 0x200 +
        // 0x1000. Comparing the whole masked value also catches a flag that sets another row's bit
        // as well as its own.
        EXPECT_EQ(rxInstance.GetFlags() & 0x1286u, xCase.uSkinFlag);
        // Skin and animation are the same as in the update before, so the flag word is the only
        // thing that changes.
        Apply(Record(m_uSkinA, m_uAnim1, 0, 0));
        EXPECT_EQ(rxInstance.GetFlags() & 0x1286u, 0u) << "a flag the server clears goes";
        // This bit comes from no replicated flag. It would be lost if the update overwrote the
        // instance's whole flag word instead of only the bits it maps.
        EXPECT_NE(rxInstance.GetFlags() & Kelto_Skin_Instance::FLAG_COLOUR_UNSET, 0u) << "bits of its own stay";
    }
}

TEST_F(SkinAdapterTest, ChangeAnimationMessagesPlayOnTheSkinInstance)
{
    Kelto_Skin_Instance& rxInstance = m_pxObject->GetSkinInstance();
    // Has to exist before the first message, since that message is expected to raise a report. The
    // message still counts as handled although nothing can be played.
    Kelto_TestAssertCapture xReports;
    // Without a model there is nothing to play: reported, nothing made.
    ASSERT_TRUE(ChangeAnimation(m_uAnim2, 0, 0.0f, 0, 0.0f));
    EXPECT_EQ(rxInstance.GetAnimation(), nullptr);
    EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();

    Apply(Record(m_uSkinA, m_uAnim1));
    // Both range words are set and the start lies after the end, which is what selects mirrored
    // playback.
    ASSERT_TRUE(ChangeAnimation(m_uAnim2, 1, 0.8f, 1, 0.2f));
    EXPECT_EQ(rxInstance.GetCurrentAnimID(), m_uAnim2);
    EXPECT_NE(rxInstance.GetAnimFlags() & 0x20000u, 0u) << "a range from 0.8 back to 0.2 plays mirrored";
    ASSERT_TRUE(ChangeAnimation(m_uAnim1, 0, 0.0f, 0, 0.0f));
    EXPECT_EQ(rxInstance.GetCurrentAnimID(), m_uAnim1);
    // With no range given the mirror bit must go again; if it stayed from the previous change,
    // this animation would run backwards.
    EXPECT_EQ(rxInstance.GetAnimFlags() & 0x20000u, 0u);
    EXPECT_NE(m_pxObject->GetFlags() & Kelto_ClientEntity_PhysicalObject::FLAG_ANIMATION_CHANGED, 0u);
}
TEST_F(SkinAdapterTest, TheTextureAnimationStateReachesTheAnimationAndRunsAtItsSpeed)
{
    Kelto_PhysicalObject_ClientUpdate xRecord = Record(m_uSkinA, m_uAnim1);
    // The record holds the speed in hundredths as an integer, so 250 arrives at the animation as
    // 2.5.
    xRecord.m_sTextureAnimSpeed = 250;
    xRecord.m_ucTextureAnimSequence = 3;
    Apply(xRecord);
    Kelto_Animation* pxAnimation = m_pxObject->GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    EXPECT_FLOAT_EQ(pxAnimation->GetTextureAnimSpeed(), 2.5f);
    EXPECT_EQ(pxAnimation->GetTextureAnimSequence(), 3u);
    // The check below uses the difference from this value, so it does not depend on where the
    // texture time stood after the update.
    const f32 fBefore = pxAnimation->GetTextureAnimTime();
    pxAnimation->Update(0.4f, true);
    // 0.4 seconds at speed 2.5 advance the texture time by 0.4 * 2.5 = 1.0.
    EXPECT_NEAR(pxAnimation->GetTextureAnimTime() - fBefore, 1.0f, 1e-5f);

    // The message sets either part alone: flag 1 the sequence, flag 2 the speed.
    const u32 auSequenceOnly[3] = {1, 7, SkinAdapterFloatBits(9.0f)};
    // The payload does hold a speed, 9.0, but the flag word 1 selects only the sequence. A handler
    // that ignored the flags would therefore show up as a speed of 9.0 in place of 2.5.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TEXTUREANIMATION, sizeof(auSequenceOnly), 0,
                                                              auSequenceOnly);
    ASSERT_NE(pxMessage, nullptr);
    EXPECT_TRUE(m_pxObject->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxAnimation->GetTextureAnimSequence(), 7u);
    EXPECT_FLOAT_EQ(pxAnimation->GetTextureAnimSpeed(), 2.5f);
}

// Objects linked on one another's animations through their own skins: who frees the animation and
// the attachment, in every order the two sides can go.
const u32 SKINLINK_PARENT_GUID = 13000;
const u32 SKINLINK_CHILD_GUID = 13001;
const u32 SKINLINK_MARKER = 0x51A7B270;
const char* const SKINLINK_SKIN = "TestLevel79_link_skin";

// Selects which of the object's three link calls a test goes through. Each one leaves a different
// attachment type on the parent's animation.
enum class LinkKind
{
    Marker,
    Sticky,
    Bone
};

class SkinAdapterLinkTest : public SkinAdapterTest
{
protected:
    void SetUp() override
    {
        SkinAdapterTest::SetUp();
        // Parent and child both wear this skin, so both have the marker and either could serve as
        // parent. The test for circular links depends on that.
        Kelto_TestMarkerSkin(SKINLINK_SKIN, 3, {{SKINLINK_MARKER, Kelto_Vector_3(0.0f, 0.0f, 1.0f)}});
        m_pxParent = Dress(new OwnSkinObject(SKINLINK_PARENT_GUID));
        m_pxChild = Dress(new OwnSkinObject(SKINLINK_CHILD_GUID));
    }
    // Does for a given object what Apply does for m_pxObject, and hands the object back so it can
    // wrap a new expression. Links join animations, so an object has to be dressed before it can
    // take either side of one.
    OwnSkinObject* Dress(OwnSkinObject* pxObject)
    {
        Kelto_PhysicalObject_ClientUpdate xRecord = Record(Kelto_GetHashID(SKINLINK_SKIN), m_uAnim1);
        m_fTime += 1.0f;
        pxObject->ApplyClientUpdate(&xRecord, m_fTime, true, KELTO_MSG_CLIENTUPDATE);
        return pxObject;
    }
    // Moves the clock on before linking, so the link is later than the updates that dressed both
    // objects. The result is that of the link call, and the circular link test relies on getting
    // false here.
    bool Link(OwnSkinObject& rxChild, u32 uParentGuid, LinkKind eKind)
    {
        m_fTime += 1.0f;
        switch (eKind)
        {
        case LinkKind::Marker:
            return rxChild.LinkToParent(uParentGuid, SKINLINK_MARKER, m_fTime, false);
        case LinkKind::Sticky:
            return rxChild.LinkToParentSticky(uParentGuid, SKINLINK_MARKER, 0x10001, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                              m_fTime);
        case LinkKind::Bone:
            return rxChild.LinkToParentBoneRelative(uParentGuid, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                                    Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 1, m_fTime, -1);
        }
        // Reached only by a value outside the enum, as every named kind returns from the switch.
        return false;
    }
    // The attachment type each kind of link must produce. The name is hashed and compared with the
    // attachment's type id, so it has to match the class name letter for letter; it also labels
    // the traces.
    static const char* KindName(LinkKind eKind)
    {
        return eKind == LinkKind::Marker   ? "Kelto_AnimationAttachment_Animation"
               : eKind == LinkKind::Sticky ? "Kelto_AnimationAttachment_AnimationPivot"
                                           : "Kelto_AnimationAttachment_BoneRelativeAnimation";
    }
    // Drives every attachment left on the parent, so a freed one shows under the address checker.
    static void RunParent(OwnSkinObject& rxParent)
    {
        // A parent that has lost its model has no animation and is skipped.
        if (Kelto_Animation* pxAnimation = rxParent.GetAnimation())
        {
            pxAnimation->UpdateAndPlaySounds(0.1f, false);
            pxAnimation->SetAttachmentsHidden(true);
        }
    }

    OwnSkinObject* m_pxParent = nullptr;
    OwnSkinObject* m_pxChild = nullptr;
};

TEST_F(SkinAdapterLinkTest, EachKindOfLinkCarriesTheChildsAnimationUntilItIsUnlinked)
{
    // The same two objects go through all three kinds, so each pass also relies on the unlink of
    // the pass before having left nothing behind.
    for (LinkKind eKind : {LinkKind::Marker, LinkKind::Sticky, LinkKind::Bone})
    {
        SCOPED_TRACE(KindName(eKind));
        Kelto_Animation* pxParentAnimation = m_pxParent->GetAnimation();
        Kelto_Animation* pxChildAnimation = m_pxChild->GetAnimation();
        ASSERT_TRUE(Link(*m_pxChild, SKINLINK_PARENT_GUID, eKind));
        EXPECT_EQ(m_pxChild->GetParentGuid(), SKINLINK_PARENT_GUID);
        Kelto_AnimationAttachment* pxAttachment = pxParentAnimation->GetFirstAttachment();
        ASSERT_NE(pxAttachment, nullptr);
        EXPECT_EQ(pxAttachment->GetTypeID(), Kelto_GetHashID(KindName(eKind)));
        EXPECT_EQ(pxAttachment->GetAnimation(), pxChildAnimation);
        EXPECT_EQ(pxChildAnimation->GetParent(), pxParentAnimation);
        // Exactly one attachment is on the list, so linking did not add a second one or leave an
        // older one.
        EXPECT_EQ(pxAttachment->GetNext(), nullptr);
        // The expected value depends on the kind: marker and sticky links must give the child a
        // link attachment, a bone link must give null.
        EXPECT_EQ(m_pxChild->GetLinkAttachment() != nullptr, eKind != LinkKind::Bone)
            << "the object keeps its own marker links; a bone link is its parent's";
        RunParent(*m_pxParent);

        // The unlink gets a later time than the link it undoes.
        m_fTime += 1.0f;
        ASSERT_TRUE(m_pxChild->UnlinkFromParent(m_fTime));
        EXPECT_FALSE(m_pxChild->IsLinked());
        EXPECT_EQ(pxParentAnimation->GetFirstAttachment(), nullptr);
        EXPECT_EQ(pxChildAnimation->GetParent(), nullptr);
        EXPECT_EQ(m_pxChild->GetLinkAttachment(), nullptr);
        EXPECT_EQ(m_pxChild->GetAnimation(), pxChildAnimation) << "unlinking leaves the child its animation";
    }
}

TEST_F(SkinAdapterLinkTest, WhicheverSideGoesFirstNoAttachmentKeepsAFreedAnimation)
{
    // The ways one side of a link can go away: by losing its model while the object lives on, or
    // by the object itself being freed.
    enum class Teardown
    {
        ChildLosesItsModel,
        ParentLosesItsModel,
        ChildShutDown,
        ChildFreedWithoutShutdown,
        ParentShutDown
    };
    const struct
    {
        Teardown eTeardown;
        const char* szName;
    } axOrders[] = {{Teardown::ChildLosesItsModel, "the child's skin 0 frees its animation"},
                    {Teardown::ParentLosesItsModel, "the parent's skin 0 frees its animation"},
                    {Teardown::ChildShutDown, "the child object is shut down and freed"},
                    {Teardown::ChildFreedWithoutShutdown, "the child object is freed while still linked"},
                    {Teardown::ParentShutDown, "the parent object is shut down and freed"}};
    // Every pass makes a new pair with guids of its own, starting at 13002 for the first parent
    // and 13003 for its child. With 3 kinds and 5 orders that is 15 pairs, ending at 13031, and
    // none meets the fixture's own 13000 and 13001.
    u32 uGuid = SKINLINK_CHILD_GUID + 1;
    for (LinkKind eKind : {LinkKind::Marker, LinkKind::Sticky, LinkKind::Bone})
        for (const auto& xOrder : axOrders)
        {
            SCOPED_TRACE(std::string(KindName(eKind)) + ": " + xOrder.szName);
            const u32 uParentGuid = uGuid++;
            OwnSkinObject* pxParent = Dress(new OwnSkinObject(uParentGuid));
            OwnSkinObject* pxChild = Dress(new OwnSkinObject(uGuid++));
            ASSERT_TRUE(Link(*pxChild, uParentGuid, eKind));
            // Read before the teardown and used only in the cases where the parent keeps its
            // animation; in the other cases it must not be touched afterwards.
            Kelto_Animation* pxParentAnimation = pxParent->GetAnimation();
            switch (xOrder.eTeardown)
            {
            case Teardown::ChildLosesItsModel:
            {
                Kelto_PhysicalObject_ClientUpdate xRecord = Record(0, m_uAnim1);
                m_fTime += 1.0f;
                pxChild->ApplyClientUpdate(&xRecord, m_fTime, true, KELTO_MSG_CLIENTUPDATE);
                ASSERT_EQ(pxChild->GetAnimation(), nullptr);
                EXPECT_EQ(pxParentAnimation->GetFirstAttachment(), nullptr);
                // The empty list shows the attachment was taken off; running the parent as well
                // would reach the freed animation if anything else still pointed to it.
                RunParent(*pxParent);
                break;
            }
            case Teardown::ParentLosesItsModel:
            {
                Kelto_PhysicalObject_ClientUpdate xRecord = Record(0, m_uAnim1);
                m_fTime += 1.0f;
                pxParent->ApplyClientUpdate(&xRecord, m_fTime, true, KELTO_MSG_CLIENTUPDATE);
                ASSERT_EQ(pxParent->GetAnimation(), nullptr);
                EXPECT_EQ(pxChild->GetAnimation()->GetParent(), nullptr);
                // Advancing the child after its parent's animation is gone would use any pointer
                // to the parent that was left in it.
                pxChild->GetAnimation()->UpdateAndPlaySounds(0.1f, false);
                break;
            }
            case Teardown::ChildShutDown:
            case Teardown::ChildFreedWithoutShutdown:
            {
                // Collects whatever the teardown reports. Its content is not checked, because this
                // case is about the attachment list and not about the reports.
                Kelto_TestAssertCapture xReports;
                // The two cases differ only in this call. Without it the destructor alone has to
                // take the child off its parent's animation.
                if (xOrder.eTeardown == Teardown::ChildShutDown)
                    pxChild->PreDestructionShutdown();
                delete pxChild;
                // Cleared so that the loop over the survivors passes over the object already
                // freed.
                pxChild = nullptr;
                EXPECT_EQ(pxParentAnimation->GetFirstAttachment(), nullptr);
                RunParent(*pxParent);
                break;
            }
            case Teardown::ParentShutDown:
                pxParent->PreDestructionShutdown();
                delete pxParent;
                pxParent = nullptr;
                EXPECT_EQ(pxChild->GetAnimation()->GetParent(), nullptr);
                pxChild->GetAnimation()->UpdateAndPlaySounds(0.1f, false);
                break;
            }
            // The survivors can still let go and be freed.
            Kelto_TestAssertCapture xReports;
            // The child goes before the parent when both are left, and an object freed above is
            // null and skipped. In the model cases both objects still exist, one of them without
            // an animation.
            for (OwnSkinObject* pxLeft : {pxChild, pxParent})
                if (pxLeft)
                {
                    pxLeft->PreDestructionShutdown();
                    delete pxLeft;
                }
        }
}

TEST_F(SkinAdapterLinkTest, AnAnimationIsNeverCarriedByOneItCarries)
{
    // The child now hangs on the parent. Each attempt below asks for the reverse, which would
    // close a ring of two animations carrying each other.
    ASSERT_TRUE(Link(*m_pxChild, SKINLINK_PARENT_GUID, LinkKind::Marker));
    for (LinkKind eKind : {LinkKind::Marker, LinkKind::Sticky, LinkKind::Bone})
    {
        SCOPED_TRACE(KindName(eKind));
        Kelto_TestAssertCapture xReports;
        // Link failures are reported through a limiter shared by the whole class. Without the
        // reset, a report from an earlier pass or test could hold back the one this pass looks
        // for.
        Kelto_ClientEntity_PhysicalObject::GetLinkReportLimiter().Reset();
        EXPECT_FALSE(Link(*m_pxParent, SKINLINK_CHILD_GUID, eKind));
        EXPECT_TRUE(xReports.Has("Failed to link to our parent entity")) << xReports.Text();
        EXPECT_FALSE(m_pxParent->IsLinked());
        // A refused link must leave nothing half done: no attachment on the child's animation, and
        // below, none remembered by the parent object.
        EXPECT_EQ(m_pxChild->GetAnimation()->GetFirstAttachment(), nullptr);
        EXPECT_EQ(m_pxParent->GetLinkAttachment(), nullptr);
    }
    // The first link is still in place after three refusals, so the parent is driven once more
    // with the child attached.
    RunParent(*m_pxParent);
}

// Adds server objects with the same guids as the client ones, so that both halves of an object
// live in one process.
class SkinAdapterServerLinkTest : public SkinAdapterLinkTest
{
protected:
    void SetUp() override
    {
        SkinAdapterLinkTest::SetUp();
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        // The fixtures below are torn down first, then the remaining physics objects are
        // destroyed, and only then does the physics system they belong to shut down.
        SkinAdapterLinkTest::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
    // Makes the server object for a guid and gives it a physics object. It returns null if
    // creation fails or yields another type, and the caller checks for that.
    static Kelto_ServerEntity_PhysicalObject* MakeServerHalf(u32 uGuid)
    {
        auto* pxObject =
            dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::Create(uGuid));
        if (pxObject)
        {
            pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
            pxObject->SetCollisionProxyBlueprint(0xFFFFFFFFu);
        }
        return pxObject;
    }
};

TEST_F(SkinAdapterServerLinkTest, TheServerHalfStandsWhereItsLinkedClientHalfIsShown)
{
    Kelto_ServerEntity_PhysicalObject* pxServerParent = MakeServerHalf(SKINLINK_PARENT_GUID);
    Kelto_ServerEntity_PhysicalObject* pxServer = MakeServerHalf(SKINLINK_CHILD_GUID);
    ASSERT_TRUE(pxServerParent && pxServer);
    // A place unlike any the client half is shown at, so a server half that followed its parent
    // instead would be noticed.
    pxServerParent->SetPosition(Kelto_Vector_3(9.0f, 9.0f, 9.0f));
    // The server's link message reaches the client half in this process.
    ASSERT_TRUE(pxServer->LinkToParent(SKINLINK_PARENT_GUID, SKINLINK_MARKER, false));
    ASSERT_EQ(m_pxChild->GetParentGuid(), SKINLINK_PARENT_GUID);

    const Kelto_Vector_3 xShown(1.0f, 2.0f, 3.0f);
    Kelto_Matrix_3x3 xTurned;
    // A quarter turn about z: both components are the sine and cosine of 45 degrees, half the
    // angle. An identity matrix here would not show whether the orientation was copied.
    Kelto_Quat(0.0f, 0.0f, 0.70710678f, 0.70710678f).ToMatrix(xTurned);
    // Moves only the client's animation; the server half should pick up this place in its next
    // Update.
    m_pxChild->GetAnimation()->SetPositionAndOrientation(xShown, xTurned);
    pxServer->Update();
    EXPECT_NEAR((pxServer->GetPosition() - xShown).Magnitude(), 0.0f, 1e-4f);
    EXPECT_TRUE(pxServer->GetOrientation().ApproxEquals(xTurned, 1e-4f));

    // Unlinked, the object stays where it was last shown, not where its parent stands.
    const Kelto_Vector_3 xLast(4.0f, 5.0f, 6.0f);
    m_pxChild->GetAnimation()->SetPositionAndOrientation(xLast, Kelto_Maths::IdentityMatrix3x3);
    // No Update runs between the move to xLast and this call, so the unlink itself has to fetch
    // the shown place. Otherwise the server half would still be at (1, 2, 3).
    ASSERT_TRUE(pxServer->UnlinkFromParent());
    EXPECT_NEAR((pxServer->GetPosition() - xLast).Magnitude(), 0.0f, 1e-4f);
    EXPECT_TRUE(pxServer->GetOrientation().ApproxEquals(Kelto_Maths::IdentityMatrix3x3, 1e-4f));

    EXPECT_FALSE(m_pxChild->IsLinked());

    // A client half not linked to that parent is not followed: the server half takes its parent's place.
    ASSERT_TRUE(pxServer->LinkToParent(SKINLINK_PARENT_GUID, SKINLINK_MARKER, false));
    m_fTime += 100.0f;
    // Only the client half lets go. The server half still counts itself as linked, and that
    // mismatch is the case under test.
    ASSERT_TRUE(m_pxChild->UnlinkFromParent(m_fTime));
    pxServer->Update();
    // The client animation was last shown at (4, 5, 6), so reaching (9, 9, 9) proves that the
    // place came from the server parent.
    EXPECT_NEAR((pxServer->GetPosition() - Kelto_Vector_3(9.0f, 9.0f, 9.0f)).Magnitude(), 0.0f, 1e-4f);
}
} // namespace
