// A System V shared-memory segment attached to this process, as X11's MIT-SHM images use: the
// desktop grab is read into one, and the screen then lives in the same memory.
#pragma once

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <optional>
#include <utility>

namespace win16::detail {

class SharedMemory {
  public:
    // A new segment of `bytes`, attached here and already marked for removal, so that it goes
    // when the last process lets go of it, a crash included. Nothing when the system refuses.
    static std::optional<SharedMemory> make(size_t bytes) {
        int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return std::nullopt;
        void* address = shmat(id, nullptr, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return std::nullopt;
        return SharedMemory(id, address, bytes);
    }

    SharedMemory(SharedMemory&& other) noexcept
        : m_id(other.m_id),
          m_address(std::exchange(other.m_address, nullptr)),
          m_bytes(other.m_bytes) {}
    SharedMemory& operator=(SharedMemory&& other) noexcept {
        std::swap(m_id, other.m_id);
        std::swap(m_address, other.m_address);
        std::swap(m_bytes, other.m_bytes);
        return *this;
    }
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    ~SharedMemory() {
        if (m_address)
            shmdt(m_address);
    }

    int id() const { return m_id; }  // what an X server is told to attach
    void* address() const { return m_address; }
    size_t size() const { return m_bytes; }

    // Hands the attachment to a new owner, who detaches it (shmdt) when done.
    void* release() { return std::exchange(m_address, nullptr); }

  private:
    SharedMemory(int id, void* address, size_t bytes)
        : m_id(id), m_address(address), m_bytes(bytes) {}

    int m_id = -1;
    void* m_address = nullptr;
    size_t m_bytes = 0;
};

}  // namespace win16::detail
