#!/usr/bin/env python3
"""Makes the sample programming files in this folder.

Every file suits the simulated adapter's default board (fennick-sim without options, or
the port "SIM"): the JTAG chain xilinx, lattice, EP2C35F672 (TDI to TDO), the M25P and
EPCS flashes and the two serially configured FPGAs. Run it from anywhere:

    python3 examples/make_examples.py [OUTPUT_FOLDER]

The data is made up; it is not a design for any real part.
"""

import os
import struct
import sys

# The default board's chain, as the simulator models it.
IR_LENGTH = 10
BYPASS = 0x3FF
XILINX_IDCODE = 0x0A001093
XILINX_IDCODE_OPCODE = 0x3C9
XILINX_USER_OPCODE = 0x3C2
LATTICE_IDCODE = 0x0A002043
LATTICE_IDCODE_OPCODE = 0x016
LATTICE_USER_OPCODE = 0x032
ALTERA_CONFIG_BYTES = 4096  # what the simulated EP2C35F672 needs before CONF_DONE rises
ALTERA_HEADER_BYTES = 44    # not sent over JTAG to Cyclone II parts

SPI_IMAGE_BYTES = 8192
EPCS_IMAGE_BYTES = 6000
BIT_STREAM_BYTES = 3000


def pattern(count, seed):
    """Deterministic bytes that are neither all 0x00 nor all 0xFF."""
    out = bytearray()
    x = seed & 0xFFFFFFFF
    for _ in range(count):
        x = (x * 1103515245 + 12345) & 0xFFFFFFFF
        out.append((x >> 16) & 0xFF)
    return bytes(out)


# ---------------------------------------------------------------- Intel HEX (.mcs)

def intel_hex(data, record_length=16):
    lines = []
    upper = None
    for offset in range(0, len(data), record_length):
        if offset >> 16 != upper:
            upper = offset >> 16
            rec = bytes([2, 0, 0, 4, upper >> 8, upper & 0xFF])
            lines.append(":" + rec.hex().upper() + "%02X" % ((-sum(rec)) & 0xFF))
        chunk = data[offset:offset + record_length]
        addr = offset & 0xFFFF
        rec = bytes([len(chunk), addr >> 8, addr & 0xFF, 0]) + chunk
        lines.append(":" + rec.hex().upper() + "%02X" % ((-sum(rec)) & 0xFF))
    lines.append(":00000001FF")
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def spi_flash_image():
    # A Xilinx-style configuration image as an SPI flash holds it: dummy words, the sync
    # word AA995566, then data.
    return b"\xFF" * 16 + b"\xAA\x99\x55\x66" + pattern(SPI_IMAGE_BYTES - 20, 1)


# ---------------------------------------------------------------- Xilinx .bit

def bit_file(design, part, stream):
    def section(key, text):
        body = text.encode("ascii") + b"\x00"
        return key + struct.pack(">H", len(body)) + body

    out = struct.pack(">H", 9) + bytes([0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x0F, 0xF0, 0x00])
    out += struct.pack(">H", 1) + b"a"
    name = (design + ";UserID=0xFFFFFFFF").encode("ascii") + b"\x00"
    out += struct.pack(">H", len(name)) + name
    out += section(b"b", part)
    out += section(b"c", "2026/12/15")
    out += section(b"d", "12:00:00")
    out += b"e" + struct.pack(">I", len(stream)) + stream
    return out


def slave_serial_stream():
    return b"\xFF" * 8 + b"\xAA\x99\x55\x66" + pattern(BIT_STREAM_BYTES - 12, 2)


# ---------------------------------------------------------------- Altera .rbf, .rpd, .pof

def altera_rbf():
    # 32 idle bytes, the 0x6A preamble, the rest of a 44-byte header, then the data. The
    # data starts with an even byte: its first bit (least significant first) is the zero
    # that starts the configuration stream in the JTAG model.
    header = b"\xFF" * 32 + b"\x6A" + pattern(ALTERA_HEADER_BYTES - 33, 3)
    data = bytearray(pattern(ALTERA_CONFIG_BYTES, 4))
    data[0] &= 0xFE
    return header + bytes(data)


def epcs_image():
    return b"\xFF" * 32 + b"\x6A" + pattern(EPCS_IMAGE_BYTES - 33, 5)


def pof_file(data, device="EPCS4"):
    def packet(tag, value):
        return struct.pack("<Hi", tag, len(value)) + value

    out = b"POF\x00" + struct.pack("<II", 0x00010000, 6)
    out += packet(1, b"Fennick example generator\x00")
    out += packet(2, device.encode("ascii") + b"\x00")
    out += packet(3, b"Untitled\x00")
    out += packet(17, b"\x00" * 12 + data)
    out += packet(26, b"\x00" * 12 + b"Page_0\x00")
    out += packet(8, b"\x00\x00")
    return out


def cdf_file(rbf_name):
    sof = os.path.splitext(rbf_name)[0] + ".sof"
    return (
        "/* Chain description for the simulated board: two non-Altera devices with\n"
        "   10-bit instruction registers, then the EP2C35F672 nearest TDO. */\n"
        "JedecChain;\n"
        "\tFileRevision(JESD32A);\n"
        "\tDefaultMfr(6E);\n"
        "\n"
        "\tP ActionCode(Ign)\n"
        "\t\tDevice PartName(XILINX_SIM) InstructionReg(10) MfrSpec(OpMask(0));\n"
        "\tP ActionCode(Ign)\n"
        "\t\tDevice PartName(LATTICE_SIM) InstructionReg(10) MfrSpec(OpMask(0));\n"
        "\tP ActionCode(Cfg)\n"
        "\t\tDevice PartName(EP2C35F672) Path(\"\") File(\"%s\") MfrSpec(OpMask(1));\n"
        "\n"
        "ChainEnd;\n"
        "\n"
        "AlteraBegin;\n"
        "\tChainType(JTAG);\n"
        "AlteraEnd;\n" % sof
    ).encode("ascii")


# ---------------------------------------------------------------- XSVF

XCOMPLETE, XTDOMASK, XSIR, XSDRSIZE, XSDRTDO, XSTATE, XENDIR, XENDDR = 0, 1, 2, 8, 9, 18, 19, 20


def be(value, nbytes):
    return value.to_bytes(nbytes, "big")


def xsvf_file():
    # Device 0 (nearest TDI) is the Xilinx-style part. In a chain-wide value the bits for
    # the device nearest TDO are the low ones (they are shifted first).
    ir_bits = 3 * IR_LENGTH
    dr_bits = 32 + 2  # the Xilinx register behind two bypass bits
    nbytes = (dr_bits + 7) // 8

    def sir(xilinx_opcode):
        value = (xilinx_opcode << 20) | (BYPASS << 10) | BYPASS
        return bytes([XSIR, ir_bits]) + be(value, (ir_bits + 7) // 8)

    out = bytes([XSTATE, 0, XSTATE, 1, XENDIR, 0, XENDDR, 0])
    out += bytes([XSDRSIZE]) + be(dr_bits, 4)
    # Check the identification code.
    out += sir(XILINX_IDCODE_OPCODE)
    out += bytes([XTDOMASK]) + be(0xFFFFFFFF << 2, nbytes)
    out += bytes([XSDRTDO]) + be(0, nbytes) + be(XILINX_IDCODE << 2, nbytes)
    # Write the user register (nothing compared), then read it back and compare.
    value = 0x5AC3F00D
    out += sir(XILINX_USER_OPCODE)
    out += bytes([XTDOMASK]) + be(0, nbytes)
    out += bytes([XSDRTDO]) + be(value << 2, nbytes) + be(0, nbytes)
    out += bytes([XTDOMASK]) + be(0xFFFFFFFF << 2, nbytes)
    out += bytes([XSDRTDO]) + be(value << 2, nbytes) + be(value << 2, nbytes)
    out += bytes([XCOMPLETE])
    return out


# ---------------------------------------------------------------- Lattice VME

def vme_number(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def vme_field(value, bits):
    """A plain data field: the first bit shifted is the most significant bit of byte 0."""
    out = bytearray((bits + 7) // 8)
    for j in range(bits):
        if (value >> j) & 1:
            out[j // 8] |= 0x80 >> (j % 8)
    return bytes(out)


def vme_crc(data):
    crc = 0
    for byte in data:
        rev = int("{:08b}".format(byte)[::-1], 2)
        crc ^= rev
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


VME_ENDDR, VME_ENDIR, VME_HIR, VME_TIR, VME_HDR, VME_TDR = 0x02, 0x03, 0x06, 0x07, 0x08, 0x09
VME_STATE, VME_SIR, VME_SDR, VME_MAXSIZE, VME_MESSAGE, VME_END = 0x10, 0x11, 0x12, 0x19, 0x63, 0x7F
VME_TDI, VME_TDO, VME_MASK, VME_FIELDS_END = 0x13, 0x14, 0x15, 0x70
VME_IDLE = 1


def vme_file():
    def pad(opcode, value, bits):
        return bytes([opcode]) + vme_number(bits) + b"\x00" + vme_field(value, bits) + bytes([VME_FIELDS_END])

    def sir(opcode):
        return bytes([VME_SIR]) + vme_number(IR_LENGTH) + bytes([VME_TDI]) + vme_field(opcode, IR_LENGTH) + bytes([VME_FIELDS_END])

    def sdr(bits, tdi, tdo=None):
        out = bytes([VME_SDR]) + vme_number(bits) + bytes([VME_TDI]) + vme_field(tdi, bits)
        if tdo is not None:
            out += bytes([VME_TDO]) + vme_field(tdo, bits)
        return out + bytes([VME_FIELDS_END])

    message = b"Fennick example: Lattice-style device"
    program = bytes([0xF2])  # data fields plain
    program += bytes([VME_MAXSIZE]) + vme_number(64)
    program += bytes([VME_ENDIR, VME_IDLE, VME_ENDDR, VME_IDLE])
    program += bytes([VME_STATE, VME_IDLE])
    # The Lattice-style part sits between two devices with 10-bit IRs (in BYPASS: one
    # data bit each).
    program += pad(VME_HIR, BYPASS, IR_LENGTH) + pad(VME_TIR, BYPASS, IR_LENGTH)
    program += pad(VME_HDR, 0, 1) + pad(VME_TDR, 0, 1)
    program += bytes([VME_MESSAGE]) + vme_number(len(message)) + message
    program += sir(LATTICE_IDCODE_OPCODE)
    program += sdr(32, 0, LATTICE_IDCODE)
    value = 0x0123456789ABCDEF
    program += sir(LATTICE_USER_OPCODE)
    program += sdr(64, value)
    program += sdr(64, value, value)
    program += bytes([VME_END])
    body = b"____12.1" + program
    return b"e" + struct.pack(">H", vme_crc(body)) + body


# ---------------------------------------------------------------- SVF (.svf)

def svf_file():
    """The Lattice-style device sits in the middle of the default chain: the header covers
    the EP2C35F672 nearest TDO, the trailer the Xilinx-style device nearest TDI."""
    value = 0x0123456789ABCDEF
    lines = [
        "// Fennick example: SVF for the simulated adapter's default board",
        "// Chain (TDI to TDO): xilinx, lattice (the target), EP2C35F672",
        "TRST ABSENT;",
        "FREQUENCY 1E6 HZ;",
        "ENDIR IDLE;",
        "ENDDR IDLE;",
        "STATE RESET;",
        "STATE IDLE;",
        "HIR %d TDI (%X);" % (IR_LENGTH, BYPASS),
        "TIR %d TDI (%X);" % (IR_LENGTH, BYPASS),
        "HDR 1 TDI (0);",
        "TDR 1 TDI (0);",
        "// Check the target's IDCODE",
        "SIR %d TDI (%03X);" % (IR_LENGTH, LATTICE_IDCODE_OPCODE),
        "SDR 32 TDI (00000000) TDO (%08X) MASK (0FFFFFFF);" % LATTICE_IDCODE,
        "// Write the user register, wait, and read it back",
        "SIR %d TDI (%03X);" % (IR_LENGTH, LATTICE_USER_OPCODE),
        "SDR 64 TDI (%016X);" % value,
        "RUNTEST IDLE 100 TCK 1E-4 SEC;",
        "SDR 64 TDI (%016X)\n    TDO (%016X);" % (value, value),
        "HIR 0; TIR 0; HDR 0; TDR 0;",
        "STATE RESET;",
    ]
    return ("\n".join(lines) + "\n").encode("ascii")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    os.makedirs(folder, exist_ok=True)
    files = {
        "xilinx_jtag.xsvf": xsvf_file(),
        "xilinx_spi_flash.mcs": intel_hex(spi_flash_image()),
        "xilinx_slave_serial.bit": bit_file("fennick_example.ncd", "sim-xilinx", slave_serial_stream()),
        "altera_jtag.cdf": cdf_file("altera_config.rbf"),
        "altera_config.rbf": altera_rbf(),
        "altera_epcs.rpd": epcs_image(),
        "altera_epcs.pof": pof_file(epcs_image()),
        "lattice_jtag.vme": vme_file(),
        "jtag_example.svf": svf_file(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print("wrote %d files to %s" % (len(files), folder))


if __name__ == "__main__":
    main()
