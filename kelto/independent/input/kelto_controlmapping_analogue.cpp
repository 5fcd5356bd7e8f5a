/*
 * Turns an axis reading into one smoothed output value per update. Update splits the reading into
 * a direction and a magnitude, shapes the magnitude with thresholds, dead zone and exponent, then
 * moves the stored magnitude and direction towards that target. An optional curve scales the
 * result before its x part is returned. The stored state carries over between updates, so each
 * result depends on the ones before. The curve lookup goes through one function pointer shared by
 * all mappings.
 */
#include "kelto/independent/input/kelto_controlmapping_analogue.h"

#include <cmath>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_graph_store.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_graph.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/input/kelto_input.h"

namespace
{
// The blueprint type's curves. A curve that is absent or of another kind is
// asked for every frame the stick is held, so it is looked for quietly.
const Kelto_Graph<float>* FindBlueprintGraph(u32 uTypeHash, u32 uGraphHash)
{
    if (Kelto_Blueprint_System::GetGraphType(uTypeHash, uGraphHash) != KELTO_GRAPH_KIND_FLOAT)
        return nullptr;
    return Kelto_Blueprint_System::GetFloatGraph(uTypeHash, uGraphHash);
}

// Not null at any time: SetGraphFinder puts the blueprint lookup back when it is given null, so
// FindGraph calls it unchecked.
Kelto_ControlMapping_Analogue::GraphFinder s_pfnGraphFinder = FindBlueprintGraph;

const Kelto_Graph<float>* FindGraph(u32 uTypeHash, u32 uGraphHash)
{
    return s_pfnGraphFinder(uTypeHash, uGraphHash);
}

float LengthSquared(const Kelto_Vector_2& v)
{
    return v.x * v.x + v.y * v.y;
}
} // namespace

void Kelto_ControlMapping_Analogue::SetGraphFinder(GraphFinder pfnFinder)
{
    s_pfnGraphFinder = pfnFinder ? pfnFinder : FindBlueprintGraph;
}

// The tuning pointers aim at this object's own members, so Update reads the values the same way
// whichever constructor ran.
Kelto_ControlMapping_Analogue::Kelto_ControlMapping_Analogue(const Kelto_ControlMapping_Params& rxParams)
    : Kelto_ControlMapping(rxParams), m_iKeyID(rxParams.m_iKey), m_iSecondKeyID(rxParams.m_iSecondKey),
      m_bSecondAxis(rxParams.m_bSecondAxis), m_fMagnitude(0.0f), m_xDirection(0.0f, 0.0f),
      m_fRotationTime(rxParams.m_fRotationTime), m_pfRotationTime(&m_fRotationTime),
      m_fStartThreshold(rxParams.m_fStartThreshold), m_fMinThreshold(rxParams.m_fMinThreshold),
      m_fGraphThreshold(rxParams.m_fGraphThreshold), m_fGraphTime(rxParams.m_fGraphTime), m_uGraph(rxParams.m_uGraph),
      m_fGraphTimer(0.0f), m_fOutput(0.0f), m_fRampUpTime(rxParams.m_fRampUpTime),
      m_fRampDownTime(rxParams.m_fRampDownTime), m_fExponent(rxParams.m_fExponent), m_pfRampUpTime(&m_fRampUpTime),
      m_pfRampDownTime(&m_fRampDownTime), m_pfExponent(&m_fExponent)
{
}

// Thresholds, graph time and graph hash are zero here, so this form has no start threshold and no
// boost curve. The pointed-to values must outlive the mapping.
Kelto_ControlMapping_Analogue::Kelto_ControlMapping_Analogue(s32 iKey, s32 iSecondKey, float fWeight,
                                                             const float* pfRampUpTime, const float* pfRampDownTime,
                                                             const float* pfRotationTime, bool bSecondAxis,
                                                             const float* pfExponent)
    : Kelto_ControlMapping(fWeight), m_iKeyID(iKey), m_iSecondKeyID(iSecondKey), m_bSecondAxis(bSecondAxis ? 1 : 0),
      m_fMagnitude(0.0f), m_xDirection(0.0f, 0.0f), m_fRotationTime(0.0f), m_pfRotationTime(pfRotationTime),
      m_fStartThreshold(0.0f), m_fMinThreshold(0.0f), m_fGraphThreshold(0.0f), m_fGraphTime(0.0f), m_uGraph(0),
      m_fGraphTimer(0.0f), m_fOutput(0.0f), m_fRampUpTime(0.0f), m_fRampDownTime(0.0f), m_fExponent(0.0f),
      m_pfRampUpTime(pfRampUpTime), m_pfRampDownTime(pfRampDownTime), m_pfExponent(pfExponent)
{
}

void Kelto_ControlMapping_Analogue::SetAxisKeyID(s32 iKey, bool bSecond)
{
    if (bSecond)
        m_iSecondKeyID = iKey;
    else
        m_iKeyID = iKey;
}

void Kelto_ControlMapping_Analogue::Reset()
{
    // The smoothed magnitude, direction and boost timer carry on.
    m_uFlags &= ~FLAG_ACTIVE;
    // Update hands out this value while UpdatesNow() is false, so a reset mapping reads zero until
    // its next real update.
    m_fOutput = 0.0f;
}

void Kelto_ControlMapping_Analogue::Update(bool bActive, float& rfOut)
{
    m_uFlags = bActive ? (m_uFlags | FLAG_ACTIVE) : (m_uFlags & ~FLAG_ACTIVE);
    if (!UpdatesNow())
    {
        rfOut = m_fOutput;
        return;
    }
    const u32 uPort = GetPort();
    // The second axis only adds to the length and the direction; the output still uses x alone.
    Kelto_Vector_2 v(Kelto_Input::GetAxisValue(uPort, static_cast<u32>(m_iKeyID), static_cast<u32>(m_iSecondKeyID)),
                     0.0f);
    if (m_bSecondAxis)
        v.y = Kelto_Input::GetAxisValue(uPort, static_cast<u32>(m_iKeyID));

    float m = std::sqrt(LengthSquared(v));
    if (m > 0.0f)
        v = Kelto_Vector_2(v.x / m, v.y / m);
    // The start threshold counts only from rest. With 0.3, a push of 0.2 does nothing at first,
    // but is accepted while the stored magnitude is still above zero.
    if (m < m_fStartThreshold && m_fMagnitude <= 0.0f)
        m = 0.0f;

    // The larger of the two dead zones wins, and the travel left over is stretched back to 0..1:
    // with a dead zone of 0.2, a reading of 0.6 becomes 0.4 / 0.8 = 0.5. Without the stretch the
    // output would jump at the edge.
    float fDeadZone = m_fMinThreshold;
    if (!(m_uFlags & FLAG_IGNORE_DEAD_ZONE))
        fDeadZone = Kelto_Maths::Max(
            fDeadZone, Kelto_Input::GetDeadZone(uPort, static_cast<u32>(v.x >= 0.0f ? m_iKeyID : m_iSecondKeyID)));
    // A dead zone over the whole travel leaves the stick at rest.
    m = fDeadZone < 1.0f ? Kelto_Maths::ClampToRange((m - fDeadZone) / (1.0f - fDeadZone), 0.0f, 1.0f) : 0.0f;
    if (m == 0.0f)
        v = Kelto_Vector_2(0.0f, 0.0f);
    // The magnitude is within 0..1 here, so a positive exponent keeps it there: 0.5 with exponent
    // 2 gives 0.25.
    if (m_pfExponent && *m_pfExponent != 1.0f)
        m = std::pow(m, *m_pfExponent);

    const float fFrameTime = Kelto_Timers::GetFrameTime();
    const float fRampUp = m_pfRampUpTime ? *m_pfRampUpTime : 0.0f;
    const float fRampDown = m_pfRampDownTime ? *m_pfRampDownTime : 0.0f;
    // With neither ramp time set the target is taken over at once, and the rotation time has no
    // effect either.
    if (!(fRampUp > 0.0f) && !(fRampDown > 0.0f))
    {
        m_fMagnitude = m;
        m_xDirection = v;
    }
    else
    {
        // A reversal becomes a negative magnitude along the old direction, so
        // that it passes through rest instead of jumping.
        if (v.x * m_xDirection.x + v.y * m_xDirection.y < 0.0f)
        {
            // Flipping both describes the same stick position. Held at 0.8 along (1, 0), a full
            // push to (-1, 0) becomes a target of -1 along (1, 0).
            m = -m;
            v = Kelto_Vector_2(-v.x, -v.y);
        }
        float fFactor = 1.0f;
        // Moving further out on the target's side of rest, which includes a reversal, uses the
        // ramp-up time; falling back uses the ramp-down time. A negative ramp-down time borrows
        // the ramp-up time.
        if ((m > 0.0f && m > m_fMagnitude) || (m < 0.0f && m < m_fMagnitude))
        {
            if (fRampUp > 0.0f)
                fFactor = Kelto_Maths::Min(fFrameTime / fRampUp, 1.0f);
        }
        else if (fRampDown > 0.0f)
            fFactor = Kelto_Maths::Min(fFrameTime / fRampDown, 1.0f);
        else if (fRampDown < 0.0f && fRampUp > 0.0f)
            fFactor = Kelto_Maths::Min(fFrameTime / fRampUp, 1.0f);

        // Each frame closes a share of the remaining gap, so the ramp time is no exact duration:
        // with a factor of 0.2, a target of 1 is approached as 0.2, 0.36 and so on. The snap below
        // 0.01 ends the approach.
        const float fDiff = m - m_fMagnitude;
        if (std::fabs(fDiff) < 0.01f)
            m_fMagnitude = m;
        else
            m_fMagnitude += fDiff * fFactor;

        const float fRotationTime = m_pfRotationTime ? *m_pfRotationTime : 0.0f;
        // With a rotation time set, a stick at rest gives a zero v and keeps the old direction, so
        // the falling magnitude still has a line to move along.
        if (LengthSquared(m_xDirection) < 0.01f || !(fRotationTime > 0.0f))
            m_xDirection = v;
        else if (LengthSquared(v) > 0.01f)
        {
            // x comes first, so angles are measured from the y axis; the sine for x and cosine for
            // y below must match.
            const float fFrom = std::atan2(m_xDirection.x, m_xDirection.y);
            const float fTo = std::atan2(v.x, v.y);
            float fStep = Kelto_Maths::Min(fFrameTime / fRotationTime, 1.0f);
            // Here v is the flipped stick, half a turn from the real one. For a flipped target at
            // +30 degrees the stick is at -150, so a negative step turns towards it.
            if (m < 0.0f)
                fStep = -fStep;
            // Wrapped to take the short way round: from 170 to -170 degrees is -340, which becomes
            // +20.
            float fDelta = std::fmod(fTo - fFrom, Kelto_Maths::TwoPi);
            if (fDelta < -Kelto_Maths::Pi)
                fDelta += Kelto_Maths::TwoPi;
            else if (fDelta >= Kelto_Maths::Pi)
                fDelta -= Kelto_Maths::TwoPi;
            const float fAngle = std::fabs(fDelta) < 0.01f ? fTo : fFrom + fDelta * fStep;
            m_xDirection = Kelto_Vector_2(std::sin(fAngle), std::cos(fAngle));
        }
        // Once past rest, -0.2 along (1, 0) is stored as 0.2 along (-1, 0). The output is the
        // same, and the rest and reversal tests of the next frame rely on a magnitude that is not
        // negative.
        if (m_fMagnitude < 0.0f)
        {
            m_fMagnitude = -m_fMagnitude;
            m_xDirection = Kelto_Vector_2(-m_xDirection.x, -m_xDirection.y);
        }
    }

    if (m_fGraphTime > 0.0f && m_uGraph)
    {
        if (m_fMagnitude > m_fGraphThreshold)
        {
            m_fGraphTimer += fFrameTime;
            // Capped at 1, so a stick held longer than the graph time stays on the curve's last
            // point. Dropping to the threshold or below starts the curve over.
            const float fT = Kelto_Maths::Min(m_fGraphTimer / m_fGraphTime, 1.0f);
            // The boosted magnitude is where the next frame's smoothing starts.
            if (const Kelto_Graph<float>* pxGraph = FindGraph(KELTO_CONTROLMAPPING_BLUEPRINT_TYPE, m_uGraph))
                m_fMagnitude = pxGraph->Evaluate(fT) * m_fMagnitude;
        }
        else
            m_fGraphTimer = 0.0f;
    }

    m_fOutput = m_xDirection.x * m_fMagnitude;
    rfOut = m_fOutput;
}
