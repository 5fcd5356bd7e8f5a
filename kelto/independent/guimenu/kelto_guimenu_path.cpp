/*
 * Builds a curve from points or from a chunk stream, evaluates it at a parameter and inverts it
 * for a screen point. Curve coordinates are authored units, so positions are scaled by the ratio
 * of the screen rectangle to the authored one on the way out and by its inverse on the way in.
 * SetParameter stores the parameter and calls Resize, which asks GetScrollOffset how far to shift
 * the children. The element owns its curve through m_pxPath, and a null pointer means no curve,
 * which the methods answer with zero values or an early return.
 */
#include "kelto/independent/guimenu/kelto_guimenu_path.h"

#include <cmath>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/guimenu/kelto_guimenu_factory.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

namespace
{
// The sign is kept, so a flipped rectangle gives a negative width that the callers' tests against
// zero turn away.
f32 PathWidth(const Kelto_Rect& x)
{
    return x.x1 - x.x0;
}
f32 PathHeight(const Kelto_Rect& x)
{
    return x.y1 - x.y0;
}
} // namespace

Kelto_GUIMenu_Element_Path::Kelto_GUIMenu_Element_Path()
{
    SetType(KELTO_GUIMENU_TYPEID_ELEMENT_PATH);
}

Kelto_GUIMenu_Element_Path::~Kelto_GUIMenu_Element_Path()
{
    FreeCurve();
}

void Kelto_GUIMenu_Element_Path::FreeCurve()
{
    delete m_pxPath;
    // The null matters beyond the destructor: the reads and copies that follow FreeCurve may leave
    // the path without a curve, and the other methods test the pointer.
    m_pxPath = nullptr;
}

void Kelto_GUIMenu_Element_Path::SetPointArray(const Kelto_Vector_2* pxPoints, u32 uPointCount)
{
    KELTO_ASSERT(uPointCount >= 2, "Kelto_GUIMenu_Element_Path::SetPointArray - uPointCount < 2, needs to be 2 or more points");
    FreeCurve();
    // With no point there is nothing to build a curve from; the path is left without one.
    if (uPointCount == 0 || !pxPoints)
        return;
    // The constructor takes the two end points at parameters 0 and 1, so the loop below adds only
    // the inner ones. Five points give a step of 0.25 and inner points at 0.25, 0.5 and 0.75.
    m_pxPath = KELTO_NEW Kelto_Graph<Kelto_Vector_2>(uPointCount, pxPoints[0], pxPoints[uPointCount - 1], 0.0f, 1.0f);
    if (uPointCount > 2)
    {
        const f32 fStep = 1.0f / static_cast<f32>(uPointCount - 1);
        for (u32 i = 1; i + 1 < uPointCount; ++i)
            m_pxPath->AddControlPoint(pxPoints[i], static_cast<f32>(i) * fStep);
        m_pxPath->Finalise();
    }
}

void Kelto_GUIMenu_Element_Path::SetParameter(f32 fParameter)
{
    // This has to be stored before Resize runs, because Resize reads it back through
    // GetScrollOffset.
    m_fParameter = fParameter;
    // A copy is used because Resize overwrites m_xScreenRect while it still reads its argument.
    // With a virtual scale of 2, a stored x0 of 200 is passed as 100 and comes out as 200 again.
    Kelto_Rect xRect = GetScreenRect();
    // Resize applies the virtual scale again.
    if (Kelto_GUIMenu_System::HasVirtualResolution())
    {
        const Kelto_Vector_2 xScale = Kelto_GUIMenu_System::GetVirtualScale();
        if (xScale.x != 0.0f)
        {
            xRect.x0 /= xScale.x;
            xRect.x1 /= xScale.x;
        }
        if (xScale.y != 0.0f)
        {
            xRect.y0 /= xScale.y;
            xRect.y1 /= xScale.y;
        }
    }
    Resize(xRect);
}

Kelto_Vector_2 Kelto_GUIMenu_Element_Path::PointAt(f32 fParameter) const
{
    if (!m_pxPath)
        return Kelto_Vector_2(0.0f, 0.0f);
    const Kelto_Rect& xRect = GetRect();
    const f32 fWidth = PathWidth(xRect);
    const f32 fHeight = PathHeight(xRect);
    if (fWidth <= 0.0f || fHeight <= 0.0f)
        return Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 xPoint = m_pxPath->Evaluate(fParameter);
    const Kelto_Rect& xScreen = GetScreenRect();
    // Before the first layout the screen rectangle has no extent, and the point stays in authored
    // units. Afterwards a curve x of 30 on a path authored 100 wide and shown 200 wide becomes 60.
    if (PathWidth(xScreen) > 0.0f || PathHeight(xScreen) > 0.0f)
    {
        xPoint.x *= PathWidth(xScreen) / fWidth;
        xPoint.y *= PathHeight(xScreen) / fHeight;
    }
    return xPoint;
}

f32 Kelto_GUIMenu_Element_Path::GetParameterFromPoint(const Kelto_Vector_2& xPoint, bool bClamp) const
{
    const Kelto_Rect& xScreen = GetScreenRect();
    if (!m_pxPath || PathWidth(xScreen) <= 0.0f || PathHeight(xScreen) <= 0.0f)
        return 0.0f;
    // The screen point is brought into the curve's authored units, the inverse of the scaling in
    // PointAt, so that both can be compared.
    Kelto_Vector_2 q = xPoint - GetScreenPosition();
    q.x *= PathWidth(GetRect()) / PathWidth(xScreen);
    q.y *= PathHeight(GetRect()) / PathHeight(xScreen);

    // With two samples the curve is a straight line and the point is projected onto it. For a line
    // from (0, 0) to (100, 0), the point (25, 40) gives 2500 / 10000 = 0.25.
    if (m_pxPath->GetNumberOfDiscreteSamples() <= 2)
    {
        const Kelto_Vector_2 a = m_pxPath->Evaluate(0.0f);
        const Kelto_Vector_2 s = m_pxPath->Evaluate(1.0f) - a;
        const f32 fLengthSquared = s.x * s.x + s.y * s.y;
        // Both ends coincide, and the division below would be by zero.
        if (fLengthSquared <= 0.0f)
            return 0.0f;
        const Kelto_Vector_2 d = q - a;
        f32 t = (d.x * s.x + d.y * s.y) / fLengthSquared;
        if (bClamp)
            t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return t;
    }

    // A curve is sampled at 101 evenly spaced parameters, both ends included, so the answer is a
    // multiple of 0.01. The strict comparison keeps the lowest parameter on a tie, and bClamp has
    // no effect since the samples stay within 0 to 1.
    f32 fBest = 1e30f;
    f32 fBestT = 0.0f;
    for (u32 i = 0; i <= PARAMETER_SEARCH_STEPS; ++i)
    {
        const f32 t = static_cast<f32>(i) / static_cast<f32>(PARAMETER_SEARCH_STEPS);
        const Kelto_Vector_2 d = m_pxPath->Evaluate(t) - q;
        const f32 fDistance = d.x * d.x + d.y * d.y;
        if (fDistance < fBest)
        {
            fBest = fDistance;
            fBestT = t;
        }
    }
    return fBestT;
}

void Kelto_GUIMenu_Element_Path::FitToListBox()
{
    Kelto_GUIMenu_Root* pxParent = GetParent();
    if (!pxParent || pxParent->GetType() != KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX || !m_pxPath ||
        m_pxPath->GetNumberOfDiscreteSamples() != 2 || !m_pxPath->GetDiscreteSamples())
        return;
    f32 fTop = 1000000.0f;
    f32 fBottom = -10000000.0f;
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
    {
        const Kelto_GUIMenu_Root* pxChild = GetContainerPart(u);
        if (!pxChild)
            continue;
        const Kelto_Rect& xRect = pxChild->GetRect();
        fTop = std::fmin(fTop, std::fmin(xRect.y0, xRect.y1));
        fBottom = std::fmax(fBottom, std::fmax(xRect.y0, xRect.y1));
    }
    // Children spanning y 0 to 40 in a path 200 high give a half of 20, so the line runs from y 20
    // to y 180. The x values of both ends are kept.
    const f32 fHalf = (fBottom - fTop) * 0.5f;
    Kelto_Vector_2 xStart = m_pxPath->GetDiscreteSamples()[0];
    Kelto_Vector_2 xEnd = m_pxPath->GetDiscreteSamples()[1];
    xStart.y = fHalf;
    xEnd.y = PathHeight(GetRect()) - fHalf;
    m_pxPath->SetLinear(2, xStart, xEnd, 0.0f, 1.0f);
}

Kelto_Vector_2 Kelto_GUIMenu_Element_Path::GetPoint(u32 uIndex) const
{
    if (!m_pxPath)
    {
        KELTO_ASSERT(m_pxPath, "No path");
        return Kelto_Vector_2(0.0f, 0.0f);
    }
    // The first key is the phantom before the start.
    const Kelto_GraphControlPoint<Kelto_Vector_2>* pxPoint = m_pxPath->GetControlPoints();
    if (!(pxPoint && pxPoint->m_pxNext))
    {
        KELTO_ASSERT(pxPoint && pxPoint->m_pxNext, "No points in path");
        return Kelto_Vector_2(0.0f, 0.0f);
    }
    pxPoint = pxPoint->m_pxNext;
    // The last key is the phantom after the end: a walk that reaches it went past the points.
    for (u32 u = 0; u < uIndex; ++u)
    {
        // With three points the keys are phantom, 0, 1, 2, phantom. Index 2 stops on the last
        // point, while index 3 lands on the closing phantom, which has no successor.
        pxPoint = pxPoint->m_pxNext;
        if (!pxPoint || !pxPoint->m_pxNext)
        {
            KELTO_ASSERT(pxPoint && pxPoint->m_pxNext, "Reached end of point list");
            return Kelto_Vector_2(0.0f, 0.0f);
        }
    }
    return pxPoint->m_xValue;
}

u32 Kelto_GUIMenu_Element_Path::GetPointCount() const
{
    if (!m_pxPath)
        return 0;
    u32 uKeys = 0;
    for (const Kelto_GraphControlPoint<Kelto_Vector_2>* p = m_pxPath->GetControlPoints(); p; p = p->m_pxNext)
        ++uKeys;
    // The two phantom keys are taken off, and the test stops the unsigned subtraction from
    // wrapping on a shorter list.
    return uKeys >= 2 ? uKeys - 2 : 0;
}

void Kelto_GUIMenu_Element_Path::Update(f32 fDeltaTime)
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            pxChild->Update(fDeltaTime);
}

void Kelto_GUIMenu_Element_Path::Render(u32 uState)
{
    for (u32 u = 0; u < GetContainerPartCount(); ++u)
        if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
            pxChild->Render(uState | GetRenderFlags());
}

void Kelto_GUIMenu_Element_Path::Render(u32, const Kelto_Rect&)
{
}

Kelto_Vector_2 Kelto_GUIMenu_Element_Path::GetScrollOffset() const
{
    // Measuring from the start leaves the children at their authored place at parameter 0,
    // wherever the curve begins. A line from x 10 to x 110 at parameter 0.5 shifts them by 60 - 10
    // = 50.
    return PointAt(m_fParameter) - PointAt(0.0f);
}

void Kelto_GUIMenu_Element_Path::CopyCurve(const Kelto_GUIMenu_Element_Path& rxSource)
{
    // Copying from itself would free the curve before it is read.
    if (&rxSource == this)
        return;
    FreeCurve();
    if (rxSource.m_pxPath)
        m_pxPath = KELTO_NEW Kelto_Graph<Kelto_Vector_2>(*rxSource.m_pxPath);
    m_fParameter = rxSource.m_fParameter;
}

void Kelto_GUIMenu_Element_Path::Copy(const Kelto_GUIMenu_Root* pxSource)
{
    Kelto_GUIMenu_Element_Base::Copy(pxSource);
    if (pxSource && pxSource->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH)
        CopyCurve(*static_cast<const Kelto_GUIMenu_Element_Path*>(pxSource));
}

void Kelto_GUIMenu_Element_Path::CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart)
{
    Kelto_GUIMenu_Element_Base::CopyPart(pxSource, ePart);
    // The curve and its parameter travel with the colour part; the type test is what makes the
    // cast valid.
    if (pxSource && pxSource->GetType() == KELTO_GUIMENU_TYPEID_ELEMENT_PATH && ePart == COPY_PART_COLOUR)
        CopyCurve(*static_cast<const Kelto_GUIMenu_Element_Path*>(pxSource));
}

bool Kelto_GUIMenu_Element_Path::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent,
                                                     u32 uVersion)
{
    if (!Kelto_GUIMenu_Element_Base::ReadFromChunkStream(rxStream, pxParent, uVersion))
        return false;
    FreeCurve();
    if (uVersion >= 1)
    {
        m_pxPath = KELTO_NEW Kelto_Graph<Kelto_Vector_2>;
        if (!m_pxPath->ReadFromChunkStream(rxStream))
        {
            // A curve that was read only in part is dropped, so the path does not keep it after
            // the failure.
            FreeCurve();
            return false;
        }
    }
    else
    {
        // The old three-component curve is read past and dropped.
        Kelto_Graph<Kelto_Vector_3> xOld;
        // The old curve still has to be read, because the children follow it in the stream.
        const bool bRead = xOld.ReadFromChunkStream(rxStream);
        KELTO_ASSERT(false, "this version of path not supported outside of tools - please re-export");
        if (!bRead)
            return false;
    }
    if (!Kelto_GUIMenu_Factory::ReadContainerParts(rxStream, this))
        return false;
    if (uVersion == 0)
    {
        const Kelto_Vector_2 xStart = PointAt(0.0f);
        for (u32 u = 0; u < GetContainerPartCount(); ++u)
            if (Kelto_GUIMenu_Root* pxChild = GetContainerPart(u))
                pxChild->SetPosition(pxChild->GetPosition() + xStart);
    }
    return true;
}
