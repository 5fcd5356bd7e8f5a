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
void Talmor_LevelData_FillFace(Kelto_FacialAnimation_Face& rxFace);

// A face animation of 2 s with a track for each muscle group and the seven eye tracks.
void Talmor_LevelData_FillFaceAnimation(Kelto_FacialAnimation_FaceAnimation& rxAnimation);

void Talmor_LevelData_WriteFace(Kelto_Chunk_Stream& rxStream, u32 uHash);

void Talmor_LevelData_WriteFaceAnimation(Kelto_Chunk_Stream& rxStream, u32 uHash);

// The chunks of the facial-animation level.
void Talmor_LevelData_WriteFacialAnimationLevel(Kelto_Chunk_Stream& s);

#endif
