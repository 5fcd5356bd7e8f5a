// The animation instance's render pass: the tight sphere refresh, the frame stamp, the skin
// drawn through the rendering front end, render flags passed down the attachments, the
// debug overlay the animation debug variables choose, and the lighting sample.

#include <cstdio>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_profile.h"
#include "kelto/independent/animation/kelto_animation_services.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchy_system.h"
#include "kelto/independent/animation/kelto_hierarchy_tween.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const u32 ANIMATION_DEBUG_CATEGORY = 0xA9FE0D4Fu;
const u32 MARKER_AXES_CATEGORY = 0x29CD5321u;

// The category and depth test the last draw parameters chose, as the axes read them.
struct RenderDebugDrawState
{
    u32 uCategory = 0;
    bool bDepthTest = true;
};
// DrawDebugAxes reads its category and depth test from here, so SetRenderDrawParameters has to be
// called before any axes are drawn.
RenderDebugDrawState s_xRenderDrawState;
// The marker the top-level debug drawing asked for, handed down to carried animations.
u32 s_uRenderDebugMarkerHash = 0;

void SetRenderDrawParameters(u32 uCategory, bool bDepthTest)
{
    s_xRenderDrawState.uCategory = uCategory;
    s_xRenderDrawState.bDepthTest = bDepthTest;
    if (Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender())
        pxRender->SetDrawParameters(0.0f, uCategory, bDepthTest);
}

// Clamps to 0..1 and rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128.
u32 RenderByte(f32 f)
{
    if (f <= 0.0f)
        return 0;
    if (f >= 1.0f)
        return 255;
    return static_cast<u32>(f * 255.0f + 0.5f);
}

// Red weighted by the shade, the rest light grey.
u32 NotASkinColour(f32 fShade)
{
    // A shade of 1 gives t = 1 and pure red, 0xFFFF0000. A shade of 0 still leaves t = 0.1: red is
    // 0.76 and the other two 0.66, which makes 0xFFC2A8A8.
    const f32 t = fShade * 0.9f + 0.1f;
    const f32 fGrey = static_cast<f32>(0xBB) / 255.0f;
    const f32 r = 1.0f * t + fGrey * (1.0f - t);
    const f32 g = fGrey * (1.0f - t);
    return 0xFF000000u | (RenderByte(r) << 16) | (RenderByte(g) << 8) | RenderByte(g);
}
} // namespace

// Draws this animation, then its attachments, then the debug overlay. With
// RENDER_FLAG_SKIP_DRAWING the section spheres are still updated and the attachments still
// visited, but the frame stamp, the skin and the overlay are left out.
void Kelto_Animation::Render(u32 uRenderFlags, s32 iContext)
{
    Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender();
    if (const Kelto_Hierarchy* pxPrimarySkin = m_apxSkins[0])
    {
        KELTO_ASSERTF(pxPrimarySkin->m_bHasSectionBoundingBoxes, "pxPrimarySkin->m_pxSectionBoundingBoxData");
        m_xBoundsData.UpdateSectionSpheres(*this);
        if (!(uRenderFlags & RENDER_FLAG_SKIP_DRAWING))
        {
            m_uLastRenderFrame = Kelto_Timers::GetFrameNumber();
            // Without a render service the hierarchy system draws the skin directly; note that its
            // context and flags come in the opposite order.
            if (pxRender)
                pxRender->RenderHierarchy(*this, uRenderFlags, iContext);
            else
                Kelto_Hierarchy_System::Render(this, iContext, uRenderFlags);
        }
    }
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;)
    {
        // The next link is read first, so the loop can go on even if RenderAt unlinks this
        // attachment.
        Kelto_AnimationAttachment* pxNext = pxAttachment->GetNext();
        // uRenderFlags is this call's own copy and the skin is already drawn, so clearing the bits
        // here affects what the attachments receive and not the draw above.
        uRenderFlags &= ~RENDER_FLAG_NOT_FOR_ATTACHMENTS;
        pxAttachment->RenderAt(uRenderFlags);
        pxAttachment = pxNext;
    }
    if (uRenderFlags & RENDER_FLAG_SKIP_DRAWING)
        return;

    Kelto_Animation_DebugVariables& rxDebug = Kelto_Animation_System::GetDebugVariables();
    // NO_ENTITY is ruled out explicitly; otherwise an animation carrying that value as its guid
    // would become the target whenever nothing is selected.
    const bool bDebugTarget =
        rxDebug.uDebugInfoGuid != Kelto_Animation_DebugVariables::NO_ENTITY && rxDebug.uDebugInfoGuid == m_uEntityGuid;
    if ((bDebugTarget && rxDebug.bRenderBoundingSpheres) || rxDebug.bRenderAllBoundingSpheres)
    {
        SetRenderDrawParameters(ANIMATION_DEBUG_CATEGORY, true);
        if (pxRender)
        {
            pxRender->AddBoundingBox(m_xBoundsData.GetBoundingBox(), m_xPosition, GetOrientationQuat(), 0x80FFFFFFu);
            // Both spheres share one centre: this one shows the section radius and the next the
            // plain radius, told apart by colour.
            pxRender->AddSphere(m_xBoundsData.GetCentre(), m_xBoundsData.GetSectionRadius(), 16, 8, 0x80FF8080u);
            pxRender->AddSphere(m_xBoundsData.GetCentre(), m_xBoundsData.GetRadius(), 15, 7, 0x8080FF80u);
        }
    }
    if (!bDebugTarget)
        return;

    s32 iColumn = 2;
    s32 iLine = 2;
    // An index of -1 prints this animation. Any other value prints the one carried at that marker,
    // and if there is none, iLine keeps its starting value of 2.
    if (rxDebug.iDebugInfoMarkerIndex == -1)
        PrintDebugInfo(iColumn, iLine, rxDebug.bRenderAnimControllerDebugInfo, nullptr);
    else if (Kelto_AnimationAttachment* pxAttachment = FindAttachmentByMarkerIndex(rxDebug.iDebugInfoMarkerIndex))
        if (Kelto_Animation* pxCarried = pxAttachment->GetAnimation())
            pxCarried->PrintDebugInfo(iColumn, iLine, rxDebug.bRenderAnimControllerDebugInfo, nullptr);

    // The overlay scrolls no further than the tree that was printed.
    f32 fLimit = static_cast<f32>(iLine) * Kelto_Animation_Services::DEBUG_LINE_HEIGHT /
                     Kelto_Animation_Services::SCREEN_HEIGHT -
                 1.0f;
    // The limit is measured in screen heights: a tree 1.5 screens tall may scroll by 0.5, while
    // one that fits gives a negative limit, raised to 0 here.
    if (fLimit < 0.0f)
        fLimit = 0.0f;
    if (rxDebug.fDebugInfoScreenOffset > fLimit)
        rxDebug.fDebugInfoScreenOffset = fLimit;
    if (rxDebug.fDebugInfoScreenOffset < 0.0f)
        rxDebug.fDebugInfoScreenOffset = 0.0f;
    // Covers a quarter of the remaining distance at each call: from 0 towards 1 it reaches 0.25,
    // then 0.4375. The target is clamped first, so the smoothing does not head past the end of the
    // tree.
    rxDebug.fSmoothedScreenOffset = Kelto_Maths::Lerp(rxDebug.fSmoothedScreenOffset, rxDebug.fDebugInfoScreenOffset, 0.25f);

    // A hash of 0 asks DebugRender for every marker of every skin.
    if (rxDebug.bRenderAllMarkerPoints)
        DebugRender(0);
    else if (rxDebug.awcRenderMarkerPoint[0] != 0)
    {
        // Room for 256 characters and the terminator. Each character is narrowed by a plain cast,
        // so the name matches only if its characters fit in a char.
        char acName[257];
        u32 u = 0;
        for (; u < 256 && rxDebug.awcRenderMarkerPoint[u] != 0; ++u)
            acName[u] = static_cast<char>(rxDebug.awcRenderMarkerPoint[u]);
        acName[u] = 0;
        DebugRender(Kelto_GetHashID(acName));
    }
}

// The column and line are shared by reference through the whole recursion, so each carried
// animation prints below the previous one. The final line also tells Render how tall the tree is.
// The column is put back before the attachments are visited, so they start level with their
// carrier.
void Kelto_Animation::PrintDebugInfo(s32& riColumn, s32& riLine, bool bControllerInfo, const char* szExtra)
{
    SetRenderDrawParameters(ANIMATION_DEBUG_CATEGORY, true);
    Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender();
    f32 fShade = 1.0f;
    const f32 fScroll =
        Kelto_Animation_Services::SCREEN_HEIGHT * Kelto_Animation_System::GetDebugVariables().fSmoothedScreenOffset;
    auto fnPrint = [&](u32 uARGB, const char* szText) {
        const f32 x = static_cast<f32>(riColumn) * Kelto_Animation_Services::DEBUG_CHAR_WIDTH;
        const f32 y = static_cast<f32>(riLine) * Kelto_Animation_Services::DEBUG_LINE_HEIGHT - fScroll;
        // The line advances even without a render service, so the layout and the scroll limit do
        // not depend on one.
        ++riLine;
        if (pxRender)
            pxRender->DebugText(x, y, uARGB, szText);
    };
    fnPrint(0xFFFF0000u, m_apxSkins[0] ? m_apxSkins[0]->GetName().GetString() : "<missing skin>");

    riColumn += 2;
    if (bControllerInfo)
        if (const Kelto_AnimationController_Group* pxRoot = GetRootControllerGroup())
        {
            // DebugPrint counts in unsigned values, so negative ones become 0 here instead of
            // wrapping round. Only the line is copied back; the indent is a throwaway copy.
            u32 uLine = riLine > 0 ? static_cast<u32>(riLine) : 0u;
            u32 uIndent = riColumn > 0 ? static_cast<u32>(riColumn) : 0u;
            pxRoot->DebugPrint(uLine, uIndent, fShade, nullptr, szExtra);
            riLine = static_cast<s32>(uLine);
        }
    riColumn -= 2;
    ++riLine;

    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        // An attachment that leads back to this same animation would recurse without end, so it is
        // listed like one that carries no animation.
        if (pxCarried && pxCarried != this)
        {
            pxCarried->PrintDebugInfo(riColumn, riLine, bControllerInfo, szExtra);
            ++riLine;
        }
        else
        {
            fnPrint(NotASkinColour(fShade), "<not a skin>");
        }
    }
}

void Kelto_Animation::DrawDebugAxes(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) const
{
    Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender();
    // The category tested is the one last given to SetRenderDrawParameters, not one chosen here.
    if (!pxRender || !pxRender->IsPrimitiveRenderActive() || !pxRender->IsCategoryEnabled(s_xRenderDrawState.uCategory))
        return;
    Kelto_Quat q;
    q.FromMatrix(xOrientation);
    pxRender->AddAxes(xPosition, q, 0.25f, 1.0f, s_xRenderDrawState.bDepthTest);
}

void Kelto_Animation::DebugRender(u32 uMarkerHashID)
{
    Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender();
    const bool bActive = pxRender && pxRender->IsPrimitiveRenderActive();
    KELTO_ASSERTF(bActive, "Marker point rendering requires the primitive renderer to be active.");
    // Must precede the axes, which read these parameters. The depth test is off so that the axes
    // show through the skin around them.
    SetRenderDrawParameters(MARKER_AXES_CATEGORY, false);
    s_uRenderDebugMarkerHash = uMarkerHashID;
    Kelto_Vector_3 xPosition;
    Kelto_Matrix_3x3 xOrientation;
    if (uMarkerHashID != 0)
    {
        // If no marker has this hash, nothing is drawn for this animation, but its attachments are
        // still visited below.
        if (GetMarkerPointTransform(uMarkerHashID, &xPosition, &xOrientation, true, -1))
            DrawDebugAxes(xPosition, xOrientation);
    }
    else
    {
        // Slots may be empty in the middle, so a missing skin is skipped and does not end the
        // loop.
        for (u32 uSlot = 0; uSlot < KELTO_ANIMATION_SKIN_COUNT && uSlot < m_uSkinCount; ++uSlot)
        {
            const Kelto_Hierarchy* pxSkin = m_apxSkins[uSlot];
            if (!pxSkin)
                continue;
            const s32 iMarkers = static_cast<s32>(pxSkin->GetSkeleton().m_axMarkerPoints.size());
            for (s32 i = 0; i < iMarkers; ++i)
                if (GetMarkerPointTransformByIndex(i, static_cast<s32>(uSlot), &xPosition, &xOrientation, true))
                    DrawDebugAxes(xPosition, xOrientation);
        }
    }
    // An attachment's DebugRender takes no marker argument; the hash stored above is how the
    // choice gets to carried animations, through GetDebugRenderMarkerHash.
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
        pxAttachment->DebugRender();
}

u32 Kelto_Animation::GetDebugRenderMarkerHash() { return s_uRenderDebugMarkerHash; }

void Kelto_Animation::SetSkinRenderFlag(bool bOn, bool bRecurse)
{
    if (bOn)
        SetRenderFlag(RENDER_FLAG_SKIN);
    else
        ClearRenderFlag(RENDER_FLAG_SKIN);
    if (!bRecurse)
        return;
    for (Kelto_AnimationAttachment* pxAttachment = m_pxFirstAttachment; pxAttachment;
         pxAttachment = pxAttachment->GetNext())
    {
        Kelto_Animation* pxCarried = pxAttachment->GetAnimation();
        // The recursion always passes true, so the flag reaches the whole tree below; the test
        // against this stops an attachment that refers back to its owner.
        if (pxCarried && pxCarried != this)
            pxCarried->SetSkinRenderFlag(bOn, true);
    }
}

void Kelto_Animation::UpdateLightingPosition(u32 uRenderFlags)
{
    // A carried animation passes the request up until it reaches one without a parent, so the
    // whole tree is lit from a single sample held at the top.
    if (m_pxParent)
    {
        m_pxParent->UpdateLightingPosition(uRenderFlags);
        return;
    }
    // Handled before the pose work because neutral lighting needs neither a skin nor a pose.
    if (uRenderFlags & RENDER_FLAG_NEUTRAL_LIGHTING)
    {
        if (Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender())
            pxRender->ResetLighting();
        return;
    }
    // Only bone 0 is read below, so updating the root bone is enough. It has to happen before the
    // pose is tested for validity.
    if (m_apxSkins[0])
        m_xControllerData.UpdateRootBoneData(*this);
    const Kelto_Hierarchy_Tween* pxPose = GetPose();
    if (!m_apxSkins[0] || !pxPose || !pxPose->IsValid() || pxPose->GetNumberOfBones() == 0)
        return;
    // This choice ignores the bounds and the root bone, yet it is reached only with a valid pose.
    if (uRenderFlags & RENDER_FLAG_LIGHT_AT_POSITION)
    {
        UpdateLighting(m_xPosition);
        return;
    }
    // The box grows over the skins of all slots, so extra parts worn in other slots shift the
    // sample point too.
    Kelto_Bounding_Box xBox;
    for (u32 u = 0; u < KELTO_ANIMATION_SKIN_COUNT; ++u)
        if (m_apxSkins[u])
            xBox.Enclose(m_apxSkins[u]->GetBoundingBox());
    Kelto_Vector_3 xRoot = pxPose->GetBone(0).m_xPosition;
    // A local root bone is moved into the world first, so that the sum below is a world position.
    if (!pxPose->IsPositionDataInWorldspace())
        xRoot = GetOrientationQuat().RotateVector(xRoot) + m_xPosition;
    // With a box centre of (0,1,0), a root at (10,0,5) and no lighting offset, the sample is taken
    // at (10,1,5). The offset is that of slot 0's skin, whichever slots filled the box.
    UpdateLighting(xBox.GetCentre() + xRoot - m_apxSkins[0]->m_xLightingOffset);
}

void Kelto_Animation::UpdateLighting(const Kelto_Vector_3& xPosition)
{
    Kelto_Animation_ProfileScope xProfile(KELTO_CPU_PROFILE__ENTITY_RENDER_UPDATE_LIGHTING,
                                          "Entity Render - Update Lighting");
    Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender();
    // Leaving here keeps m_bHasLightingSample unchanged, so it is set only when a service is there
    // to make the sample.
    if (!pxRender)
        return;
    // The sample is made on first use and released with the animation.
    m_bHasLightingSample = true;
    pxRender->EvaluateLightingSample(*this, xPosition, pxRender->IsTransparentPass());
}

void Kelto_Animation::RenderShadow(u32 uFlags)
{
    // Unlike the skin in Render, a shadow has no fallback: without a render service none is drawn.
    if (Kelto_Animation_RenderService* pxRender = Kelto_Animation_Services::GetRender())
        pxRender->RenderShadow(*this, uFlags);
}
