/*
 * Forwards marker models and label text from debug waypoints to the skin and font systems. Install
 * sets the one presentation that Get hands out, and callers must allow for null. The skin
 * presentation keeps its skin instances in a map by waypoint GUID: the setters create an entry on
 * first use, drawing and lookup do not, and ReleaseSkin ends it.
 */
#include "kelto/independent/entity/triggers/kelto_debugwaypointtrigger_presentation.h"

#include <map>
#include <memory>

#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/rendering/kelto_skininstance.h"

namespace
{
// Not owned: an installed object must be removed with Install(nullptr) or replaced before it is
// destroyed.
Kelto_DebugWaypointTrigger_Presentation* s_pxPresentation = nullptr;
} // namespace

void Kelto_DebugWaypointTrigger_Presentation::Install(Kelto_DebugWaypointTrigger_Presentation* pxPresentation)
{
    s_pxPresentation = pxPresentation;
}

Kelto_DebugWaypointTrigger_Presentation* Kelto_DebugWaypointTrigger_Presentation::Get() { return s_pxPresentation; }

struct Kelto_DebugWaypointTrigger_SkinPresentation::Skins
{
    std::map<u32, std::unique_ptr<Kelto_Skin_Instance>> axByGuid;

    Kelto_Skin_Instance& Get(u32 uGuid)
    {
        // Indexing the map inserts an empty pointer for a new GUID, which is then filled. The
        // instance lives on the heap, so adding other waypoints does not move it.
        std::unique_ptr<Kelto_Skin_Instance>& rpxSkin = axByGuid[uGuid];
        if (!rpxSkin)
            rpxSkin = std::make_unique<Kelto_Skin_Instance>();
        return *rpxSkin;
    }
};

Kelto_DebugWaypointTrigger_SkinPresentation::Kelto_DebugWaypointTrigger_SkinPresentation() : m_pxSkins(new Skins) {}

Kelto_DebugWaypointTrigger_SkinPresentation::~Kelto_DebugWaypointTrigger_SkinPresentation()
{
    delete m_pxSkins;
}

void Kelto_DebugWaypointTrigger_SkinPresentation::SetSkinAndAnimation(u32 uGuid, u32 uSkinHash, u32 uAnimationHash,
                                                                      u32 uFlags, f32 fStartTime)
{
    m_pxSkins->Get(uGuid).SetSkinAndAnimID(uSkinHash, uAnimationHash, uFlags, fStartTime);
}

void Kelto_DebugWaypointTrigger_SkinPresentation::SetSkinFlags(u32 uGuid, u32 uFlags)
{
    // Works for a GUID without a skin too, as Get creates one, so the setters may be called in any
    // order.
    m_pxSkins->Get(uGuid).SetFlags(uFlags);
}

void Kelto_DebugWaypointTrigger_SkinPresentation::SetSkinPositionAndOrientation(u32 uGuid,
                                                                                const Kelto_Vector_3& xPosition,
                                                                                const Kelto_Matrix_3x3& xOrientation)
{
    m_pxSkins->Get(uGuid).SetPositionAndOrientation(xPosition, xOrientation);
}

void Kelto_DebugWaypointTrigger_SkinPresentation::RenderSkin(u32 uGuid)
{
    // Looks up without creating: drawing an unknown or released waypoint does nothing and leaves
    // no empty entry behind.
    if (Kelto_Skin_Instance* pxSkin = FindSkin(uGuid))
        pxSkin->Render(0);
}

void Kelto_DebugWaypointTrigger_SkinPresentation::ReleaseSkin(u32 uGuid)
{
    // Destroys the instance, so a pointer from an earlier FindSkin must not be used after this. An
    // unknown GUID is ignored.
    m_pxSkins->axByGuid.erase(uGuid);
}

void Kelto_DebugWaypointTrigger_SkinPresentation::SelectFont(s32 iFont)
{
    // Any negative number selects the default font, not just -1.
    if (iFont < 0)
        Kelto_Font_System::SelectDefaultFont();
    else
        Kelto_Font_System::SelectFont(iFont);
}

f32 Kelto_DebugWaypointTrigger_SkinPresentation::GetFontHeight()
{
    return Kelto_Font_System::GetFontHeight();
}

void Kelto_DebugWaypointTrigger_SkinPresentation::Printf(f32 fX, f32 fY, f32 fScale, u32 uARGB, u32 uFlags,
                                                         const char* szText)
{
    // The text is passed as an argument and not as the format, so a percent sign in a waypoint's
    // label is drawn as it is. Null draws as an empty string.
    Kelto_Font_System::Printf(fX, fY, fScale, uARGB, uFlags, "%s", szText ? szText : "");
}

void Kelto_DebugWaypointTrigger_SkinPresentation::End2D()
{
    Kelto_Render::End2D();
}

Kelto_Skin_Instance* Kelto_DebugWaypointTrigger_SkinPresentation::FindSkin(u32 uGuid) const
{
    const auto xIt = m_pxSkins->axByGuid.find(uGuid);
    return xIt == m_pxSkins->axByGuid.end() ? nullptr : xIt->second.get();
}

Kelto_DebugWaypointTrigger_SkinPresentation& Kelto_DebugWaypointTrigger_SkinPresentation::GetDefault()
{
    // Built on the first call and kept until the program ends, so the reference can be installed
    // without anyone owning it.
    static Kelto_DebugWaypointTrigger_SkinPresentation s_xPresentation;
    return s_xPresentation;
}
