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

    // 0 before the start, the maximum beyond the end, the ramp or the curve between.
    f32 GetDensity(f32 fDistance) const;
    // Colour and distances move towards the other set; the curve settings stay this set's.
    void Lerp(const Kelto_Fog_Parameters& xOther, f32 fWeight);
    // Frees the curve and keeps the flag, as a level's end leaves the sets.
    void FreeCurve();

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

// The fog the renderer uses (current) and the fog the level's data set (level). Main thread
// only; every change of the current set is passed on to the platform.
class Kelto_Fog
{
public:
    static void Initialise() {}
    static void Reset();
    static void Shutdown();

    static void SetEnabled(bool bEnabled);
    static bool IsEnabled();
    // Enabled and some density to draw.
    static bool IsActive();

    // With bCurrentOnly the level set keeps its value.
    static void SetColour(const Kelto_Vector_3& xColour, bool bCurrentOnly = false);
    static void SetColour(f32 fRed, f32 fGreen, f32 fBlue, bool bCurrentOnly = false);
    static void SetStart(f32 fStart, bool bCurrentOnly = false);
    static void SetEnd(f32 fEnd, bool bCurrentOnly = false);
    static void SetMaxDensity(f32 fMaxDensity, bool bCurrentOnly = false);
    static void SetBlendFactor(f32 fBlendFactor, bool bCurrentOnly = false);
    static void SetCurvePoint(const Kelto_Vector_2& xPoint, bool bCurrentOnly = false);
    static void SetUseCurve(bool bUseCurve);

    // Weight 0 leaves the current set, 1 copies the parameters, between lerps towards them.
    static void BlendTowards(const Kelto_Fog_Parameters& xParameters, f32 fWeight);
    static void SetCurrent(const Kelto_Fog_Parameters& xParameters);
    static void SetLevelFog(const Kelto_Fog_Parameters& xParameters);
    static const Kelto_Fog_Parameters& GetCurrent();
    static const Kelto_Fog_Parameters& GetLevelFog();
    static f32 GetCurrentMaxDensity();
    // 0 while fog is off.
    static f32 GetDensity(f32 fDistance);

    // The fog's share of the deferred-shading render step.
    static void Render();

    // Lets "FOG " chunks set the two sets and the flags.
    static void InstallChunkTarget();
    // Both sets back to their defaults and fog off (tests).
    static void ResetModule();
};

#endif
