// Texts kept in blocks of camera memory: a block is capacity bytes on the
// camera and capacity + 1 here, so a text that fills its field whole is
// still terminated.
#pragma once

#include <string>
#include <vector>

#include "attributes/RegInterface.h"

// The block for text, zero-filled after it; OutOfRange when text and its
// terminator exceed the capacity.
tTcStatus TcPlaceText(const char* text, uint32_t capacity, std::vector<char>& block);
tTcStatus TcWriteBlock(pTcRegInterface& registers, uint32_t address, uint32_t capacity,
                       const std::vector<char>& block);
// Reads the field into a fresh block; the block is untouched on failure.
tTcStatus TcReadBlock(pTcRegInterface& registers, uint32_t address, uint32_t capacity,
                      std::vector<char>& block);
// The text up to the block's first terminator.
std::string TcBlockText(const std::vector<char>& block);
