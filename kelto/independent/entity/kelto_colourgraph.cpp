/*
 * Reads colours from a borrowed graph, answering opaque white where there is no sample to give.
 */
#include "kelto/independent/entity/kelto_colourgraph.h"

#include "kelto/independent/debugging/kelto_assert.h"

Kelto_RGBA Kelto_ColourGraph::Evaluate(f32 fT) const
{
    if (GetNumDiscreteSamples() == 0)
        return Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // For example, 1.5 is evaluated as 1 and -0.2 as 0.
    const f32 fClamped = fT < 0.0f ? 0.0f : (fT > 1.0f ? 1.0f : fT);
    return m_xGraph.EvaluateDiscreteSamples(fClamped);
}

Kelto_RGBA Kelto_ColourGraph::GetDiscreteSample(u32 uIndex) const
{
    KELTO_ASSERT(uIndex < GetNumDiscreteSamples(), "uIndex < GetNumDiscreteSamples()");
    // Tested again after the assert, so a bad index never reaches the array.
    if (uIndex >= GetNumDiscreteSamples())
        return Kelto_RGBA(1.0f, 1.0f, 1.0f, 1.0f);
    return m_xGraph.GetDiscreteSamples()[uIndex];
}
