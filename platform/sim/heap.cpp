// The simulated process heap, wsprintfA and the thread's last-error value.
//
// Heap blocks live in an arena mapped below 2 GiB (MAP_32BIT), because the
// logic stores heap pointers in 32-bit cells of the host's records. Memory is
// never handed out twice, so a stale pointer can never alias a newer block.
// Every misuse a real heap would punish later (double free, a pointer the heap
// never gave out, writing past the end of a block) stops the process at once
// with a message naming the fault.
#include <sys/mman.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/sim/internal.h"

namespace sim {
namespace {

const size_t kArenaBytes = size_t(256) << 20;
const size_t kGuardBytes = 16;
const unsigned char kFreshFill = 0xCD;  // new blocks without HEAP_ZERO_MEMORY
const unsigned char kFreedFill = 0xDD;  // released blocks
const unsigned char kGuardFill = 0xFD;  // the bytes just past each block

enum class BlockState { Live, Orphaned, Freed };

struct Block {
  size_t size;
  BlockState state;
};

struct Heap {
  unsigned char* arenaStart = nullptr;
  unsigned char* arenaEnd = nullptr;
  unsigned char* next = nullptr;
  std::map<uintptr_t, Block> blocks;  // every block ever given out
  HANDLE handle = nullptr;
  int succeedBeforeFailing = -1;      // -1: no failure planned
  int failOnlyAt = -1;                // -1: no single failure planned
  int allocationsSincePlan = 0;
  int live = 0;
  int named = 0;                      // blocks given out since the reset
  DWORD lastError = 0;
};

Heap& State() {
  static Heap heap;
  return heap;
}

[[noreturn]] void Fault(const char* what, const void* where) {
  std::fprintf(stderr, "simulated heap: %s (%p)\n", what, where);
  std::fflush(stderr);
  std::abort();
}

void MapArena(Heap& heap) {
  void* arena = mmap(nullptr, kArenaBytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT | MAP_NORESERVE, -1, 0);
  if (arena == MAP_FAILED) Fault("cannot map an arena below 4 GiB", nullptr);
  heap.arenaStart = static_cast<unsigned char*>(arena);
  heap.arenaEnd = heap.arenaStart + kArenaBytes;
  heap.next = heap.arenaStart;
}

void ResetHeap() {
  Heap& heap = State();
  // Blocks of earlier tests stay valid (the logic's globals may still hold
  // them and free them later) but no longer count as live.
  for (auto& entry : heap.blocks)
    if (entry.second.state == BlockState::Live) entry.second.state = BlockState::Orphaned;
  heap.live = 0;
  heap.named = 0;
  heap.succeedBeforeFailing = -1;
  heap.failOnlyAt = -1;
  heap.allocationsSincePlan = 0;
  heap.lastError = 0;
  heap.handle = internal::NewHandle();
  internal::SetName(heap.handle, "processHeap");
}

internal::ResetHook resetHeap(ResetHeap);

bool PlannedFailure(Heap& heap) {
  int index = heap.allocationsSincePlan++;
  if (heap.failOnlyAt >= 0 && index == heap.failOnlyAt) return true;
  return heap.succeedBeforeFailing >= 0 && index >= heap.succeedBeforeFailing;
}

void CheckHeapHandle(HANDLE heap) {
  if (heap != State().handle) Fault("not the process heap", heap);
}

}  // namespace

void FailHeapAfter(int allocations) {
  Heap& heap = State();
  heap.succeedBeforeFailing = allocations;
  heap.failOnlyAt = -1;
  heap.allocationsSincePlan = 0;
}

void FailHeapAllocation(int index) {
  Heap& heap = State();
  heap.failOnlyAt = index;
  heap.succeedBeforeFailing = -1;
  heap.allocationsSincePlan = 0;
}

int LiveHeapBlocks() { return State().live; }

bool IsHeapBlock(const void* memory, size_t* size) {
  Heap& heap = State();
  auto it = heap.blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == heap.blocks.end() || it->second.state != BlockState::Live) return false;
  if (size) *size = it->second.size;
  return true;
}

}  // namespace sim

using sim::internal::Arg;
using sim::internal::LogCall;

HANDLE GetProcessHeap(void) {
  LogCall("GetProcessHeap", {});
  return sim::State().handle;
}

LPVOID HeapAlloc(HANDLE heapHandle, DWORD flags, SIZE_T bytes) {
  sim::Heap& heap = sim::State();
  LogCall("HeapAlloc", {Arg(heapHandle), Arg((long long)flags), Arg((long long)bytes)});
  sim::CheckHeapHandle(heapHandle);
  if (sim::PlannedFailure(heap)) return nullptr;
  // More than an arena holds fails, as a request the heap cannot meet does.
  if (bytes > sim::kArenaBytes - 2 * sim::kGuardBytes) return nullptr;
  size_t span = (bytes + sim::kGuardBytes + 15) & ~size_t(15);
  if (!heap.arenaStart || span > size_t(heap.arenaEnd - heap.next)) sim::MapArena(heap);
  unsigned char* block = heap.next;
  heap.next += span;
  std::memset(block, (flags & HEAP_ZERO_MEMORY) ? 0 : sim::kFreshFill, bytes);
  std::memset(block + bytes, sim::kGuardFill, sim::kGuardBytes);
  heap.blocks[reinterpret_cast<uintptr_t>(block)] = {bytes, sim::BlockState::Live};
  ++heap.live;
  sim::internal::SetName(block, "block" + std::to_string(++heap.named));
  return block;
}

BOOL HeapFree(HANDLE heapHandle, DWORD flags, LPVOID memory) {
  sim::Heap& heap = sim::State();
  LogCall("HeapFree", {Arg(heapHandle), Arg((long long)flags), Arg(memory)});
  sim::CheckHeapHandle(heapHandle);
  if (!memory) return TRUE;  // a null block is ignored and the call succeeds
  auto it = heap.blocks.find(reinterpret_cast<uintptr_t>(memory));
  if (it == heap.blocks.end()) sim::Fault("HeapFree of a pointer the heap never gave out", memory);
  sim::Block& block = it->second;
  if (block.state == sim::BlockState::Freed) sim::Fault("HeapFree of a block already freed", memory);
  unsigned char* bytes = static_cast<unsigned char*>(memory);
  for (size_t i = 0; i < sim::kGuardBytes; ++i)
    if (bytes[block.size + i] != sim::kGuardFill)
      sim::Fault("a write past the end of a heap block", memory);
  if (block.state == sim::BlockState::Live) --heap.live;
  block.state = sim::BlockState::Freed;
  std::memset(bytes, sim::kFreedFill, block.size);
  return TRUE;
}

DWORD GetLastError(void) { return sim::State().lastError; }

void SetLastError(DWORD error) { sim::State().lastError = error; }

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  // The window system's formatter writes at most 1024 bytes, the terminator
  // included, and returns the number of characters stored without it.
  char text[1025];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (length < 0) length = 0;
  if (length > 1023) length = 1023;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  sim::internal::LogCall("wsprintfA", {sim::internal::Str(format), sim::internal::Str(buffer)});
  return length;
}
