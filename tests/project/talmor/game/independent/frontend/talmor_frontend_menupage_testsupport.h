#ifndef TALMOR_FRONTEND_MENUPAGE_TESTSUPPORT_H
#define TALMOR_FRONTEND_MENUPAGE_TESTSUPPORT_H

// A menu page read from menu data into the menu system's table, with the ID the frontend's code
// looks for (a page made in a test takes the hash of its name instead).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_guimenu.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "support/kelto_test_bytes.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"

inline void Talmor_TestLoadMenuPageWithID(const char* szName, u32 uPageID)
{
    Kelto_Chunk_Memory_Stream s(256, true);
    s.BeginChunk(KELTO_CHUNK_ID('U', 'I', 'M', 'P'), 0, 0);
    s << 15u << 1u;
    Talmor_LevelData_WriteMenuRootBlock(s, szName, uPageID);
    s << 0u << 0u;
    Talmor_LevelData_WriteMenuString(s, "");
    for (int i = 0; i < 4; ++i)
        Talmor_LevelData_WriteMenuCommand(s, "", "");
    s << 0x107u << 0.0f << 0.0f << (u8)0 << (s32)500 << 0u << (u8)0 << 0.0f << 0.0f << 0.0f << 0.0f;
    s.EndChunk();
    Kelto_TestReadChunk(std::vector<u8>(s.GetBuffer(), s.GetBuffer() + s.GetPosition()),
                        [](Kelto_Chunk_Stream& rxStream, const u32* puHeader) {
                            Kelto_Chunk_GUIMenu xRecord;
                            std::memcpy(&xRecord, puHeader, sizeof(xRecord));
                            EXPECT_TRUE(xRecord.Process(rxStream));
                        });
}

#endif
