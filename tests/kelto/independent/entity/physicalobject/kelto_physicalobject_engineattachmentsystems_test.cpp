// The engine's attachment systems under the attachment manager and client pickups: real skin
// instances and animations, real container-instance attachments and the container registry, with a
// part double standing for the client container instance.

#include "kelto/independent/entity/physicalobject/kelto_physicalobject_engineattachmentsystems.h"

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_pickupobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"
#include "tests/support/kelto_test_markerskin.h"

using namespace kelto_network_test;
using namespace kelto_attachment_test;

namespace
{
typedef Kelto_PhysicalObject_AttachmentManager EasManager;
typedef Kelto_PhysicalObject_EngineAttachmentSystems EasSystems;

const u32 EAS_CONTAINER = 0x51A7B2B0u;
const u32 EAS_BANK = 0x51A7B2B1u;
const u32 EAS_MARKER = 0x51A7B2B2u;
const u32 EAS_MISSING_MARKER = 0x51A7B2B3u;
// An attachment's ID is the hash of its blueprint: the tests create from EAS_BP_CRATE and
// EAS_BP_HAT and expect those same values back as IDs.
const u32 EAS_BP_CRATE = 0x51A7B2B4u;
const u32 EAS_BP_HAT = 0x51A7B2B5u;
const u32 EAS_BP_PICKUP = 0x51A7B2B6u;
const u32 EAS_BP_BADGE = 0x51A7B2B7u;
const u32 EAS_CONTAINER_KEY = 0xE7814C81u;
const u32 EAS_ATTACHED = 0x201C7DA4u;
// As a state this makes a container attachment release its instance, while EAS_ATTACHED makes it
// build a new one.
const u32 EAS_OFF = 109935u;
const u32 EAS_PICKUP_ON = 3551u;
// Each object in these tests adds its own offset from 0 to 4. The log compares the owner's GUID
// with the same sum.
const u32 EAS_GUID = 13200;
const char* const EAS_OWNER_SKIN = "TestLevel82_owner_skin";
const char* const EAS_HAT_SKIN = "TestLevel82_hat_skin";
const char* const EAS_HAT_SKIN_2 = "TestLevel82_hat_skin_2";

// What the container instances held by the attachments saw, across their lives.
struct EasLog
{
    // The two counters only grow, and their difference is the number of parts alive. That exposes
    // both a leaked instance and one destroyed too early.
    int iCreated = 0;
    int iDestroyed = 0;
    Kelto_Container_InputState xLastInputs;
    std::vector<std::pair<bool, bool>> axInstanceFlags;
    std::vector<bool> abEnabled;
    u32 uOwnerGuid = 0;
};
// The parts are built by the registry through a plain function pointer, so a test cannot pass them
// a log of its own. They share this one, and SetUp replaces it with a fresh value before each
// test.
EasLog& EasLogOf()
{
    static EasLog s_x;
    return s_x;
}

// Stands in for the client container instance. Most overrides run the base behaviour first and
// then note what arrived, so the engine code around the part still works on a real instance.
class EasPart : public Kelto_ClientContainerInstance
{
public:
    EasPart(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
            Kelto_ClientContainerInstance* pxParent)
        : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent)
    {
        ++EasLogOf().iCreated;
        SetUniqueID(uKELTO_CONTAINER_UNIQUE_ID_ROOT);
    }
    ~EasPart() override { ++EasLogOf().iDestroyed; }
    void SetInputState(const Kelto_Container_InputState& xState) override
    {
        Kelto_ClientContainerInstance::SetInputState(xState);
        EasLogOf().xLastInputs = xState;
    }
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ClientContainerInstance_CreationRecord& rxRecord) override
    {
        Kelto_ClientContainerInstance::Initialise(pxParent, rxRecord);
        // The GUID is taken from the creation record, which shows whose object the instance was
        // made for.
        EasLogOf().uOwnerGuid = rxRecord.m_uOwnerGuid;
    }
    // Unlike the other overrides, this one only records the pair and does not call the base class.
    void SetInstanceFlags(bool bFirst, bool bSecond) override { EasLogOf().axInstanceFlags.push_back({bFirst, bSecond}); }
    void SetEnabled(bool bEnabled) override
    {
        Kelto_ClientContainerInstance::SetEnabled(bEnabled);
        EasLogOf().abEnabled.push_back(bEnabled);
    }
};

// Has the signature the registry expects of a creator. Whoever asks the registry for an instance
// gets a part allocated with new, and its destructor reports its end to the log.
Kelto_ClientContainerInstance* EasCreatePart(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent)
{
    return new EasPart(pxDefinition, pxInterface, pxParent);
}

// A client object left with its own skin instance.
class EasObject : public Kelto_ClientEntity_PhysicalObject
{
public:
    explicit EasObject(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
    }
    ~EasObject() override
    {
        // A destructor's body runs before those of its bases, so the attachments go while the
        // object is still whole. The lookup can give null, and then there is nothing to remove.
        if (EasManager* pxManager = FindAttachmentManager())
            pxManager->RemoveAllAttachments();
    }
};

class EasPickup : public Kelto_ClientEntity_PickupObject
{
public:
    // Three bases are initialised although the class names one. The other two can be listed only
    // because they are virtual, and so fall to the most derived class.
    explicit EasPickup(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PickupObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PickupObject), Kelto_ClientEntity_PickupObject(KeltoEntityClass_PickupObject)
    {
        SetInterpolator(nullptr);
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Goes straight to the physical object's handler, so a message to this double takes no
        // pickup-specific path.
        return Kelto_ClientEntity_PhysicalObject::HandleMessage(pxMessage);
    }
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override { rxBox = Kelto_Bounding_Box(0, 1, 0, 1, 0, 1); }
};

class EngineAttachmentSystemsTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        // The log outlives a test, so counts and inputs from the previous one must be dropped
        // before any part is created.
        EasLogOf() = EasLog();
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(EAS_BANK, "Engine attachment systems tests", 3);
        Kelto_Resource_System::SetCurrentResourceBank(EAS_BANK);
        // Must be read before the next line replaces it. Taken afterwards, it would be the
        // double's own creator, and TearDown would leave that registered for other tests.
        m_pfnPrevious = Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Mesh);
        Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Mesh, &EasCreatePart, true);
        Kelto_Container* pxDefinition = Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Mesh);
        ASSERT_NE(pxDefinition, nullptr);
        // The hash is set before the definition is added, since the blueprints below refer to the
        // container by this value.
        pxDefinition->SetHash(EAS_CONTAINER);
        ASSERT_TRUE(Kelto_Container_System::AddContainer(pxDefinition));
        // Each skin has the marker one unit above the model's origin.
        for (const char* szSkin : {EAS_OWNER_SKIN, EAS_HAT_SKIN, EAS_HAT_SKIN_2})
            Kelto_TestMarkerSkin(szSkin, EAS_MARKER, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        AddBlueprint(EasManager::ATTACHMENTS_TYPE_HASH, EAS_BP_CRATE,
                     {Param::HashKey(EAS_CONTAINER_KEY, EAS_CONTAINER), Param::Hash("MarkerPoint", EAS_MARKER)});
        // Besides its own skin the hat has a parameter "Red" naming a second one. A test later
        // sends the hash of "Red" as a state to switch to that skin.
        AddBlueprint(EasManager::ATTACHMENTS_TYPE_HASH, EAS_BP_HAT,
                     {Param::Hash("Skin", H(EAS_HAT_SKIN)), Param::Hash("MarkerPoint", EAS_MARKER),
                      Param::Hash("Red", H(EAS_HAT_SKIN_2))});
        AddBlueprint(Kelto_ClientEntity_PickupObject::uPICKUPS_TYPE_HASH, EAS_BP_PICKUP,
                     {Param::HashKey(Kelto_ClientEntity_PickupObject::uCONTAINER_KEY, EAS_CONTAINER)});
        // Comes last, after the skins, the container and the blueprints are in place. TearDown
        // undoes it first, for the same reason.
        EasSystems::Install();
    }
    void TearDown() override
    {
        EasSystems::Uninstall();
        NetworkFixture::TearDown();
        // Puts back the creator saved in SetUp, so the part double does not leak into tests
        // outside this fixture.
        Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Mesh, m_pfnPrevious, true);
        Kelto_Resource_System::DestroyResourceBank(EAS_BANK);
        Kelto_Container_System::GetSet().Clear();
        Kelto_Container_System::Reset();
        Kelto_Blueprint_System::Shutdown();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }
    static void GiveSkin(Kelto_ClientEntity_PhysicalObject& rxObject, const char* szSkin)
    {
        // Skin, animation and transform together give the object a live animation at x = 10
        // without a turn. The marker one unit up then stands at (10, 1, 0), the values the tests
        // look for.
        rxObject.GetSkin()->SetSkin(0, H(szSkin));
        rxObject.GetSkin()->SetAnimation(0, 0, 0.0f);
        rxObject.GetSkin()->SetTransform(Kelto_Vector_3(10.0f, 0.0f, 0.0f), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    }
    static int Live() { return EasLogOf().iCreated - EasLogOf().iDestroyed; }

    Kelto_ContainerRegistry::ClientInstanceCreator m_pfnPrevious = nullptr;
};
} // namespace

TEST_F(EngineAttachmentSystemsTest, AContainerAttachmentHoldsItsInstanceOnTheOwnersMarkerAndFollowsItsInputs)
{
    // Collects the engine's assertion reports. The count is expected to be 0 at the end, so a path
    // that works but complains still fails the test.
    Kelto_TestAssertCapture xReports;
    EasObject xObject(EAS_GUID);
    GiveSkin(xObject, EAS_OWNER_SKIN);
    Kelto_Animation* pxAnimation = xObject.GetSkin()->GetAnimationInstance();
    ASSERT_NE(pxAnimation, nullptr);
    EasManager* pxManager = xObject.GetAttachmentManager();
    const u32 uID = pxManager->CreateAttachment(Kelto_Blueprint_System::GetBlueprint(EasManager::ATTACHMENTS_TYPE_HASH, EAS_BP_CRATE), 0, 0, 0);
    ASSERT_EQ(uID, EAS_BP_CRATE);
    EXPECT_TRUE(pxManager->IsAttachmentAttached(uID));

    // The owner's animation carries the container kind under the attachment's ID, holding the instance
    // made with the owner's GUID and the one input "Attached".
    Kelto_AnimationAttachment* pxCarried = pxAnimation->FindAttachmentByID(static_cast<s32>(uID));
    ASSERT_NE(pxCarried, nullptr);
    // Checked with a fatal assertion because the static_cast on the next line relies on it.
    // Another kind of attachment here would make that cast undefined.
    ASSERT_EQ(pxCarried->GetTypeID(), Kelto_AnimationAttachment_ClientContainerInstance::GetStaticTypeID());
    auto* pxContainer = static_cast<Kelto_AnimationAttachment_ClientContainerInstance*>(pxCarried);
    EXPECT_NE(pxContainer->GetClientInstance(), nullptr);
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(EasLogOf().uOwnerGuid, EAS_GUID);
    EXPECT_EQ(EasLogOf().xLastInputs.GetCount(), 1u);
    EXPECT_EQ(EasLogOf().xLastInputs.GetInput(0), EAS_ATTACHED);
    Kelto_Vector_3 xMarker;
    ASSERT_TRUE(pxContainer->GetWorldTransform(&xMarker, nullptr));
    EXPECT_NEAR(xMarker.x, 10.0f, 1e-4f);
    EXPECT_NEAR(xMarker.y, 1.0f, 1e-4f);

    // Its state goes through the attachment: off releases the instance, on again rebuilds it.
    pxManager->SetAttachmentState(uID, EAS_OFF, 0);
    // Turned off, the attachment itself stays on the animation and pxContainer remains valid. Only
    // the instance inside it goes, which is why the same pointer can be asked again after the
    // state is switched back.
    EXPECT_EQ(pxContainer->GetClientInstance(), nullptr);
    EXPECT_EQ(Live(), 0);
    pxManager->SetAttachmentState(uID, EAS_ATTACHED, 0);
    EXPECT_NE(pxContainer->GetClientInstance(), nullptr);
    EXPECT_EQ(Live(), 1);
    Kelto_PhysicalObject_InputState xState;
    ASSERT_TRUE(pxManager->GetAttachmentObject(uID)->GetInputState(xState));
    EXPECT_EQ(xState.GetInput(0), EAS_ATTACHED);

    // Removed, it leaves the owner's animation and takes its instance along.
    EXPECT_TRUE(pxManager->RemoveAttachment(uID));
    // Removal takes the attachment off the animation, so pxCarried and pxContainer are not used
    // from here on.
    EXPECT_EQ(pxAnimation->FindAttachmentByID(static_cast<s32>(uID)), nullptr);
    EXPECT_EQ(Live(), 0);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    // Called by hand because the object lives on the stack. It has to come before the destructor
    // at the end of the scope.
    xObject.PreDestructionShutdown();
}

TEST_F(EngineAttachmentSystemsTest, ASkinAttachmentCarriesItsOwnAnimationAtTheMarkerUntilRemoved)
{
    Kelto_TestAssertCapture xReports;
    EasObject xObject(EAS_GUID + 1);
    GiveSkin(xObject, EAS_OWNER_SKIN);
    Kelto_Animation* pxAnimation = xObject.GetSkin()->GetAnimationInstance();
    ASSERT_NE(pxAnimation, nullptr);
    EasManager* pxManager = xObject.GetAttachmentManager();
    const u32 uID = pxManager->CreateAttachment(Kelto_Blueprint_System::GetBlueprint(EasManager::ATTACHMENTS_TYPE_HASH, EAS_BP_HAT), 0, 0, 0);
    ASSERT_EQ(uID, EAS_BP_HAT);
    ASSERT_TRUE(pxManager->IsAttachmentAttached(uID));

    Kelto_AnimationAttachment* pxCarried = pxAnimation->FindAttachmentByID(static_cast<s32>(uID));
    ASSERT_NE(pxCarried, nullptr);
    // A skin attachment brings an animation of its own, separate from the owner's, and the hat's
    // skin is looked up in that one.
    ASSERT_NE(pxCarried->GetAnimation(), nullptr);
    EXPECT_EQ(pxCarried->GetAnimation()->GetSkinHashID(0), H(EAS_HAT_SKIN));
    EXPECT_TRUE(pxManager->GetAttachmentObject(uID)->IsLineTested());

    // A state names another skin of the blueprint: the same carried animation shows it.
    Kelto_Animation* pxHat = pxCarried->GetAnimation();
    pxManager->SetAttachmentState(uID, H("Red"), 0);
    // The pointer must be the same as before the state change: the skin is swapped within the
    // carried animation, not by building a new attachment.
    EXPECT_EQ(pxAnimation->FindAttachmentByID(static_cast<s32>(uID))->GetAnimation(), pxHat);
    EXPECT_EQ(pxHat->GetSkinHashID(0), H(EAS_HAT_SKIN_2));

    // The marker's world place, and the owner's first skin, as the systems read them.
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = EasManager::GetSystems();
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    EXPECT_TRUE(pxSystems->GetMarkerPointTransform(*xObject.GetSkin(), EAS_MARKER, xPosition, xOrientation));
    EXPECT_NEAR(xPosition.x, 10.0f, 1e-4f);
    EXPECT_NEAR(xPosition.y, 1.0f, 1e-4f);
    // A marker the skin does not have makes the call return false, so callers must check the
    // result before using the position.
    EXPECT_FALSE(pxSystems->GetMarkerPointTransform(*xObject.GetSkin(), EAS_MISSING_MARKER, xPosition, xOrientation));
    EXPECT_EQ(pxSystems->GetFirstSkin(*xObject.GetSkin()), H(EAS_OWNER_SKIN));

    EXPECT_TRUE(pxManager->RemoveAttachment(uID));
    // The hat was the only attachment, so an empty list shows that its removal left nothing
    // behind.
    EXPECT_EQ(pxAnimation->GetFirstAttachment(), nullptr);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    xObject.PreDestructionShutdown();
}

TEST_F(EngineAttachmentSystemsTest, WithoutAnAnimationNothingIsCarriedOrRead)
{
    // A skin the animation system does not have makes no animation: the skin attachment is empty, the
    // systems answer nothing, and the object's own skin is left alone.
    Kelto_PhysicalObject_AttachmentSystems* pxSystems = EasManager::GetSystems();
    Kelto_PhysicalObject_Skin* pxUnknown = pxSystems->CreateAnimation(0x51A7B2B8u);
    // An unknown skin still yields an object, merely one without an animation. The caller owns it,
    // hence the delete below.
    ASSERT_NE(pxUnknown, nullptr);
    EXPECT_EQ(pxUnknown->GetAnimationInstance(), nullptr);
    EXPECT_EQ(pxSystems->CreateAnimationAttachment(*pxUnknown), nullptr);
    Kelto_Vector_3 xPosition;
    Kelto_Quat xOrientation;
    EXPECT_FALSE(pxSystems->GetMarkerPointTransform(*pxUnknown, EAS_MARKER, xPosition, xOrientation));
    EXPECT_EQ(pxSystems->GetFirstSkin(*pxUnknown), 0u);
    EXPECT_FALSE(pxSystems->IsSkinElementEnabled(*pxUnknown, 0));
    // There is no result to check: the call only has to cope with a skin that has no animation.
    pxSystems->SetSkinElementEnabled(*pxUnknown, 0, true);
    delete pxUnknown;

    // A container attachment of an object without an animation never links; what it built at once
    // goes with it.
    Kelto_TestAssertCapture xReports;
    EasObject xObject(EAS_GUID + 2);
    EasManager* pxManager = xObject.GetAttachmentManager();
    pxManager->CreateAttachment(Kelto_Blueprint_System::GetBlueprint(EasManager::ATTACHMENTS_TYPE_HASH, EAS_BP_CRATE), 0, 0, 0);
    // Creation does not fail outright when there is no animation to link to. The attachment exists
    // but is not attached, and it must still be removed so that its part is freed.
    EXPECT_FALSE(pxManager->IsAttachmentAttached(EAS_BP_CRATE));
    pxManager->RemoveAllAttachments();
    EXPECT_EQ(Live(), 0);
    xObject.PreDestructionShutdown();
}

TEST_F(EngineAttachmentSystemsTest, AClientPickupShowsItsContainerAtItsModelInPlaceOfItsSkin)
{
    Kelto_TestAssertCapture xReports;
    EasPickup* pxPickup = new EasPickup(EAS_GUID + 3);
    ASSERT_NE(pxPickup->GetContainerWrapper(), nullptr);
    // The hash is set first because GetBlueprint on the next line depends on it. The skin also has
    // to arrive before PostCreateInitialise, as the bare pickup at the end of this test shows.
    pxPickup->SetBlueprintHash(EAS_BP_PICKUP);
    pxPickup->ApplyBlueprint(pxPickup->GetBlueprint());
    GiveSkin(*pxPickup, EAS_OWNER_SKIN);
    pxPickup->Activate();
    pxPickup->PostCreateInitialise();
    ASSERT_TRUE(pxPickup->HasContainerInstance());
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(EasLogOf().uOwnerGuid, EAS_GUID + 3);
    EXPECT_EQ(EasLogOf().xLastInputs.GetInput(0), EAS_PICKUP_ON);

    // Not linked to anything: its own skin gives way to the container.
    pxPickup->Update();
    EXPECT_NE(pxPickup->GetSkin()->GetFlags() & Kelto_ContainerWrapper::SKIN_FLAG_GIVE_WAY, 0u);
    ASSERT_FALSE(EasLogOf().axInstanceFlags.empty());
    // Only the latest pair is compared, since the flags may be passed on more than once before
    // this point.
    EXPECT_EQ(EasLogOf().axInstanceFlags.back(), std::make_pair(false, true));

    // Collected, the container takes the collected input; available again, the default one.
    pxPickup->ApplyPickupState(Kelto_ClientEntity_PickupObject::STATE_COLLECTED);
    // The new state is given to the container during Update, so the input is read from the log
    // only after this call.
    pxPickup->Update();
    EXPECT_EQ(EasLogOf().xLastInputs.GetInput(0), Kelto_ClientEntity_PickupObject::uCOLLECTED_INPUT);
    pxPickup->ApplyPickupState(0);
    pxPickup->Update();
    EXPECT_EQ(EasLogOf().xLastInputs.GetInput(0), EAS_PICKUP_ON);
    // Going to collected and back only changed the inputs; there is still exactly one part alive.
    EXPECT_EQ(Live(), 1);
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();

    // Shutdown comes before delete, and only after both is the part count expected to be 0.
    pxPickup->PreDestructionShutdown();
    delete pxPickup;
    EXPECT_EQ(Live(), 0);

    // A pickup whose skin has not come shows nothing yet, and says nothing about it.
    EasPickup* pxBare = new EasPickup(EAS_GUID + 4);
    // The same steps as for the first pickup but without GiveSkin, so the missing skin alone
    // accounts for there being no container instance.
    pxBare->SetBlueprintHash(EAS_BP_PICKUP);
    pxBare->ApplyBlueprint(pxBare->GetBlueprint());
    pxBare->Activate();
    pxBare->PostCreateInitialise();
    EXPECT_FALSE(pxBare->HasContainerInstance());
    EXPECT_EQ(Live(), 0);
    // The capture has been open since the start of the test, so this count covers both pickups.
    // Waiting for a skin must not be reported as an error.
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    pxBare->PreDestructionShutdown();
    delete pxBare;
}
