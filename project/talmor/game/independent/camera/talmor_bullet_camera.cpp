#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"

#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"

namespace
{
using Node = Talmor_BulletPathNode;
using Record = Talmor_BulletCamRecord::Record;

constexpr u32 uPARAM_FSFX_TEMPLATE = 0x7A1617D9u;
constexpr u32 uPARAM_FSFX_WEIGHT = 0x705138B4u;
constexpr u32 uPARAM_FSFX_BLEND_OUT = 0x6F20D560u;
constexpr u32 uPARAM_FSFX_BLEND_IN = 0xE839D6A8u;
constexpr u32 uPARAM_BULLET_SKIN = 0xB6827FD3u;
constexpr u32 uPARAM_BULLET_IMPACT_SKIN = 0xA76292CFu;
constexpr u32 uPARAM_TRAIL_EFFECT = 0x6AB0ED0Au;
constexpr u32 uPARAM_IMPACT_ATTACHMENT = 0x35061706u;
constexpr u32 uBULLETCAM_SKIP_CONTROL = 20;
constexpr f32 fMIN_TIME_SCALE = 1e-5f;
constexpr u32 uVICTIM_HIT_SHAKE = 0xB5115ADAu;

struct BulletCamItems
{
    bool bProjectPFXRenderEnabled = false;
    bool bProjectPFXCheckFullBB = true;
    bool bDisableAllFSFX = false;
    bool bUseNewFX = true;
    bool bLastSequenceRender = false;
    unsigned uLastVictim = 999;
    unsigned uLastSequenceID = 1;
    unsigned uLastStartPhaseID = 1;
    unsigned uLastTravelPhaseID = 1;
    unsigned uLastHitPhaseID = 1;
    bool bRenderRotatingCameraAnalysis = false;
    bool bForceActive = false;
    unsigned uForceSequenceID = 1;
    unsigned uForceStartPhaseID = 1;
    unsigned uForceTravelPhaseID = 1;
    unsigned uForceHitPhaseID = 1;
    f32 fRetryScoreAdjustment = 0.5f;
    f32 fTimeScale = 1.0f;
};

BulletCamItems& BC()
{
    static BulletCamItems s_x;
    return s_x;
}

// The game's side: the engine's clocks, the local player's controls, the match's settings, the
// message buffer and the network.
class BulletCamGameServices final : public Talmor_Bullet_Camera_Services
{
public:
    f32 GetRealFrameTime() override { return Kelto_Timers::GetFrameTime(); }
    f32 GetGameTimeScale() override { return Kelto_Timers::GetGameTimeScale(); }
    f32 GetSkipControl() override
    {
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
        return pxInput ? pxInput->GetControlValue(uBULLETCAM_SKIP_CONTROL) : 0.0f;
    }
    bool IsMultiplayer() override { return Talmor_Settings::IsMultiplayer(); }
    bool IsServer() override { return Talmor_Settings::IsServer(); }
    bool FindFirer(u32 uFirerGuid, u32& ruPlayerGuid) override
    {
        const Talmor_ClientEntity_Actor* pxFirer = Talmor_ClientEntity_Actor::FindByGUID(uFirerGuid);
        if (!pxFirer)
            return false;
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        ruPlayerGuid = pxPlayer ? pxPlayer->GetGuid() : KELTO_GUID_UNREGISTERED;
        return true;
    }
    // A replay follows no shot of this machine's (ID 0) and holds none of its messages.
    void ReleaseShotUpTo(u32 uShotID, u32 uNode) override
    {
        if (uShotID != 0)
            Talmor_MessageBuffer::ReleaseGroupUpTo(uNode, uShotID);
    }
    void ReleaseShot(u32 uShotID) override
    {
        if (uShotID != 0)
            Talmor_MessageBuffer::FlushGroup(uShotID);
    }
    void HoldShotUnshared(u32) override
    {
        // Waiting for the message buffer's unshared shot: Talmor_MessageBuffer::HoldUnsharedShot(), which readies
        // a shot's held messages for a sequence the partner does not see; until then they follow the bullet as
        // a shared sequence's do.
    }
    void Send(u16 usID, u32 uTo, u32 uFrom, const void* pData, u32 uSize) override
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pData);
        KELTO_ASSERT(pxMessage, "Failed to create network message");
        if (!pxMessage)
            return;
        pxMessage->SetToGuid(uTo);
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    s32 PlaySound(u32 uEvent, const Kelto_Vector_3* pxPosition) override
    {
        s32 iHandle = -1;
        if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::GetEvent(uEvent, false))
            Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, pxPosition);
        return iHandle;
    }
    bool IsSoundPlaying(s32 iHandle) override { return iHandle >= 0 && Kelto_SoundEvent_System::IsEventPlaying(iHandle); }
    void StopSound(s32& riHandle) override
    {
        if (riHandle >= 0)
            Kelto_SoundEvent_System::StopEvent(&riHandle);
        riHandle = -1;
    }
};

Talmor_Bullet_Camera_Services*& ServicesPointer()
{
    static Talmor_Bullet_Camera_Services* s_px = nullptr;
    return s_px;
}

Talmor_Bullet_Camera_Services& Services()
{
    static BulletCamGameServices s_xGame;
    return ServicesPointer() ? *ServicesPointer() : s_xGame;
}

// The hash of entry uID (from 1) of a two-digit numbered list.
u32 ListEntry(u32 uPrefix, u32 uID)
{
    char acDigits[8];
    std::snprintf(acDigits, sizeof(acDigits), "%02u", uID);
    return Kelto_GetHashID_FromSeed(uPrefix, acDigits);
}

const Kelto_Blueprint* BulletCamBlueprint(u32 uHash)
{
    return uHash ? Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, uHash) : nullptr;
}

const Kelto_Blueprint* PhaseBlueprint(u32 uHash)
{
    return uHash ? Kelto_Blueprint_System::GetBlueprint(Talmor_BulletCam_Phase::uBLUEPRINT_TYPE, uHash) : nullptr;
}

// The weighted choice of one phase list for the score; the chosen list position (0 for none) and
// its phase blueprint's hash.
u32 ChooseFromList(const Kelto_Blueprint& rxSequence, u32 uPrefix, f32 fScore, bool bHasDamagedBodyParts,
                   u32& ruBlueprint)
{
    struct Candidate
    {
        u32 uID, uHash;
        f32 fWeight;
    };
    Candidate axCandidates[Talmor_Bullet_Camera::uMAX_CANDIDATES];
    u32 uNumCandidates = 0;
    f32 fTotal = 0.0f;
    ruBlueprint = 0;
    const u32 uCount = rxSequence.CountHashedParameters(uPrefix, 2);
    for (u32 uID = 1; uID <= uCount; ++uID)
    {
        const u32 uEntry = ListEntry(uPrefix, uID);
        const f32 fMin = rxSequence.GetBlueprintValueFloat(Kelto_GetHashID_FromSeed(uEntry, ".MinScore"), 0.0f);
        const f32 fMax = rxSequence.GetBlueprintValueFloat(Kelto_GetHashID_FromSeed(uEntry, ".MaxScore"), 1e30f);
        if (fMin > fScore || fMax < fScore)
            continue;
        if (uNumCandidates == Talmor_Bullet_Camera::uMAX_CANDIDATES)
        {
            KELTO_ASSERT(false, "Too many valid phases for this score.");
            continue;
        }
        const u32 uHash = rxSequence.GetBlueprintValueHash(uEntry, 0);
        if (!bHasDamagedBodyParts)
            if (const Kelto_Blueprint* pxPhase = PhaseBlueprint(uHash))
                if (pxPhase->GetBlueprintValueBool(Talmor_Bullet_Camera::uPARAM_NEEDS_DAMAGED_BODY_PARTS, false) &&
                    !pxPhase->GetBlueprintValueBool(Talmor_Bullet_Camera::uPARAM_ALLOWED_WITHOUT_DAMAGED_BODY_PARTS,
                                                    false))
                    continue;
        const f32 fWeight = rxSequence.GetBlueprintValueFloat(Kelto_GetHashID_FromSeed(uEntry, ".Weight"), 1.0f);
        axCandidates[uNumCandidates++] = Candidate{uID, uHash, fWeight};
        fTotal += fWeight;
    }
    if (uNumCandidates == 0 || fTotal <= 0.0f)
        return 0;
    f32 r = Kelto_Random::GetFloatInRange(0.0f, fTotal);
    for (u32 u = 0; u < uNumCandidates; ++u)
    {
        if (axCandidates[u].fWeight >= r)
        {
            ruBlueprint = axCandidates[u].uHash;
            return axCandidates[u].uID;
        }
        r -= axCandidates[u].fWeight;
    }
    return 0;
}

bool Command_SetTimeScaleToPoint03(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", "Set the timescale to 0.03, making it less awkward to get the correct bullet "
                                           "cam testing conditions set in Tools.");
        return true;
    }
    Kelto_Timers::SetGameTimeScale(0.03f);
    return true;
}

void AddReadOnlyUInt(const Kelto_UnicodeChar* wszName, unsigned* puValue, unsigned uLower, unsigned uUpper)
{
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_UInt(wszName, puValue, uLower, uUpper))
        pxVar->SetReadOnly();
}
} // namespace

void Talmor_Bullet_Camera::RegisterConsoleItems()
{
    BulletCamItems& c = BC();
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.ProjectPFXRenderEnabled", &c.bProjectPFXRenderEnabled);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.ProjectPFXCheckFullBB", &c.bProjectPFXCheckFullBB);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.DisableAllFSFX", &c.bDisableAllFSFX);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.UseNewFX", &c.bUseNewFX);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.LastSequence.Render", &c.bLastSequenceRender);
    AddReadOnlyUInt(u"Talmor.BulletCam.LastSequence.Victim", &c.uLastVictim, 0, 0x7FFFFFFF);
    AddReadOnlyUInt(u"Talmor.BulletCam.LastSequence.SequenceID", &c.uLastSequenceID, 1, 16);
    AddReadOnlyUInt(u"Talmor.BulletCam.LastSequence.StartPhaseID", &c.uLastStartPhaseID, 1, 16);
    AddReadOnlyUInt(u"Talmor.BulletCam.LastSequence.TravelPhaseID", &c.uLastTravelPhaseID, 1, 16);
    AddReadOnlyUInt(u"Talmor.BulletCam.LastSequence.HitPhaseID", &c.uLastHitPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.LastSequence.RenderRotatingCameraAnalysis",
                                      &c.bRenderRotatingCameraAnalysis);
    Kelto_CommandConsole::AddVar_Bool(u"Talmor.BulletCam.ForceSequence.Active", &c.bForceActive);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.SequenceID", &c.uForceSequenceID, 1, 16);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.StartPhaseID", &c.uForceStartPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.TravelPhaseID", &c.uForceTravelPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.HitPhaseID", &c.uForceHitPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BulletCam.RetryScoreAdjustment", &c.fRetryScoreAdjustment, 0.0f, 1.0f);
    Kelto_CommandConsole::AddCmd_Void(u"SetTimeScaleToPoint03", &Command_SetTimeScaleToPoint03);
}

void Talmor_Bullet_Camera::SetServices(Talmor_Bullet_Camera_Services* pxServices) { ServicesPointer() = pxServices; }

f32 Talmor_Bullet_Camera::GetTimeScale() { return BC().fTimeScale; }

Talmor_Bullet_Camera::Talmor_Bullet_Camera(u32 uOwnerGuid) : Talmor_Actor_Camera(uOwnerGuid)
{
    m_xBulletOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

Talmor_Bullet_Camera::~Talmor_Bullet_Camera()
{
    if (IsActive())
        Stop(false);
    ReleasePhases();
    delete m_pxPathSpline;
    m_pxPathSpline = nullptr;
    for (u32 u = 0; u < m_uNumPathNodes; ++u)
        m_axPaths[u].Clear();
}

void Talmor_Bullet_Camera::SetOwner(u32 uGuid)
{
    m_uActorGuid = uGuid;
    BC().fTimeScale = 1.0f;
    m_uFullScreenEffect = 0;
    m_fFullScreenEffectWeight = m_fFullScreenEffectBlendOut = m_fFullScreenEffectBlendIn = 0.0f;
    m_uBulletSkin = m_uBulletImpactSkin = m_uTrailEffect = m_uImpactAttachment = 0;
}

void Talmor_Bullet_Camera::CopyFromActorCamera(const Talmor_Actor_Camera& rxActorCamera)
{
    BC().fTimeScale = 1.0f;
    Talmor_Actor_Camera::operator=(rxActorCamera);
    m_uFullScreenEffect = 0;
    m_fFullScreenEffectWeight = m_fFullScreenEffectBlendOut = m_fFullScreenEffectBlendIn = 0.0f;
}

void Talmor_Bullet_Camera::SetPathNodes(const Talmor_BulletPathNode* pxNodes, u32 uCount)
{
    // A copy of the record's room at most: the sender and the reader agree on 20.
    m_uNumPathNodes = Kelto_Maths::Min(uCount, uMAX_PATH_NODES);
    for (u32 u = 0; u < m_uNumPathNodes; ++u)
        m_axPaths[u] = pxNodes[u];
}

void Talmor_Bullet_Camera::ReleasePhases()
{
    for (u32 u = 0; u < m_uNumPhases; ++u)
        Talmor_BulletCam_PhaseFactory::Destroy(m_apxPhases[u]);
    m_uNumPhases = 0;
    m_uCurrentPhase = 0;
}

void Talmor_Bullet_Camera::MirrorSide(const Kelto_Vector_3& q)
{
    Kelto_Matrix_3x3 Q;
    Kelto_Matrix_3x3::FromDirection(Q, q);
    // Into q's frame (the matrix's own product undoes it), x negated, and back.
    Kelto_Vector_3 xLocal = Q * m_xAwayDirection;
    xLocal.x = -xLocal.x;
    m_xAwayDirection = xLocal * Q;
    // Waiting for the bullet camera's victims: each damaged body part's direction mirrored the same way,
    // Talmor_Bullet_Camera::MirrorDamagedBodyParts().
    m_bMirrored = !m_bMirrored;
}

void Talmor_Bullet_Camera::Start(const Talmor_BulletPathNode* pxNodes, u32 uCount, u32 uFirerGuid, u32 uShotID,
                                 const Kelto_Blueprint* pxBulletCam, f32 fScore, bool bSynchronise,
                                 const Talmor_BulletCamRecord::Record* pxReplay)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    // Waiting for the HUD handler's bullet-camera state: Talmor_Actor_HUDHandler::SetBulletCamState(true).
    m_uShotID = uShotID;
    SetPathNodes(pxNodes, uCount);
    m_uPathCursor = 0;
    m_uLastPassedNode = 0;
    m_uFirerGuid = uFirerGuid;
    m_bLocalStart = pxReplay == nullptr;
    m_fScore = fScore;
    // Waiting for the client physical objects' bullet-camera hold:
    // Talmor_ClientEntity_PhysicalObject::EnterBulletCam() of the firer, with the firer flag.
    m_fBulletSpin = m_fImpactSpin = 0.0f;
    m_bImpactReached = m_bImpactEffectsDone = false;
    m_xBulletOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    u32 uPrimary = 0;
    for (u32 u = 1; u < m_uNumPathNodes; ++u)
    {
        const Node& rx = m_axPaths[u];
        if (rx.GetType() != Node::TYPE_HITENT)
            continue;
        // Waiting for the client physical objects' bullet-camera hold: EnterBulletCam() of the victim at its
        // wound record's position, and for a local start KELTO_MSGID_TELEPORT to it from the firer; for a
        // replay the next victim pose (Talmor_VictimPose::Apply()).
        if (uPrimary == 0 && (rx.m_uTypeAndFlags & Node::FLAG_VICTIM))
            uPrimary = u;
    }
    if (uPrimary == 0 || !pxBulletCam)
    {
        Stop(false);
        return;
    }
    m_xBulletPosition = m_axPaths[0].m_xPosition;
    Kelto_Vector_3 q = m_axPaths[uPrimary].m_xPosition - m_axPaths[uPrimary - 1].m_xPosition;
    q.Normalise();
    m_xAwayDirection = -q;
    SetVictim(m_axPaths[uPrimary].m_uEntityGuid);
    // Waiting for the bullet camera's victims: the away direction and victim node told to the victim's
    // client physical object, and Talmor_Bullet_Camera::ChooseDamagedBodyParts(), which may name a body-part
    // override blueprint.
    m_uNumDamagedBodyParts = 0;
    const Kelto_Blueprint* pxChosen = pxBulletCam;
    if (m_bLocalStart && !bSynchronise && rxServices.IsMultiplayer())
        if (const Kelto_Blueprint* pxOverride =
                BulletCamBlueprint(pxChosen->GetBlueprintValueHash(uPARAM_MULTIPLAYER_OVERRIDE, 0)))
            pxChosen = pxOverride;
    m_uSequenceBlueprint = pxChosen->GetHashID();
    m_bMirrored = (m_xAwayDirection ^ q).y < 0.0f;
    // The phases are validated for the kind of sequence this is.
    m_bSynchronised = bSynchronise;
    const u32 uNumSequences = pxChosen->CountHashedParameters(uSEQUENCE_LIST, 2);
    if (uNumSequences == 0 || !ChoosePhases(*pxChosen, uNumSequences, pxReplay))
    {
        Stop(false);
        return;
    }
    m_uFullScreenEffect = pxChosen->GetBlueprintValueHash(uPARAM_FSFX_TEMPLATE, 0);
    m_fFullScreenEffectWeight = pxChosen->GetBlueprintValueFloat(uPARAM_FSFX_WEIGHT, 0.0f);
    m_fFullScreenEffectBlendOut = pxChosen->GetBlueprintValueFloat(uPARAM_FSFX_BLEND_OUT, 0.0f);
    m_fFullScreenEffectBlendIn = pxChosen->GetBlueprintValueFloat(uPARAM_FSFX_BLEND_IN, 0.0f);
    m_uBulletSkin = pxChosen->GetBlueprintValueHash(uPARAM_BULLET_SKIN, 0);
    m_uBulletImpactSkin = pxChosen->GetBlueprintValueHash(uPARAM_BULLET_IMPACT_SKIN, 0);
    m_uTrailEffect = pxChosen->GetBlueprintValueHash(uPARAM_TRAIL_EFFECT, 0);
    m_uImpactAttachment = pxChosen->GetBlueprintValueHash(uPARAM_IMPACT_ATTACHMENT, 0);
    if (m_uFullScreenEffect != 0 && !BC().bDisableAllFSFX)
        Kelto_FSFX_System::SetValue(m_uFullScreenEffect, m_fFullScreenEffectWeight, m_fFullScreenEffectBlendIn);
    if (!NextPathSegment())
    {
        Stop(false);
        return;
    }
    // Waiting for the bullet camera's effects: Talmor_Bullet_Camera::CreateBulletModel() with its trail, and the
    // firer's weapon effect.
    m_uCurrentPhase = 0;
    m_apxPhases[0]->Start();
    m_fFOV = m_apxPhases[0]->GetFieldOfView();
    BC().fTimeScale = Kelto_Maths::Max(m_apxPhases[0]->GetTimeScale(), fMIN_TIME_SCALE);
    // Waiting for the bullet camera's sounds: the start sound and Talmor_Bullet_Camera::InitialiseSounds(); and
    // the local player's record of the sequence's score.
    BulletCamItems& c = BC();
    c.uLastVictim = m_uVictimGuid;
    c.uLastSequenceID = m_auIDs[0];
    c.uLastStartPhaseID = m_auIDs[1];
    c.uLastTravelPhaseID = m_auIDs[2];
    c.uLastHitPhaseID = m_auIDs[3];
    m_bSynchronised = bSynchronise;
    if (m_bLocalStart && rxServices.IsMultiplayer())
        SendSequence(pxReplay);
}

bool Talmor_Bullet_Camera::ChoosePhases(const Kelto_Blueprint& rxBulletCam, u32 uNumSequences,
                                        const Talmor_BulletCamRecord::Record* pxReplay)
{
    BulletCamItems& c = BC();
    const bool bFixed = pxReplay || c.bForceActive;
    s32 iAttempts = bFixed ? 1 : 3;
    bool bMirrorPending = false;
    bool bSuccess = false;
    bool bDropStart = false;
    const Kelto_Vector_3 q = -m_xAwayDirection;
    const Kelto_Blueprint* pxSequence = nullptr;
    u32 auBlueprints[3] = {};
    while (!bSuccess && (iAttempts > 0 || bMirrorPending))
    {
        ReleasePhases();
        if (!bMirrorPending)
        {
            --iAttempts;
            m_auIDs[0] = m_auIDs[1] = m_auIDs[2] = m_auIDs[3] = 1;
            if (pxReplay)
                m_auIDs[0] = pxReplay->uSequenceID;
            else if (c.bForceActive)
                m_auIDs[0] = Kelto_Maths::ClampToRange(static_cast<u32>(c.uForceSequenceID), 1u, uNumSequences);
            else
                m_auIDs[0] = static_cast<u32>(Kelto_Random::GetInt(1, static_cast<int>(uNumSequences)));
            pxSequence = BulletCamBlueprint(rxBulletCam.GetBlueprintValueHash(ListEntry(uSEQUENCE_LIST, m_auIDs[0]), 0));
            if (!pxSequence)
                continue;
            const u32 auLists[3] = {uSTART_PHASE_LIST, uTRAVEL_PHASE_LIST, uHIT_PHASE_LIST};
            for (u32 k = 0; k < 3; ++k)
            {
                if (bFixed)
                {
                    const u32 uID = pxReplay ? (k == 0 ? pxReplay->uStartPhaseID
                                                       : (k == 1 ? pxReplay->uTravelPhaseID : pxReplay->uHitPhaseID))
                                             : (k == 0 ? c.uForceStartPhaseID
                                                       : (k == 1 ? c.uForceTravelPhaseID : c.uForceHitPhaseID));
                    m_auIDs[1 + k] = uID;
                    const u32 uHash = uID ? pxSequence->GetBlueprintValueHash(ListEntry(auLists[k], uID), 0) : 0;
                    auBlueprints[k] = PhaseBlueprint(uHash) ? uHash : 0;
                }
                else
                    m_auIDs[1 + k] =
                        ChooseFromList(*pxSequence, auLists[k], m_fScore, m_uNumDamagedBodyParts > 0, auBlueprints[k]);
            }
        }
        if (!pxSequence)
            continue;
        bDropStart = pxReplay && pxReplay->bStartPhaseDropped;
        u32 auUsed[3] = {auBlueprints[0], auBlueprints[1], auBlueprints[2]};
        const Kelto_Blueprint* apx[3] = {PhaseBlueprint(auUsed[0]), PhaseBlueprint(auUsed[1]), PhaseBlueprint(auUsed[2])};
        for (u32 k = 0; k < 3; ++k)
        {
            if (!apx[k])
                continue;
            Talmor_BulletCam_Phase* pxPhase = nullptr;
            if (!Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(apx[k], pxPhase) || !pxPhase)
            {
                auUsed[k] = 0;
                apx[k] = nullptr;
                continue;
            }
            pxPhase->SetBulletCamera(this);
            pxPhase->Initialise(apx[0], apx[1], apx[2]);
            m_apxPhases[m_uNumPhases++] = pxPhase;
            if (k == 0)
                m_uFirerWeaponEffect = apx[0]->GetBlueprintValueHash(uPARAM_FIRER_WEAPON_EFFECT, 0);
            else
            {
                m_uCountdownSound = apx[k]->GetBlueprintValueHash(uPARAM_COUNTDOWN_SOUND, 0);
                m_fCountdownSoundTime = apx[k]->GetBlueprintValueFloat(uPARAM_COUNTDOWN_TIME, 0.0f);
                if (k == 1 && apx[1]->GetBlueprintValueBool(uPARAM_INCLUDES_HIT, false))
                {
                    auUsed[2] = 0;
                    apx[2] = nullptr;
                }
            }
        }
        m_uStartPhaseBlueprint = auUsed[0];
        m_uTravelPhaseBlueprint = auUsed[1];
        m_uHitPhaseBlueprint = auUsed[2];
        if (m_uNumPhases > 0)
        {
            for (u32 u = 0; u < m_uNumPhases; ++u)
                m_apxPhases[u]->Link(u > 0 ? m_apxPhases[u - 1] : nullptr,
                                     u + 1 < m_uNumPhases ? m_apxPhases[u + 1] : nullptr);
            bSuccess = true;
            for (u32 u = 0; u < m_uNumPhases; ++u)
            {
                const bool bValid = m_apxPhases[u]->IsValid(m_axPaths, 0, m_uNumPathNodes - 1, m_bSynchronised);
                if (!bValid && u == 0 && m_uStartPhaseBlueprint != 0 && m_uNumPhases > 1)
                    bDropStart = true;
                else if (!bValid)
                    bSuccess = false;
            }
        }
        if (!bSuccess)
        {
            bMirrorPending = !bMirrorPending;
            if (!bMirrorPending)
                m_fScore *= c.fRetryScoreAdjustment;
            MirrorSide(q);
        }
    }
    if (!bSuccess)
    {
        ReleasePhases();
        return false;
    }
    m_bStartPhaseDropped = bDropStart;
    if (bDropStart && m_uStartPhaseBlueprint != 0 && m_uNumPhases > 1)
    {
        Talmor_BulletCam_PhaseFactory::Destroy(m_apxPhases[0]);
        for (u32 u = 1; u < m_uNumPhases; ++u)
            m_apxPhases[u - 1] = m_apxPhases[u];
        m_apxPhases[--m_uNumPhases] = nullptr;
    }
    return true;
}

bool Talmor_Bullet_Camera::NextPathSegment()
{
    if (m_uNumPathNodes == 0 || m_uPathCursor + 1 >= m_uNumPathNodes)
        return false;
    const u32 uStart = m_uPathCursor;
    const u32 uLast = m_uNumPathNodes - 1;
    while (m_uPathCursor < uLast)
    {
        ++m_uPathCursor;
        const Node& rx = m_axPaths[m_uPathCursor];
        if (rx.GetType() == Node::TYPE_HITENT && (uStart != 0 || (rx.m_uTypeAndFlags & Node::FLAG_VICTIM)))
            break;
    }
    m_xSegmentStart = m_axPaths[uStart].m_xPosition;
    m_xSegmentEnd = m_axPaths[m_uPathCursor].m_xPosition;
    delete m_pxPathSpline;
    m_pxPathSpline = nullptr;
    Kelto_Vector_3 axPoints[uMAX_PATH_NODES];
    u32 uNumPoints = 0;
    for (u32 u = uStart; u <= m_uPathCursor; ++u)
    {
        const bool bExit = m_axPaths[u].GetType() == Node::TYPE_EXITENT;
        if (bExit && !(u == m_uPathCursor && u == uStart + 1))
            continue;
        if (u + 1 == m_uPathCursor && u != uStart)
            continue;
        axPoints[uNumPoints++] = m_axPaths[u].m_xPosition;
    }
    if (uNumPoints < 2)
        return false;
    m_pxPathSpline = KELTO_NEW Kelto_Spline;
    m_pxPathSpline->SetControlPoints(uNumPoints, axPoints);
    m_xSegmentDirection = m_xSegmentEnd - m_xSegmentStart;
    m_xSegmentDirection.Normalise();
    m_fPathLength = m_pxPathSpline->GetTotalLength();
    Talmor_TrackingCameraPath::SetPath(m_pxPathSpline, m_xSegmentStart, m_xSegmentDirection, m_fPathLength);
    return true;
}

void Talmor_Bullet_Camera::SetVictimFromCursor()
{
    const Node& rx = m_axPaths[m_uPathCursor];
    SetVictim(rx.GetType() == Node::TYPE_HITENT && (rx.m_uTypeAndFlags & Node::FLAG_VICTIM) ? rx.m_uEntityGuid : uNONE);
}

u32 Talmor_Bullet_Camera::FindExitNode(u32 uNode) const
{
    if (uNode >= m_uNumPathNodes)
        return m_uNumPathNodes;
    const Node& rx = m_axPaths[uNode];
    if (rx.GetType() == Node::TYPE_EXITENT)
        return uNode;
    for (u32 u = uNode + 1; u < m_uNumPathNodes; ++u)
        if (m_axPaths[u].GetType() == Node::TYPE_EXITENT && m_axPaths[u].m_uEntityGuid == rx.m_uEntityGuid)
            return u;
    return m_uNumPathNodes;
}

void Talmor_Bullet_Camera::TriggerVictimHit(u32 uNode)
{
    const bool bHit = uNode < m_uNumPathNodes && m_axPaths[uNode].GetType() == Node::TYPE_HITENT;
    KELTO_ASSERT(bHit, "Triggering a victim hit on a path index which didn't hit an entity.");
    Services().ReleaseShotUpTo(m_uShotID, uNode);
    KELTO_ASSERT(!bHit || uNode != 0, "Hit entity should never be at the zeroth path node.");
    // Waiting for the bullet camera's victims: the hit sounds and Talmor_Bullet_Camera::ApplyVictimHit() on the
    // node's client actor with the current cursor.
    Kelto_Shake_System::StartShakeAtPosition(uVICTIM_HIT_SHAKE, m_xBulletPosition);
}

void Talmor_Bullet_Camera::TriggerVictimExit(u32 uNode)
{
    const bool bEntity = uNode < m_uNumPathNodes && (m_axPaths[uNode].GetType() == Node::TYPE_HITENT ||
                                                     m_axPaths[uNode].GetType() == Node::TYPE_EXITENT);
    KELTO_ASSERT(bEntity, "Triggering a victim exit on a path index which didn't hit or exit an entity.");
    if (!bEntity || FindExitNode(uNode) == m_uNumPathNodes)
        return;
    // Waiting for the bullet camera's victims: the current victim's remaining effects and the exit sound,
    // Talmor_Bullet_Camera::TriggerVictimEffects().
}

bool Talmor_Bullet_Camera::FindVictimExit(u32 uNode, Kelto_Vector_3& rxPosition) const
{
    const bool bEntity = uNode < m_uNumPathNodes && (m_axPaths[uNode].GetType() == Node::TYPE_HITENT ||
                                                     m_axPaths[uNode].GetType() == Node::TYPE_EXITENT);
    KELTO_ASSERT(bEntity, "Trying to find a victim exit on a path index which didn't hit or exit an entity.");
    if (!bEntity)
        return false;
    const u32 uExit = FindExitNode(uNode);
    if (uExit == m_uNumPathNodes)
        return false;
    rxPosition = m_axPaths[uExit].m_xPosition;
    return true;
}

void Talmor_Bullet_Camera::ActivateVictimAnimation(u32 uNode)
{
    const bool bEntity = uNode < m_uNumPathNodes && (m_axPaths[uNode].GetType() == Node::TYPE_HITENT ||
                                                     m_axPaths[uNode].GetType() == Node::TYPE_EXITENT);
    KELTO_ASSERT(bEntity, "Trying to activate animation on a point that doesn't reference an entity.");
    // Waiting for the client actors' held hit reactions: Talmor_ClientEntity_Actor::PlayHeldHitReaction() of the
    // node's client actor.
}

void Talmor_Bullet_Camera::PlayTravelLoopSound(u32 uEvent)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (uEvent == 0 || rxServices.IsSoundPlaying(m_iTravelLoopSound))
        return;
    m_iTravelLoopSound = rxServices.PlaySound(uEvent, &m_xBulletPosition);
}

void Talmor_Bullet_Camera::PlayCollisionSound(u32 uEvent)
{
    if (uEvent != 0)
        Services().PlaySound(uEvent, nullptr);
}

f32 Talmor_Bullet_Camera::GetRemainingTime() const
{
    if (!IsActive())
        return 0.0f;
    const Talmor_BulletCam_Phase* pxCurrent = m_apxPhases[m_uCurrentPhase];
    f32 f = pxCurrent->GetDuration() - pxCurrent->GetTime();
    for (u32 u = m_uCurrentPhase + 1; u < m_uNumPhases; ++u)
        f += m_apxPhases[u]->GetDuration();
    return f;
}

void Talmor_Bullet_Camera::AdvancePhase(f32 fDt)
{
    while (fDt > 0.0f && IsActive())
    {
        if (Services().GetSkipControl() != 0.0f)
        {
            m_uCurrentPhase = m_uNumPhases;
            Stop(true);
            return;
        }
        if (m_apxPhases[m_uCurrentPhase]->Update(fDt))
            continue;
        m_apxPhases[m_uCurrentPhase]->End();
        if (++m_uCurrentPhase < m_uNumPhases)
            m_apxPhases[m_uCurrentPhase]->Start();
        else
        {
            Stop(true);
            return;
        }
    }
}

void Talmor_Bullet_Camera::Update()
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    f32 fDt = rxServices.GetGameTimeScale() == 0.0f ? 0.0f : rxServices.GetRealFrameTime();
    AdvancePhase(fDt);
    if (!IsActive())
        return;
    Talmor_BulletCam_Phase& rxPhase = *m_apxPhases[m_uCurrentPhase];
    BC().fTimeScale = Kelto_Maths::Max(rxPhase.GetTimeScale(), fMIN_TIME_SCALE);
    Kelto_Vector_3 xPosition = m_xPosition;
    Kelto_Matrix_3x3 xOrientation = m_xOrientation;
    rxPhase.GetCameraState(m_xBulletPosition, xPosition, xOrientation);
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_xAngles.FromMatrix(xOrientation);
    m_xTargetAngles = m_xAngles;
    m_fFOV = rxPhase.GetFieldOfView();
    m_fBulletSpin += rxPhase.GetBulletSpinRate() * fDt;
    if (m_bImpactReached)
        m_fImpactSpin += rxPhase.GetBulletSpinRate() * -0.8f * fDt;
    // Waiting for the bullet camera's sounds: Talmor_Bullet_Camera::UpdateSounds(), the travel loop following
    // the bullet and the countdown sound once the time left passes its time.
    u32 i = m_uLastPassedNode;
    while (i + 1 < m_uNumPathNodes)
    {
        const Kelto_Vector_3& xNext = m_axPaths[i + 1].m_xPosition;
        if ((m_xBulletPosition - xNext).Dot(xNext - m_axPaths[i].m_xPosition) < 0.0f)
            break;
        ++i;
    }
    if (i != m_uLastPassedNode)
    {
        rxServices.ReleaseShotUpTo(m_uShotID, i);
        // Waiting for the client actors' held hit reactions: each passed entity hit of a client actor other
        // than the victim plays its reaction, with ApplyVictimHit, TriggerVictimExit and
        // ActivateVictimAnimation of its node (Talmor_ClientEntity_Actor::PlayHeldHitReaction()).
        m_uLastPassedNode = i;
        const u32 uType = m_axPaths[i].GetType();
        if (uType == Node::TYPE_EXITENT || uType == Node::TYPE_STOP)
            m_bImpactReached = true;
        // Waiting for the bullet camera's effects: the impact effects of an exit,
        // Talmor_Bullet_Camera::RunImpactEffects().
    }
}

void Talmor_Bullet_Camera::Stop(bool bFinished)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (bFinished && rxServices.IsServer())
    {
        // Waiting for the server actors' bullet-camera end time: Talmor_ServerEntity_Actor::SetBulletCamEndTime()
        // of the local player's server actor, and of the partner's for a shared sequence.
    }
    if (m_uFullScreenEffect != 0)
        Kelto_FSFX_System::SetValue(m_uFullScreenEffect, 0.0f, m_fFullScreenEffectBlendOut);
    // Waiting for the bullet camera's effects: Talmor_Bullet_Camera::ReleaseEffects(), the bullet model, the
    // trail, the sounds, the mixer preset, the particle filter, the X-ray look and the internals skin.
    rxServices.StopSound(m_iTravelLoopSound);
    delete m_pxPathSpline;
    m_pxPathSpline = nullptr;
    ReleasePhases();
    // Waiting for the client physical objects' bullet-camera hold: Kelto_ClientEntity_PhysicalObject::ExitBulletCam()
    // of each hit entity and of the firer.
    for (u32 u = 0; u < m_uNumPathNodes; ++u)
        m_axPaths[u].SetWoundRecord(nullptr);
    m_uNumPathNodes = 0;
    m_uFirerGuid = uNONE;
    rxServices.ReleaseShot(m_uShotID);
    SetVictim(uNONE);
    BC().fTimeScale = 1.0f;
    Talmor_RotatingCameraAnalyser::Clear();
    // Waiting for the HUD handler's bullet-camera state: Talmor_Actor_HUDHandler::SetBulletCamState(false); the
    // input handler then re-selects its control map.
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        if (Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler())
            pxInput->SelectControlMap();
    m_bSynchronised = false;
}

void Talmor_Bullet_Camera::SendSequence(const Talmor_BulletCamRecord::Record*)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    u32 uFirerPlayer = KELTO_GUID_UNREGISTERED;
    const bool bFirer = rxServices.FindFirer(m_uFirerGuid, uFirerPlayer);
    if (m_bSynchronised)
    {
        if (!bFirer)
            return;
        Record xRecord;
        xRecord.uFirerGuid = m_uFirerGuid;
        xRecord.uNumNodes = m_uNumPathNodes;
        for (u32 u = 0; u < m_uNumPathNodes; ++u)
            xRecord.axNodes[u] = m_axPaths[u];
        xRecord.fScore = m_fScore;
        xRecord.uSequenceBlueprint = m_uSequenceBlueprint;
        xRecord.uSequenceID = m_auIDs[0];
        xRecord.uStartPhaseID = m_auIDs[1];
        xRecord.uTravelPhaseID = m_auIDs[2];
        xRecord.uHitPhaseID = m_auIDs[3];
        xRecord.bStartPhaseDropped = m_bStartPhaseDropped;
        xRecord.uNumDamagedBodyParts = 0;
        Kelto_BitPacker xPacker(1024);
        if (!Talmor_BulletCamRecord::Pack(xRecord, xPacker))
            return;
        u32 uSize = 0;
        const u8* pData = xPacker.GetPackedData(uSize);
        rxServices.Send(TALMOR_MSGID_SYNCHRONISED_BULLETCAM, KELTO_GUID_SERVER, uFirerPlayer, pData, uSize);
        return;
    }
    rxServices.HoldShotUnshared(m_uShotID);
    if (rxServices.IsServer())
        return;
    const f32 fRemaining = GetRemainingTime();
    rxServices.Send(TALMOR_MSGID_REMOTELOCAL_BULLETCAM, m_uFirerGuid, m_uFirerGuid, &fRemaining, sizeof(fRemaining));
}

void Talmor_Bullet_Camera::StartFromMessage(const Talmor_Actor_Camera& rxActorCamera, const Kelto_Message& rxMessage)
{
    if (IsActive())
    {
        if (m_bSynchronised && Services().IsServer())
            return;
        Stop(false);
    }
    Record xRecord;
    if (const char* szWhy = Talmor_BulletCamRecord::Unpack(static_cast<const u8*>(rxMessage.GetConstData()),
                                                           rxMessage.GetDataSize(), xRecord))
    {
        KELTO_ASSERTF(false, "Bullet camera sequence refused: %s", szWhy);
        return;
    }
    const Kelto_Blueprint* pxSequence = BulletCamBlueprint(xRecord.uSequenceBlueprint);
    if (!pxSequence)
        return;
    CopyFromActorCamera(rxActorCamera);
    Start(xRecord.axNodes, xRecord.uNumNodes, xRecord.uFirerGuid, 0, pxSequence, xRecord.fScore, true, &xRecord);
}
