// Three features of a menu page on top of its state machine: layers (other pages shown and
// animated with it, such as a shared background), back navigation along the links a page keeps
// to the page and widget it was opened from, and the fit of the page to the screen (design size,
// centring, a 16:9 band on wide screens).

#include <algorithm>

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_trigger.h"

namespace
{
// The widest a page gets with the full-screen flag: 16:9.
constexpr f32 BAND_ASPECT = 16.0f / 9.0f;
// Beyond this aspect (three screens side by side) the band is the middle screen.
constexpr f32 TRIPLE_SCREEN_ASPECT = 3.6f;
} // namespace

// Ignores ID 0 but does not filter duplicates, and keeps the order in which layers were added. The
// array starts at 4 entries and doubles when full, to 8, then 16. The count is asserted after the
// ID has been stored.
void Kelto_GUIMenu_Menu_Page::AddLayer(u32 uPageID)
{
    if (uPageID == 0)
        return;
    if (m_uLayerCount == m_uLayerCapacity)
    {
        const u32 uCapacity = m_uLayerCapacity ? m_uLayerCapacity * 2 : 4;
        u32* puLayers = new u32[uCapacity];
        std::copy(m_puLayers, m_puLayers + m_uLayerCount, puLayers);
        delete[] m_puLayers;
        m_puLayers = puLayers;
        m_uLayerCapacity = uCapacity;
    }
    m_puLayers[m_uLayerCount++] = uPageID;
    KELTO_ASSERT(m_uLayerCount <= MAX_LAYERS, "Too many layers have been added to this menu page");
}

// Compares by ID, so the layer need not be the same object that was registered. Null and the page
// itself give false, even if its own ID is in the list.
bool Kelto_GUIMenu_Menu_Page::HasLayer(const Kelto_GUIMenu_Menu_Page* pxLayer) const
{
    if (!pxLayer || pxLayer == this)
        return false;
    for (u32 u = 0; u < m_uLayerCount; ++u)
        if (m_puLayers[u] == pxLayer->GetID())
            return true;
    return false;
}

// Does nothing and returns false unless the page is marked as a layer. The direction is taken from
// the owner so that both animate the same way; without an owner it opens forwards.
bool Kelto_GUIMenu_Menu_Page::OpenAsLayer(Kelto_GUIMenu_Menu_Page* pxOwner)
{
    if (!m_bIsLayer)
        return false;
    m_bReverseTransition = pxOwner && pxOwner->m_bReverseTransition;
    const u32 uState = m_bReverseTransition ? PAGE_STATE_OPENING_BACKWARDS : PAGE_STATE_OPENING_FORWARDS;
    Reset();
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            pxChild->ApplyDisplayConditionsNow();
    // Restarts the time that IsAcceptingInput compares with its delay while the page opens.
    m_fFocusedTime = 0.0f;
    m_fStateTime = std::min(MAX_TRANSITION_TIME, GetTransitionDuration(uState));
    SetPageState(uState);
    // Each step runs over all children before the next begins, so every child has had its init
    // notification by the time the first enter trigger fires. Widgets are left out of that
    // trigger.
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            WhisperToChild(pxChild, KELTO_GUIMENU_NOTIFY_PAGE_INIT);
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (pxChild && !Kelto_GUIMenu_IsWidgetType(pxChild->GetType()))
            pxChild->TriggerEvent(KELTO_GUIMENU_TRIGGER_EVENT_ENTER_ALL_STATES, true);
    }
    UpdateLayout();
    return true;
}

// Follows the owner's direction, as opening does. If the owner closes immediately, the state and
// its time are left untouched and only the clean-up runs: the page's command first, then the
// notice to its children.
bool Kelto_GUIMenu_Menu_Page::CloseAsLayer(Kelto_GUIMenu_Menu_Page* pxOwner)
{
    if (!m_bIsLayer)
        return false;
    if (!pxOwner || !pxOwner->m_bCloseImmediately)
    {
        m_bReverseTransition = pxOwner && pxOwner->m_bReverseTransition;
        const u32 uState = m_bReverseTransition ? PAGE_STATE_CLOSING_BACKWARDS : PAGE_STATE_CLOSING_FORWARDS;
        m_fStateTime = std::min(MAX_TRANSITION_TIME, GetTransitionDuration(uState));
        SetPageState(uState);
    }
    m_xDeInitCommand.Execute();
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            WhisperToChild(pxChild, KELTO_GUIMENU_NOTIFY_PAGE_DEINIT);
    return true;
}

// Direct mode reports this page's own link. Otherwise the links are followed past pages not
// flagged as back destinations: if C links to B, and B, unflagged, links to flagged A, the answer
// is A with the widget B had stored. The walk changes state, because each page passed over loses
// its back link. If an ID has no page, the walk stops and that ID is still returned.
void Kelto_GUIMenu_Menu_Page::GetBackMenu(u32& ruPageID, u32& ruWidgetID, bool bDirect)
{
    ruPageID = m_uHashBackMenu;
    ruWidgetID = m_uHashBackWidget;
    if (bDirect || ruPageID == 0)
        return;
    // Every page is met at most once: two pages that are not back destinations linking to each
    // other end the walk with no page instead of going round for ever.
    u32 auVisited[KELTO_GUIMENU_MAX_MENU_PAGES + 1];
    u32 uVisited = 0;
    // Starting with this page's own ID makes a link that leads back here end the walk as well.
    auVisited[uVisited++] = GetID();
    for (Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(ruPageID); pxPage;
         pxPage = Kelto_GUIMenu_System::GetMenuPageByID(ruPageID))
    {
        if (pxPage->m_uPageFlags & PAGE_FLAG_BACK_DESTINATION)
            return;
        // The second test keeps the write below within the array when it is full.
        if (std::find(auVisited, auVisited + uVisited, pxPage->GetID()) != auVisited + uVisited ||
            uVisited == KELTO_GUIMENU_MAX_MENU_PAGES + 1)
        {
            ruPageID = 0;
            ruWidgetID = 0;
            return;
        }
        auVisited[uVisited++] = pxPage->GetID();
        // Both links must be read before the page's back link is cleared.
        ruPageID = pxPage->m_uHashBackMenu;
        ruWidgetID = pxPage->m_uHashBackWidget;
        pxPage->ClearBackMenu();
        if (ruPageID == 0)
            return;
    }
}

// Not a plain query: unless direct is set, it clears the back links of the pages it passes, just
// as GetBackMenu does.
u32 Kelto_GUIMenu_Menu_Page::GetBackMenuID(bool bDirect)
{
    u32 uPage = 0;
    u32 uWidget = 0;
    GetBackMenu(uPage, uWidget, bDirect);
    return uPage;
}

// Opens the page to return to, then closes this one if it is flagged to close on back. The two are
// independent: without a back page the closing still happens, and without the flag this page stays
// open. A code-driven back page is started without the stored widget.
void Kelto_GUIMenu_Menu_Page::GoBack()
{
    Kelto_GUIMenu_Audio::PlayAudioType(KELTO_GUIMENU_AUDIO_TYPE_BACK);
    u32 uBackPage = 0;
    u32 uBackWidget = 0;
    GetBackMenu(uBackPage, uBackWidget, false);
    // Can be null although the ID is not 0, since GetBackMenu also returns an ID that has no page;
    // each later use therefore checks it.
    Kelto_GUIMenu_Menu_Page* pxBack = uBackPage ? Kelto_GUIMenu_System::GetMenuPageByID(uBackPage) : nullptr;
    if (uBackPage != 0)
    {
        if (pxBack && pxBack->IsCodeDriven())
            Kelto_GUIMenu_System::InitMenuPageData(uBackPage, true);
        else
            Kelto_GUIMenu_System::OpenMenuPageOnWidget(uBackPage, uBackWidget, true, false);
        ClearBackMenu();
    }
    if (!(m_uPageFlags & PAGE_FLAG_CLOSE_ON_BACK))
        return;
    SetReverseTransition();
    if (pxBack)
        pxBack->SetReverseTransition();
    if (IsCodeDriven())
        Kelto_GUIMenu_System::DeInitMenuPageData(GetID());
    else
        Kelto_GUIMenu_System::CloseMenuPage(GetID(), false);
    if (pxBack)
        Kelto_GUIMenu_System::SetWaitingToClose(pxBack, this, false);
}

// An unknown hash returns false and leaves an earlier request in place. Only presence is tested
// here; SelectInitialActiveWidget checks type and selectability when the page opens.
bool Kelto_GUIMenu_Menu_Page::SetOpenOnWidget(u32 uWidgetHash)
{
    if (!FindContainerPartByPathHash(uWidgetHash))
        return false;
    m_uHashOpenOnWidget = uWidgetHash;
    return true;
}

// Scales the edges, not just the size, so the position moves too: x from 100 to 300 with a design
// width of 400 has a factor of 2 and becomes 200 to 600. A rectangle with no width or height is
// returned unscaled, which avoids a division by 0.
Kelto_Rect Kelto_GUIMenu_Menu_Page::GetDesignRect() const
{
    Kelto_Rect xRect = GetRect();
    const f32 fWidth = xRect.x1 - xRect.x0;
    const f32 fHeight = xRect.y1 - xRect.y0;
    if (HasDesignSize() && fWidth != 0.0f && fHeight != 0.0f)
    {
        const f32 fX = m_xDesignSize.x / fWidth;
        const f32 fY = m_xDesignSize.y / fHeight;
        xRect.x0 *= fX;
        xRect.x1 *= fX;
        xRect.y0 *= fY;
        xRect.y1 *= fY;
    }
    return xRect;
}

// Full screen takes precedence over centring, and with neither flag the design rectangle is used
// as it is.
void Kelto_GUIMenu_Menu_Page::UpdateLayout()
{
    Kelto_Rect xRect = GetDesignRect();
    Kelto_Rect xArea;
    if (Kelto_GUIMenu_System::IsPageSizeSet())
    {
        const Kelto_Vector_2 xOffset = Kelto_GUIMenu_System::GetPageOffset();
        const Kelto_Vector_2 xSize = Kelto_GUIMenu_System::GetPageSize();
        xArea = Kelto_Rect(xOffset.x, xOffset.y, xOffset.x + xSize.x, xOffset.y + xSize.y);
    }
    else
        xArea = Kelto_Rect(0.0f, 0.0f, (f32)Kelto_GUIMenu_System::GetScreenWidth(),
                           (f32)Kelto_GUIMenu_System::GetScreenHeight());
    // Brings the area into the virtual units the page is laid out in, so it has to happen before
    // anything is measured: a width of 1920 at scale 1.5 becomes 1280.
    if (Kelto_GUIMenu_System::HasVirtualResolution())
    {
        const Kelto_Vector_2 xScale = Kelto_GUIMenu_System::GetVirtualScale();
        xArea.x0 /= xScale.x;
        xArea.x1 /= xScale.x;
        xArea.y0 /= xScale.y;
        xArea.y1 /= xScale.y;
    }
    const f32 fAreaWidth = xArea.x1 - xArea.x0;
    const f32 fAreaHeight = xArea.y1 - xArea.y0;
    if (m_uPageFlags & PAGE_FLAG_FULL_SCREEN)
    {
        xRect = xArea;
        const f32 fAspect = fAreaHeight != 0.0f ? fAreaWidth / fAreaHeight : 0.0f;
        if (fAspect > BAND_ASPECT)
        {
            // An area of 2560 by 1080 has an aspect of about 2.37, so the band is 1080 / 9 * 16 =
            // 1920 wide and runs from 320 to 2240. At 5760 by 1080 the aspect is 5.33 and the band
            // is the middle third, 1920 to 3840. Areas of 16:9 or narrower are filled whole.
            const f32 fBand = fAspect > TRIPLE_SCREEN_ASPECT ? fAreaWidth / 3.0f : fAreaHeight / 9.0f * 16.0f;
            xRect.x0 = (fAreaWidth - fBand) * 0.5f;
            xRect.x1 = xRect.x0 + fBand;
        }
    }
    else if (m_uPageFlags & PAGE_FLAG_CENTRE)
    {
        // The size is kept even if it exceeds the area; a page 1400 wide in an area from 0 to 1280
        // starts at -60 and overhangs equally on both sides.
        const f32 fWidth = xRect.x1 - xRect.x0;
        const f32 fHeight = xRect.y1 - xRect.y0;
        xRect.x0 = xArea.x0 + (fAreaWidth - fWidth) * 0.5f;
        xRect.y0 = xArea.y0 + (fAreaHeight - fHeight) * 0.5f;
        xRect.x1 = xRect.x0 + fWidth;
        xRect.y1 = xRect.y0 + fHeight;
    }
    Resize(xRect);
}
