// The local player's walk as the game's own client code makes it, on a client actor made from its server copy's
// create data: the input handler turns the held stick, look and sprint controls into the actor's move speed and
// direction, the actor's animation handler plays the state clip of that speed, its frame turns the clip's root
// track into the velocity its physics handler gives the body, and the physics system moves the body over the floor.
// Every report the handler builds goes, in order, through the server's gate to the server's copy of the actor,
// which takes it as sent and ends where the client's body stands. The clips are this test's: the build carries
// none of the game's locomotion clips, so the speeds are the clips' root tracks (a walk, a run, and the fastest
// sprint the actor camera shows), while everything that moves the body by them is the game's. The same walk, as
// the server sends its records of it, is also what another machine shows of the player, and of a soldier walked
// the same way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/input/kelto_controlmanager.h"
#include "kelto/independent/input/kelto_controlmapping.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_physicsobjecthandler.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_message_playercommands.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"
#include "support/kelto_test_physicsenvironment.h"
#include "support/kelto_test_controls.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"
#include "tests/project/talmor/game/independent/physics/talmor_test_collisionblueprints.h"

namespace
{
typedef Talmor_Actor_InputHandler WalkInput;

const u32 uWALK_ACTOR_TYPE = 0x0585A9F5; // "actor"
const u32 uWALK_BLUEPRINT = 0x5D0002A1;
const u32 uWALK_BANK = 0x5D0002A2;
// The control stack the test's handler reads. It stands in for the local player's own handler, with the held
// controls and a client's role, and that handler holds the stack of the player's GUID.
const u32 uWALK_CONTROL_STACK = 0x5D0002A3;
const f32 fWALK_FRAME = 1.0f / 60.0f;
const f32 fWALK_START_TIME = 100.0f;

// The root track's speed of the clip each move speed plays: a walk, a run, and a sprint at the top of the speeds
// the actor camera shows as one.
const f32 afCLIP_SPEEDS[TALMOR_MOVESPEED_END] = {0.0f, 1.5f, 4.0f, 9.0f};

// The game's own services, but for the machine's role (a client of the server, which sends the packed form) and
// the binding of physical inputs, which this platform leaves empty: here the slots read the held controls.
class WalkServices : public Talmor_Actor_InputHandler_Services
{
public:
    explicit WalkServices(const f32* pfControls) : m_pfControls(pfControls) {}
    bool IsMultiplayerClient() override { return true; }
    void BindControls(Kelto_ControlMap& rxMap) override
    {
        for (u32 u = 0; u < WalkInput::NUM_CONTROLS; ++u)
            rxMap.AddMapping(u, new Kelto_TestHeldControl(&m_pfControls[u]));
    }

private:
    const f32* m_pfControls;
};

// A report as the handler built it, with the frame it was built in.
struct WalkReport
{
    u16 usID;
    std::vector<u8> auc;
    f32 fTime;
    Kelto_Vector_3 xClientPosition;
    s32 iMoveSpeed;
};

// Where the player's body stood at the end of one of his frames.
struct WalkPlace
{
    f32 fTime;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
};

class GameWalkReportTest : public kelto_network_test::NetworkFixture
{
protected:
    static constexpr u32 PLAYER = 1002;
    static constexpr u32 ACTOR = 30800;

    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The player's machine makes its local player once the server has given it his GUID, so the player takes
        // that GUID, the one his player info has; this process then serves his machine.
        StartClient(PLAYER);
        m_pxPlayer = std::make_unique<Talmor_Player>();
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true));
        {
            Kelto_TestAssertCapture xQuiet;
            ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
            Kelto_Network::AddPlayerToMachine(PLAYER, 1);
        }
        Kelto_Physics_System::Initialise();
        Kelto_Physics_System::SetTimeScale(1.0f);
        Kelto_Timers::SetGameTimeScale(1.0f);
        Talmor_Settings::ResetState();
        Talmor_Settings::SetIsSinglePlayer(false);
        m_eGameStateBefore = Talmor_Game::GetState();
        Talmor_Game::SetStateForTest(TALMOR_GAMESTATE_PLAYING);
        Talmor_ClientEntity_Actor::ClearFallTypes();
        Talmor_TestAddActorCollisionBlueprints();
        Talmor_Actor_PhysicsObjectHandler::InstallActorPhysicsServices();
        LoadFloor();
        MakeClips();
        kelto_attachment_test::AddBlueprint(uWALK_ACTOR_TYPE, uWALK_BLUEPRINT,
                                            {kelto_attachment_test::Param::Hash("skin", Kelto_GetHashID("walk_test_skin"))});
        m_xInfos.m_xInfos[PLAYER].uActor = ACTOR;
        m_xInfos.m_auOrder.push_back(PLAYER);
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        Kelto_Timers::UpdateSyncedTime(fWALK_START_TIME, 0.0f, true);
    }
    void TearDown() override
    {
        m_pxHandler.reset();
        if (m_pxActor)
        {
            m_pxActor->PreDestructionShutdown();
            delete m_pxActor;
            m_pxActor = nullptr;
        }
        Talmor_Game_Core::SetPlayer(nullptr);
        m_pxPlayer.reset();
        Talmor_Server::SetPlayerInfos(nullptr);
        Talmor_Actor_AnimStateData::ClearWeaponCells(m_ppxCells);
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        Talmor_Actor_PhysicsObjectHandler::RemoveActorPhysicsServices();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Physics_Environment::Reset();
        Talmor_ClientEntity_Actor::ClearFallTypes();
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Reset();
        m_pxBank.reset();
        Talmor_Game::SetStateForTest(m_eGameStateBefore);
        Talmor_Settings::ResetState();
    }
    // Flat ground at y = 0 (the y axis points down), 400 m across.
    static void LoadFloor()
    {
        const std::vector<Kelto_Vector_3> axVertices = {
            Kelto_Vector_3(-200.0f, 0.0f, -200.0f), Kelto_Vector_3(200.0f, 0.0f, -200.0f),
            Kelto_Vector_3(200.0f, 0.0f, 200.0f), Kelto_Vector_3(-200.0f, 0.0f, 200.0f)};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {Kelto_TestQuad(0, 1, 2, 3)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
    // A skin of four bones and, for an actor without a weapon, the clip of each move speed in every aiming and
    // movement state: its root track goes along z at the speed's pace, looped over its one second.
    void MakeClips()
    {
        m_pxBank = std::make_unique<Kelto_TestAnimationBank>(uWALK_BANK, "walk test");
        ASSERT_TRUE(m_pxBank->IsMade());
        Kelto_TestAnimationSkin("walk_test_skin", 4);
        m_ppxCells = Talmor_Actor_AnimStateData::AddWeaponData(0);
        const char* const aszNames[TALMOR_MOVESPEED_END] = {"walk_test_still", "walk_test_walk", "walk_test_run",
                                                            "walk_test_sprint"};
        u32 auHashes[TALMOR_MOVESPEED_END] = {};
        for (u32 uSpeed = 0; uSpeed < TALMOR_MOVESPEED_END; ++uSpeed)
        {
            Kelto_HierarchyAnim* pxClip = nullptr;
            ASSERT_TRUE(Kelto_Animation_System::GetOrCreateHierarchyAnim(aszNames[uSpeed], pxClip));
            pxClip->Initialise(4, 1.0f, true);
            for (s32 t = 0; t < 5; ++t)
            {
                const bool bRoot = t == 4;
                pxClip->GetBoneAnim(t)->Initialise(2, false);
                pxClip->SetKeyFrame(Kelto_Vector_3(bRoot ? 0.0f : 0.5f, 0.0f, 0.0f), Kelto_Quat(0, 0, 0, 1), 0.0f, 0, t);
                pxClip->SetKeyFrame(Kelto_Vector_3(bRoot ? 0.0f : 0.5f, 0.0f, bRoot ? afCLIP_SPEEDS[uSpeed] : 0.0f),
                                    Kelto_Quat(0, 0, 0, 1), 1.0f, 1, t);
            }
            ASSERT_TRUE(pxClip->MakeCompressedKeyFrames());
            auHashes[uSpeed] = pxClip->GetHashID();
        }
        for (u32 u = 0; u < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++u)
        {
            m_apxEntries.push_back(std::make_unique<Talmor_Actor_AnimStateData_Single>());
            m_apxEntries.back()->m_uAnimationHash = auHashes[u % static_cast<u32>(TALMOR_MOVESPEED_END)];
            m_ppxCells[u] = m_apxEntries.back().get();
        }
    }
    // The server's copy of the player's actor at the origin facing +z, and the local player's client actor made
    // from the copy's create data, as the server's create message makes it on the player's machine, with the
    // player's input handler.
    void MakeLocalPlayer()
    {
        Talmor_ServerEntity_Actor::Create(ACTOR);
        m_pxServer = Talmor_ServerEntity_Actor::FindByGUID(ACTOR);
        ASSERT_NE(m_pxServer, nullptr);
        m_pxServer->SetBlueprintTypeHash(uWALK_ACTOR_TYPE);
        m_pxServer->SetBlueprintHash(uWALK_BLUEPRINT);
        m_pxServer->SetActive(true);
        m_pxServer->SetDestructible(true);
        m_pxServer->BecomePlayer(PLAYER);
        m_pxServer->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(m_pxPlayer->GetGuid(), PLAYER);
        m_pxPlayer->SetActorGuid(ACTOR);
        Talmor_Game_Core::SetPlayer(m_pxPlayer.get());
        const std::vector<u8> auCreate = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { m_pxServer->WriteClientCreateData(s); });
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, static_cast<u32>(auCreate.size()),
                                                                  Talmor_ClientEntity_Actor::CLASS_ID, auCreate.data());
        pxMessage->SetFromGuid(ACTOR);
        pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        m_pxActor = dynamic_cast<Talmor_ClientEntity_Actor*>(Talmor_ClientEntity_Actor::CreateFromCreateMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        ASSERT_NE(m_pxActor, nullptr);
        ASSERT_TRUE(m_pxActor->IsLocalPlayer()) << "the local player's own actor";
        m_pxHandler = std::make_unique<WalkInput>(uWALK_CONTROL_STACK, &m_xServices);
        m_pxHandler->SetActorGuid(ACTOR);
    }
    // One frame of the game on the player's machine, its steps in the order the game's frame runs them: the control
    // maps read the controls, the network's send tick comes due every tenth of a second, the handler steers the
    // actor (and builds a report on a send tick) before the actor's own frame drives its body, then the physics
    // steps and the frame's end spends the tick. The server's copy takes each report in the frame it was built, so
    // that its records, which the frame's end sends to the player's actor here, carry the client's place as they
    // do once a real server has his first report.
    void Frame()
    {
        m_fTime += fWALK_FRAME;
        NetworkFixture::Frame(fWALK_FRAME);
        Kelto_ControlManager::Update();
        Kelto_Network::Update();
        if (Kelto_Message* pxMessage = m_pxHandler->Update(ACTOR))
        {
            const u8* puc = static_cast<const u8*>(pxMessage->GetData());
            m_axReports.push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize()), m_fTime,
                                   m_pxActor->GetPosition(), m_pxActor->GetMoveSpeed()});
            Kelto_Network::FreeMessage(pxMessage);
            EXPECT_TRUE(DeliverNow(m_axReports.back(), ACTOR)) << "the report at " << m_fTime;
        }
        m_pxActor->Update();
        Kelto_Physics_System::Update();
        if (Kelto_Physics_Object* pxBody = m_pxActor->GetPhysicsObject())
        {
            m_axWalked.push_back({m_fTime, pxBody->GetPosition(), pxBody->GetOrientation()});
            const f32 fShown = (m_pxActor->GetPosition() - m_axWalked.back().xPosition).Magnitude();
            m_fShownFromBody = std::max(m_fShownFromBody, fShown);
        }
        Kelto_Network::EndOfFrameUpdate();
    }
    void Hold(u32 uControl, f32 fValue) { m_afControls[uControl] = fValue; }
    void Run(f32 fSeconds)
    {
        for (u32 u = static_cast<u32>(fSeconds / fWALK_FRAME + 0.5f); u > 0; --u)
            Frame();
    }
    // The player stands a moment, walks ahead with the stick half forward, pushes it full forward and turns right
    // as he runs, sprints ahead, then lets go and stands.
    void WalkTurnAndSprint()
    {
        Kelto_TestAssertCapture xQuiet;
        Run(0.5f);
        Hold(WalkInput::MOVE_FB, 0.5f);
        Run(2.0f);
        Hold(WalkInput::MOVE_FB, 1.0f);
        Hold(WalkInput::LOOK_RL, 0.5f);
        Run(1.0f);
        Hold(WalkInput::LOOK_RL, 0.0f);
        Hold(WalkInput::FAST, 1.0f);
        Run(2.5f);
        Hold(WalkInput::FAST, 0.0f);
        Hold(WalkInput::MOVE_FB, 0.0f);
        Run(1.0f);
    }
    // From here on this process is the server the player's machine reports to: a dedicated server, which has no
    // local player, so the player is a remote one, his reports' times led by the server.
    static void BecomeTheServer() { Talmor_Game_Core::SetPlayer(nullptr); }
    // A server copy of the player's actor, fresh as his was when the walk began, taken by machine 1's player.
    Talmor_ServerEntity_Actor* MakeServerCopy(u32 uGuid)
    {
        Talmor_ServerEntity_Actor::Create(uGuid);
        Talmor_ServerEntity_Actor* pxCopy = Talmor_ServerEntity_Actor::FindByGUID(uGuid);
        if (!pxCopy)
            return nullptr;
        pxCopy->SetBlueprintTypeHash(uWALK_ACTOR_TYPE);
        pxCopy->SetBlueprintHash(uWALK_BLUEPRINT);
        pxCopy->SetActive(true);
        pxCopy->SetDestructible(true);
        pxCopy->BecomePlayer(PLAYER);
        pxCopy->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_xInfos.m_xInfos[PLAYER].uActor = uGuid;
        return pxCopy;
    }
    // Hands a report to the server as it comes from machine 1, from and to the player's actor, at the time its
    // frame was built.
    // True when the gate let it through to the copy.
    static bool Deliver(const WalkReport& xReport, u32 uCopy)
    {
        Kelto_Timers::UpdateSyncedTime(xReport.fTime, 0.0f, true);
        return DeliverNow(xReport, uCopy);
    }
    // The same, at whatever time the server's clock says now.
    static bool DeliverNow(const WalkReport& xReport, u32 uCopy)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xReport.usID, static_cast<u32>(xReport.auc.size()), 0);
        if (!xReport.auc.empty())
            std::memcpy(pxMessage->GetData(), xReport.auc.data(), xReport.auc.size());
        pxMessage->SetFromGuid(uCopy);
        pxMessage->SetToGuid(uCopy);
        pxMessage->SetReceivedFrom(1);
        pxMessage->SetTime(xReport.fTime);
        const bool bTaken = Kelto_Entity_System::DeliverToServerEntity(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bTaken;
    }

    Talmor_GameState m_eGameStateBefore = TALMOR_GAMESTATE_INVALID;
    std::unique_ptr<Kelto_TestAnimationBank> m_pxBank;
    Talmor_Actor_AnimStateData** m_ppxCells = nullptr;
    std::vector<std::unique_ptr<Talmor_Actor_AnimStateData_Single>> m_apxEntries;
    talmor_server_test::PlayerInfosDouble m_xInfos;
    f32 m_afControls[WalkInput::NUM_CONTROLS] = {};
    WalkServices m_xServices{m_afControls};
    std::unique_ptr<Talmor_Player> m_pxPlayer;
    Talmor_ServerEntity_Actor* m_pxServer = nullptr;
    Talmor_ClientEntity_Actor* m_pxActor = nullptr;
    std::unique_ptr<WalkInput> m_pxHandler;
    f32 m_fTime = fWALK_START_TIME;
    std::vector<WalkReport> m_axReports;
    std::vector<WalkPlace> m_axWalked;
    // The furthest the player's actor was shown from its body at the end of one of his frames.
    f32 m_fShownFromBody = 0.0f;
    f32 m_fSprintLossFrom = 0.0f;
};
} // namespace

// The game's own walk, turn and sprint of the local player, with every report its handler built reaching the
// server, with one report in five lost, and with a third of a second of reports lost mid-sprint: the server's copy
// takes each report that comes where it says (none dropped, its place never sent back), and ends where the
// client's body stands; the player's machine, sent the server's records of his copy, goes on showing his actor
// where its body went.
TEST_F(GameWalkReportTest, TheGamesOwnWalkTurnAndSprintAreTakenAsSent)
{
    {
        // The player's HUD, tagging and camera find none of their data here.
        Kelto_TestAssertCapture xQuiet;
        MakeLocalPlayer();
    }
    WalkTurnAndSprint();
    ASSERT_FALSE(m_axReports.empty());
    // The walk is the game's: the handler asked for each speed, the body went where its clips carried it, and it
    // turned from its first heading.
    s32 iFastest = 0;
    for (const WalkReport& x : m_axReports)
    {
        EXPECT_EQ(x.usID, TALMOR_MSGID_PLAYERCOMMANDS_COMPRESSED);
        iFastest = std::max(iFastest, x.iMoveSpeed);
    }
    EXPECT_EQ(iFastest, 3) << "a sprint";
    Kelto_Physics_Object* pxBody = m_pxActor->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    const Kelto_Vector_3 xEnd = pxBody->GetPosition();
    EXPECT_GT(xEnd.z, 10.0f);
    EXPECT_GT(xEnd.x, 5.0f) << "turned to the right";
    EXPECT_EQ(m_axReports.back().iMoveSpeed, 0) << "standing at the end";
    // His machine shows his actor where its body went, its own interpolator's lag and a frame behind; the server's
    // records of his copy, sent back to it at every send tick, never move it (one taken puts it metres off).
    ASSERT_NE(m_pxActor->GetInterpolator(), nullptr);
    const f32 fOwnLag = m_pxActor->GetInterpolator()->GetTimeOffset();
    EXPECT_LE(m_fShownFromBody, afCLIP_SPEEDS[TALMOR_MOVESPEED_END - 1] * (fOwnLag + fWALK_FRAME) + 0.1f);
    EXPECT_NEAR((m_pxServer->GetPosition() - xEnd).Magnitude(), 0.0f, 0.05f)
        << "the player's own copy, which took each report as it came";

    const struct
    {
        const char* szName;
        std::function<bool(size_t, const WalkReport&)> pfnLost;
    } axCases[] = {
        {"every report", [](size_t, const WalkReport&) { return false; }},
        {"one in five lost", [](size_t u, const WalkReport&) { return u % 5 == 4; }},
        {"0.3 s lost mid-sprint",
         [this](size_t, const WalkReport& x) {
             return x.fTime > m_fSprintLossFrom && x.fTime <= m_fSprintLossFrom + 0.3f;
         }},
    };
    // Two seconds into the sprint, at its top speed.
    m_fSprintLossFrom = fWALK_START_TIME + 0.5f + 2.0f + 1.0f + 2.0f;
    BecomeTheServer();
    u32 uCopyGuid = ACTOR + 1;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // Each pattern goes to a fresh copy: the player's own took the reports as they came.
        Talmor_ServerEntity_Actor* pxCopy = MakeServerCopy(uCopyGuid++);
        ASSERT_NE(pxCopy, nullptr);
        Kelto_TestAssertCapture xCapture;
        u32 uLost = 0;
        for (size_t u = 0; u < m_axReports.size(); ++u)
        {
            const WalkReport& x = m_axReports[u];
            if (c.pfnLost(u, x))
            {
                ++uLost;
                continue;
            }
            Talmor_Message_PlayerCommands xSent;
            Kelto_Message* pxRead = Kelto_Network::AllocateMessage(x.usID, static_cast<u32>(x.auc.size()), 0);
            std::memcpy(pxRead->GetData(), x.auc.data(), x.auc.size());
            ASSERT_TRUE(xSent.ReadFromMessage(*pxRead));
            Kelto_Network::FreeMessage(pxRead);
            EXPECT_NEAR((xSent.m_xPosition - x.xClientPosition).Magnitude(), 0.0f, 0.02f) << "packed at " << x.fTime;
            EXPECT_TRUE(Deliver(x, pxCopy->GetGuid())) << "the gate let the report at " << x.fTime << " through";
            EXPECT_EQ(pxCopy->GetPosition(), xSent.m_xPosition) << "the report at " << x.fTime << " taken as sent\n"
                                                               << xCapture.Text();
        }
        EXPECT_EQ(uLost > 0, &c != &axCases[0]);
        EXPECT_FALSE(xCapture.Has("dropped")) << xCapture.Text();
        EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        EXPECT_NEAR((pxCopy->GetPosition() - xEnd).Magnitude(), 0.0f, 0.05f) << "where the client's body stands";
        EXPECT_NEAR((m_axReports.back().xClientPosition - xEnd).Magnitude(), 0.0f, 0.05f) << "the last report";
    }
}

namespace
{
// One record as the server sent it to its client entities: what the network carries to every other machine.
struct SentRecord
{
    u16 usClassification;
    std::vector<u8> auc;
    f32 fTime;
};

// Keeps, in order, the records the server sends the client entity of its GUID.
class RecordCatcher : public Kelto_Entity_Client
{
public:
    explicit RecordCatcher(u32 uGuid)
        : Kelto_Entity(Talmor_ClientEntity_Actor::CLASS_ID, uGuid),
          Kelto_Entity_Client(Talmor_ClientEntity_Actor::CLASS_ID, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() != KELTO_MSG_CLIENTUPDATE)
            return true;
        const u8* puc = static_cast<const u8*>(pxMessage->GetConstData());
        m_axRecords.push_back({pxMessage->GetEntityClassification(),
                               std::vector<u8>(puc, puc + pxMessage->GetDataSize()), pxMessage->GetTime()});
        return true;
    }
    std::vector<SentRecord> m_axRecords;
};

// The same walk as another machine sees it: the server takes the player's reports into a server copy of his
// actor and walks a soldier of its own where the player's body went, and sends both actors' records at its send
// ticks; a client whose player has an actor elsewhere makes each one's client copy from its create data and takes
// the records as they come, its frames running as the game's do.
class GameRemoteWalkTest : public GameWalkReportTest
{
protected:
    static constexpr u32 SOLDIER = 30850;
    static constexpr u32 VIEWER = 30900;

    // The two walkers the client sees.
    enum Walker : u32
    {
        THE_PARTNER = 0,
        THE_SOLDIER = 1,
        NUM_WALKERS = 2,
    };

    void TearDown() override
    {
        // A soldier keeps the body it was made with, which must go before the physics does.
        if (Talmor_ServerEntity_Actor* pxSoldier = Talmor_ServerEntity_Actor::FindByGUID(SOLDIER))
        {
            pxSoldier->PreDestructionShutdown();
            delete pxSoldier;
        }
        GameWalkReportTest::TearDown();
    }

    static std::vector<u8> CreateData(Talmor_ServerEntity_Actor& rxActor)
    {
        return Kelto_TestWrite([&](Kelto_Chunk_Stream& s) { rxActor.WriteClientCreateData(s); });
    }
    // The server's side of the walk, frame by frame at the times the player's machine ran: each report reaches
    // the partner's copy in the frame it was built, the soldier stands where the player's body stood, and the
    // frame's end sends what the server sends.
    void ServeTheWalk()
    {
        BecomeTheServer();
        Talmor_ServerEntity_Actor* pxPartner = MakeServerCopy(ACTOR + 1);
        ASSERT_NE(pxPartner, nullptr);
        Talmor_ServerEntity_Actor::Create(SOLDIER);
        Talmor_ServerEntity_Actor* pxSoldier = Talmor_ServerEntity_Actor::FindByGUID(SOLDIER);
        ASSERT_NE(pxSoldier, nullptr);
        pxSoldier->SetBlueprintTypeHash(uWALK_ACTOR_TYPE);
        pxSoldier->SetBlueprintHash(uWALK_BLUEPRINT);
        pxSoldier->SetActive(true);
        pxSoldier->SetDestructible(true);
        pxSoldier->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_aauCreate[THE_PARTNER] = CreateData(*pxPartner);
        m_aauCreate[THE_SOLDIER] = CreateData(*pxSoldier);
        std::unique_ptr<RecordCatcher> apxCatchers[NUM_WALKERS] = {std::make_unique<RecordCatcher>(ACTOR + 1),
                                                                  std::make_unique<RecordCatcher>(SOLDIER)};
        Kelto_TestAssertCapture xCapture;
        size_t uReport = 0;
        for (const WalkPlace& x : m_axWalked)
        {
            NetworkFixture::Frame(fWALK_FRAME);
            Kelto_Timers::UpdateSyncedTime(x.fTime, 0.0f, true);
            Kelto_Network::Update();
            for (; uReport < m_axReports.size() && m_axReports[uReport].fTime <= x.fTime; ++uReport)
                EXPECT_TRUE(DeliverNow(m_axReports[uReport], ACTOR + 1)) << "the report at " << x.fTime;
            pxSoldier->SetPosition(x.xPosition);
            pxSoldier->SetOrientation(x.xOrientation);
            Kelto_Network::EndOfFrameUpdate();
        }
        EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        for (u32 u = 0; u < NUM_WALKERS; ++u)
        {
            m_aaxRecords[u] = apxCatchers[u]->m_axRecords;
            apxCatchers[u]->PreDestructionShutdown();
        }
    }
    // The client's side: the client copy uGuid of one actor, made from its create data, takes each of its records
    // fDelay after the server sent it. What the client's code reads of the copy after each of its frames, and
    // where the copy's body stands then.
    std::vector<WalkPlace> View(Walker eWalker, u32 uGuid, f32 fDelay, std::vector<Kelto_Vector_3>& raxBody)
    {
        std::vector<WalkPlace> axSeen;
        Kelto_Timers::UpdateSyncedTime(fWALK_START_TIME, 0.0f, true);
        const std::vector<u8>& auCreate = m_aauCreate[eWalker];
        Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, static_cast<u32>(auCreate.size()),
                                                                 Talmor_ClientEntity_Actor::CLASS_ID, auCreate.data());
        pxCreate->SetFromGuid(uGuid);
        pxCreate->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
        Talmor_ClientEntity_Actor* pxCopy =
            dynamic_cast<Talmor_ClientEntity_Actor*>(Talmor_ClientEntity_Actor::CreateFromCreateMessage(pxCreate));
        Kelto_Network::FreeMessage(pxCreate);
        EXPECT_NE(pxCopy, nullptr);
        if (!pxCopy)
            return axSeen;
        EXPECT_FALSE(Talmor_Game_Core::IsLocalPlayerGuid(uGuid)) << "another player's or a soldier's";
        EXPECT_EQ(pxCopy->IsPlayer(), eWalker == THE_PARTNER);
        EXPECT_NE(pxCopy->GetPhysicsObjectHandler(), nullptr) << "a client's copy has a body to place";
        const std::vector<SentRecord>& axRecords = m_aaxRecords[eWalker];
        size_t uRecord = 0;
        for (const WalkPlace& x : m_axWalked)
        {
            NetworkFixture::Frame(fWALK_FRAME);
            Kelto_Timers::UpdateSyncedTime(x.fTime, 0.0f, true);
            Kelto_Network::Update();
            for (; uRecord < axRecords.size() && axRecords[uRecord].fTime + fDelay <= x.fTime + 1e-4f; ++uRecord)
            {
                const SentRecord& xRecord = axRecords[uRecord];
                Kelto_Message* pxMessage =
                    Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, static_cast<u32>(xRecord.auc.size()),
                                                   xRecord.usClassification, xRecord.auc.data());
                pxMessage->SetFromGuid(uGuid);
                pxMessage->SetToGuid(KELTO_GUID_MY_CLIENT_ENTITIES);
                pxMessage->SetTime(xRecord.fTime);
                Kelto_Entity_System::DeliverToClientEntities(pxMessage);
                Kelto_Network::FreeMessage(pxMessage);
            }
            pxCopy->Update();
            axSeen.push_back({x.fTime, pxCopy->GetPosition(), pxCopy->GetOrientation()});
            // Without a body, far from anything.
            Kelto_Physics_Object* pxBody = pxCopy->GetPhysicsObject();
            raxBody.push_back(pxBody ? Kelto_Vector_3(pxBody->GetPosition()) : Kelto_Vector_3(1e6f, 1e6f, 1e6f));
            Kelto_Physics_System::Update();
            Kelto_Network::EndOfFrameUpdate();
        }
        pxCopy->PreDestructionShutdown();
        delete pxCopy;
        return axSeen;
    }
    // The heading's angle about the vertical, in degrees.
    static f32 HeadingOf(const Kelto_Matrix_3x3& xOrientation)
    {
        const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
        return std::atan2(xForward.x, xForward.z) * 57.29578f;
    }
    static f32 HeadingApart(f32 fA, f32 fB) { return std::fabs(std::remainder(fA - fB, 360.0f)); }
    // Where the walker's body stood at fTime, between the ends of the two frames around it, and its heading.
    void WalkedAt(f32 fTime, Kelto_Vector_3& rxPosition, f32& rfHeading) const
    {
        const f32 fAt = (fTime - m_axWalked.front().fTime) / fWALK_FRAME;
        const size_t u = static_cast<size_t>(std::clamp(fAt, 0.0f, static_cast<f32>(m_axWalked.size() - 2)));
        const f32 f = std::clamp(fAt - static_cast<f32>(u), 0.0f, 1.0f);
        rxPosition = m_axWalked[u].xPosition + (m_axWalked[u + 1].xPosition - m_axWalked[u].xPosition) * f;
        const f32 fFirst = HeadingOf(m_axWalked[u].xOrientation);
        rfHeading = fFirst + std::remainder(HeadingOf(m_axWalked[u + 1].xOrientation) - fFirst, 360.0f) * f;
    }

    std::vector<u8> m_aauCreate[NUM_WALKERS];
    std::vector<SentRecord> m_aaxRecords[NUM_WALKERS];
};
} // namespace

// The game's own walk, turn and sprint of a player as another machine sees him, and of a soldier the server walks
// the same way: what the client's code reads of each one's client copy (its position and its heading, and where
// its body stands) follows where the walker's body was one playback offset before (and for the partner the lead
// the server gives his reports and his own machine's lag), with the server's records taken as they were sent and
// a tenth of a second late.
TEST_F(GameRemoteWalkTest, ARemoteActorsShownPlaceFollowsItsWalk)
{
    {
        Kelto_TestAssertCapture xQuiet;
        MakeLocalPlayer();
    }
    WalkTurnAndSprint();
    ASSERT_GT(m_axWalked.size(), 300u);
    const f32 fOwnLag = m_pxActor->GetInterpolator()->GetTimeOffset();
    ServeTheWalk();
    ASSERT_FALSE(m_aaxRecords[THE_PARTNER].empty());
    ASSERT_FALSE(m_aaxRecords[THE_SOLDIER].empty());
    // Another machine: a client, whose own player, with the GUID the server gave it, has an actor that is neither
    // of the two.
    Talmor_Game_Core::SetPlayer(nullptr);
    m_pxPlayer.reset();
    Kelto_Network::Shutdown();
    StartClient();
    Talmor_Settings::SetIsServer(false);
    m_pxPlayer = std::make_unique<Talmor_Player>();
    ASSERT_NE(m_pxPlayer->GetGuid(), PLAYER);
    m_pxPlayer->SetActorGuid(VIEWER);
    Talmor_Game_Core::SetPlayer(m_pxPlayer.get());

    const f32 fOffset = Kelto_PosAndOriInterpolator::DEFAULT_TIME_OFFSET;
    const f32 fPartnerLag = fOffset + Talmor_ServerEntity_Actor::fCOMMAND_DELAY + fOwnLag;
    const struct
    {
        const char* szName;
        Walker eWalker;
        f32 fDelay;
        f32 fLag;
    } axCases[] = {
        {"the partner", THE_PARTNER, 0.0f, fPartnerLag},
        {"the partner, 100 ms late", THE_PARTNER, 0.1f, fPartnerLag},
        {"the soldier", THE_SOLDIER, 0.0f, fOffset},
        {"the soldier, 100 ms late", THE_SOLDIER, 0.1f, fOffset},
    };
    u32 uGuid = 31000;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<Kelto_Vector_3> axBody;
        Kelto_TestAssertCapture xCapture;
        const std::vector<WalkPlace> axSeen = View(c.eWalker, uGuid++, c.fDelay, axBody);
        ASSERT_EQ(axSeen.size(), m_axWalked.size());
        // The worst of each over the walk, and when.
        f32 afWorst[3] = {}, afAt[3] = {};
        for (size_t u = 0; u < axSeen.size(); ++u)
        {
            const f32 fThen = axSeen[u].fTime - c.fLag;
            // The copy starts where its create data put it.
            if (fThen < fWALK_START_TIME + 0.2f)
                continue;
            Kelto_Vector_3 xThen;
            f32 fHeadingThen = 0.0f;
            WalkedAt(fThen, xThen, fHeadingThen);
            const f32 afOff[3] = {(axSeen[u].xPosition - xThen).Magnitude(),
                                  HeadingApart(HeadingOf(axSeen[u].xOrientation), fHeadingThen),
                                  (axBody[u] - axSeen[u].xPosition).Magnitude()};
            for (u32 i = 0; i < 3; ++i)
                if (afOff[i] > afWorst[i])
                {
                    afWorst[i] = afOff[i];
                    afAt[i] = axSeen[u].fTime - fWALK_START_TIME;
                }
        }
        // Within less than the sprint covers in a thirtieth of a second; a copy its records do not carry is metres
        // off.
        EXPECT_LE(afWorst[0], 0.25f) << "metres from where the walker was, at " << afAt[0] << " s";
        EXPECT_LE(afWorst[1], 5.0f) << "degrees from his heading then, at " << afAt[1] << " s";
        EXPECT_LE(afWorst[2], 0.01f) << "metres from its body, at " << afAt[2] << " s";
        EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
    }
}
