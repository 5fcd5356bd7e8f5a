#ifndef KELTO_CLIENTCONTAINERINSTANCE_GRAPHCOLOUR_H
#define KELTO_CLIENTCONTAINERINSTANCE_GRAPHCOLOUR_H

// The parts that change their siblings over time instead of showing anything: a GraphColour part
// plays a colour graph and an intensity flicker that the lights and meshes of its collection
// multiply their colours by, and a strobe switches its collection on and off for random times.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Container_GraphColour;
class Kelto_Container_Strobe;
class Kelto_ColourGraph;
class Kelto_RGBA;

class Kelto_ContainerColourModulation
{
public:
    Kelto_ContainerColourModulation() {}
    Kelto_ContainerColourModulation(f32 fIntensity, f32 fRed, f32 fGreen, f32 fBlue, f32 fAlpha)
        : m_fIntensity(fIntensity), m_fRed(fRed), m_fGreen(fGreen), m_fBlue(fBlue), m_fAlpha(fAlpha)
    {
    }
    static Kelto_ContainerColourModulation Neutral() { return Kelto_ContainerColourModulation(); }
    Kelto_ContainerColourModulation& operator*=(const Kelto_ContainerColourModulation& x)
    {
        m_fIntensity *= x.m_fIntensity;
        m_fRed *= x.m_fRed;
        m_fGreen *= x.m_fGreen;
        m_fBlue *= x.m_fBlue;
        m_fAlpha *= x.m_fAlpha;
        return *this;
    }

    f32 m_fIntensity = 1.0f;
    f32 m_fRed = 1.0f;
    f32 m_fGreen = 1.0f;
    f32 m_fBlue = 1.0f;
    f32 m_fAlpha = 1.0f;
};

class Kelto_ClientContainerInstance_GraphColour : public Kelto_ClientContainerInstance
{
public:
    // Mode bits of the definition.
    enum : u32
    {
        MODE_FLICKER = 0x1,
        MODE_COLOUR = 0x2,
        MODE_ALPHA = 0x4,
        MODE_LOOPING = 0x8,
    };
    static constexpr u32 uNO_FRAME = 0xFFFFFFFFu;

    Kelto_ClientContainerInstance_GraphColour(const Kelto_Container* pxDefinition,
                                              Kelto_ContainerInterface_ClientInstance* pxInterface,
                                              Kelto_ClientContainerInstance* pxParent);
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    // The colour times this frame's modulation and times the range of modulations the graphs can
    // give; false while the part colours nothing.
    bool UpdateGraphColour(Kelto_ContainerColourModulation& rxColour, Kelto_ContainerColourModulation& rxLow,
                           Kelto_ContainerColourModulation& rxHigh, bool bLastOnly) override;
    bool IsGraphColourActive(Kelto_ContainerColourModulation& rxColour) override;
    // The last sample for both, or (unless last-only) every sample's lowest and highest
    // components; false without samples.
    static bool GetSampleRange(const Kelto_ColourGraph& xGraph, Kelto_RGBA& rxMin, Kelto_RGBA& rxMax, bool bLastOnly);

    f32 GetPhase() const { return m_fPhase; }
    const Kelto_ContainerColourModulation& GetModulation() const { return m_xModulation; }

private:
    const Kelto_Container_GraphColour& GetGraphColour() const;
    u32 GetMode() const;

    f32 m_fPhase;
    f32 m_fStartTime;
    u32 m_uEvaluatedFrame;
    Kelto_ContainerColourModulation m_xModulation;
};

class Kelto_ClientContainerInstance_Strobe : public Kelto_ClientContainerInstance
{
public:
    static constexpr u32 uTIMER_CONTEXT = 0x50AE6C11u;
    // The part's blueprint parameters of the four times.
    static constexpr u32 uOFF_TIME_MINIMUM = 0x27C744F0u;
    static constexpr u32 uOFF_TIME_MAXIMUM = 0x946F8D9Eu;
    static constexpr u32 uON_TIME_MINIMUM = 0x4359023Eu;
    static constexpr u32 uON_TIME_MAXIMUM = 0x154DEBD0u;

    Kelto_ClientContainerInstance_Strobe(const Kelto_Container* pxDefinition,
                                         Kelto_ContainerInterface_ClientInstance* pxInterface,
                                         Kelto_ClientContainerInstance* pxParent);
    ~Kelto_ClientContainerInstance_Strobe() override;
    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent);

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    // The strobe's own state changes only by its timer.
    void SetEnabled(bool) override {}
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ContainerInitialiseContext& rxContext) override;
    void OnTimerExpired(u32 uContextHash) override;

    f32 GetOffTimeMinimum() const;
    f32 GetOffTimeMaximum() const;
    f32 GetOnTimeMinimum() const;
    f32 GetOnTimeMaximum() const;
    void ToggleFlag(u32 uMask);

private:
    const Kelto_Container_Strobe& GetStrobe() const;
    // A period drawn from the on or off times, never below 0.
    f32 DrawPeriod(bool bOn) const;
};

#endif
