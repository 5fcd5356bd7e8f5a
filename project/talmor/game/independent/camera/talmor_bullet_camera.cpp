/*
 * Plays a camera sequence that follows a bullet along its path to a victim. Start copies the path
 * nodes, holds the entities they hit, chooses damaged body parts and up to three phases, and
 * starts the first. Update steps the phases, takes pose and bullet position from the current one
 * and triggers what lies at the nodes passed. Stop undoes the setup, even a half-made one after a
 * failed Start. A shared sequence is packed and sent, and StartFromMessage feeds the received
 * choices back through Start. Time scale and console switches sit in one static block.
 */
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/fsfx/kelto_fsfx_registry.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/shakes/kelto_shake_system.h"
#include "kelto/independent/sound/kelto_sound_mixer.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_actors.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_model.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_victims.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "project/talmor/game/independent/core/talmor_maths.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/camera/talmor_rotatingcameraanalyser.h"
#include "project/talmor/game/independent/camera/talmor_trackingcamerapath.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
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
// Lower bound for the time scale a phase asks for, so the published scale stays above zero. A game
// time scale of exactly zero is what Update and RenderBullet read as a pause.
constexpr f32 fMIN_TIME_SCALE = 1e-5f;
constexpr u32 uVICTIM_HIT_SHAKE = 0xB5115ADAu;
constexpr u32 uPARAM_START_SOUND = 0xFFCE51DFu;

// Console switches and read-outs together with the published time scale. Start writes the "Last"
// values for display, ChoosePhases reads the "Force" values while bForceActive is set, and the
// rest are read where the effect in question is started or drawn.
struct BulletCamItems
{
    // While this is false IsEffectInProjection refuses every effect, whatever its position.
    bool bProjectPFXRenderEnabled = false;
    // Chooses between testing two corners of an effect's box and testing its position alone.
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
    // Factor on the score after an attempt and its mirrored try have both failed. With 0.5 a score
    // of 80 draws again at 40 and then at 20, so lists with score ranges can offer other phases.
    f32 fRetryScoreAdjustment = 0.5f;
    f32 fTimeScale = 1.0f;
};

// A function-local static, so the block exists from its first use onwards and the addresses handed
// to the console stay valid while the program runs.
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
    // The step for phases and bullet spin comes from here. The game time scale is read beside it
    // purely as a pause test, so the step is not multiplied by the scale a phase asks for.
    f32 GetRealFrameTime() override { return Kelto_Timers::GetFrameTime(); }
    f32 GetGameTimeScale() override { return Kelto_Timers::GetGameTimeScale(); }
    // A non-zero value makes AdvancePhase end the sequence. Without a local player or an input
    // handler the answer is 0, which means no skip.
    f32 GetSkipControl() override
    {
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        const Talmor_Actor_InputHandler* pxInput = pxPlayer ? pxPlayer->GetInputHandler() : nullptr;
        return pxInput ? pxInput->GetControlValue(uBULLETCAM_SKIP_CONTROL) : 0.0f;
    }
    bool IsMultiplayer() override { return Talmor_Settings::IsMultiplayer(); }
    bool IsServer() override { return Talmor_Settings::IsServer(); }
    // The GUID written is the local player's; the firer's actor only decides the result. Without
    // that actor the output is left untouched, and with the actor but no local player it becomes
    // KELTO_GUID_UNREGISTERED while the result is still true.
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
        // The message buffer has no handling of its own for a sequence the partner does not see: the
        // shot's held messages follow the bullet as a shared sequence's do, released node by node and
        // flushed at the end, so the partner meets each effect when this machine's bullet reaches it.
    }
    void SetHUDShown(bool bShown) override { Talmor_Actor_HUDHandler::SetHUDEnabled(bShown, bShown ? 0 : 11); }
    // Zeroes the bullet camera end time on the server's actor of the local player and, for a
    // shared sequence, on the partner's. A player, player info or actor that cannot be found is
    // passed over, and a missing own actor does not keep the partner's from being set.
    void MarkSequenceEnd(bool bPartnerToo) override
    {
        const Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer();
        if (Talmor_ServerEntity_Actor* pxOwn =
                pxPlayer ? Talmor_ServerEntity_Actor::FindByGUID(pxPlayer->GetActorGuid()) : nullptr)
            pxOwn->SetBulletCamEndTime(0.0f);
        if (!bPartnerToo)
            return;
        // Only the other player's GUID is known here, so the partner's actor is reached through
        // the player info and the puppet it names.
        const Talmor_ClientEntity_PlayerInfo* pxPartner =
            Talmor_ClientEntity_PlayerInfo::FindByGUID(Talmor_Game_Core::GetOtherPlayerGuid());
        if (Talmor_ServerEntity_Actor* pxOther =
                pxPartner ? Talmor_ServerEntity_Actor::FindByGUID(pxPartner->GetPuppetGUID()) : nullptr)
            pxOther->SetBulletCamEndTime(0.0f);
    }
    void Send(u16 usID, u32 uTo, u32 uFrom, const void* pData, u32 uSize) override
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0, pData);
        KELTO_ASSERT(pxMessage, "Failed to create network message");
        // The test repeats the assert's condition so that a failed allocation drops the message
        // instead of using a null pointer.
        if (!pxMessage)
            return;
        pxMessage->SetToGuid(uTo);
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetGuaranteedDelivery(true);
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
    s32 PlaySound(u32 uEvent, const Kelto_Vector_3* pxPosition) override
    {
        // -1 is the handle for no sound. It is returned when the event does not exist, and the
        // handle methods below take a negative value as nothing to do, so callers can store the
        // result unchecked.
        s32 iHandle = -1;
        if (Kelto_SoundEvent* pxEvent = Kelto_SoundEvent_System::GetEvent(uEvent, false))
            Kelto_SoundEvent_System::PlayEvent(pxEvent, &iHandle, pxPosition);
        return iHandle;
    }
    bool IsSoundPlaying(s32 iHandle) override { return iHandle >= 0 && Kelto_SoundEvent_System::IsEventPlaying(iHandle); }
    // The handle is taken by reference and ends as -1 in either case, so a second stop does
    // nothing. StopLoopSounds and ShutdownSounds may both run over the same handle and rely on
    // this.
    void StopSound(s32& riHandle) override
    {
        if (riHandle >= 0)
            Kelto_SoundEvent_System::StopEvent(&riHandle);
        riHandle = -1;
    }
    void MoveSound(s32 iHandle, const Kelto_Vector_3& xPosition) override
    {
        if (iHandle >= 0)
            Kelto_SoundEvent_System::SetEventPosition(iHandle, &xPosition);
    }
    void QueueMixerPreset(u32 uPreset) override { Kelto_Sound_Mixer_System::QueuePreset(uPreset, -1.0f); }
    void UnqueueMixerPreset(u32 uPreset) override { Kelto_Sound_Mixer_System::UnqueuePreset(uPreset, -1.0f); }
};

// Returns the pointer by reference so that SetServices can assign to it.
Talmor_Bullet_Camera_Services*& ServicesPointer()
{
    static Talmor_Bullet_Camera_Services* s_px = nullptr;
    return s_px;
}

// Chosen anew on each call: the services that were set, or the game's own when the pointer is
// null. A replacement therefore takes effect at once, even in the middle of a sequence.
Talmor_Bullet_Camera_Services& Services()
{
    static BulletCamGameServices s_xGame;
    return ServicesPointer() ? *ServicesPointer() : s_xGame;
}

// The hash of entry uID (from 1) of a two-digit numbered list.
u32 ListEntry(u32 uPrefix, u32 uID)
{
    char acDigits[12];
    // The ID is padded to two digits and hashed on with the prefix as seed, so entry 3 ends in
    // "03" and entry 12 in "12". The buffer holds the ten digits of the largest 32-bit ID and the
    // terminator.
    std::snprintf(acDigits, sizeof(acDigits), "%02u", uID);
    return Kelto_GetHashID_FromSeed(uPrefix, acDigits);
}

// A zero hash stands for no blueprint and gives null without a lookup. Callers pass optional
// parameters straight in and test the result.
const Kelto_Blueprint* BulletCamBlueprint(u32 uHash)
{
    return uHash ? Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uBLUEPRINT_TYPE, uHash) : nullptr;
}

// The same zero rule as for the bullet camera blueprints; ChoosePhases depends on it for phase
// slots that stayed empty.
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
    // Fixed room on the stack. Entries that pass the score test after it is full are left out of
    // the draw.
    Candidate axCandidates[Talmor_Bullet_Camera::uMAX_CANDIDATES];
    u32 uNumCandidates = 0;
    f32 fTotal = 0.0f;
    // Set before the early returns, so a choice of 0 comes with a zero blueprint hash.
    ruBlueprint = 0;
    const u32 uCount = rxSequence.CountHashedParameters(uPrefix, 2);
    for (u32 uID = 1; uID <= uCount; ++uID)
    {
        const u32 uEntry = ListEntry(uPrefix, uID);
        const f32 fMin = rxSequence.GetBlueprintValueFloat(Kelto_GetHashID_FromSeed(uEntry, ".MinScore"), 0.0f);
        const f32 fMax = rxSequence.GetBlueprintValueFloat(Kelto_GetHashID_FromSeed(uEntry, ".MaxScore"), 1e30f);
        // Both ends of the range are inclusive. An entry without limits gets 0 to 1e30 and so
        // accepts any ordinary score from zero up.
        if (fMin > fScore || fMax < fScore)
            continue;
        if (uNumCandidates == Talmor_Bullet_Camera::uMAX_CANDIDATES)
        {
            KELTO_ASSERT(false, "Too many valid phases for this score.");
            continue;
        }
        const u32 uHash = rxSequence.GetBlueprintValueHash(uEntry, 0);
        // Without damaged body parts a phase that needs them is left out, unless its blueprint
        // also allows it to run without. An entry whose hash names no phase stays in the draw, and
        // picking it leaves that slot without a phase.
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
    // No candidates, or a weight sum of zero, means that this list gives no phase. The caller can
    // still build a sequence from the other lists.
    if (uNumCandidates == 0 || fTotal <= 0.0f)
        return 0;
    // Walks the weights and takes each one off the random number until it falls inside one. With
    // weights 1 and 3 the total is 4; a draw of 2.5 passes the first, leaves 1.5, and lands in the
    // second.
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

// A help request prints the text and leaves the time scale as it is.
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

// Registers a value the console can show but not change, because the code writes it. When no
// variable comes back there is nothing to mark.
void AddReadOnlyUInt(const Kelto_UnicodeChar* wszName, unsigned* puValue, unsigned uLower, unsigned uUpper)
{
    if (Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_UInt(wszName, puValue, uLower, uUpper))
        pxVar->SetReadOnly();
}
} // namespace

// The console gets the addresses of the fields in the static block, so a value typed there is seen
// by the next read in this code and needs no callback.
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
    // The sequence ID is clamped again in ChoosePhases to the number of sequences the blueprint
    // has. The phase IDs are not, and one without a list entry leaves its slot empty.
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.SequenceID", &c.uForceSequenceID, 1, 16);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.StartPhaseID", &c.uForceStartPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.TravelPhaseID", &c.uForceTravelPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_UInt(u"Talmor.BulletCam.ForceSequence.HitPhaseID", &c.uForceHitPhaseID, 1, 16);
    Kelto_CommandConsole::AddVar_Float(u"Talmor.BulletCam.RetryScoreAdjustment", &c.fRetryScoreAdjustment, 0.0f, 1.0f);
    Kelto_CommandConsole::AddCmd_Void(u"SetTimeScaleToPoint03", &Command_SetTimeScaleToPoint03);
}

Talmor_Bullet_Camera_Services& Talmor_Bullet_Camera::GetServices() { return Services(); }

// The bare pointer is kept, so the caller has to keep the object alive until another is set. Null
// goes back to the game's own services.
void Talmor_Bullet_Camera::SetServices(Talmor_Bullet_Camera_Services* pxServices) { ServicesPointer() = pxServices; }

// One value for all bullet cameras: the current phase's scale during a sequence, and 1 again after
// Stop.
f32 Talmor_Bullet_Camera::GetTimeScale() { return BC().fTimeScale; }

Talmor_Bullet_Camera::Talmor_Bullet_Camera(u32 uOwnerGuid) : Talmor_Actor_Camera(uOwnerGuid)
{
    // Identity until RenderBullet works out the real orientation; Start sets the same value for
    // each new shot.
    m_xBulletOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

// A running sequence is stopped first, because Stop still needs the nodes and phases to let go of
// the held entities. It leaves no phases, no spline and no nodes, so the lines after it have work
// only when the camera was idle but still held some of these.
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

// Zero is the value for "none" in the effect and skin hashes that Stop, PlayImpactEffects and
// CreateBulletModel test, so clearing them keeps the settings of an earlier sequence from being
// applied under the new owner.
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
    // Assigns the base part alone, so pose, field of view and actor GUID come from the player's
    // camera while path, phases and sounds stay as they are. The copied actor GUID is later the
    // attacker in ApplyVictimHit.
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

// Both counters go back to 0 with the phases, so no slot of a destroyed phase counts as filled.
// ChoosePhases runs this before each try and can then append from slot 0.
void Talmor_Bullet_Camera::ReleasePhases()
{
    for (u32 u = 0; u < m_uNumPhases; ++u)
        Talmor_BulletCam_PhaseFactory::Destroy(m_apxPhases[u]);
    m_uNumPhases = 0;
    m_uCurrentPhase = 0;
}

// Reflects the view to the other side of the line along q. For q = (0, 0, 1) a direction of (0.6,
// 0, -0.8) becomes (-0.6, 0, -0.8). A second call with the same q restores the first state, and
// ChoosePhases relies on that to return from a failed mirrored try.
void Talmor_Bullet_Camera::MirrorSide(const Kelto_Vector_3& q)
{
    Kelto_Matrix_3x3 Q;
    Kelto_Matrix_3x3::FromDirection(Q, q);
    // Into q's frame (the matrix's own product undoes it), x negated, and back.
    Kelto_Vector_3 xLocal = Q * m_xAwayDirection;
    xLocal.x = -xLocal.x;
    m_xAwayDirection = xLocal * Q;
    MirrorDamagedBodyParts(Q);
    m_bMirrored = !m_bMirrored;
}

// Builds the sequence in a fixed order: path, holds, victim, body parts, phases, first segment,
// bullet model, first phase and last the message. Each step reads what the earlier ones left.
// pxReplay is null for a shot fired on this machine and otherwise carries the choices to repeat. A
// step that fails calls Stop(false), which releases whatever was already set up.
void Talmor_Bullet_Camera::Start(const Talmor_BulletPathNode* pxNodes, u32 uCount, u32 uFirerGuid, u32 uShotID,
                                 const Kelto_Blueprint* pxBulletCam, f32 fScore, bool bSynchronise,
                                 const Talmor_BulletCamRecord::Record* pxReplay)
{
    // A new shot replaces a running sequence, which lets its own entities and messages go first.
    if (IsActive())
        Stop(false);
    Talmor_Bullet_Camera_Services& rxServices = Services();
    // Stop shows the HUD again, and the failing returns below pass through it too.
    rxServices.SetHUDShown(false);
    m_uShotID = uShotID;
    SetPathNodes(pxNodes, uCount);
    m_uPathCursor = 0;
    m_uLastPassedNode = 0;
    m_uFirerGuid = uFirerGuid;
    // Decides about messages: a replay sends neither teleports nor the sequence, so two machines
    // do not answer each other.
    m_bLocalStart = pxReplay == nullptr;
    m_fScore = fScore;
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    Kelto_Vector_3 xHeldAt;
    Kelto_Matrix_3x3 xHeldOrientation;
    if (rxActors.IsActor(uFirerGuid))
        rxActors.EnterBulletCam(uFirerGuid, nullptr, false, true, xHeldAt, xHeldOrientation);
    m_fBulletSpin = m_fImpactSpin = 0.0f;
    m_bImpactReached = m_bImpactEffectsDone = false;
    m_xBulletOrientation = Kelto_Matrix_3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    u32 uPrimary = 0;
    u32 uPosesApplied = 0;
    // Starts at node 1 because the bullet leaves from node 0. That also lets 0 mean "no victim
    // found" in uPrimary and makes the node before the victim readable further down.
    for (u32 u = 1; u < m_uNumPathNodes; ++u)
    {
        const Node& rx = m_axPaths[u];
        if (rx.GetType() != Node::TYPE_HITENT)
            continue;
        // Null for a hit that carries no wound record.
        const Kelto_Vector_3* pxWoundAt = rx.GetCameraRecord() ? &rx.GetCameraRecord()->m_xPosition : nullptr;
        if (rxActors.IsActor(rx.m_uEntityGuid))
        {
            // When a locally fired shot holds an actor and gets a pose back, that pose is sent as
            // a teleport to the actor's GUID.
            if (rxActors.EnterBulletCam(rx.m_uEntityGuid, pxWoundAt, (rx.m_uTypeAndFlags & Node::FLAG_ACTOR) != 0,
                                        false, xHeldAt, xHeldOrientation) &&
                m_bLocalStart)
                SendTeleport(rx.m_uEntityGuid, xHeldAt, xHeldOrientation);
            // A replay freezes each victim in the pose the shooter's machine saw it hit in.
            const u32 uBothFlags = Node::FLAG_VICTIM | Node::FLAG_ACTOR;
            // Poses are handed out in path order to nodes that carry both flags, the order in
            // which SendSequence stores them. The smaller of the recorded count and the array size
            // bounds the index.
            if (pxReplay && (rx.m_uTypeAndFlags & uBothFlags) == uBothFlags &&
                uPosesApplied < Kelto_Maths::Min(pxReplay->uNumVictimPoses, Talmor_BulletCamRecord::uMAX_VICTIM_POSES))
                rxActors.ApplyVictimPose(rx.m_uEntityGuid, pxReplay->axVictimPoses[uPosesApplied++]);
        }
        else
            rxActors.EnterBulletCam(rx.m_uEntityGuid, pxWoundAt, (rx.m_uTypeAndFlags & Node::FLAG_VICTIM) != 0, false,
                                    xHeldAt, xHeldOrientation);
        // The first flagged node on the path wins, so of several victims the one met first is the
        // one looked at.
        if (uPrimary == 0 && (rx.m_uTypeAndFlags & Node::FLAG_VICTIM))
            uPrimary = u;
    }
    // Nothing to look at or nothing to play. The entities held in the loop above are let go again
    // by Stop.
    if (uPrimary == 0 || !pxBulletCam)
    {
        Stop(false);
        return;
    }
    m_xBulletPosition = m_axPaths[0].m_xPosition;
    // Direction of the last leg into the victim, not of the whole path, so a deflected bullet is
    // judged by how it arrives. The away direction looks back along it: for a bullet flying along
    // (0, 0, 1) it is (0, 0, -1).
    Kelto_Vector_3 q = m_axPaths[uPrimary].m_xPosition - m_axPaths[uPrimary - 1].m_xPosition;
    q.Normalise();
    m_xAwayDirection = -q;
    // Needs the path nodes, from which it lists the victim's effects, and has to come before
    // ChooseDamagedBodyParts, which works on the victim set here.
    SetVictim(m_axPaths[uPrimary].m_uEntityGuid);
    // A container is looked at from the side it was hit on; a physical object keeps the bullet's line.
    Kelto_Vector_3 xContainerAway;
    if (rxActors.GetContainerAwayDirection(m_axPaths[uPrimary].m_uEntityGuid, m_axPaths[uPrimary].m_xPosition,
                                           xContainerAway))
        m_xAwayDirection = xContainerAway;
    const Kelto_Blueprint* pxChosen = pxBulletCam;
    // Comes after the away direction is settled, since the body part directions start from it. A
    // blueprint returned for the first body part replaces the one passed in.
    if (const Kelto_Blueprint* pxPartOverride = ChooseDamagedBodyParts(pxReplay))
        pxChosen = pxPartOverride;
    // A sequence the partner does not share may use another blueprint in multiplayer. An unset or
    // unknown override keeps the current choice.
    if (m_bLocalStart && !bSynchronise && rxServices.IsMultiplayer())
        if (const Kelto_Blueprint* pxOverride =
                BulletCamBlueprint(pxChosen->GetBlueprintValueHash(uPARAM_MULTIPLAYER_OVERRIDE, 0)))
            pxChosen = pxOverride;
    // The hash after both overrides is what SendSequence stores. A replay starts from it and skips
    // both, so they are not applied twice.
    m_uSequenceBlueprint = pxChosen->GetHashID();
    // The sign of the cross product's y tells on which side of the shot the view lies. With the
    // two directions parallel the product is zero and the result is false.
    m_bMirrored = (GetFocusDirection() ^ q).y < 0.0f;
    // The phases are validated for the kind of sequence this is.
    m_bSynchronised = bSynchronise;
    const u32 uNumSequences = pxChosen->CountHashedParameters(uSEQUENCE_LIST, 2);
    if (uNumSequences == 0 || !ChoosePhases(*pxChosen, uNumSequences, pxReplay))
    {
        Stop(false);
        return;
    }
    // Damaged body parts are shown only by a phase that looks at them.
    bool bVignette = false;
    for (u32 u = 0; u < m_uNumPhases; ++u)
        bVignette |= m_apxPhases[u]->UsesVignette();
    // Setting the count to 0 is enough: GetFocusDirection then falls back to the away direction,
    // and the body part loops find nothing to do.
    if (!bVignette)
        m_uNumDamagedBodyParts = 0;
    m_uFullScreenEffect = pxChosen->GetBlueprintValueHash(uPARAM_FSFX_TEMPLATE, 0);
    m_fFullScreenEffectWeight = pxChosen->GetBlueprintValueFloat(uPARAM_FSFX_WEIGHT, 0.0f);
    m_fFullScreenEffectBlendOut = pxChosen->GetBlueprintValueFloat(uPARAM_FSFX_BLEND_OUT, 0.0f);
    m_fFullScreenEffectBlendIn = pxChosen->GetBlueprintValueFloat(uPARAM_FSFX_BLEND_IN, 0.0f);
    m_uBulletSkin = pxChosen->GetBlueprintValueHash(uPARAM_BULLET_SKIN, 0);
    m_uBulletImpactSkin = pxChosen->GetBlueprintValueHash(uPARAM_BULLET_IMPACT_SKIN, 0);
    m_uTrailEffect = pxChosen->GetBlueprintValueHash(uPARAM_TRAIL_EFFECT, 0);
    m_uImpactAttachment = pxChosen->GetBlueprintValueHash(uPARAM_IMPACT_ATTACHMENT, 0);
    // Blended in here and blended out by Stop, which tests the same hash.
    if (m_uFullScreenEffect != 0 && !BC().bDisableAllFSFX)
        Kelto_FSFX_System::SetValue(m_uFullScreenEffect, m_fFullScreenEffectWeight, m_fFullScreenEffectBlendIn);
    // Sets the spline, direction and length of the first leg, so it has to succeed before the
    // bullet model is made and the first phase starts.
    if (!NextPathSegment())
    {
        Stop(false);
        return;
    }
    CreateBulletModel(q);
    if (m_uFirerWeaponEffect != 0 && m_uFirerGuid != uNONE)
        Talmor_BulletCam_Actors::Get().PlayWeaponEffect(m_uFirerGuid, m_uFirerWeaponEffect);
    m_uCurrentPhase = 0;
    m_apxPhases[0]->Start();
    // Field of view and time scale are taken over at once, so they already fit the first phase
    // before Update has run.
    m_fFOV = m_apxPhases[0]->GetFieldOfView();
    BC().fTimeScale = Kelto_Maths::Max(m_apxPhases[0]->GetTimeScale(), fMIN_TIME_SCALE);
    // The start phase's sound, or the travel phase's when there is no start phase. A start phase
    // dropped as invalid keeps its blueprint hash, so its sound is still the one played.
    const Kelto_Blueprint* pxSoundPhase = PhaseBlueprint(m_uStartPhaseBlueprint);
    if (!pxSoundPhase)
        pxSoundPhase = PhaseBlueprint(m_uTravelPhaseBlueprint);
    if (pxSoundPhase)
        if (const u32 uStartSound = pxSoundPhase->GetBlueprintValueHash(uPARAM_START_SOUND, 0))
            rxServices.PlaySound(uStartSound, nullptr);
    InitialiseSounds();
    // The local player's bullet-camera throttle hears of every sequence shown here, a replay of the
    // partner's too: the next shot needs a score past what this one was shown for.
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        pxPlayer->OnBulletCameraShown(m_fScore);
    BulletCamItems& c = BC();
    c.uLastVictim = m_uVictimGuid;
    c.uLastSequenceID = m_auIDs[0];
    c.uLastStartPhaseID = m_auIDs[1];
    c.uLastTravelPhaseID = m_auIDs[2];
    c.uLastHitPhaseID = m_auIDs[3];
    m_bSynchronised = bSynchronise;
    // Comes last because the message carries the final phase choice and, for an unshared sequence,
    // the remaining time of the finished phase list.
    if (m_bLocalStart && rxServices.IsMultiplayer())
        SendSequence(pxReplay);
}

// Tries to put together phases that are valid for this path. An attempt draws a sequence and its
// three phases and tests them; when that fails, the same phases are tested once more with the view
// mirrored. On failure the phases are destroyed and the result is false. Retries lower m_fScore,
// and the lowered score is the one that is reported and sent.
bool Talmor_Bullet_Camera::ChoosePhases(const Kelto_Blueprint& rxBulletCam, u32 uNumSequences,
                                        const Talmor_BulletCamRecord::Record* pxReplay)
{
    BulletCamItems& c = BC();
    const bool bFixed = pxReplay || c.bForceActive;
    // A replay or a forced sequence has nothing to draw, so a second attempt would repeat the
    // first. Its mirrored try still takes place.
    s32 iAttempts = bFixed ? 1 : 3;
    bool bMirrorPending = false;
    bool bSuccess = false;
    bool bDropStart = false;
    // Taken once before the loop so that the flip and the flip back use the same axis. As the axis
    // is the away direction itself, a flip leaves that direction alone and changes the body part
    // directions and m_bMirrored.
    const Kelto_Vector_3 q = -m_xAwayDirection;
    const Kelto_Blueprint* pxSequence = nullptr;
    u32 auBlueprints[3] = {};
    // The pending mirror is part of the condition because the last attempt has already brought the
    // counter to 0 when its mirrored try is due.
    while (!bSuccess && (iAttempts > 0 || bMirrorPending))
    {
        ReleasePhases();
        if (!bMirrorPending)
        {
            --iAttempts;
            // The list positions of sequence, start, travel and hit phase, in this order. Start
            // shows them in the console and SendSequence packs them.
            m_auIDs[0] = m_auIDs[1] = m_auIDs[2] = m_auIDs[3] = 1;
            if (pxReplay)
                m_auIDs[0] = pxReplay->uSequenceID;
            else if (c.bForceActive)
                m_auIDs[0] = Kelto_Maths::ClampToRange(static_cast<u32>(c.uForceSequenceID), 1u, uNumSequences);
            else
                m_auIDs[0] = static_cast<u32>(Kelto_Random::GetInt(1, static_cast<int>(uNumSequences)));
            pxSequence = BulletCamBlueprint(rxBulletCam.GetBlueprintValueHash(ListEntry(uSEQUENCE_LIST, m_auIDs[0]), 0));
            // An unknown sequence blueprint uses up the attempt, with no mirrored try and no
            // change to the score.
            if (!pxSequence)
                continue;
            const u32 auLists[3] = {uSTART_PHASE_LIST, uTRAVEL_PHASE_LIST, uHIT_PHASE_LIST};
            for (u32 k = 0; k < 3; ++k)
            {
                if (bFixed)
                {
                    // Position 0 is a valid answer here and means that the list gave no phase, so
                    // a replay keeps that slot empty as well.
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
        // Worked out anew in each pass, so a start phase dropped in a failed try is not dropped in
        // the next one for that reason. A replay begins with the recorded decision.
        bDropStart = pxReplay && pxReplay->bStartPhaseDropped;
        // A working copy, because the loop below can empty slots and the mirrored try has to begin
        // again from the full choice.
        u32 auUsed[3] = {auBlueprints[0], auBlueprints[1], auBlueprints[2]};
        const Kelto_Blueprint* apx[3] = {PhaseBlueprint(auUsed[0]), PhaseBlueprint(auUsed[1]), PhaseBlueprint(auUsed[2])};
        for (u32 k = 0; k < 3; ++k)
        {
            if (!apx[k])
                continue;
            Talmor_BulletCam_Phase* pxPhase = nullptr;
            // A phase that cannot be created empties its own slot and leaves the others in the
            // running.
            if (!Talmor_BulletCam_PhaseFactory::CreatePhaseFromBlueprint(apx[k], pxPhase) || !pxPhase)
            {
                auUsed[k] = 0;
                apx[k] = nullptr;
                continue;
            }
            pxPhase->SetBulletCamera(this);
            // Each phase sees the blueprints of all three slots, so one can take account of its
            // neighbours before the links exist.
            pxPhase->Initialise(apx[0], apx[1], apx[2]);
            m_apxPhases[m_uNumPhases++] = pxPhase;
            if (k == 0)
                m_uFirerWeaponEffect = apx[0]->GetBlueprintValueHash(uPARAM_FIRER_WEAPON_EFFECT, 0);
            else
            {
                // Set by the travel phase and then again by the hit phase, so with both present
                // the hit phase's countdown sound and time are the ones that count.
                m_uCountdownSound = apx[k]->GetBlueprintValueHash(uPARAM_COUNTDOWN_SOUND, 0);
                m_fCountdownSoundTime = apx[k]->GetBlueprintValueFloat(uPARAM_COUNTDOWN_TIME, 0.0f);
                // A travel phase that shows the hit itself makes a separate hit phase needless.
                // Its slot is emptied before the loop gets there, and GetEffectsPhaseBlueprint
                // then falls back to the travel phase.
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
            // A loop of its own, as a phase can be linked to its successor only once that one has
            // been created. The first and last get null on the open side.
            for (u32 u = 0; u < m_uNumPhases; ++u)
                m_apxPhases[u]->Link(u > 0 ? m_apxPhases[u - 1] : nullptr,
                                     u + 1 < m_uNumPhases ? m_apxPhases[u + 1] : nullptr);
            bSuccess = true;
            for (u32 u = 0; u < m_uNumPhases; ++u)
            {
                const bool bValid = m_apxPhases[u]->IsValid(m_axPaths, 0, m_uNumPathNodes - 1, m_bSynchronised);
                // An invalid start phase does not fail the try while another phase follows; it is
                // marked to be left out. An invalid travel or hit phase fails the whole try.
                if (!bValid && u == 0 && m_uStartPhaseBlueprint != 0 && m_uNumPhases > 1)
                    bDropStart = true;
                else if (!bValid)
                    bSuccess = false;
            }
        }
        if (!bSuccess)
        {
            // The first failure sets the flag and flips the view for another go at the same
            // phases. The second clears it, lowers the score and flips the view back, so the next
            // draw starts from the original side.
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
    // Done after the loop so that rejected tries need no clean-up of this kind. The remaining
    // phases move down one slot because Start begins with slot 0. The start phase's list position
    // and the drop flag are kept for the message, so a replay leaves it out too.
    if (bDropStart && m_uStartPhaseBlueprint != 0 && m_uNumPhases > 1)
    {
        Talmor_BulletCam_PhaseFactory::Destroy(m_apxPhases[0]);
        for (u32 u = 1; u < m_uNumPhases; ++u)
            m_apxPhases[u - 1] = m_apxPhases[u];
        m_apxPhases[--m_uNumPhases] = nullptr;
    }
    return true;
}

// Called when the bullet has come to the end of its segment. True means that a next segment is
// ready and the current phase has been told of the hit; false means that the path is used up and
// the bullet model is gone.
bool Talmor_Bullet_Camera::ReachSegmentEnd()
{
    if (!NextPathSegment())
    {
        ReleaseBulletModel();
        return false;
    }
    if (IsActive())
        m_apxPhases[m_uCurrentPhase]->OnBulletHit();
    return true;
}

// Moves the cursor to the node where the next segment ends and lays a spline over the nodes
// between. False at the end of the path, or when fewer than two points are left for a curve.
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
        // The first segment runs on to a flagged victim, later ones stop at the next entity hit of
        // either kind. With node 1 a plain hit and node 2 the victim, the first segment goes from
        // 0 to 2 and passes node 1. With no such hit ahead it ends at the last node.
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
        // Exit nodes are left out of the curve, except as the end of a segment of two nodes, which
        // would otherwise have a single point.
        const bool bExit = m_axPaths[u].GetType() == Node::TYPE_EXITENT;
        if (bExit && !(u == m_uPathCursor && u == uStart + 1))
            continue;
        // The node right before the end is left out unless the segment starts there. Nodes 0 to 4
        // with an exit at 2 give the points 0, 1 and 4.
        if (u + 1 == m_uPathCursor && u != uStart)
            continue;
        axPoints[uNumPoints++] = m_axPaths[u].m_xPosition;
    }
    if (uNumPoints < 2)
        return false;
    // The camera owns the spline. It is deleted when the next segment is built, in Stop or in the
    // destructor, while the tracking path is handed the same pointer to work with.
    m_pxPathSpline = KELTO_NEW Kelto_Spline;
    m_pxPathSpline->SetControlPoints(uNumPoints, axPoints);
    m_xSegmentDirection = m_xSegmentEnd - m_xSegmentStart;
    m_xSegmentDirection.Normalise();
    m_fPathLength = m_pxPathSpline->GetTotalLength();
    Talmor_TrackingCameraPath::SetPath(m_pxPathSpline, m_xSegmentStart, m_xSegmentDirection, m_fPathLength);
    return true;
}

// Makes the entity at the segment's end the new victim. A node that is no flagged hit clears the
// victim instead, which also empties the effect list.
void Talmor_Bullet_Camera::SetVictimFromCursor()
{
    const Node& rx = m_axPaths[m_uPathCursor];
    SetVictim(rx.GetType() == Node::TYPE_HITENT && (rx.m_uTypeAndFlags & Node::FLAG_VICTIM) ? rx.m_uEntityGuid : uNONE);
}

// The node count serves as the answer for "none", so callers compare with it before indexing.
// Entities can be nested: with hit A, hit B, exit B, exit A at nodes 1 to 4, the search from node
// 1 passes B's exit and gives 4.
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
    // Messages held for the nodes up to this one are let out as the bullet arrives, before the
    // local sounds and effects start.
    Services().ReleaseShotUpTo(m_uShotID, uNode);
    if (bHit)
    {
        // With body parts on show, or with a looping hit sound already running, the separate X-ray
        // sound is played. Starting the looping sound a second time would overwrite the handle of
        // the first, and it could no longer be stopped.
        if (m_uNumDamagedBodyParts > 0 || IsHitSoundPlaying())
            PlayPhaseSound(uPARAM_XRAY_HIT_SOUND);
        else
            PlayHitSound();
        if (Talmor_BulletCam_Actors::Get().IsActor(m_axPaths[uNode].m_uEntityGuid))
            ApplyVictimHit(m_uPathCursor);
    }
    Kelto_Shake_System::StartShakeAtPosition(uVICTIM_HIT_SHAKE, m_xBulletPosition);
}

// Accepts the hit node or the exit node of an entity and does nothing when the bullet does not
// come out again.
void Talmor_Bullet_Camera::TriggerVictimExit(u32 uNode)
{
    const bool bEntity = uNode < m_uNumPathNodes && (m_axPaths[uNode].GetType() == Node::TYPE_HITENT ||
                                                     m_axPaths[uNode].GetType() == Node::TYPE_EXITENT);
    KELTO_ASSERT(bEntity, "Triggering a victim exit on a path index which didn't hit or exit an entity.");
    if (!bEntity)
        return;
    const u32 uExit = FindExitNode(uNode);
    if (uExit == m_uNumPathNodes)
        return;
    // The index of the last effect brings out the ones still waiting. Those already shown are
    // skipped by TriggerVictimEffects.
    if (m_axPaths[uExit].m_uEntityGuid == m_uVictimGuid && m_uNumCurrentVictimEffects > 0)
        TriggerVictimEffects(m_uNumCurrentVictimEffects - 1);
    PlayPhaseSound(uPARAM_EXIT_SOUND);
}

// The position is written on success alone, so on false the caller's value stands.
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
    if (uNode < m_uNumPathNodes)
        Talmor_BulletCam_Actors::Get().PlayHeldHitReaction(m_axPaths[uNode].m_uEntityGuid);
}

// A loop that still plays is kept, so repeated calls do not stack sounds. The handle lets
// UpdateSounds carry the sound along with the bullet.
void Talmor_Bullet_Camera::PlayTravelLoopSound(u32 uEvent)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (uEvent == 0 || rxServices.IsSoundPlaying(m_iTravelLoopSound))
        return;
    m_iTravelLoopSound = rxServices.PlaySound(uEvent, &m_xBulletPosition);
}

// No handle is kept, so the sound plays to its end even when the sequence stops before.
void Talmor_Bullet_Camera::PlayCollisionSound(u32 uEvent)
{
    if (uEvent != 0)
        Services().PlaySound(uEvent, nullptr);
}

// What is left of the current phase plus the full length of those after it. At 0.5 seconds into a
// phase of 2 with one of 3 to follow, the result is 4.5.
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

// Spends one frame's step on the phases. While a phase reports that it is still running, the loop
// goes round until fDt is used up, so the phase's Update has to reduce it. A step of zero, as in a
// pause, changes nothing and does not read the skip control either.
void Talmor_Bullet_Camera::AdvancePhase(f32 fDt)
{
    while (fDt > 0.0f && IsActive())
    {
        if (Services().GetSkipControl() != 0.0f)
        {
            // Puts the index where a natural end leaves it before the sequence is stopped as
            // finished.
            m_uCurrentPhase = m_uNumPhases;
            Stop(true);
            return;
        }
        if (m_apxPhases[m_uCurrentPhase]->Update(fDt))
            continue;
        m_apxPhases[m_uCurrentPhase]->End();
        // The next phase starts within the same frame and gets what is left of the step, so there
        // is no frame without a running phase between the two.
        if (++m_uCurrentPhase < m_uNumPhases)
            m_apxPhases[m_uCurrentPhase]->Start();
        else
        {
            Stop(true);
            return;
        }
    }
}

void Talmor_Bullet_Camera::UpdateSounds(f32 fBefore)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (rxServices.IsSoundPlaying(m_iTravelLoopSound))
        rxServices.MoveSound(m_iTravelLoopSound, m_xBulletPosition);
    // Starts the countdown in the frame in which the remaining time passes its mark. With a mark
    // of 2, a step from 2.01 to 1.99 plays it; in the next frame fBefore is already 1.99 and the
    // test fails.
    if (m_uCountdownSound != 0 && fBefore > m_fCountdownSoundTime && m_fCountdownSoundTime >= GetRemainingTime() &&
        !rxServices.IsSoundPlaying(m_iCountdownLoopSound))
        m_iCountdownLoopSound = rxServices.PlaySound(m_uCountdownSound, &m_xBulletPosition);
}

// One frame: step the phases, take over the pose, move the sounds, then deal with the nodes the
// bullet has passed. The node work comes last because it compares against the bullet position the
// phase has just given.
void Talmor_Bullet_Camera::Update()
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    // Read before the phases move on, since UpdateSounds compares it with the time left
    // afterwards.
    const f32 fBefore = GetRemainingTime();
    f32 fDt = rxServices.GetGameTimeScale() == 0.0f ? 0.0f : rxServices.GetRealFrameTime();
    AdvancePhase(fDt);
    // AdvancePhase can end the sequence, and the phases are then destroyed, so the current one may
    // not be touched.
    if (!IsActive())
        return;
    Talmor_BulletCam_Phase& rxPhase = *m_apxPhases[m_uCurrentPhase];
    BC().fTimeScale = Kelto_Maths::Max(rxPhase.GetTimeScale(), fMIN_TIME_SCALE);
    // The phase starts from the present pose, so whatever it does not write stays as it was.
    Kelto_Vector_3 xPosition = m_xPosition;
    Kelto_Matrix_3x3 xOrientation = m_xOrientation;
    rxPhase.GetCameraState(m_xBulletPosition, xPosition, xOrientation);
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    // Angles and target angles follow the matrix, so the base camera's angle state agrees with the
    // pose shown.
    m_xAngles.FromMatrix(xOrientation);
    m_xTargetAngles = m_xAngles;
    m_fFOV = rxPhase.GetFieldOfView();
    m_fBulletSpin += rxPhase.GetBulletSpinRate() * fDt;
    // After the impact a second spin runs the other way at four fifths of the rate: with a rate of
    // 10 and a step of 0.1 the bullet spin grows by 1 and this one falls by 0.8. RenderBullet
    // turns it into tumbling.
    if (m_bImpactReached)
        m_fImpactSpin += rxPhase.GetBulletSpinRate() * -0.8f * fDt;
    UpdateSounds(fBefore);
    u32 i = m_uLastPassedNode;
    while (i + 1 < m_uNumPathNodes)
    {
        const Kelto_Vector_3& xNext = m_axPaths[i + 1].m_xPosition;
        // A node counts as passed once the bullet is on or beyond the plane through it, square to
        // the leg that leads there. For a leg from z = 0 to z = 10 a bullet at 10 gives 0 and has
        // passed, at 9.9 it has not. The loop can pass several nodes in one frame.
        if ((m_xBulletPosition - xNext).Dot(xNext - m_axPaths[i].m_xPosition) < 0.0f)
            break;
        ++i;
    }
    if (i != m_uLastPassedNode)
    {
        rxServices.ReleaseShotUpTo(m_uShotID, i);
        // Other actors the bullet passes through react as it passes them.
        for (u32 u = m_uLastPassedNode + 1; u <= i; ++u)
            if (m_axPaths[u].GetType() == Node::TYPE_HITENT && m_axPaths[u].m_uEntityGuid != m_uVictimGuid &&
                Talmor_BulletCam_Actors::Get().IsActor(m_axPaths[u].m_uEntityGuid))
            {
                Talmor_BulletCam_Actors::Get().PlayHeldHitReaction(m_axPaths[u].m_uEntityGuid);
                ApplyVictimHit(u);
                TriggerVictimExit(u);
                ActivateVictimAnimation(u);
            }
        m_uLastPassedNode = i;
        const u32 uType = m_axPaths[i].GetType();
        // A bullet that stops has reached its impact but keeps its skin and trail here; one that
        // comes out of an entity also gets the impact look below.
        if (uType == Node::TYPE_EXITENT || uType == Node::TYPE_STOP)
            m_bImpactReached = true;
        if (uType == Node::TYPE_EXITENT)
            PlayImpactEffects();
    }
    UpdateDamagedBodyPartAttachments();
}

// Releases whatever a sequence may hold, whether it has ended, is being replaced or did not get
// past its setup. bFinished marks a sequence that ran out or was skipped, and in that case alone
// the server records the end.
void Talmor_Bullet_Camera::Stop(bool bFinished)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (bFinished && rxServices.IsServer())
        rxServices.MarkSequenceEnd(m_bSynchronised);
    if (m_uFullScreenEffect != 0)
        Kelto_FSFX_System::SetValue(m_uFullScreenEffect, 0.0f, m_fFullScreenEffectBlendOut);
    ReleaseBulletModel();
    // The particle filter a sequence may have left behind goes with it.
    Kelto_PFX_System::SetRenderTypeOverride(nullptr);
    // Counterpart of the override map that ApplyInternalsSkin switches on.
    Kelto_FSFX_System::GetRegistry().DisableOverrideMaps();
    ShutdownSounds();
    m_bExclusiveBodyPart = m_bSecondaryXRay = false;
    // Comes before the victims are let go, as it still works on the skinned entity and its
    // attachments.
    RemoveInternalsSkin();
    delete m_pxPathSpline;
    m_pxPathSpline = nullptr;
    ReleasePhases();
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    // The hit nodes name the entities that Start held, so this runs while the node count still
    // stands. The wound records are given up in the same pass.
    for (u32 u = 0; u < m_uNumPathNodes; ++u)
    {
        if (m_axPaths[u].GetType() == Node::TYPE_HITENT)
            rxActors.ExitBulletCam(m_axPaths[u].m_uEntityGuid);
        m_axPaths[u].SetWoundRecord(nullptr);
    }
    m_uNumPathNodes = 0;
    if (m_uFirerGuid != uNONE && rxActors.IsActor(m_uFirerGuid))
        rxActors.ExitBulletCam(m_uFirerGuid);
    m_uFirerGuid = uNONE;
    // Messages for nodes the bullet did not reach are let out now, so a skipped or failed sequence
    // does not keep them back.
    rxServices.ReleaseShot(m_uShotID);
    // Takes the mark off the last victim. With the node count already at 0 there is no effect list
    // left to build.
    SetVictim(uNONE);
    BC().fTimeScale = 1.0f;
    Talmor_RotatingCameraAnalyser::Clear();
    rxServices.SetHUDShown(true);
    if (Talmor_Player* pxPlayer = Talmor_Game_Core::GetPlayer())
        if (Talmor_Actor_InputHandler* pxInput = pxPlayer->GetInputHandler())
            pxInput->SelectControlMap();
    // Cleared at the end, because MarkSequenceEnd above still reads it to decide about the
    // partner.
    m_bSynchronised = false;
}

// Sends 28 bytes to the victim's GUID: three floats of position, then the rotation as a quaternion
// in the order x, y, z, w.
void Talmor_Bullet_Camera::SendTeleport(u32 uVictimGuid, const Kelto_Vector_3& xPosition,
                                        const Kelto_Matrix_3x3& xOrientation)
{
    const Kelto_Quat xQuat(xOrientation);
    const f32 af[7] = {xPosition.x, xPosition.y, xPosition.z, xQuat.x, xQuat.y, xQuat.z, xQuat.w};
    u8 auc[sizeof(af)];
    // Stored in little-endian order at offsets 0, 4, up to 24, so the layout does not depend on
    // the machine that sends it.
    for (u32 u = 0; u < 7; ++u)
        Kelto_Endian_StoreLEF32(auc + 4 * u, af[u]);
    Services().Send(KELTO_MSGID_TELEPORT, uVictimGuid, m_uFirerGuid, auc, sizeof(auc));
}

// A shared sequence goes to the server as a full record that can be played again. An unshared one
// sends just its remaining time, and does so from a client alone.
void Talmor_Bullet_Camera::SendSequence(const Talmor_BulletCamRecord::Record*)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    u32 uFirerPlayer = KELTO_GUID_UNREGISTERED;
    const bool bFirer = rxServices.FindFirer(m_uFirerGuid, uFirerPlayer);
    if (m_bSynchronised)
    {
        // Without the firer's actor there is no sequence to share, and the local one plays on.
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
        xRecord.uNumDamagedBodyParts = Kelto_Maths::Min(m_uNumDamagedBodyParts, Talmor_BulletCamRecord::uMAX_DAMAGED_BODY_PARTS);
        for (u32 u = 0; u < xRecord.uNumDamagedBodyParts; ++u)
            xRecord.auDamagedBodyParts[u] = m_auDamagedBodyParts[u];
        const u32 uBothFlags = Node::FLAG_VICTIM | Node::FLAG_ACTOR;
        // Runs until the pose array is full. A capture that fails does not raise the count, so the
        // next victim uses the same slot and the stored poses have no gaps.
        for (u32 u = 0; u < m_uNumPathNodes && xRecord.uNumVictimPoses < Talmor_BulletCamRecord::uMAX_VICTIM_POSES; ++u)
            if (m_axPaths[u].GetType() == Node::TYPE_HITENT && (m_axPaths[u].m_uTypeAndFlags & uBothFlags) == uBothFlags &&
                Talmor_BulletCam_Actors::Get().CaptureVictimPose(m_axPaths[u].m_uEntityGuid,
                                                                xRecord.axVictimPoses[xRecord.uNumVictimPoses]))
                ++xRecord.uNumVictimPoses;
        Kelto_BitPacker xPacker(1024);
        // A record that cannot be packed is not sent at all.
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
    // Start has just set the phases going, so this is close to the length of the whole sequence.
    const f32 fRemaining = GetRemainingTime();
    rxServices.Send(TALMOR_MSGID_REMOTELOCAL_BULLETCAM, m_uFirerGuid, m_uFirerGuid, &fRemaining, sizeof(fRemaining));
}

// Plays a sequence that another machine has chosen. The record supplies the path, the phase
// positions, the body parts and the victim poses, so nothing is drawn by chance here.
void Talmor_Bullet_Camera::StartFromMessage(const Talmor_Actor_Camera& rxActorCamera, const Kelto_Message& rxMessage)
{
    if (IsActive())
    {
        // On the server a shared sequence in progress wins over one that arrives. Otherwise the
        // running sequence gives way.
        if (m_bSynchronised && Services().IsServer())
            return;
        Stop(false);
    }
    Record xRecord;
    // Unpack returns the reason as text when it refuses the data and null when the record is good.
    if (const char* szWhy = Talmor_BulletCamRecord::Unpack(static_cast<const u8*>(rxMessage.GetConstData()),
                                                           rxMessage.GetDataSize(), xRecord))
    {
        KELTO_ASSERTF(false, "Bullet camera sequence refused: %s", szWhy);
        return;
    }
    const Kelto_Blueprint* pxSequence = BulletCamBlueprint(xRecord.uSequenceBlueprint);
    if (!pxSequence)
        return;
    // Start does not take over the player's view itself, so the camera gets its pose and actor
    // GUID here first.
    CopyFromActorCamera(rxActorCamera);
    // Shot ID 0 tells the services that this machine holds no messages for the shot.
    Start(xRecord.axNodes, xRecord.uNumNodes, xRecord.uFirerGuid, 0, pxSequence, xRecord.fScore, true, &xRecord);
}

// ---- Victims, damaged body parts and effects ----

namespace
{
using VictimRecord = Talmor_BulletCamVictimRecord;

constexpr u32 uPARAM_PART_BOX_SHAPE = 0xF1543DD3u;
constexpr u32 uPARAM_PART_BOX_RADIUS = 0x263A7914u;
constexpr u32 uPARAM_PART_BOX_LENGTH = 0x5B20B455u;
constexpr u32 uPARAM_PART_LOCATION = 0x714F9FB5u;
constexpr u32 uPARAM_PART_CONTAINER = 0xE7814C81u;
constexpr u32 uPARAM_PART_EXCLUSIVE = 0x7CFA60ABu;
constexpr u32 uPARAM_PART_OVERRIDE = 0x3C3875A6u;
constexpr u32 uPARAM_PART_VIEW_ANGLE = 0x9C5414F2u;
constexpr u32 uPARAM_PART_VIEW_FROM_AWAY = 0xFD5DD23Bu;
constexpr u32 uPARAM_PART_SHOW_WITH_INTERNALS = 0xF7CFB16Cu;
constexpr u32 uPARAM_PART_SKIN_OFF_1 = 0x0F7091E0u;
constexpr u32 uPARAM_PART_SKIN_OFF_2 = 0xF5939FA4u;
constexpr u32 uPARAM_PART_SKIN_ON = 0x6BDA574Eu;
constexpr u32 uPARAM_PART_SKIN_LIST = 0x54C49B67u;
constexpr u32 uPARAM_PART_STATISTIC = 0x35E448CBu;
constexpr u32 uFSFX_INTERNALS_OVERRIDE_MAP = 0xD58C1FB1u;
constexpr u32 uPART_ATTACHMENT_ID_BASE = 0x3FE5C596u;
// A box whose shape parameters are absent: a 0.1 cube half extent.
constexpr f32 fDEFAULT_PART_HALF_EXTENT = 0.1f;

const Kelto_Blueprint* DamagedBodyPartBlueprint(u32 uHash)
{
    return uHash ? Kelto_Blueprint_System::GetBlueprint(Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE, uHash) : nullptr;
}

// The squared distance is compared, so points less than 0.001 apart count as the same.
bool SamePoint(const Kelto_Vector_3& a, const Kelto_Vector_3& b) { return (a - b).MagnitudeSquared() < 1e-6f; }

// Bone values from NO_BONE upwards become uNO_BODY_PART, so the effect code has a single value to
// test for "no part".
u32 VictimPartOf(const Talmor_BulletPathNode& rxNode)
{
    const u32 uBone = rxNode.GetBone();
    return uBone >= Talmor_BulletPathNode::NO_BONE ? Talmor_Bullet_Camera::uNO_BODY_PART : uBone;
}

// The damaged-body-part blueprints a victim can show: those that derive, at any depth, from the
// root and have no children of their own.
template <class F> void ForEachDamagedBodyPartCandidate(F&& fn)
{
    const u32 uType = Talmor_Bullet_Camera::uDAMAGED_BODY_PART_TYPE;
    if (!Kelto_Blueprint_System::HasType(uType))
        return;
    const u32 uCount = Kelto_Blueprint_System::GetNumChildBlueprints(uType, Talmor_Bullet_Camera::uDAMAGED_BODY_PART_ROOT,
                                                                      false);
    for (u32 u = 0; u < uCount; ++u)
    {
        const Kelto_Blueprint* px =
            Kelto_Blueprint_System::GetChildBlueprint(uType, Talmor_Bullet_Camera::uDAMAGED_BODY_PART_ROOT, false, u);
        // A blueprint with direct children only groups others and is passed over; the leaves are
        // the parts that can be shown.
        if (px && Kelto_Blueprint_System::GetNumChildBlueprints(uType, px->GetHashID(), true) == 0)
            fn(*px);
    }
}
} // namespace

// Moves the victim mark and lists the places where the bullet enters, crosses and leaves the
// victim, in that order. TriggerVictimEffects works through this list. The path nodes must be
// loaded, as the list is built from them; uNONE clears the victim and leaves the list empty.
void Talmor_Bullet_Camera::SetVictim(u32 uGuid)
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    if (m_uVictimGuid != uNONE)
        rxVictims.SetVictimMark(m_uVictimGuid, false);
    m_uVictimGuid = uGuid;
    m_uNextVictimEffect = 0;
    m_uNumCurrentVictimEffects = 0;
    m_uWoundEntryEffect = m_uWoundExitEffect = 0;
    if (uGuid == uNONE)
        return;
    rxVictims.SetVictimMark(uGuid, true);
    u32 k = m_uNumPathNodes;
    for (u32 u = 0; u < m_uNumPathNodes; ++u)
        if (m_axPaths[u].GetType() == Node::TYPE_HITENT && m_axPaths[u].m_uEntityGuid == uGuid)
        {
            k = u;
            break;
        }
    if (k == m_uNumPathNodes)
        return;
    const Node& rxHit = m_axPaths[k];
    // The entry comes first, so index 0 is the hit itself, which ApplyVictimHit relies on. A value
    // of -1 marks an effect attached to a bone; other values select a collision effect.
    m_axVictimEffects[0] = VictimEffect{rxHit.m_xPosition, rxHit.m_xNormal, VictimPartOf(rxHit), -1, false};
    m_uNumCurrentVictimEffects = 1;
    u32 n = m_uNumPathNodes;
    for (u32 u = k + 1; u < m_uNumPathNodes; ++u)
        if (m_axPaths[u].GetType() == Node::TYPE_EXITENT && m_axPaths[u].m_uEntityGuid == uGuid)
        {
            n = u;
            break;
        }
    // A bullet that stays inside leaves the entry as the only effect.
    if (n == m_uNumPathNodes)
        return;
    const Node& rxExit = m_axPaths[n];
    const VictimRecord* pxWound = rxHit.GetCameraRecord();
    if (!pxWound)
    {
        // Without a wound record entry and exit are known from the path alone, and both are
        // attached effects.
        m_axVictimEffects[m_uNumCurrentVictimEffects++] =
            VictimEffect{rxExit.m_xPosition, rxExit.m_xNormal, VictimPartOf(rxExit), -1, true};
        return;
    }
    // The wound names its effect blueprint and the materials the bullet went in and out by; its
    // crossings are the points between.
    m_uWoundEntryEffect = m_uWoundExitEffect = pxWound->m_uHitRecordHash;
    const s32 iWoundValue = static_cast<s32>(pxWound->m_uCollisionType);
    // With a wound record uPart of the entry holds a material in place of a bone. The changed
    // value sends it down the collision branch of TriggerVictimEffects, which passes both on.
    m_axVictimEffects[0].uPart = pxWound->m_uEntryMaterial;
    m_axVictimEffects[0].iValue = iWoundValue;
    const u32 uCrossings = pxWound->GetIntersectionCount();
    for (u32 u = 0; u < uCrossings && m_uNumCurrentVictimEffects < uMAX_VICTIM_EFFECTS; ++u)
    {
        const Talmor_BoneIntersection& rxPoint = pxWound->GetIntersection(u);
        // The first crossing is often the entry point itself and would show the same wound twice.
        if (u == 0 && SamePoint(rxPoint.m_xPoint, rxHit.m_xPosition))
            continue;
        const u32 uPart = rxPoint.m_iBone >= 0 && rxPoint.m_iBone < static_cast<s32>(Node::NO_BONE)
                              ? static_cast<u32>(rxPoint.m_iBone)
                              : uNO_BODY_PART;
        m_axVictimEffects[m_uNumCurrentVictimEffects++] =
            VictimEffect{rxPoint.m_xPoint, rxPoint.m_xNormal, uPart, -1, rxPoint.m_bExit};
    }
    const Talmor_BoneIntersection* pxWoundExit = pxWound->GetFirstExit();
    // The path's exit is added unless the wound's first exit lies at the same point and is thus
    // already among the crossings. It also needs a free slot in the list.
    if (m_uNumCurrentVictimEffects < uMAX_VICTIM_EFFECTS &&
        !(pxWoundExit && SamePoint(pxWoundExit->m_xPoint, rxExit.m_xPosition)))
        m_axVictimEffects[m_uNumCurrentVictimEffects++] =
            VictimEffect{rxExit.m_xPosition, rxExit.m_xNormal, pxWound->m_uExitMaterial, iWoundValue, true};
}

const Talmor_Bullet_Camera::VictimEffect& Talmor_Bullet_Camera::GetVictimEffect(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < m_uNumCurrentVictimEffects, "Victim effect index out of range.");
    // An index past the array gives entry 0, so the reference returned refers to a real element.
    return m_axVictimEffects[uIndex < uMAX_VICTIM_EFFECTS ? uIndex : 0];
}

// The hit phase describes sounds and effects of the impact. When there is none, as with a travel
// phase that includes the hit, the travel phase's blueprint takes its place. Null when neither
// exists.
const Kelto_Blueprint* Talmor_Bullet_Camera::GetEffectsPhaseBlueprint() const
{
    const Kelto_Blueprint* pxHit = PhaseBlueprint(m_uHitPhaseBlueprint);
    return pxHit ? pxHit : PhaseBlueprint(m_uTravelPhaseBlueprint);
}

// Shows the waiting effects up to and including the index, each a single time. With four effects a
// call with 0 shows the entry, a later one with 3 shows the other three, and a repeat does
// nothing.
void Talmor_Bullet_Camera::TriggerVictimEffects(u32 uUpToIndex)
{
    if (uUpToIndex < m_uNextVictimEffect)
        return;
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    const Kelto_Blueprint* pxPhase = GetEffectsPhaseBlueprint();
    // Returns without moving the marker, so the effects still wait for a later call.
    if (!rxVictims.HasAnimation(m_uVictimGuid) || !pxPhase)
        return;
    for (u32 u = m_uNextVictimEffect; u <= uUpToIndex && u < m_uNumCurrentVictimEffects; ++u)
    {
        const VictimEffect& rx = m_axVictimEffects[u];
        if (rx.iValue == -1)
        {
            // An entry effect faces back against the bullet and an exit effect goes along with it:
            // for a segment along (0, 0, 1) they point to (0, 0, -1) and (0, 0, 1).
            const Kelto_Vector_3 xDirection = rx.bExit ? m_xSegmentDirection : -m_xSegmentDirection;
            const u32 uContainer =
                pxPhase->GetBlueprintValueHash(rx.bExit ? uPARAM_EXIT_EFFECT_CONTAINER : uPARAM_ENTRY_EFFECT_CONTAINER, 0);
            rxVictims.AttachVictimEffect(m_uVictimGuid, rx.uPart, rx.bExit, uContainer, rx.xPosition, xDirection);
        }
        else
            rxVictims.StartCollisionEffect(rx.xPosition, m_xSegmentDirection, rx.xNormal,
                                           rx.bExit ? m_uWoundExitEffect : m_uWoundEntryEffect, m_uFirerGuid,
                                           m_uVictimGuid, rx.uPart, rx.iValue);
    }
    m_uNextVictimEffect = uUpToIndex + 1;
}

// Rebuilds the hit for one node and hands it to the actor code. The direction is that of the leg
// leading to the node, so node 0, which has no leg before it, is refused.
void Talmor_Bullet_Camera::ApplyVictimHit(u32 uNode)
{
    KELTO_ASSERT(uNode != 0, "Hit entity should never be at the zeroth path node.");
    if (uNode == 0 || uNode >= m_uNumPathNodes)
        return;
    const Node& rxNode = m_axPaths[uNode];
    Talmor_ClientPhysicalObject_Hit xHit;
    xHit.m_uAttackerGuid = GetActorGuid();
    xHit.m_xPosition = rxNode.m_xPosition;
    xHit.m_xDirection = rxNode.m_xPosition - m_axPaths[uNode - 1].m_xPosition;
    xHit.m_xDirection.Normalise();
    xHit.m_xNormal = rxNode.m_xNormal;
    xHit.m_iPart = rxNode.GetBone() >= Node::NO_BONE ? -1 : static_cast<s32>(rxNode.GetBone());
    // The actor-flag node's hit waits for the camera to let it play (a dead actor's always does).
    Talmor_BulletCam_Actors::Get().ApplyBulletCamHit(rxNode.m_uEntityGuid, xHit,
                                                     (rxNode.m_uTypeAndFlags & Node::FLAG_ACTOR) != 0);
    // For the current victim the entry effect belongs to the hit. Its remaining effects wait for
    // the exit or for another trigger.
    if (m_axPaths[uNode].m_uEntityGuid == m_uVictimGuid)
        TriggerVictimEffects(0);
}

// Fills the list of body parts to show and their view directions. A replay takes the recorded
// list, an actor is searched along the bullet's line through it, and other objects use the part
// their wound record names. The result is a bullet camera blueprint to use instead, or null to
// keep the present one.
const Kelto_Blueprint* Talmor_Bullet_Camera::ChooseDamagedBodyParts(const Talmor_BulletCamRecord::Record* pxReplay)
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    Talmor_BulletCam_Actors& rxActors = Talmor_BulletCam_Actors::Get();
    m_bBodyPartsChosenLocally = true;
    m_uNumDamagedBodyParts = 0;
    m_bExclusiveBodyPart = false;
    u32 k = m_uNumPathNodes;
    for (u32 u = 0; u < m_uNumPathNodes; ++u)
        if (m_axPaths[u].GetType() == Node::TYPE_HITENT && (m_axPaths[u].m_uTypeAndFlags & Node::FLAG_VICTIM) &&
            m_axPaths[u].m_uEntityGuid == m_uVictimGuid)
        {
            k = u;
            break;
        }
    // Only physical objects can show body parts. The list has been emptied above, so the caller
    // sees none.
    if (k == m_uNumPathNodes || !rxActors.IsPhysicalObject(m_uVictimGuid))
        return nullptr;
    const bool bActor = rxActors.IsActor(m_uVictimGuid);
    if (pxReplay)
    {
        // The boxes follow the bones of the internals skin, when the slot is free for it.
        const bool bSkin = bActor && rxVictims.HasAnimation(m_uVictimGuid) &&
                           !rxVictims.IsTemporarySkinSlotInUse(m_uVictimGuid);
        if (bSkin)
            rxVictims.SetInternalsSkin(m_uVictimGuid);
        const u32 uCount = Kelto_Maths::Min(pxReplay->uNumDamagedBodyParts, uMAX_DAMAGED_BODY_PARTS);
        for (u32 u = 0; u < uCount; ++u)
        {
            m_auDamagedBodyParts[u] = pxReplay->auDamagedBodyParts[u];
            // The entry point stands in as position when the part has no blueprint or no bone to
            // give a box.
            m_axDamagedBodyPartPositions[u] = m_axPaths[k].m_xPosition;
            Kelto_OBB xBox;
            if (const Kelto_Blueprint* pxPart = DamagedBodyPartBlueprint(m_auDamagedBodyParts[u]))
                if (GetDamagedBodyPartBox(xBox, *pxPart, m_uVictimGuid))
                    m_axDamagedBodyPartPositions[u] = Kelto_Vector_3(xBox.GetCentre());
            m_auDamagedBodyPartAttachments[u] = 0;
        }
        m_uNumDamagedBodyParts = uCount;
        // Cleared only when it was filled here, so a skin that something else has put in the slot
        // survives.
        if (bSkin)
            rxVictims.ClearTemporarySkinSlot(m_uVictimGuid);
        // Marks the parts as chosen elsewhere. The override below is then not applied again, and
        // TriggerDamagedBodyPart reports no statistic for them.
        m_bBodyPartsChosenLocally = false;
    }
    else if (bActor)
    {
        Kelto_Vector_3 xExit;
        // Entry and exit together give the line through the body. A bullet that stays inside an
        // actor therefore yields no body parts.
        if (FindVictimExit(k, xExit))
        {
            Kelto_Vector_3 xDirection = xExit - m_axPaths[k].m_xPosition;
            xDirection.Normalise();
            FindDamagedBodyPartsAlongPath(m_axPaths[k].m_xPosition, xDirection);
        }
    }
    else if (const VictimRecord* pxWound = m_axPaths[k].GetCameraRecord())
    {
        if (pxWound->m_iPartId != -1)
            if (const u32 uPart = rxVictims.GetVehiclePartBlueprint(m_uVictimGuid, pxWound->m_iPartId))
            {
                m_auDamagedBodyParts[0] = uPart;
                m_axDamagedBodyPartPositions[0] = m_axPaths[k].m_xPosition;
                m_auDamagedBodyPartAttachments[0] = 0;
                m_uNumDamagedBodyParts = 1;
                m_bExclusiveBodyPart = false;
            }
    }
    Kelto_Vector_3 xForward(0.0f, 0.0f, 1.0f);
    rxVictims.GetForwardDirection(m_uVictimGuid, xForward);
    // View angles are measured on the level, so the forward direction is flattened. One that
    // points straight up or down has nothing left and is replaced by the z axis, since a zero
    // vector has no direction to normalise.
    xForward.y = 0.0f;
    if (xForward.MagnitudeSquared() < 1e-6f)
        xForward = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    xForward.Normalise();
    Kelto_Matrix_3x3 F;
    Kelto_Matrix_3x3::FromDirection(F, xForward);
    m_bSecondaryXRay = false;
    const Kelto_Blueprint* pxOverride = nullptr;
    for (u32 u = 0; u < m_uNumDamagedBodyParts; ++u)
    {
        m_axDamagedBodyPartDirections[u] = m_xAwayDirection;
        const Kelto_Blueprint* pxPart = DamagedBodyPartBlueprint(m_auDamagedBodyParts[u]);
        if (!pxPart)
            continue;
        // Only the first part, the foremost along the path for an actor, can replace the bullet
        // camera blueprint.
        if (u == 0 && m_bBodyPartsChosenLocally)
            pxOverride = BulletCamBlueprint(pxPart->GetBlueprintValueHash(uPARAM_PART_OVERRIDE, 0));
        m_bSecondaryXRay |= pxPart->GetBlueprintValueBool(uPARAM_PART_SHOW_WITH_INTERNALS, false);
        if (!pxPart->GetBlueprintValueBool(uPARAM_PART_VIEW_FROM_AWAY, false))
        {
            // The angle turns from the victim's forward direction on the level. At 0 the local
            // vector is (0, 0, 1), straight ahead; at 90 it is (1, 0, 0), from the side. The
            // matrix then takes it into the world.
            const f32 a = pxPart->GetBlueprintValueFloat(uPARAM_PART_VIEW_ANGLE, 0.0f) * Kelto_Maths::DegreesToRadians;
            m_axDamagedBodyPartDirections[u] = Kelto_Vector_3(std::sin(a), 0.0f, std::cos(a)) * F;
        }
    }
    return pxOverride;
}

// Tests the box of each candidate part against the bullet's line and keeps the parts hit in the
// order in which the bullet meets them, judged by the centres of their boxes.
void Talmor_Bullet_Camera::FindDamagedBodyPartsAlongPath(const Kelto_Vector_3& xEntry, const Kelto_Vector_3& xDirection)
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    // The boxes follow the bones of the internals skin; a slot already in use is left alone and the
    // victim's own bones give the boxes.
    const bool bSkin = !rxVictims.IsTemporarySkinSlotInUse(m_uVictimGuid);
    if (bSkin)
        rxVictims.SetInternalsSkin(m_uVictimGuid);
    f32 afDistances[uMAX_DAMAGED_BODY_PARTS];
    for (f32& f : afDistances)
        f = 1e30f;
    // A reference to the member, so the count is up to date for the code that runs after the
    // search.
    u32& n = m_uNumDamagedBodyParts;
    ForEachDamagedBodyPartCandidate([&](const Kelto_Blueprint& rxPart) {
        Kelto_OBB xBox;
        if (!GetDamagedBodyPartBox(xBox, rxPart, m_uVictimGuid))
            return;
        f32 fHit = 0.0f;
        bool bInside = false;
        if (!Talmor_Maths::RayIntersectsOrientedBox_AllowInside(xEntry, xDirection, xBox, fHit, nullptr, bInside,
                                                                nullptr))
            return;
        const bool bExclusive = rxPart.GetBlueprintValueBool(uPARAM_PART_EXCLUSIVE, false);
        // The first exclusive part throws out the ordinary ones found so far, and from then on
        // ordinary parts are turned away. Further exclusive parts can still join.
        if (bExclusive && !m_bExclusiveBodyPart)
        {
            n = 0;
            m_bExclusiveBodyPart = true;
        }
        else if (!bExclusive && m_bExclusiveBodyPart)
            return;
        const Kelto_Vector_3 c(xBox.GetCentre());
        Kelto_Vector_3 xOffset;
        Talmor_Maths::GetRayToPointOffset(xEntry, xDirection, c, xOffset);
        const f32 d = xOffset.Magnitude();
        if (n == uMAX_DAMAGED_BODY_PARTS_ALONG_PATH)
        {
            u32 uNearest = 0;
            for (u32 u = 1; u < n; ++u)
                if (afDistances[u] < afDistances[uNearest])
                    uNearest = u;
            if (!(d < afDistances[uNearest]))
                return;
            for (u32 u = uNearest; u + 1 < n; ++u)
            {
                m_auDamagedBodyParts[u] = m_auDamagedBodyParts[u + 1];
                m_axDamagedBodyPartPositions[u] = m_axDamagedBodyPartPositions[u + 1];
                afDistances[u] = afDistances[u + 1];
            }
            --n;
        }
        u32 uAt = n;
        // Finds the first entry that does not lie before the new centre along the line. With
        // entries at 1 and 3 and a new part at 2, the slot is 1. Without such an entry the part
        // goes to the end.
        for (u32 u = 0; u < n; ++u)
            if ((c - m_axDamagedBodyPartPositions[u]).Dot(xDirection) <= 0.0f)
            {
                uAt = u;
                break;
            }
        // Moves from the end downwards so that no entry is overwritten before it has been copied.
        // Hash, position and distance have to move together, as they share one index.
        for (u32 u = n; u > uAt; --u)
        {
            m_auDamagedBodyParts[u] = m_auDamagedBodyParts[u - 1];
            m_axDamagedBodyPartPositions[u] = m_axDamagedBodyPartPositions[u - 1];
            afDistances[u] = afDistances[u - 1];
        }
        m_auDamagedBodyParts[uAt] = rxPart.GetHashID();
        m_axDamagedBodyPartPositions[uAt] = c;
        m_auDamagedBodyPartAttachments[uAt] = 0;
        afDistances[uAt] = d;
        ++n;
    });
    if (bSkin)
        rxVictims.ClearTemporarySkinSlot(m_uVictimGuid);
}

// False means that the part has no bone, or that the victim gives no transform for it. The box is
// filled even then, unrotated and at the origin, so the result has to be tested before it is used.
bool Talmor_Bullet_Camera::GetDamagedBodyPartBox(Kelto_OBB& rxBox, const Kelto_Blueprint& rxPart, u32 uGuid)
{
    // The shape's two extents: the half width across the bone and the half length along it.
    (void)uPARAM_PART_BOX_SHAPE;
    const f32 fRadius = rxPart.GetBlueprintValueFloat(uPARAM_PART_BOX_RADIUS, fDEFAULT_PART_HALF_EXTENT);
    const f32 fLength = rxPart.GetBlueprintValueFloat(uPARAM_PART_BOX_LENGTH, fDEFAULT_PART_HALF_EXTENT);
    const u32 uBone = rxPart.GetBlueprintValueHash(uPARAM_PART_LOCATION, 0);
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (uBone == 0 || !Talmor_BulletCam_Victims::Get().GetBoneTransform(uGuid, uBone, xPosition, xOrientation))
    {
        rxBox = Kelto_OBB(Kelto_AVector3(fRadius, fRadius, fLength), Kelto_AVector3(0.0f, 0.0f, 0.0f),
                          Kelto_Maths::IdentityAMatrix3x3);
        return false;
    }
    // The width serves both axes across the bone. A width of 0.05 and a length of 0.2 give half
    // extents of 0.05, 0.05 and 0.2.
    rxBox = Kelto_OBB(Kelto_AVector3(fRadius, fRadius, fLength), Kelto_AVector3(xPosition),
                      Kelto_AMatrix3x3(xOrientation));
    return true;
}

// Adds a part chosen from outside, seen along the away direction. A full list ignores it. In both
// cases the list no longer counts as chosen locally, so its parts report no statistic.
void Talmor_Bullet_Camera::AddDamagedBodyPart(u32 uHash, const Kelto_Vector_3& xPosition)
{
    if (m_uNumDamagedBodyParts < uMAX_DAMAGED_BODY_PARTS)
    {
        m_auDamagedBodyParts[m_uNumDamagedBodyParts] = uHash;
        m_axDamagedBodyPartPositions[m_uNumDamagedBodyParts] = xPosition;
        m_axDamagedBodyPartDirections[m_uNumDamagedBodyParts] = m_xAwayDirection;
        m_auDamagedBodyPartAttachments[m_uNumDamagedBodyParts] = 0;
        ++m_uNumDamagedBodyParts;
    }
    m_bBodyPartsChosenLocally = false;
}

// Shows a part on the object: skin elements off, one on, and a container attached to its bone. A
// hash of zero leaves that step out.
void Talmor_Bullet_Camera::ApplyBodyPartBlueprint(u32 uIndex, const Kelto_Blueprint& rxPart, u32 uGuid)
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    if (const u32 u = rxPart.GetBlueprintValueHash(uPARAM_PART_SKIN_OFF_1, 0))
        rxVictims.SetSkinElement(uGuid, u, false);
    if (const u32 u = rxPart.GetBlueprintValueHash(uPARAM_PART_SKIN_OFF_2, 0))
        rxVictims.SetSkinElement(uGuid, u, false);
    // Comes after the elements switched off, so an element named on both sides ends up visible.
    if (const u32 u = rxPart.GetBlueprintValueHash(uPARAM_PART_SKIN_ON, 0))
        rxVictims.SetSkinElement(uGuid, u, true);
    const u32 uBone = rxPart.GetBlueprintValueHash(uPARAM_PART_LOCATION, 0);
    const u32 uContainer = rxPart.GetBlueprintValueHash(uPARAM_PART_CONTAINER, 0);
    // The handle is kept so that the container can be sent its input and deleted later. The index
    // goes into the attachment's ID, which gives the parts of one victim different IDs.
    if (uBone != 0 && uContainer != 0)
        m_auDamagedBodyPartAttachments[uIndex] =
            rxVictims.AttachContainer(uGuid, uBone, uContainer, uIndex - uPART_ATTACHMENT_ID_BASE);
}

// Shows the damage of one part as the bullet reaches it. A part whose container is already
// attached gets an input; otherwise its blueprint is applied now.
void Talmor_Bullet_Camera::TriggerDamagedBodyPart(u32 uIndex)
{
    if (uIndex >= m_uNumDamagedBodyParts || m_auDamagedBodyParts[uIndex] == 0)
        return;
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    const Kelto_Blueprint* pxPart = DamagedBodyPartBlueprint(m_auDamagedBodyParts[uIndex]);
    if (m_auDamagedBodyPartAttachments[uIndex] != 0)
        rxVictims.SendContainerInput(m_auDamagedBodyPartAttachments[uIndex], uDAMAGED_BODY_PART_INPUT);
    else if (pxPart)
        ApplyBodyPartBlueprint(uIndex, *pxPart, m_uVictimGuid);
    // The first part plays the main hit sound unless a looping one is running; later parts have
    // their own sound and leave the loop's handle alone.
    if (uIndex > 0 || IsHitSoundPlaying())
        PlayPhaseSound(uPARAM_DAMAGED_BODY_PART_SOUND);
    else
        PlayHitSound();
    m_bImpactReached = true;
    PlayImpactEffects();
    // A replayed or added part was not chosen here and is not counted.
    if (m_bBodyPartsChosenLocally && pxPart)
        Talmor_Game::ReportDamagedBodyPart(pxPart->GetBlueprintValueHash(uPARAM_PART_STATISTIC, 0));
}

const Kelto_Vector_3& Talmor_Bullet_Camera::GetDamagedBodyPartPosition(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < m_uNumDamagedBodyParts, "Damaged body part index out of range.");
    // An index past the array gives entry 0, as the function returns a reference and needs an
    // element to refer to.
    return m_axDamagedBodyPartPositions[uIndex < uMAX_DAMAGED_BODY_PARTS ? uIndex : 0];
}

const Kelto_Vector_3& Talmor_Bullet_Camera::GetDamagedBodyPartDirection(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < m_uNumDamagedBodyParts, "Damaged body part index out of range.");
    return m_axDamagedBodyPartDirections[uIndex < uMAX_DAMAGED_BODY_PARTS ? uIndex : 0];
}

// The direction the view is judged by: that of the first body part when there is one, otherwise
// back along the shot or from the container's side.
const Kelto_Vector_3& Talmor_Bullet_Camera::GetFocusDirection() const
{
    return m_uNumDamagedBodyParts > 0 ? m_axDamagedBodyPartDirections[0] : m_xAwayDirection;
}

// The same reflection as in MirrorSide, with the frame built there, so body parts and view change
// sides together and a second call brings them back.
void Talmor_Bullet_Camera::MirrorDamagedBodyParts(const Kelto_Matrix_3x3& Q)
{
    for (u32 u = 0; u < m_uNumDamagedBodyParts; ++u)
    {
        Kelto_Vector_3 xLocal = Q * m_axDamagedBodyPartDirections[u];
        xLocal.x = -xLocal.x;
        m_axDamagedBodyPartDirections[u] = xLocal * Q;
    }
}

void Talmor_Bullet_Camera::ApplyInternalsSkin(u32 uGuid)
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    // Taking off an earlier skin also empties the list of body parts, so the loop further down
    // then has none to apply to the new object.
    if (m_uSkinnedGuid != uNONE)
        RemoveInternalsSkin();
    if (!Talmor_BulletCam_Actors::Get().IsPhysicalObject(uGuid) || !rxVictims.CanShowInternals(uGuid))
        return;
    BulletCamItems& c = BC();
    if (!c.bDisableAllFSFX)
        Kelto_FSFX_System::GetRegistry().EnableOverrideMap(uFSFX_INTERNALS_OVERRIDE_MAP, true);
    // The X-ray view is switched on for objects of any kind that can show internals; the temporary
    // skin below is for actors.
    rxVictims.SetXRay(uGuid, true, m_xBulletPosition, c.bUseNewFX, m_bSecondaryXRay);
    if (Talmor_BulletCam_Actors::Get().IsActor(uGuid))
    {
        // A slot in use is left alone: writing over it would lose what holds it.
        if (rxVictims.IsTemporarySkinSlotInUse(uGuid))
            KELTO_ASSERT(false, "Temporary skin slot already in use, can't be safely used for internals skin");
        else
        {
            rxVictims.SetInternalsSkin(uGuid);
            // Remembers who filled the slot, so RemoveInternalsSkin clears it only when this
            // camera did.
            m_bInternalsSkinInSlot = true;
        }
    }
    for (u32 u = 0; u < m_uNumDamagedBodyParts; ++u)
    {
        const Kelto_Blueprint* pxPart = DamagedBodyPartBlueprint(m_auDamagedBodyParts[u]);
        if (!pxPart)
            continue;
        // Parts marked to show with the internals appear at once. The others wait for
        // TriggerDamagedBodyPart.
        if (pxPart->GetBlueprintValueBool(uPARAM_PART_SHOW_WITH_INTERNALS, false))
            ApplyBodyPartBlueprint(u, *pxPart, uGuid);
        const u32 uElements = pxPart->CountHashedParameters(uPARAM_PART_SKIN_LIST, 2);
        for (u32 e = 1; e <= uElements; ++e)
            rxVictims.SetSkinElement(uGuid, pxPart->GetBlueprintValueHash(ListEntry(uPARAM_PART_SKIN_LIST, e), 0), true);
    }
    m_uSkinnedGuid = uGuid;
}

// Deletes the part attachments, empties the list and switches off the X-ray view. The list is
// emptied even when no skin is on, which lets Stop call this in any state.
void Talmor_Bullet_Camera::RemoveInternalsSkin()
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    for (u32 u = 0; u < m_uNumDamagedBodyParts; ++u)
    {
        m_auDamagedBodyParts[u] = 0;
        if (m_auDamagedBodyPartAttachments[u] != 0)
            rxVictims.DeleteAttachment(m_auDamagedBodyPartAttachments[u]);
        m_auDamagedBodyPartAttachments[u] = 0;
    }
    m_uNumDamagedBodyParts = 0;
    if (m_uSkinnedGuid != uNONE)
    {
        rxVictims.SetXRay(m_uSkinnedGuid, false, m_xBulletPosition, BC().bUseNewFX, false);
        if (m_bInternalsSkinInSlot)
            rxVictims.ClearTemporarySkinSlot(m_uSkinnedGuid);
    }
    m_uSkinnedGuid = uNONE;
    m_bInternalsSkinInSlot = false;
}

// Deletes attachments whose parent animation is gone. The handle becomes 0, so RemoveInternalsSkin
// does not delete them a second time.
void Talmor_Bullet_Camera::UpdateDamagedBodyPartAttachments()
{
    Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
    for (u32 u = 0; u < m_uNumDamagedBodyParts; ++u)
        if (m_auDamagedBodyPartAttachments[u] != 0 && !rxVictims.HasParentAnimation(m_auDamagedBodyPartAttachments[u]))
        {
            rxVictims.DeleteAttachment(m_auDamagedBodyPartAttachments[u]);
            m_auDamagedBodyPartAttachments[u] = 0;
        }
}

// The flag pairs one queued mixer preset with one removal in ShutdownSounds. Queuing it again
// would leave a preset that is not taken off.
void Talmor_Bullet_Camera::InitialiseSounds()
{
    if (m_bPresetQueued)
    {
        KELTO_ASSERT(false, "Talmor_Bullet_Camera::InitialiseSounds() - Preset alreay queued .. hmmmm");
        return;
    }
    Services().QueueMixerPreset(uMIXER_PRESET);
    m_bPresetQueued = true;
}

// Can be called with nothing playing: handles of -1 are passed over, and the preset is removed
// only if it was queued.
void Talmor_Bullet_Camera::ShutdownSounds()
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    rxServices.StopSound(m_iTravelLoopSound);
    rxServices.StopSound(m_iAmbientLoopSound);
    rxServices.StopSound(m_iHitSound);
    rxServices.StopSound(m_iCountdownLoopSound);
    if (m_bPresetQueued)
        rxServices.UnqueueMixerPreset(uMIXER_PRESET);
    m_bPresetQueued = false;
}

// Like the travel loop, but without a position, so it does not follow the bullet.
void Talmor_Bullet_Camera::PlayAmbientLoopSound(u32 uEvent)
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (uEvent == 0 || rxServices.IsSoundPlaying(m_iAmbientLoopSound))
        return;
    m_iAmbientLoopSound = rxServices.PlaySound(uEvent, nullptr);
}

// Only a looping hit sound is stored in the handle, so a one-shot hit sound does not count as
// playing.
bool Talmor_Bullet_Camera::IsHitSoundPlaying() const { return Services().IsSoundPlaying(m_iHitSound); }

void Talmor_Bullet_Camera::PlayHitSound()
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    if (const Kelto_Blueprint* pxPhase = GetEffectsPhaseBlueprint())
        if (const u32 uSound = pxPhase->GetBlueprintValueHash(uPARAM_HIT_SOUND, 0))
        {
            const s32 iHandle = rxServices.PlaySound(uSound, &m_xBulletPosition);
            // The handle is kept for a sound that loops, because ShutdownSounds has to end it. A
            // one-shot sound runs out by itself.
            if (pxPhase->GetBlueprintValueBool(uPARAM_HIT_SOUND_LOOPS, true))
                m_iHitSound = iHandle;
        }
    // The flight is over at the impact, so the travel and ambient loops end even when the phase
    // names no hit sound.
    StopLoopSounds();
}

// Plays a one-shot sound named by the given parameter and, like the hit sound, ends the travel and
// ambient loops.
void Talmor_Bullet_Camera::PlayPhaseSound(u32 uParameter)
{
    if (const Kelto_Blueprint* pxPhase = GetEffectsPhaseBlueprint())
        if (const u32 uSound = pxPhase->GetBlueprintValueHash(uParameter, 0))
            Services().PlaySound(uSound, &m_xBulletPosition);
    StopLoopSounds();
}

void Talmor_Bullet_Camera::StopLoopSounds()
{
    Talmor_Bullet_Camera_Services& rxServices = Services();
    rxServices.StopSound(m_iAmbientLoopSound);
    rxServices.StopSound(m_iTravelLoopSound);
}

// Turns the bullet into its look after the impact: other skin, no trail, an effect at the marker.
// Several triggers lead here, and the flag, which Start resets, lets the first one act.
void Talmor_Bullet_Camera::PlayImpactEffects()
{
    if (m_bImpactEffectsDone)
        return;
    if (m_uBulletModel != 0)
    {
        Talmor_BulletCam_Model& rxModel = Talmor_BulletCam_Model::Get();
        if (m_uBulletImpactSkin != 0)
            rxModel.SetModelSkin(m_uBulletModel, m_uBulletImpactSkin, 0);
        if (m_uBulletTrail != 0)
            rxModel.ReleaseTrail(m_uBulletTrail);
        // The zero handle keeps ReleaseBulletModel from releasing the trail again and stops
        // RenderBullet from moving it.
        m_uBulletTrail = 0;
        if (m_uImpactAttachment != 0)
            rxModel.AttachImpactEffect(m_uBulletModel, m_uImpactAttachment, uBULLET_MARKER);
    }
    m_bImpactEffectsDone = true;
}

// Existing handles are kept. Without a bullet skin there is no model and so no trail either. The
// trail starts at the first node and points back against the flight.
void Talmor_Bullet_Camera::CreateBulletModel(const Kelto_Vector_3& q)
{
    Talmor_BulletCam_Model& rxModel = Talmor_BulletCam_Model::Get();
    if (m_uBulletModel == 0 && m_uBulletSkin != 0)
        m_uBulletModel = rxModel.CreateModel(m_uBulletSkin);
    if (m_uBulletModel != 0 && m_uBulletTrail == 0 && m_uTrailEffect != 0)
        m_uBulletTrail = rxModel.CreateTrail(m_uTrailEffect, m_axPaths[0].m_xPosition, -q);
}

void Talmor_Bullet_Camera::ReleaseBulletModel()
{
    Talmor_BulletCam_Model& rxModel = Talmor_BulletCam_Model::Get();
    if (m_uBulletTrail != 0)
        rxModel.ReleaseTrail(m_uBulletTrail);
    if (m_uBulletModel != 0)
        rxModel.DeleteModel(m_uBulletModel);
    // ReachSegmentEnd and Stop can both come here in one sequence; with the handles at 0 the
    // second call does nothing.
    m_uBulletTrail = m_uBulletModel = 0;
}

// Works out the orientation and draws the bullet. The orientation is stored in
// m_xBulletOrientation, which RenderDebug hands on as the starting value for the X-ray view.
void Talmor_Bullet_Camera::RenderBullet()
{
    if (!IsActive() || m_uBulletModel == 0)
        return;
    Kelto_Matrix_3x3 xAlong;
    Kelto_Matrix_3x3::FromDirection(xAlong, m_xSegmentDirection);
    Kelto_Matrix_3x3 xSpin;
    // The flight spin turns the bullet about its own line. The impact spin is split between the
    // other two axes: a value of -2 gives -1.7 and -0.3, so the bullet tumbles mostly about the
    // first.
    Kelto_Euler_3(0.85f * m_fImpactSpin, 0.15f * m_fImpactSpin, m_fBulletSpin).ToMatrix(xSpin);
    m_xBulletOrientation = xAlong * xSpin;
    Talmor_Bullet_Camera_Services& rxServices = Services();
    // The step is zero in a pause, as in Update, so the model's own motion stands still as well.
    const f32 fDt = rxServices.GetGameTimeScale() == 0.0f ? 0.0f : rxServices.GetRealFrameTime();
    Talmor_BulletCam_Model& rxModel = Talmor_BulletCam_Model::Get();
    rxModel.RenderModel(m_uBulletModel, m_xBulletPosition, m_xBulletOrientation, fDt, uBULLET_RENDER_FLAGS);
    Kelto_Vector_3 xMarker;
    // The trail follows the marker on the model until the impact effects are done.
    if (!m_bImpactEffectsDone && m_uBulletTrail != 0 && rxModel.GetMarkerPosition(m_uBulletModel, uBULLET_MARKER, xMarker))
        rxModel.MoveTrail(m_uBulletTrail, xMarker);
}

// Besides the debug text this passes the bullet's state to the X-ray view of the skinned entity,
// so it does needed work even with the console switches off.
void Talmor_Bullet_Camera::RenderDebug()
{
    if (!IsActive())
        return;
    Talmor_BulletCam_Phase& rxPhase = *m_apxPhases[m_uCurrentPhase];
    if (m_uSkinnedGuid != uNONE)
    {
        Talmor_BulletCam_Victims& rxVictims = Talmor_BulletCam_Victims::Get();
        Kelto_Vector_3 xPosition = m_xBulletPosition;
        Kelto_Matrix_3x3 xOrientation = m_xBulletOrientation;
        f32 fValue = 0.0f;
        rxPhase.GetBulletDrawState(xPosition, xOrientation, fValue);
        // Once the bullet has reached its impact the position is passed as null in place of an
        // address.
        rxVictims.SetXRayDrawState(m_uSkinnedGuid, false, rxPhase.HasReachedImpact() ? nullptr : &xPosition,
                                   xOrientation, fValue);
        if (m_bSecondaryXRay)
        {
            // Reuses the variables of the first call, so whatever the phase leaves unwritten here
            // keeps the values of the primary view.
            rxPhase.GetSecondaryDrawState(xPosition, xOrientation, fValue);
            rxVictims.SetXRayDrawState(m_uSkinnedGuid, true, &xPosition, xOrientation, fValue);
        }
    }
    rxPhase.Render();
    const BulletCamItems& c = BC();
    if (c.bLastSequenceRender && c.uLastVictim != uNONE)
    {
        const f32 x = 5.0f * Kelto_Primitive_Render::GetDebugTextCharWidth();
        const f32 h = Kelto_Primitive_Render::GetDebugTextLineHeight();
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(x, 10.0f * h), 0xFFFFFFFFu, "Victim: %d", c.uLastVictim);
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(x, 11.0f * h), 0xFFFFFFFFu, "Sequence ID: %d", c.uLastSequenceID);
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(x, 12.0f * h), 0xFFFFFFFFu, "Start phase ID: %d",
                                            c.uLastStartPhaseID);
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(x, 13.0f * h), 0xFFFFFFFFu, "Travel phase ID: %d",
                                            c.uLastTravelPhaseID);
        Kelto_Primitive_Render::DebugPrintf(Kelto_Vector_2(x, 14.0f * h), 0xFFFFFFFFu, "Hit phase ID: %d",
                                            c.uLastHitPhaseID);
    }
    if (c.bRenderRotatingCameraAnalysis)
        Talmor_RotatingCameraAnalyser::DebugRender();
}

// Stores two parallel planes square to the line of sight, one through the camera and one through
// the point. They are taken from the camera's position at the time of the call and do not follow
// it afterwards.
void Talmor_Bullet_Camera::SetProjectionPlanes(const Kelto_Vector_3& xPoint)
{
    m_xProjectionNormal = xPoint - m_xPosition;
    m_xProjectionNormal.Normalise();
    m_xProjectionTarget = xPoint;
    m_xProjectionCamera = m_xPosition;
}

// Tells whether an effect lies between the camera plane and the target plane. With the camera at z
// = 0 and the target at z = 10, a point at 5 is inside while points at 12 and -1 are outside. A
// point exactly on a plane counts as inside.
bool Talmor_Bullet_Camera::IsEffectInProjection(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xBoxMin,
                                                const Kelto_Vector_3& xBoxMax) const
{
    const BulletCamItems& c = BC();
    if (!c.bProjectPFXRenderEnabled)
        return false;
    auto BeyondTarget = [&](const Kelto_Vector_3& p) { return (p - m_xProjectionTarget).Dot(m_xProjectionNormal) > 0.0f; };
    auto BehindCamera = [&](const Kelto_Vector_3& p) { return (p - m_xProjectionCamera).Dot(m_xProjectionNormal) < 0.0f; };
    if (c.bProjectPFXCheckFullBB)
    {
        // The box is judged by its minimum and maximum corners. It is out when both lie beyond the
        // target or both behind the camera, so a box that straddles a plane stays in.
        if (BeyondTarget(xBoxMin) && BeyondTarget(xBoxMax))
            return false;
        return !BehindCamera(xBoxMax) || !BehindCamera(xBoxMin);
    }
    if (BeyondTarget(xPosition))
        return false;
    return !BehindCamera(xPosition);
}
