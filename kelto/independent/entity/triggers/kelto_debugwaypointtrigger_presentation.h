#ifndef KELTO_DEBUGWAYPOINTTRIGGER_PRESENTATION_H
#define KELTO_DEBUGWAYPOINTTRIGGER_PRESENTATION_H

// What the client debug waypoint trigger asks of the presentation: the marker
// model (a skin instance per waypoint, named by the waypoint's GUID) and the
// font system that draws the queued text. The render front end installs an
// answer once models and fonts exist; until then (and always on the dedicated
// server, which draws nothing) models and text go nowhere.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

class Kelto_DebugWaypointTrigger_Presentation
{
public:
    virtual ~Kelto_DebugWaypointTrigger_Presentation() {}

    // The waypoint's skin instance.
    virtual void SetSkinAndAnimation(u32 uGuid, u32 uSkinHash, u32 uAnimationHash, u32 uFlags, f32 fStartTime) = 0;
    virtual void SetSkinFlags(u32 uGuid, u32 uFlags) = 0;
    virtual void SetSkinPositionAndOrientation(u32 uGuid, const Kelto_Vector_3& xPosition,
                                               const Kelto_Matrix_3x3& xOrientation) = 0;
    virtual void RenderSkin(u32 uGuid) = 0;
    virtual void ReleaseSkin(u32 uGuid) = 0;

    // The font system; -1 selects the default font.
    virtual void SelectFont(s32 iFont) = 0;
    virtual f32 GetFontHeight() = 0;
    virtual void Printf(f32 fX, f32 fY, f32 fScale, u32 uARGB, u32 uFlags, const char* szText) = 0;
    virtual void End2D() = 0;

    // Null removes it; the caller keeps ownership.
    static void Install(Kelto_DebugWaypointTrigger_Presentation* pxPresentation);
    static Kelto_DebugWaypointTrigger_Presentation* Get();
};

class Kelto_Skin_Instance;

// The engine's own presentation: a skin instance per waypoint for its marker model and the font
// system for its label.
class Kelto_DebugWaypointTrigger_SkinPresentation : public Kelto_DebugWaypointTrigger_Presentation
{
public:
    Kelto_DebugWaypointTrigger_SkinPresentation();
    ~Kelto_DebugWaypointTrigger_SkinPresentation() override;
    Kelto_DebugWaypointTrigger_SkinPresentation(const Kelto_DebugWaypointTrigger_SkinPresentation&) = delete;
    Kelto_DebugWaypointTrigger_SkinPresentation& operator=(const Kelto_DebugWaypointTrigger_SkinPresentation&) = delete;

    void SetSkinAndAnimation(u32 uGuid, u32 uSkinHash, u32 uAnimationHash, u32 uFlags, f32 fStartTime) override;
    void SetSkinFlags(u32 uGuid, u32 uFlags) override;
    void SetSkinPositionAndOrientation(u32 uGuid, const Kelto_Vector_3& xPosition,
                                       const Kelto_Matrix_3x3& xOrientation) override;
    void RenderSkin(u32 uGuid) override;
    void ReleaseSkin(u32 uGuid) override;
    void SelectFont(s32 iFont) override;
    f32 GetFontHeight() override;
    void Printf(f32 fX, f32 fY, f32 fScale, u32 uARGB, u32 uFlags, const char* szText) override;
    void End2D() override;

    // The waypoint's marker model; null before its first skin.
    Kelto_Skin_Instance* FindSkin(u32 uGuid) const;
    // The presentation the engine installs at start-up.
    static Kelto_DebugWaypointTrigger_SkinPresentation& GetDefault();

private:
    struct Skins;
    Skins* m_pxSkins;
};

#endif
