/*
 * Does complex arithmetic on plain value pairs. The binary operators and GetConjugate build a new
 * number and leave their operands alone, while the setters, the compound operators and Conjugate
 * change the object and return it, so calls can be chained.
 */
#ifndef KELTO_COMPLEX_H
#define KELTO_COMPLEX_H

// Single-precision complex number (real part, imaginary part). Default
// construction leaves both parts unset.

class Kelto_Complex
{
public:
    Kelto_Complex() = default;
    constexpr Kelto_Complex(float fReal, float fImaginary) : m_fR(fReal), m_fI(fImaginary) {}

    float GetR() const { return m_fR; }
    float GetI() const { return m_fI; }
    Kelto_Complex& SetR(float fReal)
    {
        m_fR = fReal;
        return *this;
    }
    Kelto_Complex& SetI(float fImaginary)
    {
        m_fI = fImaginary;
        return *this;
    }

    Kelto_Complex operator+(const Kelto_Complex& o) const { return Kelto_Complex(m_fR + o.m_fR, m_fI + o.m_fI); }
    Kelto_Complex operator-(const Kelto_Complex& o) const { return Kelto_Complex(m_fR - o.m_fR, m_fI - o.m_fI); }
    // Each part reads only its own counterpart, so a += a doubles a without a temporary.
    Kelto_Complex& operator+=(const Kelto_Complex& o)
    {
        m_fR += o.m_fR;
        m_fI += o.m_fI;
        return *this;
    }
    Kelto_Complex& operator-=(const Kelto_Complex& o)
    {
        m_fR -= o.m_fR;
        m_fI -= o.m_fI;
        return *this;
    }

    // Uses i * i = -1: (1 + 2i) * (3 + 4i) has real part 3 - 8 = -5 and imaginary part 4 + 6 = 10.
    Kelto_Complex operator*(const Kelto_Complex& o) const
    {
        return Kelto_Complex(m_fR * o.m_fR - m_fI * o.m_fI, m_fR * o.m_fI + m_fI * o.m_fR);
    }
    // Both parts come from the old values, so a *= a squares a.
    Kelto_Complex& operator*=(const Kelto_Complex& o)
    {
        *this = *this * o;
        return *this;
    }

    // A sign flip: 0 becomes -0.
    Kelto_Complex& Conjugate()
    {
        m_fI = -m_fI;
        return *this;
    }
    Kelto_Complex GetConjugate() const { return Kelto_Complex(m_fR, -m_fI); }

private:
    float m_fR;
    float m_fI;
};

#endif
