// A PostgreSQL server of a test's own: initdb into a fresh temporary folder, then pg_ctl
// on a Unix socket in that folder (no TCP listener; the port, a free one, names the
// socket), trust authentication for the user "qvrn". The server is stopped and its folder
// removed when the object goes, also when the test has failed. Initdb refuses to run as
// root, so under root the server runs as the unprivileged user "nobody".
//
//   if (!TestPostgres::Available()) GTEST_SKIP() << TestPostgres::kMissing;
//   TestPostgres pg;  ASSERT_TRUE(pg.Started()) << pg.Log();
//   run qvrn --postgres pg.ConnInfo() ... ; pg.Query("SELECT count(*) FROM t")
#pragma once

#include <netinet/in.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

class TestPostgres {
 public:
  static constexpr const char* kMissing =
      "PostgreSQL server binaries (initdb, pg_ctl, psql) are missing: install the Debian package "
      "postgresql-15 (scripts/install-deps.sh does)";

  // The folder of initdb, pg_ctl and psql, or empty when there is none.
  static std::string BinDir() {
    std::vector<std::filesystem::path> candidates;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
      candidates.push_back(e.path() / "bin");
    std::sort(candidates.rbegin(), candidates.rend());  // the newest version first
    for (const auto& bin : candidates)
      if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl") &&
          std::filesystem::exists(bin / "psql"))
        return bin.string();
    return {};
  }
  static bool Available() { return !BinDir().empty(); }

  TestPostgres() : bin_(BinDir()) {
    char name[] = "/tmp/qvrn-pg-XXXXXX";
    if (bin_.empty() || ::mkdtemp(name) == nullptr) return;
    dir_ = name;
    port_ = FreePort();
    std::string as;  // how the server's commands are run
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
      as = "runuser -u nobody -- ";
    }
    const std::string data = Quote(dir_ + "/data");
    // The server writes its own log; the commands' output goes to a file of this process.
    const std::string log = Quote(dir_ + "/commands.log");
    if (Shell("cd " + Quote(dir_) + " && " + as + Quote(bin_ + "/initdb") + " -D " + data +
              " -A trust -U qvrn -E UTF8 --locale=C -N >" + log + " 2>&1") != 0)
      return;
    started_ = Shell("cd " + Quote(dir_) + " && " + as + Quote(bin_ + "/pg_ctl") + " -D " + data +
                     " -l " + Quote(dir_ + "/server.log") + " -w -t 60 -o \"-k " + dir_ + " -p " +
                     std::to_string(port_) + " -c listen_addresses='' -c fsync=off\" start >>" +
                     log + " 2>&1") == 0;
    stop_ = "cd " + Quote(dir_) + " && " + as + Quote(bin_ + "/pg_ctl") + " -D " + data +
            " -m immediate -w stop >/dev/null 2>&1";
  }

  ~TestPostgres() {
    if (!stop_.empty()) Shell(stop_);
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  TestPostgres(const TestPostgres&) = delete;
  TestPostgres& operator=(const TestPostgres&) = delete;

  bool Started() const { return started_; }
  // What initdb, pg_ctl and the server said.
  std::string Log() const {
    std::string all;
    for (const char* name : {"/commands.log", "/server.log"}) {
      std::ifstream in(dir_ + name);
      all += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
  }
  std::string ConnInfo() const {
    return "host=" + dir_ + " port=" + std::to_string(port_) + " user=qvrn dbname=postgres";
  }
  std::string Psql() const { return bin_ + "/psql"; }
  // Runs SQL through psql (unaligned, tuples only, fields joined by a tab); its output.
  std::string Query(const std::string& sql) const {
    const std::string file = dir_ + "/query.sql", out = dir_ + "/query.out";
    std::ofstream(file, std::ios::binary) << sql;
    Shell(Quote(Psql()) + " -X -q -A -t -F '\t' -v ON_ERROR_STOP=1 " + Quote(ConnInfo()) + " -f " +
          Quote(file) + " >" + Quote(out) + " 2>&1");
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static std::string Quote(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
  }

 private:
  static int Shell(const std::string& line) {
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A TCP port nothing listens on now.
  static int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 54329;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
  }

  std::string bin_, dir_, stop_;
  int port_ = 0;
  bool started_ = false;
};

}  // namespace test_support
