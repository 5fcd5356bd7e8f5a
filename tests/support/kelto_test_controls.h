#ifndef KELTO_TEST_CONTROLS_H
#define KELTO_TEST_CONTROLS_H

// A control slot held at whatever value the test writes to the float it reads, each frame.

#include "kelto/independent/input/kelto_controlmapping.h"

class Kelto_TestHeldControl : public Kelto_ControlMapping_Custom
{
public:
    explicit Kelto_TestHeldControl(const f32* pfValue) : Kelto_ControlMapping_Custom(1.0f), m_pfValue(pfValue) {}
    void Reset() override {}
    void Update(bool, float& rfOut) override
    {
        m_uFlags |= FLAG_ACTIVE;
        rfOut = *m_pfValue;
    }

private:
    const f32* m_pfValue;
};

#endif
