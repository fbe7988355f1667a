// BinHex 4.0 texts built from their bytes, shared by the decoder's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace hoxltest {

inline std::string be(uint32_t v, int n) {
    std::string s;
    for (int i = n - 1; i >= 0; i--) s += (char)(v >> (8 * i));
    return s;
}

inline uint16_t xmodem(const std::string &s) {
    uint16_t crc = 0;
    for (unsigned char c : s) {
        crc ^= (uint16_t)(c << 8);
        for (int i = 0; i < 8; i++) crc = (uint16_t)(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

// 0x90 stands for itself as 0x90 0x00.
inline std::string escape(const std::string &plain) {
    std::string out;
    for (char c : plain) {
        out += c;
        if ((unsigned char)c == 0x90) out += '\0';
    }
    return out;
}

inline std::string six_bits(const std::string &bytes) {
    static const char alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    std::string chars;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = 0;
        size_t n = std::min<size_t>(3, bytes.size() - i);
        for (size_t k = 0; k < 3; k++) v = v << 8 | (k < n ? (unsigned char)bytes[i + k] : 0);
        for (size_t k = 0; k <= n; k++) chars += alphabet[(v >> (18 - 6 * k)) & 0x3F];
    }
    std::string text = ":";
    for (size_t i = 0; i < chars.size(); i++) {
        if ((i + 1) % 64 == 0) text += '\n';
        text += chars[i];
    }
    return text + ":\n";
}

struct Fork {
    std::string plain;  // the decoded bytes (the check value runs over these)
    std::string rle;    // the run-length form in the stream; empty: escape(plain)
};

inline std::string header_bytes(const std::string &name, const std::string &data, const std::string &rsrc,
                                uint16_t flags = 0x0100) {
    return std::string(1, (char)name.size()) + name + '\0' + "TEXTMACA" + be(flags, 2) + be((uint32_t)data.size(), 4) +
           be((uint32_t)rsrc.size(), 4);
}

inline std::string with_crc(const std::string &plain, int crc_delta = 0) {
    return plain + be((uint16_t)(xmodem(plain) + crc_delta), 2);
}

// The decoded stream as BinHex 4.0 text; a fork's check value may be spoiled by crc_delta.
inline std::string q_stream(const std::string &name, const Fork &data, const Fork &rsrc, int hdr_delta = 0,
                            int data_delta = 0) {
    std::string s = escape(with_crc(header_bytes(name, data.plain, rsrc.plain), hdr_delta));
    std::string d = with_crc(data.plain, data_delta), r = with_crc(rsrc.plain);
    s += data.rle.empty() ? escape(d) : data.rle + escape(d.substr(data.plain.size()));
    s += rsrc.rle.empty() ? escape(r) : rsrc.rle + escape(r.substr(rsrc.plain.size()));
    return s;
}

inline std::string q_text(const std::string &stream) {
    return "(This file must be converted with BinHex 4.0)\n\n" + six_bits(stream);
}

}  // namespace hoxltest
