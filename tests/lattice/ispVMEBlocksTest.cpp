// Repeated bodies with placeholders, walking bits, retry blocks and read-and-save shifts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VmeProgram.h"
#include "lattice/VmeCodes.h"
#include "support/SimChainResponder.h"

namespace fennick {
namespace {

using namespace vme;
using test::VmeProgram;
using test::VmeRun;
using Bytes = std::vector<std::uint8_t>;

// An 8-bit SIR whose data passes through shiftBytes(), because the instruction's lowest bit must
// be shifted first.
VmeProgram& loadInstruction(VmeProgram& program, std::uint8_t instruction) {
    return program.shift(op::kSir, 8, {{field::kTdi, test::shiftBytes(instruction, 8)}});
}

// BODY_SIZE and BODY_REPEAT around `body` (which must end with BODY_END to be valid).
VmeProgram& repeatBody(VmeProgram& program, std::uint32_t repeats, const Bytes& body) {
    // The size is taken from `body` itself and includes its BODY_END. Both size and repeat count
    // use the variable-length number form, so neither is limited to one byte.
    program.op(op::kBodySize, {kBodySizeMarker}).number(static_cast<std::uint32_t>(body.size()));
    program.op(op::kBodyRepeat).number(repeats).raw(body);
    return program;
}

// The body is stored with a placeholder where the TDI bytes would be, so each pass has to fetch
// its own field from the file behind the body. Three passes therefore produce three different
// scans.
TEST(VmeBlocks, BodyPlaceholdersTakeTheirDataFromTheFile) {
    struct Case {
        const char* name;
        bool compressed;
        Bytes fileData;  // the three fields as the file holds them after the body
    };
    // A plain field is just its two bytes, six in all. In the compressed program each field starts
    // with a method byte, and the three fields use different methods, so the method must be read
    // afresh on every pass.
    const Case cases[] = {
        {"plain", false, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x55}},
        {"compressed",
         true,
         {0x00, 0xAA, 0xBB,        // plain method
          0x01, 0xCC, 0x00, 0x00,  // zero runs: CC 00
          0x04, 0x12, 0x34}},      // nibbles: 12 34
    };
    const std::vector<Bytes> expected[] = {
        {{0xAA, 0xBB}, {0xCC, 0xDD}, {0xEE, 0x55}},
        {{0xAA, 0xBB}, {0xCC, 0x00}, {0x12, 0x34}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program(c.compressed);
        program.op(op::kEndDr, {state::kIdle});
        // SDR 16, TDI <placeholder>, END, BODY_END
        repeatBody(program, 3,
                   {op::kSdr, 16, field::kTdi, kPlaceholder, field::kEnd, op::kBodyEnd});
        program.raw(c.fileData);
        // This message sits right behind the last field. It is only read correctly if the passes
        // consumed exactly their own data, neither a byte more nor less.
        program.op(op::kMessage).number(2).raw({'o', 'k'});
        program.end();
        EXPECT_EQ(run.play(program), 0);
        EXPECT_EQ(run.dataScans(), expected[i]);
        EXPECT_NE(run.sink.infoText().find("ok\n"), std::string::npos);
        // Once the body is done the engine must read from the file again, so neither the body
        // source flag nor the in-body flag may remain set.
        EXPECT_EQ(run.engine->dataTypeFlags() & dtype::kBodySource, 0);
        EXPECT_EQ(run.engine->flowFlags() & flow::kInBody, 0);
    }
}

// Without a placeholder the data is part of the stored body, so nothing is taken from the file
// between passes and the four scans are identical.
TEST(VmeBlocks, BodyDataInlineIsReusedOnEveryPass) {
    VmeRun run;
    VmeProgram program;
    program.op(op::kEndDr, {state::kIdle});
    repeatBody(program, 4, {op::kSdr, 8, field::kTdi, 0x81, field::kEnd, op::kBodyEnd});
    program.end();
    EXPECT_EQ(run.play(program), 0);
    EXPECT_EQ(run.dataScans(), std::vector<Bytes>(4, Bytes{0x81}));
}

// The body must still be consumed when it runs zero times: the result 0 shows that the engine got
// past it to END_PROGRAM, and the missing text shows that it did not execute.
TEST(VmeBlocks, RepeatZeroTimesRunsNothing) {
    VmeRun run;
    VmeProgram program;
    repeatBody(program, 0, {op::kMessage, 1, 'x', op::kBodyEnd});
    program.end();
    EXPECT_EQ(run.play(program), 0);
    EXPECT_EQ(run.sink.infoText().find("x\n"), std::string::npos);
}

// A one-hot TDI walks with the body counter: SHIFT_UP towards byte 0, SHIFT_DOWN away.
TEST(VmeBlocks, WalkingBits) {
    struct Case {
        const char* name;
        std::uint8_t opcode;
        std::uint8_t step;
        int bits;
        std::uint32_t start;  // the field as a big-endian number (byte 0 most significant)
        int repeats;
    };
    // Each case repeats long enough for the bit to leave the register, so the last scans are all
    // zero. For example up_16 reaches bit 15 at counter 15, and counters 16 and 17 scan zeros;
    // down_step_5_24 is at bit 1 at counter 4 and gone at counter 5.
    const Case cases[] = {
        {"up_16", op::kShiftUp, 1, 16, 0x0001, 18},
        {"up_step_3_24", op::kShiftUp, 3, 24, 0x000004, 9},
        {"down_16", op::kShiftDown, 1, 16, 0x8000, 18},
        {"down_step_5_24", op::kShiftDown, 5, 24, 0x200000, 6},
        {"up_from_middle_of_byte", op::kShiftUp, 1, 16, 0x0010, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program;
        program.op(op::kEndDr, {state::kIdle});
        const int bytes = c.bits / 8;
        // The shift opcode and its step stand directly before the SDR they act on. `bits` is below
        // 128 in every case, so one byte holds it as a number.
        Bytes body = {c.opcode, c.step, op::kSdr, static_cast<std::uint8_t>(c.bits), field::kTdi};
        for (int i = 0; i < bytes; ++i) {
            body.push_back(static_cast<std::uint8_t>(c.start >> (8 * (bytes - 1 - i))));
        }
        body.insert(body.end(), {field::kEnd, op::kBodyEnd});
        repeatBody(program, static_cast<std::uint32_t>(c.repeats), body);
        program.end();
        EXPECT_EQ(run.play(program), 0);
        const auto scans = run.dataScans();
        ASSERT_EQ(scans.size(), static_cast<std::size_t>(c.repeats));
        // Keeps the register's width, so that bits shifted up past the top are dropped from the
        // expected value.
        const std::uint64_t width = (1ull << c.bits) - 1;
        for (int counter = 0; counter < c.repeats; ++counter) {
            // The start value is shifted by counter times step, not by the previous result. With
            // step 3 and start 0x000004, counter 2 shifts by 6 and gives 00 01 00. The test for 64
            // is there because C++ does not define a 64-bit shift that far.
            const unsigned amount = static_cast<unsigned>(counter * c.step);
            const std::uint64_t value =
                amount >= 64
                    ? 0
                    : (c.opcode == op::kShiftUp ? (std::uint64_t{c.start} << amount) & width
                                                : std::uint64_t{c.start} >> amount);
            Bytes expected;
            for (int i = 0; i < bytes; ++i) {
                expected.push_back(static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i))));
            }
            EXPECT_EQ(scans[static_cast<std::size_t>(counter)], expected) << "counter " << counter;
        }
        // A shift request applies to one SDR; a pending flag left over would alter a later shift.
        EXPECT_EQ(run.engine->flowFlags() & (flow::kShiftUpPending | flow::kShiftDownPending), 0);
    }
}

// The register at 0x3C answers a scripted series of captures; a retry block re-captures
// through DRCAPTURE on every attempt.
TEST(VmeBlocks, RetryBlock) {
    struct Case {
        const char* name;
        std::uint32_t attempts;
        int result;
        int capturesInBlock;
    };
    // The STATE before the block uses up capture 0x00, so the attempts see 0x01, 0x02 and 0x3C.
    // Only the third matches the expected 0x3C, so five allowed attempts stop after three, and two
    // attempts end in the verification result -1. Zero attempts skip the block and count as a
    // pass.
    const Case cases[] = {
        {"passes_on_third_attempt", 5, 0, 3},
        {"fails_all_attempts", 2, -1, 2},
        {"zero_attempts", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = test::defaultDevice();
        test::scanRegister(device, 0x3C).captures = {0x00, 0x01, 0x02, 0x3C};
        VmeRun run({device});
        VmeProgram program;
        loadInstruction(program, 0x3C);
        program.op(op::kState, {state::kDrPause});  // first capture, before the block
        // Starts with the move to DRPAUSE, which takes a fresh capture; the SDR then shifts out
        // that value and compares all 8 bits. Without this move an attempt would not see the
        // register's next answer.
        const Bytes block = {
            op::kState, state::kDrPause, op::kSdr, 8,           field::kTdi, 0x00, field::kTdo,
            0x3C,       field::kMask,    0xFF,     field::kEnd, op::kDelay,  0x81, 0x80,
            0x02,       op::kBodyEnd};
        // Attempts come first, then the block's length in bytes, its BODY_END included.
        program.op(op::kRetryBlock)
            .number(c.attempts)
            .number(static_cast<std::uint32_t>(block.size()));
        program.raw(block);
        program.op(op::kMessage).number(5).raw({'a', 'f', 't', 'e', 'r'});
        program.end();
        EXPECT_EQ(run.play(program), c.result);
        // One scan comes from the move before the block and one from each attempt, since the SDR
        // carries on from DRPAUSE instead of starting a scan of its own.
        EXPECT_EQ(run.dataScansWith(0, 0x3C), static_cast<std::size_t>(1 + c.capturesInBlock));
        // TDO is sampled only by the comparing SDR, 8 bits an attempt; the first move to DRPAUSE
        // samples nothing.
        EXPECT_EQ(run.chain.tdoSamples(), static_cast<std::uint64_t>(8 * c.capturesInBlock));
        // The message behind the block is reached only if the block passed or was skipped.
        EXPECT_EQ(run.sink.infoText().find("after\n") != std::string::npos, c.result == 0);
        EXPECT_EQ(run.engine->dataTypeFlags() & dtype::kRetrySource, 0);
    }
}

// The inner BODY_END closes the 3-byte retry block and the outer one the pass. The empty message
// prints a bare newline, so two passes give "\nb\n\nb\n". Nothing in the block fails, so the
// second allowed attempt must not run: it would add another newline and break the match.
TEST(VmeBlocks, RetryBlockInsideABodyReturnsToTheBody) {
    VmeRun run;
    VmeProgram program;
    const Bytes body = {op::kRetryBlock, 2, 3,   op::kMessage, 0, op::kBodyEnd,
                        op::kMessage,    1, 'b', op::kBodyEnd};
    repeatBody(program, 2, body);
    program.end();
    EXPECT_EQ(run.play(program), 0);
    EXPECT_EQ(run.sink.infoText().find("\nb\n\nb\n") != std::string::npos, true)
        << run.sink.infoText();
}

TEST(VmeBlocks, ReadAndSave) {
    struct Case {
        const char* name;
        std::uint8_t tdi;
        std::uint8_t saveMask;
        std::uint8_t device;  // the bits read, in shift order
        bool pairTable;
        std::uint8_t writtenBack;
    };
    // A set mask bit takes the bit from TDI, a clear one from the device: 0xA5 & 0x0F is 0x05,
    // 0x3C & 0xF0 is 0x30, together 0x35. With the pair (0, 7), 0xA4 first merges to 0x34; its
    // first bit is 0, so the last becomes 1, again 0x35. In pair_not_marked the mask leaves bit 7
    // to the device, and 0xAD stays as merged.
    const Case cases[] = {
        {"merge", 0xA5, 0x0F, 0x3C, false, 0x35},
        {"pair_complements_second", 0xA4, 0x0F, 0x3C, true, 0x35},
        {"pair_not_marked", 0xA4, 0xF0, 0x3D, true, 0xAD},
        {"all_from_tdi", 0x5A, 0xFF, 0xC3, false, 0x5A},
        {"all_from_device", 0x5A, 0x00, 0xC3, false, 0xC3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = test::defaultDevice();
        // `device` is in shift order, but a register sends its lowest bit first, so the capture
        // has to be the mirrored byte.
        test::scanRegister(device, 0x3C).captures = {test::reverseBits(c.device)};
        VmeRun run({device});
        VmeProgram program;
        if (c.pairTable) {
            // One pair, linking bit 0 and bit 7 in shift order, that is the top and the bottom bit
            // of the byte.
            program.op(op::kPairTable).number(1).number(0).number(7);
        }
        loadInstruction(program, 0x3C);
        program.shift(op::kSdr, 8, {{field::kTdi, {c.tdi}}, {field::kSaveMask, {c.saveMask}}});
        program.end();
        EXPECT_EQ(run.play(program), 0);
        const auto scans = run.dataScans();
        ASSERT_EQ(scans.size(), 1u);
        // One scan: the read pass drives the TDI bits, the write-back pass the merged value.
        EXPECT_EQ(scans[0], (Bytes{c.tdi, c.writtenBack}));
        // Sixteen bits are clocked, but only the read pass samples TDO.
        EXPECT_EQ(run.chain.tdoSamples(), 8u);
    }
}

TEST(VmeBlocks, MalformedBlocksEndWithFileError) {
    struct Case {
        const char* name;
        Bytes program;
    };
    // Sizes count the bytes up to and including BODY_END, so several cases are wrong by their size
    // alone. FF FF 03 encodes 65535 with a single byte left to read, and the pair table announces
    // three pairs but holds only three numbers.
    const Case cases[] = {
        {"body_size_without_marker", {op::kBodySize, 0x61, 2, op::kEndProgram}},
        {"body_size_zero",
         {op::kBodySize, kBodySizeMarker, 0, op::kBodyRepeat, 1, op::kEndProgram}},
        {"repeat_without_size", {op::kBodyRepeat, 1, op::kBodyEnd, op::kEndProgram}},
        {"body_not_ending_in_body_end",
         {op::kBodySize, kBodySizeMarker, 2, op::kBodyRepeat, 1, op::kMessage, 0, op::kEndProgram}},
        {"body_longer_than_file",
         {op::kBodySize, kBodySizeMarker, 0xFF, 0xFF, 0x03, op::kBodyRepeat, 1, op::kBodyEnd}},
        {"nested_body",
         {op::kBodySize, kBodySizeMarker, 4, op::kBodyRepeat, 2, op::kBodyRepeat, 1, op::kBodyEnd,
          op::kBodyEnd, op::kEndProgram}},
        {"body_size_inside_body",
         {op::kBodySize, kBodySizeMarker, 4, op::kBodyRepeat, 1, op::kBodySize, kBodySizeMarker, 1,
          op::kBodyEnd, op::kEndProgram}},
        {"retry_with_disallowed_opcode",
         {op::kRetryBlock, 3, 3, op::kVendorId, 1, op::kBodyEnd, op::kEndProgram}},
        {"retry_with_sdr_alt",
         {op::kRetryBlock, 1, 5, op::kSdrAlt, 0, field::kEnd, op::kBodyEnd, op::kEndProgram}},
        {"retry_without_body_end", {op::kRetryBlock, 3, 2, op::kMessage, 0, op::kEndProgram}},
        {"retry_longer_than_file", {op::kRetryBlock, 1, 0x7F, op::kBodyEnd}},
        {"retry_with_malformed_shift",
         {op::kRetryBlock, 9, 5, op::kSdr, 8, 0x17, 0x00, op::kBodyEnd, op::kEndProgram}},
        {"pair_table_runs_out", {op::kPairTable, 3, 0, 7, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VmeRun run;
        VmeProgram program;
        // The bytes go in without end(), because the truncated cases depend on the file stopping
        // where the table stops.
        program.raw(c.program);
        // A malformed block must give the file error -4, distinct from the -1 of a failed
        // comparison, which is what a retry block may repeat.
        EXPECT_EQ(run.play(program), -4);
        EXPECT_LT(run.chain.tdoSamples(), 100u) << "a malformed block was retried";
    }
}

TEST(VmeBlocks, StopRequestInsideABody) {
    VmeRun run;
    int frames = 0;
    // Wraps the chain's responder to count frames. The chain answers first, so the engine gets its
    // reply to frame 4 before it can notice the stop. The count depends on when the engine sends
    // its frames, so changing the body's commands can move the stop to another pass.
    run.port.setResponder([&run, &frames, responder = test::chainResponder(run.chain)](
                              const test::TestPort::Bytes& written, test::TestPort& port) {
        responder(written, port);
        if (++frames == 4) {
            run.stop.store(1);
        }
    });
    VmeProgram program;
    const Bytes body = {op::kState, state::kIdle, op::kState, state::kDrPause, op::kDelay,
                        0x81,       0x80,         0x02,       op::kMessage,    1,
                        'p',        op::kBodyEnd};
    // Far more passes than needed, so the job cannot finish by itself before the stop arrives.
    repeatBody(program, 1000, body);
    program.end();
    EXPECT_EQ(run.play(program), -4);
    const std::string info = run.sink.infoText();
    int passes = 0;
    // Advances by 2, not 3, so the newline that ends one match can also begin the next: "\np\np\n"
    // counts as two passes.
    for (std::size_t at = info.find("\np\n"); at != std::string::npos;
         at = info.find("\np\n", at + 2)) {
        ++passes;
    }
    // Frame 4 goes out at the third pass's DELAY; the stop is seen right after it.
    EXPECT_EQ(passes, 2);
    // A stop is reported in the same way as a file error, by the result -4 and by this text.
    EXPECT_NE(info.find("Failed due to file error"), std::string::npos);
}

}  // namespace
}  // namespace fennick
