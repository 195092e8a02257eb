#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// SVF text shaped like the vendors' files: CPLD rows (a 281-bit SDR and a RUNTEST each, as
// ISE writes them) and MAX II words (SDR 16 with and without TDO, as Quartus writes them).
namespace fennick::bench {

inline std::string svfChunk(std::uint32_t seed) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    std::uint32_t x = seed * 2654435761U + 1;
    auto hexDigits = [&](std::size_t count) {
        std::string out;
        for (std::size_t i = 0; i < count; ++i) {
            x = x * 1103515245U + 12345U;
            out += kDigits[(x >> 16) & 0xF];
        }
        return out;
    };
    text += "// rows\nENDIR IDLE;\nENDDR IDLE;\nSIR 8 TDI (ea) ;\n";
    for (int row = 0; row < 40; ++row) {
        text += "SDR 281 TDI (0" + hexDigits(70) + ") SMASK (01" + std::string(69, 'f') + ") ;\n";
        text += "RUNTEST 10000 TCK;\n";
    }
    text += "SIR 8 TDI (ee) ;\n";
    for (int row = 0; row < 20; ++row) {
        text += "SDR 274 TDI (03" + std::string(67, 'f') + ") TDO (0" + hexDigits(68) +
                ") MASK (03" + std::string(67, 'f') + ") ;\n";
    }
    text += "!\nSIR 10 TDI (2F4);\nRUNTEST 4 TCK;\n";
    for (int word = 0; word < 200; ++word) {
        text += "SDR 16 TDI (" + hexDigits(4) + ");\nRUNTEST 10 TCK;\n";
    }
    for (int word = 0; word < 200; ++word) {
        text += "SDR 16 TDI (FFFF) TDO (" + hexDigits(4) + ");\n";
    }
    return text;
}

// About `bytes` of SVF text.
inline std::string svfText(std::size_t bytes) {
    std::string text;
    for (std::uint32_t seed = 0; text.size() < bytes; ++seed) {
        text += svfChunk(seed);
    }
    return text;
}

// Writes about `bytes` of SVF to `file` a chunk at a time (nothing large in memory).
inline std::uint64_t writeSvf(std::FILE* file, std::uint64_t bytes) {
    std::uint64_t written = 0;
    for (std::uint32_t seed = 0; written < bytes; ++seed) {
        const std::string chunk = svfChunk(seed);
        written += std::fwrite(chunk.data(), 1, chunk.size(), file);
    }
    return written;
}

}  // namespace fennick::bench
