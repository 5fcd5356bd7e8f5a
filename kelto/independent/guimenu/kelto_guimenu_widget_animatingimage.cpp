/*
 * Plays flip-book animations in a menu widget. Frames are rectangles of textures that the widget's
 * image children hold, so the children have to be in place before AddFrame is called. Play,
 * PlayReverse and Stop, called directly or through OnValueChanged, set the mode, the repeats and
 * the current animation; Update turns elapsed time into single steps of m_uPosition through
 * StepOnce, and Render draws the frame at that position. The widget owns the index array of each
 * animation, and a non-null array is what marks a slot as used.
 */
#include "kelto/independent/guimenu/kelto_guimenu_widget_animatingimage.h"

#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_blockreader.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"

namespace
{
typedef Kelto_GUIMenu_AnimImage_Animation Animation;
// The smallest frame and animation records of the data, to check their counts against the bytes left.
const u32 ANIMIMAGE_FRAME_BYTES = 4 + 4 + 8 * 4;
// Rate, capacity and number of indices, 8 bytes; the indices that follow are checked on their own.
// A frame takes at least 40 bytes: the name hash, 4 for the name and eight floats.
const u32 ANIMIMAGE_ANIMATION_BYTES = 4 + 2 + 2;
} // namespace

Kelto_GUIMenu_Widget_AnimatingImage::Kelto_GUIMenu_Widget_AnimatingImage()
{
    SetType(KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE);
}

Kelto_GUIMenu_Widget_AnimatingImage::~Kelto_GUIMenu_Widget_AnimatingImage()
{
    // Unused slots can be passed as well, since deleting a null array does nothing.
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS; ++u)
        FreeAnimation(u);
}

// -------------------------------------------------------------------------------------------
// Frames and animations

u32 Kelto_GUIMenu_Widget_AnimatingImage::AddFrame(u32 uTextureID, f32 fU0, f32 fV0, f32 fU1, f32 fV1, f32 fX, f32 fY,
                                                  f32 fWidth, f32 fHeight)
{
    if (m_uFrameCount >= KELTO_GUIMENU_MAX_ANIMIMAGE_FRAMES)
    {
        KELTO_ASSERTF(m_uFrameCount < KELTO_GUIMENU_MAX_ANIMIMAGE_FRAMES,
                      "Kelto_GUIMenu_Widget_AnimatingImage::AddFrame - There are no more frame slots available");
        return 0xFFFF;
    }
    // Finds the first image child that shows this texture; the loop ends as soon as pxImage is
    // set. Without such a child the frame is refused.
    const Kelto_GUIMenu_Element_Image* pxImage = nullptr;
    for (u32 u = 0; u < GetContainerPartCount() && !pxImage; ++u)
    {
        const Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (pxChild && pxChild->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE &&
            (u32) static_cast<const Kelto_GUIMenu_Element_Image*>(pxChild)->GetTextureIndex() == uTextureID)
            pxImage = static_cast<const Kelto_GUIMenu_Element_Image*>(pxChild);
    }
    const bool bTextureContained = pxImage != nullptr;
    if (!bTextureContained)
    {
        KELTO_ASSERTF(bTextureContained == true, "Kelto_GUIMenu_Widget_AnimatingImage::AddFrame - uTexID not found");
        return 0xFFFF;
    }
    Kelto_GUIMenu_AnimImage_Frame& rxFrame = m_axFrames[m_uFrameCount];
    rxFrame.uTextureID = uTextureID;
    // Hash and name come from the image child, not from the caller, so a frame always describes
    // the texture its child had when the frame was added.
    rxFrame.uTextureWord = pxImage->GetTextureNameHash();
    rxFrame.xTextureName = pxImage->GetTextureName();
    rxFrame.fU0 = fU0;
    rxFrame.fV0 = fV0;
    rxFrame.fU1 = fU1;
    rxFrame.fV1 = fV1;
    rxFrame.fX = fX;
    rxFrame.fY = fY;
    rxFrame.fWidth = fWidth;
    rxFrame.fHeight = fHeight;
    // The result is the new frame's slot; 0xFFFF reports a failure, and then nothing has been
    // stored.
    return m_uFrameCount++;
}

void Kelto_GUIMenu_Widget_AnimatingImage::SetFPSScale(f32 fScale)
{
    const f32 fFPSScale = fScale;
    // Written as a negated comparison so that NaN is refused along with negative values. A scale
    // of 0 is accepted and freezes the animation in Update.
    if (!(fFPSScale >= 0.0f))
    {
        KELTO_ASSERTF(fFPSScale >= 0.0f, "Kelto_GUIMenu_Widget_AnimatingImage::SetFPSScale - fFPS is < 0.0");
        return;
    }
    m_fFPSScale = fScale;
}

s32 Kelto_GUIMenu_Widget_AnimatingImage::AddAnimation(u16 uCapacity, f32 fFrameRate)
{
    // Takes the first slot without an array, so a slot given back by FreeAnimation is used again.
    // The result is the slot number, or -1 when all are taken.
    for (u32 u = 0; u < KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS; ++u)
    {
        Animation& rxAnimation = m_axAnimations[u];
        if (rxAnimation.puFrameIndices)
            continue;
        // A list of no entries still marks the animation as existing.
        rxAnimation.puFrameIndices = KELTO_NEW u32[uCapacity ? uCapacity : 1];
        for (u32 i = 0; i < uCapacity; ++i)
            rxAnimation.puFrameIndices[i] = 0xFFFFFFFFu;
        rxAnimation.uCapacity = uCapacity;
        // The array has room for uCapacity indices but counts none yet; AddFrameToAnimation raises
        // the count, which is also the number of positions StepOnce runs through.
        rxAnimation.uCount = 0;
        rxAnimation.fFrameRate = fFrameRate;
        return (s32)u;
    }
    return -1;
}

void Kelto_GUIMenu_Widget_AnimatingImage::AddFrameToAnimation(u32 uAnimation, u32 uFrame)
{
    if (uAnimation >= KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS)
        return;
    Animation& rxAnimation = m_axAnimations[uAnimation];
    // Indices beyond the capacity are dropped without a message, as are those for a slot that
    // holds no animation.
    if (!rxAnimation.puFrameIndices || rxAnimation.uCount >= rxAnimation.uCapacity)
        return;
    rxAnimation.puFrameIndices[rxAnimation.uCount++] = uFrame;
}

void Kelto_GUIMenu_Widget_AnimatingImage::FreeAnimation(u32 uAnimation)
{
    if (uAnimation >= KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS)
        return;
    delete[] m_axAnimations[uAnimation].puFrameIndices;
    // Resetting the slot keeps the destructor from deleting the same array twice. If this was the
    // current animation, IsAnimationValid now fails and both Update and Render pass over it.
    m_axAnimations[uAnimation] = Animation();
}

bool Kelto_GUIMenu_Widget_AnimatingImage::IsAnimationValid(u32 uAnimation) const
{
    // The current animation is stored as a u16, so numbers whose low 16 bits are negative as an
    // s16 are refused too. The range is tested before the array is indexed.
    return uAnimation != NO_ANIMATION && (s16)(u16)uAnimation >= 0 && uAnimation < KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS &&
           m_axAnimations[uAnimation].puFrameIndices != nullptr;
}

void Kelto_GUIMenu_Widget_AnimatingImage::Play(u32 uAnimation, u16 uMode, u16 uRepeats)
{
    // An unknown animation leaves whatever is playing untouched.
    if (!IsAnimationValid(uAnimation))
        return;
    m_uPlayMode = uMode;
    m_iRepeatCount = (s16)uRepeats;
    // Looping and bouncing count this down and do not move at 0; playing once ignores it. The
    // position is not reset, so playback goes on from where it stood.
    m_iRepeatsLeft = (s16)uRepeats;
    if (uMode == KELTO_GUIMENU_ANIMIMAGE_MODE_BOUNCE)
        m_iBounceDirection = 1;
    m_uCurrentAnimation = (u16)uAnimation;
}

void Kelto_GUIMenu_Widget_AnimatingImage::PlayReverse(u32 uAnimation, u16 uMode, u16 uRepeats)
{
    if (!IsAnimationValid(uAnimation))
        return;
    m_uPlayMode = uMode;
    m_iRepeatCount = (s16)uRepeats;
    m_iRepeatsLeft = (s16)uRepeats;
    m_iStep = -1;
    m_uPosition = m_uFrameCount ? m_uFrameCount - 1 : 0;
    // The direction is multiplied by the step, so 1 means starting out along the step, here
    // backwards.
    if (uMode == KELTO_GUIMENU_ANIMIMAGE_MODE_BOUNCE)
        m_iBounceDirection = 1;
    m_uCurrentAnimation = (u16)uAnimation;
}

void Kelto_GUIMenu_Widget_AnimatingImage::Stop()
{
    // The current animation and the position are kept, so Render goes on drawing the frame that
    // was reached.
    m_uPlayMode = KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED;
    m_iRepeatCount = 0;
    m_iRepeatsLeft = 0;
}

const Kelto_GUIMenu_AnimImage_Frame* Kelto_GUIMenu_Widget_AnimatingImage::GetFrame(u32 uPosition) const
{
    return uPosition < m_uFrameCount ? &m_axFrames[uPosition] : nullptr;
}

const Kelto_GUIMenu_AnimImage_Animation* Kelto_GUIMenu_Widget_AnimatingImage::GetAnimation(u32 uIndex) const
{
    // A slot within range is returned even when no animation is in it; puFrameIndices is null
    // then.
    return uIndex < KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS ? &m_axAnimations[uIndex] : nullptr;
}

// -------------------------------------------------------------------------------------------
// Playing and drawing

void Kelto_GUIMenu_Widget_AnimatingImage::StepOnce(u32 uCount)
{
    // The count is stored signed; without the cast a value of 0x8000 or more would be widened to a
    // negative number before the comparison.
    const bool bEndless = (u16)m_iRepeatCount == ENDLESS;
    // Signed 64-bit values let a step back from 0 give -1 instead of a huge unsigned position.
    // uCount must not be 0, because the loop case divides by it; Update makes sure of that.
    const s64 iCount = (s64)uCount;
    s64 iPosition = (s64)m_uPosition;
    bool bWrapped = false;
    switch (m_uPlayMode)
    {
    case KELTO_GUIMENU_ANIMIMAGE_MODE_ONCE:
        iPosition += m_iStep;
        // Going forwards the mode ends one step after the last position: with 4 positions, 3
        // becomes 4, is put back to 3 and stops. Going backwards it ends on arriving at 0.
        if (m_iStep >= 0 && iPosition >= iCount)
        {
            iPosition = iCount - 1;
            m_uPlayMode = KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED;
        }
        else if (m_iStep < 0 && iPosition <= 0)
        {
            iPosition = 0;
            m_uPlayMode = KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED;
        }
        break;
    case KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP:
        if (m_iRepeatsLeft == 0)
            break;
        iPosition += m_iStep;
        bWrapped = iPosition >= iCount || iPosition < 0;
        // The order of the tests matters: the counter goes down only on a wrap, and not at all for
        // endless play. With 4 positions, a step of 1 and 2 repeats, the first wrap continues at 0
        // and the second one stops at 3.
        if (!bEndless && bWrapped && --m_iRepeatsLeft == 0)
        {
            m_uPlayMode = KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED;
            iPosition = m_iStep >= 0 ? iCount - 1 : 0;
        }
        else if (iPosition >= iCount)
            iPosition %= iCount;
        else if (iPosition < 0)
            iPosition = iCount - 1;
        break;
    case KELTO_GUIMENU_ANIMIMAGE_MODE_BOUNCE:
        if (m_iRepeatsLeft == 0)
            break;
        // With 4 positions and a step of 1 the path from 0 is 1, 2, 3, 2, 1, 0; the ends are shown
        // once, not twice.
        iPosition += (s64)m_iBounceDirection * m_iStep;
        if (iPosition >= iCount - 1)
        {
            iPosition = iCount - 1;
            m_iBounceDirection = (s16)-m_iBounceDirection;
            // One repeat is a round trip, counted at the end where it began: at the top for a step
            // of -1, at the bottom for a step of 1.
            bWrapped = m_iStep == -1;
        }
        else if (iPosition <= 0)
        {
            iPosition = 0;
            m_iBounceDirection = (s16)-m_iBounceDirection;
            bWrapped = m_iStep == 1;
        }
        if (!bEndless && bWrapped && --m_iRepeatsLeft == 0)
            m_uPlayMode = KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED;
        break;
    // A stopped animation lands here, so steps still due in the same update leave the position
    // alone.
    default: break;
    }
    m_uPosition = (u32)iPosition;
}

void Kelto_GUIMenu_Widget_AnimatingImage::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Widget_Base::Update(fDeltaTime);
    // Leaving before the timer is advanced means that no time builds up while nothing can play.
    if (m_fFPSScale <= 0.0f || !IsAnimationValid(m_uCurrentAnimation))
        return;
    const Animation& rxAnimation = m_axAnimations[m_uCurrentAnimation];
    // A rate from the data that is not positive would give a period that never runs out, and an
    // animation of no positions has nothing to step through.
    const f32 fPeriod = 1.0f / (rxAnimation.fFrameRate * m_fFPSScale);
    // A rate of 0 gives an infinite period, a negative rate a negative one, a product that
    // overflows gives 0, and NaN fails the first test; all of them leave here.
    if (!(fPeriod > 0.0f) || !std::isfinite(fPeriod) || rxAnimation.uCount == 0)
        return;
    m_fFrameTimer += fDeltaTime;
    // A period far below the frame time (a huge rate from the data) would take millions of
    // steps, or for ever once subtracting it no longer changes the timer: such an update makes
    // the most steps one update makes and drops the time beyond them.
    if ((double)m_fFrameTimer / (double)fPeriod > (double)MAX_STEPS_PER_UPDATE)
    {
        for (u32 u = 0; u < MAX_STEPS_PER_UPDATE; ++u)
            StepOnce(rxAnimation.uCount);
        // Keeps only the part of a period that is left over, so the backlog does not return in the
        // next update.
        m_fFrameTimer = std::fmod(m_fFrameTimer, fPeriod);
        return;
    }
    // At a rate of 10 and a scale of 2 the period is 0.05, so 0.12 seconds make two steps and
    // about 0.02 stay in the timer for the next update. Slow updates therefore skip positions
    // instead of slowing the animation down.
    while (m_fFrameTimer > fPeriod)
    {
        m_fFrameTimer -= fPeriod;
        StepOnce(rxAnimation.uCount);
    }
}

void Kelto_GUIMenu_Widget_AnimatingImage::Render(u32)
{
    // The position is checked against the frame table it indexes, so a widget without frames draws
    // nothing.
    if (!IsAnimationValid(m_uCurrentAnimation) || m_uPosition >= m_uFrameCount)
        return;
    const Kelto_GUIMenu_AnimImage_Frame& rxFrame = m_axFrames[m_uPosition];
    const Kelto_Rect& xScreen = GetScreenRect();
    Kelto_Primitive_Render_Quad xQuad;
    // The frame's offset counts from the top left of the widget's screen rectangle, while the size
    // is the frame's own; the widget's size plays no part.
    xQuad.SetRectangle(xScreen.x0 + rxFrame.fX - 0.5f, xScreen.y0 + rxFrame.fY - 0.5f, rxFrame.fWidth, rxFrame.fHeight);
    // The corners run round the quad: U0 V0, U1 V0, U1 V1, U0 V1. Both arrays have to keep the
    // same order or the picture is twisted.
    const f32 afU[4] = {rxFrame.fU0, rxFrame.fU1, rxFrame.fU1, rxFrame.fU0};
    const f32 afV[4] = {rxFrame.fV0, rxFrame.fV0, rxFrame.fV1, rxFrame.fV1};
    const u32 uColour = GetColour().GetARGB(true);
    for (u32 u = 0; u < 4; ++u)
    {
        xQuad.m_afU[u] = afU[u];
        xQuad.m_afV[u] = afV[u];
        xQuad.m_auColours[u] = uColour;
    }
    xQuad.m_iTexture = (s32)rxFrame.uTextureID;
    xQuad.m_iDrawMode = (s32)GetRenderMode();
    xQuad.Render(true);
}

// -------------------------------------------------------------------------------------------
// Notifies, children, copies and the menu data

bool Kelto_GUIMenu_Widget_AnimatingImage::OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // The base class does its work, but its result is not passed on.
    Kelto_GUIMenu_Widget_Base::OnMenuPageInit(pxNotify);
    return true;
}

bool Kelto_GUIMenu_Widget_AnimatingImage::OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify)
{
    // Ignores notifies the widget sent itself and those whose uValue does not name this widget
    // type. They still return true, as does every other path here.
    if (pxNotify->uSourceID == GetID() || pxNotify->uValue != KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE)
        return true;
    // One word carries all the arguments: animation in bits 0 to 7, mode in bits 8 to 15, repeats
    // in bits 16 to 31. 0x00030201 is animation 1, mode 2, 3 repeats. The command itself is in the
    // upper half of uType.
    const u32 uValue = pxNotify->uValue2;
    switch (pxNotify->uType >> 16)
    {
    case KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY: Play(uValue & 0xFF, (u16)((uValue >> 8) & 0xFF), (u16)(uValue >> 16)); break;
    case KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY_REVERSE:
        PlayReverse(uValue & 0xFF, (u16)((uValue >> 8) & 0xFF), (u16)(uValue >> 16));
        break;
    case KELTO_GUIMENU_ANIMIMAGE_CMD_STOP: Stop(); break;
    default: break;
    }
    return true;
}

bool Kelto_GUIMenu_Widget_AnimatingImage::AddToThisContainer(Kelto_GUIMenu_Root* pxObject)
{
    // A null object is refused in the same way as one of another type.
    if (pxObject && pxObject->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE)
        return Kelto_GUIMenu_Root::AddToThisContainer(pxObject);
    KELTO_ASSERTF(false, "Animating image widgets will only accept image elements at the moment.");
    return false;
}

void Kelto_GUIMenu_Widget_AnimatingImage::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Widget_Base::Copy(pxSource);
    KELTO_ASSERTF(false, "Copying of animated image elements not implemented yet!");
}

bool Kelto_GUIMenu_Widget_AnimatingImage::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                             u32 uVersion)
{
    if (uVersion > HIGHEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unrecognised GUI Menu ROOT chunk version '%u'", uVersion);
        return false;
    }
    // The image children must be read before the frames, because AddFrame looks for each texture
    // among them.
    if (!Kelto_GUIMenu_Widget_Base::ReadFromChunkStream(rxStream, pxParent, uVersion) ||
        !Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    Kelto_GUIMenu_BlockReader xReader(rxStream, "GUI Menu AnimatingImage");
    u32 uFrames = 0;
    // The count is checked against the bytes left before the loop runs: 3 frames need at least 120
    // bytes.
    if (!xReader.ReadU32(uFrames) || !xReader.CheckCount(uFrames, ANIMIMAGE_FRAME_BYTES, "frames"))
        return false;
    for (u32 u = 0; u < uFrames; ++u)
    {
        u32 uNameHash = 0;
        char acName[257];
        f32 afRect[4];
        f32 afUV[4];
        // The name is read only to get past it; AddFrame takes the name from the image child. The
        // data holds the rectangle before the texture coordinates, while AddFrame wants them the
        // other way round.
        if (!xReader.ReadU32(uNameHash) || !xReader.ReadString(acName, sizeof(acName)) || !xReader.ReadFloats(afRect, 4) ||
            !xReader.ReadFloats(afUV, 4))
            return false;
        const s32 iTexture = Kelto_Texture_Management::GetTextureIndex(uNameHash);
        AddFrame((u32)iTexture, afUV[0], afUV[1], afUV[2], afUV[3], afRect[0], afRect[1], afRect[2], afRect[3]);
    }
    u32 uAnimations = 0;
    if (!xReader.ReadU32(uAnimations) || !xReader.CheckCount(uAnimations, ANIMIMAGE_ANIMATION_BYTES, "animations"))
        return false;
    for (u32 u = 0; u < uAnimations; ++u)
    {
        f32 fRate = 0.0f;
        u16 uCapacity = 0;
        u16 uIndices = 0;
        // The capacity and the number of indices are separate values and need not agree.
        if (!xReader.ReadFloat(fRate) || !xReader.ReadU16(uCapacity) || !xReader.ReadU16(uIndices) ||
            !xReader.CheckCount(uIndices, 4, "frame indices"))
            return false;
        const s32 iAnimation = AddAnimation(uCapacity, fRate);
        // Every index is read even if no slot was free or the capacity is used up, since the next
        // animation starts right behind them. With a capacity of 2 and 3 indices, the third is
        // read and then dropped by AddFrameToAnimation.
        for (u32 i = 0; i < uIndices; ++i)
        {
            u32 uIndex = 0;
            if (!xReader.ReadU32(uIndex))
                return false;
            if (iAnimation >= 0)
                AddFrameToAnimation((u32)iAnimation, uIndex);
        }
    }
    return true;
}
