// Where `tessra doctor` reads the host: /proc and /sys under a root that
// TESSRA_DOCTOR_ROOT may move (fixture trees in tests), and the read-only
// listing of the firewall.
#pragma once

#include <cstdint>
#include <string>

namespace cli::doctor {

// The whole text of PATH (absolute, as on the host) under the root; empty
// when it cannot be read.
std::string ReadHostText(const std::string& path);

// The name of the adapter with this interface index: from
// /sys/class/net/*/ifindex under the root, else from the system.
std::string AdapterName(uint32_t interfaceIndex);

// The path of the running program, as setcap must name it.
std::string ProgramPath();

// The firewall's rules as text, only listed, never changed: `nft list
// ruleset` when nft is installed, else `iptables-save`. `tool` names the
// one used; `problem` says why there is no listing.
void ListFirewall(std::string& tool, std::string& listing, std::string& problem);

} // namespace cli::doctor
