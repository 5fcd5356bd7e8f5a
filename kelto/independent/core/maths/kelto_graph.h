#ifndef KELTO_GRAPH_H
#define KELTO_GRAPH_H

// Tunable curve y = f(x). The tools shape it with control points through which
// a Catmull-Rom spline runs; data files carry only evenly spaced samples of
// that curve, which the run time interpolates linearly. A graph constructed at
// run time is the straight line between its two ends until samples are read.
//
// Instantiated for float, Kelto_Vector_2, Kelto_Vector_3 and Kelto_RGBA;
// another value type needs per-component + - and a scale by float, and the
// clamp helpers of the source.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Vector_2;
class Kelto_Vector_3;
class Kelto_RGBA;

static const u32 KELTO_GRAPH_CHUNK_FLAG_SAMPLES = 1u;

template <class T>
class Kelto_GraphControlPoint
{
public:
    Kelto_GraphControlPoint(const T& xValue, float fX) : m_xValue(xValue), m_fX(fX), m_pxNext(nullptr), m_pxPrevious(nullptr) {}

    T m_xValue;
    float m_fX;
    Kelto_GraphControlPoint* m_pxNext;
    Kelto_GraphControlPoint* m_pxPrevious;
};

template <class T>
class Kelto_GraphSourceData
{
public:
    enum : u32
    {
        CLAMP_MIN = 1u,
        CLAMP_MAX = 2u,
    };

    Kelto_GraphSourceData() : m_pxFirstControlPoint(nullptr), m_fClampMin(0.0f), m_fClampMax(0.0f), m_uClampFlags(0) {}
    // The list is owned point by point; freed without recursion.
    ~Kelto_GraphSourceData()
    {
        while (m_pxFirstControlPoint)
        {
            Kelto_GraphControlPoint<T>* pxNext = m_pxFirstControlPoint->m_pxNext;
            delete m_pxFirstControlPoint;
            m_pxFirstControlPoint = pxNext;
        }
    }
    Kelto_GraphSourceData(const Kelto_GraphSourceData&) = delete;
    Kelto_GraphSourceData& operator=(const Kelto_GraphSourceData&) = delete;

    Kelto_GraphControlPoint<T>* m_pxFirstControlPoint;
    float m_fClampMin;
    float m_fClampMax;
    u32 m_uClampFlags;
};

template <class T>
class Kelto_Graph
{
public:
    // Refused when reading: a million samples is far beyond any authored curve.
    static const u32 MAX_SAMPLES = 0x00100000u;

    // No keys and no samples over [0, 1]: the form a curve has until it is read or set.
    Kelto_Graph();
    Kelto_Graph(u32 uNumberOfSamples, const T& xStartValue, const T& xEndValue, float fMinX, float fMaxX);
    Kelto_Graph(const Kelto_Graph& xOther);
    Kelto_Graph& operator=(const Kelto_Graph& xOther);
    ~Kelto_Graph();

    // Frees samples and keys and makes the graph the straight line from (fMinX, start) to
    // (fMaxX, end): four keys (the two ends and an extrapolated point beyond each) and
    // uNumberOfSamples samples taken evenly from fMinX to fMaxX (one sample: the value at x 0).
    void SetLinear(u32 uNumberOfSamples, const T& xStartValue, const T& xEndValue, float fMinX, float fMaxX);
    // The same as SetLinear.
    void Initialise(u32 uNumberOfSamples, const T& xStartValue, const T& xEndValue, float fMinX, float fMaxX);

    Kelto_GraphControlPoint<T>* GetControlPoints() const
    {
        return m_pxGraphSourceData ? m_pxGraphSourceData->m_pxFirstControlPoint : nullptr;
    }
    void AddControlPoint(const T& xValue, float fX);
    // After keys were added: mirrors the two phantom keys on their new neighbours and takes the
    // samples again from the keys.
    void Finalise();
    // Bit 0 clamps below at fMin, bit 1 above at fMax.
    void SetClamping(u32 uFlags, float fMin, float fMax);

    T Evaluate(float fX) const;
    T EvaluateDiscreteSamples(float fX) const;
    // The area under the sampled curve from the start of the x range to fX (trapezoids
    // between neighbouring samples); fX outside the range is reported and held to it.
    T EvaluateIntegral(float fX) const;
    // The mean of the samples with the two end samples weighted one half; one sample as it is;
    // none is reported (0). Curves of floats only.
    T GetAverageValue() const;

    // Replaces the samples with the stored ones (the x range stays the
    // owner's). False, with no samples left, when the record is damaged.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // The sampled form (the run-time one): one sample for a flat curve, the two end values
    // for a straight one made of its four construction keys, otherwise every sample.
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    u32 GetNumberOfDiscreteSamples() const { return m_uNumberOfDiscreteSamples; }
    const T* GetDiscreteSamples() const { return m_pxDiscreteSamples; }
    float GetMinX() const { return m_fMinX; }
    float GetMaxX() const { return m_fMaxX; }

private:
    void FreeAll();
    void RecalculateEndPoints();
    void CopyFrom(const Kelto_Graph& xOther);

    Kelto_GraphSourceData<T>* m_pxGraphSourceData;
    u32 m_uNumberOfDiscreteSamples;
    T* m_pxDiscreteSamples;
    float m_fMinX;
    float m_fMaxX;
};

template <> float Kelto_Graph<float>::GetAverageValue() const;

extern template class Kelto_Graph<float>;
extern template class Kelto_Graph<Kelto_Vector_2>;
extern template class Kelto_Graph<Kelto_Vector_3>;
extern template class Kelto_Graph<Kelto_RGBA>;

#endif
