// Registers of the acquisition block that more than one attribute or
// builder reads.
#pragma once

#include <cstdint>

inline constexpr uint32_t TcRegAcqInquiry = 0x13000; // bit 1: the single-trigger model
inline constexpr uint32_t TcRegAcqInvalid = 0x13010; // bit 1: trigger and rate values invalid
inline constexpr uint32_t TcRegAcqCommand = 0x13014;
inline constexpr uint32_t TcRegAcqCommandInquiry = 0x130F0;
inline constexpr uint32_t TcRegAcqModeInquiry = 0x13100;
inline constexpr uint32_t TcRegAcqMode = 0x13104;

inline constexpr uint8_t TcAcqSingleTriggerBit = 1;
inline constexpr uint8_t TcAcqInvalidBit = 1;
