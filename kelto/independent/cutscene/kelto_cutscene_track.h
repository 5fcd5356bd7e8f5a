#ifndef KELTO_CUTSCENE_TRACK_H
#define KELTO_CUTSCENE_TRACK_H

// One timed path of a cutscene actor: points with a time, an optional hold and a rotation key
// each, joined by Catmull-Rom segments (or straight ones) through two extra control points at
// the ends. Motion along a segment is uniform in the spline parameter, in arc length (0x40) or
// follows the point speeds (0x80); past its end a track can wrap (0x10) or blend into the start
// of the actor's next track (0x1).
//
// A track without points (refused by SetPoints) answers every query with the origin, the
// identity, distance and speed 0, rather than reading pivots that do not exist.

#include <vector>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

struct Kelto_CutsceneTrack_Record;

class Kelto_Cutscene_Track
{
public:
    enum : u32
    {
        FLAG_BLEND_INTO_NEXT = 0x1,
        FLAG_ROTATION_KEYS = 0x2,
        FLAG_PATH_WITH_ROLL = 0x4,
        FLAG_KEEP_VERTICAL = 0x8,
        FLAG_LOOPING = 0x10,
        FLAG_CLOSED = 0x20,
        FLAG_ARC_LENGTH = 0x40,
        FLAG_SPEED_PROFILE = 0x80,
    };
    enum : u32
    {
        POINT_STRAIGHT = 0x1,
        POINT_NO_SPEED = 0x2,
    };
    static constexpr s32 SAMPLES_PER_SEGMENT = 20;

    Kelto_Cutscene_Track() = default;
    virtual ~Kelto_Cutscene_Track() = default;
    Kelto_Cutscene_Track(const Kelto_Cutscene_Track&) = delete;
    Kelto_Cutscene_Track& operator=(const Kelto_Cutscene_Track&) = delete;

    virtual void SetPoints(s32 iNumberOfPoints, const Kelto_Vector_3* pxPoints);
    void Prepare();
    void Copy(const Kelto_Cutscene_Track& rxOther);
    // The points, times, flags, holds and rotation keys of a track chunk, then Prepare.
    void SetFromRecord(const Kelto_CutsceneTrack_Record& rxRecord);

    f32 GetStartTime() const;
    f32 GetEndTime() const;
    s32 GetNumberOfPoints() const { return NumberOfPivots > 1 ? NumberOfPivots - 2 : NumberOfPivots; }
    const Kelto_Vector_3* GetPoints() const;

    void GetPositionAtTime(f32 t, Kelto_Vector_3& rxOut, const Kelto_Cutscene_Track* pxNext) const;
    void GetPositionAtDistance(f32 d, Kelto_Vector_3& rxOut) const;
    void GetDirectionAtTime(f32 t, Kelto_Vector_3& rxOut, const Kelto_Cutscene_Track* pxNext) const;
    void GetDirectionAtDistance(f32 d, Kelto_Vector_3& rxOut) const;
    void GetRotationAtTime(f32 t, Kelto_Matrix_3x3& rxOut) const;
    void GetRotationAtDistance(f32 d, Kelto_Matrix_3x3& rxOut) const;
    void GetOrientationAtTime(f32 t, Kelto_Matrix_3x3& rxOut, const Kelto_Cutscene_Track* pxNext) const;
    void GetOrientationAtTimeUnblended(f32 t, Kelto_Matrix_3x3& rxOut) const;
    void GetOrientationAtDistance(f32 d, Kelto_Matrix_3x3& rxOut) const;
    f32 GetDistanceAtTime(f32 t) const;
    f32 GetSpeedAtTime(f32 t) const;
    f32 GetSpeedAtDistance(f32 d) const;
    void GetPointRotation(s32 iIndex, Kelto_Matrix_3x3& rxOut) const;
    void SetPointRotation(s32 iIndex, const Kelto_Matrix_3x3& rxRotation);

    f32 ClampTime(f32 t) const;

    s32 NumberOfPivots = 0;
    std::vector<Kelto_Vector_3> Pivots;
    std::vector<f32> PointTimes;
    // Empty for none.
    std::vector<f32> PointDurations;
    std::vector<u32> PointFlags;
    // Empty for none.
    std::vector<f32> m_pfPointSpeeds;
    u32 Flags = 0;
    s32 NumberOfSegments = 0;
    std::vector<f32> PointDistances;
    f32 Length = 0.0f;
    std::vector<Kelto_Quat> PointRotations;
    // Empty for none.
    std::vector<f32> SampleDistances;
    Kelto_String TrackName;

private:
    bool IsEmpty() const { return NumberOfPivots <= 0; }
    bool IsSinglePoint() const { return NumberOfPivots == 1; }
    bool IsStraight(s32 iSegment) const { return (PointFlags[(size_t)iSegment] & POINT_STRAIGHT) != 0; }
    f32 Hold(s32 iPoint) const { return PointDurations.empty() ? 0.0f : PointDurations[(size_t)iPoint]; }
    void ComputeEndPivots();
    Kelto_Vector_3 EvaluateSegment(s32 i, f32 u) const;
    // The rotation at fraction u of segment i, between its two points' rotations; an empty
    // track gives the identity and a single point its own rotation.
    void RotationInSegment(s32 i, f32 u, Kelto_Matrix_3x3& rxOut) const;
    void FindSegmentByTime(f32 t, f32& u, s32& i, u32 uIgnore) const;
    void FindSegmentByDistance(f32 d, f32& u, s32& i) const;
    // The arc-length correction of u in segment i for the distance reached.
    f32 CorrectBySamples(s32 i, f32 fTarget, f32 u) const;
    bool BlendFactor(f32 t, const Kelto_Cutscene_Track* pxNext, f32& x) const;
    void Orientation(const Kelto_Vector_3& xDirection, const Kelto_Matrix_3x3& xRotation, Kelto_Matrix_3x3& rxOut) const;
};

#endif
