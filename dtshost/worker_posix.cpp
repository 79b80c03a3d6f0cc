// worker_posix.cpp -- a worker's process on Linux: its start, its pipes, its watch and its end.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "fault_guard.h"
#include "worker_channel.h"
#include "worker_platform.h"

namespace dtshost {

using host::WriteFaultReportsWith;

struct StartedWorker {
  pid_t pid = 0;
  int channel = -1;  // the read ends; -1 once they have ended
  int output = -1;
  int answers = -1;  // the write end of the pipe on which the worker waits for the tool
  int ended = -1;    // readable once the worker has ended (a pidfd); -1 where there is none
  WorkerWatch* watch = nullptr;
  std::size_t ring = 0;  // the bytes of its ring
  bool reaped = false;
  int status = 0;
};

namespace {

// The worker's descriptors for what it inherits: above the standard three.
constexpr int kWatchDescriptor = 3;
constexpr int kChannelDescriptor = 4;
constexpr int kAnswerDescriptor = 5;
// Where the tool keeps its ends while it starts the worker: above the
// worker's numbers, so that each dup2 makes a copy that the worker keeps.
constexpr int kFirstKept = 10;

// The worker's side. Global: a fault handler sends on the channel.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
int own_channel = -1;
volatile sig_atomic_t stop_signal = 0;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// `fd` moved to kFirstKept or above, clear of the numbers that the worker
// is given its descriptors under; -1 with errno set when it cannot be.
int Above(int fd) {
  if (fd < 0) return fd;
  // fcntl is the system's own interface, variadic as it is.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstKept);
  // EINVAL: the process may not have a descriptor as high as kFirstKept,
  // which is too few descriptors, as EMFILE says.
  const int reason = moved < 0 && errno == EINVAL ? EMFILE : errno;
  close(fd);
  errno = reason;
  return moved;
}

void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

// Reads what is there now from `*fd`, once; closes it at its end.
bool ReadSome(int* fd, std::string* into) {
  char bytes[16384];
  const ssize_t got = read(*fd, bytes, sizeof bytes);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (got <= 0) {
    CloseIfOpen(fd);
    return false;
  }
  into->append(bytes, static_cast<std::size_t>(got));
  return true;
}

// What the pipe holds now, and no more: at most `limit` bytes, for a child
// of the library may write on.
void Drain(int* fd, std::string* into, std::size_t limit) {
  const std::size_t start = into->size();
  for (pollfd ready = {*fd, POLLIN, 0};
       *fd >= 0 && into->size() - start < limit && poll(&ready, 1, 0) == 1; ready.fd = *fd) {
    if (!ReadSome(fd, into)) break;
  }
}

// The fault reporter's messages, as frames of the tool's own messages.
void SendFaultReport(const char* message, std::size_t size) {
  while (size > 0 && (message[size - 1] == '\n' || message[size - 1] == '\r')) --size;
  SendFrame(kFrameFault, message, size);
}

[[noreturn]] void OnTerminate() {
  SendFrame(kFrameRaised, "a C++ exception");
  std::abort();
}

void OnStop(int signal) {
  stop_signal = signal;
}

// This program's file, as the system names it: /proc/self/exe read
// rather than run, so that a tool that runs the program (valgrind) and
// answers for the link runs the worker too.
std::string ThisProgram() {
  std::vector<char> path(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return "/proc/self/exe";
    if (static_cast<std::size_t>(length) < path.size()) {
      return {path.data(), static_cast<std::size_t>(length)};
    }
    path.resize(2 * path.size());
  }
}

// The largest ring whose memory the limit of a file's size (ulimit -f)
// leaves room for, at most kLargestRing.
std::size_t RingThatFits() {
  rlimit limit = {};
  std::size_t ring = kLargestRing;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    while (ring > kSmallestRing && SharedBytes(ring) > limit.rlim_cur) ring /= 2;
  }
  return ring;
}

}  // namespace

void StopWorkersOnSignal() {
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the supervisor's wait ends at once.
  for (const int signal : {SIGTERM, SIGINT}) sigaction(signal, &action, nullptr);
}

int StopSignal() {
  return stop_signal;
}

void StopAsAsked() {
  const int signal = stop_signal;
  if (signal == 0) return;
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // The signal's default action ends the tool; should it not, main's
  // status does.
  static_cast<void>(raise(signal));
}

StartedWorker* StartWorkerProcess(const std::vector<std::string>& arguments, bool gives_input,
                                  unsigned long* error) {
  auto* worker = new StartedWorker;
  const std::size_t ring = RingThatFits();
  int channel[2] = {-1, -1};
  int output[2] = {-1, -1};
  int answers[2] = {-1, -1};
  const int memory = Above(memfd_create("dtshost-watch", MFD_CLOEXEC));
  void* mapped =
      memory < 0 || ftruncate(memory, static_cast<off_t>(SharedBytes(ring))) != 0
          ? MAP_FAILED
          : mmap(nullptr, SharedBytes(ring), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
  // The ends that the worker is given, each moved clear of the numbers it
  // is given them under, or closed; a success leaves errno as it was.
  const auto moved = [&channel, &output, &answers] {
    channel[1] = Above(channel[1]);
    output[1] = Above(output[1]);
    answers[0] = Above(answers[0]);
    return channel[1] >= 0 && output[1] >= 0 && answers[0] >= 0;
  };
  if (mapped == MAP_FAILED || pipe2(channel, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 ||
      pipe2(answers, O_CLOEXEC) != 0 || !moved()) {
    *error = static_cast<unsigned long>(errno);
    if (mapped != MAP_FAILED) munmap(mapped, SharedBytes(ring));
    for (const int fd :
         {memory, channel[0], channel[1], output[0], output[1], answers[0], answers[1]}) {
      if (fd >= 0) close(fd);
    }
    delete worker;
    return nullptr;
  }
  worker->watch = static_cast<WorkerWatch*>(mapped);
  worker->ring = ring;
  worker->watch->rows.capacity = static_cast<std::uint32_t>(ring);
  std::vector<std::string> words = {
      "dtshost", kWorkerProcessOption,
      std::to_string(kChannelDescriptor) + "," + std::to_string(kWatchDescriptor) + "," +
          std::to_string(kAnswerDescriptor) + "," + std::to_string(getpid())};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!gives_input) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  posix_spawn_file_actions_adddup2(&actions, memory, kWatchDescriptor);
  posix_spawn_file_actions_adddup2(&actions, channel[1], kChannelDescriptor);
  posix_spawn_file_actions_adddup2(&actions, answers[0], kAnswerDescriptor);
  // The environment as it is, which unistd.h declares.
  // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
  const std::string program = ThisProgram();
  const int spawned =
      posix_spawn(&worker->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(memory);
  close(channel[1]);
  close(output[1]);
  close(answers[0]);
  worker->answers = answers[1];
  worker->channel = channel[0];
  worker->output = output[0];
  if (spawned == 0) {
    // The end of the worker wakes the tool at once, where the end of its
    // pipes says nothing: the library may close them, or its children hold
    // them. A kernel without pidfds leaves the tool to look again after a
    // while.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    worker->ended = static_cast<int>(syscall(SYS_pidfd_open, worker->pid, 0));
    if (worker->ended >= 0) worker->ended = Above(worker->ended);
  }
  if (spawned != 0) {
    *error = static_cast<unsigned long>(spawned);
    worker->reaped = true;
    WorkerEnd ignored;
    ReapWorker(worker, &ignored);
    return nullptr;
  }
  return worker;
}

WorkerWatch* WatchOf(StartedWorker* worker) {
  return worker->watch;
}

void AnswerWorker(StartedWorker* worker) {
  const char answer = 1;
  while (write(worker->answers, &answer, 1) < 0 && errno == EINTR) {
  }
}

WorkerActivity AwaitWorker(StartedWorker* worker, int milliseconds, std::string* channel,
                           std::string* library_output) {
  pollfd ready[3] = {{worker->channel, POLLIN, 0},
                     {worker->output, POLLIN, 0},
                     {worker->reaped ? -1 : worker->ended, POLLIN, 0}};
  // A descriptor of -1 is passed over by poll; with all ended, it only waits.
  const int count = poll(ready, 3, milliseconds);
  bool came = false;
  if (count > 0) {
    if (ready[0].revents != 0) came |= ReadSome(&worker->channel, channel);
    if (ready[1].revents != 0) came |= ReadSome(&worker->output, library_output);
  }
  if (!worker->reaped && waitpid(worker->pid, &worker->status, WNOHANG) == worker->pid) {
    worker->reaped = true;
  }
  if (!worker->reaped) return came ? WorkerActivity::kBytes : WorkerActivity::kQuiet;
  // Ended: what it wrote before it ended, and no more.
  Drain(&worker->channel, channel, 1 << 24);
  Drain(&worker->output, library_output, 4 * kWorkerOutputKept);
  return WorkerActivity::kEnded;
}

void KillWorker(StartedWorker* worker) {
  if (!worker->reaped) kill(worker->pid, SIGKILL);
}

void ReapWorker(StartedWorker* worker, WorkerEnd* end) {
  while (!worker->reaped && waitpid(worker->pid, &worker->status, 0) < 0 && errno == EINTR) {
  }
  // How it ended, unless the tool ended it, as `end` says already.
  if (end->how == WorkerEnd::How::kNotStarted || end->how == WorkerEnd::How::kExited) {
    if (WIFSIGNALED(worker->status)) {
      end->how = WorkerEnd::How::kSignalled;
      end->code = static_cast<unsigned long>(WTERMSIG(worker->status));
    } else {
      end->how = WorkerEnd::How::kExited;
      end->code = static_cast<unsigned long>(WEXITSTATUS(worker->status));
    }
  }
  CloseIfOpen(&worker->channel);
  CloseIfOpen(&worker->output);
  CloseIfOpen(&worker->answers);
  CloseIfOpen(&worker->ended);
  if (worker->watch != nullptr) munmap(worker->watch, SharedBytes(worker->ring));
  delete worker;
}

WorkerWatch* TakeUpHandles(const std::string& handles) {
  const std::string expected = std::to_string(kChannelDescriptor) + "," +
                               std::to_string(kWatchDescriptor) + "," +
                               std::to_string(kAnswerDescriptor) + "," + std::to_string(getppid());
  // The tool's death ends the worker; a tool that has died already, as the
  // parent's number shows, does too.
  // prctl and fcntl are the system's own interfaces, variadic as they are.
  // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg)
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (handles != expected) return nullptr;
  // Kept from every process that the library starts.
  fcntl(kChannelDescriptor, F_SETFD, FD_CLOEXEC);
  fcntl(kAnswerDescriptor, F_SETFD, FD_CLOEXEC);
  // NOLINTEND(cppcoreguidelines-pro-type-vararg)
  // The watch first, which says how large the ring that follows it is.
  void* mapped =
      mmap(nullptr, sizeof(WorkerWatch), PROT_READ | PROT_WRITE, MAP_SHARED, kWatchDescriptor, 0);
  if (mapped != MAP_FAILED) {
    const std::size_t ring = static_cast<WorkerWatch*>(mapped)->rows.capacity;
    munmap(mapped, sizeof(WorkerWatch));
    mapped = !RingCapacityUsable(ring) ? MAP_FAILED
                                       : mmap(nullptr, SharedBytes(ring), PROT_READ | PROT_WRITE,
                                              MAP_SHARED, kWatchDescriptor, 0);
  }
  close(kWatchDescriptor);
  if (mapped == MAP_FAILED) return nullptr;
  own_channel = kChannelDescriptor;
  return static_cast<WorkerWatch*>(mapped);
}

bool ReadAnswer() {
  char answer = 0;
  for (;;) {
    const ssize_t got = read(kAnswerDescriptor, &answer, 1);
    if (got < 0 && errno == EINTR) continue;
    return got == 1;
  }
}

void SendFrame(char kind, const char* payload, std::size_t size) {
  char header[kFrameHeaderSize];
  PutFrameHeader(kind, size, header);
  // writev only reads the bytes, though its iovec does not say so.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
  iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(payload), size}};
  const ssize_t written = writev(own_channel, parts, 2);
  if (written < 0) return;
  // A pipe takes a short frame whole; a long one may go in pieces.
  auto done = static_cast<std::size_t>(written);
  for (const iovec& part : parts) {
    const char* at = static_cast<const char*>(part.iov_base);
    std::size_t left = part.iov_len;
    const std::size_t skip = done < left ? done : left;
    done -= skip;
    at += skip;
    left -= skip;
    while (left > 0) {
      const ssize_t more = write(own_channel, at, left);
      if (more < 0 && errno == EINTR) continue;
      if (more <= 0) return;
      at += more;
      left -= static_cast<std::size_t>(more);
    }
  }
}

void InstallWorkerReporters() {
  std::set_terminate(OnTerminate);
  WriteFaultReportsWith(SendFaultReport);
}

int CloseWorker(int status) {
  const std::string closing = std::to_string(status);
  SendFrame(kFrameClosing, closing);
  return status + kClosedExit;
}

}  // namespace dtshost
