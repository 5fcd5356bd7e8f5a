/*
 * Runs server actors against scripted surroundings. The fixture starts the server, installs the
 * double as the actor's world and fixes the clock; Make then creates actors there. When an actor
 * asks its world something, the double answers from public members the test has set, and commands
 * are appended to vectors the test reads afterwards. Blueprints go into the global blueprint
 * system through AddBlueprint, which keeps its own static list of types, so teardown has to empty
 * both together.
 */
#ifndef TALMOR_SERVERACTOR_TEST_SUPPORT_H
#define TALMOR_SERVERACTOR_TEST_SUPPORT_H

// A world double for the server actor (its twin, physics handler, rays, brain and level
// entities, each scriptable and recorded) and a fixture with a running server, an injected
// synchronised clock and a seeded generator.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace serveractor_test
{
using namespace kelto_network_test;

const u32 ACTOR = 30001;
const u32 OTHER = 30002;
const u32 PLAYER_INFO = 1001;
// The synchronised time the fixture sets. The frame fixture stamps its messages with the same
// value, so they read as sent at this instant.
const f32 NOW = 100.0f;

// The arguments of one MoveWithTurn call. MoveWithTurn fills it by position from a braced list, so
// the field order must follow that list.
struct TurnCall
{
    f32 fFrameTime;
    Kelto_Vector_3 xAxis;
    f32 fRate;
    Kelto_Vector_3 xTranslation;
    bool bKeepUpright;
    bool bFlag;
};

// Most queries ignore the GUID or actor passed in, so two actors in one test get the same answers.
// Queries with out parameters fill them even when they return false; the return value alone says
// whether the answer counts.
class WorldDouble : public Talmor_ServerActor_World
{
public:
    // The twin.
    bool TwinExists(u32) override { return m_bTwin; }
    // Stances sent to the twin and to the physics handler go to separate lists, so a test can tell
    // which side was told.
    void SetTwinStance(u32, s32 iStance) override { m_aiTwinStances.push_back(iStance); }
    void StartTwinMove(u32, u32 uMove, const Kelto_Vector_3*) override { m_auMoves.push_back(uMove); }
    bool GetRescueOffsets(u32, Kelto_Vector_3& rxFirst, Kelto_Vector_3& rxSecond) override
    {
        rxFirst = m_xFirstOffset;
        rxSecond = m_xSecondOffset;
        return m_bOffsets;
    }
    bool GetTwinMove(u32, Talmor_ServerActor_Move& rxMove) override
    {
        rxMove = m_xMove;
        return m_bMove;
    }
    bool GetTwinRootMotion(u32, Kelto_Vector_3& rxTranslation) override
    {
        rxTranslation = m_xRootMotion;
        return m_bRootMotion;
    }
    bool GetTwinRootRotation(u32, f32& rfRate, Kelto_Vector_3& rxAxis) override
    {
        rfRate = m_fRootRate;
        // The axis is fixed along y and only the rate is scripted; a negative rate turns the other
        // way.
        rxAxis = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        return m_bRootRotation;
    }
    bool GetTwinBody(u32, Kelto_Bounding_Box& rxBox, Kelto_Vector_3& rxVelocity) override
    {
        rxBox = m_xBody;
        rxVelocity = m_xBodyVelocity;
        return m_bBody;
    }

    // The physics handler.
    bool HasPhysicsHandler(const Talmor_ServerEntity_Actor&) override { return m_bHandler; }
    u32 GetGroundContact(const Talmor_ServerEntity_Actor&) override { return m_uGround; }
    void NotifyStance(Talmor_ServerEntity_Actor&, s32 iStance) override { m_aiHandlerStances.push_back(iStance); }
    void SetCollisionProxies(Talmor_ServerEntity_Actor&, u32 uDescriptor, u32 uMode) override
    {
        m_axProxies.push_back({uDescriptor, uMode});
    }
    void MoveWithOrientation(Talmor_ServerEntity_Actor&, const Kelto_Matrix_3x3&, const Kelto_Vector_3& xTranslation) override
    {
        // The three movement calls add their names to one list, which keeps their order across
        // kinds.
        m_asMoves.push_back("orientation");
        m_xLastTranslation = xTranslation;
    }
    void MoveWithTurn(Talmor_ServerEntity_Actor&, f32 fFrameTime, const Kelto_Vector_3& xAxis, f32 fRate,
                      const Kelto_Vector_3& xTranslation, bool bKeepUpright, bool bFlag) override
    {
        m_asMoves.push_back("turn");
        m_axTurns.push_back({fFrameTime, xAxis, fRate, xTranslation, bKeepUpright, bFlag});
    }
    void CalculateMovement(Talmor_ServerEntity_Actor&, f32, const Kelto_Matrix_3x3&, const Kelto_Vector_3& xPosition,
                           bool) override
    {
        m_asMoves.push_back("calculate");
        // This shares m_xLastTranslation with MoveWithOrientation but stores a position in it, so
        // read the last name in m_asMoves before interpreting the value. MoveWithTurn leaves the
        // member alone.
        m_xLastTranslation = xPosition;
    }

    // Rays: a wall along one direction, and the ground a distance under every point.
    f32 QueryWorldAndEntities(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength, u32) override
    {
        // Calling an empty std::function would throw, so it is tested first; with no wall set the
        // answer is -1.
        return m_fnWall ? m_fnWall(xFrom, xDirection, fLength) : -1.0f;
    }
    // The level: the ground under every point, and a wall only where a test puts one.
    f32 QueryWorld(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength) override
    {
        // y grows downwards, so a direction of (0, 1, 0) meets the ground, while (0, -1, 0) or any
        // slanted ray goes to the wall function. The ray's length plays no part: a ground set at 5
        // is also the answer to a ray of length 1.
        if (xDirection.x == 0.0f && xDirection.z == 0.0f && xDirection.y > 0.0f)
            return m_fGround;
        return m_fnLevelWall ? m_fnLevelWall(xFrom, xDirection, fLength) : -1.0f;
    }
    f32 QueryBodyWay(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength) override
    {
        // Uses the same wall as QueryWorld but has no ground case, so a ray straight down reaches
        // the wall function too.
        return m_fnLevelWall ? m_fnLevelWall(xFrom, xDirection, fLength) : -1.0f;
    }

    bool GetMarkerTransform(Talmor_ServerEntity_Actor&, u32 uMarker, Kelto_Vector_3& rxPosition,
                            Kelto_Matrix_3x3& rxOrientation) override
    {
        // Recorded before the answer, so markers that were asked for and not found are listed as
        // well.
        m_auMarkersAsked.push_back(uMarker);
        rxPosition = m_xMarkerPosition;
        rxOrientation = m_xMarkerOrientation;
        return m_bMarker;
    }
    void CreatePickup(const Talmor_ServerActor_PickupRequest& xRequest) override { m_axPickups.push_back(xRequest); }
    void ReleaseTwinAttachment(u32, u32 uMarker, const Kelto_Vector_3&) override { m_auReleased.push_back(uMarker); }

    // The brain.
    bool HasBrain(const Talmor_ServerEntity_Actor&) override { return m_bBrain; }
    bool BrainKnowsOf(const Talmor_ServerEntity_Actor&, u32 uGuid) override { return uGuid == m_uKnown; }
    u32 GetRescueActorGuid(const Talmor_ServerEntity_Actor&) override { return m_uRescuer; }
    void ReportTouch(Talmor_ServerEntity_Actor& xActor, u32 uAttacker, f32 fStrength, u32 uKind) override
    {
        // Keeps the actor's GUID and not a reference, so the record can still be read after the
        // actor is gone.
        m_axTouches.push_back({xActor.GetGuid(), uAttacker, fStrength, uKind});
    }
    struct Touch
    {
        u32 uActor;
        u32 uAttacker;
        f32 fStrength;
        u32 uKind;
    };
    std::vector<Touch> m_axTouches;
    u32 GetRewardState(const Talmor_ServerEntity_Actor&) override { return m_uRewardState; }

    bool IsGamePlaying() override { return m_bPlaying; }
    f32 GetPlayerLatency(u32) override { return m_fLatency; }
    bool IsLocalPlayerGuid(u32) override { return m_bLocalPlayer; }

    bool FindNearestSquadMember(u32 uSquad, const Kelto_Vector_3&, u32& ruMember, f32& rfDistanceSquared) override
    {
        ruMember = m_uSquadMember;
        rfDistanceSquared = m_fSquadDistanceSquared;
        // Only the squad in m_uSquad has a member to find; the position is ignored and the
        // distance is scripted, not measured.
        return uSquad == m_uSquad;
    }
    bool IsTank(u32 uGuid, bool& rbFlag) override
    {
        rbFlag = m_bTankFlag;
        return uGuid == m_uTank;
    }
    bool SampleLighting(const Kelto_Vector_3&, f32 aafCoefficients[4][3]) override
    {
        for (u32 uRow = 0; uRow < 4; ++uRow)
            for (u32 uChannel = 0; uChannel < 3; ++uChannel)
                aafCoefficients[uRow][uChannel] = m_aafLight[uRow][uChannel];
        return true;
    }

    bool m_bTwin = true;
    std::vector<s32> m_aiTwinStances;
    std::vector<u32> m_auMoves;
    bool m_bOffsets = false;
    Kelto_Vector_3 m_xFirstOffset = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xSecondOffset = Kelto_Vector_3(-1.0f, 0.0f, 0.0f);
    bool m_bMove = false;
    Talmor_ServerActor_Move m_xMove;
    // True with a zero translation by default: the twin does report root motion, but of no
    // distance.
    bool m_bRootMotion = true;
    Kelto_Vector_3 m_xRootMotion = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    bool m_bRootRotation = false;
    f32 m_fRootRate = 0.0f;
    bool m_bBody = false;
    // With y downwards, -1.8 to 0 is a body 1.8 high standing on its origin, 0.6 wide and 0.5
    // deep.
    Kelto_Bounding_Box m_xBody = Kelto_Bounding_Box(-0.3f, 0.3f, -1.8f, 0.0f, -0.25f, 0.25f);
    Kelto_Vector_3 m_xBodyVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    bool m_bHandler = true;
    u32 m_uGround = 1;
    std::vector<s32> m_aiHandlerStances;
    std::vector<std::pair<u32, u32>> m_axProxies;
    std::vector<std::string> m_asMoves;
    std::vector<TurnCall> m_axTurns;
    Kelto_Vector_3 m_xLastTranslation = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    // Serves QueryWorldAndEntities only. A wall that level queries should meet too must also be
    // set in m_fnLevelWall.
    std::function<f32(const Kelto_Vector_3&, const Kelto_Vector_3&, f32)> m_fnWall;
    // The level's own geometry across the ground (rays down meet m_fGround).
    std::function<f32(const Kelto_Vector_3&, const Kelto_Vector_3&, f32)> m_fnLevelWall;
    f32 m_fGround = 0.1f;

    bool m_bMarker = false;
    Kelto_Vector_3 m_xMarkerPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xMarkerOrientation = Kelto_Maths::IdentityMatrix3x3;
    std::vector<u32> m_auMarkersAsked;
    std::vector<Talmor_ServerActor_PickupRequest> m_axPickups;
    std::vector<u32> m_auReleased;

    bool m_bBrain = false;
    // GUIDs of 999 in this class match neither ACTOR nor OTHER, so those are unknown to the brain,
    // and are no tank, until a test says otherwise.
    u32 m_uKnown = 999;
    u32 m_uRescuer = 999;
    u32 m_uRewardState = 1;

    bool m_bPlaying = true;
    // Milliseconds, as the transport keeps them.
    f32 m_fLatency = 0.0f;
    bool m_bLocalPlayer = false;

    u32 m_uSquad = 999;
    u32 m_uSquadMember = 999;
    f32 m_fSquadDistanceSquared = 0.0f;
    u32 m_uTank = 999;
    bool m_bTankFlag = false;
    f32 m_aafLight[4][3] = {};
};

// What the actor's client entities hear.
class ListeningClient : public Kelto_Entity_Client
{
public:
    explicit ListeningClient(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Messages are recorded and reported as handled; the base class handler is not called, so
        // nothing acts on them.
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    u32 Count(u16 usID) const
    {
        u32 uCount = 0;
        for (const SeenMessage& x : m_axSeen)
            uCount += x.usID == usID ? 1u : 0u;
        return uCount;
    }
    std::vector<SeenMessage> m_axSeen;
};

// The types made by this test, so that a second blueprint of a type joins the first.
inline std::vector<std::pair<u32, Kelto_Blueprint_Type*>>& TestBlueprintTypes()
{
    // One list for the whole test program, outliving each fixture. It does not own the types it
    // points to.
    static std::vector<std::pair<u32, Kelto_Blueprint_Type*>> s_ax;
    return s_ax;
}

// Finds or creates the type, builds a blueprint with one parameter per pair, and inserts it under
// uHash. For example, two calls with the same uType and different hashes create one type holding
// two blueprints.
inline void AddBlueprint(u32 uType, u32 uHash, const std::vector<std::pair<u32, Kelto_Value>>& axValues)
{
    Kelto_Blueprint_Type* pxType = nullptr;
    for (const auto& x : TestBlueprintTypes())
        if (x.first == uType)
            pxType = x.second;
    if (!pxType)
    {
        pxType = Kelto_Blueprint_System::CreateType(uType, 8);
        TestBlueprintTypes().push_back({uType, pxType});
    }
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uHash, 0);
    // Room for exactly the given number of records is made before the first Add.
    pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(axValues.size()));
    for (const auto& x : axValues)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.first;
        xRecord.m_xValue = x.second;
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    // The blueprint is handed to the type's table and is not freed here.
    pxType->GetBlueprints().Insert(uHash, pxBlueprint);
}

inline Kelto_Value Bool(bool b)
{
    Kelto_Value x;
    x.SetBool(b);
    return x;
}
// Hash and Int both take a 32-bit number, so the caller picks the kind of value by name; a bare
// number would not say which is meant.
inline Kelto_Value Hash(u32 u)
{
    Kelto_Value x;
    x.SetHash(u);
    return x;
}
inline Kelto_Value Int(s32 i)
{
    Kelto_Value x;
    x.SetInt(i);
    return x;
}

class ServerActorFixture : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        Kelto_Physics_System::Initialise();
        // The world is held by pointer and belongs to the fixture, so TearDown must take it back.
        // The frame fixture later puts its own world in its place.
        Talmor_ServerActor_World::Set(&m_xWorld);
        Kelto_Timers::UpdateSyncedTime(NOW, 0.0f, true);
        // A fixed seed gives every test the same random sequence, whatever ran before it.
        Kelto_Random::Seed(1234);
    }
    void TearDown() override
    {
        // The world is withdrawn first, so the later steps cannot reach a double that is about to
        // be destroyed. Blueprints, actor statics and physics stay up until the network fixture is
        // down.
        Talmor_ServerActor_World::Set(nullptr);
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
        // Must go with the shutdown above: a leftover entry would make the next test's
        // AddBlueprint skip CreateType and insert into a type from the old system.
        TestBlueprintTypes().clear();
        Talmor_ServerEntity_Actor::ShutdownActorStatics();
        Kelto_Physics_System::Shutdown();
    }
    // An active actor; a player's when a player-info GUID is given.
    Talmor_ServerEntity_Actor* Make(u32 uGuid = ACTOR, u32 uPlayerInfo = 999)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        // The actor is fetched by GUID after creation; if none is found the caller gets null.
        Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (!pxActor)
            return nullptr;
        pxActor->SetActive(true);
        // The level's data makes bodies destructible.
        pxActor->SetDestructible(true);
        // The default of 999 skips the conversion, so the actor stays as created.
        if (uPlayerInfo != 999)
            pxActor->BecomePlayer(uPlayerInfo);
        return pxActor;
    }
    // Runs a per-frame step for a time in frames of a given length.
    template <class Step> static void Run(f32 fSeconds, f32 fFrame, Step fnStep)
    {
        // Adding 0.5 rounds to the nearest whole frame, so a quotient just under 10 still gives 10
        // frames. A time of 1.0 in frames of 0.3 gives 3 frames, 0.9 in all. fFrame must not be 0.
        // The clock is not advanced here; the step does that if it needs to.
        const int iFrames = static_cast<int>(fSeconds / fFrame + 0.5f);
        for (int i = 0; i < iFrames; ++i)
            fnStep(fFrame);
    }
    WorldDouble m_xWorld;
};
} // namespace serveractor_test

#endif
