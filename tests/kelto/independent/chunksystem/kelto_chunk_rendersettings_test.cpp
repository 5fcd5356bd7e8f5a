/*
 * Loads a file holding two render-settings chunks, version 0 and then version 1, and checks that
 * just the second raises an assert while the load as a whole still succeeds.
 */
#include "kelto/independent/chunksystem/kelto_chunk_rendersettings.h"

#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"

TEST(RenderSettingsChunkTest, VersionZeroIsReadAndDroppedAndLaterOnesRefused)
{
    Kelto_FileAccess::Initialise();
    {
        // The inner scope ends the assert capture and removes the scratch folder's object before
        // file access is shut down.
        ScratchFolder xFolder;
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(LoadWrittenChunkFile(xFolder, [](Kelto_Chunk_Stream& s) {
            for (const u32 v : {0u, 1u})
            {
                s.BeginChunk(KELTO_CHUNK_ID('R', 'E', 'N', 'D'), v, 0);
                s << Kelto_String("settings.rs");
                s.EndChunk();
            }
        }));
        // The loader reports a version-0 body read short or long; version 1 is skipped.
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has("Unknown chunk version 1 for render settings"));
    }
    Kelto_FileAccess::Shutdown();
}
