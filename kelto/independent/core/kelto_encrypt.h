#ifndef KELTO_ENCRYPT_H
#define KELTO_ENCRYPT_H

// Block cipher of the TEA family (TEA's constant and 32 rounds, with a round
// function of its own that every peer and stored file shares). One global
// 128-bit key; a user that changes it restores the default afterwards.
// The cipher gives no integrity: deciphered outside data is still validated
// by its readers.

#include "kelto/independent/core/kelto_types.h"

void Kelto_TEA_Encrypt(void* pData, u32 uDataSize, bool bSwap);
void Kelto_TEA_Decrypt(void* pData, u32 uDataSize);
void Kelto_TEA_SetKey(const void* pKey, u32 uLength);
void Kelto_TEA_ResetKey();
// The current 16-byte key, so that a user that changes it can put it back.
void Kelto_TEA_GetKey(u8 (&raucKey)[16]);

#endif
