// Global and local memory blocks. Both heaps are one heap here, as they are in a 32-bit
// process. A fixed block's handle is its address; a moveable block gets a handle of its own
// that GlobalLock turns into the address. Blocks never move, but a moveable block keeps a lock
// count so that unlocking behaves as the console expects.

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/kernel/error_codes.h"
#include "platform/layer.h"
#include "platform/win32.h"

namespace {

using namespace platform::kernel;

struct Block {
  void* data = nullptr;
  std::size_t size = 0;
  bool moveable = false;
  unsigned locks = 0;
};

struct Heap {
  std::mutex mutex;
  // By handle: a fixed block's address, or a moveable block's handle.
  std::unordered_map<void*, Block> blocks;
  std::uintptr_t handles_made = 0;
  int failure_countdown = 0;  // the allocation that brings it from 1 to 0 fails
};

Heap& heap() {
  // Never destroyed: blocks may be freed by static destructors of other parts.
  static Heap* the_heap = new Heap;
  return *the_heap;
}

// Moveable handles end in binary 0100, which no address from malloc (16-byte aligned) does,
// so the two kinds of handle never meet in one map.
void* next_moveable_handle(Heap& h) {
  ++h.handles_made;
  return reinterpret_cast<void*>(((0x10000 + h.handles_made) << 4) | 0x4);
}

void* allocate(UINT flags, std::size_t bytes) {
  Heap& h = heap();
  std::lock_guard lock(h.mutex);
  if (h.failure_countdown > 0 && --h.failure_countdown == 0) {
    SetLastError(error_not_enough_memory);
    return nullptr;
  }
  // A block of no bytes is still a block with an address of its own.
  const std::size_t real = bytes == 0 ? 1 : bytes;
  void* data = (flags & GMEM_ZEROINIT) ? std::calloc(1, real) : std::malloc(real);
  if (!data) {
    SetLastError(error_not_enough_memory);
    return nullptr;
  }
  Block block{data, bytes, (flags & GMEM_MOVEABLE) != 0, 0};
  void* handle = block.moveable ? next_moveable_handle(h) : data;
  h.blocks.emplace(handle, block);
  return handle;
}

void* lock_block(void* handle) {
  Heap& h = heap();
  std::lock_guard lock(h.mutex);
  auto it = h.blocks.find(handle);
  if (it == h.blocks.end()) {
    SetLastError(error_invalid_handle);
    return nullptr;
  }
  if (it->second.moveable) ++it->second.locks;
  return it->second.data;
}

BOOL unlock_block(void* handle) {
  Heap& h = heap();
  std::lock_guard lock(h.mutex);
  auto it = h.blocks.find(handle);
  if (it == h.blocks.end()) {
    SetLastError(error_invalid_handle);
    return FALSE;
  }
  Block& block = it->second;
  if (!block.moveable) return TRUE;  // a fixed block is never locked or unlocked
  if (block.locks == 0) {
    SetLastError(error_not_locked);
    return FALSE;
  }
  if (--block.locks > 0) return TRUE;
  SetLastError(error_success);
  return FALSE;
}

void* free_block(void* handle) {
  if (!handle) return nullptr;
  Heap& h = heap();
  void* data = nullptr;
  {
    std::lock_guard lock(h.mutex);
    auto it = h.blocks.find(handle);
    if (it == h.blocks.end()) {
      SetLastError(error_invalid_handle);
      return handle;
    }
    data = it->second.data;
    h.blocks.erase(it);
  }
  std::free(data);
  return nullptr;
}

std::size_t block_size(void* handle) {
  Heap& h = heap();
  std::lock_guard lock(h.mutex);
  auto it = h.blocks.find(handle);
  if (it == h.blocks.end()) {
    SetLastError(error_invalid_handle);
    return 0;
  }
  return it->second.size;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) { return allocate(flags, bytes); }
LPVOID GlobalLock(HGLOBAL block) { return lock_block(block); }
BOOL GlobalUnlock(HGLOBAL block) { return unlock_block(block); }
HGLOBAL GlobalFree(HGLOBAL block) { return free_block(block); }
std::size_t GlobalSize(HGLOBAL block) { return block_size(block); }

// The local flags have the same values as the global ones.
static_assert(LMEM_MOVEABLE == GMEM_MOVEABLE && LMEM_ZEROINIT == GMEM_ZEROINIT);
HLOCAL LocalAlloc(UINT flags, std::size_t bytes) { return allocate(flags, bytes); }
LPVOID LocalLock(HLOCAL block) { return lock_block(block); }
BOOL LocalUnlock(HLOCAL block) { return unlock_block(block); }
HLOCAL LocalFree(HLOCAL block) { return free_block(block); }

namespace platform {

void fail_allocation(int n) {
  Heap& h = heap();
  std::lock_guard lock(h.mutex);
  h.failure_countdown = n > 0 ? n : 0;
}

}  // namespace platform
