#ifndef KELTO_GUIMENU_PATH_H
#define KELTO_GUIMENU_PATH_H

// An invisible element holding a 2D curve over the parameter range 0 to 1 and a current
// parameter along it. Its children are laid out shifted by the curve's point at the current
// parameter, so moving the parameter slides them along the curve: sliders, list boxes and
// grids use a path as the track of a thumb or as the line their entries scroll along, and turn
// a pointer position back into a parameter. The curve is in the coordinates of the authored
// rectangle and is scaled to the screen rectangle.
//
// Threads: main thread (read on the data file's thread under the GUI lock).

#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/guimenu/kelto_guimenu_element.h"

class Kelto_GUIMenu_Element_Path : public Kelto_GUIMenu_Element_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 1;
    // Evaluations of the search that turns a point into a parameter on a curve of three or more points.
    static constexpr u32 PARAMETER_SEARCH_STEPS = 100;

    Kelto_GUIMenu_Element_Path();
    ~Kelto_GUIMenu_Element_Path() override;

    // The curve through the points, spaced evenly in the parameter. Fewer than two points are
    // reported; with none the path is left without a curve, with one the curve runs from that
    // point to itself.
    void SetPointArray(const Kelto_Vector_2* pxPoints, u32 uPointCount);
    // Sets the current parameter and lays the path out again, which moves the children.
    void SetParameter(f32 fParameter);
    f32 GetParameter() const { return m_fParameter; }
    // The parameter whose point lies nearest to a screen point.
    f32 GetParameterFromPoint(const Kelto_Vector_2& xPoint, bool bClamp) const;
    // The curve's point at a parameter, scaled from the authored to the screen rectangle.
    Kelto_Vector_2 PointAt(f32 fParameter) const;
    // Under a list box, a two-point curve is moved so that content as tall as the children's
    // span travels from the top to the bottom of the path without leaving it.
    void FitToListBox();
    // Point uIndex of the curve (0 the first); reported and (0, 0) without one.
    Kelto_Vector_2 GetPoint(u32 uIndex) const;
    u32 GetPointCount() const;
    const Kelto_Graph<Kelto_Vector_2>* GetPath() const { return m_pxPath; }

    // The names the widgets use.
    void SetPathPosition(f32 fParameter) { SetParameter(fParameter); }
    f32 GetPathPosition() const { return GetParameter(); }
    f32 ProjectPoint(const Kelto_Vector_2& xPoint, bool bClamp) const { return GetParameterFromPoint(xPoint, bClamp); }

    // Only the children are updated: a path has no display conditions, commands or animators
    // of its own that run.
    void Update(f32 fDeltaTime) override;
    // Each child with the render flags added; nothing of its own, no hidden test.
    void Render(u32 uState) override;
    void Render(u32 uState, const Kelto_Rect& xRect) override;
    Kelto_Vector_2 GetScrollOffset() const override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;

private:
    void CopyCurve(const Kelto_GUIMenu_Element_Path& rxSource);
    void FreeCurve();

    Kelto_Graph<Kelto_Vector_2>* m_pxPath = nullptr;
    f32 m_fParameter = 0.0f;
};

#endif
