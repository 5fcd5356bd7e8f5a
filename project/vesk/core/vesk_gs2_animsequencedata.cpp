/*
 * Describes the 40-byte sequence record to a net message, field by field, with offsets that must
 * match the member layout of the struct.
 */
#include "project/vesk/core/vesk_gs2_animsequencedata.h"

#include "kelto/independent/network/kelto_netmsg.h"

void Vesk_GS2_AnimSequenceData::RegisterNetMsgFields(Kelto_NetMsg& rxNetMsg, u32 uBaseOffset)
{
    Kelto_NetMsg::SetRegistrationBaseOffset(uBaseOffset);
    // Each offset is the sum of the sizes before it: 4 + 4 + 12 puts the quaternion at 20, and its
    // 16 bytes put the flags at 36.
    rxNetMsg.RegisterField("m_fStartTimer", Kelto_FieldType_float, 0, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField("m_uAnimTemplateSequenceID", Kelto_FieldType_uint, 4, 32, 1, Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField("m_xPosition", Kelto_FieldType_CompressedVector3, 8, 96, 1, Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField("m_xOrientQ", Kelto_FieldType_CompressedQuat, 20, 128, 1, Kelto_Threshold_AnyChange, 0.0f);
    rxNetMsg.RegisterField_uint_Bitfield("m_uFlags", Kelto_FieldType_uint_Bitfield, 36, 32, 3, 0,
                                         Kelto_Threshold_AnyChange, nullptr);
    // The base is static, so left set it would shift later registrations.
    Kelto_NetMsg::SetRegistrationBaseOffset(0);
}
