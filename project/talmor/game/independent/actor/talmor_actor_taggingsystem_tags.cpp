/*
 * Runs the marks on enemies and world surfaces, each a small state machine that follows its
 * target, draws a HUD marker or a border indicator, and prints info rows as lines of text.
 * Construction puts a tag in the common list, then in the list of its kind, and requests the
 * appearing state. Update has to run once a frame, and once before Render shows anything: it
 * applies the pending state, then refreshes the position, distance and visibility that Render
 * reads. A tag that reaches DEAD just sits idle; its destructor clears the target's tagged flag
 * and the list entries.
 */
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_serverentity_vehicle.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"

namespace
{
const u32 uTAG_TEXT_PAGE = 0x0033155F; // "menu"
const u32 uALLEGIANCE_BLUEPRINT_TYPE = 0x03B215FE;
const u32 uALLEGIANCE_NAME_PARAM = 0xFE55DE7B;
const u32 uPARAM_ALLEGIANCE = 0x843F8D15;
const u32 uPARAM_ACTOR_TEXT = 0xE3B7E176;
const u32 uTEXT_DISTANCE = 0x0ACF89D2;
const u32 uTEXT_PASSENGERS = 0xF2EA3019;
const u32 uWEAPON_BLUEPRINT_TYPE = 0x9372777F;
const u32 uPARAM_WEAPON_NAME = 0x07D3E1FD;
const u32 uPARAM_VEHICLE_WEAPON_1 = 0xE8B0EDFC;
const u32 uPARAM_VEHICLE_WEAPON_2 = 0x038C3B11;
// Indexed by alert state, 0 to 3, so the order matters; PrintAlertRow guards the range.
const u32 auALERT_TEXTS[4] = {0xDEC8EABA, 0x896572EA, 0x3A07CDAF, 0xC5CE5391};
// Its rectangle bounds the border indicators; without this element DrawIndicator draws nothing.
const u32 uFRAME_ELEMENT = 54;

// Tags are found here by target GUID. A tag sits in xAll and in the list of its kind, and its
// destructors take it out of both.
struct TagLists
{
    Kelto_HashedList<Talmor_Tag> xAll{5};
    Kelto_HashedList<Talmor_Tag> xActors{5};
    Kelto_HashedList<Talmor_Tag> xVehicles{5};
    Kelto_HashedList<Talmor_Tag> xEnvironment{5};
};

// The lists are built on the first call, so they are ready whenever the first tag or lookup needs
// them.
TagLists& TL()
{
    static TagLists s_xLists;
    return s_xLists;
}

Talmor_Actor_Tagging_World& TW() { return Talmor_Actor_Tagging_System::World(); }

const Kelto_Blueprint* TaggingBlueprint()
{
    return Kelto_Blueprint_System::GetBlueprint(Talmor_Actor_Tagging_System::BLUEPRINT_TYPE,
                                                Talmor_Actor_Tagging_System::BLUEPRINT_NAME);
}

// A row's format text comes from the data files: it is used as a format only when it takes exactly
// the one number the row gives (a float or an integer conversion), and is printed as it is otherwise.
bool IsSingleNumberFormat(const Kelto_UnicodeChar* wszFormat, bool bFloat)
{
    // For a float row, "%5.1f m" and "%.0f%%" pass with one conversion each, while "%d m", "%s"
    // and "%f %f" fail. A width of "*" or a length prefix such as "l" fails too, because the
    // character after the digits has to be the conversion itself.
    u32 uConversions = 0;
    for (const Kelto_UnicodeChar* pwc = wszFormat; *pwc; ++pwc)
    {
        if (*pwc != u'%')
            continue;
        ++pwc;
        if (*pwc == u'%')
            continue;
        while (*pwc == u'-' || *pwc == u'+' || *pwc == u' ' || *pwc == u'#' || *pwc == u'0')
            ++pwc;
        while (*pwc >= u'0' && *pwc <= u'9')
            ++pwc;
        if (*pwc == u'.')
        {
            ++pwc;
            while (*pwc >= u'0' && *pwc <= u'9')
                ++pwc;
        }
        const Kelto_UnicodeChar wc = *pwc;
        const bool bOk = bFloat ? (wc == u'f' || wc == u'g' || wc == u'e' || wc == u'F' || wc == u'G' || wc == u'E')
                                : (wc == u'd' || wc == u'u' || wc == u'i');
        // A text ending in a lone '%' leaves here with the terminator as its conversion; going on
        // would let the loop step past the end of the string.
        if (!bOk)
            return false;
        ++uConversions;
    }
    return uConversions == 1;
}

// bFloat chooses which of the two values is printed; the other is ignored. The argument's type has
// to agree with the conversion, which is why the format is checked against the same flag first.
void PrintNumber(const Kelto_UnicodeChar* wszFormat, bool bFloat, double dValue, u32 uValue)
{
    if (!IsSingleNumberFormat(wszFormat, bFloat))
    {
        TW().OutputLine(wszFormat);
        return;
    }
    Kelto_UnicodeChar awcLine[128];
    if (bFloat)
        Kelto_PrintfToBfr_Wide(awcLine, wszFormat, 128, true, dValue);
    else
        Kelto_PrintfToBfr_Wide(awcLine, wszFormat, 128, true, uValue);
    TW().OutputLine(awcLine);
}

// A missing text prints no line at all, unlike PrintAllegianceRow, which prints a blank one.
void PrintText(u32 uPage, u32 uText)
{
    if (Kelto_HashedLocalisedText::HasString(uPage, uText))
        TW().OutputLine(Kelto_HashedLocalisedText::GetString(uPage, uText));
}

// The vehicle's weapon row: a weapon blueprint named by the vehicle's parameter, whose name text
// lives on the weapons' own text page.
void PrintVehicleWeapon(const Kelto_Blueprint* pxVehicle, u32 uParam)
{
    if (!pxVehicle)
        return;
    const u32 uWeapon = pxVehicle->GetBlueprintValueHash(uParam, 0);
    const Kelto_Blueprint* pxWeapon = Kelto_Blueprint_System::GetBlueprint(uWEAPON_BLUEPRINT_TYPE, uWeapon);
    if (pxWeapon)
        PrintText(uWEAPON_BLUEPRINT_TYPE, pxWeapon->GetBlueprintValueHash(uPARAM_WEAPON_NAME, 0));
}
} // namespace

Kelto_HashedList<Talmor_Tag>& GetTagList() { return TL().xAll; }
Kelto_HashedList<Talmor_Tag>& GetActorTagList() { return TL().xActors; }
Kelto_HashedList<Talmor_Tag>& GetVehicleTagList() { return TL().xVehicles; }
Kelto_HashedList<Talmor_Tag>& GetEnvironmentTagList() { return TL().xEnvironment; }

// NO_GUID means "no target", so it is answered without a search.
Talmor_Tag* FindTag(u32 uGuid)
{
    if (uGuid == Talmor_Actor_Tagging_System::NO_GUID)
        return nullptr;
    return TL().xAll.FindEntity(uGuid, false);
}

f32 Talmor_Actor_GUIElement::GetWidth() const
{
    Kelto_Vector_2 xMin, xMax;
    GetRect(xMin, xMax);
    return xMax.x - xMin.x;
}

f32 Talmor_Actor_GUIElement::GetHeight() const
{
    Kelto_Vector_2 xMin, xMax;
    GetRect(xMin, xMax);
    return xMax.y - xMin.y;
}

// ---------------------------------------------------------------------------
// The base

Talmor_Tag::Talmor_Tag(u32 uTargetGuid, f32 fLifetime)
    : m_eState(TALMOR_TAGSTATE_DEAD), m_eRequestedState(TALMOR_TAGSTATE_DEAD), m_uTargetGuid(uTargetGuid),
      m_fTimeLeft(fLifetime), m_fAppearTimeLeft(0.0f), m_fDistance(1e30f), m_bTaggedByOther(false), m_bOnScreen(false),
      m_xPosition(0.0f, 0.0f, 0.0f), m_uShowSound(0), m_uHideSound(0), m_uAllegiance(ALLEGIANCE_GERMAN),
      m_pxWidget(TW().NewImageElement())
{
    // A virtual call from this constructor would not reach the derived class, so the base copies a
    // fixed template and the derived constructors copy their own over it afterwards.
    CopyTemplate(11);
    if (const Kelto_Blueprint* pxBlueprint = TaggingBlueprint())
    {
        m_uShowSound = pxBlueprint->GetBlueprintValueHash(Talmor_Actor_Tagging_System::PARAM_SHOW_SOUND, 0);
        m_uHideSound = pxBlueprint->GetBlueprintValueHash(Talmor_Actor_Tagging_System::PARAM_HIDE_SOUND, 0);
    }
    if (TW().ObjectExists(m_uTargetGuid))
        TW().SetTagged(m_uTargetGuid, true);
    // The state is still DEAD here: the tag draws nothing and prints no rows until the first
    // Update applies this request.
    RequestState(TALMOR_TAGSTATE_APPEARING);
    TL().xAll.AddToList(this, true);
}

// Derived destructors have already run and left their own list, so only the common list and the
// target's flag remain to be undone.
Talmor_Tag::~Talmor_Tag()
{
    delete m_pxWidget;
    m_pxWidget = nullptr;
    if (TW().ObjectExists(m_uTargetGuid))
        TW().SetTagged(m_uTargetGuid, false);
    // A second tag of a target never joined the list: it must not take the first one out.
    if (TL().xAll.FindEntity(m_uTargetGuid, false) == this)
        TL().xAll.RemoveFromList(this);
}

// A missing or non-image template leaves the widget as it was, so an earlier copy stays in use.
void Talmor_Tag::CopyTemplate(u32 uIndex)
{
    Talmor_Actor_GUIElement* pxTemplate = TW().GetHUDElement(uIndex);
    if (m_pxWidget && pxTemplate && pxTemplate->GetTypeID() == Talmor_Actor_GUIElement::TYPEID_IMAGE)
        m_pxWidget->CopyFrom(*pxTemplate);
}

void Talmor_Tag::PlaySoundEvent(u32 uHash)
{
    if (uHash != 0)
        TW().PlaySound(uHash);
}

// A pending change is applied before the state's update. A request made during an update therefore
// takes effect one call later, and Render still draws the old state in between.
void Talmor_Tag::Update()
{
    if (m_eRequestedState != m_eState)
        ApplyStateChange();
    switch (m_eState)
    {
    case TALMOR_TAGSTATE_APPEARING:
        UpdateAppearing();
        break;
    case TALMOR_TAGSTATE_SHOWN:
        UpdateShown();
        break;
    case TALMOR_TAGSTATE_VANISHING:
        UpdateVanishing();
        break;
    default:
        break;
    }
}

void Talmor_Tag::Render()
{
    switch (m_eState)
    {
    case TALMOR_TAGSTATE_APPEARING:
        RenderAppearing();
        break;
    case TALMOR_TAGSTATE_SHOWN:
        RenderShown();
        break;
    case TALMOR_TAGSTATE_VANISHING:
        RenderVanishing();
        break;
    default:
        break;
    }
}

// The last request wins. Asking for the current state is ignored and does not cancel a change that
// is already pending.
void Talmor_Tag::RequestState(Talmor_TagState eState)
{
    if (eState != m_eState)
        m_eRequestedState = eState;
}

// Runs the exit hook of the old state, then the enter hook of the new one. DEAD has neither, so
// entering it plays no sound or animation.
void Talmor_Tag::ApplyStateChange()
{
    switch (m_eState)
    {
    case TALMOR_TAGSTATE_APPEARING:
        OnExitAppearing();
        break;
    case TALMOR_TAGSTATE_SHOWN:
        OnExitShown();
        break;
    case TALMOR_TAGSTATE_VANISHING:
        OnExitVanishing();
        break;
    default:
        break;
    }
    switch (m_eRequestedState)
    {
    case TALMOR_TAGSTATE_APPEARING:
        OnEnterAppearing();
        break;
    case TALMOR_TAGSTATE_SHOWN:
        OnEnterShown();
        break;
    case TALMOR_TAGSTATE_VANISHING:
        OnEnterVanishing();
        break;
    default:
        break;
    }
    // Set last, so both hooks still see the old state in m_eState.
    m_eState = m_eRequestedState;
}

// Neutral counts as friendly. A tag whose target gives no allegiance keeps the German default and
// is hostile.
bool Talmor_Tag::IsFriendly() const { return m_uAllegiance == ALLEGIANCE_ALLIED || m_uAllegiance == ALLEGIANCE_NEUTRAL; }

// Lifetime minus time left is the tag's age. With a lifetime of 30, 25 left and a window of 10,
// the age is 5 and the tag is recent.
bool Talmor_Tag::IsTagRecent() const
{
    return Talmor_Actor_Tagging_System::GetAssistWindow() >= Talmor_Actor_Tagging_System::GetTagLifetime() - m_fTimeLeft;
}

// Without animators m_fAppearTimeLeft stays 0, so the first UpdateAppearing already asks for
// SHOWN. The info element belongs to the HUD and is shared by tags, so its animation restarts for
// the newest one.
void Talmor_Tag::OnEnterAppearing()
{
    PlaySoundEvent(m_uShowSound);
    if (m_pxWidget && m_pxWidget->GetNumAnimators() > 0)
    {
        m_pxWidget->RestartAnimators();
        f32 fLength = 1.0f;
        // The length is set again because a failed query may have written to it.
        if (!m_pxWidget->GetAnimatorLength(ANIMATOR_SHOW, fLength))
            fLength = 1.0f;
        m_fAppearTimeLeft = fLength;
        m_pxWidget->FireTrigger(TRIGGER_SHOW);
    }
    Talmor_Actor_GUIElement* pxInfo = TW().GetHUDElement(GetInfoElementIndex());
    if (pxInfo && pxInfo->GetNumAnimators() > 0)
    {
        pxInfo->RestartAnimators();
        pxInfo->FireTrigger(TRIGGER_SHOW);
    }
}

// Stops a show animation that is cut short from staying half played in the next state.
void Talmor_Tag::OnExitAppearing()
{
    if (m_pxWidget)
        m_pxWidget->JumpAnimatorsToEnd();
}

// From here on m_fTimeLeft counts the vanish animation instead of the tag's lifetime; when it runs
// out, UpdateCommon ends the tag. A widget without animators still gets one second.
void Talmor_Tag::OnEnterVanishing()
{
    PlaySoundEvent(m_uHideSound);
    if (m_pxWidget && m_pxWidget->GetNumAnimators() > 0)
    {
        m_pxWidget->RestartAnimators();
        f32 fLength = 1.0f;
        if (!m_pxWidget->GetAnimatorLength(ANIMATOR_VANISH, fLength))
            fLength = 1.0f;
        m_fTimeLeft = fLength;
        m_pxWidget->FireTrigger(TRIGGER_VANISH);
    }
    else
        m_fTimeLeft = 1.0f;
}

void Talmor_Tag::UpdateAppearing()
{
    UpdateCommon();
    m_fAppearTimeLeft -= TW().GetGameFrameTime();
    // This may replace a DEAD or VANISHING request that UpdateCommon has just made. The condition
    // still holds on the next update, which requests it again from SHOWN.
    if (m_fAppearTimeLeft <= 0.0f)
        RequestState(TALMOR_TAGSTATE_SHOWN);
}

void Talmor_Tag::UpdateCommon()
{
    Talmor_Actor_Tagging_World& w = TW();
    m_fTimeLeft -= w.GetGameFrameTime();
    // Tested before IsTargetGone: a vanishing tag's target is normally gone, so the other order
    // would return early each time and never end the animation.
    if (m_fTimeLeft <= 0.0f)
    {
        // An expiring tag goes without the vanish animation.
        RequestState(TALMOR_TAGSTATE_DEAD);
        return;
    }
    // While already vanishing, the request changes nothing and the return freezes the marker at
    // its last position.
    if (IsTargetGone())
    {
        RequestState(TALMOR_TAGSTATE_VANISHING);
        return;
    }
    // Reached when the target is missing but not reported as gone, as with a deleted actor: the
    // tag ends without a vanish animation.
    if (!w.ObjectExists(m_uTargetGuid) || !Talmor_Actor_Tagging_System::Get())
    {
        RequestState(TALMOR_TAGSTATE_DEAD);
        return;
    }
    Kelto_Vector_3 xMin, xMax;
    if (w.GetWorldBox(m_uTargetGuid, xMin, xMax))
    {
        // These two lines give the middle of the box's lowest face: a box with y from 0 to 2 has
        // its centre at 1 and ends at 0. Without a box the last position and visibility are kept.
        m_xPosition = (xMin + xMax) * 0.5f;
        m_xPosition.y -= (xMax.y - xMin.y) * 0.5f;
        m_bOnScreen = w.IsBoxInViewFrustum(xMin, xMax);
    }
    // The distance runs from the owner's puppet to the object's own position, not to the marker
    // point. If either is unknown, the previous value stays, which is 1e30 at first.
    const u32 uPuppet = Talmor_Actor_Tagging_System::GetOwnerPuppet();
    Kelto_Vector_3 xPuppet, xObject;
    if (w.GetPosition(uPuppet, xPuppet) && w.GetPosition(m_uTargetGuid, xObject))
        m_fDistance = (xObject - xPuppet).Magnitude();
}

Kelto_Vector_2 Talmor_Tag::GetScreenPoint(bool bRaised) const
{
    Kelto_Vector_2 xP;
    f32 fDepth = 0.0f;
    TW().Project(m_xPosition, xP, fDepth);
    if (bRaised)
    {
        f32 fW = 0.0f, fH = 0.0f;
        TW().GetScreenSize(fW, fH);
        // The raise is a fraction of the screen height and screen y grows downwards: a raise of
        // 0.05 on a height of 1080 moves the point up by 54.
        xP.y -= fH * Talmor_Actor_Tagging_System::GetMarkerRaise();
    }
    return xP;
}

f32 Talmor_Tag::AngleBetween(const Kelto_Vector_2& xU, const Kelto_Vector_2& xV)
{
    const f32 fLengths = std::sqrt(xU.x * xU.x + xU.y * xU.y) * std::sqrt(xV.x * xV.x + xV.y * xV.y);
    // Written as a negated test so that NaN lengths give 0 as well.
    if (!(fLengths > 0.0f))
        return 0.0f;
    f32 fCos = (xU.x * xV.x + xU.y * xV.y) / fLengths;
    // Rounding can push the cosine just past 1 or -1, where acos would return NaN.
    fCos = fCos < -1.0f ? -1.0f : (fCos > 1.0f ? 1.0f : fCos);
    const f32 fAngle = std::acos(fCos);
    const f32 fTwoPi = 6.2831853f;
    // The sign of the cross product picks the side. On a screen with y downwards the angle grows
    // anticlockwise: from up (0, -1), left (-1, 0) gives pi/2 and right (1, 0) gives 3 pi/2.
    return xU.x * xV.y > xU.y * xV.x ? fTwoPi - fAngle : fAngle;
}

// Pushes the direction from the frame centre out to the screen edge it points at, then clamps it
// into the frame. For a 1920 x 1080 screen, a frame from (100, 100) to (1820, 980) and P at (2960,
// 640), the direction is (2000, 100). The right edge makes it (960, 48), and a half height of 20
// clamps it to (840, 48). The result is relative to the frame centre.
void Talmor_Tag::PlaceIndicator(const Kelto_Vector_2& xP, f32 fW, f32 fH, const Kelto_Vector_2& xFrameMin,
                                const Kelto_Vector_2& xFrameMax, f32 fHalfIndicatorHeight, Kelto_Vector_2& rxOffset,
                                f32& rfRotation)
{
    const Kelto_Vector_2 xC((xFrameMin.x + xFrameMax.x) * 0.5f, (xFrameMin.y + xFrameMax.y) * 0.5f);
    const f32 fHW = (xFrameMax.x - xFrameMin.x) * 0.5f;
    const f32 fHH = (xFrameMax.y - xFrameMin.y) * 0.5f;
    Kelto_Vector_2 xD(xP.x - xC.x, xP.y - xC.y);
    const Kelto_Vector_2 xUp(0.0f, -1.0f);
    const f32 fA = AngleBetween(xUp, xD);
    // Angle from up to the top left corner, about 60.6 degrees at 1920 x 1080. It divides the
    // circle: top within 60.6 of up, left to 119.4, bottom to 240.6, and right to 299.4.
    const f32 fAlpha = AngleBetween(xUp, Kelto_Vector_2(-fW * 0.5f, -fH * 0.5f));
    const f32 fPi = 3.14159265f;
    const f32 fTwoPi = 6.2831853f;
    if (fA < fAlpha || fA > fTwoPi - fAlpha)
    {
        // P exactly at the centre has angle 0 and lands in this branch; the test avoids dividing
        // by zero and leaves the offset at (0, 0).
        if (xD.y != 0.0f)
            xD = Kelto_Vector_2(xD.x * (-fH * 0.5f / xD.y), -fH * 0.5f);
    }
    else if (fA < fPi - fAlpha)
    {
        if (xD.x != 0.0f)
            xD = Kelto_Vector_2(-fW * 0.5f, xD.y * (-fW * 0.5f / xD.x));
    }
    else if (fA >= fPi + fAlpha)
    {
        if (xD.x != 0.0f)
            xD = Kelto_Vector_2(fW * 0.5f, xD.y * (fW * 0.5f / xD.x));
    }
    else if (xD.y != 0.0f)
        xD = Kelto_Vector_2(xD.x * (fH * 0.5f / xD.y), fH * 0.5f);
    // Half the height serves as the margin on both axes, as the indicator is rotated.
    const f32 fS = fHalfIndicatorHeight;
    xD.x = xD.x < -fHW + fS ? -fHW + fS : (xD.x > fHW - fS ? fHW - fS : xD.x);
    xD.y = xD.y < -fHH + fS ? -fHH + fS : (xD.y > fHH - fS ? fHH - fS : xD.y);
    // The angle is negated because AngleBetween counts anticlockwise. The reference direction is
    // almost straight left on a wide screen: a frame centre at x = 960 gives (-480, -1).
    rfRotation = -AngleBetween(Kelto_Vector_2(-xC.x / 2.0f, -1.0f), xD);
    rxOffset = xD;
}

void Talmor_Tag::DrawIndicator(Talmor_Actor_GUIElement* pxIndicator, const Kelto_Vector_2& xP, u32 uDrawMode)
{
    Talmor_Actor_GUIElement* pxFrame = TW().GetHUDElement(uFRAME_ELEMENT);
    if (!pxIndicator || !pxFrame)
        return;
    f32 fW = 0.0f, fH = 0.0f;
    TW().GetScreenSize(fW, fH);
    Kelto_Vector_2 xMin, xMax;
    pxFrame->GetRect(xMin, xMax);
    Kelto_Vector_2 xD;
    f32 fRotation = 0.0f;
    const f32 fHalfHeight = pxIndicator->GetHeight() * 0.5f;
    PlaceIndicator(xP, fW, fH, xMin, xMax, fHalfHeight, xD, fRotation);
    const Kelto_Vector_2 xC((xMin.x + xMax.x) * 0.5f, (xMin.y + xMax.y) * 0.5f);
    pxIndicator->SetRotation(fRotation);
    // The offset is relative to the frame centre, so the centre is added back; half the size is
    // taken off to centre the element on that point.
    pxIndicator->SetPosition(Kelto_Vector_2(xD.x + xC.x - pxIndicator->GetWidth() * 0.5f, xD.y + xC.y - fHalfHeight));
    pxIndicator->Draw(uDrawMode);
}

// An on-screen marker uses the tag's own widget. An off-screen one borrows a HUD element shared
// between tags, so it has to be placed and drawn in one go.
void Talmor_Tag::DrawMarker()
{
    const u32 uPuppet = Talmor_Actor_Tagging_System::GetOwnerPuppet();
    if (!Talmor_Actor_Tagging_System::Get() || !TW().IsActor(uPuppet))
        return;
    const Kelto_Vector_2 xP = GetScreenPoint(true);
    if (m_bOnScreen)
    {
        if (!m_pxWidget)
            return;
        m_pxWidget->SetPosition(Kelto_Vector_2(xP.x - m_pxWidget->GetWidth() * 0.5f, xP.y - m_pxWidget->GetHeight() * 0.5f));
        m_pxWidget->Draw(2);
        return;
    }
    Talmor_Actor_GUIElement* pxIndicator = TW().GetHUDElement(GetIndicatorElementIndex());
    if (pxIndicator && pxIndicator->GetTypeID() == Talmor_Actor_GUIElement::TYPEID_IMAGE)
        DrawIndicator(pxIndicator, xP, 2);
}

void Talmor_Tag::RenderAppearing()
{
    DrawMarker();
    Talmor_Actor_GUIElement* pxInfo = TW().GetHUDElement(GetInfoElementIndex());
    if (!pxInfo)
        return;
    const Kelto_Vector_2 xP = GetScreenPoint(true);
    pxInfo->SetPosition(Kelto_Vector_2(xP.x - pxInfo->GetWidth() * 0.5f, xP.y - pxInfo->GetHeight() * 0.5f));
    pxInfo->Render();
}

void Talmor_Tag::PrintAllegianceRow()
{
    const Kelto_Blueprint* pxAllegiance = Kelto_Blueprint_System::GetBlueprint(uALLEGIANCE_BLUEPRINT_TYPE, m_uAllegiance);
    const u32 uText = pxAllegiance ? pxAllegiance->GetBlueprintValueHash(uALLEGIANCE_NAME_PARAM, 0) : 0;
    // The blank line in the other branch keeps the row filled when the allegiance or its text is
    // missing.
    if (pxAllegiance && Kelto_HashedLocalisedText::HasString(uTAG_TEXT_PAGE, uText))
        TW().OutputLine(Kelto_HashedLocalisedText::GetString(uTAG_TEXT_PAGE, uText));
    else
        TW().OutputLine(u" ");
}

void Talmor_Tag::PrintDistanceRow()
{
    if (!Kelto_HashedLocalisedText::HasString(uTAG_TEXT_PAGE, uTEXT_DISTANCE))
        return;
    // The distance is shown through the ranged weapons' display exponent: with 1 it prints
    // unchanged, with 0.5 a distance of 100 prints as 10.
    const f32 fExponent = Talmor_InventoryWeapon_RangedWeapon::GetSharedSettings().fRangeDisplayExponent;
    const double dDistance = static_cast<double>(std::pow(m_fDistance, fExponent));
    PrintNumber(Kelto_HashedLocalisedText::GetString(uTAG_TEXT_PAGE, uTEXT_DISTANCE), true, dDistance, 0);
}

void Talmor_Tag::PrintAlertRow(u32 uAlertState)
{
    if (uAlertState < 4)
        PrintText(uTAG_TEXT_PAGE, auALERT_TEXTS[uAlertState]);
}

// ---------------------------------------------------------------------------
// Actor tags

Talmor_Tag_Actor::Talmor_Tag_Actor(u32 uTargetGuid, f32 fLifetime) : Talmor_Tag(uTargetGuid, fLifetime)
{
    Talmor_Actor_Tagging_World& w = TW();
    if (w.IsActor(uTargetGuid))
    {
        const Kelto_Blueprint* pxActorBp = w.GetEntityBlueprint(uTargetGuid);
        KELTO_ASSERT(pxActorBp, "There is no BP for the actor being tagged");
        if (pxActorBp)
            m_uAllegiance = pxActorBp->GetBlueprintValueHash(uPARAM_ALLEGIANCE, 0);
        // Has to follow the allegiance lookup, since IsFriendly reads m_uAllegiance. Hostile
        // actors keep the template the base constructor copied.
        if (IsFriendly())
            CopyTemplate(12);
    }
    GetActorTagList().AddToList(this, true);
}

Talmor_Tag_Actor::~Talmor_Tag_Actor()
{
    if (GetActorTagList().FindEntity(m_uTargetGuid, false) == this)
        GetActorTagList().RemoveFromList(this);
}

// Once vanishing, the answer stays true, so the animation runs to its end in place even if the
// actor recovers or is deleted meanwhile.
bool Talmor_Tag_Actor::IsTargetGone()
{
    if (m_eState == TALMOR_TAGSTATE_VANISHING)
        return true;
    Talmor_Actor_Tagging_World& w = TW();
    // A deleted actor is not gone but missing: the target lookup removes its tag at once.
    if (!w.IsActor(m_uTargetGuid))
        return false;
    return w.IsDead(m_uTargetGuid) || w.IsIncapacitated(m_uTargetGuid);
}

// The base places the marker at the foot of the box; the eyes position then replaces it.
// Visibility still comes from the box.
void Talmor_Tag_Actor::UpdateCommon()
{
    Talmor_Tag::UpdateCommon();
    if (!IsTargetGone() && TW().IsActor(m_uTargetGuid))
        TW().GetEyesPosition(m_uTargetGuid, m_xPosition);
}

void Talmor_Tag_Actor::PrintInfoRow(u32 uRow)
{
    Talmor_Actor_Tagging_World& w = TW();
    // The comparison relies on the enum order: it shuts out VANISHING and DEAD, and so also a new
    // tag before its first Update.
    if (!w.IsActor(m_uTargetGuid) || m_eState >= TALMOR_TAGSTATE_VANISHING)
        return;
    switch (uRow)
    {
    case 0:
        PrintAllegianceRow();
        break;
    case 1:
        if (const Kelto_UnicodeChar* wszName = w.GetWeaponName(m_uTargetGuid))
            TW().OutputLine(wszName);
        break;
    case 2:
        if (const Kelto_Blueprint* pxBlueprint = w.GetEntityBlueprint(m_uTargetGuid))
            PrintText(uTAG_TEXT_PAGE, pxBlueprint->GetBlueprintValueHash(uPARAM_ACTOR_TEXT, 0));
        break;
    case 3:
        PrintAlertRow(w.GetAlertState(m_uTargetGuid));
        break;
    case 4:
        PrintDistanceRow();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Vehicle tags

Talmor_Tag_Vehicle::Talmor_Tag_Vehicle(u32 uTargetGuid, f32 fLifetime)
    : Talmor_Tag(uTargetGuid, fLifetime), m_auRowKinds{}, m_uNumRowKinds(0)
{
    Talmor_Actor_Tagging_World& w = TW();
    if (w.IsVehicle(uTargetGuid))
    {
        const Kelto_Blueprint* pxVehicleBp = w.GetEntityBlueprint(uTargetGuid);
        KELTO_ASSERT(pxVehicleBp, "There is no BP for the vehicle being tagged");
        if (pxVehicleBp)
            m_uAllegiance = pxVehicleBp->GetBlueprintValueHash(uPARAM_ALLEGIANCE, 0);
        CopyTemplate(IsFriendly() ? 12 : 70);
        // A row's number is its place in these tables; the value there is the kind that
        // PrintInfoRow switches on. Row 2 is the distance (5) for a truck but the first weapon (2)
        // for a tank.
        static const u32 s_auTRUCK[] = {0, 1, 5};
        static const u32 s_auTANK[] = {0, 1, 2, 3, 4, 5};
        static const u32 s_auARMOURED[] = {0, 1, 2, 4, 5};
        const u32* puKinds = nullptr;
        u32 uCount = 0;
        switch (w.GetClassification(uTargetGuid))
        {
        case TALMOR_ENTITYCLASS_TRUCK:
        case TALMOR_ENTITYCLASS_PASSENGERCAR:
            puKinds = s_auTRUCK;
            uCount = 3;
            break;
        case TALMOR_ENTITYCLASS_TANK:
            puKinds = s_auTANK;
            uCount = 6;
            break;
        case TALMOR_ENTITYCLASS_ARMOUREDCAR:
            puKinds = s_auARMOURED;
            uCount = 5;
            break;
        default:
            break;
        }
        // Each count above has to match its table's length and stay within MAX_ROWS. Other
        // classifications have a count of 0 and print no rows.
        for (u32 u = 0; u < uCount; ++u)
            m_auRowKinds[u] = puKinds[u];
        m_uNumRowKinds = uCount;
    }
    GetVehicleTagList().AddToList(this, true);
}

Talmor_Tag_Vehicle::~Talmor_Tag_Vehicle()
{
    if (GetVehicleTagList().FindEntity(m_uTargetGuid, false) == this)
        GetVehicleTagList().RemoveFromList(this);
}

// Unlike an actor, a vehicle that no longer exists counts as gone, so its tag plays the vanish
// animation instead of ending at once.
bool Talmor_Tag_Vehicle::IsTargetGone()
{
    Talmor_Actor_Tagging_World& w = TW();
    if (!w.IsVehicle(m_uTargetGuid))
        return true;
    return w.IsVehicleDestroyed(m_uTargetGuid);
}

void Talmor_Tag_Vehicle::PrintInfoRow(u32 uRow)
{
    Talmor_Actor_Tagging_World& w = TW();
    if (uRow >= m_uNumRowKinds || m_eState >= TALMOR_TAGSTATE_VANISHING || !w.IsVehicle(m_uTargetGuid))
        return;
    const Kelto_Blueprint* pxBlueprint = w.GetEntityBlueprint(m_uTargetGuid);
    switch (m_auRowKinds[uRow])
    {
    case 0:
        PrintAllegianceRow();
        break;
    case 1:
        if (Kelto_HashedLocalisedText::HasString(uTAG_TEXT_PAGE, uTEXT_PASSENGERS))
            PrintNumber(Kelto_HashedLocalisedText::GetString(uTAG_TEXT_PAGE, uTEXT_PASSENGERS), false, 0.0,
                        w.GetPassengerCount(m_uTargetGuid));
        break;
    case 2:
        PrintVehicleWeapon(pxBlueprint, uPARAM_VEHICLE_WEAPON_1);
        break;
    case 3:
        PrintVehicleWeapon(pxBlueprint, uPARAM_VEHICLE_WEAPON_2);
        break;
    case 4:
        PrintAlertRow(w.GetAlertState(m_uTargetGuid));
        break;
    case 5:
        PrintDistanceRow();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Environment markers

Talmor_Tag_Environment::Talmor_Tag_Environment(u32 uKind, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal)
    : Talmor_Tag(uKind, 0.0f), m_hEffect(0)
{
    // The kind, 501 or 502, takes the place of a target GUID, so the lists tell the player's
    // marker from the partner's by it. The lifetime of 0 passed to the base is not used, as this
    // class's UpdateCommon does no countdown.
    m_xPosition = xPosition;
    CopyTemplate(64);
    const Kelto_Blueprint* pxBlueprint = TaggingBlueprint();
    u32 uEffect = 0;
    if (uKind == KIND_OWN_ENVIRONMENT)
        uEffect = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(Talmor_Actor_Tagging_System::PARAM_OWN_MARKER_EFFECT, 0) : 0;
    else if (uKind == KIND_PARTNER_ENVIRONMENT)
        uEffect = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(Talmor_Actor_Tagging_System::PARAM_PARTNER_MARKER_EFFECT, 0) : 0;
    else
        KELTO_ASSERT(false, "Creating an environment tag with an invalid guid");
    if (uEffect != 0 && pxBlueprint)
        m_hEffect = TW().CreateEffect(uEffect, xPosition, xNormal);
    GetEnvironmentTagList().AddToList(this, true);
}

Talmor_Tag_Environment::~Talmor_Tag_Environment()
{
    // The effect would otherwise outlive the marker that stands for it.
    if (m_hEffect != 0)
        TW().StopEffect(m_hEffect);
    m_hEffect = 0;
    if (GetEnvironmentTagList().FindEntity(m_uTargetGuid, false) == this)
        GetEnvironmentTagList().RemoveFromList(this);
}

// The marker lives as long as its effect. Nothing in its updates asks for SHOWN, so it stays in
// APPEARING, whose render and update hooks are overridden to do the ordinary work.
void Talmor_Tag_Environment::UpdateCommon()
{
    if (m_eRequestedState != m_eState)
        ApplyStateChange();
    if (!TW().IsEffectAlive(m_hEffect))
        RequestState(TALMOR_TAGSTATE_DEAD);
    Kelto_Vector_2 xP;
    f32 fDepth = 0.0f;
    TW().Project(m_xPosition, xP, fDepth);
    f32 fW = 0.0f, fH = 0.0f;
    TW().GetScreenSize(fW, fH);
    // A point behind the camera is mirrored and can fall inside the screen's bounds; its negative
    // depth is what marks it as off screen.
    m_bOnScreen = xP.x >= 0.0f && xP.x <= fW && xP.y >= 0.0f && xP.y <= fH && fDepth > 0.0f;
}

// On screen nothing is drawn, as the effect in the world shows the spot. Off screen the tag's own
// widget is the indicator, aimed at the point without the raise.
void Talmor_Tag_Environment::DrawMarker()
{
    if (m_bOnScreen || !m_pxWidget)
        return;
    DrawIndicator(m_pxWidget, GetScreenPoint(false), 0);
}
