// Cold start: from starting the process to its window being mapped by a private X server, for the
// application (empty home, no engine beside it) and for a bare Qt window with a tray icon built in
// the same tree. The runs alternate between the two; the figure is the ratio of the medians.
//
//   bench_startup [runs] [application] [bare window]
//
// The X server itself reports the map (MapNotify on the root window, the window recognised by its
// _NET_WM_PID and title), so nothing inside the measured program is trusted. Budget: 1.5×.

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The process environment is read to build each subject's environment and is also passed to Xvfb
// as it stands.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
// The ratio of the medians must not exceed this for an exit status of 0.
constexpr double budget = 1.5;
// This is the limit for each single start; a subject that misses it ends the whole run with status
// 2.
constexpr auto mapDeadline = std::chrono::seconds(20);

// A private Xvfb for the whole run.
class Xvfb
{
public:
    // With -displayfd, Xvfb picks a free display and writes its number, followed by a newline, to
    // the given descriptor.
    bool start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        const std::string fd = std::to_string(fds[1]);
        const char *argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr};
        if (::posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
            return false;
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        m_display = ":" + number;
        // An empty number means Xvfb wrote nothing, and that counts as failure.
        return !number.empty();
    }
    ~Xvfb()
    {
        // m_pid stays 0 if the spawn never happened, and then nothing is signalled; otherwise the
        // server is terminated and reaped.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

class XWatcher
{
public:
    bool open(const std::string &display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        // Substructure notification on the root window delivers a MapNotify for every top-level
        // window mapped on this display.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        m_pidAtom = atom("_NET_WM_PID");
        m_nameAtom = atom("_NET_WM_NAME");
        m_utf8Atom = atom("UTF8_STRING");
        // The flush sends the event mask before any subject starts, so no early map is missed.
        xcb_flush(m_connection);
        return true;
    }
    ~XWatcher()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Waits for a top-level window of this process with this title to be mapped; the moment the
    // event arrived, or nothing by the deadline.
    std::optional<Clock::time_point> waitForMap(pid_t pid, const std::string &title, Clock::time_point deadline)
    {
        const int fd = xcb_get_file_descriptor(m_connection);
        while (Clock::now() < deadline) {
            // xcb hands back malloc'ed events, so the unique_ptr frees each one with std::free.
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(m_connection), &std::free);
            if (!event) {
                if (xcb_connection_has_error(m_connection))
                    return std::nullopt;
                // Waiting at most 50 ms on the connection's descriptor rechecks the deadline
                // regularly without spinning.
                pollfd entry{fd, POLLIN, 0};
                ::poll(&entry, 1, 50);
                continue;
            }
            // The arrival time is taken before the property round trips below, so their latency is
            // not counted.
            const Clock::time_point arrived = Clock::now();
            // The high bit marks events sent with SendEvent; masking it lets those compare equal
            // too.
            if ((event->response_type & ~0x80) != XCB_MAP_NOTIFY)
                continue;
            const auto *map = reinterpret_cast<const xcb_map_notify_event_t *>(event.get());
            // Override-redirect windows such as popups and tooltips are not managed top-levels, so
            // they are skipped.
            if (map->override_redirect)
                continue;
            // Both the pid and the title must match, so other windows of the same process, or of
            // other processes, are ignored.
            if (windowPid(map->window) == uint32_t(pid) && windowTitle(map->window) == title)
                return arrived;
        }
        return std::nullopt;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        // only_if_exists is 0, so the atom is created if it is missing; a failed request yields
        // XCB_ATOM_NONE.
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    std::string property(xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, name, type, 0, 256), nullptr), &std::free);
        if (!reply)
            return {};
        return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())), size_t(xcb_get_property_value_length(reply.get())));
    }
    uint32_t windowPid(xcb_window_t window)
    {
        const std::string value = property(window, m_pidAtom, XCB_ATOM_CARDINAL);
        uint32_t pid = 0;
        // A CARDINAL is copied in host byte order; a value shorter than four bytes leaves 0, which
        // never matches a spawned pid.
        if (value.size() >= sizeof pid)
            std::memcpy(&pid, value.data(), sizeof pid);
        return pid;
    }
    std::string windowTitle(xcb_window_t window) { return property(window, m_nameAtom, m_utf8Atom); }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = 0;
    xcb_atom_t m_nameAtom = 0;
    xcb_atom_t m_utf8Atom = 0;
};

// A program under test: its report name, executable path, the window title to wait for, and the
// time of each measured run.
struct Subject {
    std::string name;
    std::string program;
    std::string title;
    std::vector<double> milliseconds;
};

// The environment of a first start: an empty home of its own, no session bus, this X server.
std::vector<std::string> coldEnvironment(const std::string &display, const std::filesystem::path &home)
{
    // These inherited settings are removed and then either replaced below or left out, so a
    // subject finds no session bus and no other display.
    static const char *dropped[] = {"DISPLAY", "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                    "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                                    "XDG_SESSION_TYPE"};
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // The key is the text before the first '='; an entry without one keeps its whole text as
        // the key.
        const std::string key = text.substr(0, text.find('='));
        if (std::none_of(std::begin(dropped), std::end(dropped), [&key](const char *name) { return key == name; }))
            environment.push_back(text);
    }
    const std::filesystem::path runtime = home / "runtime";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    environment.push_back("DISPLAY=" + display);
    environment.push_back("HOME=" + home.string());
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    // Forcing the xcb platform makes the subject use this X server instead of Wayland or
    // offscreen.
    environment.push_back("QT_QPA_PLATFORM=xcb");
    return environment;
}

// The process gets SIGTERM and up to 100 checks 50 ms apart (5 s); if it is still running it is
// killed and reaped.
void stop(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        ::usleep(50 * 1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

std::optional<double> measure(XWatcher &watcher, const Subject &subject, const std::string &display)
{
    // Each start gets a fresh home, so every measured run is a first start; the home is removed
    // afterwards whatever the outcome.
    char pattern[] = "/tmp/olvane-bench-home-XXXXXX";
    if (!::mkdtemp(pattern))
        return std::nullopt;
    const std::filesystem::path home(pattern);
    const std::vector<std::string> environment = coldEnvironment(display, home);
    std::vector<char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The subject's output goes to /dev/null so it cannot block on a full pipe or mix into the
    // report.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char *argv[] = {const_cast<char *>(subject.program.c_str()), nullptr};

    pid_t pid = 0;
    // The clock starts just before the spawn, so the time of process creation is part of the
    // figure.
    const Clock::time_point started = Clock::now();
    const int spawned = ::posix_spawn(&pid, subject.program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    std::optional<double> result;
    if (spawned == 0) {
        if (const auto mapped = watcher.waitForMap(pid, subject.title, started + mapDeadline))
            result = std::chrono::duration<double, std::milli>(*mapped - started).count();
        // The process is stopped whether or not its window was mapped, so the next start begins
        // alone.
        stop(pid);
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value; an empty list gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // A non-numeric count reads as 0 and is raised to 1; with no argument there are 7 runs.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    Subject application{"application", argc > 2 ? argv[2] : OLVANE_APPLICATION, "Olvane", {}};
    Subject bare{"bare window", argc > 3 ? argv[3] : OLVANE_BARE_WINDOW, "Bare window", {}};

    Xvfb server;
    // Setup failures exit with 2, while a ratio over budget exits with 1.
    if (!server.start()) {
        std::fprintf(stderr, "Xvfb could not be started\n");
        return 2;
    }
    XWatcher watcher;
    if (!watcher.open(server.display())) {
        std::fprintf(stderr, "cannot connect to the X server %s\n", server.display().c_str());
        return 2;
    }
    // One unmeasured start of each, so both find the same warm file cache.
    for (Subject *subject : {&application, &bare}) {
        if (!measure(watcher, *subject, server.display())) {
            std::fprintf(stderr, "%s (%s) never mapped its window \"%s\"\n", subject->name.c_str(), subject->program.c_str(),
                         subject->title.c_str());
            return 2;
        }
    }
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so neither always follows the other.
        Subject *order[] = {run % 2 ? &bare : &application, run % 2 ? &application : &bare};
        for (Subject *subject : order) {
            const std::optional<double> ms = measure(watcher, *subject, server.display());
            if (!ms) {
                std::fprintf(stderr, "%s: window not mapped within the deadline\n", subject->name.c_str());
                return 2;
            }
            subject->milliseconds.push_back(*ms);
        }
    }
    for (const Subject *subject : {&application, &bare}) {
        std::printf("%-12s median %7.1f ms  runs:", subject->name.c_str(), median(subject->milliseconds));
        for (const double ms : subject->milliseconds)
            std::printf(" %.1f", ms);
        std::printf("\n");
    }
    // For example, medians of 450 ms and 300 ms give 1.50, which is still within the budget
    // because the comparison uses <=.
    const double ratio = median(application.milliseconds) / median(bare.milliseconds);
    std::printf("cold start to the window mapped: %.2f× the bare window (budget %.1f×) — %s\n", ratio, budget,
                ratio <= budget ? "within" : "OVER");
    return ratio <= budget ? 0 : 1;
}
