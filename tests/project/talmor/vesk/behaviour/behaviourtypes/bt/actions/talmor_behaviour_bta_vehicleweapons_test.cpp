/*
 * Exercises the gun nodes of a vehicle's behaviour tree: how they take a target, turn, aim, fire,
 * announce a target, and save and load. A case builds a vehicle and its brain with Make, names a
 * target with Order, then starts a node and steps it with PerFrameUpdate. Orders reach a node
 * through the brain's knowledge, so a changed order counts after the next UpdateKnowledge. Results
 * are read from the vehicle's aim and turret-animation values and from the counters of
 * GunnerUnderTest. Nodes are built after the brain they work for, and a case that makes a second
 * vehicle calls Drop in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_vehicleweapons.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_vehicleweapons.h"
#include "project/talmor/vesk/knowledge/talmor_knowledge_system_vehicle.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "tests/project/talmor/vesk/knowledge/talmor_vehicle_perception_test_support.h"

namespace
{
using talmor_vehicle_perception_test::VehicleWorldFixture;
typedef Talmor_Behaviour_BTA_VehicleGunBase VGB;

// A gunner whose guns, burst delays, frame time and vehicle events the test sets and records.
template <class NODE>
class GunnerUnderTest : public NODE
{
public:
    explicit GunnerUnderTest(Talmor_Brain_Vehicle* pxBrain) : NODE(pxBrain) {}
    // A node that is a local of the test dies before TearDown deletes the brain, so a case that
    // ends early on a failed ASSERT still stops its node while brain and vehicle exist.
    ~GunnerUnderTest() override { this->Stop(); }
    // Firing does not clear the flag: a gun stays ready until the test says otherwise, so an
    // aligned turret can shoot again on the next update.
    bool IsGunReady(u32 eGun) override { return abReady[eGun]; }
    void FireGun(u32 eGun) override { ++auShots[eGun]; }
    // Returns the test's fixed delay in place of a random one and keeps the range it was asked
    // for, so a case can check both the range and how often a delay is drawn.
    f32 DrawBurstDelay(f32 fMin, f32 fMax) override
    {
        ++uDraws;
        fDrawMin = fMin;
        fDrawMax = fMax;
        return fNextDelay;
    }
    // The burst pause runs on this value, not on the 0.0f the tests pass to PerFrameUpdate. At
    // 0.25 s a frame, four updates add up to exactly 1 s, with no rounding in the float sum.
    f32 GetFrameTime() override { return fFrame; }
    void FireVehicleEvent(u16 usEventID) override { ausEvents.push_back(usEventID); }

    bool abReady[2] = {true, true};
    u32 auShots[2] = {0, 0};
    u32 uDraws = 0;
    f32 fDrawMin = 0.0f, fDrawMax = 0.0f, fNextDelay = 1.0f, fFrame = 0.25f;
    std::vector<u16> ausEvents;
};
typedef GunnerUnderTest<Talmor_Behaviour_BTA_TankTurret> TankTurretUnderTest;
typedef GunnerUnderTest<Talmor_Behaviour_BTA_CarTurret> CarTurretUnderTest;
typedef GunnerUnderTest<Talmor_Behaviour_BTA_TankMachineGun> MachineGunUnderTest;

class VehicleWeaponsTest : public VehicleWorldFixture
{
protected:
    // The brain goes before the base fixture takes down the world it works in. The pointer is null
    // when Make never ran or when Drop already deleted the brain.
    void TearDown() override
    {
        if (m_pxBrain)
        {
            m_pxBrain->Shutdown();
            delete m_pxBrain;
        }
        VehicleWorldFixture::TearDown();
    }
    // A vehicle at the origin facing +z with its turret base at (0, 1, 0) and its gun at (0, 1, 2)
    // along the base; the machine gun's markers likewise.
    void Make(Kelto_Entity_Server* (*pfnCreate)(u32))
    {
        m_pxVehicle = AddVehicle(pfnCreate, uVEHICLE, Kelto_Vector_3(0, 0, 0), 1);
        // A failed ASSERT in a helper leaves only the helper, not the test that called it, so a
        // failure here is followed by further ones in the case itself.
        ASSERT_NE(m_pxVehicle, nullptr);
        m_xWorld.SetMarker(uVEHICLE, VGB::uTURRET_BASE_MARKER, Kelto_Vector_3(0, 1, 0));
        m_xWorld.SetMarker(uVEHICLE, Talmor_Behaviour_BTA_VehicleTurret::uGUN_MARKER, Kelto_Vector_3(0, 1, 2));
        m_xWorld.SetMarker(uVEHICLE, Talmor_Behaviour_BTA_TankMachineGun::uBASE_MARKER, Kelto_Vector_3(0, 2, 0));
        m_xWorld.SetMarker(uVEHICLE, Talmor_Behaviour_BTA_TankMachineGun::uGUN_MARKER, Kelto_Vector_3(0, 2, 1));
        m_pxBrain = new Talmor_Brain_Vehicle(&m_xOwner);
        m_pxBrain->Initialise();
        ASSERT_NE(m_pxBrain->GetVehicleKnowledgeSystem(), nullptr);
    }
    // The vehicle and its brain go, for a case that makes another.
    void Drop()
    {
        // Same order as in TearDown: first the brain, then the entities. The null keeps TearDown
        // from deleting the brain a second time. m_pxVehicle keeps its old value, so Tank() and
        // Car() are not for use until the next Make.
        m_pxBrain->Shutdown();
        delete m_pxBrain;
        m_pxBrain = nullptr;
        Kelto_Entity_System::DestroyAllEntities();
    }
    // The casts here and in Car() are unchecked: the case has to have called Make with the
    // matching Create function.
    Talmor_ServerVehicle_Tank* Tank() const { return static_cast<Talmor_ServerVehicle_Tank*>(m_pxVehicle); }
    Talmor_ServerVehicle_ArmouredCar* Car() const { return static_cast<Talmor_ServerVehicle_ArmouredCar*>(m_pxVehicle); }
    // Level logic names a shoot-at node for the turret (or the machine gun); the knowledge takes it up.
    void Order(u32 uNode, bool bTurret = true)
    {
        ShootAt(*m_pxBrain, uNode, bTurret);
        m_pxBrain->UpdateKnowledge(0.5f);
    }
    template <class NODE> void Start(NODE& rxNode, bool bFireOnCommandOnly)
    {
        // The params are handed over before Start, so the node already knows whether it may fire
        // by itself when it starts.
        m_xParams.m_bFireOnCommandOnly = bFireOnCommandOnly;
        rxNode.HandleParams(&m_xParams);
        rxNode.Start();
    }
    void FireCommand(Vesk_Behaviour& rxNode)
    {
        // The message stays with the test, which frees it after the node has looked at it.
        // HandleMessage has to report it as handled, even where no gun is ready to fire.
        Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_FIRE_TANK_GUN, {}, uVEHICLE);
        EXPECT_TRUE(rxNode.HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
    }

    Talmor_ServerEntity_Vehicle* m_pxVehicle = nullptr;
    Talmor_Brain_Vehicle* m_pxBrain = nullptr;
    Talmor_BehaviourParams_BTA_TankTurret m_xParams{Talmor_BehaviourParams_BTA_TankTurret::uTYPE,
                                                    Talmor_BehaviourParams_BTA_TankTurret::uTYPE};
};

// The turn and its side are the vehicle's turret-animation time and direction, which its state
// records carry to every machine's animation handler.
TEST_F(VehicleWeaponsTest, TheTurnAmountAndSideFollowTheTargetAroundTheBase)
{
    struct Case
    {
        Kelto_Vector_3 xAt;
        f32 fTurn;
        bool bSide;
    };
    // The turn is the angle between the base's forward and the target, as a share of half a
    // circle: 30 to the side is 90 degrees, so 0.5; 30 to the side and 30 ahead is 45 degrees, so
    // 0.25. The side is true for a target at negative x, and false when it is straight ahead or
    // behind. The fourth case lies 5 off the base in height, which must not change the turn.
    const Case axCases[] = {{Kelto_Vector_3(0, 1, 30), 0.0f, false},
                            {Kelto_Vector_3(0, 1, -30), 1.0f, false},
                            {Kelto_Vector_3(30, 1, 0), 0.5f, false},
                            {Kelto_Vector_3(-30, 6, 0), 0.5f, true},
                            {Kelto_Vector_3(-30, 1, 30), 0.25f, true}};
    for (const bool bCar : {false, true})
    {
        SCOPED_TRACE(bCar ? "the armoured car" : "the tank");
        Make(bCar ? &Talmor_ServerVehicle_ArmouredCar::Create : &Talmor_ServerVehicle_Tank::Create);
        Talmor_ServerEntity_ShootAt* pxNode = AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
        ASSERT_NE(pxNode, nullptr);
        Order(7200);
        TankTurretUnderTest xTank(m_pxBrain);
        CarTurretUnderTest xCar(m_pxBrain);
        typedef Talmor_Behaviour_BTA_VehicleTurret Turret;
        // The shared base class lets one loop drive either turret. Both nodes are built each time,
        // but just the one matching the vehicle is started.
        Turret& rxTurret = bCar ? static_cast<Turret&>(xCar) : static_cast<Turret&>(xTank);
        if (bCar)
        {
            Talmor_BehaviourParams_BTA_CarTurret xCarParams(Talmor_BehaviourParams_BTA_CarTurret::uTYPE,
                                                            Talmor_BehaviourParams_BTA_CarTurret::uTYPE);
            xCarParams.m_bFireOnCommandOnly = true;
            xCar.HandleParams(&xCarParams);
            xCar.Start();
        }
        else
            Start(xTank, true);
        for (const Case& c : axCases)
        {
            // The node moves without another UpdateKnowledge, and the aim must follow in the same
            // update: the turret reads where its shoot-at node is now, not where it was when the
            // order was taken up.
            pxNode->SetPosition(c.xAt);
            rxTurret.PerFrameUpdate(0.0f);
            EXPECT_TRUE(rxTurret.IsAiming());
            const f32 fTime = bCar ? Car()->GetTimeToPlayTurretAnimUntil() : Tank()->GetTimeToPlayTurretAnimUntil();
            const bool bLeft = bCar ? Car()->IsTurretAnimDirectionLeft() : Tank()->IsTurretAnimDirectionLeft();
            const Kelto_Vector_3 xAim = bCar ? Car()->GetTurretAimDirection() : Tank()->GetTurretAimDir();
            const Kelto_Vector_3 xGun = bCar ? Car()->GetGunDirection() : Tank()->GetGunDirection();
            EXPECT_NEAR(fTime, c.fTurn, 1e-4f) << c.xAt.x << "," << c.xAt.z;
            EXPECT_EQ(bLeft, c.bSide) << c.xAt.x << "," << c.xAt.z;
            // The aim keeps its full length. For the target at (-30, 6, 0) and the base at (0, 1,
            // 0) it is (-30, 5, 0), not a unit vector.
            EXPECT_FLOAT_EQ(xAim.x, c.xAt.x) << "target minus base";
            EXPECT_FLOAT_EQ(xAim.y, c.xAt.y - 1.0f);
            // The gun's direction comes from its own marker, which still looks along +z here, so
            // it does not swing round with the aim.
            EXPECT_FLOAT_EQ(xGun.z, 1.0f) << "the gun's forward";
        }
        // The node that was not started adds nothing, so the sum checks the one in use. Both guns
        // are ready, so it is the params alone that hold the fire.
        EXPECT_EQ(xTank.auShots[VGB::GUN_MAIN] + xCar.auShots[VGB::GUN_MAIN], 0u) << "fire on command only";
        // Both nodes stop before Drop takes away their brain and vehicle. Stop is thus also called
        // on the node that never started, and the destructors call it again at the end of the loop
        // body.
        xTank.Stop();
        xCar.Stop();
        Drop();
    }
}

TEST_F(VehicleWeaponsTest, IdleAndStartAimAlongTheBaseForward)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    // A wrong aim is put in first, so the checks after Start can pass only if Start itself wrote
    // the forward direction.
    Tank()->SetTurretAimDir(Kelto_Vector_3(5, 5, 5));
    TankTurretUnderTest xTurret(m_pxBrain);
    Start(xTurret, false);
    // A direction, not the marker's position plus its forward.
    EXPECT_FLOAT_EQ(Tank()->GetTurretAimDir().x, 0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetTurretAimDir().y, 0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetTurretAimDir().z, 1.0f);
    // No order was given, so the turret has no target. Each value set here differs from its idle
    // one: the update has to wind the turn back to 0, set the side to left and bring the aim back
    // to the base's forward.
    Tank()->SetTimeToPlayTurretAnimUntil(0.7f);
    Tank()->SetTurretAnimDirectionIsLeft(false);
    Tank()->SetTurretAimDir(Kelto_Vector_3(5, 5, 5));
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_FALSE(xTurret.IsAiming());
    EXPECT_EQ(Tank()->GetTimeToPlayTurretAnimUntil(), 0.0f);
    EXPECT_TRUE(Tank()->IsTurretAnimDirectionLeft());
    EXPECT_FLOAT_EQ(Tank()->GetTurretAimDir().z, 1.0f);
    EXPECT_FLOAT_EQ(Tank()->GetTurretAimDir().x, 0.0f);
    EXPECT_TRUE(xTurret.ausEvents.empty());
}

TEST_F(VehicleWeaponsTest, FireOnCommandOnlyTracksAndShootsOnlyOnTheCommand)
{
    for (const bool bCar : {false, true})
    {
        Make(bCar ? &Talmor_ServerVehicle_ArmouredCar::Create : &Talmor_ServerVehicle_Tank::Create);
        AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
        Order(7200);
        Talmor_BehaviourParams_BTA_CarTurret xCarParams(Talmor_BehaviourParams_BTA_CarTurret::uTYPE,
                                                        Talmor_BehaviourParams_BTA_CarTurret::uTYPE);
        xCarParams.m_bFireOnCommandOnly = true;
        TankTurretUnderTest xTank(m_pxBrain);
        CarTurretUnderTest xCar(m_pxBrain);
        VGB& rxNode = bCar ? static_cast<VGB&>(xCar) : static_cast<VGB&>(xTank);
        // Points into the node that is started below, so the later checks see its counts as they
        // change.
        u32* auShots = bCar ? xCar.auShots : xTank.auShots;
        if (bCar)
        {
            xCar.HandleParams(&xCarParams);
            xCar.Start();
            EXPECT_TRUE(xCar.IsFireOnCommandOnly());
        }
        else
            Start(xTank, true);
        // The target is dead ahead and the guns are ready, a setting in which a turret free to
        // fire would shoot at once.
        for (u32 u = 0; u < 4; ++u)
            rxNode.PerFrameUpdate(0.0f);
        EXPECT_EQ(auShots[VGB::GUN_MAIN] + auShots[VGB::GUN_MACHINE], 0u) << "tracking only, car " << bCar;
        FireCommand(rxNode);
        EXPECT_EQ(auShots[VGB::GUN_MAIN], 1u) << "car " << bCar;
        // One command fires both guns of the car but just the main gun of the tank.
        EXPECT_EQ(auShots[VGB::GUN_MACHINE], bCar ? 1u : 0u) << "the car's machine gun once";
        (bCar ? xCar.abReady : xTank.abReady)[VGB::GUN_MAIN] = false;
        // The command is still taken, as FireCommand checks, although the main gun cannot answer
        // it. The car's machine gun is still ready here, so its count is not checked again.
        FireCommand(rxNode);
        EXPECT_EQ(auShots[VGB::GUN_MAIN], 1u) << "a gun not ready does not fire";
        xTank.Stop();
        xCar.Stop();
        Drop();
    }
    // The machine gun takes no command.
    Make(&Talmor_ServerVehicle_Tank::Create);
    MachineGunUnderTest xGun(m_pxBrain);
    xGun.Start();
    // Sent by hand, since FireCommand expects the message to be handled and here the node must
    // turn it down.
    Kelto_Message* pxMessage = vesk_test::NewMessage(TALMOR_MSGID_FIRE_TANK_GUN, {}, uVEHICLE);
    EXPECT_FALSE(xGun.HandleMessage(pxMessage));
    Kelto_Network::FreeMessage(pxMessage);
}

// A tank whose model has no turret markers aims from above its hull at its target, where its gun's
// shot leaves from, not from the level's origin.
TEST_F(VehicleWeaponsTest, ATurretWithoutMarkersAimsFromAboveTheHull)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    // Make has just set the markers, so they are cleared afterwards to leave the turret without a
    // base or gun position.
    m_xWorld.m_xMarkers.clear();
    m_pxVehicle->SetPosition(Kelto_Vector_3(10, 0, 10));
    // With -y as up, the target sits 1.5 above the floor, level with the point the turret falls
    // back to, so the expected aim is straight along +z. Measured from the level's origin it would
    // be (10, -1.5, 40), well off that line.
    AddShootAt(7200, Kelto_Vector_3(10, -1.5f, 40));
    Order(7200);
    TankTurretUnderTest xTank(m_pxBrain);
    Start(xTank, true);
    xTank.PerFrameUpdate(0.0f);
    Kelto_Vector_3 xAim = Tank()->GetTurretAimDir();
    // The stored aim is about 30 long, so it is brought to unit length first. A tolerance of 1e-4
    // then allows an error of about 3 mm in the start point.
    xAim.Normalise();
    EXPECT_LT((xAim - Kelto_Vector_3(0, 0, 1)).Magnitude(), 1e-4f)
        << xAim.x << " " << xAim.y << " " << xAim.z;
    FireCommand(xTank);
    EXPECT_EQ(xTank.auShots[VGB::GUN_MAIN], 1u);
}

// A target tank whose model has no turret base marker is aimed at above its hull (-y is up), where
// its turret stands, not below the floor under it.
TEST_F(VehicleWeaponsTest, ATargetTankWithoutMarkersIsAimedAtAboveItsHull)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Talmor_ServerEntity_Vehicle* pxTarget = AddVehicle(&Talmor_ServerVehicle_Tank::Create, 7310, Kelto_Vector_3(4, 0, 30), 2);
    ASSERT_NE(pxTarget, nullptr);
    Talmor_ServerEntity_ShootAt* pxNode = AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
    // Both fields are set before Order, whose knowledge update then follows the node to the
    // vehicle with this GUID. Make sets markers for uVEHICLE alone, so the target has none.
    pxNode->m_bShootAtTarget = true;
    pxNode->m_uTargetGuid = 7310;
    Order(7200);
    ASSERT_NE(m_pxBrain->GetSecondaryTargetKnowledge(), nullptr);
    ASSERT_EQ(m_pxBrain->GetSecondaryTargetKnowledge()->m_uGUID, 7310u);
    TankTurretUnderTest xTurret(m_pxBrain);
    Start(xTurret, true);
    ASSERT_TRUE(xTurret.ChooseTarget());
    // Up is -y, so the lift is subtracted from the target's height of 0. The x of 4 tells the tank
    // apart from the shoot-at node, which stands at x 0.
    const Kelto_Vector_3 xAboveHull(4, -VGB::fVEHICLE_TARGET_LIFT, 30);
    EXPECT_LT((xTurret.GetTarget() - xAboveHull).Magnitude(), 1e-4f)
        << xTurret.GetTarget().x << " " << xTurret.GetTarget().y << " " << xTurret.GetTarget().z;
}

TEST_F(VehicleWeaponsTest, ARedirectingShootAtNodeIsNotTheTurretsTarget)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Talmor_ServerEntity_ShootAt* pxNode = AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
    Order(7200);
    TankTurretUnderTest xTurret(m_pxBrain);
    Start(xTurret, true);
    EXPECT_TRUE(xTurret.ChooseTarget());
    EXPECT_FLOAT_EQ(xTurret.GetTarget().z, 30.0f) << "the node itself";
    // Each flag is tried alone, with nobody behind it. The turret must then report no target
    // rather than fall back on the node's own position, and the flag is cleared again so the next
    // case starts from a plain node.
    for (bool* pbFlag : {&pxNode->m_bShootAtPlayer, &pxNode->m_bShootAtTarget})
    {
        *pbFlag = true;
        m_pxBrain->UpdateKnowledge(0.5f);
        EXPECT_FALSE(xTurret.ChooseTarget()) << "no Current knowledge target behind it";
        *pbFlag = false;
    }
    // Aimed at an actor: the turret takes the knowledge's entry of it, not the node.
    Talmor_ServerEntity_Actor* pxActor = AddActor(7301, Kelto_Vector_3(10, 0, 10));
    ASSERT_NE(pxActor, nullptr);
    pxNode->m_bShootAtTarget = true;
    pxNode->m_uTargetGuid = 7301;
    m_pxBrain->UpdateKnowledge(0.5f);
    ASSERT_EQ(m_pxBrain->GetSecondaryTargetKnowledge()->m_uGUID, 7301u);
    EXPECT_TRUE(xTurret.ChooseTarget());
    // The knowledge's position of the actor is what counts, and the turret takes it over. The 10
    // checked last rules out the node, which stands at z 30.
    EXPECT_FLOAT_EQ(xTurret.GetTarget().x, m_pxBrain->GetSecondaryTargetKnowledge()->m_xPosition.x);
    EXPECT_FLOAT_EQ(xTurret.GetTarget().z, m_pxBrain->GetSecondaryTargetKnowledge()->m_xPosition.z);
    EXPECT_FLOAT_EQ(xTurret.GetTarget().z, 10.0f);
}

TEST_F(VehicleWeaponsTest, AGunOffTheKnownPositionIsAlignedWhenItPointsAtTheTargetActorsEyes)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    Talmor_ServerEntity_ShootAt* pxNode = AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
    Talmor_ServerEntity_Actor* pxActor = AddActor(7301, Kelto_Vector_3(0, 0, 12));
    ASSERT_NE(pxActor, nullptr);
    pxNode->m_bShootAtTarget = true;
    pxNode->m_uTargetGuid = 7301;
    Order(7200);
    ASSERT_EQ(m_pxBrain->GetSecondaryTargetKnowledge()->m_uGUID, 7301u);
    Kelto_Vector_3 xEyes;
    Kelto_Vector_3 xChest;
    // The knowledge holds the chest as the actor's position, so a gun pointing at the eyes is off
    // the known position and has to be accepted by a separate check.
    pxActor->GetEyesPoint(xEyes, false);
    pxActor->GetTargetPoint(xChest);
    struct Case
    {
        const char* szName;
        Kelto_Vector_3 xAimedAt;
        u32 uShots;
    };
    // One metre short of the point, straight along the gun's +z: at that range the eyes, the
    // chest (the known position) and the feet are too far apart for one aim to cover two.
    const Case CASES[] = {
        {"aimed at the eyes", xEyes, 1},
        {"aimed at the known chest", xChest, 1},
        {"aimed at the feet", pxActor->GetPosition(), 0},
    };
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.szName);
        // The gun takes the x and y of the chosen point, so its line of fire runs exactly through
        // it, while the turret's target stays the same actor in all three cases.
        m_xWorld.SetMarker(uVEHICLE, Talmor_Behaviour_BTA_VehicleTurret::uGUN_MARKER,
                           c.xAimedAt - Kelto_Vector_3(0, 0, 1));
        // A new node for each case, so no shot count or earlier aim carries over.
        TankTurretUnderTest xTurret(m_pxBrain);
        Start(xTurret, false);
        xTurret.PerFrameUpdate(0.0f);
        EXPECT_EQ(xTurret.auShots[VGB::GUN_MAIN], c.uShots);
    }
}

TEST_F(VehicleWeaponsTest, TheCarsMachineGunWaitsARandomDelayBetweenBursts)
{
    Make(&Talmor_ServerVehicle_ArmouredCar::Create);
    AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
    Order(7200);
    CarTurretUnderTest xTurret(m_pxBrain);
    Start(xTurret, false);
    // With the main gun held back, the shots counted below can come from the machine gun alone.
    xTurret.abReady[VGB::GUN_MAIN] = false;
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_EQ(xTurret.auShots[VGB::GUN_MACHINE], 1u) << "the first burst at once";
    EXPECT_EQ(xTurret.uDraws, 0u);
    // A gun that has fired and is not ready stands for a burst still running. The node notes that
    // a delay is due, but draws none until the gun is ready again.
    xTurret.abReady[VGB::GUN_MACHINE] = false;
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_TRUE(xTurret.IsNewBurstDelayNeeded()) << "the burst runs";
    xTurret.abReady[VGB::GUN_MACHINE] = true;
    xTurret.fNextDelay = 1.0f;
    // The update that draws the delay already counts towards it: three updates make 0.75 s and the
    // gun stays silent, the fourth reaches 1 s and it fires. One draw serves the whole pause.
    for (u32 u = 0; u < 3; ++u)
        xTurret.PerFrameUpdate(0.0f);
    EXPECT_EQ(xTurret.uDraws, 1u);
    EXPECT_FLOAT_EQ(xTurret.fDrawMin, 1.0f) << "the brain's burst range";
    EXPECT_FLOAT_EQ(xTurret.fDrawMax, 2.0f);
    EXPECT_EQ(xTurret.auShots[VGB::GUN_MACHINE], 1u) << "0.75 s of a 1 s pause";
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_EQ(xTurret.auShots[VGB::GUN_MACHINE], 2u);
    EXPECT_EQ(xTurret.auShots[VGB::GUN_MAIN], 0u);
}

TEST_F(VehicleWeaponsTest, TheTargetAcquiredEventFiresOncePerTargetAndANewSecondaryTargetRearmsIt)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    AddShootAt(7200, Kelto_Vector_3(0, 1, 30));
    AddShootAt(7201, Kelto_Vector_3(0, 1, 40));
    Order(7200);
    Talmor_Knowledge_System_Vehicle* pxKnowledge = m_pxBrain->GetVehicleKnowledgeSystem();
    // The knowledge raises this when it takes up another secondary target. The turret clears it on
    // its update, and that is what lets the event fire again.
    ASSERT_TRUE(pxKnowledge->HasNewSecondaryTarget());
    TankTurretUnderTest xTurret(m_pxBrain);
    Start(xTurret, false);
    xTurret.PerFrameUpdate(0.0f);
    ASSERT_EQ(xTurret.ausEvents.size(), 1u);
    EXPECT_EQ(xTurret.ausEvents[0], 10001);
    EXPECT_EQ(xTurret.auShots[VGB::GUN_MAIN], 1u) << "aligned: the main gun fires";
    EXPECT_FALSE(pxKnowledge->HasNewSecondaryTarget()) << "taken";
    xTurret.PerFrameUpdate(0.0f);
    // A knowledge update that finds the same target must not raise the flag again, or the event
    // would repeat for as long as the order stands.
    m_pxBrain->UpdateKnowledge(0.5f);
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_EQ(xTurret.ausEvents.size(), 1u) << "the same target";
    Order(7201);
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_EQ(xTurret.ausEvents.size(), 2u) << "a new one";

    // A gun off its target neither fires nor announces it.
    m_xWorld.SetMarker(uVEHICLE, Talmor_Behaviour_BTA_VehicleTurret::uGUN_MARKER, Kelto_Vector_3(0, 1, 2),
                       Kelto_Matrix_3x3(std::cos(0.5f), 0, std::sin(0.5f), 0, 1, 0, -std::sin(0.5f), 0, std::cos(0.5f)));
    // The gun is now turned 0.5 radians, about 29 degrees, off +z. From z 2 to the next target at
    // z 50 that passes it by some 23 m. Earlier updates have fired several times, so the count is
    // kept for comparison rather than written as a number.
    const u32 uShots = xTurret.auShots[VGB::GUN_MAIN];
    AddShootAt(7202, Kelto_Vector_3(0, 1, 50));
    Order(7202);
    xTurret.PerFrameUpdate(0.0f);
    EXPECT_EQ(xTurret.auShots[VGB::GUN_MAIN], uShots);
    EXPECT_EQ(xTurret.ausEvents.size(), 2u);
}

TEST_F(VehicleWeaponsTest, TheMachineGunAimsAtItsTargetAndKeepsItsLastAimWithoutOne)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    MachineGunUnderTest xGun(m_pxBrain);
    xGun.Start();
    EXPECT_FLOAT_EQ(Tank()->GetMGAimDir().z, 1.0f) << "along its base at the start";
    // An aim that nothing else would produce, so finding it unchanged shows that the node left it
    // alone. Unlike the idle turret, the machine gun does not go back to its base's forward.
    Tank()->SetMGAimDir(Kelto_Vector_3(3, 0, 4));
    xGun.PerFrameUpdate(0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetMGAimDir().x, 3.0f) << "no main target: the last aim";
    AddShootAt(7300, Kelto_Vector_3(0, 2, 25));
    Order(7300, false);
    xGun.PerFrameUpdate(0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetMGAimDir().x, 0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetMGAimDir().z, 25.0f) << "target minus base";
    EXPECT_EQ(xGun.auShots[VGB::GUN_MACHINE], 1u) << "aligned";
    EXPECT_EQ(xGun.auShots[VGB::GUN_MAIN], 0u);
    // No shoot-at node has this number, so the knowledge update leaves the machine gun without a
    // target.
    Order(999, false);
    Tank()->SetMGAimDir(Kelto_Vector_3(3, 0, 4));
    xGun.PerFrameUpdate(0.0f);
    EXPECT_FLOAT_EQ(Tank()->GetMGAimDir().x, 3.0f) << "the target gone";
}

TEST_F(VehicleWeaponsTest, SavedBlocksReadEveryVersionAndVersionTwoDropsItsSecondBool)
{
    Make(&Talmor_ServerVehicle_Tank::Create);
    TankTurretUnderTest xTurret(m_pxBrain);
    // Writes the base class's part by itself, by a qualified call that passes over the turret's
    // own override. Its bytes are then reused inside each hand-made block below.
    const std::vector<u8> auBase =
        Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xTurret.Vesk_Behaviour_BTA_Base::WriteToChunkStream(x); });
    struct Case
    {
        u32 uVersion;
        std::vector<u8> auTail;
        bool bFireOnCommand;
        bool bRead;
    };
    // A block is a version, the base part and a tail. Versions 0 and 1 have no tail and leave the
    // flag false. Version 2 has two bools, and the pair {0, 1} shows that the first one counts.
    // Version 3 has one. Version 4 is refused, and its 1 must not reach the flag.
    const Case axCases[] = {{0, {}, false, true}, {1, {}, false, true}, {2, {1, 1}, true, true},
                            {2, {0, 1}, false, true}, {3, {1}, true, true}, {4, {1}, false, false}};
    for (const Case& c : axCases)
    {
        // The version is a 32-bit number with its low byte first, so small versions fit in the
        // first byte.
        std::vector<u8> au = {static_cast<u8>(c.uVersion), 0, 0, 0};
        au.insert(au.end(), auBase.begin(), auBase.end());
        au.insert(au.end(), c.auTail.begin(), c.auTail.end());
        TankTurretUnderTest xRead(m_pxBrain);
        // Has to exist before the read, so that it catches the report of an unhandled version.
        Kelto_TestAssertCapture xReports;
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        EXPECT_EQ(xRead.ReadFromChunkStream(xIn), c.bRead) << c.uVersion;
        EXPECT_EQ(xRead.IsFireOnCommandOnly(), c.bFireOnCommand) << c.uVersion;
        if (c.bRead)
        {
            // The whole block must be consumed. In version 2 that includes the dropped bool: left
            // unread, it would shift whatever follows in the stream.
            EXPECT_EQ(xIn.GetPosition(), au.size()) << c.uVersion;
        }
        EXPECT_EQ(xReports.Has("Talmor_Behaviour_BTA_TankTurret::ReadFromChunkStream - unhandled chunk version (4)"), !c.bRead);
    }
    // Written as version 3; the machine gun as version 1 with nothing more.
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xTurret.WriteToChunkStream(x); });
    EXPECT_EQ(au[0], 3u);
    EXPECT_EQ(au.size(), 4 + auBase.size() + 1);
    MachineGunUnderTest xGun(m_pxBrain);
    const std::vector<u8> auGun = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xGun.WriteToChunkStream(x); });
    EXPECT_EQ(auGun[0], 1u);
    EXPECT_EQ(auGun.size(), 4 + auBase.size());
}

TEST_F(VehicleWeaponsTest, TheParamsRoundTripAndTheVehicleBrainBuildsTheThreeNodes)
{
    Talmor_BehaviourParams_BTA_CarTurret xParams(1033, 1033);
    xParams.m_bFireOnCommandOnly = true;
    // Both flags are set, so a flag lost on the way would show up as false after the read.
    xParams.m_bSecondFlag = true;
    const std::vector<u8> au = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xParams.WriteToChunkStream(x); });
    EXPECT_EQ(au[0], 1u);
    Talmor_BehaviourParams_BTA_CarTurret xRead(1033, 1033);
    Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
    EXPECT_TRUE(xRead.ReadFromChunkStream(xIn));
    EXPECT_TRUE(xRead.m_bFireOnCommandOnly);
    EXPECT_TRUE(xRead.m_bSecondFlag);
    EXPECT_STREQ(xRead.GetName(), "Car Turret");
    Talmor_BehaviourParams_BTA_TankMachineGun xGunParams(1024, 1024);
    const std::vector<u8> auGun = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xGunParams.WriteToChunkStream(x); });
    EXPECT_EQ(auGun[0], 0u);

    Make(&Talmor_ServerVehicle_Tank::Create);
    struct Case
    {
        u32 uType;
        const char* szDebug;
    };
    // Builds each node from its type number alone, as the brain does for a tree. The tank's brain
    // makes the car turret too: the choice of node does not depend on the vehicle.
    for (const Case& c : {Case{1022, "A: Tank Turret"}, Case{1024, "A: Tank Machine Gun"}, Case{1033, "A: Car Turret"}})
    {
        Vesk_Behaviour* pxNode = m_pxBrain->CreateBehaviour(c.uType);
        ASSERT_NE(pxNode, nullptr) << c.uType;
        EXPECT_TRUE(pxNode->IsBaseOrDerivativeOf(c.uType));
        Kelto_String sText;
        static_cast<Vesk_Behaviour_BTA_Base*>(pxNode)->GetDebugText(sText);
        EXPECT_STREQ(sText.GetString(), c.szDebug);
        // The node goes back to the brain that created it and is not deleted directly.
        m_pxBrain->DestroyBehaviour(pxNode);
    }
}
} // namespace
