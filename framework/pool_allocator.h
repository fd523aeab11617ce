// PoolAllocator: an allocator for small objects made and let go by the hundred, such as list
// links and the binding's wrappers. The C library's heap keeps only a handful of freed blocks of
// a size at hand and pays for sorting the rest; these objects come from free lists of their own
// size instead (std::allocate_shared with this allocator: MakePooled).
//
// Each thread keeps a free list per block size (a multiple of 16 bytes). Blocks are cut from
// slabs that are never given back: a block freed goes to the list of the thread that frees it,
// so the memory stays usable whichever thread lets an object go. Requests for more than one
// object, or for large objects, go to the ordinary heap. Under the address checker a free block
// reads as freed memory until it is handed out again.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Free lists of blocks of Size bytes (a multiple of 16), one per thread.
template <size_t Size>
class BlockPool {
 public:
  static void* Take() {
    if (head_ == nullptr) Grow();
    Free* block = head_;
    POOL_UNPOISON(block, Size);
    head_ = block->next;
    return block;
  }
  static void Give(void* p) {
    Free* block = static_cast<Free*>(p);
    block->next = head_;
    head_ = block;
    POOL_POISON(block, Size);
  }

 private:
  struct Free {
    Free* next;
  };
  static constexpr size_t kSlabBlocks = Size <= 256 ? 64 : 16;

  // A slab starts with a link to the slab made before it, so that every slab stays reachable
  // from one global (the leak checker counts none of them lost).
  static void Grow() {
    auto* slab = static_cast<unsigned char*>(::operator new(kSlabHeader + Size * kSlabBlocks, std::align_val_t{16}));
    void* before = slabs_.load(std::memory_order_relaxed);
    do {
      *reinterpret_cast<void**>(slab) = before;
    } while (!slabs_.compare_exchange_weak(before, slab, std::memory_order_release, std::memory_order_relaxed));
    for (size_t i = kSlabBlocks; i-- > 0;) Give(slab + kSlabHeader + i * Size);
  }

  static constexpr size_t kSlabHeader = 16;
  static inline std::atomic<void*> slabs_{nullptr};
  static inline thread_local Free* head_ = nullptr;
};

template <class T>
class PoolAllocator {
 public:
  using value_type = T;

  PoolAllocator() noexcept = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if constexpr (kPooled) {
      if (n == 1) return static_cast<T*>(BlockPool<kBlock>::Take());
    }
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if constexpr (kPooled) {
      if (n == 1) return BlockPool<kBlock>::Give(p);
    }
    std::allocator<T>().deallocate(p, n);
  }

  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr size_t kBlock = (sizeof(T) + 15) / 16 * 16;
  static constexpr bool kPooled = alignof(T) <= 16 && kBlock <= 2048;
};

// std::make_shared with the object and its count in one pooled block.
template <class T, class... Args>
std::shared_ptr<T> MakePooled(Args&&... args) {
  return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<Args>(args)...);
}
