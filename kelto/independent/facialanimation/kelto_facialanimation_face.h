#ifndef KELTO_FACIALANIMATION_FACE_H
#define KELTO_FACIALANIMATION_FACE_H

// A face: how one character model is animated facially. Each muscle group names one or two
// skeletal animations of the model; a face animation gives every group a weight and a balance,
// which the face turns into blend weights and playback positions inside a controller group it
// builds on the character's animation. The face also carries the eye rig (gaze limits and the
// eyeball and eyelid bones) that the eye-bone modifier turns.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Kelto_AnimationController;
class Kelto_AnimationController_Group;
class Kelto_Chunk_Stream;

// Eye-bone flags.
static const u32 KELTO_FACIALANIMATION_EYEBONE_EYEBALL = 0x1;
static const u32 KELTO_FACIALANIMATION_EYEBONE_SIDE_A = 0x2;

struct Kelto_FacialAnimation_EyeBone
{
    s32 m_iBoneIndex = 0;
    f32 m_fClosureAngleBlend1 = 0.0f;
    f32 m_fClosureAngleBlend0 = 0.0f;
    f32 m_fLidMinimum = 0.0f;
    f32 m_fLidMaximum = 0.0f;
    u32 m_uFlags = 0;

    bool IsEyeball() const { return (m_uFlags & KELTO_FACIALANIMATION_EYEBONE_EYEBALL) != 0; }
    bool IsSideA() const { return (m_uFlags & KELTO_FACIALANIMATION_EYEBONE_SIDE_A) != 0; }
};

// The controllers of a muscle group's animations on one animation, as the group's hashes found
// them, so that a handler applying the group every frame looks them up once. What is kept is
// what the group writes to: each controller's tween, the blend whose weight it sets (null where
// there is none), which leads into the controller whose time it sets. They stay valid while the
// animation's store version stays (that version moves when a tween is replaced too), so a
// frame's writes go straight to the blends without a step through the controllers.
struct Kelto_FacialAnimation_MuscleGroupControllers
{
    u32 m_auHashes[2] = {0, 0};
    bool m_bFound = false;
    // Bit u: the group's animation u has a controller.
    u8 m_uPresent = 0;
    Kelto_AnimationBlend* m_apxTweens[2] = {nullptr, nullptr};
};

class Kelto_FacialAnimation_MuscleGroup
{
public:
    static constexpr u32 MAX_ANIMATIONS = 2;
    static constexpr u32 RECORD_VERSION = 1;

    u32 GetControlType() const { return m_uControlType; }
    u32 GetNumAnimations() const { return m_uNumAnimations; }
    u32 GetAnimationHash(u32 uIndex) const { return uIndex < MAX_ANIMATIONS ? m_auAnimationHashes[uIndex] : 0; }
    void Set(u32 uControlType, u32 uNumAnimations, u32 uFirstHash, u32 uSecondHash);

    // Number of blends set, 0 on failure.
    u32 Apply(f32 fWeight, f32 fBalance, Kelto_Animation* pxAnimation) const;
    // The same on controllers found before; they are found again when the group names other
    // animations now. The caller forgets them when the animation's controllers change.
    u32 Apply(f32 fWeight, f32 fBalance, Kelto_Animation* pxAnimation,
              Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const;
    // False when the record cannot be read within the bytes left (nothing of the group is
    // trusted then); an unknown record version is reported and leaves the group as it was.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

private:
    friend class Kelto_FacialAnimation_Face;

    // Inlined into both forms of Apply: faces apply every group of every handler each frame.
    // bFirst: the first animation has a controller; pxBlend1 and pxBlend2 are the tweens of the
    // first and second (null when there is none, or no second controller).
    [[gnu::always_inline]] inline u32 ApplyTo(f32 fWeight, f32 fBalance, bool bFirst, Kelto_AnimationBlend* pxBlend1,
                                              Kelto_AnimationBlend* pxBlend2) const;
    // The form on kept controllers, inlined into the face's walk over its groups; the lookup it
    // rarely needs, and every group other than one setting a single blend weight
    // (ApplyKeptOther), stay out of line.
    [[gnu::always_inline]] inline u32 ApplyKept(f32 fWeight, f32 fBalance, Kelto_Animation* pxAnimation,
                                                Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const;
    void FindControllers(Kelto_Animation* pxAnimation, Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const;
    [[gnu::noinline]] u32 ApplyKeptOther(f32 fWeight, f32 fBalance,
                                         const Kelto_FacialAnimation_MuscleGroupControllers& rxControllers) const;

    u32 m_uControlType = 0;
    u32 m_uNumAnimations = 0;
    u32 m_auAnimationHashes[MAX_ANIMATIONS] = {0, 0};
};

class Kelto_FacialAnimation_Face
{
public:
    static constexpr u32 NUM_EYE_LIMITS = 8;
    static constexpr u32 RECORD_VERSION = 3;
    // The bytes of a version-2 record that follow its muscle groups and carry nothing we use.
    static constexpr u32 VERSION_2_SKIPPED_BYTES = 88;

    Kelto_FacialAnimation_Face();
    ~Kelto_FacialAnimation_Face();
    Kelto_FacialAnimation_Face(const Kelto_FacialAnimation_Face&) = delete;
    Kelto_FacialAnimation_Face& operator=(const Kelto_FacialAnimation_Face&) = delete;

    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    void SetNumMuscleGroups(u32 uCount);
    u32 GetNumMuscleGroups() const { return m_uNumMuscleGroups; }
    Kelto_FacialAnimation_MuscleGroup* GetMuscleGroup(u32 uIndex) const
    {
        return uIndex < m_uNumMuscleGroups ? &m_pxMuscleGroups[uIndex] : nullptr;
    }
    u32 GetNumAnimations() const;

    void SetEyeBones(const Kelto_FacialAnimation_EyeBone* pxBones, u32 uCount);
    u32 GetNumEyeBones() const { return m_uNumEyeBones; }
    const Kelto_FacialAnimation_EyeBone& GetEyeBone(u32 uIndex) const;
    // GetNumEyeBones() entries, for the modifier's walk every frame.
    const Kelto_FacialAnimation_EyeBone* GetEyeBones() const { return m_pxEyeBones; }

    // E0 to E7 in radians.
    f32 GetEyeLimit(u32 uIndex) const { return uIndex < NUM_EYE_LIMITS ? m_afEyeLimits[uIndex] : 0.0f; }
    void SetEyeLimit(u32 uIndex, f32 fRadians)
    {
        if (uIndex < NUM_EYE_LIMITS)
            m_afEyeLimits[uIndex] = fRadians;
    }
    void SetDefaultEyeLimits();

    // Counts successful reads: a handler that built its group for another count rebuilds it.
    u32 GetLayoutVersion() const { return m_uLayoutVersion; }

    Kelto_AnimationController_Group* CreateAnimationGroup(const char* szName, u32 uPriority, u32 uParentGroupHash,
                                                          Kelto_Animation* pxAnimation) const;
    u32 ApplyMuscleGroups(const f32* pfMuscleGroupWeights, const f32* pfMuscleGroupBalances,
                          Kelto_Animation* pxAnimation) const;
    // pxControllers holds one entry for each muscle group.
    u32 ApplyMuscleGroups(const f32* pfMuscleGroupWeights, const f32* pfMuscleGroupBalances,
                          Kelto_Animation* pxAnimation, Kelto_FacialAnimation_MuscleGroupControllers* pxControllers) const;

private:
    void SwapContents(Kelto_FacialAnimation_Face& rxOther);

    u32 m_uNumMuscleGroups;
    Kelto_FacialAnimation_MuscleGroup* m_pxMuscleGroups;
    u32 m_uNumEyeBones;
    Kelto_FacialAnimation_EyeBone* m_pxEyeBones;
    f32 m_afEyeLimits[NUM_EYE_LIMITS];
    u32 m_uLayoutVersion;
};

#endif
