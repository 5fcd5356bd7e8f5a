#ifndef KELTO_DEBUGLINERENDER_H
#define KELTO_DEBUGLINERENDER_H

// A fixed-capacity store of coloured 3D lines that debug code fills with lines
// and wire shapes and then renders in one go through the platform's line hook.
// The concrete buffer decides when lines are drawn and forgotten. Callers own
// their buffer and hand it to the shape operations.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"

class Kelto_AVector3;
class Kelto_AMatrix3x3;
class Kelto_Matrix_3x3;
class Kelto_Quat;
class Kelto_Bounding_Box;
class Kelto_OBB;
class Kelto_Frustum;

// Shape geometry shared with the debug overlay.
// The lines of an arrow (shaft or cross, then four head lines to the tip) into
// axLines as start/end pairs; returns the number of lines (5, or 7 with a cross).
int Kelto_DebugGeometry_Arrow(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, float fHeadProportion,
                              float fCrossSize, Kelto_Vector_3 axLines[14]);
// Corner i takes the maximum x when bit 0 is set, y by bit 1, z by bit 2; then M·corner + position.
void Kelto_DebugGeometry_BoxCorners(const Kelto_Vector_3& rxMin, const Kelto_Vector_3& rxMax,
                                    const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& rxOrientation,
                                    Kelto_Vector_3 axCorners[8]);
extern const u8 KELTO_DEBUG_BOX_EDGES[12][2];
// Corner i = centre + (+-x, +-y, +-z) times the orientation rows, minus on x for bit 0, y bit 1, z bit 2.
void Kelto_DebugGeometry_OBBCorners(const Kelto_AVector3& rxCentre, const Kelto_AVector3& rxHalfExtents,
                                    const Kelto_AMatrix3x3& rxRows, Kelto_AVector3 axCorners[8]);
extern const u8 KELTO_DEBUG_OBB_EDGES[12][2];

// Capacities from here on would overflow a 32-bit byte count; such a buffer gets no lines.
static const u32 KELTO_DEBUGLINES_MAX_CAPACITY = 153391690u;

class Kelto_DebugLineRender
{
public:
    explicit Kelto_DebugLineRender(u32 uCapacity);
    virtual ~Kelto_DebugLineRender();
    Kelto_DebugLineRender(const Kelto_DebugLineRender&) = delete;
    Kelto_DebugLineRender& operator=(const Kelto_DebugLineRender&) = delete;

    virtual void Clear();
    virtual void Update(float fElapsedSeconds) = 0;
    virtual void Render() = 0;
    virtual bool IsFinished() = 0;

    // 1 when stored, 0 (reported) when the buffer is full.
    int AddLine(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB);
    int AddLine(const Kelto_AVector3& rxStart, const Kelto_AVector3& rxEnd, u32 uARGB);
    // Hands every stored line to the platform with its alpha scaled; the lines stay stored.
    void RenderLines(float fAlphaFactor);

    // Each returns the number of lines actually stored.
    int AddArrow(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB, float fHeadProportion,
                 float fCrossSize);
    int AddArrow(const Kelto_AVector3& rxStart, const Kelto_AVector3& rxEnd, u32 uARGB, float fHeadProportion,
                 float fCrossSize);
    int AddAxes(const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& rxOrientation, float fScale, float fAlpha);
    int AddAxes(const Kelto_AVector3& rxPosition, const Kelto_AMatrix3x3& rxOrientation, float fScale, float fAlpha);
    int AddCross(const Kelto_Vector_3& rxPosition, u32 uARGB, float fSize);
    int AddCylinder(const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation, float fRadius, float fHeight,
                    u32 uARGB, u32 uSegments);
    int AddBox(const Kelto_Bounding_Box& rxBox, const Kelto_Vector_3& rxPosition, const Kelto_Matrix_3x3& rxOrientation,
               u32 uARGB);
    // The 12 edges between the frustum's corners placed at the position and orientation.
    int AddFrustum(const Kelto_Frustum& rxFrustum, const Kelto_Vector_3& rxPosition,
                   const Kelto_Matrix_3x3& rxOrientation, u32 uARGB);
    int AddOBB(const Kelto_OBB& rxBox, u32 uARGB);
    int AddSphere(const Kelto_Vector_3& rxCentre, float fRadius, u32 uARGB, u32 uSegments, u32 uRings);

    u32 GetNumLines() const { return m_uNumLines; }
    u32 GetMaxLines() const { return m_uMaxLines; }
    const Kelto_DebugLineRecord& GetLine(u32 uIndex) const { return m_pxLines[uIndex]; }

protected:
    u32 m_uNumLines;
    u32 m_uMaxLines;
    Kelto_DebugLineRecord* m_pxLines;
    u32 m_uUnused;
};

// Drawn once and forgotten: Render draws every line and clears the buffer.
class Kelto_DebugLineRender_SingleFrame : public Kelto_DebugLineRender
{
public:
    explicit Kelto_DebugLineRender_SingleFrame(u32 uCapacity) : Kelto_DebugLineRender(uCapacity) {}
    void Update(float) override {}
    void Render() override;
    bool IsFinished() override { return false; }
};

// Shown after a delay for a time, fading out over its last seconds.
class Kelto_DebugLineRender_Timed : public Kelto_DebugLineRender
{
public:
    Kelto_DebugLineRender_Timed(u32 uCapacity, float fDelay, float fTime, float fFadeDuration)
        : Kelto_DebugLineRender(uCapacity), m_fDelay(fDelay), m_fRemaining(fTime), m_fFadeDuration(fFadeDuration)
    {
    }
    void Update(float fElapsedSeconds) override;
    void Render() override;
    bool IsFinished() override { return m_fDelay <= 0.0f && m_fRemaining <= 0.0f; }
    void Reset();

private:
    float m_fDelay;
    float m_fRemaining;
    float m_fFadeDuration;
};

#endif
