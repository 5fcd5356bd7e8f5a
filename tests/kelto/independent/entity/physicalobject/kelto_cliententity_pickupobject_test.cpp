/*
 * Checks the client pickup by driving real entities through blueprints, state words and frames,
 * and comparing what reaches two recording doubles. The effects double installs itself as the
 * class-wide effects sink for as long as it lives, and the wrapper double comes from a factory
 * that the fixture registers. Tests bring a pickup up in a fixed order, apply a state, then read
 * the recorded effect templates and the hidden flag. The last test steps a server pickup beside
 * its client copy and hands the state word across by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_pickupobject.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;
using namespace kelto_attachment_test;

namespace
{
typedef Kelto_ClientEntity_PickupObject ClientPickup;

// The effect hashes differ from one another, so a recorded list shows which effects played and in
// what order.
const u32 BP_PICKUP = 0xB1000001u;
const u32 BP_BARE = 0xB1000002u;
const u32 IDLE = 0xE0000001u;
const u32 COLLECT = 0xE0000002u;
const u32 RESPAWN = 0xE0000003u;
const u32 BP_HAT = 0xC1000001u;
const u32 BP_BADGE = 0xC1000002u;

// Effects in play: each made one gets the next handle.
class EffectsDoubleCliententityPickupobject : public Kelto_PickupObject_Effects
{
public:
    // The sink is a single static pointer, so only one double can be in force at a time;
    // destroying it clears the pointer.
    EffectsDoubleCliententityPickupobject() { ClientPickup::SetEffects(this); }
    ~EffectsDoubleCliententityPickupobject() override { ClientPickup::SetEffects(nullptr); }
    u32 CreateWithDirection(u32 uTemplate, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection, u32 uFlags,
                            u32 uCreator) override
    {
        m_auPlayed.push_back(uTemplate);
        m_xLastPosition = xPosition;
        // The direction, flags and creator are expected to be the same for idle, collect and
        // respawn effects, so they are checked here once for every test.
        EXPECT_EQ(xDirection, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
        EXPECT_EQ(uFlags, 15u);
        EXPECT_EQ(uCreator, 999u);
        m_auByHandle.push_back(uTemplate);
        // Handles are one-based: the first effect made returns 1, so 0 is never handed out and can
        // mean "no effect".
        return static_cast<u32>(m_auByHandle.size());
    }
    void StopEffect(u32 uHandle, bool bStopEmitting) override
    {
        EXPECT_TRUE(bStopEmitting);
        // Turns the handle back into its template so tests can compare against names such as IDLE.
        // Handle 1 reads index 0; handle 0 or one never issued makes at() throw, which fails the
        // test.
        m_auStopped.push_back(m_auByHandle.at(uHandle - 1));
    }
    // Returns the effects played since the last call and starts a new recording. It also clears
    // the stopped list, so a test must check m_auStopped before calling it. m_auByHandle is kept,
    // because effects made earlier can still be stopped later.
    std::vector<u32> Take()
    {
        std::vector<u32> au;
        au.swap(m_auPlayed);
        m_auStopped.clear();
        return au;
    }
    std::vector<u32> m_auPlayed;
    std::vector<u32> m_auStopped;
    std::vector<u32> m_auByHandle;
    Kelto_Vector_3 m_xLastPosition;
};

// Stands in for a pickup's container: it counts updates and renders and keeps the first input it
// was last given.
class WrapperDouble : public Kelto_PickupObject_ContainerWrapper
{
public:
    bool HasInstance() const override { return s_bInstances; }
    void GetDefaultInputState(Kelto_PhysicalObject_InputState& rxState) const override
    {
        rxState.SetNumInputs(1);
        // A recognisable default, so a test can tell a restored default state from the collected
        // input.
        rxState.SetInput(0, 0x0A0A);
    }
    void SetInputState(const Kelto_PhysicalObject_InputState& xState) override { m_uInput = xState.GetInput(0); }
    void Update() override { ++m_uUpdates; }
    void Render(u32, u32) override { ++m_uRenders; }

    static Kelto_PickupObject_ContainerWrapper* Make(Kelto_ClientEntity_PhysicalObject&) { return new WrapperDouble; }
    // Static so that a test can switch instances on or off after the pickups and their wrappers
    // exist; SetUp puts it back to false for each test.
    static bool s_bInstances;
    u32 m_uInput = 0;
    u32 m_uUpdates = 0;
    u32 m_uRenders = 0;
};
bool WrapperDouble::s_bInstances = false;

// The game's client pickup as far as these tests need it: it passes messages
// to the client physical object and names its box.
class TestClientPickup : public ClientPickup
{
public:
    // Kelto_Entity and Kelto_ClientEntity_PhysicalObject are virtual bases, so this most derived
    // class has to initialise them itself; the initialisers in ClientPickup are ignored for them.
    explicit TestClientPickup(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PickupObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PickupObject), ClientPickup(KeltoEntityClass_PickupObject)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xAnimation);
        // Matches the MarkerPoint in the BP_HAT blueprint, giving the hat a marker to attach to.
        m_xAnimation.m_xMarkers = {0x3A3A};
    }
    // Attachments are removed in the destructor body because m_xAnimation, which the skin pointer
    // refers to, is destroyed before any base destructor runs.
    ~TestClientPickup() override
    {
        if (Kelto_PhysicalObject_AttachmentManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        return Kelto_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override
    {
        const Kelto_Vector_3 p = GetPosition();
        // A unit cube centred on the pickup. At x = 20 it spans 19.5 to 20.5, which the tree query
        // below relies on.
        rxBox = Kelto_Bounding_Box(p.x - 0.5f, p.x + 0.5f, p.y - 0.5f, p.y + 0.5f, p.z - 0.5f, p.z + 0.5f);
    }
    // The cast holds because the only factory registered during a test is WrapperDouble::Make.
    WrapperDouble* Wrapper() const { return static_cast<WrapperDouble*>(GetContainerWrapper()); }
    AnimationDouble m_xAnimation;
};

class ClientPickupTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A failed assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        WrapperDouble::s_bInstances = false;
        ClientPickup::SetContainerWrapperFactory(&WrapperDouble::Make);
        AddBlueprint(Kelto_PhysicalObject_AttachmentManager::ATTACHMENTS_TYPE_HASH, BP_HAT,
                     {Param::Hash("Skin", 0x5151), Param::Hash("MarkerPoint", 0x3A3A)});
        AddBlueprint(Kelto_PhysicalObject_AttachmentManager::ATTACHMENTS_TYPE_HASH, BP_BADGE,
                     {Param::Int("SkinElement", 3)});
        // The full pickup: three effects, two attachments and a respawn time of 2.5 seconds, which
        // fixes the frame count in the last test.
        AddBlueprint(ClientPickup::uPICKUPS_TYPE_HASH, BP_PICKUP,
                     {Param::Hash("Skin", 0x5C1), Param::Float("RespawnTime", 2.5f),
                      Param::HashKey(ClientPickup::uCONTAINER_KEY, 0), Param::HashKey(ClientPickup::uIDLE_EFFECT_KEY, IDLE),
                      Param::HashKey(ClientPickup::uCOLLECT_EFFECT_KEY, COLLECT),
                      Param::HashKey(ClientPickup::uRESPAWN_EFFECT_KEY, RESPAWN),
                      Param::HashKey(ClientPickup::uATTACHMENT_TYPE_KEY,
                                     Kelto_PhysicalObject_AttachmentManager::ATTACHMENTS_TYPE_HASH),
                      Param::Hash("Attachment01", BP_HAT), Param::Hash("Attachment02", BP_BADGE)});
        // Has a container definition but no effects or attachments, for tests that only need
        // something to put in the tree.
        AddBlueprint(ClientPickup::uPICKUPS_TYPE_HASH, BP_BARE, {Param::HashKey(ClientPickup::uCONTAINER_KEY, 0xC0C0)});
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        ClientPickup::SetContainerWrapperFactory(nullptr);
        Kelto_Blueprint_System::Shutdown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }

    // Brings a pickup up in the order the tests depend on: the blueprint hash is set before
    // GetBlueprint is asked for the blueprint, and activation comes before PostCreateInitialise.
    // By the time it returns, a BP_PICKUP pickup has already played IDLE, so most tests call
    // Take() next.
    TestClientPickup* MakeClient(u32 uGuid, u32 uBlueprint)
    {
        TestClientPickup* pxPickup = new TestClientPickup(uGuid);
        pxPickup->SetBlueprintHash(uBlueprint);
        pxPickup->ApplyBlueprint(pxPickup->GetBlueprint());
        pxPickup->Activate();
        pxPickup->PostCreateInitialise();
        return pxPickup;
    }

    SystemsDouble m_xSystems;
    // A fixture member, so it is installed before SetUp and stays in place until after TearDown.
    EffectsDoubleCliententityPickupobject m_xEffects;
};
} // namespace

TEST_F(ClientPickupTest, ACreatedPickupMakesItsAttachmentsAndStartsItsIdleEffect)
{
    TestClientPickup* pxPickup = MakeClient(31001, BP_PICKUP);
    EXPECT_EQ(pxPickup->GetBlueprintTypeHash(), ClientPickup::uPICKUPS_TYPE_HASH);
    EXPECT_EQ(m_xEffects.m_auPlayed, (std::vector<u32>{IDLE}));
    EXPECT_NE(pxPickup->GetIdleEffect(), 0u);
    Kelto_PhysicalObject_AttachmentManager* pxManager = pxPickup->FindAttachmentManager();
    ASSERT_NE(pxManager, nullptr);
    EXPECT_TRUE(pxManager->IsAttachmentAttached(BP_HAT));
    EXPECT_TRUE(pxManager->IsAttachmentAttached(BP_BADGE));
    EXPECT_FALSE(pxPickup->HandleMessage(nullptr));

    // A pickup read as collected starts no idle effect; deleting one stops its idle effect.
    m_xEffects.Take();
    // Built by hand because the state must be read before activation, and MakeClient leaves no gap
    // for that.
    TestClientPickup* pxCollected = new TestClientPickup(31002);
    pxCollected->SetBlueprintHash(BP_PICKUP);
    // The four bytes are the word 1 in little-endian order; the explicit size leaves out the
    // literal's terminating zero.
    Kelto_Chunk_Memory_Stream xState(sizeof(u32), "\x01\x00\x00\x00");
    pxCollected->ReadPickupState(xState);
    pxCollected->Activate();
    pxCollected->PostCreateInitialise();
    EXPECT_TRUE(m_xEffects.m_auPlayed.empty());
    pxPickup->PreDestructionShutdown();
    delete pxPickup;
    EXPECT_EQ(m_xEffects.m_auStopped, (std::vector<u32>{IDLE}));
}

TEST_F(ClientPickupTest, CollectAndRespawnPlayOneEffectEachAndHideOnlyWithoutAContainer)
{
    TestClientPickup* pxPickup = MakeClient(31001, BP_PICKUP);
    m_xEffects.Take();
    pxPickup->ApplyPickupState(ClientPickup::STATE_COLLECTED);
    // Checked before Take(), which would empty the stopped list.
    EXPECT_EQ(m_xEffects.m_auStopped, (std::vector<u32>{IDLE}));
    EXPECT_EQ(m_xEffects.Take(), (std::vector<u32>{COLLECT}));
    EXPECT_TRUE(pxPickup->IsHidden());
    pxPickup->ApplyPickupState(ClientPickup::STATE_COLLECTED);
    EXPECT_TRUE(m_xEffects.Take().empty()) << "no change, no effect";
    pxPickup->ApplyPickupState(0);
    EXPECT_EQ(m_xEffects.Take(), (std::vector<u32>{IDLE, RESPAWN}));
    EXPECT_FALSE(pxPickup->IsHidden());

    // With a container instance the input state switches instead, once a frame.
    WrapperDouble::s_bInstances = true;
    // The instance flag was switched on after this pickup was created, so the choice between
    // hiding and switching input has to be made when the state changes.
    pxPickup->ApplyPickupState(ClientPickup::STATE_COLLECTED);
    EXPECT_FALSE(pxPickup->IsHidden());
    // The new input reaches the wrapper through Update, so each state change is followed by one
    // before the input is read.
    pxPickup->Update();
    EXPECT_EQ(pxPickup->Wrapper()->m_uInput, ClientPickup::uCOLLECTED_INPUT);
    pxPickup->ApplyPickupState(0);
    pxPickup->Update();
    EXPECT_EQ(pxPickup->Wrapper()->m_uInput, 0x0A0Au);
    EXPECT_EQ(pxPickup->Wrapper()->m_uUpdates, 2u);
    pxPickup->Render();
    EXPECT_EQ(pxPickup->Wrapper()->m_uRenders, 1u);

    // Without a blueprint it still hides, but plays nothing.
    WrapperDouble::s_bInstances = false;
    m_xEffects.Take();
    TestClientPickup* pxBare = new TestClientPickup(31003);
    pxBare->ApplyPickupState(ClientPickup::STATE_COLLECTED);
    EXPECT_TRUE(pxBare->IsHidden());
    EXPECT_TRUE(m_xEffects.m_auPlayed.empty());
}

TEST_F(ClientPickupTest, CreatingOrDestroyingAPickupMakesTheNextTreeQueryRebuild)
{
    TestClientPickup* pxA = MakeClient(31001, BP_BARE);
    EXPECT_EQ(pxA->GetContainerDefinition(), 0xC0C0u);
    pxA->SetTransform(Kelto_Vector_3(0, 0, 0), Kelto_Maths::IdentityMatrix3x3);
    Frame(0.05);
    // The address is kept so later checks can look at the tree without calling GetTree, which may
    // rebuild or refit it.
    ClientPickup::Tree* pxTree = &ClientPickup::GetTree();
    EXPECT_EQ(pxTree->GetNumLeaves(), 1u);
    Frame(0.05);
    ClientPickup::GetTree();
    ClientPickup::GetTree();
    // The first GetTree built the tree; in the next frame the first call refits it and the second
    // adds nothing, so the count is 1 and not 2.
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 1u);

    TestClientPickup* pxB = MakeClient(31002, BP_BARE);
    pxB->SetTransform(Kelto_Vector_3(20, 0, 0), Kelto_Maths::IdentityMatrix3x3);
    ClientPickup::GetTree();
    EXPECT_EQ(pxTree->GetNumLeaves(), 2u);
    // The refit count returns to 0 although no frame has passed, which shows that creating pxB
    // forced a rebuild.
    EXPECT_EQ(pxTree->GetRefitsSinceRebuild(), 0u);
    struct Collect
    {
        void Visit(ClientPickup* px) { m_apx.push_back(px); }
        std::vector<ClientPickup*> m_apx;
    } xFound;
    // The box covers x from 19 to 21, so it meets pxB's box and misses pxA's, which ends at 0.5.
    pxTree->VisitOverlapping(Kelto_Bounding_Box(19, 21, -1, 1, -1, 1), xFound);
    EXPECT_EQ(xFound.m_apx, (std::vector<ClientPickup*>{pxB}));

    pxA->PreDestructionShutdown();
    delete pxA;
    Frame(0.05);
    EXPECT_EQ(ClientPickup::GetTree().GetNumLeaves(), 1u);
    Kelto_Entity_System::Reset();
    // Read through the kept pointer, so the check sees the tree just as the reset left it.
    EXPECT_TRUE(pxTree->IsEmpty());
}

TEST_F(ClientPickupTest, AServerPickupAndItsClientCopyAgreeThroughAPickupAndARespawn)
{
    AddBlueprint(Kelto_ServerEntity_PickupObject::uPICKUPS_TYPE_HASH, 0xB1000009u, {});
    Kelto_ServerEntity_PickupObject* pxServer =
        Kelto_ServerEntity_PickupObject::Create(Kelto_Vector_3(1, 0, 0), Kelto_Maths::IdentityMatrix3x3, BP_PICKUP);
    // Differs from the creation position, so the final position checks can pass only if the
    // respawn moved the pickup.
    pxServer->SetSpawnTransform(Kelto_Vector_3(7, 0, 2), Kelto_Maths::IdentityMatrix3x3);
    TestClientPickup* pxClient = MakeClient(pxServer->GetGuid(), BP_PICKUP);
    // The game's update record carries the server's state word to the copy.
    auto Replicate = [&] { pxClient->ApplyPickupState(pxServer->GetPickupFlags()); };
    m_xEffects.Take();

    pxServer->Collect();
    Replicate();
    EXPECT_TRUE(pxClient->IsHidden());
    EXPECT_EQ(m_xEffects.Take(), (std::vector<u32>{COLLECT}));

    u32 uFrames = 0;
    // The cap of 100 ends the loop if the pickup never respawns; the range check after it then
    // fails.
    while (pxServer->IsPickedUp() && uFrames < 100)
    {
        Frame(0.05);
        pxServer->Update();
        Replicate();
        ++uFrames;
        // 2.5 seconds at 0.05 a frame is 50 frames, so the copy must still be hidden after frames
        // 1 to 49. The upper limit of 51 leaves room for rounding in the summed time.
        if (uFrames < 50)
        {
            ASSERT_TRUE(pxClient->IsHidden());
        }
    }
    EXPECT_GE(uFrames, 50u);
    EXPECT_LE(uFrames, 51u);
    EXPECT_FALSE(pxClient->IsHidden());
    // The state was replicated every frame, yet each effect appears once, because repeating an
    // unchanged state plays nothing.
    EXPECT_EQ(m_xEffects.Take(), (std::vector<u32>{IDLE, RESPAWN}));
    // The server pickup has moved by now; the copy's position is checked only after the entity
    // system has updated.
    EXPECT_EQ(pxServer->GetPosition(), Kelto_Vector_3(7, 0, 2));
    // The teleport the server sent its client entities places the copy.
    Kelto_Entity_System::Update();
    EXPECT_EQ(pxClient->GetPosition(), Kelto_Vector_3(7, 0, 2));
}
