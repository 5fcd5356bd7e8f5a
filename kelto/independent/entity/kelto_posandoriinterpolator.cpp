/*
 * Turns a series of timestamped poses into a position, velocity and orientation for the current
 * synced time. AddSample fills a ring of slots, m_iLatestEntry names the newest, and the getters
 * pick a pair of neighbouring samples and blend them. A negative m_iLatestEntry stands for no
 * sample or just one, so an index of 0 or more promises that the slot before it is filled too. The
 * position and orientation getters keep their last result with its time, and a new sample or a
 * Reset drops it. The velocity array is optional and decides how positions are blended.
 */
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"

namespace
{
// Selects the entity whose interpolator would trace; tracing is off.
unsigned s_uTestGuid = KELTO_GUID_UNREGISTERED;

// At or below this scale game time counts as stopped, and no reciprocal is taken.
const float TIME_SCALE_MIN = 0.001f;

// Runs from the constructor, so the variable appears with the first interpolator built once the
// console is ready; the name check keeps later ones from adding it again. The console is handed
// the address of s_uTestGuid, which has static storage.
void RegisterTestGuidVar()
{
    if (!Kelto_CommandConsole::IsInitialised() ||
        Kelto_CommandConsole::VarExists_Narrow("Entity.PosAndOriInterpolator.TestGuid"))
        return;
    Kelto_CommandConsole::Var* pxVar =
        Kelto_CommandConsole::AddVar_UInt(u"Entity.PosAndOriInterpolator.TestGuid", &s_uTestGuid, 0, 0x7FFFFFFF);
    if (pxVar)
        pxVar->SetAccessFlags(1);
}

// Converts a rate per synced second into one per game second: at a scale of 0.5 the factor is 2,
// so 3 units per second are reported as 6. Near a scale of zero the factor is 0, and velocities
// read as zero instead of growing without bound.
float InverseTimeScale()
{
    const float fScale = Kelto_Timers::GetGameTimeScale();
    return fScale > TIME_SCALE_MIN ? 1.0f / fScale : 0.0f;
}

// Slerp expects unit quaternions, so AddSample passes orientations through here before storing
// them.
Kelto_Quat Normalised(const Kelto_Quat& xQuat)
{
    Kelto_Quat xCopy = xQuat;
    xCopy.Normalise();
    return xCopy;
}
} // namespace

Kelto_PosAndOriInterpolator::Kelto_PosAndOriInterpolator()
    : m_pxSamples(nullptr), m_pxVelocities(nullptr), m_uNumEntries(0), m_iLatestEntry(iNO_POSITIONS),
      m_bWrapped(false), m_fTimeOffset(DEFAULT_TIME_OFFSET), m_xPosition(0.0f, 0.0f, 0.0f),
      m_xVelocity(0.0f, 0.0f, 0.0f), m_xOrientation(0.0f, 0.0f, 0.0f, 1.0f), m_fPositionTime(0.0f),
      m_fOrientationTime(0.0f), m_uTimeLagType(1), m_uOwnerGuid(KELTO_GUID_UNREGISTERED)
{
    RegisterTestGuidVar();
    // Both array pointers must already be null, because SetNumEntries deletes the old samples and
    // tests the velocity pointer.
    SetNumEntries(2);
}

Kelto_PosAndOriInterpolator::~Kelto_PosAndOriInterpolator()
{
    delete[] m_pxSamples;
    delete[] m_pxVelocities;
}

// Discards the stored samples instead of carrying them over; the Reset at the end keeps the
// getters from reading the fresh slots. The two arrays share one index, so a velocity array in use
// is rebuilt at the same length.
void Kelto_PosAndOriInterpolator::SetNumEntries(u32 uNumEntries)
{
    KELTO_ASSERT(uNumEntries > 1, "Seriously? You want less than 2 points in an interpolator? Doesn't sound very "
                                  "interpolatory to me, I'm going to go with 2 anyway.");
    // Blending needs a pair of samples, so the count is raised to 2 even if execution continues
    // past the assert.
    if (uNumEntries < 2)
        uNumEntries = 2;
    delete[] m_pxSamples;
    m_pxSamples = KELTO_NEW Kelto_PosAndOriSample[uNumEntries];
    if (m_pxVelocities)
    {
        delete[] m_pxVelocities;
        m_pxVelocities = KELTO_NEW Kelto_Vector_3[uNumEntries];
    }
    m_uNumEntries = uNumEntries;
    Reset();
}

void Kelto_PosAndOriInterpolator::SetUseVelocities(bool bUse)
{
    if (bUse)
    {
        // A non-null array is the switch that AddSample and GetPosition test. Switching on twice
        // keeps the existing array.
        if (!m_pxVelocities)
            m_pxVelocities = KELTO_NEW Kelto_Vector_3[m_uNumEntries];
        return;
    }
    delete[] m_pxVelocities;
    m_pxVelocities = nullptr;
}

void Kelto_PosAndOriInterpolator::Reset()
{
    // Old slot contents stay in memory but are not read, as the getters test this index first.
    m_iLatestEntry = iNO_POSITIONS;
    m_bWrapped = false;
    m_fPositionTime = 0.0f;
    m_fOrientationTime = 0.0f;
}

// Accepts strictly rising times and drops other samples, so neighbouring samples have a positive
// time difference to divide by. The offset is stored with the time: at the default 0.1, a sample
// stamped 5.0 is kept as 5.1 and is reached 0.1 s later.
void Kelto_PosAndOriInterpolator::AddSample(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                            float fTime, const Kelto_Vector_3* pxVelocity)
{
    fTime += m_fTimeOffset;
    // The new sample can change the pair a cached result came from, so a getter called again at
    // the same nonzero time has to recompute.
    m_fPositionTime = 0.0f;
    m_fOrientationTime = 0.0f;
    if (m_iLatestEntry == iNO_POSITIONS)
    {
        m_pxSamples[0] = Kelto_PosAndOriSample{xPosition, Normalised(xOrientation), fTime};
        m_iLatestEntry = iONE_POSITION;
        // A caller's velocity is per game second; scaling makes it per synced second, the unit of
        // the sample times.
        if (m_pxVelocities)
            m_pxVelocities[0] =
                pxVelocity ? *pxVelocity * Kelto_Timers::GetGameTimeScale() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    if (m_iLatestEntry == iONE_POSITION)
    {
        // Tested before the state changes, so a rejected sample leaves the single-sample state
        // intact. An accepted one makes slot 0 the previous sample and goes into slot 1.
        if (!(fTime > m_pxSamples[0].m_fTime))
            return;
        m_iLatestEntry = 0;
    }
    const Kelto_PosAndOriSample xPrevious = m_pxSamples[m_iLatestEntry];
    if (!(fTime > xPrevious.m_fTime))
        return;
    ++m_iLatestEntry;
    // With 4 entries, the sample after slot 3 replaces the oldest in slot 0. From then on all
    // slots are filled, and FindBracket may step back past index 0.
    if (static_cast<u32>(m_iLatestEntry) >= m_uNumEntries)
    {
        m_iLatestEntry = 0;
        m_bWrapped = true;
    }
    m_pxSamples[m_iLatestEntry] = Kelto_PosAndOriSample{xPosition, Normalised(xOrientation), fTime};
    // Without a velocity from the caller, the average since the previous sample is used; it is
    // already per synced second.
    if (m_pxVelocities)
        m_pxVelocities[m_iLatestEntry] = pxVelocity ? *pxVelocity * Kelto_Timers::GetGameTimeScale()
                                                    : (xPosition - xPrevious.m_xPosition) *
                                                          (1.0f / (fTime - xPrevious.m_fTime));
}

void Kelto_PosAndOriInterpolator::ResetTo(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
{
    Reset();
    AddSample(xPosition, Kelto_Quat(xOrientation), Kelto_Timers::GetSyncedTime());
}

void Kelto_PosAndOriInterpolator::InitialiseMovingObject(const Kelto_Vector_3& xPosition,
                                                         const Kelto_Quat& xOrientation,
                                                         const Kelto_Vector_3& xVelocity, float fTime)
{
    // Clearing first matters, since the back-dated sample could otherwise be refused as too old.
    // That sample gives the getters a pair at once: with velocity 10 and time scale 0.5 it lies 10
    // * 0.5 * 0.1 = 0.5 units behind.
    Reset();
    AddSample(xPosition - xVelocity * (Kelto_Timers::GetGameTimeScale() * 0.1f), xOrientation, fTime - 0.1f,
              &xVelocity);
    AddSample(xPosition, xOrientation, fTime, &xVelocity);
}

// The number of seconds GetPosition may run past the newest sample. The lag type counts only in
// internet games.
float Kelto_PosAndOriInterpolator::GetTimeLagLimit() const
{
    if (!Kelto_Network::IsInternetGame())
        return 0.1f;
    switch (m_uTimeLagType)
    {
    case 0:
    case 1: return 0.1f;
    case 2: return 0.5f;
    default: KELTO_ASSERT(false, "unknown time lag type"); return 0.1f;
    }
}

// Needs at least two samples. A time past the newest sample gets the newest pair, from which
// GetPosition extrapolates.
void Kelto_PosAndOriInterpolator::FindBracket(float fTime, u32& ruLatest, u32& ruPrevious) const
{
    u32 uLatest = static_cast<u32>(m_iLatestEntry);
    u32 uPrevious = Previous(uLatest);
    if (!(fTime > m_pxSamples[uLatest].m_fTime))
    {
        u32 uSteps = 0;
        // N slots form N - 1 pairs, so N - 2 steps lead from the newest pair to the oldest; one
        // more would pair the oldest with the newest. Before the ring has wrapped, the walk ends
        // at slot 0, which has nothing older before it.
        while (m_pxSamples[uPrevious].m_fTime > fTime && uSteps < m_uNumEntries - 2 && (m_bWrapped || uPrevious > 0))
        {
            uLatest = Previous(uLatest);
            uPrevious = Previous(uLatest);
            ++uSteps;
        }
    }
    ruLatest = uLatest;
    ruPrevious = uPrevious;
}

void Kelto_PosAndOriInterpolator::GetPosition(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxVelocity)
{
    const float t = Kelto_Timers::GetSyncedTime();
    if (t == m_fPositionTime)
    {
        rxPosition = m_xPosition;
        rxVelocity = m_xVelocity;
        return;
    }
    m_fPositionTime = t;
    if (m_iLatestEntry == iNO_POSITIONS)
    {
        KELTO_ASSERT(m_iLatestEntry != iNO_POSITIONS, "no positions stored yet");
        m_xPosition = m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    else if (m_iLatestEntry == iONE_POSITION)
    {
        m_xPosition = m_pxSamples[0].m_xPosition;
        m_xVelocity = m_pxVelocities ? m_pxVelocities[0] * InverseTimeScale() : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    else
    {
        const float fLimit = GetTimeLagLimit();
        const bool bForward = t > m_pxSamples[m_iLatestEntry].m_fTime;
        u32 uL = 0;
        u32 uP = 0;
        FindBracket(t, uL, uP);
        const Kelto_PosAndOriSample& xL = m_pxSamples[uL];
        const Kelto_PosAndOriSample& xP = m_pxSamples[uP];
        const bool bBackward = t < xP.m_fTime;
        const float fTd2 = xL.m_fTime - xP.m_fTime;
        // Negative while t lies before the newer sample, so the cap below affects only running
        // ahead.
        float fTd1 = t - xL.m_fTime;
        if (fTd1 > fLimit)
            fTd1 = fLimit;
        // A long silence is not bridged: the object jumps to the newer position with zero velocity
        // instead of gliding across.
        if (fTd2 > MAX_SAMPLE_GAP)
        {
            m_xPosition = xL.m_xPosition;
            m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        }
        else if (!(fTd2 > 0.0f))
        {
            KELTO_ASSERT(false, "out-of-order or duplicate entry, this shouldn't happen");
            m_xPosition = xL.m_xPosition;
            m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        }
        else
        {
            // For samples at 1.0 and 1.2 and t = 1.15, fTd1 is -0.05, fTd2 is 0.2 and g is -0.25,
            // which the linear branch places three quarters of the way to the newer sample. A
            // positive g carries on beyond it.
            const float g = fTd1 / fTd2;
            const Kelto_Vector_3 xDelta = xL.m_xPosition - xP.m_xPosition;
            if (m_pxVelocities)
            {
                const Kelto_Vector_3& xVL = m_pxVelocities[uL];
                const Kelto_Vector_3& xVP = m_pxVelocities[uP];
                if (bForward)
                {
                    m_xVelocity = xVL;
                    m_xPosition = xL.m_xPosition + xVL * fTd1;
                }
                else if (bBackward)
                {
                    m_xVelocity = xVP;
                    // The sum is t minus the older sample's time, negative here, so the position
                    // is moved back along the velocity.
                    m_xPosition = xP.m_xPosition + xVP * (fTd1 + fTd2);
                }
                else
                {
                    Kelto_CubicSpline xSpline;
                    // The curve parameter runs from 0 to 1 over fTd2 seconds. Tangents are
                    // therefore velocities times fTd2, and the derivative is divided by fTd2 to
                    // return to units per second.
                    xSpline.SetHermite(xP.m_xPosition, xL.m_xPosition, xVP * fTd2, xVL * fTd2);
                    const float u = 1.0f + g;
                    m_xPosition = xSpline.Evaluate(u);
                    m_xVelocity = xSpline.EvaluateDerivative(u) * (1.0f / fTd2);
                }
            }
            else
            {
                m_xPosition = xL.m_xPosition + xDelta * g;
                m_xVelocity = xDelta * (1.0f / fTd2);
            }
            m_xVelocity *= InverseTimeScale();
        }
    }
    rxPosition = m_xPosition;
    rxVelocity = m_xVelocity;
}

void Kelto_PosAndOriInterpolator::UpdateOrientation(float t)
{
    if (t == m_fOrientationTime)
        return;
    if (m_iLatestEntry == iNO_POSITIONS)
    {
        KELTO_ASSERT(m_iLatestEntry != iNO_POSITIONS, "no positions stored yet");
        m_xOrientation.SetIdentity();
    }
    else if (m_iLatestEntry == iONE_POSITION)
    {
        m_xOrientation = m_pxSamples[0].m_xOrientation;
    }
    else
    {
        u32 uL = 0;
        u32 uP = 0;
        FindBracket(t, uL, uP);
        const float fTimeDelta2 = m_pxSamples[uL].m_fTime - m_pxSamples[uP].m_fTime;
        const float fTd1 = t - m_pxSamples[uL].m_fTime;
        // Stands as the result when the gap is too long or the times are not in order; otherwise
        // the Slerp replaces it.
        m_xOrientation = m_pxSamples[uL].m_xOrientation;
        if (!(fTimeDelta2 > MAX_SAMPLE_GAP))
        {
            KELTO_ASSERT(fTimeDelta2 > 0.0f, "out-of-order or duplicate entry, this shouldn't happen");
            if (fTimeDelta2 > 0.0f)
            {
                float f = fTd1 / fTimeDelta2;
                // Unlike position, orientation is not extrapolated. An f of -0.25 gives a weight
                // of 0.75, and a time past the newest sample gives 1, the newer orientation
                // itself.
                f = f < -1.0f ? -1.0f : (f > 0.0f ? 0.0f : f);
                m_xOrientation.Slerp(m_pxSamples[uP].m_xOrientation, m_pxSamples[uL].m_xOrientation, 1.0f + f);
            }
        }
    }
    m_fOrientationTime = t;
}

void Kelto_PosAndOriInterpolator::GetOrientation(Kelto_Matrix_3x3& rxOrientation)
{
    UpdateOrientation(Kelto_Timers::GetSyncedTime());
    m_xOrientation.ToMatrix(rxOrientation);
}

// Measures the newest pair whatever the current time, so it can be ahead of what GetOrientation
// shows. The result holds separate rates for the Euler angles.
void Kelto_PosAndOriInterpolator::GetAngularVelocity(Kelto_Vector_3& rxAngularVelocity) const
{
    rxAngularVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    if (m_iLatestEntry < 0)
        return;
    const u32 uL = static_cast<u32>(m_iLatestEntry);
    const u32 uP = Previous(uL);
    const float fTimeDifference = m_pxSamples[uL].m_fTime - m_pxSamples[uP].m_fTime;
    if (fTimeDifference == 0.0f)
    {
        KELTO_ASSERT(fTimeDifference != 0.0f, "2 orientation entries with same timestamp");
        return;
    }
    if (!(fTimeDifference > 0.0f))
    {
        KELTO_ASSERT(fTimeDifference > 0.0f, "2 orientation entries with out-of-order timestamps");
        return;
    }
    if (fTimeDifference > MAX_SAMPLE_GAP)
        return;
    Kelto_Euler_3 xNew;
    Kelto_Euler_3 xOld;
    m_pxSamples[uL].m_xOrientation.ToEuler(xNew);
    m_pxSamples[uP].m_xOrientation.ToEuler(xOld);
    float afDelta[3] = {xNew.x - xOld.x, xNew.y - xOld.y, xNew.z - xOld.z};
    for (float& rf : afDelta)
    {
        // Takes the short way round: going from -3.0 to 3.0 gives 6.0, which becomes about -0.28
        // after subtracting a full turn.
        if (rf > Kelto_Maths::Pi)
            rf -= Kelto_Maths::TwoPi;
        else if (rf < -Kelto_Maths::Pi)
            rf += Kelto_Maths::TwoPi;
        rf /= fTimeDifference;
        const float fScale = Kelto_Timers::GetGameTimeScale();
        if (fScale > TIME_SCALE_MIN)
            rf *= 1.0f / fScale;
    }
    rxAngularVelocity = Kelto_Vector_3(afDelta[0], afDelta[1], afDelta[2]);
}

bool Kelto_PosAndOriInterpolator::IsMoving() const
{
    // With fewer than two samples there is nothing to compare, and the object counts as moving.
    if (m_iLatestEntry < 0)
        return true;
    const Kelto_PosAndOriSample& xL = m_pxSamples[m_iLatestEntry];
    const Kelto_PosAndOriSample& xP = m_pxSamples[Previous(static_cast<u32>(m_iLatestEntry))];
    // The limit applies to the squared distance, so a shift below 0.001 units counts as still.
    return !((xL.m_xPosition - xP.m_xPosition).MagnitudeSquared() < 1e-6f &&
             xL.m_xOrientation.ApproximatelyEquals(xP.m_xOrientation));
}

Kelto_Vector_3 Kelto_PosAndOriInterpolator::GetLastReportedPosition() const
{
    if (m_iLatestEntry == iNO_POSITIONS)
    {
        KELTO_ASSERT(false, "no positions stored");
        return Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    }
    // A single sample is marked by index -1 but sits in slot 0.
    return m_pxSamples[m_iLatestEntry < 0 ? 0 : m_iLatestEntry].m_xPosition;
}

Kelto_Quat Kelto_PosAndOriInterpolator::GetLastReportedOrientation() const
{
    if (m_iLatestEntry == iNO_POSITIONS)
    {
        KELTO_ASSERT(false, "no orientations stored");
        return Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return m_pxSamples[m_iLatestEntry < 0 ? 0 : m_iLatestEntry].m_xOrientation;
}

// The time returned includes the offset added by AddSample.
float Kelto_PosAndOriInterpolator::GetLastReportedTime() const
{
    if (m_iLatestEntry == iNO_POSITIONS)
        return 0.0f;
    return m_pxSamples[m_iLatestEntry < 0 ? 0 : m_iLatestEntry].m_fTime;
}

// Positions and times stay as they are. With the same orientation in every slot, blending shows no
// turn and GetAngularVelocity reports zero.
void Kelto_PosAndOriInterpolator::SetAllSampleOrientations(const Kelto_Matrix_3x3& xOrientation)
{
    const Kelto_Quat xQuat(xOrientation);
    for (u32 u = 0; u < m_uNumEntries; ++u)
        m_pxSamples[u].m_xOrientation = xQuat;
}
