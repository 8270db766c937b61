/*
 * Checks DecodeKey at two levels. A table of single calls pins the kind, key byte and consumed
 * count for a given buffer, quiet flag and source. A small driver then plays whole inputs through
 * repeated calls and compares the delivered keys and the number of waits. The driver keeps the
 * buffer between calls because the decoder holds no state: after a wait it is shown the same front
 * bytes again, with one more byte or with the quiet flag changed.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

using Kind = DecodedKey::Kind;

// Feeds `input` to the decoder as a terminal would deliver it: the bytes of
// `input` arrive one by one, each within 50 ms of the one before, and then
// nothing more comes. Returns the keys delivered, and how many times the
// decoder asked to wait for more.
struct Delivery {
  std::string keys;
  int waits = 0;
};

// Grows the buffer only when the decoder asks, so an open sequence is judged at each of its
// prefixes. For x ESC [ 1 ; the x is delivered, then ESC, [, 1 and ; bring one wait each; the last
// wait finds no input left, and the next call, with moreMayCome false, takes all four bytes as no
// key.
Delivery DeliverAll(std::string_view input, KeySource source) {
  Delivery delivery;
  std::string pending;
  std::size_t next = 0;
  bool moreMayCome = true;
  while (next < input.size() || !pending.empty()) {
    if (pending.empty()) {
      pending.push_back(input[next++]);
      moreMayCome = true;
    }
    const DecodedKey decoded = DecodeKey(pending, moreMayCome, source);
    if (decoded.kind == Kind::kIncomplete) {
      ++delivery.waits;
      EXPECT_TRUE(moreMayCome) << "asked to wait once the input had gone quiet";
      if (next < input.size()) {
        pending.push_back(input[next++]);
      } else {
        moreMayCome = false;
      }
      continue;
    }
    // A zero count would leave the buffer as it was and bring the same answer again without end.
    // erase clips a count that is too large, so only the second check would show one.
    EXPECT_GT(decoded.consumed, 0U);
    EXPECT_LE(decoded.consumed, pending.size());
    if (decoded.kind == Kind::kKey) delivery.keys.push_back(static_cast<char>(decoded.key));
    // What was not consumed stays for the next call: of ESC ESC the first is delivered, and the
    // second is then a lone ESC with a wait of its own.
    pending.erase(0, decoded.consumed);
  }
  return delivery;
}

TEST(KeyDecoderTest, OneCallAtATime) {
  const struct {
    std::string_view name;
    std::string_view pending;
    bool moreMayCome;
    KeySource source;
    // Compared field by field, so a case that makes no key must also leave key at 0, and
    // kIncomplete must consume 0. Ctrl-right consumes 6: ESC and [, the parameters 1 ; 5, and the
    // final C.
    DecodedKey expected;
  } kCases[] = {
      {"an ordinary key", "q", true, KeySource::kTerminal, {Kind::kKey, 'q', 1}},
      {"only the front byte is taken", "qs", true, KeySource::kTerminal, {Kind::kKey, 'q', 1}},
      {"a lone Esc may be a sequence's start",
       "\x1b",
       true,
       KeySource::kTerminal,
       {Kind::kIncomplete}},
      {"a lone Esc, then quiet, is the Esc key",
       "\x1b",
       false,
       KeySource::kTerminal,
       {Kind::kKey, 27, 1}},
      {"Esc and a letter: Esc first", "\x1bq", true, KeySource::kTerminal, {Kind::kKey, 27, 1}},
      {"Esc Esc: the first is the Esc key",
       "\x1b\x1b",
       true,
       KeySource::kTerminal,
       {Kind::kKey, 27, 1}},
      {"right arrow", "\x1b[C", true, KeySource::kTerminal, {Kind::kNothing, 0, 3}},
      {"Ctrl-right", "\x1b[1;5C", true, KeySource::kTerminal, {Kind::kNothing, 0, 6}},
      {"F5", "\x1b[15~", true, KeySource::kTerminal, {Kind::kNothing, 0, 5}},
      {"page down, then a key", "\x1b[6~q", true, KeySource::kTerminal, {Kind::kNothing, 0, 4}},
      {"an intermediate byte before the final",
       "\x1b[1 q",
       true,
       KeySource::kTerminal,
       {Kind::kNothing, 0, 5}},
      {"F1 as ESC O P", "\x1bOP", true, KeySource::kTerminal, {Kind::kNothing, 0, 3}},
      {"ESC [ and nothing yet", "\x1b[", true, KeySource::kTerminal, {Kind::kIncomplete}},
      {"parameters and nothing yet", "\x1b[1;5", true, KeySource::kTerminal, {Kind::kIncomplete}},
      {"ESC O and nothing yet", "\x1bO", true, KeySource::kTerminal, {Kind::kIncomplete}},
      {"a sequence broken off", "\x1b[1;5", false, KeySource::kTerminal, {Kind::kNothing, 0, 5}},
      {"ESC [ broken off", "\x1b[", false, KeySource::kTerminal, {Kind::kNothing, 0, 2}},
      {"ESC O broken off", "\x1bO", false, KeySource::kTerminal, {Kind::kNothing, 0, 2}},
      // A byte that is not a final byte still ends the sequence, and goes with it.
      {"a control byte ends a sequence",
       "\x1b[1\x03q",
       true,
       KeySource::kTerminal,
       {Kind::kNothing, 0, 4}},
      {"a pipe's Esc is a key at once", "\x1b", true, KeySource::kPipe, {Kind::kKey, 27, 1}},
      {"a pipe's arrow bytes are keys", "\x1b[C", true, KeySource::kPipe, {Kind::kKey, 27, 1}},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DecodeKey(c.pending, c.moreMayCome, c.source), c.expected) << c.name;
  }
}

TEST(KeyDecoderTest, WholeInputsBecomeTheirKeys) {
  const struct {
    std::string_view name;
    std::string_view input;
    KeySource source;
    std::string_view keys;
  } kCases[] = {
      {"letters", "ciq", KeySource::kTerminal, "ciq"},
      {"arrows, F1, F5, page down, Ctrl-right between keys",
       "a\x1b[A\x1bOPb\x1b[15~\x1b[6~\x1b[1;5Cc", KeySource::kTerminal, "abc"},
      {"Esc at the end", "ab\x1b", KeySource::kTerminal, "ab\x1b"},
      {"Esc then a letter", "\x1bk", KeySource::kTerminal, "\x1bk"},
      {"two Escs", "\x1b\x1b", KeySource::kTerminal, "\x1b\x1b"},
      {"a sequence broken off at the end", "x\x1b[1;", KeySource::kTerminal, "x"},
      {"Esc O at the end", "x\x1bO", KeySource::kTerminal, "x"},
      {"a pipe takes every byte", "a\x1b[Ab\x1bOP", KeySource::kPipe, "a\x1b[Ab\x1bOP"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DeliverAll(c.input, c.source).keys, c.keys) << c.name;
  }
}

TEST(KeyDecoderTest, WaitsOnlyWhileASequenceCanStillGrow) {
  // ESC [ 1 ; 5 C: after each of the first five bytes the sequence is open.
  EXPECT_EQ(DeliverAll("\x1b[1;5C", KeySource::kTerminal).waits, 5);
  // Neither input opens a sequence: these are ordinary keys, and on the pipe below even ESC is a
  // key at once.
  EXPECT_EQ(DeliverAll("abc", KeySource::kTerminal).waits, 0);
  EXPECT_EQ(DeliverAll("\x1b\x1b", KeySource::kPipe).waits, 0);
}

}  // namespace
}  // namespace tavik
