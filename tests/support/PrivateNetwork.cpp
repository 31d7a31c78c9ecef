/*
 * Moves the process into an empty network namespace and builds test links there by running ip as a
 * child process. EnterPrivateNetwork must succeed first: it sets the flag that RunIp and
 * cTestNamespace check, and the link helpers go through RunIp, so without it no interface is
 * changed. A cTestNamespace holds a further namespace by descriptor; Inside switches the calling
 * thread to it and back, and an ip started meanwhile inherits it. Failures travel up as text,
 * except when a thread cannot return to its own namespace, which ends the process.
 */
#include "support/PrivateNetwork.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tctest {

namespace {

bool entered = false;

// Reads errno, so call it before anything else can change it.
std::string Failure(const std::string& step)
{
    return step + ": " + strerror(errno);
}

std::string WriteFile(const char* path, const std::string& text)
{
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Failure(std::string("open ") + path);
    // The kernel takes a uid or gid map in a single write, so the text is not sent in pieces. The
    // failure text is built before close, which could change errno.
    ssize_t written = write(fd, text.data(), text.size());
    std::string result =
        written == static_cast<ssize_t>(text.size()) ? "" : Failure(std::string("write ") + path);
    close(fd);
    return result;
}

// Identity of the calling thread's network namespace.
bool NamespaceOf(const char* path, struct stat& identity)
{
    return stat(path, &identity) == 0;
}

// Brings lo up in the calling thread's namespace: a new namespace starts
// with it down, and loopback tests need it.
std::string BringLoopbackUp()
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failure("socket for lo");
    ifreq request{};
    strcpy(request.ifr_name, "lo");
    std::string result;
    // Reads the flags first so that setting IFF_UP keeps the others.
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        result = Failure("read flags of lo");
    else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            result = Failure("bring lo up");
    }
    close(fd);
    return result;
}

// Guards against a namespace that is not private after all: a fresh one
// holds nothing but lo.
std::string CheckOnlyLoopback()
{
    struct if_nameindex* names = if_nameindex();
    if (!names)
        return Failure("list interfaces");
    std::string extra;
    // The array ends at the entry whose index is 0.
    for (struct if_nameindex* entry = names; entry->if_index != 0; ++entry)
        if (strcmp(entry->if_name, "lo") != 0)
            extra += std::string(" ") + entry->if_name;
    if_freenameindex(names);
    return extra.empty() ? "" : "the new namespace already has interfaces:" + extra;
}

std::string MapToRoot(uid_t uid, gid_t gid)
{
    // setgroups must be denied before an unprivileged process may map gids.
    if (std::string failed = WriteFile("/proc/self/setgroups", "deny"); !failed.empty())
        return failed;
    // "0 1000 1" maps root inside to user 1000 outside, for a range of one id.
    if (std::string failed = WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n");
        !failed.empty())
        return failed;
    return WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n");
}

std::string Describe(const std::vector<std::string>& command)
{
    std::string text;
    for (const std::string& word : command)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// Runs a program found on PATH, without a shell, and collects its output.
std::string Run(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    // These pointers lead into the strings of command, which must stay unchanged until the spawn.
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    int output[2];
    // Close-on-exec keeps the pipe's own descriptors out of the program; the copies that dup2
    // makes as stdout and stderr stay open.
    if (pipe2(output, O_CLOEXEC) != 0)
        return Failure("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    pid_t child;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds the write end, read never reports end of file and the loop below
    // would not finish.
    close(output[1]);
    // posix_spawnp returns its error number, so the text comes from that and not from errno.
    if (spawned != 0) {
        close(output[0]);
        return Describe(command) + ": cannot start: " + strerror(spawned);
    }
    std::string text;
    char chunk[512];
    ssize_t got;
    // Drains the pipe before waiting: a child blocked on a full pipe would never exit. A read
    // interrupted by a signal is tried again.
    while ((got = read(output[0], chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            text.append(chunk, static_cast<size_t>(got));
    close(output[0]);
    int state = 0;
    while (waitpid(child, &state, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(state) && WEXITSTATUS(state) == 0)
        return "";
    // The number is the raw wait status: exit code 1 shows as 256.
    return Describe(command) + ": failed (" + std::to_string(state) + "): " + text;
}

} // namespace

std::string EnterPrivateNetwork()
{
    if (entered)
        return "";
    struct stat before;
    if (!NamespaceOf("/proc/self/ns/net", before))
        return Failure("read the network namespace");
    // Read before unshare: in a new user namespace without a map both would come back as the
    // overflow id.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNET) != 0)
            return Failure("unshare(CLONE_NEWNET)");
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return Failure("unshare(CLONE_NEWUSER | CLONE_NEWNET)");
        if (std::string failed = MapToRoot(uid, gid); !failed.empty())
            return failed;
    }
    struct stat after;
    if (!NamespaceOf("/proc/self/ns/net", after))
        return Failure("read the new network namespace");
    // Inode and device together identify a namespace.
    if (after.st_ino == before.st_ino && after.st_dev == before.st_dev)
        return "the network namespace did not change";
    if (std::string failed = CheckOnlyLoopback(); !failed.empty())
        return failed;
    if (std::string failed = BringLoopbackUp(); !failed.empty())
        return failed;
    // Set last, so a failure in a step above leaves RunIp refusing to work.
    entered = true;
    return "";
}

bool InPrivateNetwork()
{
    return entered;
}

std::string RunIp(const std::vector<std::string>& arguments)
{
    // Refuse outright rather than change the host's interfaces.
    if (!entered)
        return "not in a private network namespace";
    std::vector<std::string> command{"ip"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Run(command);
}

std::string MacText(const uint8_t mac[6])
{
    // Six pairs of digits, five colons and the final null make 18.
    char text[18];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
             mac[4], mac[5]);
    return text;
}

std::string Configure(const sTestLinkEnd& end)
{
    if (!end.cidr.empty())
        if (std::string failed = RunIp({"addr", "add", end.cidr, "dev", end.name}); !failed.empty())
            return failed;
    return RunIp({"link", "set", "dev", end.name, "up"});
}

std::string AddDummy(const sTestLinkEnd& end)
{
    if (std::string failed =
            RunIp({"link", "add", end.name, "address", MacText(end.mac), "type", "dummy"});
        !failed.empty())
        return failed;
    return Configure(end);
}

std::string AddVethPair(const sTestLinkEnd& first, const sTestLinkEnd& second)
{
    if (std::string failed =
            RunIp({"link", "add", first.name, "address", MacText(first.mac), "type", "veth", "peer",
                   "name", second.name, "address", MacText(second.mac)});
        !failed.empty())
        return failed;
    if (std::string failed = Configure(first); !failed.empty())
        return failed;
    return Configure(second);
}

std::string DeleteLink(const std::string& name)
{
    return RunIp({"link", "del", "dev", name});
}

cTestNamespace::cTestNamespace()
{
    if (!entered) {
        error = "not in a private network namespace";
        return;
    }
    // thread-self, not self: unshare moves the calling thread alone, while /proc/self shows the
    // main thread's namespace.
    int origin = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (origin < 0) {
        error = Failure("open the current namespace");
        return;
    }
    if (unshare(CLONE_NEWNET) != 0) {
        error = Failure("unshare(CLONE_NEWNET)");
    } else {
        // The descriptor keeps the namespace alive after the thread has left it. lo must come up
        // before setns, because BringLoopbackUp works on the thread's current namespace.
        self = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        error = self < 0 ? Failure("open the new namespace") : BringLoopbackUp();
        // A thread left behind here would run the rest of the test in the
        // wrong namespace.
        if (setns(origin, CLONE_NEWNET) != 0) {
            perror("cTestNamespace: cannot return to the test's namespace");
            abort();
        }
    }
    close(origin);
}

cTestNamespace::~cTestNamespace()
{
    if (self >= 0)
        close(self);
}

// Remembers the current namespace in home for Leave. There is one home per object, so an object
// serves one thread at a time and Inside calls on it must not nest.
std::string cTestNamespace::Enter()
{
    if (!error.empty())
        return error;
    home = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0)
        return Failure("open the current namespace");
    if (setns(self, CLONE_NEWNET) != 0) {
        std::string failed = Failure("enter the namespace");
        close(home);
        home = -1;
        return failed;
    }
    return "";
}

std::string cTestNamespace::Leave()
{
    if (setns(home, CLONE_NEWNET) != 0) {
        perror("cTestNamespace: cannot return to the test's namespace");
        abort();
    }
    close(home);
    home = -1;
    return "";
}

// The interface must be in the calling thread's namespace. The path names this process by pid,
// since self is close-on-exec and ip has no such descriptor of its own.
std::string cTestNamespace::Adopt(const std::string& linkName)
{
    if (!error.empty())
        return error;
    // ip opens the namespace through our descriptor.
    std::string path = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(self);
    return tctest::RunIp({"link", "set", "dev", linkName, "netns", path});
}

std::string cTestNamespace::RunIp(const std::vector<std::string>& arguments)
{
    // Two failures are kept apart: failed is about switching namespaces, result is what ip
    // reported.
    std::string result;
    std::string failed = Inside([&] { result = tctest::RunIp(arguments); });
    return failed.empty() ? result : failed;
}

std::string cTestNamespace::Configure(const sTestLinkEnd& end)
{
    std::string result;
    std::string failed = Inside([&] { result = tctest::Configure(end); });
    return failed.empty() ? result : failed;
}

// Moving an interface drops its addresses and takes it down, so the far end is configured only
// after Adopt. On failure far still holds the object, and a link already made stays.
std::string LinkToNewNamespace(const sTestLinkEnd& hostEnd, const sTestLinkEnd& farEnd,
                               std::unique_ptr<cTestNamespace>& far)
{
    far = std::make_unique<cTestNamespace>();
    if (!far->Error().empty())
        return far->Error();
    sTestLinkEnd farBare = farEnd; // its address is set inside
    farBare.cidr.clear();
    if (std::string failed = AddVethPair(hostEnd, farBare); !failed.empty())
        return failed;
    if (std::string failed = far->Adopt(farEnd.name); !failed.empty())
        return failed;
    return far->Configure(farEnd);
}

} // namespace tctest
