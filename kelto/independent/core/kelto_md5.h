#ifndef KELTO_MD5_H
#define KELTO_MD5_H

// The MD5 message digest (RFC 1321).

#include "kelto/independent/core/kelto_types.h"

struct Kelto_MD5_Context
{
    u32 auState[4];
    u32 auCount[2]; // bit count, low word first
    u8 aucBuffer[64];
};

void Kelto_MD5_Init(Kelto_MD5_Context* pContext);
void Kelto_MD5_Update(Kelto_MD5_Context* pContext, const void* pData, u32 uLength);
void Kelto_MD5_Final(Kelto_MD5_Context* pContext, u8 aucDigest[16]);
void Kelto_MD5_Digest(const void* pData, u32 uLength, u8 aucDigest[16]);

#endif
