// worker_process.cpp -- start, time and judge a worker; a worker's own reports.
#include "worker_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "system_text.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace host {

namespace {

// Keeps the last kWorkerOutputKept bytes: the worker's last words matter most.
void Keep(std::string* output, const char* bytes, std::size_t size) {
  output->append(bytes, size);
  if (output->size() > 2 * kWorkerOutputKept) {
    output->erase(0, output->size() - kWorkerOutputKept);
  }
}

void Trim(std::string* output) {
  if (output->size() > kWorkerOutputKept) output->erase(0, output->size() - kWorkerOutputKept);
}

// Hands each whole line of `pending` to the sink and keeps the rest; with
// `all`, the rest too, a last line without its line break.
void HandLines(std::string* pending, bool all, WorkerLine on_line, void* context) {
  std::size_t start = 0;
  for (std::size_t end; (end = pending->find('\n', start)) != std::string::npos; start = end + 1) {
    std::string_view line(pending->data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    on_line(context, line);
  }
  pending->erase(0, start);
  if (all && !pending->empty()) {
    on_line(context, *pending);
    pending->clear();
  }
}

// A worker's call that does not return: the watch is looked at now and
// then, and a call that runs at two looks `seconds` apart, with no call
// begun between them, has run past the limit.
struct CallTimer {
  const WorkerWatch* watch;
  std::chrono::seconds limit;
  std::uint32_t calls = 0;
  std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();

  bool TimedOut() {
    const auto now = std::chrono::steady_clock::now();
    if (watch->running == 0 || watch->calls != calls) {
      calls = watch->calls;
      since = now;
      return false;
    }
    return now - since >= limit;
  }
};

// How often the tool looks at a watch: a call is ended within this of the limit.
constexpr int kLookMilliseconds = 250;

void CopyWatch(const WorkerWatch* watch, WorkerEnd* end) {
  end->running = watch->running;
  end->finished = watch->finished;
}

#if defined(_WIN32)

// One argument as CommandLineToArgvW reads it back: quoted, with the
// backslashes before a quote doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return path.substr(0, length);
    path.resize(2 * path.size());
  }
}

// Starts this program again with `arguments` after its name, `input` as its
// standard input (nullptr for none) and `output` as its standard output and
// standard error; false, with the system's error in `error`, when it cannot.
bool StartSelf(const std::vector<std::string>& arguments, HANDLE input, HANDLE output,
               PROCESS_INFORMATION* process, DWORD* error) {
  const std::wstring program = ProgramPath();
  std::wstring command = Quoted(program);
  for (const std::string& argument : arguments) command += L" " + Quoted(WideFromUtf8(argument));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = output;
  *process = {};
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, process);
  *error = GetLastError();
  return started != FALSE;
}

struct PipeReader {
  HANDLE pipe;
  std::string* output;
};

DWORD WINAPI ReadPipe(void* context) {
  const auto* reader = static_cast<PipeReader*>(context);
  char bytes[4096];
  DWORD got = 0;
  while (ReadFile(reader->pipe, bytes, sizeof bytes, &got, nullptr) && got > 0) {
    Keep(reader->output, bytes, got);
  }
  return 0;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  WorkerSay("! " + ExceptionText(code));
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

#endif

[[noreturn]] void OnTerminate() {
  WorkerSay("! a C++ exception");
  std::abort();
}

}  // namespace

#if defined(_WIN32)

WorkerEnd RunWorker(const std::vector<std::string>& arguments, unsigned seconds) {
  WorkerEnd end;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 1 << 16)) {
    end.code = GetLastError();
    return end;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  PROCESS_INFORMATION process;
  DWORD start_error = 0;
  const bool started = StartSelf(arguments, nullptr, write_end, &process, &start_error);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    end.code = start_error;
    return end;
  }
  CloseHandle(process.hThread);
  // The pipe is read on a thread of its own, so that a worker that writes
  // much never waits for the tool while the tool waits for it.
  PipeReader pipe = {read_end, &end.output};
  HANDLE reader = CreateThread(nullptr, 0, ReadPipe, &pipe, 0, nullptr);
  end.how = WorkerEnd::How::kExited;
  if (WaitForSingleObject(process.hProcess, seconds * 1000) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    end.how = WorkerEnd::How::kTimedOut;
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  end.code = code;
  CloseHandle(process.hProcess);
  if (reader != nullptr) {
    // A process that the worker started may still hold the pipe: then
    // the tool stops reading.
    if (WaitForSingleObject(reader, 1000) == WAIT_TIMEOUT) CancelSynchronousIo(reader);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
  }
  CloseHandle(read_end);
  Trim(&end.output);
  return end;
}

namespace {

// What a watched worker's pipe has brought and the tool has not yet taken,
// filled on a thread of its own: a read of an anonymous pipe cannot wait
// for a time.
struct SharedPipe {
  HANDLE pipe;
  HANDLE arrived;  // set when bytes or the pipe's end arrive
  CRITICAL_SECTION lock;
  std::string bytes;
  bool ended = false;
};

DWORD WINAPI FillFromPipe(void* context) {
  auto* shared = static_cast<SharedPipe*>(context);
  char bytes[4096];
  DWORD got = 0;
  while (ReadFile(shared->pipe, bytes, sizeof bytes, &got, nullptr) && got > 0) {
    EnterCriticalSection(&shared->lock);
    shared->bytes.append(bytes, got);
    LeaveCriticalSection(&shared->lock);
    SetEvent(shared->arrived);
  }
  EnterCriticalSection(&shared->lock);
  shared->ended = true;
  LeaveCriticalSection(&shared->lock);
  SetEvent(shared->arrived);
  return 0;
}

// Moves what has arrived to `pending`; true once the pipe has ended.
bool TakeArrived(SharedPipe* shared, std::string* pending) {
  EnterCriticalSection(&shared->lock);
  pending->append(shared->bytes);
  shared->bytes.clear();
  const bool ended = shared->ended;
  LeaveCriticalSection(&shared->lock);
  return ended;
}

}  // namespace

WorkerEnd RunWatchedWorker(const char* option, const std::vector<std::string>& arguments,
                           unsigned seconds, WorkerLine on_line, void* context) {
  WorkerEnd end;
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  // The watch: memory of the paging file that the worker inherits, its
  // handle's number on the worker's command line.
  HANDLE memory = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                     sizeof(WorkerWatch), nullptr);
  void* mapped = memory == nullptr
                     ? nullptr
                     : MapViewOfFile(memory, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WorkerWatch));
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (mapped == nullptr || !CreatePipe(&read_end, &write_end, &inherited, 1 << 16)) {
    end.code = GetLastError();
    if (mapped != nullptr) UnmapViewOfFile(mapped);
    if (memory != nullptr) CloseHandle(memory);
    return end;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const auto* watch = static_cast<const WorkerWatch*>(mapped);
  std::vector<std::string> words = {option,
                                    std::to_string(reinterpret_cast<std::uintptr_t>(memory))};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The tool's standard input is the worker's, as an inheritable copy.
  HANDLE input = nullptr;
  HANDLE own_input = GetStdHandle(STD_INPUT_HANDLE);
  if (own_input != nullptr && own_input != INVALID_HANDLE_VALUE) {
    DuplicateHandle(GetCurrentProcess(), own_input, GetCurrentProcess(), &input, 0, TRUE,
                    DUPLICATE_SAME_ACCESS);
  }
  PROCESS_INFORMATION process;
  DWORD start_error = 0;
  const bool started = StartSelf(words, input, write_end, &process, &start_error);
  CloseHandle(write_end);
  if (input != nullptr) CloseHandle(input);
  if (!started) {
    CloseHandle(read_end);
    UnmapViewOfFile(mapped);
    CloseHandle(memory);
    end.code = start_error;
    return end;
  }
  CloseHandle(process.hThread);
  SharedPipe shared{read_end, CreateEventW(nullptr, FALSE, FALSE, nullptr), {}, {}, false};
  InitializeCriticalSection(&shared.lock);
  HANDLE reader = CreateThread(nullptr, 0, FillFromPipe, &shared, 0, nullptr);
  CallTimer timer{watch, std::chrono::seconds(seconds)};
  std::string pending;
  end.how = WorkerEnd::How::kExited;
  for (;;) {
    const bool arrived = WaitForSingleObject(shared.arrived, kLookMilliseconds) == WAIT_OBJECT_0;
    const bool ended = TakeArrived(&shared, &pending);
    HandLines(&pending, false, on_line, context);
    if (ended || reader == nullptr) break;
    // Looked at after every read too: what the worker writes is no sign
    // that its call returns.
    if (timer.TimedOut()) {
      TerminateProcess(process.hProcess, 1);
      end.how = WorkerEnd::How::kTimedOut;
      break;
    }
    // A process that the worker started may still hold the pipe: the
    // worker's end is the end.
    if (!arrived && WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) break;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  end.code = code;
  CloseHandle(process.hProcess);
  if (reader != nullptr) {
    if (WaitForSingleObject(reader, 1000) == WAIT_TIMEOUT) CancelSynchronousIo(reader);
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
  }
  // What it wrote before it ended; after a time-out, that too.
  TakeArrived(&shared, &pending);
  HandLines(&pending, true, on_line, context);
  DeleteCriticalSection(&shared.lock);
  if (shared.arrived != nullptr) CloseHandle(shared.arrived);
  CloseHandle(read_end);
  CopyWatch(watch, &end);
  UnmapViewOfFile(mapped);
  CloseHandle(memory);
  return end;
}

WorkerWatch* OpenWorkerWatch(const std::string& watch) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(watch.c_str(), &end, 10);
  if (watch.empty() || *end != '\0') return nullptr;
  // The number is the handle that the tool's command line gave.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  auto* const memory = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
  return static_cast<WorkerWatch*>(
      MapViewOfFile(memory, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(WorkerWatch)));
}

void WorkerSay(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

void EndWorker() {
  TerminateProcess(GetCurrentProcess(), 0);
  ExitProcess(0);
}

void InstallWorkerReporters() {
  // No dialog box and no debugger for a crash: the tool judges it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
}

std::size_t ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::size_t count = 0;
  THREADENTRY32 thread = {};
  thread.dwSize = sizeof thread;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    count += thread.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return count;
}

std::size_t PrivateMemoryBytes() {
  std::size_t bytes = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr;
       VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += region.RegionSize;
    if (region.RegionSize == 0) break;
  }
  return bytes;
}

#else

// The watch's memory: a file of its own in memory, which the worker finds
// as its descriptor 3 and maps as the tool does.
constexpr int kWatchDescriptor = 3;

namespace {

// Starts this program again with `arguments` after its name, `output` as
// its standard output and standard error and, unless it is -1, `watch` as
// its descriptor kWatchDescriptor; posix_spawn's error, or 0.
int SpawnSelf(const std::vector<std::string>& arguments, int output, int watch, pid_t* pid) {
  std::vector<std::string> words = {"dtshost"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_adddup2(&actions, output, 2);
  if (watch >= 0) {
    posix_spawn_file_actions_adddup2(&actions, watch, kWatchDescriptor);
    if (watch != kWatchDescriptor) posix_spawn_file_actions_addclose(&actions, watch);
  }
  // The environment as it is, which unistd.h declares.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  const int spawned = posix_spawn(pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

// How a worker ended: killed past its time, or as waitpid's `status` says.
void SetHow(bool timed_out, int status, WorkerEnd* end) {
  if (timed_out) {
    end->how = WorkerEnd::How::kTimedOut;
  } else if (WIFSIGNALED(status)) {
    end->how = WorkerEnd::How::kSignalled;
    end->code = static_cast<unsigned long>(WTERMSIG(status));
  } else {
    end->how = WorkerEnd::How::kExited;
    end->code = static_cast<unsigned long>(WEXITSTATUS(status));
  }
}

}  // namespace

WorkerEnd RunWorker(const std::vector<std::string>& arguments, unsigned seconds) {
  WorkerEnd end;
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    end.code = static_cast<unsigned long>(errno);
    return end;
  }
  pid_t pid = 0;
  const int spawned = SpawnSelf(arguments, pipe_ends[1], -1, &pid);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    end.code = static_cast<unsigned long>(spawned);
    return end;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable = {pipe_ends[0], POLLIN, 0};
    const int ready = left.count() <= 0 ? 0 : poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      timed_out = true;
      break;
    }
    char bytes[4096];
    const ssize_t got = read(pipe_ends[0], bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    Keep(&end.output, bytes, static_cast<std::size_t>(got));
  }
  close(pipe_ends[0]);
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Trim(&end.output);
  SetHow(timed_out, status, &end);
  return end;
}

WorkerEnd RunWatchedWorker(const char* option, const std::vector<std::string>& arguments,
                           unsigned seconds, WorkerLine on_line, void* context) {
  WorkerEnd end;
  // Not closed on exec: whether the worker's copy is made by dup2 or is
  // this descriptor itself, it keeps it.
  const int memory = memfd_create("dtshost-watch", 0);
  void* mapped =
      memory < 0 || ftruncate(memory, sizeof(WorkerWatch)) != 0
          ? MAP_FAILED
          : mmap(nullptr, sizeof(WorkerWatch), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  int pipe_ends[2] = {-1, -1};
  if (mapped == MAP_FAILED || pipe2(pipe_ends, O_CLOEXEC) != 0) {
    end.code = static_cast<unsigned long>(errno);
    if (mapped != MAP_FAILED) munmap(mapped, sizeof(WorkerWatch));
    if (memory >= 0) close(memory);
    return end;
  }
  const auto* watch = static_cast<const WorkerWatch*>(mapped);
  std::vector<std::string> words = {option, std::to_string(kWatchDescriptor)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  pid_t pid = 0;
  const int spawned = SpawnSelf(words, pipe_ends[1], memory, &pid);
  close(pipe_ends[1]);
  close(memory);
  if (spawned != 0) {
    close(pipe_ends[0]);
    munmap(mapped, sizeof(WorkerWatch));
    end.code = static_cast<unsigned long>(spawned);
    return end;
  }
  CallTimer timer{watch, std::chrono::seconds(seconds)};
  std::string pending;
  bool timed_out = false;
  int status = 0;
  bool reaped = false;
  for (;;) {
    pollfd readable = {pipe_ends[0], POLLIN, 0};
    const int ready = poll(&readable, 1, kLookMilliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      if (timer.TimedOut()) {
        timed_out = true;
        break;
      }
      // A process that the worker started may still hold the pipe: the
      // worker's end is the end.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        reaped = true;
        // What it wrote before it ended, and no more.
        char bytes[4096];
        for (pollfd left = {pipe_ends[0], POLLIN, 0}; poll(&left, 1, 0) == 1;) {
          const ssize_t got = read(pipe_ends[0], bytes, sizeof bytes);
          if (got <= 0) break;
          pending.append(bytes, static_cast<std::size_t>(got));
        }
        break;
      }
      continue;
    }
    char bytes[4096];
    const ssize_t got = read(pipe_ends[0], bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(bytes, static_cast<std::size_t>(got));
    HandLines(&pending, false, on_line, context);
    // What the worker writes is no sign that its call returns.
    if (timer.TimedOut()) {
      timed_out = true;
      break;
    }
  }
  HandLines(&pending, true, on_line, context);
  close(pipe_ends[0]);
  if (timed_out) kill(pid, SIGKILL);
  while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  CopyWatch(watch, &end);
  munmap(mapped, sizeof(WorkerWatch));
  SetHow(timed_out, status, &end);
  return end;
}

WorkerWatch* OpenWorkerWatch(const std::string& watch) {
  if (watch != std::to_string(kWatchDescriptor)) return nullptr;
  void* mapped =
      mmap(nullptr, sizeof(WorkerWatch), PROT_READ | PROT_WRITE, MAP_SHARED, kWatchDescriptor, 0);
  close(kWatchDescriptor);
  return mapped == MAP_FAILED ? nullptr : static_cast<WorkerWatch*>(mapped);
}

void WorkerSay(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  std::string_view left = bytes;
  while (!left.empty()) {
    const ssize_t written = write(1, left.data(), left.size());
    if (written <= 0) return;
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

void EndWorker() {
  _exit(0);
}

void InstallWorkerReporters() {
  std::set_terminate(OnTerminate);
}

std::size_t ThreadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  std::size_t count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

std::size_t PrivateMemoryBytes() {
  // statm's sixth number: the data segment, the stack and the private
  // anonymous mappings, in pages.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  char text[256] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, statm);
  const int closed = std::fclose(statm);
  if (got == 0 || closed != 0) return 0;
  const char* at = text;
  char* end = nullptr;
  unsigned long pages = 0;
  for (int field = 0; field < 6; ++field, at = end) {
    pages = std::strtoul(at, &end, 10);
    if (end == at) return 0;
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

#endif

const char* SignalName(unsigned long signal) {
#if defined(_WIN32)
  (void)signal;
  return nullptr;
#else
  switch (signal) {
    case SIGABRT:
      return "SIGABRT";
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGTRAP:
      return "SIGTRAP, a breakpoint";
    case SIGKILL:
      return "SIGKILL";
    case SIGTERM:
      return "SIGTERM";
    default:
      return nullptr;
  }
#endif
}

std::string DescribeEnd(const WorkerEnd& end, const std::string& who, const std::string& raised,
                        const std::string& message, unsigned seconds) {
  switch (end.how) {
    case WorkerEnd::How::kNotStarted:
      return "the worker process could not be started: " + SystemReason(end.code);
    case WorkerEnd::How::kTimedOut:
      return who + " did not return within " + std::to_string(seconds) + " s";
    case WorkerEnd::How::kSignalled: {
      if (!raised.empty()) return who + " raised " + raised;
      if (!message.empty()) return message;
      const char* name = SignalName(end.code);
      return who + " ended the process with signal " + std::to_string(end.code) +
             (name == nullptr ? "" : std::string(" (") + name + ")");
    }
    case WorkerEnd::How::kExited:
      break;
  }
  if (!raised.empty()) return who + " raised " + raised;
  if (!message.empty()) return message;
#if defined(_WIN32)
  // The exit code of a process that an exception ended is its code.
  if (end.code >= 0x80000000) return who + " raised " + ExceptionText(end.code);
#endif
  return who + " ended the process with status " + std::to_string(end.code);
}

std::string ExceptionText(unsigned long code) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "exception 0x";
  for (int shift = 28; shift >= 0; shift -= 4) text += kHex[(code >> shift) & 15];
  const char* name = ExceptionName(code);
  if (name != nullptr) text += std::string(" (") + name + ")";
  return text;
}

const char* ExceptionName(unsigned long code) {
  switch (code) {
    case 0xE06D7363:
      return "a C++ exception";
    case 0x80000003:
      return "a breakpoint";
    case 0xC0000005:
      return "an access violation";
    case 0xC000001D:
      return "an illegal instruction";
    case 0xC00000FD:
      return "a stack overflow";
    case 0xC0000094:
      return "a division by zero";
    case 0xC0000409:
      return "a fast fail";
    default:
      return nullptr;
  }
}

}  // namespace host
