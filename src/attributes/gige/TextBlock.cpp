/*
 * Builds, transfers and decodes fixed-size text blocks; both the placing and the reading side
 * start from the same zero-filled buffer, which supplies the terminator.
 */
#include "attributes/gige/TextBlock.h"

#include <cstring>
#include <new>

namespace {

tTcStatus FreshBlock(uint32_t capacity, std::vector<char>& block)
{
    try {
        block.assign(capacity + 1, '\0');
    } catch (const std::bad_alloc&) {
        return tTcStatus::NoMemory;
    }
    return tTcStatus::Success;
}

} // namespace

tTcStatus TcPlaceText(const char* text, uint32_t capacity, std::vector<char>& block)
{
    size_t length = std::strlen(text);
    // A text of 16 characters is refused for a capacity of 16, since 16 + 1 exceeds it; 15 fit.
    if (length + 1 > capacity)
        return tTcStatus::OutOfRange;
    if (tTcStatus made = FreshBlock(capacity, block); made.Failed())
        return made;
    std::memcpy(block.data(), text, length);
    return tTcStatus::Success;
}

tTcStatus TcWriteBlock(pTcRegInterface& registers, uint32_t address, uint32_t capacity,
                       const std::vector<char>& block)
{
    // Sends capacity bytes, leaving out the extra one kept here, so block must hold at least that
    // many.
    return registers.WriteMemory(address, reinterpret_cast<const uint8_t*>(block.data()), capacity);
}

tTcStatus TcReadBlock(pTcRegInterface& registers, uint32_t address, uint32_t capacity,
                      std::vector<char>& block)
{
    std::vector<char> read;
    if (tTcStatus made = FreshBlock(capacity, read); made.Failed())
        return made;
    if (tTcStatus status =
            registers.ReadMemory(address, reinterpret_cast<uint8_t*>(read.data()), capacity);
        status.Failed())
        return status;
    block.swap(read);
    return tTcStatus::Success;
}

std::string TcBlockText(const std::vector<char>& block)
{
    // The search stops at the block's size even when no terminator is found.
    return block.empty() ? std::string()
                         : std::string(block.data(), strnlen(block.data(), block.size()));
}
