// btoa texts whose bytes are known, shared by the encoder's and the decoder's tests.
#pragma once

namespace {

// Written by an independent reference encoder: two data groups, a zero group, a cut last group.
const char kHello[] = "xbtoa Begin\n87cURD_*#?FDkS2z@:B3:\nxbtoa End N 18 12 E 74 S 4de R 56ae390\n";
const char kHelloBytes[] = "Hello, btoa!\0\0\0\0ab";
// Ten bytes: the last group carries two real bytes and two zero bytes that enter the checksums.
const char kTen[] = "xbtoa Begin\n0JP==1c70M3&ps=\nxbtoa End N 10 a E 1 S 219 R 30f14\n";

}  // namespace
