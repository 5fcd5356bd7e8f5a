#ifndef KELTO_AUDIO_GRAPH_H
#define KELTO_AUDIO_GRAPH_H

// The audio's small piecewise-linear curve: a short list of (x, y) points in ascending x,
// linear between points and flat beyond the end points. Distance attenuation of sound events
// and the fades of music transitions are shaped by it. Curves live inside their owners'
// chunks (no chunk header of their own):
//   u32 version 0, u32 count, then per point u32 version 0, f32 x, f32 y, a tools-data byte
//   (2 more bytes follow a non-zero one).

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Audio_Graph_Point : public Kelto_Vector_2
{
public:
    Kelto_Audio_Graph_Point() : Kelto_Vector_2(0.0f, 0.0f) {}
    Kelto_Audio_Graph_Point(f32 fX, f32 fY) : Kelto_Vector_2(fX, fY) {}

    // False when the record's version is unknown (reported; only the version was read) or the
    // stream ended inside it.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, bool bSaveToolsData) const;
};
using Kelto_Audio_GraphPoint = Kelto_Audio_Graph_Point;

class Kelto_Audio_Graph
{
public:
    static const u32 DEFAULT_CAPACITY = 16;
    static const u32 MAX_ADDED_POINTS = 16;
    static const u32 CONVERSION_SAMPLES = 8;

    Kelto_Audio_Graph();
    explicit Kelto_Audio_Graph(Kelto_Chunk_Stream& xStream);
    // Samples the older curve at 8 even steps of its x range, x scaled by fXScale.
    Kelto_Audio_Graph(const Kelto_Graph<float>* pxFromKeltoGraph, f32 fXScale);
    Kelto_Audio_Graph(const Kelto_Audio_Graph& xOther);
    Kelto_Audio_Graph& operator=(const Kelto_Audio_Graph& xOther);
    ~Kelto_Audio_Graph() {}

    f32 Evaluate(f32 fX) const;
    // Refused when the curve already holds 16 points (or its room is used up).
    bool AddPoint(f32 fX, f32 fY);
    void RemoveAllPoints() { m_xPoints.Clear(); }

    u32 GetNumPoints() const { return m_xPoints.GetSize(); }
    u32 GetCapacity() const { return m_xPoints.GetCapacity(); }
    const Kelto_Audio_Graph_Point* GetPoint(u32 uIndex) const
    {
        return uIndex < m_xPoints.GetSize() ? &m_xPoints[uIndex] : nullptr;
    }
    f32 GetMinX() const;
    f32 GetMaxX() const;
    f32 GetMinY() const;
    f32 GetMaxY() const;
    f32 GetPlateauStartX() const;

    // False when the curve's version is unknown (reported, the curve keeps its points), the
    // count cannot fit the bytes left, or a point could not be read; the points are in the
    // stored order.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream, bool bSaveToolsData) const;

private:
    Kelto_Collection_Vector<Kelto_Audio_Graph_Point> m_xPoints;
};

#endif
