#ifndef KELTO_COLOURGRAPH_H
#define KELTO_COLOURGRAPH_H

// RGBA values as discrete samples over [0, 1]: the colour curves of the parts that tint their
// neighbours. A view over a curve that its owner keeps.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_rgba.h"

class Kelto_ColourGraph
{
public:
    explicit Kelto_ColourGraph(const Kelto_Graph<Kelto_RGBA>& xGraph) : m_xGraph(xGraph) {}

    // t is held to [0, 1]; opaque white without samples.
    Kelto_RGBA Evaluate(f32 fT) const;
    u32 GetNumDiscreteSamples() const { return m_xGraph.GetNumberOfDiscreteSamples(); }
    // Reports an index past the samples and answers with opaque white.
    Kelto_RGBA GetDiscreteSample(u32 uIndex) const;

private:
    const Kelto_Graph<Kelto_RGBA>& m_xGraph;
};

#endif
