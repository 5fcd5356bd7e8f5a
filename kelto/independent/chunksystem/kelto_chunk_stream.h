#ifndef KELTO_CHUNK_STREAM_H
#define KELTO_CHUNK_STREAM_H

// The one serialisation interface of the engine: a sequence of chunks, each a
// 16-byte header (type, size including the header, version, flags) and its
// data, closed by a zero type. The abstract stream owns the chunk protocol and
// the typed little-endian operators; the concrete kinds supply the bytes.

#include "kelto/independent/core/kelto_types.h"

class Kelto_String;
class Kelto_Vector_2;
class Kelto_Vector_3;
class Kelto_Euler_3;
class Kelto_AVector3;
class Kelto_AVector4;
class Kelto_Quat;
class Kelto_RGBA;
class Kelto_Matrix_3x3;
class Kelto_AMatrix3x3;
class Kelto_Bounding_Box;
class Kelto_Bounding_Box_2D;
class Kelto_HalfFloat;
class Kelto_CompressedQuat;
class Kelto_CompressedQuatF;
class Kelto_IntVector2;
class Kelto_SphericalHarmonics_2;

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "Chunk streams copy values as their little-endian in-memory image"
#endif

#ifndef KELTO_INVALID_HANDLE
#define KELTO_INVALID_HANDLE (-1)
#endif

// Builds a chunk code from its four letters in file order: KELTO_CHUNK_ID('B','L','U','E').
#define KELTO_CHUNK_ID(a, b, c, d)                                                                \
    ((u32)(u8)(a) | ((u32)(u8)(b) << 8) | ((u32)(u8)(c) << 16) | ((u32)(u8)(d) << 24))

// File format, 16 bytes; readers may declare a larger header that starts with it.
struct Kelto_Chunk_Header
{
    u32 m_uType;
    s32 m_iSize;
    u32 m_uVersion;
    u32 m_uFlags;
};
static_assert(sizeof(Kelto_Chunk_Header) == 16, "chunk header is a 16-byte file format");

enum Kelto_Chunk_StreamState : s32
{
    STREAM_ERROR = -1,
    STREAM_READY = 0,
    STREAM_FINISHED = 1,
    STREAM_READ_ID = 2,
    STREAM_READ_HEADER = 3,
    STREAM_WRITING_CHUNK = 4,
};

// The stored form of a null string (bytes 00 FF FF 00), distinct from the empty string.
static const u32 KELTO_CHUNK_NULL_STRING = 0x00FFFF00u;
static const u32 KELTO_CHUNK_HEADER_SIZE = 16;
static const u8 KELTO_CHUNK_PAD_BYTE = 0;
static const u32 KELTO_CHUNK_RESOURCE_HEADER_SIZE = 28;
static const u32 KELTO_CHUNK_RESOURCE_ID = KELTO_CHUNK_ID('R', 'S', 'C', 'F');
// ReadStringObject reads through a buffer of this size: at most 2047 characters survive.
static const u32 KELTO_CHUNK_STRING_OBJECT_BUFFER = 2048;

// An enumeration or flag field travelling as u32 (reading).
struct Kelto_Chunk_EnumReader
{
    template <class TEnum>
    explicit Kelto_Chunk_EnumReader(TEnum& xField) : m_pField(&xField)
    {
        static_assert(sizeof(TEnum) == 4, "enumeration fields travel as 4 bytes");
    }
    void* m_pField;
};

// An enumeration or flag field travelling as u32 (writing).
struct Kelto_Chunk_EnumWriter
{
    template <class TEnum>
    explicit Kelto_Chunk_EnumWriter(const TEnum& xField) : m_pField(&xField)
    {
        static_assert(sizeof(TEnum) == 4, "enumeration fields travel as 4 bytes");
    }
    // Every value fits the stored word; kept as the hook writers call with the field's bit width.
    static bool CheckRange(u32 /*uValue*/, u32 /*uBitWidth*/) { return true; }
    const void* m_pField;
};

// A whole existing array of u32 or floats in one operator; the count itself is not stored.
struct Kelto_Chunk_ArrayRef
{
    Kelto_Chunk_ArrayRef(s32 iCount, u32* puElements) : m_iCount(iCount), m_pElements(puElements) {}
    Kelto_Chunk_ArrayRef(s32 iCount, f32* pfElements) : m_iCount(iCount), m_pElements(pfElements) {}
    s32 m_iCount;
    void* m_pElements;
};

class Kelto_Chunk_Stream
{
public:
    Kelto_Chunk_Stream();
    virtual ~Kelto_Chunk_Stream();

    Kelto_Chunk_Stream(const Kelto_Chunk_Stream&) = delete;
    Kelto_Chunk_Stream& operator=(const Kelto_Chunk_Stream&) = delete;

    // Transport, supplied by each kind. Sizes and positions are byte counts.
    virtual u32 Read(u32 uBytes, void* pDestination) = 0;
    virtual u32 Skip(u32 uBytes) = 0;
    // Patches bytes at an absolute position; moves neither the position nor the byte count.
    virtual u32 Write(u32 uBytes, const void* pSource, u32 uPosition) = 0;
    virtual u32 Write(u32 uBytes, const void* pSource) = 0;
    // The next 4 bytes, left for the next Read to deliver again.
    virtual u32 PeekInt() = 0;
    u32 PeekU32() { return PeekInt(); }
    virtual s32 GetFileHandle() const;
    virtual u32 GetPosition() const = 0;
    // Bytes that can still be read from the chunk being read, 0xFFFFFFFF when no chunk is
    // open; a kind that knows where its data ends lowers it. Stored counts are checked by it.
    virtual u32 GetBytesLeft() const;
    // The position at which the stream's data ends (a file's size, a block's size), -1 when the
    // kind cannot tell. No chunk read from the stream ends later than this.
    virtual s64 GetDataEndPosition() const;

    // Chunk reading. The buffer must be 4-byte aligned and hold the declared header.
    bool GetNewChunkID(u32* puHeaderBuffer);
    bool GetNewChunkHeader(u32* puHeaderBuffer, u32 uHeaderSize);
    bool EndChunkRead(bool bWarnAboutUnreadData);

    // Chunk writing. Chunks do not nest within one stream.
    void BeginChunk(u32 uType, u32 uVersion, u32 uFlags);
    void EndChunk();
    void BeginResourceChunk(u32 uResourceType, u32 uResourceSubType, u32 uVersion, u32 uFlags,
                            const Kelto_String& xFileName);
    // The same for a file name given as text (null for none).
    void BeginResourceChunk(u32 uResourceType, u32 uResourceSubType, u32 uVersion, u32 uFlags,
                            const char* szFileName, u32 uLength);
    void EndResourceChunk();

    Kelto_Chunk_StreamState GetState() const { return m_eState; }
    bool IsHeaderRead() const { return m_eState == STREAM_READ_HEADER; }
    u32 GetCurrentChunkType() const { return m_uCurrentChunkType; }
    u32 GetByteCount() const { return m_uByteCount; }

    u32 SkipBytes(u32 uBytes);
    // Alignment counts from the byte count: 4-byte forms, then 2-byte forms.
    void SkipToAlignment();
    void SkipToAlignment2();
    // The plain forms pad with KELTO_CHUNK_PAD_BYTE, one byte per Write.
    void WriteAlignmentPadding();
    void WriteAlignmentPadding(u8 ucFill);
    void WriteAlignmentPadding2();
    void WriteAlignmentPadding2(u8 ucFill);
    // Writes the byte uCount times; answers uCount.
    u32 WriteRepeatedByte(u32 uCount, u8 ucByte);

    // Strings in the chunk format: text, its zero, zero bytes up to a multiple of 4.
    u32 ReadString(char* pcBuffer, u32 uCapacity);
    Kelto_Chunk_Stream& ReadStringObject(Kelto_String* pxString);
    Kelto_Chunk_Stream& SkipStringObject();
    Kelto_Chunk_Stream& WriteStringObject(const Kelto_String& xString);
    // Appends one chunk string for a text of uLength characters, or the null marker when
    // szText is null; returns the bytes appended.
    u32 WriteChunkString(const char* szText, u32 uLength);

    Kelto_Chunk_Stream& operator>>(bool& b);
    Kelto_Chunk_Stream& operator>>(char& c);
    Kelto_Chunk_Stream& operator>>(signed char& c);
    Kelto_Chunk_Stream& operator>>(unsigned char& c);
    Kelto_Chunk_Stream& operator>>(short& i);
    Kelto_Chunk_Stream& operator>>(unsigned short& u);
    Kelto_Chunk_Stream& operator>>(char16_t& c);
    Kelto_Chunk_Stream& operator>>(int& i);
    Kelto_Chunk_Stream& operator>>(unsigned int& u);
    Kelto_Chunk_Stream& operator>>(float& f);
    Kelto_Chunk_Stream& operator>>(s64& i);
    Kelto_Chunk_Stream& operator>>(u64& u);
    Kelto_Chunk_Stream& operator>>(Kelto_String& xString);
    Kelto_Chunk_Stream& operator>>(Kelto_Chunk_EnumReader xEnum);
    Kelto_Chunk_Stream& operator>>(Kelto_Chunk_ArrayRef xArray);
    Kelto_Chunk_Stream& operator>>(Kelto_HalfFloat& x);
    Kelto_Chunk_Stream& operator>>(Kelto_CompressedQuat& x);
    Kelto_Chunk_Stream& operator>>(Kelto_CompressedQuatF& x);
    Kelto_Chunk_Stream& operator>>(Kelto_IntVector2& x);
    Kelto_Chunk_Stream& operator>>(Kelto_SphericalHarmonics_2& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Vector_2& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Vector_3& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Euler_3& x);
    Kelto_Chunk_Stream& operator>>(Kelto_AVector3& x);
    Kelto_Chunk_Stream& operator>>(Kelto_AVector4& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Quat& x);
    Kelto_Chunk_Stream& operator>>(Kelto_RGBA& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Matrix_3x3& x);
    Kelto_Chunk_Stream& operator>>(Kelto_AMatrix3x3& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Bounding_Box& x);
    Kelto_Chunk_Stream& operator>>(Kelto_Bounding_Box_2D& x);

    Kelto_Chunk_Stream& operator<<(bool b);
    Kelto_Chunk_Stream& operator<<(char c);
    Kelto_Chunk_Stream& operator<<(signed char c);
    Kelto_Chunk_Stream& operator<<(unsigned char c);
    Kelto_Chunk_Stream& operator<<(short i);
    Kelto_Chunk_Stream& operator<<(unsigned short u);
    Kelto_Chunk_Stream& operator<<(char16_t c);
    Kelto_Chunk_Stream& operator<<(int i);
    Kelto_Chunk_Stream& operator<<(unsigned int u);
    Kelto_Chunk_Stream& operator<<(float f);
    Kelto_Chunk_Stream& operator<<(s64 i);
    Kelto_Chunk_Stream& operator<<(u64 u);
    Kelto_Chunk_Stream& operator<<(const Kelto_String& xString);
    Kelto_Chunk_Stream& operator<<(Kelto_Chunk_EnumWriter xEnum);
    Kelto_Chunk_Stream& operator<<(Kelto_Chunk_ArrayRef xArray);
    Kelto_Chunk_Stream& operator<<(const Kelto_HalfFloat& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_CompressedQuat& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_CompressedQuatF& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_IntVector2& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_SphericalHarmonics_2& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Vector_2& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Vector_3& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Euler_3& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_AVector3& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_AVector4& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Quat& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_RGBA& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Matrix_3x3& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_AMatrix3x3& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Bounding_Box& x);
    Kelto_Chunk_Stream& operator<<(const Kelto_Bounding_Box_2D& x);

protected:
    Kelto_Chunk_StreamState m_eState;
    u32 m_uCurrentChunkType;
    // Where the chunk being read ends; wide so that a hostile size cannot wrap it.
    s64 m_iChunkEndPosition;
    u32 m_uChunkStartPosition;
    // Bytes moved by Read, Skip and the appending Write since the last chunk start.
    u32 m_uByteCount;
    u32 m_uResourceHeaderSize;
};

#endif
