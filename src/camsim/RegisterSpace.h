// Sparse 32-bit register space with per-register access rights. Text fields
// (names, versions) occupy consecutive registers, bytes in network order, so
// READMEM and READREG see the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace camsim {

enum Access : std::uint8_t { kRead = 1, kWrite = 2, kReadWrite = 3 };

class RegisterSpace {
public:
    void define(std::uint32_t address, std::uint32_t value, Access access = kReadWrite);
    void defineText(std::uint32_t address, std::size_t bytes, const std::string& text,
                    Access access = kRead);

    bool exists(std::uint32_t address) const;
    bool writable(std::uint32_t address) const;
    bool readable(std::uint32_t address) const;
    // Every defined address, in ascending order.
    std::vector<std::uint32_t> addresses() const;

    // Direct access for the device itself, without access checks; get() of an
    // undefined register answers 0 and set() of one defines it read/write.
    std::uint32_t get(std::uint32_t address) const;
    void set(std::uint32_t address, std::uint32_t value);
    std::string text(std::uint32_t address, std::size_t bytes) const;
    void setText(std::uint32_t address, std::size_t bytes, const std::string& text);

private:
    struct Cell {
        std::uint32_t value = 0;
        Access access = kReadWrite;
    };
    std::unordered_map<std::uint32_t, Cell> cells_;
};

} // namespace camsim
