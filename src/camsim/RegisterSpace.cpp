/*
 * Keeps register values and access rights in a hash map keyed by address, with text fields spread
 * over consecutive 4-byte registers. The rights are only reported, by readable() and writable();
 * get() and set() ignore them, so a caller that must honour them has to ask first. Text goes
 * through the same cells as numbers, four bytes at a time.
 */
#include "RegisterSpace.h"

#include "Bytes.h"

#include <algorithm>
#include <vector>

namespace camsim {

void RegisterSpace::define(std::uint32_t address, std::uint32_t value, Access access)
{
    // Defining an address again replaces both its value and its rights.
    cells_[address] = Cell{value, access};
}

void RegisterSpace::defineText(std::uint32_t address, std::size_t bytes, const std::string& text,
                               Access access)
{
    for (std::size_t i = 0; i < bytes; i += 4)
        define(static_cast<std::uint32_t>(address + i), 0, access);
    // The registers must already exist with their rights, because set() would create missing ones
    // as read/write.
    setText(address, bytes, text);
}

bool RegisterSpace::exists(std::uint32_t address) const
{
    return cells_.count(address) != 0;
}

bool RegisterSpace::writable(std::uint32_t address) const
{
    auto it = cells_.find(address);
    return it != cells_.end() && (it->second.access & kWrite) != 0;
}

bool RegisterSpace::readable(std::uint32_t address) const
{
    auto it = cells_.find(address);
    return it != cells_.end() && (it->second.access & kRead) != 0;
}

std::vector<std::uint32_t> RegisterSpace::addresses() const
{
    std::vector<std::uint32_t> out;
    out.reserve(cells_.size());
    for (const auto& cell : cells_)
        out.push_back(cell.first);
    std::sort(out.begin(), out.end());
    return out;
}

std::uint32_t RegisterSpace::get(std::uint32_t address) const
{
    auto it = cells_.find(address);
    return it == cells_.end() ? 0 : it->second.value;
}

void RegisterSpace::set(std::uint32_t address, std::uint32_t value)
{
    cells_[address].value = value;
}

std::string RegisterSpace::text(std::uint32_t address, std::size_t bytes) const
{
    std::string out;
    for (std::size_t i = 0; i < bytes; i += 4) {
        std::uint8_t word[4];
        putBe32(word, get(static_cast<std::uint32_t>(address + i)));
        for (std::uint8_t c : word) {
            // A field filled to its last byte has no terminator; the loop bound ends the text
            // then.
            if (c == 0)
                return out;
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

void RegisterSpace::setText(std::uint32_t address, std::size_t bytes, const std::string& text)
{
    // Zero filling clears what an older, longer text left behind. "ABCDE" in 8 bytes becomes
    // 0x41424344 and 0x45000000; text beyond the field's size is cut.
    std::vector<std::uint8_t> field(bytes, 0);
    for (std::size_t i = 0; i < text.size() && i < bytes; ++i)
        field[i] = static_cast<std::uint8_t>(text[i]);
    for (std::size_t i = 0; i + 4 <= bytes; i += 4)
        set(static_cast<std::uint32_t>(address + i), getBe32(field.data() + i));
}

} // namespace camsim
