#pragma once

#include <cstddef>
#include <cstdint>

namespace fennick {

// The CRC-16 of VME files: polynomial 0x8005, initial value 0, each byte taken most
// significant bit first, the final register bit-reversed, no final XOR. Kept in the
// reflected form (bytes reversed, polynomial 0xA001), whose register is already the
// reversed result. "123456789" gives 0x177F.
class VmeCrc {
  public:
    void reset() { value_ = 0; }
    void update(std::uint8_t byte);
    std::uint16_t value() const { return value_; }

    static std::uint16_t of(const std::uint8_t* data, std::size_t size);

  private:
    std::uint16_t value_ = 0;
};

}  // namespace fennick
