#ifndef CHUNK_WRITTEN_FILE_H
#define CHUNK_WRITTEN_FILE_H

// A data file whose chunks a test writes through a chunk stream (the level-data writers),
// loaded through the chunk loader from a scratch folder.

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"

inline std::vector<u8> WrittenChunkFileBytes(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    xFile.Write(8, "Kelto   ");
    fnWrite(xFile);
    xFile << (u32)0;
    return std::vector<u8>(xFile.GetBuffer(), xFile.GetBuffer() + xFile.GetPosition());
}

// True when the file loaded and no reader broke the stream.
inline bool LoadWrittenChunkFile(const ScratchFolder& rxFolder, const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    return Kelto_Chunk_LoadFile(rxFolder.Write("chunks.klt", WrittenChunkFileBytes(fnWrite)).c_str());
}

#endif
