// The server actor's message table and who may send it what from another machine.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/anchorpoint/talmor_servernode_anchorpoint.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_paired.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_movestartdata.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_cliententity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_health.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_trap.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_clientmessages.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "tests/kelto/independent/debugging/kelto_logtest_support.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace serveractor_test;
using A = Talmor_ServerEntity_Actor;

namespace
{
const u32 AI = 30003;
const u32 PROJECTILE = 30010;
const u32 PICKUP = 30011;

std::vector<u8> ForceState(u32 uStance, bool bAiming, bool bSetStance, bool bSetAiming)
{
    std::vector<u8> auc(12, 0);
    Put(auc, 0, 4);
    Put(auc, 4, uStance);
    auc[8] = bAiming;
    auc[9] = bSetStance;
    auc[10] = bSetAiming;
    return auc;
}

std::vector<u8> NearMiss(u32 uShooter, f32 fX = 1.0f)
{
    std::vector<u8> auc(28, 0);
    PutF(auc, 8, fX);
    Put(auc, 24, uShooter);
    return auc;
}

std::vector<u8> Launch(u32 uProjectile, f32 fX = 5.0f)
{
    std::vector<u8> auc(56, 0);
    Put(auc, 4, uProjectile);
    PutF(auc, 8, fX);
    PutF(auc, 32, 1.0f); // the identity rotation's w
    return auc;
}

std::vector<u8> Grab(u32 uBody)
{
    std::vector<u8> auc(60, 0);
    Put(auc, 0, 0x12345678);
    Put(auc, 52, uBody);
    return auc;
}

// Client entities go with every entity when the fixture ends.
class ServerActorMessagesTest : public ServerActorFrameFixture
{
public:
    using ServerActorFixture::Make;
    using NetworkFixture::m_xPlatform;
    ListeningClient& Listen(u32 uGuid)
    {
        m_apxClients.push_back(new ListeningClient(uGuid));
        return *m_apxClients.back();
    }
    std::vector<ListeningClient*> m_apxClients;
};
} // namespace

TEST_F(ServerActorMessagesTest, ARemoteMessageActsOnlyWhenItsMachineMaySendIt)
{
    // Player 1001 (machine 1) plays ACTOR, player 1002 (machine 2) plays OTHER; AI is a corpse.
    Make(ACTOR, PLAYER_INFO);
    Make(OTHER, PLAYER_B);
    Talmor_ServerEntity_Actor* pxAI = Make(AI);
    ListeningClient& rxA = Listen(ACTOR);
    ListeningClient& rxAI = Listen(AI);
    struct Case
    {
        const char* szName;
        u32 uTo;
        u16 usID;
        std::vector<u8> aucData;
        s32 iMachine;
        bool bTaken;
    };
    const Case axCases[] = {
        {"kill score from the owner", ACTOR, TALMOR_MSGID_KILLSCORE, {}, 1, true},
        {"kill score from another machine", ACTOR, TALMOR_MSGID_KILLSCORE, {}, 2, false},
        {"move start from the owner", ACTOR, KELTO_MSG_MOVE_START, Word(1), 1, true},
        {"move start from another machine", ACTOR, KELTO_MSG_MOVE_START, Word(1), 2, false},
        {"restore health from another machine", ACTOR, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, Word(0), 2, false},
        {"forced state from the owner", ACTOR, TALMOR_MSGID_FORCE_STATE, ForceState(0, false, true, false), 1, false},
        {"conversion from the owner", ACTOR, TALMOR_MSGID_CONVERT_PLAYER_TO_AI, Word(5), 1, false},
        {"deactivate from the owner", ACTOR, KELTO_MSG_DEACTIVATE, {}, 1, false},
        {"commander emerge from the owner", ACTOR, TALMOR_MSGID_COMMANDER_EMERGE, {}, 1, false},
        {"kill score to an AI", AI, TALMOR_MSGID_KILLSCORE, {}, 1, false},
        {"create request from anyone", AI, KELTO_MSG_CLIENT_REQUESTCREATEMSG, {}, 2, true},
        {"searching by the sender's own actor", AI, TALMOR_MSGID_SEARCHING_CORPSE, Word(OTHER), 2, true},
        {"searching by another machine's actor", AI, TALMOR_MSGID_SEARCHING_CORPSE, Word(ACTOR), 2, false},
        {"searching named by nobody", AI, TALMOR_MSGID_SEARCHING_CORPSE, {}, 2, false},
        {"near miss by the sender's own actor", AI, TALMOR_MSGID_NEAR_MISS_MESSAGE, NearMiss(ACTOR), 1, true},
        {"near miss by another machine's actor", AI, TALMOR_MSGID_NEAR_MISS_MESSAGE, NearMiss(OTHER), 1, false},
        {"near miss by an AI", AI, TALMOR_MSGID_NEAR_MISS_MESSAGE, NearMiss(AI), 1, false},
    };
    for (const Case& x : axCases)
    {
        Kelto_Message* pxMessage = Message(x.usID, x.aucData, x.iMachine);
        pxMessage->SetToGuid(x.uTo);
        Talmor_ServerEntity_Actor* pxTo = A::FindByGUID(x.uTo);
        EXPECT_EQ(pxTo->TakesMessageFromClient(*pxMessage), x.bTaken) << x.szName;
        EXPECT_EQ(pxTo->AcceptsFromMachine(*pxMessage), x.bTaken) << x.szName;
        Kelto_Network::FreeMessage(pxMessage);
    }

    // Through the entity system: the owner's kill score and move reach the client entities (the
    // move guaranteed); the other machine's are dropped and no state changes. A move start the
    // owner sends names a move of its actor's set, or a whole record: else it starts nothing
    // anywhere and is dropped, noted.
    const u32 FALL = 0x5765030D;
    m_xFrameWorld.m_auTwinMoves = {FALL};
    std::vector<u8> aucFall = Word(FALL);
    aucFall.resize(8, 0);
    std::vector<u8> aucNoMove = Word(0xA1A1A1A1);
    aucNoMove.resize(8, 0);
    {
        Kelto_TestAssertCapture xNoMove;
        Deliver(ACTOR, KELTO_MSG_MOVE_START, aucNoMove, 1);
        Deliver(ACTOR, KELTO_MSG_MOVE_START, Word(FALL), 1);
        EXPECT_TRUE(xNoMove.Has("no move of its set; dropped")) << xNoMove.Text();
    }
    EXPECT_EQ(rxA.Count(KELTO_MSG_MOVE_START), 0u);
    Deliver(ACTOR, TALMOR_MSGID_KILLSCORE, Word(3), 1);
    Deliver(ACTOR, KELTO_MSG_MOVE_START, aucFall, 1);
    Deliver(ACTOR, TALMOR_MSGID_KILLSCORE, Word(3), 2);
    Deliver(ACTOR, KELTO_MSG_MOVE_START, aucFall, 2);
    Deliver(AI, TALMOR_MSGID_SEARCHING_CORPSE, Word(ACTOR), 2);
    EXPECT_EQ(rxA.Count(TALMOR_MSGID_KILLSCORE), 1u);
    ASSERT_EQ(rxA.Count(KELTO_MSG_MOVE_START), 1u);
    for (const SeenMessage& x : rxA.m_axSeen)
    {
        if (x.usID == KELTO_MSG_MOVE_START)
        {
            EXPECT_TRUE(x.bGuaranteed);
        }
    }
    EXPECT_EQ(pxAI->GetSearchingCorpseGuid(), 999u);
    EXPECT_EQ(rxAI.Count(TALMOR_MSGID_SEARCHING_CORPSE), 0u);

    // Handed straight to the actor, a refused remote message has no effect and is reported,
    // a few times at most however often it comes.
    Talmor_ServerEntity_Actor* pxA = A::FindByGUID(ACTOR);
    Kelto_TestAssertCapture xCapture;
    for (int i = 0; i < 50; ++i)
        EXPECT_TRUE(Handle(*pxA, TALMOR_MSGID_FORCE_STATE, ForceState(0, true, true, true), 2));
    EXPECT_EQ(pxA->GetStance(), A::STANCE_STANDING);
    EXPECT_EQ(pxA->GetFlagsB() & A::FLAGB_AIMING, 0u);
    EXPECT_TRUE(xCapture.Has("not its to take"));
    EXPECT_LE(xCapture.Count(), 8u);
}

// A player tags a soldier and then takes the tag back, through the server, which takes the tag
// from the player's machine and passes it on to the tagged soldier: the soldier follows both,
// and nothing is reported as a message the soldier may not take.
TEST_F(ServerActorMessagesTest, APlayersMachineStartsOnlyItsOwnMovesForItsActor)
{
    // The twin holds the whole move set, as a player's actor does: what the set holds is not
    // enough, the move must be one the player's own machine starts.
    Make(ACTOR, PLAYER_INFO);
    ListeningClient& rxA = Listen(ACTOR);
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
        m_xFrameWorld.m_auTwinMoves.push_back(Talmor_ClientEntity_Actor::GetMoveSetClassHash(u));
    const struct
    {
        const char* szMove;  // null: the hash below, of no move
        bool bRelayed;
        const char* szWhy;
    } axCases[] = {
        {"Talmor_Move_Vault", true, nullptr},
        {"Talmor_Move_ToProne", true, nullptr},
        {"Talmor_Move_CoverEmerge", true, nullptr},
        {"Talmor_Move_ResuscitationStart", true, nullptr},
        {"Talmor_Move_ResuscitationEnd", true, nullptr},
        {"Talmor_Move_ToPlayerIncapacitated", true, nullptr},
        {"Talmor_Move_Fall", true, nullptr},
        {"Talmor_Move_Impact", true, nullptr},
        {"Talmor_Move_StealthKill", false, "no enemy on its feet"},
        {"Talmor_Move_ShotReaction", false, "a move a player's machine never starts"},
        {"Talmor_Move_AICover_Enter", false, "a move a player's machine never starts"},
        {"Talmor_Move_VehicleDeath", false, "a move a player's machine never starts"},
        {"Talmor_Move_StealthKilled", false, "a move a player's machine never starts"},
        {"Talmor_Move_Dropped", false, "a move a player's machine never starts"},
        {"Talmor_Move_GrabBody", false, "a move a player's machine never starts"},
        {"Talmor_Move_AnimTemplateAnim", false, "a move a player's machine never starts"},
        {nullptr, false, "no move of its set"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szMove ? x.szMove : "no move");
        std::vector<u8> aucStart(60, 0);
        Put(aucStart, 0, x.szMove ? Talmor_GetMoveID(x.szMove) : 0xA1A1A1A1u);
        const u32 uBefore = rxA.Count(KELTO_MSG_MOVE_START);
        A::GetRefusedMoveStartReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(ACTOR, KELTO_MSG_MOVE_START, aucStart, 1);
        EXPECT_EQ(rxA.Count(KELTO_MSG_MOVE_START) - uBefore, x.bRelayed ? 1u : 0u);
        if (x.szWhy)
        {
            EXPECT_TRUE(xCapture.Has(std::string(x.szWhy) + "; dropped")) << xCapture.Text();
        }
        else
        {
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        }
    }
}

// A move a player's machine starts on another entity is played only on what the server's copy of
// the actor can reach: a free seat of an active turret beside it, an enemy on its feet beside it, a
// body down beside it; a dismount only from a seat it holds.
TEST_F(ServerActorMessagesTest, APairedMoveIsTakenOnlyOnATargetWithinTheActorsReach)
{
    Talmor_ClientMessages::ResetRelayBudgets();
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    ListeningClient& rxA = Listen(ACTOR);
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
        m_xFrameWorld.m_auTwinMoves.push_back(Talmor_ClientEntity_Actor::GetMoveSetClassHash(u));
    pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    const u32 NEAR_TURRET = 30020, FAR_TURRET = 30021, HELD_TURRET = 30022, IDLE_TURRET = 30023;
    const Kelto_Vector_3 xNear(2.0f, 0.0f, 0.0f), xFar(20.0f, 0.0f, 0.0f);
    std::vector<Talmor_ServerEntity_Turret*> apxTurrets;
    {
        Kelto_TestAssertCapture xTurretReports;
        for (const auto& x : {std::make_pair(NEAR_TURRET, xNear), std::make_pair(FAR_TURRET, xFar),
                              std::make_pair(HELD_TURRET, xNear), std::make_pair(IDLE_TURRET, xNear)})
        {
            Talmor_ServerEntity_Turret* pxTurret = new Talmor_ServerEntity_Turret(TALMOR_ENTITYCLASS_TURRET, x.first, true);
            pxTurret->SetPosition(x.second);
            pxTurret->PostLoadInitialise();
            pxTurret->SetActive(x.first != IDLE_TURRET);
            apxTurrets.push_back(pxTurret);
        }
    }
    Talmor_ServerEntity_Turret::FindByGUID(HELD_TURRET)->SetOccupierGuid(AI);
    A* pxEnemy = Make(AI);
    pxEnemy->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    A* pxFarEnemy = Make(AI + 1);
    pxFarEnemy->SetPosition(Kelto_Vector_3(9.0f, 0.0f, 0.0f));
    A* pxBody = Make(AI + 2);
    pxBody->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    pxBody->SetHealth(0.0f);
    A* pxPartner = Make(OTHER, PLAYER_B);
    pxPartner->SetPosition(Kelto_Vector_3(-1.0f, 0.0f, 0.0f));

    const char* MOUNT = "Talmor_Move_Mount";
    const char* DISMOUNT = "Talmor_Move_Dismount";
    const char* KILL = "Talmor_Move_StealthKill";
    const char* DROP = "Talmor_Move_DropBody";
    const struct
    {
        const char* szName;
        const char* szMove;
        u32 uTarget;
        Kelto_Vector_3 xStart;
        u32 uOwnSeat;  // the turret the actor sits on, 999 for none
        const char* szWhy;  // null: relayed
    } axCases[] = {
        {"a mount of a free turret beside it", MOUNT, NEAR_TURRET, xNear, 999, nullptr},
        {"a mount of a turret 20 m off", MOUNT, FAR_TURRET, xFar, 999, "a turret beyond its reach"},
        {"a mount beside it that places the actor 20 m off", MOUNT, NEAR_TURRET, xFar, 999, "a turret beyond its reach"},
        {"a mount of a soldier's seat", MOUNT, HELD_TURRET, xNear, 999, "a seat another actor holds"},
        {"a mount of an inactive turret", MOUNT, IDLE_TURRET, xNear, 999, "no active turret"},
        {"a mount of no turret", MOUNT, AI, xNear, 999, "no active turret"},
        {"a dismount with no seat", DISMOUNT, 0, xNear, 999, "no seat of its own to leave"},
        {"a dismount from its own seat", DISMOUNT, 0, xNear, NEAR_TURRET, nullptr},
        {"a stealth kill of a soldier beside it", KILL, AI, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 999, nullptr},
        {"a stealth kill of a soldier 9 m off", KILL, AI + 1, Kelto_Vector_3(9.0f, 0.0f, 0.0f), 999,
         "an enemy beyond its reach"},
        {"a stealth kill of the partner", KILL, OTHER, Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 999, "no enemy on its feet"},
        {"a stealth kill of a dead soldier", KILL, AI + 2, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 999, "no enemy on its feet"},
        {"a stealth kill of itself, which the move refuses everywhere", KILL, ACTOR, xNear, 999, nullptr},
        {"a drop of a body beside it", DROP, AI + 2, xNear, 999, nullptr},
        {"a drop of a soldier on its feet", DROP, AI, xNear, 999, "no body down or dead to put down"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_ServerEntity_Turret::FindByGUID(NEAR_TURRET)->SetOccupierGuid(x.uOwnSeat == NEAR_TURRET ? ACTOR : 999);
        Talmor_MoveStartData xData;
        xData.SetMoveHash(Talmor_GetMoveID(x.szMove));
        xData.m_xStartPosition = x.xStart;
        xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xData.m_uTargetGuid = x.uTarget;
        std::vector<u8> aucStart(Talmor_MoveStartData::uSIZE, 0);
        xData.Write(aucStart.data());
        const u32 uBefore = rxA.Count(KELTO_MSG_MOVE_START);
        A::GetRefusedMoveStartReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(ACTOR, KELTO_MSG_MOVE_START, aucStart, 1);
        EXPECT_EQ(rxA.Count(KELTO_MSG_MOVE_START) - uBefore, x.szWhy ? 0u : 1u);
        if (x.szWhy)
            EXPECT_TRUE(xCapture.Has(std::string(x.szWhy) + "; dropped")) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    for (Talmor_ServerEntity_Turret* pxTurret : apxTurrets)
        delete pxTurret;
    Talmor_ClientMessages::ResetRelayBudgets();
}

// A context move a player's machine starts goes to the place its record names, on every machine it
// is passed on to: only a place within the move tests' reach of the server's copy is taken. An
// all-zero start names no place for the moves that stay where they are without one, and is the
// origin for those that always go to their start.
TEST_F(ServerActorMessagesTest, AContextMovesPlaceIsTakenOnlyWithinTheMoveTestsReachOfTheActor)
{
    Talmor_ClientMessages::ResetRelayBudgets();
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    ListeningClient& rxA = Listen(ACTOR);
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
        m_xFrameWorld.m_auTwinMoves.push_back(Talmor_ClientEntity_Actor::GetMoveSetClassHash(u));
    // Away from the origin, so that an all-zero start is a place 10 m off.
    const Kelto_Vector_3 xAt(10.0f, 0.0f, 0.0f);
    pxActor->SetPosition(xAt);
    const Kelto_Vector_3 xZero(0.0f, 0.0f, 0.0f);
    const char* ENTER = "Talmor_Move_EnterCover";
    const char* VAULT = "Talmor_Move_Vault";
    const char* PRONE = "Talmor_Move_ToProne";
    const u32 uWALKING_VAULT = 0x9E788B94;
    const char* FAR = "a start beyond its reach";
    const struct
    {
        const char* szName;
        const char* szMove;
        Kelto_Vector_3 xStart;
        u32 uBlueprint;
        const char* szWhy;  // null: relayed
    } axCases[] = {
        {"a cover entry a metre ahead", ENTER, xAt + Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, nullptr},
        {"a cover entry at the edge of the reach", ENTER, xAt + Kelto_Vector_3(5.4f, 0.0f, 0.0f), 0, nullptr},
        {"a cover entry just past the reach", ENTER, xAt + Kelto_Vector_3(0.0f, 0.0f, 5.7f), 0, FAR},
        {"a cover entry 5000 m off", ENTER, xAt + Kelto_Vector_3(5000.0f, 0.0f, 0.0f), 0, FAR},
        {"a cover entry at the origin", ENTER, xZero, 0, FAR},
        {"a corner turn 50 m off", "Talmor_Move_Cover_CornerTurn", xAt + Kelto_Vector_3(0.0f, 0.0f, 50.0f), 0, FAR},
        {"a stop at the cover's end at the origin", "Talmor_Move_Cover_StopAtEnd", xZero, 0, FAR},
        {"a prone edge turn 50 m off", "Talmor_Move_Prone_EdgeTurn", xAt + Kelto_Vector_3(0.0f, 50.0f, 0.0f), 0, FAR},
        {"a vault from where it stands", VAULT, xAt, uWALKING_VAULT, nullptr},
        {"a vault whose track is laid 50 m off", VAULT, xAt + Kelto_Vector_3(50.0f, 0.0f, 0.0f), uWALKING_VAULT, FAR},
        {"a vault whose track is laid from the origin", VAULT, xZero, uWALKING_VAULT, FAR},
        {"a dive to prone that stays", PRONE, xZero, 0, nullptr},
        {"a dive to prone 2 m ahead", PRONE, xAt + Kelto_Vector_3(2.0f, 0.0f, 0.0f), 0, nullptr},
        {"a dive to prone 50 m off", PRONE, xAt + Kelto_Vector_3(-50.0f, 0.0f, 0.0f), 0, FAR},
        {"a plain exit from cover", "Talmor_Move_ExitCover", xZero, 0, nullptr},
        {"going down 5000 m off", "Talmor_Move_ToIncapacitated", xAt + Kelto_Vector_3(0.0f, 0.0f, -5000.0f), 0, FAR},
        {"a fall as the game's machine sends it", "Talmor_Move_Fall", xZero, 0, nullptr},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_MoveStartData xData;
        xData.SetMoveHash(Talmor_GetMoveID(x.szMove));
        xData.m_xStartPosition = x.xStart;
        xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xData.m_uMoveBlueprintHash = x.uBlueprint;
        std::vector<u8> aucStart(Talmor_MoveStartData::uSIZE, 0);
        xData.Write(aucStart.data());
        const u32 uBefore = rxA.Count(KELTO_MSG_MOVE_START);
        A::GetRefusedMoveStartReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(ACTOR, KELTO_MSG_MOVE_START, aucStart, 1);
        EXPECT_EQ(rxA.Count(KELTO_MSG_MOVE_START) - uBefore, x.szWhy ? 0u : 1u);
        if (x.szWhy)
            EXPECT_TRUE(xCapture.Has(std::string(x.szWhy) + "; dropped")) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    Talmor_ClientMessages::ResetRelayBudgets();
}

// The turret names no dismount animation, so a dismount may not play on the server: the rider's own
// dismount frees the seat there all the same, and at once, so that the partner's mount beside it is
// taken. A dismount from a machine whose actor holds no seat, or one for the partner's actor, frees
// nothing.
TEST_F(ServerActorMessagesTest, ARidersOwnDismountFreesTheSeatAndNoOtherMachinesDoes)
{
    Talmor_ClientMessages::ResetRelayBudgets();
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
        m_xFrameWorld.m_auTwinMoves.push_back(Talmor_ClientEntity_Actor::GetMoveSetClassHash(u));
    const u32 TURRET = 30030;
    Talmor_ServerEntity_Turret* pxTurret = nullptr;
    Talmor_ClientEntity_Turret* pxClientTurret = nullptr;
    {
        Kelto_TestAssertCapture xTurretReports;
        pxTurret = new Talmor_ServerEntity_Turret(TALMOR_ENTITYCLASS_TURRET, TURRET, true);
        pxTurret->SetPosition(Kelto_Vector_3(2.0f, 0.0f, 0.0f));
        pxTurret->PostLoadInitialise();
        pxTurret->SetActive(true);
        // This machine's client turret, made from the server turret's create data as the network makes it.
        Kelto_Chunk_Memory_Stream xStream(1024, true);
        pxTurret->WriteClientCreateData(xStream);
        Kelto_Message* pxCreate =
            Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xStream.GetPosition(), TALMOR_ENTITYCLASS_TURRET);
        std::memcpy(pxCreate->GetData(), xStream.GetBuffer(), xStream.GetPosition());
        pxCreate->SetFromGuid(TURRET);
        Kelto_Entity_System::SetPendingCreationGuid(TURRET);
        pxClientTurret = dynamic_cast<Talmor_ClientEntity_Turret*>(Talmor_ClientEntity_Turret::Create(pxCreate));
        Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
        Kelto_Network::FreeMessage(pxCreate);
        ASSERT_NE(pxClientTurret, nullptr);
        pxClientTurret->PostCreateInitialise();
    }
    Kelto_Vector_3 xSeat;
    pxTurret->GetMountPosition(xSeat);
    A* pxRider = Make(ACTOR, PLAYER_INFO);
    A* pxPartner = Make(OTHER, PLAYER_B);
    ListeningClient& rxPartner = Listen(OTHER);
    Listen(ACTOR);
    auto Move = [&](const char* szMove) {
        Talmor_MoveStartData xData;
        xData.SetMoveHash(Talmor_GetMoveID(szMove));
        xData.m_xStartPosition = xSeat;
        xData.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xData.m_uTargetGuid = TURRET;
        std::vector<u8> aucStart(Talmor_MoveStartData::uSIZE, 0);
        xData.Write(aucStart.data());
        return aucStart;
    };
    const struct
    {
        const char* szName;
        u32 uSeated;  // the actor on the seat
        u32 uDismounted;  // the actor the dismount is for, sent from machine iMachine
        s32 iMachine;
        bool bFreed;
        const char* szWhy;  // the refusal's report or note
    } axCases[] = {
        {"the rider's own dismount", ACTOR, ACTOR, 1, true, nullptr},
        {"a dismount from a machine whose actor holds no seat", OTHER, ACTOR, 1, false, "no seat of its own to leave"},
        // Dropped by the entity system's gate, whose notes a flood elsewhere may have used up.
        {"a dismount of the partner's actor from the other machine", OTHER, OTHER, 1, false, nullptr},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        A* pxSeated = x.uSeated == ACTOR ? pxRider : pxPartner;
        A* pxOther = x.uSeated == ACTOR ? pxPartner : pxRider;
        pxSeated->SetPosition(xSeat);
        pxOther->SetPosition(xSeat + Kelto_Vector_3(0.5f, 0.0f, 0.0f));
        pxClientTurret->SetOccupierGuid(x.uSeated);
        pxTurret->Update();
        ASSERT_EQ(pxTurret->GetOccupierGuid(), x.uSeated);
        pxSeated->SetMountedTurretGuid(TURRET);
        A::GetRefusedMoveStartReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(x.uDismounted, KELTO_MSG_MOVE_START, Move("Talmor_Move_Dismount"), x.iMachine);
        // Freed in the same frame, and held free by the turret's next frame.
        EXPECT_EQ(pxTurret->GetOccupierGuid(), x.bFreed ? KELTO_GUID_UNREGISTERED : x.uSeated);
        EXPECT_EQ(pxSeated->GetMountedTurretGuid(), x.bFreed ? KELTO_GUID_UNREGISTERED : TURRET);
        pxTurret->Update();
        EXPECT_EQ(pxTurret->GetOccupierGuid(), x.bFreed ? KELTO_GUID_UNREGISTERED : x.uSeated);
        EXPECT_EQ(pxClientTurret->GetOccupierGuid(), x.bFreed ? KELTO_GUID_UNREGISTERED : x.uSeated);
        if (!x.bFreed)
        {
            if (x.szWhy)
            {
                EXPECT_TRUE(xCapture.Has(std::string(x.szWhy) + "; dropped")) << xCapture.Text();
            }
            continue;
        }
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        // The partner's mount from beside the seat is taken and played on every machine.
        const u32 uBefore = rxPartner.Count(KELTO_MSG_MOVE_START);
        Deliver(OTHER, KELTO_MSG_MOVE_START, Move("Talmor_Move_Mount"), 2);
        EXPECT_EQ(rxPartner.Count(KELTO_MSG_MOVE_START) - uBefore, 1u);
        EXPECT_FALSE(xCapture.Has("a seat another actor holds")) << xCapture.Text();
    }
    delete pxTurret;
    Talmor_ClientMessages::ResetRelayBudgets();
}

// A player's machine searches only a body down or dead beside its actor: its search and its report
// of a search done (which the level's logic hangs on) of any other are dropped and noted.
TEST_F(ServerActorMessagesTest, ABodyIsSearchedOnlyFromBesideIt)
{
    // The relays a machine may make a second are counted across the tests' one frozen second.
    Talmor_ClientMessages::ResetRelayBudgets();
    Make(ACTOR, PLAYER_INFO)->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    const struct
    {
        const char* szName;
        f32 fHealth;
        f32 fX;
        bool bTaken;
    } axCases[] = {
        {"a dead body beside it", 0.0f, 1.0f, true},
        {"a dead body 20 m off", 0.0f, 20.0f, false},
        {"a soldier on its feet beside it", 100.0f, 1.0f, false},
    };
    u32 uBody = AI;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        A* pxBody = Make(++uBody);
        pxBody->SetHealth(x.fHealth);
        pxBody->SetPosition(Kelto_Vector_3(x.fX, 0.0f, 0.0f));
        ListeningClient& rxBody = Listen(uBody);
        A::GetRefusedBodyReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(uBody, TALMOR_MSGID_SEARCHING_CORPSE, Word(ACTOR), 1);
        Deliver(uBody, TALMOR_MSGID_CORPSE_SEARCHED, {}, 1, ACTOR);
        EXPECT_EQ(rxBody.Count(TALMOR_MSGID_SEARCHING_CORPSE), x.bTaken ? 1u : 0u);
        EXPECT_EQ(pxBody->GetSearchingCorpseGuid(), x.bTaken ? ACTOR : 999u);
        EXPECT_EQ((pxBody->GetFlagsA() & A::FLAGA_CORPSE_SEARCHED) != 0, x.bTaken);
        EXPECT_EQ(xCapture.Has("; dropped"), !x.bTaken) << xCapture.Text();
    }
    Talmor_ClientMessages::ResetRelayBudgets();
}

TEST_F(ServerActorMessagesTest, APlayersTagThatTheServerTakesReachesTheTaggedSoldier)
{
    Make(ACTOR, PLAYER_INFO);
    Talmor_ServerEntity_Actor* pxAI = Make(AI);
    Kelto_TestAssertCapture xCapture;
    for (const u32 uFlags : {3u, 0u})
    {
        std::vector<u8> aucTag(36, 0);
        Put(aucTag, 0, AI);
        Put(aucTag, 4, PLAYER_INFO);
        Put(aucTag, Talmor_ServerEntity_PhysicalObject::uTAG_FLAGS_OFFSET, uFlags);
        Kelto_Message* pxMessage = Message(TALMOR_MSGID_TAGGED, aucTag, 1);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        EXPECT_TRUE(Talmor_Server::HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        EXPECT_EQ(pxAI->IsTagged(), uFlags != 0) << uFlags;
    }
    EXPECT_FALSE(xCapture.Has("not its to take")) << xCapture.Text();
}

TEST_F(ServerActorMessagesTest, TheMessageTable)
{
    struct Case
    {
        const char* szName;
        std::function<void(ServerActorMessagesTest&, Talmor_ServerEntity_Actor&, FrameWorld&)> fnRun;
    };
    const Case axCases[] = {
        {"a forced stance 4 changes no stance and is still relayed",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             ListeningClient& c = t.Listen(a.GetGuid());
             Handle(a, TALMOR_MSGID_FORCE_STATE, ForceState(4, true, true, true));
             EXPECT_EQ(a.GetStance(), A::STANCE_STANDING);
             EXPECT_NE(a.GetFlagsB() & A::FLAGB_AIMING, 0u);
             EXPECT_FLOAT_EQ(a.GetLastForcedStateTime(), NOW);
             ASSERT_EQ(c.Count(TALMOR_MSGID_FORCE_STATE), 1u);
             EXPECT_TRUE(c.m_axSeen[0].bGuaranteed);
         }},
        {"a forced crouch crouches; a short one does nothing",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             ListeningClient& c = t.Listen(a.GetGuid());
             std::vector<u8> auc = ForceState(0, false, true, false);
             auc.resize(10);
             Handle(a, TALMOR_MSGID_FORCE_STATE, auc);
             EXPECT_EQ(a.GetStance(), A::STANCE_STANDING);
             EXPECT_EQ(c.Count(TALMOR_MSGID_FORCE_STATE), 0u);
             Handle(a, TALMOR_MSGID_FORCE_STATE, ForceState(0, false, true, false));
             EXPECT_EQ(a.GetStance(), A::STANCE_CROUCHING);
         }},
        {"a second corpse searcher is ignored",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             ListeningClient& c = t.Listen(a.GetGuid());
             Handle(a, TALMOR_MSGID_SEARCHING_CORPSE, Word(ACTOR));
             Handle(a, TALMOR_MSGID_SEARCHING_CORPSE, Word(OTHER));
             EXPECT_EQ(a.GetSearchingCorpseGuid(), ACTOR);
             ASSERT_EQ(c.Count(TALMOR_MSGID_SEARCHING_CORPSE), 1u);
             EXPECT_TRUE(c.m_axSeen[0].bGuaranteed);
         }},
        {"a grab names a body down or dead within the grab's reach, or does nothing",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             A* pxBody = t.Make(AI + 1);
             ListeningClient& c = t.Listen(a.GetGuid());
             a.SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
             const struct
             {
                 const char* szName;
                 f32 fHealth;
                 f32 fX;
                 bool bMoved;
             } axGrabs[] = {
                 {"a live body beside it", 100.0f, 1.0f, false},
                 {"a dead body 565 m away", 0.0f, 565.0f, false},
                 {"a dead body just past the reach", 0.0f, 5.5f, false},
                 {"a dead body within the reach", 0.0f, 4.5f, true},
             };
             for (const auto& x : axGrabs)
             {
                 pxBody->SetHealth(x.fHealth);
                 pxBody->SetPosition(Kelto_Vector_3(x.fX, 0.0f, 0.0f));
                 A::GetRefusedBodyReportLimiter().Reset();
                 Kelto_TestAssertCapture xCapture;
                 Handle(a, TALMOR_MSGID_GRAB_BODY, Grab(AI + 1));
                 EXPECT_EQ(c.Count(KELTO_MSG_MOVE_START), x.bMoved ? 1u : 0u) << x.szName;
                 EXPECT_EQ(xCapture.Has("refused"), !x.bMoved) << x.szName << xCapture.Text();
                 c.m_axSeen.clear();
             }
         }},
        {"a grab of a body another carries does nothing; of one whose carrier is gone, or of its own, sends the move",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             A* pxBody = t.Make(AI + 1);
             pxBody->SetHealth(0.0f);
             ListeningClient& c = t.Listen(a.GetGuid());
             t.Make(OTHER);
             pxBody->SetCarrierGuid(OTHER);
             Handle(a, TALMOR_MSGID_GRAB_BODY, Grab(AI + 1));
             EXPECT_EQ(c.Count(KELTO_MSG_MOVE_START), 0u);
             pxBody->SetCarrierGuid(OTHER + 100);
             Handle(a, TALMOR_MSGID_GRAB_BODY, Grab(AI + 1));
             EXPECT_EQ(c.Count(KELTO_MSG_MOVE_START), 1u);
             c.m_axSeen.clear();
             pxBody->SetCarrierGuid(a.GetGuid());
             Handle(a, TALMOR_MSGID_GRAB_BODY, Grab(AI + 1));
             ASSERT_EQ(c.Count(KELTO_MSG_MOVE_START), 1u);
             const SeenMessage& x = c.m_axSeen[0];
             EXPECT_TRUE(x.bGuaranteed);
             EXPECT_EQ(x.uFrom, a.GetGuid());
             ASSERT_EQ(x.auWords.size(), 15u);
             EXPECT_EQ(x.auWords[0], 0x12345678u);
             EXPECT_EQ(x.auWords[1] & 0xFFFFu, 1u); // flag 0: the move has already happened
             EXPECT_EQ(x.auWords[13], AI + 1);
             std::vector<u8> aucShort = Grab(AI + 1);
             aucShort.pop_back();
             Handle(a, TALMOR_MSGID_GRAB_BODY, aucShort);
             EXPECT_EQ(c.Count(KELTO_MSG_MOVE_START), 1u);
         }},
        {"deactivating an AI body a player carries is refused",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             t.Make(OTHER, PLAYER_B);
             a.SetCarrierGuid(OTHER);
             Handle(a, KELTO_MSG_DEACTIVATE, {});
             EXPECT_TRUE(a.IsActive());
             a.SetCarrierGuid(999);
             Handle(a, KELTO_MSG_DEACTIVATE, {});
             EXPECT_FALSE(a.IsActive());
         }},
        {"a vanished pickup is not relayed; a reward pickup rewards, is collected and relayed",
         [](ServerActorMessagesTest& t, A& a, FrameWorld& w) {
             ListeningClient& c = t.Listen(a.GetGuid());
             Handle(a, TALMOR_MSGID_PICKUP_ACQUIRED, Word(PICKUP));
             EXPECT_EQ(c.Count(TALMOR_MSGID_PICKUP_ACQUIRED), 0u);
             w.m_uPickup = PICKUP;
             w.m_iPickupType = 5;
             w.m_uPickupFlags = 1;
             Handle(a, TALMOR_MSGID_PICKUP_ACQUIRED, Word(PICKUP));
             EXPECT_EQ(c.Count(TALMOR_MSGID_PICKUP_ACQUIRED), 0u);
             w.m_uPickupFlags = 0;
             t.m_xPlatform.m_axSent.clear();
             Handle(a, TALMOR_MSGID_PICKUP_ACQUIRED, Word(PICKUP));
             EXPECT_EQ(c.Count(TALMOR_MSGID_PICKUP_ACQUIRED), 1u);
             EXPECT_EQ(w.m_auCollected, std::vector<u32>{PICKUP});
             // The server passes the reward on to every client machine.
             Kelto_Network::FlushMessageBuffers();
             u32 uRewards = 0;
             for (const SentMessage& x : OpenPacked(t.m_xPlatform.m_axSent))
             {
                 if (x.usID != KELTO_MSG_TRIGGER_REWARD_EVENT || x.iMachine != 1)
                     continue;
                 ++uRewards;
                 EXPECT_EQ(x.uFrom, a.GetGuid());
                 ASSERT_EQ(x.aucData.size(), 8u);
                 u32 auWords[2];
                 std::memcpy(auWords, x.aucData.data(), 8);
                 EXPECT_EQ(auWords[0], A::uREWARD_PICKUP);
                 EXPECT_EQ(auWords[1], 77u);
             }
             EXPECT_EQ(uRewards, 1u);
         }},
        {"a launch is relayed with the projectile as sender; short or not a number, nothing",
         [](ServerActorMessagesTest& t, A& a, FrameWorld& w) {
             ListeningClient& c = t.Listen(PROJECTILE);
             w.m_uProjectile = PROJECTILE;
             Handle(a, TALMOR_MSGID_LAUNCH_PROJECTILE, Launch(PROJECTILE));
             ASSERT_EQ(c.Count(TALMOR_MSGID_LAUNCH_PROJECTILE), 1u);
             EXPECT_EQ(c.m_axSeen[0].uFrom, PROJECTILE);
             EXPECT_EQ(w.m_auLaunchers, std::vector<u32>{a.GetGuid()});
             EXPECT_EQ(w.m_xLaunchPosition, Kelto_Vector_3(5.0f, 0.0f, 0.0f));
             std::vector<u8> aucShort = Launch(PROJECTILE);
             aucShort.resize(55);
             Handle(a, TALMOR_MSGID_LAUNCH_PROJECTILE, aucShort);
             Handle(a, TALMOR_MSGID_LAUNCH_PROJECTILE, Launch(PROJECTILE, std::nanf("")));
             EXPECT_EQ(c.Count(TALMOR_MSGID_LAUNCH_PROJECTILE), 1u);
             EXPECT_EQ(w.m_auLaunched.size(), 1u);
         }},
        {"a projectile is made only for the actor that asks for itself",
         [](ServerActorMessagesTest&, A& a, FrameWorld& w) {
             const u32 auFrom[] = {999, OTHER, a.GetGuid()};
             for (u32 uFrom : auFrom)
                 Handle(a, TALMOR_MSGID_CREATE_GENERICPROJECTILE, std::vector<u8>(60, 0), 0, uFrom);
             EXPECT_EQ(w.m_auCreatedFor, std::vector<u32>{a.GetGuid()});
         }},
        {"a launch the world refuses (not the actor's, flying, gone) is not relayed",
         [](ServerActorMessagesTest& t, A& a, FrameWorld& w) {
             ListeningClient& c = t.Listen(PROJECTILE);
             const struct
             {
                 u32 uWorldProjectile;
                 u32 uRelayed;
             } axCases[] = {{999, 0}, {PROJECTILE, 1}, {999, 1}};
             for (const auto& x : axCases)
             {
                 w.m_uProjectile = x.uWorldProjectile;
                 Handle(a, TALMOR_MSGID_LAUNCH_PROJECTILE, Launch(PROJECTILE));
                 EXPECT_EQ(c.Count(TALMOR_MSGID_LAUNCH_PROJECTILE), x.uRelayed);
             }
             // The world is asked on the actor's behalf every time.
             EXPECT_EQ(w.m_auLaunchActors, std::vector<u32>(3, a.GetGuid()));
         }},
        {"restore health needs all twelve bytes and numbers",
         [](ServerActorMessagesTest&, A& a, FrameWorld&) {
             std::vector<u8> auc(12, 0);
             PutF(auc, 4, 50.0f);
             PutF(auc, 8, 2.0f);
             Handle(a, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, std::vector<u8>(auc.begin(), auc.begin() + 11));
             EXPECT_FALSE(a.IsRestoringHealth());
             std::vector<u8> aucNaN = auc;
             PutF(aucNaN, 4, INFINITY);
             Handle(a, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucNaN);
             EXPECT_FALSE(a.IsRestoringHealth());
             Handle(a, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, auc);
             EXPECT_TRUE(a.IsRestoringHealth());
             EXPECT_FLOAT_EQ(a.GetRestoreAmount(), 50.0f);
         }},
        {"a negative restore-health is refused and reported, a few times only",
         [](ServerActorMessagesTest&, A& a, FrameWorld&) {
             std::vector<u8> auc(12, 0);
             PutF(auc, 4, -1000.0f);
             PutF(auc, 8, 0.0f);
             const f32 fHealth = a.GetHealth();
             Kelto_TestAssertCapture xCapture;
             for (int i = 0; i < 20; ++i)
                 Handle(a, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, auc);
             EXPECT_FALSE(a.IsRestoringHealth());
             a.UpdateRestoreHealth(0.1f);
             EXPECT_EQ(a.GetHealth(), fHealth);
             EXPECT_FALSE(a.IsDead());
             // A peer's refusals are notes, a few of them, and no assertion report.
             const int iNotes = Kelto_Occurrences(xCapture.DebugOutput(), "health items never drain");
             EXPECT_GE(iNotes, 1);
             EXPECT_LT(iNotes, 20);
             EXPECT_EQ(xCapture.Count("health items never drain"), 0u);
         }},
        {"the bullet-camera seconds are clamped to 0..30",
         [](ServerActorMessagesTest&, A& a, FrameWorld&) {
             std::vector<u8> auc;
             PutF(auc, 0, 1.0e9f);
             Handle(a, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, auc);
             EXPECT_FLOAT_EQ(a.GetInvulnerabilityLeft(), 30.0f + a.GetBulletCamInvulnerability());
             PutF(auc, 0, -5.0f);
             Handle(a, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, auc);
             EXPECT_FLOAT_EQ(a.GetInvulnerabilityLeft(), a.GetBulletCamInvulnerability());
             PutF(auc, 0, 4.0f);
             Handle(a, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, auc);
             PutF(auc, 0, std::nanf(""));
             Handle(a, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, auc);
             EXPECT_FLOAT_EQ(a.GetInvulnerabilityLeft(), 4.0f + a.GetBulletCamInvulnerability());
             // The server's own sequence ends now.
             a.SetBulletCamEndTime(0.0f);
             EXPECT_FLOAT_EQ(a.GetInvulnerabilityLeft(), a.GetBulletCamInvulnerability());
         }},
        {"a near miss ducks an AI; a player's shot only while its noises count, and is heard",
         [](ServerActorMessagesTest& t, A& a, FrameWorld& w) {
             A* pxShooter = t.Make(OTHER, PLAYER_B);
             Handle(a, TALMOR_MSGID_NEAR_MISS_MESSAGE, std::vector<u8>(27, 0));
             EXPECT_FLOAT_EQ(a.GetDuckWindowLeft(), 0.0f);
             pxShooter->SetFootstepNoiseEnabled(0);
             Handle(a, TALMOR_MSGID_NEAR_MISS_MESSAGE, NearMiss(OTHER));
             EXPECT_FLOAT_EQ(a.GetDuckWindowLeft(), 0.0f);
             pxShooter->SetFootstepNoiseEnabled(1);
             Handle(a, TALMOR_MSGID_NEAR_MISS_MESSAGE, NearMiss(OTHER, 2.0f));
             EXPECT_FLOAT_EQ(a.GetDuckWindowLeft(), a.GetDuckWindow());
             const auto axNoises = w.Noises(OTHER);
             ASSERT_EQ(axNoises.size(), 1u);
             EXPECT_EQ(axNoises[0]->m_uSoundType, 3u);
             EXPECT_FLOAT_EQ(axNoises[0]->m_fRadius, 5.0f);
             EXPECT_EQ(axNoises[0]->m_xPosition, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
         }},
        {"anchors are joined and left only through existing nodes",
         [](ServerActorMessagesTest&, A& a, FrameWorld&) {
             Talmor_ServerNode_AnchorPoint* pxAnchor = new Talmor_ServerNode_AnchorPoint(30020);
             Handle(a, TALMOR_MSGID_ADD_ANCHOR, Word(30021));
             EXPECT_EQ(a.GetAnchorPointGuid(), 999u);
             Handle(a, TALMOR_MSGID_ADD_ANCHOR, Word(30020));
             EXPECT_EQ(a.GetAnchorPointGuid(), 30020u);
             Handle(a, TALMOR_MSGID_CLEAR_ANCHOR, {});
             EXPECT_EQ(a.GetAnchorPointGuid(), 999u);
             (void)pxAnchor;
         }},
        {"a level's move start and abort to a soldier go whole to its client entities, not to its brain",
         [](ServerActorMessagesTest& t, A& a, FrameWorld&) {
             ListeningClient& c = t.Listen(a.GetGuid());
             std::vector<u8> aucTurn(64, 0);
             Put(aucTurn, 0, 0x1234ABCD);
             PutF(aucTurn, 60, 1.5f);
             Handle(a, KELTO_MSG_MOVE_START, aucTurn);
             std::vector<u8> aucAbort(8, 0);
             Put(aucAbort, 0, 0x1234ABCD);
             Handle(a, KELTO_MSG_MOVE_ABORT, aucAbort);
             EXPECT_TRUE(static_cast<BrainActor&>(a).m_auPosted.empty());
             ASSERT_EQ(c.Count(KELTO_MSG_MOVE_START), 1u);
             ASSERT_EQ(c.Count(KELTO_MSG_MOVE_ABORT), 1u);
             for (const SeenMessage& x : c.m_axSeen)
             {
                 EXPECT_TRUE(x.bGuaranteed) << x.usID;
                 EXPECT_EQ(x.uFrom, a.GetGuid()) << x.usID;
                 ASSERT_EQ(x.auWords.size(), x.usID == KELTO_MSG_MOVE_START ? 16u : 2u) << x.usID;
                 EXPECT_EQ(x.auWords[0], 0x1234ABCDu) << x.usID;
             }
             f32 fAngle = 0.0f;
             std::memcpy(&fAngle, &c.m_axSeen[0].auWords[15], 4);
             EXPECT_EQ(fAngle, 1.5f);
         }},
        {"an inactive turret is reported, an active one asked of the brain",
         [](ServerActorMessagesTest&, A& a, FrameWorld& w) {
             {
                 Kelto_TestAssertCapture xCapture;
                 Handle(a, TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(40));
                 EXPECT_TRUE(xCapture.Has("Turret Guid 40"));
             }
             w.m_uActiveTurret = 40;
             Handle(a, TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, Word(40));
             EXPECT_EQ(w.m_auTurretsUsed, std::vector<u32>{40});
         }},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        FrameWorld xWorld;
        Talmor_ServerActor_World::Set(&xWorld);
        BrainActor* pxActor = MakeWithBrain(AI);
        x.fnRun(*this, *pxActor, xWorld);
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        m_apxClients.clear();
        Talmor_ServerActor_World::Set(&m_xFrameWorld);
    }
}

TEST_F(ServerActorMessagesTest, BrainMessagesAndTheDismountChainEnd)
{
    BrainActor* pxAI = MakeWithBrain(AI);
    BrainActor* pxPlayer = MakeWithBrain(ACTOR, PLAYER_INFO);
    ASSERT_EQ(pxPlayer->GetBrain(), nullptr);
    const u16 ausBrainMessages[] = {TALMOR_MSGID_SET_ALERT_STATE, KELTO_MSG_VESK_GS2_TAKE_LINK, KELTO_MSG_VESK_GS2_USE_NODE};
    for (u16 usID : ausBrainMessages)
        Handle(*pxAI, usID, {});
    EXPECT_EQ(pxAI->m_auPosted,
              (std::vector<u16>{TALMOR_MSGID_SET_ALERT_STATE, KELTO_MSG_VESK_GS2_TAKE_LINK, KELTO_MSG_VESK_GS2_USE_NODE}));
    pxAI->m_auPosted.clear();

    // The end of a dismount chain resumes the brain at once, clears the seats and control modes.
    m_xFrameWorld.m_uVehicle = 50;
    pxAI->SetVehicleGuid(50);
    pxAI->SetControlModeFlags(0x3);
    std::vector<u8> auc(8, 0);
    Put(auc, 4, A::uMOVE_VEHICLE_PASSENGER_DISMOUNT_LAND);
    Handle(*pxAI, KELTO_MSG_MOVECHAINCOMPLETE, auc);
    EXPECT_EQ(pxAI->m_auPosted, std::vector<u16>{KELTO_MSG_VESK_SET_PAUSED});
    EXPECT_EQ(m_xFrameWorld.m_auVehiclesLeft, std::vector<u32>{50});
    EXPECT_FALSE(pxAI->HasControlMode());

    // The end of the dropped chain lets the body follow its client ragdoll, unless a rescue holds it.
    pxAI->SetBodyHeld(true);
    pxAI->SetFlagsA(pxAI->GetFlagsA() | A::FLAGA_RESCUE_LOCK);
    Put(auc, 4, A::uMOVE_DROPPED);
    Handle(*pxAI, KELTO_MSG_MOVECHAINCOMPLETE, auc);
    EXPECT_TRUE(pxAI->IsBodyHeld());
    pxAI->SetFlagsA(pxAI->GetFlagsA() & ~A::FLAGA_RESCUE_LOCK);
    Handle(*pxAI, KELTO_MSG_MOVECHAINCOMPLETE, auc);
    EXPECT_FALSE(pxAI->IsBodyHeld());
    EXPECT_TRUE(pxAI->IsFollowingBody());
}

TEST_F(ServerActorMessagesTest, APlayersBodyGoesToTheAIAndComesBackOnceItsTwinExists)
{
    BrainActor* pxPlayer = MakeWithBrain(ACTOR, PLAYER_INFO);
    {
        // An AI is told off and keeps its brain.
        BrainActor* pxAI = MakeWithBrain(AI);
        Kelto_TestAssertCapture xCapture;
        Handle(*pxAI, TALMOR_MSGID_CONVERT_PLAYER_TO_AI, Word(60));
        EXPECT_TRUE(xCapture.Has("ConvertPlayerToAI message sent to an AI, ignoring message."));
        EXPECT_EQ(pxAI->GetFlagsA() & A::FLAGA_PLAYER_CONVERTED_TO_AI, 0u);
    }
    Handle(*pxPlayer, TALMOR_MSGID_CONVERT_PLAYER_TO_AI, Word(60));
    ASSERT_NE(pxPlayer->GetBrain(), nullptr);
    EXPECT_EQ(pxPlayer->GetPlayerGameSceneNodeGuid(), 60u);
    EXPECT_EQ(pxPlayer->Posted(KELTO_MSG_ACTIVATE), 1u);
    EXPECT_NE(pxPlayer->GetFlagsA() & A::FLAGA_PLAYER_CONVERTED_TO_AI, 0u);
    EXPECT_TRUE(pxPlayer->IsPlayer());

    // Back before the twin exists: pending, and retried every frame until it does.
    Handle(*pxPlayer, TALMOR_MSGID_CONVERT_AI_TO_PLAYER, {});
    EXPECT_NE(pxPlayer->GetBrain(), nullptr);
    EXPECT_NE(pxPlayer->GetFlagsA() & A::FLAGA_AI_TO_PLAYER_PENDING, 0u);
    for (int i = 0; i < 3; ++i)
    {
        pxPlayer->Update();
        EXPECT_NE(pxPlayer->GetBrain(), nullptr);
        EXPECT_NE(pxPlayer->GetFlagsA() & A::FLAGA_AI_TO_PLAYER_PENDING, 0u) << i;
    }
    m_xFrameWorld.m_bTwinFrame = true;
    pxPlayer->Update();
    EXPECT_EQ(pxPlayer->GetBrain(), nullptr);
    EXPECT_EQ(pxPlayer->GetFlagsA() & (A::FLAGA_PLAYER_CONVERTED_TO_AI | A::FLAGA_AI_TO_PLAYER_PENDING), 0u);
    EXPECT_TRUE(pxPlayer->IsPlayer());
}

TEST_F(ServerActorMessagesTest, TheServersWorldFollowsTheTwinAndParksItsPhysicsForAGameScene)
{
    // The server's own answers, not the double's.
    Talmor_ServerActor_World xServer;
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    Talmor_ServerActor_TwinFrame xFrame;
    EXPECT_FALSE(xServer.GetTwinFrame(ACTOR, xFrame));
    // Without a twin there is nothing to hand over or take back.
    xServer.HandOverTwinPhysics(*pxActor);
    xServer.TakeBackTwinPhysics(*pxActor);

    Kelto_Entity_System::SetPendingCreationGuid(ACTOR);
    Talmor_ClientEntity_Actor* pxTwin = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    Kelto_Entity_System::SetPendingCreationGuid(KELTO_GUID_UNREGISTERED);
    auto HandedOver = [&] {
        return (pxTwin->GetActorFlags() & Talmor_ClientEntity_Actor::FLAG_PHYSICS_HANDED_TO_SERVER) != 0;
    };
    const struct
    {
        const char* szStep;
        std::function<void()> fnDo;
        bool bWeaponDropped;
        bool bHandedOver;
    } axSteps[] = {
        {"a fresh twin", [] {}, false, false},
        {"the twin drops its weapon", [&] { pxTwin->DropWeapon(); }, true, false},
        {"a game scene takes the body", [&] { xServer.HandOverTwinPhysics(*pxActor); }, true, true},
        {"a second hand-over changes nothing", [&] { xServer.HandOverTwinPhysics(*pxActor); }, true, true},
        {"the player gets it back", [&] { xServer.TakeBackTwinPhysics(*pxActor); }, true, false},
    };
    for (const auto& x : axSteps)
    {
        SCOPED_TRACE(x.szStep);
        x.fnDo();
        ASSERT_TRUE(xServer.GetTwinFrame(ACTOR, xFrame));
        // A twin without animations has no ragdoll.
        EXPECT_FALSE(xFrame.m_bHasRagdoll);
        EXPECT_EQ(xFrame.m_bWeaponDropped, x.bWeaponDropped);
        EXPECT_EQ(HandedOver(), x.bHandedOver);
    }
    // The turret the server counts the actor on is the one the twin sits on, not the one it is still getting
    // onto or off.
    pxTwin->SetTurretGuids(9451, KELTO_GUID_UNREGISTERED);
    ASSERT_TRUE(xServer.GetTwinFrame(ACTOR, xFrame));
    EXPECT_EQ(xFrame.m_uTurretGuid, KELTO_GUID_UNREGISTERED);
    pxTwin->SetTurretGuids(KELTO_GUID_UNREGISTERED, 9451);
    ASSERT_TRUE(xServer.GetTwinFrame(ACTOR, xFrame));
    EXPECT_EQ(xFrame.m_uTurretGuid, 9451u);
    pxTwin->PreDestructionShutdown();
    delete pxTwin;
}

// A trap placement makes a trap entity only for the actor that lays it, only from a finite place
// and only from a unit of a trap item its inventory holds and is using, one a use; the entity
// made is named by the placed item's blueprint.
TEST_F(ServerActorMessagesTest, ATrapIsMadeOnlyForTheActorThatLaysItFromAFinitePlace)
{
    const u32 SNARE = 0x6E6E2101;
    kelto_attachment_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, SNARE,
                                        {kelto_attachment_test::Param{0x51DDE356, 'i', 0, 8, 0.0f},
                                         kelto_attachment_test::Param::FloatKey(0x28B065EF, 2.0f)});
    struct Factory : Talmor_TrapEntityFactory
    {
        Factory() { Talmor_InventoryItem_Trap::SetEntityFactory(this); }
        ~Factory() override { Talmor_InventoryItem_Trap::SetEntityFactory(nullptr); }
        Kelto_Entity_Server* CreateTrapEntity(u16 usClass, u32 uGuid, u32 uOwner, const u8*, u32) override
        {
            m_auOwners.push_back(uOwner);
            m_pxMade = new TestServerEntity(usClass, uGuid);
            return m_pxMade;
        }
        std::vector<u32> m_auOwners;
        TestServerEntity* m_pxMade = nullptr;
    } xFactory;
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    auto Place = [&](f32 fX) {
        std::vector<u8> auc(32, 0);
        PutF(auc, 0, fX);
        PutF(auc, 24, 1.0f);
        std::memcpy(auc.data() + 28, &SNARE, 4);
        return auc;
    };
    const u32 uRefusedBefore = Talmor_InventoryItem_Trap::GetRefusedPlacements();
    Kelto_TestAssertCapture xCapture;
    // Holding no such item, nothing is laid.
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_CREATE_TRAP, Place(1.0f), 0, pxActor->GetGuid());
    EXPECT_TRUE(xFactory.m_auOwners.empty());
    EXPECT_EQ(Talmor_InventoryItem_Trap::GetRefusedPlacements(), uRefusedBefore + 1);

    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM,
                                                                 Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_InventoryItem_Trap* pxTrap =
        dynamic_cast<Talmor_InventoryItem_Trap*>(Talmor_Inventory_Item::CreateItem(SNARE, pxGroup));
    ASSERT_NE(pxTrap, nullptr);
    pxTrap->SetQuantity(2);
    ASSERT_TRUE(pxTrap->Activate(true, 0));
    pxTrap->Update();
    ASSERT_TRUE(pxTrap->BeginUsing(1, 0));
    // Not a number: refused before the unit is touched.
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_CREATE_TRAP, Place(std::nanf("")), 0, pxActor->GetGuid());
    EXPECT_EQ(pxTrap->GetQuantity(), 2u);
    for (u32 uFrom : {999u, OTHER, pxActor->GetGuid(), pxActor->GetGuid()})
        Handle(*pxActor, TALMOR_MSGID_INVENTORY_CREATE_TRAP, Place(1.0f), 0, uFrom);
    EXPECT_EQ(xFactory.m_auOwners, std::vector<u32>{pxActor->GetGuid()}) << "one trap a use, the sender's own";
    EXPECT_EQ(pxTrap->GetQuantity(), 1u) << "the trap laid spent its unit";
    ASSERT_NE(xFactory.m_pxMade, nullptr);
    EXPECT_EQ(xFactory.m_pxMade->GetBlueprintTypeHash(), u32(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE));
    EXPECT_EQ(xFactory.m_pxMade->GetBlueprintHash(), SNARE);
    // The end of that use spends no other unit; the next use lays the last; then none is left.
    ASSERT_TRUE(pxTrap->BeginIdling(Talmor_Inventory_Item::USING, false, Talmor_Inventory_Item::TRANSITION_ORDINARY));
    pxTrap->Update();
    EXPECT_EQ(pxTrap->GetQuantity(), 1u);
    for (int iUse = 0; iUse < 2; ++iUse)
    {
        ASSERT_TRUE(pxTrap->BeginUsing(1, 0));
        pxTrap->Update();
        Handle(*pxActor, TALMOR_MSGID_INVENTORY_CREATE_TRAP, Place(1.0f), 0, pxActor->GetGuid());
        ASSERT_TRUE(pxTrap->BeginIdling(Talmor_Inventory_Item::USING, false, Talmor_Inventory_Item::TRANSITION_ORDINARY));
        pxTrap->Update();
    }
    EXPECT_EQ(xFactory.m_auOwners.size(), 2u) << "two units, two traps";
    EXPECT_EQ(pxTrap->GetQuantity(), 0u);
    // Outside a use nothing is laid either.
    pxTrap->SetQuantity(1);
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_CREATE_TRAP, Place(1.0f), 0, pxActor->GetGuid());
    EXPECT_EQ(xFactory.m_auOwners.size(), 2u);
    EXPECT_EQ(Talmor_InventoryItem_Trap::GetRefusedPlacements(), uRefusedBefore + 5)
        << "no item, not a number, a second in one use, none held, no use";
}

// What a client says its own actor did is taken only when that actor could have done it: each
// claim within reach is taken, beyond it refused and reported.
TEST_F(ServerActorMessagesTest, AClientsClaimsAreTakenWithinItsActorsReachOnly)
{
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    Listen(ACTOR);
    // The game's ranges, as the server sets them once its network is up.
    Talmor_MessageCompression::SetPositionCompression();
    FrameWorld& rxWorld = m_xFrameWorld;
    auto Commands = [](const Kelto_Vector_3& xPosition) {
        Talmor_Message_PlayerCommands x;
        x.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        x.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        x.m_xPosition = xPosition;
        x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        x.m_uMoveSpeed = 1;
        x.m_uCoverState = 0;
        x.m_bCrouching = x.m_bProne = x.m_bIncapacitated = false;
        x.m_bScoped = x.m_bFalling = x.m_bUsingBinoculars = x.m_bStateFlag = x.m_bInputFlag = false;
        x.m_uTransitionStance = 0;
        return x;
    };
    struct Case
    {
        const char* szClaim;
        bool bPickup;              // else player commands
        Kelto_Vector_3 xWhere;     // the commands' position (the actor there), or the pickup's (the actor at the origin)
        bool bTaken;
        const char* szReport;
    } axCases[] = {
        {"a position inside the level", false, Kelto_Vector_3(511.0f, -127.0f, -511.0f), true, nullptr},
        {"a position past the level's x bound", false, Kelto_Vector_3(512.5f, 0.0f, 0.0f), false, "outside the level's bounds"},
        {"a position past its height", false, Kelto_Vector_3(0.0f, 128.5f, 0.0f), false, "outside the level's bounds"},
        {"a position at 3.4e38", false, Kelto_Vector_3(0.0f, 3.4e38f, 0.0f), false, "outside the level's bounds"},
        {"a pickup within reach", true, Kelto_Vector_3(0.0f, 0.0f, A::fMAX_PICKUP_REACH - 0.1f), true, nullptr},
        {"a pickup just beyond", true, Kelto_Vector_3(0.0f, 0.0f, A::fMAX_PICKUP_REACH + 0.1f), false, "beyond its reach"},
        {"a pickup 1,400 m away", true, Kelto_Vector_3(1400.0f, 0.0f, 0.0f), false, "from 1400 m away"},
    };
    rxWorld.m_uPickup = PICKUP;
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szClaim);
        // A report's travel has its own bound: here the actor stands where its report puts it.
        pxActor->SetPosition(x.bPickup ? Kelto_Vector_3(0.0f, 0.0f, 0.0f) : x.xWhere);
        rxWorld.m_auCollected.clear();
        Kelto_TestAssertCapture xCapture;
        bool bTaken = false;
        if (x.bPickup)
        {
            rxWorld.m_xPickupPosition = x.xWhere;
            Handle(*pxActor, TALMOR_MSGID_PICKUP_ACQUIRED, Word(PICKUP), 1);
            bTaken = rxWorld.m_auCollected == std::vector<u32>{PICKUP};
        }
        else
            bTaken = pxActor->ApplyPlayerCommands(Commands(x.xWhere), NOW) && pxActor->GetPosition() == x.xWhere;
        EXPECT_EQ(bTaken, x.bTaken);
        if (x.szReport)
            EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        else
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
}

// A client's collect of an item new to its actor is taken once for each pickup of it the actor took,
// and never for one it did not; a collect from another machine is not its to make.
TEST_F(ServerActorMessagesTest, APickupTheActorTookBacksItsClientsCollectOnce)
{
    const u32 MEDKIT = 0x6E6E2201;
    kelto_attachment_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, MEDKIT,
                                        {kelto_attachment_test::Param{0x51DDE356, 'i', 0, 0, 0.0f},
                                         kelto_attachment_test::Param::FloatKey(0x28B065EF, 3.0f),
                                         kelto_attachment_test::Param{0x8A93967E, 'i', 0, 0, 0.0f},
                                         kelto_attachment_test::Param::FloatKey(0x7D2106EC, 25.0f),
                                         kelto_attachment_test::Param::FloatKey(0xBB35737F, 5.0f)});
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->GetInventory()->SetSlave();
    const u32 uItems = Talmor_Inventory_System::uGROUP_ITEM;
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(pxActor->GetInventory(), uItems, Talmor_Inventory_Group::KIND_GENERAL);
    FrameWorld& rxWorld = m_xFrameWorld;
    rxWorld.m_uPickup = PICKUP;
    rxWorld.m_iPickupType = 3;
    rxWorld.m_uPickupItem = MEDKIT;
    std::vector<u8> aucCollect;
    Put(aucCollect, 0, uItems);
    Put(aucCollect, 4, MEDKIT);
    Put(aucCollect, 8, 1);
    Put(aucCollect, 12, 0);
    const struct
    {
        const char* szName;
        bool bPickupFirst;
        s32 iMachine;
        bool bHeldAfter;
        const char* szReport;
    } axCases[] = {
        {"a collect no pickup backs", false, 1, false, "an item neither the level nor a pickup gave the actor"},
        {"a collect from another machine after a pickup", true, 2, false, nullptr},
        {"the collect of the pickup the actor took", false, 1, true, nullptr},
        {"a second collect of that one pickup", false, 1, false, "an item neither the level nor a pickup gave the actor"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxGroup->RemoveItem(MEDKIT);
        A::GetRefusedInventoryReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        if (x.bPickupFirst)
            Handle(*pxActor, TALMOR_MSGID_PICKUP_ACQUIRED, Word(PICKUP), 1);
        Handle(*pxActor, TALMOR_MSGID_INVENTORY_COLLECT_ITEM, aucCollect, x.iMachine, x.iMachine == 1 ? ACTOR : OTHER);
        EXPECT_EQ(pxGroup->GetItem(MEDKIT) != nullptr, x.bHeldAfter) << xCapture.Text();
        if (x.szReport)
        {
            EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        }
    }
}

// What a client claims for its own actor holds only within what the server saw: a restore from a
// health item its actor holds, one use at a time and with the item's own values; a bullet camera's
// protection for a shot of its own that started one, once a shot; a revive of a partner lying
// within the reach a body grab has.
TEST_F(ServerActorMessagesTest, AClientsClaimsForItsOwnActorNeedWhatTheServerSaw)
{
    const u32 MEDKIT = 0x6E6E2201;
    kelto_attachment_test::AddBlueprint(Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE, MEDKIT,
                                        {kelto_attachment_test::Param{0x51DDE356, 'i', 0, 0, 0.0f},
                                         kelto_attachment_test::Param::FloatKey(0x28B065EF, 3.0f),
                                         kelto_attachment_test::Param{0x8A93967E, 'i', 0, 0, 0.0f},
                                         kelto_attachment_test::Param::FloatKey(0x7D2106EC, 25.0f),
                                         kelto_attachment_test::Param::FloatKey(0xBB35737F, 5.0f)});
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    A* pxPartner = Make(OTHER, PLAYER_B);
    A* pxSoldier = Make(AI);
    Talmor_BulletCamClaims::Forget();
    Kelto_TestAssertCapture xCapture;

    // A restore of 1,000 at once, as a client would claim it.
    std::vector<u8> aucRestore(12, 0);
    PutF(aucRestore, 4, 1000.0f);
    PutF(aucRestore, 8, 0.0f);
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucRestore, 1);
    EXPECT_FALSE(pxActor->IsRestoringHealth());
    EXPECT_TRUE(xCapture.Has("it holds no health item")) << xCapture.Text();
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(pxActor->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM,
                                                                 Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_Inventory_Item* pxKit = Talmor_Inventory_Item::CreateItem(MEDKIT, pxGroup);
    ASSERT_NE(dynamic_cast<Talmor_InventoryItem_Health*>(pxKit), nullptr);
    pxKit->SetQuantity(2);
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucRestore, 1);
    ASSERT_TRUE(pxActor->IsRestoringHealth());
    EXPECT_FLOAT_EQ(pxActor->GetRestoreAmount(), 25.0f) << "the item's own amount";
    EXPECT_EQ(pxKit->GetQuantity(), 1u) << "the use spent its unit";
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucRestore, 1);
    EXPECT_TRUE(xCapture.Has("a restore runs already")) << xCapture.Text();
    EXPECT_EQ(pxKit->GetQuantity(), 1u);
    for (u32 uUse = 0; uUse < 2; ++uUse)
    {
        pxActor->UpdateRestoreHealth(6.0f);
        ASSERT_FALSE(pxActor->IsRestoringHealth());
        Handle(*pxActor, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucRestore, 1);
    }
    EXPECT_FALSE(pxActor->IsRestoringHealth()) << "the kit is spent";
    EXPECT_EQ(pxKit->GetQuantity(), 0u);
    // One restore per unit spent, whatever the kit's use state: a unit its client told the copy it
    // used backs one restore, a higher count told gives no unit back, and then the copy's own
    // last unit backs the next; nothing after that.
    pxKit->SetQuantity(2);
    pxKit->SetSyncQuantity(1);
    pxKit->SetSyncQuantity(5);
    EXPECT_EQ(pxKit->GetQuantity(), 1u);
    const u32 auLeftAfter[] = {1, 0};
    for (const u32 uLeft : auLeftAfter)
    {
        pxActor->UpdateRestoreHealth(6.0f);
        ASSERT_FALSE(pxActor->IsRestoringHealth());
        Handle(*pxActor, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucRestore, 1);
        EXPECT_TRUE(pxActor->IsRestoringHealth());
        EXPECT_EQ(pxKit->GetQuantity(), uLeft);
    }
    pxActor->UpdateRestoreHealth(6.0f);
    Handle(*pxActor, TALMOR_MSGID_INVENTORY_RESTORE_HEALTH, aucRestore, 1);
    EXPECT_FALSE(pxActor->IsRestoringHealth()) << "no unit is left to spend";

    // The bullet camera's end: nothing without a shot of its own; a shot that comes before the
    // claimed sequence is over grants what is left of it; a shot noted first answers one claim.
    std::vector<u8> aucEnd;
    PutF(aucEnd, 0, 4.0f);
    Handle(*pxActor, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, aucEnd, 1);
    EXPECT_FLOAT_EQ(pxActor->GetInvulnerabilityLeft(), 0.0f);
    EXPECT_TRUE(xCapture.Has("no kill shot or shared sequence")) << xCapture.Text();
    EXPECT_FLOAT_EQ(Talmor_BulletCamClaims::NoteShot(ACTOR), 4.0f);
    EXPECT_LT(Talmor_BulletCamClaims::NoteShot(ACTOR), 0.0f) << "nothing waits: the shot is kept";
    PutF(aucEnd, 0, 3.0f);
    Handle(*pxActor, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, aucEnd, 1);
    EXPECT_FLOAT_EQ(pxActor->GetInvulnerabilityLeft(), 3.0f + pxActor->GetBulletCamInvulnerability());
    pxActor->SetBulletCamEndTime(0.0f);
    PutF(aucEnd, 0, 30.0f);
    Handle(*pxActor, TALMOR_MSGID_REMOTELOCAL_BULLETCAM, aucEnd, 1);
    EXPECT_FLOAT_EQ(pxActor->GetInvulnerabilityLeft(), pxActor->GetBulletCamInvulnerability()) << "one claim a shot";
    Frame(31.0);
    EXPECT_LT(Talmor_BulletCamClaims::NoteShot(ACTOR), 0.0f) << "the claim's sequence is long over";

    // A revive: only of a player's actor, only from beside it.
    pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxPartner->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
    pxSoldier->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
    pxSoldier->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    const struct
    {
        const char* szName;
        u32 uTarget;
        f32 fDistance;
        const char* szWhy;  // null: taken
    } axRevives[] = {
        {"a partner 567 m away", OTHER, 567.0f, "567 m away; refused"},
        {"a soldier beside it", AI, 1.0f, "which is no player's"},
        {"a partner beside it", OTHER, 1.5f, nullptr},
    };
    for (const auto& x : axRevives)
    {
        SCOPED_TRACE(x.szName);
        A::FindByGUID(x.uTarget)->SetPosition(Kelto_Vector_3(x.fDistance, 0.0f, 0.0f));
        Kelto_TestAssertCapture xRevive;
        Handle(*pxActor, TALMOR_MSGID_RESUSCITATION_START, Word(x.uTarget), 1);
        EXPECT_EQ(A::FindByGUID(x.uTarget)->GetReviverGuid(), x.szWhy ? 999u : ACTOR);
        EXPECT_TRUE(!x.szWhy || xRevive.Has(x.szWhy)) << xRevive.Text();
    }
    Talmor_BulletCamClaims::Forget();
}

// Once the level has ended a client's machine moves, throws, revives, grabs and lays nothing through
// its actor (an honest one sends them until it hears of the end, so nothing is noted); in play the
// same move and revive are taken.
TEST_F(ServerActorMessagesTest, AfterTheLevelHasEndedAClientsActorTakesNoMoveThrowReviveOrGrab)
{
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    A* pxPartner = Make(OTHER, PLAYER_B);
    Talmor_MessageCompression::SetPositionCompression();
    pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    pxPartner->SetPosition(Kelto_Vector_3(1.5f, 0.0f, 0.0f));
    pxPartner->ChangeStance(A::STANCE_INCAPACITATED, nullptr, true);
    auto Move = [](f32 fZ) {
        Talmor_Message_PlayerCommands x;
        x.m_xAimDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        x.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        x.m_xPosition = Kelto_Vector_3(0.0f, 0.0f, fZ);
        x.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        x.m_uMoveSpeed = 1;
        std::vector<u8> auc(Talmor_Message_PlayerCommands::uPLAIN_SIZE, 0);
        x.WritePlain(auc.data(), static_cast<u32>(auc.size()));
        return auc;
    };
    Talmor_Multiplayer_Game::Initialise();
    Talmor_Multiplayer_Game::SetMatchEnding();
    const u16 ausActs[] = {TALMOR_MSGID_PLAYERCOMMANDS,       TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED,
                           KELTO_MSG_MOVE_START,              TALMOR_MSGID_CREATE_GENERICPROJECTILE,
                           TALMOR_MSGID_LAUNCH_PROJECTILE,    TALMOR_MSGID_RESUSCITATION_START,
                           TALMOR_MSGID_GRAB_BODY,            TALMOR_MSGID_INVENTORY_CREATE_TRAP};
    {
        Kelto_TestAssertCapture xCapture;
        for (const u16 usID : ausActs)
            Handle(*pxActor, usID, usID == TALMOR_MSGID_PLAYERCOMMANDS ? Move(1.0f) : Word(OTHER), 1);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(pxPartner->GetReviverGuid(), 999u);

    // In play the same move and revive are taken.
    Talmor_Multiplayer_Game::Initialise();
    Handle(*pxActor, TALMOR_MSGID_PLAYERCOMMANDS, Move(1.0f), 1);
    Handle(*pxActor, TALMOR_MSGID_RESUSCITATION_START, Word(OTHER), 1);
    EXPECT_EQ(pxActor->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pxPartner->GetReviverGuid(), ACTOR);
}

// A client's near miss makes a soldier duck and hear the shot only for a round the server's copy
// of the shooter's gun fired lately by a shot: one round backs the near misses of a few soldiers; a
// near miss no fired round backs is dropped and spends nothing (what could have been fired backs
// nothing), and an empty gun backs none.
TEST_F(ServerActorMessagesTest, AClientsNearMissNeedsARoundItsActorFired)
{
    const u32 RIFLE = 0x6E6E2202;
    kelto_attachment_test::AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, RIFLE, {});
    A* pxShooter = Make(ACTOR, PLAYER_INFO);
    A* pxSoldier = Make(AI);
    FrameWorld& rxWorld = m_xFrameWorld;
    u32 uHeard = 0;
    auto NearMissHeard = [&]() {
        Handle(*pxSoldier, TALMOR_MSGID_NEAR_MISS_MESSAGE, NearMiss(ACTOR), 1);
        const u32 uNow = static_cast<u32>(rxWorld.Noises(ACTOR).size());
        const bool bHeard = uNow > uHeard;
        uHeard = uNow;
        return bHeard;
    };
    Kelto_TestAssertCapture xCapture;
    // No gun at all.
    EXPECT_FALSE(NearMissHeard());
    EXPECT_TRUE(xCapture.Has("no round of its fired; dropped")) << xCapture.Text();
    EXPECT_FLOAT_EQ(pxSoldier->GetDuckWindowLeft(), 0.0f);

    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(pxShooter->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM,
                                                                 Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_InventoryWeapon_RangedWeapon* pxRifle = Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, RIFLE);
    ASSERT_NE(pxRifle, nullptr);
    // An empty gun that fired nothing.
    pxRifle->SetSyncAmmo(0);
    EXPECT_FALSE(NearMissHeard());

    // A round the copy was told its owner fired backs four near misses.
    pxRifle->SetSyncAmmo(5);
    pxRifle->SetSyncQuantity(4);
    ASSERT_EQ(pxRifle->GetRoundsSpent(), 1u);
    for (u32 u = 0; u < A::uNEAR_MISSES_PER_ROUND; ++u)
        EXPECT_TRUE(NearMissHeard()) << u;
    EXPECT_GT(pxSoldier->GetDuckWindowLeft(), 0.0f);
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 4u);
    // The next has no fired round behind it: dropped, and the magazine keeps its rounds.
    EXPECT_FALSE(NearMissHeard());
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 4u);

    // A round fired later backs four of its own; what a round backed runs out with the shot's
    // flight, and a near miss after that is dropped again.
    pxRifle->SetSyncQuantity(3);
    Kelto_Timers::UpdateSyncedTime(Kelto_Timers::GetSyncedTime() + A::fNEAR_MISS_WINDOW + 0.5f, 0.0f, true);
    for (u32 u = 0; u < A::uNEAR_MISSES_PER_ROUND; ++u)
        EXPECT_TRUE(NearMissHeard()) << u;
    Kelto_Timers::UpdateSyncedTime(Kelto_Timers::GetSyncedTime() + A::fNEAR_MISS_WINDOW + 0.5f, 0.0f, true);
    EXPECT_FALSE(NearMissHeard());
    // A flood with no shot behind it: nothing more ducks or is heard, and no round is spent.
    for (u32 u = 0; u < 50; ++u)
        EXPECT_FALSE(NearMissHeard()) << u;
    EXPECT_EQ(pxRifle->GetRoundsInClip(), 3u);
    // A round a hit claim spent is the claim's word, not a shot the server saw: it backs none.
    ASSERT_TRUE(pxRifle->SpendRoundForHit());
    EXPECT_FALSE(NearMissHeard());
}

// A player's body is its own player's: the other player's machine neither grabs it, nor puts it
// down, nor searches it, beside it or not; each is refused and noted, and nothing reaches the body's
// machine. A soldier's body beside it is still the player's to handle.
TEST_F(ServerActorMessagesTest, APlayersBodyIsNeitherGrabbedNorPutDownNorSearchedByTheOtherPlayer)
{
    Talmor_ClientMessages::ResetRelayBudgets();
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ListeningClient& rxA = Listen(ACTOR);
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
        m_xFrameWorld.m_auTwinMoves.push_back(Talmor_ClientEntity_Actor::GetMoveSetClassHash(u));
    const struct
    {
        const char* szName;
        u32 uBody;
        u32 uPlayerInfo;  // 999: a soldier's
        bool bTaken;
    } axCases[] = {
        {"the partner's dead body beside it", OTHER, PLAYER_B, false},
        {"a soldier's dead body beside it", AI, 999, true},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        A* pxBody = x.uPlayerInfo != 999 ? Make(x.uBody, x.uPlayerInfo) : Make(x.uBody);
        pxBody->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        pxBody->SetHealth(0.0f);
        ListeningClient& rxBody = Listen(x.uBody);
        Talmor_MoveStartData xDrop;
        xDrop.SetMoveHash(Talmor_GetMoveID("Talmor_Move_DropBody"));
        xDrop.m_xStartPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
        xDrop.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xDrop.m_uTargetGuid = x.uBody;
        std::vector<u8> aucDrop(Talmor_MoveStartData::uSIZE, 0);
        xDrop.Write(aucDrop.data());
        A::GetRefusedMoveStartReportLimiter().Reset();
        A::GetRefusedBodyReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(ACTOR, TALMOR_MSGID_GRAB_BODY, Grab(x.uBody), 1);
        Deliver(ACTOR, KELTO_MSG_MOVE_START, aucDrop, 1);
        Deliver(x.uBody, TALMOR_MSGID_SEARCHING_CORPSE, Word(ACTOR), 1);
        Deliver(x.uBody, TALMOR_MSGID_CORPSE_SEARCHED, {}, 1, ACTOR);
        // The grab's move and the drop reach the grabber's client entities, the search the body's.
        EXPECT_EQ(rxA.Count(KELTO_MSG_MOVE_START), x.bTaken ? 2u : 0u);
        EXPECT_EQ(rxBody.Count(TALMOR_MSGID_SEARCHING_CORPSE), x.bTaken ? 1u : 0u);
        EXPECT_EQ((pxBody->GetFlagsA() & A::FLAGA_CORPSE_SEARCHED) != 0, x.bTaken);
        if (x.bTaken)
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        else
        {
            EXPECT_TRUE(xCapture.Has("which is a player's; refused")) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("a player's body, which no other player handles; dropped")) << xCapture.Text();
            // The search and its report are refused as notes, not reports.
            const std::string sNotes = xCapture.DebugOutput();
            size_t uSearchNotes = 0;
            for (size_t uAt = sNotes.find("which is a player's; dropped"); uAt != std::string::npos;
                 uAt = sNotes.find("which is a player's; dropped", uAt + 1))
                ++uSearchNotes;
            EXPECT_EQ(uSearchNotes, 2u) << xCapture.Text();
            EXPECT_EQ(xCapture.Count("which is a player's; dropped"), 0u) << xCapture.Text();
        }
        rxA.m_axSeen.clear();
    }
    Talmor_ClientMessages::ResetRelayBudgets();
}

// A drop the server refuses still ends the carry: the body its actor carries is put down by the
// carrier's own drop, started for every machine; an actor that carries nothing starts none.
TEST_F(ServerActorMessagesTest, ARefusedDropStillPutsDownTheBodyTheActorCarries)
{
    Talmor_ClientMessages::ResetRelayBudgets();
    A* pxActor = Make(ACTOR, PLAYER_INFO);
    pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ListeningClient& rxA = Listen(ACTOR);
    for (u32 u = 0; u < Talmor_ClientEntity_Actor::GetNumMoveSetClasses(); ++u)
        m_xFrameWorld.m_auTwinMoves.push_back(Talmor_ClientEntity_Actor::GetMoveSetClassHash(u));
    A* pxCarried = Make(AI);
    pxCarried->SetHealth(0.0f);
    pxCarried->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.3f));
    A* pxPartner = Make(OTHER, PLAYER_B);
    pxPartner->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    pxPartner->SetHealth(0.0f);
    const u32 uDROP = Talmor_GetMoveID("Talmor_Move_DropBody");
    for (const bool bCarrying : {true, false})
    {
        SCOPED_TRACE(bCarrying ? "carrying a soldier's body" : "carrying nothing");
        pxCarried->SetCarrierGuid(bCarrying ? ACTOR : 999);
        rxA.m_axSeen.clear();
        // A drop naming the partner's body, which the server refuses.
        Talmor_MoveStartData xDrop;
        xDrop.SetMoveHash(uDROP);
        xDrop.m_xStartPosition = Kelto_Vector_3(1.0f, 0.0f, 1.0f);
        xDrop.m_xStartDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        xDrop.m_uTargetGuid = OTHER;
        std::vector<u8> aucDrop(Talmor_MoveStartData::uSIZE, 0);
        xDrop.Write(aucDrop.data());
        A::GetRefusedMoveStartReportLimiter().Reset();
        Kelto_TestAssertCapture xCapture;
        Deliver(ACTOR, KELTO_MSG_MOVE_START, aucDrop, 1);
        EXPECT_TRUE(xCapture.Has("a player's body, which no other player handles; dropped")) << xCapture.Text();
        ASSERT_EQ(rxA.Count(KELTO_MSG_MOVE_START), bCarrying ? 1u : 0u);
        if (!bCarrying)
            continue;
        const SeenMessage& x = rxA.m_axSeen[0];
        EXPECT_TRUE(x.bGuaranteed);
        EXPECT_EQ(x.uFrom, ACTOR);
        ASSERT_GE(x.auWords.size(), 14u);
        EXPECT_EQ(x.auWords[0], uDROP);
        EXPECT_EQ(x.auWords[11], Talmor_GrabPoint::uKEY_CARRIER_DROP);
        EXPECT_EQ(x.auWords[13], AI);
    }
    Talmor_ClientMessages::ResetRelayBudgets();
}
