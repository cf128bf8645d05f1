// Arguments, console and interrupts on Windows: the arguments as UTF-16 from
// the system, the console's Ctrl-C, Ctrl-Break and close events in place of
// signals.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "platform/win32_text.h"

namespace {

// The numbers the interrupts are reported by, as the C runtime and POSIX
// number them, so that the exit status (128 plus it) reads the same.
constexpr int INTERRUPT_CTRL_C = 2;       // SIGINT
constexpr int INTERRUPT_CTRL_BREAK = 21;  // SIGBREAK
constexpr int INTERRUPT_CLOSE = 1;        // SIGHUP: the console went away

std::atomic<int> received{0};

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI noteConsoleEvent(DWORD event) {
  int interrupt = 0;
  switch (event) {
    case CTRL_C_EVENT: interrupt = INTERRUPT_CTRL_C; break;
    case CTRL_BREAK_EVENT: interrupt = INTERRUPT_CTRL_BREAK; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: interrupt = INTERRUPT_CLOSE; break;
    default: return FALSE;
  }
  int none = 0;
  received.compare_exchange_strong(none, interrupt);
  // The system ends the process as soon as a close event's handler returns:
  // this thread waits instead, so that the run reaches its next safe point
  // and restores the file; the process ends when the run returns from main
  // (or when the system's time for closing, about five seconds, is up).
  if (interrupt == INTERRUPT_CLOSE) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

std::vector<std::string> decodeArguments(int, char**) {
  // argv holds the arguments in the ANSI code page, which garbles names it
  // has no letters for: the UTF-16 command line is the original.
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

void prepareConsole() {
  // Paths are written as UTF-8, and every line ends in "\n" alone, as on
  // other systems: no text mode on any stream. The console's code page is
  // the console's, not the process's: it is put back at the end.
  static const UINT before = ::GetConsoleOutputCP();
  if (before != 0 && before != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8))
    std::atexit([] { ::SetConsoleOutputCP(before); });
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

bool standardErrorIsTerminal() {
  DWORD mode;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

void catchInterrupts() {
  // A process started with Ctrl-C ignored (CREATE_NEW_PROCESS_GROUP, or a
  // parent that ignored it) is not told of Ctrl-C at all: it stays ignored.
  ::SetConsoleCtrlHandler(noteConsoleEvent, TRUE);
}

int receivedInterrupt() { return received.load(); }

const char* interruptName(int interrupt) {
  switch (interrupt) {
    case INTERRUPT_CTRL_C: return "SIGINT";
    case INTERRUPT_CTRL_BREAK: return "SIGBREAK";
    case INTERRUPT_CLOSE: return "SIGHUP";
    default: return "a signal";
  }
}

// No file-size limit sends a signal here.
void keepRunningPastFileSizeLimit() {}

bool deliverConsoleEvent(unsigned long event) { return noteConsoleEvent(event) != FALSE; }
