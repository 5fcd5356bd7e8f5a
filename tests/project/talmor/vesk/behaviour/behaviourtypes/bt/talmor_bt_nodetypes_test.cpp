/*
 * Checks the tables that map game node types to parameter classes and, per brain, to behaviour
 * classes. The first test compares the rows with two hand-kept type sets. The later ones go
 * through the creation calls of real brains, so a row's name, size and creator are seen as a brain
 * sees them. Another group pins down which classes do work each frame, and the last tests cover
 * refused types, where the result must be null and an assert must be reported. The rows are shared
 * state, so the test that overwrites type 1002 takes a RowRestorer first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/talmor_brain_vehicle.h"
#include "project/talmor/vesk/core/vesk_project_system.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_fireweapon.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_vehicleweapons.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_weapon.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/vesk/behaviour/talmor_bt_test_support.h"

namespace
{
using talmor_bt_test::ActorBrain;
using talmor_bt_test::RowRestorer;

// Classes that fill a row for a test, standing for a node class not built yet.
class CatalogueTestParams : public Vesk_BehaviourParams_BTA_Base
{
public:
    CatalogueTestParams(u32 uParamsType, u32 uBehaviourType) : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType) {}
    const char* GetName() const override { return "Catalogue Test"; }
};

// Always passes type 1002 to its base, so it only suits that row. It keeps the brain pointer it
// was constructed with, which lets a test prove that the creator received the very brain that was
// asked to build.
class CatalogueTestBehaviour : public Vesk_Behaviour_BTA_Base
{
public:
    explicit CatalogueTestBehaviour(Vesk_Project_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(1002, pxBrain), m_pxBuiltBy(pxBrain) {}
    Vesk_Project_Brain* m_pxBuiltBy;
};

// The game types each brain builds (Part tables), 4001 in neither.
const std::set<u32> s_xActorTypes = {5,    6,    104,  111,  901,  905,  1002, 1003, 1006, 1009, 1010, 1011, 1012, 1013,
                                     1014, 1015, 1016, 1017, 1019, 1020, 1021, 1023, 1025, 1026, 1027, 1028, 1029, 1030,
                                     1031, 1032, 1034, 1035, 2000, 3000, 3001, 3002, 3003, 4002, 4003, 4004};
// Movement, type 5, is left out although vehicles have rows for it. The row test adds it by hand,
// and the building tests skip it for the vehicle brain.
const std::set<u32> s_xVehicleTypes = {1018, 1022, 1024, 1033};

class GameNodeCatalogueTest : public talmor_bt_test::GameNodeFixture
{
};

// Collects the types found in each table and compares whole sets, so a missing row and an
// unexpected extra row both fail. A new row therefore needs its type added to the sets above as
// well as to the table.
TEST(GameNodeCatalogueRows, EveryTypeHasOneParamsRowAndOneBehaviourRowPerBrainThatBuildsIt)
{
    typedef Talmor_BT_NodeTypes NT;
    std::set<u32> xParams;
    for (u32 u = 0; u < NT::GetNumParamsRows(); ++u)
    {
        const Talmor_BT_ParamsRow& xRow = NT::GetParamsRow(u);
        // insert().second is false when the type was already in the set, which is how a duplicate
        // row shows up.
        EXPECT_TRUE(xParams.insert(xRow.m_uType).second) << "two params rows for " << xRow.m_uType;
        // rfind with a start position of 0 can only match at the beginning, so this is a prefix
        // test and not a search through the whole name.
        EXPECT_EQ(std::string(xRow.m_szParamsClass).rfind("Talmor_BehaviourParams_BT", 0), 0u) << xRow.m_szParamsClass;
        EXPECT_NE(std::string(xRow.m_szEditorName), "") << xRow.m_uType;
    }
    // Types up to 1000 normally have no game params row, so the loop below keeps only the larger
    // actor types. 111 and 905 are the exceptions and are put in by hand. 4001 is here because it
    // has parameters but no behaviour in either brain.
    std::set<u32> xExpectedParams = {111, 905, 4001};
    for (u32 uType : s_xActorTypes)
        if (uType > 1000)
            xExpectedParams.insert(uType);
    xExpectedParams.insert(s_xVehicleTypes.begin(), s_xVehicleTypes.end());
    EXPECT_EQ(xParams, xExpectedParams);
    EXPECT_STREQ(NT::FindParams(4001)->m_szEditorName, "Should Use Tactical Node");
    EXPECT_STREQ(NT::FindParams(4001)->m_szParamsClass, "Talmor_BehaviourParams_BTC_HasEncounteredEnemy");
    EXPECT_STREQ(NT::FindParams(1029)->m_szEditorName, "TL Play Dialogue");
    // Types 1032 and 3003 share one editor name, so that name can't serve as a unique key. Their
    // behaviour classes differ, as checked further down.
    EXPECT_STREQ(NT::FindParams(1032)->m_szEditorName, NT::FindParams(3003)->m_szEditorName);

    std::set<std::pair<u32, u32>> xBehaviours;
    std::set<u32> xActor, xVehicle;
    for (u32 u = 0; u < NT::GetNumBehaviourRows(); ++u)
    {
        const Talmor_BT_BehaviourRow& xRow = NT::GetBehaviourRow(u);
        // The key is the pair of type and brain: type 5 may appear once for the actor and again
        // for the tank and the truck, but not twice for the same brain.
        EXPECT_TRUE(xBehaviours.insert({xRow.m_uType, xRow.m_uBrain}).second) << xRow.m_uType << "/" << xRow.m_uBrain;
        EXPECT_EQ(std::string(xRow.m_szClass).rfind("Talmor_Behaviour_", 0), 0u) << xRow.m_szClass;
        (xRow.m_uBrain == TALMOR_BT_BRAIN_ACTOR ? xActor : xVehicle).insert(xRow.m_uType);
        // Types such as 5, 6, 104 and 901 have a behaviour row and no params row here, so there is
        // no kind to compare. Where both rows exist their kinds must agree.
        if (const Talmor_BT_ParamsRow* pxParams = NT::FindParams(xRow.m_uType))
        {
            EXPECT_EQ(xRow.m_uKind, pxParams->m_uKind) << xRow.m_uType;
        }
    }
    EXPECT_EQ(xActor, s_xActorTypes);
    std::set<u32> xExpectedVehicle = s_xVehicleTypes;
    // Rows of any brain other than the actor's were gathered in xVehicle, so the tank and truck
    // movement rows put type 5 there.
    xExpectedVehicle.insert(5);
    EXPECT_EQ(xVehicle, xExpectedVehicle);
    EXPECT_STREQ(NT::FindBehaviour(5, TALMOR_BT_BRAIN_TANK_MOVEMENT)->m_szClass, "Talmor_Behaviour_Tank_Movement");
    EXPECT_STREQ(NT::FindBehaviour(5, TALMOR_BT_BRAIN_TRUCK_MOVEMENT)->m_szClass, "Talmor_Behaviour_Truck_Movement");
    EXPECT_STREQ(NT::FindBehaviour(1032, TALMOR_BT_BRAIN_ACTOR)->m_szClass, "Talmor_Behaviour_BTA_SetFidgetOverride");
    EXPECT_STREQ(NT::FindBehaviour(3003, TALMOR_BT_BRAIN_ACTOR)->m_szClass, "Talmor_Behaviour_BTD_SetFidgetOverride");
    EXPECT_EQ(NT::FindBehaviour(4001, TALMOR_BT_BRAIN_ACTOR), nullptr);
    EXPECT_EQ(NT::FindBehaviour(4001, TALMOR_BT_BRAIN_VEHICLE), nullptr);
}

// Takes each filled row through the public creation calls and compares the result with the row
// itself, so it needs no list of its own. Rows without a creator are skipped, which means the set
// of rows it covers grows as node classes register themselves.
TEST_F(GameNodeCatalogueTest, EveryFilledRowBuildsItsClassInItsBrainAndTheParamsHookNamesIt)
{
    // Whatever rows the linked node classes have filled.
    for (u32 u = 0; u < Talmor_BT_NodeTypes::GetNumParamsRows(); ++u)
    {
        const Talmor_BT_ParamsRow& xRow = Talmor_BT_NodeTypes::GetParamsRow(u);
        if (!xRow.m_pfnCreate)
            continue;
        Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(xRow.m_uType, xRow.m_uType);
        ASSERT_NE(pxParams, nullptr) << xRow.m_uType;
        EXPECT_STREQ(pxParams->GetName(), xRow.m_szEditorName);
        // The object must answer both to its exact type and to the broader kind in its row, since
        // either may be used to recognise it.
        EXPECT_TRUE(pxParams->IsBaseOrDerivativeOf(xRow.m_uType)) << xRow.m_uType;
        EXPECT_TRUE(pxParams->IsBaseOrDerivativeOf(xRow.m_uKind)) << xRow.m_uType;
        delete pxParams;
    }
    ActorBrain xActor(&m_xOwner);
    Talmor_Brain_Vehicle xVehicle(&m_xOwner);
    for (u32 u = 0; u < Talmor_BT_NodeTypes::GetNumBehaviourRows(); ++u)
    {
        const Talmor_BT_BehaviourRow& xRow = Talmor_BT_NodeTypes::GetBehaviourRow(u);
        // The vehicle's movement needs a vehicle: its own test builds it.
        if (!xRow.m_pfnCreateHere || xRow.m_uType == VESK_BEHAVIOUR_TYPE_MOVEMENT)
            continue;
        // One test object plays the builder and the other the stranger, and the roles swap with
        // the row's brain.
        const bool bActorRow = xRow.m_uBrain == TALMOR_BT_BRAIN_ACTOR;
        // The cast on one arm gives both arms of the conditional the common type Vesk_Brain.
        // Without it the two unrelated brain classes would have no common type to bind the
        // reference to.
        Vesk_Brain& rxBuilder = bActorRow ? static_cast<Vesk_Brain&>(xActor) : xVehicle;
        Vesk_Brain& rxOther = bActorRow ? static_cast<Vesk_Brain&>(xVehicle) : xActor;
        Kelto_String sName;
        EXPECT_STREQ(rxBuilder.GetBehaviourName(sName, xRow.m_uType).GetString(), xRow.m_szClass);
        // CreateBehaviour depends on this size, as its report for a refused type says it was
        // unable to find one. It must match what the row registered.
        EXPECT_EQ(rxBuilder.GetBehaviourSize(xRow.m_uType), xRow.m_uSize);
        Vesk_Behaviour* pxBehaviour = rxBuilder.CreateBehaviour(xRow.m_uType);
        ASSERT_NE(pxBehaviour, nullptr) << xRow.m_uType;
        EXPECT_EQ(pxBehaviour->GetType(), xRow.m_uType);
        EXPECT_EQ(pxBehaviour->GetBrain(), &rxBuilder);
        rxBuilder.DestroyBehaviour(pxBehaviour);
        // The game's own types are no other brain's; the framework's go to the framework there.
        if (xRow.m_uType > 1000)
        {
            // A fresh capture for each row means the report found below comes from this refusal
            // and not from an earlier type.
            Kelto_TestAssertCapture xReports;
            EXPECT_EQ(rxOther.CreateBehaviour(xRow.m_uType), nullptr) << xRow.m_uType;
            EXPECT_TRUE(xReports.Has("Vesk_Brain::CreateBehaviour - unable to find size of behaviour " +
                                     std::to_string(xRow.m_uType)))
                << xRow.m_uType;
        }
    }
    xVehicle.Shutdown();
}

// Node types whose class, or a class between it and Vesk_Behaviour, has a PerFrameUpdate of its
// own (the class headers say which). Every other registered type keeps the empty one.
const std::set<u32> s_xTypesWithPerFrameWork = {5,    6,    7,    8,    9,    102,  104,  105,  106,  107,
                                                 108,  111,  112,  113,  117,  118,  119,  120,  122,  705,
                                                 906,  1002, 1003, 1012, 1016, 1017, 1019, 1020, 1021, 1022,
                                                 1024, 1027, 1028, 1030, 1031, 1033, 1034};

// bOwn holds whether the class matched the expectation, not whether it has its own update.
// CatalogueTestBehaviour is listed with false and has no update of its own, so its bOwn is true.
struct ClassWork
{
    const char* szClass;
    bool bOwn;
};
// The comparison is made at compile time from the class alone, without building an object. #CLASS
// keeps the name for the failure message.
#define CLASS_WORK(CLASS, OWN) ClassWork{#CLASS, Vesk_HasOwnPerFrameUpdate<CLASS> == (OWN)}
// The test of the class itself: its own, inherited through a class between, or none.
const ClassWork s_axClassWork[] = {
    CLASS_WORK(Talmor_Behaviour_BTA_FireWeapon, true),
    CLASS_WORK(Talmor_Behaviour_BTA_CarTurret, true),
    CLASS_WORK(Talmor_Behaviour_BTA_ChangeWeapon, false),
    CLASS_WORK(Vesk_Behaviour_BTA_Base, false),
    CLASS_WORK(CatalogueTestBehaviour, false),
};
#undef CLASS_WORK

// Builds the framework's types and the game's filled rows, asks each object whether it has work
// per frame, and compares the answers with s_xTypesWithPerFrameWork in both directions. Giving a
// class its own PerFrameUpdate, or removing one, means changing that set too.
TEST_F(GameNodeCatalogueTest, EveryRegisteredClassWithItsOwnPerFrameUpdateIsWalkedAndNoOtherIs)
{
    for (const ClassWork& xRow : s_axClassWork)
        EXPECT_TRUE(xRow.bOwn) << xRow.szClass;
    ActorBrain xActor(&m_xOwner);
    Talmor_Brain_Vehicle xVehicle(&m_xOwner);
    std::set<u32> xTypes;
    for (u32 u = 0; u < Vesk_BT_NodeTypes::GetNumTypes(); ++u)
        xTypes.insert(Vesk_BT_NodeTypes::GetType(u).m_uType);
    // Adds the types in this range to those from the node table. Since xTypes is a set, a type
    // found in both places is still built only once.
    for (u32 uType = VESK_BEHAVIOUR_TYPE_MOVEMENT; uType <= VESK_BEHAVIOUR_TYPE_GS2_ATTRACTOR_ENROUTE; ++uType)
        xTypes.insert(uType);
    std::set<u32> xVehicleTypes;
    for (u32 u = 0; u < Talmor_BT_NodeTypes::GetNumBehaviourRows(); ++u)
    {
        const Talmor_BT_BehaviourRow& xRow = Talmor_BT_NodeTypes::GetBehaviourRow(u);
        if (!xRow.m_pfnCreateHere)
            continue;
        (xRow.m_uBrain == TALMOR_BT_BRAIN_ACTOR ? xTypes : xVehicleTypes).insert(xRow.m_uType);
    }
    std::set<u32> xWalked;
    u32 uBuilt = 0;
    // Builds one type in the given brain, checks it and destroys it again. Types that do work are
    // gathered in xWalked across both brains, so the final comparison sees one combined set.
    const auto Check = [&](Vesk_Brain& rxBrain, u32 uType) {
        Vesk_Behaviour* pxBehaviour = nullptr;
        {
            // A framework type whose class is not linked is refused: it has nothing to walk.
            Kelto_TestAssertCapture xReports;
            pxBehaviour = rxBrain.CreateBehaviour(uType);
        }
        // A refusal is passed over silently here, which is why the number built is checked after
        // the loops.
        if (!pxBehaviour)
            return;
        ++uBuilt;
        Kelto_String sName;
        const bool bExpected = s_xTypesWithPerFrameWork.count(uType) != 0;
        EXPECT_EQ(pxBehaviour->HasOwnPerFrameWork(), bExpected)
            << uType << " " << rxBrain.GetBehaviourName(sName, uType).GetString();
        if (pxBehaviour->HasOwnPerFrameWork())
            xWalked.insert(uType);
        rxBrain.DestroyBehaviour(pxBehaviour);
    };
    for (u32 uType : xTypes)
        Check(xActor, uType);
    // The vehicle's movement needs a vehicle: its own test builds it.
    for (u32 uType : xVehicleTypes)
        if (uType != VESK_BEHAVIOUR_TYPE_MOVEMENT)
            Check(xVehicle, uType);
    // A floor against an empty pass: if many types stopped being built, those expected to have no
    // work would otherwise go unnoticed.
    EXPECT_GT(uBuilt, 60u);
    std::string sWalked;
    for (u32 uType : xWalked)
        sWalked += std::to_string(uType) + ", ";
    // On failure the message lists the types that were walked, in ascending order, for comparison
    // with the expected set.
    EXPECT_EQ(xWalked, s_xTypesWithPerFrameWork) << sWalked;
    xVehicle.Shutdown();
}

// Overwrites both rows of type 1002 and checks that the params hook and the actor brain use the
// new creators at once, with no step between registering and creating.
TEST_F(GameNodeCatalogueTest, AFilledRowReplacesTheFrameworkAnswerInTheParamsHookAndTheActorBrain)
{
    // Taken before the rows are changed. As the first local it is also destroyed last, after the
    // brain that uses those rows.
    RowRestorer xRestore(1002, TALMOR_BT_BRAIN_ACTOR);
    Talmor_BT_NodeTypes::RegisterParams(1002, [](u32 uParamsType, u32 uBehaviourType) -> Vesk_BehaviourParams* {
        return KELTO_NEW CatalogueTestParams(uParamsType, uBehaviourType);
    });
    Talmor_BT_NodeTypes::RegisterBehaviour(1002, TALMOR_BT_BRAIN_ACTOR, sizeof(CatalogueTestBehaviour),
                                           [](void* p, Vesk_Brain* pxBrain) -> Vesk_Behaviour* {
                                               // Constructs in the memory the brain supplies, so
                                               // the size registered above must be that of this
                                               // class. The downcast relies on the row being used
                                               // only by a brain derived from Vesk_Project_Brain,
                                               // as ActorBrain is.
                                               return ::new (p) CatalogueTestBehaviour(static_cast<Vesk_Project_Brain*>(pxBrain));
                                           });
    Vesk_BehaviourParams* pxParams = Vesk_BehaviourParams::Create(1002, 1002);
    ASSERT_NE(pxParams, nullptr);
    EXPECT_STREQ(pxParams->GetName(), "Catalogue Test");
    delete pxParams;

    ActorBrain xBrain(&m_xOwner);
    Kelto_String sName;
    // Registering replaces the creator and the size but not the class name, so the name still
    // comes from the table while the size below is the test class's.
    EXPECT_STREQ(xBrain.GetBehaviourName(sName, 1002).GetString(), "Talmor_Behaviour_BTA_FireWeapon");
    EXPECT_EQ(xBrain.GetBehaviourSize(1002), sizeof(CatalogueTestBehaviour));
    Vesk_Behaviour* pxBehaviour = xBrain.CreateBehaviour(1002);
    ASSERT_NE(pxBehaviour, nullptr);
    EXPECT_EQ(static_cast<CatalogueTestBehaviour*>(pxBehaviour)->m_pxBuiltBy, &xBrain);
    xBrain.DestroyBehaviour(pxBehaviour);
    EXPECT_EQ(xBrain.CreateBehaviourHere(1002, nullptr), nullptr) << "no memory, no behaviour";
}

TEST_F(GameNodeCatalogueTest, TypesTheActorBrainDoesNotBuildAreReportedAsUnsized)
{
    ActorBrain xBrain(&m_xOwner);
    // The vehicle's types, the parameters-only condition and numbers nobody owns.
    for (u32 uType : {1018u, 1022u, 1024u, 1033u, 4001u, 1004u, 4005u})
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(xBrain.CreateBehaviour(uType), nullptr) << uType;
        EXPECT_TRUE(xReports.Has("Vesk_Brain::CreateBehaviour - unable to find size of behaviour " + std::to_string(uType)))
            << xReports.Text();
        Kelto_String sName;
        EXPECT_STREQ(xBrain.GetBehaviourName(sName, uType).GetString(), "*unknown*") << uType;
    }
}

TEST_F(GameNodeCatalogueTest, ParamsOfATypeNeitherTheGameNorTheFrameworkKnowsAreReported)
{
    // These are the gaps next to real types: 1004 and 1005 before 1006, 1007 and 1008 before 1009,
    // 2001 after 2000 and 4005 after 4004.
    for (u32 uType : {1004u, 1005u, 1007u, 1008u, 4005u, 2001u})
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Vesk_BehaviourParams::Create(uType, uType), nullptr) << uType;
        EXPECT_TRUE(xReports.Has("Vesk_BehaviourParams::Create - could not create behaviour parameters")) << uType;
    }
}
} // namespace
