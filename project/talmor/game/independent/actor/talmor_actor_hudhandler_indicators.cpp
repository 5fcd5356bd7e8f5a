// The HUD's screen-space indicators: objective, buddy, pickup, ammo and grenade markers, the
// aim-helper markers on targets, the bullet-drop marker, the damage-direction arrows and the
// placing of the 3D awareness meter. They are drawn while the HUD pages render, by the menu
// commands and the pages' draw calls; the aim helpers are also kept in the HUD update. All of
// it needs the HUD instance and does nothing without one.

#include <algorithm>
#include <cmath>
#include <vector>

#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/rendering/kelto_skininstance.h"
#include "project/talmor/game/independent/actor/talmor_actor_awarenessmeter.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_internal.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/core/talmor_maths.h"

namespace
{
typedef Talmor_Actor_HUDHandler HUD;

// The type ids that GetTypeID() is compared with. MarkElement lets only the plain kind through,
// while the distance label of the objective markers is checked against the text kind.
constexpr u32 uELEMENT_KIND_PLAIN = 1001;
constexpr u32 uELEMENT_KIND_TEXT = 1002;
constexpr u32 uWEAPON_AIM_HELPERS_KEY = 0x0FFA2A28u;
constexpr u32 uWEAPON_TAGGED_ONLY_KEY = 0xBC40F73Fu;
constexpr u32 uTACTICAL_METER_KEY = 0x58178130u;
constexpr u32 uAIMING_TYPE_SCOPED = 3;
constexpr u32 uAIMING_TYPE_BINOCULARS = 4;
constexpr u32 uPAGE_SCOPE = 2;
constexpr u32 uPAGE_GRENADES = 7;
constexpr u32 uPAGE_MARKERS = 8;
constexpr u32 uSLOT_AIM_HELPER = 9;
constexpr u32 uSLOT_DAMAGE = 42;
constexpr u32 uSLOT_OBJECTIVE_FRAME = 25;
constexpr u32 uSLOT_OBJECTIVE_ARROW = 29;
constexpr u32 uSLOT_OBJECTIVE_DISTANCE = 30;
// Not an element but a bound: DrawObjectiveMarkers looks up an icon only for slots below this
// value, so a slot of 75 or more means the marker gets no icon.
constexpr u32 uSLOT_NO_ELEMENT = 75;
constexpr u32 uSLOT_BUDDY_FRAME = 46;
constexpr u32 uSLOT_BUDDY = 44;
constexpr u32 uSLOT_BUDDY_DOWN = 22;
constexpr u32 uSLOT_BUDDY_STATE_1 = 45;
constexpr u32 uSLOT_BUDDY_ARROW = 51;
constexpr u32 uSLOT_AMMO = 67;
constexpr u32 uSLOT_AMMO_SPECIAL = 68;
constexpr u32 uSLOT_GRENADE = 73;
constexpr u32 uSLOT_GRENADE_FRAME = 74;
constexpr u32 uPICKUP_KIND_SPECIAL = 5;
constexpr u32 uPICKUP_CLASS_SPECIAL = 113129;
constexpr u32 uGRENADE_KIND_A = 0x064ADE63u;
constexpr u32 uGRENADE_KIND_B = 0xC7E71F2Bu;
constexpr u32 uGAME_TYPE_OBJECTIVE_RANGE = 2;
constexpr u32 uCAMERA_MODE_NO_METER = 1;
// Tolerance in world units for the line-of-sight test. With a result of 9.95 and a target 10 away
// the helper stays, because 10 is not above 10.05; without it, tiny differences at the target's
// own surface could count as cover.
constexpr f32 fLOS_SLACK = 0.1f;
constexpr f32 fDEGREES_PER_RADIAN = 57.2957795f;

Talmor_Actor_HUD_World& MarkW() { return Talmor_Actor_HUD_World::Get(); }

// The element of a slot and page, when it is a plain one.
Talmor_Actor_GUIElement* MarkElement(u32 uSlot, u32 uPage)
{
    Talmor_Actor_GUIElement* pxElement = MarkW().GetHUDElement(uSlot, uPage);
    // Any other element kind is treated like a missing one, so callers need just one null check.
    // Text elements must be fetched straight from GetHUDElement.
    return pxElement && pxElement->GetTypeID() == uELEMENT_KIND_PLAIN ? pxElement : nullptr;
}

f32 MarkLength(const Kelto_Vector_3& x) { return std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z); }

// The projection of a world point: the pixels and whether it lies in front inside the rectangle.
bool MarkProject(const Kelto_Vector_3& xWorld, const Kelto_Vector_2& xMin, const Kelto_Vector_2& xMax,
                 Kelto_Vector_2& rxScreen)
{
    // ProjectToScreen overwrites its argument, so the projection works on a copy and the caller
    // keeps its world point.
    Kelto_Vector_3 xPoint = xWorld;
    MarkW().ProjectToScreen(xPoint);
    // The pixels are written even when the function returns false. The callers that draw an edge
    // arrow for a point outside the frame rely on that to get its direction.
    rxScreen = Kelto_Vector_2(xPoint.x, xPoint.y);
    // A negative z rejects the point whatever its pixels are; the rectangle's edges count as
    // inside.
    return xPoint.z >= 0.0f && xPoint.x >= xMin.x && xPoint.x <= xMax.x && xPoint.y >= xMin.y && xPoint.y <= xMax.y;
}

void MarkScreenRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax)
{
    f32 fWidth = 0.0f, fHeight = 0.0f;
    MarkW().GetScreenSize(fWidth, fHeight);
    rxMin = Kelto_Vector_2(0.0f, 0.0f);
    rxMax = Kelto_Vector_2(fWidth, fHeight);
}

// Reads the element's size before SetElementPosition can do its null check, so the element must
// not be null. An element 32 wide centred on x = 100 is placed at x = 84.
void MarkCentreOn(Talmor_Actor_GUIElement* pxElement, const Kelto_Vector_2& xPoint)
{
    HUD::SetElementPosition(pxElement, xPoint.x - pxElement->GetWidth() * 0.5f, xPoint.y - pxElement->GetHeight() * 0.5f);
}

// Fails when there is no HUD instance or its actor has no position; the marker methods then draw
// nothing.
bool MarkLocalActorPosition(Kelto_Vector_3& rxPosition)
{
    const HUD* pxHUD = HUD::Get();
    return pxHUD && MarkW().GetPosition(pxHUD->GetActorGuid(), rxPosition);
}
} // namespace

void Talmor_Actor_HUDHandler::SetElementPosition(Talmor_Actor_GUIElement* pxElement, f32 fX, f32 fY)
{
    if (pxElement)
        pxElement->SetPosition(Kelto_Vector_2(fX, fY));
}

// Hands out the live shared list, not a copy. The next UpdateAimHelpers may clear, shrink or grow
// it, so references to its entries must not be kept across an update.
const std::vector<Talmor_HUD_AimHelper>& Talmor_Actor_HUDHandler::GetAimHelpers() { return Talmor_HUD_S().axAimHelpers; }

// Works in offsets from the frame's centre: the offset to the point is moved to the frame's edge,
// pulled in by half an arrow, then turned back into pixels. Callers set the arrow's colour
// beforehand, since the draw happens in here.
void Talmor_Actor_HUDHandler::DrawEdgeArrow(Talmor_Actor_GUIElement* pxArrow, const Kelto_Vector_2& xFrameMin,
                                            const Kelto_Vector_2& xFrameMax, const Kelto_Vector_2& xPoint, u32 uDrawMode)
{
    if (!pxArrow)
        return;
    const f32 fWidth = xFrameMax.x - xFrameMin.x;
    const f32 fHeight = xFrameMax.y - xFrameMin.y;
    const Kelto_Vector_2 xCentre((xFrameMin.x + xFrameMax.x) * 0.5f, (xFrameMin.y + xFrameMax.y) * 0.5f);
    // Half the height serves as the margin on both axes; the arrow's width plays no part in it.
    const f32 fHalfArrow = pxArrow->GetHeight() * 0.5f;
    Kelto_Vector_2 xOffset(xPoint.x - xCentre.x, xPoint.y - xCentre.y);
    const f32 fAngle = Talmor_Maths::GetAngle2D(Kelto_Vector_2(0.0f, -1.0f), xOffset);
    Talmor_Maths::ClampToScreenEdge(xOffset, fAngle, fWidth, fHeight);
    // For an 800 by 600 frame and an arrow 40 high the limits are 380 and 280, so an x offset of
    // 400 becomes 380. The floor of zero covers a frame smaller than the arrow: a negative limit
    // would cross the two bounds below, whereas zero puts the arrow at the centre.
    const f32 fLimitX = std::max(0.0f, fWidth * 0.5f - fHalfArrow);
    const f32 fLimitY = std::max(0.0f, fHeight * 0.5f - fHalfArrow);
    xOffset.x = std::min(std::max(xOffset.x, -fLimitX), fLimitX);
    xOffset.y = std::min(std::max(xOffset.y, -fLimitY), fLimitY);
    pxArrow->SetRotation(-Talmor_Maths::GetAngle2D(Kelto_Vector_2(-0.5f * xCentre.x, -1.0f), xOffset));
    MarkCentreOn(pxArrow, Kelto_Vector_2(xOffset.x + xCentre.x, xOffset.y + xCentre.y));
    pxArrow->Draw(uDrawMode);
}

// Keeps one entry per target in the shared list from update to update, so that each can fade in
// over time. Entries are added, dropped and repositioned here; DrawAimHelpers only reads them.
void Talmor_Actor_HUDHandler::UpdateAimHelpers()
{
    Talmor_Actor_HUD_World& w = MarkW();
    Talmor_HUD_State& s = Talmor_HUD_S();
    const Talmor_HUD_Vars& v = Vars();
    // Every condition has to hold at once, and the heart-rate pointer is tested before it is used.
    // Any movement at all ends the helpers, as the speed must be exactly zero.
    const bool bActive = w.GetWeaponDifficultyFlag(uWEAPON_AIM_HELPERS_KEY, true) &&
                         w.GetAimingType(m_uActorGuid) == uAIMING_TYPE_SCOPED && m_pxHeartRate &&
                         m_pxHeartRate->IsBreathHoldActive() && w.GetMoveSpeed(m_uActorGuid) == 0;
    if (!bActive)
    {
        // Dropping the entries also drops their fade, so helpers start fading in anew when the
        // conditions hold again.
        s.axAimHelpers.clear();
        return;
    }
    f32 fScreenWidth = 0.0f, fScreenHeight = 0.0f;
    w.GetScreenSize(fScreenWidth, fScreenHeight);
    const Kelto_Vector_2 xScreenMin(0.0f, 0.0f), xScreenMax(fScreenWidth, fScreenHeight);
    const Kelto_Vector_2 xScreenCentre(fScreenWidth * 0.5f, fScreenHeight * 0.5f);
    const bool bTaggedOnly = w.GetWeaponDifficultyFlag(uWEAPON_TAGGED_ONLY_KEY, true);
    Kelto_Vector_3 xCamera, xView, xSide;
    w.GetCameraView(xCamera, xView, xSide);
    // Looks a target up by its guid. The returned iterator is valid only until the list next grows
    // or loses an entry, which is why it is fetched afresh for each actor.
    auto Find = [&s](u32 uGuid) {
        return std::find_if(s.axAimHelpers.begin(), s.axAimHelpers.end(),
                            [uGuid](const Talmor_HUD_AimHelper& rx) { return rx.uTargetGuid == uGuid; });
    };
    auto ScreenDistance = [&](const Kelto_Vector_2& xPoint) {
        const f32 dx = xPoint.x - xScreenCentre.x, dy = xPoint.y - xScreenCentre.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    std::vector<u32> auActors;
    w.GetClientActors(auActors);
    Talmor_HUD_AimHelper* pxClosest = nullptr;
    // 999 stands for "no closest target yet"; the first helper that reaches the comparison below
    // replaces it whatever its distance.
    u32 uClosestGuid = 999;
    f32 fClosest = 0.0f;
    for (u32 uGuid : auActors)
    {
        auto it = Find(uGuid);
        // The player, the dead and, when the weapon demands it, untagged actors lose an entry they
        // already have, besides not getting a new one.
        if (uGuid == m_uActorGuid || w.IsDead(uGuid) || (bTaggedOnly && !w.IsTagged(uGuid)))
        {
            if (it != s.axAimHelpers.end())
                s.axAimHelpers.erase(it);
            continue;
        }
        Kelto_Vector_3 xTarget;
        if (!w.GetTargetPoint(uGuid, xTarget))
            continue;
        // These defaults apply when the target does not project onto the screen or the screen
        // height is zero: no new entry is made and an existing one is dropped.
        bool bInside = false, bOutside = true;
        Kelto_Vector_2 xScreen;
        if (fScreenHeight > 0.0f && MarkProject(xTarget, xScreenMin, xScreenMax, xScreen))
        {
            // The distance is measured in screen heights, which makes the radii independent of
            // resolution: 108 pixels on a screen 1080 high give 0.1.
            const f32 d = ScreenDistance(xScreen) / fScreenHeight;
            bInside = d < v.fHelperIncludeRadius;
            // Two radii give hysteresis when the exclude radius is the larger one. With 0.1 and
            // 0.2, a target at 0.15 keeps an entry it has but does not gain one, so it does not
            // flicker at the border.
            bOutside = !(d < v.fHelperExcludeRadius);
        }
        if (it != s.axAimHelpers.end() && !bOutside)
        {
            const f32 fHit = w.QueryLineOfSight(xCamera, xTarget, m_uActorGuid);
            // The result of the query is used as a distance from the camera: a target lying
            // further away than it, beyond the slack, counts as hidden.
            if (MarkLength(xTarget - xCamera) > fHit + fLOS_SLACK)
                bOutside = true;
        }
        if (it != s.axAimHelpers.end() && bOutside)
        {
            s.axAimHelpers.erase(it);
            continue;
        }
        if (it == s.axAimHelpers.end())
        {
            if (!bInside)
                continue;
            Talmor_HUD_AimHelper xNew;
            xNew.uTargetGuid = uGuid;
            s.axAimHelpers.push_back(xNew);
            // The push may have moved the whole list, so the iterator is taken again from its end.
            it = s.axAimHelpers.end() - 1;
        }
        // The radius tests above use the plain target point, while the drawn position and the
        // choice of the closest use the corrected one.
        Kelto_Vector_3 xCorrected = xTarget;
        w.ApplyAimCorrection(m_uActorGuid, uGuid, xCorrected);
        w.ProjectToScreen(xCorrected);
        it->xScreenPosition = Kelto_Vector_2(xCorrected.x, xCorrected.y);
        const f32 fDistance = ScreenDistance(it->xScreenPosition);
        // The comparison is strict, so of two equally distant targets the earlier in the actor
        // list wins.
        if (uClosestGuid == 999 || fDistance < fClosest)
        {
            uClosestGuid = uGuid;
            fClosest = fDistance;
        }
        it->bClosest = false;
        // With a fade time of 0.5 s and frames of 0.1 s each update adds 0.2, reaching full
        // strength after five from zero. A time of zero or less jumps straight to 1 and avoids the
        // division.
        if (it->fFade < 1.0f)
            it->fFade = v.fHelperFadeInTime > 0.0f
                            ? std::min(1.0f, it->fFade + w.GetGameFrameTime() / v.fHelperFadeInTime)
                            : 1.0f;
    }
    // The closest entry is searched for by guid only now, because additions and removals during
    // the loop would have left an earlier pointer dangling.
    auto it = Find(uClosestGuid);
    pxClosest = it != s.axAimHelpers.end() ? &*it : nullptr;
    if (pxClosest)
        pxClosest->bClosest = true;
}

// Has two exclusive modes: either one marker per kept target, or a single marker at the predicted
// impact point. A single GUI element serves them all, recoloured and moved before each draw.
void Talmor_Actor_HUDHandler::DrawAimHelpers()
{
    const HUD* pxHUD = Get();
    Talmor_Actor_GUIElement* pxElement = MarkElement(uSLOT_AIM_HELPER, uPAGE_SCOPE);
    if (!pxHUD || !pxElement)
        return;
    Talmor_Actor_HUD_World& w = MarkW();
    f32 fScreenWidth = 0.0f, fScreenHeight = 0.0f;
    w.GetScreenSize(fScreenWidth, fScreenHeight);
    if (Vars().bUsePerTargetAimHelper)
    {
        for (const Talmor_HUD_AimHelper& rx : Talmor_HUD_S().axAimHelpers)
        {
            // The value falls as the fade rises: on a screen 1080 high it is 594 at fade 0 and 54
            // at fade 1. The added 0.1 keeps the division finite at fade 0.
            const f32 h = (fScreenHeight / 20.0f) / (rx.fFade + 0.1f) * 1.1f;
            // The closest target gets the stronger red at full fade; the others are paler and
            // reach at most half opacity.
            if (rx.bClosest)
                pxElement->SetColourRGBA(1.0f, 0.5f, 0.5f, rx.fFade);
            else
                pxElement->SetColourRGBA(1.0f, 0.8f, 0.8f, rx.fFade * 0.5f);
            SetElementPosition(pxElement, rx.xScreenPosition.x - h, rx.xScreenPosition.y - h);
            pxElement->Draw(0);
        }
        return;
    }
    const bool bMarker = pxHUD->m_pxHeartRate && pxHUD->m_pxHeartRate->IsBreathHoldMarker();
    // The weapon's difficulty flag is needed in either case; after that, the breath-hold marker or
    // the setting is enough on its own.
    if (!w.GetWeaponDifficultyFlag(uWEAPON_AIM_HELPERS_KEY, true) || !(bMarker || Vars().bShowBulletDropMarker))
        return;
    Kelto_Vector_3 xImpact;
    Kelto_Vector_2 xScreen, xMin, xMax;
    MarkScreenRect(xMin, xMax);
    // An impact point behind the camera or off the screen is not drawn, and no edge arrow takes
    // its place.
    if (!w.GetPredictedImpact(pxHUD->m_uActorGuid, xImpact) || !MarkProject(xImpact, xMin, xMax, xScreen))
        return;
    const f32 h = fScreenHeight / 100.0f;
    pxElement->SetColourRGBA(1.0f, 0.0f, 0.0f, 1.0f);
    SetElementPosition(pxElement, xScreen.x - h, xScreen.y - h);
    pxElement->Draw(0);
}

void Talmor_Actor_HUDHandler::DrawDamageIndicators()
{
    const HUD* pxHUD = Get();
    Talmor_Actor_GUIElement* pxElement = MarkElement(uSLOT_DAMAGE, uPAGE_SCOPE);
    if (!pxHUD || !pxElement)
        return;
    // One element is drawn once per indicator, so its rotation has to be set right before each
    // draw.
    for (const DamageIndicator& rx : pxHUD->m_axDamageIndicators)
    {
        pxElement->SetRotation(rx.fAngle);
        pxElement->Draw(0);
    }
}

f32 Talmor_Actor_HUDHandler::GetAwarenessMeterTilt() { return Talmor_HUD_S().fTilt; }

void Talmor_Actor_HUDHandler::RenderAwarenessMeters2D()
{
    // The flag is shared with DrawAwarenessMeterModel, which clears it when the difficulty
    // disallows the meter; that turns off this 2D rendering too.
    if (Get() && Vars().bDisplayAwarenessMeter)
        Talmor_Actor_AwarenessMeter::Render();
}

// Places the meter at the player, eases its tilt with the camera pitch and renders the model. The
// tilt angle and its timer live in the shared state, since the easing runs over many calls.
void Talmor_Actor_HUDHandler::DrawAwarenessMeterModel()
{
    const HUD* pxHUD = Get();
    if (!pxHUD)
        return;
    Talmor_Actor_HUD_World& w = MarkW();
    Talmor_HUD_State& s = Talmor_HUD_S();
    Talmor_HUD_Vars& v = Vars();
    // This writes to the shared settings rather than to a local, so the meter stays off until
    // something else sets the flag again.
    if (!w.GetTacticalDifficultyFlag(uTACTICAL_METER_KEY, true))
        v.bDisplayAwarenessMeter = false;
    const u32 uActor = pxHUD->m_uActorGuid;
    if (!v.bDisplayAwarenessMeter || w.IsIncapacitated(uActor) || !w.HasCamera(uActor) ||
        w.GetCameraMode(uActor) == uCAMERA_MODE_NO_METER)
        return;
    Kelto_Vector_3 xPosition;
    if (!w.GetPosition(uActor, xPosition))
        return;
    const u32 uStance = w.GetStance(uActor);
    // Any stance other than crouched or prone uses the standing height.
    xPosition.y -= uStance == STANCE_CROUCHED ? s.fMeterHeightCrouched
                   : uStance == STANCE_PRONE  ? s.fMeterHeightProne
                                              : s.fMeterHeightStanding;
    s.xMeterPosition = xPosition;
    // Only the applied rotation is reset; the eased tilt persists. With camera rotation switched
    // off the model is therefore drawn upright.
    s.fMeterRotation = 0.0f;
    if (v.bRotateAwarenessMeterWithCamera)
    {
        Kelto_Vector_3 xCamera, xView, xSide;
        w.GetCameraView(xCamera, xView, xSide);
        const f32 fViewLength = MarkLength(xView);
        const f32 fFlatLength = std::sqrt(xView.x * xView.x + xView.z * xView.z);
        f32 fPitch = 0.0f;
        // The angle between the view and the horizontal plane, without its sign. A view of (0, -3,
        // 4) has a flat length of 4 and a full length of 5, giving acos(0.8), about 37 degrees.
        // The min keeps rounding from pushing the ratio above 1, where acos is undefined.
        if (fViewLength > 0.0f && fFlatLength > 0.0f)
            fPitch = std::acos(std::min(1.0f, fFlatLength / fViewLength)) * fDEGREES_PER_RADIAN;
        else if (fViewLength > 0.0f)
            fPitch = 90.0f;
        const f32 fDt = w.GetGameFrameTime();
        // The sign lost in the pitch is restored by testing y. Tilting begins at the start angle
        // and reverses only at or below the release angle; at a pitch between them the tilt holds
        // its value.
        if (xView.y <= 0.0f && fPitch >= s.fTiltStart)
        {
            if (s.fTilt < s.fTiltMaximum && s.fTiltTimer < s.fTiltTime)
            {
                s.fTiltTimer += fDt;
                // The tilt is a linear share of its maximum: 0.25 s into a tilt time of 0.5 s with
                // a maximum of 30 gives 15 degrees. The min absorbs a timer that overshoots in the
                // last frame.
                s.fTilt = s.fTiltTime > 0.0f ? std::min(s.fTiltMaximum, s.fTiltTimer / s.fTiltTime * s.fTiltMaximum)
                                             : s.fTiltMaximum;
            }
        }
        else if (fPitch <= s.fTiltRelease && s.fTilt > 0.0f && s.fTiltTimer > 0.0f)
        {
            // The same timer runs backwards, so a release halfway through the tilt starts from the
            // angle reached and not from the maximum.
            s.fTiltTimer -= fDt;
            s.fTilt = s.fTiltTime > 0.0f ? std::max(0.0f, s.fTiltTimer / s.fTiltTime * s.fTiltMaximum) : 0.0f;
        }
        // The tilt is kept in degrees, but the rotation is stored in radians with the opposite
        // sign.
        s.fMeterRotation = -s.fTilt / fDEGREES_PER_RADIAN;
    }
    Kelto_Skin_Instance* pxModel = pxHUD->m_pxAwarenessModel.get();
    // This test comes after the easing, so GetAwarenessMeterTilt and the stored position stay
    // current even while there is no model to render.
    if (!pxModel || !pxModel->GetAnimation())
        return;
    Kelto_Matrix_3x3 xOrientation;
    xOrientation.SetIdentity();
    if (s.fMeterRotation != 0.0f)
    {
        Kelto_Vector_3 xCamera, xView, xSide;
        w.GetCameraView(xCamera, xView, xSide);
        // Flattening the camera's side vector makes the tilt axis horizontal. It is scaled back to
        // unit length, and if nothing horizontal is left the model keeps the identity orientation.
        xSide.y = 0.0f;
        const f32 fSide = MarkLength(xSide);
        if (fSide > 0.0f)
        {
            Kelto_Quat xTilt;
            xTilt.FromAxisAngle(s.fMeterRotation, xSide * (1.0f / fSide));
            xTilt.ToMatrix(xOrientation);
        }
    }
    pxModel->SetPositionAndOrientation(s.xMeterPosition, xOrientation);
    for (s32 iPass = 0; iPass < 2; ++iPass)
        pxModel->Render(iPass);
}

// Draws each marker's icon inside the frame element's rectangle. With the objective display on, it
// adds a distance label and an edge arrow for markers outside; with it off, only the icons appear,
// possibly faded by range.
void Talmor_Actor_HUDHandler::DrawObjectiveMarkers()
{
    if (!Get())
        return;
    Talmor_Actor_HUD_World& w = MarkW();
    const Talmor_HUD_State& s = Talmor_HUD_S();
    Talmor_Actor_GUIElement* pxFrame = MarkElement(uSLOT_OBJECTIVE_FRAME, uPAGE_MARKERS);
    Kelto_Vector_3 xPlayer;
    if (!pxFrame || !MarkLocalActorPosition(xPlayer))
        return;
    Kelto_Vector_2 xFrameMin, xFrameMax;
    pxFrame->GetRect(xFrameMin, xFrameMax);
    const bool bDisplay = s.bObjectiveDisplay;
    // The range limit needs all three conditions, so turning the objective display on lifts it.
    const bool bRanged = w.IsMultiplayer() && w.GetGameType() == uGAME_TYPE_OBJECTIVE_RANGE && !bDisplay;
    std::vector<u32> auObjectives;
    w.GetObjectives(auObjectives);
    for (u32 uObjective : auObjectives)
    {
        Talmor_HUD_ObjectiveFacts xFacts;
        if (!w.GetObjective(uObjective, xFacts) || !xFacts.bReady)
            continue;
        u32 auMarkers[8];
        w.GetObjectiveMarkers(uObjective, auMarkers);
        for (u32 uMarker : auMarkers)
        {
            u32 uType = 0;
            bool bVolume = false;
            Kelto_Vector_3 xMarker;
            if (!w.GetMarker(uMarker, uType, bVolume) || !w.GetMarkerPosition(uMarker, xMarker))
                continue;
            const u32 uSlot = GetObjectiveMarkerElement(uMarker, uObjective);
            Talmor_Actor_GUIElement* pxIcon = uSlot < uSLOT_NO_ELEMENT ? MarkElement(uSlot, uPAGE_MARKERS) : nullptr;
            if (!pxIcon)
                continue;
            // Rounded down before use, so the range test and the label agree: 49.9 counts as 49
            // and reads "49m".
            const f32 d = std::floor(MarkLength(xMarker - xPlayer));
            f32 fAlpha = s.fObjectiveIndicatorAlpha;
            if (bRanged)
            {
                const f32 fRange = s.fObjectiveMarkerRange;
                if (d > fRange)
                    continue;
                // Full strength up to half the range, then linear to zero at its end. With a range
                // of 100, a marker at 75 gets 25 / 50, half the base alpha; at 50 the formula
                // gives the full value, so there is no jump.
                if (d > fRange * 0.5f)
                    fAlpha = (fRange - d) / (fRange * 0.5f) * s.fObjectiveIndicatorAlpha;
            }
            Kelto_Vector_2 xScreen;
            if (MarkProject(xMarker, xFrameMin, xFrameMax, xScreen))
            {
                // With the display on, the icon's colour is left as it was, and the alpha worked
                // out above has no effect.
                if (!bDisplay)
                    pxIcon->SetColourRGBA(1.0f, 1.0f, 1.0f, fAlpha);
                MarkCentreOn(pxIcon, xScreen);
                pxIcon->Draw(0);
                // Fetched directly because MarkElement would refuse a text element; the type is
                // checked here instead.
                Talmor_Actor_GUIElement* pxDistance = w.GetHUDElement(uSLOT_OBJECTIVE_DISTANCE, uPAGE_MARKERS);
                if (bDisplay && pxDistance && pxDistance->GetTypeID() == uELEMENT_KIND_TEXT)
                {
                    Kelto_UnicodeChar awcDistance[16];
                    Kelto_PrintfToBfr_Wide(awcDistance, u"%dm", 16, true, static_cast<s32>(d));
                    pxDistance->SetText(awcDistance);
                    MarkCentreOn(pxDistance, Kelto_Vector_2(xScreen.x, xScreen.y + pxIcon->GetHeight()));
                    pxDistance->Draw(0);
                }
            }
            else if (bDisplay)
                DrawEdgeArrow(MarkElement(uSLOT_OBJECTIVE_ARROW, uPAGE_MARKERS), xFrameMin, xFrameMax, xScreen, 0);
        }
    }
}

// For each other player, picks an icon by condition and draws it at a point offset from the
// bounding box, or an arrow at the frame's edge when that point lies outside the frame.
void Talmor_Actor_HUDHandler::DrawBuddyMarker()
{
    const HUD* pxHUD = Get();
    Talmor_Actor_HUD_World& w = MarkW();
    if (!pxHUD || !w.IsCoopGame())
        return;
    Talmor_Actor_GUIElement* pxFrame = MarkElement(uSLOT_BUDDY_FRAME, uPAGE_MARKERS);
    if (!pxFrame)
        return;
    Kelto_Vector_2 xFrameMin, xFrameMax;
    pxFrame->GetRect(xFrameMin, xFrameMax);
    std::vector<Talmor_HUD_BuddyFacts> axPlayers;
    w.GetOtherPlayers(axPlayers);
    const u32 uAiming = w.GetAimingType(pxHUD->m_uActorGuid);
    for (const Talmor_HUD_BuddyFacts& rx : axPlayers)
    {
        if (!rx.bHasPhysicalObject || !w.ActorExists(rx.uActorGuid))
            continue;
        u32 uSlot = uSLOT_BUDDY;
        // Being incapacitated or dead takes precedence over the player's state, which is looked at
        // only otherwise.
        if (w.IsIncapacitated(rx.uActorGuid) || w.IsDead(rx.uActorGuid))
        {
            uSlot = uSLOT_BUDDY_DOWN;
            Vars().bBuddyIsIncap = true;
        }
        else
        {
            Vars().bBuddyIsIncap = false;
            if (rx.uState == 1)
                uSlot = uSLOT_BUDDY_STATE_1;
        }
        Kelto_Vector_3 xPoint = rx.xBoxCentre;
        xPoint.y -= rx.fBoxHeight * 0.5f;
        // The offset shrinks with zoom: at zoom fraction 0 it is 0.7 + 0.3 = 1.0, the same as
        // without a scope, and at fraction 1 it is 0.3. A fixed world offset would look ever
        // larger on screen as the view magnifies.
        if (uAiming == uAIMING_TYPE_SCOPED || uAiming == uAIMING_TYPE_BINOCULARS)
            xPoint.y -= 0.7f * (1.0f - w.GetWeaponZoomFraction(pxHUD->m_uActorGuid)) + 0.3f;
        else
            xPoint.y -= 1.0f;
        Kelto_Vector_2 xScreen;
        Talmor_Actor_GUIElement* pxIcon = MarkElement(uSlot, uPAGE_MARKERS);
        if (MarkProject(xPoint, xFrameMin, xFrameMax, xScreen))
        {
            if (pxIcon)
            {
                MarkCentreOn(pxIcon, xScreen);
                pxIcon->Draw(2);
            }
        }
        else
            DrawEdgeArrow(MarkElement(uSLOT_BUDDY_ARROW, uPAGE_MARKERS), xFrameMin, xFrameMax, xScreen, 2);
    }
}

// Handles two sources in turn: the pickups themselves, mostly limited to the ammo range, then
// separate ammo markers that show only beyond that range.
void Talmor_Actor_HUDHandler::DrawCoopAmmoMarkers()
{
    Talmor_Actor_HUD_World& w = MarkW();
    const Talmor_HUD_State& s = Talmor_HUD_S();
    Kelto_Vector_3 xPlayer;
    if (!Get() || !w.IsCoopGame() || !MarkLocalActorPosition(xPlayer))
        return;
    Kelto_Vector_2 xMin, xMax, xScreen;
    MarkScreenRect(xMin, xMax);
    std::vector<Talmor_HUD_PickupFacts> axPickups;
    w.GetPickups(axPickups);
    for (const Talmor_HUD_PickupFacts& rx : axPickups)
    {
        const bool bSpecial = rx.uPickupKind == uPICKUP_KIND_SPECIAL || rx.uClassValue == uPICKUP_CLASS_SPECIAL;
        const f32 d = MarkLength(rx.xBoxCentre - xPlayer);
        // Special pickups are exempt from the range limit but still have to be active, not hidden
        // or taken, and in view.
        if ((d > s.fCoopAmmoRange && !bSpecial) || !rx.bActive || rx.bHiddenOrTaken || !rx.bInViewFrustum)
            continue;
        Talmor_Actor_GUIElement* pxElement = MarkElement(bSpecial ? uSLOT_AMMO_SPECIAL : uSLOT_AMMO, uPAGE_MARKERS);
        if (!pxElement)
            continue;
        Kelto_Vector_3 xPoint = rx.xBoxCentre;
        xPoint.y -= rx.fBoxHeight;
        // Only the pixels are wanted here; whether to draw was already decided by the view frustum
        // flag.
        MarkProject(xPoint, xMin, xMax, xScreen);
        // Within the fade distance the marker fades out toward 2 m (and below, as it comes).
        const f32 fAlpha = d < s.fCoopAmmoFade && s.fCoopAmmoFade != 2.0f
                               ? 1.0f - (s.fCoopAmmoFade - d) / (s.fCoopAmmoFade - 2.0f)
                               : 1.0f;
        pxElement->SetColourRGBA(1.0f, 1.0f, 1.0f, fAlpha);
        MarkCentreOn(pxElement, xScreen);
        pxElement->Draw(0);
    }
    std::vector<Talmor_HUD_AmmoMarkerFacts> axMarkers;
    w.GetAmmoMarkers(axMarkers);
    Talmor_Actor_GUIElement* pxAmmo = MarkElement(uSLOT_AMMO, uPAGE_MARKERS);
    for (const Talmor_HUD_AmmoMarkerFacts& rx : axMarkers)
    {
        // The range test is the reverse of the one for ordinary pickups: a marker within the range
        // is skipped, and one exactly at the limit is too.
        if (!pxAmmo || !(MarkLength(rx.xPosition - xPlayer) > s.fCoopAmmoRange) || !rx.bActive || !rx.bInViewFrustum)
            continue;
        MarkProject(rx.xPosition, xMin, xMax, xScreen);
        MarkCentreOn(pxAmmo, xScreen);
        pxAmmo->Draw(0);
    }
}

// Points an edge arrow towards armed grenades of the two listed kinds that are near enough to
// matter but out of sight.
void Talmor_Actor_HUDHandler::DrawGrenadeIndicators()
{
    Talmor_Actor_HUD_World& w = MarkW();
    Kelto_Vector_3 xPlayer;
    Talmor_Actor_GUIElement* pxArrow = MarkElement(uSLOT_GRENADE, uPAGE_GRENADES);
    Talmor_Actor_GUIElement* pxFrame = MarkElement(uSLOT_GRENADE_FRAME, uPAGE_GRENADES);
    if (!Get() || !pxArrow || !pxFrame || !MarkLocalActorPosition(xPlayer))
        return;
    Kelto_Vector_2 xFrameMin, xFrameMax, xScreen;
    pxFrame->GetRect(xFrameMin, xFrameMax);
    std::vector<Talmor_HUD_ProjectileFacts> axProjectiles;
    w.GetProjectiles(axProjectiles);
    for (const Talmor_HUD_ProjectileFacts& rx : axProjectiles)
    {
        const f32 d = MarkLength(rx.xPosition - xPlayer);
        // A grenade whose box is in the view frustum gets no arrow, and neither does one further
        // away than its outer radius.
        if (!rx.bArmed || (rx.uKindHash != uGRENADE_KIND_A && rx.uKindHash != uGRENADE_KIND_B) || rx.bBoxInViewFrustum ||
            d > rx.fOuterRadius)
            continue;
        const f32 fSpan = rx.fOuterRadius - rx.fInnerRadius;
        // Opaque at the inner radius or closer, fading to nothing at the outer one. With radii of
        // 5 and 15, a grenade at 10 gets 0.5. Equal radii leave no span to divide by, so the arrow
        // is then fully opaque.
        const f32 fAlpha =
            fSpan > 0.0f ? std::min(1.0f, std::max(0.0f, 1.0f - (d - rx.fInnerRadius) / fSpan)) : 1.0f;
        pxArrow->SetColourRGBA(1.0f, 1.0f, 1.0f, fAlpha);
        // The result is ignored because the arrow is drawn either way; the call is needed for the
        // pixels that give its direction.
        MarkProject(rx.xPosition, xFrameMin, xFrameMax, xScreen);
        DrawEdgeArrow(pxArrow, xFrameMin, xFrameMax, xScreen, 0);
    }
}
