#ifndef KELTO_PLATFORM_CFGFILEREADER_H
#define KELTO_PLATFORM_CFGFILEREADER_H

// Configuration files, read in pieces through one buffer (memory stays one
// line's worth, whatever the file's size): UTF-8 text (a byte-order mark at
// the start is skipped) or UTF-16 little-endian text after the byte-order mark
// 0xFEFF. Only regular files are opened: a FIFO or a device could hold the
// frame loop.

#include "kelto/independent/interface/kelto_cfgfilereader.h"

class Kelto_Platform_CfgFileReader : public Kelto_CfgFileReader
{
public:
    Kelto_Platform_CfgFileReader();
    ~Kelto_Platform_CfgFileReader() override;

    bool Open(const Kelto_UnicodeChar* wszFileName) override;
    int ReadLine(Kelto_UnicodeChar* wszBuffer, u32 uBufferSize) override;
    void Close() override;

private:
    // The next byte of the file, or -1 at its end (or on a read error).
    int NextByte();
    // The next character: a byte, or a 16-bit unit of a UTF-16 file; -1 at the end.
    int NextCharacter();
    int FinishLine8(Kelto_UnicodeChar* wszBuffer, u32 uBufferSize, u32 uBytes, bool bOverflow);
    int FinishLine16(Kelto_UnicodeChar* wszBuffer, u32 uStored, bool bOverflow);

    static const u32 READ_BUFFER_BYTES = 16384;
    // Bytes of one UTF-8 line kept: enough for a raw line of 3-byte characters.
    static const u32 LINE_BYTES = RAW_LINE_LENGTH * 4;

    int m_hFile; // -1 when none
    bool m_bWide;
    // UTF-16 with the big-endian mark (FE FF): the high byte comes first.
    bool m_bBigEndian;
    bool m_bReadError;
    // The last line ended with a carriage return: a line feed right after it ends nothing more.
    bool m_bAfterCarriageReturn;
    u32 m_uRemaining; // bytes of the file not read into the buffer yet
    u32 m_uBufferFill;
    u32 m_uBufferPos;
    u8 m_aucBuffer[READ_BUFFER_BYTES];
    char m_acLine[LINE_BYTES + 1];
};

#endif
