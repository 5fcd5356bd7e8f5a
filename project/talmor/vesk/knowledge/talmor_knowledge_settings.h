#ifndef TALMOR_KNOWLEDGE_SETTINGS_H
#define TALMOR_KNOWLEDGE_SETTINGS_H

// The perception tuning of one AI: ranges, thresholds, memory times and vision
// cones, read from the "AI" blueprints its owner names for each alert level and
// scaled by the AI difficulty. Blueprints are looked up again only when the
// alert level changes; the cones keep their tangents so that field-of-view tests
// need no trigonometry.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Blueprint;
class Kelto_Matrix_3x3;
class Talmor_ServerEntity_Actor;
class Vesk_Project_Brain;

struct Talmor_FieldOfView
{
    f32 m_fRange;
    f32 m_fTanHalfHorizontal;
    f32 m_fTanVerticalUp;
    f32 m_fTanVerticalDown;
    f32 m_fRangeScore;
    f32 m_fHalfHorizontalAngle;
    f32 m_fVerticalUpAngle;
    f32 m_fVerticalDownAngle;
};

class Talmor_Knowledge_Settings
{
public:
    static constexpr u32 uBLUEPRINT_TYPE_AI = 0x00000C28;
    static constexpr u32 uNO_LEVEL = 4;
    static constexpr u32 uINITIAL_ALERT_KEY = 0xF576FB10;
    static constexpr u32 uINITIAL_ALERT_CURVE_KEY = 0x42E2DFEA;
    static constexpr u32 uEYE_MARKER = 0x002FBC62;

    // The sounds a hearing sense tells apart.
    enum SoundType : u32
    {
        SOUND_FOOTSTEP = 1,
        SOUND_GUNFIRE = 2,
        SOUND_RICOCHET = 3,
        SOUND_EXPLOSION = 4,
        SOUND_LOUD_FOOTSTEP = 0x10000,
        SOUND_THROWN_OBJECT = 0x10001,
        SOUND_SNIPER_FIRE = 0x10002,
        SOUND_SNIPER_RICOCHET = 0x10003,
        SOUND_ENVIRONMENTAL = 0x10004,
        SOUND_GRENADE = 0x10005,
    };

    explicit Talmor_Knowledge_Settings(Vesk_Project_Brain* pxBrain);
    virtual ~Talmor_Knowledge_Settings();
    Talmor_Knowledge_Settings(const Talmor_Knowledge_Settings&) = delete;
    Talmor_Knowledge_Settings& operator=(const Talmor_Knowledge_Settings&) = delete;

    u32 GetAlertLevel() const;
    void Update();
    const Kelto_Blueprint* GetOwnerBlueprint() const;
    const Kelto_Blueprint* GetInitialAlertBlueprint() const;

    u32 GetFieldOfViewCount() const { return m_xFieldOfViewData.GetSize(); }
    // An index out of range is reported and answers a zeroed cone.
    const Talmor_FieldOfView& GetFieldOfView(u32 uConeIndex) const;
    f32 GetConeScore(u32 uConeIndex, f32 fDistance) const;

    f32 GetVisionNoticeThreshold() const;
    f32 GetVisionNoticeLimit() const;
    f32 GetCurrentThreatFullVisibilityRange() const;
    f32 GetLightLevelMin() const;
    f32 GetLightLevelMax() const;
    f32 GetLightLevelExponent() const;
    f32 GetLightLevelPenalty() const;
    f32 GetMovingTargetBonus() const;
    f32 GetLowProfileFactor() const;
    f32 GetStandingFactor() const;
    f32 GetCrouchingFactor() const;
    f32 GetProneFactor() const;
    f32 GetVisionMemoryTime() const;
    f32 GetHearingMemoryTime() const;
    f32 GetRecentShotsWindow() const;
    f32 GetTouchMemoryTime() const;
    bool GetIgnoreDeadBodies() const;
    f32 GetSquadReportDelay() const;
    s32 GetMaxInitialAlertShots() const;
    f32 GetCloseShotDistance() const;
    f32 GetHearingRange(u32 uSoundType) const;
    f32 GetInitialAlertExitProbability(s32 iShotsHeard) const;

    static u32 GetConeColour(u32 uLevel, u32 uConeIndex);
    // Loads and draws the cones of one level, or of levels 0, 1 and 3 and then
    // reloads the current level's; answers how many cones were drawn.
    u32 DrawFieldsOfView(const Talmor_ServerEntity_Actor* pxActor, bool bAllLevels, u32 uLevel);

    const Kelto_Blueprint* GetVisionBlueprint() const { return m_pxVisionBlueprint; }
    const Kelto_Blueprint* GetHearingBlueprint() const { return m_pxHearingBlueprint; }
    const Kelto_Blueprint* GetTouchBlueprint() const { return m_pxTouchBlueprint; }
    u32 GetVisionLevel() const { return m_uVisionLevel; }
    u32 GetHearingLevel() const { return m_uHearingLevel; }
    u32 GetTouchLevel() const { return m_uTouchLevel; }

private:
    enum Sense
    {
        SENSE_VISION = 0,
        SENSE_HEARING = 1,
        SENSE_TOUCH = 2,
    };
    const Kelto_Blueprint* GetLevelBlueprint(Sense eSense, u32 uLevel) const;
    void LoadVision(u32 uLevel);
    void ReadCones();
    // The loaded cones as twelve lines each from the eye, looking along the eye's forward axis.
    u32 DrawLoadedCones(const Kelto_Vector_3& xEye, const Kelto_Matrix_3x3& xEyeOrientation, u32 uLevel) const;
    static f32 Scaled(f32 fValue, u32 uDifficultyKey);
    f32 ReadFloat(const Kelto_Blueprint* pxBlueprint, u32 uKey, f32 fDefault) const;

    Vesk_Project_Brain* m_pxBrain;
    Kelto_Collection_Vector<Talmor_FieldOfView> m_xFieldOfViewData;
    const Kelto_Blueprint* m_pxVisionBlueprint;
    const Kelto_Blueprint* m_pxHearingBlueprint;
    const Kelto_Blueprint* m_pxTouchBlueprint;
    u32 m_uVisionLevel;
    u32 m_uHearingLevel;
    u32 m_uTouchLevel;
};

#endif
