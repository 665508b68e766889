/*
 * Turns the server's argument list into a CommandLine: an action plus the filled ServerOptions, or
 * a one-line problem. parseCommandLine walks the arguments once, testing first for help and
 * version, then offering the argument to guardOption, then looking it up in its own table. Both
 * check plain numbers with the same strict helper and leave origins, hosts and paths to the
 * normalising functions. The first bad argument ends the walk. The connection cap and memory limit
 * that depend on the machine are not worked out while parsing: a 0 in the options stands for them,
 * and the server calls the default functions when it finds one.
 */
#include "platform/server/server_command_line.h"

#include <sys/resource.h>

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>

#include "platform/server/host_names.h"
#include "platform/server/upgrade_origin.h"

#include "platform/server/base_path.h"

namespace ventrask {

// The defaults and ranges in this text are written by hand, so a change to ServerOptions, to a
// check below or to the per-address caps in server.cpp needs the same change here.
const char* const kServerUsage =
    "Usage: ventrask-server [--dir DIR] [--listen ADDR:PORT] [--max-sessions N]\n"
    "                       [--idle-timeout SECONDS] [--base-path PATH]\n"
    "                       [--allowed-origin URL]... [--ping-interval SECONDS]\n"
    "                       [--resume-timeout SECONDS] [--instance NAME]\n"
    "                       [--allowed-host NAME]... [--public-url URL]\n"
    "                       [--max-connections N] [--max-sessions-per-address N]\n"
    "                       [--trusted-proxy ADDR]... [--data-threads N]\n"
    "                       [--memory-limit BYTES]\n"
    "  Serves Ventrask to web browsers: each browser tab that opens http://ADDR:PORT/ runs\n"
    "  its own session of the program.\n"
    "Options:\n"
    "  --dir DIR             the data folder (kincs.csv, glu.txt); default: the installed\n"
    "                        one, else the sample\n"
    "  --listen ADDR:PORT    default 127.0.0.1:8080 (port 0: any free port)\n"
    "  --max-sessions N      sessions at once, default 64; more are refused as busy\n"
    "  --idle-timeout S      a session without input for S seconds ends, default 1800\n"
    "  --base-path PATH      serve everything under PATH (such as /ventrask) for a proxy\n"
    "                        that mounts the server there; default: the root\n"
    "  --allowed-origin URL  pages of this origin (such as https://portal.example.org) may\n"
    "                        open sessions too, besides this server's own; repeatable\n"
    "  --ping-interval S     a session silent for S seconds is pinged, and ended when it\n"
    "                        answers nothing for S more; default 15\n"
    "  --resume-timeout S    a session whose connection closed is kept S seconds for its\n"
    "                        page to resume (a reload, a dropped network); 0: it ends at\n"
    "                        once; default 120\n"
    "  --instance NAME       this instance's name among several behind one proxy (1 to 16\n"
    "                        of a-z 0-9 -): every session token starts with NAME. so the\n"
    "                        proxy sends a resume back here; default: none\n"
    "  --allowed-host NAME   answer requests for this host name too (others get 421);\n"
    "                        repeatable; default: the listen address, localhost and any\n"
    "                        address in digits\n"
    "  --public-url URL      where users reach the server (such as\n"
    "                        https://ventrask.example.org/ventrask): its host is answered\n"
    "                        for, its pages may open sessions, the web API links with it\n"
    "  --max-connections N   connections at once; default: the open-file limit less 64 and\n"
    "                        4 per session; more get 503\n"
    "  --max-sessions-per-address N\n"
    "                        sessions of one client address, default 8 (connections: 4 N,\n"
    "                        at least 32); the loopback and trusted proxies are exempt\n"
    "  --trusted-proxy ADDR  a proxy at this address says its client in X-Forwarded-For;\n"
    "                        repeatable\n"
    "  --data-threads N      threads for the web API and the downloads, default 2\n"
    "  --memory-limit BYTES  memory the sessions may take (such as 512M or 2G); a session\n"
    "                        whose page asks for a scale past what is left composes at a\n"
    "                        lower one, and a new session past it is refused as busy;\n"
    "                        default: a quarter of the machine's memory\n"
    "  --help, --version\n";

namespace {

// A session token starts with this name and a dot, so the name itself may hold no dot. Capitals
// are refused, not lowered: "a1" passes and "A1" does not.
bool instanceName(const std::string& text) {
  if (text.empty() || text.size() > 16) return false;
  for (char ch : text)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
  return true;
}

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and the
// test on end refuses "80x". Empty text and a number too big for long come back as an error in ec.
// The value may already be overwritten when the range test fails, so callers use it only after
// true.
bool number(const std::string& text, long low, long high, long& value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size() && value >= low && value <= high;
}

// The options that guard sessions (--allowed-origin may come many times): none when
// args[i] is none of them; else false when its value is bad (c says why), true when taken.
std::optional<bool> guardOption(const std::vector<std::string>& args, std::size_t& i,
                                CommandLine& c) {
  const std::string& arg = args[i];
  static const char* const kNames[] = {"--allowed-origin", "--ping-interval", "--allowed-host",
                                      "--public-url", "--max-connections",
                                      "--max-sessions-per-address", "--trusted-proxy",
                                      "--data-threads", "--memory-limit"};
  if (std::none_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return arg == n; }))
    return std::nullopt;
  // The false becomes an optional that holds false, which the caller must tell apart from the
  // empty optional meaning "not my option".
  auto bad = [&](std::string problem) {
    c.action = CommandLine::Action::Bad;
    c.problem = std::move(problem);
    return false;
  };
  if (i + 1 >= args.size()) return bad(arg + " needs a value");
  // Moves the caller's own index onto the value, so that its loop goes on with the argument after
  // it.
  const std::string& value = args[++i];
  if (arg == "--allowed-origin") {
    auto origin = normalOrigin(value);
    if (!origin) return bad("--allowed-origin needs an origin such as https://portal.example.org");
    c.options.allowedOrigins.push_back(*origin);
    return true;
  }
  if (arg == "--allowed-host") {
    auto host = hostOfHeader(value);
    // A colon outside brackets would mean a port, which has no place in a host name: "name:8080"
    // is refused here, while "[::1]" gets past this test.
    if (!host || (value.front() != '[' && value.find(':') != std::string::npos))
      return bad("--allowed-host needs a host name such as ventrask.example.org");
    c.options.allowedHosts.push_back(*host);
    return true;
  }
  if (arg == "--public-url") {
    auto url = normalPublicUrl(value);
    if (!url) return bad("--public-url needs a URL such as https://ventrask.example.org/ventrask");
    // This option has no entry in parseCommandLine's seen table, so an already filled publicUrl is
    // what shows a repeat.
    if (!c.options.publicUrl.empty()) return bad("--public-url given twice");
    c.options.publicUrl = *url;
    return true;
  }
  long n = 0;
  if (arg == "--max-connections") {
    // The lower bound also keeps out 0, which in the options means that the cap is to be computed.
    if (!number(value, 4, 1000000, n)) return bad("--max-connections needs a number from 4");
    c.options.maxConnections = int(n);
    return true;
  }
  if (arg == "--max-sessions-per-address") {
    if (!number(value, 1, 100000, n)) return bad("--max-sessions-per-address needs a number from 1");
    c.options.maxSessionsPerAddress = int(n);
    return true;
  }
  if (arg == "--data-threads") {
    if (!number(value, 1, 64, n)) return bad("--data-threads needs a number from 1 to 64");
    c.options.dataThreads = int(n);
    return true;
  }
  if (arg == "--memory-limit") {
    auto bytes = parseByteSize(value);
    // 16u << 20 is 16777216 bytes. As with the connections, 0 cannot be given by hand, since it
    // selects the default limit.
    if (!bytes || *bytes < (16u << 20))
      return bad("--memory-limit needs a size of at least 16M, such as 512M or 2G");
    c.options.memoryLimit = *bytes;
    return true;
  }
  if (arg == "--trusted-proxy") {
    boost::system::error_code ec;
    auto address = boost::asio::ip::make_address(value, ec);
    if (ec) return bad("--trusted-proxy needs an address such as 127.0.0.1");
    // Stores the address as the library prints it, not as typed, so that different spellings of
    // one IPv6 address end as the same text.
    c.options.trustedProxies.push_back(address.to_string());
    return true;
  }
  // Reached by elimination: --ping-interval is the one name in kNames without a branch above. A
  // name added there needs its own branch, or its value would be read as a ping interval.
  if (!number(value, 1, 3600, n)) return bad("--ping-interval needs a number of seconds from 1 to 3600");
  c.options.pingInterval = std::chrono::seconds(n);
  return true;
}

}  // namespace

int defaultMaxConnections(int maxSessions) {
  rlimit limit{};
  // Stands when the limit cannot be read or is unlimited; a real limit is cut to 1000000 before it
  // is narrowed to long.
  long files = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    files = long(std::min<rlim_t>(limit.rlim_cur, 1000000));
  // With 1024 files and 64 sessions this gives 1024 - 64 - 256 = 704. Many sessions can push the
  // difference below zero, and then the floor of 16 holds.
  return int(std::max(16L, files - 64 - 4L * maxSessions));
}

std::uint64_t defaultMemoryLimit() {
  // The static runs the lambda on the first call only, so later calls return the same figure even
  // if the machine's limits have changed since.
  static const std::uint64_t limit = [] {
    std::uint64_t total = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string name, unit;
    std::uint64_t kib = 0;
    // Stops at MemTotal, or at the first line that is not a name, a number and a unit; total then
    // stays 0.
    while (total == 0 && meminfo >> name >> kib >> unit)
      if (name == "MemTotal:") total = kib * 1024;
    // A service manager's limit on this process's group (MemoryMax=) is its machine.
    std::ifstream groupMax("/sys/fs/cgroup/memory.max");
    std::uint64_t most = 0;
    // A group without a limit has the word "max" in this file, which fails to read as a number and
    // leaves the machine's total in place.
    if (groupMax >> most && most > 0 && (total == 0 || most < total)) total = most;
    return total > 0 ? total / 4 : std::uint64_t(1) << 30;
  }();
  return limit;
}

std::optional<std::uint64_t> parseByteSize(std::string_view text) {
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The unsigned from_chars takes no minus sign, so "-1" fails here, as does a unit with no number
  // before it.
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  std::string_view unit(end, text.data() + text.size() - end);
  static const std::pair<std::string_view, int> kUnits[] = {
      {"", 0}, {"B", 0}, {"K", 10}, {"KB", 10}, {"KiB", 10}, {"M", 20}, {"MB", 20},
      {"MiB", 20}, {"G", 30}, {"GB", 30}, {"GiB", 30}, {"T", 40}, {"TB", 40}, {"TiB", 40}};
  for (const auto& [name, shift] : kUnits) {
    // The rest must match a unit in full, whatever its case: "512m" finds M, but "1.5G" leaves
    // ".5G", which matches nothing. The casts are needed because toupper is undefined for negative
    // char values.
    if (unit.size() != name.size() ||
        !std::equal(unit.begin(), unit.end(), name.begin(),
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) ==
                                                std::toupper(static_cast<unsigned char>(b)); }))
      continue;
    // Checks before shifting, as the shift would silently drop high bits. For T the largest n is
    // 16777215; one more is refused.
    if (shift > 0 && n > (std::numeric_limits<std::uint64_t>::max() >> shift)) return std::nullopt;
    return n << shift;
  }
  return std::nullopt;
}

std::optional<std::string> normalPublicUrl(std::string_view text) {
  const auto slashes = text.find("://");
  if (slashes == std::string_view::npos) return std::nullopt;
  const auto pathStart = text.find('/', slashes + 3);
  auto origin = normalOrigin(text.substr(0, pathStart));
  if (!origin) return std::nullopt;
  if (pathStart == std::string_view::npos) return origin;
  auto path = normalBasePath(text.substr(pathStart));
  if (!path) return std::nullopt;
  return *origin + *path;
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine c;
  auto bad = [&](std::string problem) {
    c.action = CommandLine::Action::Bad;
    c.problem = std::move(problem);
    return c;
  };
  // The position in names is also the index into seen and the case number in the switch, so a new
  // option must be added to all of them together.
  constexpr int kOptions = 7;
  bool seen[kOptions] = {};
  const char* names[kOptions] = {"--dir", "--listen", "--max-sessions", "--idle-timeout",
                                 "--base-path", "--resume-timeout", "--instance"};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Seen only where an option is expected: in "--dir --help" the second word is the folder.
    // Arguments after it are not looked at, but a bad one before it has already ended the walk.
    if (arg == "-h" || arg == "--help") {
      c.action = CommandLine::Action::Help;
      return c;
    }
    if (arg == "--version") {
      c.action = CommandLine::Action::Version;
      return c;
    }
    // The if asks whether the option was recognised, and *taken whether its value was good; on
    // false, c already holds the problem.
    if (auto taken = guardOption(args, i, c)) {
      if (!*taken) return c;
      continue;
    }
    int which = -1;
    for (int n = 0; n < kOptions; ++n)
      if (arg == names[n]) which = n;
    if (which < 0) return bad(arg.starts_with("-") ? "unknown option " + arg : "unexpected " + arg);
    if (seen[which]) return bad(arg + " given twice");
    if (i + 1 >= args.size()) return bad(arg + " needs a value");
    seen[which] = true;
    const std::string& value = args[++i];
    long n = 0;
    switch (which) {
      case 0:
        if (value.empty()) return bad("--dir needs a folder");
        c.options.dir = value;
        c.haveDir = true;
        break;
      case 1: {
        // The last colon splits off the port, as an IPv6 address has colons of its own:
        // "[::1]:8080" splits at 5 into "[::1]" and 8080, and the brackets then come off.
        auto colon = value.rfind(':');
        if (colon == std::string::npos || colon == 0 ||
            !number(value.substr(colon + 1), 0, 65535, n))
          return bad("--listen needs ADDR:PORT, such as 127.0.0.1:8080");
        std::string address = value.substr(0, colon);
        // [::1]:8080 names an IPv6 address.
        if (address.size() > 2 && address.front() == '[' && address.back() == ']')
          address = address.substr(1, address.size() - 2);
        // Not checked to be an address here; Server::start parses it and reports a bad one.
        c.options.address = address;
        c.options.port = static_cast<std::uint16_t>(n);
        break;
      }
      case 2:
        if (!number(value, 1, 100000, n)) return bad("--max-sessions needs a number from 1");
        c.options.maxSessions = static_cast<int>(n);
        break;
      case 3:
        if (!number(value, 1, 365L * 24 * 3600, n))
          return bad("--idle-timeout needs a number of seconds from 1");
        c.options.idleTimeout = std::chrono::seconds(n);
        break;
      case 4: {
        auto base = normalBasePath(value);
        if (!base) return bad("--base-path needs a plain path such as /ventrask");
        c.options.basePath = *base;
        break;
      }
      case 5:
        // Unlike the idle timeout, 0 is allowed: it means a session is not kept once its
        // connection closes.
        if (!number(value, 0, 24L * 3600, n))
          return bad("--resume-timeout needs a number of seconds from 0 to 86400");
        c.options.resumeTimeout = std::chrono::seconds(n);
        break;
      case 6:
        if (!instanceName(value))
          return bad("--instance needs a name of 1 to 16 of a-z 0-9 -, such as 8081");
        c.options.instance = value;
        break;
    }
  }
  return c;
}

}  // namespace ventrask
