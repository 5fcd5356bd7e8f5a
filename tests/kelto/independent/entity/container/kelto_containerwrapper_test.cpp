/*
 * Hangs a container instance on a parent's animation, at a marker or a bone, or replaces the
 * parent's skin with a mesh from a container. The first group of tests runs the wrapper against
 * doubles that record what it hands on; the second installs the engine's own systems and follows a
 * real mesh. The wrapper finds its systems through a static setting, which a fixture makes before
 * any wrapper exists and takes back after the test. A wrapper owns the attachment or server tree
 * it holds, so its end destroys them.
 */
#include "kelto/independent/entity/container/kelto_containerwrapper.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationblend.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_engineattachmentsystems.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

namespace
{
// A skin of the skin set with a chain of bones and markers that hang from the model.
Kelto_Hierarchy* WrapperTestSkin(const char* szName, s32 iBones, const std::vector<u32>& auMarkers)
{
    Kelto_Hierarchy* pxSkin = nullptr;
    // On false the skin is returned as it came. Filling happens after a true answer alone, so
    // asking for the same name in several tests does not append the markers twice.
    if (!Kelto_Animation_System::GetOrCreateSkin(szName, pxSkin))
        return pxSkin;
    pxSkin->Initialise(0, iBones);
    Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
    for (s32 i = 0; i < iBones; ++i)
    {
        // Bone 0 gets parent -1, which makes it the root, and each later bone hangs from the one
        // before it.
        xSkeleton.m_aiParentBones[static_cast<std::size_t>(i)] = i - 1;
        xSkeleton.m_axRestPose[static_cast<std::size_t>(i)] =
            Kelto_Hierarchy_RestPose{{0.5f, 0.0f, 0.0f}, {0, 0, 0, 1}};
    }
    for (u32 uHash : auMarkers)
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        const f32 afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int k = 0; k < 9; ++k)
            xMarker.m_afOrientation[k] = afIdentity[k];
        // A bone index of -1 ties the marker to the model itself, so it is valid for a skin with
        // any number of bones.
        xMarker.m_iBoneIndex = -1;
        xMarker.m_uNameHash = uHash;
        xSkeleton.m_axMarkerPoints.push_back(xMarker);
    }
    return pxSkin;
}

// Stores what the wrapper sets and gives it back. Tests read the fields directly to see what
// arrived.
class WrapperTestInstance : public Kelto_ContainerWrapper_Instance
{
public:
    void GetInputState(Kelto_PhysicalObject_InputState& rxState) const override { rxState = m_xState; }
    void SetInputState(const Kelto_PhysicalObject_InputState& xState) override { m_xState = xState; }
    u32 GetFlags() const override { return m_uFlags; }
    void SetFlags(u32 uFlags) override { m_uFlags = uFlags; }
    // Each call is kept and not just the last value, so a repeated call with the same value would
    // be seen.
    void SetVisible(bool bVisible) override { m_abVisible.push_back(bVisible); }
    void ForEachMesh(const std::function<void(Kelto_ContainerWrapper_Mesh&)>& fnVisit) override
    {
        for (Kelto_ContainerWrapper_Mesh* pxMesh : m_apxMeshes)
            fnVisit(*pxMesh);
    }
    void Render(u32, u32) override {}

    Kelto_PhysicalObject_InputState m_xState;
    u32 m_uFlags = 0;
    std::vector<bool> m_abVisible;
    // Borrowed from the test, whose local meshes have to be declared before the wrapper so that
    // they outlive this instance.
    std::vector<Kelto_ContainerWrapper_Mesh*> m_apxMeshes;
};

// The two container-instance kinds, each holding one instance double.
class WrapperTestMarkerKind : public Kelto_AnimationAttachment
{
public:
    ~WrapperTestMarkerKind() override { ++Destroyed(); }
    // Counts destroyed attachments of both kinds. It is static because the attachment is gone when
    // the test asks, and it returns a reference so that SetUp can set it back to zero.
    static int& Destroyed()
    {
        static int s_i = 0;
        return s_i;
    }
    Kelto_AnimationAttachment* Clone(Kelto_Animation*) override { return nullptr; }
    u32 GetTypeID() override { return 0x61391646u; }
    void SetHidden(bool bHidden) override { m_bHidden = bHidden; }
    WrapperTestInstance m_xInstance;
    bool m_bHidden = false;
};

// Derives from the bone-relative base because CreateBoneAttachment has to return that type. The
// base also supplies the bone index that the tests read.
class WrapperTestBoneKind : public Kelto_AnimationAttachment_BoneRelative
{
public:
    ~WrapperTestBoneKind() override { ++WrapperTestMarkerKind::Destroyed(); }
    Kelto_AnimationAttachment* Clone(Kelto_Animation*) override { return nullptr; }
    u32 GetTypeID() override { return 0x6E7B1236u; }
    void SetHidden(bool bHidden) override { m_bHidden = bHidden; }
    WrapperTestInstance m_xInstance;
    bool m_bHidden = false;
};

// A server tree reduced to one answer: the skin and animation it was built with, where a skin of 0
// means that it has no skinned mesh.
class WrapperTestTree : public Kelto_ContainerWrapper_ServerTree
{
public:
    WrapperTestTree(u32 uSkin, u32 uAnim, int* piDestroyed) : m_uSkin(uSkin), m_uAnim(uAnim), m_piDestroyed(piDestroyed)
    {
    }
    // Counts through a pointer, because the tree itself cannot be asked afterwards. The counter
    // lives in the fixture's systems, which outlast the wrappers in a test body.
    ~WrapperTestTree() override { ++*m_piDestroyed; }
    // The outputs stay untouched when there is no skin, so a caller must look at the result first.
    bool FindFirstMeshWithSkin(u32& ruSkinHash, u32& ruAnimHash) override
    {
        if (!m_uSkin)
            return false;
        ruSkinHash = m_uSkin;
        ruAnimHash = m_uAnim;
        return true;
    }
    u32 m_uSkin;
    u32 m_uAnim;
    int* m_piDestroyed;
};

// The factory that the wrapper calls. It records owners and definitions in call order, so an empty
// list proves that no creation was tried, and it leaves the objects it makes to the caller.
class WrapperTestSystems : public Kelto_ContainerWrapper_Systems
{
public:
    Kelto_AnimationAttachment* CreateMarkerAttachment(u32 uDefinition, const Kelto_PhysicalObject_InputState& xState,
                                                      u32 uOwner) override
    {
        m_auOwners.push_back(uOwner);
        m_auDefinitions.push_back(uDefinition);
        auto* pxKind = new WrapperTestMarkerKind;
        // The state is put into the instance at creation, so the wrapper can read its inputs back
        // without setting them first.
        pxKind->m_xInstance.m_xState = xState;
        return pxKind;
    }
    Kelto_AnimationAttachment_BoneRelative* CreateBoneAttachment(u32 uDefinition,
                                                                 const Kelto_PhysicalObject_InputState& xState,
                                                                 u32 uOwner) override
    {
        m_auOwners.push_back(uOwner);
        m_auDefinitions.push_back(uDefinition);
        auto* pxKind = new WrapperTestBoneKind;
        pxKind->m_xInstance.m_xState = xState;
        return pxKind;
    }
    // Finds the instance by the concrete type of the attachment. An attachment of another type
    // answers null.
    Kelto_ContainerWrapper_Instance* GetInstance(Kelto_AnimationAttachment& rxAttachment) override
    {
        if (auto* pxMarker = dynamic_cast<WrapperTestMarkerKind*>(&rxAttachment))
            return &pxMarker->m_xInstance;
        if (auto* pxBone = dynamic_cast<WrapperTestBoneKind*>(&rxAttachment))
            return &pxBone->m_xInstance;
        return nullptr;
    }
    Kelto_ContainerWrapper_ServerTree* CreateServerInstance(u32 uDefinition,
                                                            const Kelto_PhysicalObject_InputState& xState) override
    {
        m_auDefinitions.push_back(uDefinition);
        m_uTreeInputs = xState.GetNumInputs();
        // The skin and animation are copied at this moment, so a test has to choose them before it
        // asks for the tree.
        return new WrapperTestTree(m_uTreeSkin, m_uTreeAnim, &m_iTreesDestroyed);
    }

    std::vector<u32> m_auOwners;
    std::vector<u32> m_auDefinitions;
    u32 m_uTreeSkin = 0;
    u32 m_uTreeAnim = 0;
    u32 m_uTreeInputs = 0;
    int m_iTreesDestroyed = 0;
};

// The object that wears the container. Its fields are the settings a test changes between calls
// and the results it checks afterwards.
class WrapperTestParent : public Kelto_ContainerWrapper_Parent
{
public:
    u32 GetGuid() const override { return 321; }
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    bool IsHidden() const override { return m_bHidden; }
    u32 GetParentGuid() const override { return m_uParentGuid; }
    void SetSkinFlag(u32 uFlag, bool bSet) override
    {
        // Changes the given bit and keeps the others, so a flag left set by an earlier call
        // remains visible.
        m_uSkinFlags = bSet ? (m_uSkinFlags | uFlag) : (m_uSkinFlags & ~uFlag);
    }
    void SetSkinAndAnimation(u32 uSkin, u32 uAnim) override
    {
        m_uSkin = uSkin;
        m_uAnim = uAnim;
    }
    Kelto_Animation* m_pxAnimation = nullptr;
    bool m_bHidden = false;
    // With 999 the wrapper treats the parent as free, and with 55 as held by something; the skin
    // replacement test moves between the two.
    u32 m_uParentGuid = 999;
    u32 m_uSkinFlags = 0;
    u32 m_uSkin = 0;
    u32 m_uAnim = 0;
};

// A mesh of the container's tree with an animation of its own.
class WrapperTestMesh : public Kelto_ContainerWrapper_Mesh
{
public:
    explicit WrapperTestMesh(u32 uSkin) : m_xAnimation(uSkin) {}
    // The mesh owns the controller that a test puts into m_pxPlaying.
    ~WrapperTestMesh() override { delete m_pxPlaying; }
    Kelto_Animation* GetAnimation() override { return &m_xAnimation; }
    bool UsesAnimatedTween() const override { return m_bAnimatedTween; }
    bool UsesTween() const override { return m_bTween; }
    Kelto_AnimationController* GetController() override { return m_pxPlaying; }
    // Takes over the blend and deletes it after noting its kind and duration. A blend of -1 stands
    // for null or for a kind that is not a tween. No controller is made, so the mesh does not
    // count as playing anything afterwards.
    Kelto_AnimationController* PlayAnimation(u32 uAnimHash, Kelto_AnimationBlend* pxBlend) override
    {
        m_auPlayed.push_back(uAnimHash);
        const auto* pxTween = dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxBlend);
        m_afBlends.push_back(pxTween ? pxTween->GetTweenInDuration() : -1.0f);
        m_abAnimated.push_back(dynamic_cast<const Kelto_AnimationBlend_AnimatedTween*>(pxBlend) != nullptr);
        delete pxBlend;
        return nullptr;
    }
    Kelto_Animation m_xAnimation;
    bool m_bAnimatedTween = false;
    bool m_bTween = false;
    Kelto_AnimationController_Animation* m_pxPlaying = nullptr;
    std::vector<u32> m_auPlayed;
    std::vector<f32> m_afBlends;
    std::vector<bool> m_abAnimated;
};

Kelto_PhysicalObject_InputState WrapperTestOnState()
{
    Kelto_PhysicalObject_InputState xState;
    xState.SetNumInputs(1);
    xState.SetInput(0, 0x6F6Eu);
    return xState;
}

class ContainerWrapperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xClock.StepFrames(1);
        // Has to come before a test makes its wrapper, which gets its attachments from these
        // systems.
        Kelto_ContainerWrapper::SetSystems(&m_xSystems);
        WrapperTestMarkerKind::Destroyed() = 0;
        // The later cases depend on this skin: bones 0 to 2, and one marker with hash 0x10.
        m_pxAnimation.reset(new Kelto_Animation(WrapperTestSkin("cw_parent", 3, {0x10})->GetHashID()));
        m_xParent.m_pxAnimation = m_pxAnimation.get();
    }
    // The systems are a member of this fixture, so the static setting must not keep pointing at
    // them. Wrappers are locals of the test body and are gone by now.
    void TearDown() override { Kelto_ContainerWrapper::SetSystems(nullptr); }

    Kelto_TestClock m_xClock;
    WrapperTestSystems m_xSystems;
    WrapperTestParent m_xParent;
    std::unique_ptr<Kelto_Animation> m_pxAnimation;
};
} // namespace

TEST_F(ContainerWrapperTest, MarkerAttachmentNeedsAMarkerThatTheAnimationHas)
{
    Kelto_ContainerWrapper xWrapper(&m_xParent);
    {
        Kelto_TestAssertCapture xAsserts;
        // A marker hash of 0 means that none was given, while 0x99 is given but not found in the
        // skin. The two failures have separate reports.
        xWrapper.AttachToMarker(0xC0, WrapperTestOnState(), 0);
        EXPECT_TRUE(xAsserts.Has("No marker point specified"));
        xWrapper.AttachToMarker(0xC0, WrapperTestOnState(), 0x99);
        EXPECT_TRUE(xAsserts.Has("Failed to link to marker point (with hash 0x00000099)"));
    }
    EXPECT_FALSE(xWrapper.IsAttached());
    EXPECT_EQ(m_pxAnimation->GetFirstAttachment(), nullptr);
    EXPECT_TRUE(m_xSystems.m_auOwners.empty()) << "no instance is made for a marker the animation lacks";

    // Set before attaching, since the new attachment takes its hidden state from the parent at
    // that moment.
    m_xParent.m_bHidden = true;
    xWrapper.AttachToMarker(0xC0, WrapperTestOnState(), 0x10);
    ASSERT_TRUE(xWrapper.IsAttached());
    EXPECT_TRUE(xWrapper.IsLinkedToMarker());
    // One entry, the parent's GUID: the two failed attempts above left no trace.
    EXPECT_EQ(m_xSystems.m_auOwners, (std::vector<u32>{321}));
    auto* pxKind = static_cast<WrapperTestMarkerKind*>(xWrapper.GetAttachment());
    EXPECT_TRUE(pxKind->m_bHidden) << "a hidden parent hides the new attachment";
    // The wrapper deletes the attachment. If the animation did so as well, it would be destroyed
    // twice.
    EXPECT_FALSE(pxKind->IsDeleteWithParent());
    EXPECT_EQ(m_pxAnimation->GetFirstAttachment(), pxKind);

    // Inputs go to the instance; an index above 7 reports.
    Kelto_PhysicalObject_InputState xState;
    xState.SetNumInputs(2);
    xState.SetInput(1, 0x77u);
    xWrapper.SetInputState(xState);
    EXPECT_EQ(xWrapper.GetInput(1), 0x77u);
    Kelto_TestAssertCapture xAsserts;
    // Index 8 is the first one past the valid range of 0 to 7. It is refused by its value, before
    // the number of inputs in use matters.
    EXPECT_EQ(xWrapper.GetInput(8), 0u);
    EXPECT_TRUE(xAsserts.Has("Invalid container input state index"));

    xWrapper.Detach();
    // Detach destroys the attachment as well as unlinking it, so pxKind must not be used from here
    // on.
    EXPECT_EQ(WrapperTestMarkerKind::Destroyed(), 1);
    EXPECT_EQ(m_pxAnimation->GetFirstAttachment(), nullptr);
    EXPECT_EQ(xWrapper.GetInput(0), 0u);
}

TEST_F(ContainerWrapperTest, BoneAttachmentTakesBoneZeroForABoneOutOfRange)
{
    struct Case
    {
        s32 iBone;
        bool bReported;
        s32 iUsed;
    };
    // The skin has bones 0 to 2. -1 means the model and is kept without a report, whereas 3 is one
    // past the end and -2 is below -1, so both fall back to bone 0.
    const Case axCases[] = {{-1, false, -1}, {2, false, 2}, {3, true, 0}, {-2, true, 0}};
    for (const Case& c : axCases)
    {
        // A new wrapper in each pass: its destructor removes the attachment before the next pass,
        // which gives the count of four after the loop.
        Kelto_ContainerWrapper xWrapper(&m_xParent);
        Kelto_TestAssertCapture xAsserts;
        xWrapper.AttachToBone(0xC0, WrapperTestOnState(), c.iBone, false);
        EXPECT_EQ(xAsserts.Has("Bone index " + std::to_string(c.iBone) +
                               " is out-of-range. Number of bones in skin is 3."),
                  c.bReported)
            << c.iBone;
        ASSERT_TRUE(xWrapper.IsAttached());
        EXPECT_FALSE(xWrapper.IsLinkedToMarker());
        EXPECT_EQ(xWrapper.GetAttachment()->GetBoneIndex(), c.iUsed);
    }
    EXPECT_EQ(WrapperTestMarkerKind::Destroyed(), 4) << "each wrapper destroys its attachment";
    EXPECT_EQ(m_pxAnimation->GetFirstAttachment(), nullptr);

    // Without an animation nothing is attached.
    m_xParent.m_pxAnimation = nullptr;
    Kelto_ContainerWrapper xWrapper(&m_xParent);
    Kelto_TestAssertCapture xAsserts;
    xWrapper.AttachToBone(0xC0, WrapperTestOnState(), 0, false);
    EXPECT_TRUE(xAsserts.Has("No animation to attach container to."));
    EXPECT_FALSE(xWrapper.IsAttached());
}

TEST_F(ContainerWrapperTest, SkinReplacementGivesWayOnlyWhileTheParentIsFree)
{
    Kelto_ContainerWrapper xWrapper(&m_xParent);
    // The final true asks for skin replacement, and -1 places the container at the model.
    xWrapper.AttachToBone(0xC0, WrapperTestOnState(), -1, true);
    ASSERT_TRUE(xWrapper.IsReplacingSkin());
    // The parent's skin is told to give way when the container is attached, before any Update.
    EXPECT_EQ(m_xParent.m_uSkinFlags, Kelto_ContainerWrapper::SKIN_FLAG_GIVE_WAY);
    auto* pxKind = static_cast<WrapperTestBoneKind*>(xWrapper.GetAttachment());
    WrapperTestInstance& rxInstance = pxKind->m_xInstance;
    xWrapper.SetFollowVisibility(true);

    // The first two values are the parent's situation before Update, and the last two are the
    // flags expected after it.
    struct Step
    {
        u32 uParentGuid;
        bool bHidden;
        u32 uSkinFlags;
        u32 uInstanceFlags;
    };
    // A free parent gives way and the container's meshes show. A held one keeps its own skin, and
    // the container's meshes hide. In the last step the parent is held and hidden: it gives way
    // again, yet the meshes stay hidden, since that depends on being held.
    const Step axSteps[] = {
        {999, false, Kelto_ContainerWrapper::SKIN_FLAG_GIVE_WAY, Kelto_ContainerWrapper::INSTANCE_FLAG_SHOW_MESHES},
        {55, false, 0, Kelto_ContainerWrapper::INSTANCE_FLAG_HIDE_MESHES},
        {999, false, Kelto_ContainerWrapper::SKIN_FLAG_GIVE_WAY, Kelto_ContainerWrapper::INSTANCE_FLAG_SHOW_MESHES},
        {55, true, Kelto_ContainerWrapper::SKIN_FLAG_GIVE_WAY, Kelto_ContainerWrapper::INSTANCE_FLAG_HIDE_MESHES},
    };
    for (const Step& s : axSteps)
    {
        m_xParent.m_uParentGuid = s.uParentGuid;
        m_xParent.m_bHidden = s.bHidden;
        xWrapper.Update();
        EXPECT_EQ(m_xParent.m_uSkinFlags, s.uSkinFlags) << s.uParentGuid << " " << s.bHidden;
        EXPECT_EQ(rxInstance.m_uFlags, s.uInstanceFlags) << s.uParentGuid << " " << s.bHidden;
    }
    // Visibility is handed on only when it changes: on, off, on (the last step is on again).
    EXPECT_EQ(rxInstance.m_abVisible, (std::vector<bool>{true, false, true}));

    Kelto_TestAssertCapture xAsserts;
    // While a skin is being replaced, Update decides about the meshes, so this request is refused
    // and the flag from the last step remains.
    xWrapper.HideMeshes();
    EXPECT_TRUE(xAsserts.Has("Can't hide meshes when doing skin replacement."));
    EXPECT_EQ(rxInstance.m_uFlags, Kelto_ContainerWrapper::INSTANCE_FLAG_HIDE_MESHES);
    xWrapper.SetMeshFlags(false, true);
    // Asking for hide and show together is refused with a report, and the show flag from the call
    // before stays.
    xWrapper.SetMeshFlags(true, true);
    EXPECT_TRUE(xAsserts.Has("Parameters are mutually exclusive"));
    EXPECT_EQ(rxInstance.m_uFlags, Kelto_ContainerWrapper::INSTANCE_FLAG_SHOW_MESHES);
}

TEST_F(ContainerWrapperTest, SetAnimationBlendsOnTheSameSkinAndSwitchesANewOneAtOnce)
{
    const u32 uOld = WrapperTestSkin("cw_mesh_old", 2, {})->GetHashID();
    const u32 uNew = WrapperTestSkin("cw_mesh_new", 2, {})->GetHashID();
    const u32 uOther = WrapperTestSkin("cw_mesh_other", 2, {})->GetHashID();
    // Three meshes share the old skin and differ in how they blend, and the fourth wears another
    // skin. SetAnimation picks its meshes by skin, so the fourth has to stay untouched.
    WrapperTestMesh xTweened(uOld);
    xTweened.m_bTween = true;
    WrapperTestMesh xAnimated(uOld);
    xAnimated.m_bAnimatedTween = true;
    WrapperTestMesh xPlain(uOld);
    WrapperTestMesh xElsewhere(uOther);
    Kelto_ContainerWrapper xWrapper(&m_xParent);
    xWrapper.AttachToMarker(0xC0, WrapperTestOnState(), 0x10);
    ASSERT_TRUE(xWrapper.IsAttached());
    WrapperTestInstance& rxInstance = static_cast<WrapperTestMarkerKind*>(xWrapper.GetAttachment())->m_xInstance;
    rxInstance.m_apxMeshes = {&xTweened, &xAnimated, &xPlain, &xElsewhere};

    // The old and the new skin are equal, so the animation changes with the mesh's own blend: 0.2
    // for both tween settings, the animated one with its own blend type, and 0 for the plain mesh.
    xWrapper.SetAnimation(uOld, uOld, 0xA1);
    EXPECT_EQ(xTweened.m_afBlends, (std::vector<f32>{0.2f}));
    EXPECT_EQ(xAnimated.m_afBlends, (std::vector<f32>{0.2f}));
    EXPECT_EQ(xAnimated.m_abAnimated, (std::vector<bool>{true}));
    EXPECT_EQ(xPlain.m_afBlends, (std::vector<f32>{0.0f})) << "no switch: a tween of 0 at full weight";
    EXPECT_TRUE(xElsewhere.m_auPlayed.empty());

    // Already playing that animation: nothing is done.
    xTweened.m_pxPlaying = new Kelto_AnimationController_Animation(0x5, KAC_FLAG_ENABLED, 1, 0xA1);
    xTweened.m_pxPlaying->Play();
    // The requested state is taken at the controller's next update.
    xTweened.m_pxPlaying->Update(0.0f, false);
    ASSERT_TRUE(xTweened.m_pxPlaying->IsPlaying());
    xWrapper.SetAnimation(uOld, uOld, 0xA1);
    // The tweened mesh is skipped because its controller already plays 0xA1. The animated mesh has
    // no controller, so nothing shows that it plays and it is started a second time.
    EXPECT_EQ(xTweened.m_auPlayed.size(), 1u);
    EXPECT_EQ(xAnimated.m_auPlayed.size(), 2u);

    // A new skin is set first and played without blend.
    xWrapper.SetAnimation(uOld, uNew, 0xB2);
    // The skin has to be in place before the animation starts on it. The duration is 0 although
    // this mesh uses a tween, so the mesh's blend setting does not count when the skin changes.
    EXPECT_EQ(xTweened.m_xAnimation.GetSkinHashID(0), uNew);
    EXPECT_EQ(xTweened.m_auPlayed.back(), 0xB2u);
    EXPECT_EQ(xTweened.m_afBlends.back(), 0.0f);
    EXPECT_EQ(xElsewhere.m_xAnimation.GetSkinHashID(0), uOther);

    // A skin that cannot be made reports and stops there.
    Kelto_TestAssertCapture xAsserts;
    // The meshes wear uNew since the last call, so they are found, but 0xDEAD names no skin.
    // Nothing is played, and the last animation stays 0xB2.
    xWrapper.SetAnimation(uNew, 0xDEAD, 0xC3);
    EXPECT_TRUE(xAsserts.Has("Failed to create skin"));
    EXPECT_EQ(xTweened.m_auPlayed.back(), 0xB2u);
}

TEST_F(ContainerWrapperTest, SkinReplacementTakesTheFirstSkinnedMeshAndOwnsItsTree)
{
    {
        Kelto_ContainerWrapper xWrapper(&m_xParent);
        // Set before the tree is made, because the double copies both values into it.
        m_xSystems.m_uTreeSkin = 0x5C;
        m_xSystems.m_uTreeAnim = 0xA5;
        xWrapper.ReplaceSkinWithContainer(0xC0, WrapperTestOnState(), false);
        EXPECT_FALSE(xWrapper.HasServerTree()) << "nothing without the create flag";
        xWrapper.ReplaceSkinWithContainer(0xC0, WrapperTestOnState(), true);
        ASSERT_TRUE(xWrapper.HasServerTree());
        EXPECT_EQ(m_xSystems.m_uTreeInputs, 1u);
        EXPECT_EQ(m_xParent.m_uSkin, 0x5Cu);
        EXPECT_EQ(m_xParent.m_uAnim, 0xA5u);
        // A tree is already held, so the request for 0xC1 never reaches the systems. Replacing a
        // tree takes a DestroyServerTree first.
        xWrapper.ReplaceSkinWithContainer(0xC1, WrapperTestOnState(), true);
        EXPECT_EQ(m_xSystems.m_auDefinitions, (std::vector<u32>{0xC0})) << "one tree at a time";
    }
    // The wrapper left its scope above, and its destructor destroyed the tree.
    EXPECT_EQ(m_xSystems.m_iTreesDestroyed, 1);

    Kelto_ContainerWrapper xWrapper(&m_xParent);
    // With skin 0 the next tree is created but finds no skinned mesh.
    m_xSystems.m_uTreeSkin = 0;
    // Cleared because the first block left 0x5C here; otherwise a failed replacement could not be
    // told from an old value.
    m_xParent.m_uSkin = 0;
    Kelto_TestAssertCapture xAsserts;
    xWrapper.ReplaceSkinWithContainer(0xC2, WrapperTestOnState(), true);
    EXPECT_TRUE(xAsserts.Has("Failed to replace skin with container mesh."));
    EXPECT_EQ(m_xParent.m_uSkin, 0u);
    xWrapper.DestroyServerTree();
    // One tree from the block above and one from the failed replacement, so a tree without a
    // usable mesh is not left behind.
    EXPECT_EQ(m_xSystems.m_iTreesDestroyed, 2);
}

// ---------------------------------------------------------------------------
// The wrapper over the engine's own systems: real container-instance attachments holding real
// mesh instances.

namespace
{
class WrapperEngineParent : public Kelto_ContainerWrapper_Parent
{
public:
    // Expected again as the owner GUID of the mesh that the attachment holds.
    u32 GetGuid() const override { return 13210; }
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    bool IsHidden() const override { return false; }
    u32 GetParentGuid() const override { return 999; }
    void SetSkinFlag(u32 uFlag, bool bSet) override { m_uSkinFlags = bSet ? (m_uSkinFlags | uFlag) : (m_uSkinFlags & ~uFlag); }
    void SetSkinAndAnimation(u32, u32) override {}
    Kelto_Animation* m_pxAnimation = nullptr;
    u32 m_uSkinFlags = 0;
};

// Runs the wrapper on the engine's own attachment systems. The mesh has the small skin and the
// parent the big one, so a change that hits the wrong skin can be noticed.
class ContainerWrapperEngineSystemsTest : public mesh_test::MeshFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the mesh is added.
        MeshFixture::SetUp();
        mesh_test::MeshSpec xSpec;
        xSpec.szAnimation = mesh_test::ANIM_A;
        mesh_test::AddMesh(mesh_test::MESH_A, xSpec);
        // Takes the place of the SetSystems call in the other fixture.
        Kelto_PhysicalObject_EngineAttachmentSystems::Install();
        m_pxParentAnimation.reset(new Kelto_Animation(Kelto_GetHashID(mesh_test::SKIN_BIG)));
        m_xParent.m_pxAnimation = m_pxParentAnimation.get();
    }
    void TearDown() override
    {
        // Undone in the opposite order of SetUp: the systems go first, then the parent's
        // animation, then the base fixture.
        Kelto_PhysicalObject_EngineAttachmentSystems::Uninstall();
        m_pxParentAnimation.reset();
        MeshFixture::TearDown();
    }
    static Kelto_PhysicalObject_InputState State(u32 uInput)
    {
        Kelto_PhysicalObject_InputState x;
        x.SetNumInputs(1);
        x.SetInput(0, uInput);
        return x;
    }
    // Finds the instance behind either kind of attachment. The result is null for another kind and
    // for an attachment that holds no instance at the moment, which is how the test sees that off
    // has released it.
    static Kelto_ClientContainerInstance_Mesh* HeldMesh(Kelto_AnimationAttachment* pxAttachment)
    {
        auto* pxMarker = dynamic_cast<Kelto_AnimationAttachment_ClientContainerInstance*>(pxAttachment);
        auto* pxBone = dynamic_cast<Kelto_AnimationAttachment_BoneRelativeClientContainerInstance*>(pxAttachment);
        Kelto_ClientContainerInstance* pxInstance =
            pxMarker ? pxMarker->GetClientInstance() : (pxBone ? pxBone->GetClientInstance() : nullptr);
        return Kelto_ClientContainerInstance_Mesh::Cast(pxInstance);
    }
    // Answers 0 when the mesh's current controller is missing or is not one that plays a single
    // animation.
    static u32 PlayingAnimation(Kelto_ClientContainerInstance_Mesh& rxMesh)
    {
        auto* pxController = dynamic_cast<Kelto_AnimationController_Animation*>(
            rxMesh.GetAnimation()->GetControllerAnimation(rxMesh.GetCurrentControllerID()));
        return pxController ? pxController->GetAnimHashID() : 0;
    }

    std::unique_ptr<Kelto_Animation> m_pxParentAnimation;
    WrapperEngineParent m_xParent;
};
} // namespace

TEST_F(ContainerWrapperEngineSystemsTest, BothKindsHoldARealMeshThatFollowsInputsAnimationsAndVisibility)
{
    const u32 uOn = Kelto_ContainerState::uON_STATE_HASH;
    const u32 uOff = Kelto_ContainerState::uOFF_STATE_HASH;
    for (bool bAtMarker : {true, false})
    {
        SCOPED_TRACE(bAtMarker ? "at a marker" : "at the model");
        // Lives for the whole pass, so the check at the end covers attaching, switching and
        // detaching together.
        Kelto_TestAssertCapture xReports;
        Kelto_ContainerWrapper xWrapper(&m_xParent);
        if (bAtMarker)
            xWrapper.AttachToMarker(mesh_test::MESH_A, State(uOn), mesh_test::MARKER);
        else
            xWrapper.AttachToBone(mesh_test::MESH_A, State(uOn), -1, true);
        ASSERT_TRUE(xWrapper.IsAttached());
        EXPECT_EQ(xWrapper.IsLinkedToMarker(), bAtMarker);
        EXPECT_EQ(xWrapper.GetAttachment()->GetTypeID(),
                  bAtMarker ? Kelto_AnimationAttachment_ClientContainerInstance::GetStaticTypeID()
                            : Kelto_AnimationAttachment_BoneRelativeClientContainerInstance::GetStaticTypeID());
        EXPECT_EQ(m_pxParentAnimation->GetFirstAttachment(), xWrapper.GetAttachment());
        // This pointer is good until the input goes off, which destroys the mesh. Afterwards the
        // mesh has to be fetched again.
        Kelto_ClientContainerInstance_Mesh* pxMesh = HeldMesh(xWrapper.GetAttachment());
        ASSERT_NE(pxMesh, nullptr);
        ASSERT_NE(pxMesh->GetAnimation(), nullptr);
        EXPECT_EQ(pxMesh->GetOwnerGUID(), 13210u);
        EXPECT_EQ(xWrapper.GetInput(0), uOn);
        // The animation comes from the mesh's definition, as nothing has called SetAnimation yet.
        EXPECT_EQ(PlayingAnimation(*pxMesh), Kelto_GetHashID(mesh_test::ANIM_A));

        // A new animation of the mesh's skin plays on the held mesh; a skin no mesh shows changes nothing.
        xWrapper.SetAnimation(Kelto_GetHashID(mesh_test::SKIN_SMALL), Kelto_GetHashID(mesh_test::SKIN_SMALL),
                              Kelto_GetHashID(mesh_test::ANIM_B));
        EXPECT_EQ(PlayingAnimation(*pxMesh), Kelto_GetHashID(mesh_test::ANIM_B));
        // The big skin belongs to the parent and not to the container's mesh, so no mesh matches
        // and ANIM_B goes on playing.
        xWrapper.SetAnimation(Kelto_GetHashID(mesh_test::SKIN_BIG), Kelto_GetHashID(mesh_test::SKIN_BIG),
                              Kelto_GetHashID(mesh_test::ANIM_A));
        EXPECT_EQ(PlayingAnimation(*pxMesh), Kelto_GetHashID(mesh_test::ANIM_B));

        // Visibility reaches the instance; the hide and show bits leave the instance's own flags alone.
        const u32 uFlagsBefore = pxMesh->GetFlags() & ~KELTO_CONTAINER_INSTANCE_FLAG_ENABLED;
        xWrapper.SetVisible(true);
        EXPECT_TRUE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
        xWrapper.SetVisible(false);
        EXPECT_FALSE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED));
        xWrapper.SetMeshFlags(true, false);
        xWrapper.SetMeshFlags(false, true);
        // The enabled bit is masked out on both sides because SetVisible changed it in between.
        // What remains must equal the flags from before the two calls.
        EXPECT_EQ(pxMesh->GetFlags() & ~KELTO_CONTAINER_INSTANCE_FLAG_ENABLED, uFlagsBefore);

        // Off releases the mesh; on again builds a new one.
        xWrapper.SetInputState(State(uOff));
        EXPECT_EQ(xWrapper.GetInput(0), uOff);
        // The attachment itself stays in place while the input is off; just the instance in it is
        // gone.
        EXPECT_EQ(HeldMesh(xWrapper.GetAttachment()), nullptr);
        // The definition counts its instances, so zero shows that the mesh was destroyed and not
        // merely dropped by the attachment.
        EXPECT_EQ(Kelto_Container_System::FindContainer(mesh_test::MESH_A)->GetNumInstances(), 0u);
        xWrapper.SetInputState(State(uOn));
        EXPECT_NE(HeldMesh(xWrapper.GetAttachment()), nullptr);

        xWrapper.Detach();
        EXPECT_EQ(m_pxParentAnimation->GetFirstAttachment(), nullptr);
        // Zero again after Detach, so the second pass starts from the same state as the first.
        EXPECT_EQ(Kelto_Container_System::FindContainer(mesh_test::MESH_A)->GetNumInstances(), 0u);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
}

TEST_F(ContainerWrapperEngineSystemsTest, OnlyTheContainerKindsHaveAnInstanceView)
{
    Kelto_ContainerWrapper_Systems* pxSystems = Kelto_ContainerWrapper::GetSystems();
    ASSERT_NE(pxSystems, nullptr);
    Kelto_Animation xChild(Kelto_GetHashID(mesh_test::SKIN_SMALL));
    // Declared after the animation it refers to, so it is destroyed first.
    Kelto_AnimationAttachment_Animation xOther(&xChild, false);
    // An attachment that carries a plain animation is a valid attachment without a container, so
    // the answer is null.
    EXPECT_EQ(pxSystems->GetInstance(xOther), nullptr);

    // The skin-replacement tree comes from the container system's server side.
    std::unique_ptr<Kelto_ContainerWrapper_ServerTree> pxTree(pxSystems->CreateServerInstance(mesh_test::MESH_A, State(Kelto_ContainerState::uON_STATE_HASH)));
    // The test owns the tree here, as the wrapper would. It is deleted at the end of the test
    // body, before TearDown uninstalls the systems.
    ASSERT_NE(pxTree, nullptr);
    u32 uSkin = 0;
    u32 uAnim = 0;
    EXPECT_TRUE(pxTree->FindFirstMeshWithSkin(uSkin, uAnim));
    // The hashes are those of the mesh definition, which shows that the server side knows skin and
    // animation without any client instance.
    EXPECT_EQ(uSkin, Kelto_GetHashID(mesh_test::SKIN_SMALL));
    EXPECT_EQ(uAnim, Kelto_GetHashID(mesh_test::ANIM_A));
}
