/*
 * Exercises the two jobs that take infantry members off their ordinary roles: rescuing a felled
 * mate and manning a turret. The tests place actors, turrets and target records, let a stub
 * service play the members' brains, and run the squad's steps by hand. The update steps leave a
 * pending request on the squad; the assign steps pick a member for it and write the order into the
 * stub, where the tests read it back. The next update sees that order as a job under way, so the
 * stub's maps carry state from one frame to the next. The service and the message hook are global
 * and are installed anew for each test.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/entity/locations/orientednode/spawnpoint/kelto_servernode_spawnpoint.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/game/independent/entity/squad/talmor_squad_services.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/turret/talmor_turret_test_support.h"

using namespace talmor_turret_test;

namespace
{
typedef Talmor_ServerEntity_Squad_Infantry SquadServerentitySquadInfantryJobs;
typedef Talmor_ServerEntity_Actor Actor;

const u32 SERVERENTITY_SQUAD_INFANTRY_JOBS_SQUAD = 7580;
const u32 M1 = 7581, M2 = 7582, M3 = 7583, M4 = 7584, SQUAD_INFANTRY_JOBS_ENEMY = 7589;
// The numbers from T1 up to 7599 belong to turrets, which lets the list test use T1 + 0 to T1 + 8
// as nine turrets in a row.
const u32 T1 = 7590 + 1, T2 = 7590 + 2, T3 = 7590 + 3;
const u32 ANCHOR = 7588, SPAWNER = 7587, SQUAD_B = 7585, SQUAD_C = 7586;
const u32 GROUP_SOLDIER = 0x75580001;
const u32 SERVERENTITY_SQUAD_INFANTRY_JOBS_GERMAN = SquadServerentitySquadInfantryJobs::uALLEGIANCE_GERMAN;
const Kelto_Vector_3 ZERO(0.0f, 0.0f, 0.0f);
// Turrets face +z from the origin; targets ahead of them are in reach, targets behind are not.
const Kelto_Vector_3 AHEAD(0.0f, 0.0f, 20.0f);
// Straight behind the muzzle, so it stays out of reach of a turret at the origin whatever its
// distance.
const Kelto_Vector_3 BEHIND(0.0f, 0.0f, -20.0f);

// The brains the game AI will give the members: who is to be rescued, which turret is asked for.
class BrainServices : public Talmor_Squad_Services
{
public:
    // Each call gives a new number, beginning with 101, so code that goes by the frame number
    // never meets the same frame twice.
    u32 GetFrameCount() override { return ++m_uFrame; }
    bool HasBrain(u32 uActor) override { return m_xBrains.count(uActor) != 0; }
    u32 GetRescueActorGUID(u32 uActor) override { return Find(m_xRescue, uActor); }
    // The order takes effect in the map at once; the squad's next update finds the rescuee
    // attended and raises no second request for it.
    void SetRescueActorGUID(u32 uActor, u32 uRescuee) override { m_xRescue[uActor] = uRescuee; }
    u32 GetRequestedTurretGuid(u32 uActor) override { return Find(m_xTurret, uActor); }
    void SetRequestedTurret(u32 uActor, u32 uTurret, bool bForced) override
    {
        // The map holds what the brain wants now and is overwritten; the list keeps every order in
        // sequence, with its forced flag, so that tests can count the orders and check who was
        // sent first.
        m_xTurret[uActor] = uTurret;
        m_axRequests.push_back(std::make_tuple(uActor, uTurret, bForced));
    }
    // A missing key reads as the unregistered GUID, the same as a brain with nothing to do. The
    // search adds no entry, so asking does not disturb the tests that compare a whole map or its
    // size.
    static u32 Find(const std::map<u32, u32>& x, u32 uKey)
    {
        auto it = x.find(uKey);
        return it == x.end() ? KELTO_GUID_UNREGISTERED : it->second;
    }

    u32 m_uFrame = 100;
    std::set<u32> m_xBrains;
    std::map<u32, u32> m_xRescue;
    std::map<u32, u32> m_xTurret;
    std::vector<std::tuple<u32, u32, bool>> m_axRequests;
};

// Kept outside the fixture because the hook is a plain function and has no access to the fixture's
// members.
std::vector<Kelto_Message*> s_apxDelivered;
bool CatchLeave(Kelto_Message* pxMessage)
{
    if (pxMessage->GetID() != TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET)
        return false;
    // A copy is kept because the tests look at the message after its delivery is over. The list
    // owns the copies, and TearDown frees them.
    s_apxDelivered.push_back(Kelto_Network::CopyMessage(pxMessage, false));
    return true;
}

class SquadJobsTest : public TurretFixture
{
protected:
    void SetUp() override
    {
        TurretFixture::SetUp();
        AddBlueprint(Actor::uBLUEPRINT_TYPE_ACTOR, GROUP_SOLDIER, {Param::BoolKey(Actor::uBP_IS_ELITE, true)});
        // The pools are set up before the squad is built, and TearDown shuts them down last.
        SquadServerentitySquadInfantryJobs::InitialiseMempools();
        Talmor_Squad_Services::Set(&m_xServices);
        m_pxSquad = new SquadServerentitySquadInfantryJobs(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, SERVERENTITY_SQUAD_INFANTRY_JOBS_SQUAD);
        m_pxSquad->SetAllegiance(SERVERENTITY_SQUAD_INFANTRY_JOBS_GERMAN);
        s_apxDelivered.clear();
        Kelto_Entity_System::SetServerDeliveryHook(&CatchLeave);
    }
    void TearDown() override
    {
        // The list holds bare pointers, so each copy has to be freed before the list is cleared.
        for (Kelto_Message* pxMessage : s_apxDelivered)
            Kelto_Network::FreeMessage(pxMessage);
        s_apxDelivered.clear();
        // The base teardown runs while the service and the pools still exist, so entities that use
        // either while being taken down still find them.
        TurretFixture::TearDown();
        Talmor_Squad_Services::Set(nullptr);
        SquadServerentitySquadInfantryJobs::ShutdownMempools();
    }

    // An AI member at the place, with a brain unless told otherwise, in the given role.
    Actor* Member(u32 uGuid, const Kelto_Vector_3& xAt, s32 iRole, bool bBrain = true)
    {
        Actor* pxActor = MakeActor(uGuid, xAt);
        pxActor->SetAllegiance(SERVERENTITY_SQUAD_INFANTRY_JOBS_GERMAN);
        EXPECT_TRUE(m_pxSquad->AddMember(uGuid));
        if (bBrain)
            m_xServices.m_xBrains.insert(uGuid);
        // The update has to come before the role is set, because it takes the role from the actor.
        // The property written at the end then preserves the role when later calls of this helper
        // update the whole squad again.
        m_pxSquad->UpdateMembers();
        m_pxSquad->FindMember(uGuid)->SetRole(iRole);
        // The member's brain holds its current role; the squad reads it back each update.
        pxActor->SetProperty(Talmor_ServerEntity_Squad::uPROPERTY_CURRENT_ROLE,
                             Kelto_Any_Type(Kelto_Any_Enumeration(iRole, Vesk_Project_Brain::uTALMOR_SQUAD_ROLE)));
        return pxActor;
    }
    static void Incapacitate(Actor& rxActor)
    {
        // A rescue request needs both of these: the incapacitated stance and at least one free
        // side for the rescuer to kneel at.
        rxActor.SetInitialStance(Actor::STANCE_INCAPACITATED);
        rxActor.SetFlagsA(rxActor.GetFlagsA() | Actor::FLAGA_RESCUE_LEFT_FREE);
    }
    // Records go straight to the end of the squad's list, so the order of the calls is the order
    // in which targets are looked through.
    Talmor_SquadTarget* Target(u32 uEntity, const Kelto_Vector_3& xPoint)
    {
        Talmor_SquadTarget* pxTarget = m_pxSquad->AllocateTargetData();
        pxTarget->m_uEntityGuid = uEntity;
        // This is the point a turret's aim is tested against; moving it alone is enough to bring a
        // target out of reach.
        pxTarget->m_xLastKnownTargetPoint = xPoint;
        pxTarget->m_xLastKnownPosition = xPoint;
        m_pxSquad->GetTargets().PushBack(pxTarget);
        return pxTarget;
    }
    Talmor_SquadMember& Of(u32 uGuid) { return *m_pxSquad->FindMember(uGuid); }
    bool Send(u16 usID, const std::vector<u8>& auc)
    {
        // An empty payload is sent as size zero with a null pointer, which is how the tests form a
        // message without data.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, (u32)auc.size(), TALMOR_ENTITYCLASS_SQUAD_INFANTRY, auc.empty() ? nullptr : auc.data());
        pxMessage->SetToGuid(SERVERENTITY_SQUAD_INFANTRY_JOBS_SQUAD);
        // The squad's handler is called directly, with no delivery in between. Its answer is
        // stored first because the message still has to be freed here.
        const bool bHandled = m_pxSquad->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    static std::vector<u8> Word(u32 u)
    {
        std::vector<u8> auc(4);
        // The payload is little-endian: 7591, which is 0x1DA7, becomes the bytes A7 1D 00 00.
        Kelto_Endian_StoreLE32(auc.data(), u);
        return auc;
    }
    // The squad's jobs of one frame, then its assignment.
    void Frame()
    {
        // The sequence is part of the test. Members and their average position are brought up to
        // date first, then the requests are raised from them, and last the requests are served, so
        // a need and its answer fall into the same frame.
        m_pxSquad->UpdateMembers();
        m_pxSquad->UpdateAveragePosition();
        m_pxSquad->UpdateRescueRequest();
        m_pxSquad->UpdateTurrets();
        // The rescuer is picked before the gunner. A member sent to a rescue is already marked as
        // distracted when the turret looks for someone.
        m_pxSquad->AssignRescuer();
        m_pxSquad->AssignTurretGunner();
    }
    static void SetReleaseTime(Turret& rxTurret, f32 fTime)
    {
        // The release time is set by a round trip: the turret writes its state to a stream, the
        // bytes are changed, and the turret reads them back.
        Kelto_Chunk_Memory_Stream xOut(1024, true);
        rxTurret.WriteToChunkStream(xOut);
        std::vector<u8> auc(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
        // This relies on the release time being the last four bytes the turret writes. A field
        // added behind it in the stream would be overwritten instead.
        Kelto_Endian_StoreLEF32(&auc[auc.size() - 4], fTime);
        Kelto_Chunk_Memory_Stream xIn((u32)auc.size(), (const void*)auc.data());
        rxTurret.ReadFromChunkStream(xIn);
    }

    BrainServices m_xServices;
    SquadServerentitySquadInfantryJobs* m_pxSquad = nullptr;
};
} // namespace

// A member nobody will come for is given up at once: no longer rescuable, nobody sent, and a
// spawn point's soldier out of its spawner's play. It then bleeds out where it lies, as any
// felled soldier, its death told once as it dies; only a placed soldier with no mate left on its
// feet dies of its wounds at once (a death told of a soldier that lives on would count it out
// while it lived).
TEST_F(SquadJobsTest, AMemberNobodyWillComeForIsGivenUpAndBleedsOutUnlessNoMateStands)
{
    struct Case
    {
        const char* szWhat;
        bool bSpawned;
        // Its mates: one standing (a squad of two), or three dead or felled.
        bool bMateStands;
        bool bDiesAtOnce;
    };
    const Case axCases[] = {
        {"a squad of two, placed", false, true, false},
        {"a squad of two, spawned", true, true, false},
        {"no mate on its feet, placed", false, false, true},
        {"no mate on its feet, spawned", true, false, false},
    };
    // The cases use 3, 3, 5 and 5 numbers from here, which ends at 7575 and stays below the
    // fixture's own squad at 7580. The squads count up from 7550.
    u32 uGuid = 7560;
    u32 uSquad = 7550;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        // The member pointer is redirected to the new squad, so Member() and Frame() act on this
        // case's squad and not on the one from SetUp.
        m_pxSquad = new SquadServerentitySquadInfantryJobs(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, uSquad++);
        m_pxSquad->SetAllegiance(SERVERENTITY_SQUAD_INFANTRY_JOBS_GERMAN);
        Kelto_ServerNode_SpawnPoint* pxSpawner = new Kelto_ServerNode_SpawnPoint(uGuid++);
        pxSpawner->SetInPlayCapacity(4);
        const u32 uDown = uGuid++;
        Actor* pxDown = Member(uDown, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
        // The in-play count rises to 1 for a spawned soldier and stays 0 for a placed one; giving
        // the soldier up must leave 0 in both cases.
        if (c.bSpawned)
            pxSpawner->AddInPlay(pxDown);
        for (u32 u = 0; u < (c.bMateStands ? 1u : 3u); ++u)
        {
            Actor* pxMate = Member(uGuid++, Kelto_Vector_3(3.0f + u, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
            // With no mate standing, the first of the three is felled and the other two are killed
            // by damage one point above their health. This covers both ways of being unable to
            // help.
            if (!c.bMateStands && u == 0)
                Incapacitate(*pxMate);
            else if (!c.bMateStands)
                pxMate->Damage(pxMate->GetHealth() + 1.0f);
        }
        BindEvents(*pxDown);
        pxDown->ApplyBlueprint(nullptr);
        // Set after the blueprint is applied, so 5 is the health the soldier bleeds with; it is
        // compared again before the end.
        pxDown->SetHealth(5.0f);
        Incapacitate(*pxDown);
        pxDown->StartBleedOut();
        // Drops what the preparation may have fired, so that the checks below see events from the
        // frame onwards.
        TakeFired();
        // The stub is shared by the cases, and an order left in it would look like a rescuer on
        // its way.
        m_xServices.m_xRescue.clear();

        Frame();
        EXPECT_FALSE(pxDown->IsRescuable());
        EXPECT_EQ(m_pxSquad->GetRescueRequestGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_TRUE(m_xServices.m_xRescue.empty()) << "nobody is sent";
        EXPECT_EQ(pxSpawner->GetInPlayCount(), 0) << "a spawner hears its soldier is out of play";
        // Being given up also takes the soldier off the list of spawned objects, not just out of
        // its spawner's count.
        EXPECT_EQ(Kelto_ServerNode_SpawnPoint::GetSpawnedObjectList().FindEntity(uDown, false), nullptr);
        EXPECT_EQ(pxDown->IsDead(), c.bDiesAtOnce);
        if (!c.bDiesAtOnce)
        {
            EXPECT_TRUE(TakeFired().empty()) << "no death is told of it while it lives";
            // A second frame on a soldier already given up must not kill it or tell of its death.
            Frame();
            // 149 steps of 0.1 s make 14.9 s, and the soldier lives with its health unchanged. The
            // 0.2 s that follow bring it to 15.1 s, past the end of the bleeding, and its health
            // drops to 0 in one go.
            for (int i = 0; i < 149; ++i)
                pxDown->UpdateInvulnerabilityAndBleedOut(0.1f);
            EXPECT_FALSE(pxDown->IsDead()) << "it bleeds for the whole of its time";
            EXPECT_FLOAT_EQ(pxDown->GetHealth(), 5.0f);
            pxDown->UpdateInvulnerabilityAndBleedOut(0.2f);
        }
        EXPECT_TRUE(pxDown->IsDead());
        EXPECT_FLOAT_EQ(pxDown->GetHealth(), 0.0f);
        // A single entry in the list means the death was told once, whether it came at once in the
        // frame or after the bleeding.
        EXPECT_EQ(TakeFired(), (std::vector<u16>{3}));
        // Told once, whatever kills it again or tells of it later.
        Frame();
        // Neither another frame, nor a direct call to tell the death, nor a second kill may add an
        // event once it has been told.
        pxDown->FireDeathEvent();
        pxDown->Kill();
        EXPECT_TRUE(TakeFired().empty());
    }
}

// A soldier that dies is counted once, whichever way its death came: shot dead, or declared lost
// before and killed after; and a respawned one is counted again.
TEST_F(SquadJobsTest, EachDeathIsToldOnceWhateverRoadItTook)
{
    Actor* pxShot = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Actor* pxLost = Member(M2, Kelto_Vector_3(5, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    BindEvents(*pxShot);
    BindEvents(*pxLost);
    // One point more than the health is enough to kill, so the Kill() that follows strikes a
    // soldier already dead and must stay silent.
    pxShot->Damage(pxShot->GetHealth() + 1.0f);
    pxShot->Kill();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{3}));
    // Here the death is told while the soldier still lives. The damage then kills it without a
    // second event, so the list read afterwards holds one entry for both calls.
    pxLost->FireDeathEvent();
    pxLost->Damage(pxLost->GetHealth() + 1.0f);
    EXPECT_TRUE(pxLost->IsDead());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{3}));
    // The respawn makes the soldier's death tellable again; without that, its second death would
    // go uncounted.
    pxShot->Respawn(ZERO, Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    pxShot->Damage(pxShot->GetHealth() + 1.0f);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{3}));
}

// A rescue ends with its rescuer: shot while it revives, it revives nobody; the member it came for
// stays down, and the squad sends the next free member.
TEST_F(SquadJobsTest, ARescueCutShortByTheRescuersDeathLeavesTheMemberDownForAnother)
{
    Actor* pxDown = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Actor* pxRescuer = Member(M2, Kelto_Vector_3(2, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M3, Kelto_Vector_3(6, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    BindEvents(*pxDown);
    pxDown->ApplyBlueprint(nullptr);
    Incapacitate(*pxDown);
    pxDown->SetHealth(5.0f);
    // M2 stands 2 away and M3 stands 6 away, so M2 is the one sent.
    Frame();
    ASSERT_EQ(m_xServices.m_xRescue, (std::map<u32, u32>{{M2, M1}}));
    // No AI plays the rescue here, so both ends are tied by hand: the felled member knows its
    // reviver, and the reviver knows whom it revives.
    pxDown->SetResuscitator(M2, true, 0.0f);
    pxRescuer->SetResuscitationTarget(M1);
    // Two seconds of reviving leave the rescue unfinished, which the assertion after the loop
    // makes sure of before the rescuer is shot.
    for (int i = 0; i < 20; ++i)
        pxDown->UpdateResuscitation(0.1f);
    ASSERT_TRUE(pxDown->IsBeingResuscitated());

    pxRescuer->Damage(pxRescuer->GetHealth() + 1.0f);
    ASSERT_TRUE(pxRescuer->IsDead());
    // Ten more seconds pass with the rescuer dead. Progress made before must not carry on by
    // itself, so the member is still down with a health of 5.
    for (int i = 0; i < 100; ++i)
        pxDown->UpdateResuscitation(0.1f);
    EXPECT_FALSE(pxDown->IsBeingResuscitated());
    EXPECT_TRUE(pxDown->IsIncapacitated());
    EXPECT_FLOAT_EQ(pxDown->GetHealth(), 5.0f);
    EXPECT_FALSE(pxDown->IsDead());
    EXPECT_TRUE(TakeFired().empty()) << "no death is told of it";
    // The stub still names M1 as the rescuee of M2, but a dead rescuer does not count as coming.
    // The request is raised again and M3 is the free member left.
    Frame();
    EXPECT_EQ(m_xServices.m_xRescue[M3], M1) << "the next free member is sent";
}

// A member lying hurt is nobody's rescuer: not sent, though it lies nearest, and not counted as
// coming while its brain still names the rescue it fell on. Sent, each of two felled members
// would hold the other's lock, and neither would bleed out or be rescued.
TEST_F(SquadJobsTest, AFelledMemberIsNobodysRescuer)
{
    Actor* pxDown = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Actor* pxFelled = Member(M2, Kelto_Vector_3(1, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M3, Kelto_Vector_3(6, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M4, Kelto_Vector_3(9, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Incapacitate(*pxDown);
    Incapacitate(*pxFelled);
    // M2's brain still holds the rescue it was on when it fell. If that counted, M1 would look
    // attended and nobody would be sent.
    m_xServices.m_xRescue[M2] = M1;
    // M2 lies 1 away but is felled itself, so M3 at 6 goes to M1.
    Frame();
    EXPECT_EQ(m_xServices.m_xRescue[M3], M1) << "the nearest member on its feet is sent";
    // Each frame raises one request, so the second felled member waits for a second frame. M3 is
    // busy by then, and M4 is sent.
    Frame();
    EXPECT_EQ(m_xServices.m_xRescue[M4], M2);
    EXPECT_EQ(m_xServices.m_xRescue.count(M1), 0u) << "the felled one is sent for nobody";
    EXPECT_FALSE(pxDown->IsDead());
    EXPECT_FALSE(pxFelled->IsDead());
}

TEST_F(SquadJobsTest, OnlyAnUnattendedRescuableIncapacitatedMemberRaisesARequest)
{
    Actor* pxDown = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M2, Kelto_Vector_3(5, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M3, Kelto_Vector_3(9, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    // Someone outside the squad who is already coming.
    Actor* pxHelper = MakeActor(M4, Kelto_Vector_3(1, 0, 0));
    // The first row meets every condition for a request. Each later row spoils just one of them,
    // so a missing request can be traced to that condition.
    const struct
    {
        bool bIncapacitated;
        bool bPositionFree;
        bool bRescuable;
        u32 uReviver;
        u32 uHelperBrainRescues;
        bool bRequest;
        const char* szWhat;
    } axCases[] = {
        {true, true, true, KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED, true, "unattended"},
        {false, true, true, KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED, false, "standing"},
        {true, false, true, KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED, false, "no rescue position free"},
        {true, true, false, KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED, false, "given up before"},
        {true, true, true, M3, KELTO_GUID_UNREGISTERED, false, "a rescuer is reviving it"},
        {true, true, true, KELTO_GUID_UNREGISTERED, M1, false, "a brain is on its way"},
    };
    for (const auto& x : axCases)
    {
        pxDown->SetInitialStance(x.bIncapacitated ? Actor::STANCE_INCAPACITATED : Actor::STANCE_STANDING);
        // To leave no place for a rescuer both bits have to go. Freeing takes one: the right side
        // here, the left side in Incapacitate().
        pxDown->SetFlagsA(x.bPositionFree ? (pxDown->GetFlagsA() | Actor::FLAGA_RESCUE_RIGHT_FREE)
                                          : (pxDown->GetFlagsA() & ~u32(Actor::FLAGA_RESCUE_LEFT_FREE |
                                                                         Actor::FLAGA_RESCUE_RIGHT_FREE)));
        pxDown->SetRescuable(x.bRescuable);
        // The same actor serves all rows, so a revival started in one row has to be called off in
        // the next.
        if (x.uReviver != KELTO_GUID_UNREGISTERED)
            pxDown->StartResuscitation(x.uReviver, true, 0.0f);
        else
            pxDown->AbortResuscitation();
        // This helper is not in the squad, yet its brain's rescue counts: the squad has to look at
        // brains beyond its own members.
        m_xServices.m_xBrains.insert(M4);
        m_xServices.m_xRescue.clear();
        if (x.uHelperBrainRescues != KELTO_GUID_UNREGISTERED)
            m_xServices.m_xRescue[M4] = x.uHelperBrainRescues;
        // The flag stays up once raised. It is taken down here so that it shows what this one
        // update did.
        m_pxSquad->SetSquadFlags(m_pxSquad->GetSquadFlags() & ~u32(SquadServerentitySquadInfantryJobs::SQUAD_FLAG_REASSIGN));
        m_pxSquad->UpdateRescueRequest();
        EXPECT_EQ(m_pxSquad->IsReassignPending(), x.bRequest) << x.szWhat;
        if (!x.bRequest)
            continue;
        EXPECT_EQ(m_pxSquad->GetRescueRequestGuid(), M1) << x.szWhat;
        // The request is served (M2 is sent) before the next case.
        m_pxSquad->AssignRescuer();
        EXPECT_EQ(m_pxSquad->GetRescueRequestGuid(), KELTO_GUID_UNREGISTERED);
        // Being sent has made M2 distracted. Put back to attacker, it remains available, so the
        // missing requests of the later rows are not due to a lack of rescuers.
        Of(M2).SetRole(SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    }
    (void)pxHelper;
}

TEST_F(SquadJobsTest, TheNearestFreeMemberIsSentButNeverAGroupsCloser)
{
    for (bool bGroupMember : {true, false})
    {
        SCOPED_TRACE(bGroupMember ? "the closer is a group member" : "the closer is not a group member");
        // Each pass has a squad of its own.
        const u32 uBase = bGroupMember ? 0 : 20;
        m_pxSquad = new SquadServerentitySquadInfantryJobs(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, bGroupMember ? SQUAD_B : SQUAD_C);
        m_pxSquad->SetAllegiance(SERVERENTITY_SQUAD_INFANTRY_JOBS_GERMAN);
        Actor* pxDown = Member(M1 + uBase, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
        // The closer is the nearest free member in both passes, at 1 against 8. What decides is
        // whether it also belongs to a group.
        Actor* pxCloser = Member(M2 + uBase, Kelto_Vector_3(1, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_CLOSER);
        if (bGroupMember)
        {
            pxCloser->SetBlueprintTypeHash(Actor::uBLUEPRINT_TYPE_ACTOR);
            // The group blueprint is what turns the closer into a group member; its role stays the
            // same in both passes.
            pxCloser->SetBlueprintHash(GROUP_SOLDIER);
        }
        EXPECT_EQ(pxCloser->IsSquadGroupMember(), bGroupMember);
        Member(M3 + uBase, Kelto_Vector_3(8, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
        // Nearer than both, but busy.
        Member(M4 + uBase, Kelto_Vector_3(0.5f, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_DISTRACTED);
        Incapacitate(*pxDown);
        m_xServices.m_xRescue.clear();
        Frame();
        // A group keeps its closer, so M3 goes from 8 away. Without a group the closer M2 is taken
        // from 1 away.
        const u32 uSent = (bGroupMember ? M3 : M2) + uBase;
        EXPECT_EQ(m_xServices.m_xRescue, (std::map<u32, u32>{{uSent, M1 + uBase}}));
        // Whoever is sent leaves the fight: it becomes distracted and loses its target, which
        // keeps the ordinary assignment and other jobs from using it.
        EXPECT_EQ(Of(uSent).GetRole(), SquadServerentitySquadInfantryJobs::ROLE_DISTRACTED);
        EXPECT_EQ(Of(uSent).m_uTargetGuid, KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(m_pxSquad->GetRescueRequestGuid(), KELTO_GUID_UNREGISTERED);
        EXPECT_TRUE(pxDown->IsRescuable());
        // Attended now: no second rescuer.
        Frame();
        EXPECT_EQ(m_xServices.m_xRescue.size(), 1u);
    }
}

TEST_F(SquadJobsTest, OneRequestAFrameAndAPendingOneIsReplaced)
{
    Actor* pxFirst = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Actor* pxSecond = Member(M2, Kelto_Vector_3(3, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Incapacitate(*pxFirst);
    Incapacitate(*pxSecond);
    // Just the update runs, with no assignment after it, so the request stays pending. Of two
    // members in equal need, the first in the list gets it.
    m_pxSquad->UpdateRescueRequest();
    EXPECT_EQ(m_pxSquad->GetRescueRequestGuid(), M1);
    // Someone takes care of the first before the squad assigns: the request moves to the second.
    MakeActor(M4, ZERO);
    m_xServices.m_xBrains.insert(M4);
    m_xServices.m_xRescue[M4] = M1;
    // M1 is attended now, so the pending request must not stick to it. The update looks again and
    // settles on M2.
    m_pxSquad->UpdateRescueRequest();
    EXPECT_EQ(m_pxSquad->GetRescueRequestGuid(), M2);
}

TEST_F(SquadJobsTest, ATurretIsMannedOnlyWithATargetInReachUnlessALevelMessageNamesIt)
{
    Turret* pxTurret = MakeTurret(T1, GUN, ZERO);
    Member(M1, Kelto_Vector_3(2, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M2, Kelto_Vector_3(6, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_OTHER);
    // A turret and two free members are there, but the one target stands behind the gun, which
    // gives no reason to man it.
    Target(SQUAD_INFANTRY_JOBS_ENEMY, BEHIND);
    Frame();
    EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_TRUE(m_xServices.m_axRequests.empty());

    // The message names the turret as the squad's own. That replaces the need for a target in
    // reach and marks the later order as forced.
    EXPECT_TRUE(Send(TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(T1)));
    EXPECT_EQ(m_pxSquad->GetMessageTurretGuid(), T1);
    EXPECT_TRUE(m_pxSquad->IsReassignPending());
    Frame();
    // M1 stands 2 from the turret and M2 stands 6 away, so M1 goes. The target behind the gun is
    // not given to it, and it mans the turret with none.
    ASSERT_EQ(m_xServices.m_axRequests.size(), 1u);
    EXPECT_EQ(m_xServices.m_axRequests[0], std::make_tuple(M1, T1, true)) << "the nearest goes, forced";
    EXPECT_EQ(Of(M1).GetRole(), SquadServerentitySquadInfantryJobs::ROLE_DISTRACTED);
    EXPECT_EQ(Of(M1).m_uTargetGuid, KELTO_GUID_UNREGISTERED) << "nothing in reach";
    ASSERT_NE(m_pxSquad->FindTurretData(T1), nullptr);
    EXPECT_EQ(m_pxSquad->FindTurretData(T1)->m_uOccupantGuid, M1);

    // A target in reach makes a turret worth manning without a message, and its gunner aims at it.
    Turret* pxOther = MakeTurret(T2, GUN, Kelto_Vector_3(20, 0, 0));
    // Seen from the second turret at x 20, this target lies straight ahead at a distance of 30.
    Target(SQUAD_INFANTRY_JOBS_ENEMY + 1, Kelto_Vector_3(20, 0, 30));
    Frame();
    ASSERT_EQ(m_xServices.m_axRequests.size(), 2u);
    // M2 has the role of other and is still taken, so that role is free for the job. Without a
    // message naming this turret the order is not forced.
    EXPECT_EQ(m_xServices.m_axRequests[1], std::make_tuple(M2, T2, false));
    EXPECT_EQ(Of(M2).m_uTargetGuid, SQUAD_INFANTRY_JOBS_ENEMY + 1u);
    (void)pxTurret;
    (void)pxOther;
}

TEST_F(SquadJobsTest, AMemberTiedToAnAnchorThatLacksTheTurretIsNeverSent)
{
    MakeTurret(T1, GUN, ZERO);
    Target(SQUAD_INFANTRY_JOBS_ENEMY, AHEAD);
    Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(ANCHOR);
    pxAnchor->SetPosition(Kelto_Vector_3(50, 0, 0));
    // With volumes off, the anchor covers a circle around its position. At x 50 with a radius of 5
    // it does not hold the turret at the origin; with a radius of 60 it does.
    pxAnchor->m_bUseVolumes = false;
    pxAnchor->m_fRadius = 5.0f;
    Actor* pxTied = Member(M1, Kelto_Vector_3(1, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    pxTied->SetAnchorPointGuid(ANCHOR);
    Frame();
    EXPECT_TRUE(m_xServices.m_axRequests.empty());
    // A request that finds no suitable member is not dropped, so a later frame can serve it when
    // conditions change.
    EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), T1) << "the request waits for someone who may go";

    // The anchor grows over the turret: now the member may go.
    pxAnchor->m_fRadius = 60.0f;
    Frame();
    ASSERT_EQ(m_xServices.m_axRequests.size(), 1u);
    EXPECT_EQ(std::get<0>(m_xServices.m_axRequests[0]), M1);
}

TEST_F(SquadJobsTest, AGunnerThatLeftIsNotSentBackWhileItIsThePreviousOccupant)
{
    MakeTurret(T1, GUN, ZERO);
    Member(M1, Kelto_Vector_3(1, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M2, Kelto_Vector_3(9, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    EXPECT_TRUE(Send(TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(T1)));
    Frame();
    ASSERT_EQ(m_xServices.m_axRequests.size(), 1u);
    EXPECT_EQ(std::get<0>(m_xServices.m_axRequests[0]), M1);

    // The leave message empties the record and notes the leaver as previous occupant. The squad
    // also passes the message on to the gunner, which the hook catches.
    EXPECT_TRUE(Send(TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET, Word(T1)));
    ASSERT_EQ(s_apxDelivered.size(), 1u) << "the gunner is told to leave";
    EXPECT_EQ(s_apxDelivered[0]->GetToGuid(), M1);
    const Talmor_SquadTurretData* pxRecord = m_pxSquad->FindTurretData(T1);
    ASSERT_NE(pxRecord, nullptr);
    EXPECT_EQ(pxRecord->m_uOccupantGuid, KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(pxRecord->m_uPreviousOccupantGuid, M1);
    EXPECT_EQ(m_pxSquad->GetMessageTurretGuid(), T1) << "the turret stays the squad's";

    // The leaver's brain lets go of the turret and it is free for its old role; the other member goes.
    m_xServices.m_xTurret[M1] = KELTO_GUID_UNREGISTERED;
    // M1 is made free on purpose: at 1 against 9 it would win by distance, so its being passed
    // over is owed to its entry as previous occupant alone.
    Of(M1).SetRole(SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Frame();
    ASSERT_EQ(m_xServices.m_axRequests.size(), 2u);
    // The order is still forced, because the turret named by the first message remains the squad's
    // after the leave message.
    EXPECT_EQ(m_xServices.m_axRequests[1], std::make_tuple(M2, T1, true));
    // The pointer was taken before the frame, so this also shows that the turret's record is
    // reused for the next gunner.
    EXPECT_EQ(pxRecord->m_uOccupantGuid, M2);
}

TEST_F(SquadJobsTest, AGunnerWhoseTargetLeavesTheAimLimitsTakesTheFirstInsideOrNone)
{
    MakeTurret(T1, GUN, ZERO);
    Actor* pxGunner = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_DISTRACTED);
    pxGunner->SetMountedTurretGuid(T1);
    Talmor_SquadTarget* pxOut = Target(SQUAD_INFANTRY_JOBS_ENEMY, BEHIND);
    // The list holds one target behind, one almost square to the left, and then two ahead at about
    // 20 and 25. The gunner starts on the first, which is out of its limits.
    Target(SQUAD_INFANTRY_JOBS_ENEMY + 1, Kelto_Vector_3(-30, 0, 1));
    Target(SQUAD_INFANTRY_JOBS_ENEMY + 2, AHEAD);
    Target(SQUAD_INFANTRY_JOBS_ENEMY + 3, Kelto_Vector_3(1, 0, 25));
    Of(M1).m_uTargetGuid = SQUAD_INFANTRY_JOBS_ENEMY;
    m_pxSquad->UpdateTurrets();
    // The search goes by list order and stops at the first target inside the limits, so the third
    // is taken and the fourth is not looked at.
    EXPECT_EQ(Of(M1).m_uTargetGuid, SQUAD_INFANTRY_JOBS_ENEMY + 2u);
    EXPECT_EQ(Of(M1).m_xAssignedPosition.z, AHEAD.z);

    // No target in reach any more: none.
    for (u32 u = 0; u < m_pxSquad->GetTargets().GetSize(); ++u)
        m_pxSquad->GetTargets()[u]->m_xLastKnownTargetPoint = BEHIND;
    m_pxSquad->UpdateTurrets();
    EXPECT_EQ(Of(M1).m_uTargetGuid, KELTO_GUID_UNREGISTERED);
    // Losing the last target also resets the assigned position, so no old point is left to aim at.
    EXPECT_EQ(Of(M1).m_xAssignedPosition.z, 0.0f);

    // A turret that is gone sends its gunner back to the ordinary roles.
    pxGunner->SetMountedTurretGuid(T2);
    m_pxSquad->UpdateTurrets();
    EXPECT_EQ(Of(M1).GetRole(), SquadServerentitySquadInfantryJobs::ROLE_OTHER);
    (void)pxOut;
}

TEST_F(SquadJobsTest, AVacatedTurretWaitsOutItsReleaseTime)
{
    Turret* pxTurret = MakeTurret(T1, GUN, ZERO);
    Target(SQUAD_INFANTRY_JOBS_ENEMY, AHEAD);
    Member(M1, Kelto_Vector_3(1, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Member(M2, Kelto_Vector_3(2, 0, 0), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    // M1 at 1 is nearer than M2 at 2 and becomes the gunner, which the death that follows depends
    // on.
    Frame();
    ASSERT_EQ(m_xServices.m_axRequests.size(), 1u);
    // The gunner is killed: the record is vacated and the turret holds its release time.
    Actor::FindByGUID(M1)->SetHealth(0.0f);
    const f32 fNow = Kelto_Timers::GetGameTime();
    // Ten seconds ahead of the clock, the turret is still held. A target in reach and a free M2 do
    // not bring a request.
    SetReleaseTime(*pxTurret, fNow + 10.0f);
    m_pxSquad->UpdateTurrets();
    EXPECT_EQ(m_pxSquad->FindTurretData(T1)->m_uOccupantGuid, KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(m_pxSquad->FindTurretData(T1)->m_fTimeVacated, fNow);
    EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), KELTO_GUID_UNREGISTERED) << "released in the future";

    // A release time equal to the current time already counts as over, so the wait ends at that
    // moment and not after it.
    SetReleaseTime(*pxTurret, fNow);
    m_pxSquad->UpdateTurrets();
    EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), T1) << "released now";
}

TEST_F(SquadJobsTest, BelowTheTurretUseFactorNothingIsRequestedButGunnersKeepTheirTargets)
{
    MakeTurret(T1, GUN, ZERO);
    MakeTurret(T2, GUN, Kelto_Vector_3(3, 0, 0));
    Target(SQUAD_INFANTRY_JOBS_ENEMY, AHEAD);
    Actor* pxGunner = Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_DISTRACTED);
    pxGunner->SetMountedTurretGuid(T1);
    Member(M2, Kelto_Vector_3(3, 0, 1), SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    // M1 is mounted and its brain also names T1, so T1 counts as manned and T2 is the one turret
    // left to ask for.
    m_xServices.m_xTurret[M1] = T1;
    // The first factor is for the normal settings and the second for the alternate ones. T2 has a
    // target in reach and M2 beside it, so the low factor of 0.09 is what holds the request back.
    m_pxSquad->SetTurretUseFactors(0.09f, 1.0f);
    m_pxSquad->UpdateTurrets();
    EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), KELTO_GUID_UNREGISTERED);
    // The gunner is given its target in the same update, so a low factor must not end that update
    // before the turrets already manned are served.
    EXPECT_EQ(Of(M1).m_uTargetGuid, SQUAD_INFANTRY_JOBS_ENEMY);

    // The alternate settings' factor is the active one while they are used.
    m_pxSquad->SetUseAlternateSettings(true);
    m_pxSquad->UpdateTurrets();
    EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), T2);
}

TEST_F(SquadJobsTest, AFullTurretListGrowsByEight)
{
    // Nine turrets are made first because AddTurret() takes a GUID only when a turret with it
    // exists.
    for (u32 u = 0; u < 9; ++u)
        MakeTurret(T1 + u, GUN, Kelto_Vector_3((f32)u, 0, 0));
    for (u32 u = 0; u < 8; ++u)
        ASSERT_NE(m_pxSquad->AddTurret(T1 + u), nullptr);
    EXPECT_EQ(m_pxSquad->GetTurrets().GetCapacity(), 8u);
    // Adding a known turret returns its existing record and takes no new place, even with the list
    // full.
    EXPECT_EQ(m_pxSquad->AddTurret(T1), m_pxSquad->FindTurretData(T1)) << "a turret it has a record of";
    // The capture begins after the first eight are in, so the report it holds comes from the
    // ninth.
    Kelto_TestAssertCapture xCapture;
    ASSERT_NE(m_pxSquad->AddTurret(T1 + 8), nullptr);
    EXPECT_TRUE(xCapture.Has("Talmor_ServerEntity_Squad_Infantry::AddTurret() capacity of 8 has been reached, extending"));
    // The list grows from 8 to 16 places, of which 9 are used.
    EXPECT_EQ(m_pxSquad->GetTurrets().GetCapacity(), 16u);
    EXPECT_EQ(m_pxSquad->GetTurrets().GetSize(), 9u);
    EXPECT_EQ(m_pxSquad->AddTurret(ANCHOR), nullptr) << "no such turret";
}

TEST_F(SquadJobsTest, TurretMessagesTooShortOrNamingNoActiveTurretChangeNothing)
{
    Turret* pxInactive = MakeTurret(T1, GUN, ZERO);
    pxInactive->SetActive(false);
    MakeTurret(T2, GUN, ZERO);
    // A row without a report text expects silence. An empty payload is passed over quietly, while
    // one of 1 to 3 bytes is reported as too short for the four-byte GUID.
    const struct
    {
        u16 usID;
        std::vector<u8> auc;
        const char* szReport;
    } axCases[] = {
        {TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, {}, nullptr},
        {TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, {0x92, 0x1D, 0x00}, "3-byte payload of message 0x8010 is too short"},
        {TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(T1), "turret entity is Inactive\n check you tools setups. Turret Guid 7591"},
        {TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(7599), "Turret Guid 7599"},
        {TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET, {0x01}, "1-byte payload of message 0x8011 is too short"},
        {TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET, {}, nullptr},
    };
    for (const auto& x : axCases)
    {
        // A new capture for each row keeps the report of one row from satisfying the next.
        Kelto_TestAssertCapture xCapture;
        // The message counts as handled even when its content is refused; refusal shows in the
        // unchanged GUIDs and in the report.
        EXPECT_TRUE(Send(x.usID, x.auc));
        EXPECT_EQ(m_pxSquad->GetMessageTurretGuid(), KELTO_GUID_UNREGISTERED) << x.usID << " of " << x.auc.size();
        EXPECT_EQ(m_pxSquad->GetTurretRequestGuid(), KELTO_GUID_UNREGISTERED);
        if (x.szReport)
            EXPECT_TRUE(xCapture.Has(x.szReport)) << x.szReport;
        else
            EXPECT_EQ(xCapture.Count(), 0u) << x.usID << " without data";
    }
    // Once a leave message names the squad's turret, a short one must not take the gunner off.
    EXPECT_TRUE(Send(TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(T2)));
    Member(M1, ZERO, SquadServerentitySquadInfantryJobs::ROLE_ATTACKER);
    Frame();
    // No target exists in this test. M1 mans the turret because the message named it, and the
    // short leave message then has a gunner it could wrongly remove.
    ASSERT_EQ(m_pxSquad->FindTurretData(T2)->m_uOccupantGuid, M1);
    EXPECT_TRUE(Send(TALMOR_MSGID_SQUAD_OR_AI_LEAVE_TURRET, {0x01, 0x02}));
    EXPECT_EQ(m_pxSquad->FindTurretData(T2)->m_uOccupantGuid, M1);
    // The gunner is not told to leave either, so the length is checked before both the record and
    // the passing on.
    EXPECT_TRUE(s_apxDelivered.empty());
}
