// The chunk stream's Kelto_String forms.

#include <cstring>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_string.h"

// The string is read from the stream whether or not a target is given, so a null pxString still
// consumes it and leaves the stream at the next field.
Kelto_Chunk_Stream& Kelto_Chunk_Stream::ReadStringObject(Kelto_String* pxString)
{
    char acBuffer[KELTO_CHUNK_STRING_OBJECT_BUFFER] = {};
    ReadString(acBuffer, sizeof(acBuffer));
    if (!pxString)
        return *this;
    // The null string arrives as a marker in the first four bytes. The buffer starts zeroed, so
    // all four can be compared even when the text is shorter, as with "ab".
    u32 uFirstWord;
    std::memcpy(&uFirstWord, acBuffer, 4);
    if (uFirstWord == KELTO_CHUNK_NULL_STRING)
        pxString->Clear();
    else
        *pxString = acBuffer;
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::WriteStringObject(const Kelto_String& xString)
{
    WriteChunkString(xString.GetString(), xString.GetLength());
    return *this;
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator>>(Kelto_String& xString)
{
    return ReadStringObject(&xString);
}

Kelto_Chunk_Stream& Kelto_Chunk_Stream::operator<<(const Kelto_String& xString)
{
    return WriteStringObject(xString);
}

void Kelto_Chunk_Stream::BeginResourceChunk(u32 uResourceType, u32 uResourceSubType, u32 uVersion, u32 uFlags,
                                            const Kelto_String& xFileName)
{
    BeginResourceChunk(uResourceType, uResourceSubType, uVersion, uFlags, xFileName.GetString(),
                       xFileName.GetLength());
}


