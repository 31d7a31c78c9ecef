/*
 * Reads or writes camera registers by address. Regs splits the command line, ReadRegisters turns
 * the words after the verb into address and value pairs, and Transfer works through them inside
 * WithCamera. The whole list is checked before the camera is opened, so a typing error in the last
 * register leaves the earlier ones untouched.
 */
#include <cstdio>

#include "Cli.h"
#include "Commands.h"

namespace cli {

namespace {

struct sRegister {
    uint32_t address = 0;
    // For a write, the value to send; for a read, 0 until Transfer fills it in.
    uint32_t value = 0;
};

bool ReadAddress(const std::string& text, uint32_t& address, std::string& problem)
{
    if (!ParseUint32(text, address)) {
        problem = "\"" + text + "\" is no register address (decimal or 0x-hex)";
        return false;
    }
    // Registers are 32 bits wide and lie 4 bytes apart: 0xA04 passes, while 0xA06 leaves a
    // remainder of 2 and is refused.
    if (address % 4 != 0) {
        problem = "register address " + text + " is not a multiple of 4";
        return false;
    }
    return true;
}

// "read ADDRESS..." or "write ADDRESS=VALUE..." after CAMERA.
bool ReadRegisters(const std::vector<std::string>& words, bool& write,
                   std::vector<sRegister>& registers, std::string& problem)
{
    // Needs at least two words; Regs makes sure by asking ParseArguments for three.
    const std::string& verb = words[1];
    if (verb != "read" && verb != "write") {
        problem = "\"" + verb + "\" is neither read nor write";
        return false;
    }
    write = verb == "write";
    for (size_t i = 2; i < words.size(); ++i) {
        sRegister r;
        const size_t equals = words[i].find('=');
        // True when the word does not suit the verb: a write without "=", or a read with one.
        if (write != (equals != std::string::npos)) {
            problem = write ? "write takes ADDRESS=VALUE, not \"" + words[i] + "\""
                            : "read takes addresses, not \"" + words[i] + "\"";
            return false;
        }
        // In a read, equals is npos, and substr(0, npos) yields the whole word, so both verbs
        // share this line.
        if (!ReadAddress(words[i].substr(0, equals), r.address, problem))
            return false;
        if (write && !ParseUint32(words[i].substr(equals + 1), r.value)) {
            problem = "\"" + words[i].substr(equals + 1) + "\" is no 32-bit value";
            return false;
        }
        registers.push_back(r);
    }
    return true;
}

void PrintRegister(const sRegister& r)
{
    std::printf("0x%08X = 0x%08X\n", r.address, r.value);
}

// Reads or writes one register per command, in order, printing each one
// done: a failure then names its register, and a write stops there, so
// exactly the registers printed were written. Says how many were done.
int Transfer(hTcCamera camera, const std::string& name, bool write,
             std::vector<sRegister>& registers)
{
    // The index is also the number of registers finished. A failure at index 2 of 5 is reported as
    // 2 of 5 done.
    for (size_t done = 0; done < registers.size(); ++done) {
        sRegister& r = registers[done];
        // The value is passed by address in both calls; a read stores its result there, which is
        // why the list is not const.
        const eTcError status = write
                                    ? _Tc_Factory_Test_11(camera, 1, &r.address, &r.value, nullptr)
                                    : _Tc_Factory_Test_10(camera, 1, &r.address, &r.value, nullptr);
        if (status == TcErrNone) {
            PrintRegister(r);
            continue;
        }
        // Ten characters and the terminating zero fit in 16.
        char at[16];
        std::snprintf(at, sizeof at, "0x%08X", r.address);
        const int result = Fail(std::string(write ? "writing" : "reading") + " register " + at +
                                    " of camera " + name,
                                status);
        // With a single register the error message already says everything, so the count is left
        // out.
        if (registers.size() > 1)
            std::fprintf(stderr, "tessra: %zu of %zu registers %s\n", done, registers.size(),
                         write ? "written" : "read");
        return result;
    }
    return 0;
}

int Regs(const sCommand& command, int argc, char** argv)
{
    CameraOptions options;
    std::vector<std::string> words;
    if (int usage = ParseArguments(
            command, argc, argv, {}, {},
            {3, kNoLimit, "regs takes a camera, read or write, and at least one register", true},
            options, words))
        return usage;
    bool write = false;
    std::vector<sRegister> registers;
    if (std::string problem; !ReadRegisters(words, write, registers, problem))
        return UsageError(problem, command);
    // Can be checked only now, since the verb decides whether control is needed; reads stay
    // possible with --monitor.
    if (write && options.access != TcAccessMaster)
        return UsageError("writing registers needs control of the camera (no --monitor)", command);
    return WithCamera(words[0], options, [&](hTcCamera camera) {
        return Transfer(camera, words[0], write, registers);
    });
}

} // namespace

const sCommand kRegsCommand = {
    "regs",
    "CAMERA read ADDRESS... | CAMERA write ADDRESS=VALUE...",
    "read or write the camera's registers directly (maintenance)",
    "Reads or writes 32-bit registers of the camera's register space, bypassing the\n"
    "attributes: a maintenance tool, for registers the attributes do not show.\n"
    "Addresses and values are decimal or 0x-hex; addresses are multiples of 4. Each\n"
    "register done is printed as \"0xADDRESS = 0xVALUE\". When the camera refuses one,\n"
    "the command says which and how many were done before it, and exits 1.\n"
    "A write bypasses the library's cached attribute values and checks: a camera may\n"
    "misbehave after a bad value.\n",
    kOptionMonitor | kOptionNoDiscovery,
    Regs,
};

} // namespace cli
