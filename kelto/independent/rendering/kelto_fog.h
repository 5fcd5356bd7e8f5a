#ifndef KELTO_FOG_H
#define KELTO_FOG_H

// One set of distance-fog settings, as level fog, effect volumes and the sky
// carry it inside their own data: colour, the distance range over which fog
// builds up, its maximum density, a blend factor and an optional density curve.

#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;

class Kelto_Fog_Parameters
{
public:
    static constexpr u32 CHUNK_VERSION = 1;

    Kelto_Fog_Parameters();
    Kelto_Fog_Parameters(const Kelto_Fog_Parameters& xOther);
    ~Kelto_Fog_Parameters();
    // Deep: the curve is copied as a graph of its own.
    Kelto_Fog_Parameters& operator=(const Kelto_Fog_Parameters& xOther);

    // False (reported) for a version above 1, with the parameters unchanged.
    bool Read(Kelto_Chunk_Stream& xStream);
    void Write(Kelto_Chunk_Stream& xStream) const;

    void SetColour(const Kelto_RGBA& xColour);
    void SetStart(f32 fStart);
    void SetEnd(f32 fEnd);
    void SetMaxDensity(f32 fMaxDensity) { m_fMaxDensity = fMaxDensity; }
    // Held to 0..1 (reported outside it).
    void SetBlendFactor(f32 fBlendFactor);
    // Setting builds the density curve from the curve point, clearing frees it.
    void SetUseCurve(bool bUseCurve);
    // A curve that exists is built again through the new point.
    void SetCurvePoint(const Kelto_Vector_2& xPoint);

    const Kelto_RGBA& GetColour() const { return m_xColour; }
    u32 GetPackedColour() const { return m_uPackedColour; }
    f32 GetStart() const { return m_fStart; }
    f32 GetEnd() const { return m_fEnd; }
    f32 GetMaxDensity() const { return m_fMaxDensity; }
    f32 GetInverseRange() const { return m_fInverseRange; }
    f32 GetBlendFactor() const { return m_fBlendFactor; }
    bool GetUseCurve() const { return m_bUseCurve; }
    const Kelto_Vector_2& GetCurvePoint() const { return m_xCurvePoint; }
    const Kelto_Graph<float>* GetCurve() const { return m_pxCurve; }

private:
    void RecalculateInverseRange();
    void BuildCurve();

    Kelto_RGBA m_xColour;
    u32 m_uPackedColour;
    f32 m_fStart;
    f32 m_fEnd;
    f32 m_fMaxDensity;
    f32 m_fInverseRange;
    f32 m_fBlendFactor;
    bool m_bUseCurve;
    Kelto_Vector_2 m_xCurvePoint;
    Kelto_Graph<float>* m_pxCurve;
};

#endif
