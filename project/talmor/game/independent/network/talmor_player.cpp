/*
 * Ties the local player to its actor: it gathers input, picks the camera, paces respawns and
 * bullet cameras, and answers messages sent to the player. SetActorGuid is the hub, passing a new
 * actor on to the input handler, the tagging system and the cameras. UpdateEarly sends input,
 * Update does its work after the actors' own updates, and SetCamera writes the chosen source's
 * view to the engine camera. Much of what concerns actors and the running bullet camera goes
 * through m_pxLinks, which may be null and is tested first. Console switches sit in one shared
 * struct that several of these steps consult.
 */
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudprompthandler.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_watch_camera.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/camera/kelto_flycam.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"
#include "kelto/independent/debugging/kelto_debugtext.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamerules.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"

namespace
{
struct PlayerConsole
{
    bool bFlyCam = false;
    bool bFixCam = false;
    bool bShowCam = false;
    bool bRenderPlayerLightValue = false;
    f32 fPlayerLightValuePower = 1.0f;
};

// RegisterConsoleItems gives the console the addresses of these members, so the struct must live
// in one place for the whole run.
PlayerConsole& C()
{
    static PlayerConsole s_xConsole;
    return s_xConsole;
}

// The alert states an AI actor reports; the last one counts as no state.
const u32 NUM_ALERT_STATES = 4;

bool IsCompetitiveMultiplayer()
{
    return Talmor_Settings::IsMultiplayer() && Talmor_Settings::IsCompetitiveLevel();
}

void PrintRespawnSeconds()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    // Rounded up, so 2.1 seconds left prints 3 and 0 appears only once the timer is spent; without
    // a player it prints 0 as well.
    const s32 iSeconds = pxPlayer ? static_cast<s32>(std::ceil(pxPlayer->GetRespawnTimer())) : 0;
    Kelto_CommandConsole::Printf("%d", iSeconds);
}

bool Command_ListRespawnTimeSeconds(unsigned uParameter, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", "Display respawn time in seconds for player");
        return true;
    }
    if (uParameter != 0)
        return false;
    PrintRespawnSeconds();
    return true;
}

bool Command_RespawnTimeSecs(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Return respawn time in seconds for player");
        return true;
    }
    PrintRespawnSeconds();
    return true;
}

bool Command_RequestRespawn(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Request a respawn for the local player");
        return true;
    }
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        pxPlayer->RequestRespawn();
    return true;
}

bool Command_Die(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Kill the local player");
        return true;
    }
    // The local player's actor deals itself a blow no one survives.
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (!pxPlayer || pxPlayer->GetActorGuid() == KELTO_GUID_UNREGISTERED)
        return true;
    const u32 uActor = pxPlayer->GetActorGuid();
    const bool abNoFlags[6] = {false, false, false, false, false, false};
    Talmor_EntityDamage_RequestVictim xRequest(0, nullptr, uActor, uActor, 0, 1000.0f, Kelto_Timers::GetSyncedTime(), 0,
                                               uActor, Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                               Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f),
                                               0.0f, nullptr, 0, -1, -1, -1, abNoFlags);
    xRequest.Apply();
    return true;
}
} // namespace

void Talmor_Dynamic_Audio::Reset()
{
    m_uAlertLevel = 0;
    m_fTime = 0.0f;
}

// Gives the highest state present, in the range 0 to 3. States 1, 4 and 3 give 3, as 4 is skipped;
// an empty list gives 0, the same as a list of zeros.
u32 Talmor_Dynamic_Audio::LevelFromStates(const u32* puStates, u32 uCount)
{
    bool abSeen[NUM_ALERT_STATES] = {};
    for (u32 u = 0; u < uCount; ++u)
    {
        // This test also guards the array: a value above 4 raises the assertion and is never used
        // as an index.
        if (puStates[u] < NUM_ALERT_STATES)
            abSeen[puStates[u]] = true;
        else if (puStates[u] != NUM_ALERT_STATES)
            KELTO_ASSERT(false, "Unexpected state from AI in Talmor_Dynamic_Audio::Update");
    }
    for (u32 u = NUM_ALERT_STATES - 1; u > 0; --u)
        if (abSeen[u])
            return u;
    return 0;
}

void Talmor_Dynamic_Audio::Update()
{
    m_fTime += Kelto_Timers::GetGameFrameTime();
    // For each of the two players whose actor is up, the alert states of the AI actors aware of
    // that player (the player slots stand for the players' GUIDs 1000 and 1001).
    std::vector<u32> auStates;
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> xInfo(&Talmor_ClientEntity_PlayerInfo::GetList(), true);
         !xInfo.IsFinished(); xInfo.Next())
    {
        const Talmor_ClientEntity_PlayerInfo* pxInfo = xInfo.GetCurrent();
        if (pxInfo->GetPlayerSlot() != 0 && pxInfo->GetPlayerSlot() != 1)
            continue;
        Talmor_ClientEntity_Actor* pxPlayerActor = dynamic_cast<Talmor_ClientEntity_Actor*>(pxInfo->GetActor());
        // A player who is dead or down adds no states, however many AI actors still know of them;
        // with both players out, the level falls to 0.
        if (!pxPlayerActor || !pxPlayerActor->IsAlive() || pxPlayerActor->IsIncapacitated())
            continue;
        for (Kelto_HashedList_It<Talmor_ClientEntity_Actor> xIt(&Talmor_ClientEntity_Actor::GetList(), true);
             !xIt.IsFinished(); xIt.Next())
        {
            Talmor_ClientEntity_Actor* pxActor = xIt.GetCurrent();
            // An AI actor aware of both players is listed twice, which changes nothing since only
            // the highest state counts.
            if (pxActor->IsAlive() && !pxActor->IsIncapacitated() && !pxActor->IsPlayer() &&
                pxActor->IsAwareOfPlayer(pxInfo->GetGuid()))
                auStates.push_back(pxActor->GetCurrentAlertState());
        }
    }
    m_uAlertLevel = LevelFromStates(auStates.data(), static_cast<u32>(auStates.size()));
    m_fTime = 0.0f;
}

// The objects are made first and Reset runs after them, because it also resets the input handler,
// the tagging system and the audio. m_pxLinks is still null then, so IsBulletCameraActive answers
// false and Reset does not follow it.
Talmor_Player::Talmor_Player(u16 usClassification)
    : Kelto_Entity(usClassification, KELTO_GUID_UNREGISTERED), Kelto_Player(usClassification, KELTO_GUID_UNREGISTERED, false),
      m_bActive(false), m_uActorGuid(NO_ACTOR), m_bRespawnRequested(false), m_fRespawnTimer(0.0f),
      m_pxDynamicAudio(nullptr), m_fBulletCamThreshold(0.0f), m_fBulletCamHoldTimer(0.0f),
      m_fBulletCamChanceFactor(1.0f), m_fBulletCamRecoveryElapsed(0.0f), m_fBulletCamRecoveryTime(0.0f),
      m_pxLinks(nullptr), m_pxInputHandler(nullptr)
{
    m_pxInputHandler = new Talmor_Actor_InputHandler(GetGuid());
    Talmor_Actor_TaggingSystem::Create(GetGuid());
    // Both cameras start with NO_ACTOR as owner; SetActorGuid later rebuilds the spectator camera
    // and gives the bullet camera its new owner.
    m_pxSpectatorCamera = KELTO_NEW Talmor_Spectator_Camera(m_uActorGuid);
    m_pxBulletCamera = KELTO_NEW Talmor_Bullet_Camera(m_uActorGuid);
    m_pxDynamicAudio = new Talmor_Dynamic_Audio();
    Reset();
    Talmor_PlayerStats::GetGameStats().Clear();
}

Talmor_Player::~Talmor_Player()
{
    // The game core deletes its player itself rather than through the entity system's queue.
    if (!HasBeenShutdown())
        PreDestructionShutdown();
    // The base takes the player out of the player list.
    delete m_pxDynamicAudio;
    delete m_pxInputHandler;
    m_pxInputHandler = nullptr;
    // The tagging system was made through Create and is kept by no member here, so it is fetched
    // for deletion; deleting a null result would do nothing.
    delete Talmor_Actor_TaggingSystem::Get();
    delete m_pxSpectatorCamera;
    m_pxSpectatorCamera = nullptr;
    delete m_pxBulletCamera;
    m_pxBulletCamera = nullptr;
}

void Talmor_Player::Render()
{
    // Reads the server-side actor, so the text shows only where that actor exists on this machine.
    // The power bends the value: a light level of 0.25 with power 0.5 is shown as 0.5.
    if (C().bRenderPlayerLightValue && m_uActorGuid != NO_ACTOR)
        if (const Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(m_uActorGuid))
            Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(10.0f, 10.0f), 0xFFFFFFFFu, "Player Light Value %0.6f",
                                                static_cast<double>(std::pow(pxActor->GetLightLevel(),
                                                                             C().fPlayerLightValuePower)));
}

void Talmor_Player::RenderBulletCamera()
{
    if (!m_pxBulletCamera)
        return;
    m_pxBulletCamera->RenderBullet();
    m_pxBulletCamera->RenderDebug();
}

void Talmor_Player::SetCamera()
{
    // Defaults come first: they stay in force when no source is chosen, and a source may replace
    // the near distance further down.
    Kelto_Camera::SetCurrentCamera(0);
    Kelto_Camera::SetFarZ(10.0f);
    Kelto_Camera::SetNearZ(0.01f);
    Kelto_Audio_System::SetListenerFollowsCamera(0);
    const CameraSource eSource = ChooseCameraSource();
    Talmor_Actor_Camera* pxSource = nullptr;
    if (eSource == CAMERA_SPECTATOR)
        pxSource = m_pxSpectatorCamera;
    else if (eSource == CAMERA_ACTOR && m_pxLinks)
        pxSource = m_pxLinks->GetActorCamera(m_uActorGuid);
    else if (eSource == CAMERA_BULLET)
        pxSource = m_pxBulletCamera;
    // The source is updated even if a console camera or a cutscene takes the view below, so its
    // own state keeps moving while its view is unused.
    if (pxSource)
        pxSource->Update();
    // A cutscene camera playing drops the source too ("Player.ShowCam" would draw its frustum, through
    // hooks that draw nothing here).
    if (C().bFlyCam || C().bFixCam || Kelto_Cutscene::IsCameraCutscenePlaying())
        pxSource = nullptr;
    if (pxSource)
    {
        Kelto_Camera::SetPosition(pxSource->GetPosition(), true);
        Kelto_Camera::SetOrientation(pxSource->GetOrientation(), true);
        // The game cameras' field of view is the vertical one; the screen's shape gives the horizontal.
        Kelto_Camera::SetVerticalFOV(pxSource->GetFOV(), 1.0f);
        f32 fNear = 0.0f;
        if (pxSource->GetNearClipDistance(fNear))
            Kelto_Camera::SetNearZ(fNear);
        Kelto_Camera::SetViewport(1.0f, 1.0f, 0.0f, 0.0f);
        // The listener may stand apart from the camera, but turns with it. If the source gives no
        // position, the listener is not moved here.
        Kelto_Vector_3 xListener;
        if (pxSource->GetListenerPosition(xListener))
            Kelto_Audio_System::SetListenerTransform(xListener, pxSource->GetOrientation(), 0);
        pxSource->CommitViewDirection();
    }
    // With the fly camera on, pxSource is null by now. The fixed camera has no step of its own, so
    // this method leaves the view where it was.
    if (!pxSource && C().bFlyCam)
        Kelto_FlyCam::Update();
    if (Kelto_Cutscene::IsCameraCutscenePlaying() && m_pxBulletCamera && m_pxBulletCamera->IsActive())
        m_pxBulletCamera->Stop(false);
}

void Talmor_Player::StartDeathView(const Talmor_Actor_Camera& rxActorCamera, u32 uAttackerGuid, u32 uStage)
{
    // The old spectator camera is deleted before the new one is built from rxActorCamera, so the
    // argument must not refer to that spectator camera.
    delete m_pxSpectatorCamera;
    m_pxSpectatorCamera = KELTO_NEW Talmor_Spectator_Camera(rxActorCamera);
    m_pxSpectatorCamera->StartKillCamera(uAttackerGuid, uStage);
    // The dead actor stays a while: the camera step shows the death view rather than the actor's camera.
    if (m_pxInputHandler)
        m_pxInputHandler->SetSpectatorView(true);
}

// Forcing skips the score but not the end-of-game test. A score equal to the threshold passes, and
// at threshold 0 any score from 0 up does.
bool Talmor_Player::PassesBulletCamTest(f32 fScore, bool bForced) const
{
    return !Talmor_Settings::IsGameEnding() && (bForced || fScore >= m_fBulletCamThreshold);
}

void Talmor_Player::StartBulletCamera(const Talmor_Actor_Camera& rxActorCamera, const Talmor_BulletPathEntry* pxPath,
                                      u32 uCount, u32 uShooterGuid, u32 uShotID, u32 uBulletCamBlueprint, f32 fScore,
                                      bool bSynchronised)
{
    const Kelto_Blueprint* pxBlueprint =
        Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, uBulletCamBlueprint);
    if (!pxBlueprint || !m_pxBulletCamera)
        return;
    // The actor camera is copied in before Start, which then has it to begin from. The threshold
    // is not consulted here; PassesBulletCamTest and CanShowBulletCamera do that.
    m_pxBulletCamera->CopyFromActorCamera(rxActorCamera);
    m_pxBulletCamera->Start(pxPath, uCount, uShooterGuid, uShotID, pxBlueprint, fScore, bSynchronised, nullptr);
}

void Talmor_Player::Deprecated()
{
    KELTO_ASSERT(false, "Shouldn't be called any more.");
}

// The order of the tests is the priority. In multiplayer, with spectating switched on in the
// console variables, the spectator view set and a bullet camera running, a living actor gives the
// spectator camera but a dead one the bullet camera.
Talmor_Player::CameraSource Talmor_Player::ChooseCameraSource() const
{
    const bool bBullet = IsBulletCameraActive();
    const bool bActor = m_pxLinks && m_uActorGuid != NO_ACTOR && m_pxLinks->ActorExists(m_uActorGuid);
    const bool bActorDead = bActor && m_pxLinks->IsActorDead(m_uActorGuid);
    if (bBullet && (!bActor || bActorDead))
        return CAMERA_BULLET;
    const bool bSpectatorWanted = Kelto_CommandConsole::GetVar_Bool("Player.UseSpectatorCamera") ||
                                  Kelto_CommandConsole::GetVar_Bool("Player.UseKillCamera");
    // A player with no actor gets the spectator camera directly; one whose actor still exists,
    // dead or alive, gets it only when the spectator view is set.
    if (Talmor_Settings::IsMultiplayer() && bSpectatorWanted &&
        (!bActor || (m_pxLinks && m_pxLinks->HasSpectatorView())))
        return CAMERA_SPECTATOR;
    if (bBullet)
        return CAMERA_BULLET;
    return bActor ? CAMERA_ACTOR : CAMERA_NONE;
}

void Talmor_Player::Reset()
{
    m_bActive = false;
    m_uActorGuid = NO_ACTOR;
    if (m_pxInputHandler)
    {
        m_pxInputHandler->Reset();
        m_pxInputHandler->SetActorGuid(NO_ACTOR);
    }
    if (Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get())
    {
        pxTagging->Reset();
        pxTagging->SetOwnerPuppet(NO_ACTOR);
    }
    if (m_pxDynamicAudio)
        m_pxDynamicAudio->Reset();
    // An active bullet camera implies that m_pxLinks is set, so it is used without a test of its
    // own.
    if (IsBulletCameraActive())
        m_pxLinks->StopBulletCamera();
    ResetBulletCameraThrottle();
    Talmor_PlayerStats::GetGameStats().Clear();
}

// Back to unthrottled: threshold 0 lets any distance through, and equal recovery times make
// GetBulletCameraChanceFactor return 1.
void Talmor_Player::ResetBulletCameraThrottle()
{
    m_fBulletCamThreshold = 0.0f;
    m_fBulletCamHoldTimer = 0.0f;
    m_fBulletCamChanceFactor = 1.0f;
    m_fBulletCamRecoveryElapsed = 0.0f;
    m_fBulletCamRecoveryTime = 0.0f;
}

void Talmor_Player::SetActorGuid(u32 uGuid)
{
    // A repeated GUID must end here: going on would refill the respawn timer and replace the
    // spectator camera, losing a death view in progress.
    if (uGuid == m_uActorGuid)
        return;
    m_uActorGuid = uGuid;
    // The handler rereads its blueprints for the new actor.
    if (m_pxInputHandler)
        m_pxInputHandler->SetActorGuid(uGuid);
    if (Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get())
        pxTagging->SetOwnerPuppet(uGuid);
    delete m_pxSpectatorCamera;
    m_pxSpectatorCamera = KELTO_NEW Talmor_Spectator_Camera(uGuid);
    if (m_pxBulletCamera)
        m_pxBulletCamera->SetOwner(uGuid);
    if (Talmor_Settings::IsMultiplayer() && uGuid != NO_ACTOR)
    {
        // The wait is loaded when an actor arrives, not when it dies; Update counts it down once a
        // new actor can be requested.
        m_fRespawnTimer = static_cast<f32>(Talmor_Multiplayer_GameRules::GetRespawnTimeSecs());
        m_bRespawnRequested = false;
    }
    // Losing the actor switches off Update, SendInput and UpdateControlMaps, until a new actor or
    // TALMOR_MSGID_PLAYERINITIALISE switches them on again.
    m_bActive = uGuid != NO_ACTOR;
}

bool Talmor_Player::IsBulletCameraActive() const
{
    // The bullet camera's phase counter is below its end.
    return m_pxLinks && m_pxLinks->IsBulletCameraRunning();
}

u32 Talmor_Player::GetBulletCameraGroup() const
{
    // 0 stands for no camera running; the message buffer tests IsBulletCameraActive first and so
    // does not take it for a group.
    return IsBulletCameraActive() ? m_pxLinks->GetBulletCameraGroup() : 0;
}

bool Talmor_Player::IsOwnGuid(u32 uGuid) const
{
    if (uGuid == GetGuid() || uGuid == m_uActorGuid)
        return true;
    // Any other actor counts as the player's while this machine controls it.
    const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uGuid);
    return pxActor && pxActor->IsLocalPlayer();
}

// Must run before the frame's prompts are raised and its hits are recorded, or it would wipe them.
void Talmor_Player::UpdateEarly()
{
    // An ownerless action prompt lives one frame: its raiser raises it again while it still applies.
    Talmor_Actor_HUDPromptHandler::ClearPromptsOfKind(Talmor_Actor_HUDPromptHandler::HP_TYPE_INFO);
    Talmor_Actor_HUDPromptHandler::ClearPromptsOfKind(Talmor_Actor_HUDPromptHandler::HP_TYPE_ACTION);
    // The hit flag holds for the frame of a hit.
    Talmor_Actor_HUDHandler::Vars().bIsPlayerHit = false;
    SendInput();
}

void Talmor_Player::SendInput()
{
    // A match start time of exactly 0 means play has not begun. The fly camera also blocks input,
    // so the actor does not move along with it.
    if (!m_bActive || Talmor_Game_Core::GetMatchStartTime() == 0.0f || C().bFlyCam)
        return;
    if (!m_pxInputHandler)
        return;
    if (Kelto_Message* pxMessage = m_pxInputHandler->Update(m_uActorGuid))
        SendMessage(pxMessage, m_uActorGuid);
}

void Talmor_Player::OnTeleport()
{
    if (!m_pxInputHandler)
        return;
    // Both the current and the requested aim are cleared; a request left over could bring the aim
    // back after the jump.
    m_pxInputHandler->SetAimingType(Talmor_Actor_InputHandler::AIM_NONE);
    m_pxInputHandler->SetRequestedAimingType(Talmor_Actor_InputHandler::AIM_NONE);
    m_pxInputHandler->ClearPendingWeapon();
}

void Talmor_Player::UpdateControlMaps()
{
    if (!m_bActive || Talmor_Game_Core::GetMatchStartTime() == 0.0f || C().bFlyCam)
        return;
    if (m_pxInputHandler)
        m_pxInputHandler->SelectControlMap();
}

void Talmor_Player::SendToServer(u16 usID, const void* pData, u32 uSize, u16 usClassification)
{
    // If no message can be allocated, nothing is sent and the caller gets no result to test. pData
    // may be null when uSize is 0, as for the pause messages.
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, usClassification, pData);
    if (!pxMessage)
        return;
    pxMessage->SetGuaranteedDelivery(true);
    SendMessage(pxMessage, KELTO_GUID_SERVER);
}

void Talmor_Player::SendPlayerConnected(bool bFlag)
{
    // The GUID fills bytes 0 to 3, lowest byte first, whatever the machine's own byte order, and
    // bFlag goes into byte 5. GUID 1001 (0x3E9) is written as E9 03 00 00.
    const u32 uGuid = GetGuid();
    // The server reads no ready byte: the game's state machine asks the local player's loadout instead.
    const u8 aucData[8] = {static_cast<u8>(uGuid),       static_cast<u8>(uGuid >> 8), static_cast<u8>(uGuid >> 16),
                           static_cast<u8>(uGuid >> 24), 0,                           static_cast<u8>(bFlag ? 1 : 0),
                           0,                            0};
    SendToServer(KELTO_MSG_PLAYERCONNECTED, aucData, sizeof(aucData), 0);
}

void Talmor_Player::SendPauseRequest(bool bPaused)
{
    if (IsCompetitiveMultiplayer())
        return;
    SendToServer(bPaused ? TALMOR_MSGID_PAUSED : TALMOR_MSGID_UNPAUSED, nullptr, 0, 0);
}

Talmor_Player::BulletCameraTuning& Talmor_Player::GetBulletCameraTuning()
{
    static BulletCameraTuning s_xTuning;
    return s_xTuning;
}

// The same rule as PassesBulletCamTest, with the shot's distance in place of its score.
bool Talmor_Player::CanShowBulletCamera(f32 fDistance, bool bForced) const
{
    if (Talmor_Settings::IsGameEnding())
        return false;
    return bForced || fDistance >= m_fBulletCamThreshold;
}

f32 Talmor_Player::GetBulletCameraChanceFactor() const
{
    // Also covers both values being 0, which keeps the division below from dividing by zero.
    if (m_fBulletCamRecoveryElapsed >= m_fBulletCamRecoveryTime)
        return 1.0f;
    const f32 t = m_fBulletCamRecoveryElapsed / m_fBulletCamRecoveryTime;
    // Rises from the stored factor to 1 with the square of the time, slowly at first. Factor 0.5
    // with 5 of 10 seconds gone: t is 0.5 and the result is 0.5 + 0.5 * 0.25 = 0.625.
    return m_fBulletCamChanceFactor + (1.0f - m_fBulletCamChanceFactor) * t * t;
}

void Talmor_Player::OnBulletCameraShown(f32 fDistance)
{
    const BulletCameraTuning& t = GetBulletCameraTuning();
    // With a multiplier of 1.5, a shot at distance 20 sets the threshold to 30. In additive mode a
    // threshold already at 30 becomes 60 instead, so shots in quick succession must be ever
    // longer.
    const f32 fThreshold = t.fThresholdMultiplier * fDistance;
    m_fBulletCamThreshold = t.bAdditiveThreshold ? m_fBulletCamThreshold + fThreshold : fThreshold;
    m_fBulletCamHoldTimer = t.fHoldTime;
    f32 fFactor = 0.0f;
    f32 fRecovery = 0.0f;
    // The far limit is tested first, so it must not lie below the near one. A shot under the near
    // distance leaves chance and recovery alone, though the threshold has already been set.
    if (fDistance >= t.fFarDistance)
    {
        fFactor = t.fFarFactor;
        fRecovery = t.fFarRecovery;
    }
    else if (fDistance >= t.fNearDistance)
    {
        fFactor = t.fNearFactor;
        fRecovery = t.fNearRecovery;
    }
    else
        return;
    // Factors multiply, so two shots at 0.5 leave 0.25. The unused part of the last recovery is
    // added: with 4 of 10 seconds gone, a new recovery of 8 lasts 14.
    m_fBulletCamChanceFactor *= fFactor;
    m_fBulletCamRecoveryTime = fRecovery + (m_fBulletCamRecoveryTime - m_fBulletCamRecoveryElapsed);
    m_fBulletCamRecoveryElapsed = 0.0f;
}

void Talmor_Player::UpdateBulletCameraThrottle()
{
    const BulletCameraTuning& t = GetBulletCameraTuning();
    const f32 fFrame = Kelto_Timers::GetGameFrameTime();
    if (m_fBulletCamThreshold > 0.0f)
    {
        // After the hold, the threshold falls in steps, one per decay period, and is cut to 0 at
        // the floor, as multiplying alone would not get it there. From 30 with factor 0.5 and
        // floor 5 it goes to 15, 7.5, then 3.75, which becomes 0.
        m_fBulletCamHoldTimer -= fFrame;
        if (m_fBulletCamHoldTimer <= 0.0f)
        {
            m_fBulletCamThreshold *= t.fDecayFactor;
            m_fBulletCamHoldTimer = t.fDecayPeriod;
            if (m_fBulletCamThreshold <= t.fThresholdFloor)
                m_fBulletCamThreshold = 0.0f;
        }
    }
    if (m_fBulletCamRecoveryTime > m_fBulletCamRecoveryElapsed)
    {
        m_fBulletCamRecoveryElapsed += fFrame;
        if (m_fBulletCamRecoveryElapsed >= m_fBulletCamRecoveryTime)
        {
            m_fBulletCamChanceFactor = 1.0f;
            m_fBulletCamRecoveryElapsed = 0.0f;
            m_fBulletCamRecoveryTime = 0.0f;
        }
    }
}

void Talmor_Player::Update()
{
    if (!m_bActive || Talmor_Game_Core::GetMatchStartTime() == 0.0f)
        return;
    const bool bActor = m_pxLinks && m_pxLinks->ActorExists(m_uActorGuid);
    // After the actors' own updates: a live actor takes its share of the player's control, and the
    // actor's animation, living or dead, is put where its body has gone this frame.
    if (bActor && !C().bFlyCam)
    {
        if (!m_pxLinks->IsActorDead(m_uActorGuid))
            m_pxLinks->UpdatePlayerControl(m_uActorGuid);
        m_pxLinks->PlaceActorAnimation(m_uActorGuid);
    }
    if (bActor)
        if (Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get())
            pxTagging->Update();
    if (m_pxDynamicAudio)
        m_pxDynamicAudio->Update();
    // Stands ahead of the returns below so that the throttle also eases while the player is alive.
    UpdateBulletCameraThrottle();
    // From here on it is about getting a new actor. A living, active actor ends the step unless a
    // bullet camera is running.
    if (bActor && !m_pxLinks->IsActorDead(m_uActorGuid) && m_pxLinks->IsActorActive(m_uActorGuid) &&
        !IsBulletCameraActive())
        return;
    if (Talmor_Settings::IsGameEnding())
        return;
    const Talmor_ClientEntity_PlayerInfo* pxInfo = Talmor_ClientEntity_PlayerInfo::FindByGUID(GetGuid());
    bool bWanted = pxInfo && pxInfo->CanRequestActor();
    // While the timer runs no actor is asked for, and a respawn request survives only under
    // automatic respawn. The frame that brings the timer to 0 still asks for nothing; the next one
    // can.
    if (Talmor_Settings::IsMultiplayer() && bWanted && m_fRespawnTimer > 0.0f)
    {
        bWanted = false;
        m_bRespawnRequested = m_bRespawnRequested && Talmor_Multiplayer_GameRules::IsAutoRespawn();
        m_fRespawnTimer -= Kelto_Timers::GetFrameTime();
        if (m_fRespawnTimer < 0.0f)
            m_fRespawnTimer = 0.0f;
    }
    // Co-op levels never get here: every level start clears the competitive flag.
    if (bWanted && IsCompetitiveMultiplayer())
    {
        const u8 ucFreshStart = 1;
        SendToServer(TALMOR_MSGID_CREATEPLAYERACTOR, &ucFreshStart, 1, GetClassification());
        m_bRespawnRequested = Talmor_Multiplayer_GameRules::IsAutoRespawn();
        // Waits a second before asking again if no actor has come; when one does, SetActorGuid
        // sets the full respawn time.
        m_fRespawnTimer = 1.0f;
    }
}

bool Talmor_Player::HandleMessage(Kelto_Message* pxMessage)
{
    switch (pxMessage->GetID())
    {
    case TALMOR_MSGID_PLAYERINITIALISE:
        m_bActive = true;
        return true;
    case TALMOR_MSGID_FORCE_STATE:
        if (Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(m_uActorGuid))
            return pxActor->HandleMessage(pxMessage);
        return false;
    case TALMOR_MSGID_REQUEST_TUTORIAL_PROMPT:
        // Prompts belong to this machine's own player; for another player's object the message is
        // swallowed.
        if (Talmor_Game_Core::GetPlayer() == this)
            Talmor_Actor_HUDPromptHandler::HandleRequestTutorialPrompt(
                static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize());
        return true;
    case TALMOR_MSGID_REMOVE_TUTORIAL_PROMPT:
        if (Talmor_Game_Core::GetPlayer() == this)
            Talmor_Actor_HUDPromptHandler::HandleRemoveTutorialPrompt(
                static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize());
        return true;
    case TALMOR_MSGID_INCOMING_WAVE_DESCRIPTION:
        if (Talmor_Actor_HUDHandler* pxHUD = Talmor_Actor_HUDHandler::Get())
            pxHUD->SetWaveDescriptions(static_cast<const u8*>(pxMessage->GetConstData()), pxMessage->GetDataSize());
        return true;
    case TALMOR_MSGID_DISPLAY_ROUND_STATS:
        if (Talmor_Actor_HUDHandler* pxHUD = Talmor_Actor_HUDHandler::Get())
            pxHUD->ShowRoundStats();
        Talmor_PlayerStats::AddToStat(36, 1);
        return true;
    case TALMOR_MSGID_RESTART_LEVEL:
        Talmor_Game::RequestRestart(false);
        return true;
    case TALMOR_MSGID_RESTART_FROM_CHECKPOINT:
        Talmor_Game::RequestRestart(true);
        return true;
    case TALMOR_MSGID_ROTATE_MAP:
        Talmor_Game::RequestNextLevel();
        return true;
    case TALMOR_MSGID_TAGGED:
    {
        // A missing or short record is ignored but still counts as handled, so the reads below
        // stay inside the data.
        const u8* pucData = static_cast<const u8*>(pxMessage->GetConstData());
        if (!pucData || pxMessage->GetDataSize() < Talmor_ClientEntity_PhysicalObject::uTAG_RECORD_SIZE)
            return true;
        // The fields are copied out with memcpy, as the payload need not be aligned for a u32:
        // tagged object at 0, owner at 4, flags at their own offset.
        u32 uTagged = 0, uOwner = 0, uFlags = 0;
        std::memcpy(&uTagged, pucData, 4);
        std::memcpy(&uOwner, pucData + 4, 4);
        std::memcpy(&uFlags, pucData + Talmor_ClientEntity_PhysicalObject::uTAG_FLAGS_OFFSET, 4);
        // The player's own tags are already in place: the server's copy of them changes none of them.
        if (uOwner != GetGuid())
            if (Talmor_Actor_TaggingSystem* pxTagging = Talmor_Actor_TaggingSystem::Get())
                pxTagging->HandleTaggedMessage(pucData, pxMessage->GetDataSize());
        // Flag bit 2 keeps the tagged object out of it.
        if (!(uFlags & 0x4))
            if (Talmor_ClientEntity_PhysicalObject* pxObject = Talmor_ClientEntity_PhysicalObject::FindByGUID(uTagged, true))
                pxObject->HandleMessage(pxMessage);
        return true;
    }
    case TALMOR_MSGID_SYNCHRONISED_BULLETCAM:
        // The partner's shared shot; this player's own comes back to it too and is not played again.
        if (m_uActorGuid != NO_ACTOR && pxMessage->GetFromGuid() != GetGuid() && m_pxBulletCamera && m_pxLinks)
            if (const Talmor_Actor_Camera* pxActorCamera = m_pxLinks->GetActorCamera(m_uActorGuid))
                m_pxBulletCamera->StartFromMessage(*pxActorCamera, *pxMessage);
        return true;
    default:
        return Kelto_Entity::HandleMessage(pxMessage);
    }
}

s32 Talmor_Player::GetDynamicAudioLevel() const
{
    // 4 is the no-state value one past the real levels 0 to 3, the same number LevelFromStates
    // skips.
    return m_pxDynamicAudio ? static_cast<s32>(m_pxDynamicAudio->GetAlertLevel()) : 4;
}

bool Talmor_Player::IsFlyCam()
{
    return C().bFlyCam;
}

bool Talmor_Player::GetActorDead(bool& rbDead) const
{
    // False means there is no actor to ask about, and rbDead is left as it was.
    if (!m_pxLinks || !m_pxLinks->ActorExists(m_uActorGuid))
        return false;
    rbDead = m_pxLinks->IsActorDead(m_uActorGuid);
    return true;
}

bool Talmor_Player::GetValue(u32 uValueHash, s32& riValue)
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    if (!pxPlayer)
        return false;
    if (uValueHash == VALUE_DYNAMIC_AUDIO_LEVEL)
    {
        riValue = pxPlayer->GetDynamicAudioLevel();
        return true;
    }
    if (uValueHash == VALUE_LOCAL_ACTOR_DEAD)
    {
        const u32 uActor = pxPlayer->GetActorGuid();
        Talmor_Player_Links* pxLinks = pxPlayer->m_pxLinks;
        // Unlike GetActorDead, a missing actor is reported here as 0, the same as a living one.
        riValue = pxLinks && pxLinks->ActorExists(uActor) && pxLinks->IsActorDead(uActor) ? 1 : 0;
        return true;
    }
    return false;
}

void Talmor_Player::RegisterConsoleItems()
{
    PlayerConsole& c = C();
    Kelto_CommandConsole::AddCmd_UInt(u"Player.ListRespawnTimeSeconds", &Command_ListRespawnTimeSeconds);
    Kelto_CommandConsole::AddCmd_Void(u"Player.RespawnTimeSecs", &Command_RespawnTimeSecs);
    Kelto_CommandConsole::AddCmd_Void(u"Player.RequestRespawn", &Command_RequestRespawn);
    Kelto_CommandConsole::AddCmd_Void(u"Player.Die", &Command_Die);
    Kelto_CommandConsole::AddVar_Bool(u"Player.FlyCam", &c.bFlyCam);
    Kelto_CommandConsole::AddVar_Bool(u"Player.FixCam", &c.bFixCam);
    Kelto_CommandConsole::AddVar_Bool(u"Player.ShowCam", &c.bShowCam);
    Kelto_CommandConsole::AddVar_Bool(u"Player.RenderPlayerLightValue", &c.bRenderPlayerLightValue);
    // The power is limited to the range 0 to 100; at 0 every light level shows as 1.
    Kelto_CommandConsole::AddVar_Float(u"Player.PlayerLightValuePower", &c.fPlayerLightValuePower, 0.0f, 100.0f);
}

void Talmor_Player::RenderPlayerCoordinates()
{
    const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
    Talmor_ClientEntity_Actor* pxActor = pxPlayer ? Talmor_ClientEntity_Actor::FindByGUID(pxPlayer->GetActorGuid()) : nullptr;
    if (!pxActor || !Talmor_Cheat_System::IsCheatOn(Talmor_Cheat_System::uCHEAT_PLAYER_SHOWCOORDINATES))
        return;
    const Kelto_Vector_3& xPosition = pxActor->GetPosition();
    Kelto_DebugText_Printf(4, 3, 0xFFFFFFFFu, 0, "Pos: x:%0.2f , y:%0.2f, z:%0.2f", xPosition.x, xPosition.y, xPosition.z);
}
