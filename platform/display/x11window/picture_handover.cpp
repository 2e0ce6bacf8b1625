// Pictures handed over through memory files.
#include "display/x11window/picture_handover.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "desktop/x11/x11_desktop.h"

namespace win16::detail {

namespace {

constexpr char kMagic[8] = {'M', 'O', 'R', 'V', 'P', 'I', 'C', '1'};
constexpr uint32_t kLargestSide = 16384;

// The packet that carries the descriptor; of another size than any input record.
constexpr char kPacketMagic[8] = {'M', 'O', 'R', 'V', 'P', 'F', 'D', '1'};

struct Header {
    char magic[8];
    uint32_t width;
    uint32_t height;
};

bool write_all(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size) {
        ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}  // namespace

int hand_over_picture(const Surface& picture) {
    std::optional<PictureFile> file = PictureFile::make(picture.width(), picture.height());
    if (!file)
        return -1;
    const size_t size = picture.pixel_count() * sizeof(Pixel);
    const char* bytes = reinterpret_cast<const char*>(picture.data());
    for (size_t done = 0; done < size;) {
        ssize_t written = pwrite(file->fd(), bytes + done, size - done,
                                 static_cast<off_t>(PictureFile::pixel_offset() + done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        done += static_cast<size_t>(written);
    }
    return file->seal();
}

std::optional<PictureFile> PictureFile::make(int width, int height) {
    // No MFD_CLOEXEC: the descriptor is meant for the program exec'd next.
    PictureFile file(memfd_create("morvelle-picture", MFD_ALLOW_SEALING));
    if (file.m_fd < 0)
        return std::nullopt;
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    const off_t size = static_cast<off_t>(
        sizeof header + static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(Pixel));
    if (ftruncate(file.m_fd, size) != 0 || !write_all(file.m_fd, &header, sizeof header))
        return std::nullopt;
    return file;
}

PictureFile::~PictureFile() {
    if (m_fd >= 0)
        close(m_fd);
}

PictureFile::PictureFile(PictureFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

PictureFile& PictureFile::operator=(PictureFile&& other) noexcept {
    std::swap(m_fd, other.m_fd);
    return *this;
}

size_t PictureFile::pixel_offset() {
    return sizeof(Header);
}

int PictureFile::seal() {
    // Sealed, so that the reader can trust the size it sees.
    if (fcntl(m_fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return -1;
    return std::exchange(m_fd, -1);
}

bool send_picture(int socket, int picture_fd) {
    char magic[sizeof kPacketMagic];
    std::memcpy(magic, kPacketMagic, sizeof magic);
    iovec data{magic, sizeof magic};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (picture_fd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(rights), &picture_fd, sizeof(int));
    }
    ssize_t sent;
    do {
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof magic);
}

int receive_picture(int socket, std::string& problem) {
    char magic[sizeof kPacketMagic + 1];
    iovec data{magic, sizeof magic};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (received < 0 && errno == EINTR);
    int fd = -1;
    for (cmsghdr* part = CMSG_FIRSTHDR(&message); part; part = CMSG_NXTHDR(&message, part))
        if (part->cmsg_level == SOL_SOCKET && part->cmsg_type == SCM_RIGHTS &&
            part->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&fd, CMSG_DATA(part), sizeof(int));
    if (received != static_cast<ssize_t>(sizeof kPacketMagic) ||
        std::memcmp(magic, kPacketMagic, sizeof kPacketMagic) != 0 ||
        (message.msg_flags & MSG_CTRUNC)) {
        problem = received <= 0 ? "the supervisor sent no picture" : "not a picture's packet";
        if (fd >= 0)
            close(fd);
        return -1;
    }
    if (fd < 0)
        problem = "the supervisor has no picture";
    return fd;
}

HandedPicture::HandedPicture(void* mapping, size_t size, int width, int height, bool written)
    : m_mapping(mapping), m_size(size), m_width(width), m_height(height), m_written(written) {}

HandedPicture::~HandedPicture() {
    if (m_mapping)
        munmap(m_mapping, m_size);
}

HandedPicture::HandedPicture(HandedPicture&& other) noexcept
    : m_mapping(std::exchange(other.m_mapping, nullptr)),
      m_size(other.m_size),
      m_width(other.m_width),
      m_height(other.m_height),
      m_written(other.m_written) {}

HandedPicture& HandedPicture::operator=(HandedPicture&& other) noexcept {
    std::swap(m_mapping, other.m_mapping);
    std::swap(m_size, other.m_size);
    std::swap(m_width, other.m_width);
    std::swap(m_height, other.m_height);
    std::swap(m_written, other.m_written);
    return *this;
}

Surface HandedPicture::surface() const {
    auto* pixels = reinterpret_cast<Pixel*>(static_cast<char*>(m_mapping) + sizeof(Header));
    return Surface::over(pixels, m_width, m_height);
}

void HandedPicture::drop_resident_pages() {
    // Pages written here hold what the file does not: then they all stay.
    if (m_mapping && !m_written)
        madvise(m_mapping, m_size, MADV_DONTNEED);
}

std::optional<HandedPicture> take_handed_picture(int fd, std::string& problem) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "not a memory file";
        if (fd >= 0)
            close(fd);
        return std::nullopt;
    }
    // Mapped, not copied: a file whose sender could still shrink or write it would change or
    // take away pages under the reader.
    constexpr int kNeededSeals = F_SEAL_SHRINK | F_SEAL_WRITE;
    const int seals = fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & kNeededSeals) != kNeededSeals) {
        problem = "a memory file that is not sealed";
        close(fd);
        return std::nullopt;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    // Private and writable: a write to the pixels copies the page, the file stays as sealed.
    void* mapped = size >= sizeof(Header)
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    close(fd);
    if (mapped == MAP_FAILED) {
        problem = "too short for a picture";
        return std::nullopt;
    }
    Header header;
    std::memcpy(&header, mapped, sizeof header);
    const uint64_t pixels = static_cast<uint64_t>(header.width) * header.height;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) {
        problem = "not a picture";
    } else if (!header.width || !header.height || header.width > kLargestSide ||
               header.height > kLargestSide) {
        problem = "a picture of an impossible size";
    } else if (size != sizeof(Header) + pixels * sizeof(Pixel)) {
        problem = "a picture whose pixels do not fill the file";
    } else {
        // The pages are the file's until written: mapped in one call rather than a fault at a
        // time, and without the copies that populating a writable private mapping would make.
        // A kernel without the advice faults them in as they are read.
        madvise(mapped, size, MADV_POPULATE_READ);
        // A grab the X server wrote straight into the file may have the byte above red set;
        // only the pages of rows that have it become this process's own.
        const bool written =
            clear_unused_byte(reinterpret_cast<Pixel*>(static_cast<char*>(mapped) + sizeof(Header)),
                              static_cast<size_t>(pixels));
        return HandedPicture(mapped, size, static_cast<int>(header.width),
                             static_cast<int>(header.height), written);
    }
    munmap(mapped, size);
    return std::nullopt;
}

}  // namespace win16::detail
