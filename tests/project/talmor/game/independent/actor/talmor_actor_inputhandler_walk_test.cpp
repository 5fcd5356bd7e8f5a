// The local player's walk as the game's own client code makes it, on a client actor made from its server copy's
// create data: the input handler turns the held stick, look and sprint controls into the actor's move speed and
// direction, the actor's animation handler plays the state clip of that speed, its frame turns the clip's root
// track into the velocity its physics handler gives the body, and the physics system moves the body over the floor.
// Every report the handler builds goes, in order, through the server's gate to the server's copy of the actor,
// which takes it as sent and ends where the client's body stands. The clips are this test's: the build carries
// none of the game's locomotion clips, so the speeds are the clips' root tracks (a walk, a run, and the fastest
// sprint the actor camera shows), while everything that moves the body by them is the game's.

#include <gtest/gtest.h>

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

class GameWalkReportTest : public kelto_network_test::NetworkFixture
{
protected:
    static constexpr u32 PLAYER = 1002;
    static constexpr u32 ACTOR = 30800;

    void SetUp() override
    {
        NetworkFixture::SetUp();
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
        m_pxPlayer = std::make_unique<Talmor_Player>();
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
        m_pxHandler = std::make_unique<WalkInput>(PLAYER, &m_xServices);
        m_pxHandler->SetActorGuid(ACTOR);
    }
    // One frame of the game on the player's machine, its steps in the order the game's frame runs them: the control
    // maps read the controls, the network's send tick comes due every tenth of a second, the handler steers the
    // actor (and builds a report on a send tick) before the actor's own frame drives its body, then the physics
    // steps and the frame's end spends the tick.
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
        }
        m_pxActor->Update();
        Kelto_Physics_System::Update();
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
    f32 m_fSprintLossFrom = 0.0f;
};
} // namespace

// The game's own walk, turn and sprint of the local player, with every report its handler built reaching the
// server, with one report in five lost, and with a third of a second of reports lost mid-sprint: the server's copy
// takes each report that comes where it says (none dropped, its place never sent back), and ends where the
// client's body stands.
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
    u32 uCopyGuid = ACTOR + 1;
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The first pattern goes to the player's own copy, the others each to a fresh one.
        Talmor_ServerEntity_Actor* pxCopy = &c == &axCases[0] ? m_pxServer : MakeServerCopy(uCopyGuid++);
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
