/*
 * Adapts the elements of the GUI menu to the interface the HUD code works with. Each call goes
 * straight to the menu element behind the wrapper, so no copy of its state is held here that could
 * grow stale. Wrappers for the menu's own elements live in one shared table keyed by element
 * address; wrappers around images created from code are handed to the caller and own their image.
 * Calls that make sense only for an image or a text check the element's type first and otherwise
 * do nothing or return a neutral value.
 */
#include "project/talmor/game/independent/actor/talmor_actor_guimenuelement.h"

#include <unordered_map>

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator.h"
#include "kelto/independent/guimenu/kelto_guimenu_element.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/guimenu/kelto_guimenu_text.h"

namespace
{
std::unordered_map<Kelto_GUIMenu_Root*, std::unique_ptr<Talmor_Actor_GUIMenuElement>>& Wrappers()
{
    // The table owns the wrappers, not the elements. Being local to the function, it is built at
    // the first call, so static objects elsewhere can use it in any order.
    static std::unordered_map<Kelto_GUIMenu_Root*, std::unique_ptr<Talmor_Actor_GUIMenuElement>> s_xWrappers;
    return s_xWrappers;
}

// The image and text kinds are the only ones with these values; others ignore them.
Kelto_GUIMenu_Element_Image* AsImage(Kelto_GUIMenu_Root* pxElement)
{
    // The type ID is checked before the cast, because static_cast itself checks nothing: a wrong
    // kind would be read as an image.
    return pxElement && pxElement->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE
               ? static_cast<Kelto_GUIMenu_Element_Image*>(pxElement)
               : nullptr;
}

bool IsDrawnElement(const Kelto_GUIMenu_Root* pxElement)
{
    const u32 uType = pxElement ? pxElement->GetType() : 0;
    return uType >= KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE && uType <= KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM;
}
} // namespace

Talmor_Actor_GUIElement* Talmor_Actor_GUIMenuElement::Wrap(Kelto_GUIMenu_Root* pxElement)
{
    // Null must be turned away before the lookup, which would otherwise create an entry for it.
    if (!pxElement)
        return nullptr;
    // operator[] adds an empty slot for an address not seen before, and the reference lets the
    // next step fill that same slot. Later calls with this address return the same wrapper until
    // ReleaseWrappers runs.
    std::unique_ptr<Talmor_Actor_GUIMenuElement>& rpxWrapper = Wrappers()[pxElement];
    if (!rpxWrapper)
        rpxWrapper = std::make_unique<Talmor_Actor_GUIMenuElement>(pxElement, false);
    return rpxWrapper.get();
}

std::unique_ptr<Talmor_Actor_GUIElement> Talmor_Actor_GUIMenuElement::CreateImage()
{
    Kelto_GUIMenu_Element_Image* pxImage =
        Kelto_GUIMenu_System::CreateImageElement(nullptr, Kelto_Rect(0.0f, 0.0f, 0.0f, 0.0f), nullptr);
    if (!pxImage)
        return nullptr;
    return std::make_unique<Talmor_Actor_GUIMenuElement>(pxImage, true);
}

// Pointers handed out by Wrap dangle after this call. The menu's elements survive it, because
// wrappers in the table are made with bOwned false.
void Talmor_Actor_GUIMenuElement::ReleaseWrappers() { Wrappers().clear(); }

Talmor_Actor_GUIMenuElement::Talmor_Actor_GUIMenuElement(Kelto_GUIMenu_Root* pxElement, bool bOwned)
    : m_pxElement(pxElement), m_bOwned(bOwned)
{
}

Talmor_Actor_GUIMenuElement::~Talmor_Actor_GUIMenuElement()
{
    if (m_bOwned)
        delete m_pxElement;
}

u32 Talmor_Actor_GUIMenuElement::GetTypeID() const { return m_pxElement->GetType(); }

// A source that is some other kind of HUD element has no menu element to copy from, so the call
// then changes nothing.
void Talmor_Actor_GUIMenuElement::CopyFrom(const Talmor_Actor_GUIElement& rxSource)
{
    if (const Talmor_Actor_GUIMenuElement* pxSource = dynamic_cast<const Talmor_Actor_GUIMenuElement*>(&rxSource))
        m_pxElement->Copy(pxSource->m_pxElement);
}

u32 Talmor_Actor_GUIMenuElement::GetNumAnimators() const { return m_pxElement->GetAnimatorCount(); }

// On false rfSeconds is left as the caller set it.
bool Talmor_Actor_GUIMenuElement::GetAnimatorLength(u32 uHash, f32& rfSeconds) const
{
    const Kelto_GUIMenu_Animator* pxAnimator = m_pxElement->FindAnimator(uHash);
    if (!pxAnimator)
        return false;
    rfSeconds = pxAnimator->GetEndTime();
    return true;
}

void Talmor_Actor_GUIMenuElement::RestartAnimators()
{
    for (u32 u = 0; u < m_pxElement->GetAnimatorCount(); ++u)
        if (Kelto_GUIMenu_Animator* pxAnimator = m_pxElement->GetAnimator(u))
            pxAnimator->Reset(false);
}

void Talmor_Actor_GUIMenuElement::JumpAnimatorsToEnd()
{
    for (u32 u = 0; u < m_pxElement->GetAnimatorCount(); ++u)
        if (Kelto_GUIMenu_Animator* pxAnimator = m_pxElement->GetAnimator(u))
            pxAnimator->SetToLastFrame();
}

void Talmor_Actor_GUIMenuElement::FireTrigger(u32 uTrigger) { m_pxElement->TriggerEvent(uTrigger, true); }

void Talmor_Actor_GUIMenuElement::GetRect(Kelto_Vector_2& rxMin, Kelto_Vector_2& rxMax) const
{
    const Kelto_Rect& xRect = m_pxElement->GetScreenRect();
    rxMin = Kelto_Vector_2(xRect.x0, xRect.y0);
    rxMax = Kelto_Vector_2(xRect.x1, xRect.y1);
}

// Elements that are not images report 0, the same as an unrotated image.
f32 Talmor_Actor_GUIMenuElement::GetRotation() const
{
    const Kelto_GUIMenu_Element_Image* pxImage = AsImage(m_pxElement);
    return pxImage ? pxImage->GetRotation() : 0.0f;
}

void Talmor_Actor_GUIMenuElement::SetPosition(const Kelto_Vector_2& xPosition) { m_pxElement->MoveTo(xPosition); }

void Talmor_Actor_GUIMenuElement::SetRotation(f32 fRadians)
{
    if (Kelto_GUIMenu_Element_Image* pxImage = AsImage(m_pxElement))
        pxImage->SetRotation(fRadians);
}

// The cast keeps the bit pattern, so a packed colour with its top bit set, negative as s32,
// arrives unchanged.
void Talmor_Actor_GUIMenuElement::SetColour(s32 iColour) { m_pxElement->SetColour(static_cast<u32>(iColour)); }

void Talmor_Actor_GUIMenuElement::SetColourRGBA(f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
{
    const Kelto_RGBA xColour(fRed, fGreen, fBlue, fAlpha);
    m_pxElement->SetColour(&xColour);
}

void Talmor_Actor_GUIMenuElement::SetUV(const Kelto_Vector_2& xUV0, const Kelto_Vector_2& xUV1)
{
    if (Kelto_GUIMenu_Element_Image* pxImage = AsImage(m_pxElement))
    {
        pxImage->SetUV(0, xUV0);
        pxImage->SetUV(1, xUV1);
    }
}

void Talmor_Actor_GUIMenuElement::SetTexture(u32 uTextureIndex)
{
    if (Kelto_GUIMenu_Element_Image* pxImage = AsImage(m_pxElement))
        pxImage->SetTextureIndex(static_cast<s32>(uTextureIndex));
}

void Talmor_Actor_GUIMenuElement::SetText(const Kelto_UnicodeChar* wszText)
{
    if (m_pxElement->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_TEXT)
        static_cast<Kelto_GUIMenu_Element_Text*>(m_pxElement)->SetText(wszText);
}

f32 Talmor_Actor_GUIMenuElement::GetColourAlpha() const { return m_pxElement->GetColour().a; }

void Talmor_Actor_GUIMenuElement::Draw(u32 uDrawMode)
{
    // The cast to the drawn base is valid only for the type range IsDrawnElement accepts. Unlike
    // Render, this path does not look at the hidden flag, so a hidden element is drawn too.
    if (IsDrawnElement(m_pxElement))
        static_cast<Kelto_GUIMenu_Element_Base*>(m_pxElement)->Render(uDrawMode, m_pxElement->GetScreenRect());
}

void Talmor_Actor_GUIMenuElement::Render()
{
    if (!m_pxElement->IsFlagSet(Kelto_GUIMenu_Root::FLAG_HIDDEN))
        m_pxElement->Render(0);
}
