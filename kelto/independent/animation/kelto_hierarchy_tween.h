#ifndef KELTO_HIERARCHY_TWEEN_H
#define KELTO_HIERARCHY_TWEEN_H

// The pose of one skeleton: a local position and rotation per bone, the marks the controller
// tree keeps while it lays several animations into one pose (which bones were written, which
// hold additive values only) and the root-motion deltas of the last update.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Hierarchy;

struct Kelto_Hierarchy_Tween_Bone
{
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xRotation;
};

class Kelto_Hierarchy_Tween
{
public:
    static const u32 MAX_BONES = 128;
    static const u32 FLAG_VALID = 1u << 24;
    static const u32 FLAG_MODEL_SPACE = 1u << 25;
    static const u32 FLAG_DELTA_POSITION = 1u << 27;
    static const u32 FLAG_DELTA_ROTATION = 1u << 28;
    static const u32 FLAG_DELTA_TRANSFORM = 1u << 29;
    static const u32 FLAG_BLEND_MISMATCH = 1u << 30;

    Kelto_Hierarchy_Tween();
    ~Kelto_Hierarchy_Tween();
    Kelto_Hierarchy_Tween(const Kelto_Hierarchy_Tween& xOther);
    Kelto_Hierarchy_Tween& operator=(const Kelto_Hierarchy_Tween& xOther);

    // Sizing to the current count keeps bones, marks and header bits.
    void Initialise(u32 uNumberOfBones);
    void Shutdown();
    void ResetMarks();
    // Forgets the root deltas only (the bones' marks stay), so that deltas gathered again start afresh.
    void ClearDeltaMarks();

    u32 GetNumberOfBones() const { return m_uHeader & 0xFFu; }
    u32 GetNumberOfWrittenBones() const { return (m_uHeader >> 8) & 0xFFu; }
    u32 GetNumberOfDeltaOnlyBones() const { return (m_uHeader >> 16) & 0xFFu; }
    u32 GetHeader() const { return m_uHeader; }
    bool HasBoneData() const { return GetNumberOfBones() > 0; }

    // An index outside the pose answers bone 0, or an identity entry when there is none.
    // Inline: the IK and attachment code reads bones one at a time on every update.
    const Kelto_Hierarchy_Tween_Bone& GetBone(u32 uIndex) const
    {
        return const_cast<Kelto_Hierarchy_Tween*>(this)->GetBone(uIndex);
    }
    Kelto_Hierarchy_Tween_Bone& GetBone(u32 uIndex)
    {
        if (uIndex < GetNumberOfBones()) [[likely]]
            return m_pxBones[uIndex];
        return GetBoneOutOfRange(uIndex);
    }
    void SetBone(u32 uBone, const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation);

    bool IsBoneWritten(u32 uBone) const
    {
        return uBone < MAX_BONES && (m_auWritten[uBone / 32] & (1u << (uBone % 32))) != 0;
    }
    bool IsBoneValid(u32 uBone) const { return IsBoneWritten(uBone); }
    bool IsBoneDeltaOnly(u32 uBone) const
    {
        return uBone < MAX_BONES && (m_auDeltaOnly[uBone / 32] & (1u << (uBone % 32))) != 0;
    }

    bool IsValid() const { return (m_uHeader & FLAG_VALID) != 0; }
    bool IsPositionDataInWorldspace() const { return (m_uHeader & FLAG_MODEL_SPACE) != 0; }
    bool IsBlendError() const { return (m_uHeader & FLAG_BLEND_MISMATCH) != 0; }
    void SetValid(bool b) { SetFlag(FLAG_VALID, b); }
    void SetPositionDataInWorldspace(bool b) { SetFlag(FLAG_MODEL_SPACE, b); }
    void SetBlendError(bool b) { SetFlag(FLAG_BLEND_MISMATCH, b); }

    void MarkBoneWritten(u32 uBone, bool bDelta);
    void BlendBonePosition(u32 uBone, const Kelto_Vector_3& xPosition, bool bDelta, f32 fWeight);
    void BlendBoneRotation(u32 uBone, const Kelto_Quat& xRotation, bool bDelta, f32 fWeight);
    void AddBonePosition(u32 uBone, const Kelto_Vector_3& xPosition, f32 fWeight);
    void AddBoneRotation(u32 uBone, const Kelto_Quat& xRotation, f32 fWeight);
    void BlendBone(u32 uBone, const Kelto_Hierarchy_Tween_Bone& xEntry, bool bDelta, f32 fWeight);
    void AddBone(u32 uBone, const Kelto_Hierarchy_Tween_Bone& xEntry, f32 fWeight);
    void FillFromRestPose(const Kelto_Hierarchy& xSkin, u32 uFirstBone, u32 uLastBone);
    void PrefetchBone(u32 uBone) const;

    void AddDeltaPosition(const Kelto_Vector_3& xPosition, f32 fWeight);
    void BlendDeltaPosition(const Kelto_Vector_3& xPosition, bool bSourceDelta, f32 fWeight, bool bSpherical);
    void FadeDeltaPosition(f32 fWeight);
    void RotateDeltaPosition(const Kelto_Quat& xRotation);
    void AddDeltaRotation(const Kelto_Vector_3& xAxis, f32 fAngle, f32 fWeight);
    void BlendDeltaRotation(const Kelto_Vector_3& xAxis, f32 fAngle, bool bSourceDelta, f32 fWeight);
    void FadeDeltaRotation(f32 fWeight);
    void AddDeltaTransform(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation, f32 fWeight);
    void BlendDeltaTransform(const Kelto_Vector_3& xPosition, const Kelto_Quat& xRotation, bool bSourceDelta,
                             f32 fWeight);
    void FadeDeltaTransform(f32 fWeight);
    void PassDeltasTo(Kelto_Hierarchy_Tween& rxParent, f32 fWeight, bool bBlend, bool bSpherical) const;

    // Each false when that delta is absent; outputs may be null.
    bool GetRootDeltaPosition(Kelto_Vector_3* pxPosition) const;
    bool GetRootDeltaRotation(Kelto_Vector_3* pxAxis, f32* pfAngle) const;
    bool GetRootDeltaTransform(Kelto_Vector_3* pxPosition, Kelto_Quat* pxRotation) const;

private:
    void SetFlag(u32 uFlag, bool b) { m_uHeader = b ? (m_uHeader | uFlag) : (m_uHeader & ~uFlag); }
    // Every per-bone operation is guarded; the report is out of line.
    bool CheckBone(u32 uBone) const
    {
        if (uBone < GetNumberOfBones()) [[likely]]
            return true;
        ReportBoneOutOfRange(uBone);
        return false;
    }
    void ReportBoneOutOfRange(u32 uBone) const;
    Kelto_Hierarchy_Tween_Bone& GetBoneOutOfRange(u32 uIndex);
    void SetCounts(u32 uWritten, u32 uDeltaOnly);
    void ResetDeltas();
    // Bone 0 holds additive values only (or nothing).
    bool IsRootDeltaOnly() const { return GetNumberOfBones() == 0 || IsBoneDeltaOnly(0); }

    u32 m_uHeader;
    u32 m_auWritten[4];
    u32 m_auDeltaOnly[4];
    Kelto_Vector_3 m_xDeltaPosition;
    Kelto_Vector_3 m_xDeltaRotationAxis;
    f32 m_fDeltaRotationAngle;
    Kelto_Vector_3 m_xDeltaTransformPosition;
    Kelto_Quat m_xDeltaTransformRotation;
    Kelto_Hierarchy_Tween_Bone* m_pxBones;
};

#endif
