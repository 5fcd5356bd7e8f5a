/*
 * Checks the adapter through which a brain sees a server-side physical object: whether it may
 * update, its physics answers, its moves, its root motion and the places of its markers. Most
 * tests build a server half, wrap it in a Kelto_PhysicalObject_BrainOwner and call that directly,
 * while two let the object make its own brain and adapter. A client half is never handed to the
 * adapter; the two meet because they were built with the same GUID. The fixture supplies a started
 * server and the physics system, which must be up before a test creates bodies.
 */
#include <gtest/gtest.h>
#include "kelto/independent/animation/kelto_animation.h"

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_brainowner.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_physicsenvironment.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_system.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
// Tests that need their own pair add an offset (1, 5, 6 or 7) and give the same sum to the server
// half and the client half. The debug name test spells this number out as "23001", so the two must
// change together.
const u32 PHYSICALOBJECT_BRAINOWNER_GUID = 23001;

// Kelto_Entity_Server is named in the initialiser list although it is not a direct base. That is
// legal only for a virtual base, and the most derived class has to initialise it, so a further
// subclass must repeat the entry.
class ServerHalfPhysicalobjectBrainowner : public Kelto_ServerEntity_PhysicalObject
{
public:
    explicit ServerHalfPhysicalobjectBrainowner(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
};

class ClientHalf : public Kelto_ClientEntity_PhysicalObject
{
public:
    explicit ClientHalf(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
    }
    // Returns whatever pointer the test has set, so a copy with and one without an animation can
    // be had in turn. The pointer is borrowed and nothing here deletes it.
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    Kelto_Animation* m_pxAnimation = nullptr;
};

class BrainOwnerTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure here ends SetUp before physics is initialised. GoogleTest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        // This is not the mirror of SetUp: the network side comes down first, while the physics
        // objects given to entities still exist. Those objects go next, and the system they live
        // in goes last.
        NetworkFixture::TearDown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
};

TEST_F(BrainOwnerTest, AReplicatedObjectsBrainWaitsForItsClientCopy)
{
    ServerHalfPhysicalobjectBrainowner* pxLocal = new ServerHalfPhysicalobjectBrainowner(PHYSICALOBJECT_BRAINOWNER_GUID);
    // Off the update list the object counts as local, so the adapter lets its brain run although
    // no client half with this GUID was made.
    pxLocal->RemoveFromPeriodicClientUpdateList();
    ASSERT_FALSE(pxLocal->IsInClientUpdateLists());
    Kelto_PhysicalObject_BrainOwner xLocal(pxLocal);
    // One variable serves all the calls, and before each call it holds the opposite of the value
    // expected next (false, true, false, true). A ShouldUpdate that wrote nothing would therefore
    // fail each check.
    bool bUpdate = false;
    xLocal.ShouldUpdate(bUpdate);
    EXPECT_TRUE(bUpdate);

    ServerHalfPhysicalobjectBrainowner* pxReplicated = new ServerHalfPhysicalobjectBrainowner(PHYSICALOBJECT_BRAINOWNER_GUID + 1);
    pxReplicated->AddToPeriodicClientUpdateList(false);
    ASSERT_TRUE(pxReplicated->IsInClientUpdateLists());
    Kelto_PhysicalObject_BrainOwner xReplicated(pxReplicated);
    xReplicated.ShouldUpdate(bUpdate);
    EXPECT_FALSE(bUpdate);
    // Constructing the client half with the same GUID is all it takes. The adapter looks for it
    // again on the next call, so its earlier answer of false is not kept.
    ClientHalf* pxCopy = new ClientHalf(PHYSICALOBJECT_BRAINOWNER_GUID + 1);
    xReplicated.ShouldUpdate(bUpdate);
    EXPECT_TRUE(bUpdate);
    EXPECT_EQ(xReplicated.RefreshClientObject(), pxCopy);

    pxLocal->MarkForDestruction();
    // Destruction outranks the local case: the same object that was allowed to update above is now
    // refused.
    xLocal.ShouldUpdate(bUpdate);
    EXPECT_FALSE(bUpdate);
}

TEST_F(BrainOwnerTest, WithoutABodyPhysicsAnswersNoneAndMovesAreAccepted)
{
    ServerHalfPhysicalobjectBrainowner* pxObject = new ServerHalfPhysicalobjectBrainowner(PHYSICALOBJECT_BRAINOWNER_GUID);
    Kelto_PhysicalObject_BrainOwner xOwner(pxObject);
    // Starts at 0 so that the 4 expected for an object without a physics object has to be written
    // by the call.
    s32 iType = 0;
    xOwner.GetPhysicsType(iType);
    EXPECT_EQ(iType, 4);
    EXPECT_FALSE(xOwner.GetCollideWithEnvironment());
    Kelto_Bounding_Box xBox;
    EXPECT_FALSE(xOwner.GetLocalBounds(xBox));
    // The kind starts at -1, which shows that the 0 is written. The call returns true even without
    // a body, so callers must look at the kind and not only at the result.
    s32 iKind = -1, iHandle = 0;
    EXPECT_TRUE(xOwner.GetPhysicsInfo(iKind, iHandle));
    EXPECT_EQ(iKind, 0);

    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    xOwner.GetPhysicsType(iType);
    // Once a physics object is set, the adapter reports that object's own type in place of 4. It
    // is asked afresh, since xOwner was built before the object had one.
    EXPECT_EQ(iType, (s32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    // No collision shape: nothing can refuse the move.
    EXPECT_TRUE(xOwner.MoveTo(Kelto_Vector_3(4.0f, 0.0f, 0.0f), false));
    EXPECT_EQ(pxObject->GetPosition().x, 4.0f);
    // A step of 0.0005 from x = 4. Only the acceptance is checked here, not where the object ends
    // up.
    EXPECT_TRUE(xOwner.MoveTo(Kelto_Vector_3(4.0005f, 0.0f, 0.0f), false));
    EXPECT_TRUE(xOwner.MoveTo(Kelto_Vector_3(9.0f, 0.0f, 0.0f), true));
    EXPECT_EQ(pxObject->GetPosition().x, 9.0f);

    Kelto_String sName;
    xOwner.GetDebugName(sName);
    EXPECT_STREQ(sName.GetString(), "23001");
}

// A wall of the static level at x = 1 facing -x.
std::vector<Kelto_Vector_3> WallVertices()
{
    // Four corners of a rectangle spanning y from -5 to 5 and z from -10 to 10. Their order
    // matters, because the caller's index order decides which way the wall faces.
    return {{1.0f, -5.0f, -10.0f}, {1.0f, 5.0f, -10.0f}, {1.0f, 5.0f, 10.0f}, {1.0f, -5.0f, 10.0f}};
}

TEST_F(BrainOwnerTest, MovesAreRefusedByBodiesButNotByTheLevel)
{
    // The indices run 0, 3, 2, 1. From corner 0 the edges to corners 3 and 2 are (0, 0, 20) and
    // (0, 10, 20), whose cross product is (-200, 0, 0), hence the facing along -x.
    std::vector<Kelto_TestEnvironmentPolygon> axWall = {Kelto_TestQuad(0, 3, 2, 1)};
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axWall, WallVertices())));
    // Both shapes are locals whose addresses are handed to physics. The fixture's TearDown runs
    // after they have left scope, so the test has to detach or destroy their users itself before
    // it ends.
    Kelto_CollisionObject_Box xShape(-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f);
    Kelto_CollisionObject_Box xPillarShape(-0.5f, 0.5f, -2.0f, 2.0f, -2.0f, 2.0f);
    Kelto_Physics_RigidBodyInstance* pxPillar =
        Kelto_Physics_RigidBodyInstance::FromHandle(Kelto_Physics_RigidBodyInstance::CreateStatic());
    pxPillar->m_pxDefinition = KELTO_NEW Kelto_Physics_RigidBodyDefinition(&xPillarShape);
    pxPillar->SetDefinition();
    // With a half width of 0.5 the pillar fills x from 5.5 to 6.5. The object's half width is
    // 0.25, so its face touches the pillar when its centre is at 5.25.
    pxPillar->TeleportPosition(Kelto_AVector3(6.0f, 0.0f, 0.0f));

    ServerHalfPhysicalobjectBrainowner* pxObject = new ServerHalfPhysicalobjectBrainowner(PHYSICALOBJECT_BRAINOWNER_GUID);
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    pxObject->GetPhysicsObject()->SetCollisionProxyData(&xShape);
    Kelto_PhysicalObject_BrainOwner xOwner(pxObject);

    // Through the level's wall: only bodies refuse a move.
    EXPECT_TRUE(xOwner.MoveTo(Kelto_Vector_3(3.0f, 0.0f, 0.0f), false));
    EXPECT_NEAR(pxObject->GetPosition().x, 3.0f, 1e-5f);
    // Into the pillar: refused, and the object stays.
    EXPECT_FALSE(xOwner.MoveTo(Kelto_Vector_3(8.0f, 0.0f, 0.0f), false));
    // The destination was free: at x = 8 the object would span 7.75 to 8.25, past the pillar's far
    // side at 6.5. The refusal comes from the pillar lying on the way from 3 to 8.
    EXPECT_NEAR(pxObject->GetPosition().x, 3.0f, 1e-5f);
    // Up against the pillar, a step into it within 0.001 is taken all the same; a forced move always is.
    EXPECT_TRUE(xOwner.MoveTo(Kelto_Vector_3(5.25f, 0.0f, 0.0f), true));
    // From 5.25 this goes 0.05 into the pillar and is refused. The next move goes in by 0.0005,
    // below the 0.001 limit, and really moves the object, as the position check shows.
    EXPECT_FALSE(xOwner.MoveTo(Kelto_Vector_3(5.3f, 0.0f, 0.0f), false));
    EXPECT_TRUE(xOwner.MoveTo(Kelto_Vector_3(5.2505f, 0.0f, 0.0f), false));
    EXPECT_NEAR(pxObject->GetPosition().x, 5.2505f, 1e-5f);

    // Takes the local shape away from the physics object before the entity is shut down and
    // deleted, so nothing is left pointing at xShape.
    pxObject->GetPhysicsObject()->SetCollisionProxyData(nullptr);
    pxObject->PreDestructionShutdown();
    delete pxObject;
    Kelto_Physics_RigidBodyInstance::Destroy(pxPillar->GetHandle());
    // Drops the loaded wall so that it does not stay behind for the tests that follow.
    Kelto_Physics_Environment::Reset();
}

// Keeps the adapter but loses the brain, as when the brain cannot be made.
class BrainlessHalf : public ServerHalfPhysicalobjectBrainowner
{
public:
    explicit BrainlessHalf(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid), ServerHalfPhysicalobjectBrainowner(uGuid) {}
    Kelto_PhysicalObject_Brain* CreateBrain() override
    {
        // The base version is called for its side effect of making the adapter. The brain it
        // returns is deleted at once, and the null returned below is what the object gets to keep.
        delete ServerHalfPhysicalobjectBrainowner::CreateBrain();
        return nullptr;
    }
    // Overwrites the whole word instead of adding to it, so any other state bits are lost.
    void ForceStateBits(u32 uBits) { m_uStateBits = uBits; }
    Kelto_PhysicalObject_BrainOwner* GetBrainOwner() const { return m_pxBrainOwner; }
};

TEST_F(BrainOwnerTest, AnObjectsBrainIsAFrameworkBrainSeeingItThroughTheAdapter)
{
    ServerHalfPhysicalobjectBrainowner* pxObject = new ServerHalfPhysicalobjectBrainowner(PHYSICALOBJECT_BRAINOWNER_GUID);
    pxObject->CreateAndInitialiseBrain();
    // The object holds a view that wraps the framework's brain. The cast proves that this kind was
    // made, and the assertion after it guards the uses of pxView below.
    auto* pxView = dynamic_cast<Kelto_PhysicalObject_VeskBrain*>(pxObject->GetBrain());
    ASSERT_NE(pxView, nullptr);
    EXPECT_TRUE(pxObject->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_HAS_BRAIN);
    Vesk_Brain* pxBrain = pxView->GetVeskBrain();
    // To the framework the brain's owner is the adapter and not the entity. The brain can still be
    // found by the entity's GUID, as the next check shows.
    EXPECT_NE(dynamic_cast<Kelto_PhysicalObject_BrainOwner*>(pxBrain->GetOwner()), nullptr);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(PHYSICALOBJECT_BRAINOWNER_GUID), pxBrain);

    // Activation and pause reach the brain as its messages.
    pxView->Activate();
    EXPECT_TRUE(pxBrain->IsActive());
    pxView->SetPaused(true);
    EXPECT_TRUE(pxBrain->IsPaused());
    pxView->SetPaused(false);
    EXPECT_FALSE(pxBrain->IsPaused());

    // The brain reads its own saved block.
    EXPECT_TRUE(pxView->CanReadSavedState());

    // pxView and pxBrain are not touched after this call. The checks go through the object and the
    // GUID lookup instead, which must both have forgotten the brain.
    pxObject->DestroyBrain();
    EXPECT_EQ(pxObject->GetBrain(), nullptr);
    EXPECT_FALSE(pxObject->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_HAS_BRAIN);
    EXPECT_EQ(Vesk_System::FindBrainByOwnerGUID(PHYSICALOBJECT_BRAINOWNER_GUID), nullptr);
}

TEST_F(BrainOwnerTest, DestroyBrainWithoutABrainDeletesTheAdapterAndClearsTheBrainBit)
{
    BrainlessHalf* pxObject = new BrainlessHalf(PHYSICALOBJECT_BRAINOWNER_GUID);
    pxObject->CreateAndInitialiseBrain();
    EXPECT_EQ(pxObject->GetBrain(), nullptr);
    EXPECT_NE(pxObject->GetBrainOwner(), nullptr);
    // No brain was made, so the bit is set by hand. This shows that DestroyBrain clears it, and
    // deletes the adapter, even when there is no brain to destroy.
    pxObject->ForceStateBits(Kelto_ServerEntity_PhysicalObject::STATE_HAS_BRAIN);
    pxObject->DestroyBrain();
    EXPECT_EQ(pxObject->GetBrainOwner(), nullptr);
    EXPECT_EQ(pxObject->GetStateBits() & Kelto_ServerEntity_PhysicalObject::STATE_HAS_BRAIN, 0u);
}
} // namespace

TEST_F(BrainOwnerTest, RootMotionIsTheClientCopysAnimationsAndNoneWithoutOne)
{
    ServerHalfPhysicalobjectBrainowner* pxObject = new ServerHalfPhysicalobjectBrainowner(PHYSICALOBJECT_BRAINOWNER_GUID + 5);
    Kelto_PhysicalObject_BrainOwner xOwner(pxObject);
    // Filled with 7 so that the 0 expected in x further down can only come from a call that wrote
    // the vector.
    Kelto_Vector_3 xMotion(7.0f, 7.0f, 7.0f);
    Kelto_Vector_3 xAxis;
    f32 fValue = 0.0f;
    Kelto_Quat xRotation;
    // No client copy, then a copy without an animation.
    EXPECT_FALSE(xOwner.GetRootMotion(xMotion));
    ClientHalf* pxCopy = new ClientHalf(PHYSICALOBJECT_BRAINOWNER_GUID + 5);
    EXPECT_FALSE(xOwner.GetRootMotion(xMotion));
    EXPECT_FALSE(xOwner.GetRootMotionValue(xAxis, fValue));
    EXPECT_FALSE(xOwner.GetRootDeltaTransform(xMotion, xRotation));

    // The copy's animation walks its root along z: that is the owner's motion.
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("brainowner_rootmotion_skin", 3);
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    Kelto_TestAnimController* pxWalk = Kelto_TestAnimController::Add(xAnimation, 0xB0A1u, 1, nullptr);
    ASSERT_NE(pxWalk, nullptr);
    // The controller's delta is what the animation reports as root motion, so 1.5 along z should
    // come out of the adapter unchanged.
    pxWalk->m_xDelta = Kelto_Vector_3(0.0f, 0.0f, 1.5f);
    pxCopy->m_pxAnimation = &xAnimation;
    ASSERT_TRUE(xOwner.GetRootMotion(xMotion));
    EXPECT_FLOAT_EQ(xMotion.x, 0.0f);
    EXPECT_FLOAT_EQ(xMotion.z, 1.5f);
    // It carries no turn and no whole transform.
    EXPECT_FALSE(xOwner.GetRootMotionValue(xAxis, fValue));
    EXPECT_FALSE(xOwner.GetRootDeltaTransform(xMotion, xRotation));
    // xAnimation is a local that dies with the test body, while the copy is not deleted here. The
    // borrowed pointer must be cleared first.
    pxCopy->m_pxAnimation = nullptr;
}

// A brain asks where a named bone of its body is: the client copy's animation knows, and the
// object's own place answers whatever it does not.
TEST_F(BrainOwnerTest, APositionAtAMarkerIsTheClientCopysBoneOrElseTheObjectsOwn)
{
    const u32 uGuid = PHYSICALOBJECT_BRAINOWNER_GUID + 6;
    const u32 uHead = 0x4EADu;
    ServerHalfPhysicalobjectBrainowner* pxObject = new ServerHalfPhysicalobjectBrainowner(uGuid);
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    pxObject->SetPosition(Kelto_Vector_3(3.0f, 0.0f, -2.0f));
    Kelto_PhysicalObject_BrainOwner xOwner(pxObject);
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("brainowner_marker_skin", 3);
    ASSERT_NE(pxSkin, nullptr);
    // Gives the three bones known hashes: 0 for bones 0 and 1, and the head's for bone 2. A lookup
    // of uHead can then match one bone only.
    pxSkin->m_auBoneHashes.assign(3, 0u);
    pxSkin->m_auBoneHashes[2] = uHead;
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    Kelto_Matrix_3x3 xFacing;
    xFacing.SetIdentity();
    // The animation is put at the object's own position without a turn, so any difference in the
    // answers comes from the bone's offset alone.
    xAnimation.SetPositionAndOrientation(Kelto_Vector_3(3.0f, 0.0f, -2.0f), xFacing);

    Kelto_Vector_3 xAt;
    xOwner.GetPosition(xAt, uHead);
    EXPECT_EQ(xAt.x, 3.0f) << "no client copy";
    ClientHalf* pxCopy = new ClientHalf(uGuid);
    xOwner.GetPosition(xAt, uHead);
    EXPECT_EQ(xAt.x, 3.0f) << "a copy without an animation";
    pxCopy->m_pxAnimation = &xAnimation;
    // The head is expected at 4.5, which is the object's 3.0 plus the bone's offset of 1.5 along
    // x. Marker 0 and an unknown marker both fall back to 3.0, although bones 0 and 1 carry the
    // hash 0.
    const struct
    {
        u32 uMarker;
        f32 fX;
    } axCases[] = {{uHead, 4.5f}, {0u, 3.0f}, {0x5EEu, 3.0f}};
    for (const auto& x : axCases)
    {
        // Reset on each pass, so that a call which leaves the vector alone cannot pass on the
        // result of the case before it.
        xAt = Kelto_Vector_3(-9.0f, -9.0f, -9.0f);
        xOwner.GetPosition(xAt, x.uMarker);
        EXPECT_NEAR(xAt.x, x.fX, 1e-4f) << std::hex << x.uMarker;
        EXPECT_NEAR(xAt.z, -2.0f, 1e-4f) << std::hex << x.uMarker;
    }
    pxCopy->m_pxAnimation = nullptr;
}

// A client copy whose animation is not there to ask (its skin instance still holds the model's skin)
// places a marker where that skin's rest pose holds it, turned and moved by the object; without a
// skin the object's own answer stands.
TEST_F(BrainOwnerTest, WithoutAnAnimationAMarkerStandsWhereTheModelsSkinHoldsItAtRest)
{
    const u32 uGuid = PHYSICALOBJECT_BRAINOWNER_GUID + 7;
    const u32 uMuzzle = 0x1A7D2u;
    Kelto_Hierarchy* pxSkin = Kelto_TestMarkerSkin("brainowner_rest_marker_skin", 2, {{uMuzzle, Kelto_Vector_3(1.0f, 2.0f, 0.0f)}});
    ASSERT_NE(pxSkin, nullptr);
    ServerHalfPhysicalobjectBrainowner* pxObject = new ServerHalfPhysicalobjectBrainowner(uGuid);
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    pxObject->SetPosition(Kelto_Vector_3(10.0f, 0.0f, 5.0f));
    // A quarter turn: the model's x axis points along the world's -z.
    const Kelto_Matrix_3x3 xTurn(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
    pxObject->SetOrientation(xTurn);
    Kelto_PhysicalObject_BrainOwner xOwner(pxObject);

    ClientHalf* pxCopy = new ClientHalf(uGuid);
    Kelto_Vector_3 xAt;
    Kelto_Matrix_3x3 xOrientation;
    EXPECT_EQ(pxCopy->GetModelSkinHash(), 0u);
    EXPECT_FALSE(pxObject->GetMarkerTransform(uMuzzle, &xAt, &xOrientation, true, -1, false)) << "no skin";
    pxCopy->GetSkinInstance().SetSkinAndAnimID(pxSkin->GetHashID(), 0, 0, 0.0f);
    // Confirms that no animation can answer, so whatever is found below comes from the skin held
    // by the skin instance.
    ASSERT_EQ(pxCopy->GetAnimation(), nullptr);
    ASSERT_EQ(pxCopy->GetModelSkinHash(), pxSkin->GetHashID());
    // The turn takes the marker's (1, 2, 0) to (0, 2, -1), and adding the object's (10, 0, 5)
    // gives (10, 2, 4). Without the world flag the model-space offset comes back as it is. For a
    // marker that is not found, the expected -9 values show that the position is left unwritten.
    const struct
    {
        u32 uMarker;
        bool bWorld;
        bool bFound;
        Kelto_Vector_3 xWhere;
    } axCases[] = {
        {uMuzzle, true, true, Kelto_Vector_3(10.0f, 2.0f, 4.0f)},
        {uMuzzle, false, true, Kelto_Vector_3(1.0f, 2.0f, 0.0f)},
        {0x5EEu, true, false, Kelto_Vector_3(-9.0f, -9.0f, -9.0f)},
        {0u, true, false, Kelto_Vector_3(-9.0f, -9.0f, -9.0f)},
    };
    for (const auto& x : axCases)
    {
        xAt = Kelto_Vector_3(-9.0f, -9.0f, -9.0f);
        xOrientation.SetIdentity();
        EXPECT_EQ(pxObject->GetMarkerTransform(x.uMarker, &xAt, &xOrientation, x.bWorld, -1, false), x.bFound)
            << std::hex << x.uMarker << " world " << x.bWorld;
        EXPECT_NEAR(xAt.x, x.xWhere.x, 1e-5f);
        EXPECT_NEAR(xAt.y, x.xWhere.y, 1e-5f);
        EXPECT_NEAR(xAt.z, x.xWhere.z, 1e-5f);
        // The turn matrix has 1 in e13 and the identity has 0. A marker that is not found, or one
        // asked for in model space, must therefore leave or give 0 here.
        EXPECT_FLOAT_EQ(xOrientation.e13, x.bFound && x.bWorld ? 1.0f : 0.0f) << "turned only in the world";
    }
    // The brain's marker position is the same world point; a marker the skin lacks leaves the object's own.
    xOwner.GetPosition(xAt, uMuzzle);
    EXPECT_NEAR(xAt.x, 10.0f, 1e-5f);
    EXPECT_NEAR(xAt.y, 2.0f, 1e-5f);
    EXPECT_NEAR(xAt.z, 4.0f, 1e-5f);
    xOwner.GetPosition(xAt, 0x5EEu);
    // The z value tells the two answers apart: the marker would give 4, the object itself is at 5.
    EXPECT_EQ(xAt.z, 5.0f);
    // Skin 0 takes the skin instance's animation, and with it the only skin it knew.
    pxCopy->GetSkinInstance().SetSkinAndAnimID(0, 0, 0, 0.0f);
    EXPECT_EQ(pxCopy->GetModelSkinHash(), 0u);
    EXPECT_FALSE(pxObject->GetMarkerTransform(uMuzzle, &xAt, &xOrientation, true, -1, false));
    xOwner.GetPosition(xAt, uMuzzle);
    EXPECT_EQ(xAt.x, 10.0f);
}
