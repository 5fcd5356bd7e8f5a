#ifndef KELTO_ANIMPREVIEWOBJECT_DATA_H
#define KELTO_ANIMPREVIEWOBJECT_DATA_H

// What both halves of an animation-preview object read from its entity chunk, and what
// the client half asks of the animation core, the camera and the font system. The
// engine's answer is installed at start-up; without any, no instance can be made, so
// preview objects show nothing and their controls do nothing.

#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

static const u32 KELTO_ANIMPREVIEWOBJECT_VERSION = 3;

// The chunk fields after the server-entity block.
struct Kelto_AnimPreviewObject_Data
{
    std::vector<u32> m_xSkinHashes = std::vector<u32>(KELTO_ANIMATION_SKIN_COUNT, 0u);
    std::vector<Kelto_String> m_xAnimationNames;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;

    void Read(Kelto_Chunk_Stream& xStream, u32 uVersion);
    void Write(Kelto_Chunk_Stream& xStream) const;
};

// An animation instance of the services below; its controllers are added the way
// Kelto_MoveAnimation_AnimationInstance::AddController() adds a move's.
class Kelto_AnimPreviewObject_Animation
{
public:
    static const u32 FLAG_LOOPED = 0x10000;

    virtual ~Kelto_AnimPreviewObject_Animation() {}
    virtual void SetSkin(u32 uSkinHash, u32 uSlot) = 0;
    // A controller playing the hierarchy animation of that hash (tweened in over the
    // given seconds, none when 0): its hash ID, or 0 when none came back.
    virtual u32 AddAnimation(u32 uFlags, u32 uPriority, u32 uAnimHash, f32 fTweenIn) = 0;
    virtual void Play(u32 uControllerHashID) = 0;
    // The controller's play position, 0 to 1; false when there is no such controller.
    virtual bool GetParametricTimer(u32 uControllerHashID, f32& rfTimer) = 0;
    virtual void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    // A negative step takes the frame's own time.
    virtual void UpdateAndPlaySounds(f32 fTimeStep, bool bSounds) = 0;
    virtual void Render() = 0;
    virtual void RequestTextures() = 0;
    virtual void GetBoundingBox(Kelto_Bounding_Box& rxBox) = 0;
};

// The animation instances, the animation system's skins and animations, the current camera's position
// and screen projection, and the font system's labels.
class Kelto_AnimPreviewObject_Services
{
public:
    virtual ~Kelto_AnimPreviewObject_Services() {}
    // Skin slot 0 holds the skin of that hash; null when no instance can be made.
    virtual Kelto_AnimPreviewObject_Animation* CreateAnimation(u32 uSkinHash) = 0;
    virtual bool FindHierarchyAnimName(u32 uAnimHash, Kelto_String& rxName) = 0;
    // The loaded skin's bounding box at time 0; false when no skin of that hash is loaded.
    virtual bool GetSkinBoundingBox(u32 uSkinHash, Kelto_Bounding_Box& rxBox) = 0;
    virtual bool GetCameraPosition(Kelto_Vector_3& rxPosition) = 0;
    // x and y on the screen (0 to 1 across it) and the depth in front of the camera in z.
    virtual bool ProjectToScreen(const Kelto_Vector_3& xPoint, Kelto_Vector_3& rxScreen) = 0;
    // Two lines in the default font at scale 1, opaque white, the second one line lower.
    virtual void PrintLabel(f32 fX, f32 fY, const char* szFirst, const char* szSecond) = 0;

    // Null removes them; the caller keeps ownership.
    static void Install(Kelto_AnimPreviewObject_Services* pxServices);
    static Kelto_AnimPreviewObject_Services* Get();
};

#endif
