#ifndef KELTO_QUAT_H
#define KELTO_QUAT_H

// Rotation quaternion (x, y, z, w), w the scalar part. Conversions follow the
// column-vector convention of Kelto_Matrix_3x3 and the Euler order
// Ry(y)·Rx(x)·Rz(z).

#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_Quat
{
public:
    float x;
    float y;
    float z;
    float w;

    Kelto_Quat() = default;
    constexpr Kelto_Quat(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}
    explicit Kelto_Quat(const Kelto_Matrix_3x3& m) { FromMatrix(m); }
    explicit Kelto_Quat(const Kelto_Euler_3& e) { FromEuler(e); }

    Kelto_Quat& SetIdentity()
    {
        x = y = z = 0.0f;
        w = 1.0f;
        return *this;
    }

    bool operator==(const Kelto_Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Kelto_Quat& o) const { return !(*this == o); }

    // this · b: applied to a vector it rotates by b first, then by this.
    Kelto_Quat operator*(const Kelto_Quat& b) const
    {
        const Kelto_Vector_3 av(x, y, z);
        const Kelto_Vector_3 bv(b.x, b.y, b.z);
        const Kelto_Vector_3 v = av * b.w + bv * w + (av ^ bv);
        return Kelto_Quat(v.x, v.y, v.z, w * b.w - av.Dot(bv));
    }
    Kelto_Quat operator*(float f) const { return Kelto_Quat(x * f, y * f, z * f, w * f); }
    Kelto_Quat operator+(const Kelto_Quat& o) const { return Kelto_Quat(x + o.x, y + o.y, z + o.z, w + o.w); }

    // Every sign flipped, w included (0 gives -0): the same rotation.
    Kelto_Quat operator-() const { return Kelto_Quat(-x, -y, -z, -w); }

    // The conjugate: the inverse of a unit quaternion.
    Kelto_Quat& Invert()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }

    float Dot(const Kelto_Quat& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }
    float MagnitudeSquared() const { return x * x + y * y + z * z + w * w; }

    // Null (and the quaternion unchanged) when its length is zero or NaN.
    Kelto_Quat* Normalise()
    {
        const float fLen = Kelto_Maths::Sqrt(x * x + y * y + z * z + w * w);
        if (!(fLen > 0.0f))
            return nullptr;
        const float fInv = 1.0f / fLen;
        x *= fInv;
        y *= fInv;
        z *= fInv;
        w *= fInv;
        return this;
    }

    // q and −q are the same rotation and compare equal here.
    bool ApproximatelyEquals(const Kelto_Quat& o, float fTolerance = 1.0e-6f) const
    {
        return Kelto_Maths::Abs(Dot(o)) >= 1.0f - fTolerance;
    }

    // Assumes a unit quaternion.
    void ToMatrix(Kelto_Matrix_3x3& m) const
    {
        m.e11 = 1.0f - 2.0f * (y * y + z * z);
        m.e12 = 2.0f * (x * y - w * z);
        m.e13 = 2.0f * (x * z + w * y);
        m.e21 = 2.0f * (x * y + w * z);
        m.e22 = 1.0f - 2.0f * (x * x + z * z);
        m.e23 = 2.0f * (y * z - w * x);
        m.e31 = 2.0f * (x * z - w * y);
        m.e32 = 2.0f * (y * z + w * x);
        m.e33 = 1.0f - 2.0f * (x * x + y * y);
    }

    void ToMatrix(Kelto_AMatrix3x3& m) const
    {
        Kelto_Matrix_3x3 xM;
        ToMatrix(xM);
        m.FromMat3(xM);
    }

    void FromMatrix(const Kelto_Matrix_3x3& m)
    {
        const float trace = m.e11 + m.e22 + m.e33;
        if (trace > 0.0f)
        {
            float s = Kelto_Maths::Sqrt(trace + 1.0f);
            w = s / 2.0f;
            s = 0.5f / s;
            x = (m.e32 - m.e23) * s;
            y = (m.e13 - m.e31) * s;
            z = (m.e21 - m.e12) * s;
            return;
        }
        int i = 0;
        if (m.e22 > m.e11)
            i = 1;
        if (m.e33 > m[i][i])
            i = 2;
        static const int s_aiNext[3] = {1, 2, 0};
        const int j = s_aiNext[i];
        const int k = s_aiNext[j];
        float s = Kelto_Maths::Sqrt(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
        float q[3];
        q[i] = s / 2.0f;
        s = 0.5f / s;
        w = (m[k][j] - m[j][k]) * s;
        q[j] = (m[j][i] + m[i][j]) * s;
        q[k] = (m[k][i] + m[i][k]) * s;
        x = q[0];
        y = q[1];
        z = q[2];
    }

    void FromMatrix(const Kelto_AMatrix3x3& m)
    {
        Kelto_Matrix_3x3 xM;
        m.ToMatrix_3x3(xM);
        FromMatrix(xM);
    }

    Kelto_Vector_3 RotateVector(const Kelto_Vector_3& v) const
    {
        const Kelto_Vector_3 u(x, y, z);
        return (v * (w * w - 0.5f) + u * u.Dot(v) + (u ^ v) * w) * 2.0f;
    }

    Kelto_AVector3 RotateVectorAligned(const Kelto_AVector3& v) const
    {
        const Kelto_AVector3 u(x, y, z);
        return (u ^ v) * (2.0f * w) + u * (2.0f * u.Dot(v)) + v * (w * w - u.Dot(u));
    }

    void ToEuler(Kelto_Euler_3& e) const
    {
        const float fE = 2.0f * (w * x - y * z);
        if (fE <= -1.0f)
            e.x = -1.5707964f;
        else if (fE >= 1.0f)
            e.x = 1.5707964f;
        else
            e.x = Kelto_Maths::ASin(fE);
        e.y = Kelto_Maths::ATan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        e.z = Kelto_Maths::ATan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    }

    void FromEuler(const Kelto_Euler_3& e)
    {
        float sx, cx, sy, cy, sz, cz;
        Kelto_Maths::SinCos(e.x * 0.5f, sx, cx);
        Kelto_Maths::SinCos(e.y * 0.5f, sy, cy);
        Kelto_Maths::SinCos(e.z * 0.5f, sz, cz);
        w = cx * cy * cz + sx * sy * sz;
        x = sx * cy * cz + cx * sy * sz;
        y = cx * sy * cz - sx * cy * sz;
        z = cx * cy * sz - sx * sy * cz;
    }

    void FromAxisAngle(float fAngle, const Kelto_Vector_3& xAxis)
    {
        float s, c;
        Kelto_Maths::SinCos(fAngle * 0.5f, s, c);
        x = xAxis.x * s;
        y = xAxis.y * s;
        z = xAxis.z * s;
        w = c;
    }

    void FromRotationAligned(float fAngle, const Kelto_AVector3& xAxis)
    {
        KELTO_ASSERTF(fAngle == 0.0f || Kelto_Maths::Abs(xAxis.MagnitudeSquared() - 1.0f) < 0.0001f,
                      "axis should be normalised, mag. sq. is %.6f", static_cast<double>(xAxis.MagnitudeSquared()));
        float s, c;
        Kelto_Maths::SinCos(fAngle * 0.5f, s, c);
        x = xAxis.x * s;
        y = xAxis.y * s;
        z = xAxis.z * s;
        w = c;
    }

    // Angle in (−π, π]. For a (near) identity only axis.y is set, to 1.
    float ToRotation(Kelto_Vector_3& xAxis) const
    {
        xAxis = Kelto_Vector_3(x, y, z);
        if (xAxis.IsWithinDistanceSquared(Kelto_Maths::ZeroVector3, 1.0e-6f))
        {
            xAxis.y = 1.0f;
            return 0.0f;
        }
        xAxis.Normalise();
        float fAngle = 2.0f * Kelto_Maths::ACos(w);
        if (fAngle > Kelto_Maths::Pi)
            fAngle -= Kelto_Maths::TwoPi;
        return fAngle;
    }

    float ToRotationAligned(Kelto_AVector3& xAxis) const
    {
        xAxis = Kelto_AVector3(x, y, z);
        if (xAxis.ApproximatelyEquals(Kelto_Maths::ZeroAVector3, 1.0e-6f))
        {
            xAxis.y = 1.0f;
            return 0.0f;
        }
        xAxis.Normalise();
        float fAngle = 2.0f * Kelto_Maths::ACos(w);
        if (fAngle > Kelto_Maths::Pi)
            fAngle -= Kelto_Maths::TwoPi;
        return fAngle;
    }

    // Shortest rotation taking unit vector a to unit vector b.
    void RotationFromAToB(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
    {
        const float d = a.Dot(b);
        if (d < -0.999f)
            SetOpposite(a.x, a.y, a.z);
        else
            SetCross(a.x, a.y, a.z, b.x, b.y, b.z, d);
        Normalise();
    }

    void RotationFromAToBAligned(const Kelto_AVector3& a, const Kelto_AVector3& b)
    {
        const float d = a.Dot(b);
        if (Kelto_Maths::Abs(d - (-1.0f)) < 1.0e-6f)
            SetOpposite(a.x, a.y, a.z);
        else
            SetCross(a.x, a.y, a.z, b.x, b.y, b.z, d);
        Normalise();
    }

    // The shorter arc; this may be either input.
    void Slerp(const Kelto_Quat& a, const Kelto_Quat& b, float t)
    {
        float c = a.Dot(b);
        bool bFlip = false;
        if (!(c > 0.0f))
        {
            bFlip = true;
            c = -c;
        }
        float k0;
        float k1;
        // The ends are the inputs themselves, as the three-sine form gives them.
        if (t == 0.0f || t == 1.0f)
        {
            k0 = 1.0f - t;
            k1 = t;
        }
        else if (c < 0.99945068359375f)
        {
            // sin((1 - t)θ) = sin θ cos tθ − cos θ sin tθ: one arc cosine and one sine and
            // cosine pair; sin θ from cos θ in double, which keeps its bits as θ nears 0.
            const double dC = c;
            const float fTheta = std::acos(c);
            const double dS = std::sqrt(1.0 - dC * dC);
            const float fT = t * fTheta;
            const double dSinTOverS = static_cast<double>(std::sin(fT)) / dS;
            k0 = static_cast<float>(static_cast<double>(std::cos(fT)) - dC * dSinTOverS);
            k1 = static_cast<float>(dSinTOverS);
        }
        else
        {
            k0 = 1.0f - t;
            k1 = t;
        }
        if (bFlip)
            k1 = -k1;
        *this = a * k0 + b * k1;
        Normalise();
    }

    void SlerpTowards(const Kelto_Quat& xTarget, float t)
    {
        const Kelto_Quat xCopy = *this;
        Slerp(xCopy, xTarget, t);
    }

    void NLerp(const Kelto_Quat& a, const Kelto_Quat& b, float t)
    {
        const float fSign = a.Dot(b) >= 0.0f ? 1.0f : -1.0f;
        *this = a * (1.0f - t) + b * (t * fSign);
        Normalise();
    }

    // The fraction t of this rotation.
    inline Kelto_Quat Scale(float t) const;

    // Decodes the 32-bit packed form: index k in bits 0-1, three 10-bit fields
    // for components k, k+1, k+2 (mod 4), the fourth rebuilt as non-negative.
    void Unpak(u32 uPacked)
    {
        const float m = 1.0f / 1.4142135f;
        const float fStep = (2.0f * m) / 1022.0f;
        const float a = static_cast<float>((uPacked >> 22) & 0x3FF) * fStep - m;
        const float b = static_cast<float>((uPacked >> 12) & 0x3FF) * fStep - m;
        const float c = static_cast<float>((uPacked >> 2) & 0x3FF) * fStep - m;
        const float fRadicand = 1.0f - a * a - b * b - c * c;
        const float d = fRadicand > 0.0f ? Kelto_Maths::Sqrt(fRadicand) : 0.0f;
        // The fields are rotated into place by k with selects: a store to a computed index
        // and the loads back from it stall, and unpacking is on the sampling path of every bone.
        // A rotation by 2 (bit 1 of k), then by 1 (bit 0).
        const bool bTwo = (uPacked & 2) != 0;
        const bool bOne = (uPacked & 1) != 0;
        const float t0 = bTwo ? c : a;
        const float t1 = bTwo ? d : b;
        const float t2 = bTwo ? a : c;
        const float t3 = bTwo ? b : d;
        x = bOne ? t3 : t0;
        y = bOne ? t0 : t1;
        z = bOne ? t1 : t2;
        w = bOne ? t2 : t3;
    }

private:
    // Nearly opposite vectors: a half turn about an axis perpendicular to a in
    // the horizontal plane (or about X when a is vertical).
    void SetOpposite(float fAX, float fAY, float fAZ)
    {
        if (Kelto_Maths::Abs(fAY) > 0.999f)
        {
            x = -fAY;
            y = 0.0f;
            z = 0.0f;
        }
        else
        {
            x = fAZ;
            y = 0.0f;
            z = -fAX;
        }
        w = 0.0f;
    }

    void SetCross(float ax, float ay, float az, float bx, float by, float bz, float d)
    {
        x = ay * bz - az * by;
        y = az * bx - ax * bz;
        z = ax * by - ay * bx;
        w = d + 1.0f;
    }
};

namespace Kelto_Maths
{
inline constexpr Kelto_Quat IdentityQuat = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
}

inline Kelto_Quat Kelto_Quat::Scale(float t) const
{
    Kelto_Quat xResult;
    xResult.NLerp(Kelto_Maths::IdentityQuat, *this, t);
    return xResult;
}

inline Kelto_AMatrix4x4::Kelto_AMatrix4x4(const Kelto_Quat& q, const Kelto_Vector_3& t)
{
    Kelto_Matrix_3x3 r;
    q.ToMatrix(r);
    *this = Kelto_AMatrix4x4(r, t);
}

#endif
