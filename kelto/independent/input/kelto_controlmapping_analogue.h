#ifndef KELTO_CONTROLMAPPING_ANALOGUE_H
#define KELTO_CONTROLMAPPING_ANALOGUE_H

// An analogue stick, or two opposing keys, as one control in -1.0 to 1.0 with
// the feel of a stick: a start threshold and dead zone, a response exponent,
// ramp-up and ramp-down times for the magnitude, a limited turning rate for
// the direction and an optional boost curve over the time the stick is held
// out. The output is the x component of the smoothed direction times the
// smoothed magnitude.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/input/kelto_controlmapping.h"

template <class T>
class Kelto_Graph;

class Kelto_ControlMapping_Analogue : public Kelto_ControlMapping
{
public:
    // The store of boost curves: a graph by blueprint type and graph hash, or null.
    typedef const Kelto_Graph<float>* (*GraphFinder)(u32 uBlueprintTypeHash, u32 uGraphHash);

    explicit Kelto_ControlMapping_Analogue(const Kelto_ControlMapping_Params& rxParams);
    // The four tuning values stay the caller's and are read every frame (null: none).
    Kelto_ControlMapping_Analogue(s32 iKey, s32 iSecondKey, float fWeight, const float* pfRampUpTime,
                                  const float* pfRampDownTime, const float* pfRotationTime, bool bSecondAxis,
                                  const float* pfExponent);

    void Reset() override;
    void Update(bool bActive, float& rfOut) override;
    u32 GetType() const override { return KELTO_CONTROLMAPPING_ANALOGUE; }

    void GetKeyIDs(s32& riKey, s32& riSecondKey) const
    {
        riKey = m_iKeyID;
        riSecondKey = m_iSecondKeyID;
    }
    void SetAxisKeyID(s32 iKey, bool bSecond);
    float GetMagnitude() const { return m_fMagnitude; }
    const Kelto_Vector_2& GetDirection() const { return m_xDirection; }
    float GetGraphTimer() const { return m_fGraphTimer; }

    // The curves come from the "ControlMapping" blueprint type's graph store;
    // another store (a test's) may be plugged in, null restores the blueprints'.
    static void SetGraphFinder(GraphFinder pfnFinder);

private:
    s32 m_iKeyID;
    s32 m_iSecondKeyID;
    u8 m_bSecondAxis;
    float m_fMagnitude;
    Kelto_Vector_2 m_xDirection;
    float m_fRotationTime;
    const float* m_pfRotationTime;
    float m_fStartThreshold;
    float m_fMinThreshold;
    float m_fGraphThreshold;
    float m_fGraphTime;
    u32 m_uGraph;
    float m_fGraphTimer;
    float m_fOutput;
    float m_fRampUpTime;
    float m_fRampDownTime;
    float m_fExponent;
    const float* m_pfRampUpTime;
    const float* m_pfRampDownTime;
    const float* m_pfExponent;
};

#endif
