#ifndef VESK_PROJECT_SYSTEM_H
#define VESK_PROJECT_SYSTEM_H

// The game's AI system object: the one Vesk_System the framework runs. It adds
// the Collision Scheduler, the game's sound registry with its rules for what
// the AI may hear, the debug variables, and the tuning read after each level
// load. Everything it owns is static; the object only carries the overrides.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "project/vesk/core/vesk_system.h"

class Kelto_MemPool;
class Kelto_Scheduler;
class Vesk_BehaviourParams;

// The AI sound types the game's rules treat by value.
enum VESK_PROJECT_SOUND_TYPE : u32
{
    VESK_PROJECT_SOUND_NONE = 0,
    VESK_PROJECT_SOUND_FOOTSTEP = 1,
    VESK_PROJECT_SOUND_GUNFIRE = 2,
    VESK_PROJECT_SOUND_RICOCHET = 3,
    VESK_PROJECT_SOUND_EXPLOSION = 4,
    VESK_PROJECT_SOUND_LOUD_FOOTSTEP = 0x10000,
    VESK_PROJECT_SOUND_THROWN_OBJECT = 0x10001,
    VESK_PROJECT_SOUND_SNIPER_FIRE = 0x10002,
    VESK_PROJECT_SOUND_SNIPER_RICOCHET = 0x10003,
    VESK_PROJECT_SOUND_ENVIRONMENTAL = 0x10004,
    VESK_PROJECT_SOUND_GRENADE = 0x10005,
};

// What the hearing sense reads of one registered noise.
struct VESK_PROJECT_SOUND_ENTRY
{
    u32 m_uSourceGuid;
    u32 m_uSourceClassification;
    Kelto_Vector_3 m_xPosition;
    f32 m_fRadius;
    u32 m_uSoundType;
    f32 m_fRemainingLife;
    u32 m_uSerial;
    // The GUID the caller reported, before a turret or projectile was redirected to its user.
    u32 m_uReportedGuid;
    VESK_PROJECT_SOUND_ENTRY* m_pxNext;
};

// Keeps its own list, oldest first; the base's list stays empty.
class Vesk_Project_Sound_Registry : public Vesk_Sound_Registry
{
public:
    static const u32 uENTRIES_PER_BLOCK = 18;

    Vesk_Project_Sound_Registry();
    ~Vesk_Project_Sound_Registry() override;

    void Initialise() override;
    void Update() override;
    void Shutdown() override;
    // The framework's form carries no reported GUID: refused.
    void RegisterSound(u32 uSourceGuid, u32 uSourceClassification, const Kelto_Vector_3& xPosition, f32 fRadius,
                       u32 uSoundType, u32 uExtra) override;
    void Clear() override;

    void RegisterSound(u32 uSourceGuid, u32 uSourceClassification, const Kelto_Vector_3& xPosition, f32 fRadius,
                       u32 uSoundType, u32 uSerial, u32 uReportedGuid);
    // Lowers every lifetime by the seconds; an entry below zero is returned to the pool.
    void AgeEntries(f32 fSeconds);

    const VESK_PROJECT_SOUND_ENTRY* GetFirstEntry() const { return m_pxHead; }
    u32 GetNumEntries() const { return m_uNumEntries; }
    const Kelto_MemPool* GetProjectPool() const { return m_pxPool; }

private:
    Kelto_MemPool* m_pxPool;
    VESK_PROJECT_SOUND_ENTRY* m_pxHead;
    VESK_PROJECT_SOUND_ENTRY* m_pxTail;
    u32 m_uNumEntries;
};

// The ten emerge animations, five pairs, read from tuning; the emerge-point node picks a pair.
extern u32 Talmor_AI_EmergeAnimations[10];

class Vesk_Project_System : public Vesk_System
{
public:
    static constexpr f32 fCOLLISION_SCHEDULER_BUDGET = 0.00025f;
    static constexpr f32 fBEHAVIOUR_SCHEDULER_BUDGET = 0.0015f;
    static constexpr f32 fKNOWLEDGE_SCHEDULER_BUDGET = 0.0015f;
    static constexpr f32 fENVIRONMENTAL_CLOCK_CAP = 60.0f;
    static constexpr f32 fSOUND_ENTRY_LIFETIME = 0.5f;
    // How long a launched grenade is still leaving its thrower's hand, and not heard.
    static constexpr f32 fGRENADE_LEAVING_HAND = 0.25f;

    // Tuning blueprints, identified by hash.
    static const u32 uEMERGE_BLUEPRINT_TYPE = 0x29B7D08B;
    static const u32 uEMERGE_BLUEPRINT_A = 0x2B361DD2;
    static const u32 uEMERGE_BLUEPRINT_B = 0x3B8BB2E4;
    static const u32 uAI_BLUEPRINT_TYPE = 0x00000C28;
    static const u32 uSOUND_BLUEPRINT = 0x24F8D187;
    static const u32 uMASK_TIME_PARAMETER = 0xCC1DA177;
    static const u32 uMASK_MARGIN_PARAMETER = 0x86C0482F;
    static const u32 uCOVER_BLUEPRINT = 0x13D5F495;

    Vesk_Project_System() {}
    ~Vesk_Project_System() override {}

    // The framework's hooks.
    static Vesk_System* Create();
    // The game node catalogue's class for the type; null while it has none.
    static Vesk_BehaviourParams* CreateBehaviourParams(u32 uParamsType, u32 uBehaviourType);
    // Whether a params type is one the game answers (its own and the two it replaces).
    static bool IsProjectParamsType(u32 uParamsType);

    // Every noise the AI may hear comes through here.
    static void RegisterProjectSound(u32 uSourceGuid, const Kelto_Vector_3& xPosition, u32 uSoundType, f32 fRadius);
    static Vesk_Project_Sound_Registry* GetProjectSoundRegistry();

    static Kelto_Scheduler& GetCollisionScheduler();
    static void ReadTuning();
    // One frame of the environmental mask's clock, with the frame's game time.
    static void UpdateEnvironmentalClock(f32 fGameFrameTime);

    static f32 GetTimeSinceEnvironmentalSound() { return s_fTimeSinceEnvironmentalSound; }
    static void SetTimeSinceEnvironmentalSound(f32 f) { s_fTimeSinceEnvironmentalSound = f; }
    static f32 GetEnvironmentalMaskTime() { return s_fEnvironmentalMaskTime; }
    static void SetEnvironmentalMaskTime(f32 f) { s_fEnvironmentalMaskTime = f; }
    static f32 GetEnvironmentalMaskMargin() { return s_fEnvironmentalMaskMargin; }
    static void SetEnvironmentalMaskMargin(f32 f) { s_fEnvironmentalMaskMargin = f; }
    static f32 GetSoundEntryLifetime() { return s_fSoundEntryLifetime; }
    static u32 GetSniperFireSerial() { return s_uSniperFireSerial; }
    static void SetSniperFireSerial(u32 u) { s_uSniperFireSerial = u; }

    static bool IsRenderAllActors() { return s_bRenderAllActors; }
    static bool IsRenderActorAnimation() { return s_bRenderActorAnimation; }
    static bool IsRenderCollisionAvoidance() { return s_bRenderCollisionAvoidance; }

protected:
    void InitialiseThis() override;
    void UpdateThis() override;
    void ShutdownThis() override;
    void PostLoadInitialiseThis() override;
    Vesk_Sound_Registry* CreateSoundRegistry() override;
    Vesk_Move_Registry* CreateMoveRegistry() override;
    void ResetSchedulerStats() override;
    void RenderSchedulerStats() override;

private:
    static void RegisterDebugVariables();

    static f32 s_fTimeSinceEnvironmentalSound;
    static f32 s_fEnvironmentalMaskTime;
    static f32 s_fEnvironmentalMaskMargin;
    static f32 s_fSoundEntryLifetime;
    static u32 s_uSniperFireSerial;
    static bool s_bRenderAllActors;
    static bool s_bRenderActorAnimation;
    static bool s_bRenderCollisionAvoidance;
};

#endif
