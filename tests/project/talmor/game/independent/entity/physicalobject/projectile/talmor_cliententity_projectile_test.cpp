/*
 * Runs client projectiles through creation, messages, frame updates and deletion against a test
 * server, and checks what they ask of the presentation, sound, particle and kill feed systems. The
 * fixture loads one blueprint record and one looping sound event, then installs a recording
 * presentation and a sound report hook. Tests build serialised records, wrap them in network
 * messages and hand them to the projectile, so the wire sizes are exercised as well as the
 * behaviour. The recorded sounds and the projectile's presentation pointer are static and outlive
 * a test, so SetUp must clear or install them and TearDown must detach them. Tests that need the
 * projectile's default presentation replace the recorder themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_instance.h"
#include "kelto/independent/sound/kelto_soundevent_storage.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect_template.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_trail_template.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_cliententity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ClientProjectile_GenericProjectile ClientCliententityProjectile;
typedef Talmor_GenericProjectileData Data;
const u32 CLIENTENTITY_PROJECTILE_TYPE = Data::uBLUEPRINT_TYPE;
// Serves as the hash of the one blueprint record loaded in SetUp, and each projectile record built
// here names it, so projectiles find their data through this value.
const u32 TRAILED = 0x6530;
// The data's looping sound, which reports itself to the AI as a grenade.
const u32 LOOP_SOUND = 0x73;
// Set on the event in SetUp and expected back unchanged in the report callback.
const u32 LOOP_SOUND_REPORT = 0x10005;
const u32 LOOP_SOUND_BANK = 0x51A7C0DEu;

// What the sound system told the AI.
struct HeardSound
{
    // Holds the GUID of the projectile that plays the sound; the loop sound test expects 6535 here
    // for the projectile made with that GUID.
    s32 iSource;
    Kelto_Vector_3 xPosition;
    u32 uReport;
};
// The list sits in a function so that the plain callback below, which carries no context pointer,
// can reach it. It is static, so entries last from one test to the next until SetUp clears them.
std::vector<HeardSound>& Heard()
{
    static std::vector<HeardSound> s_ax;
    return s_ax;
}
void HearClientProjectileSound(s32 iSource, const Kelto_Vector_3* pxPosition, u32 uReport, f32)
{
    // A report without a position is stored as (-1, -1, -1), so the comparison with the
    // projectile's real position fails visibly instead of a null pointer being read.
    Heard().push_back({iSource, pxPosition ? *pxPosition : Kelto_Vector_3(-1.0f, -1.0f, -1.0f), uReport});
}

// Builds one blueprint parameter from its key hash and integer value; the other fields are the
// same for each parameter used here.
TestParam CLIENTENTITY_PROJECTILE_H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

// Records what the projectile asks to be shown.
class Presentation : public Talmor_ClientProjectile_Presentation
{
public:
    u32 CreateAnimation(u32, u32, bool& rbRestAdded) override
    {
        rbRestAdded = true;
        // The handles returned by this class are fixed, non-zero numbers, so a projectile can tell
        // them from the 0 that stands for no trail effect.
        return 50;
    }
    void DestroyAnimation(u32) override {}
    // Answers the same for whatever animation and marker is asked about; a test flips the flag to
    // choose between a free trail and one held at a marker.
    bool HasMarker(u32, u32) override { return m_bHasMarker; }
    u32 AttachObject(u32, u32, u32) override { return 60; }
    void DestroyAttachment(u32) override {}
    void ResetAnimationOffset(u32) override { ++m_uOffsetResets; }
    // Keeps just the arguments of the latest call, while the count runs on over the whole test.
    // The count doubles as the handle: the first effect is 1, the second 2, so no handle is 0.
    u32 CreateEffect(u32 uEffect, const Kelto_Vector_3&, const Kelto_Matrix_3x3&, u32 uFlags, u32 uCreator, f32 fScale) override
    {
        m_uEffect = uEffect;
        m_uFlags = uFlags;
        m_uCreator = uCreator;
        m_fScale = fScale;
        return ++m_uCreated;
    }
    // Counts calls without recording where the effect went, so tests using this class can check
    // that a trail is moved but not its position.
    void MoveEffect(u32, const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override { ++m_uMoves; }
    void StopEmitting(u32) override { ++m_uStops; }
    u32 AttachEffect(u32, u32, u32) override { return 70; }

    // Starts false, so a projectile gets a free-standing trail unless the test says otherwise.
    bool m_bHasMarker = false;
    u32 m_uEffect = 0, m_uFlags = 0, m_uCreator = 0, m_uCreated = 0, m_uMoves = 0, m_uStops = 0;
    u32 m_uOffsetResets = 0;
    f32 m_fScale = 0.0f;
};

// A link that always takes, made by an animation that counts the links it makes.
class MarkerLink : public Kelto_PhysicalObject_LinkAttachment
{
public:
    bool AttachAtMarker(Kelto_PhysicalObject_Skin&, u32) override { return true; }
    void SetHiddenFlag(bool) override {}
    void ClearLineOfSightFlag() override {}
};

// Stands in for a projectile's skin. Its counter shows whether a link message really made a new
// link or was recognised as the link already held, which the projectile's own state cannot show.
class LinkingAnimation : public kelto_attachment_test::AnimationDouble
{
public:
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        ++m_uLinks;
        return new MarkerLink;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override { return true; }
    u32 m_uLinks = 0;
};

// Gives each test a running server with one projectile blueprint, a looping sound and a recording
// presentation. Tests call Make to get a projectile and delete it themselves before the fixture is
// torn down.
class ClientProjectileTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Talmor_Settings::SetIsSinglePlayer(false);
        Data::ClearAll();
        Kelto_Blueprint_System::Reset();
        // One record whose four parameters carry the values 0xABC, 0x71, 0x72 and 0x73. The tests
        // meet two of them again: 0x71 as the trail effect and 0x73 as the looping sound.
        const TestType xProjectiles = {
            CLIENTENTITY_PROJECTILE_TYPE, {{TRAILED, TRAILED, 0, {CLIENTENTITY_PROJECTILE_H(0x0035E57D, 0xABC), CLIENTENTITY_PROJECTILE_H(0x599CBA04, 0x71), CLIENTENTITY_PROJECTILE_H(0x0054AA30, 0x72), CLIENTENTITY_PROJECTILE_H(0x0688C90F, 0x73)}}}};
        LoadTestBody(WriteTestBody(3, false, {xProjectiles}), false);
        ASSERT_TRUE(StartServer(false, 1));
        // The projectile class is given the address of a fixture member, so TearDown has to take
        // it away again before the fixture is destroyed.
        ClientCliententityProjectile::SetPresentation(&m_xShow);
        // The sound system as this server runs it: no voices, the AI's report hook installed.
        Kelto_Audio_System::SetPlatformHooks(nullptr);
        Kelto_Sound_Mixer_System::Initialise();
        Kelto_SoundEvent_System::ResetModule();
        Kelto_SoundEvent_System::Initialise();
        Kelto_Resource_System::CreateResourceBank(LOOP_SOUND_BANK, "TestLevel51", 0);
        // AddSample and AddEvent below take no bank argument, so the bank is created and made
        // current before either is called.
        Kelto_Resource_System::SetCurrentResourceBank(LOOP_SOUND_BANK);
        bool bExisted = false;
        Kelto_SoundSample* pxSample = Kelto_SoundEvent_Storage::AddSample("ProjectileLoop_sample", &bExisted);
        pxSample->m_bLooping = true;
        m_pxLoop = Kelto_SoundEvent_Storage::AddEvent("ProjectileLoop", &bExisted, LOOP_SOUND);
        // The event gets exactly one playable, so cycling through its playables always picks the
        // same looping sample.
        m_pxLoop->m_apxPlayables.assign(1, pxSample);
        m_pxLoop->SetPlaybackType(KELTO_PT_CYCLE);
        m_pxLoop->m_bLooping = true;
        m_pxLoop->m_uReportValue = LOOP_SOUND_REPORT;
        // Emptied before the hook goes in, so that index 0 is the first sound of this test and not
        // one left by an earlier test.
        Heard().clear();
        Kelto_SoundEvent_System::SetSoundReportCallback(&HearClientProjectileSound, true);
    }
    void TearDown() override
    {
        // The hook is removed first, so taking the sound system down cannot add further entries to
        // the list.
        Kelto_SoundEvent_System::SetSoundReportCallback(nullptr, false);
        Kelto_SoundEvent_System::ResetModule();
        // The loop sound test destroys this bank itself, so it may already be gone here; the
        // lookup gives a negative index in that case.
        if (Kelto_Resource_System::FindResourceBankIndex(LOOP_SOUND_BANK) >= 0)
            Kelto_Resource_System::DestroyResourceBank(LOOP_SOUND_BANK);
        Kelto_Sound_Mixer_System::Shutdown();
        ClientCliententityProjectile::SetPresentation(nullptr);
        NetworkFixture::TearDown();
        // The multiplayer switch set up above would change how later tests' messages are packed.
        Talmor_Settings::ResetState();
        // Physics objects are destroyed while the physics system they belong to is still up; the
        // shutdown comes after.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Data::ClearAll();
        Kelto_Blueprint_System::Shutdown();
    }

    // Wraps a payload in a message addressed to the generic projectile class. uSize may be smaller
    // than the buffer behind pData, which is how tests produce truncated messages. The caller must
    // hand the result to FreeMessage.
    static Kelto_Message* Message(u16 usID, const void* pData, u32 uSize, f32 fTime = 0.0f)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
        // Messages without a payload are built with a null pData, and memcpy must not be given a
        // null pointer even for zero bytes.
        if (uSize)
            std::memcpy(pxMessage->GetData(), pData, uSize);
        pxMessage->SetTime(fTime);
        return pxMessage;
    }

    // Gives a valid baseline update: identity rotation, no parent, full set of blueprint fields
    // and target 6540. Tests change single fields afterwards, so a changed value seen on the
    // projectile must have come from their message.
    static Talmor_GenericProjectileClientUpdate Record(u32 uOwner, bool bLaunched)
    {
        Talmor_GenericProjectileClientUpdate x;
        std::memset(&x.m_xBase, 0, sizeof(x.m_xBase));
        x.m_xBase.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        x.m_xBase.m_fHealth = 1.0f;
        x.m_xBase.m_uParentGuid = KELTO_GUID_UNREGISTERED;
        x.m_xBase.m_uBlueprintHashID = TRAILED;
        x.m_uOwnerGuid = uOwner;
        x.m_bLaunched = bLaunched;
        x.m_uBPType = CLIENTENTITY_PROJECTILE_TYPE;
        x.m_uMyBP = TRAILED;
        x.m_uTargetGuid = 6540;
        return x;
    }

    // Creates a projectile the way the network does, from a client update message. The whole
    // record is serialised, but only uSize bytes are sent, so 103 gives a message one byte short.
    // Returns null when creation is refused; otherwise the caller owns the projectile.
    ClientCliententityProjectile* Make(u32 uGuid, u32 uSize = Talmor_GenericProjectileClientUpdate::uSIZE, u32 uOwner = 6541)
    {
        u8 auc[Talmor_GenericProjectileClientUpdate::uSIZE];
        Record(uOwner, false).Serialise(auc);
        Kelto_Message* pxMessage = Message(KELTO_MSG_CLIENTUPDATE, auc, uSize);
        // Create takes no GUID, so the one to use is left with the entity system beforehand. It is
        // put back to unregistered straight after, or the next entity created could pick up the
        // same GUID.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        // The cast passes a null from Create through unchanged, which the short message case
        // relies on.
        ClientCliententityProjectile* px = dynamic_cast<ClientCliententityProjectile*>(ClientCliententityProjectile::Create(pxMessage));
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxMessage);
        return px;
    }

    static u32 ActiveSounds()
    {
        u32 uActive = 0;
        Kelto_SoundEvent_System::GetActiveEventCounts(&uActive, nullptr);
        return uActive;
    }

    Presentation m_xShow;
    Kelto_SoundEvent* m_pxLoop = nullptr;
};
} // namespace

// Follows the owner, launched flag and target from the creating message through a full update,
// then through messages that are too short both for an existing projectile and for a new one.
TEST_F(ClientProjectileTest, CreatedFromItsFirstUpdateAndFollowsTheNext)
{
    ClientCliententityProjectile* px = Make(6531);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(ClientCliententityProjectile::FindByGUID(6531), px);
    EXPECT_EQ(px->GetOwnerGuid(), 6541u);
    EXPECT_EQ(px->GetTargetGuid(), 6540u);
    EXPECT_FALSE(px->IsLaunched());
    ASSERT_NE(px->GetProjectileData(), nullptr);
    EXPECT_EQ(px->GetBlueprintHash(), TRAILED);

    Talmor_GenericProjectileClientUpdate x = Record(6542, true);
    // Owner, target and launched flag all differ from the values the projectile was created with,
    // so each check below fails if its field is not taken over.
    x.m_uTargetGuid = 999;
    x.m_xBase.m_xPosition = Kelto_Vector_3(4.0f, 5.0f, 6.0f);
    u8 auc[Talmor_GenericProjectileClientUpdate::uSIZE];
    x.Serialise(auc);
    Kelto_Message* pxMessage = Message(KELTO_MSG_CLIENTUPDATE, auc, sizeof(auc));
    EXPECT_TRUE(px->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(px->GetOwnerGuid(), 6542u);
    EXPECT_TRUE(px->IsLaunched());
    EXPECT_EQ(px->GetTargetGuid(), 999u);

    // A short update changes nothing and is reported.
    x.m_uTargetGuid = 6543;
    x.Serialise(auc);
    // The buffer holds a complete record with target 6543, but 100 of its 104 bytes are sent. The
    // target must stay 999, which shows that a short record is dropped whole and not read as far
    // as it goes.
    pxMessage = Message(KELTO_MSG_CLIENTUPDATE, auc, 100);
    {
        Kelto_TestAssertCapture xCapture;
        // A short message still counts as handled; the refusal shows in the captured assert and in
        // the unchanged target, not in the return value.
        EXPECT_TRUE(px->HandleMessage(pxMessage));
        EXPECT_EQ(xCapture.Count("has 100 bytes of data, not 104"), 1u) << xCapture.Text();
    }
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(px->GetTargetGuid(), 999u);
    delete px;

    Kelto_TestAssertCapture xCapture;
    // Creation is stricter than updating: with 103 bytes there is no projectile at all, so nothing
    // needs deleting.
    EXPECT_EQ(Make(6532, 103), nullptr);
    EXPECT_EQ(xCapture.Count("has 103 bytes"), 1u) << xCapture.Text();
}

// Covers the link messages that must leave an unlinked projectile unlinked, with no skin set on
// it.
TEST_F(ClientProjectileTest, LinksAndUnlinks)
{
    ClientCliententityProjectile* px = Make(6533);
    ASSERT_NE(px, nullptr);
    auto Send = [&](u16 usID, u32 uParent, u32 uMarker) {
        u8 auc[8];
        std::memcpy(auc, &uParent, 4);
        std::memcpy(auc + 4, &uMarker, 4);
        // A link message is eight bytes, the parent's GUID followed by the marker hash. An unlink
        // has no payload, so the two values passed in for it are ignored.
        Kelto_Message* pxMessage = Message(usID, auc, usID == KELTO_MSG_UNLINK_FROM_PARENT ? 0 : 8);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    // An unlink while unlinked clears the marker and nothing else.
    Send(KELTO_MSG_UNLINK_FROM_PARENT, 0, 0);
    EXPECT_FALSE(px->IsLinked());
    EXPECT_EQ(px->GetParentMarkerHash(), 0u);

    // The same parent and marker again change nothing; a parent of 999 unlinks.
    Send(KELTO_MSG_LINK_TO_PARENT, KELTO_GUID_UNREGISTERED, 0x55);
    // The marker 0x55 came with an unregistered parent, so it must not be stored: a marker hash is
    // only kept while there is a parent to be linked to.
    EXPECT_EQ(px->GetParentMarkerHash(), 0u);
    Send(KELTO_MSG_LINK_TO_PARENT, KELTO_GUID_UNREGISTERED, 0);
    EXPECT_EQ(px->GetParentMarkerHash(), 0u);
    EXPECT_FALSE(px->IsLinked());
    delete px;
}

TEST_F(ClientProjectileTest, TheLinkItHasAlreadyIsNotMadeAgain)
{
    // The animations outlive the projectiles that hold them.
    LinkingAnimation xParentAnimation, xAnimation;
    ClientCliententityProjectile* pxParent = Make(6536);
    ClientCliententityProjectile* px = Make(6537);
    ASSERT_NE(pxParent, nullptr);
    ASSERT_NE(px, nullptr);
    // Both ends get an animation, and the count is read from the child's, since that is the one
    // asked to create the link.
    pxParent->SetSkin(&xParentAnimation);
    px->SetSkin(&xAnimation);
    f32 fTime = 0.0f;
    auto Link = [&](u32 uParent, u32 uMarker) {
        const u32 au[2] = {uParent, uMarker};
        // The time goes up before each message, so the links are sent at 1, 2 and 3 and the unlink
        // at 4, and no message is as old as the one before it.
        Kelto_Message* pxMessage = Message(KELTO_MSG_LINK_TO_PARENT, au, sizeof(au), fTime += 1.0f);
        px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    const struct
    {
        const char* szName;
        u32 uMarker;
        // A running total, not the links made by this case: the repeat leaves it at 1 and the new
        // marker brings it to 2. The cases therefore depend on their order.
        u32 uLinks;
    } axCases[] = {
        {"the first link", 0x55, 1},
        {"the same parent and marker", 0x55, 1},
        {"another marker", 0x56, 2},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Link(6536, x.uMarker);
        EXPECT_TRUE(px->IsLinked());
        EXPECT_EQ(px->GetParentGuid(), 6536u);
        EXPECT_EQ(px->GetParentMarkerHash(), x.uMarker);
        EXPECT_EQ(xAnimation.m_uLinks, x.uLinks);
        // Each link made puts the animation on the marker itself.
        EXPECT_EQ(m_xShow.m_uOffsetResets, x.uLinks);
    }
    Kelto_Message* pxUnlink = Message(KELTO_MSG_UNLINK_FROM_PARENT, nullptr, 0, fTime += 1.0f);
    px->HandleMessage(pxUnlink);
    Kelto_Network::FreeMessage(pxUnlink);
    EXPECT_FALSE(px->IsLinked());
    EXPECT_EQ(px->GetParentMarkerHash(), 0u);
    // The child goes before the parent it was linked to, and both go before the animations leave
    // scope.
    delete px;
    delete pxParent;
}

// Checks that a launch starts the motion a tenth before the message's time, and that a launch one
// byte short of 56 is reported.
TEST_F(ClientProjectileTest, ALaunchMovesFromTheMessageTimeLessATenth)
{
    ClientCliententityProjectile* px = Make(6534);
    ASSERT_NE(px, nullptr);
    Talmor_ProjectileLaunchData xLaunch;
    xLaunch.m_uProjectileGuid = 6534;
    xLaunch.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xLaunch.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
    u8 auc[56];
    xLaunch.Serialise(auc);
    Kelto_Message* pxShort = Message(TALMOR_MSGID_LAUNCH_PROJECTILE, auc, 55, 5.0f);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_TRUE(px->HandleMessage(pxShort));
        EXPECT_EQ(xCapture.Count("has 55 bytes"), 1u);
    }
    Kelto_Network::FreeMessage(pxShort);
    ASSERT_NE(px->GetInterpolator(), nullptr);
    // The interpolator's own lag, measured with a motion started at time 0.
    px->InitialiseMovingObject(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f),
                               Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0.0f);
    // With a start time of 0, the reported time is the lag alone. Measuring it keeps the expected
    // value below free of the interpolator's own settings.
    const f32 fLag = px->GetInterpolator()->GetLastReportedTime();
    Kelto_Message* pxMessage = Message(TALMOR_MSGID_LAUNCH_PROJECTILE, auc, 56, 5.0f);
    EXPECT_TRUE(px->HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
    // The message is stamped 5.0, so the motion starts at 4.9 and the interpolator reports that
    // plus its lag. Without the tenth taken off it would report 5.0 plus the lag.
    EXPECT_FLOAT_EQ(px->GetInterpolator()->GetLastReportedTime(), 4.9f + fLag);
    // The velocity is 10 along z, yet the position is exactly the launch position: the launch sets
    // the starting point and does not advance it.
    EXPECT_EQ(px->GetInterpolator()->GetLastReportedPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    delete px;
}

// Checks the trail's calls through the recorder, first free-standing and then at a marker.
TEST_F(ClientProjectileTest, TrailAndLoopSound)
{
    ClientCliententityProjectile* px = Make(6535);
    ASSERT_NE(px, nullptr);
    px->Update();
    // No marker on the animation: the trail stands free, made once and moved every frame.
    EXPECT_EQ(m_xShow.m_uCreated, 1u);
    EXPECT_EQ(m_xShow.m_uEffect, 0x71u);
    EXPECT_EQ(m_xShow.m_uFlags, 143u);
    // The creator is the projectile's owner, 6541 by default in Make, and not the projectile's own
    // GUID 6535.
    EXPECT_EQ(m_xShow.m_uCreator, 6541u);
    EXPECT_FALSE(px->IsTrailOnMarker());
    px->Update();
    EXPECT_EQ(m_xShow.m_uCreated, 1u);
    // Two updates give one creation and one move, so the frame that makes the trail does not also
    // move it.
    EXPECT_EQ(m_xShow.m_uMoves, 1u);
    delete px;
    EXPECT_EQ(m_xShow.m_uStops, 1u);

    // With the marker the trail follows it.
    m_xShow.m_bHasMarker = true;
    ClientCliententityProjectile* pxMarked = Make(6536);
    ASSERT_NE(pxMarked, nullptr);
    pxMarked->Update();
    EXPECT_TRUE(pxMarked->IsTrailOnMarker());
    // A trail handed to the marker is no longer held by the projectile, so its handle reads 0
    // although an effect was made.
    EXPECT_EQ(pxMarked->GetTrailEffect(), 0u);
    pxMarked->Update();
    // The count carries over from the first projectile: one effect each makes 2, and the second
    // update of the marked one adds none.
    EXPECT_EQ(m_xShow.m_uCreated, 2u);
    delete pxMarked;
}

// The dedicated server shows nothing, yet the looping sound plays there: it is how the AI hears a
// grenade. It plays with the projectile as its source, follows it, starts again when it ended, and
// stops with the projectile.
TEST_F(ClientProjectileTest, TheLoopSoundPlaysWithoutAPresentationAndTellsTheAIWhoseItIs)
{
    ClientCliententityProjectile::SetPresentation(nullptr);
    ClientCliententityProjectile* px = Make(6535);
    ASSERT_NE(px, nullptr);
    px->Update();
    ASSERT_EQ(Heard().size(), 1u);
    EXPECT_EQ(Heard()[0].iSource, 6535);
    EXPECT_EQ(Heard()[0].uReport, LOOP_SOUND_REPORT);
    EXPECT_EQ(Heard()[0].xPosition, px->Talmor_ClientEntity_PhysicalObject::GetPosition());
    const s32 iFirst = px->GetLoopSound();
    ASSERT_NE(iFirst, KELTO_INVALID_HANDLE);
    EXPECT_TRUE(Kelto_SoundEvent_System::IsEventPlaying(iFirst));
    EXPECT_EQ(Kelto_SoundEvent_System::GetEventHashID(iFirst), LOOP_SOUND);
    // Playing on, it is moved, not started again.
    px->Update();
    EXPECT_EQ(px->GetLoopSound(), iFirst);
    EXPECT_EQ(ActiveSounds(), 1u);

    // A sound that ended is let go and started again in the same update, and heard again.
    Kelto_SoundEvent_System::GetInstance(iFirst)->StopNow();
    // Taken after the stop and before the update, so the check further down measures only what the
    // restart reports.
    const std::size_t uHeard = Heard().size();
    px->Update();
    EXPECT_NE(px->GetLoopSound(), KELTO_INVALID_HANDLE);
    EXPECT_TRUE(Kelto_SoundEvent_System::IsEventPlaying(px->GetLoopSound()));
    // The ended one is let go: the sound system frees it at its next update.
    Kelto_SoundEvent_System::Update();
    // Counted after the sound system's update, when the ended instance has been freed and only its
    // replacement is left.
    EXPECT_EQ(ActiveSounds(), 1u);
    ASSERT_EQ(Heard().size(), uHeard + 1);
    EXPECT_EQ(Heard().back().iSource, 6535);

    // The projectile's end stops its sound (which fades out on its own): nobody holds it.
    const s32 iLast = px->GetLoopSound();
    delete px;
    const Kelto_SoundEvent_Instance* pxLast = Kelto_SoundEvent_System::GetInstance(iLast);
    // Accepts an instance that is already freed, or one that nobody holds and that has stopped or
    // is fading out. A sound still held, or playing at full length, fails.
    EXPECT_TRUE(!pxLast || (pxLast->HasNoExternalHandle() && (!pxLast->IsPlaying() || pxLast->IsFadingOut())))
        << "the sound of a projectile that is gone plays on";

    // A level that lacks the event plays nothing.
    Kelto_SoundEvent_System::ResetModule();
    Kelto_SoundEvent_System::Initialise();
    Kelto_Resource_System::DestroyResourceBank(LOOP_SOUND_BANK);
    // Confirms that the event is really gone; otherwise an invalid handle below would say nothing
    // about a missing event.
    ASSERT_EQ(Kelto_SoundEvent_System::FindEvent(LOOP_SOUND), nullptr);
    ClientCliententityProjectile* pxSilent = Make(6536);
    ASSERT_NE(pxSilent, nullptr);
    pxSilent->Update();
    EXPECT_EQ(pxSilent->GetLoopSound(), KELTO_INVALID_HANDLE);
    delete pxSilent;
}

// Kills are fed in by source and victim GUID, and the icon of the resulting message shows how the
// feed traced the source back to a player.
TEST_F(ClientProjectileTest, TheKillFeedCreditsTheProjectilesOwner)
{
    typedef Talmor_Multiplayer_GameMessageSystem Feed;
    Talmor_Core::ResetState();
    Feed::Initialise();
    // Two players' actors, and a projectile each: one thrown by a's actor, one by nobody's.
    // And a soldier's actor, which belongs to no player.
    const u32 PLAYER_A = 1001, PLAYER_B = 1002, ACTOR_A = 6550, ACTOR_B = 6551, SOLDIER = 6554;
    // The statistics live on the stack and the player infos refer to them, so the infos are
    // deleted by hand at the end of the test.
    Talmor_PlayerInfo_Stats xStatsA(PLAYER_A), xStatsB(PLAYER_B);
    Talmor_ClientEntity_PlayerInfo* pxA = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, PLAYER_A, xStatsA);
    Talmor_ClientEntity_PlayerInfo* pxB = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, PLAYER_B, xStatsB);
    for (u32 uActor : {ACTOR_A, ACTOR_B, SOLDIER})
    {
        // As in Make, the GUID is left for the constructor to pick up. The pointer is not kept;
        // the actors are found again by GUID when they are deleted.
        Kelto_Entity_System::SetPendingCreationGuid(uActor);
        new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    }
    // The client actors do not take their player infos yet: each puppet is set on the base.
    pxA->Kelto_ClientEntity_ActorController::SetPuppetGuid(ACTOR_A);
    pxB->Kelto_ClientEntity_ActorController::SetPuppetGuid(ACTOR_B);
    ASSERT_NE(pxA->GetActor(), nullptr);
    ClientCliententityProjectile* pxThrown = Make(6552, Talmor_GenericProjectileClientUpdate::uSIZE, ACTOR_A);
    // No actor is made with GUID 6560, so this projectile's owner leads to no player.
    ClientCliententityProjectile* pxStray = Make(6553, Talmor_GenericProjectileClientUpdate::uSIZE, 6560);
    ASSERT_NE(pxThrown, nullptr);
    ASSERT_NE(pxStray, nullptr);
    ASSERT_EQ(pxThrown->GetOwnerGuid(), ACTOR_A);

    // Icons count as equal when the texture matches and the rectangle is the same byte for byte.
    auto SameIcon = [](const Talmor_IconRect& a, const Talmor_IconRect& b) {
        return a.m_uTextureId == b.m_uTextureId && std::memcmp(a.m_afRect, b.m_afRect, sizeof(a.m_afRect)) == 0;
    };
    // The cases compare icons, not kinds, so they prove something only if these kinds look
    // different.
    ASSERT_FALSE(SameIcon(Feed::GetDeathIcon(Feed::DEATH_PROJECTILE), Feed::GetDeathIcon(Feed::DEATH_OWN_PROJECTILE)));
    ASSERT_FALSE(SameIcon(Feed::GetDeathIcon(Feed::DEATH_PROJECTILE), Feed::GetDeathIcon(Feed::DEATH_OWN_ACTOR)));
    // The thrown projectile leads to its owner, actor A: killing B gives the projectile icon,
    // while killing A makes owner and victim the same and gives the own projectile icon. The stray
    // one has no player behind it and falls back to the icon used when B's own actor is the
    // source.
    const struct
    {
        const char* szName;
        u32 uSource;
        u32 uVictim;
        u32 uKind;
    } axCases[] = {
        {"a's grenade kills b", pxThrown->GetGuid(), ACTOR_B, Feed::DEATH_PROJECTILE},
        {"a's grenade kills a", pxThrown->GetGuid(), ACTOR_A, Feed::DEATH_OWN_PROJECTILE},
        {"nobody's grenade kills b", pxStray->GetGuid(), ACTOR_B, Feed::DEATH_OWN_ACTOR},
        {"a soldier kills b", SOLDIER, ACTOR_B, Feed::DEATH_OTHER_PLAYER},
        {"b's own actor kills b", ACTOR_B, ACTOR_B, Feed::DEATH_OWN_ACTOR},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        const u32 uBefore = Feed::GetNumKilledMessages();
        Feed::OnPlayerKilled(x.uSource, x.uVictim);
        ASSERT_EQ(Feed::GetNumKilledMessages(), uBefore + 1);
        // Index 0 is read as the newest message; the count checked just above shows that this kill
        // added exactly one.
        EXPECT_TRUE(SameIcon(Feed::GetKilledMessage(0)->m_xDeathIcon, Feed::GetDeathIcon(x.uKind)));
    }
    Feed::Shutdown();
    delete pxThrown;
    delete pxStray;
    // The player infos go before the statistics they hold.
    for (u32 uActor : {ACTOR_A, ACTOR_B, SOLDIER})
        delete Talmor_ClientEntity_Actor::FindByGUID(uActor);
    delete pxA;
    delete pxB;
}

// With no presentation of a test's own, the trail is the particle system's: made once at the
// projectile by its owner at the projectile's scale, free-standing (this server makes no model
// to hold it at a marker), and let play out when the projectile goes. A trail the level does
// not hold makes nothing and is not reported, though it is asked for every frame.
TEST_F(ClientProjectileTest, TheTrailIsAParticleEffectThatPlaysOutAfterTheProjectile)
{
    const u32 uTRAIL_SOURCE = 0x6531;
    Kelto_PFX_System::Initialise();
    Kelto_PFX_System::ClearAll();
    // Starts with no effects and no templates, so the first part really runs with the trail's
    // template absent.
    Kelto_PFX_System::UnloadTemplates();
    ClientCliententityProjectile::SetPresentation(nullptr);
    ASSERT_NE(ClientCliententityProjectile::GetPresentation(), nullptr);
    // Passing null does not leave the class without a presentation: it goes back to one of its
    // own, which is what this test exercises.
    EXPECT_NE(ClientCliententityProjectile::GetPresentation(), &m_xShow);

    {
        Kelto_TestAssertCapture xAsserts;
        ClientCliententityProjectile* pxUnheld = Make(6537);
        ASSERT_NE(pxUnheld, nullptr);
        for (int i = 0; i < 3; ++i)
            pxUnheld->Update();
        EXPECT_EQ(pxUnheld->GetTrailEffect(), 0u);
        EXPECT_FALSE(pxUnheld->IsTrailOnMarker());
        EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 0u);
        // Three updates ask for the missing effect three times, and an empty count with no text to
        // match means that no assert of any kind was raised.
        EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.DebugOutput();
        delete pxUnheld;
    }

    Kelto_PFX_TrailTemplateStorage::Get().Add(uTRAIL_SOURCE, new Kelto_PFX_Trail_Template(), "projectile_trail");
    Kelto_PFX_Effect_Template* pxTemplate = new Kelto_PFX_Effect_Template();
    pxTemplate->m_uNumSources = 1;
    pxTemplate->m_pxSources.reset(new Kelto_PFX_SourceEntry[1]);
    pxTemplate->m_pxSources[0].m_bIsTrail = true;
    // The effect's single source names the trail template by the hash it was stored under just
    // above; the two must agree for the effect to find its trail.
    pxTemplate->m_pxSources[0].m_uTemplateHash = uTRAIL_SOURCE;
    pxTemplate->m_fDuration = 10.0f;
    // Stored under 0x71, the trail value in the fixture's blueprint record, which is how the
    // projectile's data leads to this template.
    Kelto_PFX_EffectTemplateStorage::Get().Add(0x71, pxTemplate, "projectile_trail_effect");

    ClientCliententityProjectile* px = Make(6538);
    ASSERT_NE(px, nullptr);
    px->Update();
    const u32 uTrail = px->GetTrailEffect();
    ASSERT_NE(uTrail, 0u);
    EXPECT_FALSE(px->IsTrailOnMarker());
    const Kelto_PFX_Effect* pxEffect = Kelto_PFX_System::GetEffect(uTrail);
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_EQ(pxEffect->GetTemplate(), pxTemplate);
    EXPECT_EQ(pxEffect->GetCreatorGuid(), 6541u);
    EXPECT_EQ(pxEffect->GetCreationFlags(), ClientCliententityProjectile::uTRAIL_EFFECT_FLAGS);
    EXPECT_FLOAT_EQ(pxEffect->GetDragScale(), px->GetScale());
    EXPECT_EQ(pxEffect->GetPosition(), px->Talmor_ClientEntity_PhysicalObject::GetPosition());
    // The next frames move the same effect.
    px->Update();
    EXPECT_EQ(px->GetTrailEffect(), uTrail);
    // One registered effect after two updates shows that the second frame reused the effect and
    // did not make another beside it.
    EXPECT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), 1u);

    delete px;
    Kelto_PFX_System::UpdateDependencies();
    ASSERT_NE(Kelto_PFX_System::GetEffect(uTrail), nullptr);
    // Deleting the projectile only begins the stop: the effect must still exist so that the trail
    // can play out.
    EXPECT_EQ(Kelto_PFX_System::GetEffectState(uTrail), KELTO_PFX_EFFECT_STOPPING);
    // Played out, a trail parks in standby; nobody holds it then, so the next trail's making lets it go.
    Kelto_PFX_System::GetEffect(uTrail)->Kill();
    ASSERT_EQ(Kelto_PFX_System::GetEffectState(uTrail), KELTO_PFX_EFFECT_STANDBY);
    ClientCliententityProjectile* pxNext = Make(6539);
    ASSERT_NE(pxNext, nullptr);
    pxNext->Update();
    const u32 uNextTrail = pxNext->GetTrailEffect();
    EXPECT_NE(uNextTrail, 0u);
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
    EXPECT_EQ(Kelto_PFX_System::GetEffect(uTrail), nullptr);
    EXPECT_NE(Kelto_PFX_System::GetEffect(uNextTrail), nullptr);
    // Deleted while the particle system is still running, because the projectile stops its trail
    // as it goes.
    delete pxNext;

    // Live effects are cleared before the templates they point to are unloaded, and the system is
    // shut down last.
    Kelto_PFX_System::ClearAll();
    Kelto_PFX_System::UnloadTemplates();
    Kelto_PFX_System::Shutdown();
}
