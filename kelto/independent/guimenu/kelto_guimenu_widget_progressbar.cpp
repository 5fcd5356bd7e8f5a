/*
 * Turns a number inside a range into a fill fraction from 0 to 1 and draws chosen child images cut
 * down to that fraction. The number comes from a bound console variable, read on each update, or
 * from value notifies, and both go through SetValue. Overlay slots tie an image's ID to a
 * direction and flags; Render matches children against the slots, crops the image, draws it and
 * puts its geometry back. Slots refer to children by ID, so the children must exist before a slot
 * is set, which fixes the order in loading and copying.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_progressbar.h"

#include <cmath>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
typedef Kelto_GUIMenu_Widget_ProgressBar ProgressBar;
typedef Kelto_GUIMenu_ProgressBarImageOverlay Overlay;
const u32 PROGRESSBAR_FLAG_REPORT_ON_DEINIT = 0x80;
// Stands where the replies below pass the asker's ID, so it is the receiver of the notifies the
// bar sends of its own accord when its page opens or closes.
const u32 PROGRESSBAR_EXTERNAL = 0xFFFFFFFFu;

// The type ID is checked before the static cast, so null and any other kind of element both come
// back as null and callers need a single test.
Kelto_GUIMenu_Element_Image* ProgressBarImage(Kelto_GUIMenu_Root* pxObject)
{
    return pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE ? static_cast<Kelto_GUIMenu_Element_Image*>(pxObject)
                                                                               : nullptr;
}
} // namespace

Kelto_GUIMenu_Widget_ProgressBar::Kelto_GUIMenu_Widget_ProgressBar()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR);
}

// -------------------------------------------------------------------------------------------
// Settings

void Kelto_GUIMenu_Widget_ProgressBar::SetMaximumValue(f32 fMax)
{
    // Equal limits are refused here and in SetMinimumValue, though SetMinAndMaxValue accepts them.
    // The assert only reports; the test after it is what keeps the old limit.
    KELTO_ASSERTF(fMax > GetMinimumValue(),
                  "Kelto_GUIMenu_Widget_ProgressBar::SetMaximumValue - Max value specified is less than the minimum value.  This value will not be set.");
    if (fMax > m_fMinValue)
        m_fMaxValue = fMax;
}

void Kelto_GUIMenu_Widget_ProgressBar::SetMinimumValue(f32 fMin)
{
    KELTO_ASSERTF(fMin < GetMaximumValue(),
                  "Kelto_GUIMenu_Widget_ProgressBar::SetMinimumValue - Min value specified is greater than the maximum value.  This value will not be set.");
    if (fMin < m_fMaxValue)
        m_fMinValue = fMin;
}

// Sets both limits together, so neither is checked against an old one. A reversed pair is reported
// and then swapped: (5, 2) is stored as 2 to 5. The fill fraction is not recomputed for the new
// range until the next SetValue.
void Kelto_GUIMenu_Widget_ProgressBar::SetMinAndMaxValue(f32 fMin, f32 fMax)
{
    KELTO_ASSERTF(fMin <= fMax, "Kelto_GUIMenu_Widget_ProgressBar::SetMinAndMaxValue - minimum should be less than maximum");
    m_fMinValue = fMin < fMax ? fMin : fMax;
    m_fMaxValue = fMin < fMax ? fMax : fMin;
}

void Kelto_GUIMenu_Widget_ProgressBar::SetStepValue(f32 fStep)
{
    // The step is measured against the limits in force now, so set the limits first. A step equal
    // to the whole range is accepted.
    const f32 fRange = m_fMaxValue - m_fMinValue;
    KELTO_ASSERTF(fStep <= fRange,
                  "Kelto_GUIMenu_Widget_ProgressBar::SetStepValue - Step specified is greater than the range given by Min & Max.");
    if (fStep <= fRange)
        m_fStepValue = fStep;
}

// Stores the position within the range, not the number itself: with limits 10 and 30, a value of
// 15 is kept as 5 / 20 = 0.25. Values outside the range give an empty or a full bar.
void Kelto_GUIMenu_Widget_ProgressBar::SetValue(f32 fValue)
{
    if (fValue < m_fMinValue)
        m_fValue = 0.0f;
    else if (fValue > m_fMaxValue)
        m_fValue = 1.0f;
    else
    {
        // Equal limits leave no range to divide by: the bar shows empty.
        const f32 fRange = m_fMaxValue - m_fMinValue;
        const f32 fFraction = fRange > 0.0f ? (fValue - m_fMinValue) / fRange : 0.0f;
        // The negated comparison also catches NaN, which fails both range tests above and would
        // otherwise reach the drawing; it becomes 0.
        m_fValue = !(fFraction >= 0.0f) ? 0.0f : (fFraction > 1.0f ? 1.0f : fFraction);
    }
}

void Kelto_GUIMenu_Widget_ProgressBar::SetConsoleVarName(const char* szName)
{
    m_xConsoleVar.SetName(Kelto_String(szName));
    // Update looks at this flag before it touches the variable, so a blank name turns the binding
    // off.
    m_bHasConsoleVar = !m_xConsoleVar.IsBlank();
}

void Kelto_GUIMenu_Widget_ProgressBar::SetActiveOverlayImage(u32 uIndex, u32 uImageID, u32 uDirection, u32 uFlags)
{
    KELTO_ASSERTF(uIndex < KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS,
                  "Kelto_GUIMenu_Widget_ProgressBar::SetActiveOverlayImage - uIndex >= MAX_PROGRESSBAR_IMAGE_OVERLAYS");
    if (uIndex >= KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS)
        return;
    Overlay& rxOverlay = m_axOverlays[uIndex];
    // The slot is emptied before the lookup. An ID of 0, an ID that is not found or an object that
    // is not an image therefore leaves the slot unused instead of keeping the former overlay.
    rxOverlay = Overlay();
    const Kelto_GUIMenu_Element_Image* pxImage = ProgressBarImage(uImageID ? FindObjectByID(uImageID) : nullptr);
    if (!pxImage)
        return;
    rxOverlay.m_uImageID = uImageID;
    rxOverlay.m_axSourceUV[0] = pxImage->GetUV(0);
    rxOverlay.m_axSourceUV[1] = pxImage->GetUV(1);
    rxOverlay.m_uDirection = uDirection;
    rxOverlay.m_uOverlayFlags = uFlags;
}

Kelto_GUIMenu_ProgressBarImageOverlay Kelto_GUIMenu_Widget_ProgressBar::GetOverlayImage(u32 uIndex) const
{
    KELTO_ASSERTF(uIndex < KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS,
                  "Kelto_GUIMenu_Widget_ProgressBar::SetActiveOverlayImage - uIndex >= MAX_PROGRESSBAR_IMAGE_OVERLAYS");
    return uIndex < KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS ? m_axOverlays[uIndex] : Overlay();
}

Kelto_GUIMenu_Root* Kelto_GUIMenu_Widget_ProgressBar::FindOverlayObject(const Overlay& rxOverlay)
{
    // An ID of 0 marks an unused slot and is passed over quietly; only a slot that is in use and
    // has lost its object is reported. Callers must accept null in both cases.
    if (!rxOverlay.m_uImageID)
        return nullptr;
    Kelto_GUIMenu_Root* pxRoot = FindObjectByID(rxOverlay.m_uImageID);
    KELTO_ASSERTF(pxRoot, "Failed to find GUI item associated with progress bar overlay");
    return pxRoot;
}

// -------------------------------------------------------------------------------------------
// Update, layout and drawing

void Kelto_GUIMenu_Widget_ProgressBar::Update(f32 fDeltaTime)
{
    // The root update runs the children's updates too.
    UpdateRootOnly(fDeltaTime);
    // The transitional states last no longer than one update here: pressed and focusing settle to
    // focused, unfocusing to normal. This matters to Render, which picks the children by the
    // current state.
    const u32 uState = GetCurrentState();
    if (uState == KELTO_GUIMENU_WIDGET_STATE_PRESSED || uState == KELTO_GUIMENU_WIDGET_STATE_FOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_FOCUSED);
    else if (uState == KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING)
        SetState(KELTO_GUIMENU_WIDGET_STATE_NORMAL);
    // Past this point the variable decides the fill, so a value set by a notify lasts only until
    // the next update of a bound bar.
    if (!m_bHasConsoleVar)
        return;
    f32 fValue = 0.0f;
    switch (m_xConsoleVar.GetVarType())
    {
    case Kelto_GUIMenu_ConsoleVar::Var::TYPE_FLOAT: m_xConsoleVar.GetFloat(fValue); break;
    case Kelto_GUIMenu_ConsoleVar::Var::TYPE_INT:
    {
        s32 i = 0;
        m_xConsoleVar.GetInt(i);
        fValue = (f32)i;
        break;
    }
    // No number is read in this case, so SetValue receives 0 for this update, as it does for types
    // other than float and int. With limits -10 and 10 that shows a half-full bar.
    case -1: m_xConsoleVar.Refresh(); break;
    default: break;
    }
    SetValue(fValue);
}

void Kelto_GUIMenu_Widget_ProgressBar::Resize(const Kelto_Rect& xRect)
{
    Kelto_GUIMenu_Widget_Base::Resize(xRect);
    for (Overlay& rxOverlay : m_axOverlays)
        if (const Kelto_GUIMenu_Element_Image* pxImage = ProgressBarImage(FindOverlayObject(rxOverlay)))
        {
            // Keeps the slot's record in step with the image after the base class has resized.
            // CropOverlay takes these coordinates afresh before each draw as well.
            rxOverlay.m_axSourceUV[0] = pxImage->GetUV(0);
            rxOverlay.m_axSourceUV[1] = pxImage->GetUV(1);
        }
}

void Kelto_GUIMenu_Widget_ProgressBar::PropagateSizeFlags()
{
    Kelto_GUIMenu_Widget_Base::PropagateSizeFlags();
    for (const Overlay& rxOverlay : m_axOverlays)
        if (Kelto_GUIMenu_Root* pxImage = FindOverlayObject(rxOverlay))
        {
            // Clearing first makes the image take over the bar's flags; setting alone would leave
            // the image's own flags mixed in.
            pxImage->SetSizeFlag(0xFF, false);
            pxImage->SetSizeFlag(GetSizeFlags(), true);
        }
}

void Kelto_GUIMenu_Widget_ProgressBar::PropagatePositionModes()
{
    Kelto_GUIMenu_Widget_Base::PropagatePositionModes();
    for (const Overlay& rxOverlay : m_axOverlays)
        if (Kelto_GUIMenu_Root* pxImage = FindOverlayObject(rxOverlay))
        {
            pxImage->SetPositionMode(0, GetPositionMode(0));
            pxImage->SetPositionMode(1, GetPositionMode(1));
        }
}

// Works out the cropped rectangle and texture coordinates in the slot and leaves the image
// untouched. The image must really be an image element, which RenderOverlay has checked, because
// the cast here is unchecked.
void Kelto_GUIMenu_Widget_ProgressBar::CropOverlay(Overlay& rxOverlay, const Kelto_GUIMenu_Root* pxImage) const
{
    const Kelto_GUIMenu_Element_Image* pxElement = static_cast<const Kelto_GUIMenu_Element_Image*>(pxImage);
    rxOverlay.m_xBounds = pxImage->GetBounds();
    rxOverlay.m_axSourceUV[0] = pxElement->GetUV(0);
    rxOverlay.m_axSourceUV[1] = pxElement->GetUV(1);
    rxOverlay.m_axUV[0] = rxOverlay.m_axSourceUV[0];
    rxOverlay.m_axUV[1] = rxOverlay.m_axSourceUV[1];
    Kelto_Rect& x = rxOverlay.m_xBounds;
    // These refer to the uncropped source coordinates, so writing the cropped ones below does not
    // disturb the calculation.
    const Kelto_Vector_2& a = rxOverlay.m_axSourceUV[0];
    const Kelto_Vector_2& b = rxOverlay.m_axSourceUV[1];
    // With the flag the texture is cut along with the rectangle, so the picture is revealed at
    // constant scale. Without it the whole texture is squeezed into the smaller rectangle.
    const bool bUV = (rxOverlay.m_uOverlayFlags & Overlay::FLAG_CROP_UV) != 0;
    const f32 f = m_fValue;
    // The direction is the way the bar grows: the opposite edge stays put and one edge moves. For
    // UP with y0 = 100, y1 = 200 and a fill of 0.25, y0 becomes 200 - 25 = 175; with texture y
    // from 0 to 1, the upper coordinate becomes 0.75. An unknown direction draws the image whole,
    // whatever the fill.
    switch (rxOverlay.m_uDirection)
    {
    case Overlay::DIRECTION_UP:
        x.y0 = x.y1 - (x.y1 - x.y0) * f;
        if (bUV)
            rxOverlay.m_axUV[0].y = b.y - (b.y - a.y) * f;
        break;
    case Overlay::DIRECTION_RIGHT:
        x.x1 = x.x0 + (x.x1 - x.x0) * f;
        if (bUV)
            rxOverlay.m_axUV[1].x = a.x + (b.x - a.x) * f;
        break;
    case Overlay::DIRECTION_DOWN:
        x.y1 = x.y0 + (x.y1 - x.y0) * f;
        if (bUV)
            rxOverlay.m_axUV[1].y = a.y + (b.y - a.y) * f;
        break;
    case Overlay::DIRECTION_LEFT:
        x.x0 = x.x1 - (x.x1 - x.x0) * f;
        if (bUV)
            rxOverlay.m_axUV[0].x = b.x - (b.x - a.x) * f;
        break;
    default: break;
    }
}

void Kelto_GUIMenu_Widget_ProgressBar::RenderOverlay(Overlay& rxOverlay, Kelto_GUIMenu_Root* pxChild, u32 uStateFlags)
{
    Kelto_GUIMenu_Element_Image* pxImage = ProgressBarImage(pxChild);
    if (!pxImage)
    {
        pxChild->Render(uStateFlags);
        return;
    }
    CropOverlay(rxOverlay, pxImage);
    // The image's own geometry is the starting point for the next crop, so it must be restored
    // after drawing. Otherwise a bar at 0.5 would be drawn at a half, then a quarter, then an
    // eighth.
    const Kelto_Rect xSavedRect = pxImage->GetBounds();
    const Kelto_Vector_2 axSavedUV[2] = {pxImage->GetUV(0), pxImage->GetUV(1)};
    pxImage->SetScreenBounds(rxOverlay.m_xBounds);
    pxImage->SetUV(0, rxOverlay.m_axUV[0]);
    pxImage->SetUV(1, rxOverlay.m_axUV[1]);
    pxImage->Render(uStateFlags);
    pxImage->SetScreenBounds(xSavedRect);
    pxImage->SetUV(0, axSavedUV[0]);
    pxImage->SetUV(1, axSavedUV[1]);
}

void Kelto_GUIMenu_Widget_ProgressBar::Render(u32 uStateFlags)
{
    if (IsFlagSet(FLAG_HIDDEN))
        return;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        // A child's flags hold the widget states it appears in, so a child without the current
        // state's bit is skipped. The rest are drawn in container order, later ones over earlier
        // ones.
        if (!pxChild || !(pxChild->GetFlags() & GetCurrentState()))
            continue;
        Overlay* pxOverlay = nullptr;
        // If two slots name the same image, the lower slot wins and the image is drawn once.
        for (Overlay& rxOverlay : m_axOverlays)
            if (!pxOverlay && rxOverlay.m_uImageID && rxOverlay.m_uImageID == pxChild->GetID())
                pxOverlay = &rxOverlay;
        if (pxOverlay)
            RenderOverlay(*pxOverlay, pxChild, uStateFlags);
        else
            pxChild->Render(uStateFlags);
    }
}

// -------------------------------------------------------------------------------------------
// Notifies

bool Kelto_GUIMenu_Widget_ProgressBar::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    // Asks for a starting value. An answer can come back through OnValueChanged, as a notify whose
    // type has 1 in its upper half.
    Kelto_GUIMenu_System::SendNotify(PROGRESSBAR_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_REQUEST,
                                     KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR, 0);
    return true;
}

bool Kelto_GUIMenu_Widget_ProgressBar::OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*)
{
    // The closing report is sent only for bars with this flag, and carries the fill as a
    // percentage: 0.25 goes out as 25.
    if (IsFlagSet(PROGRESSBAR_FLAG_REPORT_ON_DEINIT))
        Kelto_GUIMenu_System::SendNotify(PROGRESSBAR_EXTERNAL, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                         KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR, RoundToNotifyWord(m_fValue * 100.0f));
    return true;
}

bool Kelto_GUIMenu_Widget_ProgressBar::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The bar's own reports are turned away, so a value it has just sent is not applied to it
    // again.
    if (pxNotify->uSourceID == GetID())
        return false;
    if (pxNotify->uValue != KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR)
        return true;
    // The upper 16 bits of the type select the command: 1 sets the value, 2 asks for it, 3 and 4
    // step it. Other numbers are accepted and do nothing.
    switch (pxNotify->uType >> 16)
    {
    // The word holds hundredths of a value in range units, not a percentage of the bar: 50 means
    // 0.5, which fills a quarter of a range from 0 to 2.
    case 1: SetValue((f32)pxNotify->uValue2 / 100.0f); break;
    case 2:
        Kelto_GUIMenu_System::SendNotify(pxNotify->uSourceID, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                         KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR, RoundToNotifyWord(GetValue() * 100.0f));
        break;
    case 3: StepUp(); break;
    case 4: StepDown(); break;
    default: break;
    }
    return true;
}

bool Kelto_GUIMenu_Widget_ProgressBar::OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // OnMenuPageInit sends a request with this bar as its source; without this test the bar would
    // answer itself if that request reached it.
    if (pxNotify->uSourceID == GetID())
        return false;
    Kelto_GUIMenu_System::SendNotify(pxNotify->uSourceID, GetID(), KELTO_GUIMENU_NOTIFY_VALUE_CHANGED,
                                     KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR, RoundToNotifyWord(GetValue() * 100.0f));
    return true;
}

// -------------------------------------------------------------------------------------------
// Copies and the menu data

void Kelto_GUIMenu_Widget_ProgressBar::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    // The base copy comes first because the overlay lookups below search this bar's own children.
    // The fill fraction is not among the settings copied afterwards.
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    const ProgressBar* pxBar = dynamic_cast<const ProgressBar*>(pxSource);
    if (!pxBar || pxBar == this)
        return;
    // Limits go before the step, since SetStepValue refuses a step larger than the current range.
    SetMinAndMaxValue(pxBar->m_fMinValue, pxBar->m_fMaxValue);
    SetStepValue(pxBar->m_fStepValue);
    m_xConsoleVar.Copy(&pxBar->m_xConsoleVar);
    m_bHasConsoleVar = pxBar->m_bHasConsoleVar;
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS; ++u)
    {
        const Overlay& rxSource = pxBar->m_axOverlays[u];
        const Kelto_GUIMenu_Root* pxSourceImage = nullptr;
        // Finds the source's image among its direct parts only. An unused slot skips the search,
        // and this bar's slot of the same index then stays as it was.
        for (u32 c = 0; rxSource.m_uImageID && c < pxBar->GetContainerPartCount() && !pxSourceImage; ++c)
        {
            const Kelto_GUIMenu_Root* pxChild = pxBar->GetContainerPart(c);
            if (pxChild && pxChild->GetID() == rxSource.m_uImageID)
                pxSourceImage = pxChild;
        }
        if (!pxSourceImage)
            continue;
        // An ID names an object in the source, so the counterpart here is found by name hash and
        // bound by its own ID. Binding also records the texture coordinates of this bar's image.
        if (Kelto_GUIMenu_Root* pxOwn = FindObjectByNameHash(pxSourceImage->GetNameHashID(), true))
            SetActiveOverlayImage(u, pxOwn->GetID(), rxSource.m_uDirection, rxSource.m_uOverlayFlags);
    }
}

bool Kelto_GUIMenu_Widget_ProgressBar::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                          u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    // The child parts are read before the overlay records, whose image IDs are looked up among
    // them.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu ProgressBar");
    f32 fMax = 0.0f;
    f32 fMin = 0.0f;
    f32 fStep = 0.0f;
    if (!xReader.ReadFloat(fMax) || !xReader.ReadFloat(fMin) || !xReader.ReadFloat(fStep))
        return false;
    // Version 0 data has no console variable, so reading it unconditionally would consume the
    // overlay records that follow.
    if (uVersion >= 1)
    {
        if (!m_xConsoleVar.ReadFromChunkStream(rxStream))
            return false;
        m_bHasConsoleVar = !m_xConsoleVar.IsBlank();
    }
    // Each record is image ID, direction and flags. All are read before any is applied, so a short
    // stream fails without changing limits, step or overlays; the console variable has already
    // been replaced by then.
    u32 auOverlays[KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS][3] = {};
    for (auto& rauOverlay : auOverlays)
        if (!xReader.ReadU32(rauOverlay[0]) || !xReader.ReadU32(rauOverlay[1]) || !xReader.ReadU32(rauOverlay[2]))
            return false;
    // The maximum is tested against the minimum held so far, the minimum against the maximum that
    // then stands, and the step against the resulting range. A refused number leaves the former
    // one in place and does not fail the load.
    SetMaximumValue(fMax);
    SetMinimumValue(fMin);
    SetStepValue(fStep);
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_PROGRESSBAR_IMAGE_OVERLAYS; ++u)
        SetActiveOverlayImage(u, auOverlays[u][0], auOverlays[u][1], auOverlays[u][2]);
    return true;
}
