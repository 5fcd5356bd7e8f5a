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
// Copies the current key (the default when none was set).
void Kelto_TEA_GetKey(u8 aucKey[16]);

// Holds a key for the lifetime of the object and puts the previous key back when it
// ends, so a user of its own key leaves the engine's key as it found it. A null key
// selects the default key.
class Kelto_TEA_KeyScope
{
public:
    explicit Kelto_TEA_KeyScope(const void* pKey);
    ~Kelto_TEA_KeyScope();
    Kelto_TEA_KeyScope(const Kelto_TEA_KeyScope&) = delete;
    Kelto_TEA_KeyScope& operator=(const Kelto_TEA_KeyScope&) = delete;

private:
    u8 m_aucPrevious[16];
};

#endif
