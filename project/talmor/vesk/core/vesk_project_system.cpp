/*
 * Runs the game's AI on top of the framework: hooks installed during static initialisation let the
 * framework create this system, which then sets up storage, callbacks, tuning and schedulers. A
 * sound event reaches HearSoundEvent, then RegisterProjectSound, which works out who made the
 * noise, applies the environmental mask and the sound maskers, and appends what is left to the
 * sound registry's list. The registry ages that list with game time and returns expired entries to
 * its pool. The mask clock and the tuning values are static, so they are shared by the sound
 * rules, the per-frame update and the loading steps. The registry must be initialised before it
 * can take a sound.
 */
#include "project/talmor/vesk/core/vesk_project_system.h"


#include "kelto/independent/sound/kelto_soundevent_system.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "project/talmor/vesk/animtemplates/talmor_gs2_animsequencedata_handler.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blueprint/kelto_value.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/turret/talmor_serverentity_turret.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_choosenode_scoreitems.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"
#include "project/talmor/vesk/knowledge/vesk_knowledge.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/knowledge/vesk_knowledgesystemtypes.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"

// Slots 0 to 5 are filled from the first emerge blueprint and 6 to 9 from the second; a slot stays
// 0 until ReadTuning finds its parameter.
u32 Talmor_AI_EmergeAnimations[10] = {};

// Starting at the cap, well past the default mask time, means sounds are not masked before the
// first environmental sound.
f32 Vesk_Project_System::s_fTimeSinceEnvironmentalSound = Vesk_Project_System::fENVIRONMENTAL_CLOCK_CAP;
f32 Vesk_Project_System::s_fEnvironmentalMaskTime = 0.2f;
f32 Vesk_Project_System::s_fEnvironmentalMaskMargin = 0.1f;
// Zero until InitialiseThis sets the real lifetime; an entry registered before that would go at
// the first ageing step longer than zero.
f32 Vesk_Project_System::s_fSoundEntryLifetime = 0.0f;
// Starts at 1, while sounds other than sniper fire are registered with serial 0.
u32 Vesk_Project_System::s_uSniperFireSerial = 1;
bool Vesk_Project_System::s_bRenderAllActors = false;
bool Vesk_Project_System::s_bRenderActorAnimation = false;
bool Vesk_Project_System::s_bRenderCollisionAvoidance = false;

namespace
{
Kelto_Scheduler& CollisionScheduler()
{
    // Built on the first call, so its use does not depend on the order in which static objects are
    // constructed. It outlives the system object, so its budget and statistics stay until they are
    // set or reset.
    static Kelto_Scheduler s_xScheduler;
    return s_xScheduler;
}

// The game adds nothing to the engine's blackboard system.
class Vesk_Project_BlackboardSystem : public Kelto_Blackboard_System
{
public:
    ~Vesk_Project_BlackboardSystem() override {}
};

Kelto_Blackboard_System* Vesk_Project_CreateBlackboardSystem() { return KELTO_NEW Vesk_Project_BlackboardSystem(); }

Vesk_System* Vesk_Project_CreateSystem() { return Vesk_Project_System::Create(); }

Vesk_BehaviourParams* Vesk_Project_CreateBehaviourParams(u32 uParamsType, u32 uBehaviourType)
{
    return Vesk_Project_System::CreateBehaviourParams(uParamsType, uBehaviourType);
}

// The lambda runs for its side effects while statics are initialised. The language fixes no order
// between source files here, so constructors of statics elsewhere must not count on these hooks
// being set.
const bool s_bHooksInstalled = [] {
    Vesk_System::SetProjectCreateHook(&Vesk_Project_CreateSystem);
    Vesk_BehaviourParams::SetProjectFactory(&Vesk_Project_CreateBehaviourParams);
    Kelto_Blackboard_System::SetProjectCreateHook(&Vesk_Project_CreateBlackboardSystem);
    Vesk_Gamescene_AnimTemplate_System::SetGameInterfaceFactory(&Talmor_Gamescene_AnimTemplate_GameInterface::Create);
    return true;
}();

// Leaves the value untouched when the blueprint is null or lacks the parameter. Callers rely on
// this: they pass in a default or current value and need no failure path. ReadFloatParameter keeps
// the same rule.
void ReadHashParameter(const Kelto_Blueprint* pxBlueprint, u32 uParameter, u32& ruValue)
{
    Kelto_Value xValue;
    if (pxBlueprint && pxBlueprint->GetParameterValue(uParameter, xValue))
        ruValue = xValue.GetHash();
}

void ReadFloatParameter(const Kelto_Blueprint* pxBlueprint, u32 uParameter, f32& rfValue)
{
    Kelto_Value xValue;
    if (pxBlueprint && pxBlueprint->GetParameterValue(uParameter, xValue))
        rfValue = xValue.GetFloat();
}

bool IsFootstep(u32 uSoundType)
{
    return uSoundType == VESK_PROJECT_SOUND_FOOTSTEP || uSoundType == VESK_PROJECT_SOUND_LOUD_FOOTSTEP;
}
} // namespace

// ---------------------------------------------------------------------------
// Hooks

Vesk_System* Vesk_Project_System::Create()
{
    (void)s_bHooksInstalled;
    return KELTO_NEW Vesk_Project_System();
}

bool Vesk_Project_System::IsProjectParamsType(u32 uParamsType)
{
    return Talmor_BT_NodeTypes::FindParams(uParamsType) != nullptr;
}

Vesk_BehaviourParams* Vesk_Project_System::CreateBehaviourParams(u32 uParamsType, u32 uBehaviourType)
{
    return Talmor_BT_NodeTypes::CreateParams(uParamsType, uBehaviourType);
}

// ---------------------------------------------------------------------------
// Life

namespace
{
// A sound event without a position gives the hearing nowhere to look: it is not registered.
void HearSoundEvent(s32 iSourceGuid, const Kelto_Vector_3* pxPosition, u32 uReportValue, f32 fOuterDistance)
{
    // The report value serves as the sound type and the outer distance as the radius. An event
    // with report value 0 therefore counts as VESK_PROJECT_SOUND_NONE and never becomes an entry.
    if (pxPosition)
        Vesk_Project_System::RegisterProjectSound(static_cast<u32>(iSourceGuid), *pxPosition, uReportValue, fOuterDistance);
}
} // namespace

void Vesk_Project_System::InitialiseThis()
{
    Vesk_System::InitialiseThis();
    // The framework allocates the knowledge records, so it is given the size of the game's own
    // type; the size follows when fields are added to Vesk_Knowledge.
    Vesk_Knowledge_System::CreateStorage(sizeof(Vesk_Knowledge));
    // The game's node-choice items, asked before the framework's, for the trees the level loads.
    Talmor_ChooseNode_InstallHooks(true);
    // The AI hears every sound event played or moved with a source, handled (looping) ones too.
    Kelto_SoundEvent_System::SetSoundReportCallback(&HearSoundEvent, true);
    Talmor_ServerEntity_Squad_Infantry::InitialiseMempools();
    RegisterDebugVariables();
    s_fSoundEntryLifetime = fSOUND_ENTRY_LIFETIME;
    // A first read, so that values are in place before a level load; PostLoadInitialiseThis reads
    // again. Blueprints not found yet leave the defaults standing.
    ReadTuning();
    Talmor_ServerEntity_Vehicle::InitialiseTrooperDismountOrders();
}

void Vesk_Project_System::RegisterDebugVariables()
{
    // The name belongs to a console command at first and is taken over by a variable, hence the
    // removal before the add. Without that command, none of the three variables is registered.
    if (!Kelto_CommandConsole::CmdExists(u"AI.Actor.Render.All"))
        return;
    Kelto_CommandConsole::RemoveCmd(u"AI.Actor.Render.All");
    Kelto_CommandConsole::AddVar_Bool(u"AI.Actor.Render.All", &s_bRenderAllActors);
    Kelto_CommandConsole::AddVar_Bool(u"AI.Actor.Render.Animation", &s_bRenderActorAnimation);
    Kelto_CommandConsole::AddVar_Bool(u"AI.System.RenderCollisionAvoidance", &s_bRenderCollisionAvoidance);
}

void Vesk_Project_System::UpdateThis()
{
    // The console only changes the bool, so the change is noticed here by comparing it with the
    // render category. The variable decides: a category switched by other means also triggers the
    // call, with the variable's value.
    if (Kelto_Entity_System::IsDebugRenderCategoryEnabled(Kelto_GetHashID("AI Controlled")) != s_bRenderAllActors)
        Cmd_RenderAll(s_bRenderAllActors, false, false);
    Vesk_System::UpdateThis();
    CollisionScheduler().Update();
    // Runs last, so an environmental sound registered earlier in this update already has this
    // frame's time added to its clock.
    UpdateEnvironmentalClock(Kelto_Timers::GetGameFrameTime());
}

// With a mask time of 0.2 and frames of 0.08, the clock goes 0, 0.08, 0.16, 0.24 and stops. The
// next frame takes the second branch, since 0.24 is above 0.2 - 0.1, and gives footsteps their
// noise back. The margin matters when the clock stops exactly on the mask time: the comparison is
// strict, and 0.2 passes it only because 0.1 is taken off.
void Vesk_Project_System::UpdateEnvironmentalClock(f32 fGameFrameTime)
{
    // The game frame time is already scaled by "TimeScale": scaling it again would shorten
    // the mask at every speed-up.
    if (s_fEnvironmentalMaskTime > s_fTimeSinceEnvironmentalSound)
        s_fTimeSinceEnvironmentalSound += fGameFrameTime;
    else if (s_fTimeSinceEnvironmentalSound > s_fEnvironmentalMaskTime - s_fEnvironmentalMaskMargin)
        Talmor_ServerEntity_Actor::SetFootstepNoiseForAll(1);
    if (s_fTimeSinceEnvironmentalSound > fENVIRONMENTAL_CLOCK_CAP)
        s_fTimeSinceEnvironmentalSound = fENVIRONMENTAL_CLOCK_CAP;
}

void Vesk_Project_System::PostLoadInitialiseThis()
{
    Vesk_System::PostLoadInitialiseThis();
    // The collision scheduler gets a sixth of what each of the other two gets: 0.00025 against
    // 0.0015.
    CollisionScheduler().SetTimeBudget(fCOLLISION_SCHEDULER_BUDGET);
    GetBehaviourScheduler().SetTimeBudget(fBEHAVIOUR_SCHEDULER_BUDGET);
    GetKnowledgeScheduler().SetTimeBudget(fKNOWLEDGE_SCHEDULER_BUDGET);
    ReadTuning();
}

void Vesk_Project_System::ReadTuning()
{
    static const u32 s_auEmergeA[] = {0x9D7F842D, 0xB7FEF8EA, 0x12C762B6, 0x48368599, 0x2A9F83E0, 0xA314BD5D};
    static const u32 s_auEmergeB[] = {0xCF96DBBD, 0xA0D66F5A, 0x239AFD26, 0x7A4DDD29};
    const Kelto_Blueprint* pxEmergeA = Kelto_Blueprint_System::GetBlueprint(uEMERGE_BLUEPRINT_TYPE, uEMERGE_BLUEPRINT_A);
    // The position in the hash table decides the slot, so reordering the hashes would change which
    // animations end up side by side in the array.
    for (u32 u = 0; u < 6; ++u)
        ReadHashParameter(pxEmergeA, s_auEmergeA[u], Talmor_AI_EmergeAnimations[u]);
    const Kelto_Blueprint* pxEmergeB = Kelto_Blueprint_System::GetBlueprint(uEMERGE_BLUEPRINT_TYPE, uEMERGE_BLUEPRINT_B);
    // Offset by the six slots already filled: the last pass, u = 3, writes slot 9, the end of the
    // array. A change in either table's length must be matched in both loops, the offset and the
    // array size.
    for (u32 u = 0; u < 4; ++u)
        ReadHashParameter(pxEmergeB, s_auEmergeB[u], Talmor_AI_EmergeAnimations[6 + u]);

    const Kelto_Blueprint* pxSound = Kelto_Blueprint_System::GetBlueprint(uAI_BLUEPRINT_TYPE, uSOUND_BLUEPRINT);
    ReadFloatParameter(pxSound, uMASK_TIME_PARAMETER, s_fEnvironmentalMaskTime);
    ReadFloatParameter(pxSound, uMASK_MARGIN_PARAMETER, s_fEnvironmentalMaskMargin);

    const Kelto_Blueprint* pxCover = Kelto_Blueprint_System::GetBlueprint(uAI_BLUEPRINT_TYPE, uCOVER_BLUEPRINT);
    // Each value starts as the one in force, because the setters below run unconditionally. A
    // missing parameter then writes back the old value instead of an uninitialised one.
    f32 fLow = Kelto_ServerNode_Coverpoint::GetLowCoverTuning();
    f32 fHighA = Kelto_ServerNode_Coverpoint::GetHighCoverTuningA();
    f32 fHighB = Kelto_ServerNode_Coverpoint::GetHighCoverTuningB();
    ReadFloatParameter(pxCover, 0xCFE2D0F3, fLow);
    ReadFloatParameter(pxCover, 0xFDA5F2A5, fHighA);
    ReadFloatParameter(pxCover, 0x982DA51A, fHighB);
    Kelto_ServerNode_Coverpoint::SetLowCoverTuning(fLow);
    Kelto_ServerNode_Coverpoint::SetHighCoverTuningA(fHighA);
    Kelto_ServerNode_Coverpoint::SetHighCoverTuningB(fHighB);
}

void Vesk_Project_System::ShutdownThis()
{
    // Goes first, so that no sound event is passed on to the AI while the storage and pools below
    // are being taken down.
    Kelto_SoundEvent_System::SetSoundReportCallback(nullptr, false);
    Vesk_Knowledge_System::DestroyStorage();
    Talmor_ServerEntity_Squad_Infantry::ShutdownMempools();
    Talmor_ChooseNode_InstallHooks(false);
    Vesk_System::ShutdownThis();
}

// GetProjectSoundRegistry casts to this class. With a registry of another type the cast would give
// null, and RegisterProjectSound would drop its sounds without a report.
Vesk_Sound_Registry* Vesk_Project_System::CreateSoundRegistry() { return KELTO_NEW Vesk_Project_Sound_Registry(); }

Vesk_Move_Registry* Vesk_Project_System::CreateMoveRegistry() { return KELTO_NEW Vesk_Project_Move_Registry(); }

void Vesk_Project_System::ResetSchedulerStats()
{
    Vesk_System::ResetSchedulerStats();
    CollisionScheduler().ResetStatistics();
}

void Vesk_Project_System::RenderSchedulerStats()
{
    Vesk_System::RenderSchedulerStats();
    // A reference to the shared text position: moving y here also moves where the next block of
    // statistics is drawn.
    Kelto_Vector_2& rxAt = GetStatsTextPosition();
    Kelto_Font_System::Printf(rxAt.x, rxAt.y, 1.0f, 0xFFFFFFFF, 0x1000, "Collision Scheduler:");
    rxAt.y += Kelto_Font_System::GetFontHeight();
    CollisionScheduler().RenderStatistics(rxAt.x, rxAt.y);
    // Leaves room for five lines of statistics, so with the title this block takes six line
    // heights.
    rxAt.y += 5.0f * Kelto_Font_System::GetFontHeight();
}

Kelto_Scheduler& Vesk_Project_System::GetCollisionScheduler() { return CollisionScheduler(); }

// ---------------------------------------------------------------------------
// Sounds

Vesk_Project_Sound_Registry* Vesk_Project_System::GetProjectSoundRegistry()
{
    // Null when there is no registry yet as well as when it is of another class, so callers must
    // test the result.
    return dynamic_cast<Vesk_Project_Sound_Registry*>(GetSoundRegistry());
}

void Vesk_Project_System::RegisterProjectSound(u32 uSourceGuid, const Kelto_Vector_3& xPosition, u32 uSoundType,
                                               f32 fRadius)
{
    u32 uGuid = uSourceGuid;
    // Stays 0 when the source is not found or is marked for destruction. That alone does not stop
    // the sound: it can still be registered under the GUID the caller gave.
    u32 uClassification = 0;
    if (Talmor_ServerEntity_PhysicalObject* pxSource =
            dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Kelto_ServerEntity_PhysicalObject::FindByGUID(uSourceGuid)))
        if (!pxSource->IsMarkedForDestruction())
            uClassification = pxSource->GetClassification();

    if (uClassification == TALMOR_ENTITYCLASS_TURRET)
    {
        Talmor_ServerEntity_Turret* pxTurret = Talmor_ServerEntity_Turret::FindByGUID(uSourceGuid);
        if (!pxTurret)
        {
            // Every noise of such an object reports again: counted, and the first few written.
            static Kelto_ReportLimiter s_xMissingTurret;
            KELTO_LIMITED_ASSERTF(s_xMissingTurret,
                                  "Unable to find turret with Guid %d, even though we've successfully found it as a "
                                  "physical object and its classification matches!\n",
                                  uSourceGuid);
            return;
        }
        // A turret's noise is credited to whoever mans it. If turret 40 is occupied by actor 7,
        // the entry carries source 7 with that actor's classification, and 40 only as the reported
        // GUID. Without a live occupier the sound is dropped.
        Talmor_ServerEntity_PhysicalObject* pxUser = dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(
            Kelto_ServerEntity_PhysicalObject::FindByGUID(pxTurret->GetOccupierGuid()));
        if (!pxUser || pxUser->IsMarkedForDestruction())
            return;
        uGuid = pxTurret->GetOccupierGuid();
        uClassification = pxUser->GetClassification();
    }
    if (uClassification == TALMOR_ENTITYCLASS_GENERICPROJECTILE)
        if (Talmor_ServerEntity_Projectile* pxProjectile = Talmor_ServerEntity_Projectile::FindByGUID(uSourceGuid))
        {
            // A grenade still in its thrower's hand, or just leaving it, is no grenade landing near
            // anyone: heard from there, every soldier round the thrower (the thrower too, a grenade
            // being nobody's own sound) would dive away from a grenade flying off towards the enemy,
            // at every throw of its squad, and hardly fire between the throws. It is heard once it
            // is on its way, from where it comes down.
            if (!pxProjectile->IsLaunched() || pxProjectile->GetFlightTime() < fGRENADE_LEAVING_HAND)
                return;
            // Only the GUID moves to the owner. The classification stays that of a projectile, so
            // a listener can still tell a grenade from a noise its thrower made. A flight time of
            // exactly 0.25 already counts as heard.
            uGuid = pxProjectile->GetOwnerGuid();
        }

    if (uSoundType == VESK_PROJECT_SOUND_ENVIRONMENTAL)
    {
        // Restarting the clock also masks the environmental sound itself: with a mask time above
        // zero, 0 is below it and the function returns further down without making an entry. Its
        // effect is to hide other sounds, and UpdateEnvironmentalClock later undoes the footstep
        // silence.
        s_fTimeSinceEnvironmentalSound = 0.0f;
        Talmor_ServerEntity_Actor::SetFootstepNoiseForAll(0);
    }
    // Comes before the mask tests, so the HUD pulses even for a footstep that the AI will not
    // hear.
    if (IsFootstep(uSoundType))
        Talmor_Actor_HUDHandler::PulseNoise();
    // The clock stops at its first value of the mask time or more, which may be the mask time
    // itself: a mask that ended there must not hold for good.
    if (s_fTimeSinceEnvironmentalSound < s_fEnvironmentalMaskTime || uSoundType == VESK_PROJECT_SOUND_NONE)
        return;
    if (Talmor_ServerEntity_SoundMasker::IsSoundMasked(xPosition, uSoundType))
        return;
    u32 uSerial = 0;
    // Numbered only after the mask tests, so a masked shot uses up no serial: heard, masked, heard
    // gives 1, none, 2.
    if (uSoundType == VESK_PROJECT_SOUND_SNIPER_FIRE)
        uSerial = s_uSniperFireSerial++;
    // Seven arguments select the game's own overload; the framework's form with six only asserts.
    if (Vesk_Project_Sound_Registry* pxRegistry = GetProjectSoundRegistry())
        pxRegistry->RegisterSound(uGuid, uClassification, xPosition, fRadius, uSoundType, uSerial, uSourceGuid);
}

Vesk_Project_Sound_Registry::Vesk_Project_Sound_Registry()
    : m_pxPool(nullptr), m_pxHead(nullptr), m_pxTail(nullptr), m_uNumEntries(0)
{
}

// The pool has to be released here, because the base destructor can no longer reach this class's
// override. A Shutdown made earlier leaves an empty list and a null pool, which the second pass
// through this class's own cleanup accepts.
Vesk_Project_Sound_Registry::~Vesk_Project_Sound_Registry() { Vesk_Project_Sound_Registry::Shutdown(); }

void Vesk_Project_Sound_Registry::Initialise()
{
    // A repeated call keeps the existing pool; replacing it would leave listed entries belonging
    // to a pool that nothing points to.
    if (!m_pxPool)
        m_pxPool = KELTO_NEW Kelto_MemPool(uENTRIES_PER_BLOCK, sizeof(VESK_PROJECT_SOUND_ENTRY), __FILE__, __LINE__);
    KELTO_ASSERT(m_pxPool, "Vesk_Project_Sound_Registry::Initialise - could not allocate entry mempool");
}

void Vesk_Project_Sound_Registry::Update() { AgeEntries(Kelto_Timers::GetGameFrameTime()); }

// An entry goes only once its life is below zero, so one at exactly zero lasts another step. With
// a life of 0.5 and steps of 0.25 it reads 0.25, then 0, then -0.25, and is removed on the third
// step.
void Vesk_Project_Sound_Registry::AgeEntries(f32 fSeconds)
{
    VESK_PROJECT_SOUND_ENTRY* pxPrevious = nullptr;
    VESK_PROJECT_SOUND_ENTRY* pxEntry = m_pxHead;
    while (pxEntry)
    {
        // Read before the entry may go back to the pool, after which its link must not be used.
        VESK_PROJECT_SOUND_ENTRY* pxNext = pxEntry->m_pxNext;
        pxEntry->m_fRemainingLife -= fSeconds;
        if (pxEntry->m_fRemainingLife < 0.0f)
        {
            if (pxPrevious)
                pxPrevious->m_pxNext = pxNext;
            else
                m_pxHead = pxNext;
            // When the only entry is removed, pxPrevious is null, so head and tail become null
            // together, which is how RegisterSound recognises an empty list.
            if (m_pxTail == pxEntry)
                m_pxTail = pxPrevious;
            --m_uNumEntries;
            m_pxPool->Deallocate(pxEntry);
        }
        else
        {
            // Moves on only past survivors. If two neighbours expire in one pass, the second is
            // unlinked from the last entry still in the list, not from the one just freed.
            pxPrevious = pxEntry;
        }
        pxEntry = pxNext;
    }
}

void Vesk_Project_Sound_Registry::RegisterSound(u32, u32, const Kelto_Vector_3&, f32, u32, u32)
{
    KELTO_ASSERT(false, "Should be calling RegisterProjectSound\n");
}

void Vesk_Project_Sound_Registry::RegisterSound(u32 uSourceGuid, u32 uSourceClassification,
                                                const Kelto_Vector_3& xPosition, f32 fRadius, u32 uSoundType,
                                                u32 uSerial, u32 uReportedGuid)
{
    // The pool is null before Initialise and after Shutdown; a sound arriving then asserts and is
    // dropped.
    void* pMemory = m_pxPool ? m_pxPool->Allocate() : nullptr;
    KELTO_ASSERT(pMemory, "Vesk_Project_Sound_Registry::RegisterSound - could not allocate memory");
    if (!pMemory)
        return;
    // The pool hands out raw memory and no constructor runs, so each field must be written here. A
    // field added to the struct needs its own line, or it holds whatever was there before.
    VESK_PROJECT_SOUND_ENTRY* pxEntry = static_cast<VESK_PROJECT_SOUND_ENTRY*>(pMemory);
    pxEntry->m_uSourceGuid = uSourceGuid;
    pxEntry->m_uSourceClassification = uSourceClassification;
    pxEntry->m_xPosition = xPosition;
    pxEntry->m_fRadius = fRadius;
    pxEntry->m_uSoundType = uSoundType;
    // Copied at registration: a later change of the lifetime does not touch entries already
    // listed.
    pxEntry->m_fRemainingLife = Vesk_Project_System::GetSoundEntryLifetime();
    pxEntry->m_uSerial = uSerial;
    pxEntry->m_uReportedGuid = uReportedGuid;
    pxEntry->m_pxNext = nullptr;
    // Appending at the tail keeps the list oldest first without walking it.
    if (m_pxTail)
        m_pxTail->m_pxNext = pxEntry;
    else
        m_pxHead = pxEntry;
    m_pxTail = pxEntry;
    ++m_uNumEntries;
}

void Vesk_Project_Sound_Registry::Clear()
{
    while (m_pxHead)
    {
        VESK_PROJECT_SOUND_ENTRY* pxEntry = m_pxHead;
        m_pxHead = pxEntry->m_pxNext;
        if (m_pxPool)
            m_pxPool->Deallocate(pxEntry);
    }
    // Left as it was, the tail would point at a freed entry, and the next RegisterSound would
    // write its link there.
    m_pxTail = nullptr;
    m_uNumEntries = 0;
    Vesk_Sound_Registry::Clear();
}

void Vesk_Project_Sound_Registry::Shutdown()
{
    // Must come before the delete, since the entries are handed back to the pool they came from.
    Clear();
    delete m_pxPool;
    // Null lets a later Initialise create a new pool and makes RegisterSound refuse sounds until
    // then.
    m_pxPool = nullptr;
    Vesk_Sound_Registry::Shutdown();
}
