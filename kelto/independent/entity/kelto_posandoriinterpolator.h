#ifndef KELTO_POSANDORIINTERPOLATOR_H
#define KELTO_POSANDORIINTERPOLATOR_H

// Smooths the timestamped position and orientation samples a client entity
// gets from the network: a small ring of the newest samples is played back a
// fixed offset behind their timestamps, interpolated between the two that
// bracket the current synced time (along a cubic Hermite segment when
// velocities are stored), extrapolated a capped time past the newest, and
// frozen when two samples lie more than 0.5 s apart.

#include "kelto/independent/core/maths/kelto_hermite_spline.h"
#include "kelto/independent/core/maths/kelto_quat.h"

// One cubic segment P(u) = a u^3 + b u^2 + c u + d on [0, 1].
class Kelto_CubicSpline : private Kelto_Hermite_Spline
{
public:
    void SetHermite(const Kelto_Vector_3& xP0, const Kelto_Vector_3& xP1, const Kelto_Vector_3& xT0,
                    const Kelto_Vector_3& xT1)
    {
        Set(xP0, xP1, xT0, xT1);
    }
    Kelto_Vector_3 Evaluate(float fTime) const
    {
        Kelto_Vector_3 xOut;
        GetPosition(fTime, xOut);
        return xOut;
    }
    Kelto_Vector_3 EvaluateDerivative(float fTime) const
    {
        Kelto_Vector_3 xOut;
        GetVelocity(fTime, xOut);
        return xOut;
    }
};

struct Kelto_PosAndOriSample
{
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xOrientation;
    float m_fTime;
};

class Kelto_PosAndOriInterpolator
{
public:
    static constexpr s32 iNO_POSITIONS = -2;
    static constexpr s32 iONE_POSITION = -1;
    static constexpr float DEFAULT_TIME_OFFSET = 0.1f;
    static constexpr float MAX_SAMPLE_GAP = 0.5f;

    Kelto_PosAndOriInterpolator();
    ~Kelto_PosAndOriInterpolator();
    Kelto_PosAndOriInterpolator(const Kelto_PosAndOriInterpolator&) = delete;
    Kelto_PosAndOriInterpolator& operator=(const Kelto_PosAndOriInterpolator&) = delete;

    void SetOwnerGuid(u32 uGuid) { m_uOwnerGuid = uGuid; }
    void SetTimeLagType(u32 uType) { m_uTimeLagType = uType; }
    void SetTimeOffset(float fSeconds) { m_fTimeOffset = fSeconds; }
    float GetTimeOffset() const { return m_fTimeOffset; }
    void SetNumEntries(u32 uNumEntries);
    void SetUseVelocities(bool bUse);
    void Reset();

    void AddSample(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation, float fTime,
                   const Kelto_Vector_3* pxVelocity = nullptr);
    void ResetTo(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void InitialiseMovingObject(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                const Kelto_Vector_3& xVelocity, float fTime);

    void GetPosition(Kelto_Vector_3& rxPosition, Kelto_Vector_3& rxVelocity);
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation);
    void GetAngularVelocity(Kelto_Vector_3& rxAngularVelocity) const;
    bool IsMoving() const;

    Kelto_Vector_3 GetLastReportedPosition() const;
    Kelto_Quat GetLastReportedOrientation() const;
    float GetLastReportedTime() const;
    void SetAllSampleOrientations(const Kelto_Matrix_3x3& xOrientation);

    u32 GetNumEntries() const { return m_uNumEntries; }
    s32 GetLatestEntry() const { return m_iLatestEntry; }
    u32 GetOwnerGuid() const { return m_uOwnerGuid; }

private:
    u32 Previous(u32 uIndex) const { return uIndex == 0 ? m_uNumEntries - 1 : uIndex - 1; }
    // The newest slot and the one before it, walked back while the older one
    // is still later than fTime.
    void FindBracket(float fTime, u32& ruLatest, u32& ruPrevious) const;
    float GetTimeLagLimit() const;
    void UpdateOrientation(float fTime);

    Kelto_PosAndOriSample* m_pxSamples;
    Kelto_Vector_3* m_pxVelocities;
    u32 m_uNumEntries;
    s32 m_iLatestEntry;
    bool m_bWrapped;
    float m_fTimeOffset;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xVelocity;
    Kelto_Quat m_xOrientation;
    float m_fPositionTime;
    float m_fOrientationTime;
    u32 m_uTimeLagType;
    u32 m_uOwnerGuid;
};

#endif
