#include "HostFiles.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <net/if.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace cli::doctor {

namespace {

std::string HostPath(const std::string& path)
{
    const char* root = std::getenv("TESSRA_DOCTOR_ROOT");
    if (!root || !*root)
        return path;
    return std::string(root) + path;
}

// The directory of PATH that holds an executable NAME, or empty.
std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "/usr/sbin:/usr/bin:/sbin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::string candidate = directory + "/" + name;
        if (!directory.empty() && access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs a listing command; its standard output, or false
// when it failed (no permission to read the rules, most often).
bool RunListing(const std::string& command, std::string& output)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return false;
    std::array<char, 4096> chunk;
    for (size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;)
        output.append(chunk.data(), got);
    const int status = pclose(pipe);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

std::string ReadHostText(const std::string& path)
{
    std::ifstream in(HostPath(path));
    std::ostringstream text;
    text << in.rdbuf();
    return in ? text.str() : std::string();
}

// The system's answer first: sysfs shows the adapters of the network
// namespace it was mounted in, which need not be this process's. The
// files under a fixture root stand in for an index the system lacks.
std::string AdapterName(uint32_t interfaceIndex)
{
    char system[IF_NAMESIZE] = {};
    if (if_indextoname(interfaceIndex, system))
        return system;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(HostPath("/sys/class/net"), error)) {
        const std::string name = entry.path().filename().string();
        std::istringstream index(ReadHostText("/sys/class/net/" + name + "/ifindex"));
        uint32_t value = 0;
        if (index >> value && value == interfaceIndex)
            return name;
    }
    return "";
}

std::string ProgramPath()
{
    std::error_code error;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("/path/to/program") : path.string();
}

void ListFirewall(std::string& tool, std::string& listing, std::string& problem)
{
    for (const char* name : {"nft", "iptables-save"}) {
        const std::string program = FindProgram(name);
        if (program.empty())
            continue;
        tool = name;
        const std::string command = tool == "nft" ? program + " list ruleset" : program;
        if (!RunListing(command, listing))
            problem = tool + " could not list the rules (it needs root)";
        return;
    }
    problem = "neither nft nor iptables-save installed";
}

} // namespace cli::doctor
