#ifndef KELTO_DEBUGFILESTREAM_H
#define KELTO_DEBUGFILESTREAM_H

// A plain file behind Kelto_Stream for the debugging tools' own files. Writes
// exactly the bytes given, opens a file exclusively for writing and does not
// redirect "logfiles\" paths.

#include "kelto/pc/fileaccess/kelto_stream.h"

enum Kelto_DebugFileStream_OpenType
{
    KELTO_DEBUGFILESTREAM_READ = 0,
    KELTO_DEBUGFILESTREAM_WRITE = 1,
};

class Kelto_DebugFileStream : public Kelto_Stream
{
public:
    Kelto_DebugFileStream();
    ~Kelto_DebugFileStream() override;
    Kelto_DebugFileStream(const Kelto_DebugFileStream&) = delete;
    Kelto_DebugFileStream& operator=(const Kelto_DebugFileStream&) = delete;

    bool OpenFile(const char* szPath, Kelto_DebugFileStream_OpenType eOpenType);
    bool OpenForWrite(const char* szPath) { return OpenFile(szPath, KELTO_DEBUGFILESTREAM_WRITE); }
    bool OpenForRead(const char* szPath) { return OpenFile(szPath, KELTO_DEBUGFILESTREAM_READ); }

    bool Open(u32 uOpenType) override;
    u32 Read(u32 uBytes, void* pBuffer) override;
    s32 Skip(s32 iBytes) override;
    u32 Write(u32 uBytes, const void* pBuffer) override;
    u32 GetCurrentPosition() override;
    u32 GetSize() override;
    bool Close() override;
    bool SetCurrentPosition(u32 uPosition) override;

    const char* GetFileName() const { return m_szFileName ? m_szFileName : ""; }

private:
    void SetFileName(const char* szPath);

    u32 m_uOpenType;
    char* m_szFileName;
    int m_iHandle;
};

#endif
