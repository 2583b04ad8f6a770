#pragma once
// The exit statuses of every tool that plays the host (usrhost, the release runner), as their
// --help and the README document them. Freestanding: the release runner's guest may need them.
namespace hostkit {

enum ExitStatus : int {
  kExitOk = 0,
  kExitFailed = 1,          // a check or a comparison failed
  kExitUsage = 2,           // bad options or input: a file that cannot be read, loaded, parsed or written
  kExitMisuse = 3,          // the module misused the host (services, floating-point environment, stack)
  kExitCannotRunHere = 77,  // this machine cannot run what was asked; nothing ran (a test harness skips)
};

}  // namespace hostkit
