/*
 * Serves bytes from a file through one buffer whose unread part lies between pos_ and fill_, which
 * refill replaces once the two have met.
 */
#include "writers/ByteFile.h"
#include "platform/Host.h"

#include <algorithm>
#include <cstring>

namespace fennick {

ByteFile::ByteFile(const std::string& fileName) : file_(openFile(fileName, "rb")) {}

std::string ByteFile::textUpToZero(const std::uint8_t* bytes, std::size_t count) {
    const std::uint8_t* end = std::find(bytes, bytes + count, 0);
    return std::string(bytes, end);
}

// At the end of the file fill_ and pos_ are both 0, so the buffer still counts as used up and no
// stale byte is handed out.
bool ByteFile::refill() {
    if (!file_) {
        return false;
    }
    fill_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    pos_ = 0;
    return fill_ > 0;
}

std::uint64_t ByteFile::skip(std::uint64_t count) {
    std::uint64_t done = 0;
    while (done < count) {
        if (pos_ == fill_ && !refill()) {
            break;
        }
        std::size_t step = static_cast<std::size_t>(
            std::min<std::uint64_t>(count - done, static_cast<std::uint64_t>(fill_ - pos_)));
        pos_ += step;
        done += step;
    }
    return done;
}

std::size_t ByteFile::read(std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        if (pos_ == fill_ && !refill()) {
            break;
        }
        // Limited to what is buffered, so a read larger than the rest of the buffer takes several
        // rounds.
        std::size_t step = std::min(count - done, fill_ - pos_);
        std::memcpy(out + done, buffer_.data() + pos_, step);
        pos_ += step;
        done += step;
    }
    return done;
}

}  // namespace fennick
