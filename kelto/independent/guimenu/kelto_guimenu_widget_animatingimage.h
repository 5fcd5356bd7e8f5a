#ifndef KELTO_GUIMENU_WIDGET_ANIMATINGIMAGE_H
#define KELTO_GUIMENU_WIDGET_ANIMATINGIMAGE_H

// A flip-book: up to eight frames, each a textured rectangle cut from one of the widget's image
// children, and up to four animations, each a frame rate and a list of frame indices. While an
// animation plays the widget draws one frame and steps through the positions at the rate times
// a speed scale, once, looping or bouncing, forwards or backwards, a given number of times.
// Play and stop commands arrive as value notifies (parameter 2007) whose type word carries the
// command in its upper half. Only image elements are taken as children. Main thread, under the
// GUI lock.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

static const u32 KELTO_GUIMENU_MAX_ANIMIMAGE_FRAMES = 8;
static const u32 KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS = 4;

enum KELTO_GUIMENU_ANIMIMAGE_MODE : u16
{
    KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED = 0,
    KELTO_GUIMENU_ANIMIMAGE_MODE_ONCE = 1,
    KELTO_GUIMENU_ANIMIMAGE_MODE_LOOP = 2,
    KELTO_GUIMENU_ANIMIMAGE_MODE_BOUNCE = 3,
};

enum KELTO_GUIMENU_ANIMIMAGE_CMD : u32
{
    KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY = 1,
    KELTO_GUIMENU_ANIMIMAGE_CMD_PLAY_REVERSE = 2,
    KELTO_GUIMENU_ANIMIMAGE_CMD_STOP = 3,
};

struct Kelto_GUIMenu_AnimImage_Frame
{
    u32 uTextureWord = 0;
    Kelto_String xTextureName;
    u32 uTextureID = 0xFFFFFFFFu;
    // Relative to the widget's top-left corner.
    f32 fX = 0.0f;
    f32 fY = 0.0f;
    f32 fWidth = 0.0f;
    f32 fHeight = 0.0f;
    f32 fU0 = 0.0f;
    f32 fV0 = 0.0f;
    f32 fU1 = 1.0f;
    f32 fV1 = 1.0f;
};

// Exists while its list is allocated.
struct Kelto_GUIMenu_AnimImage_Animation
{
    u16 uCapacity = 0;
    u16 uCount = 0;
    u32* puFrameIndices = nullptr;
    f32 fFrameRate = 0.0f;
};

class Kelto_GUIMenu_Widget_AnimatingImage : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 0;
    static constexpr u16 NO_ANIMATION = 0xFFFF;
    static constexpr u16 ENDLESS = 0xFFFF;
    // The most steps one update makes.
    static constexpr u32 MAX_STEPS_PER_UPDATE = 256;

    Kelto_GUIMenu_Widget_AnimatingImage();
    ~Kelto_GUIMenu_Widget_AnimatingImage() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    // Reported: frames and animations are not copied.
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    // Only image elements; anything else is reported and refused.
    bool AddToThisContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnInputAction(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify*) override { return true; }
    void WidgetHook() override {}

    // The frame's index, 0xFFFF when refused (all eight used, or no image child of that texture).
    u32 AddFrame(u32 uTextureID, f32 fU0, f32 fV0, f32 fU1, f32 fV1, f32 fX, f32 fY, f32 fWidth, f32 fHeight);
    // A negative scale is reported and ignored; 0 stops stepping.
    void SetFPSScale(f32 fScale);
    f32 GetFPSScale() const { return m_fFPSScale; }
    // 0 to 3, or -1 when all four exist.
    s32 AddAnimation(u16 uCapacity, f32 fFrameRate);
    // Dropped above index 3 or when the list is full.
    void AddFrameToAnimation(u32 uAnimation, u32 uFrame);
    void FreeAnimation(u32 uAnimation);
    bool IsAnimationValid(u32 uAnimation) const;
    // Ignored for an invalid animation; the position and direction stay.
    void Play(u32 uAnimation, u16 uMode, u16 uRepeats);
    // From the last frame backwards.
    void PlayReverse(u32 uAnimation, u16 uMode, u16 uRepeats);
    // The position and the animation stay, so the frame stays drawn.
    void Stop();
    const Kelto_GUIMenu_AnimImage_Frame* GetFrame(u32 uPosition) const;
    u32 GetFrameCount() const { return m_uFrameCount; }
    const Kelto_GUIMenu_AnimImage_Animation* GetAnimation(u32 uIndex) const;
    u32 GetPosition() const { return m_uPosition; }
    u16 GetPlayMode() const { return m_uPlayMode; }
    u16 GetCurrentAnimation() const { return m_uCurrentAnimation; }

private:
    void StepOnce(u32 uCount);

    f32 m_fFPSScale = 1.0f;
    f32 m_fFrameTimer = 0.0f;
    Kelto_GUIMenu_AnimImage_Frame m_axFrames[KELTO_GUIMENU_MAX_ANIMIMAGE_FRAMES];
    u32 m_uFrameCount = 0;
    Kelto_GUIMenu_AnimImage_Animation m_axAnimations[KELTO_GUIMENU_MAX_ANIMIMAGE_ANIMATIONS];
    u32 m_uPosition = 0;
    u16 m_uPlayMode = KELTO_GUIMENU_ANIMIMAGE_MODE_STOPPED;
    s16 m_iBounceDirection = 0;
    s16 m_iRepeatCount = 0;
    s16 m_iRepeatsLeft = 0;
    s16 m_iStep = 1;
    u16 m_uCurrentAnimation = NO_ANIMATION;
};

#endif
