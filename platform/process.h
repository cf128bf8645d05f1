// What the tools need of the system besides files: their arguments, the
// console, and the interrupting signals. One implementation per system
// (posix_process.cc; others beside it).
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name, as byte strings the core can use
// as paths: on POSIX `argv` as it is; on a system that passes UTF-16, the
// process's own arguments in UTF-8 (`argv` then unused).
std::vector<std::string> decodeArguments(int argc, char** argv);

// Sets the console up for the tools' lines: on POSIX nothing; elsewhere,
// say, UTF-8 output so that paths show as typed.
void prepareConsole();

// Whether standard error is a terminal (where a progress line may be
// redrawn in place).
bool standardErrorIsTerminal();

// Turns the interrupting signals (POSIX: SIGINT, SIGTERM, SIGHUP, SIGQUIT;
// elsewhere the console's Ctrl-C, Ctrl-Break and close events) into a flag
// that receivedInterrupt() reads, except those the process was started with
// ignored (nohup, a shell's background job). Blocking calls carry on when
// one arrives. A console closed early must only lose the lines written to
// it: writing to it never ends the process (POSIX: SIGPIPE ignored).
void catchInterrupts();

// The first interrupt received since catchInterrupts(), or 0. The number is
// the signal's: 128 plus it is the exit status the shell's convention gives
// (SIGINT 2, SIGTERM 15, SIGHUP 1, SIGQUIT 3).
int receivedInterrupt();

// The interrupt's name as the run reports it: "SIGINT", "SIGTERM",
// "SIGHUP", "SIGQUIT", or "a signal" for any other number.
const char* interruptName(int interrupt);

// A write past the file-size limit then fails with an error the run reports
// (and the file is restored) instead of ending the process (POSIX: SIGXFSZ
// ignored). Nothing where there is no such limit.
void keepRunningPastFileSizeLimit();
