/*
 * Tests the ghost image's server half and client half separately, joined by the bytes of the
 * client update message. The server test sets visibility and reads what a recording client entity
 * received, while the client tests feed hand-built update bytes through the entity system and
 * inspect the ghost that results. The fixture installs a double for the presentation, so distance,
 * drawing and effect rules run without animation or particles. The last two tests install nullptr
 * instead, which brings in the game's own presentation. The message log and the presentation
 * pointer are static, so SetUp resets both for each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_cliententity_ghostimage.h"
#include "project/talmor/game/independent/entity/ghostimage/talmor_serverentity_ghostimage.h"
#include "project/talmor/game/independent/specialfx/talmor_skineffect.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// A release is applied at the particle system's next frame step and the effect removed at the one after.
void SettleGhostParticles()
{
    // After a single step the released effect would still be registered, and a count taken then
    // would be too high.
    Kelto_PFX_System::UpdateDependencies();
    Kelto_PFX_System::UpdateDependencies();
}
typedef Talmor_ClientEntity_GhostImage ClientGhost;
typedef Talmor_ServerEntity_GhostImage ServerGhost;

// The server ghost and the recording client share GHOST, which is how an update sent by one
// arrives at the other.
const u32 GHOST = 7500;
const u32 OWNER = 10000042;
const u32 OTHER_ACTOR = 10000043;

// Stands for the animation, skin-effect and rendering systems and the local player.
class PresentationDouble : public Talmor_GhostImage_Presentation
{
public:
    // Both conditions must hold, so OTHER_ACTOR has no actor here even while bOwnerExists is true.
    bool HasOwnerActor(u32 uOwnerGuid) override { return bOwnerExists && uOwnerGuid == OWNER; }
    void ShowOwnerPose(ClientGhost&, u32) override
    {
        ++iPoseCopies;
        // Instance and effect appear together, but bShowing stays false, so starting the effect is
        // still left to the ghost.
        bInstance = bEffect = true;
    }
    bool HasInstance(const ClientGhost&) override { return bInstance; }
    bool HasSkinEffect(const ClientGhost&) override { return bEffect; }
    bool IsSkinEffectShowing(const ClientGhost&) override { return bShowing; }
    void StartSkinEffect(ClientGhost&) override
    {
        ++iStarts;
        bShowing = true;
    }
    void StopSkinEffect(ClientGhost&) override
    {
        ++iStops;
        // Clearing the flag lets a later show find the effect stopped, which is what makes a
        // second start countable.
        bShowing = false;
    }
    bool UpdateSkinEffect(ClientGhost&) override { return false; }
    void DrawSorted(ClientGhost&) override { ++iDraws; }
    void ReleaseGhost(ClientGhost&) override {}
    bool HasLocalPlayer() override { return bLocalPlayer; }
    bool IsBulletCameraActive() override { return false; }
    bool GetLocalPlayerActor(u32& ruGuid, Kelto_Vector_3& rxPosition) override
    {
        // Without a local player both outputs are left untouched, so a caller has to check the
        // result before using them.
        if (!bLocalPlayer)
            return false;
        ruGuid = uLocalActor;
        rxPosition = xLocalActor;
        return true;
    }

    bool bOwnerExists = true;
    bool bInstance = false;
    bool bEffect = false;
    bool bShowing = false;
    bool bLocalPlayer = true;
    // By default the local player is the ghost's owner and stands at the origin; tests move or
    // replace it as they need.
    u32 uLocalActor = OWNER;
    Kelto_Vector_3 xLocalActor = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    int iPoseCopies = 0;
    int iStarts = 0;
    int iStops = 0;
    int iDraws = 0;
};

// Holds a copy of the payload, so a record can still be read after its message has been freed.
struct Received
{
    u16 usID;
    bool bGuaranteed;
    std::vector<u8> aucData;
};

std::vector<Received>& ReceivedMessages()
{
    // One log serves every test in the process, so SetUp has to clear it or counts would carry
    // over.
    static std::vector<Received> s_ax;
    return s_ax;
}

// Stands where the ghost's client half would be.
class RecordingClient : public Kelto_Entity_Client
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it itself.
    RecordingClient(u16 usClassification, u32 uGuid)
        : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        // A message without data gives a null pointer; the size is then taken as 0, so the range
        // is empty and an empty vector is recorded.
        ReceivedMessages().push_back({pxMessage->GetID(), pxMessage->IsUsingGuaranteedDelivery(),
                                      std::vector<u8>(puc, puc + (puc ? pxMessage->GetDataSize() : 0))});
        return true;
    }
};

// Builds the 36 bytes of an update: the visible flag padded with three zero bytes to 4, the
// owner's GUID (4), the orientation as 0, 0, 0, 1 (16) and the position (12). The orientation is
// fixed, so expected bytes match only a ghost created with the identity matrix.
std::vector<u8> UpdateBytes(bool bVisible, u32 uOwner, const Kelto_Vector_3& xPosition)
{
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << (u8)(bVisible ? 1 : 0) << (u8)0 << (u8)0 << (u8)0 << uOwner << 0.0f << 0.0f << 0.0f << 1.0f << xPosition;
    });
}

class GhostImageTest : public TriggerFixture
{
protected:
    void SetUp() override
    {
        TriggerFixture::SetUp();
        Kelto_EntityClass_Registry::RegisterAll();
        ReceivedMessages().clear();
        // The presentation is held by pointer and lives in the fixture object, so TearDown has to
        // take it out before that object is destroyed.
        ClientGhost::SetPresentation(&m_xPresentation);
    }
    void TearDown() override
    {
        // The base fixture is torn down while the presentation and the entity classes are still in
        // place; the registry goes last.
        TriggerFixture::TearDown();
        ClientGhost::SetPresentation(nullptr);
        Kelto_EntityClass_Registry::Shutdown();
    }
    // Delivers a client update from the ghost's server half to this machine's client entities.
    ClientGhost* Update(const std::vector<u8>& aucData)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, (u32)aucData.size(),
                                                                  TALMOR_ENTITYCLASS_GHOSTIMAGE, aucData.data());
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        // The sender's GUID decides which ghost the update is for, and the lookup at the end uses
        // the same one. The first delivery makes the ghost and later ones find it again, so
        // pointers kept by a test stay good across updates.
        pxMessage->SetFromGuid(GHOST);
        Kelto_Entity_System::DeliverToClientEntities(pxMessage);
        // The message belongs to this helper, which frees it once delivery has returned.
        Kelto_Network::FreeMessage(pxMessage);
        return ClientGhost::FindByGUID(GHOST);
    }
    PresentationDouble m_xPresentation;
};

TEST_F(GhostImageTest, TheServerSendsItsGuaranteedRecordOnlyWhenVisibilityChanges)
{
    Kelto_Matrix_3x3 xIdentity;
    xIdentity.SetIdentity();
    ServerGhost* px = ServerGhost::CreateWithTransform(GHOST, Kelto_Vector_3(1.0f, 2.0f, 3.0f), xIdentity, OWNER);
    EXPECT_FALSE(px->IsInUpdatableList());
    EXPECT_FALSE(px->IsInClientUpdateLists());
    EXPECT_FALSE(px->HasClientCreateMessage());
    // Registered under the ghost's own GUID and class before any visibility change, so the
    // server's updates end up in the log.
    new RecordingClient(TALMOR_ENTITYCLASS_GHOSTIMAGE, GHOST);
    // A new ghost is hidden, so setting false repeats the value it already has.
    px->SetVisible(false);
    EXPECT_TRUE(ReceivedMessages().empty()) << "the current value sends nothing";
    px->SetVisible(true);
    ASSERT_EQ(ReceivedMessages().size(), 1u);
    EXPECT_EQ(ReceivedMessages()[0].usID, KELTO_MSG_CLIENTUPDATE);
    EXPECT_TRUE(ReceivedMessages()[0].bGuaranteed);
    // Comparing the whole payload also pins the three padding bytes and the order of the fields.
    EXPECT_EQ(ReceivedMessages()[0].aucData, UpdateBytes(true, OWNER, Kelto_Vector_3(1.0f, 2.0f, 3.0f)));
    px->SetVisible(true);
    EXPECT_EQ(ReceivedMessages().size(), 1u);
    // Moving sends nothing; the next update carries it.
    px->SetPosition(Kelto_Vector_3(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(ReceivedMessages().size(), 1u);
    px->SetVisible(false);
    ASSERT_EQ(ReceivedMessages().size(), 2u);
    EXPECT_EQ(ReceivedMessages()[1].aucData, UpdateBytes(false, OWNER, Kelto_Vector_3(4.0f, 5.0f, 6.0f)));

    // Removing the entry first means that the object found below is the one RegisterFields has
    // just built.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GHOSTIMAGE);
    EXPECT_TRUE(Talmor_Msg_GhostImage_ClientUpdate::RegisterFields(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GHOSTIMAGE));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GHOSTIMAGE);
    ASSERT_NE(pxNetMsg, nullptr);
    // The four fields are flag, owner, orientation and position: 4 + 4 + 16 + 12 = 36 bytes, the
    // size UpdateBytes produces.
    EXPECT_EQ(pxNetMsg->GetNumFields(), 4u);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 36u);
}

TEST_F(GhostImageTest, AnUpdateWithoutTheOwnersActorChangesOnlyFlagsAndOwner)
{
    m_xPresentation.bOwnerExists = false;
    // Visibility and owner are taken from the message at once, but the position of 7 along x is
    // not applied until the owner's actor can be found.
    ClientGhost* px = Update(UpdateBytes(true, OTHER_ACTOR, Kelto_Vector_3(7.0f, 0.0f, 0.0f)));
    ASSERT_NE(px, nullptr) << "the first update makes the ghost";
    EXPECT_TRUE(px->IsVisible());
    EXPECT_TRUE(px->IsAwaitingShow());
    EXPECT_FALSE(px->IsEffectShown());
    EXPECT_EQ(px->GetOwnerGuid(), OTHER_ACTOR);
    EXPECT_TRUE(px->IsInUpdateList());
    EXPECT_EQ(m_xPresentation.iPoseCopies, 0) << "no instance without the actor";
    EXPECT_EQ(px->Kelto_Entity_Renderable::GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    // With the actor, the pose is copied and the ghost placed.
    m_xPresentation.bOwnerExists = true;
    // The owner changes to OWNER as well, because the double knows an actor for that GUID only.
    Update(UpdateBytes(true, OWNER, Kelto_Vector_3(7.0f, 0.0f, 0.0f)));
    EXPECT_EQ(m_xPresentation.iPoseCopies, 1);
    EXPECT_EQ(px->Kelto_Entity_Renderable::GetPosition(), Kelto_Vector_3(7.0f, 0.0f, 0.0f));
    EXPECT_EQ(px->GetOwnerGuid(), OWNER);
}

TEST_F(GhostImageTest, ShownBesideTheLocalActorTheEffectWaitsUntilThePlayerStepsAway)
{
    // The ghost will stand at (5, 0, 0), so the local actor is 1.5 away along z, inside the
    // distance of 2.0 that holds the effect back.
    m_xPresentation.xLocalActor = Kelto_Vector_3(5.0f, 0.0f, 1.5f);
    ClientGhost* px = Update(UpdateBytes(true, OWNER, Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    ASSERT_NE(px, nullptr);
    // Several updates show that the wait depends on distance and does not run out after a frame or
    // two.
    for (int i = 0; i < 3; ++i)
    {
        px->Update();
        EXPECT_FALSE(px->IsEffectShown()) << "1.5 from the local actor";
        EXPECT_TRUE(px->IsAwaitingShow());
    }
    EXPECT_EQ(m_xPresentation.iStarts, 0);
    px->Render();
    EXPECT_EQ(m_xPresentation.iDraws, 1) << "an effect that is not showing is drawn as it stands";
    // Now 2.5 away, so the next update is the first to find the player beyond 2.0.
    m_xPresentation.xLocalActor = Kelto_Vector_3(5.0f, 0.0f, 2.5f);
    px->Update();
    EXPECT_TRUE(px->IsEffectShown()) << "the first frame beyond 2.0";
    EXPECT_FALSE(px->IsAwaitingShow());
    EXPECT_EQ(m_xPresentation.iStarts, 1);
    px->Render();
    EXPECT_EQ(m_xPresentation.iDraws, 2);
    m_xPresentation.bLocalPlayer = false;
    px->Render();
    EXPECT_EQ(m_xPresentation.iDraws, 2) << "nothing is drawn without a local player";
    m_xPresentation.bLocalPlayer = true;
    // Once shown, coming back close keeps it.
    m_xPresentation.xLocalActor = Kelto_Vector_3(5.0f, 0.0f, 0.5f);
    px->Update();
    EXPECT_TRUE(px->IsEffectShown());

    // Hiding stops the effect; showing again waits once more.
    Update(UpdateBytes(false, OWNER, Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(px->IsVisible());
    EXPECT_EQ(m_xPresentation.iStops, 1);
    // At the first show the double had no effect until the pose was copied, and no start was
    // counted. This time it holds a stopped one, so the message itself starts it and the count
    // goes from 1 to 2.
    Update(UpdateBytes(true, OWNER, Kelto_Vector_3(5.0f, 0.0f, 0.0f)));
    EXPECT_EQ(m_xPresentation.iStarts, 2) << "an effect that is not showing starts when shown";
    // The local actor is still 0.5 away, so the ghost goes back to waiting although the effect has
    // been started.
    px->Update();
    EXPECT_FALSE(px->IsEffectShown());
    EXPECT_TRUE(px->IsAwaitingShow());
}

TEST_F(GhostImageTest, TheLocalPlayersGhostKeepsItsColourAndOthersAreRed)
{
    ClientGhost* px = Update(UpdateBytes(true, OWNER, Kelto_Vector_3(0.0f, 0.0f, 0.0f)));
    ASSERT_NE(px, nullptr);
    // The first two cases find both the ghost and a local player: the owner's own ghost keeps its
    // colour with alpha raised from 0.5 to 1, and another player's turns opaque red. In the last
    // two either the player or the ghost is absent (GHOST + 1 names none), and the colour passes
    // through unchanged.
    struct Case
    {
        bool bLocalPlayer;
        u32 uLocalActor;
        u32 uInstanceOwner;
        Kelto_RGBA xExpected;
    } axCases[] = {{true, OWNER, GHOST, Kelto_RGBA(0.2f, 0.3f, 0.4f, 1.0f)},
                   {true, OTHER_ACTOR, GHOST, Kelto_RGBA(1.0f, 0.0f, 0.0f, 1.0f)},
                   {false, OWNER, GHOST, Kelto_RGBA(0.2f, 0.3f, 0.4f, 0.5f)},
                   {true, OWNER, GHOST + 1, Kelto_RGBA(0.2f, 0.3f, 0.4f, 0.5f)}};
    for (const Case& c : axCases)
    {
        m_xPresentation.bLocalPlayer = c.bLocalPlayer;
        m_xPresentation.uLocalActor = c.uLocalActor;
        // The alpha of 0.5 separates a colour left alone from one kept but made opaque.
        Kelto_RGBA xColour(0.2f, 0.3f, 0.4f, 0.5f);
        ClientGhost::GetRenderColour(c.uInstanceOwner, xColour);
        EXPECT_EQ(xColour.r, c.xExpected.r);
        EXPECT_EQ(xColour.g, c.xExpected.g);
        EXPECT_EQ(xColour.b, c.xExpected.b);
        EXPECT_EQ(xColour.a, c.xExpected.a);
    }
}

// An owner actor whose body plays the animation the test gives it.
class GhostOwnerActor : public Talmor_ClientEntity_Actor
{
public:
    // The virtual bases are constructed here with the unregistered GUID; the real one comes from
    // the pending creation GUID the test sets just before.
    explicit GhostOwnerActor(u32 uSkin)
        : Kelto_Entity(CLASS_ID, KELTO_GUID_UNREGISTERED), Kelto_ClientEntity_PhysicalObject(CLASS_ID),
          Talmor_ClientEntity_Actor(CLASS_ID), m_xBody(uSkin)
    {
    }
    // Points into the actor itself, so the animation is valid for as long as the actor lives.
    Kelto_Animation* GetAnimation() override { return &m_xBody; }
    Kelto_Animation m_xBody;
};

// The game's own presentation puts the owner's pose on an instance of the owner's first skin, owned by the
// ghost and named by its GUID; the instance gives the ghost its box, and goes with the ghost.
TEST_F(GhostImageTest, TheGhostsInstanceTakesTheOwnersSkinAndPose)
{
    ClientGhost::SetPresentation(nullptr);
    Kelto_TestAnimationSkin("TestLevel80GhostBody", 2);
    const u32 uSkin = Kelto_GetHashID("TestLevel80GhostBody");
    // The pending GUID is set around this one construction and then put back, so that the ghost
    // created later does not pick up OWNER.
    Kelto_Entity_System::SetPendingCreationGuid(OWNER);
    GhostOwnerActor* pxOwner = new GhostOwnerActor(uSkin);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    ASSERT_EQ(Talmor_ClientEntity_Actor::FindByGUID(OWNER), pxOwner);
    pxOwner->m_xBody.SetSkin(uSkin, 0);
    // The owner's body holds its second bone 2 up and 3 along z, where the skin alone puts it 1 along x.
    Kelto_TestAnimController* pxPose = Kelto_TestAnimController::Add(pxOwner->m_xBody, 0x71, 10, nullptr);
    ASSERT_NE(pxPose, nullptr);
    pxPose->m_xBone.m_xPosition = Kelto_Vector_3(0.0f, 2.0f, 3.0f);
    // The controller's pose reaches the bones through Update and RefreshBoneData, so both have to
    // run before the bone is read.
    pxOwner->m_xBody.Update(0.0f, true);
    pxOwner->m_xBody.GetControllerData().RefreshBoneData(pxOwner->m_xBody, 0);
    Kelto_Vector_3 xOwnersBone;
    ASSERT_TRUE(pxOwner->m_xBody.GetBoneTransform(1, &xOwnersBone, nullptr, false));
    ClientGhost* px = Update(UpdateBytes(true, OWNER, Kelto_Vector_3(7.0f, 0.0f, 0.0f)));
    ASSERT_NE(px, nullptr);
    Kelto_Animation* pxInstance = px->GetInstance();
    ASSERT_NE(pxInstance, nullptr);
    EXPECT_EQ(pxInstance->GetSkinHashID(0), uSkin);
    Kelto_Vector_3 xGhostsBone;
    // The ghost's instance needs the same refresh, or its bone would be read before the copied
    // pose had been applied.
    pxInstance->GetControllerData().RefreshBoneData(*pxInstance, 0);
    ASSERT_TRUE(pxInstance->GetBoneTransform(1, &xGhostsBone, nullptr, false));
    EXPECT_NEAR((xGhostsBone - xOwnersBone).Magnitude(), 0.0f, 1e-5f);
    // The owner's bone at (0, 2, 3) is about 3.7 from the skin's (1, 0, 0), so a limit of 1
    // clearly separates the two poses.
    EXPECT_GT((xGhostsBone - Kelto_Vector_3(1.0f, 0.0f, 0.0f)).Magnitude(), 1.0f) << "the owner's pose, not the skin's";
    EXPECT_EQ(pxInstance->GetEntityGuid(), px->GetGuid());
    EXPECT_EQ(px->GetSkinEffect(), nullptr) << "no skin effect blueprint here";
    Kelto_Bounding_Box xBox;
    // The box is not examined; the check is that the instance stands at the ghost's position once
    // the box has been asked for.
    px->GetLineOfSightAABB(xBox);
    EXPECT_EQ(pxInstance->GetPosition(), Kelto_Vector_3(7.0f, 0.0f, 0.0f));
    // A second update keeps the instance.
    Update(UpdateBytes(true, OWNER, Kelto_Vector_3(8.0f, 0.0f, 0.0f)));
    EXPECT_EQ(px->GetInstance(), pxInstance);
    // The instance is given up here, so pxInstance is not used again.
    px->ReleaseRenderItem();
    EXPECT_EQ(px->GetInstance(), nullptr);
    // This actor was made by the test, so the test shuts it down and then deletes it, in that
    // order.
    pxOwner->PreDestructionShutdown();
    delete pxOwner;
}

// A ghost's skin effect makes a particle effect; the ghost gives it back as it goes, so that
// a long match of ghosts never fills the particle system.
TEST_F(GhostImageTest, AGhostGivesItsSkinEffectsParticlesBackAsItGoes)
{
    ClientGhost::SetPresentation(nullptr);
    Kelto_TestAnimationSkin("TestLevel80GhostBody", 2);
    const u32 uSkin = Kelto_GetHashID("TestLevel80GhostBody");
    Talmor_SkinEffect::InitialiseSystem();
    // Effects still waiting to be removed would otherwise be counted in the baseline, and every
    // later comparison would be off.
    SettleGhostParticles();
    const u32 uEffectsBefore = Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS);
    for (int i = 0; i < 2000; ++i)
    {
        // The update is a hidden one and no owner actor exists, so the test supplies the instance
        // and the skin effect itself.
        ClientGhost* px = Update(UpdateBytes(false, OWNER, Kelto_Vector_3(7.0f, 0.0f, 0.0f)));
        ASSERT_NE(px, nullptr);
        // The instance goes in first because the skin effect is constructed with a pointer to it.
        px->SetInstance(std::make_unique<Kelto_Animation>(uSkin));
        px->SetSkinEffect(std::make_unique<Talmor_SkinEffect>(0x51A7B1F0u, Talmor_SkinEffect_Params(), px->GetInstance()));
        // Proves that a particle effect was really made; without it the count below would match
        // even if nothing had been registered.
        ASSERT_NE(px->GetSkinEffect()->GetParticleEffect(), 0u) << "ghost " << i;
        // The ghost goes completely in each round, so the next update makes a new one under the
        // same GUID.
        px->PreDestructionShutdown();
        delete px;
        SettleGhostParticles();
        // Checked in every round, so an effect left behind shows up at the ghost that left it.
        ASSERT_EQ(Kelto_PFX_System::GetNumRegistered(KELTO_PFX_REGISTRY_EFFECTS), uEffectsBefore) << "ghost " << i;
    }
    Talmor_SkinEffect::ShutdownSystem();
}
} // namespace
