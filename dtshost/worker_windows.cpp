// worker_windows.cpp -- a worker's process on Windows: its start, its pipes, its watch and its end.
#include <windows.h>

#include <cstdlib>
#include <exception>
#include <string>

#include "fault_guard.h"
#include "loaded_library.h"
#include "system_text.h"
#include "worker_channel.h"
#include "worker_platform.h"

namespace dtshost {

using host::ModulePath;
using host::WideFromUtf8;
using host::WriteFaultReportsWith;

namespace {

// What a pipe has brought and the tool has not yet taken, filled on a
// thread of its own: a read of an anonymous pipe cannot wait for a time.
struct PipeBytes {
  HANDLE pipe = nullptr;
  HANDLE arrived = nullptr;  // set when bytes or the pipe's end arrive; shared by both pipes
  HANDLE reader = nullptr;
  CRITICAL_SECTION lock;
  std::string bytes;
};

DWORD WINAPI FillFromPipe(void* context) {
  auto* shared = static_cast<PipeBytes*>(context);
  char bytes[16384];
  DWORD got = 0;
  while (ReadFile(shared->pipe, bytes, sizeof bytes, &got, nullptr) && got > 0) {
    EnterCriticalSection(&shared->lock);
    shared->bytes.append(bytes, got);
    LeaveCriticalSection(&shared->lock);
    SetEvent(shared->arrived);
  }
  SetEvent(shared->arrived);
  return 0;
}

bool TakeArrived(PipeBytes* shared, std::string* into) {
  EnterCriticalSection(&shared->lock);
  const bool came = !shared->bytes.empty();
  into->append(shared->bytes);
  shared->bytes.clear();
  LeaveCriticalSection(&shared->lock);
  return came;
}

// Ends the reading: a process that the worker started may still hold the
// pipe, and then the tool stops reading.
void StopReading(PipeBytes* shared) {
  if (shared->reader == nullptr) return;
  if (WaitForSingleObject(shared->reader, 1000) == WAIT_TIMEOUT)
    CancelSynchronousIo(shared->reader);
  WaitForSingleObject(shared->reader, INFINITE);
  CloseHandle(shared->reader);
  shared->reader = nullptr;
}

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

std::string HandleNumber(HANDLE handle) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

HANDLE HandleFrom(const std::string& number) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(number.c_str(), &end, 10);
  if (number.empty() || *end != '\0') return nullptr;
  // The number is the handle that the tool's command line gave.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

// The worker's side. Global: a fault handler sends on the channel.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
HANDLE own_channel = nullptr;
HANDLE own_answers = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

void SendFaultReport(const char* message, std::size_t size) {
  while (size > 0 && (message[size - 1] == '\n' || message[size - 1] == '\r')) --size;
  SendFrame(kFrameFault, message, size);
}

// "exception 0xC0000005 (an access violation)" into `text`, with no
// allocation: the faulting thread may hold the heap's lock.
std::size_t ExceptionWords(DWORD code, char* text, std::size_t size) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t used = 0;
  const auto append = [&](const char* words) {
    while (*words != '\0' && used + 1 < size) text[used++] = *words++;
  };
  append("exception 0x");
  for (int shift = 28; shift >= 0 && used + 1 < size; shift -= 4)
    text[used++] = kHex[(code >> shift) & 15];
  const char* name = ExceptionName(code);
  if (name != nullptr) {
    append(" (");
    append(name);
    append(")");
  }
  return used;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  char words[96];
  SendFrame(kFrameRaised, words, ExceptionWords(code, words, sizeof words));
  TerminateProcess(GetCurrentProcess(), code);
  return EXCEPTION_EXECUTE_HANDLER;
}

[[noreturn]] void OnTerminate() {
  SendFrame(kFrameRaised, "a C++ exception");
  std::abort();
}

}  // namespace

struct StartedWorker {
  HANDLE process = nullptr;
  HANDLE job = nullptr;  // kills the worker, and what it started, when the tool ends
  HANDLE memory = nullptr;
  WorkerWatch* watch = nullptr;
  HANDLE arrived = nullptr;
  HANDLE answers = nullptr;  // the write end of the pipe on which the worker waits for the tool
  PipeBytes channel;
  PipeBytes output;
  bool ended = false;
};

StartedWorker* StartWorkerProcess(const std::vector<std::string>& arguments, bool gives_input,
                                  unsigned long* error) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  auto* worker = new StartedWorker;
  InitializeCriticalSection(&worker->channel.lock);
  InitializeCriticalSection(&worker->output.lock);
  worker->arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  worker->channel.arrived = worker->output.arrived = worker->arrived;
  // The largest ring that the system gives memory for: under wine the
  // memory is a file, whose size may be limited (ulimit -f).
  for (std::size_t ring = kLargestRing; worker->watch == nullptr && ring >= kSmallestRing;
       ring /= 2) {
    if (worker->memory != nullptr) CloseHandle(worker->memory);
    worker->memory = CreateFileMappingW(INVALID_HANDLE_VALUE, &inherited, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(SharedBytes(ring)), nullptr);
    if (worker->memory == nullptr) continue;
    worker->watch = static_cast<WorkerWatch*>(
        MapViewOfFile(worker->memory, FILE_MAP_ALL_ACCESS, 0, 0, SharedBytes(ring)));
    if (worker->watch != nullptr) worker->watch->rows.capacity = static_cast<std::uint32_t>(ring);
  }
  HANDLE channel_end = nullptr;
  HANDLE output_end = nullptr;
  HANDLE answers_end = nullptr;
  if (worker->watch == nullptr ||
      !CreatePipe(&worker->channel.pipe, &channel_end, &inherited, 1 << 16) ||
      !CreatePipe(&worker->output.pipe, &output_end, &inherited, 1 << 16) ||
      !CreatePipe(&answers_end, &worker->answers, &inherited, 4096)) {
    *error = GetLastError();
    if (channel_end != nullptr) CloseHandle(channel_end);
    if (output_end != nullptr) CloseHandle(output_end);
    WorkerEnd ignored;
    worker->ended = true;
    ReapWorker(worker, &ignored);
    return nullptr;
  }
  SetHandleInformation(worker->channel.pipe, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(worker->output.pipe, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(worker->answers, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = nullptr;
  if (gives_input) {
    HANDLE own_input = GetStdHandle(STD_INPUT_HANDLE);
    if (own_input != nullptr && own_input != INVALID_HANDLE_VALUE) {
      DuplicateHandle(GetCurrentProcess(), own_input, GetCurrentProcess(), &input, 0, TRUE,
                      DUPLICATE_SAME_ACCESS);
    }
  } else {
    input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                        OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) input = nullptr;
  }
  const std::wstring program = ModulePath(nullptr);
  std::wstring command =
      Quoted(program) + L" " + WideFromUtf8(kWorkerProcessOption) + L" " +
      WideFromUtf8(HandleNumber(channel_end) + "," + HandleNumber(worker->memory) + "," +
                   HandleNumber(answers_end) + "," + std::to_string(GetCurrentProcessId()));
  for (const std::string& argument : arguments) command += L" " + Quoted(WideFromUtf8(argument));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output_end;
  startup.hStdError = output_end;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
  *error = GetLastError();
  CloseHandle(channel_end);
  CloseHandle(output_end);
  CloseHandle(answers_end);
  if (input != nullptr) CloseHandle(input);
  if (!started) {
    worker->ended = true;
    WorkerEnd ignored;
    ReapWorker(worker, &ignored);
    return nullptr;
  }
  worker->process = process.hProcess;
  // In a job that ends with the tool's last handle to it: killing the
  // tool ends the worker. A system that refuses the job leaves it out.
  worker->job = CreateJobObjectW(nullptr, nullptr);
  if (worker->job != nullptr) {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(worker->job, JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits) ||
        !AssignProcessToJobObject(worker->job, process.hProcess)) {
      CloseHandle(worker->job);
      worker->job = nullptr;
    }
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  worker->channel.reader = CreateThread(nullptr, 0, FillFromPipe, &worker->channel, 0, nullptr);
  worker->output.reader = CreateThread(nullptr, 0, FillFromPipe, &worker->output, 0, nullptr);
  return worker;
}

WorkerWatch* WatchOf(StartedWorker* worker) {
  return worker->watch;
}

void AnswerWorker(StartedWorker* worker) {
  const char answer = 1;
  DWORD written = 0;
  WriteFile(worker->answers, &answer, 1, &written, nullptr);
}

WorkerActivity AwaitWorker(StartedWorker* worker, int milliseconds, std::string* channel,
                           std::string* library_output) {
  HANDLE waits[2] = {worker->arrived, worker->process};
  WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(milliseconds));
  bool came = TakeArrived(&worker->channel, channel);
  came |= TakeArrived(&worker->output, library_output);
  if (WaitForSingleObject(worker->process, 0) != WAIT_OBJECT_0) {
    return came ? WorkerActivity::kBytes : WorkerActivity::kQuiet;
  }
  // Ended: what it wrote before it ended.
  StopReading(&worker->channel);
  StopReading(&worker->output);
  TakeArrived(&worker->channel, channel);
  TakeArrived(&worker->output, library_output);
  worker->ended = true;
  return WorkerActivity::kEnded;
}

void KillWorker(StartedWorker* worker) {
  TerminateProcess(worker->process, 1);
}

void ReapWorker(StartedWorker* worker, WorkerEnd* end) {
  if (worker->process != nullptr) {
    WaitForSingleObject(worker->process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(worker->process, &code);
    // How it ended, unless the tool ended it, as `end` says already.
    if (end->how == WorkerEnd::How::kNotStarted || end->how == WorkerEnd::How::kExited) {
      end->how = WorkerEnd::How::kExited;
      end->code = code;
    }
    CloseHandle(worker->process);
  }
  StopReading(&worker->channel);
  StopReading(&worker->output);
  // Whatever the worker started ends with it.
  if (worker->job != nullptr) CloseHandle(worker->job);
  for (HANDLE handle :
       {worker->channel.pipe, worker->output.pipe, worker->arrived, worker->answers}) {
    if (handle != nullptr) CloseHandle(handle);
  }
  DeleteCriticalSection(&worker->channel.lock);
  DeleteCriticalSection(&worker->output.lock);
  if (worker->watch != nullptr) UnmapViewOfFile(worker->watch);
  if (worker->memory != nullptr) CloseHandle(worker->memory);
  delete worker;
}

namespace {

// The console event (Ctrl+C or Ctrl+Break) that asked the tool to stop, plus
// one; 0: none. Set on the thread that the system starts for the event.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile LONG stop_event = 0;

BOOL WINAPI OnConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&stop_event, static_cast<LONG>(event) + 1);
  return TRUE;
}

// In the worker: Ctrl+C and Ctrl+Break reach every process of the console,
// and it is the tool that stops on them, ending the worker; a worker that
// ended by itself would be taken for the library's end.
BOOL WINAPI LeaveStopToTheTool(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

void StopWorkersOnSignal() {
  SetConsoleCtrlHandler(OnConsoleStop, TRUE);
}

int StopSignal() {
  return static_cast<int>(InterlockedCompareExchange(&stop_event, 0, 0));
}

// Ends the tool as the console's own handler would have.
void StopAsAsked() {
  if (StopSignal() != 0) ExitProcess(STATUS_CONTROL_C_EXIT);
}

WorkerWatch* TakeUpHandles(const std::string& handles) {
  SetConsoleCtrlHandler(LeaveStopToTheTool, TRUE);
  // "CHANNEL,WATCH,ANSWERS,TOOL": the handles' numbers, and the tool's process.
  HANDLE inherited[3] = {};
  std::size_t at = 0;
  for (HANDLE& handle : inherited) {
    const std::size_t comma = handles.find(',', at);
    if (comma == std::string::npos) return nullptr;
    handle = HandleFrom(handles.substr(at, comma - at));
    if (handle == nullptr) return nullptr;
    // Kept from every process that the library starts.
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    at = comma + 1;
  }
  auto* watch =
      static_cast<WorkerWatch*>(MapViewOfFile(inherited[1], FILE_MAP_ALL_ACCESS, 0, 0, 0));
  CloseHandle(inherited[1]);
  own_channel = inherited[0];
  own_answers = inherited[2];
  if (watch == nullptr) return nullptr;
  return RingCapacityUsable(watch->rows.capacity) ? watch : nullptr;
}

bool ReadAnswer() {
  char answer = 0;
  DWORD got = 0;
  return ReadFile(own_answers, &answer, 1, &got, nullptr) && got == 1;
}

void SendFrame(char kind, const char* payload, std::size_t size) {
  // One write where it fits, so that a frame is never cut by a second
  // writer; a small buffer, for a fault handler after a stack overflow has
  // little stack to run on.
  char bytes[320];
  PutFrameHeader(kind, size, bytes);
  DWORD written = 0;
  if (size <= sizeof bytes - kFrameHeaderSize) {
    for (std::size_t i = 0; i < size; ++i) bytes[kFrameHeaderSize + i] = payload[i];
    const std::size_t length = kFrameHeaderSize + size;
    WriteFile(own_channel, bytes, static_cast<DWORD>(length), &written, nullptr);
    return;
  }
  if (!WriteFile(own_channel, bytes, kFrameHeaderSize, &written, nullptr)) return;
  while (size > 0 && WriteFile(own_channel, payload, static_cast<DWORD>(size), &written, nullptr) &&
         written > 0) {
    payload += written;
    size -= written;
  }
}

void InstallWorkerReporters() {
  // No dialog box and no debugger for a crash: the tool judges it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(OnUnhandledException);
  std::set_terminate(OnTerminate);
  WriteFaultReportsWith(SendFaultReport);
}

int CloseWorker(int status) {
  const std::string closing = std::to_string(status);
  SendFrame(kFrameClosing, closing);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status + kClosedExit));
  ExitProcess(static_cast<UINT>(status + kClosedExit));
}

}  // namespace dtshost
