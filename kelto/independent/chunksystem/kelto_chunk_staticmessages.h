#ifndef KELTO_CHUNK_STATICMESSAGES_H
#define KELTO_CHUNK_STATICMESSAGES_H

// The record reader of the level's static message blocks, and the message-format
// version that payload readers consult while it runs.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_StaticMessage;

static const s32 KELTO_CHUNK_STATICMESSAGES_VERSION = 11;

class Kelto_Chunk_StaticMessages
{
public:
    // One record of a block. The payload reader sees only the record's own
    // payload bytes; what it leaves is skipped, reading past them is reported.
    static void ReadMessage(s32 iVersion, Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage,
                            bool bToolsData);
    static s32 GetVersion() { return KELTO_CHUNK_STATICMESSAGES_VERSION; }
    static s32 GetCurrentVersion();
    static void SetCurrentVersion(s32 iVersion);
};

#endif
