// Global and local memory blocks, allocation failures on demand, and the last-error code.

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/kernel/error_codes.h"
#include "platform/layer.h"
#include "platform/win32.h"

namespace {

using namespace platform::kernel;

class MemoryTest : public ::testing::Test {
 protected:
  // Turning failure injection off after each test keeps a countdown armed by one test from making
  // an allocation in a later test fail.
  void TearDown() override { platform::fail_allocation(0); }
};

TEST_F(MemoryTest, FixedBlockHandleIsItsAddress) {
  // With GMEM_FIXED the handle is the block's address, so GlobalLock hands back the handle itself
  // and no unlock is needed before freeing.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, 76);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(GlobalLock(block), block);
  EXPECT_EQ(GlobalSize(block), 76u);
  std::memset(block, 0x5A, 76);  // the whole block is usable through the handle
  EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(MemoryTest, MoveableBlockCountsItsLocks) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 150);
  ASSERT_NE(block, nullptr);
  char* text = static_cast<char*>(GlobalLock(block));
  ASSERT_NE(text, nullptr);
  // A moveable block's handle is not its memory; only GlobalLock yields the address, and a second
  // lock returns the same one.
  EXPECT_NE(static_cast<void*>(text), block);
  std::strcpy(text, "12-4507-0345-0402");
  EXPECT_EQ(GlobalLock(block), text);  // locked twice, still in place

  EXPECT_EQ(GlobalUnlock(block), TRUE);  // still locked once
  // Seeding an unrelated code shows that the unlock reaching a count of zero clears the last error
  // to success rather than leaving it alone.
  SetLastError(1234);
  EXPECT_EQ(GlobalUnlock(block), FALSE);  // now unlocked
  EXPECT_EQ(GetLastError(), error_success);
  EXPECT_EQ(GlobalUnlock(block), FALSE);  // was not locked
  EXPECT_EQ(GetLastError(), error_not_locked);

  EXPECT_STREQ(static_cast<char*>(GlobalLock(block)), "12-4507-0345-0402");
  EXPECT_EQ(GlobalSize(block), 150u);
  EXPECT_EQ(GlobalFree(block), nullptr);  // a locked block may be freed
}

TEST_F(MemoryTest, FreedOrUnknownHandlesAreRefused) {
  HGLOBAL block = GlobalAlloc(GHND, 8);
  ASSERT_EQ(GlobalFree(block), nullptr);
  // A failed free returns the handle it was given instead of null and sets error_invalid_handle.
  EXPECT_EQ(GlobalFree(block), block);
  EXPECT_EQ(GetLastError(), error_invalid_handle);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(MemoryTest, ZeroInitFlagClearsReusedMemory) {
  // Dirty a block and free it, so that the next block of that size likely reuses its memory.
  for (UINT flags : {GHND, GPTR, LHND, LPTR}) {
    SCOPED_TRACE(flags);
    HGLOBAL dirty = GlobalAlloc(GMEM_FIXED, 4096);
    std::memset(dirty, 0xCD, 4096);
    GlobalFree(dirty);
    // LHND and LPTR go through the Local functions, GHND and GPTR through the Global ones, each
    // with the zero-init flag.
    const bool local = flags == LHND || flags == LPTR;
    HGLOBAL block = local ? LocalAlloc(flags, 4096) : GlobalAlloc(flags, 4096);
    ASSERT_NE(block, nullptr);
    auto* bytes = static_cast<unsigned char*>(local ? LocalLock(block) : GlobalLock(block));
    int nonzero = 0;
    for (int i = 0; i < 4096; ++i) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0);
    if (local) {
      LocalUnlock(block);
      EXPECT_EQ(LocalFree(block), nullptr);
    } else {
      GlobalUnlock(block);
      EXPECT_EQ(GlobalFree(block), nullptr);
    }
  }
}

// The countdown spans both Global and Local allocations: the first and the Local second succeed,
// the third fails and the fourth succeeds again.
TEST_F(MemoryTest, NthAllocationFailsOnce) {
  platform::fail_allocation(3);
  HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE, 16);
  HLOCAL second = LocalAlloc(LMEM_FIXED, 16);
  // Clearing the code first shows that error_not_enough_memory comes from the failed third call.
  SetLastError(0);
  HGLOBAL third = GlobalAlloc(GMEM_MOVEABLE, 16);
  const DWORD error = GetLastError();
  HGLOBAL fourth = GlobalAlloc(GMEM_MOVEABLE, 16);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(error, error_not_enough_memory);
  EXPECT_NE(fourth, nullptr);
  GlobalFree(first);
  LocalFree(second);
  GlobalFree(fourth);

  platform::fail_allocation(1);
  platform::fail_allocation(0);  // turned off again before it struck
  HGLOBAL fifth = GlobalAlloc(GMEM_FIXED, 1);
  EXPECT_NE(fifth, nullptr);
  GlobalFree(fifth);
}

TEST(LastError, IsKeptPerThread) {
  SetLastError(5);
  DWORD seen_by_other = 1;
  std::thread other([&] {
    seen_by_other = GetLastError();
    SetLastError(87);
  });
  other.join();
  // A new thread starts with a last error of 0, and its own SetLastError does not reach the main
  // thread, which still reads 5.
  EXPECT_EQ(seen_by_other, 0u);
  EXPECT_EQ(GetLastError(), 5u);
}

}  // namespace
