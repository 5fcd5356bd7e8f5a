#ifndef TALMOR_LEVELDATA_FACIALANIMATION_H
#define TALMOR_LEVELDATA_FACIALANIMATION_H

// Faces and face animations as the level data carries them ("FACE" and "FAAN" chunks): the
// records the facial animation system writes itself, and for the facial-animation level
// ("TestLevel37") also the older record versions and two damaged records. Loading that level
// reports "Version not supported" for the version-2 face, "Unexpected chunk-version 9" for the
// face of version 9 and the overrun of the face animation whose track count its chunk cannot
// hold, once each; the face written twice under one hash is read again into the same face.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_face.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"
#include "kelto/independent/facialanimation/kelto_facialanimation_system.h"

static const u32 TALMOR_LEVELDATA_FACE_V3 = 0x51A79EA0u;
static const u32 TALMOR_LEVELDATA_FACE_V1 = 0x51A79EA1u;
static const u32 TALMOR_LEVELDATA_FACE_V2 = 0x51A79EA2u;
static const u32 TALMOR_LEVELDATA_FACE_V9 = 0x51A79EA3u;
static const u32 TALMOR_LEVELDATA_FACEANIM_V2 = 0x51A79EA4u;
static const u32 TALMOR_LEVELDATA_FACEANIM_V1 = 0x51A79EA5u;
static const u32 TALMOR_LEVELDATA_FACEANIM_OVERRUN = 0x51A79EA6u;
// The skeletal animations the faces' muscle groups name.
static const u32 TALMOR_LEVELDATA_FACE_POSE_A = 0x51A79EA7u;
static const u32 TALMOR_LEVELDATA_FACE_POSE_B = 0x51A79EA8u;

// A face of two muscle groups (one animation, then two), the default eye limits and an
// eyeball and a lid on each side.
inline void Talmor_LevelData_FillFace(Kelto_FacialAnimation_Face& rxFace)
{
    rxFace.SetNumMuscleGroups(2);
    rxFace.GetMuscleGroup(0)->Set(2, 1, TALMOR_LEVELDATA_FACE_POSE_A, 0);
    rxFace.GetMuscleGroup(1)->Set(3, 2, TALMOR_LEVELDATA_FACE_POSE_A, TALMOR_LEVELDATA_FACE_POSE_B);
    rxFace.SetEyeLimit(5, 0.2f);
    const Kelto_FacialAnimation_EyeBone axBones[4] = {
        {3, 0.0f, 0.0f, -0.5f, 0.5f, KELTO_FACIALANIMATION_EYEBONE_EYEBALL | KELTO_FACIALANIMATION_EYEBONE_SIDE_A},
        {4, 0.0f, 0.0f, -0.5f, 0.5f, KELTO_FACIALANIMATION_EYEBONE_EYEBALL},
        {5, 0.6f, 0.3f, -0.8f, 0.4f, KELTO_FACIALANIMATION_EYEBONE_SIDE_A},
        {6, 0.6f, 0.3f, -0.8f, 0.4f, 0},
    };
    rxFace.SetEyeBones(axBones, 4);
}

// A face animation of 2 s with a track for each muscle group and the seven eye tracks.
inline void Talmor_LevelData_FillFaceAnimation(Kelto_FacialAnimation_FaceAnimation& rxAnimation)
{
    rxAnimation.SetDuration(2.0f);
    rxAnimation.SetNumMuscleGroupAnimations(2);
    const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, 0.0f, -1.0f}, {1.0f, 0.8f, 0.0f}, {2.0f, -0.5f, 1.0f}};
    rxAnimation.GetMuscleGroupAnimation(0)->SetKeys(axKeys, 3);
    rxAnimation.GetMuscleGroupAnimation(1)->SetKeys(axKeys + 1, 2);
    rxAnimation.SetHasEyeParamAnimations(true);
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
    {
        const Kelto_FacialAnimation_EyeParamKey axEye[] = {{0.0f, 0.1f * static_cast<f32>(j)}, {2.0f, 0.0f}};
        rxAnimation.GetEyeParamAnimation(j)->SetKeys(axEye, 2);
    }
}

inline void Talmor_LevelData_WriteFace(Kelto_Chunk_Stream& rxStream, u32 uHash)
{
    Kelto_FacialAnimation_Face xFace;
    Talmor_LevelData_FillFace(xFace);
    Kelto_FacialAnimation_System::WriteFaceChunk(uHash, xFace, rxStream);
}

inline void Talmor_LevelData_WriteFaceAnimation(Kelto_Chunk_Stream& rxStream, u32 uHash)
{
    Kelto_FacialAnimation_FaceAnimation xAnimation;
    Talmor_LevelData_FillFaceAnimation(xAnimation);
    Kelto_FacialAnimation_System::WriteFaceAnimationChunk(uHash, xAnimation, rxStream);
}

// The chunks of the facial-animation level.
inline void Talmor_LevelData_WriteFacialAnimationLevel(Kelto_Chunk_Stream& s)
{
    const u32 uFace = KELTO_CHUNK_ID('F', 'A', 'C', 'E');
    const u32 uFaceAnimation = KELTO_CHUNK_ID('F', 'A', 'A', 'N');
    Talmor_LevelData_WriteFace(s, TALMOR_LEVELDATA_FACE_V3);
    // Version 1: one muscle group of one animation, no eye rig.
    s.BeginChunk(uFace, 1, 0);
    s << TALMOR_LEVELDATA_FACE_V1 << 1u << 1u << 1u << 0u << 1u << TALMOR_LEVELDATA_FACE_POSE_A;
    s.EndChunk();
    // Version 2: the same group, then the 88 bytes no reader uses.
    s.BeginChunk(uFace, 1, 0);
    s << TALMOR_LEVELDATA_FACE_V2 << 2u << 1u << 1u << 0u << 1u << TALMOR_LEVELDATA_FACE_POSE_A;
    for (u32 u = 0; u < Kelto_FacialAnimation_Face::VERSION_2_SKIPPED_BYTES / 4; ++u)
        s << 0u;
    s.EndChunk();
    // The first face once more: read into the same face.
    Talmor_LevelData_WriteFace(s, TALMOR_LEVELDATA_FACE_V3);
    s.BeginChunk(uFace, 1, 0);
    s << TALMOR_LEVELDATA_FACE_V9 << 9u;
    s.EndChunk();

    Talmor_LevelData_WriteFaceAnimation(s, TALMOR_LEVELDATA_FACEANIM_V2);
    // Version 1: 1 s, one track of two keys.
    s.BeginChunk(uFaceAnimation, 1, 0);
    s << TALMOR_LEVELDATA_FACEANIM_V1 << 1u << 1.0f << 1u << 1u << 2u;
    s << 0.0f << 0.0f << 0.0f << 1.0f << 1.0f << 0.0f;
    s.EndChunk();
    // A track count far beyond what the chunk holds.
    s.BeginChunk(uFaceAnimation, 1, 0);
    s << TALMOR_LEVELDATA_FACEANIM_OVERRUN << 2u << 1.0f << 0x01000000u << 1u << 0u;
    s.EndChunk();
}

#endif
