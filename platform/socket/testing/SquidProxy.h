// Test support: a real HTTP proxy (Debian's squid) started on loopback for
// one test or benchmark, and stopped with it.
//
// Everything it does stays on this machine: it listens on 127.0.0.1 only,
// asks no name server but 127.0.0.1, and the traffic sent through it goes to
// IP-literal URLs on loopback. Its configuration, logs and pid file live in a
// temporary folder (in $TMPDIR) that squid's own unprivileged user can write
// (squid drops root for its cache_effective_user).
//
// Squid runs under a small guardian process that holds one end of a pipe
// whose other end only we hold: however this program ends (a failed
// assertion, a crash, a kill), the guardian sees the pipe close, stops squid
// and reaps it, so no proxy outlives the test.
#pragma once

#include <string>

class SquidProxy {
 public:
  SquidProxy() = default;
  ~SquidProxy() { Stop(); }
  SquidProxy(const SquidProxy&) = delete;
  SquidProxy& operator=(const SquidProxy&) = delete;

  // The squid program, or "" when it is not installed.
  static std::string FindBinary();

  // Lines added to squid's configuration by the next Start (after the
  // loopback ACL, before the access rules): e.g. tcp_outgoing_address
  // with src ACLs, so that the proxy's connections to a host leave from a
  // loopback address of each client's own.
  void SetExtraConfig(const std::string& lines) { m_extraConfig = lines; }
  // The port the next Start tries first, in place of one found free (for a
  // test of a start whose port is taken); the attempts after it look for
  // free ones.
  void SetFirstPort(int port) { m_firstPort = port; }

  // Starts squid on a free loopback port and waits (at most timeoutMs) until
  // it accepts connections. False with a reason in Error() otherwise. The
  // limit is for a heavily loaded machine: squid takes a second or two alone.
  bool Start(int timeoutMs = 60000);
  // Stops squid and its guardian, which removes the temporary folder.
  void Stop();

  int Port() const { return m_port; }
  // The temporary folder of the running squid (configuration, logs).
  const std::string& Dir() const { return m_dir; }
  const std::string& Error() const { return m_error; }
  // Why the attempts of the last Start before the one that started failed
  // (a port taken in between, squid refusing its start); empty when its
  // first attempt started.
  const std::string& FailedAttempts() const { return m_failedAttempts; }
  // The service name of the running squid, its own for each proxy: squid
  // names its shared memory segments after it (/dev/shm/NAME-*.shm). It is
  // "tovesquid", the test run's key (from TOVE_TEST_RUN) and six letters
  // or digits of the proxy's own.
  const std::string& ServiceName() const { return m_service; }
  // squid's own log (its last lines), for failure messages.
  std::string CacheLog() const;
  // Milliseconds from the start of squid until it accepted a connection.
  int StartupMs() const { return m_startupMs; }

 private:
  bool StartOnce(int port, int timeoutMs);
  void StopProcesses();

  std::string m_dir;
  std::string m_error;
  std::string m_failedAttempts;
  std::string m_service;
  std::string m_extraConfig;
  int m_port = 0;
  int m_firstPort = 0;
  int m_guardian = -1;   // pid of the guardian process
  int m_pipeWrite = -1;  // closing it stops squid
  int m_startupMs = 0;
};

// Runs a shell command line with a time limit (coreutils' timeout ends it),
// collecting what it writes to its standard output and error. Result: the
// command's exit status (124 when it ran out of time), -1 when it could not
// be started.
int RunTool(const std::string& commandLine, int timeoutSeconds, std::string& output);

// True when the program is found on PATH (or is an existing path).
bool HaveTool(const std::string& program);

// A port on 127.0.0.1 that nobody listens on at the moment.
int FindFreeLoopbackPort();
