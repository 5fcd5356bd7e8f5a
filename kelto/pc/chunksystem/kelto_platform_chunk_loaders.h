#ifndef KELTO_PLATFORM_CHUNK_LOADERS_H
#define KELTO_PLATFORM_CHUNK_LOADERS_H

// The platform's side of chunk kinds whose content depends on the platform. The
// server keeps no volume texture and draws no named object: it reads them only to
// step over them or to pass them on.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

static const u32 KELTO_ENTITY_CHUNK_HEADER_SIZE = 24;

// The buffer that holds an entity chunk's payload while it is processed.
void* Platform_AllocChunkBuffer(u32 uBytes);
void Platform_FreeChunkBuffer(void* pBuffer);

// Reads the payload of an "ENTI" chunk of iChunkSize bytes (its 24-byte header
// included, the header already read) into a buffer from Platform_AllocChunkBuffer.
// A size below the header or beyond the bytes the stream still holds refuses the
// chunk (null). The caller frees the buffer with Platform_FreeChunkBuffer.
void* Platform_ReadEntityChunkPayload(Kelto_Chunk_Stream& rxStream, s32 iChunkSize, u32* puPayloadBytes);

// "VTEX" version 0: a count, then per texture four words (ignored, width, height,
// depth) and width x height x depth x 4 bytes of texels, which are skipped. False
// when a count or a texel block does not fit in what the stream holds.
bool Platform_ReadVolumeTextureChunk(Kelto_Chunk_Stream& rxStream);

// Slot 1 of the platform data of a downloadable-content named object (a
// Kelto_DLC_NamedObject): its string hash and text page hash.
void Platform_ReadNamedObjectData(void* pxObject, Kelto_Chunk_Stream& rxStream);

#endif
