#ifndef KELTO_CHUNK_STATICMESSAGES_H
#define KELTO_CHUNK_STATICMESSAGES_H

// The record reader of the level's static message blocks, and the message-format
// version that payload readers consult while it runs.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_SaveBlockBase;
class Kelto_StaticMessage;

static const s32 KELTO_CHUNK_STATICMESSAGES_VERSION = 11;

// "SMSG": the level's table of static-message blocks; block i of the chunk is block index i,
// by which entity event tables name it.
class Kelto_Chunk_StaticMessages
{
public:
    static const u32 RECORD_SIZE = 20;
    static const s32 OLDEST_VERSION = 9;
    // The fewest bytes a stored block takes: its version, message version, flags and count.
    static const u32 MIN_BLOCK_BYTES = 16;

    // Fills the static-message system's table; false for a version too old, a second table
    // in the level, or a block count the chunk cannot hold.
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
    // One record of a block. The payload reader sees only the record's own
    // payload bytes; what it leaves is skipped, reading past them is reported.
    static void ReadMessage(s32 iVersion, Kelto_Chunk_Stream& xStream, Kelto_StaticMessage& rxMessage,
                            bool bToolsData);
    static s32 GetVersion() { return KELTO_CHUNK_STATICMESSAGES_VERSION; }
    static s32 GetCurrentVersion();
    static void SetCurrentVersion(s32 iVersion);
};

// "SMGM": the queue of delayed static messages in a save block, so that a checkpoint
// keeps the messages still on their way.
class Kelto_Chunk_StaticMessages_InGame
{
public:
    static const u32 VERSION = 2;
    // Refills the (empty) queue; false for a version it does not read.
    static bool Process(const u32* puHeader, Kelto_Chunk_Stream& xStream);
    // Writes nothing while the queue is empty.
    static void Write(Kelto_Chunk_Stream& xStream);
    // False when the block ran out of room.
    static bool WriteToSaveBlock(Kelto_SaveBlockBase* pxSaveBlock);
};

#endif
