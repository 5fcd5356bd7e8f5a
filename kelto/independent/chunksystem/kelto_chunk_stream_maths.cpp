// The chunk stream's operators for the maths value types: floats in member order, no header
// or padding of their own.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/core/maths/kelto_halffloat.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Vector_2& x)
{
    // The chain groups from the left, so x is read before y. Nothing in the data names the
    // members, so each reader and its writer must keep the same order.
    return *this >> x.x >> x.y;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Vector_2& x)
{
    return *this << x.x << x.y;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Vector_3& x)
{
    return *this >> x.x >> x.y >> x.z;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Vector_3& x)
{
    return *this << x.x << x.y << x.z;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Euler_3& x)
{
    return *this >> x.x >> x.y >> x.z;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Euler_3& x)
{
    return *this << x.x << x.y << x.z;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_AVector4& x)
{
    return *this >> x.x >> x.y >> x.z >> x.w;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_AVector4& x)
{
    return *this << x.x << x.y << x.z << x.w;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Quat& x)
{
    // The four values are taken as stored, with no normalising: a quaternion that was not of unit
    // length when written is not when read.
    return *this >> x.x >> x.y >> x.z >> x.w;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Quat& x)
{
    return *this << x.x << x.y << x.z << x.w;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_RGBA& x)
{
    return *this >> x.r >> x.g >> x.b >> x.a;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_RGBA& x)
{
    return *this << x.r << x.g << x.b << x.a;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Matrix_3x3& x)
{
    // The second index changes fastest, so e12 is the second value and e21 the fourth. Swapping
    // the two would load the transpose.
    return *this >> x.e11 >> x.e12 >> x.e13 >> x.e21 >> x.e22 >> x.e23 >> x.e31 >> x.e32 >> x.e33;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Matrix_3x3& x)
{
    return *this << x.e11 << x.e12 << x.e13 << x.e21 << x.e22 << x.e23 << x.e31 << x.e32 << x.e33;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Bounding_Box& x)
{
    // Minimum and maximum alternate axis by axis, so the data is not two corner points. Read as
    // two vectors, MaxX would land where MinY belongs.
    return *this >> x.MinX >> x.MaxX >> x.MinY >> x.MaxY >> x.MinZ >> x.MaxZ;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Bounding_Box& x)
{
    return *this << x.MinX << x.MaxX << x.MinY << x.MaxY << x.MinZ << x.MaxZ;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_Bounding_Box_2D& x)
{
    // Four values against the six of Kelto_Bounding_Box, so the two forms cannot stand in for each
    // other in a chunk.
    return *this >> x.MinX >> x.MaxX >> x.MinY >> x.MaxY;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_Bounding_Box_2D& x)
{
    return *this << x.MinX << x.MaxX << x.MinY << x.MaxY;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_AVector3& x)
{
    // The fourth lane is not stored and becomes 0.
    *this >> x.x >> x.y >> x.z;
    // The reads touch three members, so without this the lane would keep whatever the destination
    // held before.
    x.w = 0.0f;
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_AVector3& x)
{
    // w is left out whatever it holds, to match the three values the reader takes.
    return *this << x.x << x.y << x.z;
}

// Stored row by row, each row x, y, z; the matrix keeps its rows as column lanes.
Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_AMatrix3x3& x)
{
    // Rows form the outer loop because that is the stored order, while the column picks the vector
    // and the row picks its lane. The fourth stored value has uRow 1 and uColumn 0, so it goes to
    // m_axColumns[0].y.
    for (unsigned uRow = 0; uRow < 3; ++uRow)
    {
        for (unsigned uColumn = 0; uColumn < 3; ++uColumn)
        {
            Kelto_AVector3& xColumn = x.m_axColumns[uColumn];
            *this >> (uRow == 0 ? xColumn.x : (uRow == 1 ? xColumn.y : xColumn.z));
        }
    }
    for (Kelto_AVector3& xColumn : x.m_axColumns)
        xColumn.w = 0.0f;
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_AMatrix3x3& x)
{
    // Counts through the elements in the reader's order: u = 5 writes GetElement(1, 2), the sixth
    // value, which the reader puts into m_axColumns[2].y.
    for (unsigned u = 0; u < 9; ++u)
        *this << x.GetElement(u / 3, u % 3);
    return *this;
}

namespace
{
// The packed types travel as their bit words.
template <class TBits, class TPacked>
Kelto_Chunk_Stream& ReadBits(Kelto_Chunk_Stream& xStream, TPacked& x)
{
    // Starts at 0 so that a read that delivers nothing passes known bits to SetBits. The caller
    // names TBits, which cannot be deduced from the arguments and fixes how many bytes are read.
    TBits uBits = 0;
    xStream >> uBits;
    x.SetBits(uBits);
    return xStream;
}
} // namespace

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_HalfFloat& x)
{
    // Takes 2 bytes, so an odd number of these leaves an aligned byte count off its 4-byte
    // boundary until SkipToAlignment is called.
    return ReadBits<unsigned short>(*this, x);
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_HalfFloat& x)
{
    // The cast selects the operator and with it the stored width, whatever integer type GetBits
    // returns. It must match the type given to ReadBits.
    return *this << static_cast<unsigned short>(x.GetBits());
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_CompressedQuat& x)
{
    return ReadBits<unsigned int>(*this, x);
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_CompressedQuat& x)
{
    return *this << static_cast<unsigned int>(x.GetBits());
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_CompressedQuatF& x)
{
    // The same 4-byte width as Kelto_CompressedQuat, so the data does not show which of the two
    // was written; the reader has to know.
    return ReadBits<unsigned int>(*this, x);
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_CompressedQuatF& x)
{
    return *this << static_cast<unsigned int>(x.GetBits());
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_IntVector2& x)
{
    // There is no cast here, so the stored width follows the members' own types, and changing
    // those changes the format.
    return *this >> x.x >> x.y;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_IntVector2& x)
{
    return *this << x.x << x.y;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_SphericalHarmonics_2& x)
{
    // Bound by reference so that the values land in the array itself. No count is stored, so the
    // array's length is part of the format.
    for (float& f : x.m_afCoefficients)
        *this >> f;
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_SphericalHarmonics_2& x)
{
    for (float f : x.m_afCoefficients)
        *this << f;
    return *this;
}
