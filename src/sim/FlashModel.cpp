/*
 * Models a serial flash as a byte vector that starts erased, together with the table of parts it
 * can be. A caller picks a FlashType by type byte or name and builds the model from it; bulkErase
 * and programPage then change the contents, and dump writes them out. Erase time is only computed
 * here, and waiting is left to the caller.
 */
#include "sim/FlashModel.h"
#include "platform/Host.h"

#include <cctype>
#include <cstdio>

namespace fennick::sim {

// The table is static because each model keeps a pointer to its row, which must outlive it.
const std::vector<FlashType>& FlashModel::types() {
    static const std::vector<FlashType> kTypes = {
        {FlashFamily::M25P, "M25P05", 0x10000, 0x01},
        {FlashFamily::M25P, "M25P10", 0x20000, 0x02},
        {FlashFamily::M25P, "M25P20", 0x40000, 0x04},
        {FlashFamily::M25P, "M25P40", 0x80000, 0x08},
        {FlashFamily::M25P, "M25P80", 0x100000, 0x10},
        {FlashFamily::M25P, "M25P16", 0x200000, 0x20},
        {FlashFamily::M25P, "M25P32", 0x400000, 0x40},
        {FlashFamily::EPCS, "EPCS1", 0x20000, 0x01},
        {FlashFamily::EPCS, "EPCS4", 0x80000, 0x04},
        {FlashFamily::EPCS, "EPCS16", 0x200000, 0x10},
        {FlashFamily::EPCS, "EPCS64", 0x800000, 0x40},
        {FlashFamily::EPCS, "EPCS128", 0x1000000, 0x80},
    };
    return kTypes;
}

// The family is part of the key because type bytes repeat: 0x04 is the M25P20 in one family and
// the EPCS4 in the other.
const FlashType* FlashModel::findByTypeByte(FlashFamily family, std::uint8_t typeByte) {
    for (const FlashType& t : types()) {
        if (t.family == family && t.typeByte == typeByte) {
            return &t;
        }
    }
    return nullptr;
}

const FlashType* FlashModel::findByName(const std::string& name) {
    std::string upper;
    for (char c : name) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (const FlashType& t : types()) {
        if (upper == t.name) {
            return &t;
        }
    }
    return nullptr;
}

FlashModel::FlashModel(const FlashType& type) : type_(&type), contents_(type.size, kErased) {}

void FlashModel::bulkErase() {
    contents_.assign(contents_.size(), kErased);
    ++erases_;
}

std::int64_t FlashModel::bulkEraseMicros(double scale) const {
    if (scale <= 0) {
        return 0;
    }
    // At scale 1 a 1 MiB part takes 3000 x 1/16 = 187.5 ms, returned as 187500.
    const double ms = kLargestEraseMs * scale * static_cast<double>(size()) / kLargestSize;
    return static_cast<std::int64_t>(ms * 1000.0);
}

bool FlashModel::programPage(std::uint32_t address, const std::uint8_t* data, std::size_t count) {
    // A start address outside the part changes neither the contents nor the page counter.
    if (address >= contents_.size()) {
        return false;
    }
    // Four bytes at 0x1FE land at 0x1FE, 0x1FF, 0x100 and 0x101. Part sizes are multiples of the
    // page size, so the wrapped index stays inside contents_.
    const std::size_t pageStart = address - address % kPageSize;
    std::size_t inPage = address % kPageSize;
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t& cell = contents_[pageStart + inPage];
        // Programming is an AND: writing 0x3C over 0xF0 leaves 0x30, and the mismatch makes the
        // answer false while the loop carries on.
        cell = static_cast<std::uint8_t>(cell & data[i]);
        ok = ok && cell == data[i];
        inPage = (inPage + 1) % kPageSize;
    }
    ++pagesProgrammed_;
    return ok;
}

bool FlashModel::dump(const std::string& path) const {
    std::FILE* f = openFile(path, "wb");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fwrite(contents_.data(), 1, contents_.size(), f) == contents_.size();
    // Buffered data may reach the disk only on closing, so a full disk can show up here first. The
    // file is closed even after a short write.
    const bool closed = std::fclose(f) == 0;
    return written && closed;
}

}  // namespace fennick::sim
