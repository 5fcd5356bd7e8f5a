/*
 * Supplies the AI's senses with their tuning values. Update picks a blueprint for vision, hearing
 * and touch from the owner's alert level and caches it with that level, so lookups happen only on
 * a change. Loading vision also converts its cones to radians and tangents for later queries. Most
 * getters read a cached blueprint with a fallback, and some multiply the result by a factor from
 * the difficulty blueprint; owner and initial-alert values are looked up on each call. The drawing
 * code borrows the same cone storage by loading other levels into it.
 */
#include "project/talmor/vesk/knowledge/talmor_knowledge_settings.h"
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

namespace
{
// The owner blueprint's keys naming each sense's blueprint, by alert level.
const u32 s_auLevelKeys[3][4] = {
    {0xCDB1A9A7, 0xA847B0DD, 0xCFFD63DC, 0xE4B09184},
    {0xAFB280A7, 0xE80379DD, 0x1A47FADC, 0x246C5A84},
    {0x8E7D9032, 0x98693A72, 0xEF177127, 0xD4D21B19},
};

// One key serves three senses, each reading it from its own blueprint with its own fallback: 1e30
// for vision, 30 for hearing and 240 for touch.
const u32 s_uMEMORY_TIME = 0x1003D031;
// This key and the two below are looked up in the difficulty blueprint, not in a sense's own.
const u32 s_uD_MEMORY_TIME = 0xCE0EB98D;
const u32 s_uD_VISION_RANGE = 0x523CD378;
const u32 s_uD_INITIAL_ALERT_SHOTS = 0x31F1139D;
// Blueprints give degrees; this is the single-precision factor they are read with.
const f32 s_fDEGREES_TO_RADIANS = 0.017453292f;

// Cone parameters are named by a two-digit index and found by the hash of that name: index 3 with
// the range format hashes "Cone.03.Range". The longest name used here has 27 characters, so the
// buffer has room to spare.
u32 ConeKey(const char* szFormat, u32 uIndex)
{
    char acName[48];
    std::snprintf(acName, sizeof(acName), szFormat, static_cast<int>(uIndex));
    return Kelto_GetHashID(acName);
}

// Serves both as the filler for new cones and as the answer to a bad index. Being static, it can
// be returned by reference.
const Talmor_FieldOfView s_xNoCone = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
} // namespace

// Starting at uNO_LEVEL makes the first Update load each sense as soon as the brain reports a real
// level. Without a brain the level stays uNO_LEVEL, nothing is loaded, and the getters use their
// fallbacks.
Talmor_Knowledge_Settings::Talmor_Knowledge_Settings(Vesk_Project_Brain* pxBrain)
    : m_pxBrain(pxBrain), m_pxVisionBlueprint(nullptr), m_pxHearingBlueprint(nullptr), m_pxTouchBlueprint(nullptr),
      m_uVisionLevel(uNO_LEVEL), m_uHearingLevel(uNO_LEVEL), m_uTouchLevel(uNO_LEVEL)
{
}

Talmor_Knowledge_Settings::~Talmor_Knowledge_Settings() { m_xFieldOfViewData.Destroy(); }

u32 Talmor_Knowledge_Settings::GetAlertLevel() const
{
    if (!m_pxBrain)
        return uNO_LEVEL;
    // The initial alert overrides the brain's alert state, so the senses use the ALERT column
    // until it ends.
    if (m_pxBrain->IsInitiallyAlerted())
        return Vesk_Project_Brain::ALERT_ALERT;
    return static_cast<u32>(m_pxBrain->GetAlertState());
}

const Kelto_Blueprint* Talmor_Knowledge_Settings::GetOwnerBlueprint() const
{
    if (!m_pxBrain)
        return nullptr;
    // The owner is found by GUID at each call, so no pointer to an entity is kept that could
    // outlive it.
    const Kelto_ServerEntity_PhysicalObject* pxOwner =
        Kelto_ServerEntity_PhysicalObject::FindByGUID(m_pxBrain->GetOwnerGUID());
    return pxOwner ? pxOwner->GetBlueprint() : nullptr;
}

const Kelto_Blueprint* Talmor_Knowledge_Settings::GetLevelBlueprint(Sense eSense, u32 uLevel) const
{
    // The level indexes a table of four columns, so this test must come before the key is read.
    if (uLevel >= 4)
        return nullptr;
    const Kelto_Blueprint* pxOwner = GetOwnerBlueprint();
    if (!pxOwner)
        return nullptr;
    const u32 uKey = s_auLevelKeys[eSense][uLevel];
    // An owner that does not name a blueprint for this level gets null, which the getters answer
    // with their fallbacks.
    if (!pxOwner->FindParameter(uKey, true))
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_AI, pxOwner->GetBlueprintValueHash(uKey, 0));
}

const Kelto_Blueprint* Talmor_Knowledge_Settings::GetInitialAlertBlueprint() const
{
    const Kelto_Blueprint* pxOwner = GetOwnerBlueprint();
    if (!pxOwner || !pxOwner->FindParameter(uINITIAL_ALERT_KEY, true))
        return nullptr;
    return Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_AI,
                                                pxOwner->GetBlueprintValueHash(uINITIAL_ALERT_KEY, 0));
}

void Talmor_Knowledge_Settings::LoadVision(u32 uLevel)
{
    // The blueprint has to be set before ReadCones, which reads it from the member.
    m_pxVisionBlueprint = GetLevelBlueprint(SENSE_VISION, uLevel);
    ReadCones();
    m_uVisionLevel = uLevel;
}

// Compares levels only. A change in the owner's blueprint or in the difficulty range factor does
// not reach the cached data until the alert level changes.
void Talmor_Knowledge_Settings::Update()
{
    const u32 uLevel = GetAlertLevel();
    // Vision has its own stored level because DrawFieldsOfView can load another one; the mismatch
    // seen here then brings the brain's level back.
    if (uLevel != m_uVisionLevel)
        LoadVision(uLevel);
    if (uLevel != m_uHearingLevel)
    {
        m_pxHearingBlueprint = GetLevelBlueprint(SENSE_HEARING, uLevel);
        m_uHearingLevel = uLevel;
    }
    if (uLevel != m_uTouchLevel)
    {
        m_pxTouchBlueprint = GetLevelBlueprint(SENSE_TOUCH, uLevel);
        m_uTouchLevel = uLevel;
    }
}

void Talmor_Knowledge_Settings::ReadCones()
{
    // A level without a vision blueprint keeps the cones it had.
    const Kelto_Blueprint* pxBp = m_pxVisionBlueprint;
    if (!pxBp)
        return;
    u32 uCount = 0;
    // Counting stops at the first missing index, so cones must be numbered from 00 without gaps:
    // with 00, 01 and 03 present the count is 2.
    while (pxBp->FindParameter(ConeKey("Cone.%02d.Range", uCount), true))
        ++uCount;
    m_xFieldOfViewData.Clear();
    // Storage grows only when the new level has more cones than fit.
    if (m_xFieldOfViewData.GetCapacity() < uCount)
        m_xFieldOfViewData.Reserve(uCount);
    m_xFieldOfViewData.Assign(uCount, s_xNoCone);
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint();
    // The difficulty factor is built into the stored range: a range of 40 with a factor of 1.5 is
    // kept as 60, and the score falloff then uses 60 as well.
    const f32 fRangeFactor = pxDifficulty ? pxDifficulty->GetBlueprintValueFloat(s_uD_VISION_RANGE, 1.0f) : 1.0f;
    for (u32 u = 0; u < m_xFieldOfViewData.GetSize(); ++u)
    {
        Talmor_FieldOfView& rx = m_xFieldOfViewData[u];
        rx.m_fRange = pxBp->GetBlueprintValueFloat(ConeKey("Cone.%02d.Range", u), 0.0f) * fRangeFactor;
        // The blueprint gives the full horizontal angle, so it is halved, while the up and down
        // angles are taken whole from the axis. A horizontal value of 90 is stored as about 0.785
        // radians, with a tangent of 1.
        rx.m_fHalfHorizontalAngle =
            pxBp->GetBlueprintValueFloat(ConeKey("Cone.%02d.Angle.Horizontal", u), 0.0f) * s_fDEGREES_TO_RADIANS /
            2.0f;
        rx.m_fVerticalUpAngle =
            pxBp->GetBlueprintValueFloat(ConeKey("Cone.%02d.Angle.Vertical.Up", u), 0.0f) * s_fDEGREES_TO_RADIANS;
        rx.m_fVerticalDownAngle =
            pxBp->GetBlueprintValueFloat(ConeKey("Cone.%02d.Angle.Vertical.Down", u), 0.0f) * s_fDEGREES_TO_RADIANS;
        rx.m_fRangeScore = pxBp->GetBlueprintValueFloat(ConeKey("Cone.%02d.Range.Score", u), 0.0f);
        rx.m_fTanHalfHorizontal = std::tan(rx.m_fHalfHorizontalAngle);
        rx.m_fTanVerticalUp = std::tan(rx.m_fVerticalUpAngle);
        rx.m_fTanVerticalDown = std::tan(rx.m_fVerticalDownAngle);
    }
}

// The reference points into the cone storage, so it must not be kept across an Update or a draw
// call, which may refill it.
const Talmor_FieldOfView& Talmor_Knowledge_Settings::GetFieldOfView(u32 uConeIndex) const
{
    const bool bValid = uConeIndex < m_xFieldOfViewData.GetSize();
    KELTO_ASSERTF(bValid, "Bad vision cone index requested (%d) - only %d cones set\n", static_cast<int>(uConeIndex),
                  static_cast<int>(m_xFieldOfViewData.GetSize()));
    // Reading past the cones would read past the vector: a zeroed cone sees nothing.
    return bValid ? m_xFieldOfViewData[uConeIndex] : s_xNoCone;
}

f32 Talmor_Knowledge_Settings::GetConeScore(u32 uConeIndex, f32 fDistance) const
{
    // The blueprint is tested as well as the index because a level without one keeps its old
    // cones; those must score nothing.
    if (!m_pxVisionBlueprint || uConeIndex >= m_xFieldOfViewData.GetSize())
        return 0.0f;
    const Talmor_FieldOfView& rx = m_xFieldOfViewData[uConeIndex];
    // The strict test also keeps a cone of range 0 away from the division below for distances of 0
    // and up.
    if (!(fDistance < rx.m_fRange))
        return 0.0f;
    // Falls off linearly, from the full score at the eye to 0 at the range. With range 40 and
    // score 10, a distance of 10 gives 30 / 40 * 10 = 7.5.
    return (rx.m_fRange - fDistance) / rx.m_fRange * rx.m_fRangeScore;
}

// A missing difficulty blueprint or a missing key leaves the value unchanged.
f32 Talmor_Knowledge_Settings::Scaled(f32 fValue, u32 uDifficultyKey)
{
    const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint();
    return pxDifficulty ? fValue * pxDifficulty->GetBlueprintValueFloat(uDifficultyKey, 1.0f) : fValue;
}

// The same default covers a missing blueprint and a missing key.
f32 Talmor_Knowledge_Settings::ReadFloat(const Kelto_Blueprint* pxBlueprint, u32 uKey, f32 fDefault) const
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uKey, fDefault) : fDefault;
}

// Does not go through ReadFloat because the two fallbacks differ: 100 without a blueprint, 1
// without the key. Both are then scaled by difficulty.
f32 Talmor_Knowledge_Settings::GetVisionNoticeThreshold() const
{
    // Without a vision blueprint nothing is ever noticed; a blueprint without the key notices at once.
    const f32 fValue = m_pxVisionBlueprint ? m_pxVisionBlueprint->GetBlueprintValueFloat(0xCA199AC0, 1.0f) : 100.0f;
    return Scaled(fValue, 0xF266935C);
}

f32 Talmor_Knowledge_Settings::GetVisionNoticeLimit() const
{
    // The key has the same value as uBP_NOTICE_TIME in Talmor_Sense_Vision_Vehicle, but the
    // fallback here is 20 and not 2.
    return Scaled(ReadFloat(m_pxVisionBlueprint, 0x2666301A, 20.0f), 0x430E7F42);
}

f32 Talmor_Knowledge_Settings::GetCurrentThreatFullVisibilityRange() const
{
    return ReadFloat(m_pxVisionBlueprint, 0x076246AE, 2.0f);
}

// The light, movement and posture values below come straight from the current level's vision
// blueprint, without difficulty scaling, so they change with the alert level.
f32 Talmor_Knowledge_Settings::GetLightLevelMin() const { return ReadFloat(m_pxVisionBlueprint, 0x1C9EFC19, 0.1f); }
f32 Talmor_Knowledge_Settings::GetLightLevelMax() const { return ReadFloat(m_pxVisionBlueprint, 0x0057D147, 2.0f); }
f32 Talmor_Knowledge_Settings::GetLightLevelExponent() const
{
    return ReadFloat(m_pxVisionBlueprint, 0x20959C6F, 0.5f);
}
f32 Talmor_Knowledge_Settings::GetLightLevelPenalty() const
{
    return ReadFloat(m_pxVisionBlueprint, 0xCDB64B8F, 3.0f);
}
f32 Talmor_Knowledge_Settings::GetMovingTargetBonus() const
{
    return ReadFloat(m_pxVisionBlueprint, 0x5642F88B, 0.0f);
}
f32 Talmor_Knowledge_Settings::GetLowProfileFactor() const { return ReadFloat(m_pxVisionBlueprint, 0x1A10C95B, 0.0f); }
f32 Talmor_Knowledge_Settings::GetStandingFactor() const { return ReadFloat(m_pxVisionBlueprint, 0xAAAE3428, 0.0f); }
f32 Talmor_Knowledge_Settings::GetCrouchingFactor() const { return ReadFloat(m_pxVisionBlueprint, 0xDB14F3B5, 0.0f); }
f32 Talmor_Knowledge_Settings::GetProneFactor() const { return ReadFloat(m_pxVisionBlueprint, 0x1AC93EC8, 0.0f); }

f32 Talmor_Knowledge_Settings::GetVisionMemoryTime() const
{
    // The fallback of 1e30 is so large that, in practice, a sighting does not expire.
    return Scaled(ReadFloat(m_pxVisionBlueprint, s_uMEMORY_TIME, 1e30f), s_uD_MEMORY_TIME);
}

f32 Talmor_Knowledge_Settings::GetHearingMemoryTime() const
{
    return Scaled(ReadFloat(m_pxHearingBlueprint, s_uMEMORY_TIME, 30.0f), s_uD_MEMORY_TIME);
}

f32 Talmor_Knowledge_Settings::GetRecentShotsWindow() const
{
    return ReadFloat(m_pxHearingBlueprint, 0x40A73D9D, 32.0f);
}

f32 Talmor_Knowledge_Settings::GetTouchMemoryTime() const
{
    return Scaled(ReadFloat(m_pxTouchBlueprint, s_uMEMORY_TIME, 240.0f), s_uD_MEMORY_TIME);
}

bool Talmor_Knowledge_Settings::GetIgnoreDeadBodies() const
{
    const Kelto_Blueprint* pxOwner = GetOwnerBlueprint();
    return pxOwner ? pxOwner->GetBlueprintValueBool(0x4E583FF6, false) : false;
}

f32 Talmor_Knowledge_Settings::GetSquadReportDelay() const { return ReadFloat(GetOwnerBlueprint(), 0x1D7D63E7, 3.0f); }

// The difficulty value is added, not multiplied: 3 shots from the blueprint and 2 from the
// difficulty make 5. It counts even when the owner has no initial-alert blueprint.
s32 Talmor_Knowledge_Settings::GetMaxInitialAlertShots() const
{
    const Kelto_Blueprint* pxInitial = GetInitialAlertBlueprint();
    s32 iShots = pxInitial ? pxInitial->GetBlueprintValueInt(0x05C81E57, 0) : 0;
    if (const Kelto_Blueprint* pxDifficulty = Talmor_Settings::GetAIDifficultyBlueprint())
        iShots += pxDifficulty->GetBlueprintValueInt(s_uD_INITIAL_ALERT_SHOTS, 0);
    return iShots;
}

f32 Talmor_Knowledge_Settings::GetCloseShotDistance() const
{
    return ReadFloat(GetInitialAlertBlueprint(), 0xF6B09A10, 20.0f);
}

f32 Talmor_Knowledge_Settings::GetHearingRange(u32 uSoundType) const
{
    // Comes before the type is looked at, so without a hearing blueprint even environmental sounds
    // have range 0.
    if (!m_pxHearingBlueprint)
        return 0.0f;
    struct Row
    {
        u32 uType;
        u32 uKey;
        u32 uDifficultyKey;
    };
    // A difficulty key of 0 means the range is not scaled. Rows may share keys: thrown objects and
    // grenades read one range, and both footstep types share one difficulty factor. A sound type
    // without a row gets range 0, so a new type needs one here.
    static const Row s_axRows[] = {
        {SOUND_FOOTSTEP, 0x4795F9CB, 0x96246A9C},      {SOUND_GUNFIRE, 0xA476A3C5, 0x09AB08C8},
        {SOUND_RICOCHET, 0xD3F6A0C8, 0},               {SOUND_EXPLOSION, 0xE4D617A4, 0},
        {SOUND_LOUD_FOOTSTEP, 0x715D7E9F, 0x96246A9C}, {SOUND_THROWN_OBJECT, 0xF8B6A098, 0},
        {SOUND_SNIPER_FIRE, 0x267EFF38, 0x09AB08C8},   {SOUND_SNIPER_RICOCHET, 0x1B1BE8D5, 0},
        {SOUND_GRENADE, 0xF8B6A098, 0},
    };
    if (uSoundType == SOUND_ENVIRONMENTAL)
        return 1e30f;
    for (const Row& rx : s_axRows)
    {
        if (rx.uType != uSoundType)
            continue;
        const f32 fRange = m_pxHearingBlueprint->GetBlueprintValueFloat(rx.uKey, 0.0f);
        return rx.uDifficultyKey ? Scaled(fRange, rx.uDifficultyKey) : fRange;
    }
    return 0.0f;
}

f32 Talmor_Knowledge_Settings::GetInitialAlertExitProbability(s32 iShotsHeard) const
{
    const s32 iMax = GetMaxInitialAlertShots();
    // The order of the tests matters: with a maximum of 0 the answer is 1 even when no shot has
    // been heard.
    if (iMax == 0 || iMax < iShotsHeard)
        return 1.0f;
    if (iShotsHeard == 0)
        return 0.0f;
    const Kelto_Blueprint* pxInitial = GetInitialAlertBlueprint();
    // Without a curve, the first shot heard already gives certainty.
    if (!pxInitial || !pxInitial->FindParameter(uINITIAL_ALERT_CURVE_KEY, true))
        return 1.0f;
    const Kelto_Graph<f32>* pxCurve = Kelto_Blueprint_System::GetFloatGraph(
        uBLUEPRINT_TYPE_AI, pxInitial->GetBlueprintValueHash(uINITIAL_ALERT_CURVE_KEY, 0));
    if (!pxCurve)
        return 1.0f;
    // The curve is read at the share of the maximum used up before this shot. With a maximum of 5,
    // the first shot reads it at 0 and the fifth at 0.8; a sixth was answered with 1 above.
    return pxCurve->Evaluate(static_cast<f32>(iShotsHeard - 1) / static_cast<f32>(iMax));
}

u32 Talmor_Knowledge_Settings::GetConeColour(u32 uLevel, u32 uConeIndex)
{
    static const u32 s_auColours[4] = {0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFFFFFFFF};
    // Cones past the fourth are drawn white, as the level-2 cones are.
    if (uLevel == Vesk_Project_Brain::ALERT_ALERT || uConeIndex >= 4)
        return 0xFFFFFFFF;
    return s_auColours[uConeIndex];
}

// Loads the requested levels through LoadVision, so the settings' own vision blueprint and cones
// are replaced while drawing. Returns the number of cones drawn, or 0 for an actor with a
// different brain.
u32 Talmor_Knowledge_Settings::DrawFieldsOfView(const Talmor_ServerEntity_Actor* pxActor, bool bAllLevels, u32 uLevel)
{
    // These are the cones of the actor's own brain: another actor's brain has settings of its own.
    if (!pxActor || !m_pxBrain || pxActor->GetProjectBrain() != m_pxBrain)
        return 0;
    Kelto_Primitive_Render::SetDrawParameters(0.0f, 0, true);
    // The cones start at the eye: the client actor's eye marker, or 2.0 off the position on the vertical axis,
    // facing the actor's way, for a body without one.
    Kelto_Vector_3 xEye = pxActor->GetPosition();
    xEye.y -= 2.0f;
    Kelto_Matrix_3x3 xEyeOrientation = pxActor->GetOrientation();
    if (Talmor_ClientEntity_Actor* pxClient = Talmor_ClientEntity_Actor::FindByGUID(pxActor->GetGuid()))
    {
        Kelto_Vector_3 xMarker(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xMarkerOrientation;
        xMarkerOrientation.SetIdentity();
        // The marker goes into temporaries, so a failed lookup leaves the fallback eye and
        // orientation as they were.
        if (pxClient->GetMarkerTransform(uEYE_MARKER, &xMarker, &xMarkerOrientation))
        {
            xEye = xMarker;
            xEyeOrientation = xMarkerOrientation;
        }
    }
    u32 uDrawn = 0;
    if (!bAllLevels)
    {
        // This level stays loaded on return, until the next Update finds that it differs from the
        // brain's.
        LoadVision(uLevel);
        return DrawLoadedCones(xEye, xEyeOrientation, uLevel);
    }
    // The ALERT level is not part of this list; it can be drawn by asking for it alone.
    static const u32 s_auLevels[3] = {Vesk_Project_Brain::ALERT_PASSIVE, Vesk_Project_Brain::ALERT_SUSPICIOUS,
                                      Vesk_Project_Brain::ALERT_AGGRESSIVE};
    for (u32 uEach : s_auLevels)
    {
        LoadVision(uEach);
        uDrawn += DrawLoadedCones(xEye, xEyeOrientation, uEach);
    }
    // The loop leaves the last drawn level selected, so the vision blueprint is set back to the
    // brain's own level.
    LoadVision(GetAlertLevel());
    return uDrawn;
}

u32 Talmor_Knowledge_Settings::DrawLoadedCones(const Kelto_Vector_3& xEye, const Kelto_Matrix_3x3& xEyeOrientation,
                                               u32 uLevel) const
{
    // The cone's frame: the eye's own axes, its forward one normalised.
    Kelto_Vector_3 xForward = xEyeOrientation.GetColumn2();
    xForward.Normalise();
    const Kelto_Vector_3 xSide = xEyeOrientation.GetColumn0();
    const Kelto_Vector_3 xDown = xEyeOrientation.GetColumn1();
    // Turns an offset in the eye's frame into a world position. The second axis points down, which
    // is why the upper point below has a negative component.
    const auto ToWorld = [&](f32 fX, f32 fY, f32 fZ) { return xEye + xSide * fX + xDown * fY + xForward * fZ; };
    // Pairs of indices into axPoints: four lines from the eye to the rim, four around the rim, and
    // four from the rim to the tip straight ahead.
    static const u8 s_aucLines[12][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3},
                                         {2, 4}, {3, 4}, {1, 5}, {2, 5}, {3, 5}, {4, 5}};
    const u32 uCount = GetFieldOfViewCount();
    for (u32 uCone = 0; uCone < uCount; ++uCone)
    {
        const Talmor_FieldOfView& xCone = GetFieldOfView(uCone);
        const f32 fRange = xCone.m_fRange;
        // The side points lie at the full range from the eye. A half angle of 30 degrees and a
        // range of 20 give 10 to the side and about 17.3 ahead.
        const f32 fSide = std::sin(xCone.m_fHalfHorizontalAngle) * fRange;
        const f32 fAlong = std::cos(xCone.m_fHalfHorizontalAngle) * fRange;
        // In order: the eye, one side, up, down, the other side, and the tip. The line table
        // depends on this order.
        const Kelto_Vector_3 axPoints[6] = {ToWorld(0.0f, 0.0f, 0.0f),
                                            ToWorld(fSide, 0.0f, fAlong),
                                            ToWorld(0.0f, -std::sin(xCone.m_fVerticalUpAngle) * fRange, fAlong),
                                            ToWorld(0.0f, std::sin(xCone.m_fVerticalDownAngle) * fRange, fAlong),
                                            ToWorld(-fSide, 0.0f, fAlong),
                                            ToWorld(0.0f, 0.0f, fRange)};
        const u32 uColour = GetConeColour(uLevel, uCone);
        for (const auto& aucLine : s_aucLines)
            Kelto_Primitive_Render::AddLineIfEnabled(axPoints[aucLine[0]], axPoints[aucLine[1]], uColour);
    }
    return uCount;
}
