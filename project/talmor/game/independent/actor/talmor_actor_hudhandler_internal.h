#ifndef TALMOR_ACTOR_HUDHANDLER_INTERNAL_H
#define TALMOR_ACTOR_HUDHANDLER_INTERNAL_H

// The HUD file statics that are not console variables, shared by the HUD handler's source files:
// one struct, put back by Talmor_Actor_HUDHandler::ResetStatics.

#include <vector>

#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"

struct Talmor_HUD_State
{
    Talmor_Actor_HUDHandler* pxInstance = nullptr;
    // The objective list: shown entries in ascending objective number.
    std::vector<Talmor_HUD_ObjectiveEntry> axRenderList;
    u32 uRenderListCapacity = 0;
    bool bObjectiveList = false;
    bool bObjectiveDisplay = false;
    f32 fObjectiveDisplayTimer = 0.0f;
    f32 fObjectiveDisplayTime = 5.0f;
    f32 fObjectiveLineStaggerDelay = 1.0f;
    f32 fObjectiveStaggerTimer = 0.0f;
    u32 uObjectiveShownSound = 0;
    u32 uObjectiveCompletedSound = 0;
    u32 uObjectiveRemovedSound = 0;
    u32 uCurrentObjectiveGuid = 0;
    u32 uSubObjectiveWord = 0;
    bool bSuppressedByCutscene = false;
    f32 fWeaponsAndAmmoTimer = 0.0f;
    f32 fPetalGraphTimer = 0.0f;
    f32 fWaveDescriptionTimer = 0.0f;
    f32 fRoundStatsTimer = 0.0f;
    f32 fTiltTimer = 0.0f;
    u32 uLastKillCount = 0;
    bool bPartnerDown = false;
    bool bPartnerRevived = false;
    s32 iBuddyLoopHandle = -1;
    u32 uLastContextPrompt = 64;
    // The screen-space indicators: aim-helper markers by target, the meter's tilt in degrees,
    // the objective-indicator alpha and the blueprint's marker and meter values.
    std::vector<Talmor_HUD_AimHelper> axAimHelpers;
    f32 fTilt = 0.0f;
    f32 fObjectiveIndicatorAlpha = 0.5f;
    f32 fMeterHeightStanding = 1.0f;
    f32 fMeterHeightCrouched = 0.5f;
    f32 fMeterHeightProne = 0.3f;
    f32 fTiltMaximum = 10.0f;
    f32 fTiltTime = 1.0f;
    f32 fTiltStart = 14.0f;
    f32 fTiltRelease = 12.5f;
    f32 fCoopAmmoRange = 20.0f;
    f32 fCoopAmmoFade = 5.0f;
    f32 fObjectiveMarkerRange = 100.0f;
    // Where the 3D awareness meter was placed last, and its rotation about the camera's side (radians).
    Kelto_Vector_3 xMeterPosition{0.0f, 0.0f, 0.0f};
    f32 fMeterRotation = 0.0f;
    // The shot-score popup.
    Talmor_HUDShotScore xPendingShotScore;
    Talmor_HUDShotScore xShownShotScore;
    f32 fShotScorePopupTimer = 0.0f;
    f32 fShotScoreDistanceThreshold = 100.0f;
    f32 fShotScoreSecondThreshold = 2.0f;
};

Talmor_HUD_State& Talmor_HUD_S();

#endif
