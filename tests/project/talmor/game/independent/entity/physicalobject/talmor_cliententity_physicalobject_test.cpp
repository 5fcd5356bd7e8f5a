/*
 * Drives client-side physical objects through their messages, health changes, placement and bullet
 * tests, and checks what each leaves behind. Probe stands in for a game object and records the
 * damage callbacks, while SphereBody supplies bones made of spheres, so that ray distances can be
 * worked out by hand. The tests share NetworkFixture's server and the static state behind the
 * bullet line-of-sight test, which the fixture resets before and after a test. A bullet test runs
 * in a fixed order: attach the bone body, begin the test or shot, shoot, end it, then detach the
 * body before it goes out of scope. Payload helpers build raw bytes, so truncated messages can be
 * delivered as easily as whole ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move_animtemplateanim.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_msg_physicalobject.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_markerskin.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u16 PROBE_CLASS = 0x7011;
// The x and z size of a unit vector halfway between two axes: 0.7071 squared, taken twice, gives
// 1.
const f32 COS45 = 0.70710677f;

// A game client object that records what its damage road calls.
class Probe : public Talmor_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so the most derived
    // class has to construct them. That is why they are named here although Probe inherits
    // directly only from the Talmor class.
    explicit Probe(u32 uGuid)
        : Kelto_Entity(PROBE_CLASS, uGuid), Kelto_ClientEntity_PhysicalObject(PROBE_CLASS),
          Talmor_ClientEntity_PhysicalObject(PROBE_CLASS, false)
    {
    }
    // Replaces the base reaction without calling it, so a test sees the order of the callbacks and
    // none of the base class's effects. The killed flag becomes part of the recorded text, so one
    // comparison covers both the order and the flag.
    void OnDamage(const Talmor_ClientPhysicalObject_Hit& xHit, bool bKilled) override
    {
        m_asCalls.push_back(bKilled ? "damage(killed)" : "damage");
        m_xLastHit = xHit;
    }
    // Leaves m_xLastHit alone. After a killing blow it still holds the hit passed to OnDamage,
    // which comes first.
    void OnKilled(const Talmor_ClientPhysicalObject_Hit&) override { m_asCalls.push_back("killed"); }
    void OnExitWound(const Talmor_ClientPhysicalObject_Hit& xHit) override
    {
        m_asCalls.push_back("exit");
        m_xLastHit = xHit;
    }
    std::vector<std::string> m_asCalls;
    // Filled by damage and by exit wounds alike, so read it before delivering the next message.
    Talmor_ClientPhysicalObject_Hit m_xLastHit;
};

// Sends one payload straight to the object's handler, with no trip through the network. The result
// says that the message was consumed, not that it was applied: the tests below expect true for
// truncated payloads as well, and look at the object's state to see whether anything changed.
bool Deliver(Kelto_Entity& rxObject, u16 usID, const std::vector<u8>& aucData, f32 fTime = 0.0f)
{
    // An empty vector is passed as a null pointer with size 0, because data() on an empty vector
    // may return any pointer.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), PROBE_CLASS,
                                                              aucData.empty() ? nullptr : aucData.data());
    pxMessage->SetToGuid(rxObject.GetGuid());
    pxMessage->SetFromGuid(rxObject.GetGuid());
    pxMessage->SetTime(fTime);
    const bool bHandled = rxObject.HandleMessage(pxMessage);
    // The message is released as soon as the handler returns, so a handler must not keep a pointer
    // into it.
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

// Builds a tag payload: 32 zero bytes followed by the flag word in this machine's byte order, 36
// bytes in all. With a smaller size the flag word is not written, and the caller gets just zeros
// of that length.
std::vector<u8> TagRecord(u32 uFlags, u32 uSize = 36)
{
    std::vector<u8> auc(uSize, 0);
    // Guards the copy below, which writes bytes 32 to 35 and would run past the end of a shorter
    // buffer.
    if (uSize >= 36)
        std::memcpy(auc.data() + 32, &uFlags, 4);
    return auc;
}

// Builds a teleport payload of seven floats: the position, then a quaternion of 0, 0, 0, 1, which
// means no rotation.
std::vector<u8> Teleport(const Kelto_Vector_3& xPosition, u32 uSize = 28)
{
    const f32 af[7] = {xPosition.x, xPosition.y, xPosition.z, 0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<u8> auc(28, 0);
    std::memcpy(auc.data(), af, 28);
    // The whole record is written first and cut afterwards, so a size of 27 loses only the last
    // byte of the final float. The position in it is still complete, which makes it a strict test
    // that the length is checked before anything is applied.
    auc.resize(uSize);
    return auc;
}

// Puts the object somewhere without turning it. Tests that depend on facing, such as the quadrant
// test, rely on this identity orientation.
void Place(Talmor_ClientEntity_PhysicalObject& rxObject, const Kelto_Vector_3& xPosition)
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    rxObject.SetTransform(xPosition, xIdentity);
}

// Gives each test a started server and physics system, and clears the static bullet test state on
// both sides of it. That state belongs to the class and not to an object, so it would otherwise
// carry over into the next test.
class TalmorClientPhysicalObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The objects under test are clients' copies, but the fixture still starts a server for
        // them to run against. A failure here is fatal, and gtest then skips the test body.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
    }
    void TearDown() override
    {
        // Needed even though the tests end their own bullet tests: a failed ASSERT returns at once
        // and skips the end call and the switches that would be turned off after it.
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        NetworkFixture::TearDown();
        // Bodies go before the system that holds them is shut down. This also collects a body left
        // behind when a test returned early.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
    }
};

TEST_F(TalmorClientPhysicalObjectTest, VelocityEstimateRestartsThenSmoothsOverTwoStoredSamples)
{
    // The estimate is the mean of the newest sample and the two stored before it. At 0.6 units
    // each 0.2 s a sample is 3, so the means are (3+0+0)/3 = 1, (3+3+0)/3 = 2 and then 3.
    Probe xObject(30001);
    Place(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // The first update only restarts the estimate.
    xObject.UpdateVelocityEstimate(0.2f);
    EXPECT_EQ(xObject.GetSmoothedVelocity().x, 0.0f);
    // A frame without time changes nothing, however far the object went.
    Place(xObject, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
    // The position 5 must not be stored as the last one either. If it were, the first sample below
    // would be (0.6 - 5) / 0.2 = -22 instead of 3.
    xObject.UpdateVelocityEstimate(0.0f);
    EXPECT_EQ(xObject.GetSmoothedVelocity().x, 0.0f);

    // 3 units per second along x: one new sample each 0.2 s, averaged with the two stored ones.
    const f32 afExpected[] = {1.0f, 2.0f, 3.0f, 3.0f};
    for (u32 u = 0; u < 4; ++u)
    {
        Place(xObject, Kelto_Vector_3(0.6f * (u + 1), 0.0f, 0.0f));
        xObject.UpdateVelocityEstimate(0.2f);
        EXPECT_NEAR(xObject.GetSmoothedVelocity().x, afExpected[u], 1e-4f) << "frame " << u;
        EXPECT_EQ(xObject.GetSmoothedVelocity().y, 0.0f);
    }
    // After a teleport the estimate starts again.
    xObject.RestartVelocityEstimate();
    // A jump of 100 units would read as hundreds of units per second if it were measured from the
    // old position. After the restart the next update only takes the new position as its starting
    // point.
    Place(xObject, Kelto_Vector_3(100.0f, 0.0f, 0.0f));
    xObject.UpdateVelocityEstimate(0.2f);
    EXPECT_EQ(xObject.GetSmoothedVelocity().x, 0.0f);
}

TEST_F(TalmorClientPhysicalObjectTest, DamageRoadTellsKilledOnlyOnTheFallToZero)
{
    // Each case sets a starting health, applies a hit that carries the health after it, and
    // compares the callbacks and the health left. The hit holds the resulting health, not the
    // amount to subtract: 10 with a hit of 4 leaves 4.
    struct Case
    {
        f32 fHealthBefore;
        f32 fHealthAfter;
        std::vector<std::string> asCalls;
        f32 fHealthLeft;
    } axCases[] = {
        {10.0f, 0.0f, {"damage(killed)", "killed"}, 0.0f},
        {10.0f, 4.0f, {"damage"}, 4.0f},
        // Already dead: the health stays and nothing is killed again.
        {0.0f, 0.0f, {"damage"}, 0.0f},
    };
    u32 uGuid = 30010;
    for (const Case& x : axCases)
    {
        // A fresh object with its own GUID for each case keeps the recorded calls and health of
        // one case out of the next.
        Probe xObject(uGuid++);
        xObject.SetHealth(x.fHealthBefore, 0.0f);
        Talmor_ClientPhysicalObject_Hit xHit;
        xHit.m_fHealth = x.fHealthAfter;
        xObject.ApplyDamage(xHit, 1.0f);
        EXPECT_EQ(xObject.m_asCalls, x.asCalls) << x.fHealthBefore << " -> " << x.fHealthAfter;
        EXPECT_EQ(xObject.GetHealth(), x.fHealthLeft);
    }
}

// The damage reports the server sends, in the form this machine writes them, drive the copy's damage road;
// a payload too short for its form changes nothing.
TEST_F(TalmorClientPhysicalObjectTest, DamageReportMessagesLowerHealthAndReachTheExitWound)
{
    // The GUID matches the victim GUID written into the records below.
    Probe xObject(30020);
    xObject.SetHealth(10.0f, 0.0f);

    // Value-initialised, so fields that are not set below go out as zero rather than as whatever
    // was in memory. Health 4 and damage 6 agree with the starting health of 10.
    Talmor_EntityDamage_ApplyToEntity xRecord{};
    xRecord.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xRecord.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xRecord.m_xNormal = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xRecord.m_uCollisionEffectHash = 0x1234u;
    xRecord.m_uAttackerGuid = 30099;
    xRecord.m_uVictimGuid = 30020;
    xRecord.m_fHealth = 4.0f;
    xRecord.m_fDamageApplied = 6.0f;
    xRecord.m_iHitPart = 2;
    xRecord.m_iReactionPart = -1;
    xRecord.m_iContainerPartId = -1;
    Talmor_EntityDamage_Message_ApplyToEntity xHitMessage;
    // The record goes through the message class's own writer, and its bytes are then copied into a
    // new message by Deliver. Writer and reader are thus tested together, without the test knowing
    // the layout.
    xHitMessage.WriteRecord(xRecord);
    const u8* pucHit = static_cast<const u8*>(xHitMessage.GetData());
    const std::vector<u8> aucHit(pucHit, pucHit + xHitMessage.GetDataSize());

    EXPECT_TRUE(Deliver(xObject, xHitMessage.GetMessageID(), aucHit, 2.0f));
    EXPECT_EQ(xObject.m_asCalls, std::vector<std::string>({"damage"}));
    // The health is the one in the record. Health and position are compared with a tolerance,
    // while GUID, hash and part number must arrive exactly.
    EXPECT_NEAR(xObject.GetHealth(), 4.0f, 0.01f);
    EXPECT_NEAR(xObject.m_xLastHit.m_xPosition.y, 2.0f, 0.01f);
    EXPECT_EQ(xObject.m_xLastHit.m_uAttackerGuid, 30099u);
    EXPECT_EQ(xObject.m_xLastHit.m_uEffectHash, 0x1234u);
    EXPECT_EQ(xObject.m_xLastHit.m_iPart, 2);

    // Cut short: refused, no damage.
    xObject.m_asCalls.clear();
    EXPECT_TRUE(Deliver(xObject, TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENTITY, std::vector<u8>(8, 0), 3.0f));
    EXPECT_TRUE(xObject.m_asCalls.empty());
    EXPECT_NEAR(xObject.GetHealth(), 4.0f, 0.01f);

    // Only the health changes from the first record. Falling from 4 to 0 has to give the killed
    // flag and the killed call, as in the direct ApplyDamage cases.
    xRecord.m_fHealth = 0.0f;
    Talmor_EntityDamage_Message_ApplyToEntity xKillMessage;
    xKillMessage.WriteRecord(xRecord);
    const u8* pucKill = static_cast<const u8*>(xKillMessage.GetData());
    EXPECT_TRUE(Deliver(xObject, xKillMessage.GetMessageID(),
                        std::vector<u8>(pucKill, pucKill + xKillMessage.GetDataSize()), 4.0f));
    EXPECT_EQ(xObject.m_asCalls, std::vector<std::string>({"damage(killed)", "killed"}));
    EXPECT_EQ(xObject.GetHealth(), 0.0f);

    Talmor_EntityDamage_ApplyExitToEntity xExit{};
    xExit.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 4.0f);
    xExit.m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xExit.m_xNormal = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xExit.m_uAttackerGuid = 30099;
    xExit.m_uVictimGuid = 30020;
    Talmor_EntityDamage_Message_ApplyExitToEntity xExitMessage;
    xExitMessage.WriteRecord(xExit);
    const u8* pucExit = static_cast<const u8*>(xExitMessage.GetData());
    // Drops the calls of the killing blow, so the exit wound must be the only entry. It arrives on
    // an object whose health is already 0 and is still passed on.
    xObject.m_asCalls.clear();
    EXPECT_TRUE(Deliver(xObject, xExitMessage.GetMessageID(),
                        std::vector<u8>(pucExit, pucExit + xExitMessage.GetDataSize()), 5.0f));
    EXPECT_EQ(xObject.m_asCalls, std::vector<std::string>({"exit"}));
    EXPECT_NEAR(xObject.m_xLastHit.m_xPosition.z, 4.0f, 0.01f);
    // The test gives the exit record no part number, and the hit built from it reports -1, not
    // part 0, which would name a real bone.
    EXPECT_EQ(xObject.m_xLastHit.m_iPart, -1);
}

TEST_F(TalmorClientPhysicalObjectTest, TaggedAndTeleportMessagesApplyOnlyWholePayloads)
{
    // Bit 0 of the flag word decides: 1 and 7 have it and tag the object, 6 does not and untags
    // it. The empty payload comes while the object is tagged, so wrongly reading it as zero flags
    // would show up. The last step tags the object again for the short record that follows.
    Probe xObject(30020);
    // Set tags, set on a tagged object keeps it, clear untags; no payload changes nothing.
    const struct
    {
        std::vector<u8> auc;
        bool bTagged;
    } axSteps[] = {{TagRecord(1), true}, {TagRecord(7), true}, {{}, true}, {TagRecord(6), false}, {TagRecord(1), true}};
    for (const auto& x : axSteps)
    {
        EXPECT_TRUE(Deliver(xObject, TALMOR_MSGID_TAGGED, x.auc));
        EXPECT_EQ(xObject.IsTagged(), x.bTagged);
    }
    {
        // A record that ends before its flag word is reported and leaves the tag alone.
        Kelto_TestAssertCapture xCapture;
        // 33 bytes reach one byte into the flag word at offset 32. Those bytes are zero, so a
        // reader that ignored the length would clear the tag.
        EXPECT_TRUE(Deliver(xObject, TALMOR_MSGID_TAGGED, TagRecord(0, 33)));
        EXPECT_TRUE(xObject.IsTagged());
        EXPECT_EQ(xCapture.Count("Tag payload of 33 bytes"), 1u) << xCapture.Text();
    }

    Place(xObject, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(Deliver(xObject, TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, Teleport(Kelto_Vector_3(7.0f, 8.0f, 9.0f))));
    EXPECT_EQ(xObject.GetPosition().x, 7.0f);
    {
        Kelto_TestAssertCapture xCapture;
        // The target x of 50 is far from the current 7, so a partly applied teleport could not
        // pass unnoticed.
        EXPECT_TRUE(Deliver(xObject, TALMOR_MSGID_TELEPORT_FROMSTATICMESSAGE, Teleport(Kelto_Vector_3(50.0f, 0.0f, 0.0f), 27)));
        EXPECT_EQ(xObject.GetPosition().x, 7.0f);
        EXPECT_EQ(xCapture.Count("Teleport payload of 27 bytes"), 1u) << xCapture.Text();
    }
}

TEST_F(TalmorClientPhysicalObjectTest, PositionComesFromTheMoveThenTheInterpolatorOrElseTheBody)
{
    // Every source gets its own x, so the value read back names the source: 1 for the
    // interpolator, 2 for the body and 3 for the move.
    Probe xObject(30030);
    Place(xObject, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    // Without a body the engine's answer (here the last placement) holds.
    EXPECT_EQ(xObject.GetPosition().x, 1.0f);

    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    ASSERT_NE(pxBody, nullptr);
    pxBody->TeleportPosition(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    xObject.SetPhysicsObject(pxBody);
    // A body and an interpolator: the interpolator, sampled once a frame.
    Frame(0.05);
    EXPECT_EQ(xObject.GetPosition().x, 1.0f);
    // A body without an interpolator: the body.
    xObject.SetInterpolator(nullptr);
    EXPECT_EQ(xObject.GetPosition().x, 2.0f);
    // A living object whose playing move controls its position: the move, over the body.
    xObject.SetHealth(10.0f, 1.0f);
    Kelto_Movement_System* pxSystem = new Kelto_Movement_System(&xObject);
    xObject.SetMovementSystem(pxSystem);
    Kelto_Move* pxMove = new Kelto_Move(pxSystem, 0x3017);
    // Without position control the move would play but leave the object's position to the other
    // sources.
    pxMove->SetPositionControl(2);
    ASSERT_TRUE(pxSystem->StartMove(pxMove, nullptr));
    pxSystem->SetPosition(Kelto_AVector3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(xObject.GetPosition().x, 3.0f);
    // Dead, the move no longer places it.
    xObject.SetHealth(0.0f, 2.0f);
    // The answer is the body's 2 and not 1, because the interpolator was taken away earlier in the
    // test.
    EXPECT_EQ(xObject.GetPosition().x, 2.0f);
    // The object lets go of the body before it is destroyed, so it never holds a pointer to a dead
    // one.
    xObject.SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxBody);
}

// A link that always takes, and an animation that carries whatever is linked to it at one place.
class MarkerLinkCliententityPhysicalobject : public Kelto_PhysicalObject_LinkAttachment
{
public:
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32) override { return true; }
    void SetHiddenFlag(bool) override {}
    void ClearLineOfSightFlag() override {}
};

// Hands out a new link for each request and reports one fixed world position, x = 50. No other
// source in the test uses that value, so reading it back proves that the link placed the object.
class CarriedAnimation : public kelto_attachment_test::AnimationDouble
{
public:
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return new MarkerLinkCliententityPhysicalobject;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override { return true; }
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(50.0f, 0.0f, 0.0f);
        rxOrientation.SetIdentity();
    }
};

TEST_F(TalmorClientPhysicalObjectTest, ALinkedObjectIsPlacedByItsParentBeforeItsMoveBodyOrInterpolator)
{
    // The animations outlive the objects that hold them.
    CarriedAnimation xParentAnimation;
    CarriedAnimation xAnimation;
    Probe xParent(30040);
    Probe xObject(30041);
    xParent.SetSkin(&xParentAnimation);
    xObject.SetSkin(&xAnimation);
    Place(xObject, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    ASSERT_NE(pxBody, nullptr);
    pxBody->TeleportPosition(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    xObject.SetPhysicsObject(pxBody);
    xObject.SetHealth(10.0f, 1.0f);
    Kelto_Movement_System* pxSystem = new Kelto_Movement_System(&xObject);
    xObject.SetMovementSystem(pxSystem);
    Kelto_Move* pxMove = new Kelto_Move(pxSystem, 0x3018);
    pxMove->SetPositionControl(2);
    ASSERT_TRUE(pxSystem->StartMove(pxMove, nullptr));
    pxSystem->SetPosition(Kelto_AVector3(3.0f, 0.0f, 0.0f));
    // Confirms that the move is in control before the link is made. Otherwise the value after
    // unlinking would not show a return to it.
    EXPECT_EQ(xObject.GetPosition().x, 3.0f);

    // Linked, the parent's animation places it, over the move, the body and the interpolator.
    ASSERT_TRUE(xObject.LinkToParent(xParent.GetGuid(), 0x77, 1.0f, false));
    Frame(0.05);
    EXPECT_EQ(xObject.GetPosition().x, 50.0f);
    // Unlinked, the move has it again.
    ASSERT_TRUE(xObject.UnlinkFromParent(2.0f));
    EXPECT_EQ(xObject.GetPosition().x, 3.0f);
    // Movement system and body are both detached while the object is still alive, and only then is
    // the body destroyed.
    xObject.SetMovementSystem(nullptr);
    xObject.SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxBody);
}

TEST_F(TalmorClientPhysicalObjectTest, CreateMessageIsReadOnceAndBulletCameraHashPrefersTheOverride)
{
    Probe xObject(30040);
    // With neither an override nor a blueprint the hash is 0, which serves as the answer for no
    // bullet camera.
    EXPECT_EQ(xObject.GetBulletCamBlueprintHash(), 0u);
    // The entity's own blueprint names a bullet camera.
    const u32 uType = 0x51000001, uBlueprint = 0x51000002;
    kelto_attachment_test::AddBlueprint(
        uType, uBlueprint,
        {kelto_attachment_test::Param::HashKey(Talmor_ClientEntity_PhysicalObject::uBULLETCAM_BLUEPRINT_PARAMETER, 0xBC01)});
    xObject.SetBlueprintTypeHash(uType);
    xObject.SetBlueprintHash(uBlueprint);
    EXPECT_EQ(xObject.GetBulletCamBlueprintHash(), 0xBC01u);
    // The payload is the hash in little-endian order: 78 56 34 12 reads as 0x12345678. It wins
    // over 0xBC01, which the blueprint still names.
    EXPECT_TRUE(Deliver(xObject, TALMOR_MSGID_SET_BULLETCAM_OVERRIDE_BLUEPRINT, {0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(xObject.GetBulletCamBlueprintHash(), 0x12345678u);

    // A second create message is consumed without being read: its garbage reports nothing.
    EXPECT_TRUE(Deliver(xObject, KELTO_MSG_CLIENTCREATE, std::vector<u8>(150, 0)));
    EXPECT_TRUE(xObject.GetClientObjectFlags() & Talmor_ClientEntity_PhysicalObject::CLIENTFLAG_CREATE_DATA_READ);
    // The capture starts after the first create message, so anything that one reports is not
    // counted. Three bytes of 0xFF could not be read as a create record without a complaint, so a
    // count of zero shows that the flag stopped the read.
    Kelto_TestAssertCapture xCapture;
    EXPECT_TRUE(Deliver(xObject, KELTO_MSG_CLIENTCREATE, std::vector<u8>(3, 0xFF)));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

TEST_F(TalmorClientPhysicalObjectTest, AnAIDrivenObjectGetsOneMovementSystemWithTheAnimTemplateMove)
{
    Probe xObject(30045);
    EXPECT_FALSE(xObject.HasMovementSystem());
    // The record's brain bit asks for the moves, once.
    Talmor_Msg_PhysicalObject_ClientUpdate xRecord;
    // Clears every field, flags included, so the object gets only the state set below. The
    // orientation must be filled in afterwards, because a quaternion of four zeros is not a
    // rotation.
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    xRecord.m_fHealth = 1.0f;
    xRecord.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    xRecord.m_uTalmorPhysicalObjectFlags = TALMOR_PHYSICALOBJECT_FLAG_HAS_BRAIN;
    xObject.ApplyClientUpdate(&xRecord, 1.0f, true);
    ASSERT_TRUE(xObject.HasMovementSystem());
    Kelto_Movement_System* pxSystem = xObject.GetMovementSystem();
    EXPECT_NE(dynamic_cast<Talmor_ClientPhysicalObject_MovementSystem*>(pxSystem), nullptr);
    EXPECT_NE(pxSystem->FindMove(Kelto_Move_AnimTemplateAnim<Kelto_Move>::GetClassHash()), nullptr);
    // The same record again, as replication would repeat it. The pointer must stay the same: a
    // second system would drop the moves in progress and leave earlier pointers to the first one
    // dangling.
    xObject.ApplyClientUpdate(&xRecord, 2.0f, true);
    EXPECT_EQ(xObject.GetMovementSystem(), pxSystem);
    // Asking directly when a system already exists counts as success.
    EXPECT_TRUE(xObject.CreateMovementSystem());
}

TEST_F(TalmorClientPhysicalObjectTest, QuadrantDirectionPicksTheDiagonalTowardsTheReference)
{
    // The object faces +z, and the result is one of the four diagonals between its axes. The z
    // sign follows whether the reference is ahead or behind, the x sign follows the side. A side
    // product of exactly 0 falls to the negative x side, as the first case shows.
    Probe xObject(30050);
    Place(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    struct Case
    {
        Kelto_Vector_3 xReference;
        Kelto_Vector_3 xExpected;
    } axCases[] = {
        // Straight ahead: in front, and the side product is exactly 0.
        {Kelto_Vector_3(0.0f, 0.0f, 10.0f), Kelto_Vector_3(-COS45, 0.0f, COS45)},
        // Behind, on the side where the product is positive.
        {Kelto_Vector_3(5.0f, 0.0f, -10.0f), Kelto_Vector_3(COS45, 0.0f, -COS45)},
        {Kelto_Vector_3(-5.0f, 3.0f, -10.0f), Kelto_Vector_3(-COS45, 0.0f, -COS45)},
    };
    for (const Case& x : axCases)
    {
        // Starts with values no diagonal has, so a component left unwritten is noticed. The y must
        // come out 0 even for the third reference, which is 3 units higher.
        Kelto_Vector_3 xOut(9.0f, 9.0f, 9.0f);
        xObject.GetQuadrantDirection(xOut, x.xReference);
        EXPECT_NEAR(xOut.x, x.xExpected.x, 1e-6f);
        EXPECT_NEAR(xOut.y, 0.0f, 1e-6f);
        EXPECT_NEAR(xOut.z, x.xExpected.z, 1e-6f);
    }
}

// ---------------------------------------------------------------------------
// Bullet line of sight

// A body of bones with spheres as shapes, and a bounding sphere around them all.
class SphereBody : public Talmor_BoneLOSBody
{
public:
    struct Bone
    {
        Kelto_Vector_3 xCentre;
        f32 fRadius;
    };
    std::vector<Bone> axBones;
    // Set by the tests and not derived from the bones. Whoever moves the bones must move this too,
    // or the ray may be turned away before a bone is tested.
    Kelto_Vector_3 xSphereCentre = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    f32 fSphereRadius = 5.0f;

    bool HasBodyPartData() override { return true; }
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        rxCentre = xSphereCentre;
        rfRadius = fSphereRadius;
        return true;
    }
    u32 GetNumSkins() override { return 1; }
    u32 GetNumCollisionBones(u32) override { return static_cast<u32>(axBones.size()); }
    bool IsBoneDisabled(u32) override { return false; }
    void GetBoneWorldTransform(u32 uBone, bool, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = axBones[uBone].xCentre;
        rxOrientation.SetIdentity();
    }
    bool HasBoneShape(u32, u32) override { return true; }
    // Tests against the position passed in, not the stored centre. This matters for a moving
    // target: the caller shifts the bone by the lead, and that shift reaches the sphere only
    // through this argument.
    bool RayTestBoneShape(u32, u32 uBone, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&,
                          const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength, Hit& rxHit) override
    {
        f32 fDistance = 0.0f;
        // The distance is filled in by the intersection test, so it is compared with the length
        // only after that test has succeeded. A sphere beyond the end of the ray counts as a miss.
        if (!Kelto_Maths::RayIntersectsSphere(xStart, xDirection, xPosition, axBones[uBone].fRadius, &fDistance) ||
            fDistance > fLength)
            return false;
        rxHit.m_fDistance = fDistance;
        // Points from the centre to the hit point and is as long as the radius, so it is not a
        // unit vector.
        rxHit.m_xNormal = xStart + xDirection * fDistance - xPosition;
        return true;
    }
    bool GetBoneTestBox(u32, u32, Kelto_Bounding_Box&) override { return false; }
    u32 GetNumAttachments() override { return 0; }
    bool RayTestAttachment(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&, f32,
                           AttachmentHit&) override
    {
        return false;
    }
};

// Fires one ray with the same range in the input and in the result. The result is initialised
// again on each call, so tests can reuse one object without an earlier hit limiting the next shot.
bool Shoot(Talmor_ClientEntity_PhysicalObject& rxObject, const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection,
           Kelto_LOS_Result& rxResult, f32 fRange = 200.0f)
{
    Kelto_LOS_InputData xInput(xStart, xDirection, 0, fRange);
    rxResult.Initialise(fRange);
    return rxObject.TestLineOfSight(xInput, rxResult);
}

TEST_F(TalmorClientPhysicalObjectTest, BulletsLeadAMovingTargetByItsFlightTime)
{
    Probe xObject(30060);
    // Moving at 10 units per second along z, and 100 units from the bullet at the end.
    xObject.RestartVelocityEstimate();
    f32 fZ = 94.0f;
    Place(xObject, Kelto_Vector_3(0.0f, 0.0f, fZ));
    xObject.UpdateVelocityEstimate(0.2f);
    // Three steps of 2 units in 0.2 s give three samples of 10, just enough to fill the average.
    // With fewer, the smoothed speed would still be below 10.
    for (u32 u = 0; u < 3; ++u)
    {
        fZ += 2.0f;
        Place(xObject, Kelto_Vector_3(0.0f, 0.0f, fZ));
        xObject.UpdateVelocityEstimate(0.2f);
    }
    ASSERT_NEAR(xObject.GetSmoothedVelocity().z, 10.0f, 1e-4f);
    ASSERT_EQ(fZ, 100.0f);
    xObject.SetHealth(10.0f, 0.0f);
    SphereBody xBody;
    xBody.axBones = {{Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.5f}};
    xObject.SetBoneLOSBody(&xBody);

    // The lead is the target's velocity times the bullet's flight time: 100 units at 500 per
    // second take 0.2 s, and at 10 units per second the target moves 2. A dead target and a speed
    // of zero or less give no lead.
    struct Case
    {
        f32 fSpeed;
        bool bAlive;
        f32 fLead;
    } axCases[] = {
        {500.0f, true, 2.0f},
        {500.0f, false, 0.0f},
        // A weapon with no speed gives no lead rather than an infinite one.
        {0.0f, true, 0.0f},
        {-5.0f, true, 0.0f},
    };
    f32 fTime = 1.0f;
    for (const Case& x : axCases)
    {
        // The cases switch between alive and dead on one object, so each health change is given a
        // later time than the one before.
        xObject.SetHealth(x.bAlive ? 10.0f : 0.0f, fTime);
        fTime += 1.0f;
        xBody.axBones[0].xCentre = Kelto_Vector_3(0.0f, 0.0f, 100.0f);
        xBody.xSphereCentre = xBody.axBones[0].xCentre;
        Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(Kelto_Vector_3(0.0f, 0.0f, 0.0f), x.fSpeed, false);
        Kelto_LOS_Result xResult;
        // The bone, moved by the lead, is met along the ray from the origin.
        ASSERT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult))
            << x.fSpeed;
        // The ray stops at the near side of the sphere, one radius before its centre: 100 + 2 -
        // 0.5 = 101.5 with the lead, 99.5 without.
        EXPECT_NEAR(xResult.m_fDistanceToIntersection, 100.0f + x.fLead - 0.5f, 1e-3f) << x.fSpeed << " " << x.bAlive;
        EXPECT_NEAR(Talmor_ClientEntity_PhysicalObject::GetLastHitTargetPosition().z, 100.0f + x.fLead, 1e-3f);
        Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest();
    }
    // The body is a local declared after the object and is destroyed first, so the object must
    // drop its pointer here.
    xObject.SetBoneLOSBody(nullptr);
}

TEST_F(TalmorClientPhysicalObjectTest, SightTestsSkipTransparentAndIgnoredObjects)
{
    Probe xObject(30070);
    Place(xObject, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    xObject.SetHealth(10.0f, 0.0f);
    SphereBody xBody;
    xBody.axBones = {{Kelto_Vector_3(0.0f, 0.0f, 10.0f), 1.0f}};
    xBody.xSphereCentre = xBody.axBones[0].xCentre;
    xObject.SetBoneLOSBody(&xBody);
    Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 500.0f, false);
    Kelto_LOS_Result xResult;
    // A plain hit before any switch is set. Without it, the misses below could come from a badly
    // placed ray.
    EXPECT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));
    EXPECT_EQ(xResult.m_uEntityHit, xObject.GetGuid());

    // Flag 5 comes from bit 16 of the replicated flags; it hides the object from AI sight tests only.
    Talmor_Msg_PhysicalObject_ClientUpdate xRecord;
    std::memset(&xRecord, 0, sizeof(xRecord));
    xRecord.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    // Position and health repeat what the object already has, so the update changes nothing that
    // matters to the ray except the flag.
    xRecord.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    xRecord.m_fHealth = 10.0f;
    xRecord.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    xRecord.m_uPhysicalObjectFlags = 0x10000;
    xObject.ApplyClientUpdate(&xRecord, 1.0f, true);
    Talmor_ClientEntity_PhysicalObject::SetAISightTest(true);
    EXPECT_FALSE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));
    // The switch is static and affects every later test of every object, so it is turned off at
    // once. The hit that follows shows that the flagged object still stops an ordinary bullet.
    Talmor_ClientEntity_PhysicalObject::SetAISightTest(false);
    EXPECT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));
    // The local player's tagging ray passes it too.
    Talmor_ClientEntity_PhysicalObject::SetTaggingLineTest(true);
    EXPECT_FALSE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));
    Talmor_ClientEntity_PhysicalObject::SetTaggingLineTest(false);
    EXPECT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));

    // Works by GUID and without regard to the object's flags, so one chosen object can be left out
    // of a shot. It stays in force until it is cleared.
    Talmor_ClientEntity_PhysicalObject::SetLOSIgnoreGuid(xObject.GetGuid());
    EXPECT_FALSE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));
    Talmor_ClientEntity_PhysicalObject::ClearLOSIgnoreGuid();
    EXPECT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult));
    Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest();
    xObject.SetBoneLOSBody(nullptr);
}

TEST_F(TalmorClientPhysicalObjectTest, OverlappingBonesKeepOneEntryAndOneExitAndAMissKeepsTheLastList)
{
    Probe xObject(30080);
    Place(xObject, Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    xObject.SetHealth(10.0f, 0.0f);
    // This hash is expected on every surface crossing in the list, since the bone body itself
    // names no material.
    xObject.SetSurfaceType(0x5EF);
    SphereBody xBody;
    // Torso and an arm that overlaps it along the ray, then a separate second arm further on.
    xBody.axBones = {{Kelto_Vector_3(0.0f, 0.0f, 20.0f), 1.0f},
                     {Kelto_Vector_3(0.0f, 0.0f, 20.8f), 0.5f},
                     {Kelto_Vector_3(0.0f, 0.0f, 24.0f), 0.5f}};
    xBody.xSphereCentre = Kelto_Vector_3(0.0f, 0.0f, 22.0f);
    xObject.SetBoneLOSBody(&xBody);
    Talmor_ClientEntity_PhysicalObject::BeginBulletLOSTest(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 500.0f, false);
    Kelto_LOS_Result xResult;
    // The ray crosses the spheres at 19 to 21, 20.3 to 21.3 and 23.5 to 24.5. Counting open bones,
    // the entry at 20.3 and the exit at 21 happen inside another bone and are dropped. What is
    // left is 19 in, 21.3 out, 23.5 in and 24.5 out.
    ASSERT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult, 40.0f));
    EXPECT_EQ(xResult.m_iPartID, 0);
    EXPECT_NEAR(xResult.m_fDistanceToIntersection, 19.0f, 1e-4f);
    const Talmor_BoneSurfaceIntersectionList* pxList = xObject.GetBoneIntersectionList();
    ASSERT_NE(pxList, nullptr);
    struct Expected
    {
        bool bExit;
        f32 fDistance;
    } axExpected[] = {{false, 19.0f}, {true, 21.3f}, {false, 23.5f}, {true, 24.5f}};
    ASSERT_EQ(pxList->GetNumEntries(), 4u);
    for (u32 u = 0; u < 4; ++u)
    {
        EXPECT_EQ(pxList->GetEntry(u).m_bExit, axExpected[u].bExit) << u;
        EXPECT_NEAR(pxList->GetEntry(u).m_fDistance, axExpected[u].fDistance, 1e-3f) << u;
        EXPECT_EQ(pxList->GetEntry(u).m_uEffectHash, 0x5EFu);
    }
    // The second bone still counts as hit although its own entry was removed from the list as an
    // inner one.
    EXPECT_TRUE(pxList->IsBoneHit(0) && pxList->IsBoneHit(1) && pxList->IsBoneHit(2));
    // The exit position is the last way out of the whole body, not the exit that belongs to the
    // first entry.
    EXPECT_NEAR(pxList->GetExitPosition().z, 24.5f, 1e-3f);
    EXPECT_EQ(pxList->GetEntryEffect(), 0x5EFu);

    // A ray that misses the bounding sphere leaves the last list as it was.
    EXPECT_FALSE(Shoot(xObject, Kelto_Vector_3(50.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult, 40.0f));
    // A list that is present is therefore no proof that the latest bullet hit this object.
    EXPECT_EQ(xObject.GetBoneIntersectionList()->GetNumEntries(), 4u);
    Talmor_ClientEntity_PhysicalObject::EndBulletLOSTest();
    xObject.SetBoneLOSBody(nullptr);
}

TEST_F(TalmorClientPhysicalObjectTest, CleaningReportsUnmatchedExitsAndOpenEntries)
{
    // Clean keeps an entry that opens the first bone and an exit that closes the last one. In the
    // first case the depth goes 1, 2, 1, 0, so 1 and 4 stay. In the second, the exit at 1 has no
    // open bone; it is reported but kept. In the third, the depth ends at 1, so the exit at 3 is
    // dropped as an inner one.
    struct Case
    {
        std::vector<std::pair<bool, f32>> axIn;
        std::vector<f32> afKept;
        // Null means that cleaning must report nothing at all.
        const char* szReport;
    } axCases[] = {
        {{{false, 1.0f}, {false, 2.0f}, {true, 3.0f}, {true, 4.0f}}, {1.0f, 4.0f}, nullptr},
        {{{true, 1.0f}, {false, 2.0f}, {true, 3.0f}}, {1.0f, 2.0f, 3.0f}, "Bone exit without matching bone impact."},
        {{{false, 1.0f}, {false, 2.0f}, {true, 3.0f}}, {1.0f}, "More impacts than exits in bone surface intersection list."},
    };
    for (const Case& x : axCases)
    {
        Talmor_BoneSurfaceIntersectionList xList;
        xList.Reset(2);
        for (const auto& xIn : x.axIn)
        {
            Talmor_BoneSurfaceIntersection xEntry;
            xEntry.m_bExit = xIn.first;
            xEntry.m_fDistance = xIn.second;
            xList.Insert(xEntry, 0);
        }
        // Opened after the list is filled, so only reports made by Clean are counted.
        Kelto_TestAssertCapture xCapture;
        xList.Clean();
        std::vector<f32> afKept;
        for (u32 u = 0; u < xList.GetNumEntries(); ++u)
            afKept.push_back(xList.GetEntry(u).m_fDistance);
        EXPECT_EQ(afKept, x.afKept);
        if (x.szReport)
            EXPECT_EQ(xCapture.Count(x.szReport), 1u) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
}
} // namespace

TEST_F(TalmorClientPhysicalObjectTest, TheShotWorldReadsAVictimsHitRecordOnlyInTheFrameThatWroteIt)
{
    Probe xObject(30090);
    Place(xObject, Kelto_Vector_3(0.0f, 0.0f, 20.0f));
    xObject.SetHealth(10.0f, 0.0f);
    xObject.SetSurfaceType(0x5EF);
    SphereBody xBody;
    xBody.axBones = {{Kelto_Vector_3(0.0f, 0.0f, 20.0f), 1.0f}};
    xBody.xSphereCentre = xBody.axBones[0].xCentre;
    xObject.SetBoneLOSBody(&xBody);
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    EXPECT_FALSE(rxWorld.GetVictimView(xObject.GetGuid()).bHitRecordThisFrame) << "no bullet yet";

    // The shot world opens and closes the bullet test here, in place of the direct Begin and End
    // calls of the earlier tests.
    rxWorld.BeginCurrentShot(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 500.0f, false);
    Kelto_LOS_Result xResult;
    ASSERT_TRUE(Shoot(xObject, Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), xResult, 40.0f));
    rxWorld.EndCurrentShot();
    // Taken after the shot has ended but in the same frame, when the victim's record still counts
    // as fresh.
    const Talmor_RangedWeapon_VictimView xView = rxWorld.GetVictimView(xObject.GetGuid());
    EXPECT_TRUE(xView.bPhysicalObject);
    EXPECT_FALSE(xView.bActor);
    EXPECT_EQ(xView.fHealth, 10.0f);
    EXPECT_EQ(xView.xPosition.z, 20.0f);
    EXPECT_TRUE(xView.bHitRecordThisFrame);
    EXPECT_TRUE(xView.bHasSurfaceData);
    // The far side of the sphere: centre 20 plus radius 1.
    EXPECT_NEAR(xView.xRecordExitPoint.z, 21.0f, 1e-4f);
    EXPECT_EQ(xView.uRecordEntryMaterial, 0x5EFu);
    // The view points at the object's own list and holds no copy, so a later hit on the object
    // changes what an older view shows.
    EXPECT_EQ(xView.pxIntersections, xObject.GetBoneIntersectionList());

    // The next frame's bullet has not written it.
    Frame(1.0 / 60.0);
    EXPECT_FALSE(rxWorld.GetVictimView(xObject.GetGuid()).bHitRecordThisFrame);
    xObject.SetBoneLOSBody(nullptr);
}

namespace
{
// A game object whose model plays an animation of its own.
class AnimatedProbe : public Probe
{
public:
    // As the most derived class it has to construct the virtual bases again; Probe's own
    // initialisers for them are skipped when it is only a base.
    explicit AnimatedProbe(u32 uGuid)
        : Kelto_Entity(PROBE_CLASS, uGuid), Kelto_ClientEntity_PhysicalObject(PROBE_CLASS), Probe(uGuid)
    {
    }
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    Kelto_Animation* m_pxAnimation = nullptr;
};
} // namespace

// A wheel's or a seat's marker is where the model's animation puts it; without one, or without the
// marker, nothing is answered and the caller keeps its own fallback.
TEST_F(TalmorClientPhysicalObjectTest, AMarkerIsWhereTheModelsAnimationPutsIt)
{
    const u32 uWheel = 0x3EE1u;
    const Kelto_Hierarchy* pxSkin =
        Kelto_TestMarkerSkin("talmor_marker_probe_skin", uWheel, Kelto_Vector_3(1.5f, 0.0f, 0.0f));
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    Kelto_Matrix_3x3 xFacing;
    xFacing.SetIdentity();
    // The animation stands at (2, 0, 5) without rotation, so the marker's offset of 1.5 along x is
    // simply added: the expected place is (3.5, 0, 5).
    xAnimation.SetPositionAndOrientation(Kelto_Vector_3(2.0f, 0.0f, 5.0f), xFacing);

    // Created on the heap because it is handed over for destruction at the end instead of being
    // deleted here.
    AnimatedProbe* pxObject = new AnimatedProbe(7301);
    // Starts at -1, a value no marker has here, so the test can tell that a failed lookup leaves
    // the output alone.
    Kelto_Vector_3 xAt(-1.0f, -1.0f, -1.0f);
    Kelto_Matrix_3x3 xOrientation;
    EXPECT_FALSE(pxObject->GetMarkerTransform(uWheel, &xAt, &xOrientation)) << "no animation";
    pxObject->m_pxAnimation = &xAnimation;
    EXPECT_FALSE(pxObject->GetMarkerTransform(0x5EEu, &xAt, &xOrientation)) << "no such marker";
    EXPECT_EQ(xAt.x, -1.0f) << "untouched";
    ASSERT_TRUE(pxObject->GetMarkerTransform(uWheel, &xAt, &xOrientation));
    EXPECT_NEAR(xAt.x, 3.5f, 1e-4f);
    EXPECT_NEAR(xAt.z, 5.0f, 1e-4f);
    // The orientation is optional: a caller that needs only the position may pass null for it.
    EXPECT_TRUE(pxObject->GetMarkerTransform(uWheel, &xAt, nullptr));

    // A shot's critical spheres stand on the same marker of the victim's model.
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    Kelto_Vector_3 xSphere(-1.0f, -1.0f, -1.0f);
    // Finds the victim by GUID and needs no shot in progress. The result must match the direct
    // lookup, or critical spheres would stand away from the model.
    ASSERT_TRUE(rxWorld.GetVictimMarker(7301, uWheel, xSphere));
    EXPECT_NEAR(xSphere.x, 3.5f, 1e-4f);
    EXPECT_NEAR(xSphere.z, 5.0f, 1e-4f);
    EXPECT_FALSE(rxWorld.GetVictimMarker(7301, 0x5EEu, xSphere)) << "no such marker";
    EXPECT_FALSE(rxWorld.GetVictimMarker(7399, uWheel, xSphere)) << "no such victim";
    // Removes the last pointer to the local animation, and so also covers a victim that exists but
    // has no animation to ask.
    pxObject->m_pxAnimation = nullptr;
    EXPECT_FALSE(rxWorld.GetVictimMarker(7301, uWheel, xSphere)) << "no animation";
    pxObject->MarkForDestruction();
}
