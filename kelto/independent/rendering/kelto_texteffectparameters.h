#ifndef KELTO_TEXTEFFECTPARAMETERS_H
#define KELTO_TEXTEFFECTPARAMETERS_H

// Optional effects of a GUI text: read from the element's data and copied into the global
// block before the text is drawn. The platform font renderer takes its values from there; on
// the console server it draws nothing, so the values are carried unchanged.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_rgba.h"

class Kelto_Chunk_Stream;

class Kelto_TextEffectParameters
{
public:
    // Versions 0 to 2; a later version reads like 2.
    void Read(Kelto_Chunk_Stream& rxStream);
    bool operator==(const Kelto_TextEffectParameters& rxOther) const;

    // The block the element drawing now installed.
    static Kelto_TextEffectParameters& GetCurrent();

    bool m_bFirstEffect = false;
    bool m_bSecondEffect = true;
    bool m_bThirdEffect = false;
    float m_fSecondEffectSize = 0.05f;
    float m_fFirstEffectSize = 0.015f;
    Kelto_RGBA m_xFirstEffectColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f);
    float m_afThirdEffectValues[2] = {0.3f, 0.5f};
    Kelto_RGBA m_xThirdEffectColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f);
    float m_fThirdEffectValue = 1.0f;
    float m_fGeneralValue = 0.5f;
    bool m_bFifthEffect = false;
    bool m_bFourthEffect = false;
    float m_afFourthEffectValues[4] = {0.0f, 0.0f, 0.3f, 0.6f};
    Kelto_RGBA m_xFourthEffectColour = Kelto_RGBA(0.0f, 0.0f, 0.0f, 1.0f);
};

// The menu elements' name of the record: the depth-field font settings. Their fields in order are
// the outline switch, a second switch, the outer-glow switch, a value, the outline thickness and
// colour, the outer glow's minimum and maximum, colour and inner alpha, the render tolerance, the
// separate-glow-pass switch, the drop-shadow switch, the drop shadow's offset (the first two
// fourth effect values), minimum and maximum (the last two) and colour.
using Kelto_Font_DFSettings = Kelto_TextEffectParameters;

#endif
