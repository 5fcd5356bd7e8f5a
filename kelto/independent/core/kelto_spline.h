#ifndef KELTO_SPLINE_H
#define KELTO_SPLINE_H

// The engine's track: a Catmull-Rom curve through control points with the
// cumulative length at every real point, so that positions are found by
// distance. Points 0 and n - 1 are guide points derived from their
// neighbours; the real points are 1 .. n - 2, and segment s runs from point
// s + 1 to point s + 2 over cumulative lengths s .. s + 1.
//
// This file holds the track record (stream form), the point edits with the
// length table they keep, the curve evaluation, the distance queries and the
// oriented form.

#include "kelto/independent/core/maths/kelto_quat.h"

class Kelto_Chunk_Stream;

class Kelto_Spline
{
public:
    Kelto_Spline();
    virtual ~Kelto_Spline();
    Kelto_Spline(const Kelto_Spline&) = delete;
    Kelto_Spline& operator=(const Kelto_Spline&) = delete;

    // The track record. A record that is malformed or runs past the data is
    // reported and leaves the track empty.
    virtual void ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;
    // The track through the given points (count + 2 points with the end points), straight
    // nowhere; a zero count or no points is reported and changes nothing.
    virtual void SetControlPoints(u32 uCount, const Kelto_Vector_3* pxPoints);
    // Points 0 and n - 1 continue the curve's first and last segments (n >= 4).
    virtual void GenerateEndPoints();
    // Inserts a point after point uIndexAfter, which must lie strictly between the end
    // points; false (after the report) otherwise.
    virtual bool InsertControlPoint(u32 uIndexAfter, const Kelto_Vector_3& xPoint);
    // At least three points stay; an index beyond the points is reported.
    virtual void RemoveControlPoint(u32 uIndex);
    // The end points, then the length table (21 samples per curved segment) and the inverse
    // length; with three points or fewer the table stays as it is.
    virtual void Recalculate();

    // The track record itself; false when it was refused (reported, the track left empty). A
    // track too short to have a length is reported, read past and left empty.
    bool ReadTrack(Kelto_Chunk_Stream& xStream);

    // The position between p1 (t = 0) and p2 (t = 1) shaped by p0 and p3; a straight segment
    // is the line p1 p2, and a straight neighbour makes the curve meet it along its line.
    static void CalcCatmullRomPosition(const Kelto_Vector_3& p0, const Kelto_Vector_3& p1, const Kelto_Vector_3& p2,
                                       const Kelto_Vector_3& p3, f32 t, bool bPreviousStraight, bool bThisStraight,
                                       bool bNextStraight, Kelto_Vector_3& xPosition);

    u32 GetNumberOfPoints() const { return m_uNumberOfPoints; }
    const Kelto_Vector_3& GetPoint(u32 uIndex) const;
    u8 GetSegmentFlags(u32 uSegment) const;
    // 1 / total length, 0 for a track of no length.
    float GetInverseLength() const { return m_fInverseLength; }
    // The Catmull-Rom position between points uSegment + 1 and uSegment + 2 (fraction 0 to 1).
    void GetSegmentPosition(u32 uSegment, float fFraction, Kelto_Vector_3& xPosition) const;
    float GetTotalLength() const;
    float GetCumulativeLength(u32 uIndex) const;
    // Finds the segment holding a distance (clamped to the track) and the
    // fraction of it covered; returns the clamped distance.
    float GetSegmentAtDistance(float fDistance, float& fFraction, u32& uSegment) const;
    void CopyFrom(const Kelto_Spline& xOther);

protected:
    // Room for n points, n - 2 lengths and n - 2 flags; the contents are unset.
    void SetNumberOfPoints(u32 uNumberOfPoints);

    u32 m_uNumberOfPoints;
    // The three collections of the track, each sized with the point count.
    Kelto_Vector_3* m_pxPositions;
    float* m_pfCumulativeLengths;
    // Bit 0: the segment starting at point k + 1 is a straight line.
    u8* m_pucSegmentFlags;
    float m_fInverseLength;
};

// A track with one orientation per real point, so that an object moving
// along it also turns.
class Kelto_OrientedSpline : public Kelto_Spline
{
public:
    Kelto_OrientedSpline();
    ~Kelto_OrientedSpline() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The orientation at real point uIndex + 1; identity (after the report) out of range.
    Kelto_Quat GetOrientation(u32 uIndex) const;
    // Returns the clamped distance.
    float GetPositionAndOrientation(float fDistance, Kelto_Vector_3& xPosition, Kelto_Quat& xOrientation) const;
    void CopyFrom(const Kelto_OrientedSpline& xOther);

protected:
    void ClearOrientations();

    Kelto_Quat* m_pxOrientations;
    u32 m_uNumberOfOrientations;
};

#endif
