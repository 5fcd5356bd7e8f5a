/*
 * Drives the client half of a physical object with replicated update records, raw network messages
 * and direct calls, then checks both the object and what it asked of its surroundings. Recording
 * doubles stand in for the skin, the link attachments and the effects player, so expectations are
 * often an ordered list of strings or a call counter. Records go straight into ApplyClientUpdate
 * with an explicit time, while messages are packed as bytes and go through HandleMessage. An
 * object can be looked up by GUID as soon as it is constructed, so tests that need several objects
 * offset one base GUID. Report limiters are shared by the whole class of objects and have to be
 * reset before their counts mean anything.
 */
#include <gtest/gtest.h>

#include "kelto/independent/specialfx/kelto_skybox.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_moveanimation_animationinstance.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "tests/kelto/independent/animation/kelto_animation_services_test_support.h"

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_clock.h"

using namespace kelto_network_test;

namespace
{
typedef Kelto_ClientEntity_PhysicalObject ClientObj;
typedef Kelto_PhysicalObject_ClientUpdate RecordCliententityPhysicalobject;

// Base for the GUIDs used below; other objects take small offsets from it. The effects log prints
// it in decimal, so the expected text "by 21001" has to change along with this value.
const u32 GUID = 21001;

// Tally of link activity kept inside a skin double. Attachments hold a pointer to it and write to
// it from their destructor, so the log has to outlive them.
struct LinkLog
{
    // Compared with uDeleted: equal counts mean that no attachment made by this skin is still
    // alive.
    u32 uAttachments = 0;
    u32 uDeleted = 0;
    std::vector<std::string> asEvents;
};

// Attachment that reports its whole life to the log of the skin that made it. The sticky flag only
// changes the word written to the log, which lets a test tell which kind of link was asked for.
class AttachmentDouble : public Kelto_PhysicalObject_LinkAttachment
{
public:
    AttachmentDouble(LinkLog* pxLog, bool bSticky) : m_pxLog(pxLog), m_bSticky(bSticky) { ++pxLog->uAttachments; }
    ~AttachmentDouble() override { ++m_pxLog->uDeleted; }
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32 uMarkerHash) override
    {
        // Logged before the answer is given, so a refused attempt shows up as well. Hashes come
        // out in decimal: 0x77 is written as "marker 119".
        m_pxLog->asEvents.push_back(std::string(m_bSticky ? "sticky " : "marker ") + std::to_string(uMarkerHash));
        // The one marker that refuses, used to reach the failure path of a link; any other hash
        // attaches.
        return uMarkerHash != 0xBAD;
    }
    void SetHiddenFlag(bool bHidden) override { m_bHidden = bHidden; }
    void ClearLineOfSightFlag() override {}

    LinkLog* m_pxLog;
    bool m_bSticky;
    bool m_bHidden = false;
};

// A skin with one animation slot that records what it is told.
class SkinDouble : public Kelto_PhysicalObject_Skin
{
public:
    // Null unless a test sets it, which leaves the object to fall back on its owner's animation
    // for moves.
    Kelto_MoveAnimation* GetMoveAnimation() override { return m_pxMoveAnimation; }
    Kelto_MoveAnimation* m_pxMoveAnimation = nullptr;
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool bSticky, u16, const Kelto_Vector_3&) override
    {
        // The new attachment logs to this skin, the child's, while bone-relative links and
        // removals are logged by the skin they are called on, which is the parent's. The caller
        // takes over the pointer, and the tests count on it being deleted.
        return new AttachmentDouble(&m_xLinks, bSticky);
    }
    bool AttachBoneRelative(Kelto_PhysicalObject_Skin&, const Kelto_Vector_3&, const Kelto_Quat&, u32 uBone) override
    {
        m_xLinks.asEvents.push_back("bone " + std::to_string(uBone));
        return true;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override
    {
        m_xLinks.asEvents.push_back("remove");
        return true;
    }
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        // Gives back a fixed place and not m_xPosition, so an object that took its position from
        // its animation shows x = 50 and cannot be confused with one that kept its own.
        rxPosition = m_xWorld;
        rxOrientation = Kelto_Maths::IdentityMatrix3x3;
    }
    void SetAttachmentsHidden(bool bHidden) override { m_abAttachmentsHidden.push_back(bHidden); }
    Kelto_Animation* GetAnimationInstance() override { return m_pxAnimationInstance; }
    Kelto_Animation* m_pxAnimationInstance = nullptr;
    LinkLog m_xLinks;
    Kelto_Vector_3 m_xWorld = Kelto_Vector_3(50.0f, 0.0f, 0.0f);
    std::vector<bool> m_abAttachmentsHidden;

    bool HasAnimation() const override { return m_bHasAnimation; }
    u32 GetAnimID() const override { return m_uAnimID; }
    f32 GetAnimEndTime() const override { return m_fEndTime; }
    void SetAnimEndTime(f32 fEndTime) override
    {
        m_fEndTime = fEndTime;
        ++m_uEndTimeSets;
    }
    void SetSkin(u32 uIndex, u32 uSkinID) override { m_auSkins[uIndex] = uSkinID; }
    // Counted apart from Play and PlaySimple, so a test can tell an animation that was merely set
    // from one that was started. The end time is left alone here.
    void SetAnimation(u32 uAnimID, s32 iFlags, f32) override
    {
        m_uAnimID = uAnimID;
        m_iFlags = iFlags;
        ++m_uAnimationSets;
    }
    // Stores the start and end as given; PlaySimple below leaves both at their earlier values
    // although it raises the same counter.
    void Play(u32 uAnimID, s32 iFlags, f32, f32 fStart, f32 fEnd) override
    {
        m_uAnimID = uAnimID;
        m_iFlags = iFlags;
        m_fStart = fStart;
        m_fEndTime = fEnd;
        ++m_uPlays;
    }
    void PlaySimple(u32 uAnimID, s32 iFlags, f32) override
    {
        m_uAnimID = uAnimID;
        m_iFlags = iFlags;
        ++m_uPlays;
    }
    void SetOwnerGuid(u32 uGuid) override { m_uOwner = uGuid; }
    void SetTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&) override { m_xPosition = xPosition; }
    u32 GetFlags() const override { return m_uFlags; }
    void SetFlags(u32 uFlags) override { m_uFlags = uFlags; }
    void SetTextureAnimSequence(u32 uSequence) override { m_uTexSequence = uSequence; }
    void SetTextureAnimSpeed(f32 fSpeed) override { m_fTexSpeed = fSpeed; }
    bool RayTest(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData&,
                 Kelto_LOS_Result& rxResult) override
    {
        // Recorded before the answer, so the length of this list is the number of times the skin
        // was asked, hits and misses alike.
        m_axRayTestedAt.push_back(xPosition);
        // The distance is written only on a hit; a miss leaves the caller's result as it was.
        if (m_bRayHits)
            rxResult.m_fDistanceToIntersection = 1.0f;
        return m_bRayHits;
    }

    bool GetWorldBoundingBox(Kelto_Bounding_Box& rxBox) override
    {
        // Around where the skin was last put.
        if (!m_bKnowsBounds)
            return false;
        // One unit to either side in x and z, and two units upwards from the position in y. A skin
        // placed at (4, 1, -3) gives x 3 to 5, y 1 to 3 and z -4 to -2.
        rxBox = Kelto_Bounding_Box(m_xPosition.x - 1.0f, m_xPosition.x + 1.0f, m_xPosition.y, m_xPosition.y + 2.0f,
                                   m_xPosition.z - 1.0f, m_xPosition.z + 1.0f);
        return true;
    }

    // Off by default, so a plain test object has a skin that can give no bounds and the object
    // must find them elsewhere.
    bool m_bKnowsBounds = false;
    bool m_bRayHits = false;
    std::vector<Kelto_Vector_3> m_axRayTestedAt;
    bool m_bHasAnimation = true;
    u32 m_uAnimID = 0;
    s32 m_iFlags = 0;
    // A start that no test sends, so it remains visible if Play was not reached.
    f32 m_fStart = -1.0f;
    f32 m_fEndTime = 0.0f;
    u32 m_auSkins[3] = {0, 0, 0};
    u32 m_uOwner = 0;
    u32 m_uFlags = 0;
    u32 m_uTexSequence = 0;
    f32 m_fTexSpeed = 0.0f;
    u32 m_uEndTimeSets = 0;
    u32 m_uAnimationSets = 0;
    u32 m_uPlays = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};

// Client object that carries its own skin double and notes the health callbacks in order. The skin
// is a member, so it is gone by the time the ClientObj destructor runs; unlinking therefore has to
// happen earlier, in PreDestructionShutdown.
class TestClientObj : public ClientObj
{
public:
    TestClientObj(u32 uGuid, u16 usClassification = KeltoEntityClass_PhysicalObject)
        : Kelto_Entity(usClassification, uGuid), ClientObj(usClassification)
    {
        SetInterpolator(nullptr);
        // Members are constructed before this body runs, so the address already refers to a
        // complete skin.
        SetSkin(&m_xSkin);
    }
    // Neither callback passes on to the base version; the tests read the stored health separately
    // through GetHealth.
    void OnDeath() override { m_asCalls.push_back("death"); }
    // The cast drops the fraction, so tests use whole health values: 5.0 becomes "health 5".
    void OnHealthChanged(f32 fHealth) override { m_asCalls.push_back("health " + std::to_string((int)fHealth)); }

    SkinDouble m_xSkin;
    std::vector<std::string> m_asCalls;
};

// Builds a neutral update record: alive, unrotated, not looping and without a parent. Tests then
// change just the fields they are about.
RecordCliententityPhysicalobject MakeRecord(f32 fHealth = 10.0f)
{
    RecordCliententityPhysicalobject x;
    // Clears the record so that fields not set below have a known value. The three fields after
    // this that are not health are set because zero would mean something for them.
    std::memset(&x, 0, sizeof(x));
    x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    x.m_fHealth = fHealth;
    // With zero flags the animation would count as looping, and the end time would go through the
    // whole-loop comparison.
    x.m_iAnimFlags = ClientObj::iANIM_FLAG_DEFAULT_END;
    // Zero is not the "no parent" value, so leaving it there would ask for a link to a parent with
    // GUID 0.
    x.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    return x;
}

// Delivers a message with the given payload; answers whether it was handled.
bool Deliver(ClientObj* pxObject, u16 usID, const std::vector<u8>& aucData)
{
    // An empty payload is passed as an explicit null, because data() on an empty vector may or may
    // not return null.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.empty() ? nullptr : aucData.data());
    // A failed allocation answers false just like an unhandled message, so the asserting callers
    // fail in either case.
    if (!pxMessage)
        return false;
    // The answer is kept before the message is freed, since the handler reads the payload during
    // this call.
    const bool bHandled = pxObject->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

// Packs 32-bit words into the byte payload of a message in the machine's own byte order. Three
// words give 12 bytes; an empty list gives an empty vector and the loop never touches element 0.
std::vector<u8> WordsCliententityPhysicalobject(std::initializer_list<u32> auWords)
{
    std::vector<u8> auc(auWords.size() * 4);
    u32 u = 0;
    for (u32 uWord : auWords)
        std::memcpy(&auc[4 * u++], &uWord, 4);
    return auc;
}

// Copies the bits of a float into a word so that it can sit among integers in a payload. A plain
// conversion would turn 0.5 into 0, and memcpy avoids reading the float through a pointer of
// another type.
u32 CLIENTENTITY_PHYSICALOBJECT_F(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

class ClientPhysicalObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure here makes gtest skip the test body, so no test runs without a started
        // server.
        ASSERT_TRUE(StartServer(false, 1));
        // The limiter is static and keeps its count from one test to the next; tests that compare
        // the count with small absolute numbers need it to begin at zero.
        ClientObj::GetPayloadReportLimiter().Reset();
    }
};

// Health goes 5, then -3 twice. The first -3 crosses from alive to dead: it is stored as 0 and
// reported as a death, with no health callback. The second arrives at an already dead object, is
// stored as it stands and reported as an ordinary change. Death is thus tied to the crossing and
// not to the value.
TEST_F(ClientPhysicalObjectTest, HealthIsDeadUntilPositiveAndDeathIsReportedOnceWithStaleUpdatesIgnored)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    // A fresh object has received no health yet and counts as dead until a positive value arrives.
    EXPECT_TRUE(pxObject->IsDead());
    EXPECT_FALSE(pxObject->IsAlive());

    RecordCliententityPhysicalobject x = MakeRecord(5.0f);
    x.m_uAnimID = 0x11;
    pxObject->ApplyClientUpdate(&x, 1.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_TRUE(pxObject->IsAlive());
    EXPECT_EQ(pxObject->m_xSkin.m_uAnimID, 0x11u);

    x = MakeRecord(-3.0f);
    x.m_uAnimID = 0x22;
    pxObject->ApplyClientUpdate(&x, 2.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetHealth(), 0.0f);
    pxObject->ApplyClientUpdate(&x, 3.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetHealth(), -3.0f);
    EXPECT_EQ(pxObject->m_asCalls, (std::vector<std::string>{"health 5", "death", "health -3"}));

    // Older than what was applied: neither health nor animation moves.
    x = MakeRecord(50.0f);
    x.m_uAnimID = 0x33;
    // Time 2.5 lies after the second update but before the third, so it must be compared with the
    // last one applied, at 3.0.
    pxObject->ApplyClientUpdate(&x, 2.5f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetHealth(), -3.0f);
    EXPECT_EQ(pxObject->m_xSkin.m_uAnimID, 0x22u);
    EXPECT_EQ(pxObject->m_asCalls.size(), 3u);
}

// The fourth argument of ApplyClientUpdate says whether the update is interpolated. Direct
// placement ignores it, but works only once and is armed again by an animation change.
TEST_F(ClientPhysicalObjectTest, DirectPlacementHappensOnceUntilTheAnimationChanges)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    RecordCliententityPhysicalobject x = MakeRecord();
    x.m_uPhysicalObjectFlags = ClientObj::PO_FLAG_PLACE_DIRECTLY;
    x.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    // Not interpolated, yet the position is taken because the placement flag is set. It reaches
    // the skin in the same call.
    pxObject->ApplyClientUpdate(&x, 1.0f, false, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetPosition().x, 1.0f);
    EXPECT_EQ(pxObject->m_xSkin.m_xPosition.x, 1.0f);

    pxObject->SetMoving(true);
    x.m_xPosition = Kelto_Vector_3(7.0f, 2.0f, 3.0f);
    // The object is already placed, so x = 7 is refused even from an interpolated update. The
    // update does end the movement begun above.
    pxObject->ApplyClientUpdate(&x, 2.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetPosition().x, 1.0f);
    EXPECT_FALSE(pxObject->IsMoving());

    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, WordsCliententityPhysicalobject({0x44, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(pxObject->m_xSkin.m_uAnimID, 0x44u);
    // The same record that was refused a moment ago is now accepted, because the animation message
    // came in between.
    pxObject->ApplyClientUpdate(&x, 3.0f, false, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetPosition().x, 7.0f);
    // Placing sets one flag and clears the other together. If the animation flag stayed set, the
    // next update would place the object again.
    EXPECT_EQ(pxObject->GetFlags() & (ClientObj::FLAG_POSITION_PLACED | ClientObj::FLAG_ANIMATION_CHANGED),
              ClientObj::FLAG_POSITION_PLACED);

    // Without the flag, only an interpolated update moves the object.
    x.m_uPhysicalObjectFlags = 0;
    x.m_xPosition = Kelto_Vector_3(9.0f, 2.0f, 3.0f);
    pxObject->ApplyClientUpdate(&x, 4.0f, false, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetPosition().x, 7.0f);
    pxObject->ApplyClientUpdate(&x, 5.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxObject->GetPosition().x, 9.0f);
}

// Takes one record and applies it to two classes. The class whose health, position and
// skin/animation fields are marked as never sent must keep its own values, since what the record
// holds there was not really transmitted.
TEST_F(ClientPhysicalObjectTest, FieldsTheClassNeverSendsAreNotApplied)
{
    // A class of its own for this test: the thresholds are changed on the message registered for
    // the class, and PhysicalObject has to keep its default registration for the comparison at the
    // end.
    const u16 usClass = KeltoEntityClass_Objective;
    Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, usClass);
    // The lookup can hand back a registration that belongs to another classification. Changing
    // thresholds on that one would affect the wrong class, so the class is compared and registered
    // if needed.
    if (!pxNetMsg || pxNetMsg->GetEntityClassification() != usClass)
    {
        ASSERT_TRUE(Kelto_ServerEntity_PhysicalObject::RegisterClientUpdateNetMsg(KELTO_MSG_CLIENTUPDATE, usClass));
        pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, usClass);
    }
    ASSERT_NE(pxNetMsg, nullptr);
    pxNetMsg->ChangeThresholdType(28, 1, Kelto_Threshold_NeverSent);  // health
    pxNetMsg->ChangeThresholdType(16, 1, Kelto_Threshold_NeverSent);  // position
    pxNetMsg->ChangeThresholdType(32, 3, Kelto_Threshold_NeverSent);  // skins and animation

    TestClientObj* pxObject = new TestClientObj(GUID, usClass);
    RecordCliententityPhysicalobject x = MakeRecord(5.0f);
    x.m_uAnimID = 0x55;
    x.m_xPosition = Kelto_Vector_3(4.0f, 0.0f, 0.0f);
    pxObject->ApplyClientUpdate(&x, 1.0f, true, KELTO_MSG_CLIENTUPDATE);
    // The record says 5, but the object still has its starting health and so still counts as dead.
    EXPECT_TRUE(pxObject->IsDead());
    EXPECT_EQ(pxObject->GetPosition().x, 0.0f);
    EXPECT_EQ(pxObject->m_xSkin.m_uAnimationSets, 0u);

    // Another class with the default registration takes all three.
    TestClientObj* pxOther = new TestClientObj(GUID + 1);
    pxOther->ApplyClientUpdate(&x, 1.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_TRUE(pxOther->IsAlive());
    EXPECT_EQ(pxOther->GetPosition().x, 4.0f);
    EXPECT_EQ(pxOther->m_xSkin.m_uAnimID, 0x55u);
}

// The current end time is 1.0. A new end of 3.0005 is two loops further with 0.0005 left over and
// is ignored when looping, while 3.002 leaves 0.002 and 1.5 leaves half a loop, so both apply. The
// tolerance therefore lies between 0.0005 and 0.002. With the default-end flag the animation does
// not loop and even 3.0005 is applied.
TEST_F(ClientPhysicalObjectTest, EndTimeChangesOfWholeLoopsAreIgnoredForLoopingAnimations)
{
    const struct
    {
        s32 iFlags;
        f32 fNewEnd;
        bool bApplied;
    } axCases[] = {
        {0, 3.0005f, false},
        {0, 3.002f, true},
        {0, 1.5f, true},
        {ClientObj::iANIM_FLAG_DEFAULT_END, 3.0005f, true},
    };
    u32 uGuid = GUID;
    for (const auto& c : axCases)
    {
        // The objects of earlier rounds still exist, so each round needs a GUID of its own.
        TestClientObj* pxObject = new TestClientObj(uGuid++);
        pxObject->m_xSkin.m_fEndTime = 1.0f;
        RecordCliententityPhysicalobject x = MakeRecord();
        x.m_iAnimFlags = c.iFlags;
        x.m_fAnimEndTime = c.fNewEnd;
        pxObject->ApplyClientUpdate(&x, 1.0f, true, KELTO_MSG_CLIENTUPDATE);
        EXPECT_EQ(pxObject->m_xSkin.m_fEndTime, c.bApplied ? c.fNewEnd : 1.0f) << c.iFlags << " " << c.fNewEnd;
        // The skin is told its owner in every case, including the one where the end time is
        // ignored.
        EXPECT_EQ(pxObject->m_xSkin.m_uOwner, pxObject->GetGuid());
    }
}

// A short payload is answered true, as the message was recognised, but adds one report and leaves
// the object alone. Returning false would instead say that nobody handles this kind of message.
TEST_F(ClientPhysicalObjectTest, ShortPayloadsAreReportedAndNotAppliedButCountAsHandled)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    // Sizes are the smallest complete payloads in bytes: eight words, three words, seven words and
    // a single byte.
    const struct
    {
        u16 usID;
        u32 uSize;
    } axCases[] = {{KELTO_MSG_CHANGE_ANIMATION, 32}, {KELTO_MSG_TEXTUREANIMATION, 12}, {KELTO_MSGID_TELEPORT, 28},
                   {KELTO_MSG_HIDEFORCUTSCENE, 1}};
    u32 uReports = 0;
    for (const auto& c : axCases)
    {
        // One byte too few; for the cutscene message that means no payload at all. The bytes are
        // 0x01 and not zero, so values applied by mistake would show in the checks after the loop.
        std::vector<u8> aucShort(c.uSize - 1, 0x01);
        EXPECT_TRUE(Deliver(pxObject, c.usID, aucShort)) << c.usID;
        EXPECT_EQ(ClientObj::GetPayloadReportLimiter().GetCount(), ++uReports) << c.usID;
    }
    EXPECT_EQ(pxObject->m_xSkin.m_uPlays, 0u);
    EXPECT_EQ(pxObject->m_xSkin.m_fTexSpeed, 0.0f);
    EXPECT_EQ(pxObject->GetPosition().x, 0.0f);
    EXPECT_FALSE(pxObject->IsHidden());

    // Full payloads apply.
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_TEXTUREANIMATION, WordsCliententityPhysicalobject({3, 6, CLIENTENTITY_PHYSICALOBJECT_F(2.5f)})));
    // The second word carried the sequence and the third the speed.
    EXPECT_EQ(pxObject->m_xSkin.m_uTexSequence, 6u);
    EXPECT_EQ(pxObject->m_xSkin.m_fTexSpeed, 2.5f);
    // Seven words: three for the position and four for the orientation, whose last component of 1
    // makes it the identity.
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSGID_TELEPORT, WordsCliententityPhysicalobject({CLIENTENTITY_PHYSICALOBJECT_F(5.0f), 0, 0, 0, 0, 0, CLIENTENTITY_PHYSICALOBJECT_F(1.0f)})));
    EXPECT_EQ(pxObject->GetPosition().x, 5.0f);
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_HIDEFORCUTSCENE, {1}));
    // Compares the whole set of reasons, so the object must be hidden for the cutscene and for
    // nothing else.
    EXPECT_EQ(pxObject->GetHideReasons(), Kelto_Entity_Renderable::HIDDEN_FOR_CUTSCENE);
    EXPECT_EQ(ClientObj::GetPayloadReportLimiter().GetCount(), uReports);
}

// In the eight-word payload, word 0 is the animation and word 2 the flags. Word 4 says whether
// word 5 holds a start, and word 6 whether word 7 holds an end. The four deliveries go through the
// combinations that need different handling.
TEST_F(ClientPhysicalObjectTest, ChangeAnimationPicksStartAndEndFromTheRecord)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    SkinDouble& xSkin = pxObject->m_xSkin;
    const s32 iDef = ClientObj::iANIM_FLAG_DEFAULT_END, iRev = ClientObj::iANIM_FLAG_REVERSE;
    // Start given, no end: the end follows the direction of play.
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, WordsCliententityPhysicalobject({1, 0, (u32)(iDef | iRev), 0, 1, CLIENTENTITY_PHYSICALOBJECT_F(0.5f), 0, 0})));
    // Played in reverse from 0.5, the animation runs towards the beginning, so the end chosen for
    // it is 0.
    EXPECT_EQ(xSkin.m_fEndTime, 0.0f);
    EXPECT_EQ(xSkin.m_iFlags, iDef | iRev);
    // Start and end: the default-end flag goes.
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, WordsCliententityPhysicalobject({2, 0, (u32)iDef, 0, 1, CLIENTENTITY_PHYSICALOBJECT_F(0.5f), 1, CLIENTENTITY_PHYSICALOBJECT_F(4.0f)})));
    // An explicit end contradicts "use the default end", which is why that flag is gone from the
    // stored flags.
    EXPECT_EQ(xSkin.m_fEndTime, 4.0f);
    EXPECT_EQ(xSkin.m_iFlags, 0);
    // Only an end for the playing animation: only the end changes.
    const u32 uPlays = xSkin.m_uPlays;
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, WordsCliententityPhysicalobject({2, 0, 0, 0, 0, 0, 1, CLIENTENTITY_PHYSICALOBJECT_F(6.0f)})));
    // Animation 2 is already playing, so it must not be started again, which would make it jump;
    // only its end time moves.
    EXPECT_EQ(xSkin.m_uPlays, uPlays);
    EXPECT_EQ(xSkin.m_fEndTime, 6.0f);
    // Only an end for another animation, reversed: it starts at 1.
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, WordsCliententityPhysicalobject({3, 0, (u32)(iDef | iRev), 0, 0, 0, 1, CLIENTENTITY_PHYSICALOBJECT_F(0.2f)})));
    // No start was given, and reversed play has to begin at the far end to get down to 0.2.
    EXPECT_EQ(xSkin.m_fStart, 1.0f);
    // The default-end flag is dropped because an end was given, while the direction flag survives.
    EXPECT_EQ(xSkin.m_iFlags, iRev);
    EXPECT_NE(pxObject->GetFlags() & ClientObj::FLAG_ANIMATION_CHANGED, 0u);
}

// Destruction has two stages. A destruct message only marks the object: the normal lookup stops
// finding it, while the lookup that includes marked objects still does until the entity system
// really destroys it.
TEST_F(ClientPhysicalObjectTest, RegistryFindsLiveObjectsAndForgetsDestroyedOnes)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    EXPECT_EQ(ClientObj::FindByGUID(GUID), pxObject);
    EXPECT_EQ(ClientObj::FindByGUID(KELTO_GUID_UNREGISTERED), nullptr);
    // The destruct message needs no payload and leaves the pointer usable, since the object is
    // only marked.
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_DESTRUCT, {}));
    EXPECT_EQ(ClientObj::FindByGUID(GUID), nullptr);
    EXPECT_EQ(ClientObj::FindByGUIDIncludingMarked(GUID), pxObject);
    Kelto_Entity_System::DestroyAllEntities();
    EXPECT_EQ(ClientObj::FindByGUIDIncludingMarked(GUID), nullptr);

    // Skybox membership follows the replicated flag.
    TestClientObj* pxSky = new TestClientObj(GUID + 5);
    RecordCliententityPhysicalobject x = MakeRecord();
    x.m_uPhysicalObjectFlags = ClientObj::PO_FLAG_SKYBOX | ClientObj::PO_FLAG_HIDDEN;
    pxSky->ApplyClientUpdate(&x, 1.0f, true, KELTO_MSG_CLIENTUPDATE);
    // The skybox list stores renderables, so the test object is cast to that base; with several
    // bases its address need not equal that of the whole object.
    EXPECT_EQ(Kelto_Skybox::GetObjectList().FindEntity(GUID + 5), static_cast<Kelto_Entity_Renderable*>(pxSky));
    EXPECT_FALSE(pxSky->HasLineOfSight());
    EXPECT_TRUE(pxSky->IsHidden());
    // Clearing the flags must undo the membership, the hiding and the loss of line of sight, not
    // just stop setting them again.
    x.m_uPhysicalObjectFlags = 0;
    pxSky->ApplyClientUpdate(&x, 2.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(Kelto_Skybox::GetObjectList().FindEntity(GUID + 5), nullptr);
    EXPECT_TRUE(pxSky->HasLineOfSight());
    EXPECT_FALSE(pxSky->IsHidden());
}

// Minimal concrete server object. It names Kelto_Entity_Server in its initialiser list because the
// most derived class has to construct a virtual base.
class ServerHalf : public Kelto_ServerEntity_PhysicalObject
{
public:
    explicit ServerHalf(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    using Kelto_ServerEntity_PhysicalObject::ClientObjectExists;
};

// The dedicated-server arrangement: the server half and its client copy share a GUID in one process.
TEST_F(ClientPhysicalObjectTest, ServerRecordDrivesTheClientCopyOfTheSameGuid)
{
    ServerHalf* pxServer = new ServerHalf(GUID);
    // No client copy has been created with this GUID yet; constructing one below is enough to
    // change the answer.
    EXPECT_FALSE(pxServer->ClientObjectExists());
    TestClientObj* pxClient = new TestClientObj(GUID);
    EXPECT_TRUE(pxServer->ClientObjectExists());

    pxServer->SetHealth(40.0f);
    RecordCliententityPhysicalobject x;
    // Fills the record from the server object, so the health of 40 travels the way it would in
    // play. The position is overwritten afterwards to give the check a known value.
    pxServer->FillClientUpdate(x);
    x.m_xPosition = Kelto_Vector_3(3.0f, 0.0f, 0.0f);
    pxClient->ApplyClientUpdate(&x, 1.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_EQ(pxClient->GetHealth(), 40.0f);
    EXPECT_EQ(pxClient->GetPosition().x, 3.0f);

    // A marked copy no longer counts as existing, even though it has not been destroyed yet.
    pxClient->MarkForDestruction();
    EXPECT_FALSE(pxServer->ClientObjectExists());
}

// One child goes through the whole life of a link. Times in the calls rise from 2 to 10 because an
// unlink older than the current link is treated as stale. The two event lists at the end cover the
// whole test, so adding a link step in the middle changes them.
TEST_F(ClientPhysicalObjectTest, LinksFollowTheirTimesAndRefuseASecondParent)
{
    TestClientObj* pxParent = new TestClientObj(GUID);
    TestClientObj* pxOther = new TestClientObj(GUID + 1);
    TestClientObj* pxChild = new TestClientObj(GUID + 2);
    Kelto_ReportLimiter& rxReports = ClientObj::GetLinkReportLimiter();
    // The link limiter is separate from the payload limiter and SetUp does not reset it.
    rxReports.Reset();

    ASSERT_TRUE(Deliver(pxChild, KELTO_MSG_LINK_TO_PARENT, WordsCliententityPhysicalobject({GUID, 0x77})));
    EXPECT_EQ(pxChild->GetParentGuid(), GUID);
    // A second link to the same parent is refused quietly, to another one with a report.
    EXPECT_FALSE(pxChild->LinkToParent(GUID, 0x77, 2.0f, true));
    EXPECT_FALSE(pxChild->HasLineOfSight());
    // The linked child answers with the place its animation has in the world, x = 50, and not with
    // a position of its own.
    EXPECT_EQ(pxChild->GetPosition().x, 50.0f);
    EXPECT_EQ(rxReports.GetCount(), 0u);
    EXPECT_FALSE(pxChild->LinkToParent(GUID + 1, 0x77, 3.0f, false));
    EXPECT_EQ(rxReports.GetCount(), 1u);
    EXPECT_EQ(pxChild->GetParentGuid(), GUID);

    // Stale: answered true, nothing changes.
    EXPECT_TRUE(pxChild->UnlinkFromParent(-1.0f));
    EXPECT_EQ(pxChild->GetParentGuid(), GUID);

    EXPECT_TRUE(pxChild->UnlinkFromParent(4.0f));
    EXPECT_FALSE(pxChild->IsLinked());
    EXPECT_EQ(pxChild->GetLinkAttachment(), nullptr);
    // The unlink stamps its own time as well, so later link changes are measured against 4.0.
    EXPECT_EQ(pxChild->GetLinkTime(), 4.0f);
    EXPECT_EQ(pxParent->m_xSkin.m_xLinks.asEvents, (std::vector<std::string>{"remove"}));
    EXPECT_EQ(pxChild->m_xSkin.m_xLinks.uDeleted, 1u);
    // Asks the base class directly to see the stored position: the object keeps the place it had
    // while linked and does not jump back.
    EXPECT_EQ(pxChild->Kelto_Entity_Renderable::GetPosition().x, 50.0f);

    // A parent without an animation fails without a report; a refused attachment is deleted at once.
    pxOther->m_xSkin.m_bHasAnimation = false;
    EXPECT_FALSE(pxChild->LinkToParent(GUID + 1, 0x77, 5.0f, false));
    EXPECT_EQ(rxReports.GetCount(), 1u);
    EXPECT_FALSE(pxChild->LinkToParentSticky(GUID, 0xBAD, 0x10005, Kelto_Vector_3(0, 0, 0), 5.0f));
    EXPECT_EQ(pxChild->GetLinkAttachment(), nullptr);
    // Two of each by now: the first link's attachment went with the unlink, and the sticky one
    // went as soon as marker 0xBAD refused. A leak would leave the first number higher.
    EXPECT_EQ(pxChild->m_xSkin.m_xLinks.uAttachments, pxChild->m_xSkin.m_xLinks.uDeleted);
    EXPECT_EQ(rxReports.GetCount(), 2u);

    // The record's parent links and unlinks once each.
    RecordCliententityPhysicalobject x = MakeRecord();
    x.m_uParentGuid = GUID;
    x.m_uParentMarkerHashID = 0x99;
    // The same parent is repeated in the next update, and then "no parent" is sent twice. Only the
    // first of each pair may act, as updates keep repeating the current state.
    pxChild->ApplyClientUpdate(&x, 6.0f, true, KELTO_MSG_CLIENTUPDATE);
    pxChild->ApplyClientUpdate(&x, 7.0f, true, KELTO_MSG_CLIENTUPDATE);
    x.m_uParentGuid = KELTO_GUID_UNREGISTERED;
    pxChild->ApplyClientUpdate(&x, 8.0f, true, KELTO_MSG_CLIENTUPDATE);
    pxChild->ApplyClientUpdate(&x, 9.0f, true, KELTO_MSG_CLIENTUPDATE);
    EXPECT_FALSE(pxChild->IsLinked());
    // 0x77, 0xBAD and 0x99 in decimal. The refused sticky try is listed because the double logs
    // before it answers, but there is no second "marker 153" for the repeated update.
    EXPECT_EQ(pxChild->m_xSkin.m_xLinks.asEvents,
              (std::vector<std::string>{"marker 119", "sticky 2989", "marker 153"}));
    // Two successful links were undone, so there are two removals; the refused ones never have to
    // be removed.
    EXPECT_EQ(pxParent->m_xSkin.m_xLinks.asEvents, (std::vector<std::string>{"remove", "remove"}));

    // Bone-relative links go to the parent's animation; short payloads are refused.
    ASSERT_TRUE(Deliver(pxChild, KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE, WordsCliententityPhysicalobject({GUID, 4, 0, 0, 0, 0, 0, 0})));
    // Eight words are too few for this message: it is answered as handled, yet no link is made.
    // The direct call that follows shows the link itself works.
    EXPECT_FALSE(pxChild->IsLinked());
    EXPECT_TRUE(pxChild->LinkToParentBoneRelative(GUID, Kelto_Vector_3(0, 0, 0), Kelto_Quat(0, 0, 0, 1), 4, 10.0f, -1));
    EXPECT_EQ(pxParent->m_xSkin.m_xLinks.asEvents.back(), "bone 4");
}

// Covers the two ways a link can end by destruction: the parent goes first, or the child does.
TEST_F(ClientPhysicalObjectTest, ParentGoneAndDestroyedChildUnlink)
{
    TestClientObj* pxParent2 = new TestClientObj(GUID + 10);
    TestClientObj* pxChild2 = new TestClientObj(GUID + 11);
    // Linked through a direct call, so the test picks the link time itself.
    ASSERT_TRUE(pxChild2->LinkToParent(GUID + 10, 1, 1.0f, false));
    // Gone parent: unlinked to 999 with a false answer; the attachment stays until shutdown.
    pxParent2->PreDestructionShutdown();
    delete pxParent2;
    // False because there is no parent left to remove anything from, yet the parent GUID is still
    // cleared so that the child does not keep pointing at a missing object.
    EXPECT_FALSE(pxChild2->UnlinkFromParent(2.0f));
    EXPECT_EQ(pxChild2->GetParentGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_NE(pxChild2->GetLinkAttachment(), nullptr);

    // Destroying a linked child unlinks it from a parent still present, whatever its link time.
    TestClientObj* pxParent3 = new TestClientObj(GUID + 20);
    TestClientObj* pxChild3 = new TestClientObj(GUID + 21);
    // A link time this far ahead would make an ordinary unlink look stale. Destruction must not go
    // through that comparison, or the parent would keep an attachment to a dead child.
    ASSERT_TRUE(pxChild3->LinkToParent(GUID + 20, 1, 1e20f, false));
    // Refers into the child's own skin, so it may be read only until the child is deleted at the
    // end of the test.
    const LinkLog& rxChildLinks = pxChild3->m_xSkin.m_xLinks;
    pxChild3->PreDestructionShutdown();
    EXPECT_EQ(pxParent3->m_xSkin.m_xLinks.asEvents, (std::vector<std::string>{"remove"}));
    EXPECT_FALSE(pxChild3->IsLinked());
    EXPECT_EQ(rxChildLinks.uDeleted, 1u);
    delete pxChild3;
}

// Lines and sounds by handle; a line or sound plays until the test ends it.
class EffectsDoubleCliententityPhysicalobject : public Kelto_PhysicalObject_Effects
{
public:
    void PlayOneShotPFX(u32 uTemplateHash, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, u32 uCreator) override
    {
        // The position is cut to whole units and only x is logged, which is enough to recognise
        // the animation's place at 50.
        asLog.push_back("pfx " + std::to_string(uTemplateHash) + " at " + std::to_string((int)xPosition.x) + " by " +
                        std::to_string(uCreator));
    }
    // 0xDEAD plays the part of an event that does not exist, here and for sounds.
    bool HasDialogueEvent(u32 uHash) override { return uHash != 0xDEAD; }
    // The sign is tested first because -1 stands for "no line" and must not be used as an index.
    bool IsLinePlaying(s32 iHandle) override { return iHandle >= 0 && abLinePlaying[iHandle]; }
    u32 GetPlayingLineHash(s32 iHandle) override { return auLineHash[iHandle]; }
    bool HasLineOfSpeaker(u32) override
    {
        for (u32 u = 0; u < uLines; ++u)
            if (abLinePlaying[u])
                return true;
        return false;
    }
    // Handles are simply indices counted up from 0 and never reused. The arrays hold eight
    // entries, so one test can start at most eight lines, and the same goes for sounds.
    s32 PlayDialogue(u32 uHash, u32) override
    {
        asLog.push_back("line " + std::to_string(uHash));
        auLineHash[uLines] = uHash;
        abLinePlaying[uLines] = true;
        return (s32)uLines++;
    }
    void StopLinesOfSpeaker(u32) override
    {
        asLog.push_back("stop lines");
        for (bool& b : abLinePlaying)
            b = false;
    }
    // Sets the caller's handle to -1 through the reference, which is how the object comes to hold
    // no line.
    void ReleaseDialogueHandle(s32& riHandle) override { riHandle = -1; }
    void SetLinePosition(s32, const Kelto_Vector_3&) override {}
    bool HasSoundEvent(u32 uHash) override { return uHash != 0xDEAD; }
    // Hashes from 100 up count as looping: 100 loops, while 5 and 6 are one-shots.
    bool IsSoundLooping(s32 iHandle) override { return auSoundHash[iHandle] >= 100; }
    bool IsSoundActive(s32 iHandle) override { return abSoundActive[iHandle]; }
    u32 GetSoundEventHash(s32 iHandle) override { return auSoundHash[iHandle]; }
    s32 PlaySound(u32 uHash, const Kelto_Vector_3&, f32, u32, f32) override
    {
        asLog.push_back("sound " + std::to_string(uHash));
        auSoundHash[uSounds] = uHash;
        abSoundActive[uSounds] = true;
        return (s32)uSounds++;
    }
    // Silences the sound but leaves the caller's handle alone. FinishSound does the opposite: it
    // takes the handle away and lets the sound play out.
    void StopSound(s32 iHandle, f32, u32) override
    {
        asLog.push_back("stop sound " + std::to_string(auSoundHash[iHandle]));
        abSoundActive[iHandle] = false;
    }
    void FinishSound(s32& riHandle) override
    {
        asLog.push_back("finish sound " + std::to_string(auSoundHash[riHandle]));
        riHandle = -1;
    }
    void SetSoundPosition(s32, const Kelto_Vector_3&) override {}

    std::vector<std::string> asLog;
    u32 auLineHash[8] = {};
    bool abLinePlaying[8] = {};
    u32 uLines = 0;
    u32 auSoundHash[8] = {};
    bool abSoundActive[8] = {};
    u32 uSounds = 0;
};

class ClientEffectsTest : public ClientPhysicalObjectTest
{
protected:
    void SetUp() override
    {
        ClientPhysicalObjectTest::SetUp();
        ClientObj::SetEffects(&m_xEffects);
    }
    void TearDown() override
    {
        // Entities go first, while the effects double is still installed, as their destruction may
        // still call it. It is then uninstalled because it is a member of this fixture and dies
        // with it.
        Kelto_Entity_System::DestroyAllEntities();
        ClientObj::SetEffects(nullptr);
        ClientPhysicalObjectTest::TearDown();
    }
    EffectsDoubleCliententityPhysicalobject m_xEffects;
};

// Separates two refusals: an inactive object drops the effect without a report, whereas a template
// of 0 is a bad payload and is reported.
TEST_F(ClientEffectsTest, PfxPlaysOnlyOnAnActiveAnimatedObjectWithATemplate)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    pxObject->SetActive(false);
    ASSERT_FALSE(pxObject->IsActive());
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({7, 0, 0})));
    EXPECT_TRUE(m_xEffects.asLog.empty());
    EXPECT_EQ(ClientObj::GetPayloadReportLimiter().GetCount(), 0u);

    pxObject->SetActive(true);
    ASSERT_TRUE(pxObject->IsActive());
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({0, 0, 0})));
    EXPECT_EQ(ClientObj::GetPayloadReportLimiter().GetCount(), 1u);
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({7, 0, 0})));
    // The 50 is the place of the skin's animation; the object itself was never moved from the
    // origin.
    EXPECT_EQ(m_xEffects.asLog, (std::vector<std::string>{"pfx 7 at 50 by 21001"}));
}

// A one-shot goes to the effects interface and shows in its log, while an effect that stays
// becomes an attachment of the animation and shows in the effect service. The third word of the
// message chooses between them.
TEST_F(ClientEffectsTest, EffectsAtMarkersAndBonesRideOnTheObjectsAnimation)
{
    Kelto_TestPFXService xPFX;
    Kelto_Animation xAnimation(
        Kelto_TestMarkerSkin("po_fx_skin", 2, {{0x31u, Kelto_Vector_3(0.0f, 2.0f, 0.0f)}})->GetHashID());
    xAnimation.SetPositionAndOrientation(Kelto_Vector_3(50.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    TestClientObj* pxObject = new TestClientObj(GUID);
    // Points at a local of this test, while the object lives on until TearDown, so the pointer is
    // cleared again at the end.
    pxObject->m_xSkin.m_pxAnimationInstance = &xAnimation;

    // A one-shot effect at the marker, then an effect that stays on it.
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({7, 0x31, 0})));
    EXPECT_EQ(m_xEffects.asLog, (std::vector<std::string>{"pfx 7 at 50 by 21001"}));
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({8, 0x31, 1})));
    Kelto_AnimationAttachment* pxAtMarker = xAnimation.GetFirstAttachment();
    ASSERT_NE(pxAtMarker, nullptr);
    EXPECT_EQ(pxAtMarker->GetTypeID(), Kelto_GetHashID("Kelto_AnimationAttachment_PFX"));
    // Only template 8 is counted: the one-shot with template 7 never came to this service.
    ASSERT_EQ(xPFX.m_auCreatedTemplates.size(), 1u);
    EXPECT_EQ(xPFX.m_auCreatedTemplates[0], 8u);
    EXPECT_EQ(xPFX.m_auCreators[0], GUID);

    // Without a marker it goes on bone 0; the bone message puts it on the bone it names.
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({9, 0, 1})));
    // New attachments are put at the front of the list, so the first one is always the latest. The
    // checks here and below rely on that.
    Kelto_AnimationAttachment* pxOnBone = xAnimation.GetFirstAttachment();
    ASSERT_NE(pxOnBone, pxAtMarker);
    EXPECT_EQ(pxOnBone->GetTypeID(), Kelto_GetHashID("Kelto_AnimationAttachment_BoneRelativePFX"));
    EXPECT_EQ(pxOnBone->GetBoneIndex(), 0);
    // Template and bone as words, followed by six floats, 32 bytes in all.
    std::vector<u8> auc = WordsCliententityPhysicalobject({10, 1});
    const f32 afPlace[6] = {50.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    for (f32 f : afPlace)
    {
        u32 u;
        std::memcpy(&u, &f, 4);
        // Appends the low byte first, which agrees with the memcpy packing of the two leading
        // words on a little-endian machine.
        for (int i = 0; i < 4; ++i)
            auc.push_back(static_cast<u8>(u >> (8 * i)));
    }
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_ATTACH_BONERELATIVE_PFX, auc));
    ASSERT_NE(xAnimation.GetFirstAttachment(), pxOnBone);
    EXPECT_EQ(xAnimation.GetFirstAttachment()->GetBoneIndex(), 1);
    EXPECT_EQ(xPFX.m_auCreatedTemplates.size(), 3u);

    // A marker the animation lacks is reported, and its failed attachment is gone.
    const u32 uReports = ClientObj::GetPayloadReportLimiter().GetCount();
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_PFX_ON_ENTITY, WordsCliententityPhysicalobject({11, 0x99, 1})));
    EXPECT_EQ(ClientObj::GetPayloadReportLimiter().GetCount(), uReports + 1);
    xAnimation.DestroyAttachments();
    // Templates 8, 9 and 10 were released with the attachments just destroyed. The fourth release
    // belongs to template 11, which was created before its marker was found to be missing.
    EXPECT_EQ(xPFX.m_auReleases.size(), 4u) << "every effect made was released once";
    pxObject->m_xSkin.m_pxAnimationInstance = nullptr;
}

TEST_F(ClientEffectsTest, ASecondLineWaitsUnlessItInterrupts)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    const struct
    {
        u32 uHash;
        u8 ucInterrupt;
    } axRequests[] = {{11, 0}, {12, 0}, {13, 1}, {0xDEAD, 1}, {0, 1}};
    for (const auto& r : axRequests)
    {
        std::vector<u8> auc = WordsCliententityPhysicalobject({r.uHash, r.ucInterrupt});
        // The payload is the hash plus one byte. Cutting the second word down to its first byte
        // keeps the interrupt flag on a little-endian machine.
        auc.resize(5);
        EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAY_DIALOGUE_EVENT, auc));
    }
    EXPECT_EQ(m_xEffects.asLog, (std::vector<std::string>{"line 11", "stop lines", "line 13"}));
    EXPECT_TRUE(pxObject->IsDialoguePlaying(13));
    EXPECT_FALSE(pxObject->IsDialoguePlaying(11));
    // A line that ended gives up its handle on the next frame.
    m_xEffects.abLinePlaying[1] = false;
    pxObject->UpdateDialoguePosition();
    EXPECT_EQ(pxObject->GetDialogueHandle(), -1);
    EXPECT_FALSE(pxObject->IsDialoguePlaying(0));
}

TEST_F(ClientEffectsTest, ANewSoundStopsALoopingHeldSoundAndLetsAOneShotFinish)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    // Sound 100 loops and would never end by itself, so it is stopped when 5 arrives. Sound 5 is a
    // one-shot and is left to play out when 6 arrives. The unknown sound between them is rejected
    // before the held sound is touched, so "finish sound 5" comes only with 6.
    for (u32 uHash : {100u, 5u, 0xDEADu, 6u})
        EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_PLAYSOUNDEVENT, WordsCliententityPhysicalobject({uHash})));
    EXPECT_EQ(m_xEffects.asLog,
              (std::vector<std::string>{"sound 100", "stop sound 100", "sound 5", "finish sound 5", "sound 6"}));
    EXPECT_TRUE(pxObject->IsSoundEventPlaying(6));
    EXPECT_FALSE(pxObject->IsSoundEventPlaying(5));
    // Index 2 is sound 6, because the unknown event never received a handle.
    m_xEffects.abSoundActive[2] = false;
    pxObject->UpdateSoundPosition();
    EXPECT_EQ(pxObject->GetSoundHandle(), -1);
    EXPECT_FALSE(pxObject->IsSoundEventPlaying(0));
}

// A local call has to be sent on, but a received message must not be, or machines would pass it
// back and forth without end.
TEST_F(ClientPhysicalObjectTest, HidingForACutsceneReachesTheOtherMachinesOnce)
{
    TestServerEntity* pxServer = new TestServerEntity(KeltoEntityClass_PhysicalObject, GUID);
    TestClientObj* pxObject = new TestClientObj(GUID);
    // Drops what creating the two entities may have sent, so that the count of one below belongs
    // to the hide call.
    Events().clear();
    pxObject->SetHiddenForCutscene(true);
    EXPECT_TRUE(pxObject->IsHidden());
    const std::vector<std::string> asSent = TakeEvents();
    ASSERT_EQ(asSent.size(), 1u);
    EXPECT_EQ(asSent[0], "server-entity-" + std::to_string(GUID) + " 165 to " + std::to_string(GUID));

    // The message applies here without being sent again.
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_HIDEFORCUTSCENE, {0}));
    EXPECT_FALSE(pxObject->IsHidden());
    EXPECT_TRUE(TakeEvents().empty());
    // What rides on the object's animation is hidden and shown with it.
    EXPECT_EQ(pxObject->m_xSkin.m_abAttachmentsHidden, (std::vector<bool>{true, false}));
    pxServer->MarkForDestruction();
}

// Five tests are made but the skin is asked only twice, for the hit and for the miss. The cheaper
// reasons to skip an object are checked before the ray test.
TEST_F(ClientPhysicalObjectTest, LineOfSightTestsTheSkinOfAVisibleObject)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    pxObject->SetPositionAndOrientation(Kelto_Vector_3(2.0f, 0.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    pxObject->m_xSkin.m_bRayHits = true;
    // The last argument is the entity to ignore; here it is a GUID other than the object's own, so
    // the object takes part.
    Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), GUID + 100);
    Kelto_LOS_Result xResult;
    xResult.Initialise(100.0f);
    ASSERT_TRUE(pxObject->TestLineOfSight(xInput, xResult));
    EXPECT_EQ(xResult.m_uEntityHit, GUID);
    ASSERT_EQ(pxObject->m_xSkin.m_axRayTestedAt.size(), 1u);
    EXPECT_EQ(pxObject->m_xSkin.m_axRayTestedAt[0].x, 2.0f);

    // Missed, ignored, left out of line of sight or hidden: no hit, and only a miss asks the skin.
    pxObject->m_xSkin.m_bRayHits = false;
    EXPECT_FALSE(pxObject->TestLineOfSight(xInput, xResult));
    pxObject->m_xSkin.m_bRayHits = true;
    xInput.m_uEntityToIgnore = GUID;
    EXPECT_FALSE(pxObject->TestLineOfSight(xInput, xResult));
    xInput.m_uEntityToIgnore = GUID + 100;
    pxObject->SetLineOfSightExcluded(true);
    EXPECT_FALSE(pxObject->TestLineOfSight(xInput, xResult));
    pxObject->SetLineOfSightExcluded(false);
    Deliver(pxObject, KELTO_MSG_HIDEFORCUTSCENE, {1});
    EXPECT_FALSE(pxObject->TestLineOfSight(xInput, xResult));
    // The ignored, excluded and hidden cases added nothing to the two earlier entries.
    EXPECT_EQ(pxObject->m_xSkin.m_axRayTestedAt.size(), 2u);
}

TEST_F(ClientPhysicalObjectTest, LineOfSightBoundsComeFromTheSkinPlacedAtTheObjectOrAreItsPlace)
{
    // Collects asserts raised during the test, so that the last line can require that the fallback
    // boxes caused none.
    Kelto_TestAssertCapture xCapture;
    TestClientObj* pxObject = new TestClientObj(GUID);
    pxObject->SetPositionAndOrientation(Kelto_Vector_3(4.0f, 1.0f, -3.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    // The skin's bounds, its animation first put where the object stands.
    pxObject->m_xSkin.m_bKnowsBounds = true;
    Kelto_Bounding_Box xBox;
    pxObject->GetLineOfSightAABB(xBox);
    // The skin was last put at the origin. Had it not been moved first, its box would have been
    // around (0, 0, 0).
    EXPECT_EQ(pxObject->m_xSkin.m_xPosition, Kelto_Vector_3(4.0f, 1.0f, -3.0f));
    EXPECT_EQ(xBox.MinX, 3.0f);
    EXPECT_EQ(xBox.MaxY, 3.0f);
    EXPECT_EQ(xBox.MaxZ, -2.0f);
    // A skin that knows no bounds, and no skin at all: the point where the object stands.
    pxObject->m_xSkin.m_bKnowsBounds = false;
    Kelto_Bounding_Box xPoint;
    pxObject->GetRenderBoundingBox(xPoint);
    EXPECT_EQ(xPoint.GetCentre(), Kelto_Vector_3(4.0f, 1.0f, -3.0f));
    // A box without extent, centred on the object, and not an unset one that would spoil later
    // comparisons.
    EXPECT_EQ(xPoint.MaxX - xPoint.MinX, 0.0f);
    pxObject->SetSkin(nullptr);
    Kelto_Bounding_Box xBare;
    pxObject->GetLineOfSightAABB(xBare);
    EXPECT_EQ(xBare.GetCentre(), Kelto_Vector_3(4.0f, 1.0f, -3.0f));
    EXPECT_TRUE(Kelto_Entity_Renderable::IsValidAndSensiblySized(xBare));
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

// An actor this machine draws no skin for (a player's, on the dedicated server) is still a body
// that bullets and sight lines meet: its server twin's collision box, not the point at its feet.
TEST_F(ClientPhysicalObjectTest, AnObjectWithoutASkinIsMetAtItsServerTwinsCollisionBox)
{
    // Bodies are created in the loop and destroyed there as well, before the matching Shutdown at
    // the end.
    Kelto_Physics_System::Initialise();
    // A standing soldier's box, the model's -y up.
    Kelto_CollisionObject_Box xStanding(-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f);
    // The same checks run for both ways of having no usable skin, and the results must agree.
    for (bool bSkinObject : {false, true})
    {
        // The client object of the first round is still around in the second, so the pair gets a
        // new GUID.
        const u32 uGuid = GUID + (bSkinObject ? 1 : 0);
        ServerHalf* pxServer = new ServerHalf(uGuid);
        Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        pxBody->SetCollisionProxyData(&xStanding);
        pxServer->SetPhysicsObject(pxBody);
        TestClientObj* pxObject = new TestClientObj(uGuid);
        // No skin at all, or a skin object whose model gives no bounds and no hit.
        if (!bSkinObject)
            pxObject->SetSkin(nullptr);
        pxObject->SetPositionAndOrientation(Kelto_Vector_3(10.0f, 0.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);

        Kelto_Bounding_Box xBox;
        pxObject->GetLineOfSightAABB(xBox);
        // The box is centred on the object in x: 10 - 0.3 = 9.7 and 10 + 0.3 = 10.3. Heights run
        // from -1.8 to 0 because up is negative y.
        EXPECT_NEAR(xBox.MinX, 9.7f, 1e-5f) << bSkinObject;
        EXPECT_NEAR(xBox.MaxX, 10.3f, 1e-5f) << bSkinObject;
        EXPECT_NEAR(xBox.MinY, -1.8f, 1e-5f) << bSkinObject;
        EXPECT_NEAR(xBox.MaxY, 0.0f, 1e-5f) << bSkinObject;
        const struct
        {
            const char* szName;
            f32 fHeight;
            bool bHit;
        } axRays[] = {{"at the chest", 1.0f, true}, {"at the eyes", 1.6f, true}, {"over the head", 2.5f, false}};
        for (const auto& c : axRays)
        {
            // The height is negated for the same reason: 1.6 starts the ray at y = -1.6, inside
            // the box, and 2.5 starts it at -2.5, beyond the top at -1.8.
            Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, -c.fHeight, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), uGuid + 100);
            Kelto_LOS_Result xResult;
            xResult.Initialise(100.0f);
            EXPECT_EQ(pxObject->TestLineOfSight(xInput, xResult), c.bHit) << c.szName << " " << bSkinObject;
            if (c.bHit)
            {
                EXPECT_EQ(xResult.m_uEntityHit, uGuid) << c.szName;
                // From x = 0 to the near face at 9.7, not to the object's centre at 10.
                EXPECT_NEAR(xResult.m_fDistanceToIntersection, 9.7f, 1e-4f) << c.szName;
            }
        }
        // Without a body either: the point where it stands, met by nothing.
        pxServer->SetPhysicsObject(nullptr);
        // The server lets go of the body in the line before, so it never holds a pointer to a
        // destroyed one.
        Kelto_Physics_Object::Destroy(pxBody);
        Kelto_Bounding_Box xPoint;
        pxObject->GetLineOfSightAABB(xPoint);
        EXPECT_EQ(xPoint.MaxY - xPoint.MinY, 0.0f);
        // The ray that hit the chest a moment ago; without the body it has nothing to meet.
        Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, -1.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), uGuid + 100);
        Kelto_LOS_Result xResult;
        xResult.Initialise(100.0f);
        EXPECT_FALSE(pxObject->TestLineOfSight(xInput, xResult));
        pxServer->MarkForDestruction();
    }
    Kelto_Physics_System::Shutdown();
}

// The skin is moved only for an object that is moving and not in the skybox. The skin double's
// position serves as the sign of whether it was told anything.
TEST_F(ClientPhysicalObjectTest, RenderTransformFollowsTheObjectOrItsParent)
{
    TestClientObj* pxObject = new TestClientObj(GUID);
    pxObject->SetPositionAndOrientation(Kelto_Vector_3(7.0f, 0.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), 0.0f);
    // Standing still, the skin keeps where it was put.
    pxObject->UpdateRenderTransform();
    // The object stands at 7, but the skin still has its starting 0 because nothing is moving.
    EXPECT_EQ(pxObject->m_xSkin.m_xPosition.x, 0.0f);
    pxObject->SetMoving(true);
    pxObject->UpdateRenderTransform();
    EXPECT_EQ(pxObject->m_xSkin.m_xPosition.x, 7.0f);

    // A skybox object is left to the skybox pass.
    pxObject->m_xSkin.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // The object is still moving here, so the flag alone is what keeps the skin untouched.
    pxObject->SetSkyboxObject(true);
    pxObject->UpdateRenderTransform();
    EXPECT_EQ(pxObject->m_xSkin.m_xPosition.x, 0.0f);
    pxObject->SetSkyboxObject(false);

    // Linked, the object takes its animation's place in the world.
    TestClientObj* pxParent = new TestClientObj(GUID + 1);
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_LINK_TO_PARENT, WordsCliententityPhysicalobject({GUID + 1, 0x77})));
    pxObject->UpdateRenderTransform();
    EXPECT_EQ(pxObject->Kelto_Entity_Renderable::GetPosition().x, 50.0f);
    pxParent->MarkForDestruction();
}
} // namespace

namespace
{
// An object whose owner keeps an animation of its own, as an actor's handler does.
class AnimatedClientObj : public TestClientObj
{
public:
    // Kelto_Entity is a virtual base, so the most derived class constructs it and the initialiser
    // in TestClientObj is skipped. Without the entry here the GUID would not get through.
    explicit AnimatedClientObj(u32 uGuid) : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), TestClientObj(uGuid) {}
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
    Kelto_Animation* m_pxAnimation = nullptr;
};
} // namespace

// The controller counts its updates, which shows that a frame advances the animation once and not
// twice, say from both the object and its owner.
TEST_F(ClientPhysicalObjectTest, TheFrameAdvancesTheOwnersAnimationOnceAndPlacesItAtTheObject)
{
    Kelto_TestClock xClock;
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("clientobject_frame_skin", 3);
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    Kelto_TestAnimController* pxController = Kelto_TestAnimController::Add(xAnimation, 0x5A11u, 1, nullptr);
    ASSERT_NE(pxController, nullptr);

    AnimatedClientObj* pxObject = new AnimatedClientObj(GUID);
    Kelto_Matrix_3x3 xFacing;
    xFacing.SetIdentity();
    pxObject->Kelto_Entity_Renderable::SetTransform(Kelto_Vector_3(4.0f, 1.0f, -6.0f), xFacing);
    // Without an animation the frame has nothing to advance.
    xClock.StepFrames(1, 0.1f);
    pxObject->Update();
    EXPECT_EQ(pxController->m_iUpdates, 0);

    pxObject->m_pxAnimation = &xAnimation;
    for (int i = 1; i <= 3; ++i)
    {
        // The clock has to move before each Update, so that a new frame with time in it is there
        // to be advanced.
        xClock.StepFrames(1, 0.1f);
        pxObject->Update();
        EXPECT_EQ(pxController->m_iUpdates, i) << "one step a frame";
    }
    // The object was placed before the animation was given to it, so the frame must have carried
    // the position over.
    EXPECT_FLOAT_EQ(xAnimation.GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(xAnimation.GetPosition().z, -6.0f);
    // The animation goes before the object does.
    pxObject->m_pxAnimation = nullptr;
}

// A server object's markers are those of its client copy's model: its animation's marker points
// and bones, in the world or in the model.
TEST_F(ClientPhysicalObjectTest, AServerObjectsMarkerIsReadFromItsClientCopysAnimation)
{
    const u32 uMuzzle = 0x1A7D2u;
    const u32 uSecondBone = 0xB0E1u;
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("serverobject_marker_skin", 3);
    ASSERT_NE(pxSkin, nullptr);
    // Markers are added only if the skin has none, so that a hierarchy that already carries them
    // does not get a second copy.
    if (pxSkin->GetSkeleton().m_axMarkerPoints.empty())
    {
        Kelto_Hierarchy_MarkerPoint xMarker;
        xMarker.m_afPosition[2] = 0.5f;
        // Steps over 0, 4 and 8, the diagonal of the 3x3 matrix, which makes the orientation the
        // identity.
        for (int k = 0; k < 9; k += 4)
            xMarker.m_afOrientation[k] = 1.0f;
        xMarker.m_iBoneIndex = -1;
        xMarker.m_uNameHash = uMuzzle;
        pxSkin->GetSkeleton().m_axMarkerPoints.push_back(xMarker);
        pxSkin->GetSkeleton().m_bHasMarkerPoints = true;
    }
    // One hash for each of the three bones; only bone 1 gets a name that can be found.
    pxSkin->m_auBoneHashes.assign(3, 0u);
    pxSkin->m_auBoneHashes[1] = uSecondBone;
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    Kelto_Matrix_3x3 xFacing;
    xFacing.SetIdentity();
    xAnimation.SetPositionAndOrientation(Kelto_Vector_3(4.0f, 1.0f, -6.0f), xFacing);

    ServerHalf* pxServer = new ServerHalf(GUID);
    // A value that no marker or bone here has, so a failed lookup that still wrote to its output
    // would be noticed.
    const Kelto_Vector_3 xUntouched(-7.0f, -7.0f, -7.0f);
    Kelto_Vector_3 xAt = xUntouched;
    Kelto_Matrix_3x3 xOrientation;
    EXPECT_FALSE(pxServer->GetMarkerTransform(uMuzzle, &xAt, &xOrientation, true, -1, false)) << "no client copy";
    AnimatedClientObj* pxClient = new AnimatedClientObj(GUID);
    EXPECT_FALSE(pxServer->GetMarkerTransform(uMuzzle, &xAt, &xOrientation, true, -1, false)) << "no animation";
    pxClient->m_pxAnimation = &xAnimation;

    // With the animation at (4, 1, -6), the marker's offset of 0.5 in z gives -5.5 in the world
    // and just (0, 0, 0.5) in the model. The second bone comes out one unit further along x.
    // Markers and bones are searched separately, so the last argument has to match the kind of
    // name.
    const struct
    {
        u32 uHash;
        bool bWorld;
        bool bBone;
        bool bFound;
        Kelto_Vector_3 xWhere;
    } axCases[] = {
        {uMuzzle, true, false, true, Kelto_Vector_3(4.0f, 1.0f, -5.5f)},
        {uMuzzle, false, false, true, Kelto_Vector_3(0.0f, 0.0f, 0.5f)},
        {uSecondBone, true, true, true, Kelto_Vector_3(5.0f, 1.0f, -6.0f)},
        {uSecondBone, false, false, false, xUntouched}, // a bone's name is no marker point
        {uMuzzle, true, true, false, xUntouched},       // nor a marker's a bone
        {0x5EEu, true, false, false, xUntouched},
        {0u, true, false, false, xUntouched},
    };
    for (const auto& x : axCases)
    {
        // Reset for each case, otherwise the result of an earlier hit would pass for an output
        // left alone.
        xAt = xUntouched;
        EXPECT_EQ(pxServer->GetMarkerTransform(x.uHash, &xAt, &xOrientation, x.bWorld, -1, x.bBone), x.bFound)
            << std::hex << x.uHash << " world " << x.bWorld << " bone " << x.bBone;
        EXPECT_NEAR(xAt.x, x.xWhere.x, 1e-4f);
        EXPECT_NEAR(xAt.y, x.xWhere.y, 1e-4f);
        EXPECT_NEAR(xAt.z, x.xWhere.z, 1e-4f);
    }
    // Neither output is needed.
    EXPECT_TRUE(pxServer->GetMarkerTransform(uMuzzle, nullptr, nullptr, true, -1, false));

    // A copy on its way out no longer answers.
    pxClient->MarkForDestruction();
    EXPECT_FALSE(pxServer->GetMarkerTransform(uMuzzle, &xAt, &xOrientation, true, -1, false));
    // The animation is a local and ends with this test, while the client copy has only been
    // marked, so it must not keep the pointer.
    pxClient->m_pxAnimation = nullptr;
    pxServer->MarkForDestruction();
}

// Moves look for an animation in a fixed order: the skin's first, then the owner's through an
// adapter, and otherwise none.
TEST_F(ClientPhysicalObjectTest, MovesPlayOnTheSkinsAnimationElseOnTheOwnersOwn)
{
    Kelto_Hierarchy* pxSkin = Kelto_TestAnimationSkin("clientobject_move_skin", 3);
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xOwn(pxSkin->GetHashID());
    Kelto_Animation xReplaced(pxSkin->GetHashID());
    AnimatedClientObj* pxObject = new AnimatedClientObj(GUID);
    EXPECT_EQ(pxObject->GetMoveAnimation(), nullptr) << "no animation anywhere";

    // The owner's own animation, through one adapter while it lasts.
    pxObject->m_pxAnimation = &xOwn;
    // The object keeps the adapter it makes: a second call returns the same pointer, so a move
    // holding it is not left with a stale one while the animation stays the same.
    Kelto_MoveAnimation* pxFirst = pxObject->GetMoveAnimation();
    auto* pxAdapter = dynamic_cast<Kelto_MoveAnimation_AnimationInstance*>(pxFirst);
    ASSERT_NE(pxAdapter, nullptr);
    EXPECT_EQ(&pxAdapter->GetAnimation(), &xOwn);
    EXPECT_EQ(pxObject->GetMoveAnimation(), pxFirst);
    // Another animation of the owner's is the one the moves play on from then on.
    pxObject->m_pxAnimation = &xReplaced;
    // The adapter is fetched anew and checked by the animation behind it. The earlier pointer is
    // not used after this, as its adapter may have been replaced.
    auto* pxSecond = dynamic_cast<Kelto_MoveAnimation_AnimationInstance*>(pxObject->GetMoveAnimation());
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_EQ(&pxSecond->GetAnimation(), &xReplaced);

    // A skin that carries the animation goes first.
    Kelto_MoveAnimation_AnimationInstance xSkinAnimation(xOwn);
    pxObject->m_xSkin.m_pxMoveAnimation = &xSkinAnimation;
    // The owner still has xReplaced at this point, so getting the skin's adapter back proves the
    // order and not just a lack of alternatives.
    EXPECT_EQ(pxObject->GetMoveAnimation(), &xSkinAnimation);
    pxObject->m_xSkin.m_pxMoveAnimation = nullptr;
    pxObject->m_pxAnimation = nullptr;
    // With both sources cleared the answer is null again; an adapter left over from before must
    // not be returned, since its animation is about to go.
    EXPECT_EQ(pxObject->GetMoveAnimation(), nullptr);
}
