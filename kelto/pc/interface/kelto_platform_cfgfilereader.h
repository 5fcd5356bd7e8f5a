#ifndef KELTO_PLATFORM_CFGFILEREADER_H
#define KELTO_PLATFORM_CFGFILEREADER_H

// Configuration files read through a read-only memory map of the whole file:
// 8-bit text (each byte one character) or UTF-16 little-endian text after the
// byte-order mark 0xFEFF.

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
    int m_hFile; // -1 when none
    const void* m_pView;
    u32 m_uViewSize;
    bool m_bWide;
    u32 m_uRemaining; // bytes, or 16-bit units when wide
    const u8* m_pRead;
};

#endif
