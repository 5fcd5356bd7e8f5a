#ifndef TALMOR_FSFX_COMPONENT_USESTENCIL_H
#define TALMOR_FSFX_COMPONENT_USESTENCIL_H

// The game's stencil component (type 1001): two flags, each 0 or 1, that the platform's drawing
// reads; drawing does nothing on this server. Class data of version 1: two u32 flags, of which
// bit 0 is kept.

#include "kelto/independent/fsfx/kelto_fsfx_template.h"

class Talmor_FSFX_Component_UseStencil : public Kelto_FSFX_Component
{
public:
    static const u32 DEFAULT_FLAG_MASK = 127;
    static const u32 PAYLOAD_BYTES = 8;

    Kelto_FSFX_Component* Clone() const override { return new Talmor_FSFX_Component_UseStencil(*this); }
    void Render(f32 /*fIntensity*/) override {}
    void DebugPrint(s32 iX, s32 iY, u32 uColour) const override;
    s32 GetType() const override;
    const char* GetName() const override { return "TLMR - Use Stencil Buffer"; }
    s32 GetVersion() const override { return 1; }
    bool IsEnabledForPlatform(u32 uPlatform) const override { return (m_uFlagMask >> (uPlatform & 31)) & 1; }

    // Reads the header, then the class data.
    void Deserialize(Kelto_Chunk_Stream& rxStream);
    // Reads only within the block: an unknown version or a payload too short for the two flags is
    // reported and skipped whole, leaving both flags 0; a longer one is reported and its rest
    // skipped. The stream always ends at the block's end.
    void ReadPayload(Kelto_Chunk_Stream& rxStream, const BlockHeader& rxHeader) override;

    u32 GetFlagMask() const { return m_uFlagMask; }
    u32 GetStencilFlag0() const { return m_bStencilFlag0; }
    u32 GetStencilFlag1() const { return m_bStencilFlag1; }

private:
    u32 m_uFlagMask = DEFAULT_FLAG_MASK;
    u32 m_bStencilFlag0 = 0;
    u32 m_bStencilFlag1 = 0;
};

#endif
